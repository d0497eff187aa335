/*
 * Keeps the current position for printing and turns text and lines into device calls with absolute
 * coordinates, starting a new page when text would cross the bottom. Print splits text at tabs,
 * measures each piece in the current font and moves the position by what it drew; page and job
 * calls reach the device first and then put the position back at the top left. RecordingSurface
 * takes the place of a device: it measures by fixed rules, appends each operation to records, and
 * can throw at a chosen one.
 */
#include "output/core/print_surface.h"

#include <cmath>

namespace kvx {

namespace {

// Printers put tabs at every 14th average character.
constexpr double kTabColumns = 14;

// A position already on a stop moves on to the next one: with a zone of 1400, both 1400 and 1500
// give 2800. A zone of zero or less has no stops, and returning x avoids the division.
double NextTabStop(double x, double zone) {
    if (zone <= 0) return x;
    return (std::floor(x / zone) + 1) * zone;
}

}  // namespace

// Tab stops are counted from the start of the text, whereas Print counts them from the left edge
// of the page.
double PrintSurface::TextWidth(std::string_view text) {
    double width = 0;
    size_t from = 0;
    for (size_t tab; (tab = text.find('\t', from)) != std::string_view::npos; from = tab + 1) {
        width += MeasureText(font_, text.substr(from, tab - from));
        width = NextTabStop(width, kTabColumns * AverageCharWidth());
    }
    return width + MeasureText(font_, text.substr(from));
}

double PrintSurface::TextHeight(std::string_view text) {
    double lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    return lines * LineHeight();
}

void PrintSurface::Line(double dx, double dy, int64_t colour) {
    DrawLine(x_, y_, x_ + dx, y_ + dy, colour);
    x_ += dx;
    y_ += dy;
}

void PrintSurface::Print(std::string_view text, bool lineEnd) {
    const double height = LineHeight();
    // Only text that would be cut starts a page: moving down past the bottom
    // with nothing to show must not leave a blank page behind.
    if (!text.empty() && y_ > 0 && y_ + height > PageHeight()) NewPage();
    size_t from = 0;
    for (;;) {
        const size_t tab = text.find('\t', from);
        const std::string_view piece = text.substr(from, tab == std::string_view::npos ? tab : tab - from);
        if (!piece.empty()) {
            DrawText(x_, y_, font_, piece);
            x_ += MeasureText(font_, piece);
        }
        if (tab == std::string_view::npos) break;
        x_ = NextTabStop(x_, kTabColumns * AverageCharWidth());
        from = tab + 1;
    }
    if (lineEnd) {
        x_ = 0;
        y_ += height;
    }
}

void PrintSurface::NewPage() {
    StartPage();
    x_ = 0;
    y_ = 0;
}

void PrintSurface::EndDoc() {
    FinishJob();
    x_ = 0;
    y_ = 0;
}

void PrintSurface::KillDoc() {
    AbortJob();
    x_ = 0;
    y_ = 0;
}

// ---- RecordingSurface -------------------------------------------------------

std::vector<std::string> RecordingSurface::Texts(int onPage) const {
    std::vector<std::string> out;
    for (const Record& r : records)
        if (r.op == Op::Text && (onPage == 0 || r.page == onPage)) out.push_back(r.text);
    return out;
}

double RecordingSurface::MeasureText(const GridFont& font, std::string_view text) {
    return static_cast<double>(text.size()) * 10 * font.Size;
}

double RecordingSurface::MeasureLineHeight(const GridFont& font) {
    return forcedLineHeight > 0 ? forcedLineHeight : 20 * font.Size;
}

double RecordingSurface::MeasureAverageChar(const GridFont& font) { return 10 * font.Size; }

// The count advances only while failAt is set. Callers count before they record, so the operation
// that throws leaves no record.
void RecordingSurface::Count() {
    if (failAt > 0 && ++ops_ == failAt) throw PrintError("The printer stopped responding.");
}

void RecordingSurface::DrawText(double x, double y, const GridFont& font, std::string_view text) {
    Count();
    records.push_back({Op::Text, page, x, y, x, y, std::string(text), font, 0});
}

void RecordingSurface::DrawLine(double x1, double y1, double x2, double y2, int64_t colour) {
    Count();
    records.push_back({Op::Line, page, x1, y1, x2, y2, {}, {}, colour});
}

void RecordingSurface::StartPage() {
    Count();
    // The record carries the number of the page being left; page moves on afterwards.
    records.push_back({Op::NewPage, page, 0, 0, 0, 0, {}, {}, 0});
    ++page;
}

void RecordingSurface::FinishJob() { records.push_back({Op::EndDoc, page, 0, 0, 0, 0, {}, {}, 0}); }
void RecordingSurface::AbortJob() { records.push_back({Op::KillDoc, page, 0, 0, 0, 0, {}, {}, 0}); }

}  // namespace kvx
