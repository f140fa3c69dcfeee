/*
 * Checks how JPEG data that stops before the picture is complete is detected and handled when
 * opening. jpegDataEndsEarly is run over a table of whole, padded, trailing-data, cut, progressive
 * and non-JPEG inputs. A photo cut in half must still open, with mid-grey fill and a warning equal
 * to pictureDamageWarning. A photo cut to a fiftieth of its bytes must be refused by
 * isCorruptPictureFile, validateFileToOpen and the loader alike. Whole files and files that do not
 * decode at all must leave the warning empty.
 */
#include "document/open_rules.h"
#include "document/picture_damage.h"
#include "document/picture_loader.h"
#include "document/tests/test_files.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testfiles;

namespace {

// A real photo (testdata/home.jpg comes from the shared photographs).
QByteArray photo()
{
    return fileBytes(QStringLiteral(TONELIFT_TESTDATA_DIR "/home.jpg"));
}

QByteArray progressiveJpeg()
{
    // Every pixel varies with x and y, so the encoder has real content in every part of the frame.
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y * 2, (x ^ y) & 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Progressive encoding spreads the picture over several scans, so a cut differs from a cut in
    // a baseline file.
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        ADD_FAILURE() << "cannot write a progressive JPEG";
    return buffer.data();
}

} // namespace

TEST(PictureDamage, JpegThatEndsEarly)
{
    const QByteArray whole = photo();
    ASSERT_GT(whole.size(), 1000);
    const QByteArray camera = fileBytes(QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg"));
    ASSERT_FALSE(camera.isEmpty());
    const QByteArray progressive = progressiveJpeg();

    const struct {
        const char* what;
        QByteArray bytes;
        bool endsEarly;
    } cases[] = {
        {"whole", whole, false},
        {"with an embedded thumbnail", camera, false},
        {"progressive", progressive, false},
        {"trailing padding", whole + QByteArray(64, '\0'), false},
        {"trailing data after the picture", whole + QByteArray("....ftypmp42 a video follows"), false},
        {"half", whole.left(whole.size() / 2), true},
        {"only the end marker missing", whole.left(whole.size() - 2), true},
        {"ending on a lone 0xFF", whole.left(whole.size() - 1), true},
        {"progressive, cut", progressive.left(progressive.size() * 2 / 3), true},
        {"headers only", whole.left(300), true},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n and so on"), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jpegDataEndsEarly(c.bytes), c.endsEarly) << c.what;
}

TEST(PictureDamage, CutPhotoOpensGreyWithAWarning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray whole = photo();
    // writeFile returns the path it wrote, here half of the photo's bytes.
    const QString cut = writeFile(folder.filePath("photo.jpg"), whole.left(whole.size() / 2));

    EXPECT_FALSE(isCorruptPictureFile(cut)) << "a cut photo still opens";
    EXPECT_TRUE(validateFileToOpen(cut).canOpen);
    QString reason;
    QString warning;
    const Picture picture = loadPictureUpright(cut, &reason, &warning);
    ASSERT_FALSE(picture.isNull()) << reason.toStdString();
    EXPECT_EQ(warning,
              QStringLiteral("'photo.jpg' is damaged: its picture data ends early; the missing part shows grey"));
    EXPECT_EQ(pictureDamageWarning(cut), warning);
    // The lost lower part decodes as mid-grey.
    const QRgb corner = picture.image().pixel(picture.pixelWidth() - 1, picture.pixelHeight() - 1);
    EXPECT_NEAR(qRed(corner), 128, 2);
    EXPECT_NEAR(qGreen(corner), 128, 2);
    EXPECT_NEAR(qBlue(corner), 128, 2);
}

// Data that ends within the first few percent of the picture is next to
// nothing of the photo: refused as damaged instead of shown as a grey canvas.
TEST(PictureDamage, PhotoCutInItsFirstRowsIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray whole = photo();
    // A fiftieth of the bytes is 2 % of the file, too little to show.
    const QString cut = writeFile(folder.filePath("photo.jpg"), whole.left(whole.size() / 50));

    EXPECT_TRUE(isCorruptPictureFile(cut));
    EXPECT_FALSE(validateFileToOpen(cut).canOpen);
    QString reason;
    EXPECT_TRUE(loadPictureUpright(cut, &reason).isNull());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("the file is damaged: its picture data ends in the first ")))
        << reason.toStdString();
}

TEST(PictureDamage, WholeAndUndecodableFilesHaveNoWarning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray whole = photo();
    // Preset to a non-empty value so the test proves the loader clears the warning on success.
    QString warning = QStringLiteral("stale");
    // A null reason pointer is accepted when only the warning is wanted.
    const Picture sound = loadPictureUpright(writeFile(folder.filePath("whole.jpg"), whole), nullptr, &warning);
    EXPECT_FALSE(sound.isNull());
    EXPECT_TRUE(warning.isEmpty());

    // Cut inside its headers: nothing decodes, so the file stays refused.
    const QString headersOnly = writeFile(folder.filePath("headers.jpg"), whole.left(300));
    QString reason;
    warning = QStringLiteral("stale");
    EXPECT_TRUE(loadPictureUpright(headersOnly, &reason, &warning).isNull());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(warning.isEmpty());
    // 300 bytes reach no picture data, so the file counts as corrupt, not as cut.
    EXPECT_TRUE(isCorruptPictureFile(headersOnly));
}
