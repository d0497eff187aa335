#include "engine/windows/frm_formula.h"

#include <QApplication>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>

#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "engine/number_box.h"
#include "platform/pipe_watchdog_test.h"
#include "platform/qt/colours.h"
#include "platform/replace_file.h"
#include "platform/values.h"
#include "toolkit/fit_captions.h"
#include "season/temp_folder_test.h"

namespace kvx {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* kSample = "3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n";

struct EditorFixture : ::testing::Test {
    testing::TempFolder folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    MemoryChooserList weeks;
    int refreshes = 0;
    std::function<void()> onRefresh;
    std::vector<std::string> bandNames;
    std::deque<std::optional<std::string>> typedNames;
    std::unique_ptr<frmFormula> editor;

    EditorFixture() {
        for (int i = 1; i <= 14; ++i) weeks.Add("Wk " + std::to_string(i) + " of 2001");
        weeks.selected = 4;
    }

    void Write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
    }

    frmFormula& Open() {
        FormulaEditorServices s;
        s.tables = &tables;
        s.messages = &messages;
        s.settings = &settings;
        s.programFolder = folder.path();
        s.weeks = &weeks;
        s.refreshActiveWindow = [this] {
            ++refreshes;
            if (onRefresh) onRefresh();
        };
        s.getYearsToLoad = [] { return 3; };
        s.showFormulaName = [this](const std::string& n) { bandNames.push_back(n); };
        s.inputBox = [this](const std::string&, const std::string&, const std::string&) {
            std::optional<std::string> a = typedNames.empty() ? std::nullopt : typedNames.front();
            if (!typedNames.empty()) typedNames.pop_front();
            return a;
        };
        editor = std::make_unique<frmFormula>(std::move(s));
        editor->Form_Load();
        return *editor;
    }

    QStringList Listed() const {
        QStringList names;
        for (int i = 0; i < editor->Combo2->count(); ++i) names << editor->Combo2->itemText(i);
        return names;
    }

    void Choose(const QString& name) {
        const int i = editor->Combo2->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        editor->Combo2->setCurrentIndex(i);
        editor->Combo2_Click();
    }

    QString Box(int i) const { return editor->txtFla[static_cast<size_t>(i)]->text(); }
    void Type(int i, const QString& text) { editor->txtFla[static_cast<size_t>(i)]->setText(text); }

    // Every refresh loads the boxes as the active window does; `refused`
    // counts the loads that refused a box.
    void CountRefusals(int& refused) {
        onRefresh = [this, &refused] {
            try {
                editor->LoadFormulaSettings();
            } catch (const FormulaBoxError&) {
                ++refused;
            }
        };
    }
};

TEST_F(EditorFixture, LoadingAFormulaFileFillsTheBoxesAndTheVector) {
    Write("default.fla", kSample);
    Write("Good1.fla", "2,0,10,1.5,40,60,0,50,50,0,1,1,1,1,0,0,0,0,0,1\r\n");  // 20 values, season to date
    tables.FormulaSettings[14] = 1;
    tables.FormulaSettings[15] = 1;
    tables.FormulaSettings[24] = 3;
    tables.FormulaSettings[25] = 1;
    frmFormula& e = Open();

    EXPECT_EQ(Listed(), (QStringList{"default.fla", "Good1.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "default.fla");
    const QStringList expected = {"3", "1", "20", "50", "50", "40", "60", "4", "1"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Box(i), expected[i]) << "box " << i;
    EXPECT_EQ(e.Combo1->currentText(), " 4 Weeks");
    EXPECT_FALSE(e.STD->isChecked());
    EXPECT_TRUE(e.SHA->isChecked());
    EXPECT_EQ(tables.CurrentFormulaName, "default.fla");
    EXPECT_EQ(settings.GetSetting("Korvex", "Formula", "Current"), "default.fla");
    EXPECT_EQ(bandNames.back(), "default");
    EXPECT_GE(refreshes, 1);

    e.LoadFormulaSettings();
    const auto& fs = tables.FormulaSettings;
    EXPECT_EQ(fs[0], 3);
    EXPECT_EQ(fs[6], 60);
    EXPECT_EQ(fs[5], 40);
    EXPECT_EQ(fs[9], 4);
    EXPECT_EQ(fs[10], 1);
    EXPECT_EQ(fs[12], 0);
    EXPECT_EQ(fs[13], 5);  // the week chooser's position + 1
    // The Predictions window's options survive a load; the file's slots do not.
    EXPECT_EQ(fs[14], 1);
    EXPECT_EQ(fs[15], 1);
    EXPECT_EQ(fs[24], 3);
    EXPECT_EQ(fs[25], 0);

    Choose("Good1.fla");
    EXPECT_TRUE(e.STD->isChecked());
    EXPECT_EQ(e.Combo1->currentIndex(), -1);
    EXPECT_EQ(Box(8), "1.5");
    EXPECT_TRUE(e.DHL->isChecked());
    EXPECT_TRUE(e.ChkNoLine->isChecked());
    EXPECT_TRUE(e.ChkPowerRating->isChecked());
    EXPECT_TRUE(e.chkUnder->isChecked());
    EXPECT_FALSE(e.chkInConf->isChecked());
    EXPECT_EQ(fs[25], 0);
    EXPECT_EQ(fs[12], 1);
    EXPECT_EQ(bandNames.back(), "Good1");
}

TEST_F(EditorFixture, RefreshButtonRereadsTheFolderAndKeepsTheChoice) {
    Write("b.fla", kSample);
    Write("c.fla", "1,2,3\r\n");
    frmFormula& e = Open();
    Choose("c.fla");
    Write("a.fla", kSample);
    e.txtFla[0]->setText("9");  // an edit that a reload of the file replaces
    refreshes = 0;
    e.cmdRefresh->click();
    EXPECT_EQ(Listed(), (QStringList{"a.fla", "b.fla", "c.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "c.fla");
    EXPECT_EQ(Box(0), "1");
    EXPECT_GE(refreshes, 1);
    // Typing a name shows it in the frame's formula band once it has a ".".
    bandNames.clear();
    e.Combo2->setEditText("trial");
    e.Combo2->setEditText("trial.x");
    EXPECT_EQ(bandNames, (std::vector<std::string>{"trial"}));
}

TEST_F(EditorFixture, NoFormulaFileLeavesTheBoxesReadable) {
    frmFormula& e = Open();
    EXPECT_EQ(e.Combo2->count(), 0);
    EXPECT_NO_THROW(e.LoadFormulaSettings());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditorFixture, AnUnreadableFileIsReportedAndReadsAsZero) {
    Write("broken.fla", "three,one\r\n");
    tables.FormulaSettings[0] = 9;
    Open();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("broken.fla"), std::string::npos);
    EXPECT_EQ(Box(0), "0");
    EXPECT_EQ(tables.FormulaSettings[0], 0);
}

// A formula file is one short line: one of megabytes is refused unread, as
// one that cannot be opened, and said once however often it is chosen.
TEST_F(EditorFixture, AFileTooLargeForAFormulaIsToldOnceAndReadsAsZero) {
    Write("default.fla", kSample);
    Write("huge.fla", kSample);
    std::filesystem::resize_file(folder / "huge.fla", std::uintmax_t{200} << 20);
    frmFormula& e = Open();
    messages.shown.clear();
    for (int k = 0; k < 2; ++k) {
        Choose("huge.fla");
        EXPECT_EQ(tables.FormulaSettings[0], 0);
        EXPECT_EQ(Box(0), "0");
        e.cmdRefresh->click();
        Choose("default.fla");
        EXPECT_EQ(tables.FormulaSettings[0], 3);
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The formula file huge.fla is larger than 64 KB, far more than a formula takes, "
                                      "and was not read. Every value of the formula is 0.");
    EXPECT_EQ(messages.shown[0].title, "Formula");
}

// A listed name that a folder, a pipe or a device has taken since the list
// was read is said to be no file, and the editor keeps what it showed: the
// formula in force, the boxes as they were (an edit not yet taken included),
// that formula's name in the chooser, the band and the settings. A pipe is
// never opened: the watchdog writes to it once the choice is overdue.
TEST_F(EditorFixture, ANameThatHoldsNoFileIsSaidAndTheFormulaStaysAsItWas) {
    namespace fs = std::filesystem;
    Write("default.fla", kSample);
    // Listed after the name: the chooser would fall on it once the name's
    // entry went, were the formula in force not chosen back.
    Write("zeta.fla", "8,8,8\r\n");
    const fs::path other = folder / "other.fla";
    const std::pair<const char*, std::function<void()>> kinds[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directory(other); }},
        {"device", [&] { fs::create_symlink("/dev/null", other); }},
    };
    frmFormula& e = Open();
    for (const auto& [kind, take] : kinds) {
        SCOPED_TRACE(kind);
        fs::remove(other);
        Write("other.fla", "9,9,9\r\n");
        e.cmdRefresh->click();
        ASSERT_EQ(e.Combo2->currentText(), "default.fla");
        Type(0, "7");  // typed, not yet taken
        const auto vector = tables.FormulaSettings;
        QStringList boxes;
        for (int i = 0; i < 9; ++i) boxes << Box(i);
        fs::remove(other);
        take();
        messages.shown.clear();
        {
            testing::PipeWatchdog watchdog(other, std::chrono::seconds(20));
            Choose("other.fla");
            EXPECT_FALSE(watchdog.Fired()) << "the editor waited on the pipe";
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "The formula file other.fla is not a file, so it was not read; the formula keeps the values it had.");
        EXPECT_EQ(messages.shown[0].title, "Formula");
        EXPECT_EQ(tables.FormulaSettings, vector);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(Box(i), boxes[i]) << "box " << i;
        EXPECT_EQ(e.Combo2->currentText(), "default.fla");
        EXPECT_EQ(Listed(), (QStringList{"default.fla", "zeta.fla"}));
        // The hidden list is what the other windows read as the formulas.
        EXPECT_TRUE(e.File1->findItems("other.fla", Qt::MatchExactly).isEmpty());
        EXPECT_EQ(tables.CurrentFormulaName, "default.fla");
        EXPECT_EQ(settings.GetSetting("Korvex", "Formula", "Current"), "default.fla");
        EXPECT_EQ(bandNames.back(), "default");
        fs::remove(other);
    }

    // The formula in force itself, chosen again once a folder has its name:
    // its entry goes, and the chooser still names it.
    Write("other.fla", "9,9,9\r\n");
    e.cmdRefresh->click();
    Choose("other.fla");
    ASSERT_EQ(tables.CurrentFormulaName, "other.fla");
    const auto vector = tables.FormulaSettings;
    fs::remove(other);
    fs::create_directory(other);
    messages.shown.clear();
    Choose("other.fla");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(tables.FormulaSettings, vector);
    EXPECT_EQ(Listed(), (QStringList{"default.fla", "zeta.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "other.fla");
    EXPECT_EQ(bandNames.back(), "other");

    // A listed file that is simply gone is no folder nor pipe: it is told as
    // a file that could not be opened, as before.
    fs::remove(other);
    Write("gone.fla", "9,9,9\r\n");
    e.cmdRefresh->click();
    fs::remove(folder / "gone.fla");
    messages.shown.clear();
    Choose("gone.fla");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The formula file gone.fla could not be opened; every value of the formula is 0.");
}

TEST_F(EditorFixture, ABoxThatHoldsNoNumberKeepsTheVectorAndNamesTheBox) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    e.LoadFormulaSettings();
    const auto before = tables.FormulaSettings;
    Type(0, "7");
    Type(6, "6o");
    try {
        e.LoadFormulaSettings();
        FAIL() << "no error";
    } catch (const FormulaBoxError& err) {
        EXPECT_EQ(err.Box(), 6);
        EXPECT_NE(std::string(err.what()).find("Rushing %"), std::string::npos);
    }
    EXPECT_EQ(tables.FormulaSettings, before);
    // Once said, the box shows the value in force again: the next refresh is quiet.
    EXPECT_EQ(e.txtFla[6]->text().toStdString(), NumberBoxText(before[6]));
    EXPECT_NO_THROW(e.LoadFormulaSettings());
    EXPECT_EQ(tables.FormulaSettings[0], 7);
    tables.FormulaSettings = before;
    // A number too large for any value is no number either, not 0.
    for (const char* huge : {"1e400", "-2E+999", "4e38"}) {
        Type(6, huge);
        EXPECT_THROW(e.LoadFormulaSettings(), FormulaBoxError) << huge;
    }
    EXPECT_EQ(tables.FormulaSettings, before);
    Type(6, "1e-400");  // too small for a float: 0, as it nearly is
    e.LoadFormulaSettings();
    EXPECT_EQ(tables.FormulaSettings[6], 0);
    // A decimal comma means what it shows.
    Type(6, "62,5");
    e.LoadFormulaSettings();
    EXPECT_EQ(tables.FormulaSettings[6], 62.5f);
    EXPECT_EQ(tables.FormulaSettings[0], 7);
}

TEST_F(EditorFixture, SaveWritesTheBoxesAsOneFormulaLine) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    Type(0, "2,5");
    e.chkOver->setChecked(true);
    e.chkInConf->setChecked(true);
    typedNames = {std::string("Test"), std::string("Test.FLA")};
    e.cmdSave->click();
    e.cmdSave->click();
    EXPECT_EQ(ReadAll(folder / "Test.fla"), "2.5,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,1,0,1\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "Test.FLA.fla"));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "File saved");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(Listed(), (QStringList{"default.fla", "Test.fla", "Test.FLA.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "default.fla");
    EXPECT_EQ(tables.CurrentFormulaName, "default.fla");
}

TEST_F(EditorFixture, SaveRefusesPathsBadBoxesAndCancel) {
    Write("default.fla", kSample);
    std::filesystem::create_directory(folder / "sub");
    frmFormula& e = Open();
    const auto before = std::distance(std::filesystem::directory_iterator(folder.path()), {});

    typedNames = {std::nullopt, std::string(""), std::string("../evil"), std::string("sub/x")};
    for (int i = 0; i < 4; ++i) e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& m : messages.shown) {
        EXPECT_EQ(m.text, "You entered a bad filename, The formula was not saved!");
        EXPECT_EQ(m.title, "Bad Filename");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "evil.fla"));
    EXPECT_FALSE(std::filesystem::exists(folder / "sub" / "x.fla"));

    messages.shown.clear();
    e.LoadFormulaSettings();
    const auto vector = tables.FormulaSettings;
    Type(2, "lots");
    typedNames = {std::string("mine")};
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Max. Diff."), std::string::npos);
    EXPECT_EQ(tables.FormulaSettings, vector);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), before);
}

// Predictions refuses a formula holding a value no search can step through;
// the editor never saves one, and says so when a file already holds one.
TEST_F(EditorFixture, ValuesPredictionsRefusesAreNeitherTakenNorSavedAndAFileHoldingOneIsTold) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    e.LoadFormulaSettings();
    const auto vector = tables.FormulaSettings;
    const std::string largest = FormulaNumberText(kLargestFormulaValue);
    for (const std::string& typed : {std::string("-99999999"), "1" + largest, "-" + largest + "1", std::string("3e38")}) {
        SCOPED_TRACE(typed);
        messages.shown.clear();
        Type(0, QString::fromStdString(typed));
        typedNames = {std::string("mine")};
        e.cmdSave->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "The box \"H.F.A.\" holds \"" + typed +
                                              "\", which Predictions cannot search: a formula value runs from -" +
                                              largest + " to " + largest + ". The formula was not saved.");
        EXPECT_FALSE(std::filesystem::exists(folder / "mine.fla"));
        EXPECT_EQ(tables.FormulaSettings, vector);
        EXPECT_EQ(Box(0), "3");  // back to the value in force
        // A refresh refuses it the same way, the formula in force kept.
        Type(0, QString::fromStdString(typed));
        EXPECT_THROW(e.LoadFormulaSettings(), FormulaBoxError);
        EXPECT_EQ(tables.FormulaSettings, vector);
    }
    // The bound itself is a formula Predictions runs.
    messages.shown.clear();
    Type(0, QString::fromStdString("-" + largest));
    typedNames = {std::string("edge")};
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File saved");
    EXPECT_EQ(ReadAll(folder / "edge.fla").substr(0, largest.size() + 2), "-" + largest + ",");

    // A file an older build saved: told once, naming the file and the value
    // as the file holds it (-99999999 is stored as -100000000).
    for (const char* held : {"-99999999", "-100000000"}) {
        Write(std::string("old") + held + ".fla", std::string(held) + ",1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n");
        e.cmdRefresh->click();
        messages.shown.clear();
        Choose(QString("old") + held + ".fla");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, std::string("The formula file old") + held + ".fla holds H.F.A. " + held +
                                              ", which Predictions cannot search: a formula value runs from -" +
                                              largest + " to " + largest + ". Change it and save the formula.");
    }
    // Refreshes take it quietly (Predictions refuses it by itself) ...
    EXPECT_NO_THROW(e.LoadFormulaSettings());
    e.cmdRefresh->click();  // the tester reloads the formula after every test
    Choose("old-100000000.fla");
    EXPECT_EQ(messages.shown.size(), 1u);
    // ... but it is never saved.
    typedNames = {std::string("again")};
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text.rfind("The box \"H.F.A.\" holds ", 0), 0u) << messages.shown[1].text;
    EXPECT_NE(messages.shown[1].text.find("which Predictions cannot search"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "again.fla"));
    Choose("default.fla");
    EXPECT_EQ(messages.shown.size(), 2u);
}

// The editor's bound is the run's own: Defense % is never searched (the run
// takes 100 - Offense %), so no size of it is refused, while every box the
// run reads is held to the bound.
TEST_F(EditorFixture, TheEditorRefusesTheValuesTheRunRefusesAndNoOthers) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    const std::string over = FormulaNumberText(kLargestFormulaValue + 100);
    for (int box = 0; box < 9; ++box) {
        SCOPED_TRACE(box);
        e.LoadFormulaSettings();
        auto formula = tables.FormulaSettings;
        formula[static_cast<size_t>(box)] = kLargestFormulaValue + 100;
        const bool runRefuses = !UnsearchableFormulaFileSlots(formula).empty();
        messages.shown.clear();
        Type(box, QString::fromStdString(over));
        typedNames = {std::string("over")};
        e.cmdSave->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text == "File saved", !runRefuses) << messages.shown[0].text;
        std::filesystem::remove(folder / "over.fla");
        Choose("default.fla");
    }
}

// A loaded value whose digits the box cannot show in full is still the
// file's: the refresh that follows the load must not refuse it as typed.
TEST_F(EditorFixture, ALoadedValueIsToldOnceEvenWhenTheBoxRoundsIt) {
    Write("default.fla", kSample);
    Write("odd.fla", "12345678,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n");
    frmFormula& e = Open();
    int refused = 0;
    CountRefusals(refused);
    e.cmdRefresh->click();
    messages.shown.clear();
    Choose("odd.fla");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("odd.fla holds H.F.A. 12345678,"), std::string::npos)
        << messages.shown[0].text;
    for (int k = 0; k < 3; ++k) e.cmdRefresh->click();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(messages.shown.size(), 1u);
    typedNames = {std::string("again")};
    e.cmdSave->click();
    EXPECT_FALSE(std::filesystem::exists(folder / "again.fla"));
}

// A name that passed can still fail on the disk; the reason is told and the
// file left as it was.
TEST_F(EditorFixture, AFailedWriteSaysWhyAndLeavesTheFileAsItWas) {
    Write("default.fla", kSample);
    Write("kept.fla", kSample);
    // Where the new file would be written first, a folder stands.
    std::filesystem::create_directories(TemporaryFileFor(folder / "kept.fla") / "inside");
    std::filesystem::create_directories(folder / "busy.fla" / "inside");
    frmFormula& e = Open();
    Type(0, "7");
    typedNames = {std::string("kept"), std::string("busy")};
    e.cmdSave->click();
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& [m, name] : {std::pair{messages.shown[0], "kept.fla"}, std::pair{messages.shown[1], "busy.fla"}}) {
        EXPECT_EQ(m.text, std::string("Could not write ") + name + ": Is a directory. The formula was not saved!");
        EXPECT_EQ(m.title, "Formula not saved");
    }
    EXPECT_EQ(ReadAll(folder / "kept.fla"), kSample);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "busy.fla" / "inside"));

    // A name the file system refuses as too long is a bad name, and a pasted
    // screenful of it must not fill the message.
    typedNames = {std::string(1 << 16, 'n')};
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text.substr(0, 200), "You entered a bad filename, The formula was not saved!");
    EXPECT_EQ(messages.shown[2].title, "Bad Filename");
}

// A paste of a megabyte must not make a message taller than the screen.
TEST_F(EditorFixture, ALongPasteIsQuotedByItsStartOnly) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    const std::string paste = std::string(1 << 20, 'x') + "\r\n";
    Type(2, QString::fromStdString(paste));
    typedNames = {std::string("mine")};
    e.cmdSave->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The box \"Max. Diff.\" holds " + QuoteForMessage(paste) +
                                          ", which is not a number. The formula was not saved.");
    EXPECT_LT(messages.shown[0].text.size(), 200u);
    EXPECT_NE(messages.shown[0].text.find("x\u2026\""), std::string::npos);
}

TEST_F(EditorFixture, ExcludeGoodBadHidesSearchResultsFromTheList) {
    for (const char* n : {"default.fla", "Good1.fla", "bad2.fla", "goodies.fla", "Badger.fla", "notes.txt"})
        Write(n, kSample);
    frmFormula& e = Open();
    EXPECT_EQ(Listed(), (QStringList{"bad2.fla", "Badger.fla", "default.fla", "Good1.fla", "goodies.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "bad2.fla");
    Choose("default.fla");
    e.chkExcludeBestWorst->setChecked(true);
    EXPECT_EQ(Listed(), (QStringList{"default.fla"}));
    EXPECT_EQ(e.Combo2->currentText(), "default.fla");
    EXPECT_EQ(settings.GetSetting("Korvex", "Formula", "GoodBad"), "1");
    EXPECT_EQ(e.File1->count(), 5);  // the hidden list still has every formula, ordered as the chooser
    QStringList files;
    for (int i = 0; i < e.File1->count(); ++i) files << e.File1->item(i)->text();
    EXPECT_EQ(files, (QStringList{"bad2.fla", "Badger.fla", "default.fla", "Good1.fla", "goodies.fla"}));
    e.chkExcludeBestWorst->setChecked(false);
    EXPECT_EQ(Listed().size(), 5);
    EXPECT_EQ(settings.GetSetting("Korvex", "Formula", "GoodBad"), "0");
}

TEST_F(EditorFixture, MassDeleteTakesOnlyTheSearchResultsOfItsKind) {
    for (const char* n : {"default.fla", "Good1.fla", "good22.FLA", "goodies.fla", "Good7.fla.bak", "Bad3.fla"})
        Write(n, kSample);
    Open();
    Choose("Good1.fla");
    messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    editor->cmdDelete->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete Good1.fla ?");
    EXPECT_EQ(messages.shown[0].title, "Delete?");
    EXPECT_EQ(messages.shown[1].text, "Would you like to delete all 'good' files?");
    EXPECT_EQ(messages.shown[1].title, "Delete all Good?");
    EXPECT_FALSE(std::filesystem::exists(folder / "Good1.fla"));
    EXPECT_FALSE(std::filesystem::exists(folder / "good22.FLA"));
    for (const char* kept : {"default.fla", "goodies.fla", "Good7.fla.bak", "Bad3.fla"})
        EXPECT_TRUE(std::filesystem::exists(folder / kept)) << kept;
    EXPECT_EQ(Listed(), (QStringList{"Bad3.fla", "default.fla", "goodies.fla"}));

    // A user's file that only begins with "good" goes on its own, without the
    // second question.
    messages.shown.clear();
    Choose("goodies.fla");
    editor->cmdDelete->click();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "goodies.fla"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Bad3.fla"));
}

TEST_F(EditorFixture, DeletingOneFileOrNone) {
    for (const char* n : {"default.fla", "Bad3.fla", "bad4.fla"}) Write(n, kSample);
    Open();
    Choose("Bad3.fla");
    messages.answers = {MsgAnswer::Yes, MsgAnswer::No};
    editor->cmdDelete->click();
    EXPECT_EQ(messages.shown.at(1).title, "Delete all Bad?");
    EXPECT_FALSE(std::filesystem::exists(folder / "Bad3.fla"));
    EXPECT_TRUE(std::filesystem::exists(folder / "bad4.fla"));

    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    Choose("bad4.fla");
    editor->cmdDelete->click();
    EXPECT_TRUE(std::filesystem::exists(folder / "bad4.fla"));

    messages.shown.clear();
    editor->Combo2->setEditText("../default.fla");
    editor->cmdDelete->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].title, "No file found");
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[1].text, folder.path().string() + "/../default.flanot found.");
    EXPECT_TRUE(std::filesystem::exists(folder / "default.fla"));
}

TEST_F(EditorFixture, CheckBoxPairsAndRollingWeeks) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    const auto& fs = tables.FormulaSettings;
    struct Pair {
        QCheckBox* a;
        QCheckBox* b;
        int slotA, slotB;
    };
    for (const Pair& p : {Pair{e.chkHome, e.chkAway, 18, 19}, Pair{e.chkFav, e.chkDog, 20, 21},
                          Pair{e.chkOver, e.chkUnder, 22, 23}}) {
        p.a->setChecked(true);
        p.b->setChecked(true);
        EXPECT_FALSE(p.a->isChecked());
        EXPECT_EQ(fs[static_cast<size_t>(p.slotA)], 0);
        EXPECT_EQ(fs[static_cast<size_t>(p.slotB)], 1);
        p.a->setChecked(true);
        EXPECT_FALSE(p.b->isChecked());
    }

    refreshes = 0;
    e.STD->setChecked(true);
    EXPECT_EQ(e.Combo1->currentIndex(), -1);
    EXPECT_EQ(fs[9], 0);
    EXPECT_EQ(fs[12], 1);
    EXPECT_GE(refreshes, 1);
    e.STD->setChecked(false);  // nothing chosen: three weeks
    EXPECT_EQ(e.Combo1->currentText(), " 3 Weeks");
    EXPECT_EQ(fs[9], 3);
    EXPECT_EQ(fs[12], 0);
    e.STD->setChecked(true);
    e.Combo1->setCurrentIndex(4);
    EXPECT_FALSE(e.STD->isChecked());
    EXPECT_EQ(fs[9], 5);
    EXPECT_EQ(fs[12], 0);
    EXPECT_EQ(e.Combo1->count(), 12);  // week chooser entries - 2

    // While the editor copies a formula in, the boxes do not refresh.
    tables.SuppressRefresh = true;
    refreshes = 0;
    e.SHA->setChecked(false);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(fs[10], 0);
}

TEST_F(EditorFixture, RefreshesNeverRunInsideOneAnother) {
    Write("default.fla", kSample);
    frmFormula& e = Open();
    int depth = 0, deepest = 0;
    refreshes = 0;
    onRefresh = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // A click that arrives while the active window recomputes.
        if (refreshes == 1) e.chkFav->setChecked(true);
        --depth;
    };
    e.chkHome->setChecked(true);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(tables.FormulaSettings[20], 1);
}

// Focus-driven behaviour needs the window on screen.
struct ShownEditor : EditorFixture {
    void Show() {
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
    void Leave(QLineEdit* box, const QString& text) {
        box->setFocus();
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);  // Enter moves on like Tab
        QApplication::processEvents();
    }
};

TEST_F(ShownEditor, LeavingAPercentBoxSetsItsPartner) {
    Write("default.fla", kSample);
    Open();
    Show();
    refreshes = 0;
    Leave(editor->txtFla[3], "65");
    EXPECT_EQ(Box(4), "35");
    EXPECT_FALSE(editor->txtFla[3]->hasFocus());
    Leave(editor->txtFla[6], "30");
    EXPECT_EQ(Box(5), "70");
    Leave(editor->txtFla[5], "62,5");
    EXPECT_EQ(Box(6), "37.5");
    EXPECT_GE(refreshes, 3);
    Leave(editor->txtFla[0], "4");
    EXPECT_EQ(Box(4), "35");
}

// Leaving a percent box never hands its partner a value the refresh would
// refuse; the one the user typed is the one told or taken.
TEST_F(ShownEditor, APercentPartnerNeverGetsAValueTheRunRefuses) {
    Write("default.fla", kSample);
    Open();
    Show();
    int refused = 0;
    CountRefusals(refused);
    const std::string largest = FormulaNumberText(kLargestFormulaValue);
    // Offense % at the bound gives Defense % beyond it, which no run reads.
    Leave(editor->txtFla[3], QString::fromStdString("-" + largest));
    EXPECT_EQ(Box(4).toStdString(), FormulaNumberText(100 + kLargestFormulaValue));
    EXPECT_EQ(refused, 0);
    // Defense % so large that Offense % would leave the bound: taken alone.
    Leave(editor->txtFla[4], QString::fromStdString("2" + largest));
    EXPECT_EQ(Box(3).toStdString(), "-" + largest);
    EXPECT_EQ(refused, 0);
    // Rushing % beyond the bound is refused and Passing % kept.
    Leave(editor->txtFla[6], QString::fromStdString("2" + largest));
    EXPECT_EQ(Box(5), "40");
    EXPECT_EQ(refused, 1);
}

TEST_F(ShownEditor, EnterOnAFocusedButtonPressesIt) {
    Write("default.fla", kSample);
    Open();
    Show();
    typedNames = {std::string("viakey")};
    editor->cmdSave->setFocus();
    QTest::keyClick(editor->cmdSave, Qt::Key_Return);
    EXPECT_TRUE(std::filesystem::exists(folder / "viakey.fla"));
    messages.answers = {MsgAnswer::No};
    editor->cmdDelete->setFocus();
    QTest::keyClick(editor->cmdDelete, Qt::Key_Enter);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].title, "Delete?");
}

TEST_F(ShownEditor, YearsToLoadTakesWholeNumbersFrom1To19) {
    Open();
    Show();
    EXPECT_EQ(editor->txtYears->text(), "3");
    const auto ini = folder / "Korvex.ini";
    Leave(editor->txtYears, "5");
    EXPECT_EQ(IniRead(ini, "Korvex", "Year to Load"), "5");
    for (const char* bad : {"25", "0", "abc", "2.5", ""}) {
        messages.shown.clear();
        Leave(editor->txtYears, bad);
        ASSERT_EQ(messages.shown.size(), 1u) << bad;
        EXPECT_EQ(editor->txtYears->text(), "5");
        EXPECT_EQ(IniRead(ini, "Korvex", "Year to Load"), "5") << bad;
    }
    // A file too large to read is left whole, and the user told why.
    const std::string huge = "[Korvex]\r\nYear to Load=5\r\n" + std::string(kMaxIniFileBytes, ';');
    Write("Korvex.ini", huge);
    messages.shown.clear();
    Leave(editor->txtYears, "7");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Korvex.ini is larger than 64 KB, far more than its few settings take, and was "
                                      "not read: the number of years to load was not written to it.");
    EXPECT_EQ(ReadAll(ini), huge);
}

TEST_F(EditorFixture, FramesAndCheckBoxesTakeTheThemesColours) {
    frmFormula& e = Open();
    e.ApplyThemeColours(0x0, 0xFFFF);  // Black/Yellow: yellow text on black
    for (QWidget* w : std::initializer_list<QWidget*>{e.fraDatabase, e.fraLimits, e.fraOther, e.chkHome, e.STD,
                                                      e.chkExcludeBestWorst}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 0, 0)) << w->objectName().toStdString();
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(255, 255, 0)) << w->objectName().toStdString();
    }
}

TEST_F(EditorFixture, ShowFormulaSetsEachLimitBoxFromItsOwnSlot) {
    frmFormula& e = Open();
    const std::pair<QCheckBox*, int> boxes[] = {{e.chkHome, 18}, {e.chkAway, 19}, {e.chkFav, 20}, {e.chkDog, 21},
                                                {e.chkOver, 22}, {e.chkUnder, 23}, {e.chkInConf, 25},
                                                {e.ChkPowerRating, 16}, {e.ChkNoLine, 17}};
    for (const auto& [on, slot] : boxes) {
        for (const auto& [box, s] : boxes) {
            const QSignalBlocker block(box);
            box->setChecked(false);
            tables.FormulaSettings[static_cast<size_t>(s)] = 0;
        }
        tables.FormulaSettings[static_cast<size_t>(slot)] = 1;
        e.ShowFormula();
        for (const auto& [box, s] : boxes)
            EXPECT_EQ(box->isChecked(), box == on) << "slot " << slot << " on, " << box->objectName().toStdString();
    }
}

// The other windows see the editor only through its seam: nothing while no
// editor lives, then its controls; a formula saved elsewhere joins the lists
// in its sorted place and leaves the chosen formula and the vector alone.
TEST_F(EditorFixture, TheSeamShowsTheLiveEditorOnly) {
    FormulaEditorControls& seam = ProgramFormulaEditor();
    ASSERT_EQ(frmFormula::Instance(), nullptr);
    EXPECT_FALSE(seam.Live());
    EXPECT_EQ(seam.txtFla(0), "");
    EXPECT_FALSE(seam.STD() || seam.DHL() || seam.ChkPowerRating());
    EXPECT_EQ(seam.Combo2(), "");
    EXPECT_TRUE(seam.File1().empty());
    seam.Hide();
    seam.LoadFormulaSettings();
    seam.cmdRefresh();
    seam.ListSavedFormula(folder.path(), "x.fla");

    Write("b.fla", kSample);
    Write("d.fla", kSample);
    Open();
    Choose("d.fla");
    ASSERT_TRUE(seam.Live());
    editor->txtFla[2]->setText("17");
    editor->STD->setChecked(true);
    editor->DHL->setChecked(false);
    editor->ChkPowerRating->setChecked(true);
    EXPECT_EQ(seam.txtFla(2), "17");
    EXPECT_TRUE(seam.STD());
    EXPECT_FALSE(seam.DHL());
    EXPECT_TRUE(seam.ChkPowerRating());
    EXPECT_EQ(seam.Combo2(), "d.fla");
    EXPECT_EQ(seam.File1(), (std::vector<std::string>{"b.fla", "d.fla"}));

    const auto before = tables.FormulaSettings;
    Write("c.fla", kSample);
    seam.ListSavedFormula(folder.path(), "c.fla");
    EXPECT_EQ(Listed(), (QStringList{"b.fla", "c.fla", "d.fla"}));
    EXPECT_EQ(seam.Combo2(), "d.fla");
    EXPECT_EQ(seam.File1(), (std::vector<std::string>{"b.fla", "c.fla", "d.fla"}));
    EXPECT_EQ(tables.FormulaSettings, before);

    // A box without a number reaches the caller as the editor's own error.
    editor->txtFla[2]->setText("abc");
    EXPECT_THROW(seam.LoadFormulaSettings(), FormulaBoxError);
    editor.reset();
    EXPECT_FALSE(seam.Live());
}

TEST_F(EditorFixture, TheCloseBoxOnlyHides) {
    Open();
    editor->show();
    EXPECT_FALSE(editor->close());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(frmFormula::Instance(), editor.get());
    editor.reset();
    EXPECT_EQ(frmFormula::Instance(), nullptr);
}

TEST_F(EditorFixture, TagCaptionsAndSizeLimits) {
    Open();
    QStringList captions;
    for (QLabel* l : editor->findChildren<QLabel*>())
        if (l->objectName().startsWith("ctlLabel")) captions << l->text().trimmed();
    for (const char* tag : frmFormula::BoxTags()) EXPECT_TRUE(captions.contains(tag)) << tag;
    EXPECT_TRUE(captions.contains("Formula:"));
    EXPECT_LT(editor->minimumWidth(), editor->maximumWidth());
    EXPECT_GT(editor->minimumHeight(), 0);
}

}  // namespace
}  // namespace kvx

namespace kvx {
namespace {

// Every caption of the editor and the single-game window shows whole, and a
// picture of each under a few themes is left for a look.
TEST_F(EditorFixture, CaptionsAreNotClippedUnderAnyTheme) {
    frmFormula& e = Open();
    e.show();
    for (QWidget* w : e.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&e)) continue;
        EXPECT_GE(w->width(), CaptionWidth(w)) << w->objectName().toStdString() << " \""
                                               << w->property("text").toString().toStdString() << "\"";
        // ... and inside its frame and the window.
        const QRect inForm(w->mapTo(&e, QPoint(0, 0)), w->size());
        EXPECT_TRUE(e.rect().contains(inForm)) << w->objectName().toStdString();
        if (QWidget* p = w->parentWidget(); p && p != &e) {
            EXPECT_LE(w->geometry().right(), p->width()) << w->objectName().toStdString();
        }
    }
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    const std::filesystem::path dir = out.isEmpty() ? std::filesystem::path(KVX_TEST_OUTPUT_DIR) : std::filesystem::path(out.toStdString());
    std::filesystem::create_directories(dir);
    const struct {
        int n;
        int64_t fore, back;
    } themes[] = {{1, 0x800000, 0xFFFFC0}, {4, 0x0, 0xFFFF}, {13, 0x8000, 0xFFFFFF}, {17, 0x80FF, 0xFFFFFF}};
    for (const auto& t : themes) {
        e.ApplyThemeColours(t.fore, t.back);
        QPalette pal = e.palette();
        pal.setColor(QPalette::Window, ColorFromWin(t.fore));
        e.setPalette(pal);
        EXPECT_TRUE(e.grab().save(QString::fromStdString((dir / ("formula_editor_theme" + std::to_string(t.n) + ".png")).string())));
    }
}

}  // namespace
}  // namespace kvx
