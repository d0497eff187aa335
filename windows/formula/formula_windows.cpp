#include "windows/formula/formula_windows.h"

#include <QShortcut>

#include "engine/windows/formula_editor_controls.h"
#include "engine/windows/frm_formula.h"
#include "engine/windows/singleg.h"
#include "shell/child_window.h"
#include "shell/main_frame.h"

namespace kvx {

namespace {

// The editor as the frame themes it.
class ThemedFormulaEditor : public frmFormula, public ThemedWindow {
public:
    using frmFormula::frmFormula;
    void ApplyThemeColours(const ThemeState& theme, bool) override {
        frmFormula::ApplyThemeColours(theme.ThemeForeColour, theme.ThemeBackColour);
    }
};

// The one editor, made hidden the first time anything needs it: the first
// reload of FormulaSettings at start-up, or the Formula button.
frmFormula* EnsureEditor(Main& m) {
    if (frmFormula* e = frmFormula::Instance()) return e;
    const ShellServices& sv = m.Services();
    if (!sv.tables) return nullptr;  // a frame without tables has no formula to edit
    FormulaEditorServices s;
    s.tables = sv.tables;
    s.messages = sv.messages;
    s.settings = sv.settings;
    s.programFolder = sv.programFolder;
    s.weeks = &m.WeekList();
    s.refreshActiveWindow = [&m] { m.RefreshActiveWindow(); };
    s.getYearsToLoad = [&m] { return m.GetYearsToLoad(); };
    s.showFormulaName = [&m](const std::string& name) { m.SetFormulaName(name); };
    s.themeForeColour = m.Theme().ThemeForeColour;
    s.themeBackColour = m.Theme().ThemeBackColour;
    auto* editor = new ThemedFormulaEditor(std::move(s), &m);
    editor->setWindowFlags(Qt::Tool);
    editor->hide();
    editor->Form_Load();
    return editor;
}

}  // namespace

void WireFormulaWindows(Main& frame) {
    frame.SetFormulaEditorControls(&ProgramFormulaEditor());
    frame.SetFormulaEditorFactory([](Main& m) -> QWidget* { return EnsureEditor(m); });
    frame.SetFormulaSettingsLoader([&frame] {
        if (frmFormula* editor = EnsureEditor(frame)) editor->LoadFormulaSettings();
    });
    frame.SetSingleGameFactory([](Main& m) -> QDialog* {
        const ShellServices& sv = m.Services();
        if (!sv.tables) return nullptr;
        auto* dialog = new Singleg(
            SingleGameServices{sv.tables, sv.messages, m.Theme().ThemeForeColour, m.Theme().ThemeBackColour}, &m);
        // The frame's own F1 cannot reach a window that holds the program
        // modal, so the dialog opens its help topic itself.
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
        QObject::connect(f1, &QShortcut::activated, dialog, [&m] { m.ShowHelp(m.ActiveHelpContext()); });
        return dialog;
    });
}

}  // namespace kvx
