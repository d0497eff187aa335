/*
 * Shows the cells of the grid's model part in a Qt table and keeps the two in step, counting rows
 * and columns from 1 on the grid's side and from 0 on Qt's. Model changes arrive as paired Will
 * and Did notices around each insert, removal or reorder, after which the Apply methods copy
 * sizes, order and visibility to the headers. What the user drags or a layout resizes goes the
 * other way, and syncing_ stops either direction from echoing back. Editing is left to the window:
 * RequestEdit asks for a box over a cell, EditCancelled says it must go.
 */
#include "toolkit/grid.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/qt/colours.h"
#include "platform/qt/pictures.h"
#include "platform/qt/twips.h"
#include "toolkit/grid_parts.h"

namespace kvx {

Grid::Grid(QWidget* parent) : QTableView(parent) {
    itemModel_ = new GridItemModel(*this, this);
    delegate_ = new GridDelegate(*this);
    setModel(itemModel_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);

    verticalHeader()->setVisible(false);
    // Qt's default minimum comes from the style and font and would stretch a lower row; with 1 the
    // model's height is taken as it is.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight());
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Past the last column the header row is left unpainted, like the cells'
    // room below it, so it shows the window's own background in any theme
    // instead of the colour it inherited when it was first painted.
    QPalette headerPalette = header->palette();
    headerPalette.setBrush(QPalette::Window, Qt::transparent);
    header->setPalette(headerPalette);
    header->viewport()->setAutoFillBackground(false);
    // A header click is the window's column-click event, not a column selection.
    header->disconnect(SIGNAL(sectionPressed(int)), this);
    header->disconnect(SIGNAL(sectionEntered(int)), this);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) { emit ColumnClick(logical + 1); });
    // A user's drag is written to the model in 1-based positions: logical 0 dropped at visual 2
    // becomes SetColumnOrder(1, 3). Moves made by ApplyColumnOrder arrive here too, and syncing_
    // turns them away.
    connect(header, &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
        if (syncing_) return;
        syncing_ = true;
        SetColumnOrder(logical + 1, newVisual + 1);
        syncing_ = false;
    });
    // Qt also reports a size of 0 when a section is hidden. ApplyColumn hides columns with
    // syncing_ set, so that 0 never replaces the stored width, which is needed when the column is
    // shown again.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (syncing_ || logical >= Columns() || ColumnWidth(logical + 1) == size) return;
        syncing_ = true;
        SetColumnWidth(logical + 1, size);
        syncing_ = false;
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit CellClick(index.row() + 1, index.column() + 1); });
    ApplyLook();
}

Grid::~Grid() {
    // The view must stop reading the cells before the model part goes.
    setModel(nullptr);
    // Deleted while the grid it refers to is still whole; Qt's own clean-up of children would run
    // only after the Grid part has been destroyed.
    delete itemModel_;
}

// --- window properties ---

double Grid::Left() const { return PixelsToTwips(x(), this); }
// The position lives only in the widget's whole pixels, so Left can read back slightly different
// from what was set. Width differs: the model keeps it in twips.
void Grid::SetLeft(double twips) { move(TwipsToPixels(twips, this), y()); }
double Grid::Top() const { return PixelsToTwips(y(), this); }
void Grid::SetTop(double twips) { move(x(), TwipsToPixels(twips, this)); }
double Grid::Height() const { return PixelsToTwips(height(), this); }
void Grid::SetHeight(double twips) { resize(width(), TwipsToPixels(twips, this)); }

void Grid::SetBackgroundPicture(const QPixmap& picture) {
    picture_ = picture;
    ApplyLook();
}

bool Grid::LoadBackgroundPicture(const QString& path) {
    const QImage picture = ReadPictureFile(QFile::encodeName(path).toStdString());
    // A file that cannot be read leaves the picture already shown in place.
    if (picture.isNull()) return false;
    SetBackgroundPicture(QPixmap::fromImage(picture));
    return true;
}

// --- selection and editing ---

void Grid::CancelEdit() {
    if (!editing_) return;
    // Cleared before the signal, so a handler that leads back here finds nothing to cancel and
    // each edit is cancelled at most once.
    editing_ = false;
    emit EditCancelled();
}

int Grid::SelectedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void Grid::SetSelectedRow(int row) {
    if (row < 1 || row > Rows()) throw std::out_of_range("Grid: row " + std::to_string(row) + " does not exist");
    // With no current cell the selection starts in column 1. Like SetSelectedCol, this raises no
    // SelectionChange.
    const int column = std::max(SelectedCol(), 1);
    MoveCurrent(row, column, false);
}

int Grid::SelectedCol() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 0;
}

void Grid::SetSelectedCol(int column) {
    if (column < 1 || column > Columns())
        throw std::out_of_range("Grid: column " + std::to_string(column) + " does not exist");
    const int row = std::max(SelectedRow(), 1);
    // In a grid without rows a valid column is accepted but not remembered, since there is no cell
    // to make current.
    if (row > Rows()) return;
    MoveCurrent(row, column, false);
}

void Grid::MoveCurrent(int row, int column, bool raiseEvent) {
    // setCurrentIndex calls currentChanged before it returns, so quiet_ need only hold during that
    // call. The old value is put back because calls can nest: a SelectionChange handler may set
    // the row quietly while an outer, audible move is still running.
    const bool was = quiet_;
    quiet_ = !raiseEvent;
    setCurrentIndex(itemModel_->index(row - 1, column - 1));
    quiet_ = was;
}

void Grid::TabAlongRow(bool forward) {
    const QModelIndex current = currentIndex();
    const QHeaderView* header = horizontalHeader();
    const int count = Columns();
    // Steps through the columns as they stand on screen, not as they are numbered, because the
    // user can drag them. The caller must have checked that there is a current cell.
    int visual = header->visualIndex(current.column());
    for (int step = 0; step < count; ++step) {
        // Adding count - 1 is a step back that never goes negative: with 4 columns, visual 0 goes
        // back to (0 + 3) % 4 = 3. The last of the count steps lands on the starting column, so a
        // row with one visible column stays put and one with none does nothing.
        visual = (visual + (forward ? 1 : count - 1)) % count;
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            MoveCurrent(current.row() + 1, logical + 1, true);
            return;
        }
    }
}

GridCellBoundary Grid::CellBoundary(int row, int column) const {
    CellValue(row, column);  // refuses a cell that does not exist
    // The whole cell, its grid line included, so the window's box covers it.
    const QRect cell(columnViewportPosition(column - 1), rowViewportPosition(row - 1), columnWidth(column - 1),
                     rowHeight(row - 1));
    // The viewport lies inside the frame and below the header, so its offset is added first, then
    // the grid's own position. The result is in the parent's coordinates, where a box placed
    // beside the grid needs it; a grid without a parent gives its own coordinates.
    QPoint topLeft = viewport()->mapTo(this, cell.topLeft());
    if (parentWidget()) topLeft = mapToParent(topLeft);
    return {PixelsToTwips(topLeft.x(), this), PixelsToTwips(topLeft.y(), this), PixelsToTwips(cell.width(), this),
            PixelsToTwips(cell.height(), this)};
}

void Grid::BeginEdit(const QModelIndex& index, int keyCode) {
    // Set before the signal, so a CancelEdit reached from inside the handler, through scrolling
    // for instance, already ends this edit. The key code is 13 for Enter, 0 for F2 or a double
    // click, and otherwise the character typed, such as 65 for "A", so the box can start with it.
    editing_ = true;
    emit RequestEdit(index.row() + 1, index.column() + 1, keyCode);
}

void Grid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Escape is taken only during an edit; otherwise it goes on to Qt's own handling. The Tab test
    // stands before the editable_ test, so Tab moves along the row in a read-only grid too.
    if (editing_ && event->key() == Qt::Key_Escape) {
        CancelEdit();
        return;
    }
    if (current.isValid() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        // Tab stays in the row; the windows decide when to go on to the next one.
        TabAlongRow(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (editable_ && current.isValid()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            BeginEdit(current, 13);
            return;
        }
        if (event->key() == Qt::Key_F2) {
            BeginEdit(current, 0);
            return;
        }
        const QString text = event->text();
        // A space counts as printable and starts an edit with code 32. Ctrl and Alt combinations
        // are left to Qt as shortcuts, and so is a character that takes two UTF-16 units, whose
        // text has size 2.
        if (text.size() == 1 && text[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            BeginEdit(current, text[0].unicode());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void Grid::mousePressEvent(QMouseEvent* event) {
    // Comes before Qt moves the current cell, so the window hears EditCancelled ahead of any
    // SelectionChange from the same click.
    CancelEdit();
    QTableView::mousePressEvent(event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    // DblClick goes out before RequestEdit. A double click beyond the cells raises neither.
    emit DblClick(index.row() + 1, index.column() + 1);
    if (editable_) BeginEdit(index, 0);
}

void Grid::scrollContentsBy(int dx, int dy) {
    // The window's edit box would no longer sit over its cell.
    CancelEdit();
    QTableView::scrollContentsBy(dx, dy);
}

void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Losing the current cell, as when the last row goes, raises no event; the window then finds
    // SelectedRow at 0.
    if (current.isValid() && !quiet_) emit SelectionChange(current.row() + 1, current.column() + 1);
}

void Grid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!picture_.isNull()) {
        // Tiled from the viewport's corner, so the picture stays still while the cells scroll over
        // it.
        painter.drawTiledPixmap(viewport()->rect(), picture_);
    } else {
        // The cells stand on the grid's colour; the room past the last column
        // and row is left unpainted and shows the window behind the grid
        // (its colour or its gradient), so the table ends where its cells do
        // instead of in a white block.
        const QRect cells(QPoint(0, 0), QSize(horizontalHeader()->length() - horizontalOffset(),
                                              verticalHeader()->length() - verticalOffset()));
        // The offsets take off what has scrolled out of sight: columns 500 pixels wide in all,
        // scrolled by 120, are filled up to 380.
        painter.fillRect(cells.intersected(viewport()->rect()), ColorFromWin(BackColor()));
    }
    // Qt opens its own painter on the same viewport, and only one may be active at a time.
    painter.end();
    QTableView::paintEvent(event);
}

void Grid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // A layout may size the grid; its Width then follows, in twips.
    if (!syncing_ && TwipsToPixels(Width(), this) != width()) {
        // The test above compares pixels, so a Width that falls between two pixels is not
        // overwritten by its rounded value. The flag keeps ApplyLook from resizing the grid again
        // if SetWidth leads there.
        syncing_ = true;
        SetWidth(PixelsToTwips(width(), this));
        syncing_ = false;
    }
}

// --- change notices from the model ---

void Grid::GridWillInsertRows(int first, int last) {
    // GridDidInsertRows gets no range, so it is kept here. Columns use the same two fields, so one
    // insert must be finished before the next begins.
    pendingFirst_ = first;
    pendingLast_ = last;
    itemModel_->WillInsertRows(first, last);
}

void Grid::GridDidInsertRows() {
    itemModel_->DidInsertRows();
    // Heights can be set only now, because the header has no sections for the new rows until the
    // item model has announced them.
    ApplyRows(pendingFirst_, pendingLast_);
}

void Grid::GridWillRemoveRows(int first, int last) {
    // Done while the edited cell still exists, since the removal may take it away or shift it from
    // under the window's box.
    CancelEdit();
    itemModel_->WillRemoveRows(first, last);
}

void Grid::GridDidRemoveRows() { itemModel_->DidRemoveRows(); }

void Grid::GridWillInsertColumns(int first, int last) {
    pendingFirst_ = first;
    pendingLast_ = last;
    itemModel_->WillInsertColumns(first, last);
}

void Grid::GridDidInsertColumns() {
    itemModel_->DidInsertColumns();
    for (int c = pendingFirst_; c <= pendingLast_; ++c) ApplyColumn(c);
    // The whole order is laid out again, not just the new columns, because an insert can shift the
    // positions of the others.
    ApplyColumnOrder();
}

void Grid::GridWillRemoveColumns(int first, int last) {
    CancelEdit();
    itemModel_->WillRemoveColumns(first, last);
}

void Grid::GridDidRemoveColumns() {
    itemModel_->DidRemoveColumns();
    ApplyColumnOrder();
}

void Grid::GridWillReorderRows() { itemModel_->WillReorderRows(); }

void Grid::GridDidReorderRows(const std::vector<int>& newRowOfOld) {
    itemModel_->DidReorderRows(newRowOfOld);
    // Heights and hidden rows went with their rows.
    ApplyRows(1, Rows());
}

void Grid::GridCellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    itemModel_->CellsChanged(firstRow, firstColumn, lastRow, lastColumn);
}

void Grid::GridColumnChanged(int column) {
    ApplyColumn(column);
    itemModel_->ColumnChanged(column);
}

void Grid::GridColumnOrderChanged() { ApplyColumnOrder(); }

void Grid::GridRowChanged(int row) { ApplyRows(row, row); }

void Grid::GridLookChanged() {
    ApplyLook();
    itemModel_->AllChanged();
}

void Grid::GridRedrawChanged(bool on) {
    itemModel_->HoldCellChanges(!on);
    setUpdatesEnabled(on);
    if (on) {
        // Qt drops paint requests made while updates are off, so the cells and the header are
        // redrawn in full once they are on again.
        viewport()->update();
        horizontalHeader()->viewport()->update();
    }
}

void Grid::ApplyColumn(int column) {
    // May run inside a header handler that has already set syncing_; restoring the old value
    // instead of clearing it leaves that outer guard in force.
    const bool was = syncing_;
    syncing_ = true;
    if (horizontalHeader()->sectionSize(column - 1) != ColumnWidth(column)) setColumnWidth(column - 1, ColumnWidth(column));
    // Equal values mean disagreement here: hidden and meant to be visible, or shown and meant to
    // be hidden.
    if (isColumnHidden(column - 1) == ColumnVisible(column)) setColumnHidden(column - 1, !ColumnVisible(column));
    const auto mode = ColumnFixedWidth(column) ? QHeaderView::Fixed : QHeaderView::Interactive;
    if (horizontalHeader()->sectionResizeMode(column - 1) != mode)
        horizontalHeader()->setSectionResizeMode(column - 1, mode);
    syncing_ = was;
}

void Grid::ApplyRows(int first, int last) {
    QHeaderView* rows = verticalHeader();
    for (int r = first; r <= last; ++r) {
        // A row whose height is not above 0 keeps the section size it has. No guard is needed, as
        // nothing here listens to the vertical header.
        if (rows->sectionSize(r - 1) != RowHeight(r) && RowHeight(r) > 0) rows->resizeSection(r - 1, RowHeight(r));
        if (isRowHidden(r - 1) == RowVisible(r)) setRowHidden(r - 1, !RowVisible(r));
    }
}

void Grid::ApplyColumnOrder() {
    const bool was = syncing_;
    syncing_ = true;
    QHeaderView* header = horizontalHeader();
    // Positions are filled from the left, and each move shifts only sections to the right of those
    // already placed. With A, B, C wanted at 3, 1, 2, B moves first (B A C), then C (B C A), and A
    // already stands right. Without syncing_ each of these moves would be stored as a drag by the
    // user, spoiling the order being read.
    for (int position = 1; position <= Columns(); ++position) {
        for (int c = 1; c <= Columns(); ++c) {
            if (ColumnOrder(c) != position) continue;
            const int visual = header->visualIndex(c - 1);
            if (visual != position - 1) header->moveSection(visual, position - 1);
            break;
        }
    }
    syncing_ = was;
}

void Grid::ApplyLook() {
    const QFont font = QFontFromGrid(Font());
    if (this->font() != font) setFont(font);
    horizontalHeader()->setVisible(Header());
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, ColorFromWin(BackColor()));
    viewport()->setPalette(palette);
    // The viewport is never filled first: the paint fills it, with the
    // picture under cells without a colour where there is one.
    viewport()->setAutoFillBackground(false);
    const int pixels = TwipsToPixels(Width(), this);
    if (!syncing_ && pixels != width()) {
        // The width in twips decides, and the flag keeps resizeEvent from writing the
        // pixel-rounded width back over it. When resizeEvent itself led here the flag is already
        // set, and this step is skipped.
        syncing_ = true;
        resize(pixels, height());
        syncing_ = false;
    }
    viewport()->update();
}

}  // namespace kvx
