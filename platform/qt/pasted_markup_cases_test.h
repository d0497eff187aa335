#pragma once
// Pastes for the editors' tests: formatted text at each bound and past it,
// which an editor takes formatted within the bounds and as plain text beyond
// them, and a large document whose plain text is past its own bound, which is
// refused.
#include <QString>
#include <vector>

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

}  // namespace kvx::testing
