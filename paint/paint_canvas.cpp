#include "paint/paint_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t toByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// Bilinear tap of a texture coordinate u (0 to 1 across n texels) into the
// padded texel row: the left texel's padded index and the weight of its right
// neighbour. Beyond the stamp the padding (zero coverage) is read.
void bilinearTap(float u, int n, int& index, float& weight)
{
    const float t = u * static_cast<float>(n) - 0.5f;
    const float left = std::floor(t);
    if (!(left >= -1.0f && left <= static_cast<float>(n - 1))) {
        index = 0;  // the empty ring
        weight = 0.0f;
        return;
    }
    index = static_cast<int>(left) + 1;
    weight = t - left;
}

// The first pixel whose centre is at or after position p, held to 0..limit.
int firstCentreAtOrAfter(float p, int limit)
{
    const float index = std::ceil(p - 0.5f);
    return static_cast<int>(std::clamp(index, 0.0f, static_cast<float>(limit)));
}

}  // namespace

void PaintCanvas::resize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

void PaintCanvas::clear(AKColor color)
{
    const uint8_t value[4] = {toByte(color.red * color.alpha * 255.0f), toByte(color.green * color.alpha * 255.0f),
                              toByte(color.blue * color.alpha * 255.0f), toByte(color.alpha * 255.0f)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(value, value + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

void PaintCanvas::setColor(AKColor color)
{
    // Like a fixed-function current colour, components are held to 0..1.
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    color_ = {unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha)};
}

void PaintCanvas::setStamp(const QImage& stamp)
{
    if (stamp.isNull()) {
        removeStamp();
        return;
    }
    const QImage argb = stamp.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    stampWidth_ = argb.width();
    stampHeight_ = argb.height();
    const int stride = stampWidth_ + 2;
    texels_.assign(static_cast<size_t>(stride) * (stampHeight_ + 2), 0.0f);
    for (int y = 0; y < stampHeight_; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        float* out = &texels_[static_cast<size_t>(y + 1) * stride + 1];
        for (int x = 0; x < stampWidth_; ++x)
            out[x] = static_cast<float>(qAlpha(line[x])) / 255.0f;
    }
    // Per padded row, the first and last covered padded column (first > last
    // when the row is empty), so stamping can skip the empty corners.
    blendedRow_.assign(static_cast<size_t>(stride), 0.0f);
    firstCovered_.assign(static_cast<size_t>(stampHeight_ + 2), stride);
    lastCovered_.assign(static_cast<size_t>(stampHeight_ + 2), -1);
    for (int y = 0; y < stampHeight_ + 2; ++y) {
        const float* line = &texels_[static_cast<size_t>(y) * stride];
        for (int x = 0; x < stride; ++x) {
            if (line[x] > 0.0f) {
                firstCovered_[static_cast<size_t>(y)] = std::min(firstCovered_[static_cast<size_t>(y)], x);
                lastCovered_[static_cast<size_t>(y)] = x;
            }
        }
    }
}

void PaintCanvas::removeStamp()
{
    stampWidth_ = stampHeight_ = 0;
    texels_.clear();
}

void PaintCanvas::drawPoints(const float* xy, size_t count)
{
    if (!hasStamp() || width_ == 0 || height_ == 0 || !(pointSize_ > 0.0f) || !std::isfinite(pointSize_))
        return;
    for (size_t i = 0; i < count; ++i)
        drawPoint(xy[2 * i], xy[2 * i + 1]);
}

void PaintCanvas::drawPoint(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const float size = pointSize_;
    const float half = size * 0.5f;
    // Pixels whose centres lie in [x - half, x + half) x [y - half, y + half).
    const int left = firstCentreAtOrAfter(x - half, width_);
    const int right = firstCentreAtOrAfter(x + half, width_);
    const int bottom = firstCentreAtOrAfter(y - half, height_);
    const int top = firstCentreAtOrAfter(y + half, height_);
    if (left >= right || bottom >= top)
        return;

    // Columns: where each pixel centre falls in the stamp, computed once per point.
    const int columns = right - left;
    columnIndex_.resize(static_cast<size_t>(columns));
    columnWeight_.resize(static_cast<size_t>(columns));
    sourceTerms_.resize(static_cast<size_t>(columns) * 4);
    keepTerms_.resize(static_cast<size_t>(columns) * 4);
    const float squareLeft = x - half;
    for (int i = 0; i < columns; ++i) {
        const float u = (static_cast<float>(left + i) + 0.5f - squareLeft) / size;
        bilinearTap(u, stampWidth_, columnIndex_[static_cast<size_t>(i)], columnWeight_[static_cast<size_t>(i)]);
    }

    // The fragment is coverage x colour; erasing keeps no source colour.
    const bool painting = blend_ == Blend::Paint;
    const float source[4] = {painting ? color_.red * 255.0f : 0.0f, painting ? color_.green * 255.0f : 0.0f,
                             painting ? color_.blue * 255.0f : 0.0f, painting ? color_.alpha * 255.0f : 0.0f};
    const float alpha = color_.alpha;

    const int stride = stampWidth_ + 2;
    const float squareTop = y + half;
    const int* indices = columnIndex_.data();
    const float* weights = columnWeight_.data();
    for (int row = bottom; row < top; ++row) {
        // Texture row 0 is the stamp's top, at the square's top edge.
        const float v = (squareTop - (static_cast<float>(row) + 0.5f)) / size;
        int texelRow = 0;
        float rowWeight = 0.0f;
        bilinearTap(v, stampHeight_, texelRow, rowWeight);

        // Only the columns that can reach a covered texel of the two rows.
        const int firstTexel = std::min(firstCovered_[static_cast<size_t>(texelRow)],
                                        firstCovered_[static_cast<size_t>(texelRow) + 1]);
        const int lastTexel = std::max(lastCovered_[static_cast<size_t>(texelRow)],
                                       lastCovered_[static_cast<size_t>(texelRow) + 1]);
        if (firstTexel > lastTexel)
            continue;
        int begin = 0;
        int end = columns;
        while (begin < end && indices[begin] + 1 < firstTexel)
            ++begin;
        while (end > begin && indices[end - 1] > lastTexel)
            --end;
        if (begin == end)
            continue;

        // The two texel rows blended once, then one lerp per pixel; coverage
        // spread to the four channels as source and keep factors.
        const float* upper = &texels_[static_cast<size_t>(texelRow) * stride];
        const float* lower = upper + stride;
        const int texelBegin = std::max(indices[begin], 0);
        const int texelEnd = std::min(indices[end - 1] + 2, stride);
        float* __restrict blended = blendedRow_.data();
        for (int k = texelBegin; k < texelEnd; ++k)
            blended[k] = upper[k] + rowWeight * (lower[k] - upper[k]);
        const int span = end - begin;
        float* __restrict sourceTerms = sourceTerms_.data();
        float* __restrict keepTerms = keepTerms_.data();
        for (int i = 0; i < span; ++i) {
            const int k = indices[begin + i];
            const float coverage = blended[k] + weights[begin + i] * (blended[k + 1] - blended[k]);
            const float keep = 1.0f - coverage * alpha;
            for (int channel = 0; channel < 4; ++channel) {
                sourceTerms[4 * i + channel] = coverage * source[channel];
                keepTerms[4 * i + channel] = keep;
            }
        }
        uint8_t* __restrict out = &pixels_[(static_cast<size_t>(height_ - 1 - row) * width_ + left + begin) * 4];
        // Colour components above the alpha can push a sum past full scale.
        for (int b = 0; b < 4 * span; ++b) {
            const float value = sourceTerms[b] + static_cast<float>(out[b]) * keepTerms[b];
            const int level = static_cast<int>(value + 0.5f);
            out[b] = static_cast<uint8_t>(level | ((255 - level) >> 31));  // above 255 saturates
        }
    }
}

QImage PaintCanvas::readBack() const
{
    if (width_ == 0 || height_ == 0)
        return {};
    QImage image(width_, height_, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height_; ++y)
        std::copy_n(&pixels_[static_cast<size_t>(y) * width_ * 4], static_cast<size_t>(width_) * 4, image.scanLine(y));
    return image;
}
