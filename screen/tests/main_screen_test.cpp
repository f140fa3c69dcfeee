/*
 * Checks the main screen controller once it is installed in a real QMainWindow. A shared fixture
 * builds and shows the window, then each test drives it through clicks, synthetic events or direct
 * controller calls, and reads back widgets found by object name. The tests cover the title bar,
 * tooltips and initial values, layout geometry, which controls running mode disables and default
 * mode gives back, the history buttons, close flows answered by ScriptedDialogs, field widths,
 * file-name elision, the progress strip, mask mode and the segment button looks.
 */
#include "adjust/panel/panel_rows.h"
#include "adjust/panel/panel_slider.h"
#include "controls/custom_button.h"
#include "controls/image_button.h"
#include "screen/export_controller.h"
#include "screen/main_screen_view_controller.h"
#include "screen/mask_controller.h"
#include "screen/window_controls.h"
#include "screen/progress_indicators.h"
#include "screen/panel_controller.h"
#include "screen/preview_presenter.h"
#include "screen/tests/test_window.h"
#include "platform/testing/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDialog>
#include <QFileInfo>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A main window as the shell makes it (showInMainWindow).
class MainScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installs the controller the same way the shell does, so menu, title bar and
        // window-control wiring match the real application.
        showInMainWindow(window, controller);
        // Lets pending layout and show events run, so geometry and visibility are settled before
        // any test reads them.
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* named(const char* name) const
    {
        // Searches all descendants, not just direct children, and gives nullptr when no widget has
        // that name and type. Most callers dereference the result directly, so these names must
        // match the widgets' object names exactly.
        return window.findChild<T*>(name);
    }

    // Every control (button, slider, text field) of the window and whether it is enabled.
    QMap<QObject*, bool> controlStates() const
    {
        // Keyed by widget pointer, so two snapshots can be compared entry by entry.
        QMap<QObject*, bool> states;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Only buttons, sliders and line edits count. Labels and containers are left out, so
            // only interactive controls show up in the running-mode comparison.
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w))
                states.insert(w, w->isEnabled());
        }
        return states;
    }

    // Records `entries` snapshots, steps back to `index` and ends a run.
    void enterDefaultModeWithHistory(int entries, int index)
    {
        // Each call adds one snapshot, so currentIndex ends at entries - 1 before stepping back.
        for (int i = 0; i < entries; ++i)
            controller.panel().recordHistoryStep();
        // Steps back entries - 1 - index times. With 3 entries and index 1 that is one stepBack,
        // from index 2 to 1. With 0 entries, or when index is already entries - 1, neither loop
        // does anything.
        for (int i = index; i < entries - 1; ++i)
            controller.panel().stepBack();
        controller.enterDefaultMode();
    }

    // A finished run that delivered `image`.
    void deliverResult(const Picture& image)
    {
        controller.enterRunningMode();
        // finishRun queues its follow-up instead of running it at once, so events must be
        // processed before the screen leaves running mode and shows the result.
        controller.finishRun(image);
        QCoreApplication::processEvents();
    }

    static Picture redPicture()
    {
        // A 4 x 4 image; the later check that the shown result is 4 pixels wide depends on this
        // size.
        QImage pixels(4, 4, QImage::Format_RGBA8888);
        pixels.fill(Qt::red);
        return Picture(pixels);
    }

    // Members are constructed in declaration order, so the dialogs exist before the controller
    // that is built with them. They are destroyed in reverse order, so the controller goes first.
    ScriptedDialogs dialogs;
    QMainWindow window;
    MainScreenViewController controller{dialogs};
};

TEST_F(MainScreen, TitleBarIsInstalledWithTheMenu)
{
    QWidget* bar = controller.windowControls().titleBar();
    // The title bar takes the menu-widget slot of the window, and the menu bar sits inside it
    // rather than standing alone.
    EXPECT_EQ(window.menuWidget(), bar);
    EXPECT_EQ(bar->height(), 40);
    EXPECT_TRUE(bar->isVisible());
    auto* menu = window.findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(bar->isAncestorOf(menu));
    EXPECT_EQ(controller.windowControls().window(), &window);
}

TEST_F(MainScreen, InitialSetUpTooltipsAndState)
{
    // Pairs of object name and expected tooltip. Each failure message is tagged with the name so a
    // broken entry can be found.
    const char* tips[][2] = {
        {"btnTogglePreview", "Show original (hold)"},    {"btnAddPhoto", "Open Image"}, {"btnExport", "Save"},
        {"btnShareService", "Share"},          {"btnPreviousStep", "Undo"},   {"btnNextStep", "Redo"},
        {"btnResetSteps", "Reset"},            {"btnColorFilterHue", "Adjust Hue"},
        {"btnColorFilterSaturation", "Adjust Saturation"}, {"btnColorFilterLuminance", "Adjust Luminance"},
    };
    for (const auto& tip : tips)
        EXPECT_EQ(named(tip[0])->toolTip(), QString(tip[1])) << tip[0];

    EXPECT_FALSE(controller.isRunning());
    // A fresh screen starts in full-image mode with the brush off and the Full segment checked.
    EXPECT_EQ(controller.maskController().toolType(), kToolTypeFullImage);
    EXPECT_TRUE(controller.maskController().isPaintingDisabled());
    EXPECT_TRUE(named<QAbstractButton>("btnFullImg")->isChecked());
    EXPECT_FALSE(named<QAbstractButton>("btnDrawMask")->isChecked());
    EXPECT_TRUE(PanelController::resetPreset().applyHdr());
    EXPECT_TRUE(PanelController::resetPreset().applyColorCorrection());
    EXPECT_FALSE(PanelController::resetPreset().applyContrastCorrection());
    auto* amount = named<PanelSlider>("sliderHDRAmount");
    // The HDR amount slider spans 10 to 100, and its text field shows the default 15.
    EXPECT_DOUBLE_EQ(amount->minValue(), 10);
    EXPECT_DOUBLE_EQ(amount->maxValue(), 100);
    EXPECT_EQ(named<QLineEdit>("txtHdrAmount")->text(), "15");
    EXPECT_EQ(named<QLineEdit>("txtSaturation")->text(), "50");
}

TEST_F(MainScreen, EmptyState)
{
    // With no photo open, the preview and the sidebar are hidden and only the add-photo prompt
    // shows.
    EXPECT_FALSE(named("vwPreviewContainer")->isVisible());
    EXPECT_FALSE(named("vwSidebarSetting")->isVisible());
    EXPECT_TRUE(named("txtAddPhoto")->isVisible());
    for (const char* name : {"btnExport", "btnShareService", "btnPreviousStep", "btnNextStep", "btnResetSteps"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    // The compare button stays enabled even though there is nothing to compare yet.
    for (const char* name : {"btnAddPhoto", "btnTogglePreview"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
}

TEST_F(MainScreen, LayoutFramesAndProgressStrip)
{
    QWidget* view = controller.view();
    QWidget* main = named("vwMainContainer");
    QWidget* bottom = named("vwBottom");
    QWidget* sidebar = named("vwSidebarSetting");
    // The main container sits 15 px in and is narrower than the view by the sidebar plus 30. For
    // example, a 1000 px view with a 300 px sidebar leaves 670.
    EXPECT_EQ(main->x(), 15);
    EXPECT_EQ(main->width(), view->width() - sidebar->width() - 30);
    EXPECT_EQ(main->height(), view->height() - bottom->height());

    auto* strip = named<QProgressBar>("progressBar");
    EXPECT_EQ(strip->parentWidget(), main);
    // The strip is a 3 px band along the top edge of the main container and stays hidden until a
    // run shows it.
    EXPECT_EQ(strip->geometry(), QRect(0, 0, main->width(), 3));
    EXPECT_FALSE(strip->isVisible());

    // The strip fills in the accent colour.
    controller.progress().showStrip(1.0);
    // The value is forced to its maximum so the middle pixel lies inside the filled part. The
    // pixel is sampled on row 1, inside the 3 px height.
    strip->setValue(strip->maximum());
    const QImage pixels = strip->grab().toImage();
    const QColor middle = pixels.pixelColor(pixels.width() / 2, 1);
    EXPECT_EQ(middle, QColor(190, 126, 6));
}

TEST_F(MainScreen, RunningModeDisablesExactlyTheListedControls)
{
    // Three entries at index 1 make Undo, Redo and Reset all enabled, so running mode disabling
    // them is visible as a change.
    enterDefaultModeWithHistory(3, 1);
    const QMap<QObject*, bool> before = controlStates();
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (named("vwSettings")->isAncestorOf(static_cast<QWidget*>(it.key()))) {
            // Every sidebar control must start enabled; otherwise disabling it could not show up
            // as a change.
            ASSERT_TRUE(it.value()) << qPrintable(it.key()->objectName());
        }
    }

    controller.enterRunningMode();
    EXPECT_TRUE(controller.isRunning());

    // The expected set is the seven toolbar buttons plus every control under the settings view.
    QSet<QObject*> expected;
    for (const char* name : {"btnAddPhoto", "btnExport", "btnShareService", "btnTogglePreview", "btnPreviousStep",
                             "btnNextStep", "btnResetSteps"})
        expected.insert(named(name));
    for (QObject* control : before.keys()) {
        if (named("vwSettings")->isAncestorOf(static_cast<QWidget*>(control)))
            expected.insert(control);
    }
    const QMap<QObject*, bool> during = controlStates();
    QSet<QObject*> changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A control that changed state must have changed to disabled. Comparing the sets
        // afterwards ensures no other control changed and no listed control stayed on.
        if (during.value(it.key()) != it.value()) {
            changed.insert(it.key());
            EXPECT_FALSE(during.value(it.key())) << qPrintable(it.key()->objectName());
        }
    }
    EXPECT_EQ(changed, expected);
    // Toolbar 7; sidebar: 36 sliders with their fields, 2 switches, 3 mode and 6 reset buttons.
    EXPECT_EQ(expected.size(), 7 + 36 * 2 + 2 + 3 + 6);
    EXPECT_FALSE(controller.windowControls().isResizable());
    // Equal minimum and maximum sizes pin the window, so it cannot be resized during a run.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(controller.windowControls().buttonsAct());

    // Default mode gives back exactly what running mode took.
    controller.enterDefaultMode();
    // Comparing the whole map shows that no control keeps a disabled state once the run is over.
    EXPECT_EQ(controlStates(), before);
    EXPECT_TRUE(controller.windowControls().isResizable());
    // The minimum size goes back to 1000 x 700 rather than the size the window was pinned at.
    EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
    EXPECT_TRUE(controller.windowControls().buttonsAct());
}

// One history shape: how many snapshots to record, the index to step back to, and the expected
// enabled state of Undo, Redo and Reset.
struct HistoryCase {
    int entries;
    int index;
    bool undo, redo, reset;
};

class MainScreenHistory : public MainScreen, public ::testing::WithParamInterface<HistoryCase> {};

// The toolbar shows what the history allows once a run is over.
TEST_P(MainScreenHistory, DefaultModeHistoryButtons)
{
    const HistoryCase c = GetParam();
    // Entering running mode first means default mode is reached the way it is after a real run.
    controller.enterRunningMode();
    enterDefaultModeWithHistory(c.entries, c.index);
    EXPECT_EQ(controller.panel().history().count(), c.entries);
    EXPECT_EQ(controller.panel().history().currentIndex(), c.index);
    EXPECT_EQ(named("btnPreviousStep")->isEnabled(), c.undo);
    EXPECT_EQ(named("btnNextStep")->isEnabled(), c.redo);
    EXPECT_EQ(named("btnResetSteps")->isEnabled(), c.reset);
    // The other toolbar buttons are enabled whatever the history shape is.
    for (const char* name : {"btnAddPhoto", "btnExport", "btnShareService", "btnTogglePreview"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
}

// In these cases Undo is on when index > 0, Redo when index < entries - 1, and Reset when entries
// > 1. For example, {3, 0} gives off, on, on.
INSTANTIATE_TEST_SUITE_P(Entries, MainScreenHistory,
                         ::testing::Values(HistoryCase{0, 0, false, false, false}, HistoryCase{1, 0, false, false, false},
                                           HistoryCase{3, 2, true, false, true}, HistoryCase{3, 0, false, true, true},
                                           HistoryCase{3, 1, true, true, true}, HistoryCase{2, 1, true, false, true}));

// Stepping through the history puts each snapshot back into the panel.
TEST_F(MainScreen, HistoryButtonsStepThePanel)
{
    // The steps run once the button has finished its click.
    auto click = [this](const char* name) {
        QTest::mouseClick(named(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    auto* exposure = named<PanelSlider>("sliderExposure");
    auto* exposureText = named<QLineEdit>("txtExposure");
    // Three snapshots with exposure 0, 10 and 20, leaving the index at 2. Undo is on and Redo is
    // off.
    controller.panel().recordHistoryStep();
    exposure->setDoubleValue(10);
    controller.panel().recordHistoryStep();
    exposure->setDoubleValue(20);
    controller.panel().recordHistoryStep();
    EXPECT_TRUE(named("btnPreviousStep")->isEnabled());
    EXPECT_FALSE(named("btnNextStep")->isEnabled());

    // Back to index 1 gives 10, and the text field follows the slider. Back again to index 0 gives
    // 0 and turns Undo off. Forward returns to 10.
    click("btnPreviousStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 10);
    EXPECT_EQ(exposureText->text(), "10");
    EXPECT_TRUE(named("btnNextStep")->isEnabled());
    click("btnPreviousStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 0);
    EXPECT_FALSE(named("btnPreviousStep")->isEnabled());
    click("btnNextStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 10);

    // The snapshot reflects the current panel: exposure 10 from the history, while the untouched
    // values keep their defaults (HDR amount 15, color correction on, the saturation filter mode).
    const SettingObject snapshot = controller.panel().settingsSnapshot("Action Monitor");
    EXPECT_FLOAT_EQ(snapshot.exposure(), 10);
    EXPECT_FLOAT_EQ(snapshot.hdrAmount(), 15);
    EXPECT_TRUE(snapshot.applyColorCorrection());
    EXPECT_EQ(snapshot.colorFilterMode(), kColorFilterSaturation);
    EXPECT_FALSE(snapshot.dateString().isEmpty());

    // Reset is a step of its own: the list keeps every entry and Undo takes it back.
    exposure->setDoubleValue(30);
    // Recording from index 1 gives four entries (0, 10, 20, 30) at index 3. Reset then adds a
    // fifth entry holding the defaults, which is why the count is 5 and Redo is off.
    controller.panel().recordHistoryStep();
    click("btnResetSteps");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 0);
    EXPECT_EQ(controller.panel().history().count(), 5);
    EXPECT_TRUE(named("btnPreviousStep")->isEnabled());
    EXPECT_FALSE(named("btnNextStep")->isEnabled());
    EXPECT_TRUE(named("btnResetSteps")->isEnabled());
    click("btnPreviousStep");
    // Undo from the reset entry brings back the 30 that was recorded just before it.
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 30);
}

TEST_F(MainScreen, WindowButtonsSendNothingWhileRunning)
{
    controller.enterRunningMode();
    for (const char* name : {"btnCloseWindow", "btnMinimizeWindow", "btnZoomWindow"}) {
        auto* b = named<ImageButton>(name);
        // The spy counts clicked signals; while running, none may be emitted for any of the three
        // window buttons.
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 0) << name;
        EXPECT_TRUE(b->isEnabled()) << name;  // pressing it does not leave it disabled
        // The button's own state stays off, so a press during a run leaves no latched look.
        EXPECT_FALSE(b->state()) << name;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.isMinimized());

    controller.enterDefaultMode();
    // Back in default mode the same click does act, and with no session open no prompt is needed.
    QTest::mouseClick(named("btnCloseWindow"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());  // nothing open, nothing to save: the window closes
}

TEST_F(MainScreen, ClosingWithUnsavedChangesAsksFirst)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath("beach.jpg");
    // A real file in a temporary folder lets the session open it, so the prompt has a file name to
    // quote.
    ASSERT_TRUE(redPicture().image().save(photo));
    ASSERT_TRUE(controller.session().open(photo));
    // Cancel keeps the window open after exactly one prompt, and the message quotes the file name.
    dialogs.saveChangesAnswer = SaveChangesAnswer::Cancel;
    controller.closeWindow();
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    EXPECT_EQ(dialogs.saveChangesMessages.first(),
              "Do you want to save the changes made to the image \"beach.jpg\"? Your changes will be lost if you "
              "don't save them.");
    EXPECT_TRUE(window.isVisible());
    // Answering Don't Save on the second attempt closes the window.
    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    controller.closeWindow();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainScreen, ClosingThePhotoAsksFirstAndLeavesTheWindowEmpty)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath("beach.jpg");
    ASSERT_TRUE(redPicture().image().save(photo));
    ASSERT_TRUE(controller.session().open(photo));
    // Two recorded steps, so closing the photo has history to throw away.
    controller.panel().recordHistoryStep();
    controller.panel().recordHistoryStep();

    dialogs.saveChangesAnswer = SaveChangesAnswer::Cancel;
    controller.closePhoto();
    ASSERT_EQ(dialogs.saveChangesMessages.size(), 1);
    EXPECT_TRUE(controller.session().isOpen());

    dialogs.saveChangesAnswer = SaveChangesAnswer::DontSave;
    // Don't Save closes the photo but not the window. The history is emptied, the empty-state
    // prompt comes back, and the mask segment is disabled again.
    controller.closePhoto();
    EXPECT_FALSE(controller.session().isOpen());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(controller.panel().history().count(), 0);
    EXPECT_FALSE(named("btnPreviousStep")->isEnabled());
    EXPECT_TRUE(named("txtAddPhoto")->isVisible());
    EXPECT_EQ(named<QLabel>("txtFileInfo")->text(), "No photo open");
    EXPECT_FALSE(named("btnDrawMask")->isEnabled());
}

TEST_F(MainScreen, QuitThenSaveEndsOnceTheFileIsWritten)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath("beach.png");
    ASSERT_TRUE(redPicture().image().save(photo));
    ASSERT_TRUE(controller.session().open(photo));
    // Zero follow-up delays let the export finish within the polling timeout below.
    controller.exportController().setFollowUpDelays(0, 0);
    dialogs.saveChangesAnswer = SaveChangesAnswer::Save;
    // The scripted save panel answers with this path, so the export writes here.
    dialogs.savePanelAnswer.path = folder.filePath("beach-hdr.png");
    controller.closeWindow();
    EXPECT_TRUE(window.isVisible());  // not before the file is there
    controller.exportController().waitForFullSizeRun();
    // Polls for up to 5 s while events keep running, because the window closes only after the
    // full-size run has written the file.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("beach-hdr.png")));
}

TEST_F(MainScreen, EveryValueFieldShowsItsWholeValueAtBothEndsOfItsRange)
{
    for (const PanelRow& row : panelRows()) {
        auto* field = named<QLineEdit>(row.textFieldName);
        ASSERT_NE(field, nullptr) << row.textFieldName;
        // What the text may use: the field less its frame, its text margins and the line edit's own 2 px a side.
        const QMargins margins = field->textMargins();
        // Frame width on both sides. With a 60 px field, a 1 px frame and no margins, room = 60 -
        // 2 - 0 - 0 - 4 = 54.
        const int frame = 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        const int room = field->width() - frame - margins.left() - margins.right() - 4;
        // Both ends of the range are checked, since a minimum with a sign can be wider than the
        // maximum.
        for (const double value : {double(row.minimum), double(row.maximum)}) {
            const QString text = formatPanelValue(row, value);
            EXPECT_LE(field->fontMetrics().horizontalAdvance(text), room)
                << row.textFieldName << " at " << value << ": \"" << text.toStdString() << "\"";
        }
    }
}

TEST(InformationBar, ALongNameIsElidedInTheMiddleAndTheSizesAlwaysShow)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString sizes = QStringLiteral("  4.2 MB  |  4000 x 3000 ");
    const QString name = QStringLiteral("a-very-long-holiday-photo-name-from-the-camera-leuvenA.jpg");
    // Widths run from one too narrow for the sizes alone up to one wide enough for everything.
    for (const int width : {60, 200, 400, 2000}) {
        SCOPED_TRACE(width);
        const QString shown = PreviewPresenter::fittedFileInfo(name, sizes, metrics, width);
        // The sizes part is always kept whole at the end; only the name gives up room.
        EXPECT_TRUE(shown.endsWith(sizes));
        const QString shownName = shown.left(shown.size() - sizes.size());
        // The name part must fit in what the sizes leave, clamped at zero when the sizes alone are
        // wider than the field.
        EXPECT_LE(metrics.horizontalAdvance(shownName), std::max(0, width - metrics.horizontalAdvance(sizes)));
        if (metrics.horizontalAdvance(name + sizes) <= width) {
            EXPECT_EQ(shownName, name);
        } else if (!shownName.isEmpty()) {
            // A shortened name shows the ellipsis character and still ends with the extension,
            // which means it was cut in the middle. An empty name part is also accepted.
            EXPECT_TRUE(shownName.contains(QChar(0x2026)) && shownName.endsWith("jpg")) << shownName.toStdString();
        }
    }
}

TEST_F(MainScreen, CompletionEndsRunningModeAlsoWithoutAPicture)
{
    // A first run leaves the 4 px red picture as the shown result.
    deliverResult(redPicture());
    controller.enterRunningMode();
    // A run that delivers an empty Picture still has to leave running mode.
    controller.finishRun(Picture());
    EXPECT_TRUE(controller.isRunning());  // the follow-up is queued, not run inside the callback
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(controller.shownResult().pixelWidth(), 4);  // the previous after picture stays
    EXPECT_TRUE(named("btnAddPhoto")->isEnabled());
}

TEST_F(MainScreen, ProgressStripNeverFillsBeforeTheRunEnds)
{
    controller.enterRunningMode();
    controller.progress().showStrip(2.0);
    auto* strip = named<QProgressBar>("progressBar");
    EXPECT_TRUE(strip->isVisible());
    // 80 ticks during a run. The counter ends at 2.0 - 2.0 / 40 = 1.95, below the estimate, so the
    // bar does not reach its maximum.
    for (int i = 0; i < 80; ++i)
        controller.progress().tickStrip(controller.isRunning());
    EXPECT_DOUBLE_EQ(controller.progress().estimate().counter(), 2.0 - 2.0 / 40);
    EXPECT_LT(strip->value(), strip->maximum());

    // Ending the run sets the counter to the estimate and fills the bar to its maximum.
    controller.finishRun(Picture());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(controller.progress().estimate().counter(), controller.progress().estimate().estimate());
    EXPECT_EQ(strip->value(), strip->maximum());
    // The next tick after the run hides the strip.
    controller.progress().tickStrip(controller.isRunning());
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(MainScreen, MenuCommandsReachTheirHandlers)
{
    QSignalSpy open(&controller, &MainScreenViewController::openPanelRequested);
    QSignalSpy save(&controller, &MainScreenViewController::saveRequested);
    // Both commands only emit their request signals, once each.
    controller.openPhoto();
    controller.save();
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(save.count(), 1);
    // With nothing open there is no prompt, so the window closes at once.
    controller.closeWindow();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainScreen, MaskModeEnablesTheBrush)
{
    // With no photo open neither the mask nor the brush acts.
    for (const char* name : {"btnFullImg", "btnDrawMask", "btnPaint", "btnEraser", "sliderBrushDiameter", "txtBrushHardness"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    // Qt does not deliver clicks to a disabled widget, so the tool stays on full image.
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    EXPECT_EQ(controller.maskController().toolType(), kToolTypeFullImage);
    for (const char* name : {"btnDrawMask", "btnFullImg"})
        named(name)->setEnabled(true);  // as an opened photo does
    // Enabling the segments alone is not enough; the brush controls wait until mask mode is
    // chosen.
    for (const char* name : {"btnPaint", "btnEraser", "sliderBrushDiameter", "txtBrushHardness"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    // Choosing the mask always starts with the paint tool checked and turns painting on.
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    EXPECT_EQ(controller.maskController().toolType(), kToolTypePaint);
    EXPECT_TRUE(named<QAbstractButton>("btnDrawMask")->isChecked());
    EXPECT_FALSE(named<QAbstractButton>("btnFullImg")->isChecked());
    EXPECT_TRUE(named<QAbstractButton>("btnPaint")->isChecked());
    EXPECT_FALSE(controller.maskController().isPaintingDisabled());
    for (const char* name : {"btnPaint", "btnEraser", "sliderBrushDiameter", "txtBrushHardness"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
    QTest::mouseClick(named("btnEraser"), Qt::LeftButton);
    EXPECT_EQ(controller.maskController().toolType(), kToolTypeErase);
    // Going back to full image turns painting off again, even though the eraser was the last tool
    // used.
    QTest::mouseClick(named("btnFullImg"), Qt::LeftButton);
    EXPECT_EQ(controller.maskController().toolType(), kToolTypeFullImage);
    EXPECT_TRUE(controller.maskController().isPaintingDisabled());
}

TEST_F(MainScreen, HoveringTheCompareButtonShowsTheBeforePicture)
{
    deliverResult(redPicture());
    QWidget* after = named("vwDenoisedPreview");
    ASSERT_FALSE(after->isHidden());

    QWidget* toggle = named("btnTogglePreview");
    // The enter event is sent straight to the button with local and global positions, so no real
    // pointer is needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), toggle->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(toggle, &enter);
    // While hovering, the after preview is hidden and the before picture shows through; a Leave
    // event brings the after preview back.
    EXPECT_TRUE(after->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(toggle, &leave);
    EXPECT_FALSE(after->isHidden());
}

TEST_F(MainScreen, ToolbarButtonsActOnEveryClick)
{
    QSignalSpy open(&controller, &MainScreenViewController::openPanelRequested);
    auto* add = named<ImageButton>("btnAddPhoto");
    // Three clicks must produce three requests; none may be swallowed by a latched state.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(open.count(), 3);
    EXPECT_FALSE(add->state());  // stays off, so the hover picture keeps showing
    EXPECT_TRUE(add->isEnabled());
}

TEST_F(MainScreen, SegmentLookFollowsTheChoice)
{
    for (const char* name : {"btnDrawMask", "btnFullImg"})
        named(name)->setEnabled(true);  // as an opened photo does
    auto look = [this](const char* name) {
        auto* b = named<CustomButton>(name);
        // The look of a segment is its checked flag, whether its background is the accent colour,
        // and its icon name, where _sel marks the chosen one and _normal the other.
        return std::make_tuple(b->isChecked(), b->layerBackgroundColor() == QColor(190, 126, 6), b->imageName());
    };
    EXPECT_EQ(look("btnFullImg"), std::make_tuple(true, true, QString("Full_icon_sel")));
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(false, false, QString("Mask_icon_normal")));
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    EXPECT_EQ(look("btnFullImg"), std::make_tuple(false, false, QString("Full_icon_normal")));
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(true, true, QString("Mask_icon_sel")));
    // Clicking the checked segment again does not clear it, so one segment is always chosen.
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);  // a second click keeps the choice
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(true, true, QString("Mask_icon_sel")));

    QTest::mouseClick(named("btnColorFilterHue"), Qt::LeftButton);
    EXPECT_EQ(look("btnColorFilterHue"), std::make_tuple(true, true, QString("Hue_icon_sel")));
    EXPECT_EQ(look("btnColorFilterSaturation"), std::make_tuple(false, false, QString("Saturation_icon_normal")));
    // isVisibleTo checks against the settings view, so it still holds if an outer container is
    // hidden.
    EXPECT_TRUE(named("boxColorFilterHue")->isVisibleTo(named("vwSettings")));
}

TEST_F(MainScreen, NumberFieldsTakeDecimalsOnlyAndBrushFieldsClamp)
{
    for (const char* name : {"btnDrawMask", "btnFullImg"})
        named(name)->setEnabled(true);  // as an opened photo does
    auto* amount = named<QLineEdit>("txtHdrAmount");
    auto* contrast = named<QLineEdit>("txtContrast");
    ASSERT_NE(amount->validator(), nullptr);
    // Every number field shares one validator object.
    EXPECT_EQ(amount->validator(), contrast->validator());  // one shared formatter
    amount->clear();
    // The validator rejects the x while the rest is typed, leaving "12.5".
    QTest::keyClicks(amount, "12x.5");
    EXPECT_EQ(amount->text(), "12.5");

    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    auto* field = named<QLineEdit>("txtBrushDiameter");
    auto* slider = named<PanelSlider>("sliderBrushDiameter");
    field->setFocus();
    field->selectAll();
    // 500 is above the brush slider's maximum. On Return the slider is clamped to that maximum and
    // the field is rewritten as its whole-number value.
    QTest::keyClicks(field, "500");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), slider->maxValue());
    EXPECT_EQ(field->text(), QString::number(int(slider->maxValue())));
}

}  // namespace
