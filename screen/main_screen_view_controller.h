#pragma once

#include "adjust/panel/panel_binding.h"
#include "adjust/setting_object.h"
#include "adjust/settings_history.h"
#include "controls/mouse_hover_button.h"
#include "document/document_state.h"
#include "flow/progress_estimate.h"
#include "platform/notification_center.h"
#include "platform/picture.h"
#include "screen/main_screen_view.h"
#include "screen/new_image_progress.h"
#include "screen/panel_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Dialogs;
class ExportController;
class MaskController;
class QAbstractButton;
class QDialog;
class QLineEdit;
class PanelSlider;
class QMainWindow;
class QTimer;
class QWidget;

// The main screen: the coordinator that owns the open picture and everything
// done with it. It lays out the screen, switches its modes (empty, loading,
// running, default) and wires the widgets to the widget-free parts: the
// settings history, the panel binding and the progress estimate.
class MainScreenViewController : public QObject, public MouseHoverButtonDelegate {
    Q_OBJECT
public:
    // Tool types shared with the paint view.
    static constexpr int kToolPaint = 4;
    static constexpr int kToolErase = 13;
    static constexpr int kToolFullImage = 14;

    static constexpr int kSidebarWidth = 300;
    static constexpr int kBottomHeight = 38;
    static constexpr int kProgressStripHeight = 3;

    // `dialogs` answers the modal questions; it outlives the controller.
    MainScreenViewController(AppDocumentState& appState, Dialogs& dialogs, QObject* parent = nullptr);
    ~MainScreenViewController() override;

    // The screen's view ("MainScreenViewController"); built and set up on first use.
    QWidget* view();
    // The title-bar view; installed into the main window by the header set-up.
    QWidget* vwTopContainer() const;

    // --- View load, set-up and empty state --------------------------------
    void loadView();
    void initialSetupView();
    void setupLabels();
    void setupAdjustParamView();

    // --- Modes ----------------------------------------------------------
    void enhancingProcessStarted();
    void enhancingProcessCompletedWithOutputImage(const Picture& image);
    void enableActionsInDeafultMode();
    void enableActionsOnMainThread();
    void disableActionsInRunningMode();

    // --- Processing progress strip ---------------------------------------
    // Shows the strip for a run expected to take `estimateSeconds`.
    void showProgressStrip(double estimateSeconds);
    void updateProgress();
    void showProgressBarCompleted();

    // --- New-image progress sheet ----------------------------------------
    void showNewImageProgressBar();
    void updateNIProgress();
    void completeNIProgressBar();

    // --- Adjustment panel and settings history (the work is PanelController's)
    void setupViewForCustomEnhance(bool resetToDefaults);
    void setAllTextsForSliders();
    void setupSettingsSlidersUIForRadioActions();
    void handleSliderCustomEnhance(PanelSlider* slider);
    void sliderHDRAmountValueChanged(PanelSlider* slider);
    void checkColorEnhanceTapped(QAbstractButton* sender);
    void checkContrastEnhanceTapped(QAbstractButton* sender);
    void btnColorFilterModeTapped(QAbstractButton* sender);
    void btnRadioCustomEnhanceTypeTapped(QAbstractButton* sender);
    void btnResetCustomEnhanceTapped(QAbstractButton* sender);
    void resetCustomEnhanceAccordingToPreset(const SettingObject& preset, int section);
    void textFieldInSettingViewUpdated(QLineEdit* field);
    // A snapshot of the panel.
    SettingObject createPresetObjectFromSettingWithTitle(const QString& title) const;
    // Puts a record into the panel and renders.
    void changeSettingAccordingToPreset(const SettingObject& record);
    void addActionToBeMonitored();
    void btnPrevStepTapped(QAbstractButton* sender = nullptr);
    void btnNextStepTapped(QAbstractButton* sender = nullptr);
    void btnResetStepsTapped(QAbstractButton* sender = nullptr);
    // Edit > Undo and Redo: a step only when its toolbar button may act and no run is under way.
    void undoFromMenu();
    void redoFromMenu();

    // --- Rendering --------------------------------------------------------
    // Renders again with the current strength (truncated to a whole number).
    void applyCustomEnhanceFilter();
    // Runs the engine with strength `sigma` and the chain with a fresh snapshot of the panel.
    void enhanceImageWithSliderValue(qint64 sigma);

    // --- Window ---------------------------------------------------------
    void setupTitleBarViewForWindow(const Notification& notification);
    void hideWindowBtnsAfterDelay();
    void btnMinimizeWindowTapped(QAbstractButton* sender);
    void btnZoomWindowTapped(QAbstractButton* sender);
    void btnCloseWindowTapped(QAbstractButton* sender);
    void windowDidResize();
    void windowDidEndLiveResize();
    // False while a run is under way: the window keeps its size.
    bool isWindowResizable() const;

    // --- Menu commands and the toolbar ------------------------------------
    void btnOpenFileFromMenuTapped();
    void btncloseFileFromMenuTapped();
    void btnSaveFileFromMenuTapped();
    void btnAddPhotoTapped(QAbstractButton* sender);
    void btnExportHDRImageTapped(QAbstractButton* sender);
    void btnSocialShareImageTapped(QAbstractButton* sender);
    // The file named on the command line; remembered until opening lands.
    void openPhotoFromCommandLine(const QString& path);
    QString pendingCommandLinePath() const { return commandLinePath_; }

    // --- Compare, mask and paint views ------------------------------------
    // btnTogglePreview's delegate: under the pointer the before picture shows.
    void mouseEnteredOnButton() override;
    void mouseExitedFromButton() override;
    void segmentFullOrMaskTapped(QAbstractButton* sender);
    void segmentPaintEraseTapped(QAbstractButton* sender);
    void changeSegmentUiForButton(QAbstractButton* button, bool selected, bool rounded);
    void brushDrawedRegionUpdate();
    void mousemoveOutFromImageRegion();
    void mousemoveInsideImageRegion();
    void blendBrushMaskImageWithOutput();
    // The brush mask's component (paint views, brush and the masked blend).
    MaskController& maskController() const { return *mask_; }

    // --- Layout -----------------------------------------------------------
    void setupPreviewContainerFrame();

    // --- Read-only state ----------------------------------------------------
    const Picture& imgFilteredOriginal() const { return imgFilteredOriginal_; }
    const Picture& lastExportedImage() const;
    // Save, Save As and Share.
    ExportController* exportController() const { return export_; }
    bool isRunningAlgorithm() const { return isRunningAlgorithm_; }
    bool isExportingPhoto() const { return isExportingPhoto_; }
    float currentSigmaValue() const { return currentSigmaValue_; }
    float currentZooomFactor() const { return currentZooomFactor_; }
    int toolType() const;
    int colorFilterMode() const { return flag_color_filter_Mode_; }
    const SettingObject& defaultHdrSetting() const { return defaultHdrSetting_; }
    const SettingsHistory& settingsHistory() const { return history_; }
    const ProgressEstimate& progressEstimate() const { return progress_; }
    const NewImageProgress& newImageProgress() const { return niProgress_; }
    QMainWindow* windowMain() const;
    bool windowButtonsAct() const { return windowButtonsAct_; }
    Dialogs& dialogs() const { return dialogs_; }

signals:
    // Opening and saving arrive with their own components; until then the
    // screen announces the request.
    void openPanelRequested();
    void saveRequested();
    // A render request, until the run flow takes it.
    void enhanceImageRequested(qint64 sigma);

private:
    void wireSignals();
    void setupExportController();
    void registerObservers();
    void layoutSubviews();
    void setBrushControlsEnabled(bool enabled);
    void showHistoryButtons();
    void setWindowButtonsAct(bool act);
    void endSheet(QDialog* sheet);
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppDocumentState& app_;
    Dialogs& dialogs_;
    MainScreenView v_;
    QPointer<QWidget> view_;
    QPointer<TitleBarView> vwTopContainer_;
    QTimer* progressTimer_ = nullptr;
    QTimer* grTimer_ = nullptr;

    // Document state.
    Picture inputOriginalImage_;
    Picture imgToBeFilter_;
    Picture imgPreviewSizeScaled_;
    Picture imgFilteredOriginal_;
    ExportController* export_ = nullptr;
    Picture hdrOutputImage_;
    bool isRunningAlgorithm_ = false;
    bool isExportingPhoto_ = false;
    bool isSocialShareTapped_ = false;
    bool isExportingWithAddingNewImage_ = false;
    QString imgPathToImportAfterExportWorkingImg_;
    float currentSigmaValue_ = 15;
    float currentZooomFactor_ = 1;
    SettingObject defaultHdrSetting_;
    int flag_color_filter_Mode_ = kColorFilterSaturation;
    MaskController* mask_ = nullptr;
    QPointer<QMainWindow> windowMain_;

    SettingsHistory history_;
    PanelController* panel_ = nullptr;
    ProgressEstimate progress_;
    NewImageProgress niProgress_;
    bool windowButtonsAct_ = true;
    bool viewLoaded_ = false;
    QString commandLinePath_;
};
