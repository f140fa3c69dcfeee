#include "document/save_image.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/image_properties.h"
#include "document/opened_photo.h"
#include "document/photo_file.h"

namespace {

SaveResult saveAtSize(const QString& path, const Picture& picture, QSizeF target, const ImageMetadata& metadata,
                      const ImageFormat& format, const SaveChoices& choices)
{
    if (picture.isNull()) {
        SaveResult result;
        result.error = QStringLiteral("there is no picture to save");
        return result;
    }
    if (target.width() <= 0 || target.height() <= 0)
        target = picture.size();
    const Picture sized = tonelift::scaledPicture(picture, target);
    // Pictures are turned upright when loaded, so no further turn here: the
    // copied metadata says Orientation 1.
    SaveOptions options;
    options.quality = choices.quality;
    options.lossless = choices.lossless;
    options.metadata = &metadata;
    if (choices.size.keepsFullSize() || sized.isNull())
        return saveImageInSelectedFormat(format, path, sized.image(), options);
    const QImage smaller = downscaledForExport(sized.image(), exportPixelSize(sized.image().size(), choices.size));
    if (smaller.isNull()) {
        SaveResult result;
        result.error = QStringLiteral("not enough memory to scale the picture");
        return result;
    }
    return saveImageInSelectedFormat(format, path, smaller, options);
}

} // namespace

SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, float quality)
{
    SaveChoices choices;
    choices.quality = quality;
    return saveAtSize(path, picture, QSizeF(source.pixelSize()), source.metadata(), format, choices);
}

SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, const SaveChoices& choices)
{
    return saveAtSize(path, picture, QSizeF(source.pixelSize()), source.metadata(), format, choices);
}

SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const PhotoFile& source,
                                            const ImageMetadata& metadata, const ImageFormat& format, float quality)
{
    SaveChoices choices;
    choices.quality = quality;
    return saveAtSize(path, picture, QSizeF(source.width(), source.height()), metadata, format, choices);
}
