#pragma once
// The Test Formula window: ranges of formula values, the weeks and filters of
// a search, its run on a worker thread, and the best and worst formulas found.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dezarirar.h"
#include "engine/windows/formula_editor_controls.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "output/core/print_surface.h"
#include "shell/child_window.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/worker_job.h"
#include "toolkit/ccommondialog.h"
#include "toolkit/clsprintdialog.h"
#include "toolkit/mouse.h"
#include "toolkit/progbar.h"
#include "toolkit/resizer.h"
#include "windows/tester/core/tester_core.h"
#include "windows/tester/tester_widgets.h"

namespace kvx {

// What the window is given besides the frame; empty members take the
// program's own.
struct TesterServices {
    // Shows a file in the document viewer, modally.
    std::function<void(const std::string& path)> showViewer;
    // Writes a text document as a rich-text file through a temporary file;
    // false with the system's reason in *why when it could not.
    std::function<bool(const QTextDocument& doc, const std::string& path, std::string* why)> writeRtf;
    // Asks for a line of text; nothing when the user cancels. Empty: a Qt
    // input dialog.
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& title,
                                             const std::string& initial)>
        inputBox;
    // Shows a file dialog set up on the object (save or open); Cancel raises
    // its cancel error. Empty: the object's own ShowSave and ShowOpen.
    std::function<void(cCommonDialog& dialog, bool save)> fileDialog;
    // The print dialog; true when confirmed, Cancel raises its cancel error.
    // Empty: the dialog over the current printer.
    std::function<bool(clsPrintDialog& dialog)> printDialog;
    // The device the report is printed on, opened after the dialog. Empty:
    // the current printer (PrintError when there is none).
    std::function<std::shared_ptr<PrintSurface>()> printer;
    // Today's date for the report title. Empty: the system clock.
    std::function<double()> today;
};

class TSTFORM : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit TSTFORM(Main& frame, TesterServices services = {});
    ~TSTFORM() override;

    QAbstractButton* RefreshButton() override { return Command1; }
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    void SetBackgroundPicture(const std::string& path) override;
    QSize sizeHint() const override;  // the window's design size
    std::vector<QMenu*> ChildMenus() override { return {file, Help}; }

    // ---- controls ----
    QWidget* form;  // the window's client area
    QPushButton* cmdStart;
    QPushButton* cmdStop;
    QCheckBox* chkOU;
    QCheckBox* chkOtherFactors;
    QPushButton* cmdAllForm;
    QComboBox* cboBeginWeek;
    QComboBox* cboEndWeek;
    std::array<QLineEdit*, 2> txtrola{};
    std::array<QLineEdit*, 10> Text1{};  // 1 to 9
    std::array<QLineEdit*, 10> Text2{};
    std::array<QLineEdit*, 3> txtBest{};
    QRadioButton* SortByW;
    QRadioButton* sortbyu;
    ProgBar* ProgBar1;
    TabStrip* Tab1;
    RichTextBox* vbaRE;
    QPushButton* Command1;
    std::array<QFrame*, 3> picTab{};
    QGroupBox* fraSpeedOptions;
    QCheckBox* chkLinear;
    QCheckBox* chkFast;
    QGroupBox* fraSingleGame;
    QCheckBox* Check3d1;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QGroupBox* fraLimitGamesTo;
    QCheckBox* chkSingConf;
    QComboBox* cboConf;
    QLabel* lblSelectConference;
    QCheckBox* chkHome;
    QCheckBox* chkAway;
    QCheckBox* chkFav;
    QCheckBox* chkDog;
    QCheckBox* chkInConf;
    QLabel* lblHome;
    QLabel* lblAway;
    QLabel* lblFav;
    QLabel* lblDog;
    QLabel* Label5;
    QPushButton* cmdLog;
    QCheckBox* ChkSaveFormulas;
    QLabel* Label1;
    QLabel* lblAUnitWinOfAtLeast;
    QLineEdit* txtUnitLower;
    std::array<QLabel*, 2> lblButNotMoreThan{};
    QLineEdit* txtUnitUpper;
    QLabel* lblAND;
    QLabel* lblAWinningPercentageOfAtLea;
    QLineEdit* txtPercentLower;
    QLineEdit* txtPercentUpper;
    QLabel* lblNote;
    std::array<QLineEdit*, 13> best{};
    std::array<QLineEdit*, 13> Worst{};
    QPushButton* cmdSaveBest;
    QPushButton* cmdSaveWorst;
    QMenu* file;
    QAction* mnuLTT;
    QAction* mnuSTT;
    QAction* Print;
    QAction* exit;
    QMenu* Help;
    QAction* HelpItem;

    std::unique_ptr<DEZarirar> DEZarirar1;
    // Made anew for each print.
    std::unique_ptr<clsPrintDialog> PrintDialog;
    FormulaVector FormulaTo{};

    // ---- handlers ----
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Tab1_TabSelected(int position);
    void Help_Click();
    void cboBeginWeek_Change();
    void cboEndWeek_Change();
    void cboConf_Click();
    void Check3d1_Click();
    void chkHome_Click();
    void chkAway_Click();
    void chkFav_Click();
    void chkDog_Click();
    void chkInConf_Click();
    void chkFast_Click();
    void chkLinear_Click();
    void ChkSaveFormulas_Click();
    void chkSingConf_Click();
    void cmdLog_Click();
    void SortByW_Changed();
    void Text1_LostFocus(int index);
    void Text2_LostFocus(int index);
    void cmdStart_Click();
    void m_Timer_ThatTime();
    void cmdStop_Click();
    void exit_Click();
    void Command1_Click();
    void DEZarirar1_Progress(const FormulaRecord& bestVector, const FormulaRecord& worstVector,
                             const std::string& percent, const std::string& result);
    void DEZarirar1_Finished();
    void SaveBreakdown();
    void vbaRE_PasteRefused(const QString& why);
    void cmdSaveBest_Click();
    void cmdSaveWorst_Click();
    void cmdAllForm_Click();
    void mnuSTT_Click();
    void mnuLTT_Click();
    void Print_Click();

    // ---- state ----
    const tester::RunStates& States() const { return states_; }
    bool StopRequested() const { return stop_.load(); }
    // Progress events the window has shown, and the engine's count of the
    // last search's combinations.
    int64_t ProgressShown() const { return progressShown_; }
    // Waits for the worker of a search to end (tests and the window's end).
    void JoinWorker();
    // The engine call of the last search the tick started.
    const tester::RunRequest& LastRequest() const { return lastRequest_; }

    // Where a step of the tick can be made to fail (tests of its error dialog).
    std::function<void(int step)> stepHook;

signals:
    // The search's thread asks for a delivery of its progress.
    void ProgressPosted();

protected:
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void BuildRunControls();
    void BuildPages();
    void BuildOptionsPage();
    void BuildSavingPage();
    void BuildBestWorstPage();
    void BuildMenus();
    void ConnectEvents();
    void AddCaptions(QWidget* container, int gap, const QList<QWidget*>& controls);
    void PlaceCaptions();
    void DisableDuringTest();
    void RestoreAfterTest();
    void UpdateRunControls();
    void ClearBest();
    void FillTeams();
    void FillWeeks(bool keepChoice);
    void SetRangesFromFormula();
    void PartnerClick(QCheckBox* box, QCheckBox* partner);
    void SetBoxes(std::array<QLineEdit*, 13>& boxes, const tester::FormulaBoxes& texts);
    void DeliverProgress();
    void ShowDelivery(const tester::ProgressMailbox::Delivery& d);
    // Runs one step of the tick; a failure asks "Try and Continue?". False
    // when the user answered No.
    bool TickStep(int step, const std::function<void()>& f);
    tester::RunInputs ReadInputs();
    // The range boxes, weeks and quick mode alone, which Start checks.
    tester::RunInputs ReadRanges() const;
    // A range the run would search as 0 or not at all: told, its box given
    // the focus. True when the run may start.
    bool RangesAccepted();
    bool Accepted(const std::optional<tester::RangeRefusal>& refusal);
    void ShowViewer(const std::string& path);
    void SaveColumn(const std::array<QLineEdit*, 13>& boxes, const char* savedText);
    void ShowAllFormBar(const tester::BarUpdate& bar);
    // The end of the all-formulas run; a failed run (told by its job) shows
    // no report.
    void AllFormFinished(bool written, const std::string& report, bool failed, const std::string& whyNot = {});
    // The box holding a comma, named as the user knows it; empty when none.
    std::string CommaBox() const;
    std::string ProgramFile(const char* name) const;
    SharedTables& Tables() { return *frame_.Services().tables; }
    FormulaEditorControls& Editor() { return EditorOrNone(frame_.EditorControls()); }
    MessageService& Messages() { return messages_.Get(); }
    SettingsStore* Settings() { return frame_.Services().settings; }

    Main& frame_;
    FrameMessages messages_{frame_, this};
    TesterServices services_;
    cResizer* m_Resizer = nullptr;
    QTimer* m_Timer = nullptr;
    QTimer* deliveryTimer_ = nullptr;
    QElapsedTimer sinceDelivery_;
    tester::RunStates states_;
    tester::ProgressMailbox mailbox_;
    tester::CollectedMessages engineMessages_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> searchRan_{false};  // the last search ran (was not refused before it began)
    std::optional<Main::BusyScope> busy_;
    // The shared formula when the run began: its end puts back what the
    // run wrote, so every window goes on predicting with the editor's formula.
    FormulaVector formulaInForce_{};
    bool captionsMade_ = false;
    bool filterInstalled_ = false;
    bool handlingCheck_ = false;
    int64_t progressShown_ = 0;
    tester::RunRequest lastRequest_;
    bool searched_ = false;  // lastRequest_ holds a search this window ran
    // The all-formulas run's own tables and engine, so the run never writes
    // the window's tables from its thread.
    std::unique_ptr<SharedTables> allTables_;
    std::unique_ptr<DEZarirar> allEngine_;
    std::optional<CMouse> allMouse_;
    struct Caption {
        QPointer<QLabel> label;
        QWidget* control;
        int gap;  // twips
    };
    std::vector<Caption> captions_;
    // Last, so that it is gone (its worker waited for) before what the work uses.
    WorkerJob job_{this, [this] { return &Messages(); }};
};

}  // namespace kvx
