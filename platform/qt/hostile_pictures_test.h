#pragma once
// Pictures for the tests of every road a picture is read from disk by: SVG
// pictures that name a pipe or a device (Qt's SVG decoder would open either),
// a watchdog on the pipe, and real pictures of the four formats the program
// reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/pipe_watchdog_test.h"

namespace kvx::testing {

// An SVG picture showing the file `named` across its whole face.
inline std::string SvgNaming(const std::filesystem::path& named) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"64\" height=\"64\"><image x=\"0\" y=\"0\" width=\"64\" height=\"64\" xlink:href=\"" +
           named.string() + "\"/></svg>\n";
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// In `folder`: "pipe", a named pipe, and SVG pictures "pipe.svg" and
// "zero.svg" naming it and /dev/zero.
inline void WriteHostilePictures(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ::mkfifo((folder / "pipe").c_str(), 0600);
    WriteFile(folder / "pipe.svg", SvgNaming(folder / "pipe"));
    WriteFile(folder / "zero.svg", SvgNaming("/dev/zero"));
}

// A 2×2 red GIF: Qt writes no GIF, and the theme pictures are GIFs.
inline std::string RedGif() {
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0,    // 2×2, a table of two colours
        0xFF, 0, 0, 0, 0, 0,                                      // red, black
        0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0,                          // the one image, whole
        // Four pixels of colour 0, the code table cleared before it grows.
        0x02, 0x03, 0x04, 0x08, 0x14, 0x00,
        0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 4×4 picture of `colour` in `format` ("BMP", "JPEG", "PNG"; "GIF" gives a
// 2×2 red one).
inline std::string PictureBytes(const char* format, QColor colour = Qt::red) {
    if (std::string(format) == "GIF") return RedGif();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes.toStdString();
}

}  // namespace kvx::testing
