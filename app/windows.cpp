/*
 * Gives the frame a way to make each child window by its id, and fills in the services the
 * document viewer works with, some as values read now and some as functions that look up the
 * running frame when called.
 */
#include "app/windows.h"

#include "output/viewer.h"
#include "platform/files.h"
#include "shell/main_frame.h"
#include "windows/download/download_window.h"
#include "windows/entry/input_stats_window.h"
#include "windows/entry/lines_window.h"
#include "windows/entry/other_factors_window.h"
#include "windows/formula/formula_windows.h"
#include "windows/predictions/predict.h"
#include "windows/standings/power_window.h"
#include "windows/standings/standings_window.h"
#include "windows/statistics/statistics_window.h"
#include "windows/tester/tstform.h"

namespace kvx {

void RegisterWindows(Main& frame) {
    // A window without a factory keeps its button disabled.
    frame.SetChildFactory(ChildId::Form1, [](Main& m) { return new Form1(m); });
    frame.SetChildFactory(ChildId::Power, [](Main& m) { return new Power(m); });
    frame.SetChildFactory(ChildId::lines, [](Main& m) { return new lines(m); });
    frame.SetChildFactory(ChildId::FORM2, [](Main& m) { return new FORM2(m); });
    frame.SetChildFactory(ChildId::INJURIES, [](Main& m) { return new INJURIES(m); });
    frame.SetChildFactory(ChildId::FORM6, [](Main& m) { return new FORM6(m); });
    WireFormulaWindows(frame);
    frame.SetImportDialogFactory(NewDownloadWindow);
    // Messages, settings and the program folder are read once, here. The owner, colour and picture
    // functions capture nothing and ask Main::Instance() on each call, so they don't hold on to
    // this frame.
    ViewerServices viewer;
    viewer.messages = frame.Services().messages;
    viewer.settings = frame.Services().settings;
    viewer.programFolder = ProgramFolder().string();
    viewer.owner = [] { return static_cast<QWidget*>(Main::Instance()); };
    // With no frame the colour is 0, and the picture below is an empty string.
    viewer.themeForeColour = [] { return Main::Instance() ? Main::Instance()->Theme().ThemeForeColour : 0; };
    viewer.backgroundPicture = [] {
        return Main::Instance() ? Main::Instance()->Theme().BackgroundPicture : std::string();
    };
    viewer.openInBrowser = [](const std::string& target, bool maximized) { OpenInBrowser(target, maximized); };
    // The struct is moved away here, so every service must be set above this line.
    SetViewerServices(std::move(viewer));
    frame.SetChildFactory(ChildId::PREDICT, MakePREDICT);
    frame.SetChildFactory(ChildId::TSTFORM, [](Main& m) { return new TSTFORM(m); });
}

}  // namespace kvx
