#include "screen/mask_controller.h"

#include "adjust/panel/panel_slider.h"
#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "controls/custom_button.h"
#include "controls/custom_text_field.h"
#include "controls/highlight_button.h"
#include "controls/image_button.h"
#include "paint/view/paint_view_widget.h"
#include "screen/control_factory.h"

#include <QAbstractButton>
#include <QLabel>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {

constexpr PaintColor kYellow{1.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

MaskController::MaskController(MainScreenView& view, AppDocumentState& appState, QObject* parent)
    : QObject(parent), v_(view), app_(appState)
{
    // Over the preview picture, under nothing: the controller lays it out.
    paintWidget_ = new PaintViewWidget(v_.vwImageContainer);
    paintWidget_->setUiDisabledSource([this] { return app_.isUiDisabled; });
    paintControl_.setPaintView(&paintWidget_->paintView());
    paintControl_.loadDefaults();
    paintControl_.setColor(kYellow);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(kRedrawDelayMs);
    connect(redrawTimer_, &QTimer::timeout, this, &MaskController::drawPaintCustomAlfterDelay);

    v_.imgPreviewPhoto->installEventFilter(this);
    connect(v_.brushDiameter.slider, &QSlider::valueChanged, this, &MaskController::hadleSliderBrushDiameter);
    connect(v_.brushHardness.slider, &QSlider::valueChanged, this, &MaskController::hadleSliderBrushHardness);

    pool_.setMaxThreadCount(2);
}

MaskController::~MaskController()
{
    // A blend still running must not hand its result to a controller that is gone.
    pool_.waitForDone();
}

PaintView& MaskController::paintView()
{
    return paintWidget_->paintView();
}

// ---------------------------------------------------------------------------
// Modes

void MaskController::segmentFullOrMaskTapped(QAbstractButton* sender)
{
    if (sender == v_.btnFullImg) {
        toolType_ = kToolTypeFullImage;
        paintView().setToolType(kToolTypeFullImage);
        changeSegmentUiForButton(v_.btnFullImg, true, true);
        changeSegmentUiForButton(v_.btnDrawMask, false, true);
        paintView().clearDrawing();
        paintWidget_->update();
        // Full-image mode lets the mouse through to the preview underneath.
        paintWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        v_.touchDrawvw->hide();
        paintWidget_->setCursor(Qt::ArrowCursor);
        app_.isUiDisabled = true;
        if (hdrOutputImage_)
            showUnmasked();
    } else if (sender == v_.btnDrawMask) {
        setupPaintEraseView();
        changeSegmentUiForButton(v_.btnFullImg, false, true);
        changeSegmentUiForButton(v_.btnDrawMask, true, true);
        paintWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        paintView().redrawSteps(paintView().allSteps());
        paintView().setToolType(toolType_);
        brushSettingsFromSliders();
        app_.isUiDisabled = false;
        v_.touchDrawvw->show();
        paintWidget_->update();
        blendBrushMaskImageWithOutput();
    }
}

void MaskController::setupPaintEraseView()
{
    loadInitMaskImages();
    // Exporting needs a result to export; before one exists there is nothing to enable.
    if (hdrOutputImage_) {
        v_.btnExport->setEnabled(true);
        v_.btnShareService->setEnabled(true);
    }
    paintView().clearDrawing();
    adjustPaintEraseview();
    // Every entry into mask mode starts with the paint tool.
    segmentPaintEraseTapped(v_.btnPaint);
    app_.isUiDisabled = false;
}

void MaskController::raisePaintViews()
{
    paintWidget_->raise();
}

void MaskController::segmentPaintEraseTapped(QAbstractButton* sender)
{
    const bool painting = sender == v_.btnPaint;
    if (!painting && sender != v_.btnEraser)
        return;
    paintWidget_->raise();
    v_.btnPaint->setChecked(painting);
    v_.btnEraser->setChecked(!painting);
    // Under the pointer a tool shows in its chosen look.
    ControlFactory::setToolButtonPictures(v_.btnPaint, painting ? "brush_selected" : "brush", "brush_selected");
    ControlFactory::setToolButtonPictures(v_.btnEraser, painting ? "eraser" : "eraser_select", "eraser_select");
    paintControl_.setEraser(!painting);
    toolType_ = painting ? kToolTypePaint : kToolTypeErase;
    paintView().setToolType(toolType_);
}

void MaskController::loadInitMaskImages()
{
    const QSize size = previewFrame().size();
    QImage blank(size.isValid() ? size : QSize(0, 0), Picture::kFormat);
    blank.fill(Qt::transparent);
    maskImageWithCustomPaint_ = blank.isNull() ? Picture() : Picture(blank);
}

QRect MaskController::previewFrame() const
{
    // The preview picture's frame once it shows a picture, else the container's.
    const QRect frame = v_.imgPreviewPhoto->geometry();
    if (frame.isEmpty() || v_.imgPreviewPhoto->pixmap().isNull())
        return v_.vwImageContainer->rect();
    return frame;
}

bool MaskController::eventFilter(QObject* watched, QEvent* event)
{
    // The paint views follow the preview picture wherever the screen puts it.
    if (watched == v_.imgPreviewPhoto && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        adjustPaintEraseview();
    return QObject::eventFilter(watched, event);
}

void MaskController::adjustPaintEraseview()
{
    const QRect frame = previewFrame();
    paintWidget_->setGeometry(frame);
    // Resized now, not at the next show, so that a redraw right after sticks.
    if (paintView().frameSize() != QSizeF(frame.size()))
        paintView().setFrameSize(frame.size());
    hidden_.setFrameRect(QRectF(QPointF(0, 0), QSizeF(frame.size())));
    if (maskImageWithCustomPaint_)
        maskImageWithCustomPaint_ = tonelift::scaledPicture(maskImageWithCustomPaint_, frame.size());

    paintView().setToolType(toolType_);
    brushSettingsFromSliders();
    applyHardnessFromSlider();
    redrawTimer_->start();
}

void MaskController::drawPaintCustomAlfterDelay()
{
    paintView().clearDrawing();
    // The overlay shows only while the pointer is over the picture; a layout
    // change while it is elsewhere must not bring the strokes back.
    if (isMasking() && paintView().isMouseInside())
        paintView().redrawSteps(paintView().allSteps());
    paintWidget_->update();
}

// ---------------------------------------------------------------------------
// Brush

void MaskController::applyHardnessFromSlider()
{
    const float hardness = static_cast<float>(std::round(v_.brushHardness.slider->doubleValue())) / 100.0f;
    paintControl_.setHardness(hardness);
    paintView().setHardness(hardness);
}

void MaskController::brushSettingsFromSliders()
{
    applyHardnessFromSlider();
    paintControl_.setLineWidth(static_cast<float>(v_.brushDiameter.slider->doubleValue()));
    paintControl_.setEraser(toolType_ != kToolTypePaint);
}

void MaskController::hadleSliderBrushDiameter()
{
    if (!isMasking())
        return;
    const double value = v_.brushDiameter.slider->doubleValue();
    paintControl_.setLineWidth(static_cast<float>(value));
    v_.brushDiameter.field->setText(QString::number(int(value)));
}

void MaskController::hadleSliderBrushHardness()
{
    if (!isMasking())
        return;
    applyHardnessFromSlider();
    v_.brushHardness.field->setText(QString::number(int(v_.brushHardness.slider->doubleValue())));
    // The cursor check brings the brush back over the picture.
    paintWidget_->setCursor(Qt::ArrowCursor);
}

void MaskController::changeSegmentUiForButton(QAbstractButton* b, bool selected, bool rounded)
{
    b->setChecked(selected);
    if (auto* segment = qobject_cast<CustomButton*>(b))
        ControlFactory::styleSegment(segment, selected, rounded);
}

// ---------------------------------------------------------------------------
// Notifications

void MaskController::brushDrawedRegionUpdate()
{
    if (isMasking())
        blendBrushMaskImageWithOutput();
}

void MaskController::mousemoveOutFromImageRegion()
{
    paintView().clearDrawing();
    paintWidget_->update();
    if (!isMasking())
        paintWidget_->setCursor(Qt::ArrowCursor);
}

void MaskController::mousemoveInsideImageRegion()
{
    if (isMasking()) {
        paintView().redrawSteps(paintView().allSteps());
        paintView().setToolType(toolType_);
        brushSettingsFromSliders();
    } else {
        paintView().clearDrawing();
        paintWidget_->setCursor(Qt::ArrowCursor);
    }
    paintWidget_->update();
}

// ---------------------------------------------------------------------------
// The blend

void MaskController::showOutput(const Picture& hdrOutput, const Picture& source)
{
    hdrOutputImage_ = hdrOutput;
    sourcePicture_ = source;
    if (isMasking())
        blendBrushMaskImageWithOutput();
    else
        showUnmasked();
}

void MaskController::blendBrushMaskImageWithOutput()
{
    if (dropExported_)
        dropExported_();
    hidden_.redrawSteps(paintView().allSteps(), true);
    const Picture mask = hidden_.snapshotOnWhite();
    hidden_.clearPixels();
    maskImageWithCustomPaint_ = mask;

    if (!hdrOutputImage_ || !mask || !sourcePicture_) {
        showUnmasked();
        return;
    }
    const uint64_t generation = ++lastStarted_;
    ++pendingBlends_;
    pool_.start([this, blend = blend_, generation, enhanced = hdrOutputImage_, source = sourcePicture_, mask] {
        const Picture blended = blend(enhanced, source, mask);
        QMetaObject::invokeMethod(
            this,
            [this, generation, blended] {
                --pendingBlends_;
                // A blend that yields nothing changes nothing on the screen.
                if (blended)
                    show(blended, generation);
            },
            Qt::QueuedConnection);
    });
}

void MaskController::showUnmasked()
{
    // Whatever blend is still on its way is older than this. With no result
    // yet there is nothing to show, and the screen stays as it is.
    const uint64_t generation = ++lastStarted_;
    if (hdrOutputImage_)
        show(hdrOutputImage_, generation);
    else
        lastShown_ = generation;
}

void MaskController::show(const Picture& picture, uint64_t generation)
{
    if (generation < lastShown_)
        return;
    lastShown_ = generation;
    if (showPicture_)
        showPicture_(picture);
}

ExportPictureHook MaskController::exportMaskHook()
{
    if (!isMasking())
        return {};
    // The mask from the whole record, as the preview shows it.
    hidden_.redrawSteps(paintView().allSteps(), true);
    const Picture mask = hidden_.snapshotOnWhite();
    hidden_.clearPixels();
    if (!mask)
        return {};
    maskImageWithCustomPaint_ = mask;
    return maskBlendHook(mask);
}
