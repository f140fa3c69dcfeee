/*
 * Builds an OpenedPhoto from one PictureSource: the metadata is parsed once, the upright picture
 * is decoded with it, and the file record is made from the same source and metadata. open decodes
 * the full picture at once and wraps it in an already fulfilled shared future; openToShow does the
 * same for every kind but camera RAW, for which it develops a half-size picture to show and starts
 * the full development on a worker thread. picture() waits on that future, while shownPicture and
 * previewSizeCopy use the half-size development where it is enough.
 */
#include "document/opened_photo.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/picture_source.h"
#include "document/raw_reader.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Wraps a finished picture in a shared future, so picture() reads it the same way as a development
// still running.
std::shared_future<Picture> ready(Picture picture)
{
    std::promise<Picture> promise;
    promise.set_value(std::move(picture));
    return promise.get_future().share();
}

// The full development yields the cores to the preview's enhancement; LibRaw's
// worker threads, started from this one, inherit its niceness.
Picture developInBackground(const QByteArray& bytes)
{
    // On Linux gettid names this thread and setpriority with PRIO_PROCESS then lowers this thread
    // alone, not the whole program.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    QString reason;
    const QImage developed = developRawPicture(bytes, &reason);
    // A failed development yields a null Picture, which picture() then returns; its reason is
    // dropped.
    return developed.isNull() ? Picture() : Picture(developed);
}

} // namespace

std::optional<OpenedPhoto> OpenedPhoto::open(const QString& path, QString* reason)
{
    const std::optional<PictureSource> source = PictureSource::read(path, reason);
    return source ? open(*source, reason) : std::nullopt;
}

std::optional<OpenedPhoto> OpenedPhoto::open(const PictureSource& source, QString* reason)
{
    OpenedPhoto photo;
    // exiv2 parses the bytes here and nowhere else for this photo.
    photo.metadata_ = source.metadata();
    // The decoding uses the metadata's orientation and profile; a null picture ends the open with
    // the reason already set.
    Picture picture = source.uprightPicture(photo.metadata_, reason);
    if (picture.isNull())
        return std::nullopt;
    photo.pixelSize_ = picture.image().size();
    photo.picture_ = ready(std::move(picture));
    photo.file_ = PhotoFile::fromSource(source, photo.metadata_);
    photo.damageWarning_ = source.damageWarning();
    return photo;
}

std::optional<OpenedPhoto> OpenedPhoto::openToShow(const QString& path, QString* reason)
{
    const std::optional<PictureSource> source = PictureSource::read(path, reason);
    if (!source)
        return std::nullopt;
    if (source->kind() != PictureKind::Raw)
        return open(*source, reason);
    OpenedPhoto photo;
    photo.metadata_ = source->metadata();
    const std::optional<RawPictureHeader> header = readRawPictureHeader(source->bytes(), reason);
    if (!header)
        return std::nullopt;
    // The quick development finds broken data as well as the full one would.
    const QImage shown = developRawPicture(source->bytes(), reason, RawDevelopment::HalfSize);
    if (shown.isNull())
        return std::nullopt;
    // Orientations 5 to 8 store the picture on its side, so width and height swap: stored
    // 6000x4000 with orientation 6 gives 4000x6000.
    photo.pixelSize_ = header->orientation >= 5 ? header->storedSize.transposed() : header->storedSize;
    // The half-size pixels get the full upright size in points, so the window lays them out as
    // large as the full picture.
    photo.shownPicture_ = Picture(shown, QSizeF(photo.pixelSize_));
    // std::async keeps its own copy of the bytes, so the worker does not depend on source
    // outliving this call.
    photo.picture_ = std::async(std::launch::async, developInBackground, source->bytes()).share();
    photo.file_ = PhotoFile::fromSource(*source, photo.metadata_);
    return photo;
}

const Picture& OpenedPhoto::shownPicture() const
{
    // For a RAW whose full development is still running this returns the half-size one without
    // waiting.
    return shownPicture_.isNull() ? picture() : shownPicture_;
}

Picture OpenedPhoto::previewSizeCopy(QSizeF size) const
{
    // The shown development serves while it has pixels enough.
    const bool shownSuffices = !shownPicture_.isNull() && size.width() <= shownPicture_.pixelWidth()
                               && size.height() <= shownPicture_.pixelHeight();
    // Falling back to picture() waits for a RAW's full development; a 3000x2000 shown picture
    // serves 1500x1000 but not 3200x2100.
    return tonelift::scaledPicture(shownSuffices ? shownPicture_ : picture(), size);
}
