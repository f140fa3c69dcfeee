#include "adjust/utils.h"

#include "document/picture_writer.h"

#include <QFile>
#include <QTransform>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

Utils& Utils::sharedUtils()
{
    // A function-local static is created exactly once, even under concurrent first use.
    static Utils instance;
    return instance;
}

// --- Pictures and bitmaps ------------------------------------------------

QImage Utils::getCgiImageRef(const Picture& picture) const
{
    return picture.image();
}

std::unique_ptr<unsigned char[]> Utils::NSImageToCharByteArray(const Picture& picture) const
{
    const QImage bitmap = getCgiImageRef(picture);
    if (bitmap.isNull())
        return nullptr;
    const size_t rowBytes = size_t(bitmap.width()) * 4;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[rowBytes * size_t(bitmap.height())]);
    if (!bytes)
        return nullptr;
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(bytes.get() + rowBytes * size_t(y), bitmap.constScanLine(y), rowBytes);
    return bytes;
}

Picture Utils::getTransparentImageFromImage(const Picture& picture, double factor) const
{
    if (picture.isNull() || picture.size().width() <= 0 || picture.size().height() <= 0)
        return picture;
    // Premultiplied pixels: drawing at an opacity scales all four samples alike.
    const double opacity = std::clamp(factor, 0.0, 1.0);
    QImage faded(picture.image().size(), Picture::kFormat);
    if (faded.isNull())
        return Picture();
    const QImage& source = picture.image();
    for (int y = 0; y < source.height(); ++y) {
        const uchar* src = source.constScanLine(y);
        uchar* dst = faded.scanLine(y);
        for (int i = 0; i < source.width() * 4; ++i)
            dst[i] = uchar(std::lround(src[i] * opacity));
    }
    return Picture(faded, picture.size());
}

Picture Utils::scaleImage(const Picture& picture, QSizeF newSize) const
{
    if (picture.isNull())
        return Picture();
    // Exact comparison: QSizeF's own operator== is fuzzy.
    if (picture.size().width() == newSize.width() && picture.size().height() == newSize.height())
        return picture;
    if (!(newSize.width() >= 1 && newSize.height() >= 1) || newSize.width() > INT_MAX
        || newSize.height() > INT_MAX)
        return Picture();
    // Whole pixels, truncated; the picture keeps the exact size asked for.
    const int width = int(newSize.width());
    const int height = int(newSize.height());
    const QImage& source = picture.image();
    if (source.width() == width && source.height() == height)
        return Picture(source, newSize);
    const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return Picture();
    return Picture(scaled, newSize);
}

// --- Orientation ---------------------------------------------------------

namespace {

// How each EXIF orientation value is undone. Drawn through a y-up context,
// the turn is counter-clockwise and the mirror is concatenated after it, so
// it acts on the stored pixels first; in our y-down rows that is: mirror,
// then a clockwise quarter turn. Read the other way round, 5 and 7 would swap.
struct ExifTurn {
    bool mirrorLeftRight;
    bool mirrorTopBottom;
    bool quarterTurn;
};

constexpr ExifTurn kExifTurns[] = {
    /* 2 */ {true, false, false},
    /* 3 */ {true, true, false},
    /* 4 */ {false, true, false},
    /* 5 */ {false, true, true},
    /* 6 */ {false, false, true},
    /* 7 */ {true, false, true},
    /* 8 */ {true, true, true},
};

} // namespace

QImage Utils::RotateWithEXIF(const QImage& bitmap, int orientation) const
{
    if (bitmap.isNull() || orientation < 2 || orientation > 8)
        return bitmap;
    const ExifTurn& turn = kExifTurns[orientation - 2];
    QImage turned = bitmap;
    if (turn.mirrorLeftRight || turn.mirrorTopBottom)
        turned = turned.mirrored(turn.mirrorLeftRight, turn.mirrorTopBottom);
    if (turn.quarterTurn)
        turned = turned.transformed(QTransform().rotate(90)); // exact pixel move, no interpolation
    return turned;
}

// --- Files ---------------------------------------------------------------

void Utils::deleteFileAtPath(const QString& path) const
{
    QFile::remove(path);
}

void Utils::saveImageInSelectedFormat(int index, const QString& path, const QImage& bitmap) const
{
    const ImageFormat* format = imageFormatAtIndex(index);
    if (!format)
        return;
    // Only the engine's input files are written as PNG by index: encoded for speed.
    SaveOptions options;
    options.scratch = format->fileType == ImageFileType::Png;
    ::saveImageInSelectedFormat(*format, path, bitmap, options);
}

// --- Points --------------------------------------------------------------

QPointF Utils::convertedPointToFrameBase(QPointF point, QSizeF containerSize) const
{
    return QPointF(point.x() * containerSize.width(), point.y() * containerSize.height());
}

QPointF Utils::convertedPointToPercentBase(QPointF point, QSizeF containerSize) const
{
    // An empty container has no positions to express; keep the point finite.
    const double x = containerSize.width() != 0 ? point.x() / containerSize.width() : 0;
    const double y = containerSize.height() != 0 ? point.y() / containerSize.height() : 0;
    return QPointF(x, y);
}
