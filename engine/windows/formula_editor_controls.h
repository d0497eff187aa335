#pragma once
// What the other windows read of the formula editor and the few things they
// ask of it. The editor's controls are the master copy of the current
// formula, so a window that needs the formula in force reads it here and
// never reaches for the editor's widgets. The program passes the one editor
// (ProgramFormulaEditor); tests pass a scripted one.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvx {

// A formula box whose text is no number, or a number no search can take: the
// copy into FormulaSettings stops before any slot is written.
class FormulaBoxError : public std::runtime_error {
public:
    FormulaBoxError(int box, const std::string& text, bool unsearchable = false);
    int Box() const { return box_; }

private:
    int box_;
};

class FormulaEditorControls {
public:
    virtual ~FormulaEditorControls() = default;

    // False while the program has no editor (before the first reload of the
    // formula, or in a window tested on its own): the readings below are then
    // empty and the requests do nothing, and each window keeps its own
    // stand-in for what the editor would show.
    virtual bool Live() const = 0;

    // ---- readings ----
    // The text of formula box `index` (0..8: the first nine slots of the
    // settings vector as the user typed them).
    virtual std::string txtFla(int index) const = 0;
    virtual bool STD() const = 0;             // season to date
    virtual bool DHL() const = 0;             // double the home line
    virtual bool ChkPowerRating() const = 0;  // power ratings
    virtual std::string Combo2() const = 0;   // the current formula file
    // The formula folder's *.fla files as the editor lists them.
    virtual std::vector<std::string> File1() const = 0;

    // ---- requests ----
    virtual void Hide() = 0;
    // Copies the boxes into the settings vector; a box that holds no number
    // throws FormulaBoxError and leaves the vector as it was.
    virtual void LoadFormulaSettings() = 0;
    // Copies every control but the nine boxes into the settings vector (the
    // options, the rolling weeks and the pick limits); it cannot fail.
    virtual void LoadOptionSettings() = 0;
    // Re-reads the folder and loads the chosen formula (the editor's hidden
    // Refresh button).
    virtual void cmdRefresh() = 0;
    // Re-lists `folder`'s formula files and adds `saved` to the chooser in
    // its sorted place, keeping the chosen formula and the settings vector
    // as they are.
    virtual void ListSavedFormula(const std::filesystem::path& folder, const std::string& saved) = 0;
};

// The program's one formula editor (frmFormula::Instance()) behind the seam:
// not Live() before it is made and after it ends.
FormulaEditorControls& ProgramFormulaEditor();

// The seam with no editor behind it, for a window whose frame has none.
FormulaEditorControls& NoFormulaEditor();
inline FormulaEditorControls& EditorOrNone(FormulaEditorControls* controls) {
    return controls ? *controls : NoFormulaEditor();
}

}  // namespace kvx
