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

namespace kvx::testing {

// Opens the pipe's other end whenever someone has opened it (or waits in
// open()) to read: such a reader is set free, so a regression fails instead of
// hanging the test, and the watchdog tells that the pipe was opened.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::filesystem::path pipe) : pipe_(std::move(pipe)), thread_([this] { Watch(); }) {}
    ~PipeWatchdog() {
        stop_ = true;
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool Opened() const { return opened_; }

private:
    void Watch() {
        while (!stop_) {
            // Succeeds only while a reader holds the pipe or waits for a writer.
            const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::filesystem::path pipe_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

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
