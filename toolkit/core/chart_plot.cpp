#include "toolkit/core/chart_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "toolkit/core/chart_numbers.h"

namespace kvx {

namespace {

constexpr int64_t kPalette[kChartSeriesLimit] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// A tick loop over a range this many intervals long would never finish in
// practice; the axis is drawn without its ticks instead of freezing the window.
constexpr double kMaxTicks = 100000;

// Assigns the rounded value unless it does not fit: a step that overflows keeps
// the position it had before.
void Assign(int32_t& target, double value) { RoundToInt32(value, target); }

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// A numeric point label prints with a blank before a non-negative number and
// one after it.
std::string PrintForm(const ChartValue& v) {
    if (const double* d = std::get_if<double>(&v))
        return (*d >= 0 ? " " : "") + FormatGeneral(*d) + " ";
    return ChartText(v);
}

}  // namespace

std::optional<double> ChartNumber(const ChartValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0.0;
    if (const double* d = std::get_if<double>(&v)) return *d;
    const std::string t = Trim(std::get<std::string>(v));
    if (t.empty()) return std::nullopt;
    double out = 0;
    const char* first = t.data();
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), out);
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return out;
}

std::string ChartText(const ChartValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return {};
    if (const double* d = std::get_if<double>(&v)) return FormatGeneral(*d);
    return std::get<std::string>(v);
}

int64_t ChartPlot::PaletteColour(int n) { return n >= 0 && n < kChartSeriesLimit ? kPalette[n] : 0; }

bool ChartPlot::SetSeriesOptions(int series, std::optional<int64_t> colour, std::string_view name,
                                 MessageService& messages) {
    if (series < 0 || series >= kChartSeriesLimit) {
        messages.Show("Too many data series -- limit is 15", {}, MsgButtons::OK, MsgIcon::None);
        return false;
    }
    if (!name.empty()) SeriesNames[series] = std::string(name);
    if (colour) SeriesColours[series] = *colour;
    return true;
}

void ChartPlot::RegisterData(const ChartTable& data) {
    size_t points = 0;
    for (const auto& row : data) points = std::max(points, row.size());
    ChartData.assign(data.size(), std::vector<ChartValue>(points));
    for (size_t i = 0; i < data.size(); ++i) {
        if (i >= 1) {
            if (i > static_cast<size_t>(kChartSeriesLimit))
                throw std::out_of_range("Subscript out of range");
            if (SeriesColours[i - 1] == -1) SeriesColours[i - 1] = kPalette[i - 1];
        }
        std::copy(data[i].begin(), data[i].end(), ChartData[i].begin());
    }
}

void ChartPlot::Refresh(ChartCanvas& canvas, MessageService& messages) {
    canvas.Clear();
    Assign(PlotRight, canvas.ScaleWidth() - 120);
    PlotTop = 0;
    if (!Title.empty()) DrawChartTitle(canvas);
    if (DisplayLegend) DrawChartLegend(canvas);
    DrawChartData(canvas, messages);
}

void ChartPlot::DrawChartTitle(ChartCanvas& canvas) {
    canvas.UseTitleFont(true);
    canvas.Print((canvas.ScaleWidth() - canvas.TextWidth(Title)) / 2, 0, Title);
    Assign(PlotTop, canvas.TextHeight(Title));
    canvas.UseTitleFont(false);
}

void ChartPlot::DrawChartLegend(ChartCanvas& canvas) {
    // No data, or more series than names: the legend is simply left out.
    if (ChartData.empty()) return;
    const int series = static_cast<int>(ChartData.size()) - 1;
    if (series > kChartSeriesLimit) return;
    auto fail = [] {
        throw RaisedError(32007, "ZozorAzodProject.ZozorAzod", "Error 6 plotting legend: Overflow");
    };
    const double width = canvas.ScaleWidth();
    int32_t left = 0;
    if (!RoundToInt32(width, left)) fail();
    for (int s = 0; s < series; ++s) {
        const double candidate = width - (canvas.TextWidth(SeriesNames[s]) + 180);
        if (candidate < left && !RoundToInt32(candidate, left)) fail();
    }
    PlotRight = left - 180;
    const double lineHeight = canvas.TextHeight("X");
    double y = (canvas.ScaleHeight() - (series + 2) * (lineHeight + 120)) / 2;
    for (int s = 0; s < series; ++s) {
        int32_t rowY = 0;
        if (!RoundToInt32(y + lineHeight, rowY)) fail();
        const double nameHeight = canvas.TextHeight(SeriesNames[s]);
        const double boxTop = rowY + (nameHeight - 60) / 2;
        canvas.Box(left, boxTop, left + 60, boxTop + 60, SeriesColours[s], true);
        canvas.Print(left + 120, rowY, SeriesNames[s]);
        y = rowY + nameHeight;
    }
}

void ChartPlot::DrawChartData(ChartCanvas& canvas, MessageService& messages) {
    if (ChartData.empty()) return;
    const int series = static_cast<int>(ChartData.size()) - 1;
    const int points = static_cast<int>(ChartData[0].size());
    auto value = [&](int i, int j) { return ChartNumber(ChartData[i][j]); };

    // 1. The range only ever widens: the host resets it when it wants a new scale.
    if (ChartType == 2) {
        for (int j = 0; j < points; ++j) {
            double sum = 0;
            bool ok = true;
            for (int i = 1; i <= series && ok; ++i) {
                auto v = value(i, j);
                if (v) sum += *v; else ok = false;
            }
            if (!ok) continue;
            if (HighScale < sum) HighScale = sum;
            if (LowScale > sum) LowScale = sum;
        }
    } else {
        for (int i = 1; i <= series; ++i)
            for (int j = 0; j < points; ++j) {
                auto v = value(i, j);
                if (!v) continue;
                if (HighScale < *v) HighScale = *v;
                if (LowScale > *v) LowScale = *v;
            }
    }

    // 2.–3. Frame and value axis. A tick interval of 0 or less would never
    // reach the top of the axis; one data point or a flat range would divide
    // by zero and leave every position from the last drawing.
    int32_t margin = 120, bottom = 0;
    const double lineHeight = canvas.TextHeight("X");
    Assign(bottom, canvas.ScaleHeight() - 2 * lineHeight);
    const int32_t top = PlotTop, right = PlotRight;
    const double interval = VerticalTickInterval > 0 ? VerticalTickInterval : 1;
    const double axisMin = std::floor(LowScale / interval) * interval;
    // The axis ends on a tick at or above the tallest value, so the tallest
    // bar never runs into the frame with its value off the scale.
    double axisTop = axisMin + interval;
    if (HighScale > axisMin) {
        axisTop = HighScale;
        if ((HighScale - axisMin) / interval <= kMaxTicks)
            axisTop = axisMin + std::ceil((HighScale - axisMin) / interval) * interval;
    }
    const double span = axisTop - axisMin;
    auto ypos = [&](double x) { return bottom - (bottom - top) * (x - axisMin) / span; };

    // 4. Tick values, accumulated as the axis is walked.
    std::vector<double> ticks;
    if (span / interval <= kMaxTicks)
        for (double k = 0, n = std::round(span / interval); k <= n; ++k) ticks.push_back(axisMin + k * interval);
    for (double x : ticks) {
        const double w = canvas.TextWidth(FormatGeneral(x));
        if (margin < w + 120) Assign(margin, w + 120);
    }
    // 5. With no points there is nothing to label or draw.
    if (points == 0) return;
    {
        const double half = canvas.TextWidth(ChartText(ChartData[0][0])) / 2 + 60;
        if (margin < half) Assign(margin, half);
    }
    // 6.
    for (double x : ticks) {
        int32_t ty = 0;
        Assign(ty, ypos(x));
        const std::string text = FormatGeneral(x);
        canvas.Line(margin, ty, margin + 60, ty, std::nullopt);
        canvas.Print(margin - (canvas.TextWidth(text) + 60), ty - lineHeight * 0.5, text);
    }
    // 7.
    canvas.Box(margin, top, right, bottom, std::nullopt, false);
    const double pointStep = static_cast<double>(right - margin) / std::max(points - 1, 1);
    const double slotStep = static_cast<double>(right - margin) / points;
    // 9. Bar width, a 16-bit value in the stored layout.
    int32_t barWidth = 0;
    if (ChartType == 0 || ChartType == 2) {
        const double divisor = ChartType == 0 ? std::max(points * series, 1) : points;
        int32_t w = 0;
        if (RoundToInt32((right - (margin + 60)) / divisor - 30, w) && w >= -32768 && w <= 32767)
            barWidth = w;
        if (barWidth < 16) barWidth = 30;
    }
    // 8. A label stands under what it names: the middle of its group of
    // bars, or its point on a line; none reaches past the control's edges.
    {
        auto labelX = [&](int j) {
            int32_t at = 0;
            if (ChartType == 0) {
                Assign(at, margin + slotStep * j - 15);
                return at + 30 + (std::max(series, 1) * (barWidth + 30) - 30) / 2.0;
            }
            if (ChartType == 2) {
                Assign(at, margin + slotStep * j + 15);
                return at + barWidth / 2.0;
            }
            Assign(at, margin + pointStep * j);
            return static_cast<double>(at);
        };
        int32_t every = 1;
        Assign(every, HorizontalTickFrequency);
        if (every < 1) every = 1;
        const double width = canvas.ScaleWidth();
        for (int64_t j = 0; j <= points - 1; j += every) {
            int32_t tx = 0;
            Assign(tx, labelX(static_cast<int>(j)));
            canvas.Line(tx, bottom, tx, bottom - 60, std::nullopt);
            const std::string text = PrintForm(ChartData[0][j]);
            const double w = canvas.TextWidth(text);
            canvas.Print(std::clamp(tx - w / 2, 0.0, std::max(0.0, width - w)), bottom + lineHeight * 0.5, text);
        }
    }
    // 10.
    int32_t x = 0, y = 0, prevX = 0, prevY = 0;
    for (int i = 1; i <= series; ++i) {
        if (i > kChartSeriesLimit) return;  // no colour for it: the drawing ends here
        const int64_t colour = SeriesColours[i - 1];
        for (int j = 0; j < points; ++j) {
            const auto v = value(i, j);
            if (!v) continue;
            Assign(x, margin + pointStep * j - 15);
            if (*v == axisMin) y = bottom - 15;
            else Assign(y, bottom - (*v - axisMin) / span * (bottom - top) - 15);
            switch (ChartType) {
                case 0: {
                    int32_t bx = 0;
                    Assign(bx, margin + slotStep * j - 15);
                    bx += 30 + (i - 1) * (barWidth + 30);
                    canvas.Box(bx, y, bx + barWidth, bottom - 15, colour, true);
                    break;
                }
                case 1:
                    if (PlotPoints) canvas.Box(x, y, x + 30, y + 30, colour, true);
                    if (j > 0) canvas.Line(x + 15, y + 15, prevX + 15, prevY + 15, colour);
                    break;
                case 2: {
                    if (*v < 0) {
                        messages.Show("Cannot plot stacked bar graph with negative data", "Plot Error",
                                      MsgButtons::OK, MsgIcon::Critical);
                        canvas.Clear();
                        return;
                    }
                    double below = 0;
                    for (int k = 1; k < i; ++k) below += value(k, j).value_or(0);
                    int32_t base = bottom - 15;
                    if (below != axisMin) Assign(base, bottom - (below - axisMin) / span * (bottom - top) - 15);
                    const int32_t topY = y - (bottom - base);
                    int32_t bx = 0;
                    Assign(bx, margin + slotStep * j + 15);
                    canvas.Box(bx, topY, bx + barWidth, base, colour, true);
                    break;
                }
                case 3: canvas.Box(x, y, x + 30, y + 30, colour, true); break;
                default: break;
            }
            prevX = x;
            prevY = y;
        }
    }
}

}  // namespace kvx
