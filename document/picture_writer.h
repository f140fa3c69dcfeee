#pragma once

#include "document/atomic_file_write.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

// Writing one bitmap into a file of a given type, beside the readers of
// PictureSource. Qt writes JPEG, TIFF, BMP, PNG and WebP, giflib writes GIF,
// libheif writes HEIC and AVIF and OpenCV writes JPEG 2000; every file is
// encoded in memory and goes through an AtomicFileWrite.

enum class ImageFileType { Jpeg, Tiff, Bmp, Gif, Png, Jpeg2000, Webp, Heic, Avif };

// One format Tonelift writes. The row's position is its format index (0 JPEG
// to 5 JPEG 2000, then 6 WebP, 7 HEIC, 8 AVIF); the save dialog offers the
// rows that have a label and whose encoder this system has.
struct ImageFormat {
    int index;
    const char* typeString;      // "jpeg": the save dialog's type
    const char* extensions;      // lower case, space-separated, the usual one first
    const char* label;           // "JPEG (*.jpg)"; empty: not offered for saving
    ImageFileType fileType;
    bool hasQuality;             // takes the quality the person chose
    float quality;               // written when the caller gives none; below 0: the writer's default
    int tiffCompression;         // 1 none, 5 LZW
    bool carriesMetadata;        // the source's Exif, IPTC, XMP and colour profile go along
    const char* logLine;         // logged before writing; null: none
    bool hasLossless = false;    // can be written without loss instead of at a quality (WebP)
};

extern const std::array<ImageFormat, 9> kImageFormats;

// The row at a format index; null outside 0..8.
const ImageFormat* imageFormatAtIndex(int index);

// Whether this system can encode the format: HEIC and AVIF need libheif's
// HEVC and AV1 encoders, the rest are always there.
bool canEncode(const ImageFormat& format);

// The savable format of a type string or file extension: "jpeg", "jpg",
// "tiff", "tif", "bmp", "gif", "png", "webp", "heic", "heif", "avif" in any
// case (HEIC and AVIF only where they can be encoded); null for anything else.
const ImageFormat* saveFormatForType(const QString& type);

// The extensions of every savable format, usual ones first ("jpg jpeg tiff
// ..."), as messages and the help list them.
QStringList savableExtensions();
// Those extensions as a message lists them: ".jpg, .jpeg, ... or .avif"
// (without the dots when `dotted` is false).
QString savableTypesText(bool dotted = true);

// The type strings offered for saving a file with this extension, its own
// format first ("jpg" sources are offered "jpg" instead of "jpeg"). Compared
// exactly with the lower- and the upper-case spelling.
QStringList formatsSupportedForSourceExtension(const QString& sourceExtension);

// The metadata blocks an encoder embeds itself (WebP's chunks; HEIC and
// AVIF: libheif writes them into the file it makes).
struct EmbeddedMetadata {
    QByteArray exif;       // from the TIFF header on
    QByteArray xmp;        // the XMP packet
    QByteArray iccProfile; // the profile the pixels are in
};

// Metadata copied into a written file. The document's ImageMetadata carries a
// source's; the writer only needs these things of it.
class FileMetadata {
public:
    virtual ~FileMetadata() = default;
    // Embedded by the PNG writer itself; other formats get theirs from writeInto.
    virtual QByteArray iccProfile() const = 0;
    // Copies the metadata into the written file, whose pixels are upright and
    // of pixelSize. False with a reason when nothing could be written.
    virtual bool writeInto(const QString& path, QSize pixelSize, QString* error = nullptr) const = 0;
    // The blocks for an encoder that embeds them, made true for pixels that
    // are upright and of pixelSize. None by default.
    virtual EmbeddedMetadata blocksFor(QSize pixelSize) const
    {
        Q_UNUSED(pixelSize);
        return {};
    }
};

struct SaveOptions {
    // Used by formats that take a quality; below 0 the table's.
    float quality = -1;
    // Formats that can be written without loss (WebP) are, and ignore the quality.
    bool lossless = false;
    const FileMetadata* metadata = nullptr;
    // A file read back at once and deleted (the engine's input): the fastest
    // encoding and no flush to disk.
    bool scratch = false;
};

struct SaveResult {
    bool saved = false;
    QString error;        // why nothing was saved
    QStringList warnings; // saved, but not everything went along (metadata)
};

// One file: the bitmap in the format, with the metadata where the format
// holds it. Written beside the destination and renamed into place, so a
// failure leaves no partial file and an existing file as it was.
SaveResult saveImageInSelectedFormat(const ImageFormat& format, const QString& path, const QImage& bitmap,
                                     const SaveOptions& options = SaveOptions());

struct ImageFileOptions {
    // Lossy-compression quality 0..1; below 0 leaves the writer's default.
    float quality = -1;
    // TIFF compression as the TIFF tag numbers it: 1 none, 5 LZW.
    int tiffCompression = 1;
    // PNG zlib level 0..9; below 0 leaves the writer's default.
    int compressionLevel = -1;
    // A file written to be read back at once (the engine's input): the
    // fastest encoding, size no concern.
    bool scratch = false;
    // ICC profile embedded by the PNG writer itself (exiv2 writes PNG
    // profiles that libpng rejects); other formats get theirs from exiv2.
    QByteArray pngIccProfile;
    // WebP: without loss, the quality unused.
    bool lossless = false;
    // WebP, HEIC and AVIF: the metadata embedded while the file is made, and
    // where to say what did not go in.
    EmbeddedMetadata embedded;
    QStringList* warnings = nullptr;
};

// Whether every pixel of a picture of 4-byte pixels, alpha last, is opaque.
bool isOpaque(const QImage& rgba);

// Writes `bytes` as the whole file at `path`, every byte checked: a short
// write (a full disk) is a failure with the system's reason, never a cut file
// reported as written.
bool writeBytes(const QByteArray& bytes, const QString& path, QString* error);

// Encodes the bitmap into the file at path, creating or truncating it. A
// bitmap without a single see-through pixel is written without alpha; one of
// 16 bits per channel (QImage::Format_RGBX64) is written so into a TIFF or
// PNG, opaque. Writes
// in place: for an all-or-nothing write, encode into an AtomicFileWrite's
// temporary file. On failure returns false and says why in error.
bool encodeImageFile(const QImage& bitmap, const QString& path, ImageFileType type,
                     const ImageFileOptions& options, QString* error = nullptr);
