#include "document/opened_photo.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/picture_loader.h"
#include "document/raw_reader.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::shared_future<Picture> ready(Picture picture)
{
    std::promise<Picture> promise;
    promise.set_value(std::move(picture));
    return promise.get_future().share();
}

// The full development yields the cores to the preview's enhancement; LibRaw's
// worker threads, started from this one, inherit its niceness.
Picture developInBackground(const QString& path)
{
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    QString reason;
    const QImage developed = developRawPicture(path, &reason);
    return developed.isNull() ? Picture() : Picture(developed);
}

} // namespace

std::optional<OpenedPhoto> OpenedPhoto::open(const QString& path, QString* reason)
{
    OpenedPhoto photo;
    // exiv2 parses the file here and nowhere else for this photo.
    photo.metadata_ = ImageMetadata::readFromFile(path);
    Picture picture = loadPictureUpright(path, photo.metadata_, reason);
    if (picture.isNull())
        return std::nullopt;
    photo.pixelSize_ = picture.image().size();
    photo.picture_ = ready(std::move(picture));
    photo.file_ = PhotoFile::initWithFileUrl(path, photo.metadata_);
    return photo;
}

std::optional<OpenedPhoto> OpenedPhoto::openToShow(const QString& path, QString* reason)
{
    if (!isRawPicturePath(path))
        return open(path, reason);
    OpenedPhoto photo;
    photo.metadata_ = ImageMetadata::readFromFile(path);
    const std::optional<RawPictureHeader> header = readRawPictureHeader(path, reason);
    if (!header)
        return std::nullopt;
    // The quick development finds broken data as well as the full one would.
    const QImage shown = developRawPicture(path, reason, RawDevelopment::HalfSize);
    if (shown.isNull())
        return std::nullopt;
    photo.pixelSize_ = header->orientation >= 5 ? header->storedSize.transposed() : header->storedSize;
    photo.shownPicture_ = Picture(shown, QSizeF(photo.pixelSize_));
    photo.picture_ = std::async(std::launch::async, developInBackground, path).share();
    photo.file_ = PhotoFile::initWithFileUrl(path, photo.metadata_);
    return photo;
}

const Picture& OpenedPhoto::shownPicture() const
{
    return shownPicture_.isNull() ? picture() : shownPicture_;
}

Picture OpenedPhoto::previewSizeCopy(QSizeF size) const
{
    // The shown development serves while it has pixels enough.
    const bool shownSuffices = !shownPicture_.isNull() && size.width() <= shownPicture_.pixelWidth()
                               && size.height() <= shownPicture_.pixelHeight();
    return tonelift::scaledPicture(shownSuffices ? shownPicture_ : picture(), size);
}
