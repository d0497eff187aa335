/*
 * Checks the rule arithmetic on plain objects, with no window system. Each test builds Items
 * through Form and Control, adds rules to a ResizerRules, calls Apply and reads the resulting
 * properties back. The Items hold their properties in a map, so a test can change a form's size or
 * leave a property out to see how the rules respond. A callback on writes stands in for window
 * events.
 */
#include "toolkit/core/resizer_rules.h"

#include <gtest/gtest.h>
#include <map>

namespace kvx {
namespace {

using P = LayoutProp;

// A plain object with whatever properties the test gives it.
struct Item : LayoutItem {
    // A property exists only if it is listed here; Set refuses the others rather than adding them.
    std::map<P, double> props;
    bool form = false;
    std::vector<const LayoutItem*> children;
    // Called after the value is stored, so a handler that reads the item sees the new value.
    std::function<void(P, double)> onSet;

    Item(std::initializer_list<std::pair<const P, double>> p, bool isForm = false)
        : props(p), form(isForm) {}
    std::optional<double> Get(P p) const override {
        auto it = props.find(p);
        return it == props.end() ? std::nullopt : std::optional(it->second);
    }
    bool Set(P p, double v) override {
        if (!props.count(p)) return false;
        props[p] = v;
        if (onSet) onSet(p, v);
        return true;
    }
    bool IsForm() const override { return form; }
    bool Contains(const LayoutItem& c) const override {
        return std::find(children.begin(), children.end(), &c) != children.end();
    }
    // at() throws for a property the item lacks, so a wrong name in a test cannot pass as 0.
    double operator[](P p) const { return props.at(p); }
};

// Inner and outer size start equal, as if the form had no border.
Item Form(double w, double h) { return Item({{P::ScaleWidth, w}, {P::ScaleHeight, h}, {P::Width, w}, {P::Height, h}}, true); }
// Has no ScaleWidth or ScaleHeight, so as a reference it can only be measured by its outer bounds.
Item Control(double l, double t, double w, double h) {
    return Item({{P::Left, l}, {P::Top, t}, {P::Width, w}, {P::Height, h}, {P::FontSize, 8}});
}

TEST(ResizerRules, SingleRulesAgainstAFormAndAControl) {
    Item form = Form(5000, 4000);
    Item a = Control(300, 300, 1000, 500);
    ResizerRules rules;
    rules.AddRule(1, &form, 60, {&a});
    rules.Apply();
    EXPECT_EQ(a[P::Left], 60);
    // The margin is taken on both sides: 5000 - 2 * 60 = 4880.
    EXPECT_EQ(a[P::Width], 4880);

    // Against a control: L 100, T 200, R 1100, B 700.
    const struct {
        int type;
        P prop;
        double want;
    } cases[] = {
        {2, P::Width, 1100 - 50 - 10},  {3, P::Height, 700 - 60 - 10}, {4, P::Height, 500},
        {5, P::Width, 1000},            {6, P::Top, 210},              {7, P::Left, 1100 - 400 - 10},
        {8, P::Left, 1110},             {9, P::Left, 110},             {14, P::Height, 10},
        {15, P::Width, 10},
    };
    for (const auto& c : cases) {
        // Both items are made anew for each case, so the expected numbers can count on x starting
        // at 50, 60 with size 400 by 300.
        Item ref = Control(100, 200, 1000, 500);
        Item x = Control(50, 60, 400, 300);
        ResizerRules r;
        // For these two types the 10 is the size itself, not a distance from a reference.
        if (c.type == 14) r.AddMaxHeight(10, {&x});
        else if (c.type == 15) r.AddMaxWidth(10, {&x});
        else r.AddRule(c.type, &ref, 10, {&x});
        r.Apply();
        EXPECT_DOUBLE_EQ(x[c.prop], c.want) << "type " << c.type;
    }
}

TEST(ResizerRules, DistributeAcrossAndDown) {
    Item ref = Control(0, 0, 3400, 1000);
    Item a = Control(0, 0, 1, 1), b = Control(0, 0, 1, 1), c = Control(0, 0, 1, 1);
    ResizerRules rules;
    // Three controls have four gaps: (3400 - 4 * 100) / 3 = 1000 each.
    rules.AddRule(10, &ref, 100, {&a, &b, &c});
    rules.Apply();
    for (Item* x : {&a, &b, &c}) EXPECT_DOUBLE_EQ((*x)[P::Width], 1000);
    EXPECT_DOUBLE_EQ(a[P::Left], 100);
    EXPECT_DOUBLE_EQ(b[P::Left], 1200);
    EXPECT_DOUBLE_EQ(c[P::Left], 2300);

    // Down, with a remainder: each height is 1000/3 - 40/3 = 320.
    Item column = Control(0, 500, 200, 1000);
    ResizerRules down;
    down.AddRule(11, &column, 10, {&a, &b, &c});
    down.Apply();
    EXPECT_DOUBLE_EQ(a[P::Height], 320);
    EXPECT_DOUBLE_EQ(a[P::Top], 510);
    // Second in the column: start 500, two gaps of 10 and one height of 320 make 840.
    EXPECT_DOUBLE_EQ(b[P::Top], 840);
    EXPECT_DOUBLE_EQ(c[P::Top], 1170);
}

TEST(ResizerRules, RowsAndColumnsWithAFillingFirstControl) {
    Item ref = Control(0, 0, 1000, 4000);
    Item a = Control(0, 0, 100, 100), b = Control(0, 0, 100, 500), c = Control(0, 0, 100, 700);
    ResizerRules rules;
    rules.AddRule(13, &ref, 50, {&a, &b, &c});
    rules.Apply();
    // The others take 500 + 50 and 700 + 50, and the margins another 100, out of 4000.
    EXPECT_DOUBLE_EQ(a[P::Height], 2600);
    EXPECT_DOUBLE_EQ(a[P::Top], 50);
    // Depends on the first control's new height: 2600 + 50 before it, plus 50. The old height of
    // 100 would give 200.
    EXPECT_DOUBLE_EQ(b[P::Top], 2700);
    EXPECT_DOUBLE_EQ(c[P::Top], 3250);

    // Each term of the sums is rounded on its own: 100.5 + 10 -> 110 (even), 200.5 + 10 -> 210.
    Item row = Control(1000, 0, 2000, 100);
    Item x = Control(0, 0, 0, 10), y = Control(0, 0, 100.5, 10), z = Control(0, 0, 200.5, 10);
    ResizerRules across;
    across.AddRule(12, &row, 10, {&x, &y, &z});
    across.Apply();
    EXPECT_DOUBLE_EQ(x[P::Width], 2000 - 110 - 210 - 20);
    EXPECT_DOUBLE_EQ(x[P::Left], 1010);
    // 1670 is x's new width 1660 plus the gap of 10, so the position follows the size set earlier
    // in the same pass.
    EXPECT_DOUBLE_EQ(y[P::Left], 1000 + 1670 + 10);
    EXPECT_DOUBLE_EQ(z[P::Left], 1000 + 1670 + 110 + 10);
}

TEST(ResizerRules, ScaleAndFontGrowthFollowTheForm) {
    Item form = Form(1000, 800);
    Item a = Control(100, 80, 200, 160);
    ResizerRules rules;
    rules.AddPropotional(form, {&a});
    // The form has not changed since the call above, so both rules record the same design size.
    rules.AddFontResizing(form, {&a});
    const struct {
        double w, h;
        double left, top, width, height, font;
    } cases[] = {
        {2000, 1600, 200, 160, 400, 320, 16},
        {3000, 1600, 300, 160, 600, 320, 16},   // the smaller factor grows the font
        {500, 400, 50, 40, 100, 80, 8},         // never below the design size
        {1000, 800, 100, 80, 200, 160, 8},
    };
    // The cases run in turn on the same control. The last one returns to the design size and must
    // give back the first bounds, which shows that scaling does not accumulate.
    for (const auto& c : cases) {
        form.props[P::ScaleWidth] = c.w;
        form.props[P::ScaleHeight] = c.h;
        rules.Apply();
        EXPECT_DOUBLE_EQ(a[P::Left], c.left) << c.w;
        EXPECT_DOUBLE_EQ(a[P::Top], c.top) << c.w;
        EXPECT_DOUBLE_EQ(a[P::Width], c.width) << c.w;
        EXPECT_DOUBLE_EQ(a[P::Height], c.height) << c.w;
        EXPECT_DOUBLE_EQ(a[P::FontSize], c.font) << c.w;
    }
}

TEST(ResizerRules, DesignSizesBeyondSixteenBits) {
    Item form = Form(40000, 30000);
    // Its right edge is 30000; at half the form's width, the edges 20000 and 30000 scale to a left
    // of 10000 and a width of 5000.
    Item a = Control(20000, 15000, 10000, 7500);
    ResizerRules rules;
    rules.AddPropotional(form, {&a});
    EXPECT_EQ(rules.DesignWidth(), 40000);
    form.props[P::ScaleWidth] = 20000;
    form.props[P::ScaleHeight] = 15000;
    rules.Apply();
    EXPECT_DOUBLE_EQ(a[P::Left], 10000);
    EXPECT_DOUBLE_EQ(a[P::Width], 5000);
}

TEST(ResizerRules, KeepingTheShapeStartsNoSecondPass) {
    Item form = Form(1000, 750);
    ResizerRules rules;
    int passes = 0;
    Item counter = Control(0, 0, 10, 10);
    counter.onSet = [&](P, double) { ++passes; };
    rules.KeepFormProportional(form);
    rules.AddMaxWidth(10, {&counter});
    // The form's own resize event runs the rules again, as a window would.
    form.onSet = [&](P, double) { rules.Apply(); };
    // Written straight into props, so the width change runs no pass by itself; only the height set
    // by the rule calls the handler.
    form.props[P::Width] = 2000;
    rules.Apply();
    // The shape recorded at 1000 by 750 is 0.75, and 0.75 * 2000 = 1500.
    EXPECT_DOUBLE_EQ(form[P::Height], 1500);
    // The width rule writes to counter once per pass, so 1 means the nested Apply returned without
    // running any rule.
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(rules.Busy());
}

TEST(ResizerRules, BeforeResizingOnceAndFaultsSkipOnlyTheirStatement) {
    ResizerRules rules;
    int before = 0;
    rules.BeforeResizing = [&](bool&) { ++before; };
    Item form = Form(1000, 1000);
    Item bare({{P::Left, 5}});  // no size at all
    Item a = Control(0, 0, 10, 10);
    rules.AddRule(1, &form, 10, {&bare, &a});
    rules.AddRule(10, &form, 10, {});        // no controls: nothing to divide among
    rules.AddRule(9, nullptr, 10, {&a});     // no reference
    rules.AddMaxHeight(300, {&bare, &a});
    rules.AddPropotional(form, {});
    // Five adds have been made by now, through three different methods, yet the handler ran once.
    EXPECT_EQ(before, 1);
    rules.Apply();
    // The first rule moved it although its width and height were refused: one failed statement
    // does not stop the next.
    EXPECT_DOUBLE_EQ(bare[P::Left], 10);
    // 1000 less a margin of 10 on each side; the rules without controls or without a reference
    // changed nothing.
    EXPECT_DOUBLE_EQ(a[P::Width], 980);
    EXPECT_DOUBLE_EQ(a[P::Height], 300);
    EXPECT_DOUBLE_EQ(a[P::Left], 10);

    Item empty = Form(0, 0);
    ResizerRules zero;
    zero.AddPropotional(empty, {&a});
    zero.AddFontResizing(empty, {&a});
    zero.Apply();  // a zero design size scales nothing
    // Still the width from the first part, so neither zero-size rule wrote to the control.
    EXPECT_DOUBLE_EQ(a[P::Width], 980);
    EXPECT_DOUBLE_EQ(a[P::FontSize], 8);
}

TEST(ResizerRules, AContainerAsReferenceUsesItsInnerArea) {
    Item frame = Control(500, 500, 2000, 1000);
    Item inside = Control(0, 0, 100, 100), beside = Control(0, 0, 100, 100);
    // Only this control counts as contained, so the two rules below measure the same frame in
    // different ways.
    frame.children = {&inside};
    ResizerRules rules;
    rules.AddRule(1, &frame, 20, {&inside});
    rules.AddRule(8, &frame, 20, {&beside});
    // Setting these after the rules were added works because a rule reads its reference during
    // Apply.
    frame.props[P::ScaleWidth] = 2000;
    frame.props[P::ScaleHeight] = 1000;
    rules.Apply();
    EXPECT_DOUBLE_EQ(inside[P::Left], 20);
    EXPECT_DOUBLE_EQ(inside[P::Width], 1960);
    // Measured from the frame's outer right edge: 500 + 2000 + 20.
    EXPECT_DOUBLE_EQ(beside[P::Left], 2520);
}

}  // namespace
}  // namespace kvx
