/*
 * Checks the camera RAW path using DNG files that writeDng builds from a DngFixture scene,
 * orientation and colour cast. Each orientation must open upright at the right size with the red
 * marker in the expected corner. openToShow's half-size development must match it, and a saved
 * JPEG must keep the camera's EXIF, drop the sensor tags and reset the orientation. Other tests
 * cover white balance neutralising casts, refusal of cut or foreign files with a reason, the
 * pixel-limit environment variable being checked before developing, and which extensions count as
 * RAW.
 */
#include "document/raw_reader.h"

#include "document/image_properties.h"
#include "document/open_rules.h"
#include "document/opened_photo.h"
#include "document/picture_loader.h"
#include "document/save_image.h"
#include "document/tests/dng_fixture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cmath>

namespace {

// A scene with a red block at its top left and a white block at its bottom
// right (a developer brightens until about 1 % of pixels are white), grey
// elsewhere, so the turn and the colour of a development can both be read.
QImage markedScene(QSize size)
{
    QImage scene(size, QImage::Format_RGB888);
    scene.fill(QColor(128, 128, 128));
    QPainter painter(&scene);
    // Quarter-size blocks: for 96 x 64 each block is 24 x 16.
    const int w = size.width() / 4, h = size.height() / 4;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(size.width() - w, size.height() - h, w, h, Qt::white);
    return scene;
}

// The mean colour of a rectangle, in 8-bit levels.
std::array<double, 3> meanOf(const QImage& image, QRect area)
{
    std::array<double, 3> sum{};
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
        }
    for (double& channel : sum)
        channel /= double(area.width()) * area.height();
    return sum;
}

QRect centreOf(QRect corner)
{
    // Keeps the middle half of each side, for example 24 x 16 becomes 12 x 8, so averaging stays
    // clear of the block's borders.
    return corner.adjusted(corner.width() / 4, corner.height() / 4, -corner.width() / 4, -corner.height() / 4);
}

std::string exifText(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    auto found = image->exifData().findKey(Exiv2::ExifKey(key));
    // "(absent)" marks a missing key, so a test can require that a tag was dropped.
    return found == image->exifData().end() ? std::string("(absent)") : found->toString();
}

} // namespace

TEST(RawReader, OpensUprightAtItsSizeWithTheCameraExifInTheSavedCopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QSize stored(96, 64);
    // Where the stored top-left red block ends up once upright.
    const struct {
        int orientation;
        QSize upright;
        // Where the stored top-left block lands: orientation 3 moves it to bottom-right, 6 to
        // top-right and 8 to bottom-left.
        bool redOnTheRight, redAtTheBottom;
    } cases[] = {
        {1, {96, 64}, false, false},
        {3, {96, 64}, true, true},
        {6, {64, 96}, true, false},
        {8, {64, 96}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        DngFixture fixture;
        fixture.scene = markedScene(stored);
        fixture.orientation = c.orientation;
        const QString path = folder.filePath(QStringLiteral("camera-%1.DNG").arg(c.orientation));
        ASSERT_TRUE(writeDng(path, fixture));

        QString reason;
        std::optional<OpenedPhoto> photo = OpenedPhoto::open(path, &reason);
        ASSERT_TRUE(photo) << reason.toStdString();
        const QImage image = photo->picture().image();
        ASSERT_EQ(image.size(), c.upright);
        EXPECT_EQ(photo->pixelSize(), c.upright);
        EXPECT_EQ(QSize(int(photo->file().width()), int(photo->file().height())), c.upright);

        // The red block is a quarter of the upright size: 24 x 16 for orientations 1 and 3, 16 x
        // 24 for 6 and 8.
        const QSize corner(c.upright.width() / 4, c.upright.height() / 4);
        const QRect red(QPoint(c.redOnTheRight ? c.upright.width() - corner.width() : 0,
                               c.redAtTheBottom ? c.upright.height() - corner.height() : 0),
                        corner);
        const auto mean = meanOf(image, centreOf(red));
        // The red channel must exceed green by 80 levels inside the block.
        EXPECT_GT(mean[0], mean[1] + 80) << "the red block is not where upright puts it";

        // The window's quick development shows the same picture, turned the same way.
        std::optional<OpenedPhoto> shown = OpenedPhoto::openToShow(path, &reason);
        ASSERT_TRUE(shown) << reason.toStdString();
        EXPECT_EQ(shown->shownPicture().size(), QSizeF(c.upright));
        // The shown image has half the pixels, for example 48 x 32 for 96 x 64, while size()
        // reports the full upright size.
        EXPECT_EQ(shown->shownPicture().image().size(), c.upright / 2);
        EXPECT_EQ(shown->picture().image(), image) << "what is saved is the full development";
        const QImage half = shown->shownPicture().image();
        // The block's rectangle halved to match the half-size image.
        const QRect halfRed(red.topLeft() / 2, red.size() / 2);
        EXPECT_GT(meanOf(half, centreOf(halfRed))[0], meanOf(half, centreOf(halfRed))[1] + 80);

        const QString saved = folder.filePath(QStringLiteral("saved-%1.jpg").arg(c.orientation));
        const SaveResult result = saveEnhancedImageInDirectoryPath(saved, photo->picture(), *photo,
                                                                   *saveFormatForType("jpeg"), 0.9f);
        ASSERT_TRUE(result.saved) << result.error.toStdString();
        EXPECT_EQ(exifText(saved, "Exif.Image.Model"), "Test Camera");
        EXPECT_EQ(exifText(saved, "Exif.Photo.DateTimeOriginal"), "2021:06:05 14:30:00");
        // The saved pixels are already upright, so the orientation is written as 1.
        EXPECT_EQ(exifText(saved, "Exif.Image.Orientation"), "1");
        // The sensor's description belongs to the RAW, not to a developed copy.
        EXPECT_EQ(exifText(saved, "Exif.Image.DNGVersion"), "(absent)");
        EXPECT_EQ(exifText(saved, "Exif.Image.CFAPattern"), "(absent)");
    }
}

TEST(RawReader, TheCameraWhiteBalanceTurnsAGreyCardGrey)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // How far the sensor's red and blue fall behind green under the light shot in.
    const std::array<double, 3> casts[] = {{1.0, 1.0, 1.0}, {0.45, 1.0, 0.7}, {0.8, 1.0, 0.5}, {0.6, 0.9, 0.95}};
    const QSize size(128, 96);
    // For 128 x 96 this is the 64 x 48 area at (32, 24) shrunk to 32 x 24 at (48, 36). It lies
    // clear of the red block (0 to 31, 0 to 23) and the white one (from 96, 72), so it is plain
    // grey.
    const QRect card = centreOf(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
    for (const auto& cast : casts) {
        SCOPED_TRACE(testing::Message() << cast[0] << " " << cast[1] << " " << cast[2]);
        DngFixture fixture;
        fixture.scene = markedScene(size);
        fixture.cast = cast;
        const QString path = folder.filePath(QStringLiteral("card.dng"));
        ASSERT_TRUE(writeDng(path, fixture));
        QString reason;
        const Picture picture = loadPictureUpright(path, &reason);
        ASSERT_FALSE(picture.isNull()) << reason.toStdString();
        const auto grey = meanOf(picture.image(), card);
        // Green must be neither near black nor clipped.
        EXPECT_GT(grey[1], 60);
        EXPECT_LT(grey[1], 230);
        // After white balance, red and blue must each be within 4 levels of green.
        EXPECT_NEAR(grey[0], grey[1], 4);
        EXPECT_NEAR(grey[2], grey[1], 4);
    }
}

TEST(RawReader, BrokenFilesAreRefusedWithAReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DngFixture fixture;
    fixture.scene = markedScene(QSize(96, 64));
    const QString whole = folder.filePath("whole.dng");
    ASSERT_TRUE(writeDng(whole, fixture));
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();

    const struct {
        const char* name;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"cut.dng", bytes.left(bytes.size() * 2 / 3), "cut short"},
        {"header-only.dng", bytes.left(600), "cut short"},
        {"garbage.nef", QByteArray(5000, 'x'), "not a camera RAW file"},
        {"empty.cr3", QByteArray(), "not a camera RAW file"},
        {"text.arw", "II*\0 this is no picture", "not a camera RAW file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        QString reason;
        EXPECT_TRUE(loadPictureUpright(path, &reason).isNull());
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        // Both ways of opening refuse the same files.
        EXPECT_FALSE(OpenedPhoto::openToShow(path));
        EXPECT_FALSE(OpenedPhoto::open(path));
    }
}

TEST(RawReader, ThePixelLimitIsCheckedBeforeDeveloping)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DngFixture fixture;
    fixture.scene = markedScene(QSize(96, 64));
    const QString path = folder.filePath("camera.dng");
    ASSERT_TRUE(writeDng(path, fixture));
    // 96 x 64 = 6144 pixels, over the limit of 6000, so the file is refused before developing and
    // the reason names "96 x 64".
    qputenv("TONELIFT_MAX_PIXELS", "6000");
    QString reason;
    const bool refused = loadPictureUpright(path, &reason).isNull();
    // Unset before the checks so a failed expectation cannot leave the limit set for later tests.
    qunsetenv("TONELIFT_MAX_PIXELS");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(reason.contains(QLatin1String("96 x 64"))) << reason.toStdString();
    // Without the variable the same file loads.
    EXPECT_FALSE(loadPictureUpright(path).isNull());
}

TEST(RawReader, RawExtensionsAreReadable)
{
    // Upper-case extensions are accepted as well.
    for (const char* extension : {"dng", "DNG", "cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef"})
        EXPECT_TRUE(isReadablePictureExtension(QLatin1String(extension))) << extension;
    EXPECT_FALSE(isRawPictureExtension(QStringLiteral("jpg")));
    // A name close to a RAW extension, "raw2", is not taken as one.
    EXPECT_FALSE(isRawPictureExtension(QStringLiteral("raw2")));
}
