#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// HEIC/HEIF photos, as phones take them, read through libheif.

// Whether the bytes start like a HEIF file (its first box names a HEIF
// brand), whatever the file's name says.
bool isHeifData(const QByteArray& bytes);

// What the reader takes from a HEIF file's primary picture.
struct HeifPicture {
    // Upright: turned and mirrored by the file's own transformations. 8-bit
    // RGBX (opaque) or RGBA, tagged with the file's colour space where Qt knows it.
    QImage image;
    QSize size;           // as shown, after the transformations
    QByteArray exif;      // the Exif block from its TIFF header on; empty when none
    QByteArray xmp;       // the XMP packet; empty when none
    QByteArray iccProfile; // the embedded ICC profile; empty when none or nclx
};

enum class HeifParts { Header, Pixels };

// Reads the primary picture of a HEIF file's bytes: its size, metadata and colour profile,
// and with HeifParts::Pixels the decoded picture too. Refuses pictures above
// the pixel limit before decoding. On failure an empty size (and null image)
// with libheif's reason in reason.
HeifPicture readHeifPicture(const QByteArray& bytes, HeifParts parts, QString* reason = nullptr);
