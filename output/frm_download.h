#pragma once
// The statistics download window: fetches a weekly statistics file from one of
// the two statistics servers, or takes one from disk, and imports it into the
// season files.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "output/core/download_state.h"
#include "output/ftp_control_qt.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "season/import.h"
#include "toolkit/background.h"

namespace kvx {

// Owner, title, filter, initial name and flags; the chosen path, empty when
// the dialog was cancelled.
using OpenFileDialog = std::function<std::string(QWidget* owner, const std::string& title, const std::string& filter,
                                                 const std::string& fileName, int flags)>;
// The common dialog's open-file dialog.
std::string ShowOpenFileDialog(QWidget* owner, const std::string& title, const std::string& filter,
                               const std::string& fileName, int flags);

struct DownloadServices {
    std::function<ImportResult(const std::string&)> import;  // the frame's weekly import
    std::function<void()> refresh;                            // the active window's refresh
    MessageService* messages = nullptr;
    const SettingsStore* settings = nullptr;  // the servers and default password
    std::string programFolder;
    int64_t themeForeColour = 0;
    int64_t themeBackColour = 0xFFFFFF;
    OpenFileDialog openFile;            // empty: ShowOpenFileDialog
    FtpControlFactory controlFactory;   // empty: the libcurl control
};

class frmDownload : public QDialog {
    Q_OBJECT
public:
    explicit frmDownload(DownloadServices services, QWidget* parent = nullptr);
    ~frmDownload() override;

    QComboBox* cmbServer;
    QLineEdit* txtLogonName;
    QLineEdit* txtLogonPassword;
    QLineEdit* txtDirectory;
    QListWidget* List1;
    QLineEdit* txtServerFile;
    QLineEdit* txtLocalFile;
    QPushButton* cmdConnect;
    QPushButton* CmdDisconnect;
    QPushButton* cmdGetFile;
    QLabel* lblServer;
    QLabel* lblFileList;
    QLabel* lblImport;
    QLabel* lblStatus;
    QPointer<FtpControlQt> Ftp1;

    void Form_Load();
    void Form_Unload();
    void cmdConnect_Click();
    void CmdDisconnect_Click();
    void cmdGetFile_Click();
    void List1_Click();
    void Ftp1_Connected();
    void FTP1_DirItem(const QString& entry);
    void Ftp1_Disconnected();
    void Ftp1_Done(int code, long error, const QString& description);
    void FTP1_Progress(qint64 bytes);

    const DownloadState& State() const { return state_; }

public slots:
    void done(int result) override;

private:
    void Show();
    void ImportFile(const std::string& path, bool fetched);

    DownloadServices services_;
    DownloadServers servers_;
    DownloadState state_;
    std::unique_ptr<cBackGround> background_;
    std::deque<std::string> fetching_;  // local files of the Gets under way, oldest first
    std::deque<std::pair<std::string, bool>> waiting_;  // imports not yet begun, and whether fetched
    bool unloaded_ = false;
};

}  // namespace kvx
