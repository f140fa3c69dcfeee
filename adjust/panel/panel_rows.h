#pragma once

#include "adjust/setting_object.h"

#include <QString>

#include <vector>

// The adjustment panel as data: one row per slider, one per switch, and the
// groups they are laid out in. Showing texts, taking a snapshot, applying a
// record and resetting a section all walk these tables.

// A titled group of the sidebar; each has its own section view.
struct PanelGroup {
    int id;
    const char* sectionViewName;  // the view that holds the group's controls
    const char* headingName;      // the heading label's object name
    const char* headingText;
    int resetSection;             // tag of the group's reset button, -1 when it has none
    const char* resetButtonName;  // empty when resetSection is -1
};

enum PanelGroupId {
    kGroupHdr,
    kGroupTone,
    kGroupRadiance,
    kGroupColor,
    kGroupColorFilter,
    kGroupVignette,
    kGroupDenoise,
};

// Colour-filter modes; also the tags of the three mode buttons.
enum ColorFilterMode { kColorFilterHue = 0, kColorFilterSaturation = 1, kColorFilterLuminance = 2 };

struct PanelRow {
    const char* sliderName;
    const char* textFieldName;
    const char* labelName;
    const char* labelText;
    float (SettingObject::*get)() const;
    void (SettingObject::*set)(float);
    const char* textFormat;  // printf format of the text field
    float defaultValue;      // SettingObject::panelDefaults()'s value, filled in from there
    int resetSection;
    float minimum;
    float maximum;
    int group;            // PanelGroupId
    int colorFilterMode;  // the box the row lives in, -1 outside the colour filter
    const char* key;      // the field's stored key (SettingObject::fields()), filled in from there
};

struct PanelSwitch {
    const char* name;
    const char* labelName;
    const char* labelText;
    bool (SettingObject::*get)() const;
    void (SettingObject::*set)(bool);
    bool defaultValue;       // SettingObject::panelDefaults()'s value, filled in from there
    int resetSection;
};

struct ColorFilterButton {
    const char* name;
    const char* title;
    const char* toolTip;
    int tag;
    const char* boxName;
};

const std::vector<PanelGroup>& panelGroups();
const std::vector<PanelRow>& panelRows();
const std::vector<PanelSwitch>& panelSwitches();
const std::vector<ColorFilterButton>& colorFilterButtons();

const PanelRow* panelRowForSlider(const QString& sliderName);
const PanelRow* panelRowForTextField(const QString& textFieldName);
// The row that sets a settings record's field, by the field's stored key
// ("HdrAmount", "denoiseAmmount"); nullptr for a field no slider sets. A value is
// valid for the field when it lies in [row->minimum, row->maximum].
const PanelRow* panelRowForKey(const QString& key);

// The slider's value as its text field shows it, with the locale's decimal
// mark (QLocale()).
QString formatPanelValue(const PanelRow& row, double value);

// A number typed into a field: the decimal mark may be a point or a comma,
// whatever the locale. Sets *ok to whether the text is a number.
double panelNumber(const QString& typed, bool* ok = nullptr);
// Number of decimals the row's text format shows.
int panelRowDecimals(const PanelRow& row);
