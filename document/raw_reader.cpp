/*
 * Recognises camera RAW files by extension and reads or develops them with LibRaw from bytes held
 * in memory. Each public call builds its own RawProcessor and opens the buffer through openRaw;
 * the header reader stops there, while development sets LibRaw's output options, unpacks,
 * processes and copies LibRaw's image into an 8-bit RGB888 or 16-bit RGBX64 QImage. Data errors
 * LibRaw reports through its callback land in the processor's flag and become a reason instead of
 * a picture. On failure the result is nullopt or a null QImage, with the reason set.
 */
#include "document/raw_reader.h"

#include "document/reason.h"
#include "engine/pixel_limit.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <libraw.h>

#include <array>
#include <memory>

namespace {

// Matched exactly against the extension lowered to Latin-1, so "NEF" and "Nef" count as "nef".
constexpr std::array<const char*, 9> kRawExtensions = {"dng", "cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef"};

// LibRaw's flip (0 upright, 3 upside down, 5 turned left, 6 turned right) as EXIF orientation.
int exifOrientationOfFlip(int flip)
{
    // Every flip other than 3, 5 and 6, including 0 and unknown values, counts as upright (1).
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

// A processor that reports data errors to us instead of printing them.
struct RawProcessor {
    // The options keep LibRaw's own error callbacks quiet; the constructor then installs a handler
    // that only sets dataError. It holds this object's address, so a processor is used where it
    // was made and not copied.
    std::unique_ptr<LibRaw> raw =
        std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    bool dataError = false;

    RawProcessor()
    {
        raw->set_dataerror_handler(
            [](void* self, const char*, const int) { static_cast<RawProcessor*>(self)->dataError = true; }, this);
    }
};

QString libRawReason(int code)
{
    // Lowered so LibRaw's message reads inside the parentheses of the translated reasons.
    return QString::fromLatin1(libraw_strerror(code)).toLower();
}

// Opens the header; false with a reason when LibRaw does not read it. The
// bytes must outlive the processor.
bool openRaw(RawProcessor& processor, const QByteArray& bytes, QString* reason)
{
    // LibRaw only reads the buffer, though its signature does not say so.
    const int opened = processor.raw->open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    if (opened != LIBRAW_SUCCESS) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "not a camera RAW file this program reads (%1)").arg(libRawReason(opened)));
        return false;
    }
    const libraw_image_sizes_t& sizes = processor.raw->imgdata.sizes;
    // A header with a zero side is refused here, so every caller gets a picture with pixels.
    if (sizes.width == 0 || sizes.height == 0) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "the picture has no pixels"));
        return false;
    }
    return true;
}

} // namespace

bool isRawPictureExtension(const QString& extension)
{
    const QByteArray lower = extension.toLower().toLatin1();
    for (const char* raw : kRawExtensions)
        if (lower == raw)
            return true;
    return false;
}

bool isRawPicturePath(const QString& path)
{
    return isRawPictureExtension(QFileInfo(path).suffix());
}

std::optional<RawPictureHeader> readRawPictureHeader(const QByteArray& bytes, QString* reason)
{
    // Only the header is opened; nothing is unpacked, so no pixel data is decoded.
    RawProcessor processor;
    if (!openRaw(processor, bytes, reason))
        return std::nullopt;
    const libraw_image_sizes_t& sizes = processor.raw->imgdata.sizes;
    return RawPictureHeader{QSize(sizes.width, sizes.height), exifOrientationOfFlip(sizes.flip)};
}

namespace {

QImage developWithLibRaw(const QByteArray& bytes, QString* reason, RawDevelopment development, int bits)
{
    RawProcessor processor;
    if (!openRaw(processor, bytes, reason))
        return QImage();
    LibRaw& raw = *processor.raw;
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    // Checked before anything is unpacked: a small file may claim a huge sensor.
    if (int64_t(sizes.width) * sizes.height > tonelift::maxPixels()) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "the picture is %1 x %2 pixels, more than this program opens")
                              .arg(sizes.width)
                              .arg(sizes.height));
        return QImage();
    }

    libraw_output_params_t& params = raw.imgdata.params;
    // Camera white balance, sRGB output at the requested bits per sample, AHD interpolation, and
    // half size only when HalfSize is asked for.
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = bits;
    params.user_qual = 3;     // AHD
    params.half_size = development == RawDevelopment::HalfSize ? 1 : 0;

    // Processing runs only when unpacking raised no data error, and a data error reported during
    // processing still turns success into a failure, so damaged data never yields a picture; the
    // message then names damage rather than LibRaw's code.
    int status = raw.unpack();
    if (status == LIBRAW_SUCCESS && !processor.dataError)
        status = raw.dcraw_process();
    if (status == LIBRAW_SUCCESS && processor.dataError)
        status = LIBRAW_IO_ERROR;
    if (status != LIBRAW_SUCCESS) {
        setReason(reason, processor.dataError
                              ? QCoreApplication::translate("PictureReasons", "the RAW data is cut short or damaged")
                              : QCoreApplication::translate("PictureReasons", "the RAW data cannot be developed (%1)").arg(libRawReason(status)));
        return QImage();
    }

    // Turned upright by the camera's own orientation, here and only here.
    int made = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> developed(
        raw.dcraw_make_mem_image(&made), &LibRaw::dcraw_clear_mem);
    // The result must be a 3-colour bitmap at the bit depth asked for, since the copies below read
    // exactly three samples per pixel of that size.
    if (!developed || made != LIBRAW_SUCCESS || developed->type != LIBRAW_IMAGE_BITMAP || developed->colors != 3
        || developed->bits != bits) {
        setReason(reason, QCoreApplication::translate("PictureReasons", "the RAW data cannot be developed (%1)").arg(libRawReason(made)));
        return QImage();
    }
    raw.recycle();  // the working buffers go before the picture is copied out
    QImage image;
    if (bits == 8) {
        // A view over LibRaw's buffer, whose rows are width * 3 bytes; it is copied because the
        // buffer is freed with `developed` on return.
        const QImage view(developed->data, developed->width, developed->height, int(developed->width) * 3,
                          QImage::Format_RGB888);
        image = view.copy();
    } else {
        // LibRaw's 16-bit samples are in the machine's byte order.
        image = QImage(developed->width, developed->height, QImage::Format_RGBX64);
        const auto* samples = reinterpret_cast<const quint16*>(developed->data);
        for (int y = 0; !image.isNull() && y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
            const quint16* in = samples + size_t(y) * size_t(developed->width) * 3;
            for (int x = 0; x < image.width(); ++x) {
                line[4 * x] = in[3 * x];
                line[4 * x + 1] = in[3 * x + 1];
                line[4 * x + 2] = in[3 * x + 2];
                line[4 * x + 3] = 0xffff;
            }
        }
    }
    // Also catches a failed copy in the 8-bit branch.
    if (image.isNull())
        setReason(reason, QCoreApplication::translate("PictureReasons", "not enough memory for the picture"));
    return image;
}

} // namespace

QImage developRawPicture(const QByteArray& bytes, QString* reason, RawDevelopment development)
{
    return developWithLibRaw(bytes, reason, development, 8);
}

QImage developRawPictureDeep(const QByteArray& bytes, QString* reason)
{
    // Always full size, at 16 bits per sample.
    return developWithLibRaw(bytes, reason, RawDevelopment::Full, 16);
}
