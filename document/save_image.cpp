#include "document/save_image.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/image_properties.h"
#include "document/opened_photo.h"
#include "document/photo_file.h"

#include <QCoreApplication>

namespace {

SaveResult saveAtSize(const QString& path, const Picture& picture, QSizeF target, const ImageMetadata& metadata,
                      const ImageFormat& format, float quality)
{
    if (picture.isNull()) {
        SaveResult result;
        result.error = QCoreApplication::translate("PictureWriter", "there is no picture to save");
        return result;
    }
    if (target.width() <= 0 || target.height() <= 0)
        target = picture.size();
    const Picture sized = tonelift::scaledPicture(picture, target);
    // Pictures are turned upright when loaded, so no further turn here: the
    // copied metadata says Orientation 1.
    SaveOptions options;
    options.quality = quality;
    options.metadata = &metadata;
    return saveImageInSelectedFormat(format, path, sized.image(), options);
}

} // namespace

SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, float quality)
{
    return saveAtSize(path, picture, QSizeF(source.pixelSize()), source.metadata(), format, quality);
}

SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const PhotoFile& source,
                                            const ImageMetadata& metadata, const ImageFormat& format, float quality)
{
    return saveAtSize(path, picture, QSizeF(source.width(), source.height()), metadata, format, quality);
}
