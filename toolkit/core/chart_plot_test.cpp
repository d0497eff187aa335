/*
 * Runs the chart's number helpers and its whole drawing path against a canvas that records calls
 * instead of painting. A typical test registers a table, calls Refresh and compares the recorded
 * boxes, lines and texts with positions worked out by hand from fixed character sizes. On the
 * default canvas of 6120 x 4000 twips, the plot without a legend ends at 6120 - 120 = 6000, and
 * its bottom lies at 4000 - 2 * 200 = 3600. The chart keeps its scale between drawings, so several
 * tests set it beforehand or draw twice.
 */
#include "toolkit/core/chart_plot.h"
#include "toolkit/core/chart_numbers.h"

#include <gtest/gtest.h>

namespace kvx {
namespace {

// Records what the chart draws; every character is 60 twips wide, every line
// 200 twips high.
struct Recorder : ChartCanvas {
    struct Op {
        char kind;  // 'L' line, 'B' box, 'F' filled box, 'P' print, 'C' clear
        double x1, y1, x2, y2;
        // -2 stands for the fore colour, which keeps it apart from real colours (0 and up) and
        // from the chart's -1 for an unset one. Prints and clears store 0.
        int64_t colour;
        std::string text;
    };
    double width = 6120, height = 4000;
    std::vector<Op> ops;
    bool title = false;

    double ScaleWidth() const override { return width; }
    double ScaleHeight() const override { return height; }
    // The title font doubles the width, so a test can tell whether a text was measured while that
    // font was on.
    double TextWidth(const std::string& t) const override { return 60.0 * t.size() * (title ? 2 : 1); }
    double TextHeight(const std::string&) const override { return title ? 400 : 200; }
    void UseTitleFont(bool t) override { title = t; }
    // Earlier records are dropped, so after a Refresh only the last drawing is left, starting with
    // its 'C'.
    void Clear() override { ops.clear(); ops.push_back({'C', 0, 0, 0, 0, 0, {}}); }
    void Line(double x1, double y1, double x2, double y2, std::optional<int64_t> c) override {
        ops.push_back({'L', x1, y1, x2, y2, c.value_or(-2), {}});
    }
    void Box(double x1, double y1, double x2, double y2, std::optional<int64_t> c, bool filled) override {
        ops.push_back({filled ? 'F' : 'B', x1, y1, x2, y2, c.value_or(-2), {}});
    }
    void Print(double x, double y, const std::string& t) override {
        ops.push_back({'P', x, y, 0, 0, 0, t});
    }
    std::vector<Op> Of(char kind) const {
        std::vector<Op> out;
        for (const auto& o : ops)
            if (o.kind == kind) out.push_back(o);
        return out;
    }
    // The value-axis ticks: short lines drawn to the right.
    std::vector<Op> Ticks() const {
        std::vector<Op> out;
        // Point ticks are vertical, and joins between points run back to the previous point, so
        // their x2 is not to the right of x1. Neither passes this test.
        for (const auto& o : Of('L'))
            if (o.y1 == o.y2 && o.x2 - o.x1 == 60) out.push_back(o);
        return out;
    }
};

// Row 0 gets the point labels 1, 2, 3 and so on; f is asked for series numbers from 1, matching
// the row index.
ChartTable Table(int series, int points, double (*f)(int, int)) {
    ChartTable t(series + 1, std::vector<ChartValue>(points));
    for (int j = 0; j < points; ++j) {
        t[0][j] = static_cast<double>(j + 1);
        for (int i = 1; i <= series; ++i) t[i][j] = f(i, j);
    }
    return t;
}

TEST(ChartNumbers, GeneralForm) {
    EXPECT_EQ(FormatGeneral(2.5), "2.5");
    EXPECT_EQ(FormatGeneral(10), "10");
    EXPECT_EQ(FormatGeneral(-5), "-5");
    EXPECT_EQ(FormatGeneral(1.0 / 3 * 100), "33.3333333333333");
    EXPECT_EQ(FormatGeneral(-0.0), "0");
    EXPECT_EQ(FormatGeneral(1e15), "1E+15");
    EXPECT_EQ(FormatGeneral(0.00001), "1E-05");
    // The start value and the later failing call show that a number out of range leaves the
    // previous result, here -4, in place.
    int32_t r = 7;
    EXPECT_TRUE(RoundToInt32(2.5, r));
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(RoundToInt32(-3.5, r));
    EXPECT_EQ(r, -4);
    EXPECT_FALSE(RoundToInt32(3e9, r));
    EXPECT_EQ(r, -4);
}

TEST(ChartPlot, RefreshWithoutDataDrawsOnlyTheTitle) {
    ChartPlot chart;
    chart.Title = "Points";
    chart.DisplayLegend = true;
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    // Only the clear and the title remain: without data the legend returns before it moves
    // PlotRight, and the data step returns before drawing a frame.
    ASSERT_EQ(canvas.ops.size(), 2u);
    EXPECT_EQ(canvas.ops[1].text, "Points");
    // Six characters at 120 twips each in the title font make 720.
    EXPECT_DOUBLE_EQ(canvas.ops[1].x1, (6120 - 720) / 2.0);
    EXPECT_EQ(chart.PlotTop, 400);
    EXPECT_EQ(chart.PlotRight, 6000);
}

TEST(ChartPlot, AxisTicksAndAScaleThatOnlyWidens) {
    ChartPlot chart;
    chart.VerticalTickInterval = 5;
    chart.RegisterData(Table(1, 11, [](int, int j) { return j * 5.0; }));  // 0..50
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    EXPECT_EQ(chart.HighScale, 50);
    auto ticks = canvas.Ticks();
    ASSERT_EQ(ticks.size(), 11u);
    const double bottom = 4000 - 400;
    EXPECT_EQ(ticks.front().y1, bottom);
    EXPECT_EQ(ticks.back().y1, 0);                              // the top of the frame
    EXPECT_EQ(ticks[1].y1, 3240);                               // 3600 - 3600 * 5 / 50
    EXPECT_EQ(ticks.front().x1, 240);                           // "50" is 120 wide, + 120

    // Registering new data leaves HighScale alone, so the smaller table is still drawn on the 0 to
    // 50 axis.
    chart.RegisterData(Table(1, 7, [](int, int j) { return j * 5.0; }));  // 0..30
    chart.Refresh(canvas, messages);
    EXPECT_EQ(chart.HighScale, 50);
    EXPECT_EQ(canvas.Ticks().size(), 11u);

    ChartPlot low;
    low.VerticalTickInterval = 5;
    // The data starts at 0, so the low end stays at -7 and is rounded down to a whole interval:
    // floor(-7 / 5) * 5 = -10.
    low.LowScale = -7;
    low.RegisterData(Table(1, 3, [](int, int j) { return j * 10.0; }));
    low.Refresh(canvas, messages);
    auto lowTicks = canvas.Ticks();
    ASSERT_FALSE(lowTicks.empty());
    EXPECT_EQ(lowTicks.front().y1, bottom);
    // With no title or legend, the first text printed is the lowest tick's value.
    EXPECT_EQ(canvas.Of('P')[0].text, "-10");
    EXPECT_EQ(lowTicks.size(), 7u);  // -10 .. 20
}

// A season's points: the tallest value between two ticks gets a tick above
// it, and each label stands under the middle of its game's pair of bars, the
// last one too, inside the control.
TEST(ChartPlot, TopTickCoversTheTallestBarAndLabelsStandUnderTheirBars) {
    ChartPlot chart;
    chart.VerticalTickInterval = 5;
    const double points[2][6] = {{21, 63, 17, 35, 28, 44}, {14, 20, 31, 10, 27, 38}};
    ChartTable t(3, std::vector<ChartValue>(6));
    const char* codes[] = {"AF", "Pennsylvania", "NE", "OK", "TX", "Pennsylvania"};
    for (int j = 0; j < 6; ++j) {
        t[0][j] = std::string(codes[j]);
        t[1][j] = points[0][j];
        t[2][j] = points[1][j];
    }
    chart.RegisterData(t);
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    EXPECT_EQ(chart.HighScale, 63);  // the data's range, kept for the next drawing
    const auto ticks = canvas.Ticks();
    // 63 / 5 is rounded up to 13 intervals, so the axis ends at 65 and has 13 + 1 ticks.
    ASSERT_EQ(ticks.size(), 14u);  // 0 .. 65
    const auto bars = canvas.Of('F');
    ASSERT_EQ(bars.size(), 12u);
    // y grows downwards, so the tallest bar has the smallest y1.
    double tallest = 1e9;
    for (const auto& b : bars) tallest = std::min(tallest, b.y1);
    EXPECT_LE(ticks.back().y1, tallest);
    std::vector<Recorder::Op> labels;
    // Point labels are printed at 3600 + 100, below the axis; the value labels are at 3500 or
    // higher up, so this picks out the point labels alone.
    for (const auto& p : canvas.Of('P'))
        if (p.y1 > 3600) labels.push_back(p);
    ASSERT_EQ(labels.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        // Bars are recorded series by series, so the second bar of game j comes six entries later.
        // For game 0 the pair spans 255 to 1175, and its label is centred on 715.
        const double left = bars[j].x1, right = bars[6 + j].x2;  // the game's two bars
        const double centre = labels[j].x1 + 60.0 * labels[j].text.size() / 2;
        EXPECT_NEAR(centre, (left + right) / 2, 1) << j;
        EXPECT_GE(labels[j].x1, 0);
        // The last label is centred on 5515 and is 720 wide, so it ends at 5875, inside the 6120
        // of the control.
        EXPECT_LE(labels[j].x1 + 60.0 * labels[j].text.size(), canvas.width);
    }
}

TEST(ChartPlot, GroupedBarWidths) {
    const struct {
        // The width is (6000 - 360) / (series * points) - 30: with 3 series of 20 points 5640 / 60
        // - 30 = 64, with 2 series of 10 points 5640 / 20 - 30 = 252.
        int series, points;
        int width;
    } cases[] = {{3, 20, 64}, {2, 10, 252}};
    for (const auto& c : cases) {
        ChartPlot chart;
        chart.VerticalTickInterval = 50;
        chart.RegisterData(Table(c.series, c.points, [](int i, int j) { return (i * 7 + j) % 101 + 0.0; }));
        // Set after registering and before drawing; the data stays below 100, so this value
        // decides the top of the axis.
        chart.HighScale = 100;  // ticks 0, 50, 100: a margin of 180 + 120
        Recorder canvas;
        ScriptedMessages messages;
        chart.Refresh(canvas, messages);
        auto bars = canvas.Of('F');
        ASSERT_EQ(bars.size(), static_cast<size_t>(c.series * c.points));
        EXPECT_EQ(bars[0].x2 - bars[0].x1, c.width);
        EXPECT_EQ(bars[0].x1, 300 - 15 + 30);
        EXPECT_EQ(bars[0].y2, 3600 - 15);
        EXPECT_EQ(bars[1].x1 - bars[0].x1, 5700.0 / c.points);  // the next point's slot
        EXPECT_EQ(bars[c.points].x1 - bars[0].x1, c.width + 30);  // series side by side
    }
}

TEST(ChartPlot, TooManySeriesStopsRegisteringAndDrawsTheFirstSixteen) {
    ChartPlot chart;
    auto table = Table(20, 40, [](int, int) { return 1.0; });
    // Row 17 is the first without a colour slot. The table already has its full size by then, with
    // rows 0 to 16 copied and the later ones left empty.
    EXPECT_THROW(chart.RegisterData(table), std::out_of_range);
    EXPECT_EQ(chart.ChartData.size(), 21u);
    EXPECT_EQ(chart.SeriesColours[15], 0xFFFFFF);
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    auto bars = canvas.Of('F');
    ASSERT_EQ(bars.size(), 16u * 40u);
    // 16 is more than the space allows: 5760 / 800 - 30 is negative, and widths under 16 are
    // replaced by 30.
    EXPECT_EQ(bars[0].x2 - bars[0].x1, 30);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ChartPlot, StackedBarsWithNegativeDataEndEmpty) {
    ChartPlot chart;
    chart.ChartType = 2;
    // The stack at point 2 still adds up to 10 + 10 - 1 = 19, so the range scan sees nothing
    // negative. The drawing meets the -1 only after other bars are on the canvas.
    ChartTable t = Table(3, 4, [](int i, int j) { return i == 3 && j == 2 ? -1.0 : 10.0; });
    chart.RegisterData(t);
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Cannot plot stacked bar graph with negative data");
    EXPECT_EQ(messages.shown[0].title, "Plot Error");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    // The second Clear wipes those bars, which leaves a single record.
    ASSERT_EQ(canvas.ops.size(), 1u);
    EXPECT_EQ(canvas.ops[0].kind, 'C');
}

TEST(ChartPlot, StackedBarsSitOnTheSeriesBelow) {
    ChartPlot chart;
    chart.ChartType = 2;
    chart.VerticalTickInterval = 10;
    chart.RegisterData(Table(2, 2, [](int i, int) { return i * 10.0; }));  // 10 + 20 = 30
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    // The scale follows the sum of each stack, not the largest single value of 20. With 3600 twips
    // for 30, a value of 10 is 1200 high.
    EXPECT_EQ(chart.HighScale, 30);
    auto bars = canvas.Of('F');
    ASSERT_EQ(bars.size(), 4u);
    // Series 1 at point 0 stands on the axis, series 2 on the height of 10;
    // each segment is its value's height plus the 15-twip marker offset.
    EXPECT_EQ(bars[0].y2, 3600 - 15);
    EXPECT_EQ(bars[0].y1, 3600 - 1200 - 15 - 15);
    // Two points per series put series 2 at point 0 at index 2.
    EXPECT_EQ(bars[2].y2, 3600 - 1200 - 15);
    EXPECT_EQ(bars[2].y1, bars[2].y2 - 2400 - 15);
    EXPECT_EQ(bars[0].x1, bars[2].x1);
}

TEST(ChartPlot, OnePointOrAFlatRangeStillDrawsInPlace) {
    for (double v : {0.0, 7.0}) {
        ChartPlot chart;
        chart.ChartType = 3;
        chart.VerticalTickInterval = 0;  // counts as 1
        chart.HorizontalTickFrequency = -2;
        // Both ends are set to v because a range left at 0 would widen to 0..7 for the second
        // value and no longer be flat.
        chart.LowScale = v;
        chart.HighScale = v;
        chart.RegisterData({{std::string("Wk 1")}, {v}});
        Recorder canvas;
        ScriptedMessages messages;
        chart.Refresh(canvas, messages);
        auto marks = canvas.Of('F');
        ASSERT_EQ(marks.size(), 1u) << v;
        // A flat range gets an axis one interval long, so the span is 1 and not a divisor of 0.
        EXPECT_EQ(marks[0].y1, 3600 - 15);  // the value sits on the axis minimum
        EXPECT_GT(marks[0].x1, 0);
        EXPECT_EQ(canvas.Ticks().size(), 2u);  // v and v + 1
    }
}

TEST(ChartPlot, LinesJoinPointsOfOneSeries) {
    ChartPlot chart;
    chart.ChartType = 1;
    chart.PlotPoints = true;
    chart.RegisterData(Table(2, 3, [](int i, int j) { return i * 1.0 + j; }));
    Recorder canvas;
    ScriptedMessages messages;
    chart.Refresh(canvas, messages);
    EXPECT_EQ(canvas.Of('F').size(), 6u);
    int joins = 0;
    // Ticks are recorded as -2 and drop out here. The comparison must include 0, since the first
    // series' palette colour is black.
    for (const auto& l : canvas.Of('L')) joins += l.colour >= 0;
    EXPECT_EQ(joins, 4);  // two per series, none from one series to the next
}

TEST(ChartPlot, LegendMovesLeftForAWideName) {
    ScriptedMessages messages;
    auto rightWith = [&](const std::string& second) {
        ChartPlot chart;
        chart.DisplayLegend = true;
        chart.SetSeriesOptions(0, 0x0000FF, "Scored", messages);
        chart.SetSeriesOptions(1, 0xFF0000, second, messages);
        chart.RegisterData(Table(2, 5, [](int i, int j) { return i + j + 0.0; }));
        Recorder canvas;
        chart.Refresh(canvas, messages);
        // The legend is drawn before the data, so the first filled box is its first colour square
        // and not a bar.
        auto squares = canvas.Of('F');
        EXPECT_EQ(squares[0].colour, 0x0000FF);
        EXPECT_EQ(squares[0].x2 - squares[0].x1, 60);
        return std::pair(chart.PlotRight, squares[0].x1);
    };
    auto [right1, left1] = rightWith("Allowed");        // as wide as "Scored" + 60
    auto [right2, left2] = rightWith("Allowed points");  // 7 characters wider
    // The wider name decides: 6120 - (420 + 180) = 5520, while "Scored" alone would give 5580.
    EXPECT_EQ(left1, 6120 - (7 * 60 + 180));
    EXPECT_EQ(right1, left1 - 180);
    EXPECT_EQ(left1 - left2, 7 * 60);
    EXPECT_EQ(right1 - right2, 7 * 60);
}

TEST(ChartPlot, ALegendThatCannotBeDrawnIsRaisedAndStopsTheDrawing) {
    ChartPlot chart;
    chart.DisplayLegend = true;
    chart.RegisterData(Table(1, 3, [](int, int j) { return j + 0.0; }));
    Recorder canvas;
    canvas.width = 1e10;  // beyond any 32-bit position
    ScriptedMessages messages;
    try {
        chart.Refresh(canvas, messages);
        // Reached only if Refresh returns normally; without it, a missing error would go
        // unnoticed.
        FAIL() << "no error raised";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 32007);
        EXPECT_EQ(e.Source(), "ZozorAzodProject.ZozorAzod");
        EXPECT_EQ(e.Description(), "Error 6 plotting legend: Overflow");
    }
    // The width is converted before any square is drawn, and the exception leaves Refresh before
    // the bars.
    EXPECT_TRUE(canvas.Of('F').empty());
}

TEST(ChartPlot, SeriesOptionsAndPalette) {
    ChartPlot chart;
    ScriptedMessages messages;
    EXPECT_FALSE(chart.SetSeriesOptions(16, 0xFF, "x", messages));
    EXPECT_FALSE(chart.SetSeriesOptions(-1, 0xFF, "x", messages));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Too many data series -- limit is 15");
    EXPECT_EQ(messages.shown[0].title, "");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
    // An empty name and an omitted colour each leave the stored value alone, so these two calls
    // together set both parts of series 1.
    EXPECT_TRUE(chart.SetSeriesOptions(1, 0x00FF00, "", messages));
    EXPECT_TRUE(chart.SetSeriesOptions(1, std::nullopt, "Allowed", messages));
    EXPECT_EQ(chart.SeriesColours[1], 0x00FF00);
    EXPECT_EQ(chart.SeriesNames[1], "Allowed");
    chart.RegisterData(Table(3, 2, [](int, int) { return 1.0; }));
    EXPECT_EQ(chart.SeriesColours[0], 0x000000);
    // The palette fills only colours still at -1, so the chosen one survives while series 0 and 2
    // get theirs. Series 3 has no data row and stays unset.
    EXPECT_EQ(chart.SeriesColours[1], 0x00FF00);
    EXPECT_EQ(chart.SeriesColours[2], 0x008000);  // (0, 128, 0)
    EXPECT_EQ(chart.SeriesColours[3], -1);
}

}  // namespace
}  // namespace kvx
