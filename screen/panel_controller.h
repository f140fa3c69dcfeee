#pragma once

#include "adjust/panel/panel_binding.h"
#include "adjust/setting_object.h"
#include "adjust/settings_history.h"

#include <QObject>
#include <QPointer>
#include <QString>

struct MainScreenView;
class PanelSlider;
class PreviewSession;
class QAbstractButton;
class QLineEdit;
class QTimer;

// The adjustment panel's handlers and the settings history's steps. The panel
// owns what it shows (the colour-filter mode, the history); the HDR amount is
// the amount slider's value and reaches the engine only through the record
// that currentSettings() makes. A change asks for a render through
// renderRequested(); the session decides what has to run again.
class PanelController : public QObject {
    Q_OBJECT
public:
    // The session tells whether a photo is open and a run is under way.
    PanelController(MainScreenView& view, const PreviewSession& session, QObject* parent = nullptr);

    // How long a slider stepped with the keys waits for the next step before
    // the steps are committed as one change.
    static constexpr int kKeyStepSettleMs = 250;

    // What a section's reset button goes back to.
    static SettingObject resetPreset();

    // Connects the panel's widgets to the handlers below.
    void wire();
    // While a run is under way the panel is disabled and asks for nothing.
    void setRunning(bool running);
    // The empty screen's panel: default values, the saturation mode.
    void resetForEmptyScreen();
    // A new photo: default values and an empty history (the mode stays).
    void resetForNewPhoto();

    // --- Panel --------------------------------------------------------------
    void refreshPanel(bool resetToDefaults);
    void showSliderTexts();
    void enableSections();
    // The look of a mode: its button selected and its box shown (1 saturation,
    // 0 hue, any other value luminance).
    void showColorFilterLook(int mode);

    void adjustmentSliderReleased(PanelSlider* slider);
    void hdrAmountChanged(PanelSlider* slider);
    void toggleColorCorrection(QAbstractButton* sender);
    void toggleContrastEnhancement(QAbstractButton* sender);
    void chooseColorFilterMode(QAbstractButton* sender);
    void resetSectionOfButton(QAbstractButton* sender);
    void resetSection(const SettingObject& preset, int section);
    void fieldEdited(QLineEdit* field);

    // --- History ------------------------------------------------------------
    SettingObject settingsSnapshot(const QString& title) const;
    // The panel as a record for a render or a save.
    SettingObject currentSettings() const { return settingsSnapshot(QString()); }
    int colorFilterMode() const { return colorFilterMode_; }
    float hdrAmount() const;
    SettingsHistory& history() { return history_; }
    const SettingsHistory& history() const { return history_; }
    void showRecord(const SettingObject& record);
    // A step of the panel, with the mask as the step on show left it.
    void recordHistoryStep();
    // A finished stroke or a cleared mask: a step with the panel as it stands.
    void recordMaskStep(const MaskState& mask);
    void stepBack();
    void stepForward();
    void backToStart();
    // Edit > Undo and Redo: a step only while its toolbar button may act (not during a run).
    void undo();
    void redo();
    // The toolbar's Undo, Redo and Reset as the history left them.
    void showHistoryButtons();

    // The panel's widgets read into values, and values shown in the widgets.
    PanelValues panelValues() const;
    void showPanelValues(const PanelValues& values);

signals:
    // The panel changed: the preview is to be rendered from currentSettings().
    void renderRequested();
    // A slider is being dragged or stepped with the keys: a quick frame of
    // currentSettings() may show (nothing is recorded; the release, or the
    // keys' rest, commits the change).
    void liveRenderRequested();
    // A slider's drag ended; a commit (renderRequested) may follow at once.
    void dragEnded();

    // A step (Undo, Redo, Reset) shows a mask other than the one on screen.
    void maskStepped(const MaskState& mask);
    // A new photo: the history is empty, and with it every stroke.
    void historyCleared();

private:
    bool pictureIsOpen() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void commitSlider(PanelSlider* slider);
    void commitKeySteps();
    // Puts the step the history moved to on show: its mask, then its panel.
    void showStep(const SettingObject& record, const MaskState& maskBefore);
    void showSegmentSelected(QAbstractButton* button, bool selected);

    MainScreenView& v_;
    const PreviewSession& session_;
    SettingsHistory history_;
    int colorFilterMode_ = kColorFilterSaturation;
    bool running_ = false;
    // The slider a key is stepping (set while the key press is handled), and
    // the one whose key steps wait to be committed.
    PanelSlider* keyStepping_ = nullptr;
    PanelSlider* keyStepsWaiting_ = nullptr;
    QTimer* keyStepSettle_ = nullptr;
    QPointer<QWidget> focusBeforeRun_;
};
