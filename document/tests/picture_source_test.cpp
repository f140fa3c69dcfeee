/*
 * Checks PictureSource, the single read of a file that decides its kind and feeds OpenedPhoto. A
 * known 6 x 4 picture is written as PNG, TIFF with orientation 6, BMP, GIF and lossless WebP, and
 * each opened result is compared pixel for pixel with the expected upright image. Other tests
 * check that opening from a source already read ignores later changes to the file, how the kind
 * follows from name and bytes, and the reasons given for a missing path and a directory.
 */
#include "document/picture_source.h"

#include "document/image_properties.h"
#include "document/opened_photo.h"
#include "document/picture_loader.h"
#include "document/tests/test_exif.h"
#include "document/tests/test_files.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <gif_lib.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace testfiles;

namespace {

// 6 x 4 opaque pixels, each of its own colour, so any turn, mirror or shift shows.
QImage knownPicture()
{
    QImage picture(6, 4, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(40 * x + 10, 60 * y + 20, 255 - 30 * (x + y)));
    return picture;
}

bool writeWithQt(const QImage& picture, const QString& path, const char* format, int quality = -1)
{
    QImageWriter writer(path, format);
    // A negative quality leaves the writer's default.
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(picture);
}

int writeToQFile(GifFileType* gif, const GifByteType* data, int length)
{
    // giflib's output callback: UserData is the QFile given to EGifOpen, and the return value is
    // the number of bytes written.
    return int(static_cast<QFile*>(gif->UserData)->write(reinterpret_cast<const char*>(data), length));
}

// Qt reads GIF but does not write it: giflib does, with a palette of exactly the picture's colours.
bool writeGif(const QImage& picture, const QString& path)
{
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indices;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Each pixel gets its own palette entry without merging, so the 24 pixels use indices
            // 0 to 23.
            indices.push_back(GifByteType(palette.size()));
            palette.push_back({GifByteType(colour.red()), GifByteType(colour.green()), GifByteType(colour.blue())});
        }
    // 32 is the next power of two above 24; resize fills the added entries with zeros.
    palette.resize(32); // a palette's size is a power of two
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    int status = 0;
    GifFileType* gif = EGifOpen(&file, writeToQFile, &status);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(int(palette.size()), palette.data());
    // The steps are chained with && so that a failing step stops the rest. The screen uses 8-bit
    // colour resolution, background index 0 and the global map; the image is not interlaced and
    // has no local map.
    bool ok = map && EGifPutScreenDesc(gif, picture.width(), picture.height(), 8, 0, map) != GIF_ERROR
              && EGifPutImageDesc(gif, 0, 0, picture.width(), picture.height(), false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < picture.height(); ++y)
        ok = EGifPutLine(gif, indices.data() + y * picture.width(), picture.width()) != GIF_ERROR;
    GifFreeMapObject(map);
    // The file is closed even when a write step failed, and the result needs both the close and
    // every step to succeed.
    return EGifCloseFile(gif, &status) != GIF_ERROR && ok;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Converting both to RGBA8888 makes every byte one channel, so a row is width x 4 bytes
    // compared one by one. The loop uses only the left image's size, so callers must pass equal
    // sizes.
    const QImage left = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage right = b.convertToFormat(QImage::Format_RGBA8888);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width() * 4; ++x)
            largest = std::max(largest, std::abs(left.constScanLine(y)[x] - right.constScanLine(y)[x]));
    return largest;
}

} // namespace

// Each format Qt's readers open, written from a known picture: the opened
// photo's record, size and pixels as the person sees them.
TEST(PictureSource, OpensEachFormatOfQtsReadersUpright)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage stored = knownPicture();
    const QImage turnedRight = stored.transformed(QTransform().rotate(90)); // what orientation 6 shows

    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        QImage upright;
        int tolerance; // 0: lossless
    };
    const Case cases[] = {
        {"photo.png", [&](const QString& path) { return writeWithQt(stored, path, "png"); }, stored, 0},
        {"photo.tif",
         [&](const QString& path) {
             if (!writeWithQt(stored, path, "tiff"))
                 return false;
             // Only the TIFF case is marked as turned, so its expected picture is the 4 x 6
             // turnedRight.
             setOrientation(path, 6);
             return true;
         },
         turnedRight, 0},
        {"photo.bmp", [&](const QString& path) { return writeWithQt(stored, path, "bmp"); }, stored, 0},
        {"photo.gif", [&](const QString& path) { return writeGif(stored, path); }, stored, 0},
        // Quality 100 is Qt's way of asking for lossless WebP.
        {"photo.webp", [&](const QString& path) { return writeWithQt(stored, path, "webp", 100); }, stored, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.write(path));
        QString reason;
        const std::optional<OpenedPhoto> photo = OpenedPhoto::open(path, &reason);
        ASSERT_TRUE(photo) << reason.toStdString();
        EXPECT_EQ(photo->pixelSize(), c.upright.size());
        EXPECT_EQ(QSize(int(photo->file().width()), int(photo->file().height())), c.upright.size());
        // Asserted, not expected, because largestDifference below reads both images at the left
        // one's size.
        ASSERT_EQ(photo->picture().image().size(), c.upright.size());
        EXPECT_LE(largestDifference(photo->picture().image(), c.upright), c.tolerance);
    }
}

// What is opened comes from the one read: the file may change or go after it.
TEST(PictureSource, EverythingComesFromOneRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = copyOf(folder, kLeuven, QStringLiteral("photo.jpg"));
    setOrientation(path, 6);
    const std::optional<PictureSource> source = PictureSource::read(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind(), PictureKind::QtReadable);
    const Picture expected = loadPictureUpright(path);
    // The file is overwritten after the read, so everything below must come from the bytes the
    // source already holds.
    writeFile(path, "no longer a picture");

    QString reason;
    const std::optional<OpenedPhoto> photo = OpenedPhoto::open(*source, &reason);
    ASSERT_TRUE(photo) << reason.toStdString();
    EXPECT_EQ(photo->metadata().orientation(), 6);
    EXPECT_EQ(photo->pixelSize(), QSize(150, 200));
    EXPECT_EQ(photo->file().width(), 150);
    EXPECT_TRUE(photo->picture().image() == expected.image());
    // The held source still decodes, while a fresh read of the overwritten file does not.
    EXPECT_TRUE(source->decodes());
    EXPECT_FALSE(PictureSource::read(path)->decodes());
}

// The kind is decided once: RAW by the name, HEIF by the content whatever the
// name says, everything else by Qt's readers.
TEST(PictureSource, KindOfAFile)
{
    // Built from hex bytes and padded with eight zero bytes; it is used under two different names
    // below.
    const QByteArray heifStart = QByteArray::fromHex("0000001866747970686569630000000068656963") + QByteArray(8, '\0');
    struct Case {
        const char* path;
        QByteArray bytes;
        PictureKind kind;
    } const cases[] = {
        {"a.jpg", fileBytes(kLeuven), PictureKind::QtReadable},
        {"a.DNG", QByteArray("II*\0", 4), PictureKind::Raw},
        {"a.heic", heifStart, PictureKind::Heif},
        {"phone.jpg", heifStart, PictureKind::Heif},
        {"a.png", QByteArray(), PictureKind::QtReadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureSource::fromBytes(QString::fromLatin1(c.path), c.bytes).kind(), c.kind) << c.path;
}

TEST(PictureSource, FilesThatCannotBeReadSayWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString reason;
    EXPECT_FALSE(PictureSource::read(folder.filePath("missing.jpg"), &reason));
    // The reasons are exact texts, and each call overwrites the previous one.
    EXPECT_EQ(reason, QStringLiteral("no such file"));
    EXPECT_FALSE(PictureSource::read(folder.path(), &reason));
    EXPECT_EQ(reason, QStringLiteral("not a file"));
}
