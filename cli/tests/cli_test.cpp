/*
 * Drives tonelift-cli from outside. The settings-file tests call readSettingsFile in the same
 * process. Every other test starts the built program as a child with runCli, then checks its exit
 * status, stdout, stderr and the files it leaves. Throughout, exit 0 means success, 2 a usage
 * error and 1 a failed job, and each failure must be a single stderr line starting "tonelift-cli:
 * " with no output or scratch file left behind. Inputs are either made on the spot (gradients, a
 * 16-bit sky, a cut DNG, a forged JPEG header) or copied from the test photo, and everything is
 * written into QTemporaryDir folders.
 */
#include "cli/cli.h"

#include "flow/looks_store.h"
#include "flow/settings_file.h"

#include "adjust/panel/panel_rows.h"
#include "document/photo_file.h"
#include "document/tests/dng_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Later tests rely on this photo being 200 x 150 pixels and carrying EXIF with a camera model.
const QString kLeuven = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

// exitCode stays -1 when the child did not end normally, so a crash or a signal never passes as
// exit 0 or 1.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// TMPDIR and XDG_DATA_HOME are overridden only when a non-empty path is passed, so a test can
// watch the scratch folder or supply its own looks folder. Both streams are read only after the
// child has finished, so the output is complete.
CliRun runCli(const QStringList& arguments, const QString& temporaryRoot = QString(), const QString& dataHome = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!temporaryRoot.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), temporaryRoot);
    if (!dataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    // TONELIFT_CLI must expand to a string literal naming the program to run.
    process.start(QStringLiteral(TONELIFT_CLI), arguments);
    process.waitForFinished(120000);
    CliRun run;
    // After a crash exit, QProcess reports the signal number as exitCode, which would otherwise
    // look like an ordinary status.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Creates or truncates name inside folder and returns its full path. name may include subfolders,
// but they must already exist, as tonelift/looks does after a LooksStore save.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// A picture of the given size that takes the engine a while.
QByteArray encodedPicture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The diagonal gradient varies along both axes, so no row or column of the picture is uniform.
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // The painter is ended before saving so that all painting is in image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // format is a Qt image-writer name such as "png" or "jpeg".
    image.save(&buffer, format);
    return bytes;
}

// A PNG whose header is sound and whose pixel data is not.
QByteArray brokenPng()
{
    QByteArray bytes = encodedPicture(200, 150, "png");
    // Starting halfway through the 200 x 150 PNG, 40 bytes have their bits flipped by XOR with
    // 0x55. The signature and header at the start stay intact, so the file is still recognised as
    // PNG and only decoding its data fails.
    for (int i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i)
        bytes[i] = char(bytes[i] ^ 0x55);
    return bytes;
}

QStringList entriesNamed(const QString& folder, const QString& pattern)
{
    // Hidden and System entries are included, so scratch remains whose names start with a dot, or
    // that are not plain files, are still counted. Dot and dot-dot are not.
    return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Returns the tag's text, or "(absent)" when the tag is missing. Exiv2's open throws on an
// unreadable file, which fails the calling test.
std::string exifText(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    auto found = image->exifData().findKey(Exiv2::ExifKey(key));
    return found == image->exifData().end() ? std::string("(absent)") : found->toString();
}

} // namespace

// --- Settings files ------------------------------------------------------------

class SettingsFile : public ::testing::Test {
protected:
    // Each call overwrites the same s.json and clears error and warnings first, so the fields hold
    // only the outcome of the latest call.
    std::optional<SettingObject> read(const QByteArray& json)
    {
        error.clear();
        warnings.clear();
        return readSettingsFile(writeFile(folder, QStringLiteral("s.json"), json), &error, &warnings);
    }

    // The folder lives as long as the fixture, so each test starts with a fresh directory.
    QTemporaryDir folder;
    QString error;
    QStringList warnings;
};

TEST_F(SettingsFile, MissingKeysKeepThePanelDefaults)
{
    // An empty object changes nothing: the record equals the panel defaults field for field.
    const auto empty = read("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, SettingObject::panelDefaults());

    // Keys use the record's own spellings, such as "contrastAmmount". Fields that are not named
    // keep their defaults, so the vignette size stays 20 and the HDR amount 15.
    const auto some = read(R"({"contrastAmmount": 12, "applyContrastCorrection": true})");
    ASSERT_TRUE(some);
    EXPECT_EQ(some->contrast(), 12.0f);
    EXPECT_TRUE(some->applyContrastCorrection());
    EXPECT_EQ(some->vignetteSize(), 20.0f);
    EXPECT_EQ(some->hdrAmount(), 15.0f);
    EXPECT_TRUE(some->applyColorCorrection());

    // A history entry's archive and a full record's archive read as well.
    SettingObject record = SettingObject::panelDefaults();
    // A full record, date string included, survives the trip through toArchive and reading, and
    // compares equal.
    record.setHdrAmount(40);
    record.setDateString(QStringLiteral("Dec-15-2026 07:05:3 AM"));
    const auto full = read(record.toArchive());
    ASSERT_TRUE(full) << error.toStdString();
    EXPECT_EQ(*full, record);
    // A history entry nests its values under "settingObj" and is unwrapped. None of the three
    // files above produces a warning.
    const auto entry = read(R"({"settingObj": {"HdrAmount": 55}})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->hdrAmount(), 55.0f);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SettingsFile, BrokenFilesAreRefusedWithAReason)
{
    // Each of these is refused whole rather than read in part: syntax errors, a top level that is
    // not an object, an empty file, and values of the wrong JSON type. These include 1.5 for a
    // whole-number field and 1e300, which a float cannot hold.
    const QByteArray broken[] = {
        "{\"HdrAmount\": 40,",         // cut off
        "[1, 2, 3]",                   // not an object
        "\"HdrAmount\"",               // not an object
        "",                            // empty
        R"({"HdrAmount": "high"})",    // text for a number
        R"({"applyHDR": "yes"})",      // text for a switch
        R"({"strPresetTitle": 5})",    // number for text
        R"({"colorFilterMode": 1.5})", // fraction for a whole number
        R"({"glowAmmount": [1]})",     // list for a number
        R"({"tintAmount": 1e300})",    // beyond a float
    };
    // The program prints the reason as its single stderr line, so every refusal needs a non-empty
    // reason with no line break.
    for (const QByteArray& json : broken) {
        EXPECT_FALSE(read(json)) << json.constData();
        EXPECT_FALSE(error.isEmpty()) << json.constData();
        EXPECT_FALSE(error.contains('\n')) << json.constData();
    }
    // A missing file is refused as well, and its reason names the file.
    EXPECT_FALSE(readSettingsFile(folder.filePath("missing.json"), &error));
    EXPECT_TRUE(error.contains("missing.json"));
}

TEST_F(SettingsFile, UnknownKeysAreReported)
{
    // "contrastAmount" is not a key (the record spells "contrastAmmount"), so contrast keeps its
    // default 0 and exactly one warning names it. "applyHDR": 1 is read as a true switch, unlike
    // the text "yes" refused earlier.
    const auto record = read(R"({"contrastAmount": 10, "applyHDR": 1})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->contrast(), 0.0f);
    EXPECT_TRUE(record->applyHdr());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("contrastAmount"));
}

// Each amount must lie within the range of its panel slider; the ranges come
// from the panel's rows, so the check moves with them.
TEST_F(SettingsFile, AmountsOutsideTheirSliderRangeAreRefused)
{
    // Pairs each file key with the slider that sets it. panelRowForSlider supplies that slider's
    // minimum and maximum.
    const struct {
        const char* key;
        const char* slider;
    } fields[] = {
        {"HdrAmount", "sliderHDRAmount"},   {"contrastAmmount", "sliderContrast"},
        {"shadowAmmount", "sliderShadows"}, {"glowAmmount", "sliderGlow"},
        {"softnessAmmount", "sliderSoftness"}, {"vignetteSizeAmmount", "sliderVignetteSize"},
    };
    for (const auto& field : fields) {
        const PanelRow* row = panelRowForSlider(QLatin1String(field.slider));
        ASSERT_TRUE(row) << field.slider;
        // The value is printed with 17 significant digits, so the double parsed back is exactly
        // the bound being tested, not a rounded neighbour.
        const auto json = [&](double value) {
            return QStringLiteral("{\"%1\": %2}").arg(QLatin1String(field.key)).arg(value, 0, 'g', 17).toUtf8();
        };
        // Both bounds are accepted, so the ranges are inclusive.
        for (const double inside : {double(row->minimum), double(row->maximum)}) {
            const auto record = read(json(inside));
            ASSERT_TRUE(record) << field.key << " " << inside << ": " << error.toStdString();
        }
        // The refused values are half a step past each bound, a whole span past the maximum, and
        // the float extremes. For a row running 0 to 100 these would be -0.5, 100.5, 200, 3.4e38
        // and -3.4e38.
        const double span = double(row->maximum) - double(row->minimum);
        for (const double outside : {double(row->minimum) - 0.5, double(row->maximum) + 0.5, double(row->maximum) + span,
                                     3.4e38, -3.4e38}) {
            EXPECT_FALSE(read(json(outside))) << field.key << " " << outside;
            // The reason quotes the key and gives the slider's range, so the user can see which
            // value to change and to what.
            EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QLatin1String(field.key)))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("range %1 to %2").arg(double(row->minimum)).arg(double(row->maximum))))
                << error.toStdString();
            EXPECT_FALSE(error.contains('\n'));
        }
    }
    // The values that once crashed or exhausted the adjustments.
    for (const QByteArray& json : {QByteArray(R"({"softnessAmmount": 3.4e38})"), QByteArray(R"({"glowAmmount": 1e9})"),
                                   QByteArray(R"({"contrastAmmount": 1e20, "shadowAmmount": 50})")}) {
        // In the last file, one key out of range refuses the whole file, even though its other key
        // (shadowAmmount 50) is fine.
        EXPECT_FALSE(read(json)) << json.constData();
        EXPECT_TRUE(error.contains("outside its range")) << error.toStdString();
    }
}

TEST_F(SettingsFile, IsReadOnlyUpToTheSizeLimit)
{
    // Padding is valid JSON, so only the size decides.
    const QByteArray atLimit = "{}" + QByteArray(int(kSettingsFileLimitBytes) - 2, ' ');
    // A file of exactly kSettingsFileLimitBytes bytes is read, and one byte more is refused: the
    // limit is inclusive.
    EXPECT_TRUE(read(atLimit)) << error.toStdString();
    EXPECT_FALSE(read(atLimit + ' '));
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();

    // An endless source is refused after the limit, not read to its end.
    EXPECT_FALSE(readSettingsFile(QStringLiteral("/dev/zero"), &error));
    // /dev/zero never ends and has no meaningful file size. Refusing it with "larger than" shows
    // that the reader counts bytes as it reads and stops at the limit.
    EXPECT_TRUE(error.contains("larger than")) << error.toStdString();
}

TEST_F(SettingsFile, EchoedKeysAreShortAndEscaped)
{
    // The key is the limit minus 16 characters. With braces, quotes and value the file is the
    // limit minus 9 bytes, so it is still read and the unknown-key warning has to shorten the key.
    const QString huge = QString(int(kSettingsFileLimitBytes) - 16, QLatin1Char('k'));
    const struct {
        QByteArray json;
        const char* shown;
    } cases[] = {
        {"{\"" + huge.toUtf8() + "\": 1}", "\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\""},
        {R"({"a\u0000b\nc\"d\u001be": 1})", R"("a\u0000b\nc\"d\u001be")"},
    };
    // Each case yields one warning with the key echoed in quotes. A long key is cut short with
    // "...", and NUL, newline, quote and escape characters appear in JSON escape form, so the
    // warning stays one line under 200 characters.
    for (const auto& c : cases) {
        ASSERT_TRUE(read(c.json)) << error.toStdString();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(QLatin1String(c.shown))) << warnings[0].left(200).toStdString();
        EXPECT_LT(warnings[0].size(), 200);
        EXPECT_FALSE(warnings[0].contains(QChar(0)));
        EXPECT_FALSE(warnings[0].contains('\n'));
    }
}

// --- The program -----------------------------------------------------------------

TEST(ToneliftCli, HelpAndUsage)
{
    // Top-level help goes to stdout with exit 0 and nothing on stderr.
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("tonelift-cli render IN OUT"));
    EXPECT_TRUE(help.err.isEmpty());

    // Each command's own help: its usage lines and options, not the other command's.
    const struct {
        QStringList arguments;
        const char* shown;
        const char* notShown;
    } commandHelps[] = {
        {{"render", "--help"}, "--out-dir DIR", "tonelift-cli info FILE"},
        {{"render", "a.jpg", "b.jpg", "--quality", "0.5", "-h"}, "tonelift-cli render IN OUT", "info     Prints"},
        {{"info", "--help"}, "tonelift-cli info FILE", "--settings"},
        {{"help", "info"}, "tonelift-cli info FILE", "--quality"},
    };
    // Each command's help starts with "Usage:" and shows only that command's lines. -h wins even
    // at the end of a complete render line, with exit 0, although a.jpg does not exist, so help is
    // handled before any input is touched.
    for (const auto& c : commandHelps) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage:\n")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(c.shown)) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(c.notShown)) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty());
    }

    // These are usage errors with exit 2 and the program prefix: no command, a render without OUT,
    // an unknown command (alone, with --help, or as help's argument), a quality of 1.5 or with no
    // value, an unknown option, and info without FILE.
    for (const QStringList& arguments : {QStringList{}, QStringList{"render", "a.jpg"}, QStringList{"frobnicate"},
                                         QStringList{"frobnicate", "--help"}, QStringList{"help", "frobnicate"},
                                         QStringList{"render", "a.jpg", "b.jpg", "--quality", "1.5"},
                                         QStringList{"render", "a.jpg", "b.jpg", "--quality"},
                                         QStringList{"render", "a.jpg", "b.jpg", "--colour"}, QStringList{"info"}}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("tonelift-cli: ")) << arguments.join(' ').toStdString();
    }
}

TEST(ToneliftCli, BadInputsFailWithOneLineAndWriteNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString textJpg = writeFile(folder, "notes.jpg", "this is not a picture\n");
    const QString brokenJson = writeFile(folder, "broken.json", "{\"HdrAmount\": ");
    const QString wrongType = writeFile(folder, "wrong.json", R"({"HdrAmount": "lots"})");
    // 4000 bytes of 'x' under a RAW extension must be reported as not being a RAW file at all,
    // unlike the damaged DNG below.
    const QString garbageNef = writeFile(folder, "garbage.nef", QByteArray(4000, 'x'));
    DngFixture dng;
    dng.scene = QImage(64, 48, QImage::Format_RGB888);
    dng.scene.fill(Qt::gray);
    const QString cutDng = folder.filePath("cut.dng");
    ASSERT_TRUE(writeDng(cutDng, dng));
    // Halving the written DNG leaves a file whose data ends early. Both render and info must say
    // it is cut short.
    QFile::resize(cutDng, QFileInfo(cutDng).size() / 2);
    // A HEIF file's first box, then noise where the picture should be.
    const QString noiseHeic = writeFile(
        folder, "noise.heic", QByteArray::fromHex("0000001866747970686569630000000068656963") + "mif1" + QByteArray(3000, 'Z'));
    // A few kilobytes whose header claims 20000 x 15000 pixels.
    QByteArray bomb;
    {
        QBuffer buffer(&bomb);
        buffer.open(QIODevice::WriteOnly);
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        QImageWriter(&buffer, "jpeg").write(small);
        // A baseline JPEG frame header starts with FF C0, followed by two length bytes and one
        // precision byte. So frame + 5 is the big-endian height, followed by the width, while the
        // compressed data remains that of a 16 x 16 picture.
        const qsizetype frame = bomb.indexOf(QByteArray::fromHex("ffc0"));
        ASSERT_GT(frame, 0);
        bomb.replace(frame + 5, 4, QByteArray::fromHex("3a984e20")); // height 15000, width 20000
    }
    const QString bombJpg = writeFile(folder, "bomb.jpg", bomb);
    // 20000 x 15000 = 300000000 pixels, above the 250000000 named here, so the program must refuse
    // from the header alone, for render and for info alike.
    const char* const limitReason = "20000 x 15000 pixels, more than the 250000000 this program opens";
    const QString out = folder.filePath("out.jpg");
    // A folder given as OUT must fail with "cannot write" rather than the "unknown picture type"
    // that a name without an extension gives otherwise.
    QDir(folder.path()).mkdir("taken");

    const struct {
        const char* what;
        QStringList arguments;
        QString written; // must not exist afterwards
        const char* reason;
    } cases[] = {
        {"missing picture", {"render", folder.filePath("missing.jpg"), out}, out, "no such file"},
        {"text named .jpg", {"render", textJpg, out}, out, "cannot read picture"},
        {"broken JSON", {"render", kLeuven, out, "--settings", brokenJson}, out, "not valid JSON"},
        {"wrong value type", {"render", kLeuven, out, "--settings", wrongType}, out, "\"HdrAmount\" cannot be text"},
        {"missing settings file", {"render", kLeuven, out, "--settings", folder.filePath("nope.json")}, out, "nope.json"},
        {"no such folder", {"render", kLeuven, folder.filePath("no/such/out.jpg")}, folder.filePath("no/such/out.jpg"),
         "out.jpg': No such file or directory"},
        {"unknown extension", {"render", kLeuven, folder.filePath("out.jxl")}, folder.filePath("out.jxl"),
         "unknown picture type"},
        {"no extension", {"render", kLeuven, folder.filePath("out")}, folder.filePath("out"), "unknown picture type"},
        {"folder as destination", {"render", kLeuven, folder.filePath("taken")}, QString(), "cannot write"},
        {"info of a missing file", {"info", folder.filePath("missing.jpg")}, QString(), "no such file"},
        {"info of a text file", {"info", textJpg}, QString(), "not a picture"},
        {"garbage named .nef", {"render", garbageNef, out}, out, "not a camera RAW file"},
        {"RAW cut short", {"render", cutDng, out}, out, "cut short"},
        {"info of a RAW cut short", {"info", cutDng}, QString(), "cut short"},
        {"noise named .heic", {"render", noiseHeic, out}, out, "cannot read picture"},
        {"info of noise named .heic", {"info", noiseHeic}, QString(), "noise.heic"},
        {"header bomb", {"render", bombJpg, out}, out, limitReason},
        {"info of a header bomb", {"info", bombJpg}, QString(), limitReason},
    };
    // For every bad input: exit 1, exactly one prefixed stderr line with the expected reason,
    // nothing on stdout, and nothing at the destination, not even a partial file.
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(run.err.startsWith("tonelift-cli: ")) << c.what << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        if (!c.written.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.written)) << c.what;
        }
    }
    // After all eighteen runs the folder holds only the seven files made above: notes.jpg,
    // broken.json, wrong.json, garbage.nef, cut.dng, noise.heic and bomb.jpg. QDir::Files leaves
    // the folder "taken" out of the count.
    EXPECT_TRUE(QDir(folder.filePath("taken")).isEmpty());
    // Nothing half-written anywhere: only the files made above.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

TEST(ToneliftCli, AFileThatMayNotBeReadSaysWhy)
{
    // A process running as root bypasses file permissions, so the locked file would be read.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads everything";
    QTemporaryDir folder;
    const QString locked = folder.filePath("locked.jpg");
    ASSERT_TRUE(QFile::copy(kLeuven, locked));
    // Only the owner's write bit remains, so the file exists but cannot be opened for reading. The
    // reason must be the system's "Permission denied", not a misleading "not a picture".
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const CliRun run = runCli({"info", locked});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Permission denied")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("not a picture")) << run.err.toStdString();
}

TEST(ToneliftCli, FailedRenderLeavesAnExistingFileIntact)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The existing output holds the 14 bytes "earlier result". Both failures (a settings file that
    // is not JSON, and an input that is not a picture) must leave those bytes untouched.
    const QString out = writeFile(folder, "out.jpg", "earlier result");
    const QString brokenJson = writeFile(folder, "broken.json", "[");
    EXPECT_EQ(runCli({"render", kLeuven, out, "--settings", brokenJson}).exitCode, 1);
    EXPECT_EQ(runCli({"render", writeFile(folder, "bad.png", "garbage"), out}).exitCode, 1);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier result"));
}

// The source is never the output, by any spelling, symbolic or hard link; a
// batch compares the same way.
TEST(ToneliftCli, RenderRefusesToWriteItsOwnSource)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir("x"));
    const QString photo = folder.filePath("photo.jpg");
    ASSERT_TRUE(QFile::copy(kLeuven, photo));
    const QByteArray original = [&] {
        QFile file(photo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // A symbolic link and a hard link give two more names for the photo, beside the path spellings
    // built from the folder.
    ASSERT_TRUE(QFile::link(photo, folder.filePath("link.jpg")));
    ASSERT_EQ(::link(QFile::encodeName(photo).constData(), QFile::encodeName(folder.filePath("hard.jpg")).constData()), 0);
    const QString spellings[] = {
        photo,
        folder.filePath("x/../photo.jpg"),
        folder.path() + "//./photo.jpg",
        folder.filePath("link.jpg"),
        folder.filePath("hard.jpg"),
    };
    for (const QString& output : spellings) {
        const CliRun run = runCli({"render", photo, output});
        EXPECT_EQ(run.exitCode, 1) << output.toStdString();
        // The message quotes OUT exactly as it was given on the command line, not a resolved path.
        EXPECT_EQ(run.err, QStringLiteral("tonelift-cli: cannot write '%1': it is the picture being read\n").arg(output))
            << run.err.toStdString();
        // And the other way round: the link read, the photo written.
        EXPECT_EQ(runCli({"render", output, photo}).exitCode, 1) << output.toStdString();
    }
    // folder/x/.. is the folder itself, so the batch output for hard.jpg would be hard.jpg, which
    // is the same file as photo.jpg.
    const CliRun batch = runCli({"render", "--out-dir", folder.path() + "/x/..", folder.filePath("hard.jpg")});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_TRUE(batch.err.contains("it is one of the inputs")) << batch.err.toStdString();
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == original);
    // After ten refused single runs and the batch, the photo's bytes are unchanged and only
    // photo.jpg, link.jpg and hard.jpg exist.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(ToneliftCli, RenderWritesTheFullSizeWithTheSourceMetadata)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The two-key settings file is applied to the JPEG and TIFF cases; the other formats render
    // with the defaults.
    const QString settings = writeFile(folder, "s.json", R"({"HdrAmount": 40, "applyContrastCorrection": true})");
    const struct {
        const char* name;
        QStringList extra;
        QByteArray format;
    } cases[] = {
        {"out.jpg", {"--settings", settings, "--quality", "0.8"}, "jpeg"},
        {"out.png", {}, "png"},
        {"out.TIF", {"--settings=" + settings}, "tiff"},
        {"out.gif", {}, "gif"},
        {"out.bmp", {}, "bmp"},
        {"out.webp", {"--quality", "0.7"}, "webp"},
        {"lossless.webp", {"--lossless"}, "webp"},
    };
    // The extension picks the format regardless of case, so out.TIF is written as TIFF. --settings
    // also works in the "=" form, and --lossless is accepted for WebP. Every output keeps the
    // source's 200 x 150 and prints nothing on stderr.
    for (const auto& c : cases) {
        const QString out = folder.filePath(QString::fromLatin1(c.name));
        const CliRun run = runCli(QStringList{"render", kLeuven, out} << c.extra);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << c.name << ": " << run.err.toStdString();
        QImageReader reader(out);
        EXPECT_EQ(reader.format(), c.format) << c.name;
        EXPECT_EQ(reader.size(), QSize(200, 150)) << c.name;
    }
    // The JPEG keeps the source's camera model, has orientation 1 and records the written pixel
    // width.
    const QString jpeg = folder.filePath("out.jpg");
    EXPECT_EQ(exifText(jpeg, "Exif.Image.Model"), "iPhone 6");
    EXPECT_EQ(exifText(jpeg, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(jpeg, "Exif.Photo.PixelXDimension"), "200");
}

// --long-edge and --scale scale down only, keep the aspect, and the metadata
// gives the written size; a batch scales each photo the same way.
TEST(ToneliftCli, RenderScalesDownOnRequest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* name;
        QStringList size;
        QSize written;
    } cases[] = {
        {"edge.jpg", {"--long-edge", "100"}, QSize(100, 75)},
        {"edge-equals.png", {"--long-edge=120"}, QSize(120, 90)},
        {"larger.jpg", {"--long-edge", "4000"}, QSize(200, 150)},
        {"half.webp", {"--scale", "50"}, QSize(100, 75)},
        {"third.tiff", {"--scale=33.3%"}, QSize(67, 50)},
        {"whole.jpg", {"--scale", "100"}, QSize(200, 150)},
    };
    // Sizes round to the nearest pixel and are never enlarged. --scale=33.3% gives 200 x 0.333 =
    // 66.6, rounded to 67, by 150 x 0.333 = 49.95, rounded to 50. A long edge of 100 gives 100 x
    // 75, and one of 4000 leaves 200 x 150.
    for (const auto& c : cases) {
        const QString out = folder.filePath(QString::fromLatin1(c.name));
        const CliRun run = runCli(QStringList{"render", kLeuven, out} << c.size);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(QImageReader(out).size(), c.written) << c.name;
        // The EXIF pixel dimensions must follow the written size, not the source's 200 x 150.
        EXPECT_EQ(exifText(out, "Exif.Photo.PixelXDimension"), std::to_string(c.written.width())) << c.name;
        EXPECT_EQ(exifText(out, "Exif.Photo.PixelYDimension"), std::to_string(c.written.height())) << c.name;
    }
    QDir(folder.path()).mkdir("batch");
    // With --format png the batch names each output after its input with the new extension. A long
    // edge of 80 keeps 4:3 as 80 x 60.
    const CliRun batch = runCli({"render", kLeuven, "--out-dir", folder.filePath("batch"), "--format", "png", "--long-edge", "80"});
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    EXPECT_EQ(QImageReader(folder.filePath("batch/leuven-small.png")).size(), QSize(80, 60));

    // Each of these is a usage error with exit 2 and nothing written: a zero or non-numeric long
    // edge, a missing value, a scale above 100 or of 0, and both options together.
    for (const QStringList& size : {QStringList{"--long-edge", "0"}, QStringList{"--long-edge", "wide"},
                                    QStringList{"--long-edge"}, QStringList{"--scale", "150"}, QStringList{"--scale", "0"},
                                    QStringList{"--scale", "50", "--long-edge", "100"}}) {
        const QString out = folder.filePath("refused.jpg");
        const CliRun run = runCli(QStringList{"render", kLeuven, out} << size);
        EXPECT_EQ(run.exitCode, 2) << size.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(out)) << size.join(' ').toStdString();
    }
}

// A clear sky over a darker, busy ground at 16 bits per channel: the sky a
// smooth gradient of about 40 8-bit levels from top to bottom.
QImage skyScene()
{
    // RGBX64 stores four 16-bit samples per pixel: red, green, blue and a fourth that is set to
    // full.
    QImage scene(480, 300, QImage::Format_RGBX64);
    for (int y = 0; y < scene.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            double r, g, b;
            if (y < 200) {
                // t grows down the sky and slightly across it. At x = 0, green runs from 0.58 at
                // row 0 to about 0.72 at row 199: about 36 8-bit levels, but over 9000 16-bit
                // steps.
                const double t = y / 200.0 + x / 4800.0;
                r = 0.42 + 0.16 * t, g = 0.58 + 0.14 * t, b = 0.82 + 0.12 * t;
            } else {
                // Below row 200, the ground repeats a 23-step pattern along diagonals and is
                // darker than the sky.
                const double texture = ((x * 7 + y * 13) % 23) / 23.0;
                r = 0.10 + 0.15 * texture, g = 0.12 + 0.18 * texture, b = 0.06 + 0.08 * texture;
            }
            // Each channel is scaled to 0..65535 and rounded to the nearest step.
            line[4 * x] = quint16(std::lround(r * 65535));
            line[4 * x + 1] = quint16(std::lround(g * 65535));
            line[4 * x + 2] = quint16(std::lround(b * 65535));
            line[4 * x + 3] = 0xffff;
        }
    }
    return scene;
}

// How a column of the sky reads: its distinct values, its longest run of one
// value (a band), in the picture's own sample depth, and how often it turns
// from rising to falling or back (the sawtooth of bands whose edges the
// enhancement sharpened).
struct SkyColumn {
    int levels = 0;
    int longestRun = 0;
    int turns = 0;
};

SkyColumn skyColumn(const QImage& picture, int x, int top, int bottom)
{
    // All pictures are read through an RGBX64 copy. Converting from 8 bits multiplies each value
    // by 257 (255 becomes 65535), so dividing by 257 restores the 8-bit values exactly.
    const QImage deep = picture.convertToFormat(QImage::Format_RGBX64);
    // Depth 32 or less means 8 bits per channel here; 64-bit pictures keep their full 16-bit
    // values.
    const bool eightBits = picture.depth() <= 32;
    QSet<int> values;
    SkyColumn column;
    int run = 0, previous = -1, direction = 0;
    for (int y = top; y < bottom; ++y) {
        int value = reinterpret_cast<const quint16*>(deep.constScanLine(y))[4 * x + 1]; // green
        if (eightBits)
            value /= 257;
        values.insert(value);
        // run counts consecutive rows with the same value and restarts at 1 on any change.
        run = value == previous ? run + 1 : 1;
        column.longestRun = std::max(column.longestRun, run);
        // direction is 0 until the first change, so the first rise or fall is never a turn, and
        // equal neighbours count for nothing. For 5, 6, 6, 5, 6 there are two turns: at the fall
        // to 5 and at the rise back to 6.
        if (previous >= 0 && value != previous) {
            const int now = value > previous ? 1 : -1;
            column.turns += direction != 0 && now != direction;
            direction = now;
        }
        previous = value;
    }
    column.levels = int(values.size());
    return column;
}

// The mean of the green channel over blocks of 10 x 10 pixels, in 8-bit levels.
std::vector<double> blockMeans(const QImage& picture)
{
    // Blocks are taken whole from the top-left corner, and remainders narrower than 10 pixels are
    // skipped. A 480 x 300 picture gives 48 x 30 = 1440 means, in the same order for any two
    // pictures of that size.
    const QImage deep = picture.convertToFormat(QImage::Format_RGBX64);
    std::vector<double> means;
    for (int top = 0; top + 10 <= deep.height(); top += 10)
        for (int left = 0; left + 10 <= deep.width(); left += 10) {
            double sum = 0;
            for (int y = top; y < top + 10; ++y)
                for (int x = left; x < left + 10; ++x)
                    sum += reinterpret_cast<const quint16*>(deep.constScanLine(y))[4 * x + 1] / 257.0;
            means.push_back(sum / 100);
        }
    return means;
}

// TIFF and PNG at 16 bits: from a 16-bit TIFF and from a camera RAW of the
// same sky, the enhanced sky keeps its gradations where the 8-bit output
// bands, and the two outputs are the same picture.
TEST(ToneliftCli, SixteenBitOutputKeepsTheSkysGradations)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tiff = folder.filePath("sky16.tif");
    // The saved TIFF must read back as RGBX64; otherwise the run would not start from a 16-bit
    // source.
    ASSERT_TRUE(skyScene().save(tiff));
    ASSERT_EQ(QImageReader(tiff).imageFormat(), QImage::Format_RGBX64);
    DngFixture dng;
    dng.scene = skyScene();
    const QString raw = folder.filePath("sky.dng");
    ASSERT_TRUE(writeDng(raw, dng));
    // A strong look, as people use on skies: contrast and saturation stretch the bands apart.
    const QString settings = writeFile(folder, "strong.json",
                                       R"({"HdrAmount": 60, "contrastAmmount": 60, "saturateAmmount": 40})");

    // For each source there are three runs: an 8-bit TIFF by default, then a TIFF and a PNG with
    // --16-bit. The 16-bit TIFF run must print nothing.
    for (const QString& source : {tiff, raw}) {
        SCOPED_TRACE(source.toStdString());
        const QString eight = folder.filePath("out8.tif"), sixteen = folder.filePath("out16.tif");
        const QString png = folder.filePath("out16.png");
        ASSERT_EQ(runCli({"render", source, eight, "--settings", settings}).exitCode, 0);
        const CliRun deep = runCli({"render", source, sixteen, "--settings", settings, "--16-bit"});
        ASSERT_EQ(deep.exitCode, 0) << deep.err.toStdString();
        EXPECT_TRUE(deep.err.isEmpty()) << deep.err.toStdString();
        ASSERT_EQ(runCli({"render", source, png, "--settings", settings, "--16-bit"}).exitCode, 0);
        const QImage out8(eight), out16(sixteen), out16png(png);
        ASSERT_EQ(out8.depth(), 32);
        // Without --16-bit the TIFF has 8 bits per channel. With it, the TIFF reads back as RGBX64
        // and the PNG as 64-bit, and the two hold identical pixels.
        ASSERT_EQ(out16.format(), QImage::Format_RGBX64);
        ASSERT_EQ(out16png.depth(), 64);
        EXPECT_EQ(out16png.convertToFormat(QImage::Format_RGBX64), out16);

        // The same picture: block by block the two agree within a level.
        const std::vector<double> means8 = blockMeans(out8), means16 = blockMeans(out16);
        // The mean absolute difference of block means must stay below one 8-bit level: the extra
        // depth must not change the look.
        double difference = 0;
        for (size_t i = 0; i < means8.size(); ++i)
            difference += std::abs(means8[i] - means16[i]);
        EXPECT_LT(difference / double(means8.size()), 1.0);

        // The sky, away from the horizon: bands and their sawtooth at 8 bits, a smooth ramp at 16.
        for (int x : {60, 240, 420}) {
            // Rows 20 to 180 keep clear of the top edge and of the ground, which starts at row
            // 200.
            const SkyColumn banded = skyColumn(out8, x, 20, 180), smooth = skyColumn(out16, x, 20, 180);
            std::printf("%s column %d: 8-bit %d levels, longest band %d rows, %d turns; "
                        "16-bit %d levels, longest run %d rows, %d turns\n",
                        qPrintable(QFileInfo(source).fileName()), x, banded.levels, banded.longestRun, banded.turns,
                        smooth.levels, smooth.longestRun, smooth.turns);
            // The 16-bit column must have more than three times as many distinct values, no run
            // longer than two rows, and under a third of the 8-bit turns.
            EXPECT_GT(smooth.levels, 3 * banded.levels);
            EXPECT_LE(smooth.longestRun, 2);
            EXPECT_LT(smooth.turns * 3, banded.turns);
        }
    }
    // An 8-bit source has no more to give: asked for 16 bits, it is written at 8.
    const QString eightBitSource = folder.filePath("plain16.tif");
    // An 8-bit JPEG rendered with --16-bit still succeeds, but is written at depth 32.
    ASSERT_EQ(runCli({"render", kLeuven, eightBitSource, "--16-bit"}).exitCode, 0);
    EXPECT_EQ(QImage(eightBitSource).depth(), 32);
}

TEST(ToneliftCli, RenderOfAPhotoCutShortSucceedsWithOneWarningLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile whole(kLeuven);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // chopped drops the last third of the photo's bytes while the header stays whole. The render
    // must still succeed and report the loss as one warning naming the file.
    const QString cut = writeFile(folder, "cut.jpg", whole.readAll().chopped(whole.size() / 3));
    const QString out = folder.filePath("out.png");
    const CliRun run = runCli({"render", cut, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(out).isFile());
    // SkipEmptyParts ignores the final newline, so a count of one means the warning is the only
    // thing on stderr.
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(lines.first().startsWith("tonelift-cli: warning: ")) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains("cut.jpg")) << lines.first().toStdString();
}

TEST(ToneliftCli, InfoPrintsTheInformationBar)
{
    const CliRun run = runCli({"info", kLeuven});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The bar is the file name, its size as fileSizeText gives it and the pixel size, separated by
    // two spaces and a bar, with a space before the newline.
    const QString expected = QStringLiteral("leuven-small.jpg  %1  |  200 x 150 \n").arg(fileSizeText(QFileInfo(kLeuven).size()));
    EXPECT_EQ(run.out, expected);
}

TEST(ToneliftCliBatch, ABrokenInputIsReportedWhileTheOthersAreRendered)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("out");
    const QString outDir = folder.filePath("out");
    const QString good = folder.filePath("good.jpg");
    QFile::copy(kLeuven, good);
    const QString broken = writeFile(folder, "broken.png", "not a picture");
    const QString second = folder.filePath("second.jpg");
    QFile::copy(kLeuven, second);

    // The broken input sits between two good ones, so the batch must go on after a failure. The
    // exit status is still 1, and stderr counts the failures.
    const CliRun run = runCli({"render", good, broken, second, "--out-dir", outDir, "--format", "png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("broken.png")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("1 of 3 files failed")) << run.err.toStdString();
    // Only the two good outputs exist, with the png extension from --format, and good.png has the
    // source's size.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"good.png", "second.png"}));
    EXPECT_EQ(QImageReader(QDir(outDir).filePath("good.png")).size(), QImageReader(kLeuven).size());
}

TEST(ToneliftCliBatch, NeverOverwritesAnInputAndKeepsEachInputsTypeByDefault)
{
    QTemporaryDir folder;
    const QString input = folder.filePath("photo.jpg");
    QFile::copy(kLeuven, input);
    const QByteArray before = [&] {
        QFile file(input);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The output folder is the input's own: photo.jpg would land on itself.
    const CliRun run = runCli({"render", input, "--out-dir", folder.path()});
    // Refusing to overwrite an input is a job failure (exit 1), not a usage error, and the input's
    // bytes stay as they were.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("it is one of the inputs")) << run.err.toStdString();
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    QDir(folder.path()).mkdir("out");
    // Without --format each output keeps its input's extension, so photo.jpg becomes
    // out/photo.jpg.
    EXPECT_EQ(runCli({"render", input, "--out-dir", folder.filePath("out")}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(folder.filePath("out/photo.jpg")));

    // An unknown --format is a usage error (exit 2), while a missing output folder fails the job
    // (exit 1).
    EXPECT_EQ(runCli({"render", input, "--out-dir", folder.filePath("out"), "--format", "jxl"}).exitCode, 2);
    EXPECT_EQ(runCli({"render", input, "--out-dir", folder.filePath("missing")}).exitCode, 1);
}

// Codec libraries print their own complaints; the program's failure stays one
// line, carrying what the decoder said.
TEST(ToneliftCli, UndecodablePicturesFailWithOneLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The damaged PNG makes libpng print its own complaint. main collects codec messages unless
    // --verbose is given, so that text must join the single "cannot read picture" line, for render
    // and for info.
    const QString broken = writeFile(folder, "broken.png", brokenPng());
    const QString out = folder.filePath("out.jpg");
    for (const QStringList& arguments : {QStringList{"render", broken, out}, QStringList{"info", broken}}) {
        const CliRun run = runCli(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.err.count('\n'), 1) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("tonelift-cli: cannot read picture")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("libpng")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << what << ": " << run.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

// The system's own words reach the message: here a file size limit stands in
// for a full disk, which a test cannot arrange without privileges.
TEST(ToneliftCli, WriteFailuresGiveTheSystemsReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath("out.bmp");
    QProcess process;
    // Runs in the child before the program starts. SIGXFSZ is ignored so that going past the size
    // limit makes the write fail with EFBIG instead of killing the child, and RLIMIT_FSIZE caps
    // each file it writes at 80 KB.
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        // The scratch PNGs (about 60 KB) fit, the 90 KB BMP does not.
        const struct rlimit limit = {80 * 1024, 80 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(TONELIFT_CLI), {"render", kLeuven, out});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    // The line holds only the output path and the system's text for EFBIG. Afterwards the output
    // folder is empty, so no partial out.bmp remains.
    EXPECT_EQ(err, QStringLiteral("tonelift-cli: cannot write '%1': %2\n").arg(out, QString::fromLocal8Bit(std::strerror(EFBIG))))
        << err.toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).join(' ').toStdString();
}

TEST(ToneliftCli, ReplacingAFileKeepsItsPermissions)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each format replaces a 7-byte file set to mode 0604. The mode must survive, and the size
    // check shows the file was really rewritten.
    for (const char* name : {"kept.jpg", "kept.png", "kept.tif", "kept.gif", "kept.bmp"}) {
        const QString out = writeFile(folder, QLatin1String(name), "earlier");
        ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0604), 0);
        const CliRun run = runCli({"render", kLeuven, out});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err.toStdString();
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &status), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        EXPECT_EQ(status.st_mode & 07777, 0604u) << name;
        EXPECT_NE(QFileInfo(out).size(), 7) << name;
    }
}

// A render ended by a termination signal or Ctrl+C takes its scratch folder
// and its half-written file with it.
TEST(ToneliftCli, InterruptedRenderLeavesNothingBehind)
{
    QTemporaryDir folder;
    QTemporaryDir temporaryRoot;
    ASSERT_TRUE(folder.isValid() && temporaryRoot.isValid());
    // A 4000 x 3000 JPEG of twelve megapixels keeps the render running long enough to be
    // interrupted.
    const QString big = writeFile(folder, "big.jpg", encodedPicture(4000, 3000, "jpeg"));
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A private, empty TMPDIR lets the scratch folder be found by its tonelift- prefix and its
        // removal be checked.
        environment.insert(QStringLiteral("TMPDIR"), temporaryRoot.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TONELIFT_CLI), {"render", big, folder.filePath("out.png")});
        ASSERT_TRUE(process.waitForStarted());
        // Wait until the scratch folder is there and the photo is being worked
        // on (the full-size run keeps its engine pictures in memory).
        bool working = false;
        // Polls every 50 ms, up to 1200 times (about a minute), until a tonelift-* entry appears
        // or the child ends.
        for (int i = 0; i < 1200 && !working && process.state() == QProcess::Running; ++i) {
            working = !entriesNamed(temporaryRoot.path(), "tonelift-*").isEmpty();
            if (!working)
                process.waitForFinished(50);
        }
        ASSERT_TRUE(working) << "the render never made its scratch folder: "
                             << process.readAllStandardError().toStdString();
        // A further 300 ms lets the work get under way. If the render has already finished by
        // then, the interruption cannot be tested and the assertion stops the test.
        process.waitForFinished(300);
        ASSERT_EQ(process.state(), QProcess::Running) << "the render ended before it could be interrupted";
        ::kill(pid_t(process.processId()), signal);
        // The child must end by the signal itself: QProcess reports a crash exit whose code is the
        // signal number. Afterwards TMPDIR is empty and only big.jpg is left beside the output
        // name.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << signal;
        EXPECT_EQ(process.exitCode(), signal);
        EXPECT_TRUE(QDir(temporaryRoot.path()).isEmpty())
            << signal << ": " << entriesNamed(temporaryRoot.path(), "*").join(' ').toStdString();
        EXPECT_EQ(entriesNamed(folder.path(), "*"), QStringList{"big.jpg"}) << signal;
    }
}

namespace {

// Returns the whole contents, or an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The looks folder of $XDG_DATA_HOME is what "looks" lists and --look reads.
TEST(ToneliftCliLooks, ListsBuiltInAndOwnLooksAndNamesUnreadableFiles)
{
    QTemporaryDir dataHome;
    const LooksStore store(dataHome.filePath(QStringLiteral("tonelift/looks")));
    // A look whose name contains a slash must still be saved (a non-empty path) and listed under
    // its full name.
    ASSERT_FALSE(store.save(QStringLiteral("Sun/Shade"), SettingObject::panelDefaults()).isEmpty());
    // broken.json is not valid JSON. Listing must go on and report it on exactly one stderr line.
    writeFile(dataHome, QStringLiteral("tonelift/looks/broken.json"), "{");

    const CliRun run = runCli({QStringLiteral("looks")}, QString(), dataHome.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Each built-in look must start a line, followed by spaces and "built-in". The name is escaped
    // so any punctuation in it matches literally.
    for (const Look& look : builtInLooks())
        EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("(^|\\n)") + QRegularExpression::escape(look.name)
                                                        + QStringLiteral(" +built-in "))))
            << look.name.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Sun/Shade"))) << run.out.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("broken.json"))) << run.err.toStdString();

    // --names prints one name per line: the built-in looks plus Sun/Shade, with the broken file
    // not among them.
    const CliRun names = runCli({QStringLiteral("looks"), QStringLiteral("--names")}, QString(), dataHome.path());
    EXPECT_EQ(names.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), int(builtInLooks().size()) + 1);
}

// --look renders as the look's own settings file does; --settings goes over it.
TEST(ToneliftCliLooks, LookRendersAsItsSettingsFileAndTheFilesKeysWin)
{
    QTemporaryDir dataHome;
    QTemporaryDir folder;
    const LooksStore store(dataHome.filePath(QStringLiteral("tonelift/looks")));
    SettingObject own = SettingObject::panelDefaults();
    own.setContrast(45);
    own.setVibrance(-30);
    const QString ownPath = store.save(QStringLiteral("My look"), own);
    ASSERT_FALSE(ownPath.isEmpty());

    // Renders the test photo to name with the extra options and returns the written bytes.
    // Comparing the bytes of PNG outputs shows whether two option sets give the same picture.
    auto render = [&](const QString& name, QStringList options) {
        const QString out = folder.filePath(name);
        const CliRun run = runCli(QStringList{QStringLiteral("render"), kLeuven, out} + options, QString(), dataHome.path());
        EXPECT_EQ(run.exitCode, 0) << name.toStdString() << ": " << run.err.toStdString();
        return fileBytes(out);
    };
    // An own look and its file.
    const QByteArray byLook = render(QStringLiteral("look.png"), {QStringLiteral("--look"), QStringLiteral("my LOOK")});
    // "my LOOK" selects the saved "My look", so lookup ignores case. It must render exactly as its
    // saved file does through --settings, and differently from the defaults.
    EXPECT_FALSE(byLook.isEmpty());
    EXPECT_EQ(byLook, render(QStringLiteral("file.png"), {QStringLiteral("--settings"), ownPath}));
    EXPECT_NE(byLook, render(QStringLiteral("plain.png"), {}));

    // A built-in look, with a file over it: the file's one key replaces the look's.
    const Look& dramatic = builtInLooks()[2];
    // merged is the third built-in look with only contrast changed, written out as a complete
    // settings file to compare against.
    SettingObject merged = dramatic.settings;
    merged.setContrast(-5);
    const QString top = writeFile(folder, QStringLiteral("top.json"), R"({"contrastAmmount": -5})");
    const QString whole = writeFile(folder, QStringLiteral("whole.json"), settingsFileBytes(merged, QString()));
    // The look plus a one-key file must equal the merged whole file: the file's key replaces the
    // look's and leaves the look's other values as they are.
    EXPECT_EQ(render(QStringLiteral("over.png"), {QStringLiteral("--look=") + dramatic.name, QStringLiteral("--settings"), top}),
              render(QStringLiteral("whole.png"), {QStringLiteral("--settings"), whole}));
}

TEST(ToneliftCliLooks, UnknownLookIsOneLineAndExitTwo)
{
    QTemporaryDir dataHome;
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out.jpg"));
    // The unknown look is refused the same way for a single render and for a batch: the exact
    // message, exit 2, and no output.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("render"), kLeuven, out, QStringLiteral("--look"), QStringLiteral("Sepia")},
          QStringList{QStringLiteral("render"), kLeuven, QStringLiteral("--out-dir"), folder.path(),
                      QStringLiteral("--look=Sepia")}}) {
        const CliRun run = runCli(arguments, QString(), dataHome.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("tonelift-cli: no look named 'Sepia' (tonelift-cli looks lists them)\n"));
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // folder was also the batch's output folder, and no file at all appeared in it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 0);
}
