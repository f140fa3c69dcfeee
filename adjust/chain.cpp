/*
 * Turns a settings record into an ordered plan and runs it on a picture. planChain reads each
 * field through the step tables, leaves out neutral steps and derives the width-scaled values from
 * the base image's extent alone, so a plan can be checked without rendering. applyChainSteps
 * chains steps 1 to 12 into one lazy filter graph, renders it once and makes a single per-colour
 * pass. runChain then adds glow and vignette to the rendered picture, and applyChain turns
 * anything thrown on the way into a failure text with a null picture.
 */
#include "adjust/chain.h"

#include "adjust/chain_effects.h"
#include "adjust/filters.h"
#include "adjust/per_colour.h"
#include "adjust/setting_object.h"

#include <opencv2/core.hpp>

#include <exception>
#include <new>

namespace tonelift {

namespace {

// Every derived value is rounded to a 32-bit float before it is compared or used.
float f32(double value)
{
    // Values are derived in double and narrowed only here, so a neutral test such as c != 1.0f
    // sees exactly the float the filter would receive.
    return float(value);
}

// What one graph step asks of its filter; `runs` is false for neutral values.
struct StepInputs {
    // A false value keeps the step out of the plan altogether, so only steps whose values differ
    // from neutral reach the graph.
    bool runs;
    std::vector<std::pair<const char*, float>> numbers;
    // Defaulted so that rows with numbers alone can leave it out; only step 7 fills it.
    std::vector<std::pair<const char*, QPointF>> vectors = {};
};

// A row of kGraphSteps: step is copied into GraphStep, and filter is the name later passed to
// Filter::filterWithName.
struct GraphStepRule {
    int step;
    const char* filter;
    // k is the width scale W / 700 that steps 5 and 6 share.
    StepInputs (*inputs)(const SettingObject& s, float k);
};

// Steps 1 to 12 in order, one row each: read a row as "step n runs filter F
// with these inputs, unless they are neutral".
const GraphStepRule kGraphSteps[] = {
    {1, "colorControls", [](const SettingObject& s, float) -> StepInputs {
         // Contrast 80 gives 80 / 800 + 1 = 1.1, while 0 gives exactly 1 and skips the step;
         // brightness and saturation stay at their neutral 0 and 1.
         const float c = f32(double(s.contrast()) / 800.0 + 1.0);
         return {c != 1.0f, {{"inputBrightness", 0.0f}, {"inputContrast", c}, {"inputSaturation", 1.0f}}};
     }},
    {2, "highlightShadowAdjust", [](const SettingObject& s, float) -> StepInputs {
         const float h = f32(double(s.highlights()) / 100.0);
         const float sh = f32(double(s.shadows()) / 100.0);
         // Neutral is h = 1 with sh = 0, so highlights 100 and shadows 0 skip the step, while
         // highlights 0 still runs it with an amount of 0.
         return {!(h == 1.0f && sh == 0.0f), {{"inputHighlightAmount", h}, {"inputShadowAmount", sh}}};
     }},
    {3, "colorControls", [](const SettingObject& s, float) -> StepInputs {
         const float b = f32(double(s.brightness()) / 1000.0);
         // A colorControls separate from step 1, applied after the tone map; brightness 50 gives
         // 0.05.
         return {b != 0.0f, {{"inputBrightness", b}, {"inputContrast", 1.0f}, {"inputSaturation", 1.0f}}};
     }},
    {4, "exposureAdjust", [](const SettingObject& s, float) -> StepInputs {
         // Exposure 25 gives 1 EV.
         const float e = f32(double(s.exposure()) / 25.0);
         return {e != 0.0f, {{"inputEV", e}}};
     }},
    // Sharpening and softness follow the picture's width, so a preview and the
    // full-size export look alike.
    {5, "sharpenLuminance", [](const SettingObject& s, float k) -> StepInputs {
         // With W = 1400, k is 2, and sharpness 25 gives 25 * 2 / 50 = 1.0.
         const float p = f32(double(s.sharpness()) * k / 50.0);
         return {p != 0.0f, {{"inputSharpness", p}}};
     }},
    {6, "gaussianBlur", [](const SettingObject& s, float k) -> StepInputs {
         // Softness 25 on a 700-wide picture gives a radius of 0.5.
         const float r = f32(double(s.softness()) * k / 50.0);
         return {r != 0.0f, {{"inputRadius", r}}};
     }},
    {7, "temperatureAndTint", [](const SettingObject& s, float) -> StepInputs {
         // Temperature 40 gives 40 / 0.04 + 6500 = 7500; temperature 0 and tint 0 give the neutral
         // pair (6500, 0).
         const float t = f32(double(s.temperature()) / 0.04 + 6500.0);
         const float n = f32(double(s.tint()) * 4.0);
         return {!(t == 6500.0f && n == 0.0f),
                 {},
                 {{"inputNeutral", QPointF(6500, 0)}, {"inputTargetNeutral", QPointF(t, n)}}};
     }},
    {8, "vibrance", [](const SettingObject& s, float) -> StepInputs {
         const float v = f32(double(s.vibrance()) / 100.0);
         return {v != 0.0f, {{"inputAmount", v}}};
     }},
    {9, "gammaAdjust", [](const SettingObject& s, float) -> StepInputs {
         // Gamma 25 gives a power of 2; gamma 0 gives 1 and skips the step.
         const float g = f32(double(s.gamma()) / 25.0 + 1.0);
         return {g != 1.0f, {{"inputPower", g}}};
     }},
    {10, "hueAdjust", [](const SettingObject& s, float) -> StepInputs {
         const float a = f32(double(s.hue()) / 114.65);
         return {a != 0.0f, {{"inputAngle", a}}};
     }},
    {11, "colorControls", [](const SettingObject& s, float) -> StepInputs {
         // Here 50 is neutral: saturation 50 gives 1 and skips the step, 0 gives 0 and 100 gives
         // 2.
         const float q = f32(double(s.saturation()) / 50.0);
         return {q != 1.0f, {{"inputBrightness", 0.0f}, {"inputContrast", 1.0f}, {"inputSaturation", q}}};
     }},
    {12, "noiseReduction", [](const SettingObject& s, float) -> StepInputs {
         // Denoise 20 gives a noise level of 0.02.
         const float d = f32(double(s.denoise()) / 1000.0);
         return {d != 0.0f, {{"inputNoiseLevel", d}}};
     }},
};

// Step 14's order: hue of the six colours, then saturation, then luminance.
struct ColourField {
    // A row of the per-colour table; amount is a member-function pointer that planChain calls on
    // the record, and its value goes into the plan unscaled.
    ColourOperation kind;
    ColorKey color;
    float (SettingObject::*amount)() const;
};

using Op = ColourOperation;
using S = SettingObject;
// planChain walks this array from top to bottom, so the plan's colours, and the changes handed to
// adjustColourBands, keep the order hue, saturation, luminance.
const ColourField kColourFields[] = {
    {Op::Hue, ColorKey::Red, &S::redHue},
    {Op::Hue, ColorKey::Green, &S::greenHue},
    {Op::Hue, ColorKey::Blue, &S::blueHue},
    {Op::Hue, ColorKey::Yellow, &S::yellowHue},
    {Op::Hue, ColorKey::Cyan, &S::cyanHue},
    {Op::Hue, ColorKey::Violet, &S::violetHue},
    {Op::Saturation, ColorKey::Red, &S::redSaturation},
    {Op::Saturation, ColorKey::Green, &S::greenSaturation},
    {Op::Saturation, ColorKey::Blue, &S::blueSaturation},
    {Op::Saturation, ColorKey::Yellow, &S::yellowSaturation},
    {Op::Saturation, ColorKey::Cyan, &S::cyanSaturation},
    {Op::Saturation, ColorKey::Violet, &S::violetSaturation},
    {Op::Luminance, ColorKey::Red, &S::redLuminance},
    {Op::Luminance, ColorKey::Green, &S::greenLuminance},
    {Op::Luminance, ColorKey::Blue, &S::blueLuminance},
    {Op::Luminance, ColorKey::Yellow, &S::yellowLuminance},
    {Op::Luminance, ColorKey::Cyan, &S::cyanLuminance},
    {Op::Luminance, ColorKey::Violet, &S::violetLuminance},
};

// Each failure is a null Picture paired with its reason.
ChainResult failed(const char* reason)
{
    return {Picture(), QString::fromLatin1(reason)};
}

ChainResult runChain(const Picture& picture, const SettingObject& settings)
{
    if (picture.isNull())
        return failed("no picture to adjust");
    FilterImage current = FilterImage::fromPicture(picture);
    const QRectF extent = current.extent();
    // Written as !(x > 0) so that a NaN width or height fails as well as zero or a negative one.
    if (current.isNull() || !(extent.width() > 0) || !(extent.height() > 0))
        return failed("the picture to adjust is empty");
    // The plan is sized from the same extent that applyChainSteps renders to.
    const ChainPlan plan = planChain(settings, extent.size());

    // No toneMapWidth is passed, so the tone map keeps the radius its filter's defaults give.
    ChainResult result = applyChainSteps(plan, picture);
    if (!result.failure.isEmpty())
        return result;

    // Steps 15 and 16.
    Picture& adjusted = result.picture;
    // A zero glow is skipped here; withGlow also hands back a negative amount's picture unchanged.
    if (plan.glow != 0.0f && !adjusted.isNull())
        adjusted = withGlow(adjusted, plan.glow);
    if (plan.vignette && !adjusted.isNull())
        adjusted = withVignette(adjusted, plan.vignetteCenter, plan.vignetteRadius, plan.vignetteIntensity);
    // A null picture at this point, whether from the render in applyChainSteps or from either
    // effect, is reported as running out of memory.
    if (adjusted.isNull())
        return failed("not enough memory to render the adjusted picture");
    return result;
}

} // namespace

ChainPlan planChain(const SettingObject& s, QSizeF extent)
{
    ChainPlan plan;
    const double W = extent.width(), H = extent.height();
    // k = W / 700, so a 700-wide picture uses the table's values as they are and a 1400-wide one
    // doubles sharpness and blur radius.
    const float k = f32(W / 700.0);
    for (const GraphStepRule& rule : kGraphSteps) {
        StepInputs inputs = rule.inputs(s, k);
        if (!inputs.runs)
            continue;
        // Filter names and keys are wrapped as QLatin1String, so the table's strings must stay
        // Latin-1.
        GraphStep step{rule.step, QLatin1String(rule.filter), {}, {}};
        for (const auto& [key, value] : inputs.numbers)
            step.numbers.emplace_back(QLatin1String(key), value);
        for (const auto& [key, value] : inputs.vectors)
            step.vectors.emplace_back(QLatin1String(key), value);
        plan.graph.push_back(std::move(step));
    }

    for (const ColourField& field : kColourFields) {
        const float amount = (s.*field.amount)();
        // Only exact zeros are left out; any other amount, negative ones included, becomes a
        // ColourStep.
        if (amount != 0.0f)
            plan.colours.push_back({field.kind, field.color, amount});
    }

    // Stored even when it is zero, because runChain tests it; glow 5 gives 0.5.
    plan.glow = f32(double(s.glow()) / 10.0);

    const float i = f32(double(s.vignette()) / 100.0);
    if (i != 0.0f) {
        plan.vignette = true;
        // The centre of the extent: W = 1400, H = 900 gives (700, 450).
        plan.vignetteCenter = QPointF(f32(W * 50.0 / 100.0), f32(H * 50.0 / 100.0));
        // VignetteSize 100 on W = 1400 gives 100 * (1400 / 200) = 700.
        plan.vignetteRadius = f32(double(s.vignetteSize()) * f32(W / 200.0));
        plan.vignetteIntensity = i;
    }
    return plan;
}

ChainResult applyChainSteps(const ChainPlan& plan, const Picture& picture, double toneMapWidth)
{
    FilterImage current = FilterImage::fromPicture(picture);
    // Read once from the base; step 13 renders to this size and rectangle.
    const QSizeF extent = current.extent().size();

    // Steps 1 to 12: one lazy graph.
    for (const GraphStep& step : plan.graph) {
        // A fresh filter for each step; a name that gives no filter fails the whole chain.
        auto filter = Filter::filterWithName(step.filter);
        if (!filter)
            return failed("an adjustment gave no picture");
        // Defaults come first so that keys the step does not list take the filter's defaults.
        filter->setDefaults();
        // Each filter takes the previous output as its input, so the graph grows without
        // rendering.
        filter->setImage(kInputImageKey, current);
        for (const auto& [key, value] : step.numbers)
            filter->setValue(key, value);
        for (const auto& [key, value] : step.vectors)
            filter->setVector(key, value);
        // Set after the step's own numbers, so it overrides the tone map's radius only when a
        // positive width is given.
        if (toneMapWidth > 0 && step.filter == QLatin1String("highlightShadowAdjust"))
            filter->setValue(kInputRadiusKey, toneMapWidth / kToneMapWidthShare);
        current = filter->outputImage();
        // The output is taken before the filter's images are cleared, leaving the graph in
        // current.
        filter->clearImages();
        if (current.isNull())
            return failed("an adjustment gave no picture");
    }

    // Step 13: render once. With no step the base picture comes back as it is.
    Picture result = renderFilterImage(current, extent, QPointF(0, 0), QRectF(QPointF(0, 0), extent));

    // Step 14: the per-colour operations, in one pass over the bitmap.
    if (!plan.colours.empty() && !result.isNull()) {
        // Plan steps map one to one onto ColourBandChange, in plan order.
        std::vector<ColourBandChange> changes;
        for (const ColourStep& step : plan.colours)
            changes.push_back({step.kind, step.color, step.amount});
        result = adjustColourBands(result, changes);
    }
    // A null render with no colour steps still comes back with an empty failure; runChain is where
    // a null picture becomes a failure.
    return {result, QString()};
}

ChainResult applyChain(const Picture& picture, const SettingObject& settings)
{
    // The libraries throw on what they cannot do (a kernel they refuse, memory
    // running out); a render must fail with a reason, never take the program down.
    try {
        // cv::Exception and std::bad_alloc both derive from std::exception, so they are caught
        // first to get their own messages.
        return runChain(picture, settings);
    } catch (const cv::Exception& e) {
        return {Picture(), QStringLiteral("the adjustments failed: %1").arg(QString::fromStdString(e.err))};
    } catch (const std::bad_alloc&) {
        return failed("not enough memory to apply the adjustments");
    } catch (const std::exception& e) {
        return {Picture(), QStringLiteral("the adjustments failed: %1").arg(QString::fromLocal8Bit(e.what()))};
    }
}

Picture adjustedPicture(const Picture& picture, const SettingObject& settings)
{
    // The failure reason is dropped; a null picture is the only sign of failure.
    return applyChain(picture, settings).picture;
}

} // namespace tonelift
