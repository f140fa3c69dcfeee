#include "document/picture_source.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/colour_matching.h"
#include "document/heif_reader.h"
#include "document/image_properties.h"
#include "document/picture_damage.h"
#include "document/picture_loader.h"
#include "document/raw_reader.h"
#include "document/reason.h"
#include "engine/pixel_limit.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <new>
#include <utility>

namespace {

// Cheap enough for every open, yet every block of a JPEG still passes the decoder.
constexpr int kProbeSide = 64;

// --- Qt's readers ------------------------------------------------------------

// Reads the bytes as Qt would read the file: the name's extension picks the
// reader first, the content when that one cannot read it.
struct QtReader {
    explicit QtReader(const PictureSource& source)
    {
        buffer.setData(source.bytes());
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(QFileInfo(source.path()).suffix().toLower().toLatin1());
    }
    QBuffer buffer;
    QImageReader reader;
};

// Taken as a number: Qt's JPEG reader can report a format outside the enum
// for a file whose header it could not read (found by fuzz_picture_loader).
bool isGreyFormat(int format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    default:
        return false;
    }
}

std::optional<PictureHeader> qtHeader(const PictureSource& source)
{
    QtReader first(source);
    first.reader.setAutoTransform(false);
    if (!first.reader.canRead())
        return std::nullopt;
    PictureHeader header;
    header.size = first.reader.size();
    header.grey = isGreyFormat(int(first.reader.imageFormat()));
    // The last picture with a positive size decides the record's, read by a
    // reader of its own so the first picture's header is read as it stands.
    QtReader pages(source);
    pages.reader.setAutoTransform(false);
    const int count = qMax(1, pages.reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !pages.reader.jumpToNextImage())
            break;
        const QSize size = pages.reader.size();
        if (size.width() > 0)
            header.recordSize.setWidth(size.width());
        if (size.height() > 0)
            header.recordSize.setHeight(size.height());
    }
    header.recordSize = header.recordSize.expandedTo(QSize(0, 0));
    return header;
}

// Why a picture of this size is not decoded at all: a few kilobytes of file
// can claim gigabytes of pixels. Empty when the size is within the limit.
QString sizeProblem(QSize size)
{
    if (!size.isValid() || qint64(size.width()) * size.height() <= tonelift::maxPixels())
        return QString();
    return QCoreApplication::translate("PictureReasons", "the picture has %1 x %2 pixels, more than the %3 this program opens")
        .arg(size.width())
        .arg(size.height())
        .arg(tonelift::maxPixels());
}

// A JPEG decoder fills the part its data did not reach with mid-grey. A file
// whose data ends within this share of the picture's rows is refused as
// damaged: there is next to nothing of the photo to show.
constexpr double kLeastDecodedShare = 0.05;

// The share of the rows, from the top, that are not all the decoder's grey.
double decodedShare(const QImage& image)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (!grey && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        return 1.0;
    int row = image.height() - 1;
    for (; row >= 0; --row) {
        const uchar* line = image.constScanLine(row);
        bool allGrey = true;
        for (int x = 0; allGrey && x < image.width(); ++x)
            allGrey = grey ? line[x] == 0x80
                           : (reinterpret_cast<const QRgb*>(line)[x] & 0xFFFFFF) == 0x808080;
        if (!allGrey)
            break;
    }
    return image.height() > 0 ? double(row + 1) / image.height() : 1.0;
}

// Why a decoded picture is not to be shown at all; empty when it is.
QString damageProblem(const PictureSource& source, const QImage& decoded)
{
    if (!jpegDataEndsEarly(source.bytes()))
        return QString();
    const double share = decodedShare(decoded);
    if (share >= kLeastDecodedShare)
        return QString();
    return QCoreApplication::translate("PictureReasons", "the file is damaged: its picture data ends in the first %1% of the picture")
        .arg(qMax(1, qRound(share * 100 + 0.5)));
}

bool qtPictureDecodes(const PictureSource& source)
{
    raisePictureAllocationLimit();
    QtReader qt(source);
    const QSize size = qt.reader.size();
    if (size.isValid() && size.isEmpty())
        return false;
    if (!sizeProblem(size).isEmpty())
        return false;
    // The header alone says nothing of the data: decode, at a small size where
    // the format allows it (JPEG scales while decoding).
    if (size.isValid())
        qt.reader.setScaledSize(size.scaled(kProbeSide, kProbeSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage probe = qt.reader.read();
    return !probe.isNull() && probe.width() > 0 && probe.height() > 0 && damageProblem(source, probe).isEmpty();
}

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

// The last steps of every loader: sRGB, the picture's pixel format.
Picture finishedPicture(const QImage& decoded, const QByteArray& iccProfile, QString* reason)
{
    Picture picture(inPictureFormat(matchedToSrgb(decoded, iccProfile)));
    if (picture.isNull())
        setReason(reason, QCoreApplication::translate("PictureReasons", "not enough memory for the picture"));
    return picture;
}

// The decoder's own reason, with what the codec library printed.
QString withCodecText(const QString& reason, const QString& codecText)
{
    return codecText.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, codecText);
}

Picture qtPictureUpright(const PictureSource& source, const ImageMetadata& metadata, QString* reason)
{
    raisePictureAllocationLimit();
    QtReader qt(source);
    qt.reader.setAutoTransform(false); // turned below, by the same value the metadata copy resets
    const QString tooLarge = sizeProblem(qt.reader.size());
    if (!tooLarge.isEmpty()) {
        setReason(reason, tooLarge);
        return Picture();
    }
    CodecMessages codecMessages;
    QImage image = qt.reader.read();
    const QString codecText = codecMessages.text();
    if (image.isNull()) {
        setReason(reason, withCodecText(qt.reader.errorString(), codecText));
        return Picture();
    }
    if (image.width() <= 0 || image.height() <= 0) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "the picture has no pixels"));
        return Picture();
    }
    const QString damage = damageProblem(source, image);
    if (!damage.isEmpty()) {
        setReason(reason, damage);
        return Picture();
    }
    int orientation = metadata.orientation();
    if (orientation == 0)
        orientation = exifOrientationOf(qt.reader.transformation());
    image = tonelift::orientedImage(image, orientation);
    return finishedPicture(image, metadata.sourceIccProfile(), reason);
}

// --- HEIC/HEIF ----------------------------------------------------------------

// Already upright from the decoder, so the Exif orientation is not applied again.
Picture heifPictureUpright(const PictureSource& source, QString* reason)
{
    raisePictureAllocationLimit();
    HeifPicture heif = readHeifPicture(source.bytes(), HeifParts::Pixels, reason);
    if (heif.image.isNull())
        return Picture();
    QImage image = matchedToSrgb(std::exchange(heif.image, QImage()), heif.iccProfile);
    // Opaque: straight and premultiplied are the same bytes, so no pass over
    // the picture is needed to make it one.
    if (image.format() == QImage::Format_RGBX8888)
        image.reinterpretAsFormat(Picture::kFormat);
    return finishedPicture(image, QByteArray(), reason);
}

// --- Camera RAW ------------------------------------------------------------

// LibRaw develops the file and turns it upright by the camera's orientation,
// so the EXIF orientation is not applied a second time.
Picture rawPictureUpright(const PictureSource& source, QString* reason)
{
    CodecMessages codecMessages;
    QString rawReason;
    const QImage developed = developRawPicture(source.bytes(), &rawReason);
    const QString codecText = codecMessages.text();
    if (developed.isNull()) {
        setReason(reason, withCodecText(rawReason, codecText));
        return Picture();
    }
    Picture picture(developed);
    if (picture.isNull())
        setReason(reason, QCoreApplication::translate("PictureReasons", "not enough memory for the picture"));
    return picture;
}

} // namespace

PictureSource::PictureSource(const QString& path, const QByteArray& bytes)
    : path_(path), bytes_(bytes)
{
    // RAW by its name, as LibRaw cannot tell a RAW from other TIFFs by
    // content; HEIF by content, whatever its name says.
    if (isRawPicturePath(path))
        kind_ = PictureKind::Raw;
    else if (isHeifData(bytes))
        kind_ = PictureKind::Heif;
}

std::optional<PictureSource> PictureSource::read(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "no such file"));
        return std::nullopt;
    }
    if (!info.isFile()) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "not a file"));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "not enough memory for the file"));
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        setReason(reason, file.errorString());
        return std::nullopt;
    }
    return PictureSource(path, bytes);
}

PictureSource PictureSource::fromBytes(const QString& path, const QByteArray& bytes)
{
    return PictureSource(path, bytes);
}

ImageMetadata PictureSource::metadata(QString* error) const
{
    return kind_ == PictureKind::Heif ? ImageMetadata::readFromHeif(bytes_, error)
                                      : ImageMetadata::readFromBytes(bytes_, error);
}

std::optional<PictureHeader> PictureSource::header() const
{
    switch (kind_) {
    case PictureKind::Raw: {
        // Qt's reader would take a RAW's first TIFF page, often a thumbnail.
        const std::optional<RawPictureHeader> raw = readRawPictureHeader(bytes_);
        if (!raw)
            return std::nullopt;
        PictureHeader header;
        header.size = header.recordSize = raw->storedSize;
        // The developer turns the picture by what the camera says, which for
        // some makers lives outside the Exif block.
        header.decoderOrientation = raw->orientation;
        return header;
    }
    case PictureKind::Heif: {
        const QSize size = readHeifPicture(bytes_, HeifParts::Header).size;
        if (size.isEmpty())
            return std::nullopt;
        PictureHeader header;
        header.size = header.recordSize = size;
        header.shownUpright = true;
        return header;
    }
    case PictureKind::QtReadable:
        break;
    }
    return qtHeader(*this);
}

Picture PictureSource::uprightPicture(const ImageMetadata& metadata, QString* reason) const
{
    switch (kind_) {
    case PictureKind::Raw:
        return rawPictureUpright(*this, reason);
    case PictureKind::Heif:
        return heifPictureUpright(*this, reason);
    case PictureKind::QtReadable:
        break;
    }
    return qtPictureUpright(*this, metadata, reason);
}

bool PictureSource::decodes() const
{
    // Developing a RAW takes a while, and HEIF has no small decode to be had:
    // their headers are probed here and the load itself reports broken data.
    if (kind_ != PictureKind::QtReadable)
        return header().has_value();
    return qtPictureDecodes(*this);
}

QString PictureSource::damageWarning() const
{
    return pictureDamageWarning(path_, bytes_);
}
