/*
 * Tests the run flow that turns a setting record into engine switches, names the engine's scratch
 * files, and runs the engine either through files in a temporary folder or in memory. Each run is
 * checked to give a picture of the input's size and to leave the folder empty afterwards, on
 * success as on failure, and failed runs must carry a readable reason. The in-memory run is held
 * to the file way's exact bytes for every tested switch combination, and the private temporary
 * folder to being reused and closed to group and others.
 */
#include "flow/run_flow.h"

#include "adjust/setting_object.h"
#include "flow/temporary_folder.h"
#include "flow/tests/pixel_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Red follows x, green follows y and blue stays at 128, built in the picture's own format so no
// conversion is needed.
Picture photoLike(int width, int height)
{
    QImage image(width, height, Picture::kFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return Picture(image);
}

bool isEmptyFolder(const QString& path)
{
    // Hidden entries count too, so a leftover scratch file whose name starts with a dot still
    // fails the check.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(RunFlow, StrengthAndSwitchesFromTheRecord)
{
    // strength is the amount's whole tens, truncated (29.9 gives 2, 9.99 gives 0), while hdrOn
    // needs the amount above 10: 10 gives strength 1 yet leaves hdrOn off, and 10.9 turns it on.
    const struct {
        float amount;
        int64_t strength;
        bool hdrOn;
    } cases[] = {
        {15, 1, true}, {10, 1, false}, {10.9f, 1, true}, {9.99f, 0, false},
        {100, 10, true}, {29.9f, 2, true}, {0, 0, false},
    };
    for (const auto& c : cases) {
        SettingObject record = SettingObject::panelDefaults();
        record.setHdrAmount(c.amount);
        const EngineSwitches switches = engineSwitchesFromSettings(record);
        EXPECT_EQ(switches.strength, c.strength) << c.amount;
        EXPECT_EQ(switches.hdrOn, c.hdrOn) << c.amount;
    }
    SettingObject record = SettingObject::panelDefaults();
    // Default records turn colour correction on and contrast enhancement off; the two apply flags
    // below flip each one.
    EXPECT_TRUE(engineSwitchesFromSettings(record).colorCorrectionOn);
    EXPECT_FALSE(engineSwitchesFromSettings(record).contrastEnhanceOn);
    record.setApplyColorCorrection(false);
    record.setApplyContrastCorrection(true);
    EXPECT_FALSE(engineSwitchesFromSettings(record).colorCorrectionOn);
    EXPECT_TRUE(engineSwitchesFromSettings(record).contrastEnhanceOn);
}

TEST(RunFlow, ScratchFileNames)
{
    EXPECT_EQ(engineInputPath("/t", "photo.jpg"), QStringLiteral("/t/InputForHDRAlgo_photo.jpg"));
    EXPECT_EQ(engineOutputPath("/t", "photo.jpg"), QStringLiteral("/t/OutputForHDRAlgo_photo.png"));
    // Only the last extension is replaced by .png, and a name without one just gets .png appended.
    EXPECT_EQ(engineOutputPath("/t", "my.photo.tiff"), QStringLiteral("/t/OutputForHDRAlgo_my.photo.png"));
    EXPECT_EQ(engineOutputPath("/t", "noextension"), QStringLiteral("/t/OutputForHDRAlgo_noextension.png"));
    // A name with folders in it cannot leave the temporary folder.
    EXPECT_EQ(engineInputPath("/t", "../../etc/passwd"), QStringLiteral("/t/InputForHDRAlgo_passwd"));
}

TEST(RunFlow, NeitherEffectReturnsThePictureAndWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Picture picture = photoLike(64, 48);
    // With hdr and contrast both off the picture comes back as is: the equal cache key shows the
    // image data is shared, and no scratch file is written even though colour correction is on.
    const RunResult result = runEngineThroughFiles(picture, "photo.jpg", 1, false, true, false, folder.path());
    EXPECT_EQ(result.picture.image().cacheKey(), picture.image().cacheKey());
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(isEmptyFolder(folder.path()));
}

TEST(RunFlow, EngineRunGivesAPictureAndCleansUp)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Picture picture = photoLike(64, 48);
    const struct {
        bool hdr, contrast;
    } cases[] = {{true, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        const RunResult result = runEngineThroughFiles(picture, "photo.jpg", 1, c.hdr, true, c.contrast, folder.path());
        ASSERT_TRUE(result.ok()) << c.hdr << c.contrast << result.error.toStdString();
        EXPECT_EQ(result.picture.image().size(), picture.image().size());
        EXPECT_TRUE(isEmptyFolder(folder.path())) << QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).join(' ').toStdString();
    }
}

TEST(RunFlow, FailedRunsSayWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The input cannot be written: the folder is not there.
    const RunResult unwritten =
        runEngineThroughFiles(photoLike(16, 16), "photo.jpg", 1, true, true, false, folder.filePath("missing"));
    EXPECT_FALSE(unwritten.ok());
    // The reason names the picture and passes on why the write failed.
    EXPECT_TRUE(unwritten.error.contains("cannot write the engine's input for photo.jpg")) << unwritten.error.toStdString();
    EXPECT_TRUE(unwritten.error.contains("does not exist")) << unwritten.error.toStdString();

    // An empty picture must fail with a reason, both here and through renderPicture with default
    // settings.
    const RunResult nothing = runEngineThroughFiles(Picture(), "photo.jpg", 1, true, true, false, folder.path());
    EXPECT_FALSE(nothing.ok());
    EXPECT_FALSE(nothing.error.isEmpty());
    EXPECT_FALSE(renderPicture(Picture(), "photo.jpg", SettingObject::panelDefaults(), folder.path()).error.isEmpty());

    // A folder where the output belongs: the engine cannot write it.
    ASSERT_TRUE(QDir().mkpath(engineOutputPath(folder.path(), "photo.jpg")));
    // Whether or not hdr is on, the blocked output gives the same exact message.
    for (bool hdr : {true, false}) {
        const RunResult blocked = runEngineThroughFiles(photoLike(16, 16), "photo.jpg", 1, hdr, true, true, folder.path());
        EXPECT_FALSE(blocked.ok());
        EXPECT_EQ(blocked.error, QStringLiteral("the engine wrote no output for photo.jpg"));
    }
    // Only the blocking folder remains, so the input scratch file is removed even when the run
    // fails.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("OutputForHDRAlgo_photo.png")});
}

TEST(RunFlow, FullRunKeepsThePixelSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const RunResult result =
        renderPicture(photoLike(80, 60), "photo.png", SettingObject::panelDefaults(), folder.path());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.picture.image().size(), QSize(80, 60));
    EXPECT_TRUE(isEmptyFolder(folder.path()));
}

TEST(RunFlow, PrivateTemporaryFolderIsOursAlone)
{
    const QString path = privateTemporaryFolder();
    ASSERT_FALSE(path.isEmpty());
    // A second call gives the same folder rather than a new one.
    EXPECT_EQ(path, privateTemporaryFolder());
    const QFileInfo info(path);
    EXPECT_TRUE(info.isDir());
    // 0x0077 covers the read, write and execute bits of group and others, so none of them may be
    // set, while the owner must still be able to write.
    EXPECT_EQ(info.permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    EXPECT_TRUE(info.permissions().testFlag(QFileDevice::WriteOwner));
}

// The full-size run skips the scratch files; what it gives must be what the
// file way gives, byte for byte, for every combination of the switches.
TEST(RunFlow, InMemoryEngineGivesTheFileWaysPictureByteForByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage photo(QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg"));
    ASSERT_FALSE(photo.isNull());
    const Picture picture(photo.convertToFormat(Picture::kFormat));
    const struct {
        int64_t strength;
        bool hdr, colour, contrast;
    } cases[] = {{1, true, true, false}, {3, true, false, false}, {3, true, true, true},
                 {2, true, false, true}, {0, false, true, true}, {1, false, false, false}};
    // Strength 0 with hdr off and a case with every effect off are in the list too, so the runs
    // that skip effects must match as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << c.hdr << c.colour << c.contrast);
        const RunResult files = runEngineThroughFiles(picture, "photo.jpg", c.strength, c.hdr, c.colour, c.contrast, folder.path());
        const RunResult memory =
            runEngineInMemory(picture, "photo.jpg", c.strength, c.hdr, c.colour, c.contrast, folder.path());
        ASSERT_TRUE(files.ok()) << files.error.toStdString();
        ASSERT_TRUE(memory.ok()) << memory.error.toStdString();
        EXPECT_EQ(memory.picture.image().size(), files.picture.image().size());
        EXPECT_TRUE(pixelBytes(memory.picture) == pixelBytes(files.picture));
        // The in-memory run must not leave files in the folder either.
        EXPECT_TRUE(isEmptyFolder(folder.path()));
    }

    // See-through pixels go the file way, so their answer is the engine's too.
    QImage clear = photo.convertToFormat(Picture::kFormat);
    clear.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const RunResult files = runEngineThroughFiles(Picture(clear), "photo.png", 1, true, true, true, folder.path());
    const RunResult memory = runEngineInMemory(Picture(clear), "photo.png", 1, true, true, true, folder.path());
    ASSERT_TRUE(memory.ok());
    EXPECT_TRUE(pixelBytes(memory.picture) == pixelBytes(files.picture));
}
