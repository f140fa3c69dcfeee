#include "screen/main_screen_view_controller.h"

#include "screen/mask_controller.h"

#include "adjust/panel/adjustment_panel.h"
#include "adjust/panel/panel_slider.h"
#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "adjust/views/descendants_enabled.h"
#include "app/title_bar_view.h"
#include "app/window_zoom.h"
#include "controls/custom_button.h"
#include "controls/custom_text_field.h"
#include "controls/highlight_button.h"
#include "controls/image_button.h"
#include "screen/control_factory.h"
#include "screen/export_controller.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kSaveChangesFormat[] =
    "Do you want to save the changes made to the image \"%1\" ? Your changes will be lost if you don't save them.";

// The strip counts in milliseconds so that short estimates still move smoothly.
int stripValue(double seconds)
{
    return int(std::lround(seconds * 1000));
}

}  // namespace

MainScreenViewController::MainScreenViewController(AppDocumentState& appState, Dialogs& dialogs, QObject* parent)
    : QObject(parent), app_(appState), dialogs_(dialogs)
{
    PanelController::Screen screen;
    screen.applyCustomEnhanceFilter = [this] { applyCustomEnhanceFilter(); };
    screen.enhanceImageWithSliderValue = [this](qint64 sigma) { enhanceImageWithSliderValue(sigma); };
    screen.isRunningAlgorithm = [this] { return isRunningAlgorithm_; };
    screen.changeSegmentUiForButton = [this](QAbstractButton* b, bool selected, bool rounded) {
        changeSegmentUiForButton(b, selected, rounded);
    };
    panel_ = new PanelController(v_, app_, history_, currentSigmaValue_, flag_color_filter_Mode_, defaultHdrSetting_,
                                 std::move(screen), this);
}

MainScreenViewController::~MainScreenViewController()
{
    // Nothing of the photo outlives the window in the temporary folder; a
    // run still under way ends without telling anyone.
    damageWarning_.clear();
    runQueue_.waitForCurrentRun();
    removeScratchFiles();
    // The compare button sits in the title bar, which the window may have
    // taken and deleted already.
    if (vwTopContainer_ && v_.btnTogglePreview)
        v_.btnTogglePreview->setDelegate(nullptr);
    // The title bar may live in the window by now; it goes with the screen.
    if (vwTopContainer_ && vwTopContainer_->parent() != view_)
        delete vwTopContainer_.data();
    delete view_.data();
}

QWidget* MainScreenViewController::view()
{
    if (!viewLoaded_)
        loadView();
    return view_;
}

QWidget* MainScreenViewController::vwTopContainer() const
{
    return vwTopContainer_;
}

// ---------------------------------------------------------------------------
// Building the view

void MainScreenViewController::loadView()
{
    if (viewLoaded_)
        return;
    viewLoaded_ = true;
    v_ = ControlFactory::buildMainScreenView(this);
    view_ = v_.root;
    vwTopContainer_ = v_.vwTopContainer;
    view_->installEventFilter(this);
    panel_->wire();
    mask_ = new MaskController(v_, app_, this);
    mask_->setShowPicture([this](const Picture& picture) { enhancingProcessCompletedWithOutputImage(picture); });
    mask_->setDropExported([this] {
        if (export_)
            export_->clearLastExportedImage();
    });
    // The main area takes dropped photos; the empty screen's hint opens the panel.
    v_.vwMainContainer->setAcceptDrops(true);
    v_.vwMainContainer->installEventFilter(this);
    v_.txtAddPhoto->installEventFilter(this);
    v_.txtAddPhoto->setCursor(Qt::PointingHandCursor);
    wireSignals();
    setupExportController();
    initialSetupView();
    setupAdjustParamView();
    registerObservers();
}

void MainScreenViewController::wireSignals()
{
    // In running mode the window buttons send nothing (see disableActionsInRunningMode);
    // the menu's commands still reach the handlers.
    connect(v_.btnCloseWindow, &QAbstractButton::clicked, this, [this] { btnCloseWindowTapped(v_.btnCloseWindow); });
    connect(v_.btnMinimizeWindow, &QAbstractButton::clicked, this,
            [this] { btnMinimizeWindowTapped(v_.btnMinimizeWindow); });
    connect(v_.btnZoomWindow, &QAbstractButton::clicked, this, [this] { btnZoomWindowTapped(v_.btnZoomWindow); });
    // A double click on the title bar maximises, as on every Linux desktop.
    connect(v_.vwTopContainer, &TitleBarView::doubleClicked, this, [this] {
        if (windowButtonsAct_ && windowMain_ && !isRunningAlgorithm_)
            WindowZoom::of(windowMain_)->toggleMaximized();
    });
    connect(v_.btnAddPhoto, &QAbstractButton::clicked, this, [this] { btnAddPhotoTapped(v_.btnAddPhoto); });
    connect(v_.btnExport, &QAbstractButton::clicked, this, [this] { btnExportHDRImageTapped(v_.btnExport); });
    connect(v_.btnShareService, &QAbstractButton::clicked, this,
            [this] { btnSocialShareImageTapped(v_.btnShareService); });
    // Queued: a pressed picture button enables itself again after its click,
    // and the history decides afterwards whether it may still act.
    connect(v_.btnPreviousStep, &QAbstractButton::clicked, this, [this] { btnPrevStepTapped(v_.btnPreviousStep); },
            Qt::QueuedConnection);
    connect(v_.btnNextStep, &QAbstractButton::clicked, this, [this] { btnNextStepTapped(v_.btnNextStep); },
            Qt::QueuedConnection);
    connect(v_.btnResetSteps, &QAbstractButton::clicked, this, [this] { btnResetStepsTapped(v_.btnResetSteps); },
            Qt::QueuedConnection);

    progressTimer_ = new QTimer(this);
    connect(progressTimer_, &QTimer::timeout, this, &MainScreenViewController::updateProgress);
    grTimer_ = new QTimer(this);
    grTimer_->setInterval(NewImageProgress::kIntervalMs);
    connect(grTimer_, &QTimer::timeout, this, &MainScreenViewController::updateNIProgress);

    for (QAbstractButton* b : {static_cast<QAbstractButton*>(v_.btnFullImg), static_cast<QAbstractButton*>(v_.btnDrawMask)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { segmentFullOrMaskTapped(b); });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(v_.btnPaint), static_cast<QAbstractButton*>(v_.btnEraser)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { segmentPaintEraseTapped(b); });
    for (const MainScreenView::BrushControl& c : v_.brushControls()) {
        PanelSlider* slider = c.slider;
        CustomTextField* field = c.field;
        connect(slider, &QSlider::valueChanged, field,
                [slider, field] { field->setText(QString::number(int(slider->doubleValue()))); });
        // A typed value moves the slider, held to its range; the slider writes the text back.
        connect(field, &QLineEdit::editingFinished, slider, [slider, field] {
            // An emptied or unreadable field keeps the previous value.
            bool readable = false;
            const double typed = field->text().toDouble(&readable);
            if (readable)
                slider->setDoubleValue(std::clamp(typed, slider->minValue(), slider->maxValue()));
            field->setText(QString::number(int(slider->doubleValue())));
        });
    }

    connect(v_.btnCancelChanges, &QAbstractButton::clicked, this, [this] {
        isExportingWithAddingNewImage_ = false;
        endSheet(v_.windowSaveChanges);
    });
    connect(v_.btnDontSaveChanges, &QAbstractButton::clicked, this, [this] {
        endSheet(v_.windowSaveChanges);
        if (isExportingWithAddingNewImage_) {
            isExportingWithAddingNewImage_ = false;
            updateSelectedImageToBeFilteredWithPath(imgPathToImportAfterExportWorkingImg_);
        } else if (windowMain_) {
            windowMain_->close();
        }
    });
    connect(v_.btnSaveChanges, &QAbstractButton::clicked, this, [this] {
        endSheet(v_.windowSaveChanges);
        btnExportHDRImageTapped(nullptr);
    });
}

void MainScreenViewController::setupExportController()
{
    ExportController::Screen screen;
    screen.isRunningAlgorithm = [this] { return isRunningAlgorithm_; };
    screen.enhancingProcessStarted = [this] { enhancingProcessStarted(); };
    screen.enableActionsInDeafultMode = [this] { enableActionsInDeafultMode(); };
    // The full set-up would reset the panel and lose the settings just saved; the layout is what needs redoing.
    screen.initialSetupView = [this] { setupPreviewContainerFrame(); };
    screen.showProgressBarCompleted = [this] { showProgressBarCompleted(); };
    screen.currentSettings = [this] { return createPresetObjectFromSettingWithTitle(QString()); };
    screen.maskHook = [this] { return mask_ ? mask_->exportMaskHook() : ExportPictureHook(); };
    screen.openPendingPhoto = [this](const QString& path) {
        imgPathToImportAfterExportWorkingImg_ = path;
        processNewlyAddedImageAfterOldExport();
    };
    export_ = new ExportController(app_, dialogs_, std::move(screen), this);
}

const Picture& MainScreenViewController::lastExportedImage() const
{
    static const Picture none;
    return export_ ? export_->lastExportedImage() : none;
}

void MainScreenViewController::registerObservers()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kNotificationOpenPhotoFromMenuTapped, [this](const Notification&) {
        btnOpenFileFromMenuTapped();
    });
    center.addObserver(this, kNotificationClosePhotoFromMenuTapped, [this](const Notification&) {
        btncloseFileFromMenuTapped();
    });
    center.addObserver(this, kNotificationSavePhotoFromMenuTapped, [this](const Notification&) {
        btnSaveFileFromMenuTapped();
    });
    center.addObserver(this, kNotificationSetupHeader,
                       [this](const Notification& n) { setupTitleBarViewForWindow(n); });
    center.addObserver(this, kNotificationWindowResized, [this](const Notification&) { windowDidResize(); });
    center.addObserver(this, kNotificationWindowEndResizing,
                       [this](const Notification&) { windowDidEndLiveResize(); });
    center.addObserver(this, kNotificationBurshDrawedRegionUpdated,
                       [this](const Notification&) { brushDrawedRegionUpdate(); });
    center.addObserver(this, kNotificationMouseout, [this](const Notification&) { mousemoveOutFromImageRegion(); });
    center.addObserver(this, kNotificationMouseIn, [this](const Notification&) { mousemoveInsideImageRegion(); });
}

bool MainScreenViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize) {
        layoutSubviews();
    }
    if (watched == v_.vwMainContainer && handleDropEvent(event))
        return true;
    if (watched == v_.txtAddPhoto && event->type() == QEvent::MouseButtonRelease && v_.btnAddPhoto->isEnabled()) {
        // Queued: the open dialog runs its own event loop.
        QMetaObject::invokeMethod(this, [this] { btnAddPhotoTapped(v_.btnAddPhoto); }, Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Initial set-up and empty state

void MainScreenViewController::initialSetupView()
{
    v_.txtAddPhoto->show();
    QAbstractButton* toggle = v_.btnTogglePreview;
    toggle->setToolTip("Preview");
    v_.btnAddPhoto->setToolTip("Open Image");
    v_.btnExport->setToolTip("Save");
    v_.btnShareService->setToolTip("Share");
    v_.btnPreviousStep->setToolTip("Undo");
    v_.btnNextStep->setToolTip("Redo");
    v_.btnResetSteps->setToolTip("Reset");
    v_.btnCloseWindow->setToolTip("Close");
    v_.btnMinimizeWindow->setToolTip("Minimise");
    v_.btnZoomWindow->setToolTip("Full Screen");
    // The colour-filter tooltips come with the panel table.

    isRunningAlgorithm_ = false;
    currentZooomFactor_ = 1;
    layoutSubviews();

    defaultHdrSetting_ = SettingObject();
    defaultHdrSetting_.setApplyHdr(true);
    defaultHdrSetting_.setApplyColorCorrection(true);
    defaultHdrSetting_.setApplyContrastCorrection(false);
    AdjustmentPanel::resetToDefaults(v_.vwSettings);
    flag_color_filter_Mode_ = kColorFilterSaturation;

    auto* shadow = new QGraphicsDropShadowEffect(v_.vwPreviewContainer);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 0, int(0.6 * 255)));
    v_.vwPreviewContainer->setGraphicsEffect(shadow);

    setupLabels();

    // Paint views: full-image mode, painting disabled.
    segmentFullOrMaskTapped(v_.btnFullImg);
    app_.isUiDisabled = true;
}


void MainScreenViewController::setupLabels()
{
    // Colours come from the style sheet (headings white, labels white at 0.7,
    // fields grey 247); here the scroll view goes back to its top.
    v_.scrollViewSetting->verticalScrollBar()->setValue(0);
}

void MainScreenViewController::setupAdjustParamView()
{
    isExportingPhoto_ = false;
    v_.txtFileInfo->setText("No photo open");
    v_.vwPreviewContainer->hide();
    v_.vwSidebarSetting->hide();
    v_.vwSidebarBackdrop->show();
    for (QAbstractButton* b : {v_.btnExport, v_.btnShareService, v_.btnPreviousStep, v_.btnNextStep, v_.btnResetSteps})
        b->setEnabled(false);
}

void MainScreenViewController::layoutSubviews()
{
    if (!view_)
        return;
    const int w = view_->width();
    const int h = view_->height();
    v_.mainBG->setGeometry(0, 0, w, h);
    v_.imageVwBG->setGeometry(0, 0, w, h);

    const QRect sidebar(w - kSidebarWidth, 0, kSidebarWidth, h);
    v_.vwSidebarSetting->setGeometry(sidebar);
    v_.vwSidebarBackdrop->setGeometry(sidebar);
    v_.vwBottom->setGeometry(0, h - kBottomHeight, w - kSidebarWidth, kBottomHeight);
    v_.vwMainContainer->setGeometry(15, 0, w - kSidebarWidth - 30, h - kBottomHeight);

    const int mainW = v_.vwMainContainer->width();
    const int mainH = v_.vwMainContainer->height();
    v_.progressBar->setGeometry(0, 0, mainW, kProgressStripHeight);
    const QSize hint(std::min(460, mainW - 40), std::min(220, mainH - 40));
    v_.txtAddPhoto->setGeometry((mainW - hint.width()) / 2, (mainH - hint.height()) / 2, hint.width(),
                                hint.height());
    setupPreviewContainerFrame();
    if (mask_)
        mask_->adjustPaintEraseview();
    v_.progressBar->raise();
}

void MainScreenViewController::setupPreviewContainerFrame()
{
    const double mainW = v_.vwMainContainer->width();
    const double mainH = v_.vwMainContainer->height();
    const int w = std::min(int(mainW), 1500);
    const int h = std::min(int(mainH), 1200);
    const int x = int((mainW - w) * 0.5);
    const int y = int((mainH - h) * 0.5 + 5);
    v_.vwPreviewContainer->setGeometry(x, y, w, h - 10);
    v_.vwImageContainer->setGeometry(0, 0, w, h - 10);
    v_.vwDenoisedPreview->setGeometry(v_.vwImageContainer->rect());
}

// ---------------------------------------------------------------------------
// Modes

void MainScreenViewController::enhancingProcessStarted()
{
    isRunningAlgorithm_ = true;
    disableActionsInRunningMode();
}

void MainScreenViewController::disableActionsInRunningMode()
{
    setWindowButtonsAct(false);
    for (QAbstractButton* b : {v_.btnAddPhoto, v_.btnExport, v_.btnShareService,
                               static_cast<ImageButton*>(v_.btnTogglePreview)})
        b->setEnabled(false);
    history_.disableButtons();
    showHistoryButtons();
    if (windowMain_)
        windowMain_->setFixedSize(windowMain_->size());
    tonelift::setDescendantsEnabled(v_.vwSettings, false);
}

void MainScreenViewController::enhancingProcessCompletedWithOutputImage(const Picture& image)
{
    if (image)
        imgFilteredOriginal_ = image;
    QMetaObject::invokeMethod(this, &MainScreenViewController::enableActionsInDeafultMode, Qt::QueuedConnection);
    if (!niProgress_.newImageProgressCompleted())
        QMetaObject::invokeMethod(this, &MainScreenViewController::completeNIProgressBar, Qt::QueuedConnection);
}

void MainScreenViewController::enableActionsInDeafultMode()
{
    isRunningAlgorithm_ = false;
    setUpPreviewForEnhancedImage();
}

void MainScreenViewController::enableActionsOnMainThread()
{
    showProgressBarCompleted();
    setWindowButtonsAct(true);
    for (QAbstractButton* b : {v_.btnAddPhoto, v_.btnExport, v_.btnShareService,
                               static_cast<ImageButton*>(v_.btnTogglePreview)})
        b->setEnabled(true);
    if (windowMain_) {
        windowMain_->setMinimumSize(1000, 700);
        windowMain_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    tonelift::setDescendantsEnabled(v_.vwSettings, true);
    history_.refreshButtons();
    showHistoryButtons();
    // The panel's sections are enabled together with the rest of vwSettings.
    // An open that waited for the run goes ahead now.
    if (!pathsWaitingToOpen_.isEmpty())
        QMetaObject::invokeMethod(this, &MainScreenViewController::openNextWaitingPath, Qt::QueuedConnection);
}

void MainScreenViewController::setWindowButtonsAct(bool act)
{
    windowButtonsAct_ = act;
    for (ImageButton* b : v_.windowButtons())
        b->setSendsAction(act);
}

void MainScreenViewController::showHistoryButtons()
{
    panel_->showHistoryButtons();
}

QMainWindow* MainScreenViewController::windowMain() const
{
    return windowMain_;
}

bool MainScreenViewController::isWindowResizable() const
{
    return !windowMain_ || windowMain_->minimumSize() != windowMain_->maximumSize();
}

// ---------------------------------------------------------------------------
// Processing progress strip

void MainScreenViewController::showProgressStrip(double estimateSeconds)
{
    progress_.start(estimateSeconds);
    v_.progressBar->setMaximum(stripValue(estimateSeconds));
    v_.progressBar->setValue(0);
    v_.progressBar->show();
    v_.progressBar->raise();
    progressTimer_->stop();
    progressTimer_->start(progress_.tickIntervalMs());
}

void MainScreenViewController::updateProgress()
{
    const bool done = progress_.tick(isRunningAlgorithm_);
    v_.progressBar->setValue(stripValue(progress_.counter()));
    if (done) {
        progressTimer_->stop();
        v_.progressBar->hide();
    }
}

void MainScreenViewController::showProgressBarCompleted()
{
    progress_.complete();
    v_.progressBar->setValue(v_.progressBar->maximum());
}

// ---------------------------------------------------------------------------
// New-image progress sheet

void MainScreenViewController::showNewImageProgressBar()
{
    const bool startTimer = niProgress_.show();
    if (QWidget* top = windowMain_ ? static_cast<QWidget*>(windowMain_) : view_->window()) {
        // A sheet: centred under the title bar of the main window.
        const QRect frame = top->geometry();
        v_.winNewImageProgress->move(frame.x() + (frame.width() - v_.winNewImageProgress->width()) / 2,
                                     frame.y() + TitleBarView::kHeight);
    }
    v_.winNewImageProgress->open();
    if (!startTimer)
        return;
    v_.nwImgProgressBar->setValue(0);
    grTimer_->start();
}

void MainScreenViewController::updateNIProgress()
{
    const bool close = niProgress_.tick();
    v_.nwImgProgressBar->setValue(int(std::min(niProgress_.value(), NewImageProgress::kFull)));
    if (close) {
        grTimer_->stop();
        endSheet(v_.winNewImageProgress);
        v_.nwImgProgressBar->setValue(0);
    }
}

void MainScreenViewController::completeNIProgressBar()
{
    niProgress_.complete();
}

void MainScreenViewController::endSheet(QDialog* sheet)
{
    sheet->done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Adjustment panel and settings history

void MainScreenViewController::setupViewForCustomEnhance(bool resetToDefaults)
{
    panel_->setupViewForCustomEnhance(resetToDefaults);
}

void MainScreenViewController::setAllTextsForSliders()
{
    panel_->setAllTextsForSliders();
}

void MainScreenViewController::setupSettingsSlidersUIForRadioActions()
{
    panel_->setupSettingsSlidersUIForRadioActions();
}

void MainScreenViewController::handleSliderCustomEnhance(PanelSlider* slider)
{
    panel_->handleSliderCustomEnhance(slider);
}

void MainScreenViewController::sliderHDRAmountValueChanged(PanelSlider* slider)
{
    panel_->sliderHDRAmountValueChanged(slider);
}

void MainScreenViewController::checkColorEnhanceTapped(QAbstractButton* sender)
{
    panel_->checkColorEnhanceTapped(sender);
}

void MainScreenViewController::checkContrastEnhanceTapped(QAbstractButton* sender)
{
    panel_->checkContrastEnhanceTapped(sender);
}

void MainScreenViewController::btnColorFilterModeTapped(QAbstractButton* sender)
{
    panel_->btnColorFilterModeTapped(sender);
}

void MainScreenViewController::btnRadioCustomEnhanceTypeTapped(QAbstractButton* sender)
{
    panel_->btnRadioCustomEnhanceTypeTapped(sender);
}

void MainScreenViewController::btnResetCustomEnhanceTapped(QAbstractButton* sender)
{
    panel_->btnResetCustomEnhanceTapped(sender);
}

void MainScreenViewController::resetCustomEnhanceAccordingToPreset(const SettingObject& preset, int section)
{
    panel_->resetCustomEnhanceAccordingToPreset(preset, section);
}

void MainScreenViewController::textFieldInSettingViewUpdated(QLineEdit* field)
{
    panel_->textFieldInSettingViewUpdated(field);
}

SettingObject MainScreenViewController::createPresetObjectFromSettingWithTitle(const QString& title) const
{
    return panel_->createPresetObjectFromSettingWithTitle(title);
}

void MainScreenViewController::changeSettingAccordingToPreset(const SettingObject& record)
{
    panel_->changeSettingAccordingToPreset(record);
}

void MainScreenViewController::addActionToBeMonitored()
{
    panel_->addActionToBeMonitored();
}

void MainScreenViewController::btnPrevStepTapped(QAbstractButton*)
{
    panel_->btnPrevStepTapped();
}

void MainScreenViewController::btnNextStepTapped(QAbstractButton*)
{
    panel_->btnNextStepTapped();
}

void MainScreenViewController::btnResetStepsTapped(QAbstractButton*)
{
    panel_->btnResetStepsTapped();
}

void MainScreenViewController::undoFromMenu()
{
    if (!isRunningAlgorithm_ && v_.btnPreviousStep && v_.btnPreviousStep->isEnabled())
        btnPrevStepTapped(v_.btnPreviousStep);
}

void MainScreenViewController::redoFromMenu()
{
    if (!isRunningAlgorithm_ && v_.btnNextStep && v_.btnNextStep->isEnabled())
        btnNextStepTapped(v_.btnNextStep);
}

// ---------------------------------------------------------------------------
// Window

void MainScreenViewController::setupTitleBarViewForWindow(const Notification& notification)
{
    auto* window = qobject_cast<QMainWindow*>(notification.userInfo.value(kWindowObjectKey).value<QObject*>());
    if (!window)
        return;
    windowMain_ = window;
    // The window's menu bar moves into the title bar, next to the window buttons.
    if (auto* menu = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        v_.vwMenuSlot->layout()->addWidget(menu);
        v_.vwMenuSlot->layout()->setAlignment(menu, Qt::AlignVCenter);
        menu->show();
    }
    vwTopContainer_->setParent(window);
    window->setMenuWidget(vwTopContainer_);
    vwTopContainer_->show();
    for (ImageButton* b : v_.windowButtons())
        b->setEnabled(true);
    hideWindowBtnsAfterDelay();
    // The title bar now sits in the window: Tab runs over it, then the screen.
    ControlFactory::setTabOrder(v_);
}
void MainScreenViewController::hideWindowBtnsAfterDelay()
{
    // A frameless window has no standard buttons to hide.
}

void MainScreenViewController::btnMinimizeWindowTapped(QAbstractButton*)
{
    if (windowMain_)
        windowMain_->showMinimized();
}

void MainScreenViewController::btnZoomWindowTapped(QAbstractButton*)
{
    if (!windowMain_ || isRunningAlgorithm_)
        return;
    WindowZoom::of(windowMain_)->toggleFullScreen();
}

void MainScreenViewController::btnCloseWindowTapped(QAbstractButton*)
{
    if (!lastExportedImage() && !app_.arraySelectedImagesToProcess.isEmpty()) {
        const QString name = QFileInfo(app_.selectedImageFile).fileName();
        v_.lblSaveChangeHeader->setText(QString::fromLatin1(kSaveChangesFormat).arg(name));
        v_.windowSaveChanges->adjustSize();
        v_.windowSaveChanges->open();
        return;
    }
    if (windowMain_)
        windowMain_->close();
}



// ---------------------------------------------------------------------------
// Menu and toolbar

void MainScreenViewController::btnOpenFileFromMenuTapped()
{
    btnAddPhotoTapped(v_.btnAddPhoto);
}

void MainScreenViewController::btncloseFileFromMenuTapped()
{
    btnCloseWindowTapped(v_.btnCloseWindow);
}

void MainScreenViewController::btnSaveFileFromMenuTapped()
{
    btnExportHDRImageTapped(v_.btnExport);
}


void MainScreenViewController::btnExportHDRImageTapped(QAbstractButton* sender)
{
    emit saveRequested();
    if (export_)
        export_->btnExportHDRImageTapped(sender);
}

void MainScreenViewController::btnSocialShareImageTapped(QAbstractButton*)
{
    if (export_)
        export_->btnSocialShareImageTapped();
}


// ---------------------------------------------------------------------------
// Compare, mask and paint

void MainScreenViewController::mouseEnteredOnButton()
{
    v_.vwDenoisedPreview->hide();
    v_.touchDrawvw->hide();
}

void MainScreenViewController::mouseExitedFromButton()
{
    if (imgFilteredOriginal_)
        v_.vwDenoisedPreview->show();
    if (mask_->isMasking())
        v_.touchDrawvw->show();
}

int MainScreenViewController::toolType() const
{
    return mask_ ? mask_->toolType() : kToolFullImage;
}

void MainScreenViewController::changeSegmentUiForButton(QAbstractButton* b, bool selected, bool rounded)
{
    mask_->changeSegmentUiForButton(b, selected, rounded);
}

void MainScreenViewController::segmentFullOrMaskTapped(QAbstractButton* sender)
{
    mask_->segmentFullOrMaskTapped(sender);
    if (sender == v_.btnFullImg || sender == v_.btnDrawMask)
        setBrushControlsEnabled(sender == v_.btnDrawMask);
}

void MainScreenViewController::segmentPaintEraseTapped(QAbstractButton* sender)
{
    mask_->segmentPaintEraseTapped(sender);
}

void MainScreenViewController::setBrushControlsEnabled(bool enabled)
{
    // The brush only matters in mask mode.
    v_.btnPaint->setEnabled(enabled);
    v_.btnEraser->setEnabled(enabled);
    for (const MainScreenView::BrushControl& c : v_.brushControls()) {
        c.label->setEnabled(enabled);
        c.slider->setEnabled(enabled);
        c.field->setEnabled(enabled);
    }
}

void MainScreenViewController::brushDrawedRegionUpdate()
{
    mask_->brushDrawedRegionUpdate();
}

void MainScreenViewController::mousemoveOutFromImageRegion()
{
    mask_->mousemoveOutFromImageRegion();
}

void MainScreenViewController::mousemoveInsideImageRegion()
{
    mask_->mousemoveInsideImageRegion();
}

void MainScreenViewController::blendBrushMaskImageWithOutput()
{
    mask_->blendBrushMaskImageWithOutput();
}
