#pragma once
// The one way a picture is read from disk or decoded from bytes. Qt left to
// itself picks a decoder by the bytes, and its SVG decoder opens whatever file
// a picture names inside it, a pipe (the open waits for ever) or a device
// (read without end) included. The program's pictures are raster pictures of
// four formats, so only those are decoded, each by its own decoder chosen
// here from the file's signature: BMP (bground.bmp, bground1.bmp), GIF (the
// theme pictures in images/), and JPEG and PNG, which pages shown beside a
// document hold as well.
#include <filesystem>

#include <QByteArray>
#include <QImage>

namespace kvx {

// No picture of the program comes near these; a file past them is refused
// before anything is unpacked (a small file may unpack into a huge picture),
// and a decoder still busy after the time bound is stopped and its picture
// refused.
inline constexpr qint64 kPictureByteBound = 8 * 1024 * 1024;
inline constexpr int kPictureSideBound = 4096;
inline constexpr qint64 kPictureDecodeMs = 2000;

// The picture `bytes` hold, or a null picture when they are not a BMP, GIF,
// JPEG or PNG picture within the bounds of bytes, sides and time.
QImage DecodePicture(const QByteArray& bytes);

// The picture in `file`: a regular file only (a pipe or a device under the name
// is not even opened), read no further than the byte bound and decoded as
// DecodePicture does. A null picture for a missing or refused file alike:
// callers treat a refused picture as a missing one.
QImage ReadPictureFile(const std::filesystem::path& file);

}  // namespace kvx
