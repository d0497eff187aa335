#include "platform/qt/pictures.h"

#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/address_space_bound_test.h"
#include "platform/qt/hostile_pictures_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// A JPEG's bytes with the size its frame header declares changed.
std::string WithDeclaredSize(std::string jpeg, int width, int height) {
    for (size_t i = 2; i + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[i + 5] = static_cast<char>(height >> 8), jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8), jpeg[i + 8] = static_cast<char>(width);
            return jpeg;
        }
        i += 2 + (static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A 16×16 GIF whose codes, each one pixel longer than the last up to the
// longest the code table holds and then that one over and over, unpack into
// far more pixels than the frame has: about `bytes` of them keep the decoder
// busy for seconds a megabyte.
std::string GifUnpackingPastItsFrame(size_t bytes) {
    std::string gif("GIF89a\x10\x00\x10\x00\x81\x00\x00", 13);
    gif += std::string("\xFF\x00\x00\x00\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
    gif += std::string("\x2C\x00\x00\x00\x00\x10\x00\x10\x00\x00\x02", 11);
    std::string codes;
    uint32_t pending = 0;
    int bits = 0, size = 3, next = 6;
    const auto put = [&](int code) {
        pending |= static_cast<uint32_t>(code) << bits;
        for (bits += size; bits >= 8; bits -= 8, pending >>= 8) codes += static_cast<char>(pending & 0xFF);
    };
    put(4);  // clear
    put(0);
    while (codes.size() < bytes) {
        if (next < 4096) {
            put(next++);  // the code the decoder is about to make: the last string and one pixel more
            if (next == 1 << size && size < 12) ++size;
        } else {
            put(4095);
        }
    }
    put(5);  // end
    if (bits > 0) codes += static_cast<char>(pending & 0xFF);
    for (size_t i = 0; i < codes.size(); i += 255) {
        const std::string block = codes.substr(i, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    gif += std::string("\x00\x3B", 2);
    return gif;
}

// A 4096×4096 progressive JPEG whose last scan comes again and again until
// the file holds about `bytes`: each repeat passes over the whole picture.
std::string JpegRepeatingAScan(size_t bytes) {
    QImage picture(kPictureSideBound, kPictureSideBound, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(picture));
    std::string jpeg = out.toStdString();
    const size_t end = jpeg.rfind("\xFF\xD9"), last = jpeg.rfind("\xFF\xDA");
    const std::string scan = jpeg.substr(last, end - last);
    jpeg.resize(end);
    while (jpeg.size() < bytes) jpeg += scan;
    return jpeg + "\xFF\xD9";
}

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
    {
        // Few pixels, but wider than any picture of ours.
        QImage wide(kPictureSideBound + 1, 1, QImage::Format_Mono);
        wide.fill(0);
        wide.save(QString::fromStdString((dir / "wide.png").string()));
        QImage tall(1, kPictureSideBound + 1, QImage::Format_Mono);
        tall.fill(0);
        tall.save(QString::fromStdString((dir / "tall.bmp").string()));
    }
    testing::WriteFile(dir / "huge.jpg", WithDeclaredSize(testing::PictureBytes("JPEG"), 60000, 60000));

    testing::PipeWatchdog watchdog(dir / "pipe");
    for (const char* name : {"pipe.svg", "zero.svg", "Korvex.gif", "bground.bmp", "junk.gif", "text.bmp", "zero.bmp",
                             "pipe", "folder.gif", "big.png", "padded.png", "wide.png", "tall.bmp", "huge.jpg",
                             "missing.gif"}) {
        testing::AddressSpaceBound bound;
        EXPECT_TRUE(ReadPictureFile(dir / name).isNull()) << name;
    }
    EXPECT_TRUE(ReadPictureFile("/dev/zero").isNull());
    EXPECT_FALSE(watchdog.Opened()) << "a picture made the reader open the pipe";
    // Bytes from elsewhere (a server's reply) are decoded by the same rule.
    EXPECT_TRUE(DecodePicture(QByteArray::fromStdString(testing::SvgNaming(dir / "pipe"))).isNull());
    EXPECT_EQ(DecodePicture(QByteArray::fromStdString(testing::PictureBytes("BMP"))).size(), QSize(4, 4));
    QByteArray padded = QByteArray::fromStdString(testing::PictureBytes("PNG"));
    padded.resize(kPictureByteBound + 1, '\0');
    EXPECT_TRUE(DecodePicture(padded).isNull());
}

// Pictures small on disk that would keep the decoder busy for minutes are
// stopped at the time bound and refused as missing.
TEST_F(PicturesTest, PicturesThatUnpackForMinutesAreRefused) {
    testing::WriteFile(dir / "bground.bmp", GifUnpackingPastItsFrame(2 * 1024 * 1024));
    testing::WriteFile(dir / "Korvex.gif", JpegRepeatingAScan(1024 * 1024));
    for (const char* name : {"bground.bmp", "Korvex.gif"}) {
        testing::AddressSpaceBound bound;
        EXPECT_TRUE(ReadPictureFile(dir / name).isNull()) << name;
    }
}

}  // namespace
}  // namespace kvx
