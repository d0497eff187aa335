/*
 * Drives the grid through a real window and checks what the user would see or cause: model
 * answers, painted pixels, clicks, keys and signals. Most tests start from the same small table
 * and then change it through the grid's own calls. Expectations mix two numberings: the grid's
 * calls and signals count rows and columns from 1, while Qt's indexes, header sections and hidden
 * flags count from 0. Colours given to the grid have red in the low byte, whereas QColor takes red
 * first.
 */
#include "toolkit/grid.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <unistd.h>

#include "platform/address_space_bound_test.h"
#include "platform/qt/hostile_pictures_test.h"
#include "platform/qt/twips.h"
#include "toolkit/grid_parts.h"

namespace kvx {
namespace {

// A predictions-like grid: teams, two "0.0" number columns, a hidden pool column.
void Fill(Grid& g, int rows) {
    g.SetRedraw(false);
    g.Clear(true);
    g.AddColumn("1", "Away Team", 0, -1, 120);
    g.AddColumn("2", "Pts", 0, -1, 40, true, "0.0");
    g.AddColumn("3", "Line", 2, -1, 40);
    g.AddColumn("9", "Pool", 0, -1, -1, false);
    for (int r = 1; r <= rows; ++r) {
        g.AddRow(true, 22);
        // Odd rows get 0xFFFFC0, which is red C0, green FF, blue FF; the text colour 0xFF is pure
        // red.
        g.CellDetails(r, 1, "Team " + std::to_string(r), kGridSingleLineEllipsis, -1, r % 2 ? 0xFFFFC0 : 0xFFFFFF, 0xFF);
        g.CellDetails(r, 2, static_cast<float>(r) * 1.25f, kGridSingleLineEllipsis);
        g.CellDetails(r, 3, -r * 0.5, kGridAlignCentre);
        // Gives 2, 4, 1, 3, 0 and then repeats, so with more than five rows a sort on this column
        // has ties for a second key to settle.
        g.CellDetails(r, 4, (r * 7) % 5);
    }
    g.SetRedraw(true);
}

class GridViewTest : public ::testing::Test {
 protected:
    void SetUp() override {
        window.resize(800, 600);
        // At 96 dots per inch a pixel is 15 twips, so this is 400 by 200 pixels, 100 from the
        // left: room for the three visible columns, 200 pixels together.
        grid.SetWidth(6000);
        grid.SetHeight(3000);
        grid.SetLeft(1500);
        window.show();
        // Clicks, grabs and paint counts need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Takes the grid's numbers from 1 and gives a point in viewport coordinates. The cell must be
    // visible, since a hidden one has no rectangle.
    QPoint CellCentre(int row, int column) {
        return grid.visualRect(grid.itemModel()->index(row - 1, column - 1)).center();
    }
    // The window has to stay declared before the grid. Members are destroyed in reverse order, so
    // the grid leaves its parent first; the other way round the window would delete a child that
    // was not allocated with new.
    QWidget window;
    Grid grid{&window};
};

TEST_F(GridViewTest, ItemModelStaysConsistentThroughFillSortClearAndRemove) {
    // Attached before the first fill, so it checks the model's signals and counts through every
    // step below and aborts at the first inconsistency.
    QAbstractItemModelTester tester(grid.itemModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Fill(grid, 12);
    grid.setCurrentIndex(grid.itemModel()->index(2, 1));  // row 3, "Team 3"
    // With column 4 as the first key and the text settling ties, Team 3 (value 1) comes after
    // eight rows with values 4, 3 and 2, and so moves from row 3 to row 9.
    grid.SortObject().Add(4, kSortDescending, kSortNumeric);
    grid.SortObject().Add(1, kSortAscending, kSortText);
    grid.Sort();
    // The selection went with its row.
    EXPECT_EQ(grid.CellText(grid.SelectedRow(), 1), "Team 3");
    grid.RemoveRow(1);
    // Writing one row past the end adds that row: 12 - 1 + 1 gives 12 again.
    grid.CellDetails(grid.Rows() + 1, 1, "Grown");
    EXPECT_EQ(grid.itemModel()->rowCount(), 12);
    // Without an argument the rows go and the four columns stay.
    grid.Clear();
    EXPECT_EQ(grid.itemModel()->rowCount(), 0);
    EXPECT_EQ(grid.itemModel()->columnCount(), 4);
    Fill(grid, 3);
    EXPECT_EQ(grid.itemModel()->rowCount(), 3);
}

TEST_F(GridViewTest, ShowsFormatsColoursAlignmentAndHiddenColumns) {
    Fill(grid, 3);
    const QAbstractItemModel* m = grid.itemModel();
    EXPECT_EQ(m->index(1, 1).data().toString(), "2.5");  // 2.5 through "0.0"
    // 1.25 is exact in binary, so this is a true tie; rounding half to even would show 1.2.
    EXPECT_EQ(m->index(0, 1).data().toString(), "1.3");  // 1.25 rounds away from zero
    EXPECT_EQ(m->index(0, 2).data().toString(), "-0.5");
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xC0, 0xFF, 0xFF));
    EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xFF, 0, 0));
    EXPECT_FALSE(m->index(0, 1).data(Qt::BackgroundRole).isValid());
    // The model adds vertical centring to the answer, so only the horizontal part is compared.
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Pts");
    // Index 3 is the grid's column 4, which Fill() adds as not visible.
    EXPECT_TRUE(grid.isColumnHidden(3));
    EXPECT_EQ(grid.columnWidth(0), 120);
    EXPECT_EQ(grid.rowHeight(0), 22);
    grid.SetRowVisible(2, false);
    EXPECT_TRUE(grid.isRowHidden(1));
    grid.SetColumnVisible(4, true);
    EXPECT_FALSE(grid.isColumnHidden(3));
    // Showing another column must not change the width the window set.
    EXPECT_EQ(grid.width(), TwipsToPixels(6000, &grid));
}

TEST_F(GridViewTest, HeaderClickAndCellClickReportTheirNumbers) {
    Fill(grid, 3);
    QSignalSpy columnClicks(&grid, &Grid::ColumnClick);
    QSignalSpy cellClicks(&grid, &Grid::CellClick);
    QHeaderView* header = grid.horizontalHeader();
    // Five pixels into the third section, which the signal reports as column 3.
    const QPoint onLine(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onLine);
    ASSERT_EQ(columnClicks.count(), 1);
    EXPECT_EQ(columnClicks[0][0].toInt(), 3);
    EXPECT_EQ(cellClicks.count(), 0);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    ASSERT_EQ(cellClicks.count(), 1);
    EXPECT_EQ(cellClicks[0][0].toInt(), 2);
    EXPECT_EQ(cellClicks[0][1].toInt(), 1);
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_EQ(grid.SelectedCol(), 1);
}

TEST_F(GridViewTest, DraggedColumnsReportTheirDisplayOrder) {
    Fill(grid, 2);
    // moveSection() takes display positions. The columns now stand as 3, 1, 2, 4, so column 3
    // reports place 1, column 1 place 2 and column 2 place 3.
    grid.horizontalHeader()->moveSection(2, 0);  // the user drags "Line" to the front
    EXPECT_EQ(grid.ColumnOrder(3), 1);
    EXPECT_EQ(grid.ColumnOrder(1), 2);
    EXPECT_EQ(grid.ColumnOrder(2), 3);
    // Putting column 1 back in front pushes column 3 to the second place, which is visual index 1.
    grid.SetColumnOrder(1, 1);
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(0), 0);
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(2), 1);
}

TEST_F(GridViewTest, EditRequestsCarryTheKeyCodeAndCancelLeavesEditMode) {
    Fill(grid, 3);
    QSignalSpy requests(&grid, &Grid::RequestEdit);
    QSignalSpy cancels(&grid, &Grid::EditCancelled);
    grid.setFocus();
    // Both setters are needed, as a request carries the current cell.
    grid.SetSelectedRow(2);
    grid.SetSelectedCol(3);

    QTest::keyClick(&grid, Qt::Key_7);  // not editable yet: nothing asked
    EXPECT_EQ(requests.count(), 0);

    grid.SetEditable(true);
    QTest::keyClick(&grid, Qt::Key_7);
    ASSERT_EQ(requests.count(), 1);
    // 55 is the character code of the digit 7.
    EXPECT_EQ(requests[0], (QList<QVariant>{2, 3, 55}));
    EXPECT_TRUE(grid.InEditMode());
    // The quiet way out: edit mode ends and no cancel is reported, unlike Escape below.
    grid.EndEdit();
    EXPECT_FALSE(grid.InEditMode());
    EXPECT_EQ(cancels.count(), 0);

    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests[1][2].toInt(), 13);
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_FALSE(grid.InEditMode());

    // Tab moves along the row past the hidden column and wraps within the row;
    // only the user's moves are reported.
    QSignalSpy moves(&grid, &Grid::SelectionChange);
    QTest::keyClick(&grid, Qt::Key_Tab);
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_EQ(grid.SelectedCol(), 1);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0], (QList<QVariant>{2, 1}));
    // Going back from column 1 wraps to the last visible column, 3, not to the hidden 4.
    QTest::keyClick(&grid, Qt::Key_Backtab);
    EXPECT_EQ(grid.SelectedCol(), 3);
    // Moved by code, so the count stays at the two key presses.
    grid.SetSelectedRow(3);
    EXPECT_EQ(moves.count(), 2);

    const GridCellBoundary box = grid.CellBoundary(2, 3);
    // One twip of tolerance allows for rounding in the conversion from pixels.
    EXPECT_NEAR(box.Width, PixelsToTwips(40, &grid), 1);
    EXPECT_NEAR(box.Height, PixelsToTwips(22, &grid), 1);
    // Columns 1 and 2 take 120 + 40 = 160 pixels before this cell. The box is in the parent's
    // coordinates, so the grid's own offset adds to that.
    EXPECT_GT(box.Left, PixelsToTwips(160, &grid) - 1);
}

TEST_F(GridViewTest, CellsShowTheirTextAsWrittenOnOneLine) {
    // Black on white gives the brightness test below a clear threshold.
    grid.SetBackColor(0xFFFFFF);
    grid.SetForeColor(0x000000);
    grid.AddColumn("1", "Time", 0, -1, 150);
    grid.CellDetails(1, 1, "12:34", kGridSingleLineEllipsis);
    grid.CellDetails(2, 1, "   12:34", kGridSingleLineEllipsis);  // blanks stay blanks
    grid.CellDetails(3, 1, "12:34\r\nx", kGridSingleLineEllipsis);
    const QImage shot = grid.viewport()->grab().toImage();
    // Returns the x of the leftmost dark pixel in column 1 of the row, or -1 when the cell has
    // none. The rectangle is trimmed so that lines along the cell's edge are not taken for text.
    auto firstInk = [&](int row) {
        const QRect cell = grid.visualRect(grid.itemModel()->index(row - 1, 0)).adjusted(1, 1, -2, -2);
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (qGray(shot.pixel(x, y)) < 128) return x;
        return -1;
    };
    const int plain = firstInk(1);
    ASSERT_GE(plain, 0);
    // The indent must be as wide as three blanks in the grid's font, less a pixel for rounding.
    EXPECT_GE(firstInk(2) - plain, QFontMetrics(grid.font()).horizontalAdvance("   ") - 1);
    EXPECT_EQ(firstInk(3), plain);  // one line: the text after the line break follows on it
}

// Uses no fixture, because that one shows its window at once. Until the parent is shown, Qt's
// isVisible() is false for the grid too, while Visible() asks only whether the grid itself was
// hidden.
TEST(GridWindow, VisibleIsTheGridsOwnSettingBeforeItsWindowShows) {
    QWidget window;
    Grid grid(&window);
    EXPECT_TRUE(grid.Visible());
    grid.SetVisible(false);
    EXPECT_FALSE(grid.Visible());
    grid.SetVisible(true);
    EXPECT_TRUE(grid.Visible());
    window.show();
    EXPECT_TRUE(grid.isVisible());
}

TEST_F(GridViewTest, RedrawOffPaintsNothingUntilSwitchedOn) {
    Fill(grid, 3);
    // Lets paints still waiting from the fill arrive before counting starts.
    QTest::qWait(50);
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        explicit Counter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*paints;
            // Passes the event on, so the grid paints as usual.
            return false;
        }
    } counter(&paints);
    // A table view paints its cells on the viewport, so the paint events arrive there and not at
    // the grid.
    grid.viewport()->installEventFilter(&counter);

    grid.SetRedraw(false);
    // Rows 4 to 50 do not exist yet, so this covers growing as well as changing cells.
    for (int r = 1; r <= 50; ++r) grid.CellDetails(r, 1, "Row " + std::to_string(r));
    // Even a repaint asked for directly has to wait while redraw is off.
    grid.viewport()->update();
    QTest::qWait(50);
    EXPECT_EQ(paints, 0);

    grid.SetRedraw(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 5000));
    EXPECT_EQ(grid.itemModel()->index(49, 0).data().toString(), "Row 50");
}

TEST_F(GridViewTest, BackgroundPictureShowsOnlyUnderCellsWithoutColour) {
    Fill(grid, 2);
    grid.SetColumnVisible(4, false);
    grid.CellDetails(1, 2, 5, kGridSingleLineEllipsis, -1, -1);
    // The empty value leaves no text over the pixel sampled below.
    grid.CellDetails(1, 3, GridValue(), kGridSingleLineEllipsis, -1, 0x00FF00);
    QPixmap picture(16, 16);
    picture.fill(QColor(0, 0, 255));
    grid.SetBackgroundPicture(picture);
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect withoutColour = grid.visualRect(grid.itemModel()->index(0, 1));
    const QRect withColour = grid.visualRect(grid.itemModel()->index(0, 2));
    // The sample lies near the top right corner, clear of the short text at the left.
    EXPECT_EQ(shot.pixelColor(withoutColour.topLeft() + QPoint(withoutColour.width() - 3, 2)), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(withColour.topLeft() + QPoint(withColour.width() - 3, 2)), QColor(0, 255, 0));

    // Without a picture, the delegate fills a cell that has no colour with the grid's back colour.
    grid.SetBackgroundPicture(QPixmap());
    grid.SetBackColor(0xFFFFFF);
    const QImage plain = grid.viewport()->grab().toImage();
    EXPECT_EQ(plain.pixelColor(withoutColour.topLeft() + QPoint(withoutColour.width() - 3, 2)), QColor(255, 255, 255));
}


// The theme picture a window's grid wears: an SVG under the theme picture's
// name, naming a pipe or a device, is a missing picture (the one in force
// stays); the theme's own GIF shows.
TEST_F(GridViewTest, BackgroundPictureFromDiskIsReadOnlyAsOneOfOurPictures) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart; remove_all() clears what an earlier run
    // with the same id left.
    const fs::path dir = fs::temp_directory_path() / ("kvx_grid_pictures_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    testing::WriteHostilePictures(dir);
    testing::WriteFile(dir / "Korvex.gif", testing::PictureBytes("GIF"));
    Fill(grid, 2);
    {
        testing::PipeWatchdog watchdog(dir / "pipe");
        for (const char* name : {"pipe.svg", "zero.svg"}) {
            testing::AddressSpaceBound bound;
            // The SVG takes a .gif name, so the refusal cannot come from the file's ending.
            fs::copy_file(dir / name, dir / "2.gif", fs::copy_options::overwrite_existing);
            EXPECT_FALSE(grid.LoadBackgroundPicture(QString::fromStdString((dir / "2.gif").string()))) << name;
            EXPECT_TRUE(grid.BackgroundPicture().isNull()) << name;
        }
        EXPECT_FALSE(watchdog.Opened()) << "the grid's picture made the reader open the pipe";
    }
    ASSERT_TRUE(grid.LoadBackgroundPicture(QString::fromStdString((dir / "Korvex.gif").string())));
    EXPECT_EQ(grid.BackgroundPicture().size(), QSize(2, 2));
    EXPECT_FALSE(grid.LoadBackgroundPicture(QString::fromStdString((dir / "pipe.svg").string())));
    // The size is still that of the GIF, so the failed load left the picture in force alone.
    EXPECT_EQ(grid.BackgroundPicture().size(), QSize(2, 2));
    const QRect cell = grid.visualRect(grid.itemModel()->index(0, 1));
    // The sampled pixel lies well beyond the picture's 2 by 2 pixels, so it is red only if the
    // picture is made to cover the cells.
    EXPECT_EQ(grid.viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(cell.width() - 3, 2)),
              QColor(255, 0, 0));
    fs::remove_all(dir);
}

TEST_F(GridViewTest, FixedWidthColumnsResistResizingAndColumnsOutOfTheSelectionStayUnmarked) {
    grid.Clear(true);
    grid.AddColumn("1", "Teams", 0, -1, 120);                           // defaults: resizable, selected
    grid.AddColumn("2", "OPR", 0, -1, 60, true, "0.0", true, false);  // fixed, not selected
    grid.AddRow(true, 22);
    grid.CellDetails(1, 1, "A", kGridSingleLineEllipsis, -1, 0xFFFFFF);
    grid.CellDetails(1, 2, 1.5f, kGridSingleLineEllipsis, -1, 0xFFFFFF);
    EXPECT_FALSE(grid.ColumnFixedWidth(1));
    EXPECT_TRUE(grid.ColumnIncludeInSelect(1));
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);

    const QRect in = grid.visualRect(grid.itemModel()->index(0, 0));
    const QRect out = grid.visualRect(grid.itemModel()->index(0, 1));
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    // Selects one cell of the first row, column from 1, and returns the repainted viewport. It
    // goes through the selection model, which leaves the current cell where it is.
    auto select = [&](int column) {
        grid.selectionModel()->select(grid.itemModel()->index(0, column - 1), QItemSelectionModel::ClearAndSelect);
        return grid.viewport()->grab().toImage();
    };
    EXPECT_EQ(select(1).pixelColor(in.topLeft() + QPoint(in.width() - 3, 2)), highlight);
    const QImage shot = select(2);
    // The cell is selected here, yet keeps its own white because its column is out of the
    // selection.
    EXPECT_EQ(shot.pixelColor(out.topLeft() + QPoint(out.width() - 3, 2)), QColor(255, 255, 255));
}

}  // namespace
}  // namespace kvx
