// The Predictions window's long work: the consensus and range reports and
// the smart predictions run on a worker thread over inputs taken when they
// start; progress and results come back as queued calls, and the window
// stays usable for Stop.
#include <QCloseEvent>
#include <QMetaObject>

#include "output/core/html_page.h"
#include "output/print_document.h"
#include "output/qt_print_surface.h"
#include "platform/qt/messages.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "toolkit/current_printer.h"
#include "windows/predictions/core/formula_sets.h"
#include "windows/predictions/predict.h"

namespace kvx {

namespace fs = std::filesystem;
using namespace predict;

void PREDICT::SetRunControls(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{cboConf, cmdSmartPred, chkPool, chkOU, otherfac, CmdWeb,
                                                      CmdConsensus, fraFile, grid})
        w->setEnabled(!running);
    for (QAction* a : {Print, pHTML, HTML, sPred, SUConsensus}) a->setEnabled(!running);
    if (!running) CmdWeb->setEnabled(!fetching_);
    ProgBar->setVisible(running);
    cmdStop->setVisible(running);
    cmdStop->setEnabled(running);
}

void PREDICT::BeginRun(const QString& caption, std::string what, std::function<void(std::atomic<bool>&)> work,
                       std::function<void(bool)> done) {
    running_ = true;
    if (services_.holdBusy) busy_ = services_.holdBusy();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    ProgBar->SetValue(0);
    ProgBar->SetCaption(caption);
    SetRunControls(true);
    auto stop = stop_;
    job_.Start(
        std::move(what), [stop, work = std::move(work)] { work(*stop); },
        [this, stop, done = std::move(done)](bool failed) {
            running_ = false;
            SetRunControls(false);
            if (done) done(stop->load() || failed);
        },
        // The frame's busy state ends last: a refresh it held runs on what
        // the run left.
        [this] { busy_.reset(); });
}

void PREDICT::RunProgress(int value, const QString& caption) {
    if (!running_) return;
    ProgBar->SetValue(value);
    ProgBar->SetCaption(caption);
}

void PREDICT::cmdStop_Click() {
    if (stop_) stop_->store(true);
    cmdStop->setEnabled(false);
}

void PREDICT::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        Message("Please wait until the current operation has finished, or stop it.");
        return;
    }
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- consensus menu

void PREDICT::CmdConsensus_Click() {
    if (running_) return;
    const QPoint at(CmdConsensus->x() + CmdConsensus->width() / 2, CmdConsensus->y() + CmdConsensus->height());
    QAction* chosen = cPop->exec(mapToGlobal(at));
    if (chosen) RunConsensusItem(chosen->data().toInt());
}

void PREDICT::RunConsensusItem(int item) {
    switch (item) {
        case 1: ShowConsensusHtml(); break;
        case 2: PrintSidesConsensus(); break;
        case 3: ShowAllConsensusHtml(); break;
        case 4: ShowRangeHtml(); break;
        case 5: PrintRangeReport(); break;
        default: break;
    }
}

void PREDICT::ShowConsensusHtml() { StartReport(ReportKind::ConsensusPage); }
void PREDICT::PrintSidesConsensus() { StartReport(ReportKind::ConsensusPrint); }
void PREDICT::ShowAllConsensusHtml() { StartReport(ReportKind::AllConsensus); }
void PREDICT::ShowRangeHtml() { StartReport(ReportKind::RangePage); }
void PREDICT::PrintRangeReport() { StartReport(ReportKind::RangePrint); }

fs::path PREDICT::ReportFolder(ReportKind kind) const {
    fs::path folder;
    if (kind == ReportKind::RangePage)
        folder = services_.programFolder / (chkOU->isChecked() ? "ConsensusOU" : "Consensus");
    else if (kind == ReportKind::RangePrint)
        folder = services_.programFolder / cboConf->currentText().toStdString();
    else
        return setFolder_;
    // A report folder that does not exist leaves the chosen set in force.
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : setFolder_;
}

void PREDICT::PrintReport(const std::function<void(PrintSurface&)>& body) {
    if (services_.print) {
        services_.print(body);
        return;
    }
    // The report prints without a dialog of its own, so it never asks where;
    // it must not land in a file chosen for another print.
    if (!MayPrintWithoutDialog(this)) return;
    QtPrintSurface printer(CurrentPrinter());
    try {
        body(printer);
        printer.EndDoc();
    } catch (const std::exception& e) {
        try {
            printer.KillDoc();
        } catch (...) {
        }
        Message(e.what());
    }
}

namespace {
std::string ReportJobName(ReportKind kind) {
    switch (kind) {
        case ReportKind::ConsensusPage:
        case ReportKind::ConsensusPrint: return "The Sides Consensus report";
        case ReportKind::AllConsensus: return "The All Consensus report";
        case ReportKind::RangePage:
        case ReportKind::RangePrint: return "The Range report";
    }
    return "The report";
}
}  // namespace

void PREDICT::StartReport(ReportKind kind) {
    if (running_) return;
    ReportInputs in;
    in.programFolder = services_.programFolder;
    const double slot = t_.FormulaSettings[13];
    in.week = std::isfinite(slot) ? static_cast<int>(RoundHalfEven(slot)) : 0;
    in.totals = chkOU->isChecked();
    in.otherFactors = otherfac->isChecked();
    in.seasonToDate = EditorLive() ? services_.editor->STD() : t_.FormulaSettings[12] == 1;
    in.limits = t_.SaveLimits;

    ReportContext c;
    c.tables = &t_;
    c.week = in.week;
    c.weekLabel = services_.frameWeeks ? services_.frameWeeks->Text(in.week - 1) : std::string();
    c.date = FormatMmDdYyyy(TodayOleDate());
    c.totals = in.totals;
    c.conference = cboConf->currentText().toStdString();
    c.allConferences = cboConf->currentIndex() <= 0;
    c.backgroundPicture = backgroundPicture_;

    const fs::path folder = ReportFolder(kind);
    c.setName = folder.filename().string();
    const std::vector<std::string> entries = FormulaFiles(folder);
    auto results = std::make_shared<std::vector<FormulaResult>>();
    SharedTables* t = &t_;
    const int n = static_cast<int>(entries.size());
    auto work = [this, t, in, kind, entries, results, n](std::atomic<bool>& stop) {
        // Each formula runs on an engine of its own, a few side by side.
        const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        *results = RunReportSet(*t, in, kind, entries, &stop, threads, [this, n](int finished) {
            const QString caption = QStringLiteral("Running formula %1 of %2").arg(std::min(finished + 1, n)).arg(n);
            const int value = static_cast<int>(RoundHalfEven(100.0 * finished / n));
            QMetaObject::invokeMethod(this, [this, value, caption] { RunProgress(value, caption); },
                                      Qt::QueuedConnection);
        });
    };
    auto done = [this, kind, c, results](bool stopped) {
        // A stopped or failed report writes, prints and opens nothing.
        if (stopped) return;
        std::string refusals;
        for (const FormulaResult& r : *results)
            if (r.state == FormulaState::Refused) refusals += r.entry + ": " + r.error + "\n";
        if (!refusals.empty()) Message(refusals);
        if (kind == ReportKind::ConsensusPrint) {
            PrintReport([&](PrintSurface& p) { predict::PrintSidesConsensus(p, c, *results); });
            return;
        }
        if (kind == ReportKind::RangePrint) {
            PrintReport([&](PrintSurface& p) { predict::PrintRangeReport(p, c, *results); });
            return;
        }
        const char* name = kind == ReportKind::ConsensusPage ? ConsensusPageFile(c.totals)
                           : kind == ReportKind::AllConsensus ? AllConsensusPageFile(c.totals)
                                                               : RangePageFile(c.totals);
        const fs::path file = services_.programFolder / name;
        bool written = true;
        try {
            if (kind == ReportKind::ConsensusPage) WriteConsensusPage(*html_, c, *results, file.string());
            else if (kind == ReportKind::AllConsensus) WriteAllConsensusPage(*html_, c, *results, file.string());
            else WriteRangePage(*html_, c, *results, file.string());
        } catch (const PageWriteError& e) {
            // The old page is still there: opening it would show an earlier
            // run as this one, and calling it missing would hide the reason.
            Message(PageWriteMessage(e), kProgramTitle);
            return;
        } catch (const std::exception&) {
            written = false;
        }
        if (!written || !FileExists(file)) {
            Message(PageMissingMessage(file.string()), kProgramTitle);
            return;
        }
        if (services_.editor) services_.editor->Hide();
        if (services_.openInBrowser) services_.openInBrowser(file.string(), kind == ReportKind::RangePage);
    };
    BeginRun(QStringLiteral("Running formula 1 of %1").arg(n), ReportJobName(kind), std::move(work), std::move(done));
}

// ---------------------------------------------------------------- smart predictions

void PREDICT::cmdSmartPred_Click() {
    if (running_) return;
    cboConf->setCurrentIndex(0);
    cboConf_Click();
    if (chkOU->isChecked()) SmartPredictTotals();
    else SmartPredictSides();
}

void PREDICT::SmartPredictSides() { SmartPredict(false); }
void PREDICT::SmartPredictTotals() { SmartPredict(true); }

void PREDICT::SmartPredict(bool totals) {
    if (running_) return;
    std::string error;
    const std::vector<SmartGame> games =
        SmartWeekGames(t_, services_.programFolder, WeekText(), t_.FormulaSettings[13], error);
    if (!error.empty()) {
        Message(error);
        return;
    }
    SmartInputs in;
    in.settings = t_.FormulaSettings;
    in.totals = totals;
    in.pool = chkPool->isChecked();
    in.saveFormulas = sFomulas->isChecked();
    in.programFolder = services_.programFolder;
    in.limits = t_.SaveLimits;
    grid->Clear();
    // Rows come as the run predicts them; a week without games says so, as
    // the plain run does.
    rowsUnknown_ = !games.empty();
    smartGames_ = games;
    smartDone_ = 0;
    smartNotes_.clear();
    SmartRunning = true;
    SharedTables* t = &t_;
    const int n = static_cast<int>(games.size());
    auto work = [this, t, in, games, n](std::atomic<bool>& stop) {
        RunSmartWeek(*t, in, games, &stop, [this, n](const SmartResult& r) {
            QMetaObject::invokeMethod(this, [this, r, n] { SmartGameDone(r, n); }, Qt::QueuedConnection);
        });
    };
    auto done = [this](bool ended) {
        SmartRunning = false;
        // A failed run claims nothing about the week's games.
        if (ended && !(stop_ && stop_->load())) rowsUnknown_ = true;
        // Finished rows stay, also after Stop or a failure.
        try {
            if (services_.editor) services_.editor->LoadFormulaSettings();
        } catch (const std::exception& e) {
            // A box of the editor that holds no number: told as the editor
            // tells it, once (the box goes back to the value in force).
            Message(e.what());
        }
        if (chkPool->isChecked()) ComputePoolColumn();
        PlaceHeader();
        if (!smartNotes_.empty()) Message(smartNotes_);
    };
    BeginRun(QString::fromStdString(SmartCaption("Calculating Smart Predictions....Please be patient")),
             "Smart Predictions", std::move(work), std::move(done));
}

std::string PREDICT::SmartCaption(const std::string& text) const {
    // The game being searched, so a long week shows where it is.
    if (static_cast<size_t>(smartDone_) >= smartGames_.size()) return text;
    const SmartGame& g = smartGames_[static_cast<size_t>(smartDone_)];
    return text + " " + TeamName(g.away) + " @ " + TeamName(g.home);
}

void PREDICT::SmartGameDone(const SmartResult& r, int games) {
    ++smartDone_;
    RunProgress(static_cast<int>(RoundHalfEven(100.0 * smartDone_ / std::max(games, 1))),
                QString::fromStdString(SmartCaption("Calculating Smart Predictions....")));
    if (!r.file.empty()) SmartFileName = r.file;
    if (!r.note.empty())
        smartNotes_ += TeamName(r.game.away) + " @ " + TeamName(r.game.home) + ": " + r.note + "\n";
    if (!r.predicted) return;
    // Each game writes its own row only, in game order.
    const auto rows = BuildWeeklyRows(r.results, t_, r.game.slot, grid->Rows(), !backgroundPicture_.empty(), true);
    if (rows.empty() || rows.front().slot != r.game.slot) return;
    GameRow row = rows.front();
    row.row = grid->Rows() + 1;
    grid->AddRow();
    for (int c = 1; c <= 8; ++c)
        grid->CellDetails(row.row, c, row.cells[static_cast<size_t>(c - 1)], kGridSingleLineEllipsis, -1, row.back,
                          row.fore[static_cast<size_t>(c - 1)]);
}

}  // namespace kvx
