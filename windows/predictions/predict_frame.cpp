// The Predictions window on the program's frame: the frame's choosers, the
// formula editor's seam, help, exit and the activation rule.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "shell/main_frame.h"
#include "windows/predictions/predict.h"

namespace kvx {

QWidget* MakePREDICT(Main& frame) {
    const ShellServices& sv = frame.Services();
    if (!sv.tables) return nullptr;
    PredictServices s;
    s.tables = sv.tables;
    s.messages = sv.messages;
    s.settings = sv.settings;
    s.programFolder = sv.programFolder;
    s.frameConferences = &frame.ConfList();
    s.frameWeeks = &frame.WeekList();
    s.editor = frame.EditorControls();
    s.picture = frame.Picture();
    s.backgroundPicture = frame.Theme().BackgroundPicture;
    s.showHelp = [&frame](int context) { frame.ShowHelp(context); };
    s.exitProgram = [&frame] { frame.ExitProgram(); };
    s.openInBrowser = [&frame](const std::string& target, bool maximized) { frame.OpenInBrowser(target, maximized); };
    s.holdBusy = [&frame]() -> std::shared_ptr<void> { return std::make_shared<Main::BusyScope>(frame); };
    auto* w = new PREDICT(std::move(s));

    // Activation is the frame showing or switching to the window; focus
    // coming back from the editor, a dialog or another program is not.
    QPointer<PREDICT> window = w;
    auto last = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(frame.mdiArea, &QMdiArea::subWindowActivated, w, [window, last](QMdiSubWindow* sub) {
        if (!sub || !window) return;
        const bool mine = sub->widget() == window.data();
        const bool was = last->data() == sub;
        *last = sub;
        if (mine && !was) window->Form_Activate();
    });
    return w;
}

}  // namespace kvx
