#include "platform/qt/plain_text.h"

#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "platform/address_space_bound_test.h"

namespace kvx {
namespace {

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
        EXPECT_EQ(shown.toPlainText().simplified(), text.simplified()) << text.toStdString();
        EXPECT_FALSE(shown.toHtml().contains("<img")) << tip.toStdString();
        EXPECT_FALSE(shown.toHtml().contains("<h1")) << tip.toStdString();
    }
    EXPECT_EQ(PlainToolTip(""), "");
    EXPECT_EQ(PlainToolTip("Current formula"), "Current formula");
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
