/*
 * PaintCanvasView turns paint steps into stamped points on a PaintCanvas. mapStep() scales a
 * step's frame shares into pixels and rejects steps outside the frame, syncBrushState() copies the
 * step's brush into the view, bindBlendState() and bindBrush() push that state to the canvas, and
 * renderLineFromPoint() lays evenly spaced stamps along the segment. redraw() replays a whole list
 * in one canvas batch after a clear, while drawNewestStep() stamps only the last step. PaintView
 * records mouse strokes as steps and answers pointer events with notices and cursor requests.
 * HiddenPaintCanvas replays steps in black at the brush alpha, on transparent or white.
 */
#include "paint/paint_view.h"

#include "paint/brush_stamps.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr PaintColor kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
constexpr PaintColor kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr size_t kInitialVertexCapacity = 64;
// A zero or absurdly small spacing from a damaged record must not run away.
constexpr float kMaxStampsPerSegment = 65536.0f;

}  // namespace

// ---- shared canvas logic --------------------------------------------------

PaintCanvasView::PaintCanvasView()
{
    // Vertices are stored as x, y pairs, so each vertex takes two floats.
    vertices_.reserve(2 * kInitialVertexCapacity);
}

void PaintCanvasView::setFrameSize(QSizeF size)
{
    // An invalid size becomes zero, and the canvas takes whole pixels by truncation, so a
    // 100.7-wide frame gives 100 columns.
    frameSize_ = size.isValid() ? size : QSizeF(0, 0);
    canvas_.resize(static_cast<int>(frameSize_.width()), static_cast<int>(frameSize_.height()));
}

PaintStep PaintCanvasView::paintStepFromPoint(QPointF start, QPointF end) const
{
    return PaintStep(brushColor_, start, end, pointSize_, hardness_, eraser_, pointAlpha_, brushPixelStep_);
}

void PaintCanvasView::bindBrush()
{
    canvas_.setStamp(brush_);
    bindPointSize();
}

void PaintCanvasView::bindPointSize()
{
    canvas_.setPointSize(pointSize_);
}

void PaintCanvasView::bindBrushColor()
{
    canvas_.setBlend(PaintCanvas::Blend::Paint);
    canvas_.setColor(brushColor_);
}

void PaintCanvasView::bindEraser()
{
    canvas_.setBlend(PaintCanvas::Blend::Erase);
    // Erase ignores the colour components (S = 0), so each stamp scales the destination by one
    // minus coverage.
    canvas_.setColor({0.0f, 0.0f, 0.0f, 1.0f});
}

void PaintCanvasView::renderLineFromPoint(QPointF start, QPointF end)
{
    // Drawing coordinates have y up from the bottom edge.
    const double height = frameSize_.height();
    const double sx = start.x();
    const double sy = height - start.y();
    const double dx = end.x() - sx;
    const double dy = (height - end.y()) - sy;

    // Single precision here, as the stamp positions of recorded strokes were
    // laid down with it.
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // A length of 10 at spacing 6.6 gives ceil(1.52) = 2 stamps. A zero length gives 0 and then
    // one stamp. A zero spacing gives infinity, capped below, or NaN, which falls to one stamp.
    const float stamps = std::ceil(length / brushPixelStep_);
    const size_t count = stamps >= 1.0f ? static_cast<size_t>(std::min(stamps, kMaxStampsPerSegment)) : 1;

    if (vertices_.capacity() < 2 * count) {
        // Capacity is counted in vertices and doubles from at least 64 until it holds count: 200
        // vertices grow 64, 128, 256 and reserve 512 floats.
        size_t capacity = std::max(vertices_.capacity() / 2, kInitialVertexCapacity);
        while (capacity < count)
            capacity *= 2;
        vertices_.reserve(2 * capacity);
    }
    vertices_.resize(2 * count);
    const float n = static_cast<float>(count);
    for (size_t i = 0; i < count; ++i) {
        // t runs from 0 to (n - 1) / n, so the end point is not stamped here; the next segment of
        // the stroke starts there.
        const float t = static_cast<float>(i) / n;
        vertices_[2 * i] = static_cast<float>(dx * t + sx);
        vertices_[2 * i + 1] = static_cast<float>(t * dy + sy);
    }
    canvas_.drawPoints(vertices_.data(), count);
}

bool PaintCanvasView::mapStep(const PaintStep& step, QPointF& start, QPointF& end) const
{
    const double width = frameSize_.width();
    const double height = frameSize_.height();
    start = QPointF(step.start().x() * width, step.start().y() * height);
    end = QPointF(step.end().x() * width, step.end().y() * height);
    const auto inside = [width, height](QPointF p) {
        // The bounds are half open: a point exactly on the right or bottom edge counts as outside,
        // and a step with either end outside is not drawn at all.
        return p.x() >= 0.0 && p.x() < width && p.y() >= 0.0 && p.y() < height;
    };
    return inside(start) && inside(end);
}

float PaintCanvasView::sizeForStep(const PaintStep& step, bool scaled) const
{
    // Stored point sizes are shares of the frame width, so 0.066 on a 1000-pixel-wide frame gives
    // 66.
    return scaled ? static_cast<float>(step.pointSize() * frameSize_.width()) : step.pointSize();
}

bool PaintCanvasView::syncBrushState(const PaintStep& step, float pointSize)
{
    bool stampChanged = false;
    // The stamp is rebuilt only when hardness or alpha differs. Colour, eraser, size and spacing
    // are copied on every call. The result tells callers whether the canvas needs the stamp bound
    // again.
    if (hardness_ != step.hardness() || pointAlpha_ != step.alpha()) {
        brush_ = brushStampForHardness(step.hardness());
        hardness_ = step.hardness();
        pointAlpha_ = step.alpha();
        stampChanged = true;
    }
    brushColor_ = step.color();
    eraser_ = step.eraser();
    pointSize_ = pointSize;
    brushPixelStep_ = step.brushPixelStep();
    return stampChanged;
}

void PaintCanvasView::bindBlendState()
{
    if (eraser_)
        bindEraser();
    else
        bindBrushColor();
    bindPointSize();
}

void PaintCanvasView::clearSurface(PaintColor color)
{
    lastClearColor_ = color;
    canvas_.clear(color);
}

void PaintCanvasView::drawNewestStep()
{
    const PaintStepList& steps = *paintSession_.steps();
    if (steps.empty())
        clearSurface(kTransparentBlack);
    // The brush image is rebuilt even for an empty list, so it always matches the current
    // hardness.
    brush_ = brushStampForHardness(hardness_);
    if (steps.empty())
        return;
    const PaintStep& last = steps.back();
    QPointF start;
    QPointF end;
    if (!mapStep(last, start, end))
        return;
    syncBrushState(last, sizeForStep(last, scalesStoredPointSize()));
    bindBlendState();
    // bindBrush() also sets the point size again, after bindBlendState() has set it.
    bindBrush();
    renderLineFromPoint(start, end);
}

void PaintCanvasView::redraw(const SharedPaintSteps& steps, PaintColor clearColor)
{
    // Runs over the old list before it is replaced, so the brush state starts from the last
    // in-frame step of that list.
    takeBrushFromLastStep();
    clearSurface(clearColor);
    // A null or empty list is replaced by a fresh one rather than adopted.
    paintSession_.setSteps(steps && !steps->empty() ? steps : std::make_shared<PaintStepList>());

    // Starts true so that the first drawn step binds its stamp even when syncBrushState() reports
    // no change.
    bool rebuildStamp = true;
    // Inside the batch each drawPoints() call only records its points with the current colour,
    // blend, size and stamp, so binding between steps still affects each step correctly.
    canvas_.beginBatch();
    for (const PaintStep& step : *paintSession_.steps()) {
        QPointF start;
        QPointF end;
        if (!mapStep(step, start, end))
            continue;
        // The call comes first in the or so that it runs for every step; with rebuildStamp first,
        // it would be skipped while rebuildStamp is true.
        rebuildStamp = syncBrushState(step, sizeForStep(step, true)) || rebuildStamp;
        bindBlendState();
        if (rebuildStamp) {
            bindBrush();
            rebuildStamp = false;
        }
        renderLineFromPoint(start, end);
    }
    canvas_.endBatch();
}

void PaintCanvasView::takeBrushFromLastStep()
{
    const PaintStepList& steps = *paintSession_.steps();
    if (steps.empty())
        clearSurface(kTransparentBlack);
    brush_ = brushStampForHardness(hardness_);
    // Every in-frame step is synced in turn, so the state left behind is that of the last one.
    for (const PaintStep& step : steps) {
        QPointF start;
        QPointF end;
        if (mapStep(step, start, end))
            syncBrushState(step, sizeForStep(step, scalesStoredPointSize()));
    }
}

void PaintCanvasView::clearDrawing()
{
    // Until a stamp is bound again, drawPoints() draws nothing.
    canvas_.removeStamp();
    takeBrushFromLastStep();
    // A new list rather than clear(), so other holders of the old shared list keep their steps.
    paintSession_.setSteps(std::make_shared<PaintStepList>());
    clearSurface(kTransparentBlack);
}

void PaintCanvasView::clearPixels()
{
    canvas_.removeStamp();
    takeBrushFromLastStep();
    clearSurface(kTransparentBlack);
}

Picture PaintCanvasView::snapshot() const
{
    return Picture(canvas_.readBack());
}

Picture PaintCanvasView::snapshotOnWhite() const
{
    QImage image = canvas_.readBack();
    if (image.isNull())
        return {};
    // Premultiplied over white: each channel gains what the alpha leaves uncovered.
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            // For a pixel (100, 0, 0, 128), uncovered is 127, giving (227, 127, 127, 255).
            const int uncovered = 255 - p[3];
            p[0] = static_cast<uchar>(std::min(p[0] + uncovered, 255));
            p[1] = static_cast<uchar>(std::min(p[1] + uncovered, 255));
            p[2] = static_cast<uchar>(std::min(p[2] + uncovered, 255));
            p[3] = 255;
        }
    }
    return Picture(image);
}

// ---- the visible paint view ---------------------------------------------------

PaintView::PaintView() : allSteps_(std::make_shared<PaintStepList>()) {}

void PaintView::redrawSteps(const SharedPaintSteps& steps)
{
    redraw(steps, kTransparentBlack);
}

bool PaintView::normalise(QPointF viewPoint, QPointF& normalised) const
{
    if (!(frameSize().width() > 0.0) || !(frameSize().height() > 0.0))
        return false;
    normalised = QPointF(viewPoint.x() / frameSize().width(), viewPoint.y() / frameSize().height());
    return true;
}

void PaintView::recordStep(QPointF start, QPointF end)
{
    PaintStep step = paintStepFromPoint(start, end);
    // Stored as a share of the frame width: 66 pixels on a 1000-pixel frame becomes 0.066, which
    // redraw() scales back.
    step.setPointSize(static_cast<float>(pointSize() / frameSize().width()));
    paintSession().addStep(step);
    drawNewestStep();
    // After a restore from the record the step list is the record itself;
    // the step is in it already and must not be stamped twice later.
    if (paintSession().steps() != allSteps_)
        allSteps_->push_back(step);
}

PaintInputResult PaintView::mouseDown(QPointF viewPoint)
{
    QPointF point;
    // normalise() fails on a zero-sized frame, so nothing is recorded before the view has a size.
    if (!recordsStrokes() || !normalise(viewPoint, point))
        return {};
    firstLocation_ = point;
    // A press records a zero-length step, which stamps once at the pressed point.
    recordStep(firstLocation_, point);
    dragging_ = false;
    return {};
}

PaintInputResult PaintView::mouseDragged(QPointF viewPoint)
{
    QPointF point;
    if (!recordsStrokes() || !normalise(viewPoint, point))
        return {};
    recordStep(firstLocation_, point);
    // The next drag segment starts where this one ended, so the stroke is a chain of joined steps.
    firstLocation_ = point;
    dragging_ = true;
    return {};
}

PaintInputResult PaintView::mouseUp(bool pointerInsideBounds)
{
    if (!recordsStrokes())
        return {};
    PaintInputResult result;
    result.notices.push_back(PaintNotice::DrawingEnded);
    if (!pointerInsideBounds)
        result.notices.push_back(PaintNotice::MouseOut);
    dragging_ = false;
    return result;
}

PaintInputResult PaintView::mouseEntered(bool uiDisabled)
{
    PaintInputResult result;
    if (uiDisabled) {
        result.cursor = CursorRequest::Arrow;
        return result;
    }
    // MouseIn is sent only once until mouseExited() clears mouseInside_.
    if (recordsStrokes() && !mouseInside_) {
        mouseInside_ = true;
        result.notices.push_back(PaintNotice::MouseIn);
    }
    return result;
}

PaintInputResult PaintView::mouseExited()
{
    PaintInputResult result;
    result.cursor = CursorRequest::Arrow;
    if (recordsStrokes()) {
        // A drag that leaves reports the leave at its release instead.
        if (!dragging_ && mouseInside_)
            result.notices.push_back(PaintNotice::MouseOut);
        mouseInside_ = false;
    }
    return result;
}

CursorRequest PaintView::checkMouseAfterDelay(bool pointerInsideBounds, bool appActiveAndKeyWindow,
                                                  bool uiDisabled) const
{
    // Keep leaves whatever cursor is showing while the pointer is outside or the window is not
    // active.
    if (!pointerInsideBounds || !appActiveAndKeyWindow)
        return CursorRequest::Keep;
    if (uiDisabled)
        return CursorRequest::Arrow;
    return recordsStrokes() ? CursorRequest::Brush : CursorRequest::Keep;
}

QImage PaintView::cursorImage() const
{
    const double s = pointSize();
    // A size that is zero, negative, NaN or above 4096 gives no cursor image.
    if (!(s > 0.0) || s > 4096.0)
        return {};
    // For a point size of 66 the image is 67 pixels square.
    const int side = static_cast<int>(std::ceil(s + 1.0));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    const QColor outline = eraser() ? QColor(255, 0, 0) : QColor::fromRgbF(190 / 255.0f, 126 / 255.0f, 6 / 255.0f);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    // The outer ring sits one pixel in from the edge and the inner ring two, so both strokes stay
    // inside the image.
    outer.addEllipse(QRectF(1.0, 1.0, s - 1.0, s - 1.0));
    painter.strokePath(outer, QPen(QColor(255, 255, 0), 1.0));
    painter.fillPath(outer, QColor::fromRgbF(1.0f, 1.0f, 0.0f, 0.1f));
    QPainterPath inner;
    inner.addEllipse(QRectF(2.0, 2.0, s - 3.0, s - 3.0));
    painter.strokePath(inner, QPen(outline, 1.0));
    painter.end();
    return image;
}

// ---- the hidden canvas ----------------------------------------------------------

HiddenPaintCanvas::HiddenPaintCanvas() = default;

void HiddenPaintCanvas::setFrameRect(QRectF rect)
{
    frameRect_ = rect;
    setFrameSize(rect.size());
}

void HiddenPaintCanvas::redrawSteps(const SharedPaintSteps& steps, bool onTransparent)
{
    // Transparent black keeps the alpha alone, while opaque white gives the picture on white.
    redraw(steps, onTransparent ? kTransparentBlack : kOpaqueWhite);
}

void HiddenPaintCanvas::bindBrushColor()
{
    canvas_.setBlend(PaintCanvas::Blend::Paint);
    // Only the alpha of the brush colour is kept, so the surface records coverage x alpha in black
    // whatever the step colour.
    canvas_.setColor({0.0f, 0.0f, 0.0f, brushColor().alpha});
}

void HiddenPaintCanvas::clearPixels()
{
    // Unlike the base version, this keeps the bound stamp and brush state and refills with the
    // colour of the last clear.
    clearSurface(lastClearColor());
}
