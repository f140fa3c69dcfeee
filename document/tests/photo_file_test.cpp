/*
 * Checks the photo record, the upright picture loader and the opened photo against real and
 * hand-made files in temporary folders. PhotoFile::read is checked for name, byte-count text,
 * upright width and height, and an optional property map, and an unreadable file must give zeros
 * and no map. loadPictureUpright is compared pixel for pixel with Qt's own auto-transforming
 * reader, must fill a non-empty reason on failure, and must get past Qt's default allocation
 * limit. OpenedPhoto::open must agree with each of those readers run on its own, and its preview
 * copy must leave the opened picture untouched.
 */
#include "document/photo_file.h"

#include "document/opened_photo.h"
#include "document/picture_loader.h"
#include "document/tests/test_exif.h"
#include "document/tests/test_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zlib.h>

#include <exiv2/exiv2.hpp>

using namespace testfiles;

TEST(PhotoFile, RecordOfARealPhoto)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // copyOf returns the path of a copy in the temporary folder, so the tests can alter or read it
    // without touching the shared fixture.
    const QString path = copyOf(folder, kLeuven, QStringLiteral("leuven.small.JPG"));
    const PhotoFile file = PhotoFile::read(path);

    EXPECT_EQ(file.filePath(), path);
    EXPECT_EQ(file.fileName(), QStringLiteral("leuven.small.JPG"));
    EXPECT_EQ(file.width(), 200);
    EXPECT_EQ(file.height(), 150);
    // fileSize() is the raw byte count as decimal text, not the formatted "KB"/"MB" text that
    // fileSizeText produces.
    EXPECT_EQ(file.fileSize(), QString::number(QFileInfo(path).size()));

    ASSERT_TRUE(file.properties().has_value());
    const QVariantMap& properties = *file.properties();
    EXPECT_EQ(properties.value("PixelWidth").toInt(), 200);
    EXPECT_EQ(properties.value("PixelHeight").toInt(), 150);
    EXPECT_EQ(properties.value("Orientation").toInt(), 1);
    EXPECT_EQ(properties.value("ColorModel").toString(), QStringLiteral("RGB"));
    EXPECT_DOUBLE_EQ(properties.value("DPIWidth").toDouble(), 72);
    const QVariantMap tiff = properties.value("{TIFF}").toMap();
    EXPECT_EQ(tiff.value("Make").toString(), QStringLiteral("Apple"));
    EXPECT_EQ(tiff.value("Model").toString(), QStringLiteral("iPhone 6"));
    const QVariantMap exif = properties.value("{Exif}").toMap();
    EXPECT_EQ(exif.value("DateTimeOriginal").toString(), QStringLiteral("2019:04:14 13:46:10"));
    EXPECT_EQ(exif.value("PixelXDimension").toInt(), 3264);
    // The camera's MakerNote must not be carried into the {Exif} sub-map.
    EXPECT_FALSE(exif.contains("MakerNote"));
    const QVariantMap gps = properties.value("{GPS}").toMap();
    // Compared within 1e-3 rather than exactly because the value is a double.
    EXPECT_NEAR(gps.value("Latitude").toDouble(), 50.8717, 1e-3);
    EXPECT_EQ(gps.value("LatitudeRef").toString(), QStringLiteral("N"));
    EXPECT_EQ(properties.value("{ExifAux}").toMap().value("LensModel").toString(),
              QStringLiteral("iPhone 6 back camera 4.15mm f/2.2"));
    EXPECT_TRUE(properties.contains("{IPTC}"));
}

TEST(PhotoFile, SidewaysPhotoHasItsUprightSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = copyOf(folder, kLeuven, QStringLiteral("turned.jpg"));
    // Orientation 6 is a quarter turn in EXIF, so the 200 x 150 stored pixels must read back as
    // 150 wide and 200 high.
    setOrientation(path, 6);
    const PhotoFile file = PhotoFile::read(path);
    EXPECT_EQ(file.width(), 150);
    EXPECT_EQ(file.height(), 200);
    EXPECT_EQ(file.properties()->value("Orientation").toInt(), 6);
    // The properties describe the file as stored.
    EXPECT_EQ(file.properties()->value("PixelWidth").toInt(), 200);
}

TEST(PhotoFile, UnreadableFilesLeaveTheFieldsEmpty)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // A missing file still gives a record with its name, but size text "0", zero dimensions and no
    // property map.
    const PhotoFile missing = PhotoFile::read(folder.filePath("missing.png"));
    EXPECT_EQ(missing.fileSize(), QStringLiteral("0"));
    EXPECT_EQ(missing.width(), 0);
    EXPECT_EQ(missing.height(), 0);
    EXPECT_FALSE(missing.properties().has_value());
    EXPECT_EQ(missing.fileName(), QStringLiteral("missing.png"));

    const QString textPath = folder.filePath("notes.jpg");
    QFile text(textPath);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all\n");
    text.close();
    const PhotoFile notPicture = PhotoFile::read(textPath);
    // "not a picture at all\n" is 20 characters plus the newline, hence "21": the size is read
    // even when decoding fails.
    EXPECT_EQ(notPicture.fileSize(), QStringLiteral("21"));
    EXPECT_EQ(notPicture.width(), 0);
    EXPECT_FALSE(notPicture.properties().has_value());
}

TEST(PhotoFile, SizeTextIsDecimal)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {2450000, "2.45 MB"}, {999999, "1000 KB"}, {1000000, "1.00 MB"}, {1000, "1 KB"},
        {1499, "1 KB"},       {123456, "123 KB"},  {0, "0 KB"},          {1, "1 KB"},
        {5000000000ULL, "5000.00 MB"},
    };
    // The table fixes the decimal rules. Below 1,000,000 bytes the text is whole KB: 1499 shows as
    // "1 KB", 999999 as "1000 KB", 1 byte as "1 KB" and 0 as "0 KB". From 1,000,000 up it is MB
    // with two decimals, so 2450000 gives "2.45 MB", and there is no larger unit: 5,000,000,000
    // gives "5000.00 MB".
    for (const auto& c : cases)
        EXPECT_EQ(fileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(PhotoFile, InformationBarText)
{
    PhotoFile file;
    file.setFileName(QStringLiteral("photo.jpg"));
    file.setFileSize(QStringLiteral("2450000"));
    file.setWidth(4000);
    file.setHeight(3000);
    // imageInfoText parses the size text as a byte count and joins name, size and "width x height"
    // with two-space gaps, a bar and a trailing space.
    EXPECT_EQ(imageInfoText(file), QStringLiteral("photo.jpg  2.45 MB  |  4000 x 3000 "));
    file.setFileSize(QStringLiteral("999999"));
    EXPECT_EQ(imageInfoText(file), QStringLiteral("photo.jpg  1000 KB  |  4000 x 3000 "));
}

// --- Loading upright --------------------------------------------------------

TEST(PictureLoader, TurnsTheStoredPixelsUpright)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Identity, half turn and the two quarter turns, so both swapped and unswapped sizes are
    // covered.
    for (uint16_t orientation : {1, 3, 6, 8}) {
        const QString path = copyOf(folder, kLeuven, QStringLiteral("o%1.jpg").arg(orientation));
        setOrientation(path, orientation);
        QString reason;
        const Picture picture = loadPictureUpright(path, &reason);
        ASSERT_FALSE(picture.isNull()) << reason.toStdString();
        QImageReader qtReader(path);
        qtReader.setAutoTransform(true);
        // Qt's own reader with auto-transform is the reference, converted to Picture::kFormat so
        // that QImage equality compares like with like.
        const QImage expected = qtReader.read().convertToFormat(Picture::kFormat);
        EXPECT_EQ(picture.image().size(), expected.size()) << orientation;
        EXPECT_TRUE(picture.image() == expected) << orientation;
        EXPECT_EQ(picture.size(), QSizeF(expected.size()));
    }
}

TEST(PictureLoader, UnreadableFilesGiveAReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString textPath = folder.filePath("notes.jpg");
    QFile text(textPath);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    QFile empty(folder.filePath("empty.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Four different failures: text named as JPEG, a zero-byte PNG, a missing file and a
    // directory.
    for (const QString& path : {textPath, folder.filePath("empty.png"), folder.filePath("missing.jpg"), folder.path()}) {
        QString reason;
        EXPECT_TRUE(loadPictureUpright(path, &reason).isNull()) << path.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << path.toStdString();
    }
}

namespace {

// A PNG whose header claims width x height RGB pixels and whose data holds
// one row: a reader gets as far as allocating the picture, then runs out of data.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Builds one PNG chunk: big-endian data length, the four-byte type, the data, then a
    // big-endian CRC-32 taken over type and data together.
    auto chunk = [](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type, 4) + data;
        QByteArray out;
        const quint32 length = qToBigEndian<quint32>(quint32(data.size()));
        const quint32 crc = qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
        out.append(reinterpret_cast<const char*>(&length), 4).append(typed);
        return out.append(reinterpret_cast<const char*>(&crc), 4);
    };
    QByteArray header;
    for (quint32 side : {width, height}) {
        const quint32 big = qToBigEndian(side);
        header.append(reinterpret_cast<const char*>(&big), 4);
    }
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // One PNG row is a filter byte plus 3 bytes per RGB pixel: for width 8200 that is 1 + 24600 =
    // 24601 bytes, all zero.
    const QByteArray row(int(1 + width * 3), '\0');
    // qCompress puts a 4-byte length in front of its zlib stream, so mid(4) leaves the plain
    // stream that IDAT expects. Only one row is stored, so decoding fails after allocation.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(row).mid(4))
           + chunk("IEND", QByteArray());
}

// A global because qInstallMessageHandler takes a plain function with no user data. It is non-null
// only while messagesWhileLoading runs.
QStringList* capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedMessages)
        capturedMessages->append(message);
}

// Qt's log lines while reading path with the given loader.
template <typename Load>
QStringList messagesWhileLoading(Load load)
{
    QStringList messages;
    capturedMessages = &messages;
    // The list pointer is set before the handler goes in, and is cleared only after the previous
    // handler is back. This way no message is lost, and nothing appends to the local list after it
    // is gone.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    load();
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    return messages;
}

bool mentionsTheLimit(const QStringList& messages)
{
    // True when any captured line contains "allocation limit".
    return !messages.filter(QStringLiteral("allocation limit")).isEmpty();
}

} // namespace

TEST(PictureLoader, OpensPicturesBeyondQtsDefaultLimit)
{
    // 8200 x 8200 decodes to 269 MB, above the 256 MB Qt allows by default. The
    // header alone decides whether Qt allocates, so the file stays tiny.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("large.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngClaiming(8200, 8200));
    file.close();

    // The fixture trips Qt's default limit...
    const int raised = QImageReader::allocationLimit();
    // The limit is in megabytes. 8200 x 8200 x 4 bytes = 268,960,000, which is over 256 MB, so
    // Qt's plain reader must log the refusal.
    QImageReader::setAllocationLimit(256);
    EXPECT_TRUE(mentionsTheLimit(messagesWhileLoading([&] { QImageReader(path).read(); })));
    QImageReader::setAllocationLimit(raised);

    // ...and the loader gets past it to the missing data.
    QString reason;
    // The load must still fail because the data runs out, but not because of the limit.
    const QStringList messages = messagesWhileLoading([&] { EXPECT_TRUE(loadPictureUpright(path, &reason).isNull()); });
    EXPECT_FALSE(mentionsTheLimit(messages)) << messages.join(" | ").toStdString();
    EXPECT_FALSE(reason.isEmpty());
    // 400 MB is 100 megapixels at 4 bytes each.
    EXPECT_GE(QImageReader::allocationLimit(), 400); // a 100-megapixel photo
}

// --- The opened photo ------------------------------------------------------

TEST(OpenedPhoto, OneRecordOfTheFilePictureAndMetadata)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = copyOf(folder, kLeuven, QStringLiteral("turned.jpg"));
    setOrientation(path, 6);
    QString reason;
    // One open gives the record, the upright picture and the metadata together, or fills reason
    // and gives nothing.
    const std::optional<OpenedPhoto> photo = OpenedPhoto::open(path, &reason);
    ASSERT_TRUE(photo) << reason.toStdString();

    // The record, the picture and the metadata agree with reading each on its own.
    const PhotoFile alone = PhotoFile::read(path);
    EXPECT_EQ(photo->file().fileName(), QStringLiteral("turned.jpg"));
    EXPECT_EQ(photo->file().fileSize(), alone.fileSize());
    EXPECT_EQ(photo->file().properties(), alone.properties());
    EXPECT_EQ(photo->file().properties()->value("Orientation").toInt(), 6);
    EXPECT_EQ(photo->file().width(), 150);
    EXPECT_EQ(photo->file().height(), 200);
    EXPECT_EQ(photo->pixelSize(), QSize(150, 200));
    EXPECT_TRUE(photo->picture().image() == loadPictureUpright(path).image());
    EXPECT_EQ(photo->metadata().orientation(), 6);

    // A 75 x 100 copy, half of the 150 x 200 upright size, returned as a separate Picture.
    const Picture preview = photo->previewSizeCopy(QSizeF(75, 100));
    EXPECT_EQ(preview.image().size(), QSize(75, 100));
    EXPECT_EQ(photo->pixelSize(), QSize(150, 200)); // the opened picture stays as it was
}

TEST(OpenedPhoto, UnreadableFilesGiveNothingAndAReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile text(folder.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    for (const QString& path : {folder.filePath("notes.png"), folder.filePath("missing.jpg")}) {
        QString reason;
        // The empty optional is tested for falseness; the reason must still be filled in.
        EXPECT_FALSE(OpenedPhoto::open(path, &reason)) << path.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << path.toStdString();
    }
}
