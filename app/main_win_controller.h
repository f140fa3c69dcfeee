#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class MainScreenViewController;
class MainWindow;
class QtDialogs;
class QMenuBar;
class QScreen;
class QTimer;
class QWidget;

// The main window's controller: installs the main screen, places and sizes
// the window, and turns window events into its signals, which the screen follows.
class MainWinController : public QObject {
    Q_OBJECT
public:
    // Live resizes have no end event here; this long without a resize ends one.
    static constexpr int kLiveResizeSettleMs = 250;

    explicit MainWinController(QMenuBar* mainMenu, QObject* parent = nullptr);
    ~MainWinController() override;

    MainWindow* windowMain() const { return windowMain_; }
    QWidget* mainScreenView() const { return mainScreenView_; }
    MainScreenViewController* mainScreenViewController() const { return mainScreenViewController_; }
    QObject* viewController() const { return currentScreen_; }

    void changeViewController(int screenNumber);
    void showWindow();

    // The window's first frame on `screen` (whole pixels).
    static QRect initialFrameForScreen(const QScreen* screen);

    void windowDidResize();
    void windowDidEndLiveResize();
    void windowDidEnterFullScreen();
    void windowDidExitFullScreen();

signals:
    // The window changed size (every step of a live resize).
    void resized();
    // A live resize, or a change to or from full screen, is over.
    void liveResizeEnded();

private:
    QPointer<MainWindow> windowMain_;
    std::unique_ptr<QtDialogs> dialogs_;  // sheets of the main window
    QWidget* mainScreenView_ = nullptr;
    QObject* currentScreen_ = nullptr;
    MainScreenViewController* mainScreenViewController_ = nullptr;
    QTimer* liveResizeTimer_ = nullptr;
};
