#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class MainWinController;
class PromotionWindow;
class RatingPrompt;
class RememberedState;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's delegate: launches the main window, owns the menu and
// ends the program when the main window
// closes.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Where Help and Rate Us lead.
    static QUrl helpPageUrl();
    static QUrl storePageUrl();

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillTerminate() {}

    void openMainWindow();

    // Menu actions.
    void openPhoto();
    // File > Close: the photo goes, the window stays.
    void closePhoto();
    // The window's close button's road: ends the program.
    void closeWindow();
    void save();
    void saveAs();
    // File > Export All With These Settings: the batch of photos chosen together.
    void exportAll();
    void undo();
    void redo();
    // Mask > Clear Mask and Invert Mask: history steps that Undo takes back.
    void clearMask();
    void invertMask();
    // Mask > Hide Mask Overlay (checked: hidden).
    void toggleMaskOverlay();
    void showHelp();
    void rateUs();
    void showPromotionWindow();
    PromotionWindow* promotionWindow() const;
    void quit();
    void showAbout();
    // F11 toggles full screen; Esc only leaves it.
    void toggleFullScreen();
    void leaveFullScreen();
    // L shows and hides the looks panel.
    void toggleLooks();
    // File > Open Recent: the photo at that place of the list.
    void openRecentPhoto(const QString& path);
    RememberedState* rememberedState() const { return remembered_.get(); }

    // Window closing: queued from the close of any window.
    void handleWindowClose(QWidget* window);
    void closeWindowWhenClosed(QPointer<QWidget> window, const QString& className);

    MainWinController* windowController() const { return windowController_.get(); }
    QMenuBar* mainMenu() const { return mainMenu_; }
    bool isAppActive() const { return isAppActive_; }

    // What ends the program; tests replace it.
    void setTerminator(std::function<void()> terminator) { terminator_ = std::move(terminator); }
    // What opens a web address; tests replace it.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
    // Whether the desktop can open the store's address; tests replace it.
    void setStoreLinkCheck(std::function<bool()> check) { storeLinkCheck_ = std::move(check); }
    // The rating prompt shows only where its YES can open the store, and
    // never while a quit is under way.
    bool mayAskForRating() const;

    // What shows the about box (title, rich text); tests replace it.
    void setAboutPresenter(std::function<void(const QString&, const QString&)> presenter)
    {
        aboutPresenter_ = std::move(presenter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* buildMainMenu();
    // The rating check at launch, the prompt after saves and the promotion window.
    void setupRatingAndPromotion();
    void addWindowKeys();
    // The recent photos, the window's frame and the looks panel of the last run.
    void setupRememberedState();
    void fillRecentMenu();

    std::unique_ptr<MainWinController> windowController_;
    QMenuBar* mainMenu_ = nullptr;
    bool isAppActive_ = false;
    bool observingWindows_ = false;
    std::function<void()> terminator_;
    std::function<bool(const QUrl&)> urlOpener_;
    std::function<bool()> storeLinkCheck_;
    mutable std::optional<bool> storeLinkOpens_;
    QSettings settings_;
    std::unique_ptr<RatingPrompt> rating_;
    std::unique_ptr<RememberedState> remembered_;
    QMenu* recentMenu_ = nullptr;
    QPointer<PromotionWindow> promotion_;
    std::function<void(const QString&, const QString&)> aboutPresenter_;
};
