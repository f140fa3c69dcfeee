#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "document/picture_writer.h"

#include <memory>
#include <optional>

// The image properties of a picture file, read with exiv2.
//
// As a dictionary they use the keys the rest of the program knows:
// "Orientation", "PixelWidth", "PixelHeight", "DPIWidth", "DPIHeight",
// "ColorModel", "ProfileName" and the sub-dictionaries "{Exif}", "{TIFF}",
// "{GPS}", "{IPTC}", "{ExifAux}" keyed by tag name.

class ImageMetadata;
struct PictureHeader;

// The properties of a file's first image, from its header and metadata; the
// header's own orientation, where it has one, overrides the metadata's.
QVariantMap imageProperties(const PictureHeader& header, const ImageMetadata& metadata);

// The metadata blocks of a source file (Exif, IPTC, XMP, ICC profile), kept to
// be copied into the files written from it.
class ImageMetadata : public FileMetadata {
public:
    ImageMetadata();
    ~ImageMetadata() override;
    ImageMetadata(const ImageMetadata&);
    ImageMetadata& operator=(const ImageMetadata&);

    // Empty metadata (and a reason in error) when the file has none or cannot be read.
    static ImageMetadata readFromFile(const QString& path, QString* error = nullptr);
    // The same from a file's bytes: through exiv2, or for a HEIF file from
    // the blocks libheif finds (see PictureSource::metadata).
    static ImageMetadata readFromBytes(const QByteArray& bytes, QString* error = nullptr);
    static ImageMetadata readFromHeif(const QByteArray& bytes, QString* error = nullptr);

    bool isEmpty() const;
    // EXIF orientation 1..8, or 0 when the file does not say.
    int orientation() const;
    // The profile its copies are tagged with: sRGB when the source carried one
    // (its pixels were converted on loading), else none.
    QByteArray iccProfile() const override;
    // The source file's own ICC profile, as read.
    QByteArray sourceIccProfile() const;
    // The properties dictionary's entries that come from the metadata: the
    // Orientation, DPI, profile name and the "{...}" sub-dictionaries.
    void addProperties(QVariantMap& properties) const;

    // Copies the blocks into the picture file at path, as far as its format
    // holds them (a PNG's profile excepted: its writer embeds it). The written pixels are upright and of pixelSize, so the
    // copy says Orientation 1, carries that pixel size and no thumbnail of
    // the old pixels. Returns false with a reason when nothing could be written.
    bool writeInto(const QString& path, QSize pixelSize, QString* error = nullptr) const override;
    // The same blocks for an encoder that embeds them (WebP, HEIC, AVIF): the Exif
    // from its TIFF header on, the XMP packet, the sRGB profile; IPTC has no
    // place there.
    EmbeddedMetadata blocksFor(QSize pixelSize) const override;

private:
    struct Blocks;
    std::shared_ptr<const Blocks> blocks_;
};
