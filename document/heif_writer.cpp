/*
 * Encodes an opaque 8-bit RGB QImage into a complete HEIC or AVIF file in memory through libheif.
 * encodeHeif copies the rows into a libheif image, attaches the colour description, encodes it
 * into a context, adds Exif and XMP to the resulting handle, then writes the context through a
 * callback that appends to a QByteArray. Each libheif object is held by a unique_ptr whose deleter
 * calls the matching libheif free or release function, so every early return frees what was
 * allocated. A libheif failure ends with an empty array and a reason, while a refused metadata
 * block only adds a warning.
 */
#include "document/heif_writer.h"

#include <QCoreApplication>

#include "document/reason.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

// Deleters for unique_ptr, one per libheif object kind, each calling that kind's own free or
// release function.
struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifEncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifOptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

// Any codec other than Hevc maps to AV1.
heif_compression_format compressionOf(HeifCodec codec)
{
    return codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1;
}

// Returns true and sets the reason when libheif reports an error; a blank libheif message is
// replaced by a fixed sentence.
bool failed(const heif_error& result, QString* error)
{
    if (result.code == heif_error_Ok)
        return false;
    const QString message = QString::fromUtf8(result.message).trimmed();
    setReason(error, message.isEmpty() ? QCoreApplication::translate("PictureReasons", "the HEIF encoder refused the picture") : message);
    return true;
}

// libheif's write callback: userdata is the QByteArray passed to heif_context_write, the bytes are
// appended to it and success is always reported.
heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

bool hasHeifEncoder(HeifCodec codec)
{
    return heif_have_encoder_for_format(compressionOf(codec)) != 0;
}

QByteArray encodeHeif(const QImage& rgb888, HeifCodec codec, int quality, const EmbeddedMetadata& metadata,
                      QString* error, QStringList* warnings)
{
    // Only Format_RGB888 is accepted; other formats are refused, not converted.
    if (rgb888.format() != QImage::Format_RGB888 || rgb888.isNull()) {
        setReason(error, QCoreApplication::translate("PictureReasons", "there is no picture to write"));
        return {};
    }
    const std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    heif_encoder* encoderOut = nullptr;
    if (failed(heif_context_get_encoder_for_format(context.get(), compressionOf(codec), &encoderOut), error))
        return {};
    const std::unique_ptr<heif_encoder, HeifEncoderRelease> encoder(encoderOut);
    // The quality is clamped first, so 150 becomes 100 and -5 becomes 0.
    if (failed(heif_encoder_set_lossy_quality(encoder.get(), qBound(0, quality, 100)), error))
        return {};

    const int width = rgb888.width(), height = rgb888.height();
    heif_image* imageOut = nullptr;
    if (failed(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &imageOut), error))
        return {};
    const std::unique_ptr<heif_image, HeifImageRelease> image(imageOut);
    // One interleaved plane of 8 bits per sample, three bytes per pixel.
    if (failed(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8), error))
        return {};
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane) {
        setReason(error, QCoreApplication::translate("PictureReasons", "not enough memory for the picture"));
        return {};
    }
    // Copied row by row because the two strides may differ: QImage pads lines to 4 bytes, so a
    // width of 5 has 16-byte lines of which 15 bytes are copied.
    for (int y = 0; y < height; ++y)
        std::memcpy(plane + size_t(y) * size_t(stride), rgb888.constScanLine(y), size_t(width) * 3);

    // The colour: the profile when there is one, and always the sRGB
    // description with full-range samples, so that readers that look at
    // only one of the two boxes show the same colours.
    if (!metadata.iccProfile.isEmpty()
        && heif_image_set_raw_color_profile(image.get(), "prof", metadata.iccProfile.constData(),
                                            size_t(metadata.iccProfile.size()))
               .code
               != heif_error_Ok
        && warnings)
        warnings->append(QCoreApplication::translate("PictureReasons", "the colour profile could not be copied"));
    // BT.709 primaries with the sRGB transfer curve and a BT.601 matrix, full range.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    const std::unique_ptr<heif_encoding_options, HeifOptionsFree> options(heif_encoding_options_alloc());
    // Alpha is not saved since the input has none.
    options->save_alpha_channel = 0;
    options->output_nclx_profile = nclx;
    options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;

    heif_image_handle* handleOut = nullptr;
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &handleOut);
    heif_nclx_color_profile_free(nclx);
    if (failed(encoded, error))
        return {};
    const std::unique_ptr<heif_image_handle, HeifHandleRelease> handle(handleOut);

    // Exif and XMP attach to the encoded handle, so they can only be added after encoding
    // succeeds; a refusal leaves the block out and the file is still written.
    if (!metadata.exif.isEmpty()
        && heif_context_add_exif_metadata(context.get(), handle.get(), metadata.exif.constData(), int(metadata.exif.size()))
                   .code
               != heif_error_Ok
        && warnings)
        warnings->append(QCoreApplication::translate("PictureReasons", "the Exif metadata could not be copied"));
    if (!metadata.xmp.isEmpty()
        && heif_context_add_XMP_metadata(context.get(), handle.get(), metadata.xmp.constData(), int(metadata.xmp.size()))
                   .code
               != heif_error_Ok
        && warnings)
        warnings->append(QCoreApplication::translate("PictureReasons", "the XMP metadata could not be copied"));

    QByteArray file;
    // Zero-initialised, then version 1 with appendTo as its write function.
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendTo;
    // The QByteArray file is handed to appendTo as its userdata.
    if (failed(heif_context_write(context.get(), &writer, &file), error))
        return {};
    return file;
}
