#include "document/photo_file.h"

#include "document/heif_reader.h"
#include "document/image_properties.h"
#include "document/raw_reader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtDebug>

#include <cmath>

namespace {

// EXIF orientations 5 to 8 store the picture on its side.
bool storedOnItsSide(const std::optional<QVariantMap>& properties)
{
    if (!properties)
        return false;
    const int orientation = properties->value(QStringLiteral("Orientation")).toInt();
    return orientation >= 5 && orientation <= 8;
}

} // namespace

PhotoFile PhotoFile::initWithFileUrl(const QString& path)
{
    return initWithFileUrl(path, ImageMetadata::readFromFile(path));
}

PhotoFile PhotoFile::initWithFileUrl(const QString& path, const ImageMetadata& metadata)
{
    PhotoFile file;
    const QFileInfo info(path);
    const bool readable = info.exists();
    file.fileSize_ = QString::number(readable ? quint64(info.size()) : 0);

    file.fileContainerFolderName_ = QFileInfo(info.absolutePath()).fileName();
    file.fileURL_ = path;
    file.filePath_ = path;
    file.fileExtension_ = info.suffix();
    file.fileName_ = info.fileName();

    if (readable) {
        // Not every file system records a birth time; the last change is the next best.
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        file.fileCreationDate_ = formatFileCreationDate(created);
    } else {
        qInfo("Not found");
    }

    file.metaInfoDict_ = readImageProperties(path, metadata);

    if (isHeifFile(path)) {
        // One picture, its size already as shown.
        if (file.metaInfoDict_) {
            file.width_ = file.metaInfoDict_->value(QStringLiteral("PixelWidth")).toLongLong();
            file.height_ = file.metaInfoDict_->value(QStringLiteral("PixelHeight")).toLongLong();
        }
        return file;
    }

    // The last image with a positive size decides, turned as it is shown.
    const bool swapSides = storedOnItsSide(file.metaInfoDict_);
    if (isRawPicturePath(path)) {
        // A RAW is one developed picture, whatever thumbnails its pages hold.
        if (file.metaInfoDict_) {
            QSize size(file.metaInfoDict_->value(QStringLiteral("PixelWidth")).toInt(),
                       file.metaInfoDict_->value(QStringLiteral("PixelHeight")).toInt());
            if (swapSides)
                size.transpose();
            file.width_ = size.width();
            file.height_ = size.height();
        }
        return file;
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const int images = qMax(1, reader.imageCount());
    for (int i = 0; i < images; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QSize size = reader.size();
        if (swapSides)
            size.transpose();
        if (size.width() > 0)
            file.width_ = size.width();
        if (size.height() > 0)
            file.height_ = size.height();
    }
    return file;
}

std::optional<QVariantMap> PhotoFile::exifDict(const QString& path)
{
    return readImageProperties(path);
}

QString formatFileCreationDate(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date, QStringLiteral("%1 %2").arg(QStringLiteral("MMM-dd-yyyy"), QStringLiteral("hh:mm:s AP")));
}

QString fileSizeText(uint64_t bytes)
{
    if (bytes >= 1000000)
        return QString::asprintf("%.2f MB", double(bytes) / 1000000.0);
    if (bytes >= 1000)
        return QString::asprintf("%.0f KB", double(bytes) / 1000.0);
    // Below a kilobyte: a file that is not empty shows at least 1 KB.
    return QString::asprintf("%.0f KB", std::ceil(double(bytes) / 1000.0));
}

QString imageInfoText(const PhotoFile& file)
{
    const QString dimensions = QString::asprintf("%lld x %lld", (long long)file.width(), (long long)file.height());
    const QString size = fileSizeText(file.fileSize().toULongLong());
    return QStringLiteral("%1  %2  |  %3 ").arg(file.fileName(), size, dimensions);
}
