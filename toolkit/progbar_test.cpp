/*
 * Checks the progress bar from outside: setters and mouse events go in, and getters, signal counts
 * and the pixels of a grabbed picture come out. Most cases start from a new bar, whose range is 0
 * to 100 with Value 50, no caption and no percentage, and the expected numbers rest on those
 * defaults. The order of the setter calls matters, since each one clamps against the range of that
 * moment.
 */
#include "toolkit/progbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/qt/colours.h"

namespace kvx {
namespace {

constexpr int64_t kBack = 0x00FFFFFF, kBar = 0x00FF0000;

// grab paints the widget at once, so a bar need not be shown and a scheduled repaint need not have
// run.
QImage Render(ProgBar& bar) { return bar.grab().toImage(); }

// Each row gets a new bar, so the clamps do not add up. In "min 100 with max 100", Min stops at
// 99, one below Max, and carries Value from 50 to 99.
TEST(ProgBar, SettersClampToTheRange) {
    const struct {
        const char* step;
        int32_t max, min, value;  // what is set (-999 leaves it)
        int32_t wantMax, wantMin, wantValue;
    } cases[] = {
        {"value above max", -999, -999, 150, 100, 0, 100},
        {"value below min", -999, -999, -4, 100, 0, 0},
        {"max not above min", -999, 10, -999, 100, 10, 50},
        {"max 5 with min 10", 5, 10, -999, 11, 10, 11},
        {"min 100 with max 100", -999, 100, -999, 100, 99, 99},
        {"min -5", -999, -5, -999, 100, 0, 50},
        {"max 0", 0, -999, -999, 1, 0, 1},
        {"max below value", 30, -999, -999, 30, 0, 30},
    };
    for (const auto& c : cases) {
        ProgBar bar;
        // Min first where both are set, as the rows describe Max set while Min is there.
        if (c.min != -999) bar.SetMin(c.min);
        if (c.max != -999) bar.SetMax(c.max);
        if (c.value != -999) bar.SetValue(c.value);
        EXPECT_EQ(bar.Max(), c.wantMax) << c.step;
        EXPECT_EQ(bar.Min(), c.wantMin) << c.step;
        EXPECT_EQ(bar.Value(), c.wantValue) << c.step;
    }
}

TEST(ProgBar, CaptionCarriesThePercentageInGeneralForm) {
    ProgBar bar;
    bar.SetCaption("Loading");
    EXPECT_EQ(bar.CaptionText(), "Loading");
    bar.SetAddPercent(true);
    bar.SetValue(0);
    EXPECT_EQ(bar.CaptionText(), "Loading 0%");
    bar.SetValue(50);
    EXPECT_EQ(bar.CaptionText(), "Loading 50%");
    // Pulls Value from 50 down to 3, so the 1 must be set afterwards. A third then shows 15
    // significant digits.
    bar.SetMax(3);
    bar.SetValue(1);
    EXPECT_EQ(bar.CaptionText(), "Loading 33.3333333333333%");
    // Max has to rise before Min: under Max 3, a Min of 100 would be clamped to 2.
    bar.SetMax(200);
    bar.SetMin(100);
    bar.SetValue(150);
    EXPECT_EQ(bar.CaptionText(), "Loading 50%");
}

TEST(ProgBar, FillFollowsTheValue) {
    ProgBar bar;
    bar.resize(200, 20);
    // Without rings or a caption, the picture holds just the two colours being counted.
    bar.SetBorderStyle(0);
    bar.SetBackColor(kBack);
    bar.SetBarColor(kBar);
    const QRgb back = ColorFromWin(kBack).rgb(), fill = ColorFromWin(kBar).rgb();
    auto count = [](const QImage& img, QRgb c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
        return n;
    };
    bar.SetValue(0);
    QImage img = Render(bar);
    EXPECT_EQ(count(img, back), 200 * 20);
    bar.SetValue(150);
    EXPECT_EQ(count(Render(bar), fill), 200 * 20);
    // A quarter of 200 columns is 50, so 49 is the last filled one and 50 the first empty one.
    bar.SetValue(25);
    img = Render(bar);
    EXPECT_EQ(img.pixel(49, 10), fill);
    EXPECT_EQ(img.pixel(50, 10), back);
    // Upright, a quarter of 20 rows is 5, filled from the bottom: rows 15 to 19.
    bar.SetVertical(true);
    img = Render(bar);
    EXPECT_EQ(img.pixel(100, 14), back);
    EXPECT_EQ(img.pixel(100, 15), fill);
}

TEST(ProgBar, BorderRingsOfEachKind) {
    const QPalette pal = QApplication::palette();
    const QRgb shadow = pal.color(QPalette::Dark).rgb(), dark = pal.color(QPalette::Shadow).rgb(),
               light = pal.color(QPalette::Midlight).rgb(), white = pal.color(QPalette::Light).rgb();
    // If two shades were the same, a ring of the wrong kind could pass unnoticed.
    ASSERT_NE(shadow, dark);
    ASSERT_NE(light, white);
    const struct {
        int style, width;
        std::vector<QRgb> left;  // the left edge, ring by ring from the outside
    } cases[] = {
        {1, 2, {shadow, shadow, shadow, dark}},
        {2, 1, {light, white}},
        {3, 2, {shadow, shadow, white, white}},
        {4, 1, {light, dark}},
        {6, 1, {light, white}},
    };
    // Row 10 lies clear of the corners, so the pixel at x = k belongs to the left line of ring k.
    // Style 1 with width 2 has 2 * 2 - 1 = 3 outer rings before the inner one.
    for (const auto& c : cases) {
        ProgBar bar;
        bar.resize(100, 20);
        bar.SetBackColor(kBack);
        bar.SetValue(0);
        bar.SetBorderStyle(c.style);
        bar.SetBorderWidth(static_cast<int16_t>(c.width));
        const QImage img = Render(bar);
        for (size_t k = 0; k < c.left.size(); ++k)
            EXPECT_EQ(img.pixel(static_cast<int>(k), 10), c.left[k]) << "style " << c.style << " ring " << k;
        // The pixel after the last expected ring must be background, which catches a ring too
        // many.
        EXPECT_EQ(img.pixel(static_cast<int>(c.left.size()), 10), ColorFromWin(kBack).rgb());
    }
}

void Move(ProgBar& bar, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &e);
}

TEST(ProgBar, FlatStyleRaisesUnderThePointerAndSinksWhilePressed) {
    const QPalette pal = QApplication::palette();
    ProgBar bar;
    bar.resize(100, 20);
    bar.SetBackColor(kBack);
    bar.SetValue(0);
    // This also lays the bar out, recording the 100 by 20 size that the hover test measures
    // against.
    bar.SetBorderStyle(5);
    QSignalSpy enter(&bar, &ProgBar::MouseEnter), leave(&bar, &ProgBar::MouseLeave),
        clicks(&bar, &ProgBar::Click);
    const QRgb back = ColorFromWin(kBack).rgb();
    EXPECT_EQ(Render(bar).pixel(0, 10), back);
    Move(bar, {50, 10});
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(Render(bar).pixel(0, 10), pal.color(QPalette::Midlight).rgb());  // raised
    Move(bar, {60, 10});
    EXPECT_EQ(enter.count(), 1);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, {50, 10});
    EXPECT_EQ(Render(bar).pixel(0, 10), pal.color(QPalette::Dark).rgb());  // sunken
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, {50, 10});
    EXPECT_EQ(Render(bar).pixel(0, 10), pal.color(QPalette::Midlight).rgb());
    EXPECT_EQ(clicks.count(), 1);
    // x 150 is past the 100 pixel width, so the move alone ends the hover, with no leave event.
    Move(bar, {150, 10});
    EXPECT_EQ(leave.count(), 1);
    EXPECT_EQ(Render(bar).pixel(0, 10), back);
    Move(bar, {50, 10});
    QEvent gone(QEvent::Leave);
    QApplication::sendEvent(&bar, &gone);
    EXPECT_EQ(enter.count(), 2);
    EXPECT_EQ(leave.count(), 2);

    bar.SetBorderStyle(1);  // other styles do not follow the pointer
    Move(bar, {50, 10});
    EXPECT_EQ(enter.count(), 2);
}

TEST(ProgBar, ADoubleClickClicksOnce) {
    ProgBar bar;
    bar.resize(100, 20);
    bar.show();
    // The double click below goes to the window rather than the widget, so the bar needs a window
    // on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy clicks(&bar, &ProgBar::Click);
    QTest::mouseDClick(bar.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ProgBar, SavedPropertiesLoadBackUnchanged) {
    ProgBar loaded;
    // An empty store gives the stored defaults, which differ from a new bar's: Value 1 and not 50,
    // percentage on and not off.
    loaded.ReadProperties({});
    EXPECT_EQ(loaded.Caption(), "Caption");
    EXPECT_TRUE(loaded.AddPercent());
    EXPECT_EQ(loaded.CaptionColor(), 0xFFFFFF);
    EXPECT_EQ(loaded.Value(), 1);

    ProgBar bar;
    bar.SetMax(500);
    bar.SetMin(300);
    bar.SetValue(420);
    bar.SetCaption("Week 3");
    bar.SetBorderStyle(6);
    bar.SetBorderWidth(3);
    bar.SetVertical(true);
    bar.SetAlign(2);
    bar.SetBarColor(0x123456);
    ProgBar copy;
    copy.SetMin(0);
    copy.SetMax(10);
    // 420 does not fit the copy's range of 0 to 10; it loads because Max and Min are read before
    // Value.
    copy.ReadProperties(bar.WriteProperties());
    EXPECT_EQ(copy.WriteProperties(), bar.WriteProperties());
    EXPECT_EQ(copy.Value(), 420);
}

}  // namespace
}  // namespace kvx
