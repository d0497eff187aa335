#pragma once
// The report page writer of the Predictions window's consensus and range
// reports: one call per piece of markup, each written as its own line. The
// window keeps one writer for all its reports; each page is its own file.
#include <cstdint>
#include <string>
#include <string_view>

#include "output/core/html_page.h"

namespace kvx {

class clsHTML {
public:
    // Starts a page: a page still open is discarded (its old file kept).
    // Throws PageWriteError when the page cannot be created.
    void OpenFile(const std::string& fileName);
    // The first argument has no effect; width 0 leaves the WIDTH attribute out.
    void OpenGrid(bool unused, int16_t width);
    void CloseGrid();
    void CloseRow();
    void AddBreak();
    // Ends the page and puts it in place of the old one.
    void CloseFile();
    // One table cell. rowStart 1 starts a row first; style 1 bold, 2 italic,
    // 3 both; align 1 centre, 2 left, 3 right. The text is plain: it is
    // escaped, runs of blanks are kept and line ends become breaks.
    void CellString(uint8_t unused, uint8_t rowStart, int32_t style, int32_t align, int32_t width,
                    std::string_view text);
    // The same for a cell whose text is meant as markup.
    void CellMarkup(uint8_t unused, uint8_t rowStart, int32_t style, int32_t align, int32_t width,
                    std::string_view html);
    // Background of the next page and of the cells written from now on.
    void BColor(const std::string& colour);
    // Background picture of the next page; kept unchanged unless the path
    // names an existing file.
    void BPic(const std::string& path);

    const std::string& BackgroundColour() const { return backColour_; }
    const std::string& TextColour() const { return textColour_; }
    const std::string& BackgroundPicture() const { return picture_; }
    bool IsOpen() const { return page_.IsOpen(); }

private:
    void Cell(uint8_t rowStart, int32_t style, int32_t align, int32_t width, std::string_view text,
              bool markup);

    std::string backColour_ = "#FFFFFF";
    std::string textColour_ = "#000000";
    std::string picture_;
    HtmlPage page_;
};

}  // namespace kvx
