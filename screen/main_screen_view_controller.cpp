/*
 * Builds the main screen on the first call to view() and coordinates the controllers made there,
 * which share the view struct `v_` and the preview session. A photo reaches the screen along one
 * path: openThroughGate queues it or asks about unsaved changes, startOpening validates it and
 * shows the sheet, loadPhoto reads it into the session, and a queued renderNewPreviewInput starts
 * the first run. The session's runStarted locks the screen. runFinished goes through
 * showRunOutcome and the mask controller to finishRun, which queues enterDefaultMode; that unlocks
 * the screen, ends the open and takes the next waiting path. The flags isRunning_, isLoadingPhoto_
 * and openUnderWay_ gate every command, and all controllers except the panel exist only after
 * view() has run.
 */
#include "screen/main_screen_view_controller.h"

#include "controls/custom_button.h"
#include "controls/image_button.h"
#include "document/open_rules.h"
#include "document/photo_file.h"
#include "platform/dialogs.h"
#include "screen/batch_export_controller.h"
#include "screen/control_factory.h"
#include "screen/export_controller.h"
#include "screen/live_preview.h"
#include "screen/look_closely.h"
#include "screen/looks_panel.h"
#include "screen/mask_controller.h"
#include "screen/panel_controller.h"
#include "screen/photo_sources.h"
#include "screen/preview_presenter.h"
#include "screen/progress_indicators.h"
#include "screen/window_controls.h"
#include "window/title_bar_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

// 0.3 s between a validated choice and loading, so the new-image sheet is up first.
constexpr int kLoadDelayMs = 300;

MainScreenViewController::MainScreenViewController(Dialogs& dialogs, QObject* parent)
    : QObject(parent), dialogs_(dialogs)
{
    // Made while `v_` still holds only null pointers; `v_` is filled in view(), where wire()
    // connects the panel to its widgets.
    panel_ = new PanelController(v_, session_, this);
}

MainScreenViewController::~MainScreenViewController()
{
    // A run still under way ends without telling anyone, and the photo goes.
    session_.disconnect(this);
    session_.close();
    // The compare button sits in the title bar, which the window may have
    // taken and deleted already; otherwise the title bar goes with the screen.
    if (QPointer<TitleBarView> bar = windowControls_ ? windowControls_->titleBar() : nullptr) {
        // The button's delegate is the presenter this controller owns; it is unhooked before the
        // bar and its button go.
        v_.btnTogglePreview->setDelegate(nullptr);
        // Once the bar has been installed in the window, deleting the root no longer takes it
        // along, so it is deleted here; the QPointer test above skips a bar that is already gone.
        if (bar->parent() != view_)
            delete bar.data();
    }
    // view_ is a QPointer, so a root destroyed elsewhere leaves null here and nothing is deleted
    // twice.
    delete view_.data();
}

QWidget* MainScreenViewController::view()
{
    // Built only once; later calls return the same root, or null if it has since been destroyed.
    if (viewLoaded_)
        return view_;
    viewLoaded_ = true;
    // No delegate yet: the presenter that hears the compare button's hovering is made below and
    // set at once.
    v_ = ControlFactory::buildMainScreenView(nullptr);
    view_ = v_.root;
    // Root resizes reach eventFilter, which lays the views out again.
    view_->installEventFilter(this);
    windowControls_ = new WindowControls(v_, this);
    panel_->wire();
    mask_ = new MaskController(v_, this);
    export_ = new ExportController(session_, dialogs_, this);
    batch_ = new BatchExportController(*this, this);
    progress_ = new ProgressIndicators(v_, this);
    preview_ = std::make_unique<PreviewPresenter>(v_);
    v_.btnTogglePreview->setDelegate(preview_.get());
    // The controllers are made in dependency order: live_ takes the panel, mask and presenter, and
    // wireSignals needs every one of them.
    live_ = new LivePreview(*this, session_, *panel_, *mask_, *preview_, this);
    closely_ = new LookClosely(*this, v_);
    looks_ = new LooksPanel(*panel_, dialogs_, [this] {
        // Asked at each use, so it reads the current flags: a look applies only to an open photo
        // with no run or load under way.
        return session_.isOpen() && !isRunning_ && !isLoadingPhoto_ && !session_.isRunning();
    }, LooksStore::defaultFolder(), view_);
    // Stays hidden until installInWindow docks it.
    looks_->hide();
    sources_ = new PhotoSources(v_.vwMainContainer, v_.txtAddPhoto, v_.btnAddPhoto, this);
    v_.txtFileInfo->installEventFilter(this);
    wireSignals();
    showEmptyScreen();
    return view_;
}

void MainScreenViewController::wireSignals()
{
    // In running mode the window buttons send nothing (see enterRunningMode);
    // the menu's commands still reach the handlers.
    connect(v_.btnCloseWindow, &QAbstractButton::clicked, this, &MainScreenViewController::closeWindow);
    connect(v_.btnAddPhoto, &QAbstractButton::clicked, this, &MainScreenViewController::openPhoto);
    connect(v_.btnExport, &QAbstractButton::clicked, this, &MainScreenViewController::save);
    connect(v_.btnShareService, &QAbstractButton::clicked, this, &MainScreenViewController::share);
    // Dropped files take the same route as files chosen in openPhoto.
    connect(sources_, &PhotoSources::photosDropped, batch_, &BatchExportController::photosChosen);
    // Queued: the open dialog runs its own event loop.
    connect(sources_, &PhotoSources::hintClicked, this, &MainScreenViewController::openPhoto, Qt::QueuedConnection);

    // Each panel change asks for a run; render ignores the request while one is under way.
    connect(panel_, &PanelController::renderRequested, this, &MainScreenViewController::render);
    connect(live_, &LivePreview::frameShown, this, &MainScreenViewController::liveFrameShown);
    // Every run, blended or not, ends in finishRun through this signal.
    connect(mask_, &MaskController::pictureReady, this, &MainScreenViewController::finishRun);
    connect(mask_, &MaskController::maskChanged, export_, &ExportController::clearLastExportedImage);
    // The looks panel: thumbnails once a new photo's first result is on screen,
    // and the applied look's mark after every change of the panel.
    connect(this, &MainScreenViewController::photoOpenEnded, looks_,
            [this] { looks_->showPhoto(session_.photo(), session_.previewInput()); });
    connect(panel_, &PanelController::renderRequested, looks_, &LooksPanel::refreshMarks);
    // Strokes and a cleared mask are history steps among the panel's.
    connect(mask_, &MaskController::maskEdited, panel_, &PanelController::recordMaskStep);
    connect(panel_, &PanelController::maskStepped, mask_, &MaskController::showStrokes);
    connect(panel_, &PanelController::historyCleared, mask_, &MaskController::forgetStrokes);
    // The lambda reads isRunning_ at each tick, not when the connection is made.
    connect(progress_, &ProgressIndicators::stripTimerTicked, this, [this] { progress_->tickStrip(isRunning_); });

    // A preview run locks the screen, shows the strip with the session's estimate and drops the
    // last exported image, since the result is about to change.
    connect(&session_, &PreviewSession::runStarted, this, [this](double estimate) {
        enterRunningMode();
        progress_->showStrip(estimate);
        export_->clearLastExportedImage();
        v_.lblNewImgProgressbar->setText(tr("Processing..."));
    });
    connect(&session_, &PreviewSession::runFinished, this, &MainScreenViewController::showRunOutcome);

    // A full-size export locks the screen as a preview run does, and unlocks it when it ends.
    connect(export_, &ExportController::fullSizeRunStarted, this, &MainScreenViewController::enterRunningMode);
    connect(export_, &ExportController::fullSizeRunDescribed, progress_, &ProgressIndicators::showFullSizeRun);
    connect(export_, &ExportController::fullSizeRunEnded, this, [this] {
        preview_->refitFileInfo();
        v_.fitPreviewContainer();
        enterDefaultMode();
    });
    connect(export_, &ExportController::imageSaved, progress_, &ProgressIndicators::completeStrip);
    connect(export_, &ExportController::openAfterSave, this, &MainScreenViewController::openAfterSave);
    connect(export_, &ExportController::closePhotoAfterSave, this, &MainScreenViewController::closePhotoNow);
    connect(export_, &ExportController::quitAfterSave, this, [this] {
        // Null when installInWindow never ran; then nothing is closed.
        if (QMainWindow* window = windowControls_->window())
            window->close();
    });
}

bool MainScreenViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The information bar fits the file's name to its width.
    if (watched == v_.txtFileInfo && event->type() == QEvent::Resize)
        preview_->refitFileInfo();
    // The paint views are laid out after the other views, so they follow the positions just set.
    if (watched == view_ && event->type() == QEvent::Resize) {
        v_.layout();
        mask_->layOutPaintViews();
    }
    // The base result is returned, so no event is swallowed here.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The empty screen and the modes

void MainScreenViewController::showEmptyScreen()
{
    // Cleared first, so the state below is set up as for a screen at rest.
    isRunning_ = false;
    v_.layout();
    mask_->layOutPaintViews();
    panel_->resetForEmptyScreen();
    // Paint views: full-image mode, painting disabled.
    mask_->chooseFullOrMask(v_.btnFullImg);
    preview_->forgetFileInfo();
    v_.showEmptyState();
}

void MainScreenViewController::enterRunningMode()
{
    // Set before the controls are locked, so any handler called meanwhile already sees a run.
    isRunning_ = true;
    setActionsEnabled(false);
    // The history buttons stay visible but act only once the run ends.
    panel_->history().disableButtons();
    panel_->showHistoryButtons();
}

void MainScreenViewController::setActionsEnabled(bool enabled)
{
    windowControls_->setLocked(!enabled);
    // The cast gives the initializer list a single element type.
    for (QAbstractButton* b : {v_.btnAddPhoto, v_.btnExport, v_.btnShareService,
                               static_cast<ImageButton*>(v_.btnTogglePreview)})
        b->setEnabled(enabled);
    panel_->setRunning(!enabled);
}

void MainScreenViewController::finishRun(const Picture& picture)
{
    // A null picture, from a failed or refused run, keeps the previous result on screen.
    if (picture)
        shownResult_ = picture;
    // Queued, so the screen unlocks after the current signal's handlers have returned.
    QMetaObject::invokeMethod(this, &MainScreenViewController::enterDefaultMode, Qt::QueuedConnection);
    // Completes the new-image sheet only if it is still open.
    if (!progress_->sheet().newImageProgressCompleted())
        QMetaObject::invokeMethod(progress_, &ProgressIndicators::completeSheet, Qt::QueuedConnection);
}

void MainScreenViewController::enterDefaultMode()
{
    isRunning_ = false;
    // The result is shown only when the session has an input to show it against.
    if (shownResult_ && session_.previewInput()) {
        preview_->showResult(shownResult_, session_.previewInput());
        mask_->raisePaintViews();
    }
    progress_->completeStrip();
    setActionsEnabled(true);
    panel_->history().refreshButtons();
    panel_->showHistoryButtons();
    emit defaultModeEntered();
    // An open ends here only once loading has finished, that is after the new photo's first run.
    if (openUnderWay_ && !isLoadingPhoto_)
        endOpen();
    // An open that waited for the run goes ahead now.
    if (session_.hasWaitingOpens())
        QMetaObject::invokeMethod(this, &MainScreenViewController::openNextWaitingPath, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Window

void MainScreenViewController::installInWindow(QMainWindow* window)
{
    // view() builds the screen if nothing has asked for it yet, so the window can be set up first.
    if (window && view()) {
        windowControls_->install(window);
        // Hidden until the shell shows it (View > Looks, remembered between runs).
        window->addDockWidget(Qt::RightDockWidgetArea, looks_);
        looks_->hide();
    }
}

ExportController::Request MainScreenViewController::exportRequest() const
{
    return {panel_->currentSettings(), mask_->exportMaskHook(), mask_->maskKey()};
}

bool MainScreenViewController::mayCloseNow(ExportController::AfterSave then)
{
    // True means the close may go ahead now; the lambda runs only when Save is chosen, and the
    // save-then-close starts only if no run is under way.
    return export_->mayLeavePhoto([this, then] {
        emit saveRequested();
        if (!isRunning_)
            export_->saveThenClose(then, exportRequest());
    });
}

void MainScreenViewController::closeWindow()
{
    if (!mayCloseNow(ExportController::AfterSave::Quit))
        return;
    if (QMainWindow* window = windowControls_->window())
        window->close();
}

void MainScreenViewController::closePhoto()
{
    // Ignored with no photo open, or while a run or a load holds the screen.
    if (!session_.isOpen() || isRunning_ || isLoadingPhoto_)
        return;
    if (mayCloseNow(ExportController::AfterSave::ClosePhoto))
        closePhotoNow();
}

void MainScreenViewController::closePhotoNow()
{
    // A second close, such as one arriving after a save, finds nothing open and does nothing.
    if (!session_.isOpen())
        return;
    // The session goes first; then the panel, the exported image and the shown result are reset
    // before the empty screen appears.
    session_.close();
    panel_->resetForNewPhoto();
    export_->clearLastExportedImage();
    shownResult_ = Picture();
    showEmptyScreen();
}

void MainScreenViewController::windowDidResize()
{
    // During a run the screen keeps its geometry until the run ends.
    if (isRunning_)
        return;
    v_.fitPreviewContainer();
    // The result on screen follows the new size at once, scaled; the exact
    // render comes when the resize ends.
    if (session_.isOpen() && !isLoadingPhoto_)
        preview_->fitPhoto(*session_.photo(), shownResult_);
}

void MainScreenViewController::windowDidEndLiveResize()
{
    if (!session_.isOpen() || isRunning_ || isLoadingPhoto_)
        return;
    v_.fitPreviewContainer();
    preview_->fitPhoto(*session_.photo(), shownResult_);
    // Queued, so a fresh input at the new size is rendered after the resize handling has returned.
    QMetaObject::invokeMethod(this, &MainScreenViewController::renderNewPreviewInput, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Commands

void MainScreenViewController::save()
{
    emit saveRequested();
    // While a run is under way the export button is unchecked and nothing is saved.
    if (isRunning_) {
        v_.btnExport->setChecked(false);
        return;
    }
    export_->save(exportRequest(), v_.btnExport);
}

void MainScreenViewController::share()
{
    if (!isRunning_)
        export_->share(exportRequest());
}

// ---------------------------------------------------------------------------
// Opening and rendering

void MainScreenViewController::openPhoto()
{
    // Emitted even when a run or a load keeps the panel from opening.
    emit openPanelRequested();
    if (isRunning_ || isLoadingPhoto_)
        return;
    const QStringList paths = dialogs_.openPanelForPhotos(tr("Open Image"), openPanelNameFilters());
    // Unchecked whether or not a file was chosen.
    v_.btnAddPhoto->setChecked(false);
    if (paths.isEmpty())
        return;
    // One path in the trash rejects the whole choice.
    if (std::any_of(paths.begin(), paths.end(), [](const QString& path) { return isPathInTrash(path); })) {
        const OpenAlert alert = trashAlert();
        dialogs_.showAlertWithTitle(alert.title, alert.message);
        return;
    }
    batch_->photosChosen(paths);
}

void MainScreenViewController::openThroughGate(const QString& path)
{
    // A run or a load under way owns the screen's pictures: the request waits
    // for it to end instead of mixing two photos.
    if (isRunning_ || isLoadingPhoto_ || session_.hasWaitingOpens()) {
        session_.addWaitingOpen(path);
        return;
    }
    // With Save chosen, the photo opens once the file is written (openAfterSave).
    if (export_->mayLeavePhoto([this, path] {
            emit saveRequested();
            export_->saveThenOpen(path, exportRequest());
        }))
        startOpening(path);
}

void MainScreenViewController::openNextWaitingPath()
{
    if (!session_.hasWaitingOpens() || isRunning_ || isLoadingPhoto_)
        return;
    // With A, B and C waiting, A goes to the gate and B and C are put back; if A started loading
    // they wait for enterDefaultMode, otherwise the queued call below takes B.
    QStringList paths = session_.takeWaitingOpens();
    openThroughGate(paths.takeFirst());
    // Whatever is still waiting goes after this one, in the order it came.
    for (const QString& path : paths)
        session_.addWaitingOpen(path);
    if (!isRunning_ && !isLoadingPhoto_ && session_.hasWaitingOpens())
        QMetaObject::invokeMethod(this, &MainScreenViewController::openNextWaitingPath, Qt::QueuedConnection);
}

void MainScreenViewController::openAfterSave(const QString& path)
{
    // The saved photo's screen is cleared before the chosen path opens.
    showEmptyScreen();
    startOpening(path);
}

void MainScreenViewController::startOpening(const QString& path)
{
    const OpenValidation validation = validateFileToOpen(path);
    // A rejected file is reported, the open ends, and the next waiting path is tried.
    if (!validation.canOpen) {
        dialogs_.showAlertWithTitle(validation.alert.title, validation.alert.message);
        endOpen();
        openNextWaitingPath();
        return;
    }
    // The empty screen disabled painting; a new photo enables it again.
    mask_->setPaintingDisabled(false);
    isLoadingPhoto_ = true;
    openUnderWay_ = true;
    // The sheet belongs to the installed main window, else to the root's own window, and loadPhoto
    // runs kLoadDelayMs after it appears.
    progress_->showOpening(windowControls_->window() ? static_cast<QWidget*>(windowControls_->window())
                                                   : view_->window(),
                           QFileInfo(path).fileName(), kLoadDelayMs, [this, path] { loadPhoto(path); });
    // The panel scrolls back to its top for the new photo.
    v_.scrollViewSetting->verticalScrollBar()->setValue(0);
}

void MainScreenViewController::loadPhoto(const QString& path)
{
    // The file is read once here: picture, metadata and record together.
    QString reason;
    if (!session_.open(path, &reason)) {
        // Changed between validation and loading: the open photo stays.
        isLoadingPhoto_ = false;
        progress_->completeSheet();
        // A photo still open stays on screen; with none, the empty state returns.
        if (session_.isOpen())
            preview_->refitFileInfo();
        else
            v_.showEmptyState();
        dialogs_.showAlertWithTitle(tr("Can't open image file"),
                                    tr(" The file \"%1\" cannot be opened: %2.")
                                        .arg(QFileInfo(path).fileName(), reason.isEmpty() ? tr("unknown reason") : reason));
        endOpen();
        openNextWaitingPath();
        return;
    }
    // The panel is reset before the first history step is recorded, so that step holds the fresh
    // settings.
    v_.showOpenedState();
    shownResult_ = Picture();
    export_->clearLastExportedImage();
    panel_->resetForNewPhoto();
    v_.fitPreviewContainer();
    preview_->fitPhoto(*session_.photo());
    // Queued, so the preview input is taken once the container's new geometry is in place.
    QMetaObject::invokeMethod(this, &MainScreenViewController::renderNewPreviewInput, Qt::QueuedConnection);
    panel_->recordHistoryStep();
}

void MainScreenViewController::renderNewPreviewInput()
{
    const Picture input = session_.isOpen() ? preview_->previewInput(*session_.photo()) : Picture();
    // Loading ends here whether or not a run follows.
    isLoadingPhoto_ = false;
    // A running screen or a missing input ends the open without a first result.
    if (isRunning_ || input.isNull()) {
        endOpen();
        openNextWaitingPath();
        return;
    }
    shownResult_ = Picture();
    session_.setPreviewInput(input);
    v_.vwPreviewContainer->show();
    // The drawing layer matches the photo's place on screen.
    v_.touchDrawvw->setGeometry(v_.imgPreviewPhoto->geometry());
    preview_->showFileInfo(session_.photo()->file());
    render();
}

void MainScreenViewController::render()
{
    // Ignored while this screen or the session is running.
    if (isRunning_ || session_.isRunning())
        return;
    // The panel as it stands now; later changes wait for the next run.
    const bool started = session_.render(panel_->currentSettings());
    // If the session refuses to start while the screen is locked, finishRun with a null picture
    // unlocks it and keeps the old result.
    if (!started && isRunning_)
        finishRun(Picture());
}

void MainScreenViewController::showRunOutcome(bool ok)
{
    panel_->refreshPanel(false);
    // In mask mode the result is blended with the engine's input first; the
    // mask controller hands it on to finishRun.
    if (ok)
        mask_->showOutput(session_.adjustedResult(), session_.lastRunInput());
    else
        finishRun(Picture());
    if (!ok) {
        dialogs_.showAlertWithTitle(tr("Can't enhance image"),
                                    tr("The picture could not be enhanced: %1.").arg(session_.lastError()));
    }
    // The damage warning is taken once, so it is shown a single time, after any failure alert.
    const QString warning = session_.takeDamageWarning();
    if (!warning.isEmpty())
        dialogs_.showAlertWithTitle(tr("The photo is damaged"), warning);
}

void MainScreenViewController::endOpen()
{
    // Cleared before the signal, so listeners already see the open as over.
    openUnderWay_ = false;
    emit photoOpenEnded();
}
