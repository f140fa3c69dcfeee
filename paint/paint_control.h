#pragma once

#include "paint/paint_step.h"

#include <QImage>

class PaintView;

// The brush settings behind the two brush sliders. Every setter passes the
// new state on to the paint view at once (when there is one); the paint view
// is not owned.
class PaintControl {
public:
    PaintControl();
    explicit PaintControl(PaintView* paintView);

    // Eraser off, transparent black, alpha 0.5, hardness 0.5, width 50, in
    // that order, so the paint view ends with point size 66 and spacing 6.6.
    void loadDefaults();

    float lineWidth() const { return lineWidth_; }
    // Point size ((1 - hardness) x 0.6 + 1.02) x width, spacing a tenth of it.
    void setLineWidth(float width);
    PaintColor color() const { return color_; }
    void setColor(PaintColor color);
    // Carried into every step; no pixel depends on it.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    // Changes the stamp only: point size and spacing follow at the next width.
    float hardness() const { return hardness_; }
    void setHardness(float hardness);
    bool eraser() const { return eraser_; }
    void setEraser(bool eraser);

    PaintView* paintView() const { return paintView_; }
    void setPaintView(PaintView* paintView) { paintView_ = paintView; }

    // A fresh stamp for the current hardness.
    QImage brushImage() const;
    // The stamp for a hardness; the eraser flag and alpha do not change it.
    static QImage brushImageWithHardness(float hardness, bool eraser, float alpha);

    // The rule of setLineWidth(), for a width and a hardness.
    static float pointSizeFor(float width, float hardness);
    static float brushPixelStepFor(float width, float hardness);

private:
    PaintView* paintView_ = nullptr;
    float lineWidth_ = 0.0f;
    PaintColor color_;
    float alpha_ = 0.0f;
    float hardness_ = 0.0f;
    bool eraser_ = false;
};
