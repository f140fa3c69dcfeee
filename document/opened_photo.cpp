#include "document/opened_photo.h"

#include "adjust/utils.h"
#include "document/picture_loader.h"

std::optional<OpenedPhoto> OpenedPhoto::open(const QString& path, QString* reason)
{
    OpenedPhoto photo;
    // exiv2 parses the file here and nowhere else for this photo.
    photo.metadata_ = ImageMetadata::readFromFile(path);
    photo.picture_ = loadPictureUpright(path, photo.metadata_, reason);
    if (photo.picture_.isNull())
        return std::nullopt;
    photo.file_ = PhotoFile::initWithFileUrl(path, photo.metadata_);
    return photo;
}

Picture OpenedPhoto::previewSizeCopy(QSizeF size) const
{
    return Utils::sharedUtils().scaleImage(picture_, size);
}
