#pragma once
// The data grid of every table window: the grid model (toolkit/core) shown in a
// Qt table view. All of the model's members are the grid's own, so a window
// writes `grid1->CellDetails(...)`, `grid1->Sort()` and passes `*grid1` to the
// page and print writers as a GridReader. The window properties Left, Top,
// Width and Height are in twips; column widths and row heights in pixels.
//
// Editing is the window's: with Editable() on, a typed character, Enter, F2 or
// a double click raises RequestEdit(row, column, key code) and puts the grid in
// edit mode, in which the window shows its own edit box over CellBoundary().
// EndEdit() leaves edit mode quietly; CancelEdit(), Escape, a click or a scroll
// leave it with EditCancelled(), so the window hides its box.
#include <QPixmap>
#include <QTableView>

#include "toolkit/core/grid_model.h"

namespace kvx {

class GridItemModel;
class GridDelegate;

struct GridCellBoundary {
    double Left = 0, Top = 0, Width = 0, Height = 0;  // twips
};

class Grid : public QTableView, public GridModel {
    Q_OBJECT
 public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // --- window properties (twips, in the parent's coordinates) ---
    double Left() const;
    void SetLeft(double twips);
    double Top() const;
    void SetTop(double twips);
    double Height() const;
    void SetHeight(double twips);
    // Width() and SetWidth() are the model's: the grid's width in twips.
    // The grid's own setting, also while its window is not shown yet.
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }
    void SetFocus() { setFocus(); }

    // Drawn under every cell that has no back colour of its own; a null
    // picture removes it.
    const QPixmap& BackgroundPicture() const { return picture_; }
    void SetBackgroundPicture(const QPixmap& picture);
    // Loads the picture from a file through the one picture reader; false, and
    // no change, when it is missing, cannot be read or is refused.
    bool LoadBackgroundPicture(const QString& path);

    // --- selection and editing ---
    bool Editable() const { return editable_; }
    void SetEditable(bool on) { editable_ = on; }
    bool InEditMode() const { return editing_; }
    void EndEdit() { editing_ = false; }
    void CancelEdit();
    // The current cell, from 1; 0 when there is none. Setting it raises no
    // SelectionChange, which is the user's moves only, so a handler that moves
    // the selection does not call itself. Tab and Shift+Tab move along the row,
    // wrapping within it and passing hidden columns.
    int SelectedRow() const;
    void SetSelectedRow(int row);
    int SelectedCol() const;
    void SetSelectedCol(int column);
    // The cell's rectangle in twips, in the coordinates of the grid's parent
    // (where the window's edit box lives).
    GridCellBoundary CellBoundary(int row, int column) const;

    GridItemModel* itemModel() const { return itemModel_; }

 signals:
    void ColumnClick(int column);
    void CellClick(int row, int column);
    void DblClick(int row, int column);
    // keyCode: the typed character's code, 13 for Enter, 0 for F2 or a double click.
    void RequestEdit(int row, int column, int keyCode);
    void EditCancelled();
    void SelectionChange(int row, int column);

 protected:
    void GridWillInsertRows(int first, int last) override;
    void GridDidInsertRows() override;
    void GridWillRemoveRows(int first, int last) override;
    void GridDidRemoveRows() override;
    void GridWillInsertColumns(int first, int last) override;
    void GridDidInsertColumns() override;
    void GridWillRemoveColumns(int first, int last) override;
    void GridDidRemoveColumns() override;
    void GridWillReorderRows() override;
    void GridDidReorderRows(const std::vector<int>& newRowOfOld) override;
    void GridCellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn) override;
    void GridColumnChanged(int column) override;
    void GridColumnOrderChanged() override;
    void GridRowChanged(int row) override;
    void GridLookChanged() override;
    void GridRedrawChanged(bool on) override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
    void BeginEdit(const QModelIndex& index, int keyCode);
    void MoveCurrent(int row, int column, bool raiseEvent);
    void TabAlongRow(bool forward);
    void ApplyColumn(int column);
    void ApplyRows(int first, int last);
    void ApplyColumnOrder();
    void ApplyLook();

    GridItemModel* itemModel_ = nullptr;
    GridDelegate* delegate_ = nullptr;
    QPixmap picture_;
    bool editable_ = false;
    bool editing_ = false;
    bool quiet_ = false;    // the current cell is moved by the window, not the user
    bool syncing_ = false;  // our own header changes are not echoed back
    int pendingFirst_ = 0, pendingLast_ = 0;
};

}  // namespace kvx
