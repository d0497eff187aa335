#pragma once
// What the page and print writers read of a grid, and nothing more, so they can
// be pure functions over any grid: the window's own or one built in a test.
// Rows and columns count from 1.
#include <cstdint>
#include <string>

namespace kvx {

struct GridFont {
    std::string Name = "Tahoma";
    double Size = 8.25;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;

    friend bool operator==(const GridFont&, const GridFont&) = default;
};

class GridReader {
 public:
    virtual ~GridReader() = default;

    virtual GridFont Font() const = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // Whether the column headers are shown.
    virtual bool Header() const = 0;
    virtual std::string ColumnKey(int column) const = 0;
    // Indexed by a column's key; "" when no column has that key.
    virtual std::string ColumnHeader(const std::string& key) const = 0;
    // Display position, 1 to Columns(): where the column stands on screen.
    virtual int ColumnOrder(int column) const = 0;
    virtual bool ColumnVisible(int column) const = 0;
    virtual int ColumnWidth(int column) const = 0;  // pixels
    virtual int RowHeight(int row) const = 0;       // pixels
    virtual bool RowVisible(int row) const = 0;
    // Colours as 0x00BBGGRR or a system colour 0x800000nn.
    virtual int64_t BackColor() const = 0;
    virtual int64_t ForeColor() const = 0;
    virtual double Width() const = 0;  // twips
    // The cell as shown: its value through the column's format.
    virtual std::string CellFormattedText(int row, int column) const = 0;
    virtual GridFont CellFont(int row, int column) const = 0;
};

}  // namespace kvx
