#include "document/picture_loader.h"

#include "adjust/utils.h"
#include "document/image_properties.h"
#include "document/picture_damage.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <mutex>

namespace {

// Qt refuses pictures above 256 MB by default; a 100-megapixel photo needs 400 MB.
constexpr int kAllocationLimitMegabytes = 2048;

int exifOrientationOf(QImageIOHandler::Transformations transformation)
{
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

// Decoders give 32-bit BGRA words (opaque or premultiplied already); swapping
// the channels is all it takes, ten times faster than QImage's own conversion.
QImage inPictureFormat(const QImage& image)
{
    const bool bgraWords = image.format() == QImage::Format_RGB32
                           || image.format() == QImage::Format_ARGB32_Premultiplied;
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !bgraWords)
        return image.convertToFormat(Picture::kFormat);
    QImage converted(image.size(), Picture::kFormat);
    if (converted.isNull())
        return converted;
    const cv::Mat from(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    cv::Mat to(converted.height(), converted.width(), CV_8UC4, converted.bits(), size_t(converted.bytesPerLine()));
    cv::cvtColor(from, to, cv::COLOR_BGRA2RGBA);
    converted.setColorSpace(image.colorSpace());
    converted.setDotsPerMeterX(image.dotsPerMeterX());
    converted.setDotsPerMeterY(image.dotsPerMeterY());
    return converted;
}

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

} // namespace

void raisePictureAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMegabytes); });
}

Picture loadPictureUpright(const QString& path, QString* reason)
{
    return loadPictureUpright(path, ImageMetadata::readFromFile(path).orientation(), reason);
}

Picture loadPictureUpright(const QString& path, int orientation, QString* reason)
{
    raisePictureAllocationLimit();
    const QFileInfo info(path);
    if (!info.exists()) {
        setReason(reason, QStringLiteral("no such file"));
        return Picture();
    }
    if (!info.isFile()) {
        setReason(reason, QStringLiteral("not a file"));
        return Picture();
    }
    QImageReader reader(path);
    reader.setAutoTransform(false); // turned below, by the same value the metadata copy resets
    QImage image = reader.read();
    if (image.isNull()) {
        setReason(reason, reader.errorString());
        return Picture();
    }
    if (image.width() <= 0 || image.height() <= 0) {
        setReason(reason, QStringLiteral("the picture has no pixels"));
        return Picture();
    }
    if (orientation == 0)
        orientation = exifOrientationOf(reader.transformation());
    image = Utils::sharedUtils().RotateWithEXIF(image, orientation);
    Picture picture(inPictureFormat(image));
    if (picture.isNull()) {
        setReason(reason, QStringLiteral("not enough memory for the picture"));
        return Picture();
    }
    return picture;
}

Picture loadPictureUpright(const QString& path, QString* reason, QString* warning)
{
    Picture picture = loadPictureUpright(path, reason);
    if (warning)
        *warning = picture.isNull() ? QString() : pictureDamageWarning(path);
    return picture;
}

bool isReadablePictureExtension(const QString& extension)
{
    return QImageReader::supportedImageFormats().contains(extension.toLower().toLatin1());
}
