// A separable gaussian giving cv::GaussianBlur's bytes for float pictures.
//
// OpenCV (4.x) filters a float picture with a sigma and no kernel size like
// this: the kernel is getGaussianKernel(ksize, sigma, CV_32F) with ksize
// round(8 sigma + 1) made odd; each row, padded by the border, goes through the
// kernel into a float row (the sum starts at zero and takes the products from
// the leftmost tap on, each in one rounding); the output is then the middle
// row times the middle tap plus, from the nearest rows out, each pair of rows
// (summed first) times its tap, each in one rounding. A row through a kernel
// of five taps is summed from the middle out in pairs too, but starting from
// the nearest pair's product, then adding the middle pixel's and the outer
// pair's; the last of an odd count starts from the middle pixel's product as
// the columns do. Three taps have loops of their own and are left to OpenCV.
// The tests compare with cv::GaussianBlur (OpenCV 4.6 as installed) over many
// sizes, sigmas and borders, and the two resamplings at the end of this file
// with cv::resize.
#include "adjust/row_gaussian.h"

#include "adjust/filter_graph.h"

#include "adjust/resample_places.h"

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace tonelift {

namespace {

// OpenCV sums with fused multiply-adds on processors that have them, and
// rounds each product on its own on the others (its plain loops).
bool fusedSums()
{
    static const bool fused = cv::checkHardwareSupport(CV_CPU_AVX2) && cv::checkHardwareSupport(CV_CPU_FMA3);
    return fused;
}

// One padded row through the kernel: out[i] = sum over k of
// padded[i + k x channels] x kernel[k], from k = 0 on.
__attribute__((optimize("fp-contract=off"))) void rowThroughKernelPlain(const float* padded, const float* kernel,
                                                                         int taps, int channels, int count,
                                                                         float* out)
{
    for (int i = 0; i < count; ++i) {
        const float* s = padded + i;
        float sum = s[0] * kernel[0];
        for (int k = 1; k < taps; ++k)
            sum = std::fma(s[k * channels], kernel[k], sum);
        out[i] = sum;
    }
}

// A padded row through a kernel of five taps (middleTaps: the middle one and
// those after it). `oddLast`: the last value is the last of an odd count.
__attribute__((optimize("fp-contract=off"))) void rowThroughFiveTapsPlain(const float* padded,
                                                                           const float* middleTaps, int channels,
                                                                           int count, bool oddLast, float* out)
{
    const int cn = channels;
    const float k0 = middleTaps[0], k1 = middleTaps[1], k2 = middleTaps[2];
    for (int i = 0; i < count; ++i) {
        const float* s = padded + i + 2 * cn;
        const float nearPair = s[-cn] + s[cn], farPair = s[-2 * cn] + s[2 * cn];
        const float inner = oddLast && i == count - 1 ? std::fma(k1, nearPair, k0 * s[0])
                                                      : std::fma(k0, s[0], k1 * nearPair);
        out[i] = std::fma(k2, farPair, inner);
    }
}

// The middle row times the middle tap, then each pair of rows around it.
__attribute__((optimize("fp-contract=off"))) void rowsThroughKernelPlain(const float* const* rows,
                                                                          const float* middleTaps, int reach,
                                                                          int count, float* out)
{
    for (int i = 0; i < count; ++i) {
        float sum = rows[0][i] * middleTaps[0];
        for (int k = 1; k <= reach; ++k)
            sum = std::fma(rows[k][i] + rows[-k][i], middleTaps[k], sum);
        out[i] = sum;
    }
}

#if defined(__x86_64__)
// The vector loops: sixteen values at a time, then the last few under a mask
// (`lanes`); masked-off lanes read nothing and are not stored.
template <bool Masked>
__attribute__((target("avx512f"), always_inline)) inline __m512 load16(const float* p, __mmask16 lanes)
{
    if constexpr (Masked)
        return _mm512_maskz_loadu_ps(lanes, p);
    else
        return _mm512_loadu_ps(p);
}

template <bool Masked>
__attribute__((target("avx512f"), always_inline)) inline void store16(float* p, __mmask16 lanes, __m512 v)
{
    if constexpr (Masked)
        _mm512_mask_storeu_ps(p, lanes, v);
    else
        _mm512_storeu_ps(p, v);
}

inline __mmask16 lanesLeft(int left)
{
    return __mmask16((1u << left) - 1);
}

// Chunks of sixteen values side by side: a sum's fused multiply-adds wait on
// each other, so several sums keep the processor busy.
template <bool Masked, int Chunks = 1>
__attribute__((target("avx512f"), always_inline)) inline void rowThroughKernel16(const float* s, const float* kernel,
                                                                                int taps, int channels, float* out,
                                                                                __mmask16 lanes)
{
    __m512 sums[Chunks];
    const __m512 first = _mm512_set1_ps(kernel[0]);
    for (int c = 0; c < Chunks; ++c)
        sums[c] = _mm512_mul_ps(load16<Masked>(s + 16 * c, lanes), first);
    for (int k = 1; k < taps; ++k) {
        const __m512 f = _mm512_set1_ps(kernel[k]);
        for (int c = 0; c < Chunks; ++c)
            sums[c] = _mm512_fmadd_ps(load16<Masked>(s + k * channels + 16 * c, lanes), f, sums[c]);
    }
    for (int c = 0; c < Chunks; ++c)
        store16<Masked>(out + 16 * c, lanes, sums[c]);
}

__attribute__((target("avx512f"))) int rowThroughKernelAvx512(const float* padded, const float* kernel, int taps,
                                                              int channels, int count, float* out)
{
    int i = 0;
    for (; i + 64 <= count; i += 64)
        rowThroughKernel16<false, 4>(padded + i, kernel, taps, channels, out + i, 0);
    for (; i + 16 <= count; i += 16)
        rowThroughKernel16<false>(padded + i, kernel, taps, channels, out + i, 0);
    if (i < count)
        rowThroughKernel16<true>(padded + i, kernel, taps, channels, out + i, lanesLeft(count - i));
    return count;
}

template <bool Masked>
__attribute__((target("avx512f"), always_inline)) inline void rowThroughFiveTaps16(const float* s,
                                                                                  const float* middleTaps, int cn,
                                                                                  float* out, __mmask16 lanes)
{
    const __m512 nearPair = _mm512_add_ps(load16<Masked>(s - cn, lanes), load16<Masked>(s + cn, lanes));
    const __m512 farPair = _mm512_add_ps(load16<Masked>(s - 2 * cn, lanes), load16<Masked>(s + 2 * cn, lanes));
    const __m512 inner = _mm512_fmadd_ps(_mm512_set1_ps(middleTaps[0]), load16<Masked>(s, lanes),
                                         _mm512_mul_ps(_mm512_set1_ps(middleTaps[1]), nearPair));
    store16<Masked>(out, lanes, _mm512_fmadd_ps(_mm512_set1_ps(middleTaps[2]), farPair, inner));
}

__attribute__((target("avx512f"))) int rowThroughFiveTapsAvx512(const float* padded, const float* middleTaps,
                                                                int channels, int count, float* out)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        rowThroughFiveTaps16<false>(padded + i + 2 * channels, middleTaps, channels, out + i, 0);
    if (i < count)
        rowThroughFiveTaps16<true>(padded + i + 2 * channels, middleTaps, channels, out + i, lanesLeft(count - i));
    return count;
}

// Several output rows at once: each row read from the ring serves them all
// while it is in the first-level cache. rows[j] is the row j - reach from the
// first output row. One output row goes sixty-four values at a time.
template <int Outputs, bool Masked, int Chunks = 1>
__attribute__((target("avx512f"), always_inline)) inline void rowsThroughKernel16(const float* const* rows,
                                                                                 const float* middleTaps, int reach,
                                                                                 int i, float* const* out,
                                                                                 __mmask16 lanes)
{
    __m512 sums[Outputs][Chunks];
    const __m512 middle = _mm512_set1_ps(middleTaps[0]);
    for (int n = 0; n < Outputs; ++n)
        for (int c = 0; c < Chunks; ++c)
            sums[n][c] = _mm512_mul_ps(load16<Masked>(rows[reach + n] + i + 16 * c, lanes), middle);
    for (int k = 1; k <= reach; ++k) {
        const __m512 f = _mm512_set1_ps(middleTaps[k]);
        for (int n = 0; n < Outputs; ++n)
            for (int c = 0; c < Chunks; ++c)
                sums[n][c] = _mm512_fmadd_ps(_mm512_add_ps(load16<Masked>(rows[reach + n + k] + i + 16 * c, lanes),
                                                           load16<Masked>(rows[reach + n - k] + i + 16 * c, lanes)),
                                             f, sums[n][c]);
    }
    for (int n = 0; n < Outputs; ++n)
        for (int c = 0; c < Chunks; ++c)
            store16<Masked>(out[n] + i + 16 * c, lanes, sums[n][c]);
}

template <int Outputs>
__attribute__((target("avx512f"))) int rowsThroughKernelAvx512(const float* const* rows, const float* middleTaps,
                                                               int reach, int count, float* const* out)
{
    int i = 0;
    if constexpr (Outputs == 1)
        for (; i + 64 <= count; i += 64)
            rowsThroughKernel16<1, false, 4>(rows, middleTaps, reach, i, out, 0);
    for (; i + 16 <= count; i += 16)
        rowsThroughKernel16<Outputs, false>(rows, middleTaps, reach, i, out, 0);
    if (i < count)
        rowsThroughKernel16<Outputs, true>(rows, middleTaps, reach, i, out, lanesLeft(count - i));
    return count;
}
#endif

// `count` values of a row from `padded` on; `oddEnd`: the last of them ends a
// row of an odd count.
void rowThroughKernel(const float* padded, const float* kernel, int taps, int channels, int count, float* out,
                      bool oddEnd, bool vector)
{
    int i = 0;
    if (taps == 5) {
#if defined(__x86_64__)
        if (vector && processorHasAvx512())
            i = rowThroughFiveTapsAvx512(padded, kernel + 2, channels, oddEnd ? count - 1 : count, out);
#endif
        rowThroughFiveTapsPlain(padded + i, kernel + 2, channels, count - i, oddEnd, out + i);
        return;
    }
#if defined(__x86_64__)
    if (vector && processorHasAvx512())
        i = rowThroughKernelAvx512(padded, kernel, taps, channels, count, out);
#endif
    rowThroughKernelPlain(padded + i, kernel, taps, channels, count - i, out + i);
}

// `outputs` rows (kRowsAtOnce or fewer) through the vertical kernel; rows[j]
// is the row j - reach from the first output row.
constexpr int kRowsAtOnce = 4;
void rowsThroughKernel(const float* const* rows, const float* middleTaps, int reach, int outputs, int count,
                       float* const* out, bool vector)
{
    int i = 0;
#if defined(__x86_64__)
    if (vector && processorHasAvx512()) {
        if (outputs == kRowsAtOnce)
            i = rowsThroughKernelAvx512<kRowsAtOnce>(rows, middleTaps, reach, count, out);
        else
            for (int n = 0; n < outputs; ++n)
                i = rowsThroughKernelAvx512<1>(rows + n, middleTaps, reach, count, out + n);
    }
#endif
    if (i == count)
        return;
    for (int n = 0; n < outputs; ++n) {
        const float* shifted[64];
        for (int k = 0; k <= 2 * reach; ++k)
            shifted[k] = rows[n + k] + i;
        rowsThroughKernelPlain(shifted + reach, middleTaps, reach, count - i, out[n] + i);
    }
}

// The widest kernel blur() takes: its row pointers live on the stack.
constexpr int kMostTaps = 63;
// The most rows the vertical kernel reads for one go of output rows.
constexpr int kMostRows = kMostTaps + kRowsAtOnce - 1;

// Short kernels read few rows for each output row: there several at once only
// add streams of memory to follow (measured).
int rowsAtOnce(int reach)
{
    return reach >= 4 ? kRowsAtOnce : 1;
}

} // namespace

RowGaussian::RowGaussian(double sigma, int channels) : sigma_(sigma), channels_(channels)
{
    if (!(sigma > 0.0) || (channels != 1 && channels != 4))
        return;
    const int taps = cvRound(sigma * 4 * 2 + 1) | 1;
    reach_ = taps / 2;
    if (taps < 5 || taps > kMostTaps || !fusedSums())
        return;
    const cv::Mat kernel = cv::getGaussianKernel(taps, sigma, CV_32F);
    kernel_.assign(kernel.ptr<float>(), kernel.ptr<float>() + taps);
    usable_ = true;
}

void RowGaussian::Stream::start(const RowGaussian& blur, int width, int height, int border, int first, int most,
                                int ahead, bool vector)
{
    CV_Assert(border == cv::BORDER_REPLICATE || border == cv::BORDER_CONSTANT);
    blur_ = &blur;
    width_ = width;
    height_ = height;
    count_ = width * blur.channels_;
    border_ = border;
    replicate_ = border == cv::BORDER_REPLICATE;
    vector_ = vector;
    first_ = next_ = first;
    const int reach = blur.reach_;
    // One column has a way of its own in OpenCV.
    own_ = blur.usable_ && width >= 2;
    if (!own_) {
        // Room for as many rows again as a take() reads: moving them down
        // to the start is rare.
        rowsKept_ = 2 * reach + most + ahead;
        rowsFirst_ = first;
        if (rows_.size() < size_t(2 * rowsKept_) * count_)
            rows_.resize(size_t(2 * rowsKept_) * count_);
        return;
    }
    ringRows_ = 2 * reach + std::max(rowsAtOnce(reach), most) + ahead;
    // Rows stay where they are (thread-local streams live long): only growing
    // costs fresh pages.
    if (padded_.size() < size_t(count_ + 2 * reach * blur.channels_))
        padded_.resize(size_t(count_ + 2 * reach * blur.channels_));
    if (ring_.size() < size_t(ringRows_) * count_)
        ring_.resize(size_t(ringRows_) * count_);
    if (!replicate_)
        zeros_.assign(size_t(count_), 0.0f);
}

void RowGaussian::Stream::push(const float* src)
{
    // Values whose window passes a row's end; the rows long enough read the
    // values between straight from the picture, and only the ends are copied
    // with their border.
    if (!own_) {
        if (next_ - rowsFirst_ == 2 * rowsKept_) {
            std::memmove(rows_.data(), rows_.data() + size_t(rowsKept_) * count_,
                         sizeof(float) * size_t(rowsKept_) * count_);
            rowsFirst_ += rowsKept_;
        }
        std::memcpy(rows_.data() + size_t(next_++ - rowsFirst_) * count_, src, sizeof(float) * count_);
        return;
    }
    const RowGaussian& g = *blur_;
    const int reach = g.reach_, cn = g.channels_, taps = 2 * reach + 1, count = count_;
    const float* kernel = g.kernel_.data();
    float* padded = padded_.data();
    float* out = slot(next_++);
    const int edge = reach * cn;
    const bool oddEnd = count % 2 == 1;
    const bool replicate = replicate_;
    if (count < 4 * edge) {
        std::memcpy(padded + edge, src, sizeof(float) * count);
        for (int i = 0; i < reach; ++i)
            for (int c = 0; c < cn; ++c) {
                padded[i * cn + c] = replicate ? src[c] : 0.0f;
                padded[edge + count + i * cn + c] = replicate ? src[count - cn + c] : 0.0f;
            }
        rowThroughKernel(padded, kernel, taps, cn, count, out, oddEnd, vector_);
        return;
    }
    // The left end: its border, then the first 2 x edge values.
    std::memcpy(padded + edge, src, sizeof(float) * 2 * edge);
    for (int i = 0; i < reach; ++i)
        for (int c = 0; c < cn; ++c)
            padded[i * cn + c] = replicate ? src[c] : 0.0f;
    rowThroughKernel(padded, kernel, taps, cn, edge, out, false, vector_);
    rowThroughKernel(src, kernel, taps, cn, count - 2 * edge, out + edge, false, vector_);
    // The right end: the last 2 x edge values, then its border.
    std::memcpy(padded, src + count - 2 * edge, sizeof(float) * 2 * edge);
    for (int i = 0; i < reach; ++i)
        for (int c = 0; c < cn; ++c)
            padded[2 * edge + i * cn + c] = replicate ? src[count - cn + c] : 0.0f;
    rowThroughKernel(padded, kernel, taps, cn, edge, out + count - edge, oddEnd, vector_);
}

void RowGaussian::Stream::take(int y, int n, float* const* out)
{
    // The rows read must have gone in and still be kept.
    const int reach = blur_->reach_;
    const int firstRead = std::max(0, y - reach), lastRead = std::min(height_, y + n + reach);
    CV_Assert(firstRead >= first_ && lastRead <= next_ &&
              (own_ ? next_ - firstRead <= ringRows_ : firstRead >= rowsFirst_));
    if (!own_) {
        takeFromOpenCv(y, n, out);
        return;
    }
    const int atOnce = rowsAtOnce(reach);
    const float* middleTaps = blur_->kernel_.data() + reach;
    for (int done = 0; done < n; done += atOnce) {
        const int first = y + done, outputs = std::min(atOnce, n - done);
        const float* rows[kMostRows];
        for (int j = 0; j < outputs + 2 * reach; ++j) {
            const int r = first - reach + j;
            if (r >= 0 && r < height_)
                rows[j] = slot(r);
            else
                rows[j] = replicate_ ? slot(std::clamp(r, 0, height_ - 1)) : zeros_.data();
        }
        rowsThroughKernel(rows, middleTaps, reach, outputs, count_, out + done, vector_);
    }
}

void RowGaussian::Stream::takeFromOpenCv(int y, int n, float* const* out)
{
    // OpenCV reads the rows around the output rows in the matrix they lie
    // in, and the border beyond it: that matrix holds the rows they read, or
    // reaches the picture's edge.
    const int reach = blur_->reach_;
    const int first = std::max(0, y - reach), last = std::min(height_, y + n + reach);
    const int type = CV_MAKETYPE(CV_32F, blur_->channels_);
    const cv::Mat kept(last - first, width_, type, rows_.data() + size_t(first - rowsFirst_) * count_);
    cv::Mat blurred;
    cv::GaussianBlur(kept.rowRange(y - first, y - first + n), blurred, cv::Size(), blur_->sigma_, blur_->sigma_,
                     border_);
    for (int j = 0; j < n; ++j)
        std::memcpy(out[j], blurred.ptr<float>(j), sizeof(float) * count_);
}

void RowGaussian::blur(const cv::Mat& in, int first, int last, cv::Mat& out, int border, bool vector) const
{
    if (!usable_ || in.cols < 2) {
        // One column has a way of its own in OpenCV.
        cv::GaussianBlur(in.rowRange(first, last), out, cv::Size(), sigma_, sigma_, border);
        return;
    }
    CV_Assert(in.type() == CV_MAKETYPE(CV_32F, channels_) && out.type() == in.type());
    CV_Assert(out.rows == last - first && out.cols == in.cols);
    const int height = in.rows, atOnce = rowsAtOnce(reach_);
    thread_local Stream stream;
    stream.start(*this, in.cols, height, border, std::max(0, first - reach_), atOnce, 0, vector);
    for (int y = first; y < last; y += atOnce) {
        const int outputs = std::min(atOnce, last - y);
        while (stream.next() <= std::min(height - 1, y + outputs - 1 + reach_))
            stream.push(in.ptr<float>(stream.next()));
        float* outRows[kRowsAtOnce];
        for (int n = 0; n < outputs; ++n)
            outRows[n] = out.ptr<float>(y - first + n);
        stream.take(y, outputs, outRows);
    }
}

// OpenCV's linear resampling of floats: each output column mixes two
// neighbouring input columns (those past the last pair copy the last
// column), each row two stretched input rows, a product each and their sum.
void enlargeLinearly(const cv::Mat& small, cv::Mat& out)
{
    CV_Assert(small.type() == CV_32F && out.type() == CV_32F && !small.empty());
    CV_Assert(small.cols <= out.cols && small.rows <= out.rows);
    const int width = out.cols, height = out.rows;
    const double scaleY = 1. / (double(height) / small.rows);
    const LinearColumns columns = linearColumns(width, small.cols);
    const auto clip = [&small](int r) { return std::clamp(r, 0, small.rows - 1); };
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
        thread_local std::vector<float> stretched[2];
        int held[2] = {-1, -1};
        // Input row r stretched to the full width, kept in whichever place does not hold `keep`.
        auto stretchedRow = [&](int r, int keep) -> const float* {
            for (int i = 0; i < 2; ++i)
                if (held[i] == r)
                    return stretched[i].data();
            const int slot = held[0] == keep ? 1 : 0;
            std::vector<float>& row = stretched[slot];
            row.resize(size_t(width));
            const float* in = small.ptr<float>(r);
            for (int x = 0; x < columns.mixed; ++x) {
                const float* s = in + columns.first[size_t(x)];
                row[size_t(x)] = s[0] * columns.weights[size_t(2 * x)] + s[1] * columns.weights[size_t(2 * x + 1)];
            }
            for (int x = columns.mixed; x < width; ++x)
                row[size_t(x)] = in[columns.first[size_t(x)]];
            held[slot] = r;
            return row.data();
        };
        for (int y = range.start; y < range.end; ++y) {
            float fraction = float((y + 0.5) * scaleY - 0.5);
            const int first = cvFloor(fraction);
            fraction -= first;
            const float b0 = 1.f - fraction, b1 = fraction;
            const float* upper = stretchedRow(clip(first), -1);
            const float* lower = stretchedRow(clip(first + 1), clip(first));
            float* o = out.ptr<float>(y);
            for (int x = 0; x < width; ++x)
                o[x] = upper[x] * b0 + lower[x] * b1;
        }
    });
}

namespace {

// How many cells from the first on take exactly `n` whole samples each (the
// cell's own, in order) at the same weight as the first share, which is
// `weight`; 0 for none.
int leadingWholeCells(const std::vector<AreaShare>& columns, int n, float& weight)
{
    if (columns.empty())
        return 0;
    weight = columns.front().weight;
    int t = 0;
    while (size_t(n) * (t + 1) <= columns.size()) {
        for (int j = 0; j < n; ++j) {
            const AreaShare& share = columns[size_t(n) * t + j];
            if (share.target != t || share.source != n * t + j || share.weight != weight)
                return t;
        }
        // A further share of this cell would follow.
        if (size_t(n) * (t + 1) < columns.size() && columns[size_t(n) * (t + 1)].target == t)
            return t;
        ++t;
    }
    return t;
}

// Cells of N whole samples at one weight: the sums written out, which the
// compiler can take several cells at a time (the same additions in the same
// order for each cell).
template <int N>
void spreadWholeCells(const float* source, float weight, int cells, float* out)
{
    for (int t = 0; t < cells; ++t) {
        float sum = 0.0f;
        for (int j = 0; j < N; ++j)
            sum += source[N * t + j] * weight;
        out[t] = sum;
    }
}

} // namespace

void reduceByArea(const cv::Mat& in, cv::Mat& small)
{
    CV_Assert(in.type() == CV_32F && small.type() == CV_32F && !small.empty());
    CV_Assert(small.cols <= in.cols && small.rows <= in.rows);
    const double scaleX = 1. / (double(small.cols) / in.cols), scaleY = 1. / (double(small.rows) / in.rows);
    if (std::abs(scaleX - cv::saturate_cast<int>(scaleX)) < DBL_EPSILON &&
        std::abs(scaleY - cv::saturate_cast<int>(scaleY)) < DBL_EPSILON) {
        // Whole cells both ways: OpenCV's loops of their own.
        cv::resize(in, small, small.size(), 0, 0, cv::INTER_AREA);
        return;
    }
    const std::vector<AreaShare> columns = areaShares(in.cols, small.cols, scaleX);
    const std::vector<AreaShare> rows = areaShares(in.rows, small.rows, scaleY);
    // The first share of each reduced row and column, and one past the last
    // (a cell's shares follow each other).
    std::vector<size_t> firstShare(size_t(small.rows) + 1, rows.size());
    for (size_t k = rows.size(); k-- > 0;)
        firstShare[size_t(rows[k].target)] = k;
    std::vector<size_t> firstColumnShare(size_t(small.cols) + 1, columns.size());
    for (size_t k = columns.size(); k-- > 0;)
        firstColumnShare[size_t(columns[k].target)] = k;
    const int cells = small.cols;
    // Reductions by 2, 4 or 8 across (the tone map's) have cells of whole samples.
    const int across = cvRound(scaleX);
    float wholeWeight = 0.0f;
    const int wholeCells =
        across == 2 || across == 4 || across == 8 ? leadingWholeCells(columns, across, wholeWeight) : 0;
    cv::parallel_for_(cv::Range(0, small.rows), [&](const cv::Range& range) {
        // An input row spread over the cells by the columns' shares, the last
        // two kept: a row on the border of two cells serves both.
        thread_local std::vector<float> spread[2];
        int held[2] = {-1, -1};
        int nextSlot = 0;
        const auto spreadOf = [&](int y) -> const float* {
            for (int i = 0; i < 2; ++i)
                if (held[i] == y)
                    return spread[i].data();
            const int slot = nextSlot;
            nextSlot ^= 1;
            std::vector<float>& row = spread[slot];
            row.resize(size_t(cells));
            const float* source = in.ptr<float>(y);
            if (wholeCells > 0) {
                if (across == 2)
                    spreadWholeCells<2>(source, wholeWeight, wholeCells, row.data());
                else if (across == 4)
                    spreadWholeCells<4>(source, wholeWeight, wholeCells, row.data());
                else
                    spreadWholeCells<8>(source, wholeWeight, wholeCells, row.data());
            }
            // Each cell's sum from zero in a register of its own, so that the
            // cells' sums overlap in the processor.
            for (int t = wholeCells; t < cells; ++t) {
                float sum = 0.0f;
                for (size_t k = firstColumnShare[size_t(t)]; k < firstColumnShare[size_t(t) + 1]; ++k)
                    sum += source[columns[k].source] * columns[k].weight;
                row[size_t(t)] = sum;
            }
            held[slot] = y;
            return row.data();
        };
        for (int ty = range.start; ty < range.end; ++ty) {
            float* sum = small.ptr<float>(ty);
            for (size_t j = firstShare[size_t(ty)]; j < firstShare[size_t(ty) + 1]; ++j) {
                const float* row = spreadOf(rows[j].source);
                const float weight = rows[j].weight;
                if (j == firstShare[size_t(ty)])
                    for (int x = 0; x < cells; ++x)
                        sum[x] = weight * row[x];
                else
                    for (int x = 0; x < cells; ++x)
                        sum[x] += weight * row[x];
            }
        }
    });
}

} // namespace tonelift
