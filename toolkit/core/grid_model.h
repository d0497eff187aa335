#pragma once
// The data grid's contents, without any window: columns, rows, cells with their
// values and colours, and the multi-key sort. The window grid (toolkit/grid.h)
// is this model with a view on top; report writers and tests use it headless.
// Rows and columns count from 1; colours are 0x00BBGGRR values or system
// colours 0x800000nn, -1 meaning none. Sizes are pixels unless stated.
// Bad arguments (a row or column that does not exist, an unknown sort code)
// throw std::out_of_range or std::invalid_argument with a message saying which.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/grid_reader.h"
#include "toolkit/core/grid_value.h"

namespace kvx {

// Text-drawing flags of a cell; alignment is the low two bits.
inline constexpr int64_t kGridAlignLeft = 0;
inline constexpr int64_t kGridAlignCentre = 1;
inline constexpr int64_t kGridAlignRight = 2;
inline constexpr int64_t kGridSingleLine = 0x20;
inline constexpr int64_t kGridWordEllipsis = 0x40000;
inline constexpr int64_t kGridSingleLineEllipsis = kGridSingleLine | kGridWordEllipsis;  // 0x40020

// Sort codes as the windows pass them.
inline constexpr int kSortAscending = 1;
inline constexpr int kSortDescending = 2;
inline constexpr int kSortNumeric = 100;
inline constexpr int kSortText = 102;

inline constexpr int kGridDefaultColumnWidth = 64;
inline constexpr int kGridDefaultRowHeight = 20;
inline constexpr int64_t kGridDefaultBackColor = 0x80000005;  // window background
inline constexpr int64_t kGridDefaultForeColor = 0x80000008;  // window text

struct GridSortKey {
    int Column = 0;
    int Order = kSortAscending;
    int Type = kSortText;
};

// The keys the next Sort() applies, in order: the first decides, the next ones
// break its ties, and rows equal on every key keep their order.
class GridSortObject {
 public:
    void Clear() { keys_.clear(); }
    // Throws std::invalid_argument for an order other than 1/2 or a type other
    // than 100/102; the column is checked when sorting.
    void Add(int column, int order, int type);
    int Count() const { return static_cast<int>(keys_.size()); }
    const GridSortKey& Key(int index) const { return keys_.at(index - 1); }  // from 1

 private:
    std::vector<GridSortKey> keys_;
};

class GridModel : public GridReader {
 public:
    GridModel() = default;
    GridModel(const GridModel&) = delete;
    GridModel& operator=(const GridModel&) = delete;
    virtual ~GridModel() = default;

    // --- grid ---
    GridFont Font() const override { return font_; }
    void SetFont(const GridFont& font);
    int64_t BackColor() const override { return backColor_; }
    void SetBackColor(int64_t colour);
    // Text colour of cells without their own.
    int64_t ForeColor() const override { return foreColor_; }
    void SetForeColor(int64_t colour);
    bool Header() const override { return header_; }
    void SetHeader(bool shown);
    double Width() const override { return width_; }
    void SetWidth(double twips);
    // While off, a window grid does not repaint; changes show when it is
    // switched on again.
    bool Redraw() const { return redraw_; }
    void SetRedraw(bool on);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int pixels);

    // Rows always go; columns only when asked.
    void Clear(bool columnsToo = false);

    // --- columns ---
    int Columns() const override { return static_cast<int>(columns_.size()); }
    // Appends a column and returns its number. Width -1 takes the default. A
    // fixed-width column cannot be resized by the user; a column left out of
    // the selection is not highlighted in the selected row.
    int AddColumn(std::string key, std::string header = {}, int alignment = 0, int icon = -1,
                  int width = -1, bool visible = true, std::string format = {}, bool fixedWidth = false,
                  bool includeInSelect = true);
    // The column with that key, 0 when none has it.
    int ColumnIndex(std::string_view key) const;
    std::string ColumnKey(int column) const override;
    std::string ColumnHeader(const std::string& key) const override;
    std::string ColumnHeader(int column) const;
    void SetColumnHeader(int column, std::string header);
    int ColumnAlignment(int column) const;
    void SetColumnAlignment(int column, int alignment);
    int ColumnIcon(int column) const;
    int ColumnWidth(int column) const override;
    void SetColumnWidth(int column, int pixels);
    bool ColumnVisible(int column) const override;
    void SetColumnVisible(int column, bool visible);
    int ColumnOrder(int column) const override;
    // Moves the column to display position `position`; the columns between
    // shift by one.
    void SetColumnOrder(int column, int position);
    // Number format of the column's cells ("0.0"); "" shows numbers as they are.
    std::string ColumnFormat(int column) const;
    void SetColumnFormat(int column, std::string format);
    bool ColumnFixedWidth(int column) const;
    bool ColumnIncludeInSelect(int column) const;
    // The same members with the column named by its key; a key no column has
    // throws std::out_of_range.
    int ColumnWidth(std::string_view key) const { return ColumnWidth(ColumnByKey(key)); }
    void SetColumnWidth(std::string_view key, int pixels) { SetColumnWidth(ColumnByKey(key), pixels); }
    bool ColumnVisible(std::string_view key) const { return ColumnVisible(ColumnByKey(key)); }
    void SetColumnVisible(std::string_view key, bool visible) { SetColumnVisible(ColumnByKey(key), visible); }
    std::string ColumnFormat(std::string_view key) const { return ColumnFormat(ColumnByKey(key)); }
    void SetColumnFormat(std::string_view key, std::string format) { SetColumnFormat(ColumnByKey(key), std::move(format)); }
    int ColumnByKey(std::string_view key) const;

    // --- rows ---
    int Rows() const override { return static_cast<int>(rows_.size()); }
    // Appends one empty row and returns its number. Height -1 takes the default.
    int AddRow(bool visible = true, int height = -1);
    void RemoveRow(int row);
    int RowHeight(int row) const override;
    void SetRowHeight(int row, int pixels);
    bool RowVisible(int row) const override;
    void SetRowVisible(int row, bool visible);

    // --- cells ---
    // Writes a cell whole. A row past the last makes the grid grow to it, so
    // writing row n + 1 of an n-row grid leaves it with n + 1 rows. Text flags,
    // back and fore colour -1 mean the grid's defaults.
    void CellDetails(int row, int column, GridValue value, int64_t textFlags = -1, int icon = -1,
                     int64_t backColor = -1, int64_t foreColor = -1);
    const GridValue& CellValue(int row, int column) const;
    // The value's own text ("" for an empty cell).
    std::string CellText(int row, int column) const;
    // Sets the value only, keeping the cell's colours; grows like CellDetails.
    void SetCellText(int row, int column, GridValue value);
    std::string CellFormattedText(int row, int column) const override;
    int64_t CellTextFlags(int row, int column) const;
    void SetCellTextFlags(int row, int column, int64_t flags);
    // Horizontal alignment code in effect: the cell's flags, else the column's.
    int CellAlignment(int row, int column) const;
    int CellIcon(int row, int column) const;
    void SetCellIcon(int row, int column, int icon);
    int64_t CellBackColor(int row, int column) const;
    void SetCellBackColor(int row, int column, int64_t colour);
    int64_t CellForeColor(int row, int column) const;
    void SetCellForeColor(int row, int column, int64_t colour);
    // The cell's own font, or the grid's.
    GridFont CellFont(int row, int column) const override;
    void SetCellFont(int row, int column, const GridFont& font);

    // --- sorting ---
    GridSortObject& SortObject() { return sortObject_; }
    const GridSortObject& SortObject() const { return sortObject_; }
    // Reorders the rows by the sort keys; each row moves whole, with its cells,
    // colours, height and visibility. Numeric keys compare values (a text cell
    // by its leading number); text keys compare the shown text without regard
    // to case. Empty cells go last in either order. A key on a column that does
    // not exist throws before anything moves.
    void Sort();

 protected:
    // Change notices for a view. Numbers count from 1; each Will* is followed
    // by its Did* once the change is made.
    virtual void GridWillInsertRows(int /*first*/, int /*last*/) {}
    virtual void GridDidInsertRows() {}
    virtual void GridWillRemoveRows(int /*first*/, int /*last*/) {}
    virtual void GridDidRemoveRows() {}
    virtual void GridWillInsertColumns(int /*first*/, int /*last*/) {}
    virtual void GridDidInsertColumns() {}
    virtual void GridWillRemoveColumns(int /*first*/, int /*last*/) {}
    virtual void GridDidRemoveColumns() {}
    virtual void GridWillReorderRows() {}
    // newRowOfOld[i] is where the row that stood at i + 1 now stands (from 1).
    virtual void GridDidReorderRows(const std::vector<int>& /*newRowOfOld*/) {}
    virtual void GridCellsChanged(int /*firstRow*/, int /*firstColumn*/, int /*lastRow*/, int /*lastColumn*/) {}
    virtual void GridColumnChanged(int /*column*/) {}
    virtual void GridColumnOrderChanged() {}
    virtual void GridRowChanged(int /*row*/) {}
    virtual void GridLookChanged() {}
    virtual void GridRedrawChanged(bool /*on*/) {}

 private:
    struct Column {
        std::string key, header, format;
        int alignment = 0, icon = -1, width = kGridDefaultColumnWidth, order = 0;
        bool visible = true, fixedWidth = false, includeInSelect = true;
    };
    // Kept small: a season's grid holds tens of thousands of cells, and few
    // have a font of their own.
    struct Cell {
        GridValue value;
        int64_t flags = -1, backColor = -1, foreColor = -1;
        int icon = -1;
        std::shared_ptr<const GridFont> font;
    };
    struct Row {
        std::vector<Cell> cells;  // may be shorter than the columns: the rest is empty
        int height = kGridDefaultRowHeight;
        bool visible = true;
    };

    const Column& ColumnAt(int column) const;
    Column& ColumnAt(int column);
    const Row& RowAt(int row) const;
    Row& RowAt(int row);
    const Cell* FindCell(int row, int column) const;
    // The cell for writing; grows the grid to `row` rows first.
    Cell& WritableCell(int row, int column);
    void CheckColumn(int column) const;
    void CellChanged(int row, int column) { GridCellsChanged(row, column, row, column); }

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    GridSortObject sortObject_;
    GridFont font_;
    int64_t backColor_ = kGridDefaultBackColor;
    int64_t foreColor_ = kGridDefaultForeColor;
    bool header_ = true;
    bool redraw_ = true;
    double width_ = 4800;
    int defaultRowHeight_ = kGridDefaultRowHeight;
};

}  // namespace kvx
