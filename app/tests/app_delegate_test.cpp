/*
 * Google Test checks of the launched program. Before each test, the Launched fixture starts an
 * AppDelegate with a counting terminator and a URL opener that records every address and reports
 * success, then launches it and processes pending events. The tests drive menu actions found by
 * object name, the screen controllers' signals and window events. They check the main window's
 * frame, menu wiring, history stepping, closing and quitting, live-resize signals and running
 * mode. The rating test builds its own delegates so it can pass in the store-link check.
 */
#include "app/app_delegate.h"
#include "app/main_win_controller.h"
#include "app/main_window.h"
#include "screen/batch_export_controller.h"
#include "screen/looks_panel.h"
#include "screen/main_screen_view_controller.h"
#include "screen/panel_controller.h"
#include "screen/window_controls.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Launched : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counting terminations instead of ending the process lets a test quit and still inspect
        // the result.
        delegate.setTerminator([this] { ++terminations; });
        delegate.setUrlOpener([this](const QUrl& url) {
            openedUrls << url;
            return true;
        });
        delegate.applicationDidFinishLaunching();
        // Lets queued work from the launch run before a test looks at the window.
        QCoreApplication::processEvents();
    }

    MainWindow* window() const { return delegate.windowController()->windowMain(); }
    MainScreenViewController* screen() const { return delegate.windowController()->mainScreenViewController(); }
    QAction* action(const char* name) const { return window()->findChild<QAction*>(name); }

    AppDelegate delegate;
    int terminations = 0;
    QList<QUrl> openedUrls;
};

TEST_F(Launched, MainWindowIsFramelessWithItsScreenAndMinimumSize)
{
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window()->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(delegate.windowController()->viewController(), screen());
    EXPECT_EQ(window()->menuWidget(), screen()->windowControls().titleBar());
    EXPECT_TRUE(delegate.isAppActive());

    // Opened at the frame computed for the screen it is on, widened by the
    // looks panel beside the photo on a first run.
    const int looksWidth = screen()->looksPanel()->sizeHint().width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect expected = MainWinController::initialFrameForScreen(screen);
    // The expected frame is the primary screen's initial frame widened by the looks panel's size
    // hint, which is the first-run case of RememberedState::restoreWindow.
    EXPECT_EQ(window()->geometry(), QRect(expected.topLeft(), expected.size() + QSize(looksWidth, 0)));
    EXPECT_GE(expected.width(), 1000);
    EXPECT_GE(expected.height(), 700);

    // A resize below the minimum is clamped to 1000 by 700.
    window()->resize(800, 500);
    EXPECT_EQ(window()->size(), QSize(1000, 700));
}

TEST_F(Launched, MenuCommandsReachTheScreen)
{
    QSignalSpy open(screen(), &MainScreenViewController::openPanelRequested);
    QSignalSpy save(screen(), &MainScreenViewController::saveRequested);
    // Open shows the file dialog; nobody picks a file.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    action("actionOpen")->trigger();
    EXPECT_EQ(open.count(), 1);
    // Save and Save As behave the same.
    action("actionSave")->trigger();
    action("actionSaveAs")->trigger();
    EXPECT_EQ(save.count(), 2);

    EXPECT_EQ(action("actionOpen")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(action("actionSave")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(action("actionSaveAs")->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(action("actionClose")->shortcut(), QKeySequence("Ctrl+W"));

    action("actionHelp")->trigger();
    action("actionRateUs")->trigger();
    // Both addresses go through the recording opener, in the order the actions were triggered.
    EXPECT_EQ(openedUrls, (QList<QUrl>{AppDelegate::helpPageUrl(), AppDelegate::storePageUrl()}));
}

TEST_F(Launched, ExportAllIsInTheFileMenuWhileABatchIsChosen)
{
    QAction* exportAll = action("actionExportAll");
    ASSERT_NE(exportAll, nullptr);
    EXPECT_EQ(exportAll->parent()->objectName(), "menuFile");
    EXPECT_FALSE(exportAll->isEnabled());
    // The action's enabled state follows exportAllAvailable in both directions.
    emit screen()->batchExport().exportAllAvailable(true);
    EXPECT_TRUE(exportAll->isEnabled());
    emit screen()->batchExport().exportAllAvailable(false);
    EXPECT_FALSE(exportAll->isEnabled());
}

TEST_F(Launched, EditMenuStepsTheHistoryOnlyWhenItsButtonMayAct)
{
    EXPECT_EQ(action("actionUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(action("actionRedo")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_EQ(action("actionUndo")->parent()->objectName(), "menuEdit");

    // Two recorded steps put the history at index 1, so undo gives 0 and redo returns to 1.
    screen()->panel().recordHistoryStep();
    screen()->panel().recordHistoryStep();
    action("actionUndo")->trigger();
    EXPECT_EQ(screen()->panel().history().currentIndex(), 0);
    action("actionRedo")->trigger();
    EXPECT_EQ(screen()->panel().history().currentIndex(), 1);
    // While a run is under way the steps wait.
    screen()->enterRunningMode();
    action("actionUndo")->trigger();
    EXPECT_EQ(screen()->panel().history().currentIndex(), 1);
}

TEST_F(Launched, CloseClosesThePhotoAndQuitEndsTheProgram)
{
    // Close never ends the program (the photo's side is in the screen's tests).
    action("actionClose")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(terminations, 0);

    EXPECT_EQ(action("actionQuit")->shortcut(), QKeySequence("Ctrl+Q"));
    action("actionQuit")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(terminations, 1);
}

TEST(RatingPromptPlace, AskedOnlyWhereTheStoreOpensAndNeverDuringAQuit)
{
    // Each pass checks that the store-link check alone decides whether asking is allowed at
    // launch, and that closing the main window forbids asking whatever the check says.
    for (const bool storeOpens : {false, true}) {
        AppDelegate delegate;
        delegate.setTerminator([] {});
        delegate.setStoreLinkCheck([storeOpens] { return storeOpens; });
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.mayAskForRating(), storeOpens);
        delegate.windowController()->windowMain()->close();
        EXPECT_FALSE(delegate.mayAskForRating()) << "a quit is under way";
    }
}

TEST_F(Launched, ClosingADialogDoesNotEndTheProgram)
{
    // Closing a child dialog or a parentless one does not end the program. Only closing the main
    // window calls the terminator, and only once.
    QDialog dialog(window());
    dialog.show();
    dialog.close();
    QDialog loose;
    loose.show();
    loose.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(window()->isVisible());

    window()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 1);
}

TEST_F(Launched, WindowEventsBecomeSignals)
{
    MainWinController* controller = delegate.windowController();
    QSignalSpy resized(controller, &MainWinController::resized);
    QSignalSpy ended(controller, &MainWinController::liveResizeEnded);
    window()->resize(1200, 800);
    window()->resize(1210, 810);
    // At least two, because each size change emits resized, while liveResizeEnded waits until the
    // size stops changing.
    EXPECT_GE(resized.count(), 2);
    EXPECT_EQ(ended.count(), 0);
    // The live resize ends once the size has settled.
    ASSERT_TRUE(ended.wait(MainWinController::kLiveResizeSettleMs + 2000));
    EXPECT_EQ(ended.count(), 1);

    controller->windowDidEnterFullScreen();
    controller->windowDidExitFullScreen();
    // Entering and leaving full screen each emit liveResizeEnded once, which takes the count from
    // 1 to 3.
    EXPECT_EQ(ended.count(), 3);
}

TEST_F(Launched, RunningModeKeepsTheWindowSize)
{
    screen()->enterRunningMode();
    EXPECT_FALSE(window()->isResizable());
    const QSize size = window()->size();
    // While running, a resize request leaves the size as it was.
    window()->resize(size + QSize(100, 100));
    EXPECT_EQ(window()->size(), size);
    screen()->enterDefaultMode();
    EXPECT_TRUE(window()->isResizable());
}

}  // namespace
