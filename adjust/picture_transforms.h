#pragma once

// Geometry on pictures: bringing one to a size, and turning a decoded bitmap
// upright by its EXIF orientation.

#include "platform/picture.h"

#include <QImage>
#include <QSizeF>

namespace tonelift {

// Exactly the requested size (whole pixels, truncated; the size in points is
// the one asked for); the picture itself when the size already matches. Null
// for a null picture or a size below one pixel.
Picture scaledPicture(const Picture& picture, QSizeF size);

// EXIF orientation 2..8 gives a new, turned bitmap; anything else returns it as is.
QImage orientedImage(const QImage& bitmap, int exifOrientation);

} // namespace tonelift
