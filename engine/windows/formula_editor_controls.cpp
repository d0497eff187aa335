/*
 * Gives other windows access to the formula editor through one interface with two implementations:
 * one forwards to the live frmFormula, the other stands for having no editor. The forwarding one
 * holds no pointer between calls but asks frmFormula::Instance() each time, so the editor may be
 * made or destroyed while callers keep their reference. With no instance, readings come back empty
 * or false and requests do nothing.
 */
#include "engine/windows/formula_editor_controls.h"

#include <QSignalBlocker>

#include "engine/windows/frm_formula.h"
#include "platform/files.h"
#include "platform/qt/chooser.h"
#include "season/procedures.h"

namespace kvx {

namespace {

// The editor's chooser keeps its names in order, so a name added from
// another window lands where the editor's own save would put it.
class SortedComboList : public ComboChooserList {
public:
    explicit SortedComboList(QComboBox* combo) : ComboChooserList(combo), combo_(combo) {}
    void Add(std::string_view text) override {
        const QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // The <= puts a new name after those equal to it but for case: "b.fla" added to "A.fla",
        // "B.fla", "c.fla" goes in at 2.
        int at = 0;
        while (at < combo_->count() && QString::compare(combo_->itemText(at), name, Qt::CaseInsensitive) <= 0) ++at;
        // Inserting into an empty combo selects the new item and changes the edit text; unblocked,
        // that would run Combo2_Change. The typed text is put back below for the same reason.
        const QSignalBlocker block(combo_);
        const QString shown = combo_->currentText();
        combo_->insertItem(at, name);
        if (combo_->isEditable()) combo_->setEditText(shown);
    }

private:
    QComboBox* combo_;
};

class EditorOfProgram : public FormulaEditorControls {
public:
    bool Live() const override { return frmFormula::Instance() != nullptr; }

    // index must lie in 0 to 8.
    std::string txtFla(int index) const override {
        frmFormula* e = frmFormula::Instance();
        return e ? e->txtFla[static_cast<size_t>(index)]->text().toStdString() : std::string();
    }
    bool STD() const override { return Ticked(&frmFormula::STD); }
    bool DHL() const override { return Ticked(&frmFormula::DHL); }
    bool ChkPowerRating() const override { return Ticked(&frmFormula::ChkPowerRating); }
    std::string Combo2() const override {
        frmFormula* e = frmFormula::Instance();
        return e ? e->Combo2->currentText().toStdString() : std::string();
    }
    std::vector<std::string> File1() const override {
        std::vector<std::string> names;
        if (frmFormula* e = frmFormula::Instance())
            for (int i = 0; i < e->File1->count(); ++i) names.push_back(e->File1->item(i)->text().toStdString());
        return names;
    }

    void Hide() override {
        if (frmFormula* e = frmFormula::Instance()) e->hide();
    }
    void LoadFormulaSettings() override {
        // A FormulaBoxError passes through to the caller, after the editor has put the refused box
        // back to the value in force.
        if (frmFormula* e = frmFormula::Instance()) e->LoadFormulaSettings();
    }
    void LoadOptionSettings() override {
        if (frmFormula* e = frmFormula::Instance()) e->LoadOptionSettings();
    }
    void cmdRefresh() override {
        // The click runs RefreshFormulaList, which reloads the chosen file when the list has
        // entries, so unsaved edits in the boxes are overwritten.
        if (frmFormula* e = frmFormula::Instance()) e->cmdRefresh->click();
    }
    // Fills the lists directly rather than through cmdRefresh, whose reload would replace the
    // formula in force.
    void ListSavedFormula(const std::filesystem::path& folder, const std::string& saved) override {
        frmFormula* e = frmFormula::Instance();
        if (!e) return;
        e->File1->clear();
        for (const auto& p : ListFilesNoCase(folder, "*.fla"))
            e->File1->addItem(QString::fromStdString(p.filename().string()));
        SortedComboList chooser(e->Combo2);
        ComboFindOrAdd(chooser, saved);
    }

private:
    // Takes a pointer to member so that one null-checked lookup serves each check box reading.
    static bool Ticked(QCheckBox* frmFormula::*box) {
        frmFormula* e = frmFormula::Instance();
        return e && (e->*box) && (e->*box)->isChecked();
    }
};

class NoEditor : public FormulaEditorControls {
public:
    bool Live() const override { return false; }
    std::string txtFla(int) const override { return {}; }
    bool STD() const override { return false; }
    bool DHL() const override { return false; }
    bool ChkPowerRating() const override { return false; }
    std::string Combo2() const override { return {}; }
    std::vector<std::string> File1() const override { return {}; }
    void Hide() override {}
    void LoadFormulaSettings() override {}
    void LoadOptionSettings() override {}
    void cmdRefresh() override {}
    void ListSavedFormula(const std::filesystem::path&, const std::string&) override {}
};

}  // namespace

FormulaEditorControls& ProgramFormulaEditor() {
    // Built on the first call and kept until the program exits, so the returned reference outlives
    // any one editor window.
    static EditorOfProgram editor;
    return editor;
}

FormulaEditorControls& NoFormulaEditor() {
    static NoEditor editor;
    return editor;
}

}  // namespace kvx
