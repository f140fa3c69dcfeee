#include "flow/region_chain.h"

#include "adjust/chain.h"
#include "adjust/filters.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace {

// Pixels a gaussian of `sigma` reads either side (its kernel reaches four
// sigmas), with room for the reduced copy that wide blurs run on.
int reachOfSigma(double sigma)
{
    return sigma > 0.0 ? int(std::ceil(4.0 * sigma)) + 4 : 0;
}

// The noise reduction's own smoothing reads two pixels either side.
constexpr int kDenoiseReach = 2;

Picture runOnRegion(const Picture& whole, QRect region, const SettingObject& settings)
{
    const QSize wholePixels = whole.image().size();
    region = region.intersected(QRect(QPoint(0, 0), wholePixels));
    if (region.isEmpty() || !chainRunsOnRegion(settings))
        return {};
    const int margin = regionChainMargin(settings, wholePixels);
    const QRect withMargin = region.adjusted(-margin, -margin, margin, margin).intersected(QRect(QPoint(0, 0), wholePixels));
    // A copy of the region and its margin, one picture pixel to one point.
    const Picture piece(whole.image().copy(withMargin));
    if (piece.isNull())
        return {};

    // The whole picture's plan: its width sets the neighbourhoods, the tone
    // map's included.
    const tonelift::ChainPlan plan = tonelift::planChain(settings, QSizeF(wholePixels));
    const Picture adjusted = tonelift::applyChainSteps(plan, piece, wholePixels.width()).picture;
    if (!adjusted)
        return {};
    return Picture(adjusted.image().copy(region.translated(-withMargin.topLeft())));
}

} // namespace

bool chainRunsOnRegion(const SettingObject& settings)
{
    const tonelift::ChainPlan plan = tonelift::planChain(settings, QSizeF(1, 1));
    return plan.glow == 0.0f && !plan.vignette;
}

int regionChainMargin(const SettingObject& settings, QSize whole)
{
    const tonelift::ChainPlan plan = tonelift::planChain(settings, QSizeF(whole));
    // Each neighbourhood step reads around what the next one reads: the reaches add up.
    int margin = 0;
    for (const tonelift::GraphStep& step : plan.graph) {
        const auto number = [&step](const char* key) {
            for (const auto& [name, value] : step.numbers)
                if (name == QLatin1String(key))
                    return double(value);
            return 0.0;
        };
        if (step.filter == QLatin1String("highlightShadowAdjust"))
            margin += reachOfSigma(whole.width() / tonelift::kToneMapWidthShare);
        else if (step.filter == QLatin1String("sharpenLuminance"))
            margin += reachOfSigma(tonelift::kDetailSigma);
        else if (step.filter == QLatin1String("gaussianBlur"))
            margin += reachOfSigma(number("inputRadius"));
        else if (step.filter == QLatin1String("noiseReduction"))
            margin += kDenoiseReach + reachOfSigma(tonelift::kDetailSigma);
    }
    return margin;
}

Picture adjustedRegion(const Picture& whole, QRect region, const SettingObject& settings)
{
    if (whole.isNull())
        return {};
    // As the whole chain, a failure comes back as no picture, never as a throw.
    try {
        return runOnRegion(whole, region, settings);
    } catch (const cv::Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}
