#include "platform/qt/guarded_document.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "platform/files.h"
#include "platform/qt/pictures.h"

namespace kvx {

namespace {

QVariant Refused(int type) {
    if (type != QTextDocument::ImageResource) return {};
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

// A regular file only, read no further than the bound.
std::optional<QByteArray> ReadRegularFile(const QString& path) {
    std::string bytes;
    if (ReadSmallFile(std::filesystem::path(QFile::encodeName(path).toStdString()),
                      static_cast<size_t>(kResourceByteBound), bytes) != SmallFileRead::Ok)
        return std::nullopt;
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QByteArray> ReadBuiltIn(const QString& path) {
    QFile file(QLatin1Char(':') + path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kResourceByteBound) return std::nullopt;
    return file.read(kResourceByteBound);
}

// The folder the page's pictures may come from, canonical; empty when the
// page has no folder of its own on disk.
QString PageFolder(const QUrl& base) {
    if (!base.isLocalFile()) return {};
    QString path = base.toLocalFile();
    if (!path.endsWith(QLatin1Char('/'))) path = QFileInfo(path).absolutePath();
    return QFileInfo(path).canonicalFilePath();
}

bool Inside(const QString& file, const QString& folder) {
    if (folder.isEmpty() || file.isEmpty()) return false;
    return file.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

QVariant Decode(int type, const QByteArray& bytes) {
    if (type != QTextDocument::ImageResource) return bytes;
    QImage image = DecodePicture(bytes);
    if (image.isNull()) return Refused(type);
    return image;
}

}  // namespace

QVariant LoadGuardedResource(int type, const QUrl& name, const QUrl& base) {
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource) return {};
    const QUrl url = name.isRelative() && !base.isEmpty() ? base.resolved(name) : name;
    std::optional<QByteArray> bytes;
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
        bytes = ReadBuiltIn(url.path());
    } else if (url.isLocalFile()) {
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (Inside(file, PageFolder(base))) bytes = ReadRegularFile(file);
    }
    if (!bytes) return Refused(type);
    return Decode(type, *bytes);
}

namespace {

// Follows the markup as the rich-text parser reads it: the same tags (a space
// may follow the "<", a "!" starts a comment or a declaration, a quoted word
// may hold a ">", a "/" anywhere before the end closes the element), and the
// elements it keeps open, so that nothing hidden from the parser (in a comment
// or a quoted value) can close an element here that stays open there. Where
// the parser's rules turn on styles (a paragraph climbing out of inline
// elements), this keeps the element open: the count may be deeper than the
// parser's, never shallower.
class MarkupScan {
public:
    explicit MarkupScan(QStringView text) : s_(text) {}

    QString BeyondBounds() {
        if (s_.size() > kPastedMarkupCharBound)
            return QStringLiteral("it is longer than %1 characters").arg(kPastedMarkupCharBound);
        // Style sheets, in an attribute or a style element, name pictures too.
        for (qsizetype at = s_.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
             at = s_.indexOf(u"url(", at + 4, Qt::CaseInsensitive))
            ++pictures_;
        while (why_.isEmpty() && CheckPictures()) {
            const qsizetype lt = s_.indexOf(u'<', pos_);
            if (lt < 0) break;
            pos_ = lt + 1;
            Tag();
        }
        return why_;
    }

private:
    bool At(char16_t c, qsizetype ahead = 0) const { return pos_ + ahead < s_.size() && s_[pos_ + ahead] == c; }
    void EatSpace() {
        while (pos_ < s_.size() && s_[pos_].isSpace() && s_[pos_] != QChar::ParagraphSeparator) ++pos_;
    }
    void SkipPast(char16_t c) {
        const qsizetype at = s_.indexOf(c, pos_);
        pos_ = at < 0 ? s_.size() : at + 1;
    }

    // One word, quoted or not, as the parser reads it; numeric character
    // references are decoded, as a tag's name may be spelt with them.
    QString Word() {
        const qsizetype n = s_.size();
        qsizetype from = pos_, to = pos_;
        if (At(u'"')) {
            from = ++pos_;
            while (pos_ < n && s_[pos_] != u'"') ++pos_;
            to = pos_;
            if (pos_ < n) ++pos_;
        } else if (At(u'\'')) {
            from = ++pos_;
            // A quote after a backslash does not end the word.
            while (pos_ < n && !(s_[pos_] == u'\'' && s_[pos_ - 1] != u'\\')) ++pos_;
            to = pos_;
            if (pos_ < n) ++pos_;
        } else {
            while (pos_ < n) {
                const QChar c = s_[pos_];
                if (c == u'>' || (c == u'/' && pos_ + 1 < n && s_[pos_ + 1] == u'>') || c == u'<' || c == u'=' ||
                    c.isSpace())
                    break;
                ++pos_;
            }
            to = pos_;
        }
        return DecodeNumeric(s_.mid(from, to - from));
    }

    static QString DecodeNumeric(QStringView word) {
        if (!word.contains(u'&')) return word.toString();
        QString out;
        for (qsizetype i = 0; i < word.size(); ++i) {
            // Looked for only as far as the longest reference reaches, so
            // that a word of ampersands is read once.
            const qsizetype semi = word[i] == u'&' ? word.mid(i, 11).indexOf(u';') + i : -1;
            if (semi > i + 2 && word[i + 1] == u'#') {
                const bool hex = word[i + 2] == u'x' || word[i + 2] == u'X';
                bool ok = false;
                const uint code = word.mid(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2)).toUInt(&ok, hex ? 16 : 10);
                if (ok) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                    i = semi;
                    continue;
                }
            }
            out += word[i];
        }
        return out;
    }

    void Tag() {
        EatSpace();
        if (At(u'!')) {
            ++pos_;
            if (At(u'-') && At(u'-', 1)) {
                const qsizetype end = s_.indexOf(u"-->", pos_ + 2);
                pos_ = end < 0 ? s_.size() : end + 3;
            } else {
                SkipPast(u'>');
            }
            return;
        }
        if (At(u'/')) {
            ++pos_;
            const QString name = Word().toLower().trimmed();
            SkipPast(u'>');
            Close(name);
            return;
        }
        const QString name = Word().toLower();
        if (pos_ < s_.size() && s_[pos_].isSpace()) Attributes();
        bool closed = false;
        for (; pos_ < s_.size() && s_[pos_] != u'>'; ++pos_)
            if (s_[pos_] == u'/') closed = true;
        ++pos_;
        Open(name, closed);
    }

    void Attributes() {
        while (pos_ < s_.size()) {
            EatSpace();
            if (At(u'>') || At(u'/')) return;
            const QString key = Word();
            if (key.isEmpty()) return;
            if (key.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0) ++pictures_;
            EatSpace();
            if (At(u'=')) {
                ++pos_;
                EatSpace();
                Word();
            }
        }
    }

    // The innermost open element named one of `names`; -1 when none is open.
    qsizetype Innermost(std::initializer_list<const char*> names) const {
        for (qsizetype k = static_cast<qsizetype>(open_.size()); k-- > 0;)
            for (const char* name : names)
                if (open_[static_cast<size_t>(k)] == QLatin1String(name)) return k;
        return -1;
    }
    void CloseDownTo(qsizetype keep) {
        while (static_cast<qsizetype>(open_.size()) > keep) {
            if (open_.back() == QLatin1String("table")) --tables_;
            open_.pop_back();
        }
    }
    void Push(const QString& name) {
        open_.push_back(name);
        if (name == QLatin1String("table")) ++tables_;
        if (tables_ > kPastedTableNestingBound)
            why_ = QStringLiteral("its tables are nested more than %1 deep").arg(kPastedTableNestingBound);
        else if (static_cast<qsizetype>(open_.size()) > kPastedNestingBound)
            why_ = QStringLiteral("it is nested more than %1 deep").arg(kPastedNestingBound);
    }

    void Close(const QString& name) {
        const auto it = std::find(open_.rbegin(), open_.rend(), name);
        if (it != open_.rend()) CloseDownTo(static_cast<qsizetype>(open_.rend() - it) - 1);
    }

    void Open(const QString& name, bool closed) {
        if (name.isEmpty()) return;
        if (name == QLatin1String("img")) {
            ++pictures_;
            return;
        }
        // Where the parser moves an element up to the parent it belongs in,
        // or makes one up for it, as it does for a cell outside a table.
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            const qsizetype row = Innermost({"tr"});
            if (row >= 0) {
                CloseDownTo(row + 1);
            } else {
                Push(QStringLiteral("table"));
                Push(QStringLiteral("tr"));
            }
        } else if (name == QLatin1String("tr")) {
            if (Innermost({"table"}) >= 0)
                CloseDownTo(Innermost({"table", "thead", "tbody", "tfoot"}) + 1);
            else
                Push(QStringLiteral("table"));
        } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
            if (const qsizetype table = Innermost({"table"}); table >= 0) CloseDownTo(table + 1);
        } else if (name == QLatin1String("dt")) {
            if (const qsizetype list = Innermost({"dl"}); list >= 0) CloseDownTo(list + 1);
        } else if (name == QLatin1String("dd")) {
            if (const qsizetype list = Innermost({"dl", "dt"}); list >= 0) CloseDownTo(list + 1);
        } else if ((name == QLatin1String("p") || name == QLatin1String("li")) && !open_.empty() &&
                   open_.back() == name) {
            CloseDownTo(static_cast<qsizetype>(open_.size()) - 1);
        }
        // Elements that hold nothing add no level: the parser's cost of
        // them grows only with their count.
        static const char* const empty[] = {"area", "base",  "br",    "col",    "embed", "hr", "input",
                                            "link", "meta",  "param", "source", "track", "wbr"};
        const auto holdsNothing = [&](const char* e) { return name == QLatin1String(e); };
        if (closed || std::any_of(std::begin(empty), std::end(empty), holdsNothing)) return;
        Push(name);
    }

    bool CheckPictures() {
        if (pictures_ > kPastedPictureBound)
            why_ = QStringLiteral("it holds more than %1 pictures").arg(kPastedPictureBound);
        return why_.isEmpty();
    }

    QStringView s_;
    qsizetype pos_ = 0;
    std::vector<QString> open_;
    int tables_ = 0;
    int pictures_ = 0;
    QString why_;
};

// Markdown nests by quote marks and indentation, and names pictures by "![".
QString MarkdownBeyondBounds(QStringView text) {
    if (text.count(u"![") > kPastedPictureBound)
        return QStringLiteral("it holds more than %1 pictures").arg(kPastedPictureBound);
    qsizetype depth = 0, indent = 0;
    bool lineStart = true;
    for (const QChar c : text) {
        if (c == u'\n') {
            depth = indent = 0;
            lineStart = true;
        } else if (lineStart && c == u'>') {
            ++depth;
        } else if (lineStart && (c == u' ' || c == u'\t')) {
            indent += c == u'\t' ? 4 : 1;
        } else {
            lineStart = false;
        }
        if (depth + indent / 2 > kPastedNestingBound)
            return QStringLiteral("it is nested more than %1 deep").arg(kPastedNestingBound);
    }
    return {};
}

const QString kMarkdown = QStringLiteral("text/markdown");
const QString kQtRichText = QStringLiteral("application/x-qrichtext");

// A form given as UTF-8, judged without first widening more than the bound
// allows (each character takes at most three bytes).
QString Utf8BeyondBounds(const QByteArray& utf8, bool markdown) {
    if (utf8.size() > 3 * kPastedMarkupCharBound)
        return QStringLiteral("it is longer than %1 characters").arg(kPastedMarkupCharBound);
    return MarkupBeyondBounds(QString::fromUtf8(utf8), markdown);
}

}  // namespace

QString MarkupBeyondBounds(QStringView markup, bool markdown) {
    QString why = MarkupScan(markup).BeyondBounds();
    if (why.isEmpty() && markdown) why = MarkdownBeyondBounds(markup);
    return why;
}

BoundedPaste::BoundedPaste(const QMimeData* source, const QMimeData* own) {
    if (!source) return;
    if (source == own) {
        taken_ = source;
        return;
    }
    // Each form of formatted text the editor may take, the one it would pick
    // being among them.
    QString why;
    if (source->hasFormat(kMarkdown)) why = Utf8BeyondBounds(source->data(kMarkdown), true);
    if (why.isEmpty() && source->hasFormat(kQtRichText)) why = Utf8BeyondBounds(source->data(kQtRichText), false);
    if (why.isEmpty() && source->hasHtml()) why = MarkupBeyondBounds(source->html());
    const bool formatted = source->hasFormat(kMarkdown) || source->hasFormat(kQtRichText) || source->hasHtml();
    if (formatted && why.isEmpty()) {
        taken_ = source;
        return;
    }
    const QString text = source->text();
    if (text.isEmpty() && formatted) {
        why_ = QStringLiteral("This formatted text cannot be pasted or dropped here: %1, and it comes without a "
                              "plain form.").arg(why);
        return;
    }
    if (text.size() > kPastedTextCharBound) {
        why_ = QStringLiteral("This text is too long to paste or drop here: it holds %1 characters, and at most %2 "
                              "are taken.").arg(text.size()).arg(kPastedTextCharBound);
        return;
    }
    if (!formatted) {
        taken_ = source;
        return;
    }
    plain_ = std::make_unique<QMimeData>();
    plain_->setText(text);
    taken_ = plain_.get();
}

QVariant GuardedDocument::loadResource(int type, const QUrl& name) {
    QVariant found = LoadGuardedResource(type, name, baseUrl());
    // Kept, so that a picture is read once and not at every repaint.
    if (found.isValid()) addResource(type, name, found);
    return found;
}

}  // namespace kvx
