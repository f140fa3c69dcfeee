#pragma once

#include "document/image_properties.h"
#include "document/photo_file.h"
#include "platform/picture.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <future>
#include <optional>

// One opened photo: its file record, its metadata and its picture turned
// upright, all from one reading of the file (see PictureSource). What the window shows, the runs
// and the writer all take from here instead of opening the file again.
class PictureSource;

class OpenedPhoto {
public:
    // Nothing, and the reason in reason, when the file cannot be read as a picture.
    static std::optional<OpenedPhoto> open(const QString& path, QString* reason = nullptr);
    // The same for the window, which needs something to show quickly: a camera
    // RAW opens with a half-size development to show while the full one, which
    // picture() gives, is developed on a worker thread.
    static std::optional<OpenedPhoto> openToShow(const QString& path, QString* reason = nullptr);
    // The same as open for a file already read.
    static std::optional<OpenedPhoto> open(const PictureSource& source, QString* reason = nullptr);

    const PhotoFile& file() const { return file_; }
    const ImageMetadata& metadata() const { return metadata_; }
    // The picture as a person sees it, at its full size (waits for a
    // development still under way; null if that one failed).
    const Picture& picture() const { return picture_.get(); }
    // What the window shows: the picture, or a smaller development of it
    // whose size in points is the picture's size.
    const Picture& shownPicture() const;
    // The upright pixel size; saved files keep it.
    QSize pixelSize() const { return pixelSize_; }
    // Why the picture, though it opened, is not whole (see
    // pictureDamageWarning); empty for a sound file.
    const QString& damageWarning() const { return damageWarning_; }

    // The picture scaled to the size it is shown at: the preview's engine input.
    Picture previewSizeCopy(QSizeF size) const;

private:
    OpenedPhoto() = default;

    PhotoFile file_;
    ImageMetadata metadata_;
    std::shared_future<Picture> picture_;
    Picture shownPicture_;  // null: the picture itself is shown
    QSize pixelSize_;
    QString damageWarning_;
};
