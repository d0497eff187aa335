// The Predictions window on the program's frame: the frame's choosers, the
// formula editor, help, exit and the activation rule.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "engine/windows/frm_formula.h"
#include "platform/values.h"
#include "shell/main_frame.h"
#include "windows/predictions/predict.h"

namespace kvx {

namespace {

// Reads the one formula editor; without one, the formula already in the
// tables stands in for its boxes.
class EditorOfFrame : public FormulaEditorControls {
public:
    explicit EditorOfFrame(SharedTables& t) : t_(t) {}
    std::string txtFla(int index) const override {
        if (frmFormula* e = frmFormula::Instance()) return e->txtFla[static_cast<size_t>(index)]->text().toStdString();
        return FloatText(t_.FormulaSettings[static_cast<size_t>(index)]);
    }
    int STD() const override {
        if (frmFormula* e = frmFormula::Instance()) return e->STD->isChecked() ? 1 : 0;
        return t_.FormulaSettings[12] == 1 ? 1 : 0;
    }
    int ChkPowerRating() const override {
        if (frmFormula* e = frmFormula::Instance()) return e->ChkPowerRating->isChecked() ? 1 : 0;
        return t_.FormulaSettings[16] == 1 ? 1 : 0;
    }
    std::string Combo2() const override {
        if (frmFormula* e = frmFormula::Instance()) return e->Combo2->currentText().toStdString();
        return t_.CurrentFormulaName;
    }

private:
    SharedTables& t_;
};

// The editor adapter lives as long as the window.
class FramedPREDICT : public PREDICT {
public:
    FramedPREDICT(PredictServices s, std::unique_ptr<EditorOfFrame> editor)
        : PREDICT(std::move(s)), editor_(std::move(editor)) {}

private:
    std::unique_ptr<EditorOfFrame> editor_;
};

}  // namespace

QWidget* MakePREDICT(Main& frame) {
    const ShellServices& sv = frame.Services();
    if (!sv.tables) return nullptr;
    auto editor = std::make_unique<EditorOfFrame>(*sv.tables);
    PredictServices s;
    s.tables = sv.tables;
    s.messages = sv.messages;
    s.settings = sv.settings;
    s.programFolder = sv.programFolder;
    s.frameConferences = &frame.ConfList();
    s.frameWeeks = &frame.WeekList();
    s.editor = editor.get();
    s.picture = frame.Picture();
    s.backgroundPicture = frame.Theme().BackgroundPicture;
    s.showHelp = [&frame](int context) { frame.ShowHelp(context); };
    s.exitProgram = [&frame] { frame.ExitProgram(); };
    s.openInBrowser = [&frame](const std::string& target, bool maximized) { frame.OpenInBrowser(target, maximized); };
    s.holdBusy = [&frame]() -> std::shared_ptr<void> { return std::make_shared<Main::BusyScope>(frame); };
    s.hideEditor = [] {
        if (frmFormula* e = frmFormula::Instance()) e->hide();
    };
    s.loadFormulaSettings = [] {
        if (frmFormula* e = frmFormula::Instance()) e->LoadFormulaSettings();
    };
    auto* w = new FramedPREDICT(std::move(s), std::move(editor));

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
