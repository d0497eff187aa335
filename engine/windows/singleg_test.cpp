/*
 * Drives the real single-game window through its controls and checks the points, marks, messages
 * and colours it ends up with. One fixture holds bare tables and a message service that records
 * what was shown; the other fills those tables with generated seasons for tests that need a real
 * prediction. Predicted points are compared with a second engine run on the same tables, while the
 * marking rules are tested by handing fixed points straight to the window. Formula settings live
 * in the shared tables, so a test may change them after the window is open and before it clicks
 * Predict.
 */
#include "engine/windows/singleg.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "engine/tables_access.h"
#include "platform/values.h"
#include "season/teams.h"
#include "season/temp_folder_test.h"
#include "tools/season_gen.h"
#include "toolkit/fit_captions.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

// The window is declared last and so destroyed first, while the tables and messages it points to
// are still alive.
struct SingleGameFixture : ::testing::Test {
    SharedTables tables;
    ScriptedMessages messages;
    std::unique_ptr<Singleg> window;

    // Replaces any window opened before, so a reference from an earlier call is dead once this
    // returns.
    Singleg& Open() {
        window = std::make_unique<Singleg>(SingleGameServices{&tables, &messages, 0x800000, 0xFFFFC0});
        return *window;
    }

    // Zeroes the slots first, so nothing carries over from an earlier call. Slots 1 and 2 bound
    // the marks, and slot 13 is the week Predict checks against the loaded ones.
    void SetFormula(float week) {
        auto& fs = tables.FormulaSettings;
        fs.fill(0);
        fs[0] = 3;     // home field
        fs[1] = 1;     // min
        fs[2] = 100;   // max
        fs[3] = 50;
        fs[4] = 50;
        fs[5] = 50;
        fs[6] = 50;
        fs[7] = 2;
        fs[8] = 1;
        fs[9] = 4;
        fs[13] = week;
    }

    // The same prediction straight from the engine.
    WeeklyRow EngineSays(int home, int away) {
        // A separate engine with the same arguments as Command3d1_Click passes; if those change,
        // these must follow or the comparison loses its meaning.
        DEZarirar engine(tables);
        engine.Messages = &messages;
        WeeklyRow row;
        engine.Weekly = [&](const WeeklyTable& r) { row = r[0]; };
        EXPECT_TRUE(engine.TestFormulas(false, home, away, tables.FormulaSettings, tables.FormulaSettings, false,
                                        tables.SaveLimits, false, false, true));
        return row;
    }

    // A name that is not in the list gives index -1, which leaves the box with no team; one test
    // passes an empty name for just that.
    void Pick(Singleg& w, const std::string& home, const std::string& away) {
        w.cboHome->setCurrentIndex(w.cboHome->findText(QString::fromStdString(home)));
        w.cboAway->setCurrentIndex(w.cboAway->findText(QString::fromStdString(away)));
    }
};

// A failed assertion in SetUp keeps the test body from running, so the tests below may count on
// loaded weeks.
struct GeneratedSeasons : SingleGameFixture {
    testing::TempFolder folder;
    void SetUp() override {
        ASSERT_TRUE(static_cast<bool>(tools::WriteSampleSeasons(folder.path(), 2000, 2)));
        tools::LoadSeasonsQuietly(tables, folder.path(), 2001, 2);
        ASSERT_FALSE(tables.WeekLabels.empty());
    }
};

TEST_F(GeneratedSeasons, ListsEveryTopDivisionTeamInOrder) {
    Singleg& w = Open();
    int offered = 0;
    for (int t = 0; t < kTeamCount; ++t) {
        const QString name = QString::fromStdString(TeamName(t));
        const bool listed = w.cboHome->findText(name) >= 0;
        // The same condition as in Form_Load; a change to either must be made in both.
        const bool expected = tables.TeamConference[static_cast<size_t>(t)] != "1AA" && name.size() > 2;
        EXPECT_EQ(listed, expected) << t;
        EXPECT_EQ(w.cboAway->findText(name) >= 0, expected) << t;
        offered += expected;
    }
    // Keeps the test from passing on tables that offer hardly any teams. The count after it rules
    // out duplicates and strangers in the list.
    ASSERT_GT(offered, 50);
    EXPECT_EQ(w.cboHome->count(), offered);
    for (int i = 1; i < w.cboHome->count(); ++i)
        EXPECT_LE(QString::compare(w.cboHome->itemText(i - 1), w.cboHome->itemText(i), Qt::CaseInsensitive), 0);
    EXPECT_EQ(w.cboHome->currentIndex(), -1);
    EXPECT_EQ(w.windowTitle(), "Single Game Prediction");
}

TEST_F(GeneratedSeasons, PredictsWhatTheEngineComputes) {
    // A played week, and the newest week with its schedule not entered yet.
    const int last = engine::LoadedWeeks(tables);
    // Weeks count from 1, so the last one starts (last - 1) strides in: week 3 would begin at 2 *
    // kWeekStride. Only that week's slice of games is blanked.
    std::fill_n(tables.Games.begin() + static_cast<std::ptrdiff_t>(last - 1) * kWeekStride, kWeekStride, 0);
    for (int week : {8, last}) {
        SetFormula(static_cast<float>(week));
        Singleg& w = Open();
        // Pins down that index 0 is a real team, so the prediction below would fail if 0 were
        // taken for no choice.
        ASSERT_EQ(TeamName(0), "Air Force");  // team 0 is a team like any other
        Pick(w, "Air Force", TeamName(40));
        w.Command3d1->click();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
        const WeeklyRow row = EngineSays(0, TeamIndex(TeamName(40)));
        EXPECT_EQ(w.lblHome->text().toStdString(), FormatNumber(row.Home, "0.0")) << week;
        EXPECT_EQ(w.lblAway->text().toStdString(), FormatNumber(row.Away, "0.0")) << week;
        // Two blank results would agree with each other; this makes sure that there was something
        // to compare.
        EXPECT_GT(row.Home + row.Away, 0) << week;
    }
}

TEST_F(GeneratedSeasons, AMissingTeamIsAskedFor) {
    SetFormula(8);
    Singleg& w = Open();
    Pick(w, "Air Force", "");
    // Planted by hand to stand for an earlier prediction, so the check below can see that the
    // refusal wiped it.
    w.lblHome->setText("24.0");
    w.Command3d1->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "You must select a team for both home and away\r\nYou should also enter a line, or I will use zero "
              "for both.");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(w.lblHome->text(), "");  // no earlier points beside a refusal

    messages.shown.clear();
    // Typed text that names no team must be refused just like an empty box.
    w.cboAway->setEditText("Nowhere State");
    w.Command3d1->click();
    EXPECT_EQ(messages.shown.size(), 1u);

    messages.shown.clear();
    Pick(w, "Air Force", TeamName(40));
    w.Text1->setText("three");
    w.Command3d1->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("three"), std::string::npos);

    // A pasted megabyte is quoted by its start only, so the box fits the screen.
    for (QLineEdit* box : {w.Text1, w.txtOU}) {
        messages.shown.clear();
        // A valid line lets the second round get past the line check to the total; in the first
        // round the paste overwrites it.
        w.Text1->setText("-3");
        // A QLineEdit cuts text at 32767 characters by default, so Predict sees only sevens, a
        // number far beyond what a double can hold. The quotes still agree because they show just
        // the start.
        const std::string paste = std::string(1 << 20, '7') + "x";
        box->setText(QString::fromStdString(paste));
        w.Command3d1->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find(QuoteForMessage(paste) + " is not a number."), std::string::npos)
            << messages.shown[0].text.substr(0, 200);
        EXPECT_LT(messages.shown[0].text.size(), 200u);
        box->clear();
    }
}

// The marks from known predicted points: home 24.0, away 21.5.
TEST_F(SingleGameFixture, MarksThePickAgainstTheLineAsTyped) {
    tables.FormulaSettings[1] = 1;
    WeeklyTable results{};
    results[0].Empty = false;
    results[0].Home = 24.0f;
    results[0].Away = 21.5f;
    struct Case {
        const char* line;
        const char* total;
        float max;
        bool home, away, over;
    };
    // With min 1, home is marked for a line above -1.5, away for one below -3.5, and over for a
    // total below 44.5. A max of 10 also needs a total above 35.5, which is why the row with total
    // 0 uses 100.
    const Case cases[] = {
        {"-3", "", 10, false, false, false},
        {"3", "", 10, true, false, false},
        {"2.5", "", 10, true, false, false},    // 26.5 > 22.5: rounding to 2 would not change it
        {"-3.5", "", 10, false, false, false},  // as -4 it would mark the away side
        {"-4", "", 10, false, true, false},
        {"-3", "0", 100, false, false, true},     // a typed total of 0 is a total
        {"-3", "", 100, false, false, false},     // no total typed, no over
        {"-3", "44,5", 10, false, false, false},  // 45.5 > 45.5 is false
        {"-1.5", "", 10, false, false, false},  // 22.5 > 22.5 is false: a tie marks nothing
        {"-1", "", 10, true, false, false},
        {"-3", "44", 10, false, false, true},
    };
    for (const Case& c : cases) {
        tables.FormulaSettings[2] = c.max;
        // A fresh window for each case, because DEZarirar1_Weekly does not take off marks left by
        // the case before.
        Singleg& w = Open();
        w.Text1->setText(c.line);
        w.txtOU->setText(c.total);
        // Called directly, so neither an engine run nor a loaded season is needed.
        w.DEZarirar1_Weekly(results);
        EXPECT_EQ(w.HomeMarked(), c.home) << c.line << " / " << c.total;
        EXPECT_EQ(w.AwayMarked(), c.away) << c.line << " / " << c.total;
        EXPECT_EQ(w.OverMarked(), c.over) << c.line << " / " << c.total;
        EXPECT_EQ(w.lblHome->text(), "24.0");
        EXPECT_EQ(w.lblAway->text(), "21.5");
    }
    // These two look at the window of the last case, which marks the over and nothing else; a row
    // added after it may break them.
    EXPECT_EQ(window->lblAway->palette().color(QPalette::Window), Singleg::NormalColour());
    EXPECT_EQ(window->txtOU->palette().color(QPalette::Base), Singleg::PickColour());
}

TEST_F(GeneratedSeasons, ASecondPredictionClearsTheFirstMarks) {
    SetFormula(8);
    Singleg& w = Open();
    Pick(w, "Air Force", TeamName(40));
    // With min 1 and max 100, the over is marked for between 2 and 101 predicted points, and 500
    // below would need more than 501.
    w.txtOU->setText("1");  // any sensible prediction is over 1 point
    w.Command3d1->click();
    ASSERT_TRUE(w.OverMarked());
    EXPECT_EQ(w.txtOU->palette().color(QPalette::Base), Singleg::PickColour());
    w.txtOU->setText("500");
    w.Command3d1->click();
    EXPECT_FALSE(w.OverMarked());
}

TEST_F(GeneratedSeasons, RefusalsSpeakToTheUserAndOtherTeamsClearThePoints) {
    SetFormula(8);
    Singleg& w = Open();
    Pick(w, "Air Force", TeamName(40));
    w.Command3d1->click();
    ASSERT_FALSE(w.lblHome->text().isEmpty());
    // Choosing another team is enough to wipe the points, without a click on Predict.
    w.cboAway->setCurrentIndex(w.cboAway->findText(QString::fromStdString(TeamName(41))));
    EXPECT_EQ(w.lblHome->text(), "");
    EXPECT_EQ(w.lblAway->text(), "");

    struct Case {
        std::string away;
        float week;
        bool emptyTables;
        std::string text;
    } cases[] = {
        {"Air Force", 8, false, "The home team and the away team are the same team. Choose two different teams."},
        {TeamName(40), 0, false, "No week is chosen in the main window. Choose the week to predict from there first."},
        {TeamName(40), 999, false, "No week is chosen in the main window. Choose the week to predict from there first."},
        {TeamName(40), 8, true,
         "No season is loaded, so there is nothing to predict from. Choose a season in the main window first."},
    };
    // Nothing puts emptied tables back, so the case that empties them has to stay last.
    for (const Case& c : cases) {
        SetFormula(8);
        Singleg& again = Open();
        Pick(again, "Air Force", c.away);
        // Set after SetFormula, which would overwrite it; the window reads the week only when
        // Predict is clicked.
        tables.FormulaSettings[13] = c.week;
        if (c.emptyTables) {
            // The week stays at 8 in this case, so the message also shows that a missing season is
            // reported before the week is looked at.
            tables.WeekLabels.clear();
            tables.WeekCount = 0;
            tables.Games.assign(kWeekStride, 0);
        }
        messages.shown.clear();
        again.Command3d1->click();
        // Exactly one message: a refusal must end the click and not run on into the next check.
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(again.lblHome->text(), "");
    }
}

// Pure red has an HSL lightness of half of 255, so the bound of 128 just lets the pick colour
// through.
TEST_F(SingleGameFixture, TheScoreLabelsAreReadable) {
    // White points on the labels' background, marked or not.
    for (const QColor& back : {Singleg::NormalColour(), Singleg::PickColour()})
        EXPECT_LE(back.lightness(), 128) << back.name().toStdString();
    Singleg& w = Open();
    EXPECT_EQ(w.lblHome->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// The captions stand on the painted gradient: whatever the theme, each one's
// text must stand out from the colour actually painted behind it.
TEST_F(SingleGameFixture, CaptionsReadOnTheGradientOfEveryTheme) {
    const struct {
        const char* name;
        int64_t fore, back;
    } themes[] = {{"Default", 0x800000, 0xFFFFC0}, {"Black/White", 0x0, 0xFFFFFF}, {"Black/Yellow", 0x0, 0xFFFF},
                  {"Blue/Gold", 0x800000, 0xE0E0},  {"Red/Blue", 0xFF, 0xFF8080},    {"Orange/White", 0x80FF, 0xFFFFFF}};
    for (const auto& t : themes) {
        // Built directly because Open has its two theme colours fixed.
        window = std::make_unique<Singleg>(SingleGameServices{&tables, &messages, t.fore, t.back});
        Singleg& w = *window;
        w.show();
        const QImage shot = w.grab().toImage();
        for (QLabel* l : {w.lblHomeTeam, w.lblAwayTeam, w.lblLine, w.lblTotal, w.lblPredictedScore[0],
                          w.lblPredictedScore[1]}) {
            // Two pixels in from the label's left edge, beside its centred text, so the colour
            // read is the gradient and not a letter.
            const QColor behind = shot.pixelColor(l->x() + 2, l->geometry().center().y());
            // CaptionColour works from a computed blend and reaches at least 4.5 against it; the
            // bound of 3 leaves room for the painted gradient to differ.
            EXPECT_GE(test::ContrastRatio(behind, l->palette().color(QPalette::WindowText)), 3.0)
                << t.name << " " << l->objectName().toStdString() << " on " << behind.name().toStdString();
        }
    }
}

TEST_F(SingleGameFixture, EnterInTheLineBoxMovesOn) {
    Singleg& w = Open();
    w.show();
    w.activateWindow();
    // A widget reports focus only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Text1->setFocus();
    QTest::keyClicks(w.Text1, "-7");
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_EQ(w.Text1->text(), "-7");
    EXPECT_TRUE(w.txtOU->hasFocus());
    // The total box has no Enter rule, and Enter there presses no button.
    QTest::keyClick(w.txtOU, Qt::Key_Return);
    EXPECT_TRUE(w.txtOU->hasFocus());
    EXPECT_TRUE(messages.shown.empty());
    // Enter on the focused button presses it: Predict without teams asks for them.
    w.Command3d1->setFocus();
    QTest::keyClick(w.Command3d1, Qt::Key_Return);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(w.isVisible());
    w.Command3d2->setFocus();
    // Key_Enter is the keypad's key and Key_Return the main one; both must press the focused
    // button.
    QTest::keyClick(w.Command3d2, Qt::Key_Enter);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace kvx

namespace kvx {
namespace {

TEST_F(GeneratedSeasons, CaptionsFitAndEveryThemeReads) {
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    // The environment variable wins over the folder built in at compile time; unset or empty, it
    // is passed over.
    const std::filesystem::path dir =
        out.isEmpty() ? std::filesystem::path(KVX_TEST_OUTPUT_DIR) : std::filesystem::path(out.toStdString());
    std::filesystem::create_directories(dir);
    const struct {
        int n;
        int64_t fore, back;
    } themes[] = {{1, 0x800000, 0xFFFFC0}, {4, 0x0, 0xFFFF}, {17, 0x80FF, 0xFFFFFF}};
    for (const auto& t : themes) {
        window = std::make_unique<Singleg>(SingleGameServices{&tables, &messages, t.fore, t.back});
        Singleg& w = *window;
        SetFormula(8);
        w.show();
        Pick(w, TeamName(40), "Air Force");
        w.Text1->setText("-3");
        // Fills the score labels, so the widths below are measured with real points in the large
        // font.
        w.Command3d1->click();
        // The search also goes into nested widgets, such as the lists' edit fields; parts that
        // stay hidden, like closed popups, are skipped.
        for (QWidget* c : w.findChildren<QWidget*>())
            if (c->isVisibleTo(&w)) {
                EXPECT_GE(c->width(), CaptionWidth(c)) << c->objectName().toStdString();
            }
        // Saving reports failure by returning false, so a picture that cannot be written fails the
        // test.
        EXPECT_TRUE(w.grab().save(QString::fromStdString((dir / ("single_game_theme" + std::to_string(t.n) + ".png")).string())));
    }
}

}  // namespace
}  // namespace kvx
