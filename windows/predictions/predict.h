#pragma once
// The Predictions window: the week's predicted games in a grid, the
// conference, totals, other-factors and pool choices, the formula sets of the
// consensus reports, the picks page and printouts, and the downloaded
// predictions document. What the grid shows is built by the core from the
// engine's Weekly results; the window only places it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/dezarirar.h"
#include "engine/windows/formula_editor_controls.h"
#include "output/core/print_surface.h"
#include "output/core/clshtml.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "season/tables.h"
#include "shell/child_window.h"
#include "shell/worker_job.h"
#include "toolkit/grid.h"
#include "toolkit/progbar.h"
#include "windows/predictions/core/prediction_run.h"
#include "windows/predictions/core/reports.h"
#include "windows/predictions/core/smart.h"
#include "windows/predictions/core/weekly_rows.h"

namespace kvx {

class Main;

// The HTTP read of the predictions document: one read at a time, its end
// reported through exactly one of the two callbacks.
class PredictionsFetch {
public:
    virtual ~PredictionsFetch() = default;
    // The account goes with the request as basic authorization, never in
    // the URL.
    virtual void GetURL(const std::string& url, const std::string& key, const std::string& user,
                        const std::string& password) = 0;
    std::function<void(const std::string& document)> DocReceived;
    std::function<void(const std::string& error)> Error;
};

// The read through the program's fetch component.
std::unique_ptr<PredictionsFetch> MakeTSGetFetch(const SettingsStore* settings);

// What the window is given by the frame (or a test).
struct PredictServices {
    SharedTables* tables = nullptr;
    MessageService* messages = nullptr;
    SettingsStore* settings = nullptr;             // application "Korvex"
    std::filesystem::path programFolder;
    const ChooserList* frameConferences = nullptr;  // the frame's conference chooser
    const ChooserList* frameWeeks = nullptr;        // the frame's week chooser
    // The formula editor; null, or not live, leaves the formula in force.
    FormulaEditorControls* editor = nullptr;
    QPixmap picture;                                // the frame's button picture
    std::string backgroundPicture;                  // the theme's picture, empty for none
    std::function<void(int context)> showHelp;
    std::function<void()> exitProgram;
    std::function<void(const std::string& target, bool maximized)> openInBrowser;
    // The printouts and the document viewer; unset ones are the program's
    // (print dialog and current printer, the modal viewer).
    std::function<void(const GridReader& grid, const std::string& title)> printViaHtml;
    std::function<void(const GridReader& grid, const std::string& title, const std::string& subtitle)> printGrid;
    std::function<void(const std::string& path)> showViewer;
    std::unique_ptr<PredictionsFetch> fetcher;  // null: the program's fetch component
    // Long work: the frame's busy state, held until the token goes.
    std::function<std::shared_ptr<void>()> holdBusy;
    // A report printout on the current printer; unset: the program's, which
    // asks first where the current printer is a file or none, and reports a
    // failed job and aborts it.
    std::function<void(const std::function<void(PrintSurface&)>& body)> print;
};

// A file list whose drags carry the list's name.
class FormulaFileList : public QListWidget {
    Q_OBJECT
public:
    explicit FormulaFileList(QWidget* parent = nullptr);
    std::vector<std::string> SelectedNames() const;
    void Show(const std::vector<std::string>& names);

signals:
    void MouseDown();
    void DroppedFrom(const QString& source);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint pressAt_;
    bool pressed_ = false;
};

class PREDICT : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 50;

    explicit PREDICT(PredictServices services, QWidget* parent = nullptr);
    ~PREDICT() override;

    // ---- controls ----
    QMenu* File = nullptr;
    QAction* Print = nullptr;
    QAction* pHTML = nullptr;
    QAction* HTML = nullptr;
    QAction* exit = nullptr;
    QMenu* Consen = nullptr;
    QAction* SUConsensus = nullptr;
    QAction* sPred = nullptr;
    QAction* sFomulas = nullptr;
    QMenu* Help = nullptr;   // at the right end of the frame's bar
    QAction* Hlp = nullptr;  // its one item
    QComboBox* cboConf = nullptr;
    QPushButton* cmdSmartPred = nullptr;
    QCheckBox* chkPool = nullptr;
    QCheckBox* chkOU = nullptr;
    QCheckBox* otherfac = nullptr;
    QPushButton* CmdWeb = nullptr;
    QPushButton* CmdConsensus = nullptr;
    QPushButton* cmdpred = nullptr;  // hidden: the refresh button
    QLabel* lblHeader = nullptr;
    Grid* grid = nullptr;
    kvx::ProgBar* ProgBar = nullptr;
    QGroupBox* fraFile = nullptr;
    QLabel* lblAllFormulas = nullptr;
    QLabel* lblConsensus = nullptr;
    QLabel* lblInstructions = nullptr;
    FormulaFileList* File2 = nullptr;
    FormulaFileList* File1 = nullptr;
    QPushButton* CmdClose = nullptr;
    QMenu* cPop = nullptr;
    QPushButton* cmdStop = nullptr;  // beside the progress bar while a run works

    // ---- window state read by the reports ----
    int16_t CurrentGame = 0;
    bool SmartRunning = false;     // while a smart run works
    std::string SmartFileName;     // the last smart formula file written
    int16_t ReportRow = 0;
    predict::SavedFormulaArray SavedFormula{};
    bool ConsensusMode = false;
    bool RangeMode = false;
    std::vector<std::string> PickCodes;
    predict::RangeLimits RangeTable;

    DEZarirar& DEZarirar1() { return *engine_; }
    // The report writer the window's reports share.
    clsHTML& HTMLWriter() { return *html_; }
    PredictionsFetch* fetcher1() { return services_.fetcher.get(); }

    // ChildWindow
    QAbstractButton* RefreshButton() override { return cmdpred; }
    std::vector<QMenu*> ChildMenus() override { return {File, Consen, Help}; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;

    // ---- procedures and handlers ----
    void Form_Activate();
    void FillConferenceCombo();
    void BuildConsensusMenu();
    void RunPrediction();
    void ComputePoolColumn();
    void DEZarirar1_Weekly(const WeeklyTable& results);
    void cboConf_Click();
    void chkOU_Click();
    void otherfac_Click();
    void chkPool_Click();
    void cmdpred_Click();
    void grid_ColumnClick(int column);
    void CmdClose_Click();
    void exit_Click();
    void Help_Click();
    void sFomulas_Click();
    void SUConsensus_Click();
    void File1_MouseDown();
    void File2_MouseDown();
    void File1_DragDrop(const std::string& source);
    void File2_DragDrop(const std::string& source);
    void HTML_Click();
    void pHTML_Click();
    void Print_Click();
    void CmdWeb_Click();
    void fetcher1_DocReceived(const std::string& document);
    void fetcher1_Error(const std::string& error);
    void cmdSmartPred_Click();
    void SmartPredictSides();
    void SmartPredictTotals();
    void CmdConsensus_Click();
    // Runs popup item 1-5 of the "Consensus" button; others run nothing.
    void RunConsensusItem(int item);
    void ShowConsensusHtml();
    void PrintSidesConsensus();
    void ShowAllConsensusHtml();
    void ShowRangeHtml();
    void PrintRangeReport();
    void cmdStop_Click();

    // True while a report or smart run works off the user-interface thread.
    bool Running() const { return running_; }

    // The folder File1 shows.
    const std::filesystem::path& SetFolder() const { return setFolder_; }

protected:
    void Form_Unload() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Controls are placed by hand, so the frame's sub-window takes this size.
    QSize sizeHint() const override { return {840, 600}; }

private:
    void Form_Load();
    void BuildControls();
    void BuildMenus();
    void AddColumns();
    int GridWidthPixels() const;
    void PointFile1(const std::filesystem::path& folder);
    void RefreshFileLists();
    std::filesystem::path CurrentSetFolder() const;
    void PlaceHeader();
    void SizeGrid();
    void CentreGrid();
    std::string WeekText() const;           // the frame's current week caption
    std::string CurrentWeekText() const;    // the week caption of slot 13
    std::string FormulaText() const;
    // A live editor holds the formula in force; otherwise the tables do.
    bool EditorLive() const { return services_.editor && services_.editor->Live(); }
    void Message(const std::string& text, const std::string& title = {});

    // Long work: the worker runs `work` with the run's stop flag; `done` runs
    // on this thread afterwards, told whether the run was stopped or failed
    // (a failure is told by the job, naming `what`).
    void BeginRun(const QString& caption, std::string what, std::function<void(std::atomic<bool>& stop)> work,
                  std::function<void(bool stoppedOrFailed)> done);
    void SetRunControls(bool running);
    void RunProgress(int value, const QString& caption);
    void StartReport(predict::ReportKind kind);
    void SmartPredict(bool totals);
    void SmartGameDone(const predict::SmartResult& r, int games);
    std::string SmartCaption(const std::string& text) const;
    std::filesystem::path ReportFolder(predict::ReportKind kind) const;
    void PrintReport(const std::function<void(PrintSurface&)>& body);

    PredictServices services_;
    SharedTables& t_;
    bool running_ = false;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<void> busy_;
    WorkerJob job_{this, [this] { return services_.messages; }};
    int smartDone_ = 0;
    std::vector<predict::SmartGame> smartGames_;
    std::string smartNotes_;
    std::unique_ptr<DEZarirar> engine_;
    std::unique_ptr<clsHTML> html_;
    std::filesystem::path setFolder_;
    std::string backgroundPicture_;
    bool fetching_ = false;
    // The grid is empty for want of a result, not of games (a refusal, a
    // failure, a smart run that ended early): its header then says nothing.
    bool rowsUnknown_ = false;
};

// The window on the program's frame, for its factory line.
QWidget* MakePREDICT(Main& frame);

}  // namespace kvx
