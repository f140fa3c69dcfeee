#pragma once

#include "adjust/setting_object.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Reading a settings file: the keyed archive of a settings record (or of a
// history entry, {"settingObj": {...}}), as tonelift-cli's --settings takes it.
// Keys it lacks keep the panel's defaults, so {} is the panel as a newly
// opened photo has it. Every amount must lie within its panel slider's range,
// so a file can ask for nothing the panel could not; unknown keys are only
// reported in warnings. Nothing, and one line of reason in error, for a file
// that is not such an archive.
//
// A file may carry a "version" (a file without one is version 1, the keys of
// today) and a "title" (the name of a look). Older versions are brought up to
// date in one place, migratedSettingsArchive, before any key is read, so a
// stored look keeps working when the keys change; a newer version is refused.
std::optional<SettingObject> readSettingsFile(const QString& path, QString* error, QStringList* warnings = nullptr);

// The same for the file's bytes; path only names the file in messages.
std::optional<SettingObject> readSettingsBytes(const QByteArray& bytes, const QString& path, QString* error,
                                               QStringList* warnings = nullptr);

// The version of the settings file this program writes.
constexpr int kSettingsFileVersion = 1;

// A settings file as read: its record, its title (empty without one) and the
// version it was written in.
struct SettingsFileContent {
    SettingObject settings;
    QString title;
    int version = kSettingsFileVersion;
};

// Reads a settings file over base: the keys the file holds replace base's
// values, the others keep them (readSettingsFile starts from the panel's
// defaults).
std::optional<SettingsFileContent> readSettingsContent(const QByteArray& bytes, const QString& path,
                                                       const SettingObject& base, QString* error,
                                                       QStringList* warnings = nullptr);
std::optional<SettingsFileContent> readSettingsFileContent(const QString& path, const SettingObject& base,
                                                           QString* error, QStringList* warnings = nullptr);

// The bytes of a settings file of this version: "version", "title" (left out
// when empty), then every key of the record.
QByteArray settingsFileBytes(const SettingObject& settings, const QString& title);

// One step of migration: an archive of version N made into one of version N+1.
using SettingsMigration = QJsonObject (*)(const QJsonObject& archive);

// The archive of fromVersion brought to kSettingsFileVersion through steps,
// where steps[N - 1] takes version N to N+1. The reader passes the program's
// own table; tests pass their own.
QJsonObject migratedSettingsArchive(QJsonObject archive, int fromVersion, const std::vector<SettingsMigration>& steps);
// The program's table (empty while version 1 is the only one).
const std::vector<SettingsMigration>& settingsMigrations();

// Settings files are a few KB; a larger file is refused unread.
constexpr qint64 kSettingsFileLimitBytes = 1024 * 1024;

// A key from a file as it may be echoed in a one-line message: control
// characters escaped, and cut to a readable length.
QString printableKey(const QString& key);
