#pragma once
// The Input Stats window: one game of the current week at a time, its date,
// teams, line, total and box score in boxes. Leaving a changed box stores the
// game in its season file and in the shared tables at once.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "shell/child_window.h"
#include "windows/entry/core/input_stats.h"

namespace kvx {

class Main;
class cResizer;

class FORM2 : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit FORM2(Main& main, QWidget* parent = nullptr);
    ~FORM2() override;

    // Controls.
    QComboBox* cboAway;
    QComboBox* cboHome;
    QComboBox* cboSurface;
    QCheckBox* chkNoHomeTeam;
    std::array<QLineEdit*, kStatBoxCount> txtData{};
    QPushButton* cmdFirst;
    QPushButton* cmdPrev;
    QPushButton* cmdNext;
    QPushButton* cmdLast;
    QPushButton* cmdAddGame;
    QPushButton* cmdDeleteGame;
    QPushButton* Command1;
    QPushButton* Command2;
    std::vector<QLabel*> labels;

    // Menus.
    QMenu* mnuFile;
    QAction* mnuPrint;
    QMenu* mnuNavigate;
    QAction* mnuFirst;
    QAction* mnuPrev;
    QAction* mnuNext;
    QAction* mnuLast;
    QMenu* mnuHelp;
    QAction* mnuHelp1;

    bool GamesChanged = false;

    // The game on screen; saves go there and nowhere else.
    using ShownGame = kvx::ShownGame;
    const std::optional<ShownGame>& Shown() const { return shown_; }
    const WeekRecords& Week() const { return week_; }

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return Command2; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    std::vector<QMenu*> ChildMenus() override { return {mnuFile, mnuNavigate, mnuHelp}; }

    void Form_Load();
    void OpenSeasonFile();
    void FillTeamCombos();
    void ShowGame();
    // False when the entry was refused (and said so) or could not be stored.
    bool SaveGame();

    // Handlers.
    void Command1_Click();
    void Command2_Click();
    void cmdFirst_Click();
    void cmdPrev_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdAddGame_Click();
    void cmdDeleteGame_Click();
    void cboAway_Click();
    void cboHome_Click();
    void cboSurface_Click();
    void chkNoHomeTeam_Validate();
    void txtData_GotFocus(int index);
    void txtData_LostFocus(int index);
    // The date check: false (after the message) when box 0 holds no date.
    bool txtData_Validate(int index);
    void mnuPrint_Click();
    void mnuHelp1_Click();

    // The user's separators and date format.
    static EntryLocale UserLocale();

    // The print dialog of Print and the surface it prints on (the current
    // printer); tests put their own here.
    std::function<bool()> printDialog;
    std::function<std::unique_ptr<PrintSurface>()> printSurface;

protected:
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    SharedTables& Tables();
    void Navigate(Step step);
    void AddOrDelete(bool insert);
    void ClearForm();
    void EnableGameControls(bool on);
    void ShowBoxOf(int box, const GameRecord& rec);
    void ShowRecord(const GameRecord& rec);
    // What the boxes show once a save was refused: the file's game, or the
    // game as last read or saved where the file cannot give it back.
    ShownAfterRefusal ShowStored();
    // A save the file refused or could not take: one message, and the boxes
    // as ShowStored leaves them.
    void Refused(std::string message, const char* title, MsgIcon icon);
    QStringList ShownTexts() const;
    bool SavePending();
    void PlaceControls();
    void FitBoxFonts();
    void FitLabelFonts();

    Main& main_;
    FrameMessages messages_;
    std::unique_ptr<cResizer> resizer_;
    WeekRecords week_;
    std::optional<ShownGame> shown_;
    bool dirty_ = false;     // an edit not stored yet
    bool saving_ = false;
    bool closing_ = false;
    std::optional<QString> refusedDate_;  // the date text the check last refused
};

}  // namespace kvx
