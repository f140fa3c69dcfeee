/*
 * Draws the part of the photo the area shows at the mapping's zoom, and turns the mouse into
 * zooming, panning, moving the divider or painting. The setters only store pictures and flags and
 * call update(). paintEvent then stacks the result or the original, the live region, the clipping
 * marks, the strokes, the divider and the busy mark, each placed through mapping_. A left press
 * picks one Drag mode, which the moves and the release follow until the button goes up. Each zoom
 * or pan made here by the mouse or wheel ends in changed(), which repaints, refreshes the cursor
 * and emits mappingChanged().
 */
#include "screen/zoomed_preview.h"

#include "paint/view/paint_view_widget.h"
#include "screen/histogram_counts.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Fills the whole area at the start of every paint: with WA_OpaquePaintEvent nothing else clears
// the parts the photo leaves uncovered.
const QColor kBackground(0x11, 0x11, 0x11);
// Ctrl+wheel: one notch zooms by a quarter.
constexpr double kWheelZoomPerNotch = 1.25;
// Points of panning for one notch of the wheel.
constexpr double kWheelPanPerNotch = 60.0;
// How close to the divider a press takes it.
constexpr double kDividerGrip = 12.0;

} // namespace

ZoomedPreview::ZoomedPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName("zoomedPreview");
    // Everything it covers is drawn here: nothing underneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive with no button held, so the None case of mouseMoveEvent can follow the pointer
    // for the paint view's crossings and the cursor.
    setMouseTracking(true);
}

// All three pictures are replaced together; drawing waits for paintEvent.
void ZoomedPreview::setPictures(const Picture& previewResult, const Picture& fullResult, const Picture& original)
{
    previewResult_ = previewResult;
    fullResult_ = fullResult;
    original_ = original;
    update();
}

void ZoomedPreview::setPreviewResult(const Picture& previewResult)
{
    previewResult_ = previewResult;
    update();
}

void ZoomedPreview::setFullResult(const Picture& fullResult)
{
    fullResult_ = fullResult;
    update();
}

bool ZoomedPreview::showsFullResult() const
{
    // At 100 % and above, and below wherever the preview's pixels would be stretched.
    if (!fullResult_)
        return false;
    // The 1e-9 lets a zoom that lands just under 1.0 through floating-point steps count as 100 %.
    // Otherwise the photo's on-screen width in device pixels is compared with the preview's
    // pixels: a 1200-pixel preview drawn 700 points wide at a ratio of 2 covers 1400 device
    // pixels, more than 1201, so the full result is drawn below 100 %.
    return mapping_.zoom() >= 1.0 - 1e-9
           || (previewResult_ && mapping_.imageRect().width() * devicePixelRatioF() > previewResult_.pixelWidth() + 1);
}

const Picture& ZoomedPreview::shownResult() const
{
    return showsFullResult() ? fullResult_ : previewResult_;
}

void ZoomedPreview::setLiveRegion(const Picture& frame, QRect photoRegion)
{
    // Clearing a region that is already clear skips the repaint; any other call replaces both the
    // frame and its area, and a null frame stops drawLiveRegion.
    if (!frame && !liveRegion_)
        return;
    liveRegion_ = frame;
    liveRegionArea_ = photoRegion;
    update();
}

void ZoomedPreview::setShowsOriginal(bool original)
{
    showsOriginal_ = original;
    update();
}

void ZoomedPreview::setSplit(bool split)
{
    split_ = split;
    update();
}

void ZoomedPreview::setDividerPosition(double position)
{
    // A drag past either edge pins the divider to 0 or 1; dividerX() scales it by the width.
    divider_ = std::clamp(position, 0.0, 1.0);
    update();
}

void ZoomedPreview::setClippingShown(bool shown)
{
    clipping_ = shown;
    update();
}

void ZoomedPreview::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    update();
}

void ZoomedPreview::setPaintTarget(PaintViewWidget* paintView, std::function<bool()> brushActive)
{
    paintView_ = paintView;
    brushActive_ = std::move(brushActive);
}

void ZoomedPreview::setPanKeyHeld(bool held)
{
    panKeyHeld_ = held;
    // Holding or releasing the key changes the cursor between brush and hand with no pointer move,
    // so it is refreshed here from the pointer's current place.
    updateCursor(mapFromGlobal(QCursor::pos()));
}

bool ZoomedPreview::brushActive() const
{
    // An empty std::function would throw if called, so it is tested before the call; a destroyed
    // paint view leaves the QPointer null and the brush off.
    return paintView_ && brushActive_ && brushActive_();
}

// ---------------------------------------------------------------------------
// Drawing

void ZoomedPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // With an empty view, photo or fitted size, only the background is drawn.
    if (!mapping_.isValid())
        return;
    const Picture& result = showsOriginal_ ? original_ : shownResult();
    // Showing the original overrides the split: the whole area shows the original, with no live
    // region, clipping, strokes or divider. In a split the original takes the left of dividerX and
    // the result the right, matching the divider's Before and After labels.
    if (split_ && !showsOriginal_) {
        const double x = dividerX();
        drawPicture(painter, original_, QRectF(0, 0, x, height()));
        drawPicture(painter, result, QRectF(x, 0, width() - x, height()));
        drawLiveRegion(painter, QRectF(x, 0, width() - x, height()));
    } else {
        drawPicture(painter, result, rect());
        if (!showsOriginal_)
            drawLiveRegion(painter, rect());
    }
    if (clipping_ && !showsOriginal_) {
        painter.save();
        // In a split the clipping marks stay on the result's side.
        if (split_)
            painter.setClipRect(QRectF(dividerX(), 0, width() - dividerX(), height()));
        drawClipping(painter, result);
        painter.restore();
    }
    // Strokes come after the clipping marks so they sit on top of them.
    if (!showsOriginal_)
        drawStrokes(painter);
    if (split_ && !showsOriginal_)
        drawDivider(painter);
    if (busy_)
        drawBusyMark(painter);
}

void ZoomedPreview::drawPicture(QPainter& painter, const Picture& picture, const QRectF& clip)
{
    if (!picture || clip.isEmpty())
        return;
    const QSize size = picture.image().size();
    // The source is the same visible part, in the picture's own pixels, so a preview-sized and a
    // full-size picture land on the same view rectangle.
    const QRectF source = mapping_.visibleSourceRect(size);
    const QRectF target = mapping_.visibleViewRect();
    if (source.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip);
    // Pixels stay crisp once a picture pixel covers a device pixel or more;
    // anything smaller (or the preview's result stretched) is smoothed.
    const bool magnified = target.width() * devicePixelRatioF() >= source.width() - 0.5;
    // With 1600 source pixels drawn 800 points wide at a ratio of 2, 1600 ≥ 1599.5, so the picture
    // is magnified; the comparison is by address, so only the fullResult_ member itself is drawn
    // crisp.
    const bool crisp = magnified && &picture == &fullResult_;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !crisp);
    painter.drawImage(target, picture.image(), source);
    painter.restore();
}

void ZoomedPreview::drawLiveRegion(QPainter& painter, const QRectF& clip)
{
    const QSize photo = mapping_.photoPixels();
    if (!liveRegion_ || liveRegionArea_.isEmpty() || photo.isEmpty())
        return;
    // The region's place on screen, through the photo's rectangle.
    const QRectF image = mapping_.imageRect();
    // View points per photo pixel on each axis: a 4000-pixel photo drawn 2000 points wide gives
    // 0.5, so a region at photo x 1000 starts 500 points right of the photo's left edge.
    const double sx = image.width() / photo.width();
    const double sy = image.height() / photo.height();
    const QRectF target(image.left() + liveRegionArea_.x() * sx, image.top() + liveRegionArea_.y() * sy,
                        liveRegionArea_.width() * sx, liveRegionArea_.height() * sy);
    painter.save();
    // Kept inside both the split side and the photo's visible part.
    painter.setClipRect(clip.intersected(mapping_.visibleViewRect()));
    // Full-size pixels: crisp at 100 % and above, as the full-size result is drawn.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() * devicePixelRatioF() < liveRegionArea_.width() - 0.5);
    painter.drawImage(target, liveRegion_.image());
    painter.restore();
}

void ZoomedPreview::drawClipping(QPainter& painter, const Picture& picture)
{
    if (!picture)
        return;
    const QImage& image = picture.image();
    // The visible source rounded out to whole pixels and kept inside the image, so the overlay is
    // built only for the pixels on screen.
    const QRect area = mapping_.visibleSourceRect(image.size()).toAlignedRect().intersected(image.rect());
    const QImage overlay = clippingOverlay(image, area);
    if (overlay.isNull())
        return;
    // The area's place on screen, through the photo's rectangle.
    const QRectF photo = mapping_.imageRect();
    // Scaled by the picture's pixels, not the photo's, since the picture may be preview-sized.
    const double sx = photo.width() / image.width();
    const double sy = photo.height() / image.height();
    const QRectF target(photo.left() + area.x() * sx, photo.top() + area.y() * sy, area.width() * sx,
                        area.height() * sy);
    painter.drawImage(target, overlay);
}

void ZoomedPreview::drawStrokes(QPainter& painter)
{
    if (!paintView_ || paintView_->isHidden())
        return;
    // A hidden paint view or an empty canvas draws nothing.
    const PaintCanvas& canvas = paintView_->paintView().canvas();
    if (canvas.width() == 0 || canvas.height() == 0)
        return;
    // The canvas's own pixels, no copy: they live until the next draw.
    const QImage pixels(canvas.pixel(0, 0), canvas.width(), canvas.height(), canvas.width() * 4,
                        QImage::Format_RGBA8888_Premultiplied);
    // The canvas is mapped like the pictures, so its strokes line up with the photo under them; it
    // is always smoothed.
    const QRectF source = mapping_.visibleSourceRect(pixels.size());
    if (source.isEmpty())
        return;
    painter.save();
    painter.setOpacity(PaintViewWidget::kOverlayOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(mapping_.visibleViewRect(), pixels, source);
    painter.restore();
}

void ZoomedPreview::drawDivider(QPainter& painter)
{
    // The 14-point grip carries two arrows, tips 9 points out on each side; the labels sit in
    // 100-point boxes 10 points either side of the line.
    const double x = dividerX();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    // A round grip in the middle with an arrow to each side.
    const QPointF middle(x, height() / 2.0);
    painter.setBrush(QColor(30, 30, 30, 220));
    painter.drawEllipse(middle, 14, 14);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.setPen(Qt::NoPen);
    for (int side : {-1, 1}) {
        QPainterPath arrow;
        arrow.moveTo(middle + QPointF(side * 9, 0));
        arrow.lineTo(middle + QPointF(side * 3, -5));
        arrow.lineTo(middle + QPointF(side * 3, 5));
        arrow.closeSubpath();
        painter.drawPath(arrow);
    }
    painter.setPen(QColor(255, 255, 255, 200));
    painter.setFont(QFont(font().family(), 9));
    painter.drawText(QRectF(x - 110, 8, 100, 18), Qt::AlignRight | Qt::AlignVCenter, tr("Before"));
    painter.drawText(QRectF(x + 10, 8, 100, 18), Qt::AlignLeft | Qt::AlignVCenter, tr("After"));
    painter.restore();
}

void ZoomedPreview::drawBusyMark(QPainter& painter)
{
    // A small mark in the top right corner while the full-size pixels are made.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QString text = tr("Rendering full size\u2026");
    painter.setFont(QFont(font().family(), 9));
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    // The pill is the text plus 30 points wide and ends 10 points from the right edge; the dot
    // sits 12 points in and the text starts at 22.
    const QRectF pill(width() - textWidth - 40, 10, textWidth + 30, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(pill, 11, 11);
    painter.setBrush(QColor(222, 150, 20));
    painter.drawEllipse(QPointF(pill.left() + 12, pill.center().y()), 4, 4);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(pill.adjusted(22, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

// ---------------------------------------------------------------------------
// The pointer

bool ZoomedPreview::nearDivider(QPointF point) const
{
    // A band 24 points wide, only while split; press and double click test it before the brush, so
    // the divider wins over painting.
    return split_ && std::abs(point.x() - dividerX()) <= kDividerGrip;
}

void ZoomedPreview::forwardToPaintView(QEvent::Type type, QMouseEvent* event)
{
    if (!paintView_)
        return;
    // The paint view gets the point in the fitted preview at every zoom, so the mask is painted at
    // its one resolution; sendEvent delivers it at once.
    const QPointF local = mapping_.viewToPreview(event->position());
    QMouseEvent forwarded(type, local, paintView_->mapToGlobal(local), event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(paintView_, &forwarded);
    update();
}

void ZoomedPreview::followPointer(QPointF point)
{
    // The paint view hears the pointer's crossings only while it takes the mouse (Mask mode).
    const bool onPhoto = mapping_.imageRect().contains(point) && paintView_
                         && !paintView_->testAttribute(Qt::WA_TransparentForMouseEvents);
    if (onPhoto != pointerOnPhoto_ && paintView_) {
        pointerOnPhoto_ = onPhoto;
        if (onPhoto) {
            const QPointF local = mapping_.viewToPreview(point);
            QEnterEvent enter(local, local, paintView_->mapToGlobal(local));
            QCoreApplication::sendEvent(paintView_, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(paintView_, &leave);
        }
        update();
    }
    updateCursor(point);
}

void ZoomedPreview::updateCursor(QPointF point)
{
    // Order of precedence: a pan drag, the divider, the brush over the photo, a pannable photo,
    // then the arrow.
    if (drag_ == Drag::Pan) {
        setCursor(Qt::ClosedHandCursor);
    } else if (drag_ == Drag::Divider || (drag_ == Drag::None && nearDivider(point))) {
        setCursor(Qt::SplitHCursor);
    } else if (brushActive() && !panKeyHeld_ && mapping_.imageRect().contains(point)) {
        // The brush's own cursor at the size it paints on screen.
        const QImage brush = paintView_->paintView().cursorImage();
        // View points per preview point: a 1000-point fitted preview drawn 3000 points wide gives
        // 3, so a 20-pixel brush image makes a 60-point cursor, kept within 4 to 512.
        const double scale = mapping_.imageRect().width() / mapping_.fittedSize().width();
        const qreal side = std::clamp(brush.width() * scale, 4.0, 512.0);
        // The pixmap is rebuilt only when its size changes or another cursor replaced it, not on
        // every move.
        if (cursor().shape() != Qt::BitmapCursor || side != cursorSize_) {
            cursorSize_ = side;
            const QImage scaled = brush.scaled(QSize(int(side), int(side)), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
            setCursor(QCursor(QPixmap::fromImage(scaled), scaled.width() / 2, scaled.height() / 2));
        }
    } else if (mapping_.isPannable()) {
        setCursor(Qt::OpenHandCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void ZoomedPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    // Kept for every press: a pan drag moves by the distance from it.
    lastDragPoint_ = point;
    if (nearDivider(point)) {
        drag_ = Drag::Divider;
    } else if (brushActive() && !panKeyHeld_ && mapping_.imageRect().contains(point)) {
        drag_ = Drag::Paint;
        forwardToPaintView(QEvent::MouseButtonPress, event);
    } else if (mapping_.isPannable()) {
        drag_ = Drag::Pan;
    }
    updateCursor(point);
}

void ZoomedPreview::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    switch (drag_) {
    case Drag::Divider:
        // max(1, width) keeps a zero-width widget from dividing by zero.
        setDividerPosition(point.x() / std::max(1, width()));
        break;
    case Drag::Paint:
        forwardToPaintView(QEvent::MouseMove, event);
        break;
    case Drag::Pan:
        mapping_.panBy(point - lastDragPoint_);
        // Moved on after each step, so successive moves add up to the drag's whole distance.
        lastDragPoint_ = point;
        changed();
        break;
    case Drag::None:
        followPointer(point);
        break;
    }
}

void ZoomedPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A paint drag gets its release even off the photo, so the stroke ends; other buttons'
    // releases leave a drag running.
    if (drag_ == Drag::Paint)
        forwardToPaintView(QEvent::MouseButtonRelease, event);
    // Reset before followPointer, so the cursor and the crossings reflect hovering again.
    drag_ = Drag::None;
    followPointer(event->position());
}

void ZoomedPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With the brush a double click paints; otherwise it toggles fit and 100 %.
    if (event->button() != Qt::LeftButton || (brushActive() && !panKeyHeld_) || nearDivider(event->position()))
        return;
    mapping_.toggleFitAnd100(event->position());
    changed();
}

void ZoomedPreview::wheelEvent(QWheelEvent* event)
{
    // angleDelta counts 120 per notch: one notch in from 1.0 asks for 1.25, one out from 1.25 asks
    // for 1.0.
    const QPointF notches = QPointF(event->angleDelta()) / 120.0;
    if (event->modifiers() & Qt::ControlModifier) {
        const double zoom = mapping_.zoom() * std::pow(kWheelZoomPerNotch, notches.y());
        // Reaching fit's zoom or below snaps to fit: with fit at 0.2, one notch out from 0.24
        // gives 0.192, so the whole photo shows again.
        if (zoom <= mapping_.fitZoom() * 1.0001)
            mapping_.fit();
        else
            mapping_.zoomAbout(zoom, event->position());
        changed();
        return;
    }
    if (!mapping_.isPannable()) {
        // Ignored, the wheel event goes on to the parent.
        event->ignore();
        return;
    }
    // A pixel delta from the device is used as given; otherwise one notch down (angleDelta −120)
    // pans by −60 points.
    QPointF delta = event->pixelDelta().isNull() ? notches * kWheelPanPerNotch : QPointF(event->pixelDelta());
    // Shift turns the wheel sideways.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPointF(delta.y(), delta.x());
    mapping_.panBy(delta);
    changed();
}

void ZoomedPreview::leaveEvent(QEvent*)
{
    // During a paint drag the Leave is held back so the stroke goes on; the release's
    // followPointer settles the crossing afterwards.
    if (pointerOnPhoto_ && paintView_ && drag_ != Drag::Paint) {
        pointerOnPhoto_ = false;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(paintView_, &leave);
        update();
    }
}

void ZoomedPreview::changed()
{
    update();
    // The zoom or pan may have changed what lies under a still pointer, so the cursor is worked
    // out again from its current place.
    updateCursor(mapFromGlobal(QCursor::pos()));
    emit mappingChanged();
}
