#include "document/heif_reader.h"

#include "document/image_properties.h"
#include "document/open_rules.h"
#include "document/opened_photo.h"
#include "document/picture_loader.h"
#include "document/picture_source.h"
#include "document/save_image.h"
#include "document/tests/test_exif.h"
#include "document/tests/test_files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

using namespace testfiles;

namespace {

const QString kPhoneJpeg = QStringLiteral(TONELIFT_PHOTOS_DIR "/leuvenA.jpg"); // a phone camera's Exif

// The way most HEIC files in the wild are made from a camera JPEG: heif-enc,
// which keeps the Exif block (orientation included) but writes no rotation.
QString heifEncoded(const QString& jpeg, const QString& heic)
{
    QProcess encoder;
    encoder.start(QStringLiteral(TONELIFT_HEIF_ENC), {"-q", "70", jpeg, "-o", heic});
    if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0)
        ADD_FAILURE() << "heif-enc failed: " << encoder.readAllStandardError().toStdString();
    return heic;
}

// A phone's HEIC: the pixels as the sensor read them, a rotation box that
// turns them upright and an Exif block that says the same.
QString phoneHeic(const QImage& stored, const QString& path, heif_orientation orientation, const QByteArray& exif)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_image_handle* handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, &handle);
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size()));
    EXPECT_EQ(heif_context_write_to_file(context, QFile::encodeName(path).constData()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return path;
}

// The phone photo's Exif as a TIFF block, saying the given orientation.
QByteArray phoneExif(uint16_t orientation)
{
    auto source = openImage(kPhoneJpeg);
    Exiv2::ExifData exif = source->exifData();
    exif["Exif.Image.Orientation"] = orientation;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size()));
}

// Four flat quarters, easy to find again after turning and lossy coding.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, y < h ? (x < w ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                       : (x < w ? qRgb(30, 40, 210) : qRgb(240, 240, 240)));
    return image;
}

int farthest(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class HeifOpening : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

} // namespace

// A HEIC opens as it is meant to be seen, at its size, and its camera's Exif
// reaches the files saved from it, saying what the saved pixels are.
TEST_F(HeifOpening, UprightWithItsExif)
{
    ASSERT_TRUE(folder.isValid());
    // heif-enc keeps the JPEG's Exif orientation 6 without a rotation box:
    // HEIF readers follow the boxes only, so it is seen as stored.
    const QString sideways = folder.filePath("sideways.jpg");
    ASSERT_TRUE(QFile::copy(kPhoneJpeg, sideways));
    QFile::setPermissions(sideways, QFile::ReadOwner | QFile::WriteOwner);
    {
        auto image = openImage(sideways);
        Exiv2::ExifData exif = image->exifData();
        exif["Exif.Image.Orientation"] = uint16_t(6);
        image->setExifData(exif);
        image->writeMetadata();
    }
    const QImage stored = quarters(QSize(320, 240));
    const struct {
        const char* name;
        QString path;
        QSize shown;
        QImage expected; // null: not compared
    } cases[] = {
        {"heif-enc from a camera JPEG", heifEncoded(kPhoneJpeg, folder.filePath("camera.heic")), QSize(751, 563), {}},
        {"Exif orientation without a box", heifEncoded(sideways, folder.filePath("exif-only.heic")), QSize(751, 563),
         {}},
        {"turned by its box, Exif agreeing",
         phoneHeic(stored, folder.filePath("phone.heic"), heif_orientation_rotate_90_cw, phoneExif(6)),
         QSize(240, 320), stored.transformed(QTransform().rotate(90))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const std::optional<OpenedPhoto> photo = OpenedPhoto::open(c.path, &reason);
        ASSERT_TRUE(photo) << reason.toStdString();
        EXPECT_EQ(photo->pixelSize(), c.shown);
        EXPECT_EQ(QSize(int(photo->file().width()), int(photo->file().height())), c.shown);
        EXPECT_TRUE(validateFileToOpen(c.path).canOpen);
        if (!c.expected.isNull()) {
            const QImage seen = photo->picture().image();
            for (const QPoint& at : {QPoint(60, 80), QPoint(180, 80), QPoint(60, 240), QPoint(180, 240)}) {
                EXPECT_LE(farthest(seen.pixel(at), c.expected.pixel(at)), 24) << at.x() << "," << at.y();
                EXPECT_EQ(qAlpha(seen.pixel(at)), 255);
            }
        }
        const std::optional<QVariantMap> properties = photo->file().properties();
        ASSERT_TRUE(properties);
        EXPECT_EQ(properties->value("{TIFF}").toMap().value("Model").toString(), QStringLiteral("iPhone 6"));

        const QString saved = folder.filePath(QStringLiteral("saved-%1.jpg").arg(QFileInfo(c.path).baseName()));
        const SaveResult result =
            saveEnhancedImageInDirectoryPath(saved, photo->picture(), *photo, *saveFormatForType("jpg"), 0.9f);
        ASSERT_TRUE(result.saved) << result.error.toStdString();
        EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join("; ").toStdString();
        auto written = openImage(saved);
        EXPECT_EQ(exifText(*written, "Exif.Image.Make"), "Apple");
        EXPECT_EQ(exifText(*written, "Exif.Image.Model"), "iPhone 6");
        EXPECT_EQ(exifText(*written, "Exif.Photo.DateTimeOriginal"), "2019:04:14 13:46:10");
        EXPECT_EQ(exifText(*written, "Exif.Image.Orientation"), "1");
        EXPECT_EQ(exifText(*written, "Exif.Photo.PixelXDimension"), std::to_string(c.shown.width()));
        EXPECT_EQ(QImage(saved).size(), c.shown);
    }
}

// A damaged HEIC is refused with libheif's reason, by the loader and by the
// open checks alike, and the pixel limit holds before anything is decoded.
TEST_F(HeifOpening, BrokenFilesAreRefusedWithAReason)
{
    ASSERT_TRUE(folder.isValid());
    const QByteArray whole = fileBytes(heifEncoded(kPhoneJpeg, folder.filePath("whole.heic")));
    ASSERT_GT(whole.size(), 1000);
    // A valid start, then nothing a decoder can use.
    const QByteArray ftyp = QByteArray::fromHex("0000001866747970686569630000000068656963") + "mif1";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut.heic", whole.left(whole.size() / 2)},
        {"header-only.heic", whole.left(40)},
        {"noise.heic", ftyp + QByteArray(3000, '\x5a')},
        {"zeroed-data.heic", whole.left(whole.size() / 2) + QByteArray(whole.size() / 2, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(folder.filePath(c.name), c.bytes);
        QString reason;
        EXPECT_FALSE(OpenedPhoto::open(path, &reason));
        EXPECT_FALSE(reason.isEmpty());
        const OpenValidation validation = validateFileToOpen(path);
        EXPECT_FALSE(validation.canOpen);
        EXPECT_EQ(validation.alert.message,
                  QStringLiteral(" Selected file is either damaged or not supported by application."));
    }

    // A damaged box size and brand ("`eic") make exiv2 take the file for a
    // QuickTime film, whose reader walked the claimed 67 MB four bytes at a
    // time: refused by what it is, without reading it as one.
    QByteArray film = whole;
    film[0] = '\x04';
    film[8] = '`';
    const PictureSource filmSource = PictureSource::fromBytes(QStringLiteral("film.heic"), film);
    QString metadataError;
    EXPECT_TRUE(filmSource.metadata(&metadataError).isEmpty());
    EXPECT_EQ(metadataError, QStringLiteral("not a picture"));
    EXPECT_FALSE(OpenedPhoto::open(writeFile(folder.filePath("film.heic"), film)));

    // Over the limit: refused by size, before decoding.
    const QString path = folder.filePath("whole.heic");
    qputenv("TONELIFT_MAX_PIXELS", "400000");
    QString reason;
    const Picture refused = loadPictureUpright(path, &reason);
    qunsetenv("TONELIFT_MAX_PIXELS");
    EXPECT_TRUE(refused.isNull());
    EXPECT_TRUE(reason.contains(QStringLiteral("751 x 563"))) << reason.toStdString();
    EXPECT_FALSE(loadPictureUpright(path, &reason).isNull());
}
