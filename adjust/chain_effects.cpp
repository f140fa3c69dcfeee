#include "adjust/chain_effects.h"

#include "adjust/effect_rows.h"
#include "adjust/glow_blur.h"
#include "adjust/filter_graph.h"
#include "adjust/filters.h"
#include "adjust/per_colour.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <vector>

namespace tonelift {

namespace {

// The glow's boost of a pixel by its lightest and darkest byte (which decide
// its lightness): 0 none, 1 to 3 the boosts in withGlow().
struct GlowBoosts {
    uint8_t byExtremes[256 * 256 + 4] = {}; // padded for four-byte reads
    GlowBoosts()
    {
        for (int hi = 0; hi < 256; ++hi)
            for (int lo = 0; lo <= hi; ++lo) {
                const float lightness = lightnessOf(uint8_t(hi), uint8_t(lo), uint8_t(lo));
                byExtremes[hi << 8 | lo] =
                    lightness >= 0.9f ? 1 : lightness >= 0.8f ? 2 : lightness >= 0.7f ? 3 : 0;
            }
    }
    uint8_t of(const uchar* p) const
    {
        const uint8_t hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return byExtremes[hi << 8 | lo];
    }
};

const GlowBoosts& glowBoosts()
{
    static const GlowBoosts boosts;
    return boosts;
}

// How gaussian() (filter_graph.cpp) blurs a picture of `size` by `sigma`
// when the blur is too wide to run directly: on a copy reduced to `reduced`
// by a power of two, with the remaining sigma `rest`. The same sigma bound,
// reduction and remaining sigma.
struct ReducedBlur {
    cv::Size reduced;
    double rest = 0.0;
};

bool blursReduced(double sigma, cv::Size size, ReducedBlur& blur)
{
    if (!(sigma > 0.0) || directGaussianSigma(sigma, size) > 0.0)
        return false;
    constexpr double kWidestPerDiagonal = 4.0;
    constexpr double kDirectLimit = 3.0;
    sigma = std::min(sigma, kWidestPerDiagonal * std::max(1.0, std::hypot(double(size.width), double(size.height))));
    int factor = 1;
    while (sigma / (factor * 2) > kDirectLimit / 2 && std::min(size.width, size.height) / (factor * 2) >= 8)
        factor *= 2;
    const double f2 = double(factor) * factor;
    blur.reduced = cv::Size((size.width + factor - 1) / factor, (size.height + factor - 1) / factor);
    blur.rest = std::sqrt(std::max(sigma * sigma - f2 / 12.0 - f2 / 6.0, 0.25 * f2)) / factor;
    return true;
}

// The glow's layer a row at a time: the brightened picture's pixels, boosted,
// where they glow; transparent elsewhere. Notes whether any pixel glows and
// whether all do.
class GlowLayer {
public:
    GlowLayer(const Picture& picture, float amount) : source_(picture.image())
    {
        // The brightening is the exposure filter, which works on each pixel
        // alone: on each channel alone when each of its operations does, so an
        // opaque pixel's levels come from a table.
        auto exposure = Filter::filterWithName(QStringLiteral("exposureAdjust"));
        exposure->setImage(kInputImageKey, FilterImage::fromPicture(picture));
        exposure->setValue(kInputEVKey, amount / 10.0f);
        exposed_ = exposure->outputImage();
        exposure->clearImages();
        if (exposed_.isNull())
            return;
        const FilterNode& node = *exposed_.node();
        const bool unchanged = node.kind == FilterNode::Kind::Source;
        pointsOnPicture_ =
            node.kind == FilterNode::Kind::Point && node.in0->kind == FilterNode::Kind::Source &&
            std::none_of(node.ops.begin(), node.ops.end(), [](const PointOp& op) { return op.positional; });
        if (!unchanged && !pointsOnPicture_) {
            // Any other graph: the exposed picture rendered.
            rendered_ = renderFilterImage(exposed_, picture.size(), QPointF(0, 0), exposed_.extent()).image();
            if (rendered_.size() != source_.size())
                return;
        }
        channelWise_ = unchanged || (pointsOnPicture_ && std::all_of(node.ops.begin(), node.ops.end(), [](const PointOp& op) {
                                         return op.channel != nullptr;
                                     }));
        uint8_t exposedLevel[256];
        for (int level = 0; level < 256; ++level) {
            uint8_t pixel[4] = {uint8_t(level), uint8_t(level), uint8_t(level), 255};
            float values[4];
            if (pointsOnPicture_ && channelWise_)
                applyOpsToPixels(node.ops, pixel, values, 1, 0);
            exposedLevel[level] = pixel[0];
        }
        // The layer's linear value of an exposed level under each boost, and
        // of an opaque pixel's own level.
        const float gains[4] = {1.0f, std::exp2(amount / 20.0f), std::exp2(amount / 40.0f),
                                std::exp2(amount / 60.0f)};
        for (int boost = 1; boost < 4; ++boost)
            for (int level = 0; level < 256; ++level)
                boostedValue_[boost][level] = linearOfLevel(uchar(std::min(255.0f, level * gains[boost])));
        for (int boost = 1; boost < 4; ++boost)
            for (int level = 0; level < 256; ++level)
                opaqueValue_[boost][level] = boostedValue_[boost][exposedLevel[level]];
        valid_ = true;
    }

    bool isValid() const { return valid_; }
    bool glows() const { return glows_; }
    bool glowsEverywhere() const { return everywhere_; }

    void row(int y, float* g) const
    {
        thread_local std::vector<uint8_t> packed;
        thread_local std::vector<float> values;
        thread_local std::vector<int> columns;
        const GlowBoosts& boosts = glowBoosts();
        const uchar* p = source_.constScanLine(y);
        const int width = source_.width();
        bool any = false, all = true;
        if (channelWise_ && rowIsOpaque(p, width)) {
            glowLayerOpaqueRow(p, g, width, boosts.byExtremes, &opaqueValue_[0][0], any, all);
            noteGlow(any, all);
            return;
        }
        int count = 0;
        packed.resize(size_t(width) * 4);
        columns.resize(size_t(width));
        for (int x = 0; x < width; ++x, p += 4) {
            float* q = g + 4 * x;
            const uint8_t boost = boosts.of(p);
            if (boost == 0) {
                q[0] = q[1] = q[2] = q[3] = 0.0f;
                all = false;
                continue;
            }
            any = true;
            q[3] = 1.0f;
            if (p[3] == 255 && channelWise_) {
                q[0] = opaqueValue_[boost][p[0]];
                q[1] = opaqueValue_[boost][p[1]];
                q[2] = opaqueValue_[boost][p[2]];
                continue;
            }
            // Through the operations below, with the pixels gathered from this row.
            std::memcpy(packed.data() + 4 * count, rendered_.isNull() ? p : rendered_.constScanLine(y) + 4 * x, 4);
            columns[size_t(count++)] = x;
        }
        if (count > 0) {
            if (pointsOnPicture_) {
                values.resize(size_t(count) * 4);
                applyOpsToPixels(exposed_.node()->ops, packed.data(), values.data(), count, y);
            }
            for (int i = 0; i < count; ++i) {
                const uint8_t boost = boosts.of(source_.constScanLine(y) + 4 * columns[size_t(i)]);
                for (int c = 0; c < 3; ++c)
                    g[4 * columns[size_t(i)] + c] = boostedValue_[boost][packed[size_t(4 * i + c)]];
            }
        }
        noteGlow(any, all);
    }

private:
    void noteGlow(bool any, bool all) const
    {
        if (any)
            glows_.store(true, std::memory_order_relaxed);
        if (!all)
            everywhere_.store(false, std::memory_order_relaxed);
    }

    const QImage& source_;
    FilterImage exposed_;
    QImage rendered_;
    bool valid_ = false;
    bool pointsOnPicture_ = false;
    bool channelWise_ = false;
    float boostedValue_[4][256] = {};
    float opaqueValue_[4][256] = {};
    mutable std::atomic<bool> glows_{false}, everywhere_{true};
};

} // namespace

Picture withGlow(const Picture& picture, float amount)
{
    if (picture.isNull())
        return {};
    // The boost is a fraction of the amount, so nothing can light up without a positive one.
    if (!(amount > 0.0f))
        return picture;
    const QImage& source = picture.image();
    const int width = source.width(), height = source.height();
    const GlowLayer layer(picture, amount);
    if (!layer.isValid())
        return {};

    // Blurred in proportion to the picture's width, as the blur filter does:
    // its radius in points, edges fading into transparency unless the layer
    // covers the whole picture; then laid over the picture a row at a time.
    const float widthScale = float(picture.size().width() / 700.0);
    const float radius = float(double(widthScale) * amount * 0.6);
    const double scale = picture.size().width() > 0 ? width / picture.size().width() : 1.0;
    const double sigma = double(radius) > 0.0 ? double(float(double(radius) * scale)) : 0.0;
    const auto border = [&layer] { return layer.glowsEverywhere() ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT; };
    QImage out = newPictureImage(source.size());
    if (out.isNull())
        return {};

    ReducedBlur reducedBlur;
    if (blursReduced(sigma, cv::Size(width, height), reducedBlur)) {
        // A wide blur: the layer reduced as it is made, blurred small, and
        // enlarged a row at a time as it is laid over the picture.
        cv::Mat small = newMat(reducedBlur.reduced, CV_32FC4);
        reduceByArea(width, height, [&layer](int y, float* row) { layer.row(y, row); }, small);
        if (!layer.glows())
            return picture;
        cv::Mat blurred;
        blurWhole(small, blurred, reducedBlur.rest, border());
        const LinearEnlargement enlargement(blurred, cv::Size(width, height));
        cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
            LinearEnlargement::Rows rows;
            std::vector<float> front(size_t(width) * 4);
            const std::vector<float> clear(size_t(width) * 4, 0.0f);
            for (int y = r.start; y < r.end; ++y) {
                // Far from anything that glows the layer is zero, and a zero
                // row needs no enlarging.
                const bool zero = enlargement.rowIsZero(y);
                if (!zero)
                    enlargement.row(y, front.data(), rows);
                compositeOverRow(zero ? clear.data() : front.data(), source.constScanLine(y), out.scanLine(y), width);
            }
        });
        return Picture(out, picture.size());
    }

    cv::Mat full = newMat(cv::Size(width, height), CV_32FC4);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            layer.row(y, full.ptr<float>(y));
    });
    if (!layer.glows())
        return picture;
    if (sigma > 0.0) {
        cv::Mat blurred;
        gaussian(full, blurred, sigma, border());
        full = blurred;
    }
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            compositeOverRow(full.ptr<float>(y), source.constScanLine(y), out.scanLine(y), width);
    });
    return Picture(out, picture.size());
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
    const FilterImage output = filter->outputImage();
    filter->clearImages();
    if (output.isNull())
        return {};

    // The vignette alone on the picture: opaque rows straight from 8-bit
    // pixels to 8-bit pixels, the others through the filter's operation.
    const FilterNode& node = *output.node();
    VignetteShape shape;
    if (node.kind != FilterNode::Kind::Point || node.in0->kind != FilterNode::Kind::Source || node.ops.size() != 1 ||
        !vignetteShapeOf(node.ops.front(), shape))
        return renderFilterImage(output, picture.size(), QPointF(0, 0), QRectF(QPointF(0, 0), picture.size()));
    const QImage& source = picture.image();
    const int width = source.width();
    QImage out = newPictureImage(source.size());
    if (out.isNull())
        return {};
    cv::parallel_for_(cv::Range(0, source.height()), [&](const cv::Range& r) {
        std::vector<float> row;
        for (int y = r.start; y < r.end; ++y) {
            const uchar* in = source.constScanLine(y);
            if (rowIsOpaque(in, width)) {
                vignetteOpaqueRow(in, out.scanLine(y), width, y, shape);
                continue;
            }
            row.resize(size_t(width) * 4);
            decodePixels(in, row.data(), width);
            applyPointOps(row.data(), width, y, node.ops);
            encodePixels(row.data(), out.scanLine(y), width);
        }
    });
    return Picture(out, picture.size());
}

} // namespace tonelift
