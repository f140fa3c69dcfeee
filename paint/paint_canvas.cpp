/*
 * Draws stamped points into a premultiplied RGBA byte buffer whose rows are addressed with y
 * pointing up, flipped only when a pixel is written. Colour, blend, point size and stamp are
 * snapshotted into a DrawState per drawPoints call; outside a batch the points are drawn at once,
 * while between beginBatch and endBatch they are queued as runs with their snapshot and drawn in
 * endBatch, split into two row bands on two threads when the work is large. markChanged grows a
 * top-down dirty rectangle that takeChangedArea hands out and resets, and readBack copies pixels
 * out.
 */
#include "paint/paint_canvas.h"

#include <algorithm>
#include <cmath>
#include <thread>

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
    // Texel centres sit at (i + 0.5) / n: with u 0.5 and n 4, t is 1.5, so the padded index is 2
    // and the right neighbour weighs 0.5. Accepting left from -1 to n - 1 keeps index and index +
    // 1 inside the padded row of n + 2.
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
    // p 2.3 gives ceil(1.8) = 2, whose centre 2.5 is the first at or after 2.3; p 2.5 also gives
    // 2.
    const float index = std::ceil(p - 0.5f);
    return static_cast<int>(std::clamp(index, 0.0f, static_cast<float>(limit)));
}

// Below this many stamp pixels a second thread costs more than it saves.
constexpr double kBandedWork = 400000.0;

}  // namespace

void PaintCanvas::resize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    changed_ = QRect(0, 0, width_, height_);
}

void PaintCanvas::clear(PaintColor color)
{
    // Stored premultiplied: red 1 with alpha 0.5 stores 128 in both the red and alpha bytes.
    const uint8_t value[4] = {toByte(color.red * color.alpha * 255.0f), toByte(color.green * color.alpha * 255.0f),
                              toByte(color.blue * color.alpha * 255.0f), toByte(color.alpha * 255.0f)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(value, value + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
    changed_ = QRect(0, 0, width_, height_);
}

void PaintCanvas::setColor(PaintColor color)
{
    // Like a fixed-function current colour, components are held to 0..1.
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // Non-finite components become 0.
    color_ = {unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha)};
}

void PaintCanvas::setStamp(const QImage& stamp)
{
    if (stamp.isNull()) {
        removeStamp();
        return;
    }
    const QImage argb = stamp.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto made = std::make_shared<Stamp>();
    made->width = argb.width();
    made->height = argb.height();
    // One zero texel of padding on every side, so bilinear taps at the stamp's edges and beyond it
    // read zero coverage.
    const int stride = made->width + 2;
    made->texels.assign(static_cast<size_t>(stride) * (made->height + 2), 0.0f);
    for (int y = 0; y < made->height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        float* out = &made->texels[static_cast<size_t>(y + 1) * stride + 1];
        for (int x = 0; x < made->width; ++x)
            out[x] = static_cast<float>(qAlpha(line[x])) / 255.0f;
    }
    // Per padded row, the covered columns, so that stamping skips the empty corners.
    made->firstCovered.assign(static_cast<size_t>(made->height + 2), stride);
    // A row with no coverage keeps first at stride and last at -1, so first > last marks it empty
    // for drawPoint.
    made->lastCovered.assign(static_cast<size_t>(made->height + 2), -1);
    for (int y = 0; y < made->height + 2; ++y) {
        const float* line = &made->texels[static_cast<size_t>(y) * stride];
        for (int x = 0; x < stride; ++x) {
            if (line[x] > 0.0f) {
                made->firstCovered[static_cast<size_t>(y)] = std::min(made->firstCovered[static_cast<size_t>(y)], x);
                made->lastCovered[static_cast<size_t>(y)] = x;
            }
        }
    }
    // drawPoint blends texels up to index stride - 1 into blendedRow, so each thread's scratch
    // must hold a full padded row; it only grows.
    for (Scratch& scratch : scratch_)
        scratch.blendedRow.resize(std::max(scratch.blendedRow.size(), static_cast<size_t>(stride)), 0.0f);
    stamp_ = std::move(made);
}

void PaintCanvas::removeStamp()
{
    stamp_.reset();
}

PaintCanvas::DrawState PaintCanvas::drawState() const
{
    // The fragment is coverage x colour; erasing keeps no source colour.
    const bool painting = blend_ == Blend::Paint;
    DrawState state;
    state.stamp = stamp_;
    state.source[0] = painting ? color_.red * 255.0f : 0.0f;
    state.source[1] = painting ? color_.green * 255.0f : 0.0f;
    state.source[2] = painting ? color_.blue * 255.0f : 0.0f;
    state.source[3] = painting ? color_.alpha * 255.0f : 0.0f;
    // alpha scales how much of the destination a covered pixel removes; the source terms are not
    // multiplied by it.
    state.alpha = color_.alpha;
    state.pointSize = pointSize_;
    return state;
}

void PaintCanvas::drawPoints(const float* xy, size_t count)
{
    if (!hasStamp() || width_ == 0 || height_ == 0 || !(pointSize_ > 0.0f) || !std::isfinite(pointSize_))
        return;
    // Marked before queueing, so the changed area already covers points a batch draws later.
    markChanged(xy, count);
    if (batching_) {
        // first counts points, not floats, into batchPoints_.
        const size_t first = batchPoints_.size() / 2;
        batchPoints_.insert(batchPoints_.end(), xy, xy + 2 * count);
        // The state is snapshotted here, so colour or size changes before endBatch do not affect
        // queued points.
        runs_.push_back({drawState(), first, count});
        return;
    }
    const DrawState state = drawState();
    for (size_t i = 0; i < count; ++i)
        drawPoint(state, xy[2 * i], xy[2 * i + 1], 0, height_, scratch_[0]);
}

void PaintCanvas::beginBatch()
{
    batching_ = true;
    runs_.clear();
    batchPoints_.clear();
}

void PaintCanvas::endBatch()
{
    batching_ = false;
    double work = 0.0;
    for (const Run& run : runs_)
        work += static_cast<double>(run.count) * run.state.pointSize * run.state.pointSize;
    if (work < kBandedWork || height_ < 2) {
        drawRuns(runs_, batchPoints_.data(), 0, height_, scratch_[0]);
    } else {
        // Two row bands on two threads: a pixel belongs to one band only.
        const int middle = height_ / 2;
        // drawPoint clamps rows to its band, so the threads write disjoint pixels; both only read
        // runs_ and batchPoints_, and each uses its own scratch.
        std::thread upper([this, middle] { drawRuns(runs_, batchPoints_.data(), middle, height_, scratch_[1]); });
        drawRuns(runs_, batchPoints_.data(), 0, middle, scratch_[0]);
        upper.join();
    }
    runs_.clear();
    batchPoints_.clear();
}

void PaintCanvas::drawRuns(const std::vector<Run>& runs, const float* xy, int rowBegin, int rowEnd, Scratch& scratch)
{
    for (const Run& run : runs) {
        const float* points = xy + 2 * run.first;
        for (size_t i = 0; i < run.count; ++i)
            drawPoint(run.state, points[2 * i], points[2 * i + 1], rowBegin, rowEnd, scratch);
    }
}

void PaintCanvas::drawPoint(const DrawState& state, float x, float y, int rowBegin, int rowEnd, Scratch& scratch)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const Stamp& stamp = *state.stamp;
    const float size = state.pointSize;
    const float half = size * 0.5f;
    // Pixels whose centres lie in [x - half, x + half) x [y - half, y + half).
    const int left = firstCentreAtOrAfter(x - half, width_);
    const int right = firstCentreAtOrAfter(x + half, width_);
    // y grows upward, so the lower edge comes from y - half; rows are also held to this band.
    const int bottom = std::max(firstCentreAtOrAfter(y - half, height_), rowBegin);
    const int top = std::min(firstCentreAtOrAfter(y + half, height_), rowEnd);
    if (left >= right || bottom >= top)
        return;

    // Columns: where each pixel centre falls in the stamp, computed once per point.
    const int columns = right - left;
    scratch.columnIndex.resize(static_cast<size_t>(columns));
    scratch.columnWeight.resize(static_cast<size_t>(columns));
    scratch.sourceTerms.resize(static_cast<size_t>(columns) * 4);
    scratch.keepTerms.resize(static_cast<size_t>(columns) * 4);
    const float squareLeft = x - half;
    for (int i = 0; i < columns; ++i) {
        // u measures the pixel centre from the square's left edge: size 4 at x 10 covers columns 8
        // to 11, and column 8 gives u 0.125, exactly the first texel's centre for a 4-texel stamp.
        const float u = (static_cast<float>(left + i) + 0.5f - squareLeft) / size;
        bilinearTap(u, stamp.width, scratch.columnIndex[static_cast<size_t>(i)], scratch.columnWeight[static_cast<size_t>(i)]);
    }

    const float* source = state.source;
    const float alpha = state.alpha;

    const int stride = stamp.width + 2;
    const float squareTop = y + half;
    const int* indices = scratch.columnIndex.data();
    const float* weights = scratch.columnWeight.data();
    for (int row = bottom; row < top; ++row) {
        // Texture row 0 is the stamp's top, at the square's top edge.
        const float v = (squareTop - (static_cast<float>(row) + 0.5f)) / size;
        int texelRow = 0;
        float rowWeight = 0.0f;
        bilinearTap(v, stamp.height, texelRow, rowWeight);

        // Only the columns that can reach a covered texel of the two rows.
        const int firstTexel = std::min(stamp.firstCovered[static_cast<size_t>(texelRow)],
                                        stamp.firstCovered[static_cast<size_t>(texelRow) + 1]);
        const int lastTexel = std::max(stamp.lastCovered[static_cast<size_t>(texelRow)],
                                       stamp.lastCovered[static_cast<size_t>(texelRow) + 1]);
        if (firstTexel > lastTexel)
            continue;
        int begin = 0;
        int end = columns;
        // A column reads texels index and index + 1, so it can be skipped while both lie outside
        // the covered span of the two rows; trimming stops at the first column from each end that
        // may reach coverage.
        while (begin < end && indices[begin] + 1 < firstTexel)
            ++begin;
        while (end > begin && indices[end - 1] > lastTexel)
            --end;
        if (begin == end)
            continue;

        // The two texel rows blended once, then one lerp per pixel; coverage
        // spread to the four channels as source and keep factors.
        const float* upper = &stamp.texels[static_cast<size_t>(texelRow) * stride];
        const float* lower = upper + stride;
        // Only the texels the remaining columns read are blended, clamped to the padded row.
        const int texelBegin = std::max(indices[begin], 0);
        const int texelEnd = std::min(indices[end - 1] + 2, stride);
        float* __restrict blended = scratch.blendedRow.data();
        for (int k = texelBegin; k < texelEnd; ++k)
            blended[k] = upper[k] + rowWeight * (lower[k] - upper[k]);
        const int span = end - begin;
        float* __restrict sourceTerms = scratch.sourceTerms.data();
        float* __restrict keepTerms = scratch.keepTerms.data();
        for (int i = 0; i < span; ++i) {
            const int k = indices[begin + i];
            const float coverage = blended[k] + weights[begin + i] * (blended[k + 1] - blended[k]);
            // Each channel becomes coverage x source + destination x (1 - coverage x alpha); when
            // erasing, source is 0, so only the keep factor applies.
            const float keep = 1.0f - coverage * alpha;
            for (int channel = 0; channel < 4; ++channel) {
                sourceTerms[4 * i + channel] = coverage * source[channel];
                keepTerms[4 * i + channel] = keep;
            }
        }
        // Stored rows run top-down, so row r with y up sits at storage row height - 1 - r.
        uint8_t* __restrict out = &pixels_[(static_cast<size_t>(height_ - 1 - row) * width_ + left + begin) * 4];
        // Colour components above the alpha can push a sum past full scale.
        for (int b = 0; b < 4 * span; ++b) {
            const float value = sourceTerms[b] + static_cast<float>(out[b]) * keepTerms[b];
            const int level = static_cast<int>(value + 0.5f);
            // Values are never negative here; above 255, 255 - level is negative, its arithmetic
            // shift is all ones, and the OR leaves 255 in the low byte, so 300 stores 255.
            out[b] = static_cast<uint8_t>(level | ((255 - level) >> 31));  // above 255 saturates
        }
    }
}

void PaintCanvas::markChanged(const float* xy, size_t count)
{
    float left = 0, right = 0, bottom = 0, top = 0;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const float x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        bottom = any ? std::min(bottom, y) : y;
        top = any ? std::max(top, y) : y;
        any = true;
    }
    if (!any)
        return;
    // The square around each point, a pixel more for rounding; y is up.
    const float reach = pointSize_ * 0.5f + 2.0f;
    const auto clampTo = [](float v, int limit) { return static_cast<int>(std::clamp(v, 0.0f, float(limit))); };
    const int x0 = clampTo(std::floor(left - reach), width_), x1 = clampTo(std::ceil(right + reach), width_);
    const int y0 = clampTo(std::floor(height_ - (top + reach)), height_);
    const int y1 = clampTo(std::ceil(height_ - (bottom - reach)), height_);
    if (x1 > x0 && y1 > y0)
        changed_ |= QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect PaintCanvas::takeChangedArea()
{
    const QRect area = changed_;
    // A null rectangle unites to the next area alone, so each taken area starts empty.
    changed_ = QRect();
    return area;
}

QImage PaintCanvas::readBack(const QRect& area) const
{
    // area is in the same top-down rows as changed_, which match the storage order copied here.
    const QRect inside = area.intersected(QRect(0, 0, width_, height_));
    if (inside.isEmpty())
        return {};
    QImage image(inside.width(), inside.height(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < inside.height(); ++y)
        std::copy_n(&pixels_[(static_cast<size_t>(inside.top() + y) * width_ + inside.left()) * 4],
                    static_cast<size_t>(inside.width()) * 4, image.scanLine(y));
    return image;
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
