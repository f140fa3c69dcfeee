/*
 * Encodes a picture into one of the file types in kImageFormats and writes it to disk.
 * saveImageInSelectedFormat takes its options from the format's row and the caller's choices,
 * encodes into the temporary path of an AtomicFileWrite through encodeImageFile, copies the
 * metadata afterwards for types that do not embed it while encoding, and commits only once every
 * step has succeeded. encodeImageFile sends sixteen-bit pictures to Qt's TIFF or PNG writer.
 * Otherwise it makes the bitmap premultiplied RGBA, keeps alpha where the type holds it or
 * flattens over white, and hands the pixels to Qt's writers, giflib, OpenCV or the HEIF encoder.
 * Failures come back as a reason string; writeBytes puts the encoded bytes on disk and checks
 * every write.
 */
#include "document/picture_writer.h"

#include "document/heif_writer.h"
#include "document/reason.h"
#include "document/webp_container.h"

#include <QCoreApplication>
#include <QColorSpace>
#include <QFile>
#include <QBuffer>
#include <QImageWriter>
#include <QLoggingCategory>

#include <gif_lib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

// Diagnostics, off unless QT_LOGGING_RULES="tonelift.save.debug=true".
Q_LOGGING_CATEGORY(lcSave, "tonelift.save", QtInfoMsg)

namespace {

// Returns the bitmap itself when it is already premultiplied RGBA8888. Callers rely on that
// layout: flattenedRgb and isOpaque read bytes as R, G, B, A.
QImage premultipliedRgba(const QImage& bitmap)
{
    return bitmap.format() == QImage::Format_RGBA8888_Premultiplied
               ? bitmap
               : bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// Formats without alpha get see-through pixels over white, as a photo editor
// flattens them; opaque pixels come out unchanged.
QImage flattenedRgb(const QImage& rgba)
{
    // A null image here means the allocation failed; the caller reports it as lack of memory.
    QImage rgb(rgba.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        return rgb;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* src = rgba.constScanLine(y);
        uchar* dst = rgb.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            // With premultiplied input, adding 255 - alpha to each channel is the pixel laid over
            // white, and it never passes 255 because no channel exceeds its alpha.
            // Half-transparent red (128, 0, 0, 128) gives under = 127 and comes out (255, 127,
            // 127).
            const int under = 255 - src[4 * x + 3];
            dst[3 * x] = uchar(src[4 * x] + under);
            dst[3 * x + 1] = uchar(src[4 * x + 1] + under);
            dst[3 * x + 2] = uchar(src[4 * x + 2] + under);
        }
    }
    // A fresh QImage has no colour space or resolution, so both are copied across from the source.
    rgb.setColorSpace(rgba.colorSpace());
    rgb.setDotsPerMeterX(rgba.dotsPerMeterX());
    rgb.setDotsPerMeterY(rgba.dotsPerMeterY());
    return rgb;
}


// Encoded in memory and written with every byte checked: Qt's TIFF writer
// seeks back through the file, and a seek clears the error of a write that
// failed before it, so a file on a full disk could pass for whole.
bool writeWithQt(const QImage& image, const QString& path, const char* format, const ImageFileOptions& options,
                 ImageFileType type, QString* error)
{
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    // Quality runs from 0 to 1 and is scaled to Qt's 0 to 100, so 0.7 becomes 70; a negative value
    // keeps Qt's default. Lossy WebP is capped at 99 because 100 would switch it to lossless, so
    // quality 1.0 becomes 99.
    if (type == ImageFileType::Jpeg && options.quality >= 0)
        writer.setQuality(qBound(0, qRound(options.quality * 100), 100));
    // Qt's WebP writer encodes without loss at quality 100 and lossy below.
    if (type == ImageFileType::Webp)
        writer.setQuality(options.lossless ? 100 : qBound(0, qRound(qMax(options.quality, 0.0f) * 100), 99));
    // TIFF's compression code 5 (LZW) becomes Qt's 1; every other value writes uncompressed.
    if (type == ImageFileType::Tiff)
        writer.setCompression(options.tiffCompression == 5 ? 1 : 0); // Qt: 1 is LZW
    if (type == ImageFileType::Png && options.compressionLevel >= 0) {
        // Qt takes a quality and turns it into the zlib level (100 - q) * 9 / 91.
        const int level = qMin(options.compressionLevel, 9);
        // The +8 rounds up, so Qt's integer division recovers the requested level: level 9 gives
        // quality 9 and (100 - 9) * 9 / 91 = 9; level 1 gives 89 and 99 / 91 = 1; level 0 gives
        // 100 and 0.
        writer.setQuality(100 - (level * 91 + 8) / 9);
    }
    if (!writer.write(image)) {
        setReason(error, writer.errorString());
        return false;
    }
    // Qt's WebP bytes are rewrapped with the metadata blocks before anything reaches the disk.
    if (type == ImageFileType::Webp) {
        const QByteArray file = webpWithMetadata(encoded.data(), image.size(), options.embedded);
        if (file.isEmpty()) {
            setReason(error, QCoreApplication::translate("PictureReasons", "the WebP encoder gave no file"));
            return false;
        }
        return writeBytes(file, path, error);
    }
    return writeBytes(encoded.data(), path, error);
}

// Output callback for giflib; UserData is the QFile handed to EGifOpen, and the count it returns
// is whatever QFile::write reports.
int writeToFile(GifFileType* gif, const GifByteType* data, int length)
{
    auto* file = static_cast<QFile*>(gif->UserData);
    return int(file->write(reinterpret_cast<const char*>(data), length));
}

// giflib's quantiser maps every pixel to its box's colour, which bands smooth
// skies and skin; Floyd-Steinberg error diffusion over the same palette keeps
// gradients smooth as a photo editor's GIF export does.
void ditherToPalette(const QImage& rgb, const GifColorType* palette, int colorCount, GifByteType* indices)
{
    const int width = rgb.width(), height = rgb.height();
    // Nearest palette entry per 5-bit colour cell, found on first use.
    std::vector<int16_t> nearest(32 * 32 * 32, -1);
    // Colours are grouped into 5-bit cells keyed by a 15-bit index, and each cell is matched once,
    // from its centre. For r = 200 the cell row is 25 and the centre is 204. Green weighs most in
    // the 2:4:3 distance.
    auto nearestIndex = [&](int r, int g, int b) {
        const int cell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        int16_t& found = nearest[size_t(cell)];
        if (found < 0) {
            const int cr = (r & ~7) + 4, cg = (g & ~7) + 4, cb = (b & ~7) + 4;
            // Starting at INT32_MAX means the first palette entry always becomes the first
            // candidate.
            int best = 0, bestDistance = INT32_MAX;
            for (int i = 0; i < colorCount; ++i) {
                const int dr = cr - palette[i].Red, dg = cg - palette[i].Green, db = cb - palette[i].Blue;
                const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            found = int16_t(best);
        }
        return int(found);
    };
    // Errors carried to this row and the next, three channels, one pixel of margin each side.
    std::vector<int> thisRow(size_t(width + 2) * 3, 0), nextRow(size_t(width + 2) * 3, 0);
    // Each row's errors sit at offset x + 1, so spill to x - 1 or x + 1 at the edges lands in the
    // margin slots and is dropped.
    for (int y = 0; y < height; ++y) {
        const uchar* p = rgb.constScanLine(y);
        GifByteType* out = indices + size_t(y) * size_t(width);
        // nextRow holds the row just finished after each swap, so it is cleared before it collects
        // new errors.
        std::fill(nextRow.begin(), nextRow.end(), 0);
        for (int x = 0; x < width; ++x) {
            int* carried = &thisRow[size_t(x + 1) * 3];
            int value[3];
            // Carried errors are kept in sixteenths, so they are divided here and the result
            // clamped. A carried 48 adds 3 to the channel.
            for (int c = 0; c < 3; ++c)
                value[c] = std::clamp(p[3 * x + c] + carried[c] / 16, 0, 255);
            const int index = nearestIndex(value[0], value[1], value[2]);
            out[x] = GifByteType(index);
            const int chosen[3] = {palette[index].Red, palette[index].Green, palette[index].Blue};
            // Floyd-Steinberg weights: 7/16 to the right neighbour (slot x + 2 of this row), and
            // 3/16, 5/16 and 1/16 to the three pixels below (slots x, x + 1, x + 2 of the next
            // row). The weights total 16.
            for (int c = 0; c < 3; ++c) {
                const int e = value[c] - chosen[c];
                thisRow[size_t(x + 2) * 3 + c] += 7 * e;
                nextRow[size_t(x) * 3 + c] += 3 * e;
                nextRow[size_t(x + 1) * 3 + c] += 5 * e;
                nextRow[size_t(x + 2) * 3 + c] += e;
            }
        }
        // The row that collected errors from this one becomes the row read next.
        std::swap(thisRow, nextRow);
    }
}

bool writeGif(const QImage& rgb, const QString& path, QString* error)
{
    const int width = rgb.width(), height = rgb.height();
    // GIF stores width and height in 16-bit fields.
    if (width > 65535 || height > 65535) {
        setReason(error, QCoreApplication::translate("PictureWriter", "GIF holds at most 65535 x 65535 pixels"));
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    // The quantiser reads separate red, green and blue planes; indices receives its per-pixel
    // choices.
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    for (int y = 0; y < height; ++y) {
        const uchar* p = rgb.constScanLine(y);
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            red[row + x] = p[3 * x];
            green[row + x] = p[3 * x + 1];
            blue[row + x] = p[3 * x + 2];
        }
    }
    // Passed by pointer to the quantiser; whatever it holds afterwards is how many palette entries
    // the dithering searches.
    int colorCount = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colorCount, red.data(), green.data(), blue.data(),
                          indices.data(), palette)
        == GIF_ERROR) {
        setReason(error, QCoreApplication::translate("PictureWriter", "could not reduce the picture to 256 colours"));
        return false;
    }

    // Dithering overwrites the quantiser's indices; only its palette is kept.
    ditherToPalette(rgb, palette, colorCount, indices.data());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setReason(error, file.errorString());
        return false;
    }
    int status = 0;
    // The file is already open and truncated; giflib writes through writeToFile.
    GifFileType* gif = EGifOpen(&file, writeToFile, &status);
    if (!gif) {
        setReason(error, QString::fromLatin1(GifErrorString(status)));
        return false;
    }
    // The colour map always has 256 entries; entries the quantiser left unset are still zero from
    // the initialiser.
    ColorMapObject* map = GifMakeMapObject(256, palette);
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR
              && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(width), width) != GIF_ERROR;
    // Reports the first giflib step that failed; later steps are skipped by the ok checks.
    if (!ok)
        setReason(error, QString::fromLatin1(GifErrorString(gif->Error)));
    GifFreeMapObject(map);
    // The file is closed even after a failure so giflib releases its state; a close error is only
    // reported when nothing failed before it, which keeps the first reason.
    if (EGifCloseFile(gif, &status) == GIF_ERROR && ok) {
        setReason(error, QString::fromLatin1(GifErrorString(status)));
        ok = false;
    }
    // Buffered bytes left in QFile are flushed and checked here, so a failed final write is not
    // missed.
    if (ok && (!file.flush() || file.error() != QFileDevice::NoError)) {
        setReason(error, file.errorString());
        ok = false;
    }
    return ok;
}

// OpenCV's PNG defaults are tuned for speed (one filter, zlib's fastest
// level, run-length strategy): faster than Qt's writer, and these files are
// read once and deleted.
bool writeScratchPng(const QImage& opaqueRgba, const QString& path, QString* error)
{
    try {
        // The Mat shares the QImage's bytes with its own row stride. Dropping alpha in the
        // conversion is harmless because only opaque pictures come here.
        const cv::Mat view(opaqueRgba.height(), opaqueRgba.width(), CV_8UC4,
                           const_cast<uchar*>(opaqueRgba.constBits()), size_t(opaqueRgba.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_RGBA2BGR);
        std::vector<uchar> bytes;
        if (!cv::imencode(".png", bgr, bytes)) {
            setReason(error, QCoreApplication::translate("PictureWriter", "the PNG encoder refused the picture"));
            return false;
        }
        return writeBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), path, error);
    } catch (const cv::Exception& e) {
        setReason(error, QString::fromStdString(e.msg));
        return false;
    }
}

bool writeJpeg2000(const QImage& rgb, const QString& path, QString* error)
{
    try {
        // Same shared view as for scratch PNGs, but of three-channel RGB, swapped to the BGR order
        // OpenCV's encoders expect.
        cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                     size_t(rgb.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
        std::vector<uchar> bytes;
        if (!cv::imencode(".jp2", bgr, bytes)) {
            setReason(error, QCoreApplication::translate("PictureWriter", "the JPEG 2000 encoder refused the picture"));
            return false;
        }
        return writeBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), path, error);
    } catch (const cv::Exception& e) {
        setReason(error, QString::fromStdString(e.msg));
        return false;
    }
}

bool writeHeif(const QImage& rgb, const QString& path, HeifCodec codec, const ImageFileOptions& options, QString* error)
{
    // Quality 0.8 becomes 80; a negative quality also falls back to 80.
    const int quality = options.quality >= 0 ? qRound(options.quality * 100) : 80;
    const QByteArray file = encodeHeif(rgb, codec, quality, options.embedded, error, options.warnings);
    return !file.isEmpty() && writeBytes(file, path, error);
}

bool embedsOwnMetadata(ImageFileType type)
{
    // These three types take their metadata blocks while encoding instead of having them written
    // into the finished file.
    return type == ImageFileType::Heic || type == ImageFileType::Avif || type == ImageFileType::Webp;
}

} // namespace

bool writeBytes(const QByteArray& bytes, const QString& path, QString* error)
{
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // A short write carries no error of its own; writing the rest again gives the system's reason.
    for (qint64 done = 0; written && done < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + done, bytes.size() - done);
        written = step > 0;
        done += qMax<qint64>(step, 0);
    }
    // Flushing pushes out anything QFile still buffers; a failure there counts as a failed write.
    if (!written || !file.flush()) {
        setReason(error, file.errorString());
        return false;
    }
    return true;
}

bool isOpaque(const QImage& rgba)
{
    // A single alpha below 255 makes the picture not opaque; a picture with no pixels counts as
    // opaque.
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (p[4 * x + 3] != 255)
                return false;
    }
    return true;
}

// imageFormatAtIndex picks rows by position, so each row's first field matches its place. JPEG
// 2000's empty label keeps it out of every list and lookup that checks the label. Only WebP sets
// lossless.
const std::array<ImageFormat, 9> kImageFormats = {{
    // index, type, extensions, label, file type, has quality, quality, TIFF compression, metadata, log line, lossless
    {0, "jpeg", "jpg jpeg", "JPEG (*.jpg)", ImageFileType::Jpeg, true, 0.7f, 1, true, "kJPEG_TYPE:"},
    {1, "tiff", "tiff tif", "Tiff (*.tiff)", ImageFileType::Tiff, false, -1, 5, true, "kTIFF_TYPE:"},
    {2, "bmp", "bmp", "BMP (*.bmp)", ImageFileType::Bmp, false, 1.0f, 1, false, "kBMP_TYPE:"},
    {3, "gif", "gif", "GIF (*.gif)", ImageFileType::Gif, false, 1.0f, 1, false, "kGIF_TYPE:"},
    {4, "png", "png", "PNG (*.png)", ImageFileType::Png, false, -1, 1, true, nullptr},
    {5, "jp2", "jp2", "", ImageFileType::Jpeg2000, false, -1, 1, false, "kJPEG2000_TYPE:"},
    {6, "webp", "webp", "WebP (*.webp)", ImageFileType::Webp, true, 0.9f, 1, true, nullptr, true},
    {7, "heic", "heic heif", "HEIC (*.heic)", ImageFileType::Heic, true, 0.8f, 1, true, nullptr},
    {8, "avif", "avif", "AVIF (*.avif)", ImageFileType::Avif, true, 0.8f, 1, true, nullptr},
}};

const ImageFormat* imageFormatAtIndex(int index)
{
    // Returns null for an index outside the table.
    return index >= 0 && index < int(kImageFormats.size()) ? &kImageFormats[size_t(index)] : nullptr;
}

bool canEncode(const ImageFormat& format)
{
    // Asked once: libheif's encoders do not come and go while the program runs.
    static const bool hevc = hasHeifEncoder(HeifCodec::Hevc);
    static const bool av1 = hasHeifEncoder(HeifCodec::Av1);
    // Types other than HEIC and AVIF are always encodable.
    switch (format.fileType) {
    case ImageFileType::Heic:
        return hevc;
    case ImageFileType::Avif:
        return av1;
    default:
        return true;
    }
}

const ImageFormat* saveFormatForType(const QString& type)
{
    // Lower-cased, then matched against every extension of each labelled row. The first row that
    // matches decides: when it has no encoder the result is null, and no later row is tried.
    const QString name = type.toLower();
    for (const ImageFormat& format : kImageFormats)
        if (*format.label && QString::fromLatin1(format.extensions).split(QLatin1Char(' ')).contains(name))
            return canEncode(format) ? &format : nullptr;
    return nullptr;
}

QStringList savableExtensions()
{
    QStringList extensions;
    for (const ImageFormat& format : kImageFormats)
        if (*format.label && canEncode(format))
            extensions += QString::fromLatin1(format.extensions).split(QLatin1Char(' '));
    return extensions;
}

QString savableTypesText(bool dotted)
{
    // Three names a, b and c give "a, b or c"; with dotted set, ".a, .b or .c".
    QStringList names = savableExtensions();
    if (dotted)
        for (QString& name : names)
            name.prepend(QLatin1Char('.'));
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QStringList formatsSupportedForSourceExtension(const QString& sourceExtension)
{
    // The types come in table order, so "jpeg" is first, because JPEG heads the table and
    // canEncode always allows it.
    QStringList types;
    for (const ImageFormat& format : kImageFormats)
        if (*format.label && canEncode(format))
            types.append(QLatin1String(format.typeString));
    // Only the two spellings a file names count; "Jpg" gets the plain order.
    const QString own = sourceExtension.toLower();
    // "jpg" and "JPG" match their own case conversions; "Jpg" matches neither and returns the
    // plain order.
    if (sourceExtension != own && sourceExtension != own.toUpper())
        return types;
    if (own == QLatin1String("jpg")) {
        // Replaces "jpeg" at the front with "jpg" so the list keeps the source's spelling.
        types[0] = QStringLiteral("jpg");
        return types;
    }
    // "png" moves to the front. An extension that is no type string, such as "tif" (the type is
    // "tiff"), leaves the order alone.
    if (types.removeOne(own))
        types.prepend(own);
    return types;
}

SaveResult saveImageInSelectedFormat(const ImageFormat& format, const QString& path, const QImage& bitmap,
                                     const SaveOptions& options)
{
    SaveResult result;
    // Nothing is opened or written for a null bitmap; saved stays false.
    if (bitmap.isNull()) {
        result.error = QCoreApplication::translate("PictureWriter", "there is no picture to save");
        return result;
    }
    if (format.logLine)
        qCDebug(lcSave, "%s", format.logLine);

    ImageFileOptions fileOptions;
    // The caller's quality counts only for rows that have one. PNG, for example, keeps the table's
    // -1, so writeWithQt sets no quality.
    fileOptions.quality = format.hasQuality && options.quality >= 0 ? options.quality : format.quality;
    fileOptions.tiffCompression = format.tiffCompression;
    fileOptions.lossless = format.hasLossless && options.lossless;
    fileOptions.scratch = options.scratch;
    // Scratch files use zlib level 1 for speed.
    if (options.scratch)
        fileOptions.compressionLevel = 1;
    // Rows that carry no metadata ignore the caller's, so BMP, GIF and JPEG 2000 get none.
    const FileMetadata* metadata = format.carriesMetadata ? options.metadata : nullptr;
    if (metadata && format.fileType == ImageFileType::Png) {
        fileOptions.pngIccProfile = metadata->iccProfile();
        // A profile Qt cannot parse only gives a warning; the save still goes ahead.
        if (!fileOptions.pngIccProfile.isEmpty() && !QColorSpace::fromIccProfile(fileOptions.pngIccProfile).isValid())
            result.warnings.append(QCoreApplication::translate("PictureWriter", "the colour profile could not be copied into the PNG"));
    }

    // WebP, HEIC and AVIF: the blocks go in while the file is made (exiv2
    // 0.27 writes WebP files other readers refuse, and no HEIF at all).
    const bool embedded = embedsOwnMetadata(format.fileType);
    // The HEIF encoder can append its warnings straight into the result.
    fileOptions.warnings = &result.warnings;

    // Encoders write to the temporary path; every early return below skips the commit, so the
    // target is only replaced by a finished file.
    AtomicFileWrite file(path);
    if (!file.open(&result.error))
        return result;
    // What the encoders and the metadata library throw is this save's failure;
    // the unfinished file goes with it.
    try {
        // The blocks are prepared for the bitmap's size before encoding, since these encoders take
        // them in.
        if (metadata && embedded)
            fileOptions.embedded = metadata->blocksFor(bitmap.size());
        if (!encodeImageFile(bitmap, file.temporaryPath(), format.fileType, fileOptions, &result.error))
            return result;
        QString metadataError;
        // Only types written first and tagged afterwards reach this step.
        if (metadata && !embedded && !metadata->writeInto(file.temporaryPath(), bitmap.size(), &metadataError)) {
            // The metadata library rewrites the file in place: a failure part
            // way (a full disk) can leave it cut short. Written again without.
            if (!encodeImageFile(bitmap, file.temporaryPath(), format.fileType, fileOptions, &result.error))
                return result;
            result.warnings.append(QCoreApplication::translate("PictureWriter", "the metadata could not be copied: %1").arg(metadataError));
        }
    } catch (const std::bad_alloc&) {
        result.error = QCoreApplication::translate("PictureWriter", "not enough memory to write the picture");
        return result;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what()).simplified();
        return result;
    }
    // Commit is the last step that can fail; saved turns true only after it.
    if (!file.commit(&result.error, !options.scratch))
        return result;
    result.saved = true;
    return result;
}

bool encodeImageFile(const QImage& bitmap, const QString& path, ImageFileType type, const ImageFileOptions& options,
                     QString* error)
{
    // A null bitmap is refused before any conversion.
    if (bitmap.isNull()) {
        setReason(error, QCoreApplication::translate("PictureWriter", "there is no picture to write"));
        return false;
    }
    // Sixteen bits per channel: TIFF and PNG hold them, opaque.
    if (bitmap.depth() == 64 && (type == ImageFileType::Tiff || type == ImageFileType::Png)) {
        // RGBX64 keeps sixteen bits per channel; a null result means the conversion could not
        // allocate.
        QImage deep = bitmap.convertToFormat(QImage::Format_RGBX64);
        if (deep.isNull()) {
            setReason(error, QCoreApplication::translate("PictureReasons", "not enough memory for the picture"));
            return false;
        }
        deep.setColorSpace(type == ImageFileType::Png && !options.pngIccProfile.isEmpty()
                               ? QColorSpace::fromIccProfile(options.pngIccProfile)
                               : QColorSpace());
        return writeWithQt(deep, path, type == ImageFileType::Png ? "png" : "tiff", options, type, error);
    }
    // Converted first so the opacity test and the flattening both read the same R, G, B, A bytes.
    const QImage rgba = premultipliedRgba(bitmap);
    const bool opaque = isOpaque(rgba);
    // An opaque scratch PNG takes OpenCV's faster encoder; PNG with transparency still goes
    // through Qt.
    if (type == ImageFileType::Png && options.scratch && opaque)
        return writeScratchPng(rgba, path, error);
    const bool keepsAlpha =
        (type == ImageFileType::Png || type == ImageFileType::Tiff || type == ImageFileType::Webp) && !opaque;
    // Alpha survives only in PNG, TIFF and WebP, and only when some pixel uses it. A transparent
    // picture saved as JPEG is laid over white.
    QImage pixels = keepsAlpha ? rgba.convertToFormat(QImage::Format_RGBA8888) : flattenedRgb(rgba);
    if (pixels.isNull()) {
        setReason(error, QCoreApplication::translate("PictureWriter", "not enough memory for the picture"));
        return false;
    }
    // The writers would embed the profile Qt read; the caller copies the source's.
    pixels.setColorSpace(type == ImageFileType::Png && !options.pngIccProfile.isEmpty()
                             ? QColorSpace::fromIccProfile(options.pngIccProfile)
                             : QColorSpace());

    // Each type goes to its writer: Qt for JPEG, TIFF, BMP, PNG and WebP, giflib for GIF, OpenCV
    // for JPEG 2000, and the HEIF encoder for HEIC and AVIF.
    switch (type) {
    case ImageFileType::Jpeg:
        return writeWithQt(pixels, path, "jpeg", options, type, error);
    case ImageFileType::Tiff:
        return writeWithQt(pixels, path, "tiff", options, type, error);
    case ImageFileType::Bmp:
        return writeWithQt(pixels, path, "bmp", options, type, error);
    case ImageFileType::Png:
        return writeWithQt(pixels, path, "png", options, type, error);
    case ImageFileType::Gif:
        return writeGif(pixels, path, error);
    case ImageFileType::Jpeg2000:
        return writeJpeg2000(pixels, path, error);
    case ImageFileType::Webp:
        return writeWithQt(pixels, path, "webp", options, type, error);
    case ImageFileType::Heic:
        return writeHeif(pixels, path, HeifCodec::Hevc, options, error);
    case ImageFileType::Avif:
        return writeHeif(pixels, path, HeifCodec::Av1, options, error);
    }
    // Only a value outside the listed types reaches this line.
    return false;
}
