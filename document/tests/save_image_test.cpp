/*
 * Tests for saving edited pictures: format lookup by type and source extension, round trips
 * through each encoder, and failures such as full disks, unwritable folders and runs killed
 * mid-write. Written files are read back through exiv2, exiftool, Qt and OpenCV, so each check
 * uses a reader other than the writer. The SaveImageRoundTrip fixture copies the test JPEG, adds
 * XMP and an sRGB profile, and opens it as an OpenedPhoto. Its save() helper then writes that
 * picture and expects success without warnings. The last tests cover the fast scratch PNG path and
 * the sizing and area filtering used for export.
 */
#include "document/save_image.h"

#include "document/image_properties.h"
#include "document/opened_photo.h"
#include "document/photo_file.h"
#include "document/picture_loader.h"
#include "document/picture_writer.h"
#include "document/tests/test_exif.h"
#include "document/tests/test_files.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <exiv2/exiv2.hpp>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace testfiles;

namespace {

// True if the Exif holds any tag in the Thumbnail group, or if exiv2 can pull out a non-empty
// embedded thumbnail. Checking both catches a thumbnail kept in either form.
bool hasThumbnail(Exiv2::Image& image)
{
    for (const Exiv2::Exifdatum& datum : image.exifData())
        if (datum.groupName() == "Thumbnail")
            return true;
    return Exiv2::ExifThumbC(image.exifData()).copy().size_ > 0;
}

// The fixture with more metadata than the camera wrote: XMP (saying the
// picture is turned) and an ICC profile.
QString richSource(const QTemporaryDir& folder, uint16_t orientation)
{
    // Each orientation gets its own file name, so a test can hold an upright and a turned source
    // in the same folder.
    const QString path = copyOf(folder, kLeuven, QStringLiteral("source-%1.jpg").arg(orientation));
    auto image = openImage(path);
    Exiv2::ExifData exif = image->exifData();
    // The orientation is written to both Exif and XMP, so a test can check that the saver resets
    // both.
    exif["Exif.Image.Orientation"] = orientation;
    image->setExifData(exif);
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.title"] = "Leuven town hall";
    xmp["Xmp.tiff.Orientation"] = std::to_string(orientation);
    image->setXmpData(xmp);
    // Qt builds the sRGB ICC bytes here; the NewFormats test later expects exiftool to report this
    // profile's description as "sRGB".
    const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
    Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.constData()), long(icc.size()));
    image->setIccProfile(profile);
    // Until writeMetadata runs, the changes live only in the exiv2 object; this call puts them
    // into the file that OpenedPhoto::open reads.
    image->writeMetadata();
    return path;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden files are listed too, so a leftover dot-named temporary file would make the listing
    // differ from the expected one.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Pixels only: Qt's operator== also compares the colour spaces.
bool samePixels(const QImage& a, const QImage& b)
{
    // Size is compared first because the row loop below indexes y by x's dimensions.
    if (a.size() != b.size())
        return false;
    // Both images are converted to one format so the byte compare ignores how each was stored.
    // Each row compares width × 4 bytes; for a 200-pixel row that is 800 bytes.
    const QImage x = a.convertToFormat(Picture::kFormat), y = b.convertToFormat(Picture::kFormat);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

int distinctColours(const QImage& image)
{
    // Converting to RGB32 gives every pixel the same opaque alpha, so only the colour channels can
    // tell two colours apart.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y));
    return int(colours.size());
}

} // namespace

TEST(SaveFormats, TypesAndExtensions)
{
    // A null format marks a type the save table must refuse. Cases include mixed case ("Gif",
    // "WebP"), aliases ("jpg", "tif", "HEIF"), the empty string, and types that have no save
    // entry.
    const struct {
        const char* type;
        const char* format; // null: none
    } cases[] = {
        {"jpg", "jpeg"}, {"JPEG", "jpeg"}, {"tif", "tiff"}, {"TIFF", "tiff"}, {"bmp", "bmp"},
        {"Gif", "gif"},  {"png", "png"},   {"WebP", "webp"}, {"", nullptr},  {"jp2", nullptr},
        {"heic", "heic"}, {"HEIF", "heic"}, {"avif", "avif"}, {"dng", nullptr},
    };
    for (const auto& c : cases) {
        const ImageFormat* format = saveFormatForType(QString::fromLatin1(c.type));
        if (c.format) {
            ASSERT_NE(format, nullptr) << c.type;
            EXPECT_STREQ(format->typeString, c.format);
        } else {
            EXPECT_EQ(format, nullptr) << c.type;
        }
    }
    // The TIFF entry carries compression 5, which the TiffIsLzwCompressed test reads back from a
    // saved file.
    EXPECT_STREQ(saveFormatForType("tiff")->label, "Tiff (*.tiff)");
    EXPECT_EQ(saveFormatForType("tiff")->tiffCompression, 5);
    EXPECT_TRUE(saveFormatForType("jpeg")->hasQuality);
    EXPECT_FALSE(saveFormatForType("gif")->carriesMetadata);
    // The index writer's rows are the same table: 4 is PNG, 5 JPEG 2000 (not offered for saving).
    EXPECT_EQ(imageFormatAtIndex(4), saveFormatForType("png"));
    EXPECT_EQ(imageFormatAtIndex(5)->fileType, ImageFileType::Jpeg2000);
    EXPECT_EQ(imageFormatAtIndex(6), saveFormatForType("webp"));
    EXPECT_TRUE(saveFormatForType("webp")->hasLossless);
    EXPECT_FALSE(saveFormatForType("heic")->hasLossless);
    // An index past the end of the table yields null rather than a stray entry.
    EXPECT_EQ(imageFormatAtIndex(9), nullptr);
}

// The expected order puts the source's own format first and does not list it again. Only some
// spellings count as a source. "PNG" gives png first and "JPG" gives jpg first, but "Jpg" and
// "tif" fall back to the order that starts with jpeg.
TEST(SaveFormats, SourceFormatIsOfferedFirst)
{
    const struct {
        const char* extension;
        const char* types;
    } cases[] = {
        {"png", "png jpeg tiff bmp gif webp heic avif"},  {"PNG", "png jpeg tiff bmp gif webp heic avif"},
        {"jpeg", "jpeg tiff bmp gif png webp heic avif"}, {"jpg", "jpg tiff bmp gif png webp heic avif"},
        {"JPG", "jpg tiff bmp gif png webp heic avif"},   {"bmp", "bmp jpeg tiff gif png webp heic avif"},
        {"TIFF", "tiff jpeg bmp gif png webp heic avif"}, {"gif", "gif jpeg tiff bmp png webp heic avif"},
        {"Jpg", "jpeg tiff bmp gif png webp heic avif"},  {"tif", "jpeg tiff bmp gif png webp heic avif"},
        {"heic", "heic jpeg tiff bmp gif png webp avif"}, {"webp", "webp jpeg tiff bmp gif png heic avif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatsSupportedForSourceExtension(QString::fromLatin1(c.extension)).join(' '),
                  QString::fromLatin1(c.types))
            << c.extension;
}

class SaveImageRoundTrip : public ::testing::Test {
protected:
    // SetUp builds an upright (orientation 1) rich source and stops the test if the folder or the
    // open fails. Every TEST_F below therefore starts with source set and picture holding its
    // pixels.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        sourcePath = richSource(folder, 1);
        QString reason;
        source = OpenedPhoto::open(sourcePath, &reason);
        ASSERT_TRUE(source) << reason.toStdString();
        picture = source->picture();
    }

    // The path is returned even when saving failed; the EXPECTs have already recorded the failure.
    // The type must be one saveFormatForType knows, because its result is dereferenced without a
    // check.
    QString save(const char* type, const QString& name, float quality = 0.9f)
    {
        const QString path = folder.filePath(name);
        const SaveResult result =
            saveEnhancedImageInDirectoryPath(path, picture, *source, *saveFormatForType(type), quality);
        EXPECT_TRUE(result.saved) << type << ": " << result.error.toStdString();
        EXPECT_TRUE(result.warnings.isEmpty()) << type << ": " << result.warnings.join("; ").toStdString();
        return path;
    }

    QTemporaryDir folder;
    QString sourcePath;
    // Held in an optional because OpenedPhoto is only made through open() in SetUp.
    std::optional<OpenedPhoto> source;
    Picture picture;
};

// Only lossless formats are compared pixel for pixel. JPEG and GIF are only checked for format and
// size.
TEST_F(SaveImageRoundTrip, EveryFormatKeepsTheSizeAndLeavesNoTemporaryFile)
{
    const struct {
        const char* type;
        const char* name;
        QByteArray readAs;
        bool lossless;
    } cases[] = {
        {"jpeg", "out.jpg", "jpeg", false}, {"tiff", "out.tiff", "tiff", true}, {"bmp", "out.bmp", "bmp", true},
        {"gif", "out.gif", "gif", false},   {"png", "out.png", "png", true},
    };
    for (const auto& c : cases) {
        const QString path = save(c.type, QString::fromLatin1(c.name));
        QImageReader reader(path);
        // QImageReader sniffs the written bytes, so this catches a file named .jpg that holds some
        // other format.
        EXPECT_EQ(reader.format(), c.readAs) << c.name;
        const QImage back = reader.read().convertToFormat(Picture::kFormat);
        EXPECT_EQ(back.size(), QSize(200, 150)) << c.name;
        if (c.lossless) {
            EXPECT_TRUE(samePixels(back, picture.image())) << c.name;
        }
    }
    // Exactly the five outputs and the source remain, so no temporary or partial file may be left
    // beside them.
    QStringList expected = {"out.bmp", "out.gif", "out.jpg", "out.png", "out.tiff", QFileInfo(sourcePath).fileName()};
    expected.sort();
    EXPECT_EQ(entriesOf(folder.path()), expected);
}

TEST_F(SaveImageRoundTrip, MetadataIsCopiedAndMadeTrue)
{
    // Only the metadata-carrying formats are checked; GIF carries none, per the table test.
    for (const char* type : {"jpeg", "tiff", "png"}) {
        const QString path = save(type, QStringLiteral("meta.%1").arg(QLatin1String(type)));
        auto image = openImage(path);
        SCOPED_TRACE(type);
        // Make, model and capture time come from the camera's Exif in the test JPEG and must pass
        // through unchanged.
        EXPECT_EQ(exifText(*image, "Exif.Image.Make"), "Apple");
        EXPECT_EQ(exifText(*image, "Exif.Image.Model"), "iPhone 6");
        EXPECT_EQ(exifText(*image, "Exif.Photo.DateTimeOriginal"), "2019:04:14 13:46:10");
        // The orientation is 1 and the pixel dimensions are 200 by 150, matching the pixels
        // actually written. The thumbnail is gone, since it would show the unedited picture.
        EXPECT_EQ(exifText(*image, "Exif.Image.Orientation"), "1");
        EXPECT_EQ(exifText(*image, "Exif.Photo.PixelXDimension"), "200");
        EXPECT_EQ(exifText(*image, "Exif.Photo.PixelYDimension"), "150");
        EXPECT_FALSE(hasThumbnail(*image));
        // exiv2 prints dc.title as a language alternative, hence the lang prefix in front of the
        // text set in richSource.
        EXPECT_EQ(image->xmpData()["Xmp.dc.title"].toString(), "lang=\"x-default\" Leuven town hall");
        EXPECT_EQ(image->xmpData()["Xmp.tiff.Orientation"].toString(), "1");
        EXPECT_TRUE(image->iccProfileDefined());
        // IPTC is only checked for JPEG, the one format here where the source's IPTC is expected
        // to survive.
        if (std::string(type) == "jpeg") {
            EXPECT_FALSE(image->iptcData().empty());
        }
    }
}

// What exiftool, a reader of its own, finds in a file: one value a tag, "-" when absent.
QStringList exiftoolValues(const QString& path, const QStringList& tags)
{
    // exiftool's -s3 prints bare values, -f prints "-" for missing tags, and -n gives numbers
    // instead of descriptions, so Orientation reads "1". One line comes back per tag, in the order
    // asked.
    QStringList arguments = {QStringLiteral("-s3"), QStringLiteral("-f"), QStringLiteral("-n")};
    for (const QString& tag : tags)
        arguments.append(QLatin1Char('-') + tag);
    arguments.append(path);
    QProcess exiftool;
    exiftool.start(QStringLiteral(TONELIFT_EXIFTOOL), arguments);
    // A run that times out after 30 seconds or exits non-zero yields an empty list, so the
    // caller's comparison fails instead of hanging.
    if (!exiftool.waitForFinished(30000) || exiftool.exitCode() != 0)
        return {};
    return QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}

double meanDifference(const QImage& a, const QImage& b)
{
    // The callers have already checked that the sizes match; with RGB888 every row holds width × 3
    // channel bytes.
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    // The mean absolute difference per channel, on a 0–255 scale. If every channel were off by 2,
    // the sum would be 2 × width × height × 3 and the result would be 2.
    return sum / (double(x.width()) * x.height() * 3);
}

// The newer formats each carry the Exif (made true: upright, the written
// size), the XMP and the sRGB profile, as another program reads them, and
// their pixels read back as written (exactly without loss).
TEST_F(SaveImageRoundTrip, NewFormatsKeepTheirMetadata)
{
    const struct {
        const char* type;
        bool lossless;
        const char* fileType;
        double largestDifference;
    } cases[] = {
        {"webp", false, "Extended WEBP", 3.0}, {"webp", true, "Extended WEBP", 0.0}, {"heic", false, "HEIC", 4.0}, {"avif", false, "AVIF", 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.lossless ? " lossless" : ""));
        // The lossless flag is part of the file name, so the two WebP cases write different files.
        const QString path = folder.filePath(QStringLiteral("new-%1-%2.%3").arg(c.lossless).arg(c.type).arg(c.type));
        SaveOptions options;
        options.quality = 0.9f;
        options.lossless = c.lossless;
        // The metadata is passed in explicitly from the opened source; this call has no source
        // photo of its own to copy from.
        options.metadata = &source->metadata();
        const SaveResult result = saveImageInSelectedFormat(*saveFormatForType(c.type), path, picture.image(), options);
        ASSERT_TRUE(result.saved) << result.error.toStdString();
        EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join("; ").toStdString();
        // The whole answer is joined with "|" into one string, so a single mismatch shows every
        // value at once.
        EXPECT_EQ(exiftoolValues(path, {"FileType", "Make", "Model", "DateTimeOriginal", "Orientation", "ExifImageWidth",
                                        "ExifImageHeight", "XMP:Title", "ProfileDescription"})
                      .join(QLatin1Char('|'))
                      .toStdString(),
                  std::string(c.fileType) + "|Apple|iPhone 6|2019:04:14 13:46:10|1|200|150|Leuven town hall|sRGB");
        QString reason;
        // The file is reopened through the application's own loader, which checks that it can read
        // what it wrote.
        const std::optional<OpenedPhoto> back = OpenedPhoto::open(path, &reason);
        ASSERT_TRUE(back) << reason.toStdString();
        ASSERT_EQ(back->picture().image().size(), QSize(200, 150));
        EXPECT_LE(meanDifference(back->picture().image(), picture.image()), c.largestDifference);
    }
}

TEST_F(SaveImageRoundTrip, TiffIsLzwCompressed)
{
    const QString path = save("tiff", QStringLiteral("lzw.tiff"));
    auto image = openImage(path);
    // The Compression tag is read back from the written file; 5 is the value this test's name
    // calls LZW.
    EXPECT_EQ(exifText(*image, "Exif.Image.Compression"), "5");
}

TEST_F(SaveImageRoundTrip, GifHoldsAtMost256Colours)
{
    // This precondition makes the upper bound meaningful: the source really needs a palette
    // reduction.
    ASSERT_GT(distinctColours(picture.image()), 256);
    const QString path = save("gif", QStringLiteral("few.gif"));
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_LE(distinctColours(back), 256);
    // The lower bound rejects a crude reduction to a few colours that would still pass the 256
    // limit.
    EXPECT_GT(distinctColours(back), 16); // a palette, not a handful of colours
}

TEST_F(SaveImageRoundTrip, JpegQualityIsUsed)
{
    const QString low = save("jpeg", QStringLiteral("low.jpg"), 0.2f);
    const QString high = save("jpeg", QStringLiteral("high.jpg"), 0.95f);
    // The low-quality file must be less than half the size of the high-quality one, which shows
    // the quality value reaches the encoder.
    EXPECT_LT(QFileInfo(low).size() * 2, QFileInfo(high).size());
}

TEST_F(SaveImageRoundTrip, SidewaysSourceIsSavedUpright)
{
    // Orientation 6 means the stored 200×150 pixels are shown turned. The opened photo therefore
    // reports 150×200 for its picture, its pixel size and its file width.
    const QString turnedPath = richSource(folder, 6);
    const std::optional<OpenedPhoto> turned = OpenedPhoto::open(turnedPath);
    ASSERT_TRUE(turned);
    const Picture upright = turned->picture();
    ASSERT_EQ(upright.image().size(), QSize(150, 200));
    EXPECT_EQ(turned->pixelSize(), QSize(150, 200));
    EXPECT_EQ(turned->file().width(), 150);
    const QString path = folder.filePath("upright.jpg");
    // "jpg" is used as the type here, which also exercises the alias lookup.
    ASSERT_TRUE(saveEnhancedImageInDirectoryPath(path, upright, *turned, *saveFormatForType("jpg"), 0.9f).saved);

    QImageReader reader(path);
    // With auto-transform on, a leftover orientation of 6 would turn the image again and give
    // 200×150. So the 150×200 check and the Exif and XMP checks below prove the tags were reset to
    // 1.
    reader.setAutoTransform(true);
    EXPECT_EQ(reader.read().size(), QSize(150, 200));
    auto image = openImage(path);
    EXPECT_EQ(exifText(*image, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(*image, "Exif.Photo.PixelXDimension"), "150");
    EXPECT_EQ(exifText(*image, "Exif.Photo.PixelYDimension"), "200");
    EXPECT_EQ(image->xmpData()["Xmp.tiff.Orientation"].toString(), "1");
}

TEST_F(SaveImageRoundTrip, PictureIsBroughtToTheSourceSize)
{
    // A 50×37 preview-sized picture. The file is expected at the source's full 200×150, so the
    // saver scales it up to the source size.
    const Picture small(picture.image().scaled(50, 37), QSizeF(50, 37));
    const QString path = folder.filePath("full.png");
    ASSERT_TRUE(saveEnhancedImageInDirectoryPath(path, small, *source, *saveFormatForType("png"), 0.9f).saved);
    EXPECT_EQ(QImageReader(path).size(), QSize(200, 150));
}

TEST_F(SaveImageRoundTrip, SourceWithoutMetadataWritesNone)
{
    // A bare PNG as the source: nothing to copy, nothing invented.
    const QString bare = folder.filePath("bare.png");
    // Qt writes this PNG with no Exif, so the OpenedPhoto opened from it has no metadata to pass
    // on.
    ASSERT_TRUE(picture.image().save(bare));
    const std::optional<OpenedPhoto> bareFile = OpenedPhoto::open(bare);
    ASSERT_TRUE(bareFile);
    const QString path = folder.filePath("from-bare.jpg");
    const SaveResult result = saveEnhancedImageInDirectoryPath(path, picture, *bareFile, *saveFormatForType("jpeg"), 0.9f);
    ASSERT_TRUE(result.saved) << result.error.toStdString();
    // Not even orientation or pixel dimensions may be invented when the source had no Exif.
    EXPECT_TRUE(openImage(path)->exifData().empty());
}

TEST_F(SaveImageRoundTrip, ReplacingKeepsPermissions)
{
    const QString path = save("png", QStringLiteral("again.png"));
    // The second save replaces the file; it must take on these permissions instead of the defaults
    // a new file would get.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    save("png", QStringLiteral("again.png"));
    // The mask keeps the owner, group and other bits and drops Qt's "user" bits, which follow
    // whoever runs the test rather than the file's mode.
    const QFileDevice::Permissions ownerGroupOther(0x7077);
    EXPECT_EQ(QFileInfo(path).permissions() & ownerGroupOther,
              QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
}

// --- Failed writes ------------------------------------------------------------

TEST_F(SaveImageRoundTrip, FailedWriteLeavesTheExistingFileIntact)
{
    const QString path = folder.filePath("keep.gif");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();

    // GIF cannot hold 70000 pixels across: the encoder fails after the
    // temporary file was made.
    QImage wide(70000, 1, Picture::kFormat);
    wide.fill(Qt::gray);
    const SaveResult result =
        saveImageInSelectedFormat(*saveFormatForType("gif"), path, wide);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.error.isEmpty());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("precious"));
    // Only the untouched file and the source remain: the failed temporary file was removed.
    QStringList expected = {"keep.gif", QFileInfo(sourcePath).fileName()};
    expected.sort();
    EXPECT_EQ(entriesOf(folder.path()), expected);
}

TEST_F(SaveImageRoundTrip, UnwritableDestinationsAreRefused)
{
    const QString fileAsFolder = folder.filePath("plain.txt");
    QFile plain(fileAsFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));

    // The three refusals are a parent folder that does not exist, a parent that is a plain file,
    // and a destination that is itself a directory.
    for (const QString& path : {folder.filePath("no/such/folder/out.jpg"), fileAsFolder + "/out.jpg",
                                folder.filePath("sub")}) {
        const SaveResult result =
            saveEnhancedImageInDirectoryPath(path, picture, *source, *saveFormatForType("jpeg"), 0.9f);
        EXPECT_FALSE(result.saved) << path.toStdString();
        EXPECT_FALSE(result.error.isEmpty()) << path.toStdString();
    }
    // The directory that was given as the destination must survive, and nothing may be written
    // into it.
    EXPECT_TRUE(QFileInfo(folder.filePath("sub")).isDir());
    EXPECT_TRUE(entriesOf(folder.filePath("sub")).isEmpty());
}

TEST_F(SaveImageRoundTrip, ReadOnlyFolderIsRefused)
{
    // Root ignores the folder's missing write bit, so the save would succeed and the test would
    // say nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_TRUE(QDir(folder.path()).mkdir("locked"));
    const QString locked = folder.filePath("locked");
    // Read and execute only: the folder can be listed and entered, but no file can be created in
    // it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const SaveResult result = saveEnhancedImageInDirectoryPath(locked + "/out.jpg", picture, *source,
                                                               *saveFormatForType("jpeg"), 0.9f);
    // Write permission is given back right after the call, before any check can stop the test.
    // Without it, QTemporaryDir could not delete the folder's contents.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(result.saved);
    // The error must carry the system's reason text, not only a generic failure.
    EXPECT_TRUE(result.error.contains("Permission denied")) << result.error.toStdString();
    EXPECT_TRUE(entriesOf(locked).isEmpty());
}

TEST_F(SaveImageRoundTrip, LongFileNamesStillWrite)
{
    // 250 characters: the temporary file beside it must still fit the name limit.
    const QString name = QString(246, QLatin1Char('n')) + QStringLiteral(".png");
    // 246 + 4 = 250 characters, close to the usual 255-byte name limit. A temporary name built by
    // adding to this one would not fit.
    const QString path = save("png", name);
    EXPECT_EQ(QImageReader(path).size(), QSize(200, 150));
}

// A disk that fills at any moment of a save (the pixels, the metadata copied
// in afterwards, the flush) either saves a whole file or fails and keeps the
// existing one: never a cut file in its place.
TEST_F(SaveImageRoundTrip, FullDiskNeverReplacesAFileWithAPartOfOne)
{
    // A 1 MiB tmpfs; mounting usually needs privileges, hence the skip below.
    SmallFileSystem disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    for (const char* type : {"jpeg", "png", "tiff", "bmp", "gif", "webp", "heic", "avif"}) {
        const QString path = disk.filePath(QStringLiteral("existing.") + type);
        // The previous type's filler is removed first, so writing the existing file and the
        // reference copy has room.
        QFile::remove(disk.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(writeFile(path, QByteArray("precious")).size());
        // The reference copy is saved with the disk still roomy; its size sets the range of free
        // space tried below.
        const QString whole = save(type, QStringLiteral("whole.") + type);
        const qint64 size = QFileInfo(whole).size();
        // From far too little room to just enough, in steps that land inside
        // each part of the file.
        for (qint64 left = size / 8; left < size + 8192; left += qMax<qint64>(size / 24, 512)) {
            disk.fillLeaving(left);
            const SaveResult result =
                saveEnhancedImageInDirectoryPath(path, picture, *source, *saveFormatForType(type), 0.9f);
            const QByteArray written = fileBytes(path);
            if (result.saved) {
                // A saved file must match the reference byte for byte, unless the save warned. A
                // warned save must still open at full size.
                EXPECT_TRUE(written == fileBytes(whole) || !result.warnings.isEmpty()) << type << " " << left;
                const std::optional<OpenedPhoto> back = OpenedPhoto::open(path);
                EXPECT_TRUE(back && back->picture().image().size() == picture.image().size()) << type << " " << left;
                // After a successful save the existing file is put back to "precious", so the next
                // step again checks that a failure keeps it.
                writeFile(path, QByteArray("precious"));
            } else {
                // A failed save must leave the old bytes exactly as they were, not a truncated new
                // file.
                EXPECT_EQ(written, QByteArray("precious")) << type << " " << left << ": " << result.error.toStdString();
            }
            EXPECT_EQ(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden).size(), 2)
                << type << " " << left;
        }
        // The existing file is removed so the next type starts with free space back.
        QFile::remove(path);
    }
}

// A run killed while writing leaves its locked temporary file behind; the
// next save into the folder removes those no process holds, and nothing else.
TEST_F(SaveImageRoundTrip, LeftoversOfKilledRunsAreRemoved)
{
    // This name has the shape of the saver's temporary files and nothing holds it, so the next
    // save is expected to delete it.
    const QString left = writeFile(folder.filePath(".result.jpg.6b1bd938.part"), "half a picture");
    const QString held = writeFile(folder.filePath(".other.png.0badc0de.part"), "being written");
    // Names the test expects to be kept: one without a leading dot, one without the middle part,
    // one with the middle part in capitals, and one that does not end in .part.
    const QStringList kept = {"notes.part", ".result.jpg.part", ".result.jpg.6B1BD938.part", ".x.6b1bd938.part.jpg"};
    for (const QString& name : kept)
        writeFile(folder.filePath(name), "not ours");
    // A live writer: another open file holding the lock, as in another process.
    const int writer = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // LOCK_NB makes the lock attempt fail at once rather than block if the file were already
    // locked.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    // Any save into the folder triggers the cleanup; the PNG itself is not checked here.
    save("png", QStringLiteral("new.png"));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(held));
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(name))) << name.toStdString();
    ::close(writer);
    // Once the lock is released, a direct cleanup call removes only the file that was held; the
    // count returned is 1.
    EXPECT_EQ(AtomicFileWrite::removeLeftovers(folder.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(held));
}

TEST(ImageFile, FullDiskSaysSo)
{
    // /dev/full takes the open and refuses every byte with ENOSPC, as a full disk does.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // A filled 64×48 bitmap is enough to make each encoder write at least one buffer.
    QImage bitmap(64, 48, Picture::kFormat);
    bitmap.fill(QColor(20, 140, 200));
    ImageFileOptions scratch;
    scratch.scratch = true;
    const struct {
        ImageFileType type;
        ImageFileOptions options;
    } cases[] = {
        {ImageFileType::Jpeg, {}}, {ImageFileType::Tiff, {}}, {ImageFileType::Bmp, {}},      {ImageFileType::Gif, {}},
        {ImageFileType::Png, {}},  {ImageFileType::Png, scratch}, {ImageFileType::Jpeg2000, {}},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(encodeImageFile(bitmap, QStringLiteral("/dev/full"), c.type, c.options, &error)) << int(c.type);
        // The error must be the system's text for a full disk (ENOSPC), not a generic encoder
        // message, for every type.
        EXPECT_EQ(error, QStringLiteral("No space left on device")) << int(c.type);
    }
}

TEST_F(SaveImageRoundTrip, MetadataIsTheOneReadWhenOpened)
{
    // The source loses its metadata after opening: the save still carries
    // what was read then, so the writer did not go back to the file.
    ASSERT_TRUE(QFile::remove(sourcePath));
    // The source is replaced by a plain JPEG of the same pixels with no Exif; the next assert
    // proves the metadata is gone from the file.
    ASSERT_TRUE(picture.image().save(sourcePath, "jpeg"));
    ASSERT_TRUE(openImage(sourcePath)->exifData().empty());
    const QString path = save("jpeg", QStringLiteral("remembered.jpg"));
    // The model still arrives, so the writer used the metadata read when the photo was opened.
    EXPECT_EQ(exifText(*openImage(path), "Exif.Image.Model"), "iPhone 6");
}

TEST(EngineInputFile, ScratchPngIsExact)
{
    // Sizes that make one band, several bands and uneven bands of rows.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Sizes range from a single pixel and thin columns up to a width with uneven rows. The heights
    // give one band, several bands, and a last band cut short.
    for (QSize size : {QSize(1, 1), QSize(3, 200), QSize(97, 1000), QSize(640, 333)}) {
        QImage bitmap(size, Picture::kFormat);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                bitmap.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
        // File names differ by height, which is unique among the sizes, so no case overwrites
        // another.
        const QString path = folder.filePath(QStringLiteral("in%1.png").arg(size.height()));
        SaveOptions scratch;
        scratch.scratch = true; // encoded for speed, as the engine's input is
        ASSERT_TRUE(saveImageInSelectedFormat(*saveFormatForType(QStringLiteral("png")), path, bitmap, scratch).saved);
        const QImage back = QImage(path).convertToFormat(Picture::kFormat);
        // Qt's QImage operator== also compares colour spaces, so the decoded PNG must carry none
        // that the bitmap lacks.
        EXPECT_TRUE(back == bitmap) << size.width() << "x" << size.height();
        // OpenCV decodes with its own PNG reader and returns channels in BGR order, hence the
        // reversed components in the expected value.
        const cv::Mat decoded = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
        ASSERT_EQ(decoded.cols, size.width());
        // The bottom-right pixel is read last in a banded write, so a short or misplaced final
        // band would show there.
        const cv::Vec3b last = decoded.at<cv::Vec3b>(size.height() - 1, size.width() - 1);
        const QRgb expected = bitmap.pixel(size.width() - 1, size.height() - 1);
        EXPECT_EQ(last, cv::Vec3b(qBlue(expected), qGreen(expected), qRed(expected)));
    }
}

TEST(ExportSize, ScalesDownOnlyAndKeepsTheAspect)
{
    const struct {
        QSize full;
        ExportSize size;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {}, {4000, 3000}},
        {{4000, 3000}, {2048, 0}, {2048, 1536}},
        {{3000, 4000}, {2048, 0}, {1536, 2048}},
        {{4000, 3000}, {5000, 0}, {4000, 3000}},
        {{4000, 3000}, {0, 25}, {1000, 750}},
        {{4000, 3000}, {0, 100}, {4000, 3000}},
        {{6000, 2}, {600, 0}, {600, 1}},     // a thin strip keeps one pixel
        {{333, 333}, {0, 50}, {167, 167}},   // rounded, not cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportPixelSize(c.full, c.size), c.expected)
            << c.full.width() << "x" << c.full.height() << " " << c.size.longEdge << " " << c.size.scalePercent;
}

TEST(ExportSize, AreaFilterAveragesWhatEachPixelCovers)
{
    // Fine black and white stripes become even grey, not stripes or aliasing.
    QImage stripes(400, 300, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    // 400 to 100 across is a factor of 4, so each output pixel averages two black and two white
    // columns.
    const QImage small = downscaledForExport(stripes, QSize(100, 75));
    ASSERT_EQ(small.size(), QSize(100, 75));
    for (int x = 0; x < small.width(); x += 7)
        EXPECT_NEAR(qRed(small.pixel(x, 40)), 128, 1) << x;
    // Asking for 800×600 from a 400×300 image returns the original size, since the filter only
    // shrinks.
    EXPECT_EQ(downscaledForExport(stripes, QSize(800, 600)).size(), stripes.size()); // never up
}
