// Rendering a run of passes as one stream of rows. The whole-picture passes
// each read and write a float picture (27 MB at preview size) once or twice;
// here the rows go up through every pass a few at a time and are encoded at
// the top, each kept only while a later step still reads it (RowStream), so
// what the passes work on stays in the second-level cache. Each thread takes
// one stretch of rows; only the rows around a stretch's ends are made twice.
//
// The bytes are those of the whole-picture passes: every pixel goes through the
// same float operations in the same order, and the blurs take their rows as
// they come (RowGaussian::Stream, cv::GaussianBlur's bytes), reading the real
// rows around each row and repeating only the picture's own edges.
#include "adjust/effect_rows.h"
#include "adjust/filter_graph.h"
#include "adjust/row_gaussian.h"

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace tonelift {

namespace {

using PassKind = FilterNode::PassKind;

// One step of the rows' way up, from the rows under it.
struct StreamStep {
    enum class Kind { Points, ToneGains, Sharpen, Blur, NoiseReduction };
    Kind kind;
    const FilterNode* node;
    int reach = 0;        // input rows needed above and below an output row
    double sigma = 0.0;   // Sharpen, Blur, NoiseReduction: the gaussian's, as the whole pass uses it
    int denoiseReach = 0; // NoiseReduction: the smoothing's share of reach
    int border = cv::BORDER_REPLICATE; // Blur
    RowGaussian gaussian{};            // Sharpen, Blur, NoiseReduction: the blur by `sigma`
    cv::Mat smooth{};                  // ToneGains: the smoothed luminance of the whole input
    std::vector<float> gains{};        // ToneGains
};

struct StreamPlan {
    // The rows at the bottom: an 8-bit picture (through point operations when
    // `sourceOps` is set) or a float picture already evaluated.
    const QImage* source = nullptr;
    const std::vector<PointOp>* sourceOps = nullptr;
    bool sourceOpsPositional = false;
    cv::Mat evaluated;
    // Whether every pixel of `source` is opaque, where a pass over it found out.
    std::optional<bool> sourceOpaque;
    uint64_t call = 0;
    std::vector<StreamStep> steps; // bottom first
    int width = 0;
    int height = 0;
};

struct Rows {
    int first;
    int last;
    int count() const { return last - first; }
};

bool hasPositionalOp(const std::vector<PointOp>& ops)
{
    return std::any_of(ops.begin(), ops.end(), [](const PointOp& op) { return op.positional; });
}

// The plan's bottom rows `rows` into `image`.
void bottomRows(const StreamPlan& plan, Rows rows, cv::Mat& image)
{
    if (!plan.evaluated.empty()) {
        plan.evaluated.rowRange(rows.first, rows.last).copyTo(image);
    } else if (plan.sourceOps && !plan.sourceOpsPositional) {
        rememberedFloatRows(*plan.source, *plan.sourceOps, plan.call, rows.first, rows.last, image.ptr<float>(),
                            image.step1());
    } else {
        for (int y = rows.first; y < rows.last; ++y) {
            float* row = image.ptr<float>(y - rows.first);
            decodePixels(plan.source->constScanLine(y), row, plan.width);
            if (plan.sourceOps)
                applyPointOps(row, plan.width, y, *plan.sourceOps);
        }
    }
}

// The loops below are built for AVX2 as well, picked where the processor has
// it: the same operations in the same order, more pixels at a time (no fused
// multiply-add, so the same bits).
__attribute__((target_clones("avx2", "default"))) void lumaRows(const cv::Mat& image, cv::Mat& y)
{
    for (int row = 0; row < image.rows; ++row) {
        const float* px = image.ptr<float>(row);
        float* out = y.ptr<float>(row);
        for (int x = 0; x < image.cols; ++x)
            out[x] = luminance(px + 4 * x);
    }
}

// Whether rows [first, last) of an 8-bit picture are all opaque.
bool rowsAreOpaque(const QImage& picture, int first, int last)
{
    for (int y = first; y < last; ++y)
        if (!rowIsOpaque(picture.constScanLine(y), picture.width()))
            return false;
    return true;
}

// The luminance of the plan's bottom rows over the whole picture, made a few
// rows at a time; notes on the way, while the rows are in the cache, whether
// the picture is opaque.
cv::Mat lumaOfBottom(StreamPlan& plan, cv::Size size)
{
    plan.width = size.width;
    plan.height = size.height;
    cv::Mat y = newMat(size, CV_32F);
    constexpr int kRows = 32;
    std::atomic<bool> translucent{false};
    if (plan.evaluated.empty() &&
        (!plan.sourceOps || std::all_of(plan.sourceOps->begin(), plan.sourceOps->end(),
                                        [](const PointOp& op) { return op.channel; }))) {
        // Curves alone: the luminance straight from the picture's levels.
        cv::parallel_for_(cv::Range(0, (size.height + kRows - 1) / kRows), [&](const cv::Range& r) {
            const int first = r.start * kRows, last = std::min(size.height, r.end * kRows);
            curvedLumaRows(*plan.source, plan.sourceOps, first, last, y.ptr<float>(first), y.step1());
            if (!rowsAreOpaque(*plan.source, first, last))
                translucent = true;
        });
    } else {
        cv::parallel_for_(cv::Range(0, (size.height + kRows - 1) / kRows), [&](const cv::Range& r) {
            thread_local std::vector<float> storage;
            if (storage.size() < size_t(kRows) * size.width * 4)
                storage.resize(size_t(kRows) * size.width * 4);
            for (int chunk = r.start; chunk < r.end; ++chunk) {
                const Rows rows{chunk * kRows, std::min(size.height, (chunk + 1) * kRows)};
                cv::Mat image(rows.count(), size.width, CV_32FC4, storage.data());
                bottomRows(plan, rows, image);
                cv::Mat out = y.rowRange(rows.first, rows.last);
                lumaRows(image, out);
                if (plan.evaluated.empty() && !rowsAreOpaque(*plan.source, rows.first, rows.last))
                    translucent = true;
            }
        });
    }
    if (plan.evaluated.empty())
        plan.sourceOpaque = !translucent;
    return y;
}

// The steps a node asks for, bottom first; false when a node is not one a stream can run.
bool planStream(const FilterNode& top, StreamPlan& plan)
{
    using Kind = FilterNode::Kind;
    const cv::Size size(top.pixels.width(), top.pixels.height());
    std::vector<StreamStep> topDown;
    const FilterNode* node = &top;
    bool passes = false;
    for (;;) {
        if (node->pixels != top.pixels)
            return false;
        if (node->kind == Kind::Source) {
            plan.source = &node->source;
            break;
        }
        if (node->kind == Kind::Point) {
            if (node->in0->kind == Kind::Source && node->in0->pixels == top.pixels) {
                plan.source = &node->in0->source;
                plan.sourceOps = &node->ops;
                plan.sourceOpsPositional = hasPositionalOp(node->ops);
                break;
            }
            topDown.push_back({StreamStep::Kind::Points, node});
            node = node->in0.get();
            continue;
        }
        StreamStep step{StreamStep::Kind::Points, node};
        switch (node->passKind) {
        case PassKind::Sharpen:
            step.kind = StreamStep::Kind::Sharpen;
            step.sigma = directGaussianSigma(node->k[1], size);
            step.reach = gaussianReach(step.sigma);
            step.gaussian = RowGaussian(step.sigma, 1);
            break;
        case PassKind::Blur:
            step.kind = StreamStep::Kind::Blur;
            step.sigma = directGaussianSigma(node->k[0], size);
            step.reach = gaussianReach(step.sigma);
            step.gaussian = RowGaussian(step.sigma, 4);
            break;
        case PassKind::NoiseReduction:
            step.kind = StreamStep::Kind::NoiseReduction;
            step.denoiseReach = node->k[0] > 0.0f ? 2 : 0;
            step.reach = step.denoiseReach;
            if (node->k[1] != 0.0f) {
                step.sigma = directGaussianSigma(node->k[2], size);
                step.reach += gaussianReach(step.sigma);
                step.gaussian = RowGaussian(step.sigma, 1);
            }
            break;
        case PassKind::HighlightShadow:
            step.kind = StreamStep::Kind::ToneGains;
            break;
        case PassKind::Other:
            return false;
        }
        const bool blurs = step.kind == StreamStep::Kind::Sharpen || step.kind == StreamStep::Kind::Blur ||
                           (step.kind == StreamStep::Kind::NoiseReduction && node->k[1] != 0.0f);
        // A wide blur works on a reduced copy of the whole picture.
        if (blurs && !(step.sigma > 0.0))
            return false;
        passes = true;
        topDown.push_back(std::move(step));
        if (topDown.back().kind == StreamStep::Kind::ToneGains) {
            // The tone map smooths the whole luminance of its input: that input is
            // evaluated whole, and its gains are worked out once.
            StreamStep& tone = topDown.back();
            const FilterNode& below = *node->in0;
            if (below.pixels != top.pixels)
                return false;
            cv::Mat y;
            if (below.kind == Kind::Source ||
                (below.kind == Kind::Point && below.in0->kind == Kind::Source && below.in0->pixels == top.pixels)) {
                // Rows of a picture are quick to make again: only their
                // luminance is kept, and the stream makes them once more.
                plan.source = below.kind == Kind::Source ? &below.source : &below.in0->source;
                if (below.kind == Kind::Point) {
                    plan.sourceOps = &below.ops;
                    plan.sourceOpsPositional = hasPositionalOp(below.ops);
                }
                plan.call = ColourMemo::newCall();
                y = lumaOfBottom(plan, size);
            } else {
                plan.evaluated = evaluateNode(below);
                y = lumaOf(plan.evaluated);
            }
            gaussian(y, tone.smooth, node->k[2], cv::BORDER_REPLICATE);
            tone.gains = highlightShadowGains(node->k[0], node->k[1]);
            break;
        }
        node = node->in0.get();
    }
    if (!passes)
        return false;
    plan.steps.assign(topDown.rbegin(), topDown.rend());
    plan.width = size.width;
    plan.height = size.height;

    // A blur repeats the edge of an opaque picture and fades a translucent one.
    // Everything under it keeps alpha as it is, so the bottom rows decide; a
    // blur changes alpha, so two of them are left to the whole passes.
    int blurs = 0;
    for (const StreamStep& s : plan.steps)
        blurs += s.kind == StreamStep::Kind::Blur;
    if (blurs > 1)
        return false;
    if (blurs == 1) {
        bool opaque = true;
        if (!plan.evaluated.empty()) {
            opaque = isOpaque(plan.evaluated);
        } else if (plan.sourceOpaque) {
            opaque = *plan.sourceOpaque;
        } else {
            // The rows are looked at on every core.
            std::atomic<bool> translucent{false};
            cv::parallel_for_(cv::Range(0, plan.height), [&](const cv::Range& r) {
                if (!translucent.load(std::memory_order_relaxed) && !rowsAreOpaque(*plan.source, r.start, r.end))
                    translucent = true;
            });
            opaque = !translucent;
        }
        for (StreamStep& s : plan.steps)
            if (s.kind == StreamStep::Kind::Blur)
                s.border = opaque ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT;
    }
    if (plan.call == 0)
        plan.call = ColourMemo::newCall();
    return true;
}

// One row's luminance. Built for AVX2 as well, as lumaRows().
__attribute__((target_clones("avx2", "default"))) void lumaRowPlain(const float* __restrict px,
                                                                    float* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = luminance(px + 4 * x);
}

// The sharpening's and the noise reduction's rows: a change of luminance d
// added to red, green and blue. Built for AVX2 as well, as lumaRows().
__attribute__((target_clones("avx2", "default"))) void addSharpenedLumaPlain(float* __restrict px,
                                                                             const float* __restrict a,
                                                                             const float* __restrict b,
                                                                             float amount, int width)
{
    // The luminance `a` sharpened against its blur `b`.
    for (int x = 0; x < width; ++x) {
        const float sharpened = a[x] + amount * (a[x] - b[x]);
        const float d = sharpened - a[x];
        px[4 * x] += d;
        px[4 * x + 1] += d;
        px[4 * x + 2] += d;
    }
}

__attribute__((target_clones("avx2", "default"))) void addLumaChangePlain(float* __restrict px,
                                                                          const float* __restrict o,
                                                                          const float* __restrict n, int width)
{
    // New - old.
    for (int x = 0; x < width; ++x) {
        const float d = n[x] - o[x];
        px[4 * x] += d;
        px[4 * x + 1] += d;
        px[4 * x + 2] += d;
    }
}

__attribute__((target_clones("avx2", "default"))) void addSharpenedChangePlain(float* __restrict px,
                                                                               const float* __restrict o,
                                                                               const float* __restrict a,
                                                                               const float* __restrict b,
                                                                               float amount, int width)
{
    // The smoothed luminance `a` sharpened against its blur `b`, less the old `o`.
    for (int x = 0; x < width; ++x) {
        const float sharpened = a[x] + amount * (a[x] - b[x]);
        const float d = sharpened - o[x];
        px[4 * x] += d;
        px[4 * x + 1] += d;
        px[4 * x + 2] += d;
    }
}

#if defined(__x86_64__)
// The same sixteen pixels at a time with AVX-512: the same operations in the
// same order for each pixel, fp-contract off so that no product and sum fuse.
// Each gives how many pixels it did. (Measured in alternating renders: a few
// per cent of the twelve steps.)
enum class LumaChange { Sharpen, NewLess, SharpenedLess };

template <LumaChange kind>
__attribute__((target("avx512f"), optimize("fp-contract=off"))) int addLumaChangeAvx512(
    float* px, [[maybe_unused]] const float* o, const float* a, [[maybe_unused]] const float* b,
    [[maybe_unused]] float amount, int width)
{
    constexpr __mmask16 kAll = 0xFFFF, kColourLanes = 0x7777;
    const __m512 amountV = _mm512_set1_ps(amount);
    const __m512i quads[4] = {
        _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
        _mm512_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7),
        _mm512_setr_epi32(8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11),
        _mm512_setr_epi32(12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15)};
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512 av = _mm512_loadu_ps(a + x);
        __m512 d;
        if constexpr (kind == LumaChange::NewLess) {
            d = _mm512_sub_ps(av, _mm512_loadu_ps(o + x));
        } else {
            const __m512 sharpened =
                _mm512_add_ps(av, _mm512_mul_ps(amountV, _mm512_sub_ps(av, _mm512_loadu_ps(b + x))));
            d = _mm512_sub_ps(sharpened, kind == LumaChange::Sharpen ? av : _mm512_loadu_ps(o + x));
        }
        for (int k = 0; k < 4; ++k) {
            float* p = px + 4 * (x + 4 * k);
            const __m512 v = _mm512_loadu_ps(p);
            const __m512 dk = _mm512_maskz_permutexvar_ps(kAll, quads[k], d);
            _mm512_storeu_ps(p, _mm512_mask_add_ps(v, kColourLanes, v, dk));
        }
    }
    return x;
}

// lumaRow() sixteen pixels at a time: red, green and blue gathered from four
// registers of pixels, then luminance()'s products and sums in its order.
__attribute__((target("avx512f"), optimize("fp-contract=off"))) int lumaRowAvx512(const float* px, float* out,
                                                                                   int width)
{
    constexpr __mmask16 kHigh = 0xFF00;
    const __m512 kr = _mm512_set1_ps(0.2126f), kg = _mm512_set1_ps(0.7152f), kb = _mm512_set1_ps(0.0722f);
    // Channel c of pixels 0-7 from the first two registers into lanes 0-7,
    // of pixels 8-15 from the other two into lanes 8-15.
    __m512i low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        alignas(64) int32_t lo[16], hi[16];
        for (int i = 0; i < 16; ++i) {
            lo[i] = (4 * i + c) & 31;
            hi[i] = (4 * (i - 8) + c) & 31;
        }
        low[c] = _mm512_load_si512(lo);
        high[c] = _mm512_load_si512(hi);
    }
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const float* p = px + 4 * x;
        const __m512 p0 = _mm512_loadu_ps(p), p1 = _mm512_loadu_ps(p + 16), p2 = _mm512_loadu_ps(p + 32),
                     p3 = _mm512_loadu_ps(p + 48);
        __m512 channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm512_mask_mov_ps(_mm512_permutex2var_ps(p0, low[c], p1), kHigh,
                                            _mm512_permutex2var_ps(p2, high[c], p3));
        _mm512_storeu_ps(out + x, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(kr, channel[0]),
                                                              _mm512_mul_ps(kg, channel[1])),
                                                _mm512_mul_ps(kb, channel[2])));
    }
    return x;
}
#endif

void lumaRow(const float* px, float* out, int width)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = lumaRowAvx512(px, out, width);
#endif
    lumaRowPlain(px + 4 * x, out + x, width - x);
}

void addSharpenedLuma(float* px, const float* a, const float* b, float amount, int width)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = addLumaChangeAvx512<LumaChange::Sharpen>(px, nullptr, a, b, amount, width);
#endif
    addSharpenedLumaPlain(px + 4 * x, a + x, b + x, amount, width - x);
}

void addLumaChange(float* px, const float* o, const float* n, int width)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = addLumaChangeAvx512<LumaChange::NewLess>(px, o, n, nullptr, 0.0f, width);
#endif
    addLumaChangePlain(px + 4 * x, o + x, n + x, width - x);
}

void addSharpenedChange(float* px, const float* o, const float* a, const float* b, float amount, int width)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = addLumaChangeAvx512<LumaChange::SharpenedLess>(px, o, a, b, amount, width);
#endif
    addSharpenedChangePlain(px + 4 * x, o + x, a + x, b + x, amount, width - x);
}

// Columns repeated past a row's edges, as denoiseLuma() pads.
constexpr int kDenoiseReach = 2;

bool isRowStep(const StreamStep& step)
{
    return step.kind == StreamStep::Kind::Points || step.kind == StreamStep::Kind::ToneGains;
}

// Rendering a stretch of rows as one stream. Each level of the plan (the
// rows a step that looks at neighbours makes, then the row steps after it)
// makes its rows a few at a time from the top down, as soon as the rows it
// reads below are there; a row is kept only while a later step still reads
// it, in rings of a few rows. Nothing is worked out twice but the rows around
// a stretch's ends, and what a stretch works on stays in the second-level
// cache.

// Rows made one after another and kept while a later step reads them: row y
// lives in slot y % capacity.
struct RowRing {
    float* data = nullptr;
    int capacity = 1;
    int stride = 0; // floats from a slot to the next
    int column = 0; // floats before a row's first value (its padding)
    float* row(int y) const { return data + size_t(y % capacity) * stride + column; }
};

struct StreamLevel {
    // How the level's rows are made from the level below: null at the bottom.
    const StreamStep* step = nullptr;
    int rowStepsFirst = 0, rowStepsLast = 0; // the row steps then run on them
    int group = 1;                           // rows made at a time
    int first = 0, last = 0;                 // the rows the level makes
    int made = 0;                            // rows [first, made) are made
    RowRing pixels;                          // shared with the level below but after a blur
    RowRing luma;                            // when the next level's step reads it
    bool padLuma = false;
    // NoiseReduction that smooths: the smoothed luminance of the level below,
    // made up to row `smoothed`.
    RowRing smooth;
    int smoothed = 0;
    bool blurs = false; // the step's blur runs on the level below (or `smooth`)
};

// A thread's memory for streams, kept between renders: fresh pages cost more
// than the work done in them.
struct StreamBuffers {
    std::vector<float> arena;
    std::vector<StreamLevel> levels;
    std::vector<RowGaussian::Stream> blurs;
    std::vector<float> taken; // a group of rows out of a blur
};

class RowStream {
public:
    RowStream(const StreamPlan& plan, QImage& out, StreamBuffers& buffers)
        : plan_(plan), out_(out), levels_(buffers.levels), blurs_(buffers.blurs), buffers_(buffers)
    {
    }

    // Renders rows [first, last) of the plan's top into the picture. Rows
    // that follow the last ones rendered carry on the same stream, with no
    // rows made twice.
    void render(int first, int last)
    {
        if (first == renderedTo_)
            extendTo(last);
        else
            setUp(first, last);
        // Carrying on, the levels above may have rows to make before the bottom makes any.
        const StreamLevel& bottom = levels_.front();
        do {
            if (bottom.made < bottom.last)
                makeBottomRows();
            if (levels_.size() > 1)
                advance(1);
        } while (bottom.made < bottom.last);
        CV_Assert(levels_.back().made == last);
        renderedTo_ = last;
    }

private:
    static constexpr int kBottomGroup = 4;
    static constexpr int kGroup = 4;
    static constexpr int kOpenCvGroup = 32;

    // The levels, their rows and their rings for rows [first, last) at the top.
    void setUp(int first, int last)
    {
        const std::vector<StreamStep>& steps = plan_.steps;
        const int count = int(steps.size()), width = plan_.width, height = plan_.height;
        levels_.clear();
        levels_.emplace_back();
        for (int k = 0; k < count; ++k) {
            if (isRowStep(steps[k])) {
                levels_.back().rowStepsLast = k + 1;
                continue;
            }
            StreamLevel level;
            level.step = &steps[k];
            level.rowStepsFirst = level.rowStepsLast = k + 1;
            // OpenCV's blur costs more a call than a row: it gets more rows at once.
            const bool openCvBlurs = steps[k].gaussian.reach() > 0 && (!steps[k].gaussian.usable() || width < 2);
            level.group = openCvBlurs ? kOpenCvGroup : kGroup;
            levels_.push_back(level);
        }
        const int n = int(levels_.size());
        levels_[0].group = kBottomGroup;
        levels_[n - 1].first = first;
        for (int i = n - 1; i > 0; --i)
            levels_[i - 1].first = std::max(0, levels_[i].first - levels_[i].step->reach);
        extendTo(last);
        for (StreamLevel& level : levels_)
            level.made = level.first;

        // How far level i may be ahead of the level above: that one reads
        // `reach` rows beyond the group it makes next, and level i makes a
        // group at a time until those are there (advance()).
        auto ahead = [&](int i) {
            const StreamLevel& consumer = levels_[i + 1];
            return consumer.step->reach + consumer.group + levels_[i].group;
        };
        // The rows of level i kept for the level above; the noise reduction
        // also smooths rows two either side of those it reads.
        auto lag = [&](int i) { return ahead(i) + kDenoiseReach; };
        // Sizes first, then one arena for every ring.
        std::vector<std::pair<RowRing*, int>> rings; // ring, rows
        for (int i = 0; i < n; ++i) {
            StreamLevel& level = levels_[i];
            const StreamStep* next = i + 1 < n ? levels_[i + 1].step : nullptr;
            const bool startsPixels = i == 0 || level.step->kind == StreamStep::Kind::Blur;
            if (startsPixels) {
                // Its rows live until the last level before the next blur (which
                // takes each row as soon as it is made), or the top, is done with them.
                int rows = 0;
                for (int j = i + 1; j < n && levels_[j].step->kind != StreamStep::Kind::Blur; ++j)
                    rows += ahead(j - 1);
                rows = std::max(rows, level.group);
                level.pixels.capacity = rows;
                level.pixels.stride = 4 * width;
                rings.push_back({&level.pixels, rows});
            } else {
                level.pixels = levels_[i - 1].pixels;
            }
            if (next && next->kind != StreamStep::Kind::Blur) {
                level.padLuma = next->kind == StreamStep::Kind::NoiseReduction && next->denoiseReach > 0;
                level.luma.column = level.padLuma ? kDenoiseReach : 0;
                level.luma.stride = width + 2 * level.luma.column;
                level.luma.capacity = lag(i);
                rings.push_back({&level.luma, lag(i)});
            }
            if (i > 0 && level.step->kind == StreamStep::Kind::NoiseReduction && level.step->denoiseReach > 0) {
                level.smooth.stride = width;
                level.smooth.capacity = lag(i - 1);
                rings.push_back({&level.smooth, lag(i - 1)});
                level.smoothed = std::max(0, level.first - (level.step->reach - level.step->denoiseReach));
            }
        }
        size_t total = 0;
        auto aligned = [](size_t floats) { return (floats + 15) & ~size_t(15); };
        for (const auto& [ring, rows] : rings)
            total += aligned(size_t(rows) * ring->stride);
        if (buffers_.arena.size() < total + 16)
            buffers_.arena.resize(total + total / 4 + 16);
        float* place = buffers_.arena.data();
        place += (16 - (reinterpret_cast<uintptr_t>(place) / sizeof(float)) % 16) % 16;
        for (const auto& [ring, rows] : rings) {
            ring->data = place;
            place += aligned(size_t(rows) * ring->stride);
        }
        // The levels after a blur share the ring it starts.
        for (int i = 1; i < n; ++i)
            if (levels_[i].step->kind != StreamStep::Kind::Blur)
                levels_[i].pixels = levels_[i - 1].pixels;

        // The blurs, each fed from the first row it reads.
        blurs_.resize(std::max(blurs_.size(), size_t(n)));
        if (buffers_.taken.size() < size_t(kOpenCvGroup) * width)
            buffers_.taken.resize(size_t(kOpenCvGroup) * width);
        for (int i = 1; i < n; ++i) {
            StreamLevel& level = levels_[i];
            const StreamStep& step = *level.step;
            level.blurs = step.kind != StreamStep::Kind::NoiseReduction || step.node->k[1] != 0.0f;
            if (!level.blurs)
                continue;
            const int fedFrom = std::max(0, level.first - step.gaussian.reach());
            blurs_[i].start(step.gaussian, width, height,
                            step.kind == StreamStep::Kind::Blur ? step.border : int(cv::BORDER_REPLICATE), fedFrom,
                            level.group, levels_[i - 1].group);
        }
    }

    // The rows each level makes for rows up to `last` at the top.
    void extendTo(int last)
    {
        levels_.back().last = last;
        for (size_t i = levels_.size() - 1; i > 0; --i)
            levels_[i - 1].last = std::min(plan_.height, levels_[i].last + levels_[i].step->reach);
    }

    // The bottom level's next group of rows, in slots side by side.
    void makeBottomRows()
    {
        StreamLevel& level = levels_.front();
        const int y = level.made;
        const int n = std::min({level.group, level.last - y, level.pixels.capacity - y % level.pixels.capacity});
        cv::Mat rows(n, plan_.width, CV_32FC4, level.pixels.row(y), size_t(level.pixels.stride) * sizeof(float));
        bottomRows(plan_, {y, y + n}, rows);
        for (int r = y; r < y + n; ++r)
            finishRow(0, r);
        level.made += n;
    }

    // The rows of the level below that level i's blur (or smoothing) has not had yet.
    void feed(size_t i)
    {
        StreamLevel& level = levels_[i];
        const StreamLevel& below = levels_[i - 1];
        const StreamStep& step = *level.step;
        RowGaussian::Stream& blur = blurs_[i];
        if (step.kind == StreamStep::Kind::NoiseReduction && step.denoiseReach > 0) {
            const int height = plan_.height;
            const float inverse = 1.0f / step.node->k[0];
            while (level.smoothed < (below.made == height ? height : below.made - kDenoiseReach)) {
                const int y = level.smoothed++;
                const float* rows[2 * kDenoiseReach + 1];
                for (int j = 0; j <= 2 * kDenoiseReach; ++j)
                    rows[j] = below.luma.row(std::clamp(y - kDenoiseReach + j, 0, height - 1));
                denoiseRow(rows, kDenoiseReach, plan_.width, inverse, level.smooth.row(y));
                if (level.blurs)
                    blur.push(level.smooth.row(y));
            }
            return;
        }
        if (!level.blurs)
            return;
        const RowRing& from = step.kind == StreamStep::Kind::Blur ? below.pixels : below.luma;
        while (blur.next() < below.made)
            blur.push(from.row(blur.next()));
    }

    // Level i makes what it can from the new rows below, a group at a time,
    // each group going up at once: no level gets more than a group ahead of
    // what the rings hold.
    void advance(size_t i)
    {
        feed(i);
        while (canMake(i)) {
            makeRows(i);
            if (i + 1 < levels_.size())
                advance(i + 1);
        }
        // Carrying on into the next stretch, a level that has made all its
        // rows may leave the levels above rows to make.
        if (i + 1 < levels_.size())
            advance(i + 1);
    }

    bool canMake(size_t i) const
    {
        const StreamLevel& level = levels_[i];
        const int n = std::min(level.group, level.last - level.made);
        return n > 0 && levels_[i - 1].made >= std::min(plan_.height, level.made + n + level.step->reach);
    }

    void makeRows(size_t i)
    {
        StreamLevel& level = levels_[i];
        const StreamLevel& below = levels_[i - 1];
        const StreamStep& step = *level.step;
        const int y = level.made, n = std::min(level.group, level.last - y), width = plan_.width;
        float* taken[kOpenCvGroup];
        for (int j = 0; j < n; ++j)
            taken[j] = step.kind == StreamStep::Kind::Blur ? level.pixels.row(y + j)
                                                          : buffers_.taken.data() + size_t(j) * width;
        if (level.blurs)
            blurs_[i].take(y, n, taken);
        for (int j = 0; j < n; ++j) {
            const int r = y + j;
            float* px = level.pixels.row(r);
            if (step.kind == StreamStep::Kind::Sharpen) {
                addSharpenedLuma(px, below.luma.row(r), taken[j], step.node->k[0], width);
            } else if (step.kind == StreamStep::Kind::NoiseReduction) {
                const float* smoothed = step.denoiseReach > 0 ? level.smooth.row(r) : below.luma.row(r);
                if (level.blurs)
                    addSharpenedChange(px, below.luma.row(r), smoothed, taken[j], step.node->k[1], width);
                else
                    addLumaChange(px, below.luma.row(r), smoothed, width);
            }
            finishRow(i, r);
        }
        level.made += n;
    }

    // Level i's row steps on row y, then its luminance for the next level or
    // its bytes at the top.
    void finishRow(size_t i, int y)
    {
        const StreamLevel& level = levels_[i];
        const int width = plan_.width;
        float* px = level.pixels.row(y);
        for (int s = level.rowStepsFirst; s < level.rowStepsLast; ++s) {
            const StreamStep& step = plan_.steps[s];
            if (step.kind == StreamStep::Kind::Points)
                applyPointOps(px, width, y, step.node->ops);
            else
                applyToneGains(px, step.smooth.ptr<float>(y), width, step.gains);
        }
        if (level.luma.data) {
            float* l = level.luma.row(y);
            lumaRow(px, l, width);
            if (level.padLuma)
                for (int k = 1; k <= kDenoiseReach; ++k) {
                    l[-k] = l[0];
                    l[width - 1 + k] = l[width - 1];
                }
        }
        if (i + 1 == levels_.size())
            encodePixels(px, out_.scanLine(y), width);
    }

    const StreamPlan& plan_;
    QImage& out_;
    int renderedTo_ = -1; // the row after the last one rendered
    std::vector<StreamLevel>& levels_;
    std::vector<RowGaussian::Stream>& blurs_;
    StreamBuffers& buffers_;
};

// Which stretches of rows a thread has taken, shared by the threads of one render.
class StretchClaims {
public:
    explicit StretchClaims(int count) : taken_(size_t(count), false) {}
    int count() const { return int(taken_.size()); }

    // Takes stretch `wanted` when it is free; else the middle of the longest
    // run of free stretches; -1 when none is left.
    int claim(int wanted)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int n = count();
        if (wanted < n && !taken_[size_t(wanted)]) {
            taken_[size_t(wanted)] = true;
            return wanted;
        }
        int bestFirst = -1, bestLength = 0;
        for (int first = 0; first < n;) {
            if (taken_[size_t(first)]) {
                ++first;
                continue;
            }
            int end = first;
            while (end < n && !taken_[size_t(end)])
                ++end;
            if (end - first > bestLength) {
                bestFirst = first;
                bestLength = end - first;
            }
            first = end;
        }
        if (bestFirst < 0)
            return -1;
        const int stretch = bestFirst + bestLength / 2;
        taken_[size_t(stretch)] = true;
        return stretch;
    }

private:
    std::mutex mutex_;
    std::vector<bool> taken_;
};

// Stretches of rows to share out for each thread: small enough that the last
// one leaves a thread little to wait for, large enough that starting the
// stream again in one (when a thread helps another out) stays rare.
constexpr int kStretchesPerThread = 8;

} // namespace

QImage renderAsStream(const FilterNode& node)
{
    if (node.kind == FilterNode::Kind::Source || node.pixels.isEmpty())
        return {};
    StreamPlan plan;
    if (!planStream(node, plan))
        return {};
    QImage out = newPictureImage(node.pixels);
    if (out.isNull())
        return out;
    // Each thread streams from the top of its own share of the rows, taking
    // them a stretch at a time and carrying on into the next stretch while no
    // other thread has it. A thread that finds the next one taken goes on in
    // the middle of the longest run nobody has, so a thread on a busier core
    // is helped out at the cost of one more start (the rows around a start
    // are made twice).
    const int threads = std::max(1, cv::getNumThreads());
    StretchClaims claims(std::min(plan.height, kStretchesPerThread * threads));
    cv::parallel_for_(cv::Range(0, threads), [&](const cv::Range& r) {
        thread_local StreamBuffers buffers;
        RowStream stream(plan, out, buffers);
        for (int worker = r.start; worker < r.end; ++worker) {
            int next = claims.count() * worker / threads;
            for (;;) {
                const int stretch = claims.claim(next);
                if (stretch < 0)
                    break;
                stream.render(int(int64_t(plan.height) * stretch / claims.count()),
                              int(int64_t(plan.height) * (stretch + 1) / claims.count()));
                next = stretch + 1;
            }
        }
    });
    return out;
}

} // namespace tonelift
