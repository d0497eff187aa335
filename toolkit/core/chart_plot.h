#pragma once
// The chart's data and drawing logic, kept apart from any window system: the
// chart control hands it a canvas that draws in twips, tests hand it a recorder.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/services.h"
#include "toolkit/core/raised_error.h"

namespace kvx {

// A cell of the chart's table: empty, a number or a text (labels are often texts).
using ChartValue = std::variant<std::monostate, double, std::string>;
using ChartTable = std::vector<std::vector<ChartValue>>;  // [row][point]

// The value as a number; empty counts as 0, a text must read as a number.
std::optional<double> ChartNumber(const ChartValue& v);
// The value as text (numbers in the general form).
std::string ChartText(const ChartValue& v);

// Where the chart draws. Coordinates and sizes are in twips; texts are drawn
// with their top-left corner at (x, y) in the current font and the chart's
// fore colour. A colour of nullopt is the fore colour.
class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    virtual double TextWidth(const std::string& text) const = 0;
    virtual double TextHeight(const std::string& text) const = 0;
    virtual void UseTitleFont(bool title) = 0;  // false: the chart's own font
    virtual void Clear() = 0;                   // fills with the back colour
    virtual void Line(double x1, double y1, double x2, double y2, std::optional<int64_t> colour) = 0;
    virtual void Box(double x1, double y1, double x2, double y2, std::optional<int64_t> colour,
                     bool filled) = 0;
    virtual void Print(double x, double y, const std::string& text) = 0;
};

inline constexpr int kChartSeriesLimit = 16;

class ChartPlot {
public:
    ChartTable ChartData;
    std::array<int64_t, kChartSeriesLimit> SeriesColours;
    std::array<std::string, kChartSeriesLimit> SeriesNames;
    double HighScale = 0, LowScale = 0;
    int32_t ChartType = 0;
    bool DisplayLegend = false, PlotPoints = false;
    std::string Title;
    double VerticalTickInterval = 1, HorizontalTickFrequency = 1;
    int32_t PlotTop = 0, PlotRight = 0;

    ChartPlot() { SeriesColours.fill(-1); }

    // False (after telling the user) for a series outside 0..15. An omitted
    // colour leaves the series' colour as it is.
    bool SetSeriesOptions(int series, std::optional<int64_t> colour, std::string_view name,
                          MessageService& messages);
    // Copies the table (made rectangular); unset colours of the data rows take
    // the fallback palette. More than 16 data rows: std::out_of_range, with the
    // rows before it copied.
    void RegisterData(const ChartTable& data);
    // Clears the canvas and draws the whole chart. Throws RaisedError 32007
    // when the legend fails for a reason other than missing data.
    void Refresh(ChartCanvas& canvas, MessageService& messages);

    // The fallback colour of series n (0x00BBGGRR).
    static int64_t PaletteColour(int n);

private:
    void DrawChartTitle(ChartCanvas& canvas);
    void DrawChartLegend(ChartCanvas& canvas);
    void DrawChartData(ChartCanvas& canvas, MessageService& messages);
};

}  // namespace kvx
