#include "screen/panel_controller.h"

#include "adjust/panel/adjustment_panel.h"
#include "adjust/panel/panel_slider.h"
#include "adjust/views/descendants_enabled.h"
#include "controls/image_button.h"
#include "document/document_state.h"
#include "screen/main_screen_view.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

PanelController::PanelController(MainScreenView& view, AppDocumentState& app, SettingsHistory& history,
                                 float& currentSigmaValue, int& colorFilterMode,
                                 const SettingObject& defaultHdrSetting, Screen screen, QObject* parent)
    : QObject(parent),
      v_(view),
      app_(app),
      history_(history),
      currentSigmaValue_(currentSigmaValue),
      flag_color_filter_Mode_(colorFilterMode),
      defaultHdrSetting_(defaultHdrSetting),
      screen_(std::move(screen))
{
}

void PanelController::wire()
{
    const auto& rows = panelRows();
    for (size_t i = 0; i < rows.size() && i < v_.sliders.size() && i < v_.textFields.size(); ++i) {
        PanelSlider* slider = v_.sliders[i];
        QLineEdit* field = v_.textFields[i];
        const PanelRow* row = &rows[i];
        // The text follows every step of a drag; the change itself waits for the release.
        connect(slider, &QSlider::valueChanged, field,
                [slider, field, row] { field->setText(formatPanelValue(*row, slider->doubleValue())); });
        const bool isHdrAmount = row->resetSection == 0;
        connect(slider, &PanelSlider::valueCommitted, this, [this, slider, isHdrAmount] {
            if (isHdrAmount)
                sliderHDRAmountValueChanged(slider);
            else
                handleSliderCustomEnhance(slider);
        });
        // Leaving a field untouched (focus passing through it) is no edit; a
        // typed text counts even when the formatter emptied it ("-" alone).
        connect(field, &QLineEdit::textEdited, field, [field] { field->setProperty("typedInto", true); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (!field->property("typedInto").toBool())
                return;
            field->setProperty("typedInto", false);
            textFieldInSettingViewUpdated(field);
        });
    }

    const auto& switches = panelSwitches();
    for (size_t i = 0; i < switches.size() && i < v_.switches.size(); ++i) {
        QAbstractButton* check = v_.switches[i];
        const bool colour = QLatin1String(switches[i].name) == QLatin1String("checkColorEnhance");
        connect(check, &QAbstractButton::clicked, this, [this, check, colour] {
            if (colour)
                checkColorEnhanceTapped(check);
            else
                checkContrastEnhanceTapped(check);
        });
    }

    for (QAbstractButton* button : v_.colorFilterButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { btnColorFilterModeTapped(button); });

    for (const PanelGroup& group : panelGroups()) {
        if (group.resetSection < 0)
            continue;
        if (auto* reset = v_.vwSettings->findChild<QAbstractButton*>(group.resetButtonName))
            connect(reset, &QAbstractButton::clicked, this, [this, reset] { btnResetCustomEnhanceTapped(reset); });
    }
}

bool PanelController::pictureIsOpen() const
{
    return !app_.selectedImageFile.isEmpty();
}

void PanelController::renderWithCurrentSigma()
{
    screen_.enhanceImageWithSliderValue(qint64(currentSigmaValue_));
}

// ---------------------------------------------------------------------------
// Panel

PanelValues PanelController::panelValues() const
{
    PanelValues values;
    for (PanelSlider* s : v_.sliders)
        values.sliders.push_back(float(s->doubleValue()));
    for (QAbstractButton* b : v_.switches)
        values.switches.push_back(b->isChecked());
    values.colorFilterMode = flag_color_filter_Mode_;
    return values;
}

void PanelController::showPanelValues(const PanelValues& values)
{
    for (size_t i = 0; i < v_.sliders.size() && i < values.sliders.size(); ++i)
        v_.sliders[i]->setDoubleValue(values.sliders[i]);
    for (size_t i = 0; i < v_.switches.size() && i < values.switches.size(); ++i)
        v_.switches[i]->setChecked(values.switches[i]);
    flag_color_filter_Mode_ = values.colorFilterMode;
    showColorFilterLook(flag_color_filter_Mode_);
}

void PanelController::showColorFilterLook(int mode)
{
    const int kind = PanelBinding::colorFilterKindOfMode(mode);
    for (QAbstractButton* button : v_.colorFilterButtons)
        screen_.changeSegmentUiForButton(button, button->property("tag").toInt() == kind, true);
    if (v_.vwSettings)
        AdjustmentPanel::showColorFilterMode(v_.vwSettings, kind);
}

void PanelController::setupViewForCustomEnhance(bool resetToDefaults)
{
    if (resetToDefaults)
        showPanelValues(PanelBinding::defaults());
    setAllTextsForSliders();
    setupSettingsSlidersUIForRadioActions();
}

void PanelController::setAllTextsForSliders()
{
    const QStringList texts = PanelBinding::texts(panelValues());
    for (size_t i = 0; i < v_.textFields.size() && int(i) < texts.size(); ++i)
        v_.textFields[i]->setText(texts[int(i)]);
}

void PanelController::setupSettingsSlidersUIForRadioActions()
{
    if (!v_.vwSettings)
        return;
    for (const PanelGroup& group : panelGroups()) {
        if (auto* section = v_.vwSettings->findChild<QWidget*>(group.sectionViewName))
            tonelift::setDescendantsEnabled(section, true);
    }
}

void PanelController::handleSliderCustomEnhance(PanelSlider*)
{
    if (!pictureIsOpen())
        return;
    addActionToBeMonitored();
    setAllTextsForSliders();
    screen_.applyCustomEnhanceFilter();
}

void PanelController::sliderHDRAmountValueChanged(PanelSlider* slider)
{
    currentSigmaValue_ = float(slider->doubleValue());
    if (app_.arraySelectedImagesToProcess.isEmpty() || screen_.isRunningAlgorithm())
        return;
    addActionToBeMonitored();
    renderWithCurrentSigma();
}

void PanelController::checkColorEnhanceTapped(QAbstractButton*)
{
    addActionToBeMonitored();
    renderWithCurrentSigma();
}

void PanelController::checkContrastEnhanceTapped(QAbstractButton*)
{
    addActionToBeMonitored();
    renderWithCurrentSigma();
}

void PanelController::btnColorFilterModeTapped(QAbstractButton* sender)
{
    const int tag = sender->property("tag").toInt();
    if (tag == flag_color_filter_Mode_) {
        // The mode on show: the click must not leave the button looking off.
        showColorFilterLook(flag_color_filter_Mode_);
        return;
    }
    flag_color_filter_Mode_ = tag;
    showColorFilterLook(tag);
    addActionToBeMonitored();
    screen_.applyCustomEnhanceFilter();
}

void PanelController::btnRadioCustomEnhanceTypeTapped(QAbstractButton*)
{
    addActionToBeMonitored();
    setupSettingsSlidersUIForRadioActions();
    screen_.applyCustomEnhanceFilter();
}

void PanelController::btnResetCustomEnhanceTapped(QAbstractButton* sender)
{
    resetCustomEnhanceAccordingToPreset(defaultHdrSetting_, sender->property("tag").toInt());
}

void PanelController::resetCustomEnhanceAccordingToPreset(const SettingObject& preset, int section)
{
    // The colour-filter section resets the sliders on show; show them first.
    if (section == 1)
        showColorFilterLook(flag_color_filter_Mode_);
    PanelValues values = panelValues();
    if (PanelBinding::resetSection(values, section, preset) == PanelReset::Nothing)
        return;
    showPanelValues(values);
    if (section == 0)
        currentSigmaValue_ = PanelBinding::kResetHdrAmount;
    setAllTextsForSliders();
    setupSettingsSlidersUIForRadioActions();
    if (section == 0)
        renderWithCurrentSigma();
    else
        screen_.applyCustomEnhanceFilter();
    addActionToBeMonitored();
}

void PanelController::textFieldInSettingViewUpdated(QLineEdit* field)
{
    const auto it = std::find(v_.textFields.begin(), v_.textFields.end(), field);
    if (it == v_.textFields.end())
        return;
    const size_t index = size_t(it - v_.textFields.begin());
    const PanelRow& row = panelRows()[index];
    PanelSlider* slider = v_.sliders[index];

    const TypedPanelValue typed = PanelBinding::typedValue(row, field->text());
    slider->setDoubleValue(typed.value);
    field->setText(typed.text);
    if (row.resetSection == 0) {
        sliderHDRAmountValueChanged(slider);
        return;
    }
    if (!pictureIsOpen())
        return;
    addActionToBeMonitored();
    screen_.applyCustomEnhanceFilter();
}

// ---------------------------------------------------------------------------
// History

SettingObject PanelController::createPresetObjectFromSettingWithTitle(const QString& title) const
{
    SettingObject record = PanelBinding::toRecord(panelValues(), title);
    record.setDateString(snapshotDateString(QDateTime::currentDateTime()));
    return record;
}

void PanelController::changeSettingAccordingToPreset(const SettingObject& record)
{
    showPanelValues(PanelBinding::fromRecord(record));
    currentSigmaValue_ = record.hdrAmount();
    // The texts follow the sliders; the finished render refreshes them again.
    renderWithCurrentSigma();
}

void PanelController::addActionToBeMonitored()
{
    history_.record(createPresetObjectFromSettingWithTitle(QStringLiteral("Action Monitor")));
    showHistoryButtons();
}

void PanelController::btnPrevStepTapped()
{
    if (const SettingObject* entry = history_.stepBack()) {
        const SettingObject record = *entry;
        changeSettingAccordingToPreset(record);
    }
    showHistoryButtons();
}

void PanelController::btnNextStepTapped()
{
    if (const SettingObject* entry = history_.stepForward()) {
        const SettingObject record = *entry;
        changeSettingAccordingToPreset(record);
    }
    showHistoryButtons();
}

void PanelController::btnResetStepsTapped()
{
    if (const SettingObject* entry = history_.backToStart()) {
        const SettingObject record = *entry;
        changeSettingAccordingToPreset(record);
    }
    showHistoryButtons();
}

void PanelController::showHistoryButtons()
{
    if (!v_.btnPreviousStep)
        return;  // the view is not built yet
    const HistoryButtons buttons = history_.buttons();
    v_.btnPreviousStep->setEnabled(buttons.previous);
    v_.btnNextStep->setEnabled(buttons.next);
    v_.btnResetSteps->setEnabled(buttons.reset);
}
