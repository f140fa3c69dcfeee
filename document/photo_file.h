#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

#include "platform/picture.h"

class ImageMetadata;
class PictureSource;

// The record of one picture file: path and names, pixel size, size on disk,
// creation date and image properties.
class PhotoFile {
public:
    PhotoFile() = default;
    // Reads everything from the file at path; what cannot be read stays empty.
    static PhotoFile initWithFileUrl(const QString& path);
    // The same from a file already read and its metadata, so neither is read again.
    static PhotoFile initWithSource(const PictureSource& source, const ImageMetadata& metadata);

    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& value) { filePath_ = value; }
    const QString& fileURL() const { return fileURL_; }
    void setFileURL(const QString& value) { fileURL_ = value; }
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& value) { fileName_ = value; }
    const QString& fileExtension() const { return fileExtension_; }
    void setFileExtension(const QString& value) { fileExtension_ = value; }
    const QString& fileContainerFolderName() const { return fileContainerFolderName_; }
    void setFileContainerFolderName(const QString& value) { fileContainerFolderName_ = value; }
    // Pixel size as the picture is shown and saved: upright.
    int64_t width() const { return width_; }
    void setWidth(int64_t value) { width_ = value; }
    int64_t height() const { return height_; }
    void setHeight(int64_t value) { height_ = value; }
    // Size on disk in bytes, as decimal text.
    const QString& fileSize() const { return fileSize_; }
    void setFileSize(const QString& value) { fileSize_ = value; }
    // Empty when the file's dates could not be read.
    const QString& fileCreationDate() const { return fileCreationDate_; }
    void setFileCreationDate(const QString& value) { fileCreationDate_ = value; }
    const std::optional<QVariantMap>& metaInfoDict() const { return metaInfoDict_; }
    void setMetaInfoDict(const std::optional<QVariantMap>& value) { metaInfoDict_ = value; }
    // A slot for a thumbnail; nothing fills it.
    const Picture& thumbnailImg() const { return thumbnailImg_; }
    void setThumbnailImg(const Picture& value) { thumbnailImg_ = value; }

private:
    QString filePath_;
    QString fileURL_;
    QString fileName_;
    QString fileExtension_;
    QString fileContainerFolderName_;
    int64_t width_ = 0;
    int64_t height_ = 0;
    QString fileSize_;
    QString fileCreationDate_;
    std::optional<QVariantMap> metaInfoDict_;
    Picture thumbnailImg_;
};

// "MMM-dd-yyyy hh:mm:s a": month name, day, year, 12-hour clock, seconds
// without a leading zero, AM or PM.
QString formatFileCreationDate(const QDateTime& date, const QLocale& locale = QLocale());

// "1000 KB", "2.45 MB": decimal kilo and mega.
QString fileSizeText(uint64_t bytes);

// The information bar's text: name, size on disk, pixel size.
QString imageInfoText(const PhotoFile& file);
