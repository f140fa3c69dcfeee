#include "flow/settings_file.h"

#include "adjust/panel/panel_rows.h"
#include "flow/quoted_path.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <type_traits>
#include <variant>

namespace {

constexpr int kShownKeyLength = 40;

// A JSON value fits a field when it is of the field's type; switches also
// take numbers, as archived numbers stand for booleans.
bool fitsField(const QJsonValue& value, const SettingObject::Member& member)
{
    return std::visit(
        [&value](auto pointer) {
            using Field = std::remove_reference_t<decltype(std::declval<SettingObject>().*pointer)>;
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

QString numberText(double value)
{
    return QString::number(value, 'g', 7);
}

} // namespace

QString printableKey(const QString& key)
{
    QString shown;
    for (const QChar c : key) {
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

std::optional<SettingObject> readSettingsFile(const QString& path, QString* error, QStringList* warnings)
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
            *error = QStringLiteral("settings file %1 is larger than %2 KB; a settings file is a few KB")
                         .arg(quotedPath(path))
                         .arg(kSettingsFileLimitBytes / 1024);
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1: %2").arg(quotedPath(path), file.errorString());
        return std::nullopt;
    }
    return readSettingsBytes(bytes, path, error, warnings);
}

std::optional<SettingObject> readSettingsBytes(const QByteArray& bytes, const QString& path, QString* error,
                                               QStringList* warnings)
{
    auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return std::optional<SettingObject>();
    };
    if (bytes.size() > kSettingsFileLimitBytes)
        return failWith(QStringLiteral("settings file %1 is larger than %2 KB; a settings file is a few KB")
                            .arg(quotedPath(path))
                            .arg(kSettingsFileLimitBytes / 1024));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failWith(QStringLiteral("settings file %1 is not valid JSON: %2 at byte %3")
                            .arg(quotedPath(path), parseError.errorString())
                            .arg(parseError.offset));
    if (!document.isObject())
        return failWith(QStringLiteral("settings file %1 must hold a JSON object").arg(quotedPath(path)));

    QJsonObject archive = document.object();
    if (archive.size() == 1 && archive.value(QStringLiteral("settingObj")).isObject())
        archive = archive.value(QStringLiteral("settingObj")).toObject();

    QStringList known;
    for (const SettingObject::Field& field : SettingObject::fields()) {
        const QString key = QLatin1String(field.key);
        known.append(key);
        const auto found = archive.constFind(key);
        if (found != archive.constEnd() && !fitsField(*found, field.member))
            return failWith(QStringLiteral("settings file %1: \"%2\" cannot be %3").arg(quotedPath(path), key, jsonTypeName(*found)));
    }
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
    if (warnings) {
        for (auto it = archive.constBegin(); it != archive.constEnd(); ++it)
            if (!known.contains(it.key()))
                warnings->append(
                    QStringLiteral("settings file %1: unknown key \"%2\" ignored").arg(quotedPath(path), printableKey(it.key())));
    }
    SettingObject settings = SettingObject::panelDefaults();
    settings.readKeys(archive);
    return settings;
}
