#pragma once
// The formula editor: its controls are the master copy of the current
// formula's numbers and most of its options. Every change refreshes the
// active window, and every refresh copies the controls into FormulaSettings
// through LoadFormulaSettings. It lives hidden from the first refresh to the
// end of the program; its close box only hides it.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/formula_file.h"
#include "engine/windows/formula_editor_controls.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "season/tables.h"

namespace kvx {

// What the editor is given by the program (or a test). The editor calls back
// into the frame only through these.
struct FormulaEditorServices {
    SharedTables* tables = nullptr;
    MessageService* messages = nullptr;
    SettingsStore* settings = nullptr;        // application "Korvex"
    std::filesystem::path programFolder;      // where the formula files live
    const ChooserList* weeks = nullptr;       // the frame's week chooser
    std::function<void()> refreshActiveWindow;
    std::function<int()> getYearsToLoad;      // the frame's reading of "Year to Load"
    std::function<void(const std::string&)> showFormulaName;  // the frame's formula band
    // Asks for a line of text; nothing when the user cancels. Null: a Qt input
    // dialog.
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& title,
                                             const std::string& initial)>
        inputBox;
    int64_t themeForeColour = 0x800000;       // 0x00BBGGRR
    int64_t themeBackColour = 0xFFFFC0;
};

class frmFormula : public QWidget {
    Q_OBJECT
public:
    explicit frmFormula(FormulaEditorServices services, QWidget* parent = nullptr);
    ~frmFormula() override;

    // The one editor of the program; null before it is made and after it ends.
    static frmFormula* Instance();

    // The captions the boxes are known by, box i first.
    static const std::array<const char*, 9>& BoxTags();

    // ---- controls (names and roles fixed: other windows read them) ----
    QComboBox* Combo2;                 // formula files, sorted, editable
    QListWidget* File1;                // hidden: the *.fla files of the program folder
    QCheckBox* chkExcludeBestWorst;
    QPushButton* cmdSave;
    QPushButton* cmdDelete;
    QPushButton* cmdRefresh;           // hidden
    std::array<QLineEdit*, 9> txtFla{};
    QLabel* Label1;
    QComboBox* Combo1;                 // rolling average weeks
    QCheckBox* STD;
    QCheckBox* SHA;
    QCheckBox* DHL;
    QCheckBox* chkInConf;
    QLabel* lblYearstoload;
    QLineEdit* txtYears;
    QCheckBox* ChkPowerRating;
    QCheckBox* ChkNoLine;
    QCheckBox* chkHome;
    QCheckBox* chkAway;
    QCheckBox* chkFav;
    QCheckBox* chkDog;
    QCheckBox* chkOver;
    QCheckBox* chkUnder;
    QGroupBox* fraDatabase;
    QGroupBox* fraLimits;
    QGroupBox* fraOther;

    // Runs once after creation: lists the formula files and loads one.
    void Form_Load();

    // Copies the controls into FormulaSettings (slots 0..13, 16, 17). Every
    // box is read first: a box that holds no number throws FormulaBoxError
    // and leaves the vector as it was.
    void LoadFormulaSettings();
    // Copies every control but the nine boxes into FormulaSettings: the
    // options LoadFormulaSettings takes and the pick limits and
    // intra-conference, whose slots otherwise change only with their boxes.
    // It cannot fail, and it leaves the week (slot 13) alone.
    void LoadOptionSettings();
    // Copies FormulaSettings into the controls.
    void ShowFormula();
    // Re-reads the folder, fills the list and loads the chosen formula.
    void RefreshFormulaList();
    // Loads the formula chosen in Combo2.
    void Combo2_Click();

    // Colours the frames, check boxes and captions: the theme's fore colour
    // behind text in its back colour; buttons get the fore colour behind white.
    void ApplyThemeColours(int64_t foreColour, int64_t backColour);

    // ---- handlers ----
    void chkHome_Click();
    void chkAway_Click();
    void chkFav_Click();
    void chkDog_Click();
    void chkOver_Click();
    void chkUnder_Click();
    void chkInConf_Click();
    void SHA_Click();
    void DHL_Click();
    void ChkNoLine_Click();
    void ChkPowerRating_Click();
    void STD_Click();
    void Combo1_Click();
    void Combo2_Change();
    void chkExcludeBestWorst_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void txtFla_LostFocus(int index);
    void txtYears_LostFocus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    float& Slot(int i) { return services_.tables->FormulaSettings[static_cast<size_t>(i)]; }
    bool Suppressed() const { return services_.tables->SuppressRefresh; }
    // Refreshes the active window; a request made while one runs is carried
    // out once the running one ends, never inside it.
    void Refresh();
    void RefreshUnlessSuppressed();
    // Puts the value in force back into a box that held no number.
    void RestoreBox(int box);
    // The options and the rolling weeks (slot 9) of the controls, which both
    // LoadFormulaSettings and LoadOptionSettings copy.
    void LoadRunOptions();
    void TellUnsearchable(const std::string& name, const FormulaFileTexts& texts);
    // A chosen name that holds no file: said, and the editor keeps showing
    // the formula in force.
    void RefuseNotAFile(const std::string& name);
    // Reads the nine boxes; throws FormulaBoxError naming the first bad one.
    // A value no search can take is refused when it is saved or newly typed.
    std::array<double, 9> ReadBoxes(bool forSave = false) const;
    void PartnerCheck(QCheckBox* box, QCheckBox* partner, int slot);
    std::filesystem::path FolderFile(const std::string& name) const;
    void AddSorted(const QString& name);
    void ShowFormulaName(const std::string& name);
    void Message(const std::string& text, const std::string& title, MsgIcon icon);

    FormulaEditorServices services_;
    bool refreshing_ = false;
    bool refreshPending_ = false;
    std::string lastYears_;
    std::set<std::string> told_;  // file names and texts TellUnsearchable has said
};

}  // namespace kvx
