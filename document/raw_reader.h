#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Camera RAW files (DNG and the makers' own formats), developed with LibRaw.

// Whether files of this extension are camera RAW files (case ignored).
bool isRawPictureExtension(const QString& extension);
// The same for a file's name.
bool isRawPicturePath(const QString& path);

// What a RAW file's header says, without developing it.
struct RawPictureHeader {
    QSize storedSize;     // the developed picture's size before it is turned upright
    int orientation = 1;  // EXIF orientation that turns it upright
};
// Nothing, and the reason in reason, when the file is no RAW LibRaw reads.
std::optional<RawPictureHeader> readRawPictureHeader(const QByteArray& bytes, QString* reason = nullptr);

enum class RawDevelopment {
    Full,     // every sensor pixel, the best interpolation: what is saved
    HalfSize  // each 2 x 2 block of the mosaic as one pixel, several times faster: what is shown first
};

// The picture of a RAW file's bytes developed to 8-bit sRGB with the camera's white balance and
// turned upright; null, with the reason in reason, when the file cannot be
// developed (broken, cut short, or larger than the pixel limit).
QImage developRawPicture(const QByteArray& bytes, QString* reason = nullptr,
                         RawDevelopment development = RawDevelopment::Full);

// The same full development at 16 bits per channel (QImage::Format_RGBX64),
// with the same curve: its values divided by 257 are the 8-bit picture's.
QImage developRawPictureDeep(const QByteArray& bytes, QString* reason = nullptr);
