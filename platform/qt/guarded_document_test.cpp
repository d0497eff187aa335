#include "platform/qt/guarded_document.h"

#include <sys/stat.h>

#include <QElapsedTimer>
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
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(load(name), QSize(1, 1)) << name.toStdString();
        EXPECT_LT(clock.elapsed(), 2000) << name.toStdString();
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

}  // namespace
}  // namespace kvx
