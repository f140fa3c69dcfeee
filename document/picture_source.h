#pragma once

#include "platform/picture.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

class ImageMetadata;

// The three ways Tonelift reads a picture file.
enum class PictureKind {
    QtReadable, // JPEG, PNG, TIFF, BMP, GIF, WebP: Qt's image readers
    Heif,       // HEIC/HEIF, found by content (phones also name them .jpg): libheif
    Raw,        // camera RAW, by extension: LibRaw
};

// What a file's header says, without decoding its pixels.
struct PictureHeader {
    // The first picture's size as stored (a HEIF's as shown); invalid when
    // the header does not say.
    QSize size;
    // The size a file record shows before it is turned upright: for Qt's
    // readers the last of the file's pictures with a positive width and
    // height (each taken on its own), else size.
    QSize recordSize;
    bool grey = false;
    // The orientation the decoder itself turns the picture by, which
    // overrides the metadata's: a RAW's camera orientation. 0: the metadata's.
    int decoderOrientation = 0;
    // The decoder hands the picture over upright already (HEIF): the record
    // size is not turned.
    bool shownUpright = false;
};

// One picture file, read from disk once: its bytes and, decided here and
// nowhere else, its kind. Everything a caller asks of the file (metadata,
// header, pixels, whether it decodes, whether it is damaged) is read from
// these bytes by the kind's own reader, without opening the file again.
class PictureSource {
public:
    // Nothing, and the reason in reason ("no such file", "not a file", the
    // system's words), when the file cannot be read.
    static std::optional<PictureSource> read(const QString& path, QString* reason = nullptr);
    // Bytes that stand for a file at path: the name's extension counts as a
    // file's does.
    static PictureSource fromBytes(const QString& path, const QByteArray& bytes);

    const QString& path() const { return path_; }
    const QByteArray& bytes() const { return bytes_; }
    PictureKind kind() const { return kind_; }

    // The metadata blocks (Exif, IPTC, XMP, ICC profile); empty when the file
    // has none or they cannot be read (the reason in error).
    ImageMetadata metadata(QString* error = nullptr) const;
    // Nothing when the kind's reader does not take the file for a picture.
    std::optional<PictureHeader> header() const;
    // The picture turned upright (by the metadata's orientation, or by the
    // decoder's own) and converted to sRGB when it carries a colour profile.
    // A null picture, and the reason in reason, when it cannot be decoded.
    Picture uprightPicture(const ImageMetadata& metadata, QString* reason = nullptr) const;
    // Whether the picture decodes: Qt's readers decode it at a small size
    // (every block of a JPEG still passes the decoder); a HEIF or RAW whose
    // header reads counts, as their loading reports broken data itself.
    bool decodes() const;
    // Why a picture that does open is not whole (see pictureDamageWarning).
    QString damageWarning() const;

private:
    PictureSource(const QString& path, const QByteArray& bytes);

    QString path_;
    QByteArray bytes_;
    PictureKind kind_ = PictureKind::QtReadable;
};
