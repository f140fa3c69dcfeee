#include "adjust/panel/panel_rows.h"

#include <algorithm>

const std::vector<PanelGroup>& panelGroups()
{
    static const std::vector<PanelGroup> groups = {
        {kGroupHdr, "vwHdrSettingOptions", "lblSmartEnhancement", "HDR", 0, "btnResetHdrSettings"},
        {kGroupTone, "vwSmartToneSettingOptions", "lblToneAdjust", "Tone", 2, "btnResetToneSettings"},
        // Reset section 2 covers this group too, so it has no button of its own.
        {kGroupRadiance, "vwImageRadianceSettingOptions", "lblRadialAdjust", "Light & Detail", -1, ""},
        {kGroupColor, "vwColorSettingOptions", "lblColorAdjust", "Color", 3, "btnResetColorSettings"},
        {kGroupColorFilter, "vwColorFilterSettingOptions", "lblColorFilter", "Color Mixer", 1,
         "btnResetColorFilterSettings"},
        {kGroupVignette, "vwVignetteSettingOptions", "lblVignetteHeading", "Vignette", 4, "btnResetVignetteSettings"},
        {kGroupDenoise, "vwDenoiseSettingOptions", "lblDenoiseHeading", "Noise Reduction", 5,
         "btnResetDenoiseSettings"},
    };
    return groups;
}

// Defaults are left 0 here and taken from the settings record's panel defaults below.
#define ROW(slider, text, label, title, Field, SetField, fmt, section, lo, hi, group) \
    {slider, text, label, title, &SettingObject::Field, &SettingObject::SetField, fmt, 0, section, lo, hi, group, -1, nullptr}

#define COLOR_ROW(Colour, colour, Kind, mode)                                                                     \
    {"slider" #Colour "Color" #Kind, "txt" #Colour "Color" #Kind, "lbl" #Colour "Color" #Kind, #Colour,           \
     &SettingObject::colour##Kind, &SettingObject::set##Colour##Kind, "%.0f", 0, 1, -100, 100, kGroupColorFilter, \
     mode, nullptr}

#define COLOR_ROWS(Kind, mode)                                                                                    \
    COLOR_ROW(Red, red, Kind, mode), COLOR_ROW(Green, green, Kind, mode), COLOR_ROW(Blue, blue, Kind, mode),      \
        COLOR_ROW(Yellow, yellow, Kind, mode), COLOR_ROW(Cyan, cyan, Kind, mode), COLOR_ROW(Violet, violet, Kind, mode)

namespace {

// The panel's defaults and the stored keys live in the settings record alone;
// the rows read them there.
std::vector<PanelRow> withPanelDefaults(std::vector<PanelRow> rows)
{
    const SettingObject defaults = SettingObject::panelDefaults();
    for (PanelRow& row : rows) {
        row.defaultValue = (defaults.*row.get)();
        row.key = SettingObject::keyOfAmount(row.set);
    }
    return rows;
}

std::vector<PanelSwitch> withPanelDefaults(std::vector<PanelSwitch> switches)
{
    const SettingObject defaults = SettingObject::panelDefaults();
    for (PanelSwitch& info : switches)
        info.defaultValue = (defaults.*info.get)();
    return switches;
}

} // namespace

// Ranges are ours to choose; each holds its default, and the chain scales the
// values (brightness / 1000, exposure / 25 EV, denoise / 1000 and so on).
const std::vector<PanelRow>& panelRows()
{
    static const std::vector<PanelRow> rows = withPanelDefaults({
        ROW("sliderHDRAmount", "txtHdrAmount", "lblAmount", "Amount", hdrAmount, setHdrAmount, "%.0f", 0, 10,
            100, kGroupHdr),
        ROW("sliderContrast", "txtContrast", "lblContrast", "Contrast", contrast, setContrast, "%.0f",
            2, -100, 100, kGroupTone),
        ROW("sliderHighlights", "txtHighlights", "lblHighlights", "Highlights", highlights,
            setHighlights, "%.0f", 2, 0, 100, kGroupTone),
        ROW("sliderShadows", "txtShadows", "lblShadows", "Shadows", shadows, setShadows, "%.0f", 2,
            -100, 100, kGroupTone),
        ROW("sliderExposure", "txtExposure", "lblExposure", "Exposure", exposure, setExposure, "%.0f", 2,
            -50, 50, kGroupRadiance),
        ROW("sliderBrightness", "txtBrightness", "lblBrightness", "Brightness", brightness,
            setBrightness, "%.2lf", 2, -100, 100, kGroupRadiance),
        ROW("sliderSharpen", "txtSharpen", "lblSharpness", "Sharpness", sharpness, setSharpness,
            "%.0f", 2, 0, 100, kGroupRadiance),
        ROW("sliderGlow", "txtGlow", "lblGlow", "Glow", glow, setGlow, "%.0f", 2, 0, 100,
            kGroupRadiance),
        ROW("sliderSoftness", "txtSoftness", "lblSoftness", "Softness", softness, setSoftness, "%.0f", 2,
            0, 100, kGroupRadiance),
        ROW("sliderTemp", "txtTemp", "lblTemperature", "Temperature", temperature, setTemperature, "%.0f", 3, -100,
            100, kGroupColor),
        ROW("sliderTint", "txtTint", "lblTint", "Tint", tint, setTint, "%.0f", 3, -50, 50,
            kGroupColor),
        ROW("sliderVibrance", "txtVibrance", "lblVibrance", "Vibrance", vibrance, setVibrance, "%.0f", 3,
            -100, 100, kGroupColor),
        ROW("sliderGamma", "txtGamma", "lblGamma", "Gamma", gamma, setGamma, "%.0f", 3, -20, 25,
            kGroupColor),
        ROW("sliderHue", "txtHue", "lblHue", "Hue", hue, setHue, "%.0f", 3, -180, 180, kGroupColor),
        ROW("sliderSaturation", "txtSaturation", "lblSaturation", "Saturation", saturation, setSaturation,
            "%.0f", 3, 0, 100, kGroupColor),
        COLOR_ROWS(Hue, kColorFilterHue),
        COLOR_ROWS(Saturation, kColorFilterSaturation),
        COLOR_ROWS(Luminance, kColorFilterLuminance),
        ROW("sliderVignetteAmount", "txtVignetteAmount", "lblVignetteAmount", "Amount", vignette,
            setVignette, "%.0f", 4, -100, 100, kGroupVignette),
        ROW("sliderVignetteSize", "txtVignetteSize", "lblVignetteSize", "Size", vignetteSize,
            setVignetteSize, "%.0f", 4, 0, 100, kGroupVignette),
        ROW("sliderDenoise", "txtDenoise", "lblDenoise", "Amount", denoise, setDenoise, "%.03f", 5,
            0, 20, kGroupDenoise),
    });
    return rows;
}

#undef ROW
#undef COLOR_ROW
#undef COLOR_ROWS

const std::vector<PanelSwitch>& panelSwitches()
{
    static const std::vector<PanelSwitch> switches = withPanelDefaults({
        {"checkColorEnhance", "lblColorEnhancement", "Color Correction", &SettingObject::applyColorCorrection,
         &SettingObject::setApplyColorCorrection, false /* from the record */, 0},
        {"checkContrastEnhance", "lblContrastEnhancement", "Contrast Enhancement",
         &SettingObject::applyContrastCorrection, &SettingObject::setApplyContrastCorrection, false, 0},
    });
    return switches;
}

const std::vector<ColorFilterButton>& colorFilterButtons()
{
    static const std::vector<ColorFilterButton> buttons = {
        {"btnColorFilterHue", "Hue", "Adjust Hue", kColorFilterHue, "boxColorFilterHue"},
        {"btnColorFilterSaturation", "Saturation", "Adjust Saturation", kColorFilterSaturation,
         "boxColorFilterSaturation"},
        {"btnColorFilterLuminance", "Luminance", "Adjust Luminance", kColorFilterLuminance,
         "boxColorFilterLuminance"},
    };
    return buttons;
}

const PanelRow* panelRowForSlider(const QString& sliderName)
{
    const auto& rows = panelRows();
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const PanelRow& row) { return sliderName == QLatin1String(row.sliderName); });
    return it == rows.end() ? nullptr : &*it;
}

const PanelRow* panelRowForTextField(const QString& textFieldName)
{
    const auto& rows = panelRows();
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const PanelRow& row) { return textFieldName == QLatin1String(row.textFieldName); });
    return it == rows.end() ? nullptr : &*it;
}

const PanelRow* panelRowForKey(const QString& key)
{
    const auto& rows = panelRows();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const PanelRow& row) { return key == QLatin1String(row.key); });
    return it == rows.end() ? nullptr : &*it;
}

QString formatPanelValue(const PanelRow& row, double value)
{
    return QString::asprintf(row.textFormat, value);
}

int panelRowDecimals(const PanelRow& row)
{
    // "%.0f", "%.2lf", "%.03f": the digits after the point.
    const QString format = QString::fromLatin1(row.textFormat);
    const int dot = format.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 6;
    int end = dot + 1;
    while (end < format.size() && format.at(end).isDigit())
        ++end;
    return format.mid(dot + 1, end - dot - 1).toInt();
}
