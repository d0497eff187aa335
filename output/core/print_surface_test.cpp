#include "output/core/print_surface.h"

#include <gtest/gtest.h>

namespace kvx {
namespace {

using Op = RecordingSurface::Op;

TEST(PrintSurface, PositionMovesAsPrintersMoveIt) {
    RecordingSurface s(11520, 1000);  // five 200-twip lines
    s.SetFontSize(10);
    s.SetCurrentX(300);
    s.Print("ab", false);
    EXPECT_EQ(s.CurrentX(), 500);
    EXPECT_EQ(s.CurrentY(), 0);
    s.Print("c", true);
    EXPECT_EQ(s.CurrentX(), 0);
    EXPECT_EQ(s.CurrentY(), 200);
    s.Line(50, 30, 0xFF);
    EXPECT_EQ(s.CurrentX(), 50);
    EXPECT_EQ(s.CurrentY(), 230);
    const auto& line = s.records.back();
    EXPECT_EQ(line.op, Op::Line);
    EXPECT_EQ((std::vector<double>{line.x, line.y, line.x2, line.y2}), (std::vector<double>{0, 200, 50, 230}));
    EXPECT_EQ(line.colour, 0xFF);

    // Tabs stop every 14 average characters.
    s.SetCurrentX(0);
    EXPECT_EQ(s.TextWidth("a\tb"), 1400 + 100);
    s.Print("a\tb", false);
    EXPECT_EQ(s.records.back().x, 1400);
    EXPECT_EQ(s.TextHeight("T"), 200);
}

TEST(PrintSurface, TextBelowTheBottomStartsAPageButEmptyLinesDoNot) {
    RecordingSurface s(11520, 1000);
    s.SetFontSize(10);
    // The fifth line starts at 800 and ends at 1000, exactly the page height, so it still fits; Y
    // is then 1000 and the next visible text needs a new page.
    for (int i = 0; i < 5; ++i) s.Print("line", true);
    EXPECT_EQ(s.page, 1);
    s.Print("", true);  // moving down alone leaves no blank page
    EXPECT_EQ(s.page, 1);
    s.Print("next", true);
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(s.records.back().y, 0);
    EXPECT_EQ(s.records.back().page, 2);
    s.NewPage();
    EXPECT_EQ((std::pair{s.CurrentX(), s.CurrentY()}), (std::pair{0.0, 0.0}));
    s.EndDoc();
    EXPECT_EQ(s.records.back().op, Op::EndDoc);
}

}  // namespace
}  // namespace kvx
