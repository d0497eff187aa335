#include "toolkit/screen_checks_test.h"
#include "windows/entry/input_stats_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QLocale>
#include <QMenu>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "season/game_rewrite.h"
#include "season/teams.h"
#include "shell/main_frame.h"
#include "toolkit/current_printer.h"
#include "windows/entry/entry_program_test.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::PrintedText;

// The program on generated seasons, the Input Stats button pressed as a user
// does; dates in the US form.
class InputStatsWindowTest : public testing::EntryProgramTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EntryProgramTest::SetUp();
    }
    void TearDown() override {
        EntryProgramTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    void Start() {
        form = dynamic_cast<FORM2*>(StartWindow(ChildId::FORM2, [](Main& m) { return new FORM2(m); }, 2, 2));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Shown());
    }
    // Dark pixels inside the neutral-site box's square, ticked or not.
    int DarkInNoHomeTeamBox(bool ticked) {
        form->chkNoHomeTeam->setChecked(ticked);
        const QImage image = form->chkNoHomeTeam->grab().toImage();
        QStyleOptionButton option;
        option.initFrom(form->chkNoHomeTeam);
        const QRect box =
            form->chkNoHomeTeam->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, form->chkNoHomeTeam);
        int n = 0;
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
            for (int x = box.left() + 2; x <= box.right() - 2; ++x) n += qGray(image.pixel(x, y)) < 100;
        return n;
    }
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    GameRecord Stored(const FORM2::ShownGame& g) {
        GameRecord rec;
        EXPECT_TRUE(ReadRecord(g.file, g.record, rec));
        return rec;
    }
    GameRecord StoredShown() { return Stored(*form->Shown()); }
    QLineEdit* Box(int i) { return form->txtData[static_cast<size_t>(i)]; }
    // Focus into a box, replace its text by typing, then Tab out.
    void Type(int box, const char* text) {
        Box(box)->setFocus();
        Settle();
        Box(box)->selectAll();
        QTest::keyClicks(Box(box), text);
        QTest::keyClick(Box(box), Qt::Key_Tab);
        Settle();
    }
    std::vector<GameRecord> FileRecords(const fs::path& file) {
        std::vector<GameRecord> r;
        EXPECT_TRUE(ReadAllRecords(file, r));
        return r;
    }

    FORM2* form = nullptr;
};

TEST_F(InputStatsWindowTest, ButtonOpensTheWeeksFirstGameWithItsMenus) {
    Start();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Input Stats", 110));
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), form->mnuFile);
    EXPECT_EQ(frame->menuBar()->actions()[1]->menu(), form->mnuNavigate);

    const FORM2::ShownGame g = *form->Shown();
    EXPECT_EQ(g.record, tables.WeekFirstRecord);
    EXPECT_EQ(g.block, static_cast<int>(tables.FormulaSettings[13]) - 1);
    const GameRecord rec = Stored(g);
    const auto texts = BoxTexts(rec, FORM2::UserLocale());
    for (int i = 0; i < kStatBoxCount; ++i) EXPECT_EQ(Box(i)->text().toStdString(), texts[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(form->cboHome->currentText().toStdString(), TeamName(rec.HomeTeam));
    EXPECT_EQ(form->cboAway->currentText().toStdString(), TeamName(rec.AwayTeam));
    EXPECT_EQ(form->chkNoHomeTeam->isChecked(), rec.HasHomeTeam == 0);
    // Every team with a name, 258 to 277 included.
    int named = 0;
    for (int n = 0; n < kTeamCount; ++n) named += !TeamName(n).empty();
    EXPECT_EQ(form->cboHome->count(), named);
    EXPECT_EQ(form->cboAway->findText(QString::fromStdString(TeamName(277))) >= 0, !TeamName(277).empty());

    // The window grows with the frame; its boxes' captions grow, its menus,
    // shown in the frame's bar, keep their font.
    const QFont menuFont = form->mnuNavigate->font();
    const QFont labelFont = form->labels[0]->font();
    form->resize(form->width() * 2, form->height() * 2);
    Settle();
    EXPECT_GT(form->labels[0]->font().pointSizeF(), labelFont.pointSizeF());
    for (QMenu* m : {form->mnuFile, form->mnuNavigate, form->mnuHelp}) EXPECT_EQ(m->font(), menuFont);
}

TEST_F(InputStatsWindowTest, LeavingABoxStoresTheGameAndMirrorsIt) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    GameRecord before = Stored(g);
    Type(3, "41");
    Type(1, "-3.5");
    GameRecord after = Stored(g);
    EXPECT_EQ(after.AScore, 41);
    EXPECT_EQ(after.Line, Currency::FromDouble(-3.5));
    EXPECT_EQ(after.Comment, before.Comment);
    EXPECT_EQ(tables.Game(g.block, g.slot, kAwayPoints), 41);
    EXPECT_EQ(tables.Spread(g.block, g.slot), -3.5f);
    EXPECT_TRUE(messages.shown.empty());

    // Out of range: refused with the box's range, the stored value shown again.
    Type(20, "300");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Home Score: a whole number from 0 to 255");
    EXPECT_EQ(Box(20)->text().toStdString(), std::to_string(after.HScore));
    EXPECT_EQ(Stored(g), after);

    // Text pasted past the key filter with no number in it, and a line the
    // next load would call damage: refused alike, nothing stored.
    const struct {
        int box;
        const char* text;
        const char* message;
    } refused[] = {
        {4, "abc", "Away First Downs: a whole number from 0 to 255"},
        {6, "", "Away Rushing Yards: a whole number from -32768 to 32767"},
        {1, "1000.5", "Line: a number from -1000 to 1000"},
        {2, "99999999999", "Total: a number from -1000 to 1000"},
    };
    for (const auto& r : refused) {
        Box(r.box)->setFocus();
        Settle();
        Box(r.box)->setText(r.text);
        QTest::keyClick(Box(r.box), Qt::Key_Tab);
        Settle();
        EXPECT_EQ(messages.shown.back().text, r.message) << r.text;
        EXPECT_EQ(Stored(g), after) << r.text;
    }
    EXPECT_EQ(messages.shown.size(), 1u + std::size(refused));

    // Letters are dropped as they are typed.
    Type(4, "1x2");
    EXPECT_EQ(Stored(g).AFD, 12);

    // A click into a box selects its text, so that typing replaces it.
    Type(7, "24");
    QTest::mouseClick(Box(7), Qt::LeftButton, {}, QPoint(Box(7)->width() - 3, Box(7)->height() / 2));
    Settle();
    QTest::keyClicks(Box(7), "7");
    EXPECT_EQ(Box(7)->text().toStdString(), "7");

    // Delete, as X11 sends it (with the text U+007F), deletes.
    Box(4)->setFocus();
    Settle();
    Box(4)->setCursorPosition(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(Box(4), &del);
    EXPECT_EQ(Box(4)->text().toStdString(), "2");

    // Enter moves on to the next box, which stores the one left.
    Box(5)->setFocus();
    Settle();
    Box(5)->selectAll();
    QTest::keyClicks(Box(5), "9");
    QTest::keyClick(Box(5), Qt::Key_Return);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), Box(6));
    EXPECT_EQ(Stored(g).ARA, 9);
}

TEST_F(InputStatsWindowTest, UnreadableDateKeepsTheFocusAndSavesNothing) {
    Start();
    const GameRecord before = StoredShown();
    Type(0, "13/45/2001");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kDateFormatMessage);
    EXPECT_EQ(messages.shown[0].title, "Korvex");
    EXPECT_EQ(QApplication::focusWidget(), Box(0));
    EXPECT_EQ(StoredShown(), before);
    // A pick from a team list saves too, and stops at the date.
    form->cboAway_Click();
    EXPECT_EQ(StoredShown(), before);
    EXPECT_EQ(QApplication::focusWidget(), Box(0));

    Type(0, "9/8/2001");
    EXPECT_EQ(StoredShown().Date, OleDateFromParts(2001, 9, 8));
}

TEST_F(InputStatsWindowTest, DateIsTypedBackInALocaleThatNamesItsMonths) {
    // The C locale writes "6 Oct 2001": letters the key filter drops.
    QLocale::setDefault(QLocale::c());
    Start();
    EXPECT_EQ(Box(0)->text(), QString::fromStdString(FormatMmDdYyyy(StoredShown().Date)).replace('-', '/'));
    Type(0, "9/8/2001");
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(StoredShown().Date, OleDateFromParts(2001, 9, 8));
}

TEST_F(InputStatsWindowTest, NavigationSavesTheFocusedBoxFirst) {
    Start();
    ASSERT_GE(form->Week().Count(), 3);
    const FORM2::ShownGame first = *form->Shown();
    Box(3)->setFocus();
    Settle();
    Box(3)->selectAll();
    QTest::keyClicks(Box(3), "77");
    form->mnuNext->trigger();
    Settle();
    EXPECT_EQ(Stored(first).AScore, 77);
    EXPECT_EQ(form->Shown()->record, first.record + 1);

    form->mnuLast->trigger();
    EXPECT_EQ(form->Shown()->record, form->Week().end - 1);
    form->cmdNext->click();
    EXPECT_EQ(form->Shown()->record, form->Week().end - 1) << "Next stays on the last game";
    form->cmdFirst->click();
    form->cmdPrev->click();
    EXPECT_EQ(form->Shown()->record, first.record);

    // Tab runs through the buttons First, Last, Previous, Next.
    form->cmdFirst->setFocus();
    Settle();
    for (QWidget* next : std::initializer_list<QWidget*>{form->cmdLast, form->cmdPrev, form->cmdNext}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(InputStatsWindowTest, NoHomeTeamAndUnknownTeams) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    form->chkNoHomeTeam->setFocus();
    form->chkNoHomeTeam->setChecked(!form->chkNoHomeTeam->isChecked());
    const bool neutral = form->chkNoHomeTeam->isChecked();
    QTest::keyClick(form->chkNoHomeTeam, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Stored(g).HasHomeTeam, neutral ? 0 : -1);
    EXPECT_EQ(tables.Game(g.block, g.slot, kHomeField), neutral ? 0 : -1);

    const int16_t home = Stored(g).HomeTeam;
    form->cboHome->setFocus();
    form->cboHome->lineEdit()->selectAll();
    QTest::keyClicks(form->cboHome->lineEdit(), "Nowhere State");
    Type(3, "10");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Home Team: no team is named \"Nowhere State\"");
    EXPECT_EQ(Stored(g).HomeTeam, home);
    EXPECT_EQ(form->cboHome->currentText().toStdString(), TeamName(home));

    // A pick from the list is stored at once.
    const int pick = form->cboAway->findText(QString::fromStdString(TeamName(5)));
    form->cboAway->setCurrentIndex(pick);
    emit form->cboAway->activated(pick);
    EXPECT_EQ(Stored(g).AwayTeam, 5);
    EXPECT_EQ(tables.Game(g.block, g.slot, kAwayTeam), 5);
}

TEST_F(InputStatsWindowTest, WeekChangeWithAnEditPendingSavesToTheShownGame) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    Box(21)->setFocus();
    Settle();
    Box(21)->selectAll();
    QTest::keyClicks(Box(21), "33");
    const int other = frame->cboWeek->currentIndex() - 1;
    ASSERT_GE(other, 0);
    frame->cboWeek->setCurrentIndex(other);
    Settle();
    EXPECT_EQ(Stored(g).HFD, 33);
    ASSERT_TRUE(form->Shown());
    EXPECT_EQ(form->Shown()->block, other);
}

TEST_F(InputStatsWindowTest, PendingEditNeverLandsOnAGameTheFileMovedUnderIt) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    ASSERT_GE(form->Week().Count(), 2);
    // A team change is stored and the game stays the window's own.
    const int pick = form->cboHome->findText(QString::fromStdString(TeamName(7)));
    form->cboHome->setCurrentIndex(pick);
    emit form->cboHome->activated(pick);
    Type(3, "12");
    EXPECT_EQ(Stored(g).HomeTeam, 7);
    EXPECT_EQ(Stored(g).AScore, 12);
    // The week's first two games change places in the file (as an import
    // may write them) while a score is still being typed.
    std::vector<GameRecord> records = FileRecords(g.file);
    std::swap(records[static_cast<size_t>(g.record - 1)], records[static_cast<size_t>(g.record)]);
    ASSERT_TRUE(WriteAllRecords(g.file, records));
    Box(3)->setFocus();
    Settle();
    Box(3)->selectAll();
    QTest::keyClicks(Box(3), "99");
    form->mnuNext->trigger();
    Settle();
    EXPECT_EQ(FileRecords(g.file), records);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().text.find("not saved"), std::string::npos) << messages.shown.back().text;
    EXPECT_NE(messages.shown.back().text.find("were dropped"), std::string::npos) << messages.shown.back().text;
    EXPECT_EQ(Box(3)->text().toStdString(), "12");
    // The games back in their places, the refused score is not saved with
    // the next box.
    std::swap(records[static_cast<size_t>(g.record - 1)], records[static_cast<size_t>(g.record)]);
    ASSERT_TRUE(WriteAllRecords(g.file, records));
    Type(4, "5");
    EXPECT_EQ(Stored(g).AFD, 5);
    EXPECT_EQ(Stored(g).AScore, 12);
}

// Another Korvex on the same folder stored the shown game after this window
// read it; then the file refuses a write. Nothing is put back or half stored,
// and the boxes show what the file holds.
TEST_F(InputStatsWindowTest, AGameChangedElsewhereOrARefusedWriteShowsWhatIsStored) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    GameRecord theirs = Stored(g);
    theirs.AScore = static_cast<uint8_t>(theirs.AScore + 7);
    ASSERT_TRUE(WriteRecord(g.file, g.record, theirs));
    const std::vector<int16_t> games = tables.Games;
    // Passing through boxes without changing them stores nothing and tells
    // nothing, whatever the other stored.
    for (int box : {2, 3, 4}) {
        Box(box)->setFocus();
        Settle();
        QTest::keyClick(Box(box), Qt::Key_Tab);
        Settle();
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(Stored(g), theirs);
    Type(4, "17");  // away first downs
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(TeamName(theirs.AwayTeam) + "@" + TeamName(theirs.HomeTeam) +
                                          " has changed in " + g.file.filename().string()),
              std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(Stored(g), theirs);
    EXPECT_EQ(tables.Games, games);
    const auto texts = BoxTexts(theirs, FORM2::UserLocale());
    for (int i = 0; i < kStatBoxCount; ++i) EXPECT_EQ(Box(i)->text().toStdString(), texts[static_cast<size_t>(i)]) << i;

    // On what the boxes now show the entry goes through. A comment the other
    // stored, which this window does not show, stays.
    theirs.Comment = "rain" + std::string(kCommentLength - 4, ' ');
    ASSERT_TRUE(WriteRecord(g.file, g.record, theirs));
    Type(4, "17");
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(Stored(g).AFD, 17);
    EXPECT_EQ(Stored(g).AScore, theirs.AScore);
    EXPECT_EQ(Stored(g).Comment, theirs.Comment);

    // A write the file refuses: the message, and the box shows the stored score.
    const GameRecord stored = Stored(g);
    fs::permissions(g.file, fs::perms::owner_read | fs::perms::group_read);
    Type(3, "9");
    fs::permissions(g.file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("Permission denied"), std::string::npos) << messages.shown[1].text;
    EXPECT_EQ(Stored(g), stored);
    EXPECT_EQ(Box(3)->text().toStdString(), std::to_string(stored.AScore));
}

// A save the file refuses never comes back with a later one: the boxes show
// what the file holds or, where it cannot be read, the game as last read or
// saved, and the message says the typed values were dropped.
TEST_F(InputStatsWindowTest, ARefusedSaveNeverComesBackWithALaterOne) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    int firstDowns = 30;
    for (const testing::FileRefusal& r : testing::FileRefusals(g.file, false)) {
        messages.shown.clear();
        const GameRecord stored = Stored(g);
        Box(3)->setFocus();
        Settle();
        r.apply();
        Box(3)->selectAll();
        QTest::keyClicks(Box(3), stored.AScore == 99 ? "98" : "99");
        QTest::keyClick(Box(3), Qt::Key_Tab);
        Settle();
        r.undo();
        ASSERT_EQ(messages.shown.size(), 1u) << r.name;
        const std::string& said = messages.shown[0].text;
        EXPECT_NE(said.find(g.file.filename().string()), std::string::npos) << said;
        if (r.reason) {
            EXPECT_NE(said.find(r.reason), std::string::npos) << said;
        }
        EXPECT_EQ(said.find("were dropped") != std::string::npos, r.unreadable) << said;
        EXPECT_EQ(Stored(g), stored) << r.name;
        EXPECT_EQ(Box(3)->text().toStdString(), std::to_string(stored.AScore)) << r.name;

        // The file back, a change to another box stores that box alone.
        Type(4, std::to_string(++firstDowns).c_str());
        EXPECT_EQ(messages.shown.size(), 1u) << r.name << ": " << messages.shown.back().text;
        EXPECT_EQ(Stored(g).AScore, stored.AScore) << r.name;
        EXPECT_EQ(Stored(g).AFD, firstDowns) << r.name;
    }
}

// Leaving a box as it was while the file cannot be read says why, and tells
// of nothing dropped: there was nothing to drop.
TEST_F(InputStatsWindowTest, LeavingAnUnchangedBoxOfAnUnreadableFileDropsNothing) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    for (const testing::FileRefusal& r : testing::FileRefusals(g.file, false)) {
        if (!r.unreadable) continue;
        messages.shown.clear();
        const QString score = Box(3)->text();
        Box(3)->setFocus();
        Settle();
        r.apply();
        QTest::keyClick(Box(3), Qt::Key_Tab);
        Settle();
        r.undo();
        ASSERT_EQ(messages.shown.size(), 1u) << r.name;
        EXPECT_EQ(messages.shown[0].text.find("were dropped"), std::string::npos) << messages.shown[0].text;
        EXPECT_EQ(Box(3)->text(), score) << r.name;
    }
}

TEST_F(InputStatsWindowTest, AddAndDeleteRewriteTheFileAndCloseReloadsOnce) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    const std::vector<GameRecord> original = FileRecords(g.file);
    const GameRecord shown = Stored(g);
    const int count = form->Week().Count();

    form->cmdAddGame->click();
    Settle();
    std::vector<GameRecord> now = FileRecords(g.file);
    ASSERT_EQ(now.size(), original.size() + 1);
    // The added game holds the Year, HasHomeTeam, Week and Date of the shown
    // game; its teams are 0 and so is every other field.
    auto added = [](const GameRecord& from) {
        GameRecord r;
        r.Year = from.Year;
        r.HasHomeTeam = from.HasHomeTeam;
        r.Week = from.Week;
        r.Date = from.Date;
        r.Comment = std::string(kCommentLength, '\0');
        return r;
    };
    ASSERT_NE(shown.HasHomeTeam, 0) << "a game with a home team";
    EXPECT_EQ(now[static_cast<size_t>(g.record)], added(shown));  // record g.record + 1
    EXPECT_EQ(form->Shown()->record, g.record + 1);
    EXPECT_FALSE(form->chkNoHomeTeam->isChecked());
    EXPECT_EQ(form->Week().Count(), count + 1);
    EXPECT_EQ(FileRecords(fs::path(g.file.string() + ".old")), original);
    EXPECT_TRUE(form->GamesChanged);

    // Deleting the new game shows the one before it and restores the file.
    form->cmdDeleteGame->click();
    Settle();
    EXPECT_EQ(FileRecords(g.file), original);
    EXPECT_EQ(form->Shown()->record, g.record);

    // At the end of the week, after a game on a neutral site.
    form->cmdLast->click();
    const int last = form->Shown()->record;
    form->chkNoHomeTeam->setFocus();
    form->chkNoHomeTeam->setChecked(true);
    form->cmdAddGame->click();
    Settle();
    EXPECT_EQ(form->Shown()->record, last + 1);
    now = FileRecords(g.file);
    EXPECT_EQ(now.size(), original.size() + 1);
    ASSERT_EQ(now[static_cast<size_t>(last - 1)].HasHomeTeam, 0);
    EXPECT_EQ(now[static_cast<size_t>(last)], added(now[static_cast<size_t>(last - 1)]));
    EXPECT_TRUE(form->chkNoHomeTeam->isChecked());

    // A mark in the tables that only a reload removes.
    tables.Game(g.block, kSlotsPerWeek - 1, 29) = 12345;
    const int week = frame->cboWeek->currentIndex();
    frame->UnloadChild(ChildId::FORM2);
    Settle();
    EXPECT_EQ(frame->cboWeek->currentIndex(), week);
    EXPECT_NE(tables.Game(g.block, kSlotsPerWeek - 1, 29), 12345);
    EXPECT_EQ(tables.Game(g.block, count, kAwayTeam), 0) << "the added game's slot";
    EXPECT_EQ(tables.Game(g.block, count, kHomeField), 0);
}

// Statistics, Test Formula and Power Ratings are shown before Input Stats
// closes: after an add or delete the window shown must recompute from the
// reloaded tables, also when the week stays the loader's own.
TEST_F(InputStatsWindowTest, AWindowShownBeforeTheCloseIsRefreshedFromTheReload) {
    struct Shown : QWidget, ChildWindow {
        QPushButton refresh{this};
        QAbstractButton* RefreshButton() override { return &refresh; }
        void SetBackgroundPicture(const std::string&) override {}
        void ApplyThemeColours(const ThemeState&, bool) override {}
    };
    std::vector<bool> reloadSeen;  // at each refresh: the mark only a reload removes is gone
    Start();
    const FORM2::ShownGame g = *form->Shown();
    frame->SetChildFactory(ChildId::FORM6, [&](Main&) {
        auto* w = new Shown;
        QObject::connect(&w->refresh, &QPushButton::clicked,
                         [&] { reloadSeen.push_back(tables.Game(g.block, kSlotsPerWeek - 1, 29) != 12345); });
        return w;
    });
    ASSERT_EQ(tables.FormulaSettings[13], frame->cboWeek->currentIndex() + 1);
    form->cmdAddGame->click();
    Settle();
    tables.Game(g.block, kSlotsPerWeek - 1, 29) = 12345;

    frame->ToolbarButton(1, 6)->trigger();  // Statistics
    Settle();
    ASSERT_EQ(frame->Child(ChildId::FORM2), nullptr);
    ASSERT_FALSE(reloadSeen.empty());
    EXPECT_TRUE(reloadSeen.back()) << "the window last computed from the tables before the reload";
    EXPECT_EQ(std::count(reloadSeen.begin(), reloadSeen.end(), true), 1);
}

TEST_F(InputStatsWindowTest, CloseStoresThePendingEditWithoutAReload) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    tables.Game(g.block, kSlotsPerWeek - 1, 29) = 12345;
    Box(7)->setFocus();
    Settle();
    Box(7)->selectAll();
    QTest::keyClicks(Box(7), "222");
    frame->UnloadChild(ChildId::FORM2);
    Settle();
    EXPECT_EQ(Stored(g).APY, 222);
    EXPECT_EQ(tables.Game(g.block, kSlotsPerWeek - 1, 29), 12345);
}

TEST_F(InputStatsWindowTest, AddToAMissingFileChangesNothing) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    fs::remove(g.file);
    form->cmdAddGame->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("not found"), std::string::npos);
    EXPECT_FALSE(form->GamesChanged);
    EXPECT_FALSE(fs::exists(g.file));
    EXPECT_EQ(form->Shown()->record, g.record);
}

TEST_F(InputStatsWindowTest, WeekWithoutGamesOrFileShowsAnEmptyDisabledForm) {
    Start();
    const FORM2::ShownGame g = *form->Shown();
    std::vector<GameRecord> rest;
    for (const GameRecord& r : FileRecords(g.file))
        if (r.Week != g.week) rest.push_back(r);
    ASSERT_TRUE(WriteAllRecords(g.file, rest));
    form->Command2->click();
    EXPECT_FALSE(form->Shown());
    EXPECT_EQ(form->Week().Count(), 0);
    EXPECT_FALSE(form->cmdAddGame->isEnabled());
    EXPECT_FALSE(form->cmdDeleteGame->isEnabled());
    EXPECT_FALSE(Box(3)->isEnabled());
    EXPECT_TRUE(Box(3)->text().isEmpty());
    form->mnuLast->trigger();
    form->Command2->click();
    EXPECT_EQ(FileRecords(g.file), rest) << "nothing of another week is shown or written";
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    fs::remove(g.file);
    form->Command2->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(g.file.filename().string()), std::string::npos) << messages.shown[0].text;
    EXPECT_FALSE(form->Shown());
    frame->UnloadChild(ChildId::FORM2);
    EXPECT_FALSE(fs::exists(g.file));
}

TEST_F(InputStatsWindowTest, PrintsTheWeeksBoxScoresAndCancelPrintsNothing) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    Start();
    const fs::path pdf = folder / "out.pdf";
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    form->printDialog = [] { return false; };
    form->mnuPrint->trigger();
    EXPECT_FALSE(fs::exists(pdf));
    form->printDialog = [] { return true; };
    form->mnuPrint->trigger();
    const std::string text = PrintedText(pdf);
    EXPECT_NE(text.find("Korvex Statistics"), std::string::npos) << text;
    EXPECT_NE(text.find("Boxscores for " + frame->cboWeek->currentText().toStdString()), std::string::npos);
    EXPECT_NE(text.find(TeamName(StoredShown().AwayTeam)), std::string::npos);
    EXPECT_TRUE(messages.shown.empty());
    CurrentPrinter().setOutputFileName(QString());
}

TEST_F(InputStatsWindowTest, PrinterFailureIsReported) {
    Start();
    form->printDialog = [] { return true; };
    form->printSurface = [] {
        auto s = std::make_unique<RecordingSurface>();
        s->failAt = 3;
        return std::unique_ptr<PrintSurface>(std::move(s));
    };
    form->mnuPrint->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The box scores could not be printed: The printer stopped responding.");
}

TEST_F(InputStatsWindowTest, WhiteCaptionsCanBeReadOnTheWhiteEndOfAGradient) {
    Start();
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, Qt::white);
    form->setPalette(pal);
    const QImage image = form->grab().toImage();
    for (QLabel* l : form->labels) {
        int dark = 0;
        const QRect r = l->geometry().intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 0) << l->text().toStdString();
    }
}

TEST_F(InputStatsWindowTest, NoHomeTeamReadsTickedOrNotInEveryTheme) {
    Start();
    ThemeState theme;
    for (int64_t colour : {0x800000, 0x80FF, 0x0}) {  // navy, orange, black
        theme.ThemeForeColour = colour;
        form->ApplyThemeColours(theme, true);
        // A dark check mark in the box when ticked, a white box when not.
        EXPECT_GT(DarkInNoHomeTeamBox(true), 6) << std::hex << colour;
        EXPECT_EQ(DarkInNoHomeTeamBox(false), 0) << std::hex << colour;
    }
}

TEST_F(InputStatsWindowTest, Screenshot) {
    Start();
    Box(3)->setFocus();
    Settle();
    EXPECT_TRUE(SaveScreenshot("input_stats_window.png"));
}

// On each screen size, in the default theme and in Black/Yellow: every
// heading whole and no larger than the boxes' own font, nothing over
// anything else, the frame on the screen, and the neutral-site box's check
// mark plain to see.
TEST_F(InputStatsWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    for (const char* theme : {"default", "black_yellow"}) {
        SCOPED_TRACE(theme);
        if (std::string(theme) == "black_yellow") {
            frame->ApplyTheme(4);
            frame->UpdateBackground();
        }
        Settle();
        EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
        EXPECT_THAT(test::OverlappingSiblings(form), ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
        const double boxPoints = Box(3)->font().pointSizeF();
        for (QLabel* l : form->labels) {
            if (l->text() != "Away Team" && l->text() != "Home Team") {
                EXPECT_LE(l->font().pointSizeF(), boxPoints) << l->text().toStdString();
            }
        }
        EXPECT_GT(DarkInNoHomeTeamBox(true), 6);
        EXPECT_EQ(DarkInNoHomeTeamBox(false), 0);
        form->chkNoHomeTeam->setChecked(true);
        EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), std::string("input_stats_") + theme));
        form->chkNoHomeTeam->setChecked(false);
    }
}

}  // namespace
}  // namespace kvx
