#include "platform/qt/plain_text.h"

#include <QApplication>
#include <QRegularExpression>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/address_space_bound_test.h"
#include "platform/qt/shown_tip_test.h"

namespace kvx {
namespace {

using testing::Packed;
using testing::ShownTipText;

// Whatever a tip holds, what Qt shows of it is the text itself.
TEST(PlainText, TipsShowMarkupAsText) {
    const QString cases[] = {
        "550 <img src=/dev/zero width=3000 height=3000><h1>Gone</h1>",
        "<font size=7 color=red>BIG.fla",
        "<b>bold</b> & <i>more</i>",
        "a < b > c",
        "line one\n<img src=zero>",
    };
    for (const QString& text : cases) {
        testing::AddressSpaceBound bound;
        const QString tip = PlainToolTip(text);
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(tip, text);
            continue;
        }
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(Packed(shown.toPlainText()), Packed(text)) << text.toStdString();
        EXPECT_FALSE(shown.toHtml().contains("<img")) << tip.toStdString();
        EXPECT_FALSE(shown.toHtml().contains("<h1")) << tip.toStdString();
    }
    EXPECT_EQ(PlainToolTip(""), "");
    EXPECT_EQ(PlainToolTip("Current formula"), "Current formula");
}

// A long tip is shown on lines that keep it inside the screen, whatever it
// holds: words, a name with no blank in it, markup, line breaks of its own.
TEST(PlainText, LongTipsWrapInsideTheScreen) {
    QWidget anchor;
    anchor.resize(40, 40);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    const QRect screen = anchor.screen()->availableGeometry();
    const QString host = QString(63, 'a') + "." + QString(63, 'b') + "." + QString(63, 'c') + "." + QString(59, 'd');
    QString words;
    while (words.size() < 600) words += "the server said something long ";
    const QString cases[] = {
        host,
        words,
        "<b>" + host + "</b> " + words,
        "<img src=/dev/zero width=3000 height=3000>" + host,
        "first line\n" + host + "\nlast line",
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        const QString tip = PlainToolTip(text);
        EXPECT_EQ(Packed(ShownTipText(tip)), Packed(text));
        testing::AddressSpaceBound bound;
        // At the screen's right edge, where a tip has the least room.
        QToolTip::showText(QPoint(screen.right() - 5, screen.top() + 5), tip, &anchor);
        QWidget* label = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible()) label = w;
            return label != nullptr;
        }));
        EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "on more than one line";
        // Where the tip was placed, at its own size: the offscreen platform
        // gives every window, a tip too, a frame no desktop draws around a tip.
        const QRect placed(label->pos(), label->size());
        EXPECT_TRUE(screen.contains(placed))
            << placed.width() << "x" << placed.height() << " at " << placed.x() << "," << placed.y();
        QToolTip::hideText();
        QApplication::processEvents();
    }
}

// The lines Qt shows of a tip.
QStringList ShownLines(const QString& tip) {
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{2028}\\x{2029}]"));
    return ShownTipText(tip).split(breaks);
}

// A tip's lines are no wider than 80 average characters of the tip's font
// nor than half the screen, whichever is less, and are filled up to it; a
// tip runs to two thirds of the screen's height at the most.
TEST(PlainText, TipLinesKeepToAReadingWidthAndTwoThirdsOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QFont original = QToolTip::font();
    QFont small = original;
    small.setPixelSize(6);
    QString words;
    while (words.size() < 100'000) words += "the server said something long ";
    const struct {
        const char* bound;
        QFont font;
        bool screenBinds;
    } cases[] = {{"half the screen", original, true}, {"80 characters", small, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        QToolTip::setFont(c.font);
        const QFontMetrics fm(c.font);
        ASSERT_EQ(80 * fm.averageCharWidth() > screen.width() / 2, c.screenBinds) << "the case tests the other bound";
        const int width = std::min(80 * fm.averageCharWidth(), screen.width() / 2);
        const QStringList lines = ShownLines(PlainToolTip(words));
        EXPECT_EQ(lines.size(), screen.height() * 2 / 3 / fm.lineSpacing());
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        EXPECT_LE(widest, width);
        EXPECT_GT(widest, width - fm.horizontalAdvance("something "));
    }
    QToolTip::setFont(original);
}

// A tip taller than the screen ends where the screen would, with an
// ellipsis, whatever it holds; the rest of the text is never laid out, so no
// text makes a tip slow or huge.
TEST(PlainText, ATipTallerThanTheScreenIsCut) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QFontMetrics fm(QToolTip::font());
    const int width = std::min(80 * fm.averageCharWidth(), screen.width() / 2);
    const int mostLines = screen.height() * 2 / 3 / fm.lineSpacing();
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"words", QString("word ").repeated(2'000'000)},
        {"one word", QString(10'000'000, 'w')},
        {"short lines", QString("a\n").repeated(1'000'000)},
        {"blank lines", QString(1'000'000, '\n')},
        // Marks that take no room of their own: a line could hold them all.
        {"combining marks", "a" + QString(1'000'000, QChar(0x0301))},
        {"zero-width spaces", QString(1'000'000, QChar(0x200B))},
        {"right to left", QString::fromUtf8("\u05D0\u05D1\u05D2 ").repeated(500'000)},
        {"markup", QString("<b>").repeated(500'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tip = PlainToolTip(c.text);
        const QStringList lines = ShownLines(tip);
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().right(20).toStdString();
        EXPECT_LE(lines.size(), mostLines);
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
        QLabel shown(tip);
        EXPECT_LE(shown.sizeHint().height(), screen.height());
    }
}

TEST(PlainText, LabelKeepsItsTextLiteral) {
    QLabel label;
    PlainLabel(&label)->setText("<font size=7 color=red>BIG.fla");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "<font size=7 color=red>BIG.fla");
    testing::AddressSpaceBound bound;
    label.setText("<img src=/dev/zero width=3000 height=3000>");
    EXPECT_LT(label.sizeHint().height(), 100);
}

}  // namespace
}  // namespace kvx
