/*
 * Tests exportPhoto, destinationProblem and blendWithMask. The first test exports a copy of the
 * sample photo tagged as stored sideways, through a mask hook that swaps in a flat green picture.
 * It then checks the step names reported, the upright size and pixels written, the camera model
 * carried over, the orientation reset and the emptied scratch folder. A table of failing requests
 * checks each error text, and checks that no output file and no scratch file is left behind. The
 * last two tests check the destination check on its own, and the mask blend's sizing and its
 * choice of pixel.
 */
#include "flow/export_flow.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

namespace {

// Built at compile time by joining the TONELIFT_TESTDATA_DIR literal with the file name, so every
// test reads the same sample photo.
const QString kLeuven = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

// The sample photo stored on its side (EXIF orientation 6): 150 x 200 upright.
QString sidewaysCopy(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("sideways.jpg"));
    QFile::copy(kLeuven, path);
    // The copy may carry over the test data's permissions, so it is made owner-writable before
    // Exiv2 writes the changed metadata back into it in place.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(6);
    image->setExifData(exif);
    image->writeMetadata();
    return path;
}

// Reads one EXIF entry of a written file as text, so tests can compare it with a plain string.
std::string exifText(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    auto found = image->exifData().findKey(Exiv2::ExifKey(key));
    // A missing key gives the "(absent)" text rather than touching end(), so a failed comparison
    // prints something readable.
    return found == image->exifData().end() ? std::string("(absent)") : found->toString();
}

// Hidden is included so leftover dot-files are counted, and NoDotAndDotDot makes an empty folder
// give an empty list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(ExportFlow, WritesTheFullUprightSizeWithTheSourceMetadata)
{
    // folder holds the source copy and the output; scratch is handed to exportPhoto as its working
    // folder and must end empty.
    QTemporaryDir folder, scratch;
    ASSERT_TRUE(folder.isValid() && scratch.isValid());
    ExportRequest request;
    request.source = sidewaysCopy(folder);
    request.destination = folder.filePath(QStringLiteral("out.png"));
    request.settings.setHdrAmount(40);
    QStringList steps;
    request.stepDone = [&steps](const char* step) { steps.append(QLatin1String(step)); };
    // The hook sees the full-size result and the opened photo; what it gives is saved.
    QSize hookSaw;
    // The hook's picture is a flat green of the enhanced size, so finding that green at the centre
    // (75, 100) of the written file proves the hook's result is what gets saved.
    request.mask = [&hookSaw](const Picture& enhanced, const OpenedPhoto& source) {
        hookSaw = enhanced.image().size();
        // The opened photo reports the upright size even though its pixels are stored sideways.
        EXPECT_EQ(source.pixelSize(), QSize(150, 200));
        QImage flat(enhanced.image().size(), Picture::kFormat);
        flat.fill(QColor(10, 200, 30));
        return Picture(flat);
    };

    const ExportResult result = exportPhoto(request, scratch.path());
    ASSERT_TRUE(result.saved) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(steps, QStringList({"load", "engine and adjustments", "write"}));
    EXPECT_EQ(hookSaw, QSize(150, 200));

    QImageReader reader(request.destination);
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), QSize(150, 200));
    EXPECT_EQ(written.pixel(75, 100), qRgb(10, 200, 30));
    EXPECT_EQ(exifText(request.destination, "Exif.Image.Model"), "iPhone 6");
    // The written pixels are already upright, so the orientation must read 1; keeping 6 would make
    // readers turn them a second time.
    EXPECT_EQ(exifText(request.destination, "Exif.Image.Orientation"), "1");
    EXPECT_TRUE(entriesOf(scratch.path()).isEmpty()); // the engine's scratch files are gone
}

TEST(ExportFlow, FailuresNameTheFileAndTheReasonAndWriteNothing)
{
    QTemporaryDir folder, scratch;
    ASSERT_TRUE(folder.isValid() && scratch.isValid());
    // The "taken" folder must exist before the table is built, since one case uses it as the
    // destination.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    const QString out = folder.filePath(QStringLiteral("out.jpg"));
    // A hook that returns a null Picture, for the case where the mask gives nothing.
    const auto noPicture = [](const Picture&, const OpenedPhoto&) { return Picture(); };

    // An empty expected error stands for the "it is a folder" text, which is built from the
    // destination inside the loop.
    const struct {
        const char* what;
        QString source;
        QString destination;
        ExportPictureHook mask;
        QString error;
    } cases[] = {
        {"missing source", folder.filePath("missing.jpg"), out, {},
         "cannot read picture '" + folder.filePath("missing.jpg") + "': no such file"},
        {"missing folder", kLeuven, folder.filePath("no/out.jpg"), {},
         "cannot write '" + folder.filePath("no/out.jpg") + "': No such file or directory"},
        {"folder as destination", kLeuven, folder.filePath("taken"), {},
         "cannot write '" + folder.filePath("taken") + "': unknown picture type (use " + savableTypesText() + ")"},
        {"folder named like a picture", kLeuven, folder.filePath("taken.jpg"), {}, QString()},
        {"mask gives nothing", kLeuven, out, noPicture,
         "the enhancement gave no picture for '" + kLeuven + "': the mask gave no picture for leuven-small.jpg"},
    };
    // With a picture suffix the folder gets the "it is a folder" error, while "taken" without a
    // suffix fails on its unknown type instead.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.jpg")));
    for (const auto& c : cases) {
        ExportRequest request;
        request.source = c.source;
        request.destination = c.destination;
        request.mask = c.mask;
        const ExportResult result = exportPhoto(request, scratch.path());
        EXPECT_FALSE(result.saved) << c.what;
        if (c.error.isEmpty()) {
            EXPECT_EQ(result.error, "cannot write '" + c.destination + "': it is a folder") << c.what;
        } else {
            EXPECT_EQ(result.error, c.error) << c.what;
        }
    }
    // Only the two folders made by the test remain: no case left an out.jpg or any other file.
    EXPECT_EQ(entriesOf(folder.path()), QStringList({"taken", "taken.jpg"}));
    EXPECT_TRUE(entriesOf(scratch.path()).isEmpty());
}

TEST(ExportFlow, DestinationProblems)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile plain(folder.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(destinationProblem(folder.filePath("fine.jpg")), QString());
    EXPECT_EQ(destinationProblem(folder.filePath("plain.txt")), QString()); // replaced when written
    EXPECT_EQ(destinationProblem(folder.path()), QStringLiteral("it is a folder"));
    // A path that runs through a plain file gives the system's own text for that error.
    EXPECT_EQ(destinationProblem(folder.filePath("plain.txt/out.jpg")), QStringLiteral("Not a directory"));
    EXPECT_EQ(destinationProblem(folder.filePath("none/out.jpg")), QStringLiteral("No such file or directory"));
}

// Mask 40x20, enhanced 80x40 and source 160x80 all map onto the source's 160x80. The mask's
// painted left half (x < 20) covers x < 80, so (20, 40) takes the enhanced colour, and (140, 40)
// falls in the white half and keeps the source colour.
TEST(MaskBlend, EnhancedUnderThePaintSourceElsewhereAtTheSourceSize)
{
    // A mask at a smaller (preview) size: left half painted (black), right half white.
    QImage maskPixels(40, 20, Picture::kFormat);
    maskPixels.fill(Qt::white);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            maskPixels.setPixel(x, y, qRgb(0, 0, 0));
    }
    QImage enhancedPixels(80, 40, Picture::kFormat);  // a different size again
    enhancedPixels.fill(QColor(200, 100, 0));
    QImage sourcePixels(160, 80, Picture::kFormat);
    sourcePixels.fill(QColor(0, 60, 220));

    const Picture out = blendWithMask(Picture(enhancedPixels), Picture(sourcePixels), Picture(maskPixels));
    ASSERT_TRUE(out);
    EXPECT_EQ(out.image().size(), QSize(160, 80));
    EXPECT_EQ(out.image().pixel(20, 40), qRgb(200, 100, 0));
    EXPECT_EQ(out.image().pixel(140, 40), qRgb(0, 60, 220));

    // A missing picture gives none.
    EXPECT_FALSE(blendWithMask(Picture(), Picture(sourcePixels), Picture(maskPixels)));
    // A null mask gives no picture, just as a null enhanced picture does.
    EXPECT_FALSE(blendWithMask(Picture(enhancedPixels), Picture(sourcePixels), Picture()));
}
