#include "platform/qt/pictures.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/address_space_bound_test.h"
#include "platform/qt/hostile_pictures_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kvx_pictures_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        testing::WriteHostilePictures(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The program's own pictures show, whatever their names say they are.
TEST_F(PicturesTest, TheFourRasterFormatsAreRead) {
    struct Case { const char* format; const char* name; QSize size; };
    for (auto c : {Case{"BMP", "bground.bmp", {4, 4}}, {"GIF", "Korvex.gif", {2, 2}}, {"JPEG", "page.jpg", {4, 4}},
                   {"PNG", "page.png", {4, 4}}, {"PNG", "7.gif", {4, 4}}}) {
        testing::WriteFile(dir / c.name, testing::PictureBytes(c.format));
        const QImage picture = ReadPictureFile(dir / c.name);
        EXPECT_EQ(picture.size(), c.size) << c.name;
        if (!picture.isNull()) {
            EXPECT_GT(qRed(picture.pixel(1, 1)), 200) << c.name;
        }
    }
}

// Anything else is no picture, told as a missing one is: a null picture,
// quickly, without the pipe or a device opened and within a bound on memory.
TEST_F(PicturesTest, AnythingElseIsRefusedAsMissing) {
    testing::WriteFile(dir / "Korvex.gif", testing::SvgNaming(dir / "pipe"));
    testing::WriteFile(dir / "bground.bmp", testing::SvgNaming("/dev/zero"));
    testing::WriteFile(dir / "junk.gif", "GIF89a and then nothing a picture holds");
    testing::WriteFile(dir / "text.bmp", "not a picture");
    fs::create_symlink("/dev/zero", dir / "zero.bmp");
    fs::create_directory(dir / "folder.gif");
    {
        // Small on disk, huge once unpacked.
        QImage big(5000, 5000, QImage::Format_Mono);
        big.fill(0);
        big.save(QString::fromStdString((dir / "big.png").string()));
    }
    testing::WriteFile(dir / "padded.png", testing::PictureBytes("PNG"));
    fs::resize_file(dir / "padded.png", kPictureByteBound + 1);

    testing::PipeWatchdog watchdog(dir / "pipe");
    for (const char* name : {"pipe.svg", "zero.svg", "Korvex.gif", "bground.bmp", "junk.gif", "text.bmp", "zero.bmp",
                             "pipe", "folder.gif", "big.png", "padded.png", "missing.gif"}) {
        testing::AddressSpaceBound bound;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(ReadPictureFile(dir / name).isNull()) << name;
        EXPECT_LT(clock.elapsed(), 2000) << name;
    }
    EXPECT_TRUE(ReadPictureFile("/dev/zero").isNull());
    EXPECT_FALSE(watchdog.Opened()) << "a picture made the reader open the pipe";
    // Bytes from elsewhere (a server's reply) are decoded by the same rule.
    EXPECT_TRUE(DecodePicture(QByteArray::fromStdString(testing::SvgNaming(dir / "pipe"))).isNull());
    EXPECT_EQ(DecodePicture(QByteArray::fromStdString(testing::PictureBytes("BMP"))).size(), QSize(4, 4));
}

}  // namespace
}  // namespace kvx
