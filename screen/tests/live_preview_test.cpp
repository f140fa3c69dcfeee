#include "adjust/chain.h"
#include "adjust/panel/panel_slider.h"
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"
#include "screen/panel_controller.h"
#include "screen/tests/test_window.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QByteArray rowBytes(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QByteArray bytes;
    for (int y = 0; y < rgba.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return bytes;
}

// The main window with the test photo open and its first result on screen.
class LiveEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        showInMainWindow(window, controller);
        controller.openThroughGate(QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg"));
        ASSERT_TRUE(waitUntilIdleWithResult());
    }

    bool idleWithResult() const
    {
        return controller.session().isOpen() && !controller.isRunning() && !controller.isLoadingPhoto()
               && !controller.session().isRunning() && !controller.session().hasRenderWaiting()
               && controller.shownResult();
    }

    bool waitUntilIdleWithResult()
    {
        QSignalSpy idle(&controller, &MainScreenViewController::defaultModeEntered);
        QDeadlineTimer deadline(20000);
        while (!idleWithResult() && !deadline.hasExpired())
            idle.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        return idleWithResult();
    }

    PanelSlider* slider(const char* name) const { return window.findChild<PanelSlider*>(name); }

    static QPoint pointOf(PanelSlider* s, double value)
    {
        const double f = (value - s->minValue()) / (s->maxValue() - s->minValue());
        return QPoint(int(std::lround(4 + f * (s->width() - 8))), s->height() / 2);
    }

    ScriptedDialogs dialogs;
    QMainWindow window;
    MainScreenViewController controller{dialogs};
};

} // namespace

TEST_F(LiveEditing, ADragRendersWhileItMovesAndItsReleaseIsOneExactStep)
{
    PanelSlider* contrast = slider("sliderContrast");
    ASSERT_NE(contrast, nullptr);
    window.findChild<QScrollArea*>("scrollViewSetting")->ensureWidgetVisible(contrast);
    const qint64 stepsBefore = controller.panel().history().count();
    const QImage before = window.findChild<QLabel*>("imgFilteredImgVW")->pixmap().toImage();
    QSignalSpy live(&controller, &MainScreenViewController::liveFrameShown);

    QTest::mousePress(contrast, Qt::LeftButton, {}, pointOf(contrast, 0));
    QTest::mouseMove(contrast, pointOf(contrast, 40));
    // The preview follows while the button is still down.
    ASSERT_TRUE(live.wait(10000));
    const QImage moving = window.findChild<QLabel*>("imgFilteredImgVW")->pixmap().toImage();
    EXPECT_NE(rowBytes(moving), rowBytes(before));
    for (double value : {50.0, 60.0, 70.0})
        QTest::mouseMove(contrast, pointOf(contrast, value));
    EXPECT_EQ(controller.panel().history().count(), stepsBefore);
    QTest::mouseRelease(contrast, Qt::LeftButton, {}, pointOf(contrast, 70));
    ASSERT_TRUE(waitUntilIdleWithResult());

    // One step for the drag, and the screen shows the exact render of its end.
    EXPECT_EQ(controller.panel().history().count(), stepsBefore + 1);
    const SettingObject settings = controller.panel().currentSettings();
    EXPECT_FLOAT_EQ(settings.contrast(), float(contrast->doubleValue()));
    const Picture exact = tonelift::adjustedPicture(controller.session().engineResult(), settings);
    EXPECT_TRUE(rowBytes(controller.shownResult().image()) == rowBytes(exact.image()));
    EXPECT_TRUE(rowBytes(window.findChild<QLabel*>("imgFilteredImgVW")->pixmap().toImage())
                == rowBytes(exact.image()));
}

TEST_F(LiveEditing, ADragBackToWhereItBeganRecordsNothingAndShowsTheExactResultAgain)
{
    PanelSlider* exposure = slider("sliderExposure");
    ASSERT_NE(exposure, nullptr);
    window.findChild<QScrollArea*>("scrollViewSetting")->ensureWidgetVisible(exposure);
    // A click where the drag will begin: the value is then the one that point gives.
    const QPoint start = pointOf(exposure, exposure->doubleValue());
    QTest::mouseClick(exposure, Qt::LeftButton, {}, start);
    ASSERT_TRUE(waitUntilIdleWithResult());
    const qint64 stepsBefore = controller.panel().history().count();
    const QByteArray exact = rowBytes(controller.shownResult().image());
    QSignalSpy live(&controller, &MainScreenViewController::liveFrameShown);

    QTest::mousePress(exposure, Qt::LeftButton, {}, start);
    QTest::mouseMove(exposure, pointOf(exposure, exposure->maxValue() * 0.8));
    ASSERT_TRUE(live.wait(10000));
    QTest::mouseMove(exposure, start);
    QTest::mouseRelease(exposure, Qt::LeftButton, {}, start);
    auto* shown = window.findChild<QLabel*>("imgFilteredImgVW");
    QDeadlineTimer deadline(10000);
    while (!(rowBytes(shown->pixmap().toImage()) == exact && idleWithResult()) && !deadline.hasExpired())
        live.wait(50);
    EXPECT_TRUE(rowBytes(shown->pixmap().toImage()) == exact);
    EXPECT_EQ(controller.panel().history().count(), stepsBefore);
}
