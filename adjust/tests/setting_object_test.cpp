#include "adjust/setting_object.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>

TEST(SettingObject, FreshRecordHasItsOwnValues)
{
    SettingObject fresh;
    EXPECT_EQ(fresh.HdrAmount(), 15.0f);
    EXPECT_EQ(fresh.highlightAmmount(), 100.0f);
    EXPECT_EQ(fresh.saturateAmmount(), 50.0f);
    EXPECT_EQ(fresh.colorFilterMode(), 0);
    EXPECT_TRUE(fresh.applyHDR());
    EXPECT_FALSE(fresh.applyColorCorrection());
    EXPECT_FALSE(fresh.applyContrastCorrection());
    EXPECT_EQ(fresh.strPresetTitle(), QString());
    EXPECT_TRUE(fresh.dateString().isNull());
    EXPECT_EQ(fresh.vignetteSizeAmmount(), 0.0f);
    EXPECT_EQ(fresh.denoiseAmmount(), 0.0f);
}

TEST(SettingObject, PanelDefaultsDifferInFourPlaces)
{
    SettingObject fresh;
    SettingObject panel = SettingObject::panelDefaults();
    EXPECT_NE(fresh, panel);
    fresh.setApplyColorCorrection(true);
    fresh.setStrPresetTitle(QStringLiteral("Action Monitor"));
    fresh.setColorFilterMode(1);
    fresh.setVignetteSizeAmmount(20);
    EXPECT_EQ(fresh, panel);
}

TEST(SettingObject, ArchiveRoundTripKeepsEveryFieldAndTheOrder)
{
    SettingObject record = SettingObject::panelDefaults();
    record.setGlowAmmount(0.1f);
    record.setVioletColorAmmountLuminance(-37.5f);
    record.setApplyContrastCorrection(true);
    QByteArray text = record.toArchive();
    EXPECT_TRUE(text.contains("\"glowAmmount\": 0.1,"));
    EXPECT_LT(text.indexOf("\"dateString\": null"), text.indexOf("\"strPresetTitle\""));
    EXPECT_LT(text.indexOf("\"colorFilterMode\""), text.indexOf("\"redColorAmmountHue\""));
    EXPECT_TRUE(text.trimmed().endsWith("\"vignetteSizeAmmount\": 20\n}"));

    SettingObject back = SettingObject::fromJson(QJsonDocument::fromJson(text).object());
    EXPECT_EQ(back, record);
    EXPECT_TRUE(back.dateString().isNull());

    record.setDateString(QStringLiteral("Dec-15-2026 06:10:5 AM"));
    EXPECT_EQ(SettingObject::fromJson(record.toJson()), record);
}

TEST(SettingObject, MissingKeyLeavesTheFieldUnset)
{
    QJsonObject archive = SettingObject::panelDefaults().toJson();
    archive.remove(QStringLiteral("denoiseAmmount"));
    archive.remove(QStringLiteral("HdrAmount"));
    SettingObject back = SettingObject::fromJson(archive);
    EXPECT_EQ(back.denoiseAmmount(), 0.0f);
    EXPECT_EQ(back.HdrAmount(), 0.0f);
    EXPECT_EQ(back.saturateAmmount(), 50.0f);

    SettingObject overlay = SettingObject::panelDefaults();
    overlay.readKeys(QJsonObject{{"HdrAmount", 40}});
    EXPECT_EQ(overlay.HdrAmount(), 40.0f);
    EXPECT_EQ(overlay.vignetteSizeAmmount(), 20.0f);
}

TEST(ActionObject, ArchivesItsRecordUnderSettingObj)
{
    SettingObject record;
    record.setTempAmount(40);
    ActionObject action(record);
    QJsonObject archive = action.toJson();
    ASSERT_TRUE(archive.contains("settingObj"));
    EXPECT_EQ(ActionObject::fromJson(archive).settingObj(), record);
}

// People keep settings files; every one of the 42 keys must read into its own
// field and be written back exactly as the file holds it.
TEST(SettingObject, GoldenFileReadsFieldByFieldAndWritesBackTheSameBytes)
{
    QFile file(QStringLiteral(TONELIFT_TESTDATA_DIR "/settings-all-keys.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonObject archive = QJsonDocument::fromJson(bytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(archive.size(), 42);
    ASSERT_EQ(SettingObject::fields().size(), 42u);

    const SettingObject s = SettingObject::fromJson(archive);
    EXPECT_EQ(s.dateString(), QStringLiteral("Dec-15-2026 09:41:07 PM"));
    EXPECT_EQ(s.strPresetTitle(), QStringLiteral("Golden fixture"));
    EXPECT_FALSE(s.applyHDR());
    EXPECT_TRUE(s.applyColorCorrection());
    EXPECT_TRUE(s.applyContrastCorrection());
    EXPECT_EQ(s.softnessAmmount(), 11.0f);
    EXPECT_EQ(s.exposureAmmount(), -12.5f);
    EXPECT_EQ(s.brightnessAmmount(), 13.25f);
    EXPECT_EQ(s.contrastAmmount(), -14.0f);
    EXPECT_EQ(s.saturateAmmount(), 65.0f);
    EXPECT_EQ(s.sharpnessAmmount(), 16.0f);
    EXPECT_EQ(s.denoiseAmmount(), 1.7f);
    EXPECT_EQ(s.vibranceAmmount(), -18.0f);
    EXPECT_EQ(s.hueAmmount(), -119.0f);
    EXPECT_EQ(s.highlightAmmount(), 81.0f);
    EXPECT_EQ(s.shadowAmmount(), -21.0f);
    EXPECT_EQ(s.tempAmount(), 22.0f);
    EXPECT_EQ(s.tintAmount(), -23.0f);
    EXPECT_EQ(s.gammaAmount(), -4.0f);
    EXPECT_EQ(s.HdrAmount(), 55.0f);
    EXPECT_EQ(s.glowAmmount(), 0.1f);
    EXPECT_EQ(s.colorFilterMode(), 2);
    EXPECT_EQ(s.redColorAmmountHue(), 31.0f);
    EXPECT_EQ(s.greenColorAmmountHue(), -32.0f);
    EXPECT_EQ(s.blueColorAmmountHue(), 33.0f);
    EXPECT_EQ(s.yellowColorAmmountHue(), -34.0f);
    EXPECT_EQ(s.cyanColorAmmountHue(), 35.0f);
    EXPECT_EQ(s.violetColorAmmountHue(), -36.0f);
    EXPECT_EQ(s.redColorAmmountSaturation(), 41.0f);
    EXPECT_EQ(s.greenColorAmmountSaturation(), -42.0f);
    EXPECT_EQ(s.blueColorAmmountSaturation(), 43.0f);
    EXPECT_EQ(s.yellowColorAmmountSaturation(), -44.0f);
    EXPECT_EQ(s.cyanColorAmmountSaturation(), 45.0f);
    EXPECT_EQ(s.violetColorAmmountSaturation(), -46.0f);
    EXPECT_EQ(s.redColorAmmountLuminance(), 51.0f);
    EXPECT_EQ(s.greenColorAmmountLuminance(), -52.0f);
    EXPECT_EQ(s.blueColorAmmountLuminance(), 53.0f);
    EXPECT_EQ(s.yellowColorAmmountLuminance(), -54.0f);
    EXPECT_EQ(s.cyanColorAmmountLuminance(), 55.0f);
    EXPECT_EQ(s.violetColorAmmountLuminance(), -56.5f);
    EXPECT_EQ(s.vignetteAmount(), -61.0f);
    EXPECT_EQ(s.vignetteSizeAmmount(), 62.0f);

    EXPECT_EQ(s.toArchive(), bytes);
}
