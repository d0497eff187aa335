/*
 * Holds a grid's columns, rows and cells in memory and tells a view about changes through virtual
 * hooks. Numbers from outside count from 1 and are checked before they index the vectors, which
 * count from 0. Cell storage is sparse: reads go through FindCell and fall back to defaults where
 * nothing is stored, while writes go through WritableCell, which creates missing rows and cells
 * first. Structural changes are bracketed by a Will and a Did hook, so a view hears of them both
 * before and after the vectors change. Sorting works out an order from extracted key values and
 * then moves whole rows.
 */
#include "toolkit/core/grid_model.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace kvx {

namespace {

// Stands in for cells that have no storage. CellValue returns a reference to it, so it has to
// outlive the call and cannot be a local.
const GridValue kEmptyValue;

// Folds only the ASCII letters A to Z, whatever the locale; other bytes, such as those of accented
// letters, stay as they are and compare by value.
std::string Lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Codes are refused here because Sort only tests for numeric and for descending: an unknown code
// would otherwise quietly sort as text or ascending.
void GridSortObject::Add(int column, int order, int type) {
    if (order != kSortAscending && order != kSortDescending)
        throw std::invalid_argument("Grid sort: order code " + std::to_string(order) +
                                    " is neither 1 (ascending) nor 2 (descending)");
    if (type != kSortNumeric && type != kSortText)
        throw std::invalid_argument("Grid sort: type code " + std::to_string(type) +
                                    " is neither 100 (numeric) nor 102 (text)");
    keys_.push_back({column, order, type});
}

// --- grid ---

void GridModel::SetFont(const GridFont& font) {
    font_ = font;
    GridLookChanged();
}

void GridModel::SetBackColor(int64_t colour) {
    backColor_ = colour;
    GridLookChanged();
}

void GridModel::SetForeColor(int64_t colour) {
    foreColor_ = colour;
    GridLookChanged();
}

void GridModel::SetHeader(bool shown) {
    header_ = shown;
    GridLookChanged();
}

void GridModel::SetWidth(double twips) {
    width_ = twips;
    GridLookChanged();
}

void GridModel::SetRedraw(bool on) {
    // Setting the current state again sends no notice, so a view hears only of real switches.
    if (redraw_ == on) return;
    redraw_ = on;
    GridRedrawChanged(on);
}

// Applies to rows made later by AddRow or by a write past the end; existing rows keep the height
// they were given.
void GridModel::SetDefaultRowHeight(int pixels) {
    if (pixels < 1) throw std::out_of_range("Grid: row height " + std::to_string(pixels) + " is not positive");
    defaultRowHeight_ = pixels;
}

// Rows go before columns, so no row is left with cells of a removed column. Empty parts are
// skipped, which spares a view a range of 1 to 0. The sort keys stay in place.
void GridModel::Clear(bool columnsToo) {
    if (!rows_.empty()) {
        GridWillRemoveRows(1, Rows());
        rows_.clear();
        GridDidRemoveRows();
    }
    if (columnsToo && !columns_.empty()) {
        GridWillRemoveColumns(1, Columns());
        columns_.clear();
        GridDidRemoveColumns();
    }
}

// --- columns ---

void GridModel::CheckColumn(int column) const {
    if (column < 1 || column > Columns())
        throw std::out_of_range("Grid: column " + std::to_string(column) + " does not exist (the grid has " +
                                std::to_string(Columns()) + " columns)");
}

const GridModel::Column& GridModel::ColumnAt(int column) const {
    CheckColumn(column);
    return columns_[column - 1];
}

// The reference points into columns_, so it must not be held across AddColumn or Clear.
GridModel::Column& GridModel::ColumnAt(int column) {
    CheckColumn(column);
    return columns_[column - 1];
}

// Existing rows are not touched: their cell vectors stay shorter than the column count, and
// FindCell reports the new column as empty. Keys are not checked for duplicates. Any negative
// width, not just -1, takes the default, while 0 is kept.
int GridModel::AddColumn(std::string key, std::string header, int alignment, int icon, int width, bool visible,
                         std::string format, bool fixedWidth, bool includeInSelect) {
    const int column = Columns() + 1;
    GridWillInsertColumns(column, column);
    Column c;
    c.key = std::move(key);
    c.header = std::move(header);
    c.format = std::move(format);
    c.alignment = alignment;
    c.icon = icon;
    c.width = width < 0 ? kGridDefaultColumnWidth : width;
    c.visible = visible;
    c.fixedWidth = fixedWidth;
    c.includeInSelect = includeInSelect;
    // The new column is shown last. Together with the shifting in SetColumnOrder this keeps the
    // order values a permutation of 1 to Columns().
    c.order = column;
    columns_.push_back(std::move(c));
    GridDidInsertColumns();
    return column;
}

// Compares keys exactly, including case; when several columns share a key, the first one added is
// found.
int GridModel::ColumnIndex(std::string_view key) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].key == key) return static_cast<int>(i) + 1;
    return 0;
}

int GridModel::ColumnByKey(std::string_view key) const {
    const int column = ColumnIndex(key);
    if (!column) throw std::out_of_range("Grid: no column has the key \"" + std::string(key) + "\"");
    return column;
}

std::string GridModel::ColumnKey(int column) const { return ColumnAt(column).key; }

// An unknown key gives an empty text here, whereas the overload taking a column number throws.
std::string GridModel::ColumnHeader(const std::string& key) const {
    const int column = ColumnIndex(key);
    return column ? columns_[column - 1].header : std::string();
}

std::string GridModel::ColumnHeader(int column) const { return ColumnAt(column).header; }

void GridModel::SetColumnHeader(int column, std::string header) {
    ColumnAt(column).header = std::move(header);
    GridColumnChanged(column);
}

int GridModel::ColumnAlignment(int column) const { return ColumnAt(column).alignment; }

void GridModel::SetColumnAlignment(int column, int alignment) {
    ColumnAt(column).alignment = alignment;
    GridColumnChanged(column);
    // Cells without text flags of their own take the column's alignment, so the whole column is
    // reported as changed. With no rows there is no valid range to report.
    if (Rows()) GridCellsChanged(1, column, Rows(), column);
}

int GridModel::ColumnIcon(int column) const { return ColumnAt(column).icon; }

int GridModel::ColumnWidth(int column) const { return ColumnAt(column).width; }

void GridModel::SetColumnWidth(int column, int pixels) {
    if (pixels < 0) throw std::out_of_range("Grid: column width " + std::to_string(pixels) + " is negative");
    ColumnAt(column).width = pixels;
    GridColumnChanged(column);
}

bool GridModel::ColumnVisible(int column) const { return ColumnAt(column).visible; }

void GridModel::SetColumnVisible(int column, bool visible) {
    ColumnAt(column).visible = visible;
    GridColumnChanged(column);
}

int GridModel::ColumnOrder(int column) const { return ColumnAt(column).order; }

// Changes only where columns are displayed; column numbers and the cells stored under them stay
// the same.
void GridModel::SetColumnOrder(int column, int position) {
    Column& moved = ColumnAt(column);
    if (position < 1 || position > Columns())
        throw std::out_of_range("Grid: display position " + std::to_string(position) + " does not exist (the grid has " +
                                std::to_string(Columns()) + " columns)");
    const int from = moved.order;
    if (from == position) return;
    // Closes the gap at the old position and opens one at the new. Moving from 2 to 4 turns orders
    // 3 and 4 into 2 and 3; moving from 4 to 2 turns 2 and 3 into 3 and 4. The moved column
    // matches neither test, because both exclude its old position, and gets its place after the
    // loop.
    for (Column& c : columns_) {
        if (from < position && c.order > from && c.order <= position) --c.order;
        if (from > position && c.order >= position && c.order < from) ++c.order;
    }
    moved.order = position;
    GridColumnOrderChanged();
}

std::string GridModel::ColumnFormat(int column) const { return ColumnAt(column).format; }

bool GridModel::ColumnFixedWidth(int column) const { return ColumnAt(column).fixedWidth; }

bool GridModel::ColumnIncludeInSelect(int column) const { return ColumnAt(column).includeInSelect; }

// Cells keep their raw values and the format is applied on reading, so no cell has to be
// rewritten, only reported as changed.
void GridModel::SetColumnFormat(int column, std::string format) {
    ColumnAt(column).format = std::move(format);
    if (Rows()) GridCellsChanged(1, column, Rows(), column);
}

// --- rows ---

const GridModel::Row& GridModel::RowAt(int row) const {
    if (row < 1 || row > Rows())
        throw std::out_of_range("Grid: row " + std::to_string(row) + " does not exist (the grid has " +
                                std::to_string(Rows()) + " rows)");
    return rows_[row - 1];
}

GridModel::Row& GridModel::RowAt(int row) {
    // Reuses the range check of the const overload; casting const away is allowed because this
    // object is itself not const.
    return const_cast<Row&>(static_cast<const GridModel*>(this)->RowAt(row));
}

int GridModel::AddRow(bool visible, int height) {
    const int row = Rows() + 1;
    GridWillInsertRows(row, row);
    Row r;
    r.visible = visible;
    // A height of 0 is kept as given; only negative values take the default.
    r.height = height < 0 ? defaultRowHeight_ : height;
    rows_.push_back(std::move(r));
    GridDidInsertRows();
    return row;
}

void GridModel::RemoveRow(int row) {
    // Called only for its range check, so that a bad row throws before a view is told of a
    // removal.
    RowAt(row);
    GridWillRemoveRows(row, row);
    rows_.erase(rows_.begin() + (row - 1));
    GridDidRemoveRows();
}

int GridModel::RowHeight(int row) const { return RowAt(row).height; }

void GridModel::SetRowHeight(int row, int pixels) {
    if (pixels < 0) throw std::out_of_range("Grid: row height " + std::to_string(pixels) + " is negative");
    RowAt(row).height = pixels;
    GridRowChanged(row);
}

bool GridModel::RowVisible(int row) const { return RowAt(row).visible; }

void GridModel::SetRowVisible(int row, bool visible) {
    RowAt(row).visible = visible;
    GridRowChanged(row);
}

// --- cells ---

const GridModel::Cell* GridModel::FindCell(int row, int column) const {
    const Row& r = RowAt(row);
    CheckColumn(column);
    return column <= static_cast<int>(r.cells.size()) ? &r.cells[column - 1] : nullptr;
}

// Both arguments are checked before anything grows, so a bad call leaves the grid as it was.
// Writing row 6 of a 3-row grid announces rows 4 to 6 and creates them empty. The reference lasts
// only until the rows or this row's cells are resized, so callers use it at once.
GridModel::Cell& GridModel::WritableCell(int row, int column) {
    CheckColumn(column);
    if (row < 1) throw std::out_of_range("Grid: row " + std::to_string(row) + " does not exist");
    if (row > Rows()) {
        const int first = Rows() + 1;
        GridWillInsertRows(first, row);
        Row r;
        r.height = defaultRowHeight_;
        rows_.resize(row, r);
        GridDidInsertRows();
    }
    Row& r = rows_[row - 1];
    // All of the row's cells at once: a row is mostly written left to right.
    if (static_cast<int>(r.cells.size()) < column) r.cells.resize(Columns());
    return r.cells[column - 1];
}

void GridModel::CellDetails(int row, int column, GridValue value, int64_t textFlags, int icon, int64_t backColor,
                            int64_t foreColor) {
    Cell& c = WritableCell(row, column);
    c.value = std::move(value);
    c.flags = textFlags;
    c.icon = icon;
    c.backColor = backColor;
    c.foreColor = foreColor;
    CellChanged(row, column);
}

// The result refers to the stored cell or to the shared empty value. Copy it before changing the
// grid, because growing, removing or sorting rows can invalidate it.
const GridValue& GridModel::CellValue(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c ? c->value : kEmptyValue;
}

std::string GridModel::CellText(int row, int column) const { return CellValue(row, column).Text(); }

void GridModel::SetCellText(int row, int column, GridValue value) {
    WritableCell(row, column).value = std::move(value);
    CellChanged(row, column);
}

std::string GridModel::CellFormattedText(int row, int column) const {
    // CellValue has already thrown for a bad column by the time columns_ is indexed directly.
    return CellValue(row, column).Formatted(columns_[column - 1].format);
}

int64_t GridModel::CellTextFlags(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c ? c->flags : -1;
}

void GridModel::SetCellTextFlags(int row, int column, int64_t flags) {
    WritableCell(row, column).flags = flags;
    CellChanged(row, column);
}

// Flags of 0 mean left aligned and do override the column; only negative flags fall back to it.
// For example, 0x40022 & 3 gives 2, right aligned.
int GridModel::CellAlignment(int row, int column) const {
    const int64_t flags = CellTextFlags(row, column);
    return flags < 0 ? columns_[column - 1].alignment : static_cast<int>(flags & 3);
}

int GridModel::CellIcon(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c ? c->icon : -1;
}

void GridModel::SetCellIcon(int row, int column, int icon) {
    WritableCell(row, column).icon = icon;
    CellChanged(row, column);
}

int64_t GridModel::CellBackColor(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c ? c->backColor : -1;
}

void GridModel::SetCellBackColor(int row, int column, int64_t colour) {
    WritableCell(row, column).backColor = colour;
    CellChanged(row, column);
}

int64_t GridModel::CellForeColor(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c ? c->foreColor : -1;
}

void GridModel::SetCellForeColor(int row, int column, int64_t colour) {
    WritableCell(row, column).foreColor = colour;
    CellChanged(row, column);
}

GridFont GridModel::CellFont(int row, int column) const {
    const Cell* c = FindCell(row, column);
    return c && c->font ? *c->font : font_;
}

void GridModel::SetCellFont(int row, int column, const GridFont& font) {
    // Each call creates its own immutable font object, so changing one cell's font cannot alter
    // another's.
    WritableCell(row, column).font = std::make_shared<const GridFont>(font);
    CellChanged(row, column);
}

// --- sorting ---

void GridModel::Sort() {
    const int keyCount = sortObject_.Count();
    if (keyCount == 0 || rows_.size() < 2) return;
    // Checked up front because the code below indexes columns_ with these numbers without testing
    // them again.
    for (int k = 1; k <= keyCount; ++k) CheckColumn(sortObject_.Key(k).Column);

    // Each row's sort values are taken once, not at every comparison: a season
    // of rows sorts on two keys in well under a paint's time.
    struct KeyValues {
        // Indexed by a row's position before the sort. Only one of numbers and texts is filled,
        // depending on the key's type.
        std::vector<double> numbers;
        std::vector<std::string> texts;
        std::vector<char> empty;
        bool numeric = false, descending = false;
    };
    const size_t n = rows_.size();
    std::vector<KeyValues> keys(keyCount);
    for (int k = 0; k < keyCount; ++k) {
        const GridSortKey& key = sortObject_.Key(k + 1);
        KeyValues& kv = keys[k];
        kv.numeric = key.Type == kSortNumeric;
        kv.descending = key.Order == kSortDescending;
        kv.empty.resize(n);
        if (kv.numeric) kv.numbers.resize(n); else kv.texts.resize(n);
        const std::string& format = columns_[key.Column - 1].format;
        for (size_t r = 0; r < n; ++r) {
            const auto& cells = rows_[r].cells;
            const GridValue& v = key.Column <= static_cast<int>(cells.size()) ? cells[key.Column - 1].value : kEmptyValue;
            // A cell holding an empty text counts as empty too, so it goes last together with
            // cells never written.
            kv.empty[r] = v.IsEmpty() || (v.IsText() && v.TextValue().empty());
            if (kv.numeric) kv.numbers[r] = v.SortNumber();
            else kv.texts[r] = Lowered(v.Formatted(format));
        }
    }

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Must be a strict ordering, so rows equal on all keys return false both ways; the stable sort
    // then keeps them in their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const KeyValues& kv : keys) {
            // Decided before the direction is looked at, which is why a descending key does not
            // bring empty cells to the top. Two empty cells tie and leave the choice to the next
            // key.
            if (kv.empty[a] || kv.empty[b]) {
                if (kv.empty[a] && kv.empty[b]) continue;
                return static_cast<bool>(kv.empty[b]);
            }
            int cmp;
            if (kv.numeric) cmp = kv.numbers[a] < kv.numbers[b] ? -1 : (kv.numbers[b] < kv.numbers[a] ? 1 : 0);
            else cmp = kv.texts[a].compare(kv.texts[b]);
            // Descending reverses the test rather than negating the ascending result, since a
            // negation would also claim that equal rows precede each other.
            if (cmp != 0) return kv.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });

    // Sent only once the keys are checked and the order is known, so an exception from those steps
    // leaves no Will notice without its Did.
    GridWillReorderRows();
    std::vector<Row> sorted;
    sorted.reserve(n);
    std::vector<int> newRowOfOld(n);
    for (size_t i = 0; i < n; ++i) {
        sorted.push_back(std::move(rows_[order[i]]));
        // order maps new positions to old ones and a view needs the reverse. With order {2, 0, 1}
        // the old third row comes first, and newRowOfOld becomes {2, 3, 1}.
        newRowOfOld[order[i]] = static_cast<int>(i) + 1;
    }
    rows_ = std::move(sorted);
    GridDidReorderRows(newRowOfOld);
}

}  // namespace kvx
