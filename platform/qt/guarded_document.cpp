#include "platform/qt/guarded_document.h"

#include <filesystem>
#include <optional>
#include <string>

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

QVariant GuardedDocument::loadResource(int type, const QUrl& name) {
    QVariant found = LoadGuardedResource(type, name, baseUrl());
    // Kept, so that a picture is read once and not at every repaint.
    if (found.isValid()) addResource(type, name, found);
    return found;
}

}  // namespace kvx
