/*
 * Converts between the rich-text model and a QTextDocument: a paragraph becomes a block, and a run
 * becomes text with one character format. The RTF functions chain these conversions with the
 * model's reader and writer, and SaveRtfFile hands the resulting bytes to ReplaceFile. Formatting
 * that is not set stays unset in both directions, so a document can go through the other form and
 * still compare equal.
 */
#include "output/rich_text_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "output/core/replace_file.h"
#include "output/core/rtf.h"
#include "platform/qt/colours.h"

namespace kvx {

namespace {


// An empty font or link, a size of 0 and a negative colour mean "not set" and leave the Qt
// property absent. FromQt relies on that absence; writing a default here would come back as an
// explicit setting.
QTextCharFormat ToQt(const rich::CharFormat& f) {
    QTextCharFormat q;
    if (!f.font.empty()) q.setFontFamilies({QString::fromStdString(f.font)});
    if (f.size > 0) q.setFontPointSize(f.size);
    if (f.bold) q.setFontWeight(QFont::Bold);
    if (f.italic) q.setFontItalic(true);
    if (f.underline) q.setFontUnderline(true);
    if (f.strike) q.setFontStrikeOut(true);
    if (f.protect) q.setProperty(kProtectedTextProperty, true);
    if (f.colour >= 0) q.setForeground(ColorFromWin(f.colour));
    if (f.highlight >= 0) q.setBackground(ColorFromWin(f.highlight));
    if (!f.link.empty()) {
        q.setAnchor(true);
        q.setAnchorHref(QString::fromStdString(f.link));
    }
    return q;
}

rich::CharFormat FromQt(const QTextCharFormat& q) {
    rich::CharFormat f;
    if (q.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = q.fontFamilies().toStringList();
        if (!families.isEmpty()) f.font = families.front().toStdString();
    }
    if (q.hasProperty(QTextFormat::FontPointSize)) f.size = q.fontPointSize();
    // The model knows only bold or not. A weight of 900 reads as bold and would return as 700,
    // while a weight of 600 reads as plain.
    f.bold = q.fontWeight() >= QFont::Bold;
    f.italic = q.fontItalic();
    f.underline = q.fontUnderline();
    f.strike = q.fontStrikeOut();
    f.protect = q.boolProperty(kProtectedTextProperty);
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush)
        f.colour = WinFromColor(q.foreground().color());
    if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush)
        f.highlight = WinFromColor(q.background().color());
    if (q.isAnchor()) f.link = q.anchorHref().toStdString();
    return f;
}

}  // namespace

void ToTextDocument(const rich::Document& doc, QTextDocument& out) {
    out.clear();
    QTextCursor cursor(&out);
    QTextList* list = nullptr;
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
        const rich::Paragraph& p = doc.paragraphs[i];
        // A cleared document already holds one empty block, which takes the first paragraph; three
        // paragraphs need two inserts. The empty formats are passed explicitly because a new block
        // would otherwise inherit the previous one's, including its place in a list.
        if (i) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (p.bullet) {
            if (list) list->add(cursor.block());
            else list = cursor.createList(QTextListFormat::ListDisc);
        } else {
            // Neighbouring bullets share one list. A plain paragraph ends it, so bullets after it
            // start a new list.
            list = nullptr;
        }
        for (const rich::Run& r : p.runs) cursor.insertText(QString::fromStdString(r.text), ToQt(r.format));
    }
    out.setModified(false);
}

rich::Document FromTextDocument(const QTextDocument& doc) {
    rich::Document out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        rich::Paragraph& p = out.paragraphs.emplace_back();
        p.bullet = b.textList() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            QString text = frag.text();
            // This character stands for an embedded object such as a picture, which a run of text
            // cannot hold. A fragment made only of these becomes empty and is skipped below.
            text.remove(QChar::ObjectReplacementCharacter);
            // A paragraph separator inside a fragment is kept as a line break, since the block
            // itself is already the paragraph.
            text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
            if (text.isEmpty()) continue;
            const rich::CharFormat f = FromQt(frag.charFormat());
            // Qt also splits fragments on properties the model does not carry. Joining equal
            // neighbours, so that "ab" and "cd" give one run "abcd", keeps such splits from making
            // equal documents differ.
            if (!p.runs.empty() && p.runs.back().format == f) p.runs.back().text += text.toStdString();
            else p.runs.push_back({text.toStdString(), f});
        }
    }
    return out;
}

std::string DocumentToRtf(const QTextDocument& doc) { return rich::WriteRtf(FromTextDocument(doc)); }

void RtfToDocument(std::string_view bytes, QTextDocument& out) { ToTextDocument(rich::ReadRtf(bytes), out); }

bool SaveRtfFile(const QTextDocument& doc, const std::string& path, std::string* error) {
    rich::FileError e;
    // ReplaceFile fills e on failure; the message is passed on only if the caller gave a place for
    // it.
    if (rich::ReplaceFile(path, DocumentToRtf(doc), e)) return true;
    if (error) *error = e.description;
    return false;
}

}  // namespace kvx
