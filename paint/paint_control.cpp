/*
 * Holds the brush settings and passes each change on to the paint view when one is set, turning
 * width and hardness into a point size and a stamp spacing. A width change pushes the point size,
 * the spacing and a fresh stamp. An alpha or hardness change pushes its value plus a fresh stamp.
 * Colour and eraser go straight through. The constructors run loadDefaults(), whose setters leave
 * an attached view fully configured.
 */
#include "paint/paint_control.h"

#include "paint/brush_stamps.h"
#include "paint/paint_view.h"

PaintControl::PaintControl()
{
    loadDefaults();
}

PaintControl::PaintControl(PaintView* paintView) : paintView_(paintView)
{
    loadDefaults();
}

void PaintControl::loadDefaults()
{
    setEraser(false);
    setColor({0.0f, 0.0f, 0.0f, 0.0f});
    setAlpha(0.5f);
    setHardness(0.5f);
    setLineWidth(50.0f);
}

namespace {

// In double precision from the 32-bit inputs.
double pointSizeInDouble(float width, float hardness)
{
    // Hardness 1 gives 1.02 x width and hardness 0 gives 1.62 x width; for example, width 50 at
    // hardness 0.5 gives (0.3 + 1.02) x 50 = 66.
    return ((1.0 - static_cast<double>(hardness)) * 0.6 + 1.02) * static_cast<double>(width);
}

}  // namespace

float PaintControl::pointSizeFor(float width, float hardness)
{
    return static_cast<float>(pointSizeInDouble(width, hardness));
}

float PaintControl::brushPixelStepFor(float width, float hardness)
{
    // The tenth is taken of the double size before narrowing, so 66 gives a spacing of 6.6
    // computed from the unrounded value.
    return static_cast<float>(pointSizeInDouble(width, hardness) * 0.1);
}

void PaintControl::setLineWidth(float width)
{
    lineWidth_ = width;
    if (!paintView_)
        return;
    paintView_->setPointSize(pointSizeFor(width, hardness_));
    paintView_->setBrushPixelStep(brushPixelStepFor(width, hardness_));
    paintView_->setBrush(brushImage());
}

void PaintControl::setColor(PaintColor color)
{
    color_ = color;
    if (paintView_)
        paintView_->setBrushColor(color);
}

void PaintControl::setAlpha(float alpha)
{
    alpha_ = alpha;
    if (!paintView_)
        return;
    paintView_->setPointAlpha(alpha);
    paintView_->setBrush(brushImage());
}

void PaintControl::setHardness(float hardness)
{
    hardness_ = hardness;
    if (!paintView_)
        return;
    paintView_->setHardness(hardness);
    paintView_->setBrush(brushImage());
}

void PaintControl::setEraser(bool eraser)
{
    eraser_ = eraser;
    if (paintView_)
        paintView_->setEraser(eraser);
}

QImage PaintControl::brushImage() const
{
    return brushImageWithHardness(hardness_, eraser_, alpha_);
}

QImage PaintControl::brushImageWithHardness(float hardness, bool, float)
{
    return brushStampForHardness(hardness);
}
