#pragma once
// The main frame: season, week and conference choosers, the two toolbars, one
// child window at a time, themes, help, refresh and exit.
#include "platform/qt/chooser.h"
#include "platform/services.h"
#include "platform/qt/messages.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "season/import.h"
#include "season/loader.h"
#include "season/tables.h"
#include "shell/child_window.h"
#include "shell/help_viewer.h"
#include "shell/opening.h"
#include "shell/themes.h"
#include "toolkit/background.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kvx {

class FormulaEditorControls;

// What the frame is given by the program (or by a test).
struct ShellServices {
    SharedTables* tables = nullptr;
    MessageService* messages = nullptr;
    SettingsStore* settings = nullptr;  // application "Korvex"
    std::string programFolder;
    int currentYear = 0;  // last season year the season chooser may list
    // The season loader's clock (the default current week); empty: today.
    std::function<double()> today;
    // In place of the season loader (tests of the frame's own rules): loads n
    // seasons ending with tables->SeasonYear into the tables and the week
    // chooser, reporting progress.
    std::function<void(int16_t& n, ChooserList& weeks, ProgressSink& progress)> loadSeasons;
    // Opens a URL with the user's program; false when nothing handled it.
    std::function<bool(const QUrl&)> openUrl;
    // Colour count of the screen (2^depth); 0 asks the screen.
    double screenColours = 0;
    // What the user is told once as the program starts, before the seasons
    // load (a settings file set aside, say).
    std::vector<std::string> startNotices;
};

class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(ShellServices services, QWidget* parent = nullptr);
    ~Main() override;

    // The one frame of the program (null before it is made and after it is gone).
    static Main* Instance();

    // Design-time controls.
    QWidget* Picture1;
    QToolBar* cToolbar1;
    QToolBar* cToolbar2;
    QComboBox* cboWeek;
    QComboBox* cboYears;
    QComboBox* cboConf;   // not on the rebar; other windows read its list
    QLabel* lblBand;      // band caption: the current formula name
    QMdiArea* mdiArea;
    QMenu* file;
    QAction* exit;
    QMenu* Help;
    QAction* Hlp;
    QAction* web;
    QAction* email;
    QAction* About;
    QMenu* cPop;          // theme list popup
    // The background picture loaded at start-up (null when there is none),
    // which windows put on their buttons and check boxes.
    const QPixmap& Picture() const { return picture1_; }
    // The frame's width in twips as the windows size and centre their grids by
    // it: the inner width of the area that shows the (maximized) children.
    double Width() const;

    // Windows the frame shows once their parts exist. A missing factory keeps
    // its toolbar button disabled.
    using ChildFactory = std::function<QWidget*(Main&)>;
    using DialogFactory = std::function<QDialog*(Main&)>;
    void SetChildFactory(ChildId id, ChildFactory factory);
    void SetFormulaEditorFactory(ChildFactory factory);
    void SetImportDialogFactory(DialogFactory factory);
    void SetSingleGameFactory(DialogFactory factory);
    // Reads the formula editor's controls into FormulaSettings; without an
    // editor only the current week (slot 13) is taken from cboWeek.
    void SetFormulaSettingsLoader(std::function<void()> loader);
    // What the windows read of the formula editor; null while the frame has
    // none (a window tested on its own).
    void SetFormulaEditorControls(FormulaEditorControls* controls) { formulaEditorControls_ = controls; }
    FormulaEditorControls* EditorControls() const { return formulaEditorControls_; }
    // The week chooser as a chooser list, for the loader and the windows.
    ChooserList& WeekList() { return weekList_; }
    ChooserList& ConfList() { return confList_; }

    // The splash (created when needed); null after it was closed.
    opening* Splash();
    void AdoptSplash(opening* splash);

    // Load steps and handlers, named after the events.
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void cboYears_Click();
    void cboWeek_Click();
    void cToolbar1_ButtonClick(int index);
    void cToolbar2_ButtonClick(int index);
    void exit_Click();
    void Hlp_Click();
    void web_Click();
    void email_Click();
    void About_Click();

    int GetYearsToLoad();
    LoadResult LOAD_ARRAY(int16_t& n);
    // The weekly statistics import of a *.C01 file into the season files and
    // the loaded tables; it reports every outcome itself and refreshes.
    ImportResult Import(const std::string& path);
    void UpdateBackground();
    std::string ApplyTheme(int n);
    const ThemeState& Theme() const { return theme_; }
    // The shared colour pair a window sets for itself; a later theme takes it over.
    void SetThemeColourPair(int64_t colour1, int64_t colour2) {
        theme_.ThemeColour1 = colour1;
        theme_.ThemeColour2 = colour2;
    }
    void SetFormulaName(const std::string& name);

    // Shared procedures of the program's global module.
    void RefreshActiveWindow();
    void ExitProgram();
    void OpenInBrowser(const std::string& target, bool maximized);
    // Help on a context number, in the help viewer window.
    void ShowHelp(int context);
    int ActiveHelpContext() const;
    // The topic of the window that holds w (the active child's for the frame).
    int HelpContextOf(const QWidget* w) const;

    // Window management.
    void ShowChild(ChildId id);
    void UnloadChild(ChildId id);
    QWidget* Child(ChildId id) const;           // null when not loaded
    QWidget* ActiveChild() const;               // the MDI area's current child
    QWidget* FormulaEditor() const { return formulaEditor_; }
    HelpViewer* Viewer() const { return CurrentHelpViewer(); }
    // The part of the frame on the screen, and an owned or modal window
    // centred on it.
    QRect VisibleFrameArea() const;
    void CentreOnVisibleFrame(QWidget* w) const;
    // Moves an owned window off another visible one it covers, staying on the
    // visible frame; where it fits nowhere whole and `smallest` is given, it
    // is made smaller, down to that size, to stand clear.
    void MoveClearOf(QWidget* w, const QWidget* other, QSize smallest = {}) const;
    // A window's place on the screen with the window manager's title bar and
    // borders; for a window it has not framed yet, those it gave the frame.
    QRect OuterRect(const QWidget* w) const;
    // Puts a window's title bar and borders (as OuterRect counts them) at `at`.
    void MoveOuterTo(QWidget* w, QPoint at) const;

    // Long work: while busy, switching, season changes and Exit are refused
    // with a message, so no window is destroyed under running code.
    class BusyScope {
    public:
        explicit BusyScope(Main& m) : m_(m) { ++m_.busy_; }
        ~BusyScope() {
            if (--m_.busy_ == 0) m_.BusyEnded();
        }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Main& m_;
    };
    bool IsBusy() const { return busy_ > 0; }
    // A refresh asked for while busy waits and runs once when the busy state
    // ends, so a window is never recomputed under its own running work.
    void BusyEnded();
    // Shows the busy message when busy; true when the caller is to refuse.
    bool RefuseIfBusy() { return RefuseWhenBusy(); }

    QAction* ToolbarButton(int toolbar, int index) const;
    const ShellServices& Services() const { return services_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class MainHost;
    friend class MainSplash;
    void SeasonChanged();
    void ReloadAfterImport();
    void FitToScreen();
    // Fits the frame again once the window manager has framed it (or framed
    // it anew), counting its title bar and borders; a move or a resize by the
    // user leaves them alone and keeps the user's place.
    void RefitToFrame();
    MessageService& Messages();
    bool RefuseWhenBusy();
    void BuildToolbars();
    void BuildMenus();
    void UpdateButtonStates();
    // The active child's title in the frame's, and its menus in the frame's
    // menu bar; the frame's own menus when no child is active.
    void ChildActivated();
    void ShowMenusOf(ChildWindow* child);
    void RebuildThemePopup();
    void ThemePopup();
    void ShowFormulaEditor();
    void RunModal(QDialog* dialog);
    bool FileExists(const std::string& path) const;
    std::string FindFile(const std::string& path) const;
    int ChildIndexOf(const QWidget* w) const;

    ShellServices services_;
    QtMessageService ownMessages_;
    std::unique_ptr<ShellHost> host_;
    std::unique_ptr<SplashScreen> splashSeam_;
    std::unique_ptr<SeasonLoader> loader_;
    std::unique_ptr<cBackGround> childGradient_;
    std::unique_ptr<cBackGround> editorGradient_;
    ThemeState theme_;
    ComboChooserList weekList_;
    ComboChooserList confList_;
    std::array<ChildFactory, kChildCount> childFactories_{};
    std::array<QPointer<QMdiSubWindow>, kChildCount> children_{};
    ChildFactory formulaEditorFactory_;
    DialogFactory importFactory_;
    DialogFactory singleGameFactory_;
    std::function<void()> formulaSettingsLoader_;
    FormulaEditorControls* formulaEditorControls_ = nullptr;
    QMenuBar* rightBar_ = nullptr;  // the menus at the right end of the bar
    QPixmap picture1_;
    QPointer<QWidget> formulaEditor_;
    QPointer<opening> splash_;
    std::vector<QAction*> buttons1_;
    std::vector<QAction*> buttons2_;
    int busy_ = 0;
    bool fillingWeeks_ = false;
    bool quietLoad_ = false;  // a reload inside other work: no splash
    bool themePopupOpen_ = false;
    bool exiting_ = false;
    bool unloaded_ = false;
    // The title bar and borders the last fit to the screen counted; the
    // window manager reports them only after the frame is shown, and the
    // frame is fitted again when they differ.
    QMargins fittedMargins_;
    bool fitToScreen_ = false;
    int lastYearIndex_ = -1;
    int lastWeekIndex_ = -1;
    bool refreshPending_ = false;
};

// The global procedures, on the program's frame; they do nothing when there is
// no frame.
void RefreshActiveWindow();
void ExitProgram();
void OpenInBrowser(const std::string& target, bool maximized);

}  // namespace kvx
