/*
 * Checks the chart through its pixels, its saved properties and the signals it raises. The bar and
 * axis test repeats the layout arithmetic in twips, from the font and the control's size, then
 * divides by twips per pixel and looks for exact colours, allowing a pixel or so for rounding.
 * Most tests share a fixture with a fixed size, two named series and a recorder for messages.
 * Those about enabling and window events build their own chart, since they need a parent or a
 * shown window.
 */
#include "toolkit/chart.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/colours.h"
#include "platform/qt/twips.h"

namespace kvx {
namespace {

constexpr int64_t kRed = 0x0000FF, kBlue = 0xFF0000, kFore = 0x000000, kBack = 0xFFFFFF;

struct ChartFixture : ::testing::Test {
    ZozorAzodPro chart;
    ScriptedMessages messages;
    double tpp = 15;

    void SetUp() override {
        chart.resize(480, 320);
        chart.SetMessageService(&messages);
        chart.SetBackColor(kBack);
        chart.SetForeColor(kFore);
        chart.SetSeriesOptions(0, kRed, "Scored");
        chart.SetSeriesOptions(1, kBlue, "Allowed");
        // An inch is 1440 twips, so a screen of 96 pixels an inch gives 15; the ratio is asked of
        // the widget so that other resolutions work too.
        tpp = TwipsPerPixel(&chart);
    }
    // Measured against an image because the chart draws on one, and an image's resolution can
    // differ from the screen's. The result is in twips.
    double TextWidth(const QString& t) const {
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        return QFontMetricsF(chart.Font(), &probe).horizontalAdvance(t) * tpp;
    }
    double LineHeight() const {
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        return QFontMetricsF(chart.Font(), &probe).height() * tpp;
    }
    // Runs of a colour along one pixel row: (first x, length).
    std::vector<std::pair<int, int>> Runs(int y, int64_t colour) const {
        const QImage img = chart.Surface();
        const QRgb want = ColorFromWin(colour).rgb();
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != want) continue;
            // A run grows only while the next match touches its end: matches at 4, 5, 6 and 9 give
            // (4, 3) and (9, 1).
            if (!runs.empty() && runs.back().first + runs.back().second == x) ++runs.back().second;
            else runs.push_back({x, 1});
        }
        return runs;
    }
};

// Builds the table RegisterData takes: labels "Wk 1", "Wk 2" and so on in row 0, the first of each
// pair in row 1 and the second in row 2.
ChartTable Weeks(const std::vector<std::pair<double, double>>& values) {
    ChartTable t(3, std::vector<ChartValue>(values.size()));
    for (size_t j = 0; j < values.size(); ++j) {
        t[0][j].emplace<std::string>("Wk " + std::to_string(j + 1));
        t[1][j].emplace<double>(values[j].first);
        t[2][j].emplace<double>(values[j].second);
    }
    return t;
}

TEST_F(ChartFixture, GroupedBarsAndAxisLandWhereTheTwipsSay) {
    chart.SetVerticalTickInterval(5);
    chart.RegisterData(Weeks({{10, 20}, {30, 40}, {50, 0}, {25, 35}}));
    chart.Refresh();
    // The test sets no high scale; 50 is the largest value in the data.
    EXPECT_EQ(chart.HighScale(), 50);

    const double lh = LineHeight();
    // Two text lines are kept free below the plot. The sums round where the expected twips are
    // whole numbers, so the comparison does not drift.
    const int32_t bottom = static_cast<int32_t>(std::nearbyint(320 * tpp - 2 * lh));
    // The left margin is the widest of three needs: a fixed minimum, the top axis value with its
    // spacing, and half the first point label, which is centred and reaches left.
    const double margin = std::max({120.0, TextWidth("50") + 120, TextWidth("Wk 1") / 2 + 60});
    const double right = chart.Plot().PlotRight;
    // The frame's left edge, between two tick rows.
    const int midY = static_cast<int>(bottom / tpp * 0.55);
    // The row is 55% of the way down, between the ticks for 25 (50%) and 20 (60%), so the first
    // and last dark runs are the frame's sides.
    auto fore = Runs(midY, kFore);
    ASSERT_FALSE(fore.empty());
    EXPECT_NEAR(fore.front().first, std::nearbyint(margin) / tpp, 1.0);
    EXPECT_NEAR(fore.back().first, right / tpp, 1.0);

    // Bars just above the axis: four of each series, each as wide as the bar width W.
    const int rowY = static_cast<int>((bottom - 15) / tpp) - 2;
    auto red = Runs(rowY, kRed), blue = Runs(rowY, kBlue);
    ASSERT_EQ(red.size(), 4u);
    ASSERT_EQ(blue.size(), 3u);  // the third week allowed nothing
    // Four weeks of two series share the width as eight slots, and each slot gives up 30 twips as
    // a gap. Neighbouring bars therefore start w + 30 apart.
    const double w = std::nearbyint((right - (margin + 60)) / 8 - 30);
    for (auto [x, len] : red) EXPECT_NEAR(len, w / tpp, 1.5);
    EXPECT_NEAR(blue[0].first - red[0].first, (w + 30) / tpp, 1.5);

    // Value-axis ticks every 5 from the axis up to the frame's top (drawn
    // without series, as bars cover the ticks' inner ends).
    chart.SetChartType(99);
    chart.Refresh();
    for (int v = 0; v <= 50; v += 5) {
        // The scale runs from 0 at the bottom to 50 at the top: 25 lands halfway up and 50 on row
        // 0, which is why the search below checks its bounds.
        const double ty = std::nearbyint(bottom - bottom * v / 50.0);
        const int y = static_cast<int>(std::floor(ty / tpp));
        // Two pixels inside the frame's left edge, so the edge itself cannot pass for a tick.
        const int x = static_cast<int>(std::ceil(margin / tpp)) + 2;
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            if (y + dy >= 0 && y + dy < 320)
                found = chart.Surface().pixel(x, y + dy) == ColorFromWin(kFore).rgb();
        EXPECT_TRUE(found) << "tick " << v;
    }
}

TEST_F(ChartFixture, StackedBarsWithNegativeDataLeaveAnEmptySurface) {
    chart.SetChartType(2);
    ChartTable t = Weeks({{10, 20}, {30, 40}});
    // A third series, row 3 of the table and index 2 in SetSeriesOptions; its -3 is the only
    // negative value.
    t.emplace_back(std::vector<ChartValue>{5.0, -3.0});
    chart.SetSeriesOptions(2, 0x00FF00, "Third");
    chart.RegisterData(t);
    chart.Refresh();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Plot Error");
    const QImage img = chart.Surface();
    const QRgb back = ColorFromWin(kBack).rgb();
    int other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) other += img.pixel(x, y) != back;
    // One message is not enough: no title, frame or bar may be left behind, so every pixel must be
    // the back colour.
    EXPECT_EQ(other, 0);
}

TEST_F(ChartFixture, DrawsOnlyOnRefreshAndKeepsThePicture) {
    chart.SetTitle("Points");
    chart.RegisterData(Weeks({{10, 20}}));
    const QImage before = chart.Surface();
    chart.SetChartType(3);
    EXPECT_EQ(chart.Surface(), before);  // setters do not draw
    chart.Refresh();
    const QImage drawn = chart.Surface();
    EXPECT_NE(drawn, before);
    chart.resize(500, 340);
    // Growing the control must keep the old picture in its top left corner, without a new drawing.
    EXPECT_EQ(chart.Surface().copy(0, 0, 480, 320), drawn);
    // What is painted on the widget must match the surface as well. Both sides go to one format
    // because images in different formats do not compare equal.
    EXPECT_EQ(chart.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 0, 480, 320),
              drawn.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ChartFixture, SavedPropertiesRoundTripWithDefaults) {
    ZozorAzodPro loaded;
    loaded.ReadProperties({});
    const QVariantMap saved = loaded.WriteProperties();
    EXPECT_EQ(saved.size(), 13);
    // System colours have the high bit set, which does not fit a positive 32-bit int, hence
    // toLongLong.
    EXPECT_EQ(saved.value("BackColor").toLongLong(), 0x8000000F);
    EXPECT_EQ(saved.value("ForeColor").toLongLong(), 0x80000012);
    EXPECT_EQ(saved.value("BackStyle").toInt(), 1);
    EXPECT_EQ(saved.value("VerticalTickInterval").toDouble(), 1);
    EXPECT_EQ(loaded.Plot().SeriesColours[3], 0);  // loaded charts start black

    chart.SetTitle("Team");
    chart.SetChartType(1);
    chart.SetDisplayLegend(true);
    chart.SetVerticalTickInterval(5);
    ZozorAzodPro copy;
    copy.ReadProperties(chart.WriteProperties());
    // Comparing whole maps covers the properties left alone as well as the four changed above.
    EXPECT_EQ(copy.WriteProperties(), chart.WriteProperties());
}

TEST_F(ChartFixture, InputBecomesEventsInTwips) {
    QSignalSpy clicks(&chart, &ZozorAzodPro::Click);
    float gotX = -1;
    int gotButton = 0;
    QObject::connect(&chart, &ZozorAzodPro::MouseDown, [&](int& b, int&, float& x, float&) {
        gotButton = b;
        gotX = x;
    });
    int gotKey = 0;
    QObject::connect(&chart, &ZozorAzodPro::KeyDown, [&](int& k, int&) { gotKey = k; });
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(gotButton, 1);
    // Mouse positions arrive in twips: pixel 10 at 15 twips a pixel is reported as 150.
    EXPECT_FLOAT_EQ(gotX, static_cast<float>(10 * tpp));
    QTest::keyClick(&chart, Qt::Key_Up);
    EXPECT_EQ(gotKey, 38);

    // Key codes are the keys' own, whatever character they type.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;
    } keys[] = {
        {Qt::Key_Comma, Qt::NoModifier, 188},     {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},  {Qt::Key_Colon, Qt::ShiftModifier, 186},
        {Qt::Key_5, Qt::KeypadModifier, 101},     {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_F5, Qt::NoModifier, 116},        {Qt::Key_Delete, Qt::NoModifier, 46},
    };
    for (const auto& k : keys) {
        // Reset each time, so a key that raises no event cannot pass on the code of the key before
        // it.
        gotKey = -1;
        QTest::keyClick(&chart, k.key, k.modifiers);
        // Shift with the exclamation mark must give 49, the code of the 1 key, not 33, the
        // character's. The keypad's 5 gives 101, apart from the 53 of the main row.
        EXPECT_EQ(gotKey, k.code) << k.key;
    }
}

TEST(ChartProperties, EnabledIsTheChartsOwnEvenInADisabledWindow) {
    QWidget window;
    // The window owns the chart as its child and deletes it.
    auto* chart = new ZozorAzodPro(&window);
    window.setEnabled(false);
    EXPECT_TRUE(chart->Enabled());
    EXPECT_TRUE(chart->WriteProperties().value("Enabled").toBool());
    // Disabling the chart itself must outlast the window being enabled again; the two settings are
    // independent both ways.
    chart->SetEnabled(false);
    window.setEnabled(true);
    EXPECT_FALSE(chart->Enabled());
    EXPECT_FALSE(chart->WriteProperties().value("Enabled").toBool());
}

TEST(ChartEvents, MovesAreReportedWithoutAButtonDown) {
    ZozorAzodPro chart;
    chart.resize(200, 120);
    chart.show();
    // The moves below go through the window system, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    std::vector<std::pair<int, float>> moves;
    QObject::connect(&chart, &ZozorAzodPro::MouseMove,
                     [&](int& button, int&, float& x, float&) { moves.push_back({button, x}); });
    QTest::mouseMove(chart.windowHandle(), QPoint(30, 40));
    QTest::mouseMove(chart.windowHandle(), QPoint(60, 40));
    ASSERT_FALSE(moves.empty());
    // Button 0 means none was held. Qt sends such moves only to widgets with mouse tracking on, so
    // this fails if the chart loses it.
    EXPECT_EQ(moves.back().first, 0);
    EXPECT_FLOAT_EQ(moves.back().second, static_cast<float>(60 * TwipsPerPixel(&chart)));
}

TEST(ChartEvents, ADoubleClickIsOneClickThenADoubleClick) {
    // Driven through the window system, as a user's double click arrives.
    ZozorAzodPro chart;
    chart.resize(200, 120);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QStringList seen;
    QObject::connect(&chart, &ZozorAzodPro::MouseDown, [&](int&, int&, float&, float&) { seen << "down"; });
    QObject::connect(&chart, &ZozorAzodPro::MouseUp, [&](int&, int&, float&, float&) { seen << "up"; });
    QObject::connect(&chart, &ZozorAzodPro::Click, [&] { seen << "click"; });
    QObject::connect(&chart, &ZozorAzodPro::DblClick, [&] { seen << "dblclick"; });
    QTest::mouseDClick(chart.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    // The second press arrives as the double click, so there is no second "down", and the release
    // that ends it raises "up" without another "click".
    EXPECT_EQ(seen, (QStringList{"down", "up", "click", "dblclick", "up"}));
    // The next single click is a click again.
    seen.clear();
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    // Shows that the suppression of Click lasts for one release only.
    EXPECT_EQ(seen, (QStringList{"down", "up", "click"}));
}

}  // namespace
}  // namespace kvx
