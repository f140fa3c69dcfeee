#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <variant>
#include <vector>

// Every value that decides how a picture is rendered: the engine's strength and
// switches, the panel's adjustment amounts and the per-colour amounts. A plain
// value record; each snapshot of the panel is a new one.
//
// The keys of the archived form (a settings file people keep) have their own,
// historical spellings ("saturateAmmount"); they live in fields() alone, so the
// accessors here are named for what they hold.
class SettingObject {
public:
    // A fresh record (HDR amount 15, highlights 100, saturation 50, HDR on).
    SettingObject();

    // The values the panel is reset to when a photo is opened.
    static SettingObject panelDefaults();
    // A record whose every field is unset (0, false, empty, no date): what
    // reading an archive starts from.
    static SettingObject unset();

#define TONELIFT_FLOAT_FIELD(name, Name) \
    float name() const { return name##_; } \
    void set##Name(float value) { name##_ = value; }

    TONELIFT_FLOAT_FIELD(hdrAmount, HdrAmount)
    TONELIFT_FLOAT_FIELD(softness, Softness)
    TONELIFT_FLOAT_FIELD(highlights, Highlights)
    TONELIFT_FLOAT_FIELD(shadows, Shadows)
    TONELIFT_FLOAT_FIELD(contrast, Contrast)
    TONELIFT_FLOAT_FIELD(exposure, Exposure)
    TONELIFT_FLOAT_FIELD(brightness, Brightness)
    TONELIFT_FLOAT_FIELD(sharpness, Sharpness)
    TONELIFT_FLOAT_FIELD(glow, Glow)
    TONELIFT_FLOAT_FIELD(temperature, Temperature)
    TONELIFT_FLOAT_FIELD(tint, Tint)
    TONELIFT_FLOAT_FIELD(vibrance, Vibrance)
    TONELIFT_FLOAT_FIELD(gamma, Gamma)
    TONELIFT_FLOAT_FIELD(hue, Hue)
    TONELIFT_FLOAT_FIELD(saturation, Saturation)
    TONELIFT_FLOAT_FIELD(denoise, Denoise)
    TONELIFT_FLOAT_FIELD(vignette, Vignette)
    TONELIFT_FLOAT_FIELD(vignetteSize, VignetteSize)
    TONELIFT_FLOAT_FIELD(redHue, RedHue)
    TONELIFT_FLOAT_FIELD(greenHue, GreenHue)
    TONELIFT_FLOAT_FIELD(blueHue, BlueHue)
    TONELIFT_FLOAT_FIELD(yellowHue, YellowHue)
    TONELIFT_FLOAT_FIELD(cyanHue, CyanHue)
    TONELIFT_FLOAT_FIELD(violetHue, VioletHue)
    TONELIFT_FLOAT_FIELD(redSaturation, RedSaturation)
    TONELIFT_FLOAT_FIELD(greenSaturation, GreenSaturation)
    TONELIFT_FLOAT_FIELD(blueSaturation, BlueSaturation)
    TONELIFT_FLOAT_FIELD(yellowSaturation, YellowSaturation)
    TONELIFT_FLOAT_FIELD(cyanSaturation, CyanSaturation)
    TONELIFT_FLOAT_FIELD(violetSaturation, VioletSaturation)
    TONELIFT_FLOAT_FIELD(redLuminance, RedLuminance)
    TONELIFT_FLOAT_FIELD(greenLuminance, GreenLuminance)
    TONELIFT_FLOAT_FIELD(blueLuminance, BlueLuminance)
    TONELIFT_FLOAT_FIELD(yellowLuminance, YellowLuminance)
    TONELIFT_FLOAT_FIELD(cyanLuminance, CyanLuminance)
    TONELIFT_FLOAT_FIELD(violetLuminance, VioletLuminance)
#undef TONELIFT_FLOAT_FIELD

    // A null string means no date.
    const QString& dateString() const { return dateString_; }
    void setDateString(const QString& value) { dateString_ = value; }
    const QString& presetTitle() const { return presetTitle_; }
    void setPresetTitle(const QString& value) { presetTitle_ = value; }
    bool applyHdr() const { return applyHdr_; }
    void setApplyHdr(bool value) { applyHdr_ = value; }
    bool applyColorCorrection() const { return applyColorCorrection_; }
    void setApplyColorCorrection(bool value) { applyColorCorrection_ = value; }
    bool applyContrastCorrection() const { return applyContrastCorrection_; }
    void setApplyContrastCorrection(bool value) { applyContrastCorrection_ = value; }
    int colorFilterMode() const { return colorFilterMode_; }
    void setColorFilterMode(int value) { colorFilterMode_ = value; }

    // Keyed archive: a JSON object, one key per field in the archive order.
    QByteArray toArchive() const;
    QJsonObject toJson() const;
    // Starts from an unset record and takes every key present.
    static SettingObject fromJson(const QJsonObject& archive);
    // Takes every key present in the archive, leaving the other fields as they are.
    void readKeys(const QJsonObject& archive);

    bool operator==(const SettingObject& other) const;
    bool operator!=(const SettingObject& other) const { return !(*this == other); }

    // The key table: each field with the key it is stored under, in archive
    // order. The one place the stored spellings are written.
    using Member = std::variant<QString SettingObject::*, bool SettingObject::*,
                                float SettingObject::*, int SettingObject::*>;
    struct Field {
        const char* key;
        Member member;
    };
    static const std::vector<Field>& fields();
    // The stored key of the amount that a setter writes; null for a setter
    // of no field.
    static const char* keyOfAmount(void (SettingObject::*setter)(float));

private:
    struct UnsetTag {};
    explicit SettingObject(UnsetTag);

    QString dateString_;
    QString presetTitle_;
    bool applyHdr_ = false;
    bool applyColorCorrection_ = false;
    bool applyContrastCorrection_ = false;
    float softness_ = 0, exposure_ = 0, brightness_ = 0, contrast_ = 0, saturation_ = 0, sharpness_ = 0,
          denoise_ = 0, vibrance_ = 0, hue_ = 0, highlights_ = 0, shadows_ = 0, temperature_ = 0, tint_ = 0,
          gamma_ = 0, hdrAmount_ = 0, glow_ = 0;
    int colorFilterMode_ = 0;
    float redHue_ = 0, greenHue_ = 0, blueHue_ = 0, yellowHue_ = 0, cyanHue_ = 0, violetHue_ = 0;
    float redSaturation_ = 0, greenSaturation_ = 0, blueSaturation_ = 0, yellowSaturation_ = 0,
          cyanSaturation_ = 0, violetSaturation_ = 0;
    float redLuminance_ = 0, greenLuminance_ = 0, blueLuminance_ = 0, yellowLuminance_ = 0, cyanLuminance_ = 0,
          violetLuminance_ = 0;
    float vignette_ = 0, vignetteSize_ = 0;
};

// One entry of the settings history: exactly one record.
class HistoryEntry {
public:
    HistoryEntry() = default;
    explicit HistoryEntry(SettingObject settings) : settings_(std::move(settings)) {}

    const SettingObject& settings() const { return settings_; }

    // Archived as {"settingObj": {...}}.
    QJsonObject toJson() const;
    static HistoryEntry fromJson(const QJsonObject& archive);

private:
    SettingObject settings_;
};
