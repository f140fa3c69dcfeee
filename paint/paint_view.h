#pragma once

#include "paint/paint_canvas.h"
#include "paint/paint_step.h"
#include "platform/picture.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <vector>

// Tool type shared by the main screen and the paint view.
enum PaintTool : int32_t {
    kToolTypePaint = 4,
    kToolTypeErase = 13,
    kToolTypeFullImage = 14,  // the paint view records nothing
};

// What the two paint canvases share: the brush state, the steps on the
// canvas, segment stamping, the display pass, full redraws, clears and the
// read-back. Steps are drawn in view pixels with y down; the surface is a
// PaintCanvas of the frame's size (truncated to whole pixels).
class PaintCanvasView {
public:
    virtual ~PaintCanvasView() = default;

    PaintSession& paintSession() { return paintSession_; }
    const PaintSession& paintSession() const { return paintSession_; }

    const QImage& brush() const { return brush_; }
    void setBrush(const QImage& brush) { brush_ = brush; }
    PaintColor brushColor() const { return brushColor_; }
    void setBrushColor(PaintColor color) { brushColor_ = color; }
    float pointSize() const { return pointSize_; }
    void setPointSize(float size) { pointSize_ = size; }
    float brushPixelStep() const { return brushPixelStep_; }
    void setBrushPixelStep(float step) { brushPixelStep_ = step; }
    float hardness() const { return hardness_; }
    void setHardness(float hardness) { hardness_ = hardness; }
    bool eraser() const { return eraser_; }
    void setEraser(bool eraser) { eraser_ = eraser; }
    float pointAlpha() const { return pointAlpha_; }
    void setPointAlpha(float alpha) { pointAlpha_ = alpha; }

    // The size that normalised steps are mapped to; the surface follows it
    // (whole pixels) and is cleared.
    QSizeF frameSize() const { return frameSize_; }

    // A step from two points with the canvas's current brush.
    PaintStep paintStepFromPoint(QPointF start, QPointF end) const;

    // Drawing state from the current brush.
    void bindBrush();
    void bindPointSize();
    virtual void bindBrushColor();
    void bindEraser();

    // Stamps one segment; points in view pixels, y down. The end point is left
    // for the next segment; a zero-length segment gets one stamp.
    void renderLineFromPoint(QPointF start, QPointF end);

    // The display pass: draws only the newest step over what is there.
    void drawNewestStep();

    // Empties the step list (a new list; a shared one is left alone) and clears.
    void clearDrawing();
    // Clears the pixels and keeps the steps.
    virtual void clearPixels();
    // Brings the brush state to that of the last step on the canvas without
    // touching a pixel.
    void takeBrushFromLastStep();

    // The surface, top row first, transparency kept; none when it is empty.
    Picture snapshot() const;
    // The surface flattened onto white: coverage c of black reads as grey 1 - c.
    Picture snapshotOnWhite() const;

    const PaintCanvas& canvas() const { return canvas_; }
    // The surface's pixels that may have changed since the last call (all of
    // them after a clear or a new frame size); see PaintCanvas::takeChangedArea().
    QRect takeChangedArea() { return canvas_.takeChangedArea(); }

    // Where a step lands: both ends in view pixels inside the frame (left and
    // top edges in, right and bottom edges out), or false.
    bool mapStep(const PaintStep& step, QPointF& start, QPointF& end) const;

protected:
    PaintCanvasView();
    void setFrameSize(QSizeF size);

    // Whether the display pass and takeBrushFromLastStep() scale a step's
    // stored point size by the frame width (full redraws always do).
    virtual bool scalesStoredPointSize() const = 0;

    // The full redraw behind redrawSteps(): clear to the colour, adopt
    // the list itself as the step list, stamp every step inside the frame.
    void redraw(const SharedPaintSteps& steps, PaintColor clearColor);
    void clearSurface(PaintColor color);
    PaintColor lastClearColor() const { return lastClearColor_; }

    PaintCanvas canvas_;

private:
    // Takes the step's brush settings; true when the stamp changed.
    bool syncBrushState(const PaintStep& step, float pointSize);
    void bindBlendState();
    float sizeForStep(const PaintStep& step, bool scaled) const;

    PaintSession paintSession_;
    QImage brush_;
    PaintColor brushColor_;
    float pointSize_ = 0.0f;
    float brushPixelStep_ = 0.0f;
    float hardness_ = 0.0f;
    bool eraser_ = false;
    float pointAlpha_ = 0.0f;

    QSizeF frameSize_;
    PaintColor lastClearColor_;
    std::vector<float> vertices_;  // grows by doubling, never shrinks
};

// What a mouse event asks of the platform side: notifications to post (in
// order) and a cursor change.
enum class PaintNotice { DrawingEnded, MouseOut, MouseIn };
enum class CursorRequest { Keep, Arrow, Brush };
struct PaintInputResult {
    std::vector<PaintNotice> notices;
    CursorRequest cursor = CursorRequest::Keep;
};

// The visible paint view: shows the strokes over the preview, records the
// user's drags as steps while painting or erasing, and keeps every step the
// user drew in its stroke record.
class PaintView : public PaintCanvasView {
public:
    PaintView();

    void setFrameSize(QSizeF size) { PaintCanvasView::setFrameSize(size); }

    int32_t toolType() const { return toolType_; }
    void setToolType(int32_t toolType) { toolType_ = toolType; }
    bool recordsStrokes() const { return toolType_ == kToolTypePaint || toolType_ == kToolTypeErase; }

    // Every step the user drew, in order, each exactly once; only an undo or
    // a cleared mask replaces it (replaceAllSteps).
    const SharedPaintSteps& allSteps() const { return allSteps_; }
    // The stroke record as a history step left it; the canvas is left as it
    // is (redraw to show the new record).
    void replaceAllSteps(PaintStepList steps) { allSteps_ = std::make_shared<PaintStepList>(std::move(steps)); }

    // Clears, adopts the list as the step list and draws it all.
    void redrawSteps(const SharedPaintSteps& steps);

    // Input, positions in view pixels (y down). Each drawing event draws its
    // step at once; the caller only repaints.
    PaintInputResult mouseDown(QPointF viewPoint);
    PaintInputResult mouseDragged(QPointF viewPoint);
    PaintInputResult mouseUp(bool pointerInsideBounds);
    PaintInputResult mouseEntered(bool uiDisabled);
    PaintInputResult mouseExited();
    bool isDragging() const { return dragging_; }
    bool isMouseInside() const { return mouseInside_; }

    // The periodic cursor check.
    CursorRequest checkMouseAfterDelay(bool pointerInsideBounds, bool appActiveAndKeyWindow, bool uiDisabled) const;

    // The brush cursor: (pointSize + 1) points square, hot spot at its centre.
    QImage cursorImage() const;
    QPointF cursorHotSpot() const { return {pointSize() * 0.5, pointSize() * 0.5}; }

protected:
    bool scalesStoredPointSize() const override { return true; }

private:
    void recordStep(QPointF start, QPointF end);
    bool normalise(QPointF viewPoint, QPointF& normalised) const;

    int32_t toolType_ = kToolTypeFullImage;
    SharedPaintSteps allSteps_;
    QPointF firstLocation_;
    bool dragging_ = false;
    bool mouseInside_ = false;
};

// The hidden canvas: redraws the whole stroke record in black on transparent
// (or on white) at the paint view's size, to be read back as the mask.
class HiddenPaintCanvas : public PaintCanvasView {
public:
    HiddenPaintCanvas();

    QRectF frameRect() const { return frameRect_; }
    // The drawing surface takes this rectangle's size.
    void setFrameRect(QRectF rect);

    // As the paint view's redraw, clearing to transparent black when
    // onTransparent is set and to opaque white when not.
    void redrawSteps(const SharedPaintSteps& steps, bool onTransparent);

    // Painting lays black with the step colour's alpha.
    void bindBrushColor() override;
    // Clears with the last clear colour and keeps everything else.
    void clearPixels() override;

protected:
    bool scalesStoredPointSize() const override { return false; }

private:
    QRectF frameRect_;
};
