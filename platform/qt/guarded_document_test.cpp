#include "platform/qt/guarded_document.h"

#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/hostile_pictures_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

class GuardedDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kvx_guarded_" + std::to_string(::getpid()));
        fs::remove_all(root);
        page = root / "page";
        fs::create_directories(page / "sub");
        picture.fill(Qt::red);
        picture.save(QString::fromStdString((page / "pic.png").string()));
        picture.save(QString::fromStdString((page / "sub/pic.png").string()));
        picture.save(QString::fromStdString((root / "outside.png").string()));
        ASSERT_EQ(::mkfifo((page / "zero").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", page / "link.png");
        fs::create_symlink(root / "outside.png", page / "outlink.png");
        // Small on disk, huge once unpacked.
        QImage big(5000, 5000, QImage::Format_Mono);
        big.fill(0);
        big.save(QString::fromStdString((page / "big.png").string()));
        std::ofstream(page / "junk.png") << "not a picture";
        // Pictures beside the page that are SVG under a raster name, naming
        // the pipe and a device.
        testing::WriteFile(page / "svgpipe.png", testing::SvgNaming(page / "zero"));
        testing::WriteFile(page / "svgzero.gif", testing::SvgNaming("/dev/zero"));
        // A readable picture, padded past the bound on the bytes read.
        picture.save(QString::fromStdString((page / "padded.png").string()));
        fs::resize_file(page / "padded.png", kResourceByteBound + 1);
        base = QUrl::fromLocalFile(QString::fromStdString(page.string()) + "/");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, page;
    QUrl base;
    QImage picture{7, 5, QImage::Format_RGB32};
};

TEST_F(GuardedDocumentTest, ReadsOnlyRegularPicturesBesideThePage) {
    const auto load = [&](const QString& name) {
        return LoadGuardedResource(QTextDocument::ImageResource, QUrl(name), base).value<QImage>().size();
    };
    EXPECT_EQ(load("pic.png"), QSize(7, 5));
    EXPECT_EQ(load("sub/pic.png"), QSize(7, 5));
    EXPECT_EQ(load(QUrl::fromLocalFile(QString::fromStdString((page / "pic.png").string())).toString()), QSize(7, 5));

    const QString refused[] = {"/dev/zero",  "file:///dev/zero", "zero",        "link.png",
                               "outlink.png", "../outside.png",  "big.png",     "padded.png",
                               "junk.png",   "missing.png",      "http://127.0.0.1:9/pic.png", "/etc/passwd",
                               "svgpipe.png", "svgzero.gif"};
    testing::PipeWatchdog watchdog(page / "zero");
    for (const QString& name : refused) {
        testing::AddressSpaceBound bound;
        EXPECT_EQ(load(name), QSize(1, 1)) << name.toStdString();
    }
    // Without a page of its own on disk, nothing from disk at all.
    EXPECT_EQ(LoadGuardedResource(QTextDocument::ImageResource, QUrl("pic.png"), QUrl()).value<QImage>().size(),
              QSize(1, 1));
    EXPECT_FALSE(LoadGuardedResource(QTextDocument::StyleSheetResource, QUrl("/dev/zero"), base).isValid());
    EXPECT_FALSE(LoadGuardedResource(QTextDocument::HtmlResource, QUrl("pic.png"), base).isValid());
    EXPECT_FALSE(watchdog.Opened()) << "a picture beside the page made the reader open the pipe";
}

// The whole road: markup naming a device and a pipe is laid out and painted
// without reading either and within a small memory bound.
TEST_F(GuardedDocumentTest, MarkupNamingDevicesAndPipesIsShownWithoutReadingThem) {
    testing::PipeWatchdog watchdog(page / "zero");
    testing::PeakGrowth growth;
    testing::AddressSpaceBound bound;
    GuardedDocument doc;
    doc.setBaseUrl(base);
    doc.setHtml("<img src=/dev/zero width=3000 height=3000><img src=&#47;dev&#47;zero><img src=zero>"
                "<img src=svgpipe.png><img src=svgzero.gif><img src=\"pic.png\"><h1>after</h1>");
    QImage target(200, 200, QImage::Format_ARGB32);
    QPainter painter(&target);
    doc.drawContents(&painter);
    painter.end();
    EXPECT_TRUE(doc.toPlainText().endsWith("after"));
    EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>().size(), QSize(7, 5));
    EXPECT_LT(growth.Kb(), 150 * 1024);
    EXPECT_FALSE(watchdog.Opened());
}

QString Repeated(const QString& unit, qsizetype times) { return unit.repeated(times); }

// Nesting, pictures and size, each at its bound and one past it, and markup
// that hides from a careless count what the parser still nests.
TEST(PastedMarkupBounds, EachBoundHoldsAtItsEdge) {
    const int tables = kPastedTableNestingBound, depth = kPastedNestingBound, pictures = kPastedPictureBound;
    const auto nestedTables = [](int n) {
        return Repeated("<table><tr><td>x", n) + Repeated("</td></tr></table>", n);
    };
    const auto padded = [](qsizetype chars) { return "<b>" + QString(chars - 7, u'x') + "</b>"; };
    struct Case {
        const char* what;
        QString markup;
        bool beyond;
    } cases[] = {
        {"tables at the bound", nestedTables(tables), false},
        {"tables one past", nestedTables(tables + 1), true},
        {"10,000 nested tables", nestedTables(10000), true},
        {"elements at the bound", Repeated("<div>", depth) + "x" + Repeated("</div>", depth), false},
        {"elements one past", Repeated("<div>", depth + 1) + "x" + Repeated("</div>", depth + 1), true},
        {"inline elements left open", Repeated("<span>x", depth + 1), true},
        {"items and paragraphs inside each other", Repeated("<li><p>x", depth), true},
        {"pictures at the bound", Repeated("<img src=\"/dev/zero\">", pictures), false},
        {"pictures one past", Repeated("<img src=\"/dev/zero\">", pictures + 1), true},
        {"13,000 pictures", Repeated("<img src=\"/dev/zero\">", 13000), true},
        {"backgrounds", Repeated("<p style=\"background-image:url(/dev/zero)\">x</p>", pictures + 1), true},
        {"background attributes", Repeated("<table background=/dev/zero><tr><td>x</table>", pictures + 1), true},
        {"size at the bound", padded(kPastedMarkupCharBound), false},
        {"size one past", padded(kPastedMarkupCharBound + 1), true},
        // Many siblings, and what holds nothing or closes itself, add no level.
        {"tables side by side", Repeated("<table><tr><td>x</td></tr></table>", 1000), false},
        {"open paragraphs, items, cells and breaks",
         "<table><tr>" + Repeated("<td>x<br>", 1000) + "</table><ul>" + Repeated("<li>x<hr>", 1000) + "</ul>" +
             Repeated("<p>y<input>", 1000),
         false},
        {"elements closed by a slash", Repeated("<div/><span />", 1000), false},
        {"elements that hold nothing",
         Repeated("x<br><hr><input><col><meta><link><area><base><embed><param><source><track><wbr>", depth + 1),
         false},
        // The parser reads these as nested tables.
        {"closes hidden in comments", Repeated("<table><tr><td><!--</td></tr></table>-->", tables + 1), true},
        {"closes hidden in quoted values", Repeated("<table title=\"</table>\"><tr><td>", tables + 1), true},
        {"closes hidden in single quotes", Repeated("<table title='</table>'><tr><td>", tables + 1), true},
        {"spaced names", Repeated("< table><tr><td>", tables + 1), true},
        {"capital names", Repeated("<TABLE><tr><td>", tables + 1), true},
        {"names spelt by references", Repeated("<t&#97;ble><tr><td>", tables + 1), true},
        {"names spelt by hexadecimal references", Repeated("<t&#x61;ble><tr><td>", tables + 1), true},
        {"closes hidden after an escaped quote", Repeated("<table title='\\'</table>'><tr><td>", tables + 1), true},
        // A word ends at a "<", so the quoted ">" ends this tag and the
        // tables after it are read.
        {"tags ended inside a quote", Repeated("<b c=x<d \"e>\" <table><tr><td>", tables + 1), true},
        {"cells without a table", Repeated("<td><div>", tables + 1), false},
        // The parser makes up a table for a cell or a row outside any.
        {"a cell before the tables", "<td>" + nestedTables(tables), true},
        {"a row before the tables", "<tr>" + nestedTables(tables), true},
        // A row, a table section or a definition closes the one before it.
        {"rows, sections and definitions left open",
         "<table>" + Repeated("<tr><td>x", 1000) + "</table><table>" + Repeated("<tbody><tr><td>x", 1000) +
             "</table><dl>" + Repeated("<dt>x<dd>y", 1000) + Repeated("<dd>z", 1000) + "</dl>",
         false},
        // Hostile shapes the scan must pass over in one go, each at the size
        // bound: it reads each character a bounded number of times.
        {"nothing but <", QString(kPastedMarkupCharBound, u'<'), false},
        {"a comment never closed", "<!--" + QString(kPastedMarkupCharBound - 4, u'-'), false},
        {"a quote never closed", "<a title=\"" + QString(kPastedMarkupCharBound - 10, u'<'), false},
        {"a name of ampersands", "<" + QString(kPastedMarkupCharBound - 1, u'&'), false},
        {"a value of ampersands", "<a b='" + Repeated("&#", kPastedMarkupCharBound / 2 - 4) + "'>", false},
        {"keys without values", "<a" + Repeated(" b", kPastedMarkupCharBound / 2 - 1), false},
    };
    for (const Case& c : cases) {
        testing::AddressSpaceBound bound;
        EXPECT_EQ(!MarkupBeyondBounds(c.markup).isEmpty(), c.beyond) << c.what;
    }
    // Markdown nests by quote marks and names pictures by "![".
    // Each line's depth is its own, and indentation nests lists.
    EXPECT_TRUE(MarkupBeyondBounds(Repeated(Repeated(">", depth) + " x\n", 3) + Repeated("![](a)", pictures), true)
                    .isEmpty());
    EXPECT_FALSE(MarkupBeyondBounds(Repeated(">", depth + 1) + " x", true).isEmpty());
    EXPECT_TRUE(MarkupBeyondBounds(QString(2 * depth, u' ') + "- x", true).isEmpty());
    EXPECT_FALSE(MarkupBeyondBounds(QString(2 * depth + 2, u' ') + "- x", true).isEmpty());
    EXPECT_FALSE(MarkupBeyondBounds(Repeated("![](/dev/zero)", pictures + 1), true).isEmpty());
}

// What an editor is handed: the source within the bounds; beyond them its
// plain text alone; nothing, with the reason, where no plain text within its
// own bound is left.
TEST(PastedMarkupBounds, APasteIsTakenWholeAsPlainTextOrRefused) {
    const QString deep = Repeated("<table><tr><td>", kPastedTableNestingBound + 1);
    const std::string tooLong = "This text is too long to paste or drop here: it holds " +
                                std::to_string(kPastedTextCharBound + 1) + " characters, and at most " +
                                std::to_string(kPastedTextCharBound) + " are taken.";
    struct Case {
        const char* what;
        const char* format;  // the formatted form, if any
        QString markup;
        QString text;
        enum { Whole, Plain, Refused } taken;
        const char* why;
    } cases[] = {
        {"markup within", "text/html", "<b>x</b>", "x", Case::Whole, ""},
        {"markup beyond", "text/html", deep, "x", Case::Plain, ""},
        {"the editor's own form beyond", "application/x-qrichtext", deep, "x", Case::Plain, ""},
        {"wide characters to the bound", "application/x-qrichtext", QString(kPastedMarkupCharBound, u'\u20ac'), "x",
         Case::Whole, ""},
        {"markdown beyond", "text/markdown", Repeated("![](a)", kPastedPictureBound + 1), "x", Case::Plain, ""},
        {"markup beyond without plain text", "text/html", deep, "", Case::Refused,
         "This formatted text cannot be pasted or dropped here: its tables are nested more than 8 deep, and it "
         "comes without a plain form."},
        {"plain text at its bound", nullptr, "", QString(kPastedTextCharBound, u'x'), Case::Whole, ""},
        {"plain text one past", nullptr, "", QString(kPastedTextCharBound + 1, u'x'), Case::Refused, tooLong.c_str()},
    };
    // What the editor made from its own selection its document held already.
    QMimeData own;
    own.setHtml(deep);
    EXPECT_EQ(BoundedPaste(&own, &own).Taken(), &own);
    for (const Case& c : cases) {
        QMimeData source;
        if (c.format) source.setData(c.format, c.markup.toUtf8());
        if (!c.text.isEmpty()) source.setText(c.text);
        const BoundedPaste paste(&source);
        EXPECT_EQ(paste.WhyRefused().toStdString(), c.why) << c.what;
        if (c.taken == Case::Whole) {
            EXPECT_EQ(paste.Taken(), &source) << c.what;
        } else if (c.taken == Case::Refused) {
            EXPECT_EQ(paste.Taken(), nullptr) << c.what;
        } else {
            ASSERT_NE(paste.Taken(), nullptr) << c.what;
            EXPECT_NE(paste.Taken(), &source) << c.what;
            EXPECT_EQ(paste.Taken()->formats(), QStringList{"text/plain"}) << c.what;
            EXPECT_EQ(paste.Taken()->text(), c.text) << c.what;
        }
    }
}

}  // namespace
}  // namespace kvx
