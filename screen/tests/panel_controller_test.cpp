/*
 * Tests the settings sidebar through its own widgets, in a main window with a photo open. The
 * fixture records the panel's defaults as the first history entry. For each renderRequested signal
 * it keeps the HDR amount, the settings snapshot and the history length at that moment, so tests
 * can check what was rendered and whether the entry came before or after the render. Tests type,
 * click, drag, scroll and step the history, then read sliders, field texts and the history's count
 * and position. Later tests pass snapshots to tonelift::applyChain on a small synthetic picture or
 * to engineSwitchesFromSettings, and one measures texts at three window sizes.
 */
#include "adjust/chain.h"
#include "adjust/panel/panel_rows.h"
#include "adjust/panel/panel_slider.h"
#include "controls/custom_button.h"
#include "flow/run_flow.h"
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"
#include "screen/panel_controller.h"
#include "screen/tests/test_window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// One render request as the session would take it: the HDR amount, the
// snapshot of the panel at that moment and the history's length then.
struct Render {
    float hdrAmount;
    SettingObject snapshot;
    // Equals the history count after the edit when the entry was recorded before the render, and
    // one less when the render came first.
    qint64 entriesBefore;
};

// The main window with a photo open: the sidebar on show, the history started
// with the panel's defaults, and every render request kept.
class Panel : public ::testing::Test {
public:
    // The render hook is connected only after the photo is opened, so the opening's own refresh
    // and first entry add nothing to `renders`. Every test therefore starts with one entry and no
    // renders.
    void SetUp() override
    {
        showInMainWindow(window, controller);
        // The sidebar is shown and raised so its widgets are visible and take clicks.
        named("vwSidebarSetting")->show();
        named("vwSidebarSetting")->raise();
        openPhoto();
        QObject::connect(&controller.panel(), &PanelController::renderRequested, &controller, [this] {
            const SettingObject snapshot = controller.panel().currentSettings();
            renders.push_back({snapshot.hdrAmount(), snapshot, controller.panel().history().count()});
        });
        // Runs work queued by the opening before the test body starts.
        QCoreApplication::processEvents();
    }

    // What opening a photo does to the panel and the history (the photo has
    // no preview input, so nothing runs).
    void openPhoto()
    {
        // The folder macro and the file name join into one string literal at compile time.
        ASSERT_TRUE(controller.session().open(QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg")));
        controller.panel().refreshPanel(true);
        // This first entry holds the defaults, so entries() is 1 at the start of every test.
        controller.panel().recordHistoryStep();
    }

    // A missing widget fails the test with its object name in the message.
    template <typename T = QWidget>
    T* named(const char* name) const
    {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    PanelSlider* slider(const char* name) const { return named<PanelSlider>(name); }

    void type(const char* fieldName, const QString& text)
    {
        auto* field = named<QLineEdit>(fieldName);
        // Focus and a full selection make the typed text replace the field's content; Return then
        // commits it.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Queued reactions to the click run before the caller's checks.
    void click(const char* name)
    {
        QWidget* w = named(name);
        w->setFocus();  // a click on a hidden-in-scroll control: make sure it is shown
        qobject_cast<QScrollArea*>(named("scrollViewSetting"))->ensureWidgetVisible(w);
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // position() is the zero-based index of the current entry: with three entries and the last one
    // current, it is 2.
    qint64 entries() const { return controller.panel().history().count(); }
    qint64 position() const { return controller.panel().history().currentIndex(); }
    bool enabled(const char* name) const { return named(name)->isEnabled(); }

    ScriptedDialogs dialogs;
    QMainWindow window;
    // Declared after the dialogs and the window, so it is built with both in place and destroyed
    // before them.
    MainScreenViewController controller{dialogs};
    std::vector<Render> renders;
};

// --- Typing into the fields -------------------------------------------------

struct TypedCase {
    // Each case holds the field typed into, its slider, the text typed, the slider's expected
    // value and the text the field then shows.
    const char* field;
    const char* slider;
    const char* typed;
    double sliderValue;
    const char* shown;
};

class PanelTyping : public Panel, public ::testing::WithParamInterface<TypedCase> {};

// Two entries, and an entriesBefore of 2, show the entry was recorded before the render.
TEST_P(PanelTyping, TypedValueIsHeldToTheSliderAndWrittenInTheRowFormat)
{
    const TypedCase c = GetParam();
    type(c.field, c.typed);
    EXPECT_NEAR(slider(c.slider)->doubleValue(), c.sliderValue, 1e-9);
    EXPECT_EQ(named<QLineEdit>(c.field)->text(), c.shown);
    // One entry and one render, the entry first.
    EXPECT_EQ(entries(), 2);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].entriesBefore, 2);
}

// In these cases, 150 on the HDR amount is held to 100 and 5 is raised to 10. Brightness keeps
// 0.256 but shows two decimals, 0.26. Denoise rounds 0.0123 to 0.012 and shows three decimals.
// Contrast stops at -100, and a lone minus sign on exposure reads as 0.
INSTANTIATE_TEST_SUITE_P(Fields, PanelTyping,
                         ::testing::Values(TypedCase{"txtHdrAmount", "sliderHDRAmount", "150", 100, "100"},
                                           TypedCase{"txtHdrAmount", "sliderHDRAmount", "5", 10, "10"},
                                           TypedCase{"txtBrightness", "sliderBrightness", "0.256", 0.256, "0.26"},
                                           TypedCase{"txtDenoise", "sliderDenoise", "0.0123", 0.012, "0.012"},
                                           TypedCase{"txtContrast", "sliderContrast", "-400", -100, "-100"},
                                           TypedCase{"txtExposure", "sliderExposure", "-", 0.0, "0"}));

// The render carries the clamped amount. At the lowest amount, 10, the snapshot's applyHdr is
// false.
TEST_F(Panel, TypedHdrAmountRendersWithTheClampedStrength)
{
    type("txtHdrAmount", "150");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].hdrAmount, 100);
    EXPECT_FLOAT_EQ(controller.panel().hdrAmount(), 100);
    type("txtHdrAmount", "5");
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[1].hdrAmount, 10);
    EXPECT_FALSE(renders[1].snapshot.applyHdr());
}

// Focus passes through the contrast field without a keystroke. A Return sent to it after focus has
// moved on makes no entry and no render.
TEST_F(Panel, LeavingAFieldUntouchedIsNoEdit)
{
    auto* field = named<QLineEdit>("txtContrast");
    field->setFocus();
    named<QLineEdit>("txtGlow")->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(renders.empty());
}

// --- Sliders ----------------------------------------------------------------

// The point of `value` on a slider's bar, in the slider's coordinates.
QPoint pointOf(PanelSlider* s, double value)
{
    // Maps the value to a fraction of the range, then onto the bar inset 4 px at each end. For a
    // width of 208 and a range of 0 to 100, the value 50 gives f = 0.5 and x = 4 + 0.5 * 200 =
    // 104, at half the height.
    const double f = (value - s->minValue()) / (s->maxValue() - s->minValue());
    return QPoint(int(std::lround(4 + f * (s->width() - 8))), s->height() / 2);
}

// During a drag only the slider and its field change. The release records one entry and sends one
// render carrying the dragged glow.
TEST_F(Panel, SliderActsOnReleaseWhileItsFieldFollowsTheDrag)
{
    PanelSlider* glow = slider("sliderGlow");
    qobject_cast<QScrollArea*>(named("scrollViewSetting"))->ensureWidgetVisible(glow);
    QTest::mousePress(glow, Qt::LeftButton, {}, pointOf(glow, 0));
    QTest::mouseMove(glow, pointOf(glow, 50));
    QTest::mouseMove(glow, pointOf(glow, 60));
    EXPECT_GT(glow->doubleValue(), 40);
    // The field shows the slider's value rounded to a whole number.
    EXPECT_EQ(named<QLineEdit>("txtGlow")->text(), QString::asprintf("%.0f", glow->doubleValue()));
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(entries(), 1);
    QTest::mouseRelease(glow, Qt::LeftButton, {}, pointOf(glow, 60));
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(entries(), 2);
    EXPECT_FLOAT_EQ(renders[0].snapshot.glow(), float(glow->doubleValue()));

    // Arrow keys: the preview follows each step, and a burst of steps is one
    // change once the keys rest.
    glow->setFocus();
    const double before = glow->doubleValue();
    QSignalSpy live(&controller.panel(), &PanelController::liveRenderRequested);
    QSignalSpy committed(&controller.panel(), &PanelController::renderRequested);
    // Each Right key moves glow by 1 and at once sends a live render. The committed render arrives
    // only later, after the wait, so the two steps make one entry and one render.
    QTest::keyClick(glow, Qt::Key_Right);
    QTest::keyClick(glow, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(glow->doubleValue(), before + 2);
    EXPECT_EQ(live.count(), 2);
    EXPECT_EQ(renders.size(), 1u);
    ASSERT_TRUE(committed.wait(5000));
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_FLOAT_EQ(renders[1].snapshot.glow(), float(before + 2));
    EXPECT_EQ(entries(), 3);
}

// With the session closed, keys and typing still move the sliders, but no entry is recorded and no
// render is asked for.
TEST_F(Panel, MovingASliderWithNoPhotoOpenChangesOnlyTheSlider)
{
    controller.session().close();
    for (const char* name : {"sliderExposure", "sliderHDRAmount"}) {
        PanelSlider* s = slider(name);
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
        EXPECT_GT(s->doubleValue(), s->minValue()) << name;
    }
    type("txtShadows", "20");
    EXPECT_DOUBLE_EQ(slider("sliderShadows")->doubleValue(), 20);
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(renders.empty());
}

TEST_F(Panel, HdrAmountDoesNotRenderDuringARun)
{
    // Running mode comes first. hdrAmountChanged is called directly, as the slider's handler would
    // call it: the panel keeps 40 but asks for no render and records nothing.
    controller.enterRunningMode();
    PanelSlider* amount = slider("sliderHDRAmount");
    amount->setDoubleValue(40);
    controller.panel().hdrAmountChanged(amount);
    EXPECT_FLOAT_EQ(controller.panel().hdrAmount(), 40);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(entries(), 1);
}

// --- Scrolling --------------------------------------------------------------

// A wheel turn as the window system delivers it: to the widget under the
// pointer, then on to each parent in turn while the event is ignored.
void wheel(QWidget* target, QPoint at, int delta)
{
    // The global point is fixed once and mapped into each widget in turn, so every receiver gets
    // the same spot in its own coordinates.
    const QPoint global = target->mapToGlobal(at);
    for (QWidget* w = target; w; w = w->parentWidget()) {
        const QPoint local = w->mapFromGlobal(global);
        // A vertical angle delta of 120 is one wheel notch, and a negative delta scrolls down.
        // There is no pixel delta and no scroll phase, and the direction is not inverted.
        QWheelEvent event(local, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return;
    }
}

// A slider without focus passes the wheel on to the scroll area, so the panel scrolls and no value
// changes.
TEST_F(Panel, WheelOverThePanelScrollsAndChangesNothing)
{
    auto* scroll = named<QScrollArea>("scrollViewSetting");
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without a scroll range the wheel could not move the bar, and the scrolling check below would
    // prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the panel should be taller than the window";
    bar->setValue(0);
    std::vector<double> before;
    for (const PanelRow& row : panelRows())
        before.push_back(slider(row.sliderName)->doubleValue());

    PanelSlider* contrast = slider("sliderContrast");
    ASSERT_TRUE(contrast->isVisible());
    // Two notches down over contrast scroll the panel and leave every slider's value as it was.
    wheel(contrast, pointOf(contrast, 0), -120);
    wheel(contrast, pointOf(contrast, 0), -120);
    EXPECT_GT(bar->value(), 0);
    for (size_t i = 0; i < panelRows().size(); ++i)
        EXPECT_EQ(slider(panelRows()[i].sliderName)->doubleValue(), before[i]) << panelRows()[i].sliderName;
    EXPECT_TRUE(renders.empty());

    // Once clicked, the slider takes the wheel, and a wheel step acts like a release.
    scroll->ensureWidgetVisible(contrast);
    // Clicking at the point of the current value gives the slider the wheel without moving it far.
    // Renders are counted after the click, so the wheel's own render is isolated.
    QTest::mouseClick(contrast, Qt::LeftButton, {}, pointOf(contrast, contrast->doubleValue()));
    const int scrolled = bar->value();
    const size_t rendersAfterClick = renders.size();
    const double value = contrast->doubleValue();
    // One notch up now changes the value, leaves the scroll bar where it was, and asks for exactly
    // one render, as a release would.
    wheel(contrast, pointOf(contrast, value), 120);
    EXPECT_NE(contrast->doubleValue(), value);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(renders.size(), rendersAfterClick + 1);

    // Leaving it, with the focus gone elsewhere, gives the wheel back to the panel.
    named("txtGlow")->setFocus();
    // A leave event, with focus on another field, makes the slider give up the wheel.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(contrast, &leave);
    EXPECT_FALSE(contrast->takesWheel());
}

// --- Switches and colour-filter modes -----------------------------------------

TEST_F(Panel, SwitchesRecordThenRenderWithTheCurrentStrength)
{
    // The switch records its entry before the render (entriesBefore 2) and renders with the opened
    // amount, 15. Colour enhance starts on, so clicking it turns it off in the next snapshot.
    click("checkContrastEnhance");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].hdrAmount, 15);
    EXPECT_EQ(renders[0].entriesBefore, 2);
    EXPECT_TRUE(renders[0].snapshot.applyContrastCorrection());
    click("checkColorEnhance");
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_FALSE(renders[1].snapshot.applyColorCorrection());
}

TEST_F(Panel, ColourFilterButtonOfTheModeOnShowRecordsNothing)
{
    // Reports the button's checked state and whether its background has the colour used for the
    // mode on show.
    auto look = [this](const char* name) {
        auto* b = named<CustomButton>(name);
        return std::make_pair(b->isChecked(), b->layerBackgroundColor() == QColor(190, 126, 6));
    };
    // Saturation is the mode on show after opening, so clicking its button records nothing and
    // renders nothing.
    click("btnColorFilterSaturation");
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(look("btnColorFilterSaturation"), std::make_pair(true, true));

    click("btnColorFilterLuminance");
    EXPECT_EQ(entries(), 2);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].snapshot.colorFilterMode(), kColorFilterLuminance);
    EXPECT_EQ(look("btnColorFilterLuminance"), std::make_pair(true, true));
    EXPECT_EQ(look("btnColorFilterSaturation"), std::make_pair(false, false));
    // isVisibleTo, measured against vwSettings, judges the boxes within the panel regardless of
    // scrolling.
    QWidget* settings = named("vwSettings");
    EXPECT_TRUE(named("boxColorFilterLuminance")->isVisibleTo(settings));
    EXPECT_FALSE(named("boxColorFilterSaturation")->isVisibleTo(settings));
}

// --- Section resets -----------------------------------------------------------

TEST_F(Panel, VignetteResetActsOnlyWhenSomethingIsOff)
{
    // With the vignette at its defaults, the reset records nothing and renders nothing.
    click("btnResetVignetteSettings");
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(renders.empty());

    type("txtVignetteAmount", "30");
    type("txtVignetteSize", "60");
    renders.clear();
    // After two typed entries (three in all), the reset sets the amount to 0 and the size to 20.
    // It renders while the count is still 3, then records the fourth entry: the reverse of the
    // order used for typing.
    click("btnResetVignetteSettings");
    EXPECT_DOUBLE_EQ(slider("sliderVignetteAmount")->doubleValue(), 0);
    EXPECT_DOUBLE_EQ(slider("sliderVignetteSize")->doubleValue(), 20);
    EXPECT_EQ(named<QLineEdit>("txtVignetteSize")->text(), "20");
    // Render first, then the entry.
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].entriesBefore, 3);
    EXPECT_EQ(entries(), 4);
}

// After opening, the amount is 15, and contrast enhance has just been turned on. The reset goes to
// amount 10, turns contrast enhance off and colour enhance on, renders once and adds one entry. A
// second reset finds nothing to change and does nothing.
TEST_F(Panel, EngineResetGoesToTheWeakestStrengthAndTheDefaultSwitches)
{
    click("checkContrastEnhance");
    renders.clear();
    const qint64 before = entries();
    click("btnResetHdrSettings");  // the amount is 15 after opening
    EXPECT_DOUBLE_EQ(slider("sliderHDRAmount")->doubleValue(), 10);
    EXPECT_FLOAT_EQ(controller.panel().hdrAmount(), 10);
    EXPECT_FALSE(named<QAbstractButton>("checkContrastEnhance")->isChecked());
    EXPECT_TRUE(named<QAbstractButton>("checkColorEnhance")->isChecked());
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].hdrAmount, 10);
    EXPECT_EQ(entries(), before + 1);

    click("btnResetHdrSettings");
    EXPECT_EQ(renders.size(), 1u);
    EXPECT_EQ(entries(), before + 1);
}

// The tone reset puts glow back to 0 and highlights to 100. The last check shows that the
// light-and-detail options and the smart-tone options share one parent.
TEST_F(Panel, ToneResetCoversTheLightAndDetailGroup)
{
    type("txtGlow", "40");
    type("txtHighlights", "70");
    click("btnResetToneSettings");
    EXPECT_DOUBLE_EQ(slider("sliderGlow")->doubleValue(), 0);
    EXPECT_DOUBLE_EQ(slider("sliderHighlights")->doubleValue(), 100);
    EXPECT_EQ(named<QLineEdit>("txtGlow")->text(), "0");
    EXPECT_EQ(named("vwImageRadianceSettingOptions")->parentWidget(),
              named("vwSmartToneSettingOptions")->parentWidget());
}

// Red saturation is set while the saturation mode shows, then red hue while the hue mode shows. A
// reset during hue mode clears only the hue value and keeps saturation at 30, and a second reset
// adds no entry.
TEST_F(Panel, ColourFilterResetTouchesOnlyTheModeOnShow)
{
    type("txtRedColorSaturation", "30");
    click("btnColorFilterHue");
    type("txtRedColorHue", "-20");
    const qint64 before = entries();
    click("btnResetColorFilterSettings");
    EXPECT_DOUBLE_EQ(slider("sliderRedColorHue")->doubleValue(), 0);
    EXPECT_DOUBLE_EQ(slider("sliderRedColorSaturation")->doubleValue(), 30);
    EXPECT_EQ(entries(), before + 1);
    click("btnResetColorFilterSettings");
    EXPECT_EQ(entries(), before + 1);
}

// --- History ----------------------------------------------------------------

TEST_F(Panel, HistoryStepsThroughTheButtons)
{
    // Clicks the step buttons directly, then runs queued work before the checks.
    auto clickStep = [this](const char* name) {
        QTest::mouseClick(named(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    // Typing 10 and then 20 gives the entries [0, 10, 20], with the current position at index 2.
    type("txtExposure", "10");
    type("txtExposure", "20");
    EXPECT_EQ(entries(), 3);
    EXPECT_EQ(position(), 2);
    EXPECT_TRUE(enabled("btnPreviousStep"));
    EXPECT_TRUE(enabled("btnResetSteps"));
    EXPECT_FALSE(enabled("btnNextStep"));

    renders.clear();
    // Two steps back reach index 0. Each step renders and restores the slider and its field, but
    // adds no entry.
    clickStep("btnPreviousStep");
    clickStep("btnPreviousStep");
    EXPECT_EQ(position(), 0);
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 0);
    EXPECT_EQ(named<QLineEdit>("txtExposure")->text(), "0");
    EXPECT_FALSE(enabled("btnPreviousStep"));
    EXPECT_TRUE(enabled("btnNextStep"));
    // Each step rendered, and none recorded.
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_EQ(entries(), 3);
    controller.panel().stepBack();  // at the start: nothing
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(renders.size(), 2u);

    // A change after stepping back goes behind the later entries.
    type("txtExposure", "30");
    // Typing 30 at index 0 keeps 10 and 20 and appends: the entries become [0, 10, 20, 30], at
    // position 3. Previous then goes to 20, the entry before the new one, not back to 0.
    EXPECT_EQ(entries(), 4);
    EXPECT_EQ(position(), 3);
    clickStep("btnPreviousStep");
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 20);
    clickStep("btnNextStep");
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 30);
    EXPECT_FALSE(enabled("btnNextStep"));

    // Reset is a step: nothing is thrown away, and Undo takes it back.
    clickStep("btnResetSteps");
    // The reset appends a fifth entry holding the defaults, so Previous returns to 30 and Next
    // goes back to 0.
    EXPECT_EQ(entries(), 5);
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 0);
    EXPECT_TRUE(enabled("btnPreviousStep"));
    EXPECT_FALSE(enabled("btnNextStep"));
    EXPECT_TRUE(enabled("btnResetSteps"));
    clickStep("btnPreviousStep");
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 30);
    clickStep("btnNextStep");
    EXPECT_DOUBLE_EQ(slider("sliderExposure")->doubleValue(), 0);
}

// Stepping back restores the entry's amount, 60, and its hue mode, and the hue box is shown.
// backToStart renders with the first entry's amount, 15, and the saturation mode.
TEST_F(Panel, StepRendersWithTheEntrysStrengthAndMode)
{
    type("txtHdrAmount", "60");
    click("btnColorFilterHue");
    click("btnColorFilterLuminance");
    renders.clear();
    controller.panel().stepBack();
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].hdrAmount, 60);
    EXPECT_EQ(controller.panel().colorFilterMode(), kColorFilterHue);
    EXPECT_TRUE(named("boxColorFilterHue")->isVisibleTo(named("vwSettings")));
    controller.panel().backToStart();
    EXPECT_EQ(renders.back().hdrAmount, 15);
    EXPECT_EQ(controller.panel().colorFilterMode(), kColorFilterSaturation);
}

// Running disables the step buttons and the sliders. Default mode sets each step button from the
// history: at the last entry, Next stays off.
TEST_F(Panel, RunDisablesTheStepsAndItsEndShowsThemFromTheHistory)
{
    type("txtExposure", "10");
    controller.enterRunningMode();
    for (const char* name : {"btnPreviousStep", "btnNextStep", "btnResetSteps"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(slider("sliderExposure")->isEnabled());
    controller.enterDefaultMode();
    EXPECT_TRUE(enabled("btnPreviousStep"));
    EXPECT_FALSE(enabled("btnNextStep"));
    EXPECT_TRUE(enabled("btnResetSteps"));
    EXPECT_TRUE(slider("sliderExposure")->isEnabled());
}

// --- Every section changes the rendered picture --------------------------------

// A small picture with some of every colour, bright and dark.
Picture gradientPicture()
{
    // The 24 columns step the hue by 15 degrees, from 0 to 345. Down the rows, saturation rises
    // from 90 to 210 and value from 40 to 220.
    QImage image(24, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x * 15) % 360, 90 + y * 8, 40 + y * 12));
    }
    return Picture(image);
}

QImage chained(const SettingObject& settings)
{
    // Any failure text from the chain fails the test, and the result is converted to one format so
    // pictures compare by pixels.
    const tonelift::ChainResult result = tonelift::applyChain(gradientPicture(), settings);
    EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    return result.picture.image().convertToFormat(QImage::Format_RGBA8888);
}

struct SectionCase {
    const char* section;
    std::function<void(Panel&)> act;
    std::function<bool(const SettingObject&)> recorded;
};

TEST_F(Panel, EverySectionChangesTheRenderedPicture)
{
    // The opened settings, run through the chain, give the baseline that each section's result
    // must differ from.
    const SettingObject opened = controller.panel().settingsSnapshot(QString());
    const QImage unchanged = chained(opened);
    const std::vector<SectionCase> cases = {
        {"tone", [](Panel& p) { p.type("txtContrast", "60"); },
         [](const SettingObject& s) { return s.contrast() == 60; }},
        {"light and detail", [](Panel& p) { p.type("txtExposure", "30"); },
         [](const SettingObject& s) { return s.exposure() == 30; }},
        {"colour", [](Panel& p) { p.type("txtSaturation", "90"); },
         [](const SettingObject& s) { return s.saturation() == 90; }},
        {"colour filter", [](Panel& p) { p.type("txtRedColorSaturation", "-80"); },
         [](const SettingObject& s) { return s.redSaturation() == -80; }},
        {"vignette", [](Panel& p) { p.type("txtVignetteAmount", "80"); },
         [](const SettingObject& s) { return s.vignette() == 80; }},
        {"noise", [](Panel& p) { p.type("txtDenoise", "20"); },
         [](const SettingObject& s) { return s.denoise() == 20; }},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.section);
        // Each case starts from the first entry with no renders kept, so only the action's own
        // render is checked.
        controller.panel().backToStart();
        renders.clear();
        c.act(*this);
        ASSERT_EQ(renders.size(), 1u);
        EXPECT_TRUE(c.recorded(renders[0].snapshot));
        EXPECT_NE(chained(renders[0].snapshot), unchanged);
    }

    // The colour-filter mode changes what is shown, not the picture.
    controller.panel().backToStart();
    // Clears the renders kept from the cases above, so only the mode click's own render is
    // checked.
    renders.clear();
    click("btnColorFilterHue");
    ASSERT_EQ(renders.size(), 1u);
    // The mode click does render, but its snapshot gives the same picture as the opened settings.
    EXPECT_EQ(chained(renders[0].snapshot), unchanged);
}

TEST_F(Panel, EngineSectionReachesTheEngineSwitches)
{
    // Typing 70 and two switch clicks give three renders. The last snapshot maps to strength 7 for
    // amount 70, HDR on, contrast enhance on and colour correction off, because colour enhance
    // started on.
    type("txtHdrAmount", "70");
    click("checkContrastEnhance");
    click("checkColorEnhance");
    ASSERT_EQ(renders.size(), 3u);
    const EngineSwitches engine = engineSwitchesFromSettings(renders.back().snapshot);
    EXPECT_EQ(engine.strength, 7);
    EXPECT_TRUE(engine.hdrOn);
    EXPECT_TRUE(engine.contrastEnhanceOn);
    EXPECT_FALSE(engine.colorCorrectionOn);
    EXPECT_EQ(renders.back().hdrAmount, 70);
}

// --- Layout -------------------------------------------------------------------

// Whether a text fits where it is drawn.
bool clipped(QWidget* w, QString* what)
{
    // *what is set before the measurement, so the caller can name the text that failed.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        *what = label->text();
        // A label counts as clipped when its text's advance, in its own font, exceeds the width
        // inside its margins.
        return label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
    }
    if (auto* button = qobject_cast<CustomButton*>(w)) {
        *what = button->text();
        // Picture (16), gap (5) and margins (6) beside the title.
        return button->fontMetrics().horizontalAdvance(button->text()) > button->width() - 27;
    }
    // Widgets other than labels and custom buttons are not measured.
    return false;
}

TEST_F(Panel, NoTextOfThePanelIsClippedFromTheSmallestWindowUp)
{
    // At each size from 1000 x 700 upwards, each colour-filter mode is brought on show by clicking
    // the button whose tag equals the mode. Every visible label and custom button is then
    // measured.
    for (QSize size : {QSize(1000, 700), QSize(1280, 800), QSize(1600, 1000)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        for (int mode : {kColorFilterHue, kColorFilterSaturation, kColorFilterLuminance}) {
            for (QAbstractButton* b : named("vwSettings")->findChildren<QAbstractButton*>()) {
                // Matching the name prefix as well keeps other buttons that carry the same tag
                // from being clicked.
                if (b->property("tag").toInt() == mode && b->objectName().startsWith("btnColorFilter"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            for (QWidget* w : named("vwSettings")->findChildren<QWidget*>()) {
                QString text;
                // Only visible widgets are measured, so the hidden boxes of the other modes are
                // skipped.
                if (w->isVisible() && clipped(w, &text))
                    ADD_FAILURE() << text.toStdString() << " at " << size.width() << "x" << size.height();
            }
        }
        auto* scroll = named<QScrollArea>("scrollViewSetting");
        // The settings view must fit the viewport's width, so nothing needs scrolling sideways.
        EXPECT_LE(named("vwSettings")->width(), scroll->viewport()->width());
    }
}

}  // namespace
