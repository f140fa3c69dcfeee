#pragma once

#include "adjust/panel/panel_rows.h"
#include "adjust/setting_object.h"

#include <QString>
#include <QStringList>

#include <vector>

// The panel's control values without the widgets: one number per row of
// panelRows(), one flag per switch of panelSwitches(), and the colour-filter
// mode. The screen copies them to and from the widgets; everything in between
// (snapshots, records, typed values, section resets) is decided here.
struct PanelValues {
    std::vector<float> sliders;  // in panelRows() order
    std::vector<bool> switches;  // in panelSwitches() order
    int colorFilterMode = kColorFilterSaturation;

    bool operator==(const PanelValues& other) const
    {
        return sliders == other.sliders && switches == other.switches && colorFilterMode == other.colorFilterMode;
    }
};

// A value typed into a row's text field, held to the row's range, and the text
// the field shows afterwards.
struct TypedPanelValue {
    float value = 0;
    QString text;
};

// What a section reset did.
enum class PanelReset {
    Nothing,  // the section already had its reset values: no render, no history entry
    Changed,  // values were set: refresh texts, render, record
};

namespace PanelBinding {

// The reset engine section's HDR amount; opening a photo sets the row default instead.
constexpr float kResetHdrAmount = 10;

// The panel of a freshly opened photo.
PanelValues defaults();

// Record -> controls: every slider from its field, the switches, the mode.
PanelValues fromRecord(const SettingObject& record);
// Controls -> record (a snapshot): every field from its slider, `applyHdr`
// when the HDR amount is above 10, the switches and the mode.
SettingObject toRecord(const PanelValues& values, const QString& title);

// Each slider's value in its row's text format.
QStringList texts(const PanelValues& values);

// Reads `typed` as a number and holds it to the row's range.
TypedPanelValue typedValue(const PanelRow& row, const QString& typed);

// Index of `row` in panelRows() (rows are only ever taken from that table).
size_t rowIndex(const PanelRow& row);

// The colour-filter rows a mode shows: 1 saturation, 0 hue, any other luminance.
int colorFilterKindOfMode(int mode);

// Resets section `section` (a reset button's tag) of `values`; the engine
// section takes its switches from `preset`. Unknown sections do nothing.
PanelReset resetSection(PanelValues& values, int section, const SettingObject& preset);

}  // namespace PanelBinding
