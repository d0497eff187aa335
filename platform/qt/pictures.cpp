#include "platform/qt/pictures.h"

#include <string>

#include <QBuffer>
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

}  // namespace

QImage DecodePicture(const QByteArray& bytes) {
    const char* format = FormatOf(bytes);
    if (!format || bytes.size() > kPictureByteBound) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Otherwise a decoder that fails (or is not installed) hands the bytes on
    // to whichever decoder claims them.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kPicturePixelBound) return {};
    return reader.read();
}

QImage ReadPictureFile(const std::filesystem::path& file) {
    std::string bytes;
    if (ReadSmallFile(file, static_cast<size_t>(kPictureByteBound), bytes) != SmallFileRead::Ok) return {};
    return DecodePicture(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace kvx
