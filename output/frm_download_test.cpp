#include "output/frm_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <filesystem>
#include <functional>

#include "output/core/ftp_test_server_test.h"
#include "platform/address_space_bound_test.h"
#include "platform/full_disk_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/shown_tip_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Records what the window asks of the control; the test raises its events.
class ScriptedFtp : public FtpControl {
public:
    ScriptedFtp(FtpEvents& events, std::vector<std::string>& calls, bool& alive)
        : events(events), calls_(calls), alive_(alive) {
        alive_ = true;
    }
    ~ScriptedFtp() override { alive_ = false; }
    std::string CurrentDirectory() const override { return RemoteDirectory; }
    void Connect() override { calls_.push_back("connect " + Host + " " + UserName + " " + Password); }
    void ChangeDirectory() override { calls_.push_back("cd " + RemoteDirectory); }
    void ListDirectory(const std::string& pattern) override { calls_.push_back("list " + pattern); }
    void GetFile() override {
        calls_.push_back("get " + RemoteFile + " " + LocalFile + " " + std::to_string(MaxFileBytes));
    }
    void Disconnect() override { calls_.push_back("disconnect"); }
    FtpEvents& events;

private:
    std::vector<std::string>& calls_;
    bool& alive_;
};

class DownloadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kvx_dl_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        settings.SaveSetting("Korvex", "Download", "Server1", "one.example.com");
        settings.SaveSetting("Korvex", "Download", "Server2", "Two");
        settings.SaveSetting("Korvex", "Download", "Server2Address", "192.0.2.9:2121");
        settings.SaveSetting("Korvex", "Download", "Password", "me@example.com");
    }
    void TearDown() override {
        window.reset();
        fs::remove_all(folder);
    }

    void Open() {
        DownloadServices s;
        s.import = [this](const std::string& path) {
            imports.push_back(path);
            // Nothing may be pressed while the import runs.
            buttonsDuringImport = window->cmdConnect->isEnabled() || window->CmdDisconnect->isEnabled() ||
                                  window->cmdGetFile->isEnabled();
            if (duringImport) std::exchange(duringImport, {})();
            importsRunning.push_back(imports.size());
            return importResult;
        };
        s.refresh = [this] { refreshes.push_back(imports.size()); };
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.string();
        s.themeForeColour = 0x800000;
        s.themeBackColour = 0xFFFFC0;
        s.openFile = [this](QWidget*, const std::string& title, const std::string& filter, const std::string& name,
                            int flags) {
            dialogs.push_back(title + "|" + filter + "|" + name + "|" + std::to_string(flags));
            return chosen;
        };
        s.controlFactory = [this](FtpEvents& events) {
            auto c = std::make_unique<ScriptedFtp>(events, calls, controlAlive);
            ftp = c.get();
            return c;
        };
        window = std::make_unique<frmDownload>(std::move(s));
        window->show();
    }
    // Raises events as the control's worker would, then lets them arrive.
    void Raise(const std::function<void(FtpEvents&)>& f) {
        f(ftp->events);
        QCoreApplication::processEvents();
    }
    std::vector<std::string> ListTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < window->List1->count(); ++i) out.push_back(window->List1->item(i)->text().toStdString());
        return out;
    }
    std::string Status() { return window->lblStatus->text().toStdString(); }
    void ExpectButtons(bool connect, bool disconnect, const char* where) {
        EXPECT_EQ(window->cmdConnect->isEnabled(), connect) << where;
        EXPECT_EQ(window->CmdDisconnect->isEnabled(), disconnect) << where;
    }
    void ConnectAndList(const std::vector<std::string>& entries) {
        QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
        Raise([&](FtpEvents& e) {
            e.Connected();
            e.Done(kFtpChangeDirectory, 0, {});
            for (const std::string& name : entries) e.DirItem(name);
            e.Done(kFtpList, 0, {});
        });
    }
    void ClickEntry(int row) {
        QListWidgetItem* item = window->List1->item(row);
        QTest::mouseClick(window->List1->viewport(), Qt::LeftButton, {},
                          window->List1->visualItemRect(item).center());
    }

    fs::path folder;
    ScriptedMessages messages;
    MemorySettings settings;
    std::unique_ptr<frmDownload> window;
    ScriptedFtp* ftp = nullptr;
    std::vector<std::string> calls, imports, dialogs;
    std::vector<size_t> refreshes;
    bool controlAlive = false;
    bool buttonsDuringImport = true;
    std::function<void()> duringImport;  // runs inside the next import, as its message boxes let events in
    std::vector<size_t> importsRunning;  // imports begun when each one returned
    ImportResult importResult{ImportResult::Completed};
    std::string chosen;
};

TEST_F(DownloadWindowTest, OpensWithEveryControlAsDesigned) {
    Open();
    frmDownload& w = *window;
    EXPECT_EQ(w.windowTitle(), "Stats Download Client");
    ASSERT_EQ(w.cmbServer->count(), 2);
    EXPECT_EQ(w.cmbServer->itemText(0), "Two");
    EXPECT_EQ(w.cmbServer->itemText(1), "one.example.com");
    EXPECT_EQ(w.cmbServer->currentText(), "two");
    EXPECT_EQ(w.txtLogonName->text(), "anonymous");
    EXPECT_EQ(w.txtLogonPassword->text(), "me@example.com");
    EXPECT_EQ(w.txtLogonPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.txtDirectory->text(), "/pub/stats");
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_TRUE(w.txtServerFile->text().isEmpty());
    EXPECT_TRUE(w.txtLocalFile->text().isEmpty());
    EXPECT_EQ(w.cmdConnect->text(), "Connect");
    EXPECT_EQ(w.CmdDisconnect->text(), "Disconnect");
    EXPECT_EQ(w.cmdGetFile->text(), "Get / Import File");
    EXPECT_EQ(w.lblServer->text(), "Server:");
    EXPECT_EQ(w.lblFileList->text(), "File List:");
    EXPECT_TRUE(w.lblImport->text().startsWith("To import a file from the internet click 'Connect'."));
    EXPECT_TRUE(w.lblImport->text().endsWith("just click 'Get / Import'\""));
    EXPECT_EQ(Status(), "Idle...");
    EXPECT_TRUE(controlAlive);
    for (const char* name : {"cmbServer", "txtLogonName", "txtLogonPassword", "txtDirectory", "List1", "txtServerFile",
                             "txtLocalFile", "cmdConnect", "CmdDisconnect", "cmdGetFile", "lblServer", "lblFileList",
                             "lblImport", "lblStatus"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(DownloadWindowTest, ConnectListSelectGetAndImport) {
    Open();
    window->cmbServer->setCurrentText("  Two ");
    window->txtDirectory->setText("/mine");
    window->txtLogonName->setText(" stats ");
    ConnectAndList({"week1.C01\r\n", "week2.c01", "../x.C01", "sub/y.C01", "", "week3.C01"});
    EXPECT_EQ(calls, (std::vector<std::string>{"connect 192.0.2.9:2121 stats me@example.com", "cd /ftp/pub/stats",
                                               "list *.*"}));
    EXPECT_EQ(window->txtDirectory->text(), "/ftp/pub/stats");
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"week1.C01", "week3.C01"}));
    EXPECT_EQ(Status(), "File list received!");
    ExpectButtons(false, true, "listed");

    ClickEntry(1);
    EXPECT_EQ(window->txtServerFile->text(), "week3.C01");
    const std::string local = (folder / "week3.C01").string();
    EXPECT_EQ(window->txtLocalFile->text().toStdString(), local);
    EXPECT_EQ(Status(), "File selected");

    calls.clear();
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"get week3.C01 " + local + " 4194304"});
    EXPECT_EQ(Status(), "Retrieving File. Bytes Received = 0");
    ExpectButtons(false, false, "fetching");
    Raise([](FtpEvents& e) { e.Progress(2048); });
    EXPECT_EQ(Status(), "Retrieving File. Bytes Received = 2048");
    Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
    EXPECT_EQ(imports, std::vector<std::string>{local});
    EXPECT_FALSE(buttonsDuringImport);
    EXPECT_EQ(refreshes, std::vector<size_t>{1});  // after the import
    EXPECT_EQ(Status(), "File imported successfully!");
    ExpectButtons(false, true, "imported");
    EXPECT_TRUE(window->cmdGetFile->isEnabled());

    QTest::mouseClick(window->CmdDisconnect, Qt::LeftButton);
    EXPECT_EQ(calls.back(), "disconnect");
    EXPECT_EQ(Status(), "Disconnecting...");
    Raise([](FtpEvents& e) {
        e.Disconnected();
        e.Done(kFtpDisconnect, 0, {});
    });
    EXPECT_EQ(Status(), "Disconnected.");
    ExpectButtons(true, false, "disconnected");
}

// A listing cut at its bound: the names kept are shown, the reason comes in a
// box, and a kept name can still be fetched, with the file bound of the
// settings.
TEST_F(DownloadWindowTest, ACutListingKeepsItsNamesAndTheFileBoundComesFromTheSettings) {
    settings.SaveSetting("Korvex", "Download", "MaxFileMB", "2");
    Open();
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    Raise([&](FtpEvents& e) {
        e.Connected();
        e.Done(kFtpChangeDirectory, 0, {});
        e.DirItem("w1.C01");
        e.DirItem("w2.C01");
        e.Done(kFtpList, kFtpListingCut, "The server's list was cut short after 2 names");
    });
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"w1.C01", "w2.C01"}));
    EXPECT_EQ(Status(), "The server's list was cut short after 2 names");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The server's list was cut short after 2 names");
    ExpectButtons(false, true, "cut");
    ClickEntry(1);
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    EXPECT_EQ(calls.back(), "get w2.C01 " + (folder / "w2.C01").string() + " 2097152");
    Raise([&](FtpEvents& e) { e.Done(kFtpGet, kFtpFileTooLarge, "The file w2.C01 is larger than 2 MB"); });
    EXPECT_EQ(Status(), "63 - The file w2.C01 is larger than 2 MB");
    EXPECT_TRUE(imports.empty());
}

// The box keeps the text as typed: the listed names differ from the opening
// text in letter case only, and that text picks the first server.
TEST_F(DownloadWindowTest, ServerTextIsNeverCompletedToAListedName) {
    Open();
    QLineEdit* edit = window->cmbServer->lineEdit();
    QTest::keyClick(edit, Qt::Key_Return);  // ends the editing as leaving the box does
    EXPECT_EQ(window->cmbServer->currentText(), "two");
    EXPECT_EQ(window->cmbServer->count(), 2);
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "connect one.example.com anonymous me@example.com");
    EXPECT_EQ(window->txtDirectory->text(), "/pub/stats");
}

// Choosing another entry while a file arrives does not change what is
// imported: the file just received is.
TEST_F(DownloadWindowTest, ReceivedFileIsImportedEvenWhenAnotherIsChosenMeanwhile) {
    Open();
    ConnectAndList({"week1.C01", "week2.C01"});
    ClickEntry(1);
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    ClickEntry(0);
    EXPECT_EQ(window->txtServerFile->text(), "week1.C01");
    Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
    EXPECT_EQ(imports, std::vector<std::string>{(folder / "week2.C01").string()});
}

// A second file that arrives while the first is being imported (its message
// boxes let events in) waits for that import to end, then is imported too.
TEST_F(DownloadWindowTest, FileArrivingDuringAnImportWaitsForIt) {
    Open();
    ConnectAndList({"week1.C01", "week2.C01"});
    ClickEntry(0);
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    ClickEntry(1);
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    bool buttonsAfterSecondArrived = true;
    duringImport = [&] {
        Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
        buttonsAfterSecondArrived = window->cmdConnect->isEnabled() || window->CmdDisconnect->isEnabled() ||
                                    window->cmdGetFile->isEnabled();
    };
    Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
    EXPECT_EQ(imports, (std::vector<std::string>{(folder / "week1.C01").string(), (folder / "week2.C01").string()}));
    EXPECT_EQ(importsRunning, (std::vector<size_t>{1, 2}));  // one after the other, never one inside the other
    EXPECT_FALSE(buttonsAfterSecondArrived);
    EXPECT_EQ(refreshes, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(Status(), "File imported successfully!");
    EXPECT_TRUE(window->cmdGetFile->isEnabled());
}

TEST_F(DownloadWindowTest, ImportOutcomeDecidesTheStatus) {
    ImportResult skipped{ImportResult::Completed};
    skipped.skipped = {"line 2"};
    const std::vector<std::pair<ImportResult, std::string>> cases = {
        {ImportResult{ImportResult::Completed}, "File imported successfully!"},
        {skipped, "File imported; 1 lines were skipped."},
        {ImportResult{ImportResult::Stopped}, "Import stopped before the end of the file."},
        {ImportResult{ImportResult::Refused}, "File not imported."},
    };
    for (const auto& [result, status] : cases) {
        Open();
        importResult = result;
        window->txtServerFile->setText("w.C01");
        window->txtLocalFile->setText(QString::fromStdString((folder / "w.C01").string()));
        QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
        Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
        EXPECT_EQ(Status(), status);
    }
}

// A line break in a box would reach the server as a command of its own.
TEST_F(DownloadWindowTest, ABoxHoldingALineBreakIsNamedAndNothingIsQueued) {
    const QString injected = "\r\nDELE g2012_wk05.C01\r\nX";
    // The password as the settings file gives it.
    settings.SaveSetting("Korvex", "Download", "Password", "me@example.com\r\nDELE g2012_wk05.C01");
    Open();
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The Password box holds a line break or another control character, which cannot be sent to the server.");

    // The user name as pasted.
    window->txtLogonPassword->setText("me@example.com");
    window->txtLogonName->clear();
    QApplication::clipboard()->setText("anonymous" + injected);
    window->txtLogonName->setFocus();
    QTest::keyClick(window->txtLogonName, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(window->txtLogonName->text().contains('\n'));
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              "The User box holds a line break or another control character, which cannot be sent to the server.");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Status(), "Idle...");
    EXPECT_TRUE(window->cmdConnect->isEnabled());

    // A server file name typed after a listing.
    window->txtLogonName->setText("anonymous");
    ConnectAndList({"w.C01"});
    calls.clear();
    window->txtServerFile->setText("w.C01" + injected);
    window->txtLocalFile->setText(QString::fromStdString((folder / "w.C01").string()));
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text,
              "The Server file box holds a line break or another control character, which cannot be sent to the "
              "server.");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(window->cmdGetFile->isEnabled());
}

TEST_F(DownloadWindowTest, BadInputAndFailuresAreReportedAndNeverImported) {
    Open();
    // A blank box: the one message, nothing queued.
    window->txtLogonPassword->setText("   ");
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please fill in all of the boxes.");
    EXPECT_EQ(messages.shown[0].title, "");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Status(), "Idle...");

    // A refused login: status and information box, Connect again.
    window->txtLogonPassword->setText("secret");
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    Raise([](FtpEvents& e) { e.Done(kFtpConnect, 530, "Login authentication failed."); });
    EXPECT_EQ(Status(), "530 - Login authentication failed.");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "530 - Login authentication failed.");
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Information);
    ExpectButtons(true, false, "refused");

    // An empty directory.
    ConnectAndList({"readme.txt"});
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"No Files Found"});
    ClickEntry(0);
    EXPECT_TRUE(window->txtServerFile->text().isEmpty());
    EXPECT_EQ(Status(), "File list received!");

    // A transfer cut short.
    window->txtServerFile->setText("w.C01");
    window->txtLocalFile->setText(QString::fromStdString((folder / "w.C01").string()));
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    Raise([](FtpEvents& e) { e.Done(kFtpGet, 18, "Transferred a partial file"); });
    EXPECT_EQ(Status(), "18 - Transferred a partial file");
    ExpectButtons(false, true, "cut short");
    EXPECT_TRUE(imports.empty());
    for (const auto& m : messages.shown) EXPECT_EQ(m.text.find("secret"), std::string::npos);
}

// A server's long answer is cut on the status line: the window keeps its size
// and its buttons stay where the user is about to click.
TEST_F(DownloadWindowTest, LongStatusKeepsTheWindowAndItsButtonsInPlace) {
    Open();
    QCoreApplication::processEvents();
    const QSize size = window->size();
    const QPoint get = window->cmdGetFile->pos();
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    const std::string reason = "Login authentication failed: " + std::string(40, 'x') + " " + std::string(60, 'y');
    Raise([&](FtpEvents& e) { e.Done(kFtpConnect, 530, reason); });
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), "530 - " + reason);
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->cmdGetFile->pos(), get);
    EXPECT_LE(window->lblStatus->geometry().right(), window->width());
}

// A listed name is asked for and kept exactly as the server sent it; one the
// window could only show or ask for as another name is not listed.
TEST_F(DownloadWindowTest, ANameIsFetchedAndKeptAsListedOrNotListed) {
    Open();
    ConnectAndList({"\xff\xfe.C01", " lead.C01", "caf\xc3\xa9 2.C01"});
    ASSERT_EQ(ListTexts(), std::vector<std::string>{"caf\xc3\xa9 2.C01"});
    ClickEntry(0);
    calls.clear();
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    const std::string local = (folder / "caf\xc3\xa9 2.C01").string();
    EXPECT_EQ(calls, std::vector<std::string>{"get caf\xc3\xa9 2.C01 " + local + " 4194304"});
    Raise([](FtpEvents& e) { e.Done(kFtpGet, 0, {}); });
    EXPECT_EQ(imports, std::vector<std::string>{local});
}

// A server name may be as long as a host name (253 characters): the box cuts
// it and the window keeps the size it has with a short name, its buttons on
// the screen; the list shows the name whole.
TEST_F(DownloadWindowTest, ALongServerNameKeepsTheWindowsSize) {
    Open();
    QCoreApplication::processEvents();
    const QSize size = window->size(), asked = window->sizeHint();
    EXPECT_EQ(size, QSize(520, 460));
    window.reset();
    const std::string longName =
        std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(59, 'd');
    ASSERT_EQ(longName.size(), 251u);
    settings.SaveSetting("Korvex", "Download", "Server1", longName);
    Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), size);
    // Nor does the size it asks for grow, which a layout pass would give it.
    EXPECT_EQ(window->sizeHint(), asked);
    EXPECT_LE(window->cmdGetFile->geometry().right(), window->width());
    ASSERT_EQ(window->cmbServer->itemText(1).toStdString(), longName);

    // The list opens wider than the box, to the name's width where the
    // screen has room for it, and never wider than the screen.
    window->cmbServer->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView* list = window->cmbServer->view();
    const QWidget* popup = list->window();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_GT(popup->width(), window->cmbServer->width());
    EXPECT_LE(popup->width(), screen.width());

    // The pointer resting on the name: its tip shows it whole, on lines that
    // keep it inside the screen.
    const QRect item = list->visualRect(list->model()->index(1, 0));
    QHelpEvent hover(QEvent::ToolTip, item.center(), list->viewport()->mapToGlobal(item.center()));
    QApplication::sendEvent(list->viewport(), &hover);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
        return tip != nullptr;
    }));
    const auto* tipLabel = qobject_cast<const QLabel*>(tip);
    ASSERT_NE(tipLabel, nullptr);
    EXPECT_EQ(testing::Packed(testing::ShownTipText(tipLabel->text())).toStdString(), longName);
    // Where the tip was placed, at its own size: the offscreen platform gives
    // every window, a tip too, a frame that no desktop draws around a tip.
    const QRect placed(tip->pos(), tip->size());
    EXPECT_TRUE(screen.contains(placed)) << placed.width() << "x" << placed.height() << " at " << placed.x() << ","
                                         << placed.y();
    QToolTip::hideText();
    window->cmbServer->hidePopup();
}

TEST_F(DownloadWindowTest, DiskRoadAndClosingRoad) {
    Open();
    chosen = (folder / "disk.C01").string();
    ConnectAndList({});
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    EXPECT_EQ(dialogs, std::vector<std::string>{" Import A Stat File |*.C01|*.C01|4096"});
    EXPECT_EQ(imports, std::vector<std::string>{chosen});
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(Status(), "File list received!");  // the disk road sets no status

    chosen.clear();  // cancelled
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    EXPECT_EQ(imports.size(), 1u);
    EXPECT_TRUE(window->isVisible());

    // No remote file, a path in the local box: the window closes, nothing else.
    window->txtLocalFile->setText(QString::fromStdString((folder / "x.C01").string()));
    QTest::mouseClick(window->cmdGetFile, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(imports.size(), 1u);
    EXPECT_EQ(dialogs.size(), 2u);
}

TEST_F(DownloadWindowTest, ClosingEndsTheControlAndDropsLateEvents) {
    Open();
    QTest::mouseClick(window->cmdConnect, Qt::LeftButton);
    ftp->events.Connected();
    ftp->events.Done(kFtpList, 0, {});  // still on its way when the window closes
    window->close();
    EXPECT_FALSE(controlAlive);
    QCoreApplication::processEvents();
    EXPECT_EQ(Status(), "Disconnecting...");
    EXPECT_EQ(window->List1->count(), 0);
}

// A download window and a loopback server holding big.C01, connected with
// that file chosen; the folders go when it ends.
struct ChosenBigFile {
    ChosenBigFile(const std::string& name, int throttle)
        : folder(Prepared(fs::temp_directory_path() / (name + std::to_string(::getpid())))),
          server(folder / "root", throttle) {}
    ~ChosenBigFile() {
        window.reset();
        fs::remove_all(folder);
    }
    static fs::path Prepared(const fs::path& folder) {
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        testing::WriteTestFile(folder / "root/pub/stats/big.C01", 400000);
        return folder;
    }
    // Opens the window, connects and chooses the file.
    void Connect() {
        ASSERT_GT(server.Port(), 0);
        settings.SaveSetting("Korvex", "Download", "Server1", server.Host());
        DownloadServices s;
        s.import = [this](const std::string& p) {
            imports.push_back(p);
            return ImportResult{};
        };
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = (folder / "home").string();
        window = std::make_unique<frmDownload>(std::move(s));
        frmDownload& w = *window;
        w.show();
        w.cmbServer->setCurrentText(QString::fromStdString(server.Host()));
        QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.lblStatus->text() == "File list received!"; }, 20000))
            << w.lblStatus->text().toStdString();
        ASSERT_EQ(w.List1->count(), 1);
        QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, w.List1->visualItemRect(w.List1->item(0)).center());
    }

    fs::path folder;
    testing::FtpTestServer server;
    MemorySettings settings;
    ScriptedMessages messages;
    std::vector<std::string> imports;
    std::unique_ptr<frmDownload> window;
};

// Closing mid-transfer against a slow loopback server: the transfer stops,
// nothing of the file is left and nothing arrives afterwards.
TEST(DownloadWindowLoopback, ClosingMidTransferLeavesNothingBehind) {
    ChosenBigFile f("kvx_dl_close_", 20000);
    ASSERT_NO_FATAL_FAILURE(f.Connect());
    frmDownload& w = *f.window;
    const fs::path& folder = f.folder;
    const std::vector<std::string>& imports = f.imports;
    QTest::mouseClick(w.cmdGetFile, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString t = w.lblStatus->text();
            return t.startsWith("Retrieving File. Bytes Received = ") && !t.endsWith("= 0");
        },
        20000));
    w.close();
    EXPECT_TRUE(w.Ftp1.isNull());
    QTest::qWait(200);
    EXPECT_EQ(w.lblStatus->text(), "Disconnecting...");
    EXPECT_TRUE(fs::is_empty(folder / "home"));
    EXPECT_TRUE(imports.empty());
}

// A fetch onto a disk that takes it in part only: the status line says why,
// and nothing of the file is left or imported.
TEST(DownloadWindowLoopback, AFetchTheDiskRefusesSaysWhy) {
    ChosenBigFile f("kvx_dl_full_", 0);
    ASSERT_NO_FATAL_FAILURE(f.Connect());
    frmDownload& w = *f.window;
    const fs::path& folder = f.folder;
    const std::vector<std::string>& imports = f.imports;
    bool ended = false;
    {
        kvx::testing::FullDisk full(1000);
        QTest::mouseClick(w.cmdGetFile, Qt::LeftButton);
        ended = QTest::qWaitFor([&] { return w.lblStatus->text().startsWith("23 - "); }, 20000);
    }
    ASSERT_TRUE(ended) << w.lblStatus->text().toStdString();
    EXPECT_EQ(w.lblStatus->text().toStdString(),
              "23 - Cannot write " + (folder / "home" / "big.C01").string() + ": File too large");
    EXPECT_TRUE(fs::is_empty(folder / "home"));
    EXPECT_TRUE(imports.empty());
    w.close();
}

// A reply holding markup, shown and hovered while its message is up: the
// status line and its tip show the text as sent, the window keeps its size
// and nothing the markup names is read.
TEST(DownloadWindowLoopback, AReplyHoldingMarkupIsShownAsText) {
    const fs::path folder = fs::temp_directory_path() / ("kvx_dl_markup_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    testing::WriteTestFile(folder / "root/pub/stats/markup", 1);
    testing::FtpTestServer server(folder / "root", 0, 60, true);
    ASSERT_GT(server.Port(), 0);
    MemorySettings settings;
    settings.SaveSetting("Korvex", "Download", "Server1", server.Host());
    struct Watching : ScriptedMessages {
        std::function<void()> onShow;
        MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override {
            if (onShow) onShow();
            return ScriptedMessages::Show(text, title, buttons, icon);
        }
    } messages;
    DownloadServices s;
    s.import = [](const std::string&) { return ImportResult{}; };
    s.messages = &messages;
    s.settings = &settings;
    s.programFolder = (folder / "home").string();
    frmDownload w(std::move(s));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    const QString reply = "<img src=/dev/zero width=3000 height=3000><h1>" + QString("Markup ").repeated(20) + "</h1>";
    bool seen = false;
    QString tipText;
    int tipHeight = 0;
    testing::PeakGrowth growth;
    testing::AddressSpaceBound bound;
    messages.onShow = [&] {
        if (seen || !w.lblStatus->text().contains(reply)) return;
        seen = true;
        EXPECT_EQ(w.lblStatus->textFormat(), Qt::PlainText);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.size(), size);
        w.lblStatus->grab();  // the tip is set as the line is painted
        tipText = w.lblStatus->toolTip();
        // What a hover shows: the tip as Qt lays it out, in a label of its own.
        QLabel tip(tipText);
        tip.grab();
        tipHeight = tip.sizeHint().height();
    };
    w.cmbServer->setCurrentText(QString::fromStdString(server.Host()));
    QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 20000)) << server.Commands();
    ASSERT_FALSE(tipText.isEmpty()) << "the line is cut, the tip shows it whole";
    QTextDocument shown;
    shown.setHtml(tipText);
    // The tip breaks its lines where it likes; the text is all there.
    EXPECT_TRUE(testing::Packed(shown.toPlainText()).contains(testing::Packed(reply))) << tipText.toStdString();
    EXPECT_FALSE(shown.toHtml().contains("<img")) << tipText.toStdString();
    EXPECT_LT(tipHeight, 200);
    EXPECT_LT(growth.Kb(), 150 * 1024);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kvx
