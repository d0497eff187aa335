#pragma once
// The two pieces the window grid puts between its model and Qt's table view:
// an item model that reads the grid's cells, and a delegate that paints them
// the way the grid shows them (own colours, single line with ellipsis, the
// background picture under cells without a colour).
#include <QAbstractTableModel>
#include <QFont>
#include <QStyledItemDelegate>
#include <vector>

#include "toolkit/core/grid_model.h"

namespace kvx {

class Grid;

QFont QFontFromGrid(const GridFont& font);

class GridItemModel : public QAbstractTableModel {
    Q_OBJECT
 public:
    explicit GridItemModel(const GridModel& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's change notices, numbered from 1 as the grid numbers them.
    void WillInsertRows(int first, int last) { beginInsertRows({}, first - 1, last - 1); }
    void DidInsertRows() { endInsertRows(); }
    void WillRemoveRows(int first, int last) { beginRemoveRows({}, first - 1, last - 1); }
    void DidRemoveRows() { endRemoveRows(); }
    void WillInsertColumns(int first, int last) { beginInsertColumns({}, first - 1, last - 1); }
    void DidInsertColumns() { endInsertColumns(); }
    void WillRemoveColumns(int first, int last) { beginRemoveColumns({}, first - 1, last - 1); }
    void DidRemoveColumns() { endRemoveColumns(); }
    void WillReorderRows();
    void DidReorderRows(const std::vector<int>& newRowOfOld);
    void CellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void ColumnChanged(int column) { emit headerDataChanged(Qt::Horizontal, column - 1, column - 1); }
    void AllChanged();
    // While held, cell changes are only noted and reported as one change when
    // released: a grid filled with its redraw off costs one repaint.
    void HoldCellChanges(bool hold);

 private:
    const GridModel& grid_;
    bool holding_ = false;
    bool held_ = false;
    QModelIndexList persistentBeforeReorder_;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
 public:
    explicit GridDelegate(Grid& grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
    Grid& grid_;
};

}  // namespace kvx
