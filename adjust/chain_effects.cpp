#include "adjust/chain_effects.h"

#include "adjust/filter_graph.h"
#include "adjust/filters.h"
#include "adjust/per_colour.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonelift {

Picture withGlow(const Picture& picture, float amount)
{
    if (picture.isNull())
        return {};
    // The boost is a fraction of the amount, so nothing can light up without a positive one.
    if (!(amount > 0.0f))
        return picture;

    // Which pixels glow, and by how much: their lightness picks the boost.
    const QImage& source = picture.image();
    const int width = source.width(), height = source.height();
    // Reused between calls on this thread, since fresh pages are slow. The
    // parallel loops below must reach it through this reference, not by name.
    thread_local std::vector<uint8_t> boostStorage;
    std::vector<uint8_t>& boostOf = boostStorage;
    boostOf.resize(size_t(width) * height); // 0 none, 1..3 the boost below; all written
    std::vector<uint8_t> rowHasAny(height, 0);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const uchar* p = source.constScanLine(y);
            uint8_t* b = boostOf.data() + size_t(y) * width;
            uint8_t any = 0;
            for (int x = 0; x < width; ++x, p += 4) {
                const float lightness = lightnessOf(p[0], p[1], p[2]);
                b[x] = lightness >= 0.9f ? 1 : lightness >= 0.8f ? 2 : lightness >= 0.7f ? 3 : 0;
                any |= b[x];
            }
            rowHasAny[y] = any;
        }
    });
    // An empty layer over the picture leaves it as it is.
    if (std::none_of(rowHasAny.begin(), rowHasAny.end(), [](uint8_t v) { return v != 0; }))
        return picture;

    // The glow layer: the brightened picture's pixels, boosted, where they glow.
    // The exposure filter runs on those pixels only (same bytes as a full render).
    // Transparent where nothing glows: the boost's pass below clears those
    // pixels, so the layer is not cleared first.
    QImage layer = newPictureImage(source.size());
    if (layer.isNull())
        return {};
    auto exposure = Filter::filterWithName(QStringLiteral("exposureAdjust"));
    exposure->setImage(kInputImageKey, FilterImage::fromPicture(picture));
    exposure->setValue(kInputEVKey, amount / 10.0f);
    const bool exposed = renderRgbWhere(exposure->outputImage(), boostOf, -1, layer);
    exposure->clearImages();
    if (!exposed)
        return {};
    const float boosts[4] = {1.0f, std::exp2(amount / 20.0f), std::exp2(amount / 40.0f), std::exp2(amount / 60.0f)};
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            uchar* g = layer.scanLine(y);
            const uint8_t* b = boostOf.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x, g += 4) {
                if (!b[x]) {
                    g[0] = g[1] = g[2] = g[3] = 0;
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    g[c] = uchar(std::min(255.0f, g[c] * boosts[b[x]]));
                g[3] = 255;
            }
        }
    });

    // Blur the layer and lay it over the picture, rendered once.
    const float widthScale = float(picture.size().width() / 700.0);
    const float radius = float(double(widthScale) * amount * 0.6);
    auto blur = Filter::filterWithName(QStringLiteral("gaussianBlur"));
    blur->setDefaults();
    blur->setImage(kInputImageKey, FilterImage::fromPicture(Picture(layer, picture.size())));
    blur->setValue(kInputRadiusKey, radius);
    auto over = Filter::filterWithName(QStringLiteral("sourceOverCompositing"));
    over->setImage(kInputImageKey, blur->outputImage());
    over->setImage(kInputBackgroundImageKey, FilterImage::fromPicture(picture));
    Picture out = renderFilterImage(over->outputImage(), picture.size(), QPointF(0, 0), QRectF(QPointF(0, 0), picture.size()));
    blur->clearImages();
    over->clearImages();
    return out;
}

Picture withVignette(const Picture& picture, QPointF center, float radius, float intensity)
{
    const FilterImage input = FilterImage::fromPicture(picture);
    auto filter = Filter::filterWithName(QStringLiteral("vignetteEffect"));
    if (input.isNull() || !filter)
        return {};
    filter->setImage(kInputImageKey, input);
    filter->setVector(QStringLiteral("inputCenter"), center);
    filter->setValue(kInputRadiusKey, radius);
    filter->setValue(QStringLiteral("inputIntensity"), intensity);
    Picture out = renderFilterImage(filter->outputImage(), picture.size(), QPointF(0, 0),
                                    QRectF(QPointF(0, 0), picture.size()));
    filter->clearImages();
    return out;
}

} // namespace tonelift
