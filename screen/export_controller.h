#pragma once

#include "adjust/setting_object.h"
#include "document/opened_photo.h"
#include "flow/export_flow.h"
#include "flow/full_size_render.h"
#include "flow/run_queue.h"
#include "platform/picture.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class PreviewSession;
class QAbstractButton;

// Save, Save As and Share of the main screen: the save dialog, the source
// checks, the full-size run of the session's opened photo through the export
// flow, the write and the share menu. The full-size result is kept in
// lastExportedImage and reused until the next run of any kind clears it, so
// saving twice runs the engine once.
class ExportController : public QObject {
    Q_OBJECT
public:
    // What a save or share renders: the panel's record and the brush mask's
    // blend at full size (empty while the whole picture is enhanced).
    struct Request {
        SettingObject settings = SettingObject::panelDefaults();
        ExportPictureHook mask;
        // The mask's identity (MaskController::maskKey): what the full-size result is kept for.
        qint64 maskKey = 0;
    };

    static constexpr char kSaveTitle[] = QT_TRANSLATE_NOOP("ExportController", "Save Image");
    static constexpr char kCantSave[] = QT_TRANSLATE_NOOP("ExportController", "Can't save image file");
    static constexpr char kCantShare[] = QT_TRANSLATE_NOOP("ExportController", "Can't share image file");
    static constexpr char kSourceMissing[] = QT_TRANSLATE_NOOP("ExportController", "\n This photo is not available at source location");
    static constexpr char kSourceLocked[] = QT_TRANSLATE_NOOP("ExportController", "\n Access denied to source file");
    static constexpr char kDestinationDenied[] = QT_TRANSLATE_NOOP("ExportController", "\n Access denied to destination folder");
    static constexpr char kDiskFull[] = QT_TRANSLATE_NOOP("ExportController", "\n The disk is full: free some space or save to another disk");

    // The alert's text for a save that failed with `reason` (the writer's,
    // ending in the system's own words): a full disk says so, a permission
    // problem is access denied, anything else gives the reason.
    static QString saveFailureMessage(const QString& reason);

    static constexpr char kShareEmail[] = QT_TRANSLATE_NOOP("ExportController", "Email");
    static constexpr char kShareCopy[] = QT_TRANSLATE_NOOP("ExportController", "Copy Image");
    static constexpr char kShareViewer[] = QT_TRANSLATE_NOOP("ExportController", "Open in Default Viewer");
    static constexpr char kShareFolder[] = QT_TRANSLATE_NOOP("ExportController", "Show in Folder");

    // The session holds the photo that is saved; it outlives the controller.
    ExportController(const PreviewSession& session, Dialogs& dialogs, QObject* parent = nullptr);
    ~ExportController() override;

    // Save and Save As: asks where, checks the source, then writes the kept
    // result or runs the engine at full size first.
    void save(const Request& request, QAbstractButton* sender = nullptr);
    // Share: the share menu with the kept result, or after a full-size run.
    void share(const Request& request);

    // The full-size run's result, on the main thread.
    void fullSizeRunFinished(const RunResult& result);
    // Writes picture to path at the source's upright pixel size with its
    // metadata; a failure shows the destination alert and writes nothing.
    bool writeResult(const QString& path, const Picture& picture);
    void showShareMenu(const Picture& picture);
    // The open that waited for the save to finish.
    void openWaitingPhoto();
    // Save first, then open path: the save choice of the save-changes sheet.
    void saveThenOpen(const QString& path, const Request& request);
    // Before the open photo goes (another photo opens, Close, Quit): asks
    // about unsaved changes. True when it may go now (it is saved, or the
    // person does not want it saved); with Save chosen, saveFirst starts the
    // save whose end lets it go, and false comes back.
    bool mayLeavePhoto(const std::function<void()>& saveFirst);
    // What a confirmed Close or Quit does once its save has written the file.
    enum class AfterSave { ClosePhoto, Quit };
    // Save first, then close: the save choice of the sheet that Close and Quit
    // show. A cancelled or failed save closes nothing; no rating prompt follows.
    void saveThenClose(AfterSave then, const Request& request);
    bool isClosingAfterSave() const { return closeAfterSave_.has_value(); }

    // The name Save proposes: never the source itself. The source's name with
    // "-hdr" before the extension ("beach.jpg" -> "beach-hdr.jpg"), numbered
    // while that name is taken ("beach-hdr-2.jpg"), in `lastFolder` when it
    // is still there or else the source's folder.
    static QString proposedSavePath(const QString& sourcePath, const QString& extension, const QString& lastFolder);

    static bool sourceExists(const QString& path);
    // The Linux immutable attribute (chattr +i): nothing may change or replace the file.
    static bool isLockedFile(const QString& path);

    // Whether this desktop has a program for a type ("image/jpeg",
    // "inode/directory"), as xdg-mime answers.
    using HandlerCheck = std::function<bool(const QString& mimeType)>;
    static bool desktopHasHandler(const QString& mimeType);
    // The entries of the share menu, in order: only what this desktop can do
    // (a mail tool, a picture viewer, a file manager); Copy Image always.
    static QStringList shareEntries(const HandlerCheck& hasHandler = desktopHasHandler);
    void setHandlerCheck(HandlerCheck check) { hasHandler_ = std::move(check); }

    // The types offered for the opened file, in order, and their dialog labels.
    QStringList offeredTypes() const { return formats_; }
    static QStringList labelsForFormats(const QStringList& types);

    const Picture& lastExportedImage() const { return lastExportedImage_; }
    // Any new run makes the kept result stale.
    void clearLastExportedImage() { lastExportedImage_ = Picture(); }
    bool hasPhotoWaitingForSave() const { return photoWaitsForSave_; }
    QString destination() const { return destination_; }
    // The JPEG written for sharing, once there is one.
    QString sharedFilePath() const { return sharedFilePath_; }

    // The pauses before the share menu (after a run) and before the screen may
    // act again (after a save); tests set them to 0.
    void setFollowUpDelays(int shareMs, int defaultModeMs)
    {
        shareDelayMs_ = shareMs;
        defaultModeDelayMs_ = defaultModeMs;
    }

    // Blocks until a full-size run under way has delivered (closing, tests).
    void waitForFullSizeRun() { fullSize_.waitForCurrentRun(); }
    bool isRunning() const { return waitingFor_.has_value(); }
    // The full-size render Save and Share wait for; the zoomed view starts it
    // in the background, so a save with unchanged settings writes its result.
    FullSizeRender& fullSizeRender() { return fullSize_; }
    FullSizeRender::Key keyFor(const Request& request) const;

signals:
    // A full-size run starts; the screen goes into running mode.
    void fullSizeRunStarted();
    // What the run is for ("Saving fruits-hdr.jpg…") and how long it should take.
    void fullSizeRunDescribed(const QString& text, double estimateSeconds);
    // The screen may act again: after the run, or after the save that followed it.
    void fullSizeRunEnded();
    // The photo that waited behind the save-changes sheet is to be opened now.
    void openAfterSave(const QString& path);
    // A file was written by Save.
    void imageSaved(const QString& path);
    // A moment after a save that no pending open follows: the rating prompt's turn.
    void readyForRatingPrompt();
    // The save that Close asked for is written: the photo is to be closed now.
    void closePhotoAfterSave();
    // The save that Quit asked for is written: the program is to end now.
    void quitAfterSave();

private:
    bool hasKeptResult() const;
    bool sourceUsable(const QString& title);
    void startFullSizeRun(const Request& request);
    void shareTo(const QString& entry);
    bool writeSharedFile();

    const PreviewSession& session_;
    Dialogs& dialogs_;
    FullSizeRender fullSize_;
    // The render a save or share waits for.
    std::optional<FullSizeRender::Key> waitingFor_;

    QStringList formats_;
    QString chosenType_;
    QString destination_;
    // The file the last save of this photo wrote: what Show in Folder shows.
    QString savedPath_;
    HandlerCheck hasHandler_ = desktopHasHandler;
    // Where the last save of this run went; the next proposal goes there too.
    QString lastSaveFolder_;
    float quality_ = 0.9f;
    bool lossless_ = false;
    bool sixteenBits_ = false;
    ExportSize exportSize_;
    Picture lastExportedImage_;
    // The session's photo of the last full-size run: its metadata and upright size go into the file.
    std::shared_ptr<const OpenedPhoto> exportSource_;
    bool sharing_ = false;
    int shareDelayMs_ = 300;
    int defaultModeDelayMs_ = 100;
    bool photoWaitsForSave_ = false;
    std::optional<AfterSave> closeAfterSave_;
    QString pathWaitingForSave_;
    QString sharedFilePath_;
};
