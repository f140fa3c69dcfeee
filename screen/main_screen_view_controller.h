#pragma once

#include "adjust/panel/panel_binding.h"
#include "adjust/setting_object.h"
#include "adjust/settings_history.h"
#include "controls/mouse_hover_button.h"
#include "document/document_state.h"
#include "document/opened_photo.h"
#include "document/preview_fit.h"
#include "flow/run_flow.h"
#include "flow/run_queue.h"
#include "flow/progress_estimate.h"
#include "platform/picture.h"
#include "screen/main_screen_view.h"
#include "screen/new_image_progress.h"
#include "screen/panel_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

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

    // --- Window ---------------------------------------------------------
    // Moves the title bar (with the window's menu bar) into the main window.
    void setupTitleBarViewForWindow(QMainWindow* window);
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
    // The file named on the command line: opened like a dropped file.
    void openPhotoFromCommandLine(const QString& path);
    QString pendingCommandLinePath() const { return commandLinePath_; }

    // --- Opening (screen/open_flow.cpp) -------------------------------------
    // A file dropped on the main area, handed over one by one in drop order.
    void photoDraggedWithPath(const QString& path);
    // The open gate: opens at once, asks about unsaved changes first, or, while
    // a run or a load is under way, waits for it to end (never two photos at once).
    void openPathThroughGate(const QString& path);
    void updateSelectedImageToBeFilteredWithPath(const QString& path);
    void processNewAddedImageFromPath(const QString& path);
    void getVisiblePartOfImageAndProcess();
    void seletedPhotoToBeFilteredIsChanged();
    // After a save that an open was waiting for: the pending file opens.
    void processNewlyAddedImageAfterOldExport();
    // Deletes the preview-size engine input; called when the photo changes and on close.
    void removeScratchFiles();
    const std::optional<OpenedPhoto>& openedPhoto() const { return openedPhoto_; }
    bool isPreparingInput() const { return isLoadingPhoto_; }

    // --- Run flow (screen/run_controller.cpp) -------------------------------
    // Starts a run with the HDR amount v (the engine strength is v / 10); does
    // nothing while a run is under way.
    void enhanceImageWithSliderValue(int64_t value);
    // A run for an adjustment that leaves the engine's inputs alone: the
    // engine's last result is reused, so only the adjustments run.
    void applyCustomEnhanceFilter();
    // Blocks until a run under way has been delivered (closing, tests, benchmarks).
    void waitForCurrentRun();
    // The engine's last preview result and the inputs it was made from.
    struct EngineCache {
        QString inputPath;
        EngineSwitches switches;
        Picture output;
    };

    // --- Preview (screen/preview_controller.cpp) ------------------------------
    void zoomPreviewsWithCurrentZoomFactor();
    void scalePreviewToUpdatedSize();
    void setUpPreviewForEnhancedImage();
    void setImageInfoAtBottm();
    const Picture& imgToBeFilter() const { return imgToBeFilter_; }
    const Picture& imgPreviewSizeScaled() const { return imgPreviewSizeScaled_; }
    QSizeF scaledImageSize() const { return scaledImageSize_; }

    // --- Compare, mask and paint views ------------------------------------
    // btnTogglePreview's delegate: under the pointer the before picture shows.
    void mouseEnteredOnButton() override;
    void mouseExitedFromButton() override;
    void segmentFullOrMaskTapped(QAbstractButton* sender);
    void segmentPaintEraseTapped(QAbstractButton* sender);
    void changeSegmentUiForButton(QAbstractButton* button, bool selected, bool rounded);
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
    // The open panel and a save are about to be shown (tests and the shell listen).
    void openPanelRequested();
    void saveRequested();
    // Every render request, with the HDR amount it was asked with; the run
    // flow decides whether it can start.
    void enhanceImageRequested(qint64 sigma);

private:
    void wireSignals();
    void setupExportController();
    void layoutSubviews();
    void setBrushControlsEnabled(bool enabled);
    void showHistoryButtons();
    void setWindowButtonsAct(bool act);
    void endSheet(QDialog* sheet);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool handleDropEvent(QEvent* event);
    void startRun(int64_t sigma);
    void openNextWaitingPath();
    qreal previewDevicePixelRatio() const;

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

    // Opening and running.
    std::optional<OpenedPhoto> openedPhoto_;
    QSizeF scaledImageSize_;
    qint64 shownBeforeKey_ = 0;  // the before picture now in imgPreviewPhoto
    QStringList pathsWaitingToOpen_;
    bool isLoadingPhoto_ = false;
    QString damageWarning_;
    EngineCache engineCache_;
    RunQueue runQueue_;
};
