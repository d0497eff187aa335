/*
 * Checks the gradient by reading pixels from rendered windows, and the mouse pointer by asking the
 * application for its override cursor. The test windows have a plain green background, so a green
 * pixel means that no band was painted there.
 */
#include "toolkit/background.h"
#include "toolkit/mouse.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/qt/colours.h"

namespace kvx {
namespace {

constexpr int64_t kRed = 0x0000FF, kBlue = 0xFF0000, kPlain = 0x00FF00;

// The window has no parent, so the caller must delete it.
QWidget* Window(QSize size) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorFromWin(kPlain));
    w->setPalette(pal);
    w->resize(size);
    return w;
}

// grab() renders the widget off screen through its paint event, so the event filter runs although
// the window is not shown.
QRgb At(QWidget& w, int x, int y) { return w.grab().toImage().pixel(x, y); }

TEST(GradientBackground, VerticalBandsFromTheSecondColourUpToTheFirst) {
    std::unique_ptr<QWidget> form(Window({256, 256}));
    cBackGround background;
    background.GradientForm(form.get(), kRed, kBlue, 2, true);
    EXPECT_TRUE(background.Attached());
    EXPECT_EQ(At(*form, 10, 0), ColorFromWin(kRed).rgb());
    // The bottom row stops one step short of pure blue: red is 1 rather than 0, and blue 254
    // rather than 255.
    EXPECT_EQ(At(*form, 10, 255), QColor(1, 0, 254).rgb());
    EXPECT_EQ(At(*form, 200, 127), At(*form, 10, 127));  // bands run across
}

TEST(GradientBackground, TrackFollowsResizesAndWithoutItTheBandsKeepTheirSize) {
    for (bool track : {true, false}) {
        std::unique_ptr<QWidget> form(Window({300, 300}));
        cBackGround background;
        background.GradientForm(form.get(), kRed, kBlue, 2, track);
        // The window doubles in height after the gradient is set. Without Track the bands still
        // end at 300, so row 599 shows plain green.
        form->resize(300, 600);
        const QRgb bottom = At(*form, 50, 599), top = At(*form, 50, 0);
        EXPECT_EQ(top, ColorFromWin(kRed).rgb()) << track;
        if (track) EXPECT_NE(bottom, ColorFromWin(kPlain).rgb());
        else EXPECT_EQ(bottom, ColorFromWin(kPlain).rgb());
    }
}

TEST(GradientBackground, OneObjectHooksOnlyItsLastWindow) {
    std::unique_ptr<QWidget> first(Window({64, 64})), second(Window({64, 64}));
    cBackGround background;
    background.GradientForm(first.get(), kRed, kBlue, 1, true);
    background.GradientForm(second.get(), kRed, kBlue, 1, true);
    // Attaching to the second window must have removed the filter from the first, so its centre is
    // green again.
    EXPECT_EQ(At(*first, 32, 32), ColorFromWin(kPlain).rgb());
    EXPECT_NE(At(*second, 32, 32), ColorFromWin(kPlain).rgb());
    // The window may go first; the object then simply has nothing to detach.
    second.reset();
    EXPECT_FALSE(background.Attached());
}

TEST(GradientBackground, RefusesAMultipleDocumentFrame) {
    QMainWindow frame;
    frame.setCentralWidget(new QMdiArea);
    std::unique_ptr<QWidget> form(Window({64, 64}));
    cBackGround background;
    // A gradient is attached first, so that refusing the frame also has to let go of the earlier
    // window.
    background.GradientForm(form.get(), kRed, kBlue, 2, true);
    background.GradientForm(&frame, kRed, kBlue, 2, true);
    EXPECT_FALSE(background.Attached());
    EXPECT_EQ(At(*form, 32, 32), ColorFromWin(kPlain).rgb());

    // The main frame's layout: a band of toolbars above the document area,
    // both in one central widget.
    QMainWindow banded;
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->addWidget(new QWidget);
    column->addWidget(new QMdiArea);
    banded.setCentralWidget(central);
    background.GradientForm(form.get(), kRed, kBlue, 2, true);
    background.GradientForm(&banded, kRed, kBlue, 2, true);
    EXPECT_FALSE(background.Attached());
}

TEST(MousePointer, NestedObjectsPutBackWhatWasShownBefore) {
    auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::BitmapCursor;  // BitmapCursor: no pointer set
    };
    {
        CMouse unused;  // never set: changes nothing at its end
    }
    EXPECT_EQ(shape(), Qt::BitmapCursor);
    {
        CMouse outer;
        outer.SetPointer(11);
        EXPECT_EQ(shape(), Qt::WaitCursor);
        {
            CMouse inner;
            inner.SetPointer(2);
            // Two calls on one object must leave a single cursor to undo: the outer wait cursor is
            // back once inner ends.
            inner.SetPointer(3);
            EXPECT_EQ(shape(), Qt::IBeamCursor);
        }
        EXPECT_EQ(shape(), Qt::WaitCursor);
        // 0 shows an arrow as the override rather than removing it; the override goes only when
        // outer ends.
        outer.SetPointer(0);
        EXPECT_EQ(shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(shape(), Qt::BitmapCursor);
}

}  // namespace
}  // namespace kvx
