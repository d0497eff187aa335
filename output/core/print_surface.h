#pragma once
// The printer as the printing code sees it, in twips from the top left of the
// printable area: a current position, a font, text and lines drawn from the
// current position, pages and the job. The position and font rules live
// here; a device only measures and draws, so the recording surface of the
// tests and the painter on paper or PDF behave alike.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/grid_reader.h"

namespace kvx {

// A printer that cannot print (none installed, a job that failed).
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    double CurrentX() const { return x_; }
    void SetCurrentX(double twips) { x_ = twips; }
    double CurrentY() const { return y_; }
    void SetCurrentY(double twips) { y_ = twips; }
    // The printable area of a page.
    double ScaleWidth() { return PageWidth(); }
    double ScaleHeight() { return PageHeight(); }

    const GridFont& Font() const { return font_; }
    void SetFontName(const std::string& name) { font_.Name = name; }
    void SetFontSize(double points) { font_.Size = points; }
    void SetFontBold(bool on) { font_.Bold = on; }
    void SetFontItalic(bool on) { font_.Italic = on; }
    void SetFontUnderline(bool on) { font_.Underline = on; }
    void SetFontStrikethrough(bool on) { font_.Strikethrough = on; }

    // In the current font. Tabs go to the next stop of 14 average characters.
    double TextWidth(std::string_view text);
    double TextHeight(std::string_view text);
    double AverageCharWidth() { return MeasureAverageChar(font_); }
    // Height of one printed line of the current font, leading included.
    double LineHeight() { return MeasureLineHeight(font_); }

    // A line from the current position by (dx, dy); the position ends at its
    // far end.
    void Line(double dx, double dy, int64_t colour = 0);
    // Text at the current position. Without a line end X moves on by its
    // width; with one X goes back to 0 and Y down one line. A line that would
    // reach below the page starts a new page first.
    void Print(std::string_view text, bool lineEnd);
    void NewPage();
    void EndDoc();
    void KillDoc();

protected:
    virtual double PageWidth() = 0;
    virtual double PageHeight() = 0;
    // Width of a text without tabs, and the line height, in twips.
    virtual double MeasureText(const GridFont& font, std::string_view text) = 0;
    virtual double MeasureLineHeight(const GridFont& font) = 0;
    virtual double MeasureAverageChar(const GridFont& font) = 0;
    // Draw with the top left of the text at (x, y).
    virtual void DrawText(double x, double y, const GridFont& font, std::string_view text) = 0;
    virtual void DrawLine(double x1, double y1, double x2, double y2, int64_t colour) = 0;
    virtual void StartPage() = 0;
    virtual void FinishJob() = 0;
    virtual void AbortJob() = 0;

private:
    double x_ = 0, y_ = 0;
    GridFont font_;
};

// Every operation as it reached the device, with fixed metrics: a character
// is 10 twips per point wide, a line 20 twips per point high (200 twips at 10
// points). Tests read what was printed where, page by page.
class RecordingSurface : public PrintSurface {
public:
    enum class Op { Text, Line, NewPage, EndDoc, KillDoc };
    struct Record {
        Op op;
        int page;  // from 1
        double x = 0, y = 0, x2 = 0, y2 = 0;
        std::string text;
        GridFont font;
        int64_t colour = 0;
    };

    RecordingSurface(double width = 11520, double height = 15120) : width_(width), height_(height) {}

    std::vector<Record> records;
    int page = 1;
    // Line height for fonts of every size when above 0 (a printer reporting
    // nonsense), else the fixed rule.
    double forcedLineHeight = 0;
    // Throws PrintError at the nth drawing operation (from 1) when above 0.
    int failAt = 0;

    // The texts drawn, in order; with page > 0 only that page's.
    std::vector<std::string> Texts(int onPage = 0) const;

protected:
    double PageWidth() override { return width_; }
    double PageHeight() override { return height_; }
    double MeasureText(const GridFont& font, std::string_view text) override;
    double MeasureLineHeight(const GridFont& font) override;
    double MeasureAverageChar(const GridFont& font) override;
    void DrawText(double x, double y, const GridFont& font, std::string_view text) override;
    void DrawLine(double x1, double y1, double x2, double y2, int64_t colour) override;
    void StartPage() override;
    void FinishJob() override;
    void AbortJob() override;

private:
    void Count();
    double width_, height_;
    int ops_ = 0;
};

}  // namespace kvx
