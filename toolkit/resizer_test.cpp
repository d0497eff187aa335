/*
 * Runs cResizer on small real Qt widgets and compares the geometry, fonts, labels and signals it
 * leaves with figures worked out by hand. A test builds buttons or line edits on the fixture's
 * form, gives the resizer rules and a target form, then resizes the form or calls Resize() itself.
 * A visible form gets its resize event at once, while Qt holds the event back for a hidden one, so
 * tests with a hidden form call Resize() by hand. Distances given to the resizer are in twips and
 * widget geometry is in pixels, so expectations divide by tpp.
 */
#include "toolkit/resizer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/qt/twips.h"

namespace kvx {
namespace {

// The form has no parent, so the fixture owns it, and the form owns the buttons made by Button().
// Objects local to a test are gone before the form is.
struct ResizerFixture : ::testing::Test {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    double tpp = TwipsPerPixel();

    QPushButton* Button(const char* name, QRect geometry) {
        auto* b = new QPushButton(name, form.get());
        b->setObjectName(name);
        b->setGeometry(geometry);
        return b;
    }
};

TEST_F(ResizerFixture, ResizingTheFormSpreadsTheControlsInTwips) {
    form->resize(600, 400);
    auto* a = Button("cmdA", {0, 0, 50, 20});
    auto* b = Button("cmdB", {0, 0, 50, 20});
    auto* c = Button("cmdC", {0, 0, 50, 20});
    cResizer resizer;
    QSignalSpy after(&resizer, &cResizer::AfterResizing);
    resizer.AddRule(10, form.get(), 20, {a, b, c});
    resizer.TargetForm(form.get());
    form->show();
    form->resize(900, 400);
    ASSERT_GE(after.count(), 1);
    // Three controls share the width with four gaps of 20 twips, one at each side and two between.
    // At 15 twips per pixel that is 13500 / 3 - 26.67 = 4473.33 twips, or about 298 pixels.
    const double width = (900 * tpp) / 3 - 20.0 * 4 / 3;
    for (QWidget* w : {a, b, c}) EXPECT_NEAR(w->width(), width / tpp, 0.5);
    EXPECT_NEAR(a->x(), 20 / tpp, 0.5);
    EXPECT_NEAR(c->x(), (20 * 3 + 2 * c->width() * tpp) / tpp, 0.5);
    EXPECT_TRUE(form->updatesEnabled());
}

TEST_F(ResizerFixture, DrawingIsFrozenDuringThePass) {
    auto* a = Button("cmdA", {0, 0, 50, 20});
    struct Watch : QObject {
        QWidget* form;
        std::vector<bool> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) seen.push_back(form->updatesEnabled());
            return false;
        }
    } watch;
    watch.form = form.get();
    a->installEventFilter(&watch);
    // The form must be visible, or Qt would put off the button's resize event and the filter would
    // see nothing during the pass.
    form->show();
    cResizer resizer;
    resizer.TargetForm(form.get());
    resizer.AddMaxHeight(600, {a});
    watch.seen.clear();  // showing the form resized the button too
    resizer.Resize();
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_FALSE(watch.seen.front());
    EXPECT_TRUE(form->updatesEnabled());
}

// Freezing a container also makes updatesEnabled() false for its children. If a pass took that for
// the form's own setting and wrote it back, the form would stay frozen after the container is
// released.
TEST_F(ResizerFixture, APassWhileTheContainerIsFrozenLeavesTheFormDrawing) {
    QWidget container;
    form->setParent(&container);
    Button("cmdA", {0, 0, 50, 20});
    cResizer resizer;
    resizer.TargetForm(form.get());
    resizer.AddPropotional(form.get());
    container.show();
    container.setUpdatesEnabled(false);
    form->resize(700, 500);
    container.setUpdatesEnabled(true);
    EXPECT_TRUE(form->updatesEnabled());
    // Takes the form back before the container is destroyed. The container would otherwise delete
    // its child, and the fixture's unique_ptr would delete it again.
    form->setParent(nullptr);
}

TEST_F(ResizerFixture, FormWithoutRulesStillReportsThePass) {
    cResizer resizer;
    QSignalSpy before(&resizer, &cResizer::BeforeResizing), after(&resizer, &cResizer::AfterResizing);
    resizer.TargetForm(form.get());
    resizer.Resize();
    EXPECT_EQ(after.count(), 1);
    EXPECT_EQ(before.count(), 0);
    auto* a = Button("cmdA", {0, 0, 50, 20});
    resizer.AddMaxWidth(300, {a});
    resizer.AddMaxHeight(300, {a});
    resizer.AddPropotional(form.get());
    // Three rules were added without a call to Resize(), yet BeforeResizing came once.
    EXPECT_EQ(before.count(), 1);
}

TEST_F(ResizerFixture, FontsGrowWithTheFormButNeverShrink) {
    form->resize(400, 300);
    auto* a = Button("cmdA", {10, 10, 100, 30});
    QFont f = a->font();
    f.setPointSizeF(8);
    a->setFont(f);
    cResizer resizer;
    resizer.AddFontResizing(form.get());
    resizer.AddPropotional(form.get());
    resizer.TargetForm(form.get());
    form->resize(800, 900);
    resizer.Resize();
    // The form grew 2 times in width and 3 times in height; the font follows the smaller factor, 8
    // * 2 = 16, while y follows the height, 10 * 3 = 30.
    EXPECT_DOUBLE_EQ(a->font().pointSizeF(), 16);
    EXPECT_NEAR(a->width(), 200, 1);
    EXPECT_NEAR(a->y(), 30, 1);
    form->resize(200, 150);
    resizer.Resize();
    // At half the first form size the font would be 4, but it stops at its starting size of 8. The
    // width has no such floor and goes to 50.
    EXPECT_DOUBLE_EQ(a->font().pointSizeF(), 8);
    EXPECT_NEAR(a->width(), 50, 1);
}

TEST_F(ResizerFixture, KeepsTheFormsShape) {
    form->resize(400, 300);
    cResizer resizer;
    resizer.KeepFormProportional(form.get());
    resizer.TargetForm(form.get());
    form->show();
    int passes = 0;
    // Connected after show(), so a pass caused by showing the form is not counted.
    QObject::connect(&resizer, &cResizer::AfterResizing, [&] { ++passes; });
    form->resize(800, 300);  // the window's resize runs the pass, which sets the height
    EXPECT_EQ(form->height(), 600);
    EXPECT_EQ(passes, 1);
}

TEST_F(ResizerFixture, CaptionsFromTagsSitLeftOfTheirControls) {
    auto* pts = new QLineEdit(form.get());
    pts->setObjectName("txtPts");
    pts->setGeometry(200, 100, 80, 24);
    pts->setProperty("Tag", "Home Pts");
    auto* none = new QLineEdit(form.get());
    none->setObjectName("txtNone");
    auto* yds = new QLineEdit(form.get());
    yds->setObjectName("txtYds");
    yds->setGeometry(200, 140, 80, 24);
    yds->setProperty("Tag", "Yards");
    cResizer resizer;
    resizer.AddCaptions(form.get(), nullptr, 50, 2, {pts, none, yds});
    auto* first = form->findChild<QLabel*>("ctlLabel1");
    auto* second = form->findChild<QLabel*>("ctlLabel2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The control without a Tag gets no label and uses up no number, so the third control's
    // caption is ctlLabel2.
    EXPECT_EQ(form->findChild<QLabel*>("ctlLabel3"), nullptr);
    EXPECT_EQ(first->text(), " Home Pts");
    EXPECT_NEAR(first->x() + first->width(), 200 - 50 / tpp, 0.5);
    EXPECT_NEAR(first->y() + first->height() / 2.0, 112, 0.5);
    EXPECT_EQ(second->text(), " Yards");
    // The form itself is not shown, so isVisible() would be false here; isVisibleTo() asks whether
    // the label would appear along with the form.
    EXPECT_TRUE(first->isVisibleTo(form.get()));
    EXPECT_TRUE(resizer.Rules().Rules().empty());

    resizer.AddCaptions(form.get(), nullptr, 50, 0, {yds});  // above, centred
    auto* above = form->findChild<QLabel*>("ctlLabel3");
    ASSERT_NE(above, nullptr);
    EXPECT_NEAR(above->x() + above->width() / 2.0, 240, 0.5);
    EXPECT_NEAR(above->y() + above->height(), 140 - 50 / tpp, 0.5);
}

TEST_F(ResizerFixture, AnEndedFormOrControlIsSkipped) {
    auto* a = Button("cmdA", {0, 0, 50, 20});
    auto* b = Button("cmdB", {0, 0, 50, 20});
    cResizer resizer;
    resizer.AddRule(1, form.get(), 30, {a, b});
    resizer.TargetForm(form.get());
    delete a;
    resizer.Resize();
    EXPECT_EQ(b->x(), 2);
    form.reset();
    resizer.Resize();  // no form any more: nothing to lay out, nothing to crash on
    SUCCEED();
}

}  // namespace
}  // namespace kvx
