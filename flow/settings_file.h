#pragma once

#include "adjust/setting_object.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reading a settings file: the keyed archive of a settings record (or of a
// history entry, {"settingObj": {...}}), as tonelift-cli's --settings takes it.
// Keys it lacks keep the panel's defaults, so {} is the panel as a newly
// opened photo has it. Every amount must lie within its panel slider's range,
// so a file can ask for nothing the panel could not; unknown keys are only
// reported in warnings. Nothing, and one line of reason in error, for a file
// that is not such an archive.
std::optional<SettingObject> readSettingsFile(const QString& path, QString* error, QStringList* warnings = nullptr);

// The same for the file's bytes; path only names the file in messages.
std::optional<SettingObject> readSettingsBytes(const QByteArray& bytes, const QString& path, QString* error,
                                               QStringList* warnings = nullptr);

// Settings files are a few KB; a larger file is refused unread.
constexpr qint64 kSettingsFileLimitBytes = 1024 * 1024;

// A key from a file as it may be echoed in a one-line message: control
// characters escaped, and cut to a readable length.
QString printableKey(const QString& key);
