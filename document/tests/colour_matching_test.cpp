#include "document/colour_matching.h"

#include "document/opened_photo.h"
#include "document/picture_loader.h"
#include "document/save_image.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <lcms2.h>

#include <array>
#include <memory>

namespace {

using Rgb = std::array<int, 3>;

// Display P3 colours and where they land in sRGB, worked out by Little CMS
// from Qt's own P3 profile (the loader takes Qt's route: two routes, one answer).
Rgb p3ToSrgb(const Rgb& p3)
{
    const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const uint8_t in[3] = {uint8_t(p3[0]), uint8_t(p3[1]), uint8_t(p3[2])};
    uint8_t out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return {out[0], out[1], out[2]};
}

const Rgb kSwatches[] = {
    {255, 0, 0},     // P3's reddest red: beyond sRGB, clipped to its red
    {200, 60, 50},   // a saturated red inside both: shifts visibly
    {60, 170, 90},   // a green
    {128, 128, 128}, // mid-grey stays grey
};

// A JPEG tagged Display P3, one flat band per swatch, as a camera set to P3 writes it.
QString p3Jpeg(const QString& path)
{
    QImage image(64 * int(std::size(kSwatches)), 48, QImage::Format_RGB32);
    for (int i = 0; i < int(std::size(kSwatches)); ++i)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(64 * i + x, y, qRgb(kSwatches[i][0], kSwatches[i][1], kSwatches[i][2]));
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    EXPECT_TRUE(image.save(path, "jpeg", 100));
    return path;
}

void expectSwatches(const QImage& image, int tolerance)
{
    for (int i = 0; i < int(std::size(kSwatches)); ++i) {
        const QColor seen = image.pixelColor(64 * i + 32, 24);
        const Rgb expected = p3ToSrgb(kSwatches[i]);
        SCOPED_TRACE(testing::Message() << "P3 " << kSwatches[i][0] << "," << kSwatches[i][1] << ","
                                        << kSwatches[i][2] << " seen " << seen.red() << "," << seen.green()
                                        << "," << seen.blue());
        EXPECT_NEAR(seen.red(), expected[0], tolerance);
        EXPECT_NEAR(seen.green(), expected[1], tolerance);
        EXPECT_NEAR(seen.blue(), expected[2], tolerance);
    }
}

} // namespace

TEST(ColourMatching, ConversionsAgreeWithLittleCms)
{
    // The same swatches reach sRGB whether Qt reads the profile or, when
    // only the raw profile is known, Little CMS converts.
    QImage image(64 * int(std::size(kSwatches)), 48, QImage::Format_RGB32);
    for (int i = 0; i < int(std::size(kSwatches)); ++i)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(64 * i + x, y, qRgb(kSwatches[i][0], kSwatches[i][1], kSwatches[i][2]));
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();

    QImage tagged = image;
    tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    expectSwatches(matchedToSrgb(tagged), 2);
    expectSwatches(matchedToSrgb(image, p3), 2); // untagged: Qt could not read the profile

    // Nothing to do: sRGB, no profile, a profile that is no colour profile.
    QImage srgb = image;
    srgb.setColorSpace(QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(matchedToSrgb(srgb).constBits(), srgb.constBits());
    for (const QImage& same : {matchedToSrgb(image), matchedToSrgb(image, "not a profile")})
        EXPECT_EQ(same.constBits(), image.constBits()) << "converted without cause";
}

// A Display P3 photo opens in sRGB, so what the engine gets and what is saved
// looks as it did, and the saved file no longer claims P3.
TEST(ColourMatching, P3PhotoOpensAndSavesInSrgb)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = p3Jpeg(folder.filePath("p3.jpg"));
    const std::optional<OpenedPhoto> photo = OpenedPhoto::open(source);
    ASSERT_TRUE(photo);
    expectSwatches(photo->picture().image(), 4);

    for (const char* type : {"jpg", "png", "tiff"}) {
        SCOPED_TRACE(type);
        const QString saved = folder.filePath(QStringLiteral("saved.%1").arg(QLatin1String(type)));
        const SaveResult result =
            saveEnhancedImageInDirectoryPath(saved, photo->picture(), *photo, *saveFormatForType(type), 1.0f);
        ASSERT_TRUE(result.saved) << result.error.toStdString();
        QImageReader reader(saved);
        const QImage back = reader.read();
        const QColorSpace space = back.colorSpace();
        EXPECT_TRUE(!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) << space.description().toStdString();
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(saved).toStdString());
        image->readMetadata();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            const QColorSpace embedded =
                QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_)));
            EXPECT_EQ(embedded, QColorSpace(QColorSpace::SRgb));
        }
        // Read back as sRGB, the colours are still the ones the P3 file showed.
        expectSwatches(back, 5);
    }
}
