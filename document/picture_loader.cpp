/*
 * Decodes picture files into upright sRGB Pictures: loadPictureUpright checks the path, hands
 * camera RAW to LibRaw and HEIF to libheif, and decodes everything else with QImageReader, turning
 * the image by the EXIF orientation and matching its colours to sRGB. CodecMessages catches what
 * codec libraries print to stderr during a decode by pointing stderr at a memory file, so a
 * failure's reason can carry that text; captures nest and are serialised by one recursive mutex.
 * The extension and label lists are read from the shared format table.
 */
#include "document/picture_loader.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/colour_matching.h"
#include "document/heif_reader.h"
#include "document/image_properties.h"
#include "document/picture_damage.h"
#include "document/picture_formats.h"
#include "document/raw_reader.h"
#include "document/reason.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(TONELIFT_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Qt refuses pictures above 256 MB by default; a 100-megapixel photo needs 400 MB.
constexpr int kAllocationLimitMegabytes = 2048;

// Maps Qt's transformation to its EXIF orientation number; no transformation, and any value not
// listed, gives 1.
int exifOrientationOf(QImageIOHandler::Transformations transformation)
{
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

// Decoders give 32-bit BGRA words (opaque or premultiplied already); swapping
// the channels is all it takes, ten times faster than QImage's own conversion.
QImage inPictureFormat(const QImage& image)
{
    // Only 32-bit formats stored as BGRA bytes on a little-endian machine are swapped directly;
    // every other case goes through convertToFormat.
    const bool bgraWords = image.format() == QImage::Format_RGB32
                           || image.format() == QImage::Format_ARGB32_Premultiplied;
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !bgraWords)
        return image.convertToFormat(Picture::kFormat);
    QImage converted(image.size(), Picture::kFormat);
    // A null target, when memory runs out, is returned as is and finishedPicture reports it.
    if (converted.isNull())
        return converted;
    // The Mats wrap both images' buffers with their own row strides, so cvtColor writes straight
    // into the QImage without a copy; the source is only read.
    const cv::Mat from(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    cv::Mat to(converted.height(), converted.width(), CV_8UC4, converted.bits(), size_t(converted.bytesPerLine()));
    cv::cvtColor(from, to, cv::COLOR_BGRA2RGBA);
    // A fresh QImage carries none of the source's colour space or resolution, so they are copied
    // over.
    converted.setColorSpace(image.colorSpace());
    converted.setDotsPerMeterX(image.dotsPerMeterX());
    converted.setDotsPerMeterY(image.dotsPerMeterY());
    return converted;
}

// The last steps of every loader: sRGB, the picture's pixel format.
Picture finishedPicture(const QImage& decoded, const QByteArray& iccProfile, QString* reason)
{
    // The colour match runs before the pixel conversion; a null result after both is reported as
    // lack of memory.
    Picture picture(inPictureFormat(matchedToSrgb(decoded, iccProfile)));
    if (picture.isNull())
        setReason(reason, QStringLiteral("not enough memory for the picture"));
    return picture;
}

// --- HEIC/HEIF ----------------------------------------------------------------
// Found by content, as phones also name them .jpg. Already upright from the
// decoder, so the Exif orientation is not applied again.
Picture loadHeifPicture(const QString& path, QString* reason)
{
    HeifPicture heif = readHeifPicture(path, HeifParts::Pixels, reason);
    if (heif.image.isNull())
        return Picture();
    QImage image = matchedToSrgb(std::exchange(heif.image, QImage()), heif.iccProfile);
    // Opaque: straight and premultiplied are the same bytes, so no pass over
    // the picture is needed to make it one.
    if (image.format() == QImage::Format_RGBX8888)
        image.reinterpretAsFormat(Picture::kFormat);
    // The HEIF profile was applied above, so an empty one here keeps the colours from being
    // matched twice.
    return finishedPicture(image, QByteArray(), reason);
}

// The decoder's own reason, with what the codec library printed.
QString withCodecText(const QString& reason, const QString& codecText)
{
    // Reason "R" with codec text "C" gives "R (C)"; empty codec text leaves the reason alone.
    return codecText.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, codecText);
}

// Caught codec text longer than this is cut and ends with "...".
constexpr int kCodecTextLimit = 200;

// Capture state shared by every CodecMessages: collecting switches capture on; the mutex and depth
// let captures nest, the outermost owning the redirect; savedStderr is the real stderr while
// redirected, -1 otherwise; captureFile is the memory file standing in for fd 2.
std::atomic<bool> collecting{false};
std::recursive_mutex captureMutex;
int captureDepth = 0;
int savedStderr = -1;
int captureFile = -1;

// Puts stderr back and passes on what was caught; a sanitizer's report written
// while stderr was redirected must still be seen.
void restoreStderr(bool passOn)
{
    // Does nothing unless stderr is redirected, so a second call is harmless.
    if (savedStderr < 0)
        return;
    // Flushes the C stream first so text still buffered lands in the memory file, not in the
    // restored stderr.
    std::fflush(stderr);
    if (passOn && captureFile >= 0) {
        char buffer[4096];
        ssize_t n;
        // Rewinds to copy everything caught since the outermost capture began to the real stderr.
        lseek(captureFile, 0, SEEK_SET);
        while ((n = read(captureFile, buffer, sizeof buffer)) > 0)
            if (write(savedStderr, buffer, size_t(n)) < 0)
                break;
    }
    // The saved descriptor goes back onto fd 2 and is closed; captureFile stays open for text() to
    // close.
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    savedStderr = -1;
}

#if defined(TONELIFT_SANITIZED)
// Installed as the sanitizer's death callback, so a report written to the memory file reaches the
// real stderr before the process ends.
void onSanitizerDeath()
{
    restoreStderr(true);
}
#endif

// --- Camera RAW ------------------------------------------------------------

// LibRaw develops the file and turns it upright by the camera's orientation,
// so the EXIF orientation is not applied a second time.
Picture loadRawPictureUpright(const QString& path, QString* reason)
{
    // Made before the development starts so LibRaw's prints land in it; text() ends the capture
    // before the result is looked at.
    CodecMessages codecMessages;
    QString rawReason;
    const QImage developed = developRawPicture(path, &rawReason);
    const QString codecText = codecMessages.text();
    if (developed.isNull()) {
        setReason(reason, withCodecText(rawReason, codecText));
        return Picture();
    }
    Picture picture(developed);
    if (picture.isNull())
        setReason(reason, QStringLiteral("not enough memory for the picture"));
    return picture;
}

} // namespace

void setCodecMessagesCollected(bool on)
{
#if defined(TONELIFT_SANITIZED)
    // The death callback is installed once per process, on the first call, whatever on is.
    static std::once_flag once;
    std::call_once(once, [] { __sanitizer_set_death_callback(&onSanitizerDeath); });
#endif
    // Only captures begun after this call are affected; one already running ends normally.
    collecting = on;
}

CodecMessages::CodecMessages()
{
    // With collection off the object stays inactive: no lock, no redirect, and text() returns
    // empty.
    if (!collecting)
        return;
    // Held until text(), so a capture on another thread waits instead of sharing the redirect; on
    // this thread the recursive mutex lets captures nest.
    captureMutex.lock();
    active_ = true;
    // Only the outermost capture redirects. If memfd_create or the duplication fails savedStderr
    // stays -1, and if dup2 fails the copy is closed again, so restoreStderr finds nothing to
    // undo.
    if (captureDepth++ == 0) {
        std::fflush(stderr);
        captureFile = memfd_create("tonelift-codec-messages", MFD_CLOEXEC);
        savedStderr = captureFile >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (savedStderr >= 0 && dup2(captureFile, STDERR_FILENO) < 0) {
            close(savedStderr);
            savedStderr = -1;
        }
    }
    std::fflush(stderr);
    // Each capture starts where the file ended, so its text skips what outer captures caught
    // earlier: with 120 bytes already caught, a nested one starts at offset 120.
    start_ = captureFile >= 0 ? lseek(captureFile, 0, SEEK_END) : 0;
}

CodecMessages::~CodecMessages()
{
    // Ending without text() still unlocks the mutex and undoes the redirect; after text() this
    // does nothing.
    text();
}

QString CodecMessages::text()
{
    // Only the first call reads; later calls, and inactive objects, return empty.
    if (!active_)
        return QString();
    active_ = false;
    QByteArray bytes;
    std::fflush(stderr);
    if (captureFile >= 0) {
        // What was printed since this one began, nested ones' text included.
        bytes.resize(4096);
        // At most 4096 bytes are read; pread leaves the shared file offset alone, so later prints
        // keep appending at the end.
        const ssize_t n = pread(captureFile, bytes.data(), size_t(bytes.size()), start_);
        bytes.resize(n > 0 ? int(n) : 0);
    }
    // The last capture to end restores stderr without passing the text on, as it goes into the
    // reason, and closes the memory file.
    if (--captureDepth == 0) {
        restoreStderr(false);
        if (captureFile >= 0)
            close(captureFile);
        captureFile = -1;
    }
    // Unlocked only after the shared state is put back, balancing the lock in the constructor.
    captureMutex.unlock();

    // One line: the lines joined, control characters dropped, cut to a readable length.
    QStringList lines;
    // Lines are trimmed, cleared of control characters and kept once each: "a\nb\na" gives "a; b".
    for (const QByteArray& line : bytes.split('\n')) {
        QString text = QString::fromLocal8Bit(line).trimmed();
        text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
        if (!text.isEmpty() && !lines.contains(text))
            lines.append(text);
    }
    QString caught = lines.join(QStringLiteral("; "));
    if (caught.size() > kCodecTextLimit)
        caught = caught.left(kCodecTextLimit) + QStringLiteral("...");
    return caught;
}

void raisePictureAllocationLimit()
{
    static std::once_flag once;
    // Qt's limit is process-wide, so it is set once, before the first read.
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMegabytes); });
}

Picture loadPictureUpright(const QString& path, QString* reason)
{
    // Reads the metadata from the file only for its orientation and ICC profile.
    return loadPictureUpright(path, ImageMetadata::readFromFile(path), reason);
}

Picture loadPictureUpright(const QString& path, const ImageMetadata& metadata, QString* reason)
{
    return loadPictureUpright(path, metadata.orientation(), metadata.sourceIccProfile(), reason);
}

Picture loadPictureUpright(const QString& path, int orientation, QString* reason)
{
    // With no profile, the colour matching gets an empty one.
    return loadPictureUpright(path, orientation, QByteArray(), reason);
}

Picture loadPictureUpright(const QString& path, int orientation, const QByteArray& iccProfile, QString* reason)
{
    raisePictureAllocationLimit();
    const QFileInfo info(path);
    if (!info.exists()) {
        setReason(reason, QStringLiteral("no such file"));
        return Picture();
    }
    if (!info.isFile()) {
        setReason(reason, QStringLiteral("not a file"));
        return Picture();
    }
    // RAW files, by extension, and HEIF files, by content, go to their own decoders, which take
    // neither orientation nor iccProfile.
    if (isRawPicturePath(path))
        return loadRawPictureUpright(path, reason);
    if (isHeifFile(path))
        return loadHeifPicture(path, reason);

    QImageReader reader(path);
    reader.setAutoTransform(false); // turned below, by the same value the metadata copy resets
    // Made just before the read, so the capture covers only the decoder's prints.
    CodecMessages codecMessages;
    QImage image = reader.read();
    const QString codecText = codecMessages.text();
    if (image.isNull()) {
        setReason(reason, withCodecText(reader.errorString(), codecText));
        return Picture();
    }
    // A decoded image without width or height is refused as well.
    if (image.width() <= 0 || image.height() <= 0) {
        setReason(reason, QStringLiteral("the picture has no pixels"));
        return Picture();
    }
    // Orientation 0 means the metadata did not say, so the reader's own transformation decides:
    // Rotate90 gives 6.
    if (orientation == 0)
        orientation = exifOrientationOf(reader.transformation());
    image = tonelift::orientedImage(image, orientation);
    return finishedPicture(image, iccProfile, reason);
}

Picture loadPictureUpright(const QString& path, QString* reason, QString* warning)
{
    Picture picture = loadPictureUpright(path, reason);
    // The damage check reads the file again; it runs only when a warning is asked for and the
    // picture loaded.
    if (warning)
        *warning = picture.isNull() ? QString() : pictureDamageWarning(path);
    return picture;
}

bool isReadablePictureExtension(const QString& extension)
{
    // Compared in lower case, as the table lists extensions: "JPG" matches "jpg".
    return openedPictureExtensions().contains(extension.toLower());
}

QStringList openedPictureExtensions()
{
    QStringList extensions;
    for (const PictureFormat& format : kOpenedPictureFormats)
        extensions << QString::fromLatin1(format.extensions.data(), int(format.extensions.size()))
                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return extensions;
}

QStringList openedPictureLabels()
{
    QStringList labels;
    for (const PictureFormat& format : kOpenedPictureFormats) {
        const QString label = QString::fromLatin1(format.label.data(), int(format.label.size()));
        // Rows sharing a label, the nine RAW rows and the two HEIC rows, add it once.
        if (!labels.contains(label))
            labels << label;
    }
    return labels;
}

bool hasDecoderForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("heic") || lower == QLatin1String("heif"))
        return true; // libheif, found by content
    if (isRawPictureExtension(lower))
        return true; // LibRaw
    // Everything else depends on the image plugins Qt has loaded.
    return QImageReader::supportedImageFormats().contains(lower.toLatin1());
}
