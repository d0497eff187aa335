/*
 * Turns the grid's own storage into what Qt's table view asks for, and paints the result. The item
 * model keeps no cell data: each data() call reads the grid afresh, shifting Qt's numbers from 0
 * to the grid's from 1. An empty answer for background or font means the cell has none of its own,
 * and the delegate then picks the fallback. Changes travel the other way: the grid announces them
 * to the model, which passes them on as Qt signals, or keeps cell changes back while held.
 */
#include "toolkit/grid_parts.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>

#include "platform/qt/colours.h"
#include "toolkit/grid.h"

namespace kvx {

namespace {

// Only the low two bits choose the side, so higher bits may be set: code 5 is 4 + 1 and centres.
// Codes 0 and 3 both end at the left.
Qt::Alignment AlignmentFromCode(int code) {
    switch (code & 3) {
        case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
        case 2: return Qt::AlignRight | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

QFont QFontFromGrid(const GridFont& font) {
    QFont f(QString::fromStdString(font.Name));
    // Qt accepts only point sizes above zero; for others the default size stays.
    if (font.Size > 0) f.setPointSizeF(font.Size);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

GridItemModel::GridItemModel(const GridModel& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int GridItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.Rows(); }

int GridItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.Columns(); }

QVariant GridItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= grid_.Rows() || index.column() >= grid_.Columns()) return {};
    const int row = index.row() + 1, column = index.column() + 1;
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(grid_.CellFormattedText(row, column));
        case Qt::BackgroundRole: {
            const int64_t colour = grid_.CellBackColor(row, column);
            if (colour < 0) return {};
            return QBrush(ColorFromWin(colour));
        }
        case Qt::ForegroundRole: {
            const int64_t colour = grid_.CellForeColor(row, column);
            // Unlike the background, this role answers for every cell inside the grid, since the
            // delegate reads the brush without testing it.
            return QBrush(ColorFromWin(colour < 0 ? grid_.ForeColor() : colour));
        }
        case Qt::FontRole: {
            const GridFont font = grid_.CellFont(row, column);
            if (font == grid_.Font()) return {};
            return QFontFromGrid(font);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentFromCode(grid_.CellAlignment(row, column)));
        default:
            return {};
    }
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < grid_.Rows()) return section + 1;
        return {};
    }
    if (section < 0 || section >= grid_.Columns()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(grid_.ColumnHeader(section + 1));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentFromCode(grid_.ColumnAlignment(section + 1)));
    return {};
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The indexes are collected after the signal, because views may create persistent ones while
// handling it. DidReorderRows() must follow once the grid has moved its rows.
void GridItemModel::WillReorderRows() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    persistentBeforeReorder_ = persistentIndexList();
}

// newRowOfOld is looked up by the old row from 0 but holds new rows from 1: with {3, 1, 2}, a
// selection at index row 0 moves to index row 2.
void GridItemModel::DidReorderRows(const std::vector<int>& newRowOfOld) {
    QModelIndexList moved;
    moved.reserve(persistentBeforeReorder_.size());
    for (const QModelIndex& old : persistentBeforeReorder_)
        moved.append(index(newRowOfOld[old.row()] - 1, old.column()));
    changePersistentIndexList(persistentBeforeReorder_, moved);
    persistentBeforeReorder_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridItemModel::CellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    if (holding_) {
        held_ = true;
        return;
    }
    emit dataChanged(index(firstRow - 1, firstColumn - 1), index(lastRow - 1, lastColumn - 1));
}

void GridItemModel::AllChanged() {
    // An empty grid has no cell to name as a corner of the changed range.
    if (grid_.Rows() == 0 || grid_.Columns() == 0) return;
    CellsChanged(1, 1, grid_.Rows(), grid_.Columns());
}

// holding_ is set first, or AllChanged() would only note the change again on release. A release
// with nothing noted emits nothing.
void GridItemModel::HoldCellChanges(bool hold) {
    holding_ = hold;
    if (!hold && held_) {
        held_ = false;
        AllChanged();
    }
}

GridDelegate::GridDelegate(Grid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QVariant back = index.data(Qt::BackgroundRole);
    if (back.isValid()) painter->fillRect(option.rect, back.value<QBrush>());
    else if (grid_.BackgroundPicture().isNull()) painter->fillRect(option.rect, ColorFromWin(grid_.BackColor()));
    // Otherwise the picture the grid painted under its cells shows through.

    QColor fore = index.data(Qt::ForegroundRole).value<QBrush>().color();
    // The highlight covers the cell's own colour. A selected cell in a column kept out of the
    // selection skips this and keeps its colours.
    if ((option.state & QStyle::State_Selected) && grid_.ColumnIncludeInSelect(index.column() + 1)) {
        painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        fore = option.palette.color(QPalette::HighlightedText);
    }
    QFont font = option.font;
    if (const QVariant own = index.data(Qt::FontRole); own.isValid()) font = own.value<QFont>();
    painter->setFont(font);
    painter->setPen(fore);
    const QRect textRect = option.rect.adjusted(3, 0, -3, 0);
    // One line, as written: blanks that line up a column stay, and a line
    // break only joins the lines.
    QString shown = index.data(Qt::DisplayRole).toString();
    // The pair goes first, so that it becomes one blank and not two.
    shown.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QFontMetrics(font).elidedText(shown, Qt::ElideRight, textRect.width());
    const auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    painter->drawText(textRect, static_cast<int>(align) | Qt::TextSingleLine, text);
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(fore, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom edges just outside the rectangle given, so it
        // is shrunk to stay in the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

}  // namespace kvx
