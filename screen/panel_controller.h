#pragma once

#include "adjust/panel/panel_binding.h"
#include "adjust/setting_object.h"
#include "adjust/settings_history.h"

#include <QObject>
#include <QString>

#include <functional>

struct AppDocumentState;
struct MainScreenView;
class PanelSlider;
class QAbstractButton;
class QLineEdit;

// The adjustment panel's handlers and the settings history's steps. The main
// screen owns the state (the strength of the next render, the colour-filter
// mode, the history) and keeps the operation names; this component does the
// work on the widgets of `MainScreenView` and asks the screen to render.
class PanelController : public QObject {
    Q_OBJECT
public:
    // What the panel needs of the main screen.
    struct Screen {
        std::function<void()> applyCustomEnhanceFilter;
        std::function<void(qint64)> enhanceImageWithSliderValue;
        std::function<bool()> isRunningAlgorithm;
        std::function<void(QAbstractButton*, bool, bool)> changeSegmentUiForButton;
    };

    PanelController(MainScreenView& view, AppDocumentState& app, SettingsHistory& history,
                    float& currentSigmaValue, int& colorFilterMode, const SettingObject& defaultHdrSetting,
                    Screen screen, QObject* parent = nullptr);

    // Connects the panel's widgets to the handlers below.
    void wire();

    // --- Panel --------------------------------------------------------------
    void setupViewForCustomEnhance(bool resetToDefaults);
    void setAllTextsForSliders();
    void setupSettingsSlidersUIForRadioActions();
    // The look of a mode: its button selected and its box shown (1 saturation,
    // 0 hue, any other value luminance).
    void showColorFilterLook(int mode);

    void handleSliderCustomEnhance(PanelSlider* slider);
    void sliderHDRAmountValueChanged(PanelSlider* slider);
    void checkColorEnhanceTapped(QAbstractButton* sender);
    void checkContrastEnhanceTapped(QAbstractButton* sender);
    void btnColorFilterModeTapped(QAbstractButton* sender);
    void btnRadioCustomEnhanceTypeTapped(QAbstractButton* sender);
    void btnResetCustomEnhanceTapped(QAbstractButton* sender);
    void resetCustomEnhanceAccordingToPreset(const SettingObject& preset, int section);
    void textFieldInSettingViewUpdated(QLineEdit* field);

    // --- History ------------------------------------------------------------
    SettingObject createPresetObjectFromSettingWithTitle(const QString& title) const;
    void changeSettingAccordingToPreset(const SettingObject& record);
    void addActionToBeMonitored();
    void btnPrevStepTapped();
    void btnNextStepTapped();
    void btnResetStepsTapped();
    // The toolbar's Undo, Redo and Reset as the history left them.
    void showHistoryButtons();

    // The panel's widgets read into values, and values shown in the widgets.
    PanelValues panelValues() const;
    void showPanelValues(const PanelValues& values);

private:
    bool pictureIsOpen() const;
    void renderWithCurrentSigma();

    MainScreenView& v_;
    AppDocumentState& app_;
    SettingsHistory& history_;
    float& currentSigmaValue_;
    int& flag_color_filter_Mode_;
    const SettingObject& defaultHdrSetting_;
    Screen screen_;
};
