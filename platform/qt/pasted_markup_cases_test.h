#pragma once
// Pastes for the editors' tests: formatted text at each bound and past it,
// which an editor takes formatted within the bounds and as plain text beyond
// them, and a large document whose plain text is past its own bound, which is
// refused; and the checks each editor's paste must pass.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/guarded_document.h"

namespace kvx::testing {

struct PasteCase {
    const char* what;
    QString html;
    QString text;
    bool formatted;  // taken formatted; otherwise as the plain text
    int tables = 0;  // the tables and pictures a formatted paste brings
    int pictures = 0;
};

inline QString NestedTables(int n) {
    return QString("<table><tr><td>x").repeated(n) + QString("</td></tr></table>").repeated(n);
}

// Markup of `chars` characters whose layout is cheap: short bold lines.
inline QString MarkupOfSize(qsizetype chars) {
    const QString line = "Some ordinary words in a line of a page<br>";
    QString html = "<b>" + line.repeated((chars - 7) / line.size());
    return html + QString(chars - 4 - html.size(), u'x') + "</b>";
}

inline std::vector<PasteCase> PasteCases() {
    const int tables = kPastedTableNestingBound, pictures = kPastedPictureBound;
    const QString picture = "<img src=\"/dev/zero\">";
    // About a megabyte with thousands of pictures, as a hostile page would be.
    QString manyPictures = QString("word " + picture).repeated(13000);
    manyPictures += QString((1 << 20) - manyPictures.size(), u'w');
    return {
        {"tables nested to the bound", NestedTables(tables), "x", true, tables},
        {"tables nested one past", NestedTables(tables + 1), "tables one past", false},
        {"10,000 nested tables", NestedTables(10000), "ten thousand tables", false},
        {"pictures to the bound", picture.repeated(pictures), "pictures", true, 0, pictures},
        {"pictures one past", picture.repeated(pictures + 1), "pictures one past", false},
        {"13,000 pictures in a megabyte", manyPictures, "thirteen thousand pictures", false},
        {"markup of the bound's size", MarkupOfSize(kPastedMarkupCharBound), "size", true},
        {"markup one past", MarkupOfSize(kPastedMarkupCharBound + 1), "size one past", false},
    };
}

// Formatted text within the bounds of nesting, pictures and size is taken
// formatted; one past any of them, as its plain text, in moments. `paste`
// pastes the clipboard into a box of the editor's kind, and `check` holds
// what else that editor keeps of a paste.
template <class Box>
void ExpectPastesBounded(const std::function<void(Box&)>& paste,
                         const std::function<void(Box&, const char* what)>& check = {}) {
    for (const PasteCase& c : PasteCases()) {
        Box box;
        box.resize(300, 200);
        box.show();
        auto* mime = new QMimeData;
        mime->setHtml(c.html);
        mime->setText(c.text);
        QApplication::clipboard()->setMimeData(mime);
        PeakGrowth growth;
        {
            AddressSpaceBound bound;
            paste(box);
            box.grab();
            box.document()->size();
        }
        EXPECT_LT(growth.Kb(), 150 * 1024 * kSanitizedMemoryFactor) << c.what;
        const QString html = box.toHtml();
        if (c.formatted) {
            EXPECT_NE(box.toPlainText(), c.text) << c.what;
            EXPECT_EQ(html.count("<table"), c.tables) << c.what;
            EXPECT_EQ(html.count("<img"), c.pictures) << c.what;
        } else {
            EXPECT_EQ(box.toPlainText(), c.text) << c.what;
            EXPECT_FALSE(html.contains("<table") || html.contains("<img")) << c.what;
        }
        if (check) check(box, c.what);
    }
}

// What the box gave from its own document, a drag within it or its copy
// pasted back, keeps its formatting past the paste bounds: the document held
// it already. Another box's copy of the same is still bounded.
template <class Box>
void ExpectOwnSelectionKeepsItsFormatting(const std::function<void(Box&)>& paste) {
    const QString deep = NestedTables(kPastedTableNestingBound + 1);
    Box box;
    box.resize(300, 200);
    box.show();
    box.setHtml(deep);
    const qsizetype tables = box.toHtml().count("<table");
    ASSERT_GT(tables, kPastedTableNestingBound);
    box.selectAll();
    box.copy();
    box.moveCursor(QTextCursor::End);
    paste(box);
    EXPECT_EQ(box.toHtml().count("<table"), 2 * tables);
    const QPointF at = box.viewport()->rect().center();
    const QMimeData* own = QApplication::clipboard()->mimeData();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(box.toHtml().count("<table"), 3 * tables);

    Box other;
    other.setHtml(deep);
    other.selectAll();
    other.copy();
    paste(box);
    EXPECT_EQ(box.toHtml().count("<table"), 3 * tables);
}

// Pastes, then drops, into `box` a large document whose plain text too is
// past its bound, through `paste`; both are refused within a small memory
// bound. What the window keeps and says is its caller's to check, against
// TooLongToPaste().
inline void PasteAndDropTooLong(QTextEdit& box, const std::function<void()>& paste) {
    auto* mime = new QMimeData;
    mime->setHtml(MarkupOfSize(8 << 20));
    mime->setText(QString(kPastedTextCharBound + 1, u'x'));
    QApplication::clipboard()->setMimeData(mime);
    PeakGrowth growth;
    {
        AddressSpaceBound bound;
        paste();
        const QPointF at = box.viewport()->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_LT(growth.Kb(), 150 * 1024 * kSanitizedMemoryFactor);
}

inline std::string TooLongToPaste() {
    return "This text is too long to paste or drop here: it holds " + std::to_string(kPastedTextCharBound + 1) +
           " characters, and at most " + std::to_string(kPastedTextCharBound) + " are taken.";
}

}  // namespace kvx::testing
