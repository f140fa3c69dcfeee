#pragma once

#include "document/image_properties.h"
#include "document/photo_file.h"
#include "platform/picture.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// One opened photo: its file record, its metadata and its picture turned
// upright, all from one reading of the file. What the window shows, the runs
// and the writer all take from here instead of opening the file again.
class OpenedPhoto {
public:
    // Nothing, and the reason in reason, when the file cannot be read as a picture.
    static std::optional<OpenedPhoto> open(const QString& path, QString* reason = nullptr);

    const PhotoFile& file() const { return file_; }
    const ImageMetadata& metadata() const { return metadata_; }
    // The picture as a person sees it.
    const Picture& picture() const { return picture_; }
    // The upright pixel size; saved files keep it.
    QSize pixelSize() const { return picture_.image().size(); }

    // The picture scaled to the size it is shown at: the preview's engine input.
    Picture previewSizeCopy(QSizeF size) const;

private:
    OpenedPhoto() = default;

    PhotoFile file_;
    ImageMetadata metadata_;
    Picture picture_;
};
