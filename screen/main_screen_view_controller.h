#pragma once

#include "flow/preview_session.h"
#include "platform/picture.h"
#include "screen/export_controller.h"
#include "screen/main_screen_view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class BatchExportController;
class Dialogs;
class LivePreview;
class LookClosely;
class LooksPanel;
class MaskController;
class PanelController;
class PhotoSources;
class PreviewPresenter;
class ProgressIndicators;
class QMainWindow;
class WindowControls;
class QWidget;

// The main screen's coordinator: wires the widgets to the preview session and
// to the panel, mask and export controllers, and switches the screen's modes
// (empty, loading, running, default). The photo and everything made of it live
// in the session; the work on widgets is done by the controllers.
class MainScreenViewController : public QObject {
    Q_OBJECT
public:
    // `dialogs` answers the modal questions; it outlives the controller.
    explicit MainScreenViewController(Dialogs& dialogs, QObject* parent = nullptr);
    ~MainScreenViewController() override;

    // The screen's view, built and set up on first use.
    QWidget* view();
    // Moves the title bar (with the window's menu bar) into the main window;
    // windowControls() has both from then on.
    void installInWindow(QMainWindow* window);

    // --- Commands: menu, toolbar and window buttons --------------------------
    void openPhoto();
    void save();
    void share();
    // Quit and the window's close button: asks about unsaved changes first;
    // a save chosen there ends the program once the file is written.
    void closeWindow();
    // File > Close: asks about unsaved changes as Quit does, then closes the
    // photo and leaves the window on its empty screen.
    void closePhoto();
    // The open gate for a file named on the command line, dropped or chosen:
    // opens at once, asks about unsaved changes first, or, while
    // a run or a load is under way, waits for it to end (never two photos at once).
    void openThroughGate(const QString& path);

    // --- Window ---------------------------------------------------------------
    void windowDidResize();
    void windowDidEndLiveResize();

    // --- Runs and modes --------------------------------------------------------
    // A preview run with the panel's record; nothing while a run is under way.
    void render();
    // Blocks until a preview run under way has been delivered (closing, tests, benchmarks).
    void waitForCurrentRun() { session_.waitForCurrentRun(); }
    void enterRunningMode();
    // A run ended; `picture` (when there is one) is shown once the screen is back in default mode.
    void finishRun(const Picture& picture);
    void enterDefaultMode();
    bool isRunning() const { return isRunning_; }
    bool isLoadingPhoto() const { return isLoadingPhoto_; }

    // --- Parts -------------------------------------------------------------------
    PreviewSession& session() { return session_; }
    const PreviewSession& session() const { return session_; }
    PanelController& panel() const { return *panel_; }
    MaskController& maskController() const { return *mask_; }
    ExportController& exportController() const { return *export_; }
    BatchExportController& batchExport() const { return *batch_; }
    ProgressIndicators& progress() const { return *progress_; }
    WindowControls& windowControls() const { return *windowControls_; }
    // The looks panel; docked beside the adjustment panel by installInWindow().
    LooksPanel* looksPanel() const { return looks_; }
    LookClosely& lookClosely() const { return *closely_; }
    // The after picture on screen.
    const Picture& shownResult() const { return shownResult_; }
    PreviewPresenter& preview() const { return *preview_; }
    Dialogs& dialogs() const { return dialogs_; }

signals:
    // The open panel and a save are about to be shown (tests and the shell listen).
    void openPanelRequested();
    void saveRequested();
    // The new photo's first result is on screen, or its open ended without one.
    void photoOpenEnded();
    // A run is over and the screen acts again.
    void defaultModeEntered();
    // A live frame (settings still moving) is on screen.
    void liveFrameShown();

private:
    void wireSignals();
    void showEmptyScreen();
    // The photo goes; the window stays, empty.
    void closePhotoNow();
    // What Save and Share make: the panel's settings through the brush mask.
    ExportController::Request exportRequest() const;
    // Asks about unsaved changes; true when the close may go ahead now. A save
    // chosen there closes (then) once it has written the file.
    bool mayCloseNow(ExportController::AfterSave then);
    void setActionsEnabled(bool enabled);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void startOpening(const QString& path);
    void loadPhoto(const QString& path);
    void renderNewPreviewInput();
    void openNextWaitingPath();
    void openAfterSave(const QString& path);
    void endOpen();
    void showRunOutcome(bool ok);

    Dialogs& dialogs_;
    MainScreenView v_;
    QPointer<QWidget> view_;
    PreviewSession session_;
    PanelController* panel_ = nullptr;
    MaskController* mask_ = nullptr;
    ExportController* export_ = nullptr;
    BatchExportController* batch_ = nullptr;
    ProgressIndicators* progress_ = nullptr;
    WindowControls* windowControls_ = nullptr;
    LooksPanel* looks_ = nullptr;
    LivePreview* live_ = nullptr;
    LookClosely* closely_ = nullptr;
    PhotoSources* sources_ = nullptr;
    std::unique_ptr<PreviewPresenter> preview_;

    Picture shownResult_;
    bool isRunning_ = false;
    bool isLoadingPhoto_ = false;
    bool viewLoaded_ = false;
    // An open under way, until its first result is shown or it fails.
    bool openUnderWay_ = false;
};
