#include "adjust/panel/panel_slider.h"
#include "controls/custom_button.h"
#include "controls/image_button.h"
#include "screen/main_screen_view_controller.h"
#include "screen/tests/test_window.h"
#include "platform/notification_center.h"
#include "platform/testing/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A main window as the shell makes it (showInMainWindow).
class MainScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        showInMainWindow(window, controller);
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* named(const char* name) const
    {
        return window.findChild<T*>(name);
    }

    // Every control (button, slider, text field) of the window and whether it is enabled.
    QMap<QObject*, bool> controlStates() const
    {
        QMap<QObject*, bool> states;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w))
                states.insert(w, w->isEnabled());
        }
        return states;
    }

    // Records `entries` snapshots, steps back to `index` and ends a run.
    void enterDefaultModeWithHistory(int entries, int index)
    {
        for (int i = 0; i < entries; ++i)
            controller.addActionToBeMonitored();
        for (int i = index; i < entries - 1; ++i)
            controller.btnPrevStepTapped();
        controller.enableActionsOnMainThread();
    }

    // A finished run that delivered `image`.
    void deliverResult(const Picture& image)
    {
        controller.enhancingProcessStarted();
        controller.enhancingProcessCompletedWithOutputImage(image);
        QCoreApplication::processEvents();
    }

    static Picture redPicture()
    {
        QImage pixels(4, 4, QImage::Format_RGBA8888);
        pixels.fill(Qt::red);
        return Picture(pixels);
    }

    AppDocumentState state;
    ScriptedDialogs dialogs;
    QMainWindow window;
    MainScreenViewController controller{state, dialogs};
};

QStringList namesOfTheScreen()
{
    QStringList names = {
        // Window and title bar.
        "vwTopContainer", "headerBG", "mainBG", "imageVwBG", "lblAppTitle", "btnCloseWindow", "btnMinimizeWindow",
        "btnZoomWindow",
        // Toolbar.
        "btnAddPhoto", "btnExport", "btnShareService", "btnTogglePreview", "btnPreviousStep", "btnNextStep",
        "btnResetSteps",
        // Main area, preview and information bar.
        "vwMainContainer", "txtAddPhoto", "vwPreviewContainer", "vwImageContainer", "imgPreviewPhoto",
        "vwDenoisedPreview", "imgFilteredImgVW", "touchDrawvw", "vwBottom", "txtFileInfo", "progressBar",
        // Sheets.
        "winNewImageProgress", "nwImgProgressBar", "lblNewImgProgressbar", "windowSaveChanges", "lblSaveChangeHeader",
        // Mask and brush.
        "btnFullImg", "btnDrawMask", "btnPaint", "btnEraser", "sliderBrushDiameter", "sliderBrushHardness",
        "txtBrushDiameter", "txtBrushHardness",
        // Adjustment sidebar.
        "vwSidebarSetting", "scrollViewSetting", "vwSettings", "vwHdrSettingOptions", "vwSmartToneSettingOptions",
        "vwImageRadianceSettingOptions", "vwColorSettingOptions", "vwColorFilterSettingOptions",
        "vwVignetteSettingOptions", "vwDenoiseSettingOptions", "lblSmartEnhancement", "lblToneAdjust",
        "lblRadialAdjust", "lblColorAdjust", "lblColorFilter", "lblAmount", "lblColorEnhancement",
        "lblContrastEnhancement", "lblContrast", "lblHighlights", "lblShadows", "lblExposure", "lblBrightness",
        "lblSharpness", "lblGlow", "lblSoftness", "lblTemperature", "lblTint", "lblVibrance", "lblGamma", "lblHue",
        "lblSaturation", "checkColorEnhance", "checkContrastEnhance", "btnColorFilterHue", "btnColorFilterSaturation",
        "btnColorFilterLuminance", "boxColorFilterHue", "boxColorFilterSaturation", "boxColorFilterLuminance",
    };
    const char* pairs[][2] = {
        {"sliderHDRAmount", "txtHdrAmount"},     {"sliderHighlights", "txtHighlights"},
        {"sliderShadows", "txtShadows"},         {"sliderContrast", "txtContrast"},
        {"sliderExposure", "txtExposure"},       {"sliderBrightness", "txtBrightness"},
        {"sliderSharpen", "txtSharpen"},         {"sliderGlow", "txtGlow"},
        {"sliderSoftness", "txtSoftness"},       {"sliderTemp", "txtTemp"},
        {"sliderTint", "txtTint"},               {"sliderVibrance", "txtVibrance"},
        {"sliderGamma", "txtGamma"},             {"sliderHue", "txtHue"},
        {"sliderSaturation", "txtSaturation"},   {"sliderVignetteAmount", "txtVignetteAmount"},
        {"sliderVignetteSize", "txtVignetteSize"}, {"sliderDenoise", "txtDenoise"},
    };
    for (const auto& pair : pairs)
        names << pair[0] << pair[1];
    for (const char* colour : {"Red", "Green", "Blue", "Yellow", "Cyan", "Violet"}) {
        for (const char* kind : {"Hue", "Saturation", "Luminance"}) {
            names << QString("slider%1Color%2").arg(colour, kind);
            names << QString("txt%1Color%2").arg(colour, kind);
        }
    }
    return names;
}

TEST_F(MainScreen, EveryNamedViewAndControlExistsOnce)
{
    for (const QString& name : namesOfTheScreen()) {
        const auto found = window.findChildren<QObject*>(name);
        EXPECT_EQ(found.size(), 1) << qPrintable(name);
    }
    EXPECT_EQ(controller.view()->objectName(), "MainScreenViewController");
}

TEST_F(MainScreen, TitleBarIsInstalledWithTheMenu)
{
    QWidget* bar = controller.vwTopContainer();
    EXPECT_EQ(window.menuWidget(), bar);
    EXPECT_EQ(bar->height(), 40);
    EXPECT_TRUE(bar->isVisible());
    auto* menu = window.findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(bar->isAncestorOf(menu));
    EXPECT_EQ(controller.windowMain(), &window);
}

TEST_F(MainScreen, InitialSetUpTooltipsAndState)
{
    const char* tips[][2] = {
        {"btnTogglePreview", "Preview"},       {"btnAddPhoto", "Open Image"}, {"btnExport", "Save"},
        {"btnShareService", "Share"},          {"btnPreviousStep", "Undo"},   {"btnNextStep", "Redo"},
        {"btnResetSteps", "Reset"},            {"btnColorFilterHue", "Adjust Hue"},
        {"btnColorFilterSaturation", "Adjust Saturation"}, {"btnColorFilterLuminance", "Adjust Luminance"},
    };
    for (const auto& tip : tips)
        EXPECT_EQ(named(tip[0])->toolTip(), QString(tip[1])) << tip[0];

    EXPECT_EQ(controller.currentZooomFactor(), 1.0f);
    EXPECT_FALSE(controller.isRunningAlgorithm());
    EXPECT_EQ(controller.toolType(), MainScreenViewController::kToolFullImage);
    EXPECT_TRUE(state.isUiDisabled);
    EXPECT_TRUE(named<QAbstractButton>("btnFullImg")->isChecked());
    EXPECT_FALSE(named<QAbstractButton>("btnDrawMask")->isChecked());
    EXPECT_TRUE(controller.defaultHdrSetting().applyHdr());
    EXPECT_TRUE(controller.defaultHdrSetting().applyColorCorrection());
    EXPECT_FALSE(controller.defaultHdrSetting().applyContrastCorrection());
    auto* amount = named<PanelSlider>("sliderHDRAmount");
    EXPECT_DOUBLE_EQ(amount->minValue(), 10);
    EXPECT_DOUBLE_EQ(amount->maxValue(), 100);
    EXPECT_EQ(named<QLineEdit>("txtHdrAmount")->text(), "15");
    EXPECT_EQ(named<QLineEdit>("txtSaturation")->text(), "50");
}

TEST_F(MainScreen, EmptyState)
{
    EXPECT_FALSE(named("vwPreviewContainer")->isVisible());
    EXPECT_FALSE(named("vwSidebarSetting")->isVisible());
    EXPECT_TRUE(named("txtAddPhoto")->isVisible());
    for (const char* name : {"btnExport", "btnShareService", "btnPreviousStep", "btnNextStep", "btnResetSteps"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    for (const char* name : {"btnAddPhoto", "btnTogglePreview"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
}

TEST_F(MainScreen, LayoutFramesAndProgressStrip)
{
    QWidget* view = controller.view();
    QWidget* main = named("vwMainContainer");
    QWidget* bottom = named("vwBottom");
    QWidget* sidebar = named("vwSidebarSetting");
    EXPECT_EQ(main->x(), 15);
    EXPECT_EQ(main->width(), view->width() - sidebar->width() - 30);
    EXPECT_EQ(main->height(), view->height() - bottom->height());

    auto* strip = named<QProgressBar>("progressBar");
    EXPECT_EQ(strip->parentWidget(), main);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, main->width(), 3));
    EXPECT_FALSE(strip->isVisible());

    // The strip fills in the accent colour.
    controller.showProgressStrip(1.0);
    strip->setValue(strip->maximum());
    const QImage pixels = strip->grab().toImage();
    const QColor middle = pixels.pixelColor(pixels.width() / 2, 1);
    EXPECT_EQ(middle, QColor(190, 126, 6));
}

TEST_F(MainScreen, RunningModeDisablesExactlyTheListedControls)
{
    enterDefaultModeWithHistory(3, 1);
    const QMap<QObject*, bool> before = controlStates();
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (named("vwSettings")->isAncestorOf(static_cast<QWidget*>(it.key()))) {
            ASSERT_TRUE(it.value()) << qPrintable(it.key()->objectName());
        }
    }

    controller.enhancingProcessStarted();
    EXPECT_TRUE(controller.isRunningAlgorithm());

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
        if (during.value(it.key()) != it.value()) {
            changed.insert(it.key());
            EXPECT_FALSE(during.value(it.key())) << qPrintable(it.key()->objectName());
        }
    }
    EXPECT_EQ(changed, expected);
    // Toolbar 7; sidebar: 36 sliders with their fields, 2 switches, 3 mode and 6 reset buttons.
    EXPECT_EQ(expected.size(), 7 + 36 * 2 + 2 + 3 + 6);
    EXPECT_FALSE(controller.isWindowResizable());
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(controller.windowButtonsAct());

    // Default mode gives back exactly what running mode took.
    controller.enableActionsOnMainThread();
    EXPECT_EQ(controlStates(), before);
    EXPECT_TRUE(controller.isWindowResizable());
    EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
    EXPECT_TRUE(controller.windowButtonsAct());
}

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
    controller.enhancingProcessStarted();
    enterDefaultModeWithHistory(c.entries, c.index);
    EXPECT_EQ(controller.settingsHistory().count(), c.entries);
    EXPECT_EQ(controller.settingsHistory().currentIndex(), c.index);
    EXPECT_EQ(named("btnPreviousStep")->isEnabled(), c.undo);
    EXPECT_EQ(named("btnNextStep")->isEnabled(), c.redo);
    EXPECT_EQ(named("btnResetSteps")->isEnabled(), c.reset);
    for (const char* name : {"btnAddPhoto", "btnExport", "btnShareService", "btnTogglePreview"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
}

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
    controller.addActionToBeMonitored();
    exposure->setDoubleValue(10);
    controller.addActionToBeMonitored();
    exposure->setDoubleValue(20);
    controller.addActionToBeMonitored();
    EXPECT_TRUE(named("btnPreviousStep")->isEnabled());
    EXPECT_FALSE(named("btnNextStep")->isEnabled());

    click("btnPreviousStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 10);
    EXPECT_EQ(exposureText->text(), "10");
    EXPECT_TRUE(named("btnNextStep")->isEnabled());
    click("btnPreviousStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 0);
    EXPECT_FALSE(named("btnPreviousStep")->isEnabled());
    click("btnNextStep");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 10);

    const SettingObject snapshot = controller.createPresetObjectFromSettingWithTitle("Action Monitor");
    EXPECT_FLOAT_EQ(snapshot.exposure(), 10);
    EXPECT_FLOAT_EQ(snapshot.hdrAmount(), 15);
    EXPECT_TRUE(snapshot.applyColorCorrection());
    EXPECT_EQ(snapshot.colorFilterMode(), kColorFilterSaturation);
    EXPECT_FALSE(snapshot.dateString().isEmpty());

    exposure->setDoubleValue(30);
    click("btnResetSteps");
    EXPECT_DOUBLE_EQ(exposure->doubleValue(), 0);
    EXPECT_EQ(controller.settingsHistory().count(), 1);
    for (const char* name : {"btnPreviousStep", "btnNextStep", "btnResetSteps"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
}

TEST_F(MainScreen, WindowButtonsSendNothingWhileRunning)
{
    controller.enhancingProcessStarted();
    for (const char* name : {"btnCloseWindow", "btnMinimizeWindow", "btnZoomWindow"}) {
        auto* b = named<ImageButton>(name);
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 0) << name;
        EXPECT_TRUE(b->isEnabled()) << name;  // pressing it does not leave it disabled
        EXPECT_FALSE(b->state()) << name;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.isMinimized());

    controller.enableActionsOnMainThread();
    QTest::mouseClick(named("btnCloseWindow"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());  // nothing open, nothing to save: the window closes
}

TEST_F(MainScreen, ClosingWithUnsavedChangesAsksFirst)
{
    state.selectedImageFile = "/photos/beach.jpg";
    state.arraySelectedImagesToProcess = {state.selectedImageFile};
    controller.btnCloseWindowTapped(nullptr);
    auto* sheet = named<QDialog>("windowSaveChanges");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(named<QLabel>("lblSaveChangeHeader")->text(),
              "Do you want to save the changes made to the image \"beach.jpg\" ? Your changes will be lost if you "
              "don't save them.");
    QTest::mouseClick(named("btnCancelChanges"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainScreen, CompletionEndsRunningModeAlsoWithoutAPicture)
{
    deliverResult(redPicture());
    controller.enhancingProcessStarted();
    controller.enhancingProcessCompletedWithOutputImage(Picture());
    EXPECT_TRUE(controller.isRunningAlgorithm());  // the follow-up is queued, not run inside the callback
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isRunningAlgorithm());
    EXPECT_EQ(controller.imgFilteredOriginal().pixelWidth(), 4);  // the previous after picture stays
    EXPECT_TRUE(named("btnAddPhoto")->isEnabled());
}

TEST_F(MainScreen, ProgressStripNeverFillsBeforeTheRunEnds)
{
    controller.enhancingProcessStarted();
    controller.showProgressStrip(2.0);
    auto* strip = named<QProgressBar>("progressBar");
    EXPECT_TRUE(strip->isVisible());
    for (int i = 0; i < 80; ++i)
        controller.updateProgress();
    EXPECT_DOUBLE_EQ(controller.progressEstimate().counter(), 2.0 - 2.0 / 40);
    EXPECT_LT(strip->value(), strip->maximum());

    controller.enhancingProcessCompletedWithOutputImage(Picture());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(controller.progressEstimate().counter(), controller.progressEstimate().estimate());
    EXPECT_EQ(strip->value(), strip->maximum());
    controller.updateProgress();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(MainScreen, NewImageSheetStaysUpTwoSecondsWithRealTimers)
{
    auto* sheet = named<QDialog>("winNewImageProgress");
    QElapsedTimer clock;
    clock.start();
    controller.showNewImageProgressBar();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    controller.completeNIProgressBar();  // the first result arrives at once
    while (sheet->isVisible() && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_GE(clock.elapsed(), 1900);  // 20 ticks of 0.1 s; timers may fire a little early
    EXPECT_FALSE(controller.newImageProgress().isRunning());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainScreen, ObserversAreRegisteredInOrder)
{
    const QStringList expected = {
        kNotificationOpenPhotoFromMenuTapped, kNotificationClosePhotoFromMenuTapped,
        kNotificationSavePhotoFromMenuTapped, kNotificationSetupHeader,
        kNotificationWindowResized,           kNotificationWindowEndResizing,
        kNotificationBurshDrawedRegionUpdated, kNotificationMouseout,
        kNotificationMouseIn,
    };
    EXPECT_EQ(NotificationCenter::defaultCenter().observedNames(&controller), expected);
}

TEST_F(MainScreen, MenuNotificationsReachTheirHandlers)
{
    QSignalSpy open(&controller, &MainScreenViewController::openPanelRequested);
    QSignalSpy save(&controller, &MainScreenViewController::saveRequested);
    NotificationCenter::defaultCenter().post(kNotificationOpenPhotoFromMenuTapped);
    NotificationCenter::defaultCenter().post(kNotificationSavePhotoFromMenuTapped);
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(save.count(), 1);
    NotificationCenter::defaultCenter().post(kNotificationClosePhotoFromMenuTapped);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainScreen, MaskModeEnablesTheBrush)
{
    for (const char* name : {"btnPaint", "btnEraser", "sliderBrushDiameter", "txtBrushHardness"})
        EXPECT_FALSE(named(name)->isEnabled()) << name;
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    EXPECT_EQ(controller.toolType(), MainScreenViewController::kToolPaint);
    EXPECT_TRUE(named<QAbstractButton>("btnDrawMask")->isChecked());
    EXPECT_FALSE(named<QAbstractButton>("btnFullImg")->isChecked());
    EXPECT_TRUE(named<QAbstractButton>("btnPaint")->isChecked());
    EXPECT_FALSE(state.isUiDisabled);
    for (const char* name : {"btnPaint", "btnEraser", "sliderBrushDiameter", "txtBrushHardness"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;
    QTest::mouseClick(named("btnEraser"), Qt::LeftButton);
    EXPECT_EQ(controller.toolType(), MainScreenViewController::kToolErase);
    QTest::mouseClick(named("btnFullImg"), Qt::LeftButton);
    EXPECT_EQ(controller.toolType(), MainScreenViewController::kToolFullImage);
    EXPECT_TRUE(state.isUiDisabled);
}

TEST_F(MainScreen, HoveringTheCompareButtonShowsTheBeforePicture)
{
    deliverResult(redPicture());
    QWidget* after = named("vwDenoisedPreview");
    ASSERT_FALSE(after->isHidden());

    QWidget* toggle = named("btnTogglePreview");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), toggle->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(toggle, &enter);
    EXPECT_TRUE(after->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(toggle, &leave);
    EXPECT_FALSE(after->isHidden());
}

TEST_F(MainScreen, ToolbarButtonsActOnEveryClick)
{
    QSignalSpy open(&controller, &MainScreenViewController::openPanelRequested);
    auto* add = named<ImageButton>("btnAddPhoto");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(open.count(), 3);
    EXPECT_FALSE(add->state());  // stays off, so the hover picture keeps showing
    EXPECT_TRUE(add->isEnabled());
}

TEST_F(MainScreen, SegmentLookFollowsTheChoice)
{
    auto look = [this](const char* name) {
        auto* b = named<CustomButton>(name);
        return std::make_tuple(b->isChecked(), b->layerBackgroundColor() == QColor(190, 126, 6), b->imageName());
    };
    EXPECT_EQ(look("btnFullImg"), std::make_tuple(true, true, QString("Full_icon_sel")));
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(false, false, QString("Mask_icon_normal")));
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    EXPECT_EQ(look("btnFullImg"), std::make_tuple(false, false, QString("Full_icon_normal")));
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(true, true, QString("Mask_icon_sel")));
    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);  // a second click keeps the choice
    EXPECT_EQ(look("btnDrawMask"), std::make_tuple(true, true, QString("Mask_icon_sel")));

    QTest::mouseClick(named("btnColorFilterHue"), Qt::LeftButton);
    EXPECT_EQ(look("btnColorFilterHue"), std::make_tuple(true, true, QString("Hue_icon_sel")));
    EXPECT_EQ(look("btnColorFilterSaturation"), std::make_tuple(false, false, QString("Saturation_icon_normal")));
    EXPECT_TRUE(named("boxColorFilterHue")->isVisibleTo(named("vwSettings")));
}

TEST_F(MainScreen, NumberFieldsTakeDecimalsOnlyAndBrushFieldsClamp)
{
    auto* amount = named<QLineEdit>("txtHdrAmount");
    auto* contrast = named<QLineEdit>("txtContrast");
    ASSERT_NE(amount->validator(), nullptr);
    EXPECT_EQ(amount->validator(), contrast->validator());  // one shared formatter
    amount->clear();
    QTest::keyClicks(amount, "12x.5");
    EXPECT_EQ(amount->text(), "12.5");

    QTest::mouseClick(named("btnDrawMask"), Qt::LeftButton);
    auto* field = named<QLineEdit>("txtBrushDiameter");
    auto* slider = named<PanelSlider>("sliderBrushDiameter");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "500");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), slider->maxValue());
    EXPECT_EQ(field->text(), QString::number(int(slider->maxValue())));
}

}  // namespace
