// Korvex: the splash comes first; its timer tick builds the main frame, which
// loads the newest seasons and shows the first window.
#include "season/tables.h"
#include "shell/application.h"
#include "shell/formula_windows.h"
#include "shell/main_frame.h"
#include "shell/opening.h"
#include "shell/program_start.h"
#include "windows/download/download_window.h"
#include "output/viewer.h"
#include "windows/standings/power_window.h"
#include "windows/standings/standings_window.h"
#include "windows/entry/input_stats_window.h"
#include "windows/entry/lines_window.h"
#include "windows/entry/other_factors_window.h"
#include "windows/statistics/statistics_window.h"
#include "platform/files.h"
#include "platform/qt/messages.h"
#include "platform/qt/settings_store_qt.h"
#include "windows/predictions/predict.h"
#include "windows/tester/tstform.h"

#include <QDate>

// The order of the locals matters: widgets need the application object first, and start, declared
// last, is destroyed before the tables, settings and messages whose addresses it is given.
int main(int argc, char** argv) {
    kvx::KorvexApplication app(argc, argv);
    kvx::QtMessageService messages;
    app.SetMessages(&messages);
    kvx::QtSettingsStore settings;
    kvx::SharedTables tables;

    kvx::ShellServices services;
    services.tables = &tables;
    services.messages = &messages;
    services.settings = &settings;
    services.programFolder = kvx::ProgramFolder().string();
    services.currentYear = QDate::currentDate().year();
    // services is moved from here and must not be used afterwards. The callback captures main's
    // locals by reference, so it may run only while main is still active, which holds during
    // app.exec().
    kvx::ProgramStart start(std::move(services), [&](kvx::Main& frame) {
        // Each window is registered here by its factory before the load, which
        // shows Standings first; a window without one keeps its button disabled.
        frame.SetChildFactory(kvx::ChildId::Form1, [](kvx::Main& m) { return new kvx::Form1(m); });
        // SetChildFactory updates the toolbar buttons after each registration, so these calls may
        // stand in any order.
        frame.SetChildFactory(kvx::ChildId::Power, [](kvx::Main& m) { return new kvx::Power(m); });
        frame.SetChildFactory(kvx::ChildId::lines, [](kvx::Main& m) { return new kvx::lines(m); });
        frame.SetChildFactory(kvx::ChildId::FORM2, [](kvx::Main& m) { return new kvx::FORM2(m); });
        frame.SetChildFactory(kvx::ChildId::INJURIES, [](kvx::Main& m) { return new kvx::INJURIES(m); });
        frame.SetChildFactory(kvx::ChildId::FORM6, [](kvx::Main& m) { return new kvx::FORM6(m); });
        kvx::WireFormulaWindows(frame);
        frame.SetImportDialogFactory(kvx::NewDownloadWindow);
        kvx::ViewerServices viewer;
        viewer.messages = &messages;
        viewer.settings = &settings;
        viewer.programFolder = kvx::ProgramFolder().string();
        // This and the two theme callbacks look the frame up at the time of the call, so they
        // follow a change of theme and give null, 0 or an empty path when there is no frame.
        viewer.owner = [] { return static_cast<QWidget*>(kvx::Main::Instance()); };
        viewer.themeForeColour = [] { return kvx::Main::Instance() ? kvx::Main::Instance()->Theme().ThemeForeColour : 0; };
        viewer.backgroundPicture = [] {
            return kvx::Main::Instance() ? kvx::Main::Instance()->Theme().BackgroundPicture : std::string();
        };
        // Goes through the global function, which does nothing without a frame and otherwise
        // reports a failed launch in a message box.
        viewer.openInBrowser = [](const std::string& target, bool maximized) { kvx::OpenInBrowser(target, maximized); };
        kvx::SetViewerServices(std::move(viewer));
        frame.SetChildFactory(kvx::ChildId::PREDICT, kvx::MakePREDICT);
        frame.SetChildFactory(kvx::ChildId::TSTFORM, [](kvx::Main& m) { return new kvx::TSTFORM(m); });
    });
    start.Start();
    // Runs until the event loop is told to quit; the frame's ExitProgram does so with code 0,
    // which becomes the program's exit code.
    const int rc = app.exec();
    return rc;
}
