/*
 * Reads and writes a SettingObject through one key table, fields(), which pairs each stored key
 * with a pointer to the member it fills, held in a variant of the four field types. toArchive,
 * readKeys, operator== and keyOfAmount all walk that table, so a field added there is archived,
 * read, compared and found by all of them. toArchive writes the JSON text by hand to keep the
 * table's order, and toJson parses that text back. fromJson starts from an unset record, so keys
 * absent from the archive leave zero, false or a null string. HistoryEntry nests one record under
 * "settingObj".
 */
#include "adjust/setting_object.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <charconv>
#include <type_traits>

namespace {

// Shortest text that reads back as the same float, so 0.1 stays "0.1".
QByteArray floatText(float value)
{
    char buffer[32];
    // With no format argument std::to_chars writes the shortest form that reads back exactly, and
    // 32 bytes is more than any float's shortest form needs.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray jsonText(const QJsonValue& value)
{
    // QJsonDocument only serialises containers; strip the array around one value.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The compact text of a one-value array is the value in brackets, e.g. ["a b"] becomes "a b"
    // with its quotes and escapes kept.
    return text.mid(1, text.size() - 2);
}

} // namespace

SettingObject::SettingObject(UnsetTag) {}

SettingObject::SettingObject()
{
    // An empty but non-null title, unlike unset()'s null one; operator== tells the two apart and
    // toArchive writes "" rather than null.
    presetTitle_ = QStringLiteral("");
    applyHdr_ = true;
    hdrAmount_ = 15;
    highlights_ = 100;
    saturation_ = 50;
}

SettingObject SettingObject::unset()
{
    // Only the member initialisers run, so every float and int is 0, every switch false and both
    // strings null.
    return SettingObject(UnsetTag{});
}

SettingObject SettingObject::panelDefaults()
{
    // Starts from the fresh record, so its HDR switch, HDR amount, highlights and saturation carry
    // over alongside the values set here.
    SettingObject record;
    record.presetTitle_ = QStringLiteral("Action Monitor");
    record.applyColorCorrection_ = true;
    record.colorFilterMode_ = 1;
    record.vignetteSize_ = 20;
    return record;
}

const std::vector<SettingObject::Field>& SettingObject::fields()
{
    using S = SettingObject;
    // Built once, on the first call; its order is the archive's order and the order keyOfAmount
    // searches.
    static const std::vector<Field> table = {
        {"dateString", &S::dateString_},
        {"strPresetTitle", &S::presetTitle_},
        {"applyHDR", &S::applyHdr_},
        {"applyColorCorrection", &S::applyColorCorrection_},
        {"applyContrastCorrection", &S::applyContrastCorrection_},
        {"softnessAmmount", &S::softness_},
        {"exposureAmmount", &S::exposure_},
        {"brightnessAmmount", &S::brightness_},
        {"contrastAmmount", &S::contrast_},
        {"saturateAmmount", &S::saturation_},
        {"sharpnessAmmount", &S::sharpness_},
        {"denoiseAmmount", &S::denoise_},
        {"vibranceAmmount", &S::vibrance_},
        {"hueAmmount", &S::hue_},
        {"highlightAmmount", &S::highlights_},
        {"shadowAmmount", &S::shadows_},
        {"tempAmount", &S::temperature_},
        {"tintAmount", &S::tint_},
        {"gammaAmount", &S::gamma_},
        {"HdrAmount", &S::hdrAmount_},
        {"glowAmmount", &S::glow_},
        {"colorFilterMode", &S::colorFilterMode_},
        {"redColorAmmountHue", &S::redHue_},
        {"greenColorAmmountHue", &S::greenHue_},
        {"blueColorAmmountHue", &S::blueHue_},
        {"yellowColorAmmountHue", &S::yellowHue_},
        {"cyanColorAmmountHue", &S::cyanHue_},
        {"violetColorAmmountHue", &S::violetHue_},
        {"redColorAmmountSaturation", &S::redSaturation_},
        {"greenColorAmmountSaturation", &S::greenSaturation_},
        {"blueColorAmmountSaturation", &S::blueSaturation_},
        {"yellowColorAmmountSaturation", &S::yellowSaturation_},
        {"cyanColorAmmountSaturation", &S::cyanSaturation_},
        {"violetColorAmmountSaturation", &S::violetSaturation_},
        {"redColorAmmountLuminance", &S::redLuminance_},
        {"greenColorAmmountLuminance", &S::greenLuminance_},
        {"blueColorAmmountLuminance", &S::blueLuminance_},
        {"yellowColorAmmountLuminance", &S::yellowLuminance_},
        {"cyanColorAmmountLuminance", &S::cyanLuminance_},
        {"violetColorAmmountLuminance", &S::violetLuminance_},
        {"vignetteAmount", &S::vignette_},
        {"vignetteSizeAmmount", &S::vignetteSize_},
    };
    return table;
}

const char* SettingObject::keyOfAmount(void (SettingObject::*setter)(float))
{
    // Set a mark through the setter and see which field took it.
    constexpr float kMark = -918273.5f;
    // The probe starts unset, so every float is 0 and only the field the setter writes can hold
    // the mark.
    SettingObject probe = unset();
    (probe.*setter)(kMark);
    for (const Field& field : fields()) {
        const auto* member = std::get_if<float SettingObject::*>(&field.member);
        if (member && probe.**member == kMark)
            return field.key;
    }
    return nullptr;
}

QByteArray SettingObject::toArchive() const
{
    // QJsonObject sorts its keys; the archive keeps the fields' own order.
    QByteArray text = "{\n";
    const auto& table = fields();
    for (size_t i = 0; i < table.size(); ++i) {
        // The member's type picks the text: a null string becomes JSON null so "no date" survives
        // a round trip, and ints go through QByteArray::number.
        QByteArray value = std::visit(
            [this](auto member) -> QByteArray {
                const auto& v = this->*member;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    return v.isNull() ? QByteArray("null") : jsonText(QJsonValue(v));
                else if constexpr (std::is_same_v<T, bool>)
                    return v ? "true" : "false";
                else if constexpr (std::is_same_v<T, float>)
                    return floatText(v);
                else
                    return QByteArray::number(v);
            },
            table[i].member);
        // The key goes through jsonText as well, so it is quoted and escaped like any JSON string;
        // each line is indented four spaces and all but the last end in a comma.
        text += "    " + jsonText(QJsonValue(QLatin1String(table[i].key))) + ": " + value;
        text += i + 1 < table.size() ? ",\n" : "\n";
    }
    text += "}\n";
    return text;
}

QJsonObject SettingObject::toJson() const
{
    // Parsing the archive text keeps toJson's values identical to toArchive's, including the
    // shortest float forms.
    return QJsonDocument::fromJson(toArchive()).object();
}

void SettingObject::readKeys(const QJsonObject& archive)
{
    for (const Field& field : fields()) {
        auto it = archive.constFind(QLatin1String(field.key));
        if (it == archive.constEnd())
            continue;
        const QJsonValue value = *it;
        std::visit(
            [this, &value](auto member) {
                auto& target = this->*member;
                using T = std::decay_t<decltype(target)>;
                // Values of the wrong type are coerced, not rejected: a non-string gives a null
                // string, a number gives a switch true when nonzero, a bool gives 0 or 1, and ints
                // truncate, so "HdrAmount": true reads as 1 and "colorFilterMode": 2.7 as 2.
                if constexpr (std::is_same_v<T, QString>)
                    target = value.isString() ? value.toString() : QString();
                else if constexpr (std::is_same_v<T, bool>)
                    target = value.isBool() ? value.toBool() : value.toDouble() != 0;
                else if constexpr (std::is_same_v<T, float>)
                    target = float(value.isBool() ? double(value.toBool()) : value.toDouble());
                else
                    target = value.isBool() ? int(value.toBool()) : int(value.toDouble());
            },
            field.member);
    }
}

SettingObject SettingObject::fromJson(const QJsonObject& archive)
{
    SettingObject record = unset();
    record.readKeys(archive);
    return record;
}

bool SettingObject::operator==(const SettingObject& other) const
{
    for (const Field& field : fields()) {
        bool same = std::visit(
            [this, &other](auto member) {
                const auto& a = this->*member;
                const auto& b = other.*member;
                using T = std::decay_t<decltype(a)>;
                // QString's == counts null and empty as equal, so nullness is compared too; floats
                // are compared exactly.
                if constexpr (std::is_same_v<T, QString>)
                    return a.isNull() == b.isNull() && a == b;
                else
                    return a == b;
            },
            field.member);
        if (!same)
            return false;
    }
    return true;
}

QJsonObject HistoryEntry::toJson() const
{
    return QJsonObject{{QStringLiteral("settingObj"), settings_.toJson()}};
}

HistoryEntry HistoryEntry::fromJson(const QJsonObject& archive)
{
    // A missing or non-object "settingObj" gives an empty object, and so an unset record.
    return HistoryEntry(SettingObject::fromJson(archive.value(QStringLiteral("settingObj")).toObject()));
}
