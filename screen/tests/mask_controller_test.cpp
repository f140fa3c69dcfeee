#include "adjust/panel/panel_slider.h"
#include "controls/highlight_button.h"
#include "flow/export_flow.h"
#include "paint/view/paint_view_widget.h"
#include "platform/testing/scripted_dialogs.h"
#include "screen/main_screen_view_controller.h"
#include "screen/mask_controller.h"
#include "screen/panel_controller.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

const QString kLeuven = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

Picture flat(QSize size, QColor color)
{
    QImage pixels(size, Picture::kFormat);
    pixels.fill(color);
    return Picture(pixels);
}

// The largest channel difference between two colours.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Hears the paint view's three signals in the order they are sent.
class NoticeLog : public QObject {
public:
    explicit NoticeLog(PaintViewWidget* widget)
    {
        connect(widget, &PaintViewWidget::strokeEnded, this, [this] { names << "strokeEnded"; });
        connect(widget, &PaintViewWidget::pointerLeft, this, [this] { names << "pointerLeft"; });
        connect(widget, &PaintViewWidget::pointerEntered, this, [this] { names << "pointerEntered"; });
    }
    QStringList names;
};

// The main window at its smallest size, with the screen in mask mode.
class MaskScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setCentralWidget(controller.view());
        window.setMinimumSize(1000, 700);
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents();
        QObject::connect(&mask(), &MaskController::pictureReady, [this](const Picture& picture) { shown = picture; });
    }

    MaskController& mask() { return controller.maskController(); }
    PaintViewWidget* paintWidget() { return mask().paintViewWidget(); }
    QAbstractButton* button(const char* name) { return window.findChild<QAbstractButton*>(name); }
    PanelSlider* slider(const char* name) { return window.findChild<PanelSlider*>(name); }

    void enterMaskMode() { controller.maskController().chooseFullOrMask(button("btnDrawMask")); }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, paintWidget()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(paintWidget(), &event);
    }
    void enter()
    {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), paintWidget()->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(paintWidget(), &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(paintWidget(), &event);
    }
    // A drag through the widget from `from` to `to` in a few moves.
    void drag(QPointF from, QPointF to, int moves = 8)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= moves; ++i)
            send(QEvent::MouseMove, from + (to - from) * (double(i) / moves), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A hard, wide stroke along the middle of the left half; its paint stays left of the middle.
    void paintLeftHalf()
    {
        slider("sliderBrushHardness")->setDoubleValue(100);
        slider("sliderBrushDiameter")->setDoubleValue(120);
        const QSizeF size = paintWidget()->size();
        enter();
        drag({5, size.height() / 2}, {size.width() / 2 - 80, size.height() / 2});
    }
    void waitForBlends()
    {
        for (int i = 0; i < 500 && mask().pendingBlends() > 0; ++i)
            QTest::qWait(10);
        ASSERT_EQ(mask().pendingBlends(), 0);
    }

    ScriptedDialogs dialogs;
    QMainWindow window;
    MainScreenViewController controller{dialogs};
    Picture shown;
};

}  // namespace

TEST_F(MaskScreen, BrushLabelsShowWholeAtTheSmallestWindow)
{
    for (const char* name : {"lblBrushDiameter", "lblBrushHardness"}) {
        auto* label = window.findChild<QLabel*>(name);
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->isVisible()) << name;
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    EXPECT_EQ(window.findChild<QLabel*>("lblBrushDiameter")->text(), "Size");
    EXPECT_EQ(window.findChild<QLabel*>("lblBrushHardness")->text(), "Hardness");
    // Nothing of the brush bar runs off its right end.
    QWidget* field = window.findChild<QWidget*>("txtBrushHardness");
    EXPECT_LE(field->geometry().right(), field->parentWidget()->width());
}

TEST_F(MaskScreen, ReleaseOutsideThePictureEndsTheStrokeThenReportsTheLeave)
{
    enterMaskMode();
    NoticeLog log(paintWidget());
    const QSizeF size = paintWidget()->size();
    enter();
    send(QEvent::MouseButtonPress, {size.width() / 2, size.height() / 2}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {size.width() - 5, size.height() / 2}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {size.width() + 40, size.height() / 2}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(log.names, QStringList{"pointerEntered"});  // leaving during the drag says nothing
    send(QEvent::MouseButtonRelease, {size.width() + 40, size.height() / 2}, Qt::LeftButton, Qt::NoButton);
    leave();  // what Qt sends once the button is up
    EXPECT_EQ(log.names,
              (QStringList{"pointerEntered", "strokeEnded", "pointerLeft"}));
    // The step outside stays in the record, beyond the right edge.
    const SharedPaintSteps& record = mask().paintView().allSteps();
    ASSERT_EQ(record->size(), 3u);
    EXPECT_GT(record->back().end().x(), 1.0);
    // The screen cleared the overlay when the pointer left, and kept the record.
    EXPECT_EQ(mask().paintView().canvas().pixel(int(size.width() / 2), int(size.height() / 2))[3], 0);
}

TEST_F(MaskScreen, FullImageModeLetsTheMouseThroughAndPostsNothing)
{
    NoticeLog log(paintWidget());
    EXPECT_EQ(mask().toolType(), kToolTypeFullImage);
    EXPECT_TRUE(paintWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    enter();
    drag({10, 10}, {60, 10});
    leave();
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_TRUE(mask().paintView().allSteps()->empty());
}

TEST_F(MaskScreen, ModesKeepStrokesAndBrushButAlwaysStartWithPaint)
{
    enterMaskMode();
    EXPECT_EQ(mask().toolType(), kToolTypePaint);
    EXPECT_FALSE(mask().isPaintingDisabled());
    // Without a photo there is nothing to blend, show or export.
    EXPECT_FALSE(button("btnExport")->isEnabled());
    EXPECT_FALSE(button("btnShareService")->isEnabled());
    controller.maskController().choosePaintOrErase(button("btnEraser"));
    EXPECT_EQ(mask().toolType(), kToolTypeErase);
    EXPECT_TRUE(mask().paintControl().eraser());
    slider("sliderBrushDiameter")->setDoubleValue(77);
    slider("sliderBrushHardness")->setDoubleValue(31.6);
    enter();
    drag({20, 20}, {80, 40}, 3);
    ASSERT_EQ(mask().paintView().allSteps()->size(), 4u);

    controller.maskController().chooseFullOrMask(button("btnFullImg"));
    EXPECT_EQ(mask().toolType(), kToolTypeFullImage);
    EXPECT_TRUE(mask().isPaintingDisabled());
    // The hardness slider does nothing to the brush in full-image mode.
    slider("sliderBrushHardness")->setDoubleValue(90);
    EXPECT_FLOAT_EQ(mask().paintControl().hardness(), 0.32f);
    slider("sliderBrushHardness")->setDoubleValue(31.6);

    enterMaskMode();
    EXPECT_EQ(mask().toolType(), kToolTypePaint);
    EXPECT_TRUE(qobject_cast<HighlightButton*>(button("btnPaint"))->isChecked());
    EXPECT_FALSE(mask().paintControl().eraser());
    EXPECT_EQ(mask().paintView().allSteps()->size(), 4u);
    EXPECT_FLOAT_EQ(mask().paintControl().lineWidth(), 77.0f);
    EXPECT_FLOAT_EQ(mask().paintControl().hardness(), 0.32f);
    EXPECT_FLOAT_EQ(mask().paintView().pointSize(), PaintControl::pointSizeFor(77.0f, 0.32f));
}

TEST_F(MaskScreen, PaintBringsTheEffectAndEraseTakesItAway)
{
    const QSize size = paintWidget()->size();
    const Picture enhanced = flat(size, QColor(250, 40, 40));
    const Picture source = flat(size, QColor(20, 20, 200));
    const QPoint painted(size.width() / 4, size.height() / 2);
    const QPoint untouched(size.width() * 3 / 4, size.height() / 2);
    controller.enterRunningMode();
    mask().showOutput(enhanced, source);
    EXPECT_EQ(shown.image().pixel(painted), enhanced.image().pixel(painted));

    // An empty record: the mask is all white and nothing is enhanced yet.
    enterMaskMode();
    waitForBlends();
    EXPECT_EQ(mask().maskPicture().image().pixel(painted), qRgb(255, 255, 255));
    EXPECT_LE(distance(shown.image().pixel(painted), qRgb(20, 20, 200)), 1);

    paintLeftHalf();
    waitForBlends();
    EXPECT_LE(distance(shown.image().pixel(painted), qRgb(250, 40, 40)), 1);
    EXPECT_LE(distance(shown.image().pixel(untouched), qRgb(20, 20, 200)), 1);

    controller.maskController().choosePaintOrErase(button("btnEraser"));
    paintLeftHalf();
    waitForBlends();
    EXPECT_LE(distance(shown.image().pixel(painted), qRgb(20, 20, 200)), 1);
}

TEST_F(MaskScreen, StrokesAndClearMaskAreHistoryStepsAmongThePanels)
{
    ASSERT_TRUE(controller.session().open(kLeuven));
    controller.panel().resetForNewPhoto();
    controller.panel().recordHistoryStep();
    const QSize size = paintWidget()->size();
    const Picture enhanced = flat(size, QColor(250, 40, 40));
    const Picture source = flat(size, QColor(20, 20, 200));
    const QPoint painted(size.width() / 4, size.height() / 2);
    mask().showOutput(enhanced, source);
    enterMaskMode();
    waitForBlends();
    const auto paintedIsEnhanced = [&] {
        waitForBlends();
        return distance(shown.image().pixel(painted), qRgb(250, 40, 40)) <= 1;
    };
    const auto paintedIsSource = [&] {
        waitForBlends();
        return distance(shown.image().pixel(painted), qRgb(20, 20, 200)) <= 1;
    };
    PanelController& panel = controller.panel();
    const auto exposure = [&] { return slider("sliderExposure")->doubleValue(); };

    paintLeftHalf();  // a stroke
    EXPECT_EQ(panel.history().count(), 2);
    EXPECT_TRUE(paintedIsEnhanced());
    slider("sliderExposure")->setDoubleValue(10);  // a panel step after it
    panel.recordHistoryStep();
    mask().clearMask();  // Mask > Clear Mask
    EXPECT_EQ(panel.history().count(), 4);
    EXPECT_TRUE(mask().shownStrokes().empty());
    EXPECT_TRUE(paintedIsSource());
    mask().clearMask();  // nothing left to clear: no step
    EXPECT_EQ(panel.history().count(), 4);

    // Undo walks back through the mask and the panel steps in the order they were made.
    panel.stepBack();
    EXPECT_TRUE(paintedIsEnhanced());  // the clear taken back
    EXPECT_EQ(exposure(), 10);
    panel.stepBack();
    EXPECT_EQ(exposure(), 0);  // the slider taken back, the stroke kept
    EXPECT_TRUE(paintedIsEnhanced());
    panel.stepBack();
    EXPECT_TRUE(paintedIsSource());  // the stroke taken back
    EXPECT_TRUE(mask().shownStrokes().empty());
    panel.stepForward();
    EXPECT_TRUE(paintedIsEnhanced());  // and redone

    // Reset takes the strokes away as a step of its own; Undo brings them back.
    panel.backToStart();
    EXPECT_TRUE(paintedIsSource());
    panel.stepBack();
    EXPECT_EQ(exposure(), 10);  // the newest state before the reset: after Clear Mask
    EXPECT_TRUE(paintedIsSource());

    // A stroke after stepping back is a new stroke on the mask on show.
    panel.stepBack();
    ASSERT_EQ(mask().shownStrokes().size(), 1u);
    controller.maskController().choosePaintOrErase(button("btnEraser"));
    paintLeftHalf();
    EXPECT_EQ(mask().shownStrokes().size(), 2u);
    EXPECT_TRUE(paintedIsSource());
    // Like a panel change after stepping back, it goes behind every later entry.
    EXPECT_EQ(panel.history().count(), 6);
    EXPECT_EQ(panel.history().currentIndex(), 5);
}

TEST_F(MaskScreen, InvertMaskEnhancesAllButTheStrokesAndUndoTurnsItBack)
{
    ASSERT_TRUE(controller.session().open(kLeuven));
    controller.panel().resetForNewPhoto();
    controller.panel().recordHistoryStep();
    const QSize size = paintWidget()->size();
    const QPoint painted(size.width() / 4, size.height() / 2);
    const QPoint untouched(size.width() * 3 / 4, size.height() / 2);
    mask().showOutput(flat(size, QColor(250, 40, 40)), flat(size, QColor(20, 20, 200)));
    enterMaskMode();
    paintLeftHalf();
    waitForBlends();
    const auto enhancedAt = [&](QPoint at) { return distance(shown.image().pixel(at), qRgb(250, 40, 40)) <= 1; };
    const auto sourceAt = [&](QPoint at) { return distance(shown.image().pixel(at), qRgb(20, 20, 200)) <= 1; };
    EXPECT_TRUE(enhancedAt(painted) && sourceAt(untouched));

    mask().invertMask();
    waitForBlends();
    EXPECT_TRUE(mask().isMaskInverted());
    EXPECT_TRUE(sourceAt(painted) && enhancedAt(untouched));
    // What is saved is what is shown.
    EXPECT_TRUE(bool(mask().exportMaskHook()));
    EXPECT_EQ(controller.panel().history().count(), 3);

    controller.panel().stepBack();
    waitForBlends();
    EXPECT_FALSE(mask().isMaskInverted());
    EXPECT_TRUE(enhancedAt(painted) && sourceAt(untouched));

    // The overlay hides and shows; the mask itself stays.
    mask().setOverlayHidden(true);
    EXPECT_TRUE(paintWidget()->isHidden());
    mask().setOverlayHidden(false);
    EXPECT_FALSE(paintWidget()->isHidden());
    EXPECT_EQ(mask().shownStrokes().size(), 1u);
}

TEST_F(MaskScreen, ALateResultOfAnOlderBlendIsDropped)
{
    const QSize size = paintWidget()->size();
    mask().showOutput(flat(size, Qt::white), flat(size, Qt::black));
    enterMaskMode();
    waitForBlends();

    // The first stroke's blend (its mask lacks the second stroke) is held up
    // until the second stroke's has been shown.
    QSemaphore releaseFirst;
    std::atomic<int> calls{0};
    mask().setBlendFunction([&](const Picture&, const Picture&, const Picture& maskPicture) {
        ++calls;
        if (qRed(maskPicture.image().pixel(25, 150)) == 255) {
            releaseFirst.acquire();
            return flat({4, 4}, Qt::red);
        }
        return flat({4, 4}, Qt::green);
    });
    enter();
    drag({10, 10}, {40, 10}, 2);
    drag({10, 150}, {40, 150}, 2);
    for (int i = 0; i < 500 && mask().pendingBlends() > 1; ++i)
        QTest::qWait(10);
    ASSERT_EQ(mask().pendingBlends(), 1);
    EXPECT_EQ(shown.image().pixel(0, 0), QColor(Qt::green).rgb());

    releaseFirst.release();
    waitForBlends();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(shown.image().pixel(0, 0), QColor(Qt::green).rgb());

    // Leaving mask mode wins over a blend still on its way, too.
    mask().setBlendFunction([&](const Picture&, const Picture&, const Picture&) {
        releaseFirst.acquire();
        return flat({4, 4}, Qt::red);
    });
    drag({10, 90}, {40, 90}, 2);
    controller.maskController().chooseFullOrMask(button("btnFullImg"));
    releaseFirst.release();
    waitForBlends();
    EXPECT_EQ(shown.image().pixel(0, 0), QColor(Qt::white).rgb());
}

TEST_F(MaskScreen, SavedPhotoIsEnhancedOnlyWhereThePaintIs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    enterMaskMode();
    paintLeftHalf();

    ExportRequest request;
    request.source = kLeuven;
    request.settings.setHdrAmount(80);
    request.destination = folder.filePath("plain.png");
    ASSERT_TRUE(exportPhoto(request, folder.path()).saved);
    request.destination = folder.filePath("masked.png");
    request.mask = mask().exportMaskHook();
    ASSERT_TRUE(request.mask);
    const ExportResult result = exportPhoto(request, folder.path());
    ASSERT_TRUE(result.saved) << result.error.toStdString();

    const QImage original = QImageReader(kLeuven).read();
    const QImage plain = QImageReader(folder.filePath("plain.png")).read();
    const QImage masked = QImageReader(folder.filePath("masked.png")).read();
    ASSERT_EQ(masked.size(), original.size());
    // Mean differences over a block in the painted and in the untouched half.
    const auto meanDistance = [](const QImage& a, const QImage& b, double fx) {
        const int cx = int(a.width() * fx), cy = a.height() / 2;
        double sum = 0;
        int count = 0;
        for (int y = cy - 5; y <= cy + 5; ++y)
            for (int x = cx - 5; x <= cx + 5; ++x, ++count)
                sum += distance(a.pixel(x, y), b.pixel(x, y));
        return sum / count;
    };
    ASSERT_GT(meanDistance(plain, original, 0.25), 8.0);  // the enhancement shows at all
    EXPECT_LT(meanDistance(masked, plain, 0.25), 1.0);
    EXPECT_GT(meanDistance(masked, original, 0.25), 8.0);
    EXPECT_LT(meanDistance(masked, original, 0.75), 1.0);
}
