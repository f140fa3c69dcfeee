#pragma once

#include "platform/picture.h"

#include <QByteArray>

// A picture's pixels, row after row without padding, for comparing two
// pictures byte for byte.
inline QByteArray pixelBytes(const Picture& picture)
{
    const QImage image = picture.image().convertToFormat(Picture::kFormat);
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}
