#include "windows/entry/other_factors_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "platform/qt/colours.h"
#include "season/teams.h"
#include "shell/main_frame.h"
#include "tools/season_gen.h"
#include "windows/entry/entry_program_test.h"
#include "windows/entry/input_stats_window.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using S = FactorSide;

enum { kInj = 0, kWea = 1, kSit = 2, kPsy = 3 };

class OtherFactorsWindowTest : public testing::EntryProgramTest {
protected:
    void Start() {
        form = dynamic_cast<INJURIES*>(StartWindow(ChildId::INJURIES, [](Main& m) { return new INJURIES(m); }, 2, 4));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->Shown());
    }
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QPushButton* Box(int factor, S side, int i) {
        return (side == S::Home ? form->HomeRow(factor) : form->AwayRow(factor))[static_cast<size_t>(i)];
    }
    // The user's click on a box (which takes the focus), then Tab away.
    void ClickAndTab(int factor, S side, int i) {
        QTest::mouseClick(Box(factor, side, i), Qt::LeftButton);
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    }
    GameRecord Stored(const ShownGame& g) {
        GameRecord rec;
        EXPECT_TRUE(ReadRecord(g.file, g.record, rec));
        return rec;
    }
    std::string Bytes(const fs::path& file) {
        std::string b;
        EXPECT_TRUE(ReadWholeFile(file, b));
        return b;
    }
    // Which boxes of a factor are pressed and red, as "h3" / "a2" / "".
    std::string Pressed(int factor) {
        std::string out;
        for (S side : {S::Home, S::Away})
            for (int i = 0; i < kFactorBoxes; ++i) {
                QPushButton* b = Box(factor, side, i);
                const QColor c = b->palette().color(QPalette::ButtonText);
                EXPECT_EQ(c, b->isChecked() ? QColor(255, 0, 0) : QColor(0, 0, 192));
                if (b->isChecked()) out += (side == S::Home ? "h" : "a") + std::to_string(i + 1);
            }
        return out;
    }
    // The week chooser's entry whose week satisfies `want` (on the week's
    // records as its season file holds them); -1 when none does.
    int WeekWhere(const std::function<bool(const WeekRecords&)>& want) {
        for (int i = 0; i < frame->cboWeek->count(); ++i) {
            WeekRecords w;
            if (LocateWeek(tables, folder, i + 1, w) && want(w)) return i;
        }
        return -1;
    }
    void ChooseWeek(int index) {
        ASSERT_GE(index, 0);
        frame->cboWeek->setCurrentIndex(index);
        Settle();
    }

    INJURIES* form = nullptr;
};

TEST_F(OtherFactorsWindowTest, ButtonOpensTheWeeksFirstGame) {
    Start();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Other Factors", 90));
    const ShownGame g = *form->Shown();
    EXPECT_EQ(g.record, tables.WeekFirstRecord);
    EXPECT_EQ(tables.CurrentGameOffset, 0);
    EXPECT_EQ(g.block, static_cast<int>(tables.FormulaSettings[13]) - 1);
    const GameRecord rec = Stored(g);
    EXPECT_EQ(form->lblHome->text().toStdString(), TeamName(rec.HomeTeam));
    EXPECT_EQ(form->lblAway->text().toStdString(), TeamName(rec.AwayTeam));
    EXPECT_EQ(form->txtComment->text().toStdString(), rec.Comment);
    EXPECT_EQ(form->txtComment->maxLength(), 75);
    for (int f = 0; f < kFactorCount; ++f)
        for (int i = 0; i < kFactorBoxes; ++i) {
            EXPECT_EQ(Box(f, S::Home, i)->text(), QString::number(i + 1));
            EXPECT_TRUE(Box(f, S::Away, i)->isVisible());
            // Home boxes run right of the caption, away boxes left of it.
            if (i > 0) {
                EXPECT_GT(Box(f, S::Home, i)->x(), Box(f, S::Home, i - 1)->x());
                EXPECT_LT(Box(f, S::Away, i)->x(), Box(f, S::Away, i - 1)->x());
            }
        }
    // Tab order: the first box of each row (away injuries, then the home
    // rows, then the other away rows), the comment, the buttons.
    const std::vector<QWidget*> tabs = {form->inja3d[0], form->injh3d[0], form->weath3d[0], form->sith3d[0],
                                        form->psyh3d[0], form->weata3d[0], form->sita3d[0], form->psya3d[0],
                                        form->txtComment, form->cmdFirst, form->cmdPrev, form->cmdNext, form->cmdLast};
    tabs[0]->setFocus();
    Settle();
    for (size_t i = 1; i < tabs.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), tabs[i]) << tabs[i]->objectName().toStdString();
    }
    EXPECT_TRUE(messages.shown.empty());

    // Centred once at load: Home at three quarters, Away at one quarter.
    auto centre = [&](QLabel* l) { return (l->x() + l->width() / 2.0) / form->width(); };
    EXPECT_NEAR(centre(form->lblHome), 0.75, 0.05);
    EXPECT_NEAR(centre(form->lblAway), 0.25, 0.05);

    // The comment's caption stays whole beside its box as the window grows.
    for (QSize size : {frame->size(), QSize(1600, 1000)}) {
        frame->resize(size);
        Settle();
        QLabel* caption = form->lblComment;
        EXPECT_LE(caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->text()), form->txtComment->x())
            << size.width();
    }
}

TEST_F(OtherFactorsWindowTest, FactorsReachTheRecordAndTheSlotAsAReloadWould) {
    Start();
    const ShownGame g = *form->Shown();
    const std::string before = Bytes(g.file);

    ClickAndTab(kInj, S::Home, 2);  // +3
    GameRecord rec = Stored(g);
    EXPECT_EQ(rec.Injuries, 3);
    EXPECT_EQ(tables.Game(g.block, g.slot, kInjuries), 3);
    std::string after = Bytes(g.file);
    const size_t at = static_cast<size_t>(g.record - 1) * kRecordSize + 78;
    after[at] = before[at];
    after[at + 1] = before[at + 1];
    EXPECT_EQ(after, before) << "only the two bytes of Injuries change";

    ClickAndTab(kPsy, S::Away, 1);  // -2
    ClickAndTab(kSit, S::Home, 4);  // +5
    ClickAndTab(kWea, S::Away, 6);  // -7
    rec = Stored(g);
    EXPECT_EQ(rec.Psychological, -2);
    EXPECT_EQ(rec.Situation, 5);
    EXPECT_EQ(rec.Weather, -7);
    EXPECT_TRUE(messages.shown.empty());

    SharedTables reloaded;
    tools::LoadSeasonsQuietly(reloaded, folder, tables.SeasonYear, 3);
    for (int field : {kInjuries, kWeather, kPsychological, kSituation})
        EXPECT_EQ(tables.Game(g.block, g.slot, field), reloaded.Game(g.block, g.slot, field)) << field;
    EXPECT_EQ(tables.Game(g.block, g.slot, 25), -2);
    EXPECT_EQ(tables.Game(g.block, g.slot, 26), 5);
}

TEST_F(OtherFactorsWindowTest, SelectionShowsOneBoxPerFactor) {
    Start();
    const ShownGame g = *form->Shown();
    QTest::mouseClick(Box(kInj, S::Away, 4), Qt::LeftButton);
    EXPECT_EQ(Pressed(kInj), "a5");
    QTest::mouseClick(Box(kInj, S::Home, 2), Qt::LeftButton);
    EXPECT_EQ(Pressed(kInj), "h3");
    EXPECT_EQ(form->Factor(kInj).value, 3);
    QTest::mouseClick(Box(kInj, S::Home, 2), Qt::LeftButton);
    EXPECT_EQ(Pressed(kInj), "");
    EXPECT_EQ(form->Factor(kInj).value, 0);
    // Moving to a box of another factor stores the first.
    QTest::mouseClick(Box(kInj, S::Away, 0), Qt::LeftButton);
    QTest::mouseClick(Box(kWea, S::Home, 1), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Stored(g).Injuries, -1);
    EXPECT_EQ(Stored(g).Weather, 0) << "stored only when the focus leaves it";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Stored(g).Weather, 2);
}

TEST_F(OtherFactorsWindowTest, RefreshShowsStoredValuesAndKeepsDamagedOnes) {
    Start();
    const ShownGame g = *form->Shown();
    GameRecord rec = Stored(g);
    rec.Weather = -2;
    rec.Injuries = 9;  // damaged
    rec.Comment = std::string(75, '\0');
    ASSERT_TRUE(WriteRecord(g.file, g.record, rec));
    form->Command1->click();
    EXPECT_EQ(Pressed(kWea), "a2");
    EXPECT_EQ(Pressed(kInj), "");
    EXPECT_EQ(form->txtComment->text(), "");

    // Passing the focus through the boxes stores what they hold, unchanged.
    Box(kInj, S::Home, 0)->setFocus();
    Settle();
    for (int k = 0; k < 3; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    }
    form->txtComment->setFocus();
    Settle();
    QTest::keyClick(form->txtComment, Qt::Key_Tab);
    Settle();
    rec = Stored(g);
    EXPECT_EQ(rec.Injuries, 9);
    EXPECT_EQ(rec.Weather, -2);
    EXPECT_EQ(rec.Comment, std::string(75, ' ')) << "a comment of NULs is stored blank";
}

TEST_F(OtherFactorsWindowTest, CommentEntryAndStore) {
    Start();
    const ShownGame g = *form->Shown();
    // A new game's comment is 75 blanks: shown whole, emptied on entry.
    EXPECT_EQ(form->txtComment->text(), QString(75, ' '));
    form->txtComment->setFocus();
    Settle();
    EXPECT_EQ(form->txtComment->text(), "");
    QTest::keyClicks(form->txtComment, "abc");
    // Another program takes the focus and gives it back: the typing stays.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason), in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->txtComment, &out);
    QApplication::sendEvent(form->txtComment, &in);
    Settle();
    EXPECT_EQ(form->txtComment->text(), "abc");
    EXPECT_EQ(Stored(g).Comment, std::string(75, ' '));
    form->txtComment->selectAll();
    QTest::keyClicks(form->txtComment, QString(80, 'x') + "yz");
    QTest::keyClick(form->txtComment, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Stored(g).Comment, std::string(75, 'x'));

    // Any other comment is selected whole on entry; typing replaces it.
    form->txtComment->setFocus();
    Settle();
    EXPECT_EQ(form->txtComment->selectedText(), QString(75, 'x'));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OtherFactorsWindowTest, CommentTakesOnlyWhatItsRecordKeeps) {
    Start();
    const ShownGame g = *form->Shown();
    form->txtComment->setFocus();
    Settle();
    // A key that types the text, as a keyboard layout with the character does.
    auto type = [&](const char* utf8) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
        QApplication::sendEvent(form->txtComment, &key);
        Settle();
    };
    auto paste = [&](const std::string& text) {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        QTest::keyClick(form->txtComment, Qt::Key_V, Qt::ControlModifier);
        Settle();
    };
    // Pasted lines become one and control bytes (NUL, escape, bell) stay
    // out, of the 75 characters the box takes.
    paste(std::string("Snow,\r\nwind\t\0\x1B\x07\xC3\xA9t\xC3\xA9 ", 21) + std::string(90, 'z'));
    for (const char* control : {"\x01", "\x1B", "\x7F"}) type(control);
    const std::string taken = std::string("Snow, wind \xC3\xA9t\xC3\xA9 ") + std::string(56, 'z');
    EXPECT_EQ(form->txtComment->text().toStdString(), taken);
    QTest::keyClick(form->txtComment, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Stored(g).Comment, taken + "    ");
    form->Command1->click();
    EXPECT_EQ(form->txtComment->text().toStdString(), taken + "    ");
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    // A character the code page lacks, typed or in a paste, is refused and
    // told; the comment stays as it was, on screen and on disk.
    form->txtComment->setFocus();
    Settle();
    QTest::keyClick(form->txtComment, Qt::Key_End);
    QTest::keyClick(form->txtComment, Qt::Key_Backspace);
    type("\xC5\x82");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, UnstorableMessage(U"\u0142", "It was not added."));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    const std::string kept = taken + "   ";  // the last of its blanks deleted
    EXPECT_EQ(form->txtComment->text().toStdString(), kept);
    form->txtComment->selectAll();
    paste("Snow \xE2\x98\x83 and \xE2\x80\xAE evil");
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, UnstorableMessage(U"\u2603\u202E", "It was not added."));
    EXPECT_EQ(form->txtComment->text().toStdString(), kept);
    form->txtComment->setSelection(0, 4);
    QTest::keyClicks(form->txtComment, "Rain");
    QTest::keyClick(form->txtComment, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(Stored(g).Comment, "Rain" + kept.substr(4) + " ");
    EXPECT_EQ(messages.shown.size(), 2u);

    // A comment an older build stored with control bytes shows whole.
    GameRecord rec = Stored(g);
    rec.Comment = std::string("QB\0out\r\nrain", 13) + std::string(62, ' ');
    ASSERT_TRUE(WriteRecord(g.file, g.record, rec));
    form->Command1->click();
    EXPECT_EQ(form->txtComment->text().toStdString(), "QBout rain" + std::string(62, ' '));
}

TEST_F(OtherFactorsWindowTest, NavigationStaysInTheWeek) {
    Start();
    const int count = tables.WeekEndRecord - tables.WeekFirstRecord;
    ASSERT_GT(count, 1);
    const int first = form->Shown()->record;
    form->cmdPrev->click();
    EXPECT_EQ(form->Shown()->record, first);
    form->cmdNext->click();
    EXPECT_EQ(form->Shown()->record, first + 1);
    form->cmdLast->click();
    EXPECT_EQ(form->Shown()->record, first + count - 1);
    form->cmdNext->click();
    EXPECT_EQ(form->Shown()->record, first + count - 1);
    EXPECT_EQ(tables.CurrentGameOffset, count - 1);
    form->cmdFirst->click();
    EXPECT_EQ(form->Shown()->record, first);

    // The season's last week runs to the file's last record.
    int records = 0;
    const int last = WeekWhere([&](const WeekRecords& w) {
        return w.Count() > 0 && CountRecords(w.file, records) && w.end == records + 1;
    });
    ChooseWeek(last);
    form->cmdLast->click();
    ASSERT_TRUE(form->Shown());
    CountRecords(form->Shown()->file, records);
    EXPECT_EQ(form->Shown()->record, records);
    EXPECT_EQ(tables.WeekEndRecord, records + 1);
}

TEST_F(OtherFactorsWindowTest, WeekChangeClampsAnOffsetBeyondTheWeek) {
    Start();
    const int big = WeekWhere([](const WeekRecords& w) { return w.Count() > 30; });
    ChooseWeek(big);
    form->cmdLast->click();
    const int offset = tables.CurrentGameOffset;
    const int small =
        WeekWhere([&](const WeekRecords& w) { return w.Count() > 0 && w.Count() <= offset && w.end > w.first; });
    ChooseWeek(small);
    WeekRecords w;
    ASSERT_TRUE(LocateWeek(tables, folder, small + 1, w));
    ASSERT_TRUE(form->Shown());
    const ShownGame g = *form->Shown();
    EXPECT_EQ(g.record, w.RecordOf(w.Count())) << "the new week's last game";
    EXPECT_EQ(g.block, small);
    EXPECT_EQ(tables.CurrentGameOffset, w.Count() - 1);

    ClickAndTab(kSit, S::Home, 0);
    EXPECT_EQ(Stored(g).Situation, 1);
    EXPECT_EQ(Stored(g).Week, w.games.back().Week);
    EXPECT_EQ(tables.Game(small, w.Count() - 1, kSituation), 1);
    EXPECT_EQ(tables.Game(small, w.Count(), kSituation), 0);
}

TEST_F(OtherFactorsWindowTest, EmptyWeekAndMissingFileShowNothingAndStoreNothing) {
    Start();
    const ShownGame g = *form->Shown();
    std::vector<GameRecord> all, rest;
    ASSERT_TRUE(ReadAllRecords(g.file, all));
    for (const GameRecord& r : all)
        if (r.Week != g.week) rest.push_back(r);
    ASSERT_TRUE(WriteAllRecords(g.file, rest));
    form->Command1->click();
    EXPECT_FALSE(form->Shown());
    EXPECT_TRUE(form->lblHome->text().isEmpty());
    EXPECT_TRUE(form->txtComment->text().isEmpty());
    EXPECT_FALSE(form->txtComment->isEnabled());
    EXPECT_FALSE(Box(kInj, S::Home, 3)->isEnabled());
    form->cmdLast->click();
    EXPECT_FALSE(form->Shown());
    EXPECT_EQ(Bytes(g.file), [&] {
        std::string b;
        WriteAllRecords(folder / "copy.kvx", rest);
        ReadWholeFile(folder / "copy.kvx", b);
        return b;
    }());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    fs::remove(g.file);
    form->Command1->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(g.file.filename().string()), std::string::npos) << messages.shown[0].text;
    EXPECT_FALSE(form->Shown());
    frame->UnloadChild(ChildId::INJURIES);
    EXPECT_FALSE(fs::exists(g.file));
}

TEST_F(OtherFactorsWindowTest, AFileThatKeepsFailingIsToldOncePerRefusedClick) {
    Start();
    const ShownGame g = *form->Shown();
    const GameRecord stored = Stored(g);
    const std::vector<int16_t> games = tables.Games;
    Box(kInj, S::Home, 1)->setFocus();
    Settle();
    fs::rename(g.file, folder / "away.kvx");
    ClickAndTab(kInj, S::Home, 1);
    // The focus passing on through boxes left as they were tells nothing more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    ASSERT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;
    EXPECT_NE(messages.shown[0].text.find(g.file.filename().string()), std::string::npos);
    EXPECT_EQ(tables.Games, games);
    EXPECT_FALSE(fs::exists(g.file));
    EXPECT_EQ(form->Factor(kInj), BoxesOfStored(stored.Injuries));
    // Each click the file refuses is told: its value is gone.
    ClickAndTab(kInj, S::Home, 2);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("were dropped"), std::string::npos) << messages.shown[1].text;
    // Once the file is back, leaving the boxes stores nothing of the refused
    // click; a new one is stored.
    fs::rename(folder / "away.kvx", g.file);
    Box(kInj, S::Home, 1)->setFocus();
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    form->Command1->click();
    EXPECT_EQ(Stored(g), stored);
    ClickAndTab(kInj, S::Home, 2);
    EXPECT_EQ(Stored(g).Injuries, 3);
    EXPECT_EQ(tables.Game(g.block, g.slot, kInjuries), 3);
    EXPECT_EQ(messages.shown.size(), 2u);
}

// A store the file refuses, a factor's or the comment's, never comes back
// with a later one: the window shows what the file holds or, where it cannot
// be read, the game as last read or stored, and the message says the refused
// values were dropped.
TEST_F(OtherFactorsWindowTest, ARefusedStoreNeverComesBackWithALaterOne) {
    Start();
    const ShownGame g = *form->Shown();
    // A home box whose click changes a factor from its stored value.
    const auto otherBox = [](int16_t stored) { return stored == 1 ? 1 : 0; };
    for (const testing::FileRefusal& r : testing::FileRefusals(g.file, false)) {
        for (const bool comment : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (comment ? ", comment" : ", factor"));
            messages.shown.clear();
            const GameRecord stored = Stored(g);
            QWidget* control = comment ? static_cast<QWidget*>(form->txtComment)
                                       : Box(kInj, S::Home, otherBox(stored.Injuries));
            control->setFocus();
            Settle();
            r.apply();
            if (comment) {
                QTest::keyClicks(form->txtComment, "refused");
                QTest::keyClick(form->txtComment, Qt::Key_Tab);
                Settle();
            } else {
                ClickAndTab(kInj, S::Home, otherBox(stored.Injuries));
            }
            r.undo();
            ASSERT_EQ(messages.shown.size(), 1u);
            const std::string& said = messages.shown[0].text;
            EXPECT_NE(said.find(g.file.filename().string()), std::string::npos) << said;
            if (r.reason) {
                EXPECT_NE(said.find(r.reason), std::string::npos) << said;
            }
            EXPECT_EQ(said.find("were dropped") != std::string::npos, r.unreadable) << said;
            EXPECT_EQ(Stored(g), stored);
            EXPECT_EQ(form->Factor(kInj), BoxesOfStored(stored.Injuries));
            EXPECT_EQ(form->txtComment->text().toStdString(), CommentShown(stored.Comment));

            // The file back, another factor is stored alone.
            const int weather = otherBox(stored.Weather);
            ClickAndTab(kWea, S::Home, weather);
            EXPECT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;
            GameRecord expected = stored;
            expected.Weather = static_cast<int16_t>(weather + 1);
            EXPECT_EQ(Stored(g), expected);
        }
    }
}

// Another Korvex on the same folder, its own tables loaded, rated the shown
// game after this window read it; then the file refuses a write. Nothing is
// put back, and the boxes show what the file holds.
TEST_F(OtherFactorsWindowTest, AFactorStoredElsewhereOrARefusedStoreShowsWhatIsStored) {
    Start();
    const ShownGame g = *form->Shown();
    SharedTables other;
    tools::LoadSeasonsQuietly(other, folder, tables.SeasonYear, 3);
    ShownGame theirs = g;
    theirs.held = Stored(g);
    ASSERT_TRUE(kvx::StoreFactor(other, theirs, OtherFactors()[kWea], 5));

    const std::vector<int16_t> games = tables.Games;
    ClickAndTab(kWea, S::Away, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(" has changed in "), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(Stored(g).Weather, 5);
    EXPECT_EQ(Pressed(kWea), "h5");
    EXPECT_EQ(tables.Games, games);
    // On what the boxes now show, the next click is stored.
    ClickAndTab(kWea, S::Away, 1);
    EXPECT_EQ(Stored(g).Weather, -2);
    EXPECT_EQ(messages.shown.size(), 1u);

    // A store the file refuses.
    const GameRecord stored = Stored(g);
    fs::permissions(g.file, fs::perms::owner_read | fs::perms::group_read);
    ClickAndTab(kInj, S::Home, 2);
    fs::permissions(g.file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("Permission denied"), std::string::npos) << messages.shown[1].text;
    EXPECT_EQ(Stored(g), stored);
    EXPECT_EQ(form->Factor(kInj), BoxesOfStored(stored.Injuries));
}

TEST_F(OtherFactorsWindowTest, ClosingStoresWhatIsStillBeingEdited) {
    Start();
    const ShownGame g = *form->Shown();
    QTest::mouseClick(Box(kPsy, S::Home, 5), Qt::LeftButton);
    form->txtComment->setFocus();
    Settle();
    QTest::keyClicks(form->txtComment, "late");
    // Focus in the comment with the Psychological click already stored.
    EXPECT_EQ(Stored(g).Psychological, 6);
    frame->UnloadChild(ChildId::INJURIES);
    Settle();
    EXPECT_EQ(Stored(g).Comment, PaddedComment("late"));

    // A box clicked and not left, then another window takes over.
    frame->ToolbarButton(2, 4)->trigger();
    Settle();
    form = dynamic_cast<INJURIES*>(frame->Child(ChildId::INJURIES));
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(Box(kWea, S::Away, 3), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Box(kWea, S::Away, 3));
    frame->SetChildFactory(ChildId::FORM2, [](Main& m) { return new FORM2(m); });
    frame->ToolbarButton(2, 2)->trigger();
    Settle();
    EXPECT_EQ(frame->Child(ChildId::INJURIES), nullptr);
    EXPECT_EQ(Stored(g).Weather, -4);
    EXPECT_EQ(tables.Game(g.block, g.slot, kWeather), -4);
}

TEST_F(OtherFactorsWindowTest, AnEditStillOpenWhenTheSeasonsReloadReachesItsOwnGameOnly) {
    // A season before the three loaded: choosing 2000 loads 1998 to 2000, so
    // each block then holds the same week of the season before.
    ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1998, 1));
    Start();
    ChooseWeek(frame->cboWeek->findText("Wk 3 of 2000"));
    const ShownGame g = *form->Shown();
    const int index = frame->cboYears->findText("2000");
    ASSERT_GE(index, 0);
    // A box clicked and not left; the other season is chosen without the
    // focus moving (a menu, the keyboard), so the refresh stores it.
    QTest::mouseClick(Box(kSit, S::Home, 3), Qt::LeftButton);
    frame->cboYears->setCurrentIndex(index);
    Settle();
    EXPECT_EQ(Stored(g).Situation, 4);
    // The block now holds week 3 of 1999: none of its games takes the factor.
    SharedTables reloaded;
    tools::LoadSeasonsQuietly(reloaded, folder, tables.SeasonYear, 3);
    ASSERT_EQ(reloaded.Games.size(), tables.Games.size());
    EXPECT_EQ(tables.Game(g.block, g.slot, kWeek), 3);
    for (size_t i = 0; i < tables.Games.size(); ++i)
        if (const size_t field = i % kFieldsPerSlot; field >= kInjuries && field <= kSituation) {
            ASSERT_EQ(tables.Games[i], reloaded.Games[i]) << i;
        }
}

// A theme paints the window from its light colour at the top to its dark
// one; the white captions must stand on the dark one to be read.
TEST_F(OtherFactorsWindowTest, CaptionsStayReadableOnAThemesGradient) {
    Start();
    frame->ApplyTheme(3);  // Black/White
    frame->UpdateBackground();
    Settle();
    const std::vector<const QWidget*> captions = {form->lblAway, form->lblHome, form->lblInjuries,
                                                  form->lblPsycological, form->lblComment};
    for (const QWidget* c : captions) ASSERT_FALSE(static_cast<const QLabel*>(c)->text().isEmpty());
    EXPECT_THAT(test::CaptionsNotOn(form->grab().toImage(), captions, ColorFromWin(frame->Theme().ThemeForeColour)),
                ::testing::IsEmpty());
}

// With a bground.bmp, the boxes wear it and their captions, the selected
// one's and the others', read on it and still tell one from the other.
TEST_F(OtherFactorsWindowTest, BoxCaptionsReadOnTheBackgroundPicture) {
    for (const QColor colour : {QColor(0, 0, 128), QColor(0, 128, 128), QColor(255, 255, 192)}) {
        fs::create_directories(folder / "images");
        QImage bmp(64, 64, QImage::Format_RGB32);
        bmp.fill(colour);
        ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "images" / "bground.bmp").string()), "BMP"));
        Start();
        ASSERT_FALSE(frame->Picture().isNull());
        QTest::mouseClick(Box(kInj, S::Home, 2), Qt::LeftButton);
        Settle();
        const QColor selected = Box(kInj, S::Home, 2)->palette().color(QPalette::ButtonText);
        const QColor clear = Box(kInj, S::Home, 3)->palette().color(QPalette::ButtonText);
        EXPECT_GE(ContrastRatio(selected, colour), 3.0) << colour.name().toStdString();
        EXPECT_GE(ContrastRatio(clear, colour), 3.0) << colour.name().toStdString();
        EXPECT_NE(selected, clear) << colour.name().toStdString();
        EXPECT_TRUE(SaveScreenshot(("other_factors_window_picture_" + colour.name().mid(1).toStdString() + ".png").c_str()));
        frame.reset();
    }
}

TEST_F(OtherFactorsWindowTest, Screenshot) {
    Start();
    QTest::mouseClick(Box(kInj, S::Home, 2), Qt::LeftButton);
    QTest::mouseClick(Box(kWea, S::Away, 4), Qt::LeftButton);
    form->txtComment->setFocus();
    QTest::keyClicks(form->txtComment, "Starting quarterback questionable");
    Settle();
    EXPECT_TRUE(SaveScreenshot("other_factors_window.png"));
}

// On each screen size: every caption whole, no control over another, the
// frame on the screen.
TEST_F(OtherFactorsWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    Settle();
    EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OverlappingSiblings(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), "other_factors_window"));
}

}  // namespace
}  // namespace kvx
