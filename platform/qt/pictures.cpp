#include "platform/qt/pictures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <QElapsedTimer>
#include <QIODevice>
#include <QImageReader>

#include "platform/files.h"

namespace kvx {

namespace {

// The decoder for the signature `bytes` start with; nothing for any other
// content, SVG above all.
const char* FormatOf(const QByteArray& bytes) {
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    return nullptr;
}

// A picture's bytes as a device that runs dry once decoding has taken longer
// than any picture within the bounds needs: a few kilobytes can keep a
// decoder busy for minutes (a JPEG repeating one scan thousands of times, a
// GIF whose codes unpack far past its frame, a PNG whose data goes on past
// its rows). Not a QBuffer: the JPEG decoder takes a QBuffer's bytes all at
// once and never asks again.
class DeadlineDevice : public QIODevice {
public:
    explicit DeadlineDevice(const QByteArray& bytes) : bytes_(bytes) {
        clock_.start();
        // Unbuffered, so that the decoder asks for each of its small reads.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool Expired() const { return expired_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (clock_.hasExpired(kPictureDecodeMs)) {
            expired_ = true;
            return -1;
        }
        const qint64 n = std::min(max, bytes_.size() - pos());
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    QElapsedTimer clock_;
    bool expired_ = false;
};

}  // namespace

QImage DecodePicture(const QByteArray& bytes) {
    const char* format = FormatOf(bytes);
    if (!format || bytes.size() > kPictureByteBound) return {};
    DeadlineDevice device(bytes);
    QImageReader reader(&device, format);
    // Otherwise a decoder that fails (or is not installed) hands the bytes on
    // to whichever decoder claims them.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // Told by the header, before anything is unpacked.
    if (!size.isValid() || size.width() > kPictureSideBound || size.height() > kPictureSideBound) return {};
    QImage image = reader.read();
    // Cut short, the decoder may still hand over what it had.
    if (device.Expired()) return {};
    return image;
}

QImage ReadPictureFile(const std::filesystem::path& file) {
    std::string bytes;
    if (ReadSmallFile(file, static_cast<size_t>(kPictureByteBound), bytes) != SmallFileRead::Ok) return {};
    return DecodePicture(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace kvx
