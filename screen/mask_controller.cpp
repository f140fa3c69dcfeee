/*
 * Drives the brush mask over the preview picture. The Full/Mask and Paint/Erase buttons set the
 * tool type, and the two brush sliders and their text fields feed the paint control. A paint view
 * widget laid over the preview records strokes. Each finished stroke is stored by number, and a
 * MaskState lists the shown strokes plus an inverted flag; undo, clear and invert rebuild the
 * paint view's record from that list. To blend, the strokes are redrawn onto the hidden canvas and
 * read back as a mask, then sent to a two-thread pool with the enhanced and source pictures.
 * Results come back through queued calls carrying generation numbers, so show() drops any older
 * than what is on screen.
 */
#include "screen/mask_controller.h"

#include "adjust/panel/panel_rows.h"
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
#include <QHash>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Opaque yellow as RGBA in 0..1, the colour the strokes are drawn with on the overlay.
constexpr PaintColor kYellow{1.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

MaskController::MaskController(MainScreenView& view, QObject* parent) : QObject(parent), v_(view)
{
    // Over the preview picture, under nothing: the controller lays it out.
    paintWidget_ = new PaintViewWidget(v_.vwImageContainer);
    // The lambda reads the member through this, so later changes to paintingDisabled_ are seen
    // without telling the widget again.
    paintWidget_->setUiDisabledSource([this] { return paintingDisabled_; });
    connect(paintWidget_, &PaintViewWidget::strokeEnded, this, &MaskController::strokeEnded);
    connect(paintWidget_, &PaintViewWidget::pointerLeft, this, &MaskController::pointerLeftPicture);
    connect(paintWidget_, &PaintViewWidget::pointerEntered, this, &MaskController::pointerEnteredPicture);
    paintControl_.setPaintView(&paintWidget_->paintView());
    paintControl_.loadDefaults();
    paintControl_.setColor(kYellow);

    // Single-shot: layOutPaintViews restarts it on every resize or move, so a burst of layout
    // changes ends in one redraw kRedrawDelayMs after the last one.
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(kRedrawDelayMs);
    connect(redrawTimer_, &QTimer::timeout, this, &MaskController::redrawStrokes);

    // Both filters lead to eventFilter: the preview's Resize and Move re-lay the overlay, and the
    // paint widget's mouse moves drive the live blend.
    v_.imgPreviewPhoto->installEventFilter(this);
    paintWidget_->installEventFilter(this);
    connect(v_.brushDiameter.slider, &QSlider::valueChanged, this, &MaskController::brushSizeChanged);
    connect(v_.brushHardness.slider, &QSlider::valueChanged, this, &MaskController::brushHardnessChanged);

    // Each slider mirrors into its field as a truncated integer; for example, a slider value of
    // 37.8 shows as 37.
    for (const MainScreenView::BrushControl& c : v_.brushControls()) {
        PanelSlider* slider = c.slider;
        CustomTextField* field = c.field;
        connect(slider, &QSlider::valueChanged, field,
                [slider, field] { field->setText(QString::number(int(slider->doubleValue()))); });
        // A typed value moves the slider, held to its range; the slider writes the text back.
        connect(field, &QLineEdit::editingFinished, slider, [slider, field] {
            // An emptied or unreadable field keeps the previous value.
            bool readable = false;
            // readable stays false when the text does not parse; for example, typing 500 into a
            // slider whose maximum is 200 sets 200.
            const double typed = panelNumber(field->text(), &readable);
            if (readable)
                slider->setDoubleValue(std::clamp(typed, slider->minValue(), slider->maxValue()));
            // Written back even when the text was unreadable, so the field returns to the slider's
            // current value.
            field->setText(QString::number(int(slider->doubleValue())));
        });
    }
    // Both segment buttons share one handler, which tells them apart by the sender it is given.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(v_.btnFullImg), static_cast<QAbstractButton*>(v_.btnDrawMask)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { chooseFullOrMask(b); });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(v_.btnPaint), static_cast<QAbstractButton*>(v_.btnEraser)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { choosePaintOrErase(b); });

    // Two workers, so a full blend and a painting blend can run side by side; further jobs wait in
    // the pool's queue.
    pool_.setMaxThreadCount(2);
}

void MaskController::setBrushControlsEnabled(bool enabled)
{
    // The brush only matters in mask mode.
    v_.btnPaint->setEnabled(enabled);
    v_.btnEraser->setEnabled(enabled);
    for (const MainScreenView::BrushControl& c : v_.brushControls()) {
        c.label->setEnabled(enabled);
        c.slider->setEnabled(enabled);
        c.field->setEnabled(enabled);
    }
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

void MaskController::chooseFullOrMask(QAbstractButton* sender)
{
    // Full mode takes the tool type out of the paint/erase pair, so isMasking() turns false, the
    // overlay is wiped and clicks pass through to the preview.
    if (sender == v_.btnFullImg) {
        toolType_ = kToolTypeFullImage;
        paintView().setToolType(kToolTypeFullImage);
        showSegmentSelected(v_.btnFullImg, true, true);
        showSegmentSelected(v_.btnDrawMask, false, true);
        paintView().clearDrawing();
        paintWidget_->update();
        // Full-image mode lets the mouse through to the preview underneath.
        paintWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        v_.touchDrawvw->hide();
        paintWidget_->setCursor(Qt::ArrowCursor);
        paintingDisabled_ = true;
        // With a result in hand, the plain enhanced picture goes back on screen and any blend
        // still running becomes outdated.
        if (enhanced_)
            showUnmasked();
    } else if (sender == v_.btnDrawMask) {
        // startMasking selects Paint, which sets toolType_ to paint, so the setToolType below uses
        // paint and blendThroughMask runs with isMasking() true.
        startMasking();
        showSegmentSelected(v_.btnFullImg, false, true);
        showSegmentSelected(v_.btnDrawMask, true, true);
        paintWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // The overlay cleared in startMasking is redrawn from the whole record, so strokes still
        // in the record reappear on re-entry.
        paintView().redrawSteps(paintView().allSteps());
        paintView().setToolType(toolType_);
        brushSettingsFromSliders();
        paintingDisabled_ = false;
        v_.touchDrawvw->show();
        paintWidget_->update();
        blendThroughMask();
    }
    // Any other sender leaves the brush controls as they were.
    if (sender == v_.btnFullImg || sender == v_.btnDrawMask)
        setBrushControlsEnabled(sender == v_.btnDrawMask);
}

void MaskController::startMasking()
{
    // Starts from a transparent mask sized to the current preview frame.
    clearMaskPicture();
    // Exporting needs a result to export; before one exists there is nothing to enable.
    if (enhanced_) {
        v_.btnExport->setEnabled(true);
        v_.btnShareService->setEnabled(true);
    }
    paintView().clearDrawing();
    layOutPaintViews();
    // Every entry into mask mode starts with the paint tool.
    choosePaintOrErase(v_.btnPaint);
    paintingDisabled_ = false;
}

void MaskController::raisePaintViews()
{
    paintWidget_->raise();
}

void MaskController::choosePaintOrErase(QAbstractButton* sender)
{
    const bool painting = sender == v_.btnPaint;
    // A sender that is neither tool button changes nothing.
    if (!painting && sender != v_.btnEraser)
        return;
    paintWidget_->raise();
    v_.btnPaint->setChecked(painting);
    v_.btnEraser->setChecked(!painting);
    // Under the pointer a tool shows in its chosen look.
    ControlFactory::setToolButtonPictures(v_.btnPaint, painting ? "brush_selected" : "brush", "brush_selected");
    ControlFactory::setToolButtonPictures(v_.btnEraser, painting ? "eraser" : "eraser_select", "eraser_select");
    // The paint control, the tool type and the paint view all get the choice, so drawing and
    // redraws agree on paint or erase.
    paintControl_.setEraser(!painting);
    toolType_ = painting ? kToolTypePaint : kToolTypeErase;
    paintView().setToolType(toolType_);
}

void MaskController::clearMaskPicture()
{
    const QSize size = previewFrame().size();
    // An invalid size, such as that of an unset geometry, becomes 0 x 0, which gives a null QImage
    // and so an empty Picture; maskKey then reports -1.
    QImage blank(size.isValid() ? size : QSize(0, 0), Picture::kFormat);
    blank.fill(Qt::transparent);
    maskPicture_ = blank.isNull() ? Picture() : Picture(blank);
}

QRect MaskController::previewFrame() const
{
    // The preview picture's frame once it shows a picture, else the container's.
    const QRect frame = v_.imgPreviewPhoto->geometry();
    // An empty geometry, or a label with no pixmap yet, falls back to the whole container.
    if (frame.isEmpty() || v_.imgPreviewPhoto->pixmap().isNull())
        return v_.vwImageContainer->rect();
    return frame;
}

bool MaskController::eventFilter(QObject* watched, QEvent* event)
{
    // The paint views follow the preview picture wherever the screen puts it.
    if (watched == v_.imgPreviewPhoto && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        layOutPaintViews();
    // A brush moving with the button down: the blend follows once the paint
    // view has taken the move into its stroke (queued behind it).
    if (watched == paintWidget_ && event->type() == QEvent::MouseMove && isMasking() && !paintingDisabled_
        && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
        QMetaObject::invokeMethod(this, &MaskController::blendWhilePainting, Qt::QueuedConnection);
    // Returns the base class result, so neither event is consumed and the watched widgets still
    // handle them.
    return QObject::eventFilter(watched, event);
}

// Keeps four things in step with the frame: the widget geometry, the paint view's frame size, the
// hidden canvas rectangle at origin 0,0, and the mask picture scaled to match. The brush settings
// are then applied again.
void MaskController::layOutPaintViews()
{
    const QRect frame = previewFrame();
    paintWidget_->setGeometry(frame);
    // Resized now, not at the next show, so that a redraw right after sticks.
    if (paintView().frameSize() != QSizeF(frame.size()))
        paintView().setFrameSize(frame.size());
    hidden_.setFrameRect(QRectF(QPointF(0, 0), QSizeF(frame.size())));
    // A null mask stays null; only an existing one is rescaled.
    if (maskPicture_)
        maskPicture_ = tonelift::scaledPicture(maskPicture_, frame.size());

    paintView().setToolType(toolType_);
    brushSettingsFromSliders();
    applyHardnessFromSlider();
    // The redraw is deferred rather than done here, so repeated resizes cost a single redraw.
    redrawTimer_->start();
}

void MaskController::redrawStrokes()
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
    // Rounded, then scaled to a fraction: a slider value of 72.6 rounds to 73 and gives 0.73.
    const float hardness = static_cast<float>(std::round(v_.brushHardness.slider->doubleValue())) / 100.0f;
    paintControl_.setHardness(hardness);
    // The stroke settings and the paint view's own drawing get the same value.
    paintView().setHardness(hardness);
}

void MaskController::brushSettingsFromSliders()
{
    applyHardnessFromSlider();
    paintControl_.setLineWidth(static_cast<float>(v_.brushDiameter.slider->doubleValue()));
    // Anything but paint, whether erase or full image, draws as the eraser.
    paintControl_.setEraser(toolType_ != kToolTypePaint);
}

void MaskController::brushSizeChanged()
{
    // Outside mask mode the move is ignored here, though the field mirror set up in the
    // constructor still runs.
    if (!isMasking())
        return;
    const double value = v_.brushDiameter.slider->doubleValue();
    paintControl_.setLineWidth(static_cast<float>(value));
    v_.brushDiameter.field->setText(QString::number(int(value)));
}

void MaskController::brushHardnessChanged()
{
    if (!isMasking())
        return;
    applyHardnessFromSlider();
    v_.brushHardness.field->setText(QString::number(int(v_.brushHardness.slider->doubleValue())));
    // The cursor check brings the brush back over the picture.
    paintWidget_->setCursor(Qt::ArrowCursor);
}

void MaskController::showSegmentSelected(QAbstractButton* b, bool selected, bool rounded)
{
    b->setChecked(selected);
    // Plain buttons only get the checked state; CustomButtons also get the segment styling.
    if (auto* segment = qobject_cast<CustomButton*>(b))
        ControlFactory::styleSegment(segment, selected, rounded);
}

// ---------------------------------------------------------------------------
// The paint view's signals

void MaskController::strokeEnded()
{
    // A pending quick-blend request is dropped, since the full blend below replaces it.
    paintingBlendWaiting_ = false;
    // The steps drawn since the last stroke are the new stroke: a history step.
    const PaintStepList& record = *paintView().allSteps();
    // Example: with 40 steps shown and 55 in the record, steps 40 to 54 become the newest stored
    // stroke and 55 becomes the new mark; a stroke that added no steps makes no history step.
    if (record.size() > stepsOfShownStrokes_) {
        strokes_.emplace_back(record.begin() + qsizetype(stepsOfShownStrokes_), record.end());
        shown_.strokes.push_back(int(strokes_.size()) - 1);
        stepsOfShownStrokes_ = record.size();
        emit maskEdited(shown_);
    }
    if (isMasking())
        blendThroughMask();
}

// ---------------------------------------------------------------------------
// Strokes as history steps

void MaskController::showStrokes(const MaskState& mask)
{
    // The same strokes and the same flag leave nothing to redo.
    if (mask == shown_)
        return;
    shown_ = MaskState();
    shown_.inverted = mask.inverted;
    for (int number : mask.strokes) {
        // Numbers outside the stroke store are dropped, for instance 7 when only 5 strokes are
        // stored after forgetStrokes.
        if (number >= 0 && size_t(number) < strokes_.size())
            shown_.strokes.push_back(number);
    }
    restoreShownStrokes();
}

void MaskController::clearMask()
{
    // An already empty, uninverted mask emits nothing, so no empty history step is recorded.
    if (shown_ == MaskState())
        return;
    shown_ = MaskState();
    restoreShownStrokes();
    emit maskEdited(shown_);
}

void MaskController::invertMask()
{
    // Always emits, so each invert is its own history step.
    shown_.inverted = !shown_.inverted;
    restoreShownStrokes();
    emit maskEdited(shown_);
}

void MaskController::setOverlayHidden(bool hidden)
{
    paintWidget_->setVisible(!hidden);
}

void MaskController::forgetStrokes()
{
    // Emits no maskEdited, so the history is not given an entry for the reset.
    strokes_.clear();
    shown_ = MaskState();
    restoreShownStrokes();
}

Picture MaskController::inInvertedMaskWhenSet(const Picture& mask) const
{
    // Not inverted, or no mask: returned as it is.
    if (!shown_.inverted || !mask)
        return mask;
    // copy() gives a separate QImage to turn; InvertRgb flips the colour channels and keeps alpha,
    // so white becomes black.
    QImage turned = mask.image().copy();
    turned.invertPixels(QImage::InvertRgb);
    return Picture(turned);
}

void MaskController::restoreShownStrokes()
{
    // Concatenates the shown strokes' steps in shown order; shown_.strokes must hold only valid
    // indices into strokes_, which showStrokes and strokeEnded keep.
    PaintStepList steps;
    for (int number : shown_.strokes)
        steps.insert(steps.end(), strokes_[size_t(number)].begin(), strokes_[size_t(number)].end());
    // The mark moves to the full length, so the next stroke's steps are counted from here.
    stepsOfShownStrokes_ = steps.size();
    paintView().replaceAllSteps(std::move(steps));
    paintView().clearDrawing();
    if (isMasking()) {
        // The overlay is drawn only under the pointer, but the blend follows the new record either
        // way.
        if (paintView().isMouseInside())
            paintView().redrawSteps(paintView().allSteps());
        blendThroughMask();
    }
    paintWidget_->update();
}

void MaskController::pointerLeftPicture()
{
    paintView().clearDrawing();
    paintWidget_->update();
    if (!isMasking())
        paintWidget_->setCursor(Qt::ArrowCursor);
}

void MaskController::pointerEnteredPicture()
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
    // Both pictures are kept even in full mode, so a later switch to Mask can blend at once.
    enhanced_ = hdrOutput;
    sourcePicture_ = source;
    if (isMasking())
        blendThroughMask();
    else
        showUnmasked();
}

void MaskController::blendThroughMask()
{
    // maskChanged goes out before anything else, so listeners mark a full-size result stale even
    // when no blend follows.
    emit maskChanged();
    // The strokes go onto the hidden canvas, are read back as a mask on white, and the canvas is
    // cleared again for its next use.
    hidden_.redrawSteps(paintView().allSteps(), true);
    const Picture mask = inInvertedMaskWhenSet(hidden_.snapshotOnWhite());
    hidden_.clearPixels();
    maskPicture_ = mask;

    // With any of the three missing, the plain picture is shown instead, which also outdates
    // blends in flight.
    if (!enhanced_ || !mask || !sourcePicture_) {
        showUnmasked();
        return;
    }
    const uint64_t generation = ++lastStarted_;
    ++pendingBlends_;
    // The job holds its own copies of the Picture objects and of the blend function, so
    // reassigning enhanced_, sourcePicture_ or blend_ later does not reach it.
    pool_.start([this, blend = blend_, generation, enhanced = enhanced_, source = sourcePicture_, mask] {
        const Picture blended = blend(enhanced, source, mask);
        // The result comes back through a queued call on this object's thread, so pendingBlends_
        // and the generation check are only touched there.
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

void MaskController::blendWhilePainting()
{
    if (!isMasking() || !enhanced_ || !sourcePicture_ || !paintView().isDragging())
        return;
    // One job at a time: a move during a job only sets the waiting flag, and the job's return runs
    // once more for all the moves it collected.
    if (paintingBlendRunning_) {
        paintingBlendWaiting_ = true;
        return;
    }
    // Only what the brush changed since the last look goes to it (all of a
    // canvas of a new size).
    const QSize canvasSize(paintView().canvas().width(), paintView().canvas().height());
    if (canvasSize.isEmpty())
        return;
    // Example: the brush touched a 30 x 30 area of an 800 x 600 canvas since the last look, so
    // only that rectangle is read back; after a size change, the whole 800 x 600 is.
    QRect changed = paintView().takeChangedArea();
    if (canvasSize != paintingLookCanvas_)
        changed = QRect(QPoint(0, 0), canvasSize);
    paintingLookCanvas_ = canvasSize;
    const QImage changedPixels = paintView().canvas().readBack(changed);
    paintingBlendRunning_ = true;
    const uint64_t generation = ++lastStarted_;
    ++pendingBlends_;
    pool_.start([this, generation, enhanced = enhanced_, source = sourcePicture_, canvasSize, changed, changedPixels] {
        // paintingLook_ is used only from these jobs, and the running flag keeps them to one at a
        // time.
        const Picture blended = paintingLook_.update(enhanced, source, canvasSize, changed, changedPixels);
        QMetaObject::invokeMethod(
            this,
            [this, generation, blended] {
                --pendingBlends_;
                paintingBlendRunning_ = false;
                if (blended)
                    show(blended, generation, true);
                // A move that arrived during the job starts the next job now, with the changes
                // gathered since.
                if (paintingBlendWaiting_) {
                    paintingBlendWaiting_ = false;
                    blendWhilePainting();
                }
            },
            Qt::QueuedConnection);
    });
}

void MaskController::showUnmasked()
{
    // Whatever blend is still on its way is older than this. With no result
    // yet there is nothing to show, and the screen stays as it is.
    const uint64_t generation = ++lastStarted_;
    if (enhanced_)
        show(enhanced_, generation);
    else
        lastShown_ = generation;
}

void MaskController::show(const Picture& picture, uint64_t generation, bool whilePainting)
{
    // Generations only grow: blends 5 and 6 start, 6 returns and shows, then 5 returns and is
    // dropped because 5 < 6.
    if (generation < lastShown_)
        return;
    lastShown_ = generation;
    if (whilePainting)
        emit paintingPictureReady(picture);
    else
        emit pictureReady(picture);
}

qint64 MaskController::maskKey() const
{
    // 0 and -1 are kept for full-image mode and for no mask.
    if (!isMasking())
        return 0;
    if (!maskPicture_)
        return -1;
    const QImage& mask = maskPicture_.image();
    // The cache key changes when the image data changes, so the hash is worked out again only for
    // a new mask.
    if (mask.cacheKey() != hashedMask_) {
        hashedMask_ = mask.cacheKey();
        // The hash covers every byte of the mask, with the width as seed.
        const size_t hash = qHashBits(mask.constBits(), size_t(mask.sizeInBytes()), size_t(mask.width()));
        // Positive and odd: never 0 or -1, the keys of no mask.
        maskHash_ = qint64((hash | 1u) & 0x7fffffffffffffffu);
    }
    return maskHash_;
}

ExportPictureHook MaskController::exportMaskHook()
{
    if (!isMasking())
        return {};
    // The mask from the whole record, as the preview shows it.
    hidden_.redrawSteps(paintView().allSteps(), true);
    const Picture mask = inInvertedMaskWhenSet(hidden_.snapshotOnWhite());
    hidden_.clearPixels();
    // An empty mask gives no hook, and so no blend on export.
    if (!mask)
        return {};
    // The mask used for export is kept, so maskKey describes what the hook blends through.
    maskPicture_ = mask;
    return maskBlendHook(mask);
}
