#include "toolkit/picture_face.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

// A 64×64 picture as bground.bmp holds: a gradient of `from` to `to` with a
// light and a dark stripe across it.
QPixmap Background(QColor from, QColor to) {
    QImage picture(64, 64, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(picture.rect(), g);
    p.fillRect(0, 20, 64, 3, from.lighter(130));
    p.fillRect(0, 40, 64, 3, to.darker(130));
    p.end();
    return QPixmap::fromImage(picture);
}

// Pixels that stand out from the picture's colour by the contrast a reader
// needs.
int StandingOut(const QImage& shot, const QColor& face) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (test::ContrastRatio(shot.pixelColor(x, y), face) >= 3.0) ++n;
    return n;
}

// On a dark, a light and a middling picture the button shows the picture as
// its face and its caption readable over it, up and pressed.
TEST(PictureFace, ButtonsOnAPictureShowItAndAReadableCaption) {
    QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    struct Case { const char* name; QColor from, to; };
    for (const Case& c : {Case{"navy", QColor(0, 0, 90), QColor(20, 40, 140)},
                          Case{"cream", QColor(255, 250, 200), QColor(230, 220, 170)},
                          Case{"teal", QColor(0, 128, 128), QColor(60, 160, 150)},
                          Case{"green", QColor(0, 150, 0), QColor(20, 170, 20)}}) {
        const QPixmap picture = Background(c.from, c.to);
        QWidget window;
        auto* button = new QPushButton("Smart Predict", &window);
        auto* blank = new QPushButton(&window);
        button->setGeometry(10, 10, 120, 30);
        blank->setGeometry(10, 50, 120, 30);
        WearPicture(button, picture);
        WearPicture(blank, picture);
        window.resize(150, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor face = AverageColour(picture);
        // Of black and white, the one that reads best: a middling green is
        // dark by its grey value, yet black reads on it and white does not.
        const QColor caption = button->palette().color(QPalette::ButtonText);
        EXPECT_GE(test::ContrastRatio(caption, face), 4.5) << c.name << " " << caption.name().toStdString();
        for (bool down : {false, true}) {
            button->setDown(down);
            blank->setDown(down);
            const QImage shot = button->grab().toImage();
            shot.save(dir + "/picture_button_" + c.name + (down ? "_down" : "") + ".png");
            // The face is the picture, not one dark colour.
            const QColor middle = shot.pixelColor(6, shot.height() / 2);
            EXPECT_LT(test::ContrastRatio(middle, face), 1.6) << c.name << " " << middle.name().toStdString();
            // The caption is drawn and readable: the blank button's face and
            // edge have few such pixels.
            const int caption = StandingOut(shot, face), edge = StandingOut(blank->grab().toImage(), face);
            EXPECT_GT(caption - edge, 60) << c.name << (down ? " down" : "") << ": " << caption << " vs " << edge;
        }
    }
}

// The face keeps what the keyboard user needs: the button with the focus
// looks otherwise than the one without it, Space presses it, the default
// button (Enter's) is framed in the caption's colour, and a disabled button
// looks otherwise than an enabled one while its caption still reads.
TEST(PictureFace, FocusDisabledLookAndKeysStay) {
    const QPixmap picture = Background(QColor(0, 0, 90), QColor(20, 40, 140));
    QWidget window;
    auto* first = new QPushButton("Web Info.", &window);
    auto* second = new QPushButton("Web Info.", &window);
    first->setGeometry(10, 10, 120, 30);
    second->setGeometry(10, 50, 120, 30);
    WearPicture(first, picture);
    WearPicture(second, picture);
    window.resize(150, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    const QImage focused = second->grab().toImage();
    QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    focused.save(dir + "/picture_button_navy_focus.png");
    EXPECT_NE(focused, first->grab().toImage()) << "the focus does not show";
    int clicks = 0;
    QObject::connect(second, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    second->clearFocus();
    const QImage plain = second->grab().toImage();
    second->setDefault(true);
    const QImage framed = second->grab().toImage();
    framed.save(dir + "/picture_button_navy_default.png");
    // Its bottom edge, in the shadow's colour on any other button.
    const QPoint bottom(framed.width() / 2, framed.height() - 1);
    EXPECT_EQ(framed.pixelColor(bottom), second->palette().color(QPalette::ButtonText))
        << "the default button is not marked";
    EXPECT_NE(plain.pixelColor(bottom), second->palette().color(QPalette::ButtonText));
    // Disabled, Enter no longer presses it, and it wears no mark.
    second->setEnabled(false);
    EXPECT_NE(second->grab().toImage().pixelColor(bottom),
              second->palette().color(QPalette::Disabled, QPalette::ButtonText));
    second->setEnabled(true);
    const QImage enabled = first->grab().toImage();
    first->setEnabled(false);
    const QImage disabled = first->grab().toImage();
    disabled.save(dir + "/picture_button_navy_disabled.png");
    EXPECT_NE(disabled, enabled) << "a disabled button looks enabled";
    const QColor greyed = first->palette().color(QPalette::Disabled, QPalette::ButtonText);
    EXPECT_GE(test::ContrastRatio(greyed, AverageColour(picture)), 4.5) << greyed.name().toStdString();
    EXPECT_NE(greyed, first->palette().color(QPalette::Active, QPalette::ButtonText));
}

TEST(PictureFace, NoPictureLeavesTheButtonAsItWas) {
    QPushButton button("Web Info.");
    const QPalette before = button.palette();
    QStyle* style = button.style();
    WearPicture(&button, QPixmap());
    EXPECT_EQ(button.palette(), before);
    EXPECT_EQ(button.style(), style);
}

}  // namespace
}  // namespace kvx
