/*
 * Drives the Enter Lines window through real clicks, key presses and menu items on generated
 * seasons, then compares three places that must agree: the cells on screen, the game's record in
 * the season file and the shared tables. The fixture's helpers map a grid row to its game through
 * the hidden count column, so they still find the right game after a sort. Expected values are
 * built afresh from the file by the core functions, not taken from the window. Several tests break
 * the file, or change it from a second set of tables, between loading and saving. One plain test
 * checks number parsing alone, under two locales.
 */
#include "windows/entry/lines_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/qt/twips.h"
#include "toolkit/current_printer.h"
#include "windows/entry/entry_program_test.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "toolkit/grid_parts.h"
#include "tools/season_gen.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::PrintedText;

// The program on generated seasons, the Lines button pressed as a user does.
class LinesWindowTest : public testing::EntryProgramTest {
protected:
    void Start(int seasons = 3) {
        // The window is fetched back through its frame and cast, so a child of another type gives
        // null and stops Start at the check below.
        form = dynamic_cast<lines*>(
            StartWindow(ChildId::lines, [](Main& m) { return new lines(m); }, 1, 2, seasons));
        ASSERT_NE(form, nullptr);
    }

    // What the grid shows, a row a line, all five columns.
    static std::vector<std::string> Rows(const GridModel& g) {
        // Each cell ends in a bar so that neighbouring cells cannot run together: "7" and "5" give
        // "7|5|", while "75" and an empty cell give "75||".
        std::vector<std::string> out;
        for (int r = 1; r <= g.Rows(); ++r) {
            std::string line;
            for (int c = 1; c <= g.Columns(); ++c) line += g.CellText(r, c) + "|";
            out.push_back(line);
        }
        return out;
    }
    // The core's rows for global week `slot13`.
    std::vector<std::string> Expected(double slot13) {
        // Locates the week again and fills a separate model, so comparing this with Rows of the
        // window's grid tests the screen against the file and tables as they are now.
        WeekRecords w;
        EXPECT_TRUE(LocateWeek(tables, folder, slot13, w));
        GridModel g;
        AddLinesColumns(g, 15);
        FillLinesRows(g, tables, w, 20, false);
        return Rows(g);
    }
    // The grid counts rows and columns from 1 and Qt's model from 0, so cell (2, 1) is index (1,
    // 0). The point is in viewport coordinates, which is why ClickCell clicks the viewport and not
    // the grid.
    QPoint Cell(int row, int column) {
        return form->grid1->visualRect(form->grid1->itemModel()->index(row - 1, column - 1)).center();
    }
    // The queued Tab keystrokes run one after another.
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The window may move the selection on after a click, through queued events, so these must run
    // before a test looks at the selected cell.
    void ClickCell(int row, int column) {
        QTest::mouseClick(form->grid1->viewport(), Qt::LeftButton, {}, Cell(row, column));
        Settle();
    }
    // Sets the selection by call and not by mouse, so no click handling comes between a test and
    // the key it sends next.
    void Select(int row, int column) {
        form->grid1->setFocus();
        form->grid1->SetSelectedRow(row);
        form->grid1->SetSelectedCol(column);
    }
    // Reads the record from the file on each call, never from the window's copy. The count column
    // holds the game's number within the week, from 1, and RecordOf turns it into a record number;
    // the row itself would be wrong once the rows are sorted.
    GameRecord Stored(int row) {
        const int n = static_cast<int>(form->grid1->CellValue(row, kLinesCount).Number());
        GameRecord rec;
        EXPECT_TRUE(ReadRecord(form->Shown().file, form->Shown().RecordOf(n), rec));
        return rec;
    }
    // The in-memory counterpart of Stored. The tables count games from 0, so game 1 is at index 0.
    // Any column other than the line column gives the total.
    float TableLine(int row, int column) {
        const int n = static_cast<int>(form->grid1->CellValue(row, kLinesCount).Number());
        return column == kLinesLine ? tables.Spread(form->Shown().block, n - 1)
                                    : tables.Total(form->Shown().block, n - 1);
    }

    // The user's entry in a cell: the edit box, the text, Enter.
    void Enter(int row, int column, const char* text) {
        // F2 opens the box on the cell and setText replaces whatever it opened with. A digit key
        // would not do here, because it is put in front of the old value.
        Select(row, column);
        QTest::keyClick(form->grid1, Qt::Key_F2);
        form->txtEdit->setText(text);
        QTest::keyClick(form->txtEdit, Qt::Key_Return);
        Settle();
    }
    // Binary mode keeps the bytes as they are on disk. Comparing whole files catches a change to
    // any record, not just the one a test looks at, though not a rewrite with identical bytes.
    std::string FileBytes() {
        std::ifstream in(form->Shown().file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Borrowed, not deleted here. After UnloadChild the pointer must not be used until it is
    // fetched again from the frame.
    lines* form = nullptr;
};

TEST_F(LinesWindowTest, LinesButtonOpensTheCurrentWeekWithItsMenus) {
    Start();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Enter Lines", 40));
    // The bar itself counts only File and Week; the Help menu sits at the right end and is looked
    // up on its own below.
    ASSERT_EQ(frame->menuBar()->actions().size(), 2);
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), form->file);
    EXPECT_EQ(frame->menuBar()->actions()[1]->menu(), form->week);
    EXPECT_EQ(test::RightEndMenu(*frame), form->Hlp);
    EXPECT_EQ(form->w1[1]->text(), "Week 01");
    EXPECT_EQ(form->w1[22]->text(), "Week 22");

    // Slot 13 holds the global week number, counted from 1 across the loaded seasons and kept as a
    // float.
    const float week = tables.FormulaSettings[13];
    ASSERT_GT(form->grid1->Rows(), 0);
    EXPECT_EQ(Rows(*form->grid1), Expected(week));
    EXPECT_EQ(tables.WeekFirstRecord, form->Shown().first);
    EXPECT_EQ(tables.WeekEndRecord, form->Shown().end);
    EXPECT_FALSE(form->grid1->ColumnVisible(kLinesCount));
    // Centred in the window, as tall as its rows.
    const double tpp = TwipsPerPixel(form);
    // Left and Width are in twips, so the window's width is converted first. The tolerance is two
    // pixels in twips, for rounding in the conversions.
    EXPECT_NEAR(form->grid1->Left() + form->grid1->Width() / 2, PixelsToTwips(form->width(), form) / 2, 2 * tpp);
    const int h = form->grid1->RowHeight(1);
    EXPECT_NEAR(form->grid1->Height(),
                LinesGridHeight(form->grid1->Rows(), h, tpp, PixelsToTwips(form->height(), form)), 2 * tpp);

    // The frame's week chooser refreshes the window.
    frame->cboWeek->setCurrentIndex(frame->cboWeek->currentIndex() - 1);
    EXPECT_EQ(tables.FormulaSettings[13], week - 1);
    EXPECT_EQ(Rows(*form->grid1), Expected(week - 1));

    // The viewer is first opened at another topic, so the 40 below can only come from the Help
    // item.
    frame->ShowHelp(190);
    form->HlpTopic->trigger();
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_EQ(frame->Viewer()->Context(), 40);

    // Over a theme's background picture the rows take no colour of their own.
    EXPECT_EQ(form->grid1->CellBackColor(1, kLinesLine), kLinesOddRow);
    ASSERT_TRUE(ApplyThemeWithPicture(3));
    // Changing the week fills the rows again with the picture in place. Rows 1 and 2 are both
    // checked because odd and even rows are coloured separately; -1 means the cell has no colour
    // of its own.
    frame->cboWeek->setCurrentIndex(frame->cboWeek->currentIndex() + 1);
    ASSERT_GE(form->grid1->Rows(), 2);
    for (int row : {1, 2}) EXPECT_EQ(form->grid1->CellBackColor(row, kLinesLine), -1) << row;
}

TEST_F(LinesWindowTest, TypingEnterStoresTheValueInTheRecordAndTheTable) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 3);
    // Puts a known one-digit value on screen only. Typing 7 then gives "73" with the old 3
    // selected, and the following 5 replaces that 3, which makes "75".
    form->grid1->SetCellText(2, kLinesLine, 3.0);
    const GameRecord before = Stored(2);
    Select(2, kLinesLine);

    QTest::keyClick(form->grid1, Qt::Key_7);
    ASSERT_TRUE(form->txtEdit->isVisible());
    EXPECT_EQ(form->txtEdit->text(), "73");
    EXPECT_EQ(form->txtEdit->selectedText(), "3");
    // The cell's rectangle is in viewport coordinates but the edit box is placed in the window, so
    // the centre is mapped across before comparing. Model row 1 is grid row 2.
    const QRect cell = form->grid1->visualRect(form->grid1->itemModel()->index(1, kLinesLine - 1));
    EXPECT_NEAR(form->txtEdit->geometry().center().x(),
                form->grid1->viewport()->mapTo(form, cell.center()).x(), 2);
    QTest::keyClick(form->txtEdit, Qt::Key_5);
    EXPECT_EQ(form->txtEdit->text(), "75");
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    QApplication::processEvents();

    EXPECT_FALSE(form->txtEdit->isVisible());
    EXPECT_EQ(form->grid1->CellText(2, kLinesLine), "75");
    GameRecord after = Stored(2);
    EXPECT_EQ(after.Line, Currency::FromDouble(75));
    // Only the line was typed, so the total and comment of the same record must come through the
    // save unchanged.
    EXPECT_EQ(after.OU, before.OU);
    EXPECT_EQ(after.Comment, before.Comment);
    EXPECT_EQ(TableLine(2, kLinesLine), 75.0f);
    // On to the next cell, then past the away team to the next row's line.
    EXPECT_EQ(form->grid1->SelectedRow(), 2);
    EXPECT_EQ(form->grid1->SelectedCol(), kLinesTotal);
    QTest::keyClick(form->grid1, Qt::Key_Return);
    ASSERT_TRUE(form->txtEdit->isVisible());
    form->txtEdit->setText(" 41,5 ");
    const QLocale old;
    // The text is parsed when Enter is pressed, so the German default has to be in force only for
    // that key. It is put back at once because the default locale is shared by the whole process.
    QLocale::setDefault(QLocale(QLocale::German));
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    QLocale::setDefault(old);
    Settle();
    EXPECT_EQ(Stored(2).OU, Currency::FromDouble(41.5));
    EXPECT_EQ(TableLine(2, kLinesTotal), 41.5f);
    EXPECT_EQ(form->grid1->SelectedRow(), 3);
    EXPECT_EQ(form->grid1->SelectedCol(), kLinesLine);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LinesWindowTest, RefusedOrAbandonedEntriesChangeNothing) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 3);
    // The file as it was before any entry; every refusal below is measured against these bytes.
    const std::string page = [&] {
        std::ifstream in(form->Shown().file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    auto unchanged = [&] {
        std::ifstream in(form->Shown().file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == page;
    };
    const std::string was = form->grid1->CellText(1, kLinesLine);

    // Not a number: the message, the old value, nothing written.
    Select(1, kLinesLine);
    QTest::keyClick(form->grid1, Qt::Key_A);
    // A letter opens the box just as a digit does, in front of the old value; the refusal comes
    // only at Enter.
    EXPECT_EQ(form->txtEdit->text().toStdString(), "a" + was);
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Entered line doesn't appear to be a number");
    EXPECT_EQ(messages.shown[0].title, "Not a number");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(form->grid1->CellText(1, kLinesLine), was);
    EXPECT_FALSE(form->txtEdit->isVisible());
    EXPECT_TRUE(unchanged());

    // An empty box is refused too.
    Select(1, kLinesLine);
    QTest::keyClick(form->grid1, Qt::Key_F2);
    form->txtEdit->clear();
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(unchanged());

    // A number beyond the points a line or total may have: the next load
    // would call it damage.
    for (const char* beyond : {"1000.5", "1e10", "922337203685477"}) {
        Select(1, kLinesTotal);
        QTest::keyClick(form->grid1, Qt::Key_F2);
        form->txtEdit->setText(beyond);
        QTest::keyClick(form->txtEdit, Qt::Key_Return);
        EXPECT_EQ(messages.shown.back().text, "Entered line doesn't appear to be a number") << beyond;
        EXPECT_TRUE(unchanged()) << beyond;
    }
    // One message for the letter, one for the empty box and three for the numbers out of range
    // make five.
    EXPECT_EQ(messages.shown.size(), 5u);

    // A value left without Enter is dropped by a click elsewhere.
    Select(1, kLinesTotal);
    QTest::keyClick(form->grid1, Qt::Key_9);
    ASSERT_TRUE(form->txtEdit->isVisible());
    ClickCell(3, kLinesLine);
    EXPECT_FALSE(form->txtEdit->isVisible());
    // The typed 9 stood in front of the old total, so a kept entry would make the cell begin with
    // 9. Searching backwards from position 0 looks at the first character only.
    EXPECT_NE(form->grid1->CellText(1, kLinesTotal).rfind('9', 0), 0u);
    EXPECT_TRUE(unchanged());

    // The team columns are never edited.
    Select(1, kLinesHome);
    // Calls the handler directly, so the refusal is shown to lie in the handler itself and not in
    // how keys reach it.
    form->grid1_RequestEdit(1, kLinesHome, 13);
    EXPECT_FALSE(form->txtEdit->isVisible());
}

// Another Korvex on the same program folder, with its own tables, read the
// week before this window and stored a line since.
TEST_F(LinesWindowTest, ALineAnotherKorvexStoredIsNeverPutBack) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 2);
    const float week = tables.FormulaSettings[13];
    // A second set of tables over the same folder plays the other program. It shares the file with
    // the window but no memory, so the window cannot know of its save.
    SharedTables other;
    tools::LoadSeasonsQuietly(other, folder, tables.SeasonYear, 3);
    WeekRecords theirs;
    ASSERT_TRUE(LocateWeek(other, folder, week, theirs));
    GridModel grid;
    AddLinesColumns(grid, 15);
    FillLinesRows(grid, other, theirs, 20, false);
    // Adding 10.5 to the stored line guarantees a value that differs from the one this window
    // still shows.
    const double line = Stored(1).Line.ToDouble() + 10.5;
    grid.SetCellText(1, kLinesLine, line);
    ASSERT_TRUE(SaveLines(grid, other, theirs));

    // Here the second game's total: the first game keeps the other's line.
    Enter(2, kLinesTotal, "47.5");
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(Stored(1).Line, Currency::FromDouble(line));
    EXPECT_EQ(Stored(2).OU, Currency::FromDouble(47.5));

    // Here the first game's line, typed over the one stored meanwhile: nothing
    // is saved, the game is named, and the grid shows what the file holds.
    const std::string before = FileBytes();
    const GameRecord game = Stored(1);
    const float table = TableLine(1, kLinesLine);
    Enter(1, kLinesLine, "3");
    ASSERT_EQ(messages.shown.size(), 1u);
    // Searching backwards from position 0 is a test for "starts with": the message must open with
    // the away team, an @ and the home team.
    EXPECT_EQ(messages.shown[0].text.rfind(tables.TeamNames[static_cast<size_t>(game.AwayTeam)] + "@" +
                                               tables.TeamNames[static_cast<size_t>(game.HomeTeam)] + " has changed",
                                           0),
              0u)
        << messages.shown[0].text;
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(TableLine(1, kLinesLine), table);
    EXPECT_EQ(Rows(*form->grid1), Expected(week));
    // The other program's line is now on screen, so the next entry is judged against it and no
    // longer counts as a conflict.
    EXPECT_EQ(form->grid1->CellValue(1, kLinesLine).Number(), line);

    // On what the grid now shows, the entry goes through.
    Enter(1, kLinesLine, "3");
    EXPECT_EQ(Stored(1).Line, Currency::FromDouble(3));
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A save the file refuses leaves the grid showing what the file holds, not
// the value it refused; where the file cannot be read, what it held when last
// read or saved. Once the file is back, a save of another row writes that row
// alone: nothing of the refused save comes back with it.
TEST_F(LinesWindowTest, ARefusedSaveShowsTheStoredValuesAndNeverReturns) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 2);
    const float week = tables.FormulaSettings[13];
    const fs::path file = form->Shown().file;
    double line = 20.5;
    for (const testing::FileRefusal& r : testing::FileRefusals(file, true)) {
        messages.shown.clear();
        // Bytes, record and table value are taken before the refusal is applied, since the file
        // may be unreadable while it lasts.
        const std::string before = FileBytes();
        const GameRecord first = Stored(1);
        const float table = TableLine(1, kLinesTotal);
        r.apply();
        Enter(1, kLinesTotal, "71.5");
        // The file is restored before the checks, because FileBytes, Stored and Expected all read
        // it.
        r.undo();
        ASSERT_EQ(messages.shown.size(), 1u) << r.name;
        EXPECT_NE(messages.shown[0].text.find(file.filename().string()), std::string::npos) << messages.shown[0].text;
        // A refusal may carry no reason, and searching a string for a null pointer is undefined,
        // so this check is left out then.
        if (r.reason) {
            EXPECT_NE(messages.shown[0].text.find(r.reason), std::string::npos) << messages.shown[0].text;
        }
        // The message must say that values were dropped exactly when the file could not be read,
        // and must not say so otherwise.
        EXPECT_EQ(messages.shown[0].text.find("were dropped") != std::string::npos, r.unreadable)
            << messages.shown[0].text;
        EXPECT_EQ(FileBytes(), before) << r.name;
        EXPECT_EQ(TableLine(1, kLinesTotal), table) << r.name;
        EXPECT_EQ(Rows(*form->grid1), Expected(week)) << r.name;
        EXPECT_NE(form->grid1->CellText(1, kLinesTotal), "71.5") << r.name;

        Enter(2, kLinesLine, std::to_string(line).c_str());
        EXPECT_EQ(messages.shown.size(), 1u) << r.name << ": " << messages.shown.back().text;
        // The whole first record is compared, so a 71.5 left over from the refused save would show
        // up here.
        EXPECT_EQ(Stored(1), first) << r.name;
        EXPECT_EQ(Stored(2).Line, Currency::FromDouble(line)) << r.name;
        // The value rises each round, 20.5, then 21.5 and so on, so a round cannot pass on what
        // the round before it stored.
        line += 1;
    }
}

// A window that closes cannot show what the file holds: a save refused on
// the way out says that what was entered is lost, whatever the reason.
TEST_F(LinesWindowTest, ASaveRefusedAsTheWindowClosesSaysWhatWasNotSaved) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 1);
    const fs::path file = form->Shown().file;
    for (const testing::FileRefusal& r : testing::FileRefusals(file, false)) {
        SCOPED_TRACE(r.name);
        // Each round closes the window, so from the second round on it is opened again with the
        // same toolbar button that Start uses.
        if (!form) {
            frame->ToolbarButton(1, 2)->trigger();
            Settle();
            form = dynamic_cast<lines*>(frame->Child(ChildId::lines));
            ASSERT_NE(form, nullptr);
        }
        const std::string before = FileBytes();
        // A total on screen that the file does not hold yet.
        const double total = form->grid1->CellValue(1, kLinesTotal).Number();
        // Set on the grid without the edit box, so nothing is saved until the window unloads. The
        // choice of two values makes sure it differs from the total already there.
        form->grid1->SetCellText(1, kLinesTotal, total == 71.5 ? 72.5 : 71.5);
        messages.shown.clear();
        r.apply();
        frame->UnloadChild(ChildId::lines);
        form = nullptr;
        r.undo();
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string& text = messages.shown[0].text;
        const std::string said = " The lines and totals that " + file.string() + " refused were not saved.";
        // Guards the subtraction below: sizes are unsigned, so a text shorter than the expected
        // ending would wrap around to a huge position.
        ASSERT_GT(text.size(), said.size()) << text;
        EXPECT_EQ(text.substr(text.size() - said.size()), said) << text;
        // The first full stop followed by a blank must be the one right before the ending, so the
        // cause is a single sentence. With a cause of "No." the stop is at 2, which is the total
        // length less the ending less 1.
        EXPECT_EQ(text.find(". "), text.size() - said.size() - 1) << text;
        if (r.reason) {
            EXPECT_NE(text.find(r.reason), std::string::npos) << text;
        }
        // Read by path, because FileBytes asks the window for its file and the window is gone.
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
}

TEST_F(LinesWindowTest, TeamClicksLandOnALineCell) {
    Start();
    const int rows = form->grid1->Rows();
    ASSERT_GE(rows, 3);
    ClickCell(2, kLinesHome);
    EXPECT_EQ(form->grid1->SelectedRow(), 2);
    EXPECT_EQ(form->grid1->SelectedCol(), kLinesLine);
    // The away cell is the last stop of a row, so clicking it goes on to the line of the next row;
    // further down, the last row wraps round to row 1.
    ClickCell(2, kLinesAway);
    EXPECT_EQ(form->grid1->SelectedRow(), 3);
    EXPECT_EQ(form->grid1->SelectedCol(), kLinesLine);
    // The last row must be scrolled into view first, or its rectangle would lie outside the
    // viewport and the click would miss it.
    form->grid1->scrollToBottom();
    QApplication::processEvents();
    ClickCell(rows, kLinesAway);
    EXPECT_EQ(form->grid1->SelectedRow(), 1);
    EXPECT_EQ(form->grid1->SelectedCol(), kLinesLine);
}

TEST_F(LinesWindowTest, SortedRowsKeepTheirGames) {
    Start();
    ASSERT_GE(form->grid1->Rows(), 3);
    QHeaderView* header = form->grid1->horizontalHeader();
    // Clicks five pixels inside the total column's heading, at half its height. Header sections
    // count from 0, hence the minus 1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kLinesTotal - 1) + 5, header->height() / 2));
    // True for ascending totals; equal neighbours count as sorted, since games may share a total.
    auto sorted = [this] {
        for (int r = 2; r <= form->grid1->Rows(); ++r)
            if (form->grid1->CellValue(r - 1, kLinesTotal).Number() > form->grid1->CellValue(r, kLinesTotal).Number())
                return false;
        return true;
    };
    ASSERT_TRUE(sorted());
    // The focus coming back from a dialog does not refresh (and unsort) the rows.
    QDialog dialog(frame.get());
    // The timer is set before exec, which blocks in its own event loop until the dialog is
    // accepted.
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    dialog.exec();
    QApplication::processEvents();
    ASSERT_TRUE(sorted());
    Select(1, kLinesLine);
    QTest::keyClick(form->grid1, Qt::Key_F2);
    form->txtEdit->setText("-13.5");
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    const GameRecord rec = Stored(1);
    EXPECT_EQ(rec.Line, Currency::FromDouble(-13.5));
    // The home team's text is rebuilt from the record the count column leads to, which proves that
    // the sorted row and the record written are the same game.
    EXPECT_EQ(form->grid1->CellText(1, kLinesHome),
              tables.TeamNames[rec.HomeTeam] + " (" + tables.TeamConference[rec.HomeTeam] + ")");
    EXPECT_EQ(TableLine(1, kLinesLine), -13.5f);
}

TEST_F(LinesWindowTest, WeekMenuTakesGlobalWeeksAndOnlyLoadedOnes) {
    Start(2);
    const int loaded = frame->cboWeek->count();
    ASSERT_GT(loaded, 5);
    for (int i = 1; i <= 22; ++i) EXPECT_EQ(form->w1[i]->isEnabled(), i <= loaded) << i;
    const int chooser = frame->cboWeek->currentIndex();

    form->w1[5]->trigger();
    EXPECT_EQ(tables.FormulaSettings[13], 5.0f);
    // The menu moves slot 13 but leaves the chooser where it was, so the chooser's current text
    // does not name the week on screen.
    EXPECT_EQ(frame->cboWeek->currentIndex(), chooser);
    EXPECT_EQ(form->Shown().file.filename(), "2000.kvx");  // the older season
    // Blocks count from 0, so global week 5 is block 4.
    EXPECT_EQ(form->Shown().block, 4);
    EXPECT_EQ(Rows(*form->grid1), Expected(5));

    // Export names the shown week and opens the page.
    form->Export->trigger();
    ASSERT_EQ(opened.size(), 1u);
    const fs::path page = folder / "KorvexLines.htm";
    EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), page);
    std::stringstream html;
    html << std::ifstream(page).rdbuf();
    // The title must come from the shown week: item 4 is week 5, whereas the chooser still stands
    // on another item.
    EXPECT_NE(html.str().find("Korvex Lines for " + frame->cboWeek->itemText(4).toStdString()), std::string::npos);
    EXPECT_NE(html.str().find("These Statistics are being brought to you by: <a href="), std::string::npos);
    EXPECT_NE(html.str().find(form->grid1->CellText(1, kLinesHome)), std::string::npos);

    // Saves go to the week on screen even when slot 13 has moved on.
    tables.FormulaSettings[13] = 1;
    Select(1, kLinesLine);
    QTest::keyClick(form->grid1, Qt::Key_F2);
    form->txtEdit->setText("2.5");
    QTest::keyClick(form->txtEdit, Qt::Key_Return);
    EXPECT_EQ(Stored(1).Line, Currency::FromDouble(2.5));
    EXPECT_EQ(TableLine(1, kLinesLine), 2.5f);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LinesWindowTest, OneSeasonLeavesTheLaterWeekItemsDisabled) {
    Start(1);
    const int loaded = frame->cboWeek->count();
    // Also keeps the index loaded + 1 below within the menu array, whose last item is 22.
    ASSERT_LT(loaded, 22);
    EXPECT_TRUE(form->w1[loaded]->isEnabled());
    EXPECT_FALSE(form->w1[loaded + 1]->isEnabled());
    EXPECT_FALSE(form->w1[21]->isEnabled());
}

TEST_F(LinesWindowTest, MissingSeasonFileIsNamedOnceAndNotCreated) {
    Start();
    // A copy, because the refresh below replaces what Shown refers to.
    const fs::path file = form->Shown().file;
    fs::remove(file);
    form->Command1->click();
    EXPECT_EQ(form->grid1->Rows(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(file.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
    // With no rows the grid keeps a height of 380 twips, give or take one pixel.
    EXPECT_NEAR(form->grid1->Height(), 380, TwipsPerPixel(form));
    frame->UnloadChild(ChildId::lines);  // the unload save writes nothing
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(LinesWindowTest, PrintAndHtmlPrintCarryTheWeekTitle) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    Start();
    const fs::path pdf = folder / "out.pdf";
    // The printer is shared by the whole program, so the print goes to a PDF file the test can
    // read, and the file name is cleared again at the end.
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    int dialogs = 0;
    // Counts each call and answers true, which accepts the dialog without showing one; the count
    // of 2 below shows that both menu items asked.
    form->printDialog = [&dialogs] { return ++dialogs, true; };
    const std::string title = "Korvex Lines for " + frame->cboWeek->currentText().toStdString();
    form->Print->trigger();
    std::string text = PrintedText(pdf);
    EXPECT_NE(text.find(title), std::string::npos) << text;
    EXPECT_NE(text.find(form->grid1->CellText(1, kLinesHome)), std::string::npos) << text;
    // Without this, the second check could read the first print's page if HTML Print wrote
    // nothing.
    fs::remove(pdf);
    form->HTMLP->trigger();
    text = PrintedText(pdf);
    EXPECT_NE(text.find(title), std::string::npos) << text;
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(messages.shown.empty());
    CurrentPrinter().setOutputFileName(QString());
}

TEST(LinesEntryLocale, DecimalSeparatorOfTheUserLocale) {
    struct Case {
        const char* text;
        // The value expected under the US and the German locale, with empty meaning refused. "7,5"
        // is refused in the US but is 7.5 in German, and "1,000" is 1 in German, while a point is
        // read as a decimal point under both.
        std::optional<double> dot, comma;
    };
    const QLocale old;
    for (Case c : {Case{"7.5", 7.5, 7.5}, Case{"-3.5", -3.5, -3.5}, Case{" 45 ", 45, 45}, Case{"7,5", {}, 7.5},
                   Case{"1,000", {}, 1}, Case{"", {}, {}}, Case{"abc", {}, {}}, Case{"12abc", {}, {}},
                   Case{"1e300", {}, {}}}) {
        for (const auto& [locale, want] : {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), c.dot},
                                           std::pair{QLocale(QLocale::German, QLocale::Germany), c.comma}}) {
            // EntryValue takes no locale and goes by the default, so each case is run by switching
            // the default.
            QLocale::setDefault(locale);
            const std::optional<Currency> got = lines::EntryValue(c.text);
            ASSERT_EQ(got.has_value(), want.has_value()) << c.text << " in " << locale.name().toStdString();
            if (got) {
                EXPECT_EQ(*got, Currency::FromDouble(*want)) << c.text;
            }
        }
    }
    QLocale::setDefault(old);
}

TEST_F(LinesWindowTest, Screenshot) {
    Start();
    Select(2, kLinesTotal);
    // A digit key leaves the edit box open over the total cell, so the picture shows the window in
    // the middle of an entry.
    QTest::keyClick(form->grid1, Qt::Key_4);
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot("enter_lines_window.png"));
}

// On each screen size: every caption whole, no control over another, the
// frame on the screen.
TEST_F(LinesWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    // Lets pending layout and resize events run, so the checks measure the controls where they
    // finally stand.
    QApplication::processEvents();
    EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OverlappingSiblings(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), "enter_lines_window"));
}

}  // namespace
}  // namespace kvx
