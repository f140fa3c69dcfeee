/*
 * Checks a settings archive given as JSON bytes or a file, lays its keys over a base record, and
 * writes a record back out as file bytes. A file read goes through readSettingsFileContent, which
 * caps how much is read, and then into readSettingsContent. That function takes out the "version"
 * and "title" keys, unwraps a lone "settingObj" history entry and runs the migration steps. It
 * then checks every known field's JSON type and every panel row's range before any value is
 * applied, and only warns about unknown keys. readSettingsFile and readSettingsBytes start from
 * the panel defaults and keep just the record; settingsFileBytes puts version and title ahead of
 * the record's own archive text.
 */
#include "flow/settings_file.h"

#include "adjust/panel/panel_rows.h"
#include "flow/quoted_path.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace {

// Messages show at most this many characters of a key before cutting it off with "...".
constexpr int kShownKeyLength = 40;

// A JSON value fits a field when it is of the field's type; switches also
// take numbers, as archived numbers stand for booleans.
bool fitsField(const QJsonValue& value, const SettingObject::Member& member)
{
    // The member is a variant of pointers to SettingObject members; the lambda takes the
    // pointed-to type and picks its test at compile time, so an unmatched type never gets a
    // runtime branch.
    return std::visit(
        [&value](auto pointer) {
            using Field = std::remove_reference_t<decltype(std::declval<SettingObject>().*pointer)>;
            // Text fields also take null. The last branch, taken for every other field type, wants
            // a whole number below 2^31 in size: 12 fits, 12.5 and 2147483648 do not, and neither
            // does -2147483648, since the bound is strict.
            if constexpr (std::is_same_v<Field, QString>)
                return value.isString() || value.isNull();
            else if constexpr (std::is_same_v<Field, bool>)
                return value.isBool() || value.isDouble();
            else if constexpr (std::is_same_v<Field, float>)
                return value.isDouble() && std::isfinite(float(value.toDouble()));
            else
                return value.isDouble() && value.toDouble() == std::trunc(value.toDouble())
                       && std::abs(value.toDouble()) < 2147483648.0;
        },
        member);
}

// Names a JSON value's type in words for the "cannot be" messages; an array, for example, reads "a
// list".
QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("undefined");
    }
}

// Seven significant digits in 'g' form, so 2.5 prints "2.5" and 100 prints "100", with no trailing
// zeros.
QString numberText(double value)
{
    return QString::number(value, 'g', 7);
}

} // namespace

QString printableKey(const QString& key)
{
    QString shown;
    for (const QChar c : key) {
        // The limit counts the output, escapes included, and is tested before each character: a
        // key of 41 plain letters becomes its first 40 plus "...". An escape added at the end can
        // push the text a few characters past 40, and a key that ends exactly at the limit gets no
        // "...".
        if (shown.size() >= kShownKeyLength) {
            shown += QStringLiteral("...");
            break;
        }
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\')
            shown += QLatin1Char('\\') + c;
        else if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        else if (u == '\r')
            shown += QStringLiteral("\\r");
        else if (!c.isPrint())
            shown += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

namespace {

// The file's own keys, removed before the record is read; "settingObj" wraps a record taken from a
// history entry.
const QLatin1String kVersionKey("version");
const QLatin1String kTitleKey("title");
const QLatin1String kHistoryEntryKey("settingObj");

// The size is shown in KB from the same constant the check uses, so a 1024 * 1024 limit prints as
// 1024 KB.
QString tooLargeMessage(const QString& path)
{
    return QStringLiteral("settings file %1 is larger than %2 KB; a settings file is a few KB")
        .arg(quotedPath(path))
        .arg(kSettingsFileLimitBytes / 1024);
}

} // namespace

// Starts from the panel defaults and keeps only the record; the title and version are dropped.
std::optional<SettingObject> readSettingsFile(const QString& path, QString* error, QStringList* warnings)
{
    std::optional<SettingsFileContent> content =
        readSettingsFileContent(path, SettingObject::panelDefaults(), error, warnings);
    if (!content)
        return std::nullopt;
    return content->settings;
}

std::optional<SettingObject> readSettingsBytes(const QByteArray& bytes, const QString& path, QString* error,
                                               QStringList* warnings)
{
    std::optional<SettingsFileContent> content =
        readSettingsContent(bytes, path, SettingObject::panelDefaults(), error, warnings);
    if (!content)
        return std::nullopt;
    return content->settings;
}

// Three failures end the read, each with its own message: the file cannot be opened, it is over
// the size limit, or the read fails.
std::optional<SettingsFileContent> readSettingsFileContent(const QString& path, const SettingObject& base,
                                                           QString* error, QStringList* warnings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1: %2").arg(quotedPath(path), file.errorString());
        return std::nullopt;
    }
    // One byte past the limit tells a file at the limit from a larger one,
    // and an endless source (/dev/zero, a pipe) is not read to its end.
    const QByteArray bytes = file.read(kSettingsFileLimitBytes + 1);
    if (bytes.size() > kSettingsFileLimitBytes) {
        if (error)
            *error = tooLargeMessage(path);
        return std::nullopt;
    }
    // A failed read gives short bytes with no sign of it in their size, so the device's error is
    // checked before the bytes are parsed.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1: %2").arg(quotedPath(path), file.errorString());
        return std::nullopt;
    }
    // The bytes' size is checked again inside, which matters when callers pass bytes straight to
    // readSettingsContent.
    return readSettingsContent(bytes, path, base, error, warnings);
}

const std::vector<SettingsMigration>& settingsMigrations()
{
    // When the keys change, version 2 begins: add the step that makes a
    // version 1 archive into a version 2 one here, and raise kSettingsFileVersion.
    static const std::vector<SettingsMigration> steps;
    // Built once; while the table is empty, migratedSettingsArchive runs no step.
    return steps;
}

QJsonObject migratedSettingsArchive(QJsonObject archive, int fromVersion, const std::vector<SettingsMigration>& steps)
{
    // The end comes from the table's size: with two steps, version 1 runs steps[0] and then
    // steps[1], version 2 runs only steps[1], and version 3 runs none. A fromVersion of 0 or below
    // is treated as 1.
    for (int version = std::max(fromVersion, 1); version < int(steps.size()) + 1; ++version)
        archive = steps[size_t(version - 1)](archive);
    return archive;
}

std::optional<SettingsFileContent> readSettingsContent(const QByteArray& bytes, const QString& path,
                                                       const SettingObject& base, QString* error,
                                                       QStringList* warnings)
{
    // Stores the text only when the caller asked for it and returns an empty optional, so each
    // check below is one return.
    auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return std::optional<SettingsFileContent>();
    };
    // Bytes handed in directly get the same size limit as a file.
    if (bytes.size() > kSettingsFileLimitBytes)
        return failWith(tooLargeMessage(path));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The offset is the byte position in the input where parsing stopped.
    if (parseError.error != QJsonParseError::NoError)
        return failWith(QStringLiteral("settings file %1 is not valid JSON: %2 at byte %3")
                            .arg(quotedPath(path), parseError.errorString())
                            .arg(parseError.offset));
    // A top-level list or single value parses as JSON but is refused.
    if (!document.isObject())
        return failWith(QStringLiteral("settings file %1 must hold a JSON object").arg(quotedPath(path)));

    QJsonObject archive = document.object();
    SettingsFileContent content;
    // The file's own keys: which version it was written in and what it is called.
    content.version = 1;
    if (archive.contains(kVersionKey)) {
        // take removes the key, so it is neither reported as unknown nor handed to readKeys.
        const QJsonValue version = archive.take(kVersionKey);
        const double number = version.toDouble();
        // 2 and 2.0 pass; 1.5, 0, -1 and the text "2" are refused.
        if (!version.isDouble() || number != std::trunc(number) || number < 1)
            return failWith(QStringLiteral("settings file %1: \"version\" must be a whole number from 1").arg(quotedPath(path)));
        // With kSettingsFileVersion 1, a file that says version 2 is refused here, before any
        // other key is looked at.
        if (number > kSettingsFileVersion)
            return failWith(QStringLiteral("settings file %1 is version %2, written by a newer Tonelift; this one reads up to version %3")
                                .arg(quotedPath(path), numberText(number))
                                .arg(kSettingsFileVersion));
        content.version = int(number);
    }
    if (archive.contains(kTitleKey)) {
        const QJsonValue title = archive.take(kTitleKey);
        // A null or numeric title is refused rather than read as empty.
        if (!title.isString())
            return failWith(QStringLiteral("settings file %1: \"title\" cannot be %2").arg(quotedPath(path), jsonTypeName(title)));
        content.title = title.toString();
    }
    // Runs after version and title are taken, so {"title": ..., "settingObj": {...}} also unwraps.
    // A "settingObj" next to any other key is read as a flat record and reported as an unknown
    // key.
    if (archive.size() == 1 && archive.value(kHistoryEntryKey).isObject())
        archive = archive.value(kHistoryEntryKey).toObject();
    // Migration runs on the unwrapped record and before the checks, so the checks below see
    // today's keys.
    archive = migratedSettingsArchive(archive, content.version, settingsMigrations());

    QStringList known;
    // Collects every field key for the unknown-key warnings and type-checks each key the archive
    // holds; absent keys are skipped and keep base's values.
    for (const SettingObject::Field& field : SettingObject::fields()) {
        const QString key = QLatin1String(field.key);
        known.append(key);
        const auto found = archive.constFind(key);
        if (found != archive.constEnd() && !fitsField(*found, field.member))
            return failWith(QStringLiteral("settings file %1: \"%2\" cannot be %3").arg(quotedPath(path), key, jsonTypeName(*found)));
    }
    // Every panel row key that is present must lie within its range, ends included: with a range
    // of -100 to 100, 100 passes and 100.5 fails.
    for (const PanelRow& row : panelRows()) {
        const QString key = QLatin1String(row.key);
        const auto found = archive.constFind(key);
        if (found == archive.constEnd())
            continue;
        const double value = found->toDouble();
        if (!(value >= row.minimum && value <= row.maximum))
            return failWith(QStringLiteral("settings file %1: \"%2\" is %3, outside its range %4 to %5")
                                .arg(quotedPath(path), key, numberText(value), numberText(row.minimum),
                                     numberText(row.maximum)));
    }
    // Keys are echoed through printableKey, so a key holding a newline still gives a one-line
    // warning.
    if (warnings) {
        for (auto it = archive.constBegin(); it != archive.constEnd(); ++it)
            if (!known.contains(it.key()))
                warnings->append(
                    QStringLiteral("settings file %1: unknown key \"%2\" ignored").arg(quotedPath(path), printableKey(it.key())));
    }
    // All checks have passed by now, so a refused file leaves nothing half-applied; base is copied
    // and the archive's keys are read over it.
    content.settings = base;
    content.settings.readKeys(archive);
    return content;
}

QByteArray settingsFileBytes(const SettingObject& settings, const QString& title)
{
    // Written by hand so the version and the title come first, as a person
    // opening the file expects; the record's keys follow in archive order.
    QByteArray bytes = "{\n    \"version\": " + QByteArray::number(kSettingsFileVersion) + ",\n";
    // An empty title leaves the key out, and a reader then gets an empty title back.
    if (!title.isEmpty()) {
        // QJsonDocument holds only lists and objects, so the title is wrapped in a one-element
        // list and its brackets are cut off, leaving a JSON-escaped string: Warm becomes ["Warm"],
        // then "Warm".
        const QByteArray quoted = QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact);
        bytes += "    \"title\": " + quoted.mid(1, quoted.size() - 2) + ",\n";
    }
    const QByteArray record = settings.toArchive();
    // The record's own archive, "{\n" ... "}\n", with its opening brace dropped.
    bytes += record.mid(record.indexOf('\n') + 1);
    // The record's closing brace closes the object that the hand-written header opened.
    return bytes;
}
