#include "flow/settings_file.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

// A file holding every key is taken whole: each key lands in its field, none is
// reported unknown, and the panel's defaults fill nothing in.
TEST(SettingsFile, FileWithEveryKeyReadsEachIntoItsField)
{
    const QString path = QStringLiteral(TONELIFT_TESTDATA_DIR "/settings-all-keys.json");
    QString error;
    QStringList warnings;
    const std::optional<SettingObject> read = readSettingsFile(path, &error, &warnings);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(*read, SettingObject::fromJson(QJsonDocument::fromJson(bytes).object()));
    EXPECT_EQ(read->toArchive(), bytes);
}

namespace {

std::optional<SettingsFileContent> readBytes(const QByteArray& bytes, QString* error = nullptr,
                                             QStringList* warnings = nullptr)
{
    return readSettingsContent(bytes, QStringLiteral("look.json"), SettingObject::panelDefaults(), error, warnings);
}

} // namespace

// A file without a version is version 1; "version" and "title" are the file's
// own keys, never warned about as unknown.
TEST(SettingsFile, VersionAndTitleAreTheFilesOwnKeys)
{
    QStringList warnings;
    const auto unversioned = readBytes(R"({"HdrAmount": 40})", nullptr, &warnings);
    ASSERT_TRUE(unversioned);
    EXPECT_EQ(unversioned->version, 1);
    EXPECT_TRUE(unversioned->title.isEmpty());

    const auto titled = readBytes(R"({"version": 1, "title": "Dusk / evening", "HdrAmount": 40})", nullptr, &warnings);
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title, QStringLiteral("Dusk / evening"));
    EXPECT_EQ(titled->settings, unversioned->settings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // A history entry may carry them beside it.
    const auto entry = readBytes(R"({"version": 1, "title": "T", "settingObj": {"HdrAmount": 40}})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->settings.hdrAmount(), 40.0f);
}

TEST(SettingsFile, VersionsItCannotReadAreRefusedWithTheReason)
{
    const struct {
        const char* json;
        const char* reasonPart;
    } cases[] = {
        {R"({"version": 2, "HdrAmount": 40})", "newer Tonelift"},
        {R"({"version": 0})", "whole number"},
        {R"({"version": 1.5})", "whole number"},
        {R"({"version": "1"})", "whole number"},
        {R"({"title": 7})", "\"title\" cannot be a number"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(readBytes(c.json, &error)) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.reasonPart))) << c.json << ": " << error.toStdString();
    }
}

// Written and read back: the same record and title, and the version first.
TEST(SettingsFile, WrittenFileReadsBackTheSame)
{
    SettingObject settings = SettingObject::panelDefaults();
    settings.setContrast(-33);
    settings.setVioletLuminance(12.5f);
    const QByteArray bytes = settingsFileBytes(settings, QStringLiteral("Quote \" and slash /"));
    EXPECT_TRUE(bytes.startsWith("{\n    \"version\": 1,\n")) << bytes.constData();
    const auto read = readBytes(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->settings, settings);
    EXPECT_EQ(read->title, QStringLiteral("Quote \" and slash /"));
}

// The keys of a file replace the base's; the base keeps what the file lacks.
TEST(SettingsFile, FileKeysGoOverTheBase)
{
    SettingObject base = SettingObject::panelDefaults();
    base.setContrast(40);
    base.setVibrance(25);
    const auto read = readSettingsContent(R"({"contrastAmmount": -10})", QStringLiteral("top.json"), base, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->settings.contrast(), -10.0f);
    EXPECT_EQ(read->settings.vibrance(), 25.0f);
}

// Each step runs once, in order, from the file's version up.
TEST(SettingsFile, MigrationRunsEveryStepFromTheFilesVersion)
{
    const std::vector<SettingsMigration> steps = {
        // 1 -> 2: a key renamed.
        [](const QJsonObject& archive) {
            QJsonObject next = archive;
            if (next.contains(QLatin1String("oldContrast")))
                next.insert(QLatin1String("contrastAmmount"), next.take(QLatin1String("oldContrast")));
            return next;
        },
        // 2 -> 3: a scale halved.
        [](const QJsonObject& archive) {
            QJsonObject next = archive;
            next.insert(QLatin1String("contrastAmmount"), next.value(QLatin1String("contrastAmmount")).toDouble() / 2);
            return next;
        },
    };
    const QJsonObject old{{QLatin1String("oldContrast"), 40}};
    EXPECT_EQ(migratedSettingsArchive(old, 1, steps), (QJsonObject{{QLatin1String("contrastAmmount"), 20}}));
    const QJsonObject middle{{QLatin1String("contrastAmmount"), 40}};
    EXPECT_EQ(migratedSettingsArchive(middle, 2, steps), (QJsonObject{{QLatin1String("contrastAmmount"), 20}}));
    EXPECT_EQ(migratedSettingsArchive(middle, 3, steps), middle);
    // Today's table leaves a version 1 archive as it is.
    EXPECT_EQ(migratedSettingsArchive(middle, 1, settingsMigrations()), middle);
}
