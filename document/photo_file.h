#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

class ImageMetadata;
class PictureSource;

// The record of one picture file: path and name, pixel size, size on disk
// and image properties.
class PhotoFile {
public:
    PhotoFile() = default;
    // Reads everything from the file at path; what cannot be read stays empty.
    static PhotoFile read(const QString& path);
    // The same from a file already read and its metadata, so neither is read again.
    static PhotoFile fromSource(const PictureSource& source, const ImageMetadata& metadata);

    const QString& filePath() const { return filePath_; }
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& value) { fileName_ = value; }
    // Pixel size as the picture is shown and saved: upright.
    int64_t width() const { return width_; }
    void setWidth(int64_t value) { width_ = value; }
    int64_t height() const { return height_; }
    void setHeight(int64_t value) { height_ = value; }
    // Size on disk in bytes, as decimal text.
    const QString& fileSize() const { return fileSize_; }
    void setFileSize(const QString& value) { fileSize_ = value; }
    // The image properties (see imageProperties); nothing when the file is no
    // picture its reader takes.
    const std::optional<QVariantMap>& properties() const { return properties_; }

private:
    static PhotoFile recordOf(const QString& path, const std::optional<QVariantMap>& properties, QSize upright);

    QString filePath_;
    QString fileName_;
    int64_t width_ = 0;
    int64_t height_ = 0;
    QString fileSize_;
    std::optional<QVariantMap> properties_;
};

// "1000 KB", "2.45 MB": decimal kilo and mega.
QString fileSizeText(uint64_t bytes);

// The information bar's text: name, size on disk, pixel size.
QString imageInfoText(const PhotoFile& file);
