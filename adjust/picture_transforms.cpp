#include "adjust/picture_transforms.h"

#include <QTransform>

#include <climits>

namespace tonelift {

Picture scaledPicture(const Picture& picture, QSizeF size)
{
    if (picture.isNull())
        return Picture();
    // Exact comparison: QSizeF's own operator== is fuzzy.
    if (picture.size().width() == size.width() && picture.size().height() == size.height())
        return picture;
    if (!(size.width() >= 1 && size.height() >= 1) || size.width() > INT_MAX || size.height() > INT_MAX)
        return Picture();
    // Whole pixels, truncated; the picture keeps the exact size asked for.
    const int width = int(size.width());
    const int height = int(size.height());
    const QImage& source = picture.image();
    if (source.width() == width && source.height() == height)
        return Picture(source, size);
    const QImage scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return Picture();
    return Picture(scaled, size);
}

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

QImage orientedImage(const QImage& bitmap, int exifOrientation)
{
    if (bitmap.isNull() || exifOrientation < 2 || exifOrientation > 8)
        return bitmap;
    const ExifTurn& turn = kExifTurns[exifOrientation - 2];
    QImage turned = bitmap;
    if (turn.mirrorLeftRight || turn.mirrorTopBottom)
        turned = turned.mirrored(turn.mirrorLeftRight, turn.mirrorTopBottom);
    if (turn.quarterTurn)
        turned = turned.transformed(QTransform().rotate(90)); // exact pixel move, no interpolation
    return turned;
}

} // namespace tonelift
