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

// The names, size on disk and date of the file at path, with the properties
// and record size its reader found (none for a file that cannot be read).
PhotoFile recordOf(const QString& path, const std::optional<QVariantMap>& properties, QSize upright)
{
    PhotoFile file;
    const QFileInfo info(path);
    const bool readable = info.exists();
    file.setFileSize(QString::number(readable ? quint64(info.size()) : 0));
    file.setFileContainerFolderName(QFileInfo(info.absolutePath()).fileName());
    file.setFileURL(path);
    file.setFilePath(path);
    file.setFileExtension(info.suffix());
    file.setFileName(info.fileName());
    if (readable) {
        // Not every file system records a birth time; the last change is the next best.
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        file.setFileCreationDate(formatFileCreationDate(created));
    } else {
        qInfo("Not found");
    }
    file.setMetaInfoDict(properties);
    file.setWidth(upright.width());
    file.setHeight(upright.height());
    return file;
}

} // namespace

PhotoFile PhotoFile::initWithFileUrl(const QString& path)
{
    const std::optional<PictureSource> source = PictureSource::read(path);
    return source ? initWithSource(*source, source->metadata()) : recordOf(path, std::nullopt, QSize(0, 0));
}

PhotoFile PhotoFile::initWithSource(const PictureSource& source, const ImageMetadata& metadata)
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
