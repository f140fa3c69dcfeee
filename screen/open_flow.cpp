// Opening a photo: the four ways in, the open gate, validation, loading and
// the preview-size engine input. The rules themselves live in
// document/open_rules; this file only sequences them on the screen.
#include "screen/main_screen_view_controller.h"

#include "screen/export_controller.h"

#include "adjust/panel/adjustment_panel.h"
#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/open_rules.h"
#include "document/picture_damage.h"
#include "document/picture_loader.h"
#include "flow/temporary_folder.h"
#include "platform/dialogs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <future>

namespace {

// 0.3 s between a validated choice and loading, so the new-image sheet is up first.
constexpr int kLoadDelayMs = 300;

QStringList openPanelNameFilters()
{
    QStringList patterns;
    for (const QString& suffix : openedPictureExtensions()) {
        // Each extension appears in lower and upper case, for example "*.jpg *.JPG", all under one
        // Images filter.
        patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    }
    return {QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

// The engine input is scratch: written fast (light compression), read once.
bool writeScratchPng(const QImage& image, const QString& path)
{
    // Written to a .part file and then renamed over the target, so a failed write never leaves
    // half a PNG at path; the old file is removed first because QFile::rename does not overwrite.
    const QString partial = path + QStringLiteral(".part");
    QImageWriter writer(partial, "png");
    writer.setCompression(1);
    if (!writer.write(image)) {
        QFile::remove(partial);
        return false;
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace

void MainScreenViewController::btnAddPhotoTapped(QAbstractButton* sender)
{
    // The signal goes out even when a run or a load keeps the dialog from opening.
    emit openPanelRequested();
    if (isRunningAlgorithm_ || isLoadingPhoto_)
        return;
    const QString path = dialogs_.openPanel(QStringLiteral("Open Image"), openPanelNameFilters());
    // The toggle button is unchecked after the dialog, whatever the choice.
    if (sender)
        sender->setChecked(false);
    if (path.isEmpty())
        return;
    if (isPathInTrash(path)) {
        const OpenAlert alert = trashAlert();
        dialogs_.showAlertWithTitle(alert.title, alert.message);
        return;
    }
    openPathThroughGate(path);
}

void MainScreenViewController::photoDraggedWithPath(const QString& path)
{
    openPathThroughGate(path);
}

void MainScreenViewController::openPhotoFromCommandLine(const QString& path)
{
    commandLinePath_ = path;
    openPathThroughGate(path);
}

void MainScreenViewController::openPathThroughGate(const QString& path)
{
    // A run or a load under way owns the screen's pictures: the request waits
    // for it to end instead of mixing two photos.
    if (isRunningAlgorithm_ || isLoadingPhoto_ || !pathsWaitingToOpen_.isEmpty()) {
        // A non-empty queue also holds new paths back, so paths open in the order they arrived.
        pathsWaitingToOpen_.append(path);
        return;
    }
    // Opens at once when the gate allows, given whether an exported result exists and whether a
    // photo is open; otherwise the user is asked about saving first.
    if (openGateDecision(bool(lastExportedImage()), !app_.selectedImageFile.isEmpty()) == OpenGateDecision::OpenNow) {
        updateSelectedImageToBeFilteredWithPath(path);
        return;
    }
    // Kept in a member because a Save finishes later, through
    // processNewlyAddedImageAfterOldExport.
    imgPathToImportAfterExportWorkingImg_ = path;
    isExportingWithAddingNewImage_ = true;
    switch (dialogs_.saveChangesSheet(saveChangesText(QFileInfo(app_.selectedImageFile).fileName()))) {
    case SaveChangesAnswer::Save:
        // The save completes through processNewlyAddedImageAfterOldExport.
        if (export_)
            export_->saveThenOpen(path);
        break;
    case SaveChangesAnswer::DontSave:
        isExportingWithAddingNewImage_ = false;
        updateSelectedImageToBeFilteredWithPath(imgPathToImportAfterExportWorkingImg_);
        break;
    case SaveChangesAnswer::Cancel:
        isExportingWithAddingNewImage_ = false;
        // Cancel drops only this path; the waiting paths stay queued.
        imgPathToImportAfterExportWorkingImg_.clear();
        break;
    }
}

void MainScreenViewController::openNextWaitingPath()
{
    if (pathsWaitingToOpen_.isEmpty() || isRunningAlgorithm_ || isLoadingPhoto_)
        return;
    const QString path = pathsWaitingToOpen_.takeFirst();
    // The rest is set aside so the call below sees an empty queue and does not put this path back
    // behind them.
    const QStringList rest = pathsWaitingToOpen_;
    pathsWaitingToOpen_.clear();
    openPathThroughGate(path);
    // Whatever is still waiting goes after this one, in the order it came.
    pathsWaitingToOpen_.append(rest);
    // When nothing started a load, for example after a cancelled save sheet, the next path is
    // tried from the event loop rather than by recursion.
    if (!isRunningAlgorithm_ && !isLoadingPhoto_ && !pathsWaitingToOpen_.isEmpty())
        QMetaObject::invokeMethod(this, &MainScreenViewController::openNextWaitingPath, Qt::QueuedConnection);
}

void MainScreenViewController::processNewlyAddedImageAfterOldExport()
{
    // Copied before the member is cleared, since the setup calls below run first.
    const QString path = imgPathToImportAfterExportWorkingImg_;
    isExportingWithAddingNewImage_ = false;
    imgPathToImportAfterExportWorkingImg_.clear();
    initialSetupView();
    setupAdjustParamView();
    if (!path.isEmpty())
        updateSelectedImageToBeFilteredWithPath(path);
}

void MainScreenViewController::updateSelectedImageToBeFilteredWithPath(const QString& path)
{
    const OpenValidation validation = validateFileToOpen(path);
    if (!validation.canOpen) {
        dialogs_.showAlertWithTitle(validation.alert.title, validation.alert.message);
        // A rejected file does not stall the queue: the next waiting path is tried.
        openNextWaitingPath();
        return;
    }
    app_.isUiDisabled = false;
    isLoadingPhoto_ = true;
    showNewImageProgressBar();
    v_.scrollViewSetting->verticalScrollBar()->setValue(0);
    // The load runs later, after the new-image sheet has appeared.
    QTimer::singleShot(kLoadDelayMs, this, [this, path] { processNewAddedImageFromPath(path); });
}

void MainScreenViewController::processNewAddedImageFromPath(const QString& path)
{
    v_.txtAddPhoto->hide();
    v_.lblNewImgProgressbar->setText(QStringLiteral("Processing..."));

    // The file is read once here: picture, metadata and record together.
    QString reason;
    std::optional<OpenedPhoto> photo = OpenedPhoto::openToShow(path, &reason);
    if (!photo) {
        // Changed between validation and loading: the open photo stays.
        isLoadingPhoto_ = false;
        completeNIProgressBar();
        if (app_.selectedImageFile.isEmpty())
            v_.txtAddPhoto->show();
        dialogs_.showAlertWithTitle(QStringLiteral("Can't open image file"),
                                    QStringLiteral(" Selected file is either damaged or not supported by application."));
        openNextWaitingPath();
        return;
    }

    // From here the old photo is dropped, and the history buttons stay disabled until the new
    // photo has history.
    app_.selectedImageFile.clear();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(v_.btnPreviousStep),
                               static_cast<QAbstractButton*>(v_.btnNextStep),
                               static_cast<QAbstractButton*>(v_.btnResetSteps)})
        b->setEnabled(false);
    v_.vwSidebarSetting->show();
    v_.imgPreviewPhoto->show();
    v_.vwPreviewContainer->show();

    // The old working copy is deleted while its path is still recorded, before the new photo
    // replaces it.
    removeScratchFiles();
    engineCache_ = EngineCache();
    imgFilteredOriginal_ = Picture();
    if (export_)
        export_->clearLastExportedImage();
    v_.vwDenoisedPreview->hide();

    openedPhoto_ = std::move(photo);
    app_.selectedImageFile = path;
    app_.arraySelectedImagesToProcess = {path};
    damageWarning_ = pictureDamageWarning(path);

    inputOriginalImage_ = openedPhoto_->shownPicture();
    imgToBeFilter_ = inputOriginalImage_;
    // Zoom, history and the slider value start from their defaults for the new photo.
    currentZooomFactor_ = 1;
    history_.clear();
    currentSigmaValue_ = 15;

    AdjustmentPanel::resetToDefaults(v_.vwSettings);
    setAllTextsForSliders();

    zoomPreviewsWithCurrentZoomFactor();
    scalePreviewToUpdatedSize();
    // Runs from the event loop after this function returns, once the zoom and scaling above have
    // been applied.
    QMetaObject::invokeMethod(this, &MainScreenViewController::getVisiblePartOfImageAndProcess, Qt::QueuedConnection);
    addActionToBeMonitored();
}

void MainScreenViewController::getVisiblePartOfImageAndProcess()
{
    // With no photo, no scaled preview or a run under way, the load ends here and the queue moves
    // on.
    if (isRunningAlgorithm_ || !openedPhoto_ || imgPreviewSizeScaled_.isNull()) {
        isLoadingPhoto_ = false;
        openNextWaitingPath();
        return;
    }
    isLoadingPhoto_ = true;
    const QString folder = privateTemporaryFolder();
    const QString path = inputCroppedImagePath(folder, openedPhoto_->file().fileName());
    const Picture copy = imgPreviewSizeScaled_;
    // Written on a worker; the screen's members change only back here.
    std::future<bool> write = std::async(std::launch::async, [copy, path, folder] {
        // An empty temporary folder counts as a failed write.
        return !folder.isEmpty() && writeScratchPng(copy.image(), path);
    });
    const bool written = write.get();
    isLoadingPhoto_ = false;
    if (!written) {
        completeNIProgressBar();
        dialogs_.showAlertWithTitle(QStringLiteral("Can't open image file"),
                                    QStringLiteral("Cannot write the preview's working copy into the temporary folder."));
        openNextWaitingPath();
        return;
    }
    imgFilteredOriginal_ = Picture();
    engineCache_ = EngineCache();  // the same path now holds a new picture
    imgToBeFilter_ = copy;
    app_.selectedImageFileToProccessing = path;
    seletedPhotoToBeFilteredIsChanged();
}

void MainScreenViewController::seletedPhotoToBeFilteredIsChanged()
{
    // Nothing runs unless the working copy exists on disk.
    if (app_.selectedImageFileToProccessing.isEmpty() || !QFileInfo(app_.selectedImageFileToProccessing).isFile())
        return;
    v_.vwPreviewContainer->show();
    v_.touchDrawvw->setGeometry(v_.imgPreviewPhoto->geometry());
    setImageInfoAtBottm();
    enhanceImageWithSliderValue(int64_t(currentSigmaValue_));
}

void MainScreenViewController::removeScratchFiles()
{
    // Removes the engine's working copy from disk and forgets its path.
    if (!app_.selectedImageFileToProccessing.isEmpty())
        QFile::remove(app_.selectedImageFileToProccessing);
    app_.selectedImageFileToProccessing.clear();
}

bool MainScreenViewController::handleDropEvent(QEvent* event)
{
    // Returns true for the three drag events, consumed either way, and false for all others.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Enter and move only decide whether the drop would be accepted.
        if (drag->mimeData()->hasUrls() && checkDroppedUrls(drag->mimeData()->urls()).accepted)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const DropCheck check = checkDroppedUrls(drop->mimeData()->urls());
        if (!check.accepted) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Each accepted path goes through the gate in turn; once the first starts loading, the
        // rest queue behind it.
        for (const QString& path : check.paths)
            photoDraggedWithPath(path);
        return true;
    }
    default:
        return false;
    }
}
