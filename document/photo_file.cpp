#include "document/photo_file.h"

#include "document/image_properties.h"
#include "document/picture_source.h"

#include <QFileInfo>
#include <QtDebug>

#include <cmath>

namespace {

// EXIF orientations 5 to 8 store the picture on its side.
bool storedOnItsSide(const QVariantMap& properties)
{
    const int orientation = properties.value(QStringLiteral("Orientation")).toInt();
    return orientation >= 5 && orientation <= 8;
}

} // namespace

PhotoFile PhotoFile::read(const QString& path)
{
    const std::optional<PictureSource> source = PictureSource::read(path);
    return source ? fromSource(*source, source->metadata()) : recordOf(path, std::nullopt, QSize(0, 0));
}

PhotoFile PhotoFile::fromSource(const PictureSource& source, const ImageMetadata& metadata)
{
    const std::optional<PictureHeader> header = source.header();
    if (!header)
        return recordOf(source.path(), std::nullopt, QSize(0, 0));
    const QVariantMap properties = imageProperties(*header, metadata);
    // Pixel size as shown: turned by the orientation unless the decoder
    // hands the picture over upright already.
    QSize upright = header->recordSize;
    if (!header->shownUpright && storedOnItsSide(properties))
        upright.transpose();
    return recordOf(source.path(), properties, upright);
}

// The name and size on disk of the file at path, with the properties and
// record size its reader found (none for a file that cannot be read).
PhotoFile PhotoFile::recordOf(const QString& path, const std::optional<QVariantMap>& properties, QSize upright)
{
    PhotoFile file;
    const QFileInfo info(path);
    const bool exists = info.exists();
    if (!exists)
        qInfo("Not found");
    file.fileSize_ = QString::number(exists ? quint64(info.size()) : 0);
    file.filePath_ = path;
    file.fileName_ = info.fileName();
    file.properties_ = properties;
    file.width_ = upright.width();
    file.height_ = upright.height();
    return file;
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
