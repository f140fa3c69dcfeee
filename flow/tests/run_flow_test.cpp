#include "flow/run_flow.h"

#include "adjust/setting_object.h"
#include "flow/temporary_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(RunFlow, StrengthAndSwitchesFromTheRecord)
{
    const struct {
        float amount;
        int64_t sigma;
        bool hdrOn;
    } cases[] = {
        {15, 1, true}, {10, 1, false}, {10.9f, 1, true}, {9.99f, 0, false},
        {100, 10, true}, {29.9f, 2, true}, {0, 0, false},
    };
    for (const auto& c : cases) {
        SettingObject record = SettingObject::panelDefaults();
        record.setHdrAmount(c.amount);
        const EngineSwitches switches = engineSwitchesFromSettings(record);
        EXPECT_EQ(switches.sigma, c.sigma) << c.amount;
        EXPECT_EQ(switches.hdrOn, c.hdrOn) << c.amount;
    }
    SettingObject record = SettingObject::panelDefaults();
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
    EXPECT_EQ(engineOutputPath("/t", "photo.jpg"), QStringLiteral("/t/OutputtForHDRAlgo_photo.png"));
    EXPECT_EQ(engineOutputPath("/t", "my.photo.tiff"), QStringLiteral("/t/OutputtForHDRAlgo_my.photo.png"));
    EXPECT_EQ(engineOutputPath("/t", "noextension"), QStringLiteral("/t/OutputtForHDRAlgo_noextension.png"));
    // A name with folders in it cannot leave the temporary folder.
    EXPECT_EQ(engineInputPath("/t", "../../etc/passwd"), QStringLiteral("/t/InputForHDRAlgo_passwd"));
}

TEST(RunFlow, NeitherEffectReturnsThePictureAndWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Picture picture = photoLike(64, 48);
    const Picture result = getHDROfImage(picture, "photo.jpg", 1, false, true, false, folder.path());
    EXPECT_EQ(result.image().cacheKey(), picture.image().cacheKey());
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
        const Picture result = getHDROfImage(picture, "photo.jpg", 1, c.hdr, true, c.contrast, folder.path());
        ASSERT_FALSE(result.isNull()) << c.hdr << c.contrast;
        EXPECT_EQ(result.image().size(), picture.image().size());
        EXPECT_TRUE(isEmptyFolder(folder.path())) << QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).join(' ').toStdString();
    }
}

TEST(RunFlow, NoEngineOutputGivesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The input cannot be written, so the engine has nothing to read.
    const Picture result =
        getHDROfImage(photoLike(16, 16), "photo.jpg", 1, true, true, false, folder.filePath("missing"));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(getHDROfImage(Picture(), "photo.jpg", 1, true, true, false, folder.path()).isNull());
}

TEST(RunFlow, FullRunKeepsThePixelSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Picture result =
        applyHDRAlgorithm(photoLike(80, 60), "photo.png", SettingObject::panelDefaults(), folder.path());
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.image().size(), QSize(80, 60));
    EXPECT_TRUE(isEmptyFolder(folder.path()));
}

TEST(RunFlow, PrivateTemporaryFolderIsOursAlone)
{
    const QString path = privateTemporaryFolder();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, privateTemporaryFolder());
    const QFileInfo info(path);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    EXPECT_TRUE(info.permissions().testFlag(QFileDevice::WriteOwner));
}
