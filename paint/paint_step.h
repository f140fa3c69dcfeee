#pragma once

#include <QPointF>
#include <QVariantList>

#include <memory>
#include <vector>

// A paint colour: calibrated RGB components and alpha, kept as 32-bit floats
// so that a step's colour survives its array form unchanged.
struct PaintColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    bool operator==(const PaintColor& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
    bool operator!=(const PaintColor& other) const { return !(*this == other); }
};

// One straight piece of a stroke with every brush parameter in force when it
// was drawn. Positions and point size are shares of the paint view's frame
// (y down from the top edge); the stamp spacing stays in view pixels.
class PaintStep {
public:
    PaintStep() = default;
    PaintStep(PaintColor color, QPointF start, QPointF end, float pointSize, float hardness, bool eraser,
                float alpha, float brushPixelStep);
    // Reads the 11-element array form back. Missing or unreadable elements
    // leave their field at its default instead of failing.
    explicit PaintStep(const QVariantList& data);

    // The array form: start and end as "{x, y}", then red, green, blue, alpha,
    // pointSize, hardness, eraser, alpha parameter, brushPixelStep.
    QVariantList data() const;

    PaintColor color() const { return color_; }
    void setColor(PaintColor color) { color_ = color; }
    QPointF start() const { return start_; }
    QPointF end() const { return end_; }
    bool eraser() const { return eraser_; }
    void setEraser(bool eraser) { eraser_ = eraser; }
    float pointSize() const { return pointSize_; }
    void setPointSize(float pointSize) { pointSize_ = pointSize; }
    float hardness() const { return hardness_; }
    void setHardness(float hardness) { hardness_ = hardness; }
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    float brushPixelStep() const { return brushPixelStep_; }
    void setBrushPixelStep(float step) { brushPixelStep_ = step; }

    bool operator==(const PaintStep& other) const;
    bool operator!=(const PaintStep& other) const { return !(*this == other); }

private:
    PaintColor color_;
    QPointF start_;
    QPointF end_;
    bool eraser_ = false;
    float pointSize_ = 0.0f;
    float hardness_ = 0.0f;
    float alpha_ = 0.0f;
    float brushPixelStep_ = 0.0f;
};

// "{x, y}" with every digit a double needs, and its reader; text that is not
// such a pair reads as (0, 0).
QString stringFromPoint(QPointF point);
QPointF pointFromString(const QString& text);

// A list of steps that several owners may hold at once: the paint view's step
// list, its stroke record and the hidden canvas's list can be one object.
using PaintStepList = std::vector<PaintStep>;
using SharedPaintSteps = std::shared_ptr<PaintStepList>;

// The steps currently on a canvas. setSteps() adopts the very list it is
// given; clear() and setDataArray() empty the current list in place, so every
// owner of a shared list sees it emptied.
class PaintSession {
public:
    PaintSession();
    explicit PaintSession(const QVariantList& dataArray);

    void addStep(const PaintStep& step);
    void clear();

    const SharedPaintSteps& steps() const { return steps_; }
    // A null list is taken as a new empty one.
    void setSteps(SharedPaintSteps steps);

    QVariantList dataArray() const;
    void setDataArray(const QVariantList& dataArray);

private:
    SharedPaintSteps steps_;
};
