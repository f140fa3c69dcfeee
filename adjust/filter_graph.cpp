#include "adjust/filter_graph.h"
#include "adjust/row_gaussian.h"

#include "platform/large_pages.h"

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace tonelift {

SrgbTables::SrgbTables()
{
    for (int i = 0; i < 256; ++i)
        decode[i] = float(srgbDecodeExact(i / 255.0));
    for (int i = 0; i <= kFine; ++i)
        levelAt[i] = uint8_t(std::lround(std::clamp(srgbEncodeExact(double(i) / kFine), 0.0, 1.0) * 255.0));
    for (int i = 0; i < 255; ++i) {
        // Halfway between two levels rounds up, as lround does.
        const double boundary = srgbDecodeExact((i + 0.5) / 255.0);
        float f = float(boundary);
        if (double(f) < boundary)
            f = std::nextafter(f, 2.0f);
        rise[i] = f;
    }
    rise[255] = 2.0f;
}

const SrgbTables& srgbTables()
{
    static const SrgbTables t;
    return t;
}

namespace {

// ---- buffers -------------------------------------------------------------------------

// Float pictures are large (27 MB at preview size, 190 MB at 12 megapixels) and
// each pass makes one. Fresh pages cost a fault and a clear each, more than some
// passes themselves, so large buffers come from transparent huge pages and a
// few freed ones are kept for the next pass.
void releasePooled(void* info)
{
    auto* bytes = static_cast<std::pair<void*, size_t>*>(info);
    giveLargeBuffer(bytes->first, bytes->second);
    delete bytes;
}

// ---- sRGB transfer --------------------------------------------------------


inline uint8_t encodeByte(const SrgbTables& t, float linear)
{
    // NaN and negatives go to 0, above 1 to 255.
    if (!(linear > 0.0f))
        return 0;
    if (linear >= 1.0f)
        return 255;
    // Scaling by a power of two is exact, so the step is the true floor.
    const int level = t.levelAt[int(linear * SrgbTables::kFine)];
    return uint8_t(level + (linear >= t.rise[level] ? 1 : 0));
}

// ---- rows in and out ---------------------------------------------------------

#if defined(__x86_64__)
// Opaque 8-bit pixels through a table of 256 levels, four at a time with
// AVX-512, as opaqueLevelsAvx2() does two at a time.
__attribute__((target("avx512f"))) int opaqueLevelsAvx512(const uint8_t* in, float* out, int width,
                                                          const float* levels)
{
    const __m512 alphaOne = _mm512_setr_ps(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                           0.0f, 0.0f, 0.0f, 1.0f);
    constexpr __mmask16 kColourLanes = 0x7777;
    int x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        if ((in[3] & in[7] & in[11] & in[15]) != 255)
            break;
        const __m512i index =
            _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        _mm512_storeu_ps(out, _mm512_mask_i32gather_ps(alphaOne, kColourLanes, index, levels, 4));
    }
    return x;
}

// Opaque 8-bit pixels through a table of 256 levels, two at a time with AVX2:
// red, green and blue each its level's entry, alpha 1. Stops at the first pair
// that is not opaque; gives how many pixels it did.
__attribute__((target("avx2"))) int opaqueLevelsAvx2(const uint8_t* in, float* out, int width, const float* levels)
{
    const __m256 alphaOne = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const __m256 colour = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    int x = 0;
    for (; x + 2 <= width; x += 2, in += 8, out += 8) {
        if ((in[3] & in[7]) != 255)
            break;
        const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)));
        _mm256_storeu_ps(out, _mm256_mask_i32gather_ps(alphaOne, levels, index, colour, 4));
    }
    return x;
}
#endif

// Opaque pixels from the start of a row through a table of 256 levels, as
// many at a time as the processor allows; gives how many it did (0 without AVX2).
int opaqueLevels(const uint8_t* in, float* out, int width, const float* levels)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = opaqueLevelsAvx512(in, out, width, levels);
    if (processorHasAvx2())
        x += opaqueLevelsAvx2(in + 4 * x, out + 4 * x, width - x, levels);
#else
    (void)in, (void)out, (void)width, (void)levels;
#endif
    return x;
}

void decodeRowPlain(const SrgbTables& t, const uint8_t* in, float* out, int width);

void decodeRow(const SrgbTables& t, const uint8_t* in, float* out, int width)
{
#if defined(__x86_64__)
    if (processorHasAvx2()) {
        int x = 0;
        while (x < width) {
            x += opaqueLevels(in + 4 * x, out + 4 * x, width - x, t.decode);
            if (x >= width)
                break;
            decodeRowPlain(t, in + 4 * x, out + 4 * x, 1);
            ++x;
        }
        return;
    }
#endif
    decodeRowPlain(t, in, out, width);
}

void decodeRowPlain(const SrgbTables& t, const uint8_t* in, float* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        const int a = in[3];
        if (a == 255) {
            out[0] = t.decode[in[0]];
            out[1] = t.decode[in[1]];
            out[2] = t.decode[in[2]];
            out[3] = 1.0f;
        } else if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0.0f;
        } else {
            const float alpha = a / 255.0f;
            for (int c = 0; c < 3; ++c) {
                const int unpremultiplied = std::min(255, (in[c] * 255 + a / 2) / a);
                out[c] = t.decode[unpremultiplied] * alpha;
            }
            out[3] = alpha;
        }
    }
}

void encodeRowPlain(const SrgbTables& t, const float* in, uint8_t* out, int width);

#if defined(__x86_64__)
// encodeRow()'s opaque pixels two at a time with AVX2: the same comparisons,
// the same product for the fine step and the same two table reads, so the same
// levels. Pixels that are not opaque, and the row's last odd pixel, are left
// to the plain loop; gives how many pixels it did.
__attribute__((target("avx2"))) int encodeOpaqueAvx2(const SrgbTables& t, const float* in, uint8_t* out, int width)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 fine = _mm256_set1_ps(float(SrgbTables::kFine));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i top = _mm256_set1_epi32(255);
    const __m256i ones = _mm256_set1_epi32(1);
    // Alpha sits in lanes 3 and 7; opaque means both at 1 or above.
    constexpr int kAlphaLanes = 0x88;
    alignas(32) int32_t levels[8];
    int x = 0;
    for (; x + 2 <= width; x += 2, in += 8, out += 8) {
        const __m256 v = _mm256_loadu_ps(in);
        const __m256 atLeastOne = _mm256_cmp_ps(v, one, _CMP_GE_OQ);
        if ((_mm256_movemask_ps(atLeastOne) & kAlphaLanes) != kAlphaLanes)
            break;
        const __m256 positive = _mm256_cmp_ps(v, zero, _CMP_GT_OQ);
        const __m256 inside = _mm256_andnot_ps(atLeastOne, positive);
        const __m256i step = _mm256_cvttps_epi32(_mm256_mul_ps(v, fine));
        // One byte of levelAt per lane: four bytes read from its place (the
        // table is padded for it).
        __m256i level = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t.levelAt),
                                                     step, _mm256_castps_si256(inside), 1);
        level = _mm256_and_si256(level, byteMask);
        const __m256 rise = _mm256_mask_i32gather_ps(one, t.rise, level, inside, 4);
        const __m256i up = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(v, rise, _CMP_GE_OQ)), ones);
        __m256i result = _mm256_add_epi32(level, up);
        result = _mm256_blendv_epi8(result, top, _mm256_castps_si256(atLeastOne));
        result = _mm256_and_si256(result, _mm256_castps_si256(_mm256_or_ps(inside, atLeastOne)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(levels), result);
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(levels[i]);
        out[3] = out[7] = 255;
    }
    return x;
}

// encodeOpaqueAvx2() four pixels at a time with AVX-512: the same
// comparisons, product and table reads; the levels packed to bytes at once.
__attribute__((target("avx512f"))) int encodeOpaqueAvx512(const SrgbTables& t, const float* in, uint8_t* out,
                                                          int width)
{
    const __m512 zero = _mm512_setzero_ps();
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 fine = _mm512_set1_ps(float(SrgbTables::kFine));
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    const __m512i top = _mm512_set1_epi32(255);
    const __m512i ones = _mm512_set1_epi32(1);
    constexpr __mmask16 kAll = 0xFFFF, kAlphaLanes = 0x8888;
    int x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        const __m512 v = _mm512_loadu_ps(in);
        const __mmask16 atLeastOne = _mm512_cmp_ps_mask(v, one, _CMP_GE_OQ);
        if ((atLeastOne & kAlphaLanes) != kAlphaLanes)
            break;
        const __mmask16 inside = _mm512_cmp_ps_mask(v, zero, _CMP_GT_OQ) & __mmask16(~atLeastOne);
        const __m512i step = _mm512_maskz_cvttps_epi32(kAll, _mm512_mul_ps(v, fine));
        __m512i level = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, step, t.levelAt, 1);
        level = _mm512_and_si512(level, byteMask);
        const __m512 rise = _mm512_mask_i32gather_ps(one, inside, level, t.rise, 4);
        const __mmask16 up = _mm512_cmp_ps_mask(v, rise, _CMP_GE_OQ);
        __m512i result = _mm512_mask_add_epi32(level, up, level, ones);
        result = _mm512_mask_mov_epi32(result, atLeastOne, top);
        result = _mm512_maskz_mov_epi32(inside | atLeastOne, result);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_maskz_cvtepi32_epi8(kAll, result));
    }
    return x;
}

#endif

void encodeRow(const SrgbTables& t, const float* in, uint8_t* out, int width)
{
#if defined(__x86_64__)
    if (processorHasAvx2()) {
        // Long opaque stretches go four or two pixels at a time, the rest one at a time.
        const bool avx512 = processorHasAvx512();
        int x = 0;
        while (x < width) {
            if (avx512)
                x += encodeOpaqueAvx512(t, in + 4 * x, out + 4 * x, width - x);
            const int done = encodeOpaqueAvx2(t, in + 4 * x, out + 4 * x, width - x);
            x += done;
            if (x >= width)
                break;
            encodeRowPlain(t, in + 4 * x, out + 4 * x, 1);
            ++x;
        }
        return;
    }
#endif
    encodeRowPlain(t, in, out, width);
}

void encodeRowPlain(const SrgbTables& t, const float* in, uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        const float alpha = in[3];
        if (alpha >= 1.0f) {
            out[0] = encodeByte(t, in[0]);
            out[1] = encodeByte(t, in[1]);
            out[2] = encodeByte(t, in[2]);
            out[3] = 255;
        } else if (!(alpha > 0.0f)) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            const int a = int(std::lround(alpha * 255.0f));
            for (int c = 0; c < 3; ++c) {
                const int v = encodeByte(t, in[c] / alpha);
                out[c] = uint8_t((v * a + 127) / 255);
            }
            out[3] = uint8_t(a);
        }
    }
}

// ---- point operations ----------------------------------------------------------

#if defined(__x86_64__)
// Whether a row of float pixels is opaque from pixel 0 on: alpha at 1 or
// above everywhere. Gives how many pixels from the start are, in pairs.
__attribute__((target("avx2"))) int opaquePairsAvx2(const float* row, int width)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    constexpr int kAlphaLanes = 0x88;
    int x = 0;
    for (; x + 2 <= width; x += 2)
        if ((_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(row + 4 * x), one, _CMP_GE_OQ)) & kAlphaLanes) !=
            kAlphaLanes)
            break;
    return x;
}
// The same, eight pixels a step with AVX-512, then four; gives how many from
// the start are opaque, in fours.
__attribute__((target("avx512f"))) int opaqueQuadsAvx512(const float* row, int width)
{
    const __m512 one = _mm512_set1_ps(1.0f);
    constexpr __mmask16 kAlphaLanes = 0x8888;
    int x = 0;
    for (; x + 8 <= width; x += 8)
        if ((_mm512_cmp_ps_mask(_mm512_loadu_ps(row + 4 * x), one, _CMP_GE_OQ) &
             _mm512_cmp_ps_mask(_mm512_loadu_ps(row + 4 * x + 16), one, _CMP_GE_OQ) & kAlphaLanes) != kAlphaLanes)
            break;
    for (; x + 4 <= width; x += 4)
        if ((_mm512_cmp_ps_mask(_mm512_loadu_ps(row + 4 * x), one, _CMP_GE_OQ) & kAlphaLanes) != kAlphaLanes)
            break;
    return x;
}
#endif

// Applies the fused operations to one row of premultiplied pixels, in place.
void applyOps(float* row, int width, int y, const std::vector<PointOp>& ops)
{
    int opaque = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        opaque = opaqueQuadsAvx512(row, width);
    if (processorHasAvx2())
        opaque += opaquePairsAvx2(row + 4 * opaque, width - opaque);
#endif
    if (opaque == width) {
        for (const PointOp& op : ops)
            op.apply(row, width, y, op);
        return;
    }
    bool translucent = false;
    for (int x = opaque; x < width; ++x) {
        float* px = row + 4 * x;
        if (px[3] < 1.0f) {
            translucent = true;
            if (px[3] > 0.0f) {
                px[0] /= px[3];
                px[1] /= px[3];
                px[2] /= px[3];
            }
        }
    }

    for (const PointOp& op : ops)
        op.apply(row, width, y, op);

    if (translucent)
        for (int x = 0; x < width; ++x) {
            float* px = row + 4 * x;
            if (px[3] < 1.0f)
                for (int c = 0; c < 3; ++c)
                    px[c] *= px[3];
        }
}

// ---- whole-picture passes ---------------------------------------------------------

cv::Mat decodeImage(const QImage& image)
{
    const SrgbTables& t = srgbTables();
    const int width = image.width();
    cv::Mat out = newMat(cv::Size(width, image.height()), CV_32FC4);
    cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            decodeRow(t, image.constScanLine(y), out.ptr<float>(y), width);
    });
    return out;
}

QImage encodeImage(const cv::Mat& in)
{
    const SrgbTables& t = srgbTables();
    QImage out = newPictureImage(QSize(in.cols, in.rows));
    if (out.isNull())
        return out;
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            encodeRow(t, in.ptr<float>(y), out.scanLine(y), in.cols);
    });
    return out;
}

// One fused pass over the rows. Reads the 8-bit source or a float image, writes
// a float image or 8-bit output.
// Point operations from 8-bit pixels to 8-bit pixels, where an opaque pixel's
// result depends on its colour alone: each thread remembers the colours it
// has seen and works out the others a row at a time.
void rememberingPointPass(const QImage& in8, const std::vector<PointOp>& ops, QImage& out8)
{
    const int width = in8.width();
    const uint64_t call = ColourMemo::newCall();
    cv::parallel_for_(cv::Range(0, in8.height()), [&](const cv::Range& r) {
        thread_local ColourMemo memo;
        memo.startCall(call);
        std::vector<uint8_t> packed(size_t(width) * 4);
        std::vector<float> values(size_t(width) * 4);
        std::vector<int> columns(width);
        for (int y = r.start; y < r.end; ++y) {
            const uchar* in = in8.constScanLine(y);
            uchar* out = out8.scanLine(y);
            const int count = memo.takeKnownColours(in, out, width, packed.data(), columns.data());
            if (count == 0)
                continue;
            applyOpsToPixels(ops, packed.data(), values.data(), count, y);
            memo.putNewColours(in, out, packed.data(), columns.data(), count);
        }
    });
}

// Point operations from 8-bit pixels to float pixels, remembering each opaque
// colour's result as rememberingPointPass() does.
void rememberingFloatPass(const QImage& in8, const std::vector<PointOp>& ops, cv::Mat& outF)
{
    const uint64_t call = ColourMemo::newCall();
    cv::parallel_for_(cv::Range(0, in8.height()), [&](const cv::Range& r) {
        rememberedFloatRows(in8, ops, call, r.start, r.end, outF.ptr<float>(r.start), outF.step1());
    });
}

void pointPass(const QImage* in8, const cv::Mat* inF, const std::vector<PointOp>& ops, cv::Mat* outF, QImage* out8,
               int width, int height)
{
    if (in8 && outF && std::none_of(ops.begin(), ops.end(), [](const PointOp& op) { return op.positional; })) {
        rememberingFloatPass(*in8, ops, *outF);
        return;
    }
    if (in8 && out8 && std::none_of(ops.begin(), ops.end(), [](const PointOp& op) { return op.positional; })) {
        rememberingPointPass(*in8, ops, *out8);
        return;
    }
    const SrgbTables& t = srgbTables();
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        std::vector<float> scratch(out8 ? size_t(width) * 4 : 0);
        for (int y = r.start; y < r.end; ++y) {
            float* row = outF ? outF->ptr<float>(y) : scratch.data();
            if (in8)
                decodeRow(t, in8->constScanLine(y), row, width);
            else if (row != inF->ptr<float>(y))
                std::memcpy(row, inF->ptr<float>(y), size_t(width) * 4 * sizeof(float));
            applyOps(row, width, y, ops);
            if (out8)
                encodeRow(t, row, out8->scanLine(y), width);
        }
    });
}

} // namespace

bool processorHasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool processorHasAvx512()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

uint64_t ColourMemo::newCall()
{
    static std::atomic<uint64_t> calls{0};
    return ++calls;
}

int ColourMemo::takeKnownColours(const uchar* in, uchar* out, int width, uint8_t* pending, int* columns)
{
    int count = 0;
    for (int x = 0; x < width; ++x) {
        const uchar* p = in + 4 * x;
        if (p[3] == 255) {
            const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            const uint64_t entry = entryFor(colour);
            if (colourOf(entry) == colour) {
                const uint32_t result = resultOf(entry);
                uchar* q = out + 4 * x;
                q[0] = uint8_t(result);
                q[1] = uint8_t(result >> 8);
                q[2] = uint8_t(result >> 16);
                q[3] = 255;
                continue;
            }
        }
        std::memcpy(pending + 4 * count, p, 4);
        columns[count++] = x;
    }
    return count;
}

void ColourMemo::putNewColours(const uchar* in, uchar* out, const uint8_t* done, const int* columns, int count)
{
    for (int i = 0; i < count; ++i) {
        const uchar* q = done + 4 * i;
        std::memcpy(out + 4 * columns[i], q, 4);
        const uchar* p = in + 4 * columns[i];
        if (p[3] == 255) {
            const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            entryFor(colour) = entryOf(colour, uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16);
        }
    }
}

namespace {

// Curves alone on 8-bit pixels: an opaque pixel's channel is one of 256 levels,
// so the curves' result for each level is worked out once. The others go
// through the operations as they are.
// The levels of one call (ColourMemo::newCall(), 0 for none) are kept by
// each thread for its next rows.
void curvedRows(const QImage& in8, const std::vector<PointOp>& ops, uint64_t call, int first, int last,
                float* outRows, size_t step)
{
    const SrgbTables& t = srgbTables();
    struct Levels {
        uint64_t call = 0;
        float of[256];
    };
    thread_local Levels kept;
    if (call == 0 || kept.call != call) {
        for (int level = 0; level < 256; ++level) {
            float v = t.decode[level];
            for (const PointOp& op : ops)
                v = op.channel(v, op);
            kept.of[level] = v;
        }
        kept.call = call;
    }
    const float* levels = kept.of;
    const int width = in8.width();
    thread_local std::vector<uint8_t> packedStorage;
    thread_local std::vector<float> valueStorage;
    thread_local std::vector<int> columnStorage;
    packedStorage.resize(size_t(width) * 4);
    valueStorage.resize(size_t(width) * 4);
    columnStorage.resize(width);
#if defined(__x86_64__)
    const bool avx2 = processorHasAvx2();
#endif
    for (int y = first; y < last; ++y) {
        const uchar* in = in8.constScanLine(y);
        float* out = outRows + size_t(y - first) * step;
        int count = 0;
        for (int x = 0; x < width; ++x) {
#if defined(__x86_64__)
            if (avx2) {
                // An opaque stretch at once; the pixel it stopped at goes below.
                x += opaqueLevels(in + 4 * x, out + 4 * x, width - x, levels);
                if (x >= width)
                    break;
            }
#endif
            const uchar* p = in + 4 * x;
            float* q = out + 4 * x;
            if (p[3] == 255) {
                q[0] = levels[p[0]];
                q[1] = levels[p[1]];
                q[2] = levels[p[2]];
                q[3] = 1.0f;
                continue;
            }
            std::memcpy(packedStorage.data() + 4 * count, p, 4);
            columnStorage[count++] = x;
        }
        if (count == 0)
            continue;
        float* values = valueStorage.data();
        decodeRow(t, packedStorage.data(), values, count);
        applyOps(values, count, y, ops);
        for (int i = 0; i < count; ++i)
            std::memcpy(out + 4 * columnStorage[i], values + 4 * i, 4 * sizeof(float));
    }
}

} // namespace

void rememberedFloatRows(const QImage& in8, const std::vector<PointOp>& ops, uint64_t call, int first, int last,
                         float* outRows, size_t step)
{
    struct Entry {
        uint32_t colour; // kUsed | red | green << 8 | blue << 16
        float value[3];
    };
    constexpr uint32_t kUsed = 0x80000000u;
    constexpr int kBits = 16;
    struct Memo {
        uint64_t call = 0;
        std::vector<Entry> entries;
        std::vector<uint8_t> packed;
        std::vector<float> values;
        std::vector<int> columns;
    };
    const int width = in8.width();
    if (std::all_of(ops.begin(), ops.end(), [](const PointOp& op) { return op.channel; })) {
        curvedRows(in8, ops, call, first, last, outRows, step);
        return;
    }
    thread_local Memo memo;
    if (memo.call != call) {
        memo.call = call;
        memo.entries.assign(size_t(1) << kBits, Entry{0, {0.0f, 0.0f, 0.0f}});
    }
    memo.packed.resize(size_t(width) * 4);
    memo.values.resize(size_t(width) * 4);
    memo.columns.resize(width);
    uint8_t* packed = memo.packed.data();
    float* values = memo.values.data();
    int* columns = memo.columns.data();
    for (int y = first; y < last; ++y) {
        const uchar* in = in8.constScanLine(y);
        float* out = outRows + size_t(y - first) * step;
        int count = 0;
        for (int x = 0; x < width; ++x) {
            const uchar* p = in + 4 * x;
            if (p[3] == 255) {
                const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                const Entry& entry = memo.entries[(colour * 2654435761u) >> (32 - kBits)];
                if (entry.colour == (colour | kUsed)) {
                    float* q = out + 4 * x;
                    q[0] = entry.value[0];
                    q[1] = entry.value[1];
                    q[2] = entry.value[2];
                    q[3] = 1.0f;
                    continue;
                }
            }
            std::memcpy(packed + 4 * count, p, 4);
            columns[count++] = x;
        }
        if (count == 0)
            continue;
        decodeRow(srgbTables(), packed, values, count);
        applyOps(values, count, y, ops);
        for (int i = 0; i < count; ++i) {
            const float* v = values + 4 * i;
            std::memcpy(out + 4 * columns[i], v, 4 * sizeof(float));
            const uchar* p = in + 4 * columns[i];
            if (p[3] == 255) {
                const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                memo.entries[(colour * 2654435761u) >> (32 - kBits)] = Entry{colour | kUsed, {v[0], v[1], v[2]}};
            }
        }
    }
}

namespace {

#if defined(__x86_64__)
// The luminance of opaque 8-bit pixels through a table of 256 levels, eight
// at a time with AVX2: the same entries and the same products and sums as
// luminance() of the decoded pixels. Stops at the first eight that are not
// all opaque; gives how many pixels it did.
__attribute__((target("avx2"))) int opaqueLumaAvx2(const uint8_t* in, float* out, int width, const float* levels)
{
    const __m256 kr = _mm256_set1_ps(0.2126f), kg = _mm256_set1_ps(0.7152f), kb = _mm256_set1_ps(0.0722f);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), byteMask);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(opaque)) != 0xFF)
            break;
        const __m256 r = _mm256_i32gather_ps(levels, _mm256_and_si256(p, byteMask), 4);
        const __m256 g = _mm256_i32gather_ps(levels, _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask), 4);
        const __m256 b = _mm256_i32gather_ps(levels, _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask), 4);
        _mm256_storeu_ps(out + x,
                         _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, r), _mm256_mul_ps(kg, g)), _mm256_mul_ps(kb, b)));
    }
    return x;
}
#endif

} // namespace

bool curvedLumaRows(const QImage& in8, const std::vector<PointOp>* ops, int first, int last, float* outRows,
                    size_t step)
{
    if (ops && !std::all_of(ops->begin(), ops->end(), [](const PointOp& op) { return op.channel; }))
        return false;
    const SrgbTables& t = srgbTables();
    float levels[256];
    for (int level = 0; level < 256; ++level) {
        float v = t.decode[level];
        if (ops)
            for (const PointOp& op : *ops)
                v = op.channel(v, op);
        levels[level] = v;
    }
    const int width = in8.width();
    thread_local std::vector<float> pixels;
#if defined(__x86_64__)
    const bool avx2 = processorHasAvx2();
#endif
    for (int y = first; y < last; ++y) {
        const uchar* in = in8.constScanLine(y);
        float* out = outRows + size_t(y - first) * step;
        int x = 0;
#if defined(__x86_64__)
        if (avx2)
            x = opaqueLumaAvx2(in, out, width, levels);
#endif
        for (; x < width; ++x) {
            const uchar* p = in + 4 * x;
            if (p[3] != 255)
                break;
            const float px[3] = {levels[p[0]], levels[p[1]], levels[p[2]]};
            out[x] = luminance(px);
        }
        if (x == width)
            continue;
        // A row with translucent pixels: its float pixels, as the bands make them.
        pixels.resize(size_t(width) * 4);
        if (ops)
            curvedRows(in8, *ops, 0, y, y + 1, pixels.data(), 0);
        else
            decodeRow(t, in, pixels.data(), width);
        for (x = 0; x < width; ++x)
            out[x] = luminance(pixels.data() + 4 * x);
    }
    return true;
}

void applyPointOps(float* row, int width, int y, const std::vector<PointOp>& ops)
{
    applyOps(row, width, y, ops);
}

cv::Mat newMat(cv::Size size, int type)
{
    return largeMat(size.height, size.width, type);
}

double srgbDecodeExact(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgbEncodeExact(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

uint8_t linearToByte(float linear)
{
    return encodeByte(srgbTables(), linear);
}

TransferTables::TransferTables() : encode(kSteps + 2), decode(kSteps + 2)
{
    for (int i = 0; i <= kSteps + 1; ++i) {
        encode[i] = float(srgbEncodeExact(double(i) / kSteps));
        decode[i] = float(srgbDecodeExact(double(i) / kSteps));
    }
}

const TransferTables& transfer()
{
    static const TransferTables t;
    return t;
}

namespace {
// Beyond a few diagonals every pixel already sees the whole picture alike;
// wider kernels only cost memory (a huge radius would ask for gigabytes).
double boundedSigma(double sigma, cv::Size size)
{
    constexpr double kWidestPerDiagonal = 4.0;
    return std::min(sigma, kWidestPerDiagonal * std::max(1.0, std::hypot(double(size.width), double(size.height))));
}
constexpr double kDirectLimit = 3.0;
} // namespace

double directGaussianSigma(double sigma, cv::Size size)
{
    if (!(sigma > 0.0))
        return 0.0;
    sigma = boundedSigma(sigma, size);
    return sigma <= kDirectLimit || std::min(size.width, size.height) < 16 ? sigma : 0.0;
}

int gaussianReach(double sigma)
{
    // cv::GaussianBlur's kernel for float pictures: 4 sigma either side, odd.
    return (cvRound(sigma * 4 * 2 + 1) | 1) / 2;
}

void blurWhole(const cv::Mat& in, cv::Mat& out, double sigma, int border)
{
    const RowGaussian blur(sigma, in.channels());
    // OpenCV reads what lies around a region of a larger matrix; RowGaussian
    // takes the matrix's edges for the picture's.
    if (!blur.usable() || in.cols < 2 || in.isSubmatrix() || (in.type() != CV_32F && in.type() != CV_32FC4) ||
        (border != cv::BORDER_REPLICATE && border != cv::BORDER_CONSTANT)) {
        cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, border);
        return;
    }
    if (out.size() != in.size() || out.type() != in.type())
        out = newMat(in.size(), in.type());
    cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& r) {
        cv::Mat rows = out.rowRange(r.start, r.end);
        blur.blur(in, r.start, r.end, rows, border);
    });
}

// Gaussian with sigma in pixels. Large sigmas run on a reduced copy: a blur that
// wide has no detail a reduction could lose, and it keeps glow and tone mapping
// fast at 12 megapixels.
void gaussian(const cv::Mat& in, cv::Mat& out, double sigma, int border)
{
    out = newMat(in.size(), in.type());
    if (!(sigma > 0.0)) {
        in.copyTo(out);
        return;
    }
    sigma = boundedSigma(sigma, in.size());
    if (sigma <= kDirectLimit || std::min(in.cols, in.rows) < 16) {
        blurWhole(in, out, sigma, border);
        return;
    }
    int factor = 1;
    while (sigma / (factor * 2) > kDirectLimit / 2 && std::min(in.cols, in.rows) / (factor * 2) >= 8)
        factor *= 2;
    cv::Mat small = newMat(cv::Size((in.cols + factor - 1) / factor, (in.rows + factor - 1) / factor), in.type());
    if (in.type() == CV_32F)
        reduceByArea(in, small); // the same bytes, on every core
    else
        cv::resize(in, small, small.size(), 0, 0, cv::INTER_AREA);
    // The reduction (a box of width f) and the bilinear enlargement (a tent of
    // width f) blur too; take their spread off the remaining sigma.
    const double f2 = double(factor) * factor;
    const double rest = std::sqrt(std::max(sigma * sigma - f2 / 12.0 - f2 / 6.0, 0.25 * f2)) / factor;
    cv::Mat blurred;
    blurWhole(small, blurred, rest, border);
    if (blurred.type() == CV_32F)
        enlargeLinearly(blurred, out); // the same bytes, on every core
    else
        cv::resize(blurred, out, in.size(), 0, 0, cv::INTER_LINEAR);
}

bool isOpaque(const cv::Mat& img)
{
    // A row at a time without an early way out, which the compiler vectorises.
    for (int row = 0; row < img.rows; ++row) {
        const float* px = img.ptr<float>(row);
        bool translucent = false;
        for (int x = 3; x < img.cols * 4; x += 4)
            translucent |= px[x] < 1.0f;
        if (translucent)
            return false;
    }
    return true;
}

cv::Mat lumaOf(const cv::Mat& img)
{
    cv::Mat y = newMat(img.size(), CV_32F);
    cv::parallel_for_(cv::Range(0, img.rows), [&](const cv::Range& r) {
        for (int row = r.start; row < r.end; ++row) {
            const float* px = img.ptr<float>(row);
            float* out = y.ptr<float>(row);
            for (int x = 0; x < img.cols; ++x)
                out[x] = luminance(px + 4 * x);
        }
    });
    return y;
}

void addLumaDelta(cv::Mat& img, const cv::Mat& oldY, const cv::Mat& newY)
{
    cv::parallel_for_(cv::Range(0, img.rows), [&](const cv::Range& r) {
        for (int row = r.start; row < r.end; ++row) {
            float* px = img.ptr<float>(row);
            const float* o = oldY.ptr<float>(row);
            const float* n = newY.ptr<float>(row);
            for (int x = 0; x < img.cols; ++x) {
                const float d = n[x] - o[x];
                px[4 * x] += d;
                px[4 * x + 1] += d;
                px[4 * x + 2] += d;
            }
        }
    });
}

cv::Mat sharpenLuma(const cv::Mat& y, float amount, double sigma)
{
    cv::Mat blurred;
    gaussian(y, blurred, sigma, cv::BORDER_REPLICATE);
    cv::Mat out = newMat(y.size(), CV_32F);
    cv::parallel_for_(cv::Range(0, y.rows), [&](const cv::Range& r) {
        for (int row = r.start; row < r.end; ++row) {
            const float* a = y.ptr<float>(row);
            const float* b = blurred.ptr<float>(row);
            float* o = out.ptr<float>(row);
            for (int x = 0; x < y.cols; ++x)
                o[x] = a[x] + amount * (a[x] - b[x]);
        }
    });
    return out;
}

// One row of denoiseLuma(): `rows` points at the padded rows from reach above
// to reach below, each already moved reach pixels in. Each pixel sums its
// window's offsets row by row, left to right, from 0; the vector versions
// keep a block of pixels' sums in registers through the whole window, with
// the same operations in the same order for each pixel (no fused
// multiply-add, so the same bits).
namespace {

void denoisePixelsPlain(const float* const* rows, int reach, int from, int width, float inverse, float* out)
{
    const float* centre = rows[reach];
    for (int x = from; x < width; ++x) {
        float sum = 0.0f, weight = 0.0f;
        for (int dy = -reach; dy <= reach; ++dy) {
            const float* n = rows[reach + dy] + x;
            for (int dx = -reach; dx <= reach; ++dx) {
                const float d = n[dx] - centre[x];
                const float w = std::max(0.0f, 1.0f - (d < 0.0f ? -d : d) * inverse);
                sum += w * n[dx];
                weight += w;
            }
        }
        out[x] = sum / weight; // the centre always weighs 1
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time. |d| clears the sign bit, which differs from the
// plain loop's only for -0 and NaN, where the weight comes out the same; a
// weight kept where it is above 0 is std::max(0, w), NaN going to 0 both ways.
// AVX-512 has fused multiply-adds, which the compiler must not make of the
// products and sums here. Gives where it stopped.
__attribute__((target("avx512f"), optimize("fp-contract=off"))) int denoiseAvx512(const float* const* rows, int reach, int width,
                                                     float inverse, float* out)
{
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f), inv = _mm512_set1_ps(inverse);
    const __m512i signless = _mm512_set1_epi32(0x7FFFFFFF);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512 centre = _mm512_loadu_ps(rows[reach] + x);
        __m512 sum = zero, weight = zero;
        for (int dy = -reach; dy <= reach; ++dy) {
            const float* n = rows[reach + dy] + x;
            for (int dx = -reach; dx <= reach; ++dx) {
                const __m512 v = _mm512_loadu_ps(n + dx);
                const __m512 d = _mm512_sub_ps(v, centre);
                const __m512 a = _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(d), signless));
                // max(t, 0) is t where t > 0 and +0 elsewhere (NaN too), one
                // instruction (the zero-masked form, which GCC 12 does not warn about).
                const __m512 w = _mm512_maskz_max_ps(0xFFFF, _mm512_sub_ps(one, _mm512_mul_ps(a, inv)), zero);
                sum = _mm512_add_ps(sum, _mm512_mul_ps(w, v));
                weight = _mm512_add_ps(weight, w);
            }
        }
        _mm512_storeu_ps(out + x, _mm512_div_ps(sum, weight));
    }
    return x;
}

// The same, eight pixels at a time.
__attribute__((target("avx2"))) int denoiseAvx2(const float* const* rows, int reach, int from, int width,
                                                float inverse, float* out)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), inv = _mm256_set1_ps(inverse);
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    int x = from;
    for (; x + 8 <= width; x += 8) {
        const __m256 centre = _mm256_loadu_ps(rows[reach] + x);
        __m256 sum = zero, weight = zero;
        for (int dy = -reach; dy <= reach; ++dy) {
            const float* n = rows[reach + dy] + x;
            for (int dx = -reach; dx <= reach; ++dx) {
                const __m256 v = _mm256_loadu_ps(n + dx);
                const __m256 a = _mm256_and_ps(_mm256_sub_ps(v, centre), signless);
                const __m256 w = _mm256_max_ps(_mm256_sub_ps(one, _mm256_mul_ps(a, inv)), zero);
                sum = _mm256_add_ps(sum, _mm256_mul_ps(w, v));
                weight = _mm256_add_ps(weight, w);
            }
        }
        _mm256_storeu_ps(out + x, _mm256_div_ps(sum, weight));
    }
    return x;
}
#endif

} // namespace

void denoiseRow(const float* const* rows, int reach, int width, float inverse, float* out)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx512())
        x = denoiseAvx512(rows, reach, width, inverse, out);
    if (processorHasAvx2())
        x = denoiseAvx2(rows, reach, x, width, inverse, out);
#endif
    denoisePixelsPlain(rows, reach, x, width, inverse, out);
}

// Edge-preserving smoothing: neighbours within the noise level count, the more
// the closer they are in luminance (a row at a time: denoiseRow()).
cv::Mat denoiseLuma(const cv::Mat& y, float level)
{
    constexpr int kReach = 2;
    cv::Mat padded = newMat(cv::Size(y.cols + 2 * kReach, y.rows + 2 * kReach), CV_32F);
    cv::copyMakeBorder(y, padded, kReach, kReach, kReach, kReach, cv::BORDER_REPLICATE);
    cv::Mat out = newMat(y.size(), CV_32F);
    const float inverse = 1.0f / level;
    const int width = y.cols;
    cv::parallel_for_(cv::Range(0, y.rows), [&](const cv::Range& r) {
        const float* rows[2 * kReach + 1];
        for (int row = r.start; row < r.end; ++row) {
            for (int i = 0; i <= 2 * kReach; ++i)
                rows[i] = padded.ptr<float>(row + i) + kReach;
            denoiseRow(rows, kReach, width, inverse, out.ptr<float>(row));
        }
    });
    return out;
}

std::vector<float> highlightShadowGains(float highlight, float shadow)
{
    // A table costs 4,097 powers and exponentials; renders after a drag of
    // another slider ask for the same one again, so the last few are kept.
    struct Made {
        float highlight, shadow;
        std::vector<float> gains;
    };
    static std::mutex mutex;
    static std::vector<Made> made; // newest last
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Made& m : made)
            if (m.highlight == highlight && m.shadow == shadow)
                return m.gains;
    }
    // The gain depends on the smoothed luminance only: a table over [0, 1].
    std::vector<float> gains(kToneSteps + 1);
    for (int i = 0; i <= kToneSteps; ++i) {
        const double lightness = std::pow(double(i) / kToneSteps, 1.0 / 2.2); // perceptual position
        const double shadowWeight = (1.0 - lightness) * (1.0 - lightness);
        const double highlightWeight = lightness * lightness;
        gains[i] = float(std::exp2(2.0 * shadow * shadowWeight - 2.0 * (1.0 - highlight) * highlightWeight));
    }
    std::lock_guard<std::mutex> lock(mutex);
    constexpr size_t kKept = 4;
    if (made.size() == kKept)
        made.erase(made.begin());
    made.push_back({highlight, shadow, gains});
    return gains;
}

namespace {
#if defined(__x86_64__)
// applyToneGains() eight pixels at a time with AVX2: the same clamp, product
// and rounding for the entry, each pixel's gain spread over its colour lanes.
__attribute__((target("avx2"))) int toneGainsAvx2(float* px, const float* s, int width, const float* gains)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 steps = _mm256_set1_ps(float(kToneSteps));
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i pairs[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                              _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    constexpr int kAlphaLanes = 0x88;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 smooth = _mm256_loadu_ps(s + x);
        // s > 0 ? min(s, 1) : 0; NaN reads as 0.
        const __m256 ys = _mm256_and_ps(_mm256_min_ps(one, smooth), _mm256_cmp_ps(smooth, zero, _CMP_GT_OQ));
        const __m256i entry = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(ys, steps), half));
        const __m256 gain = _mm256_i32gather_ps(gains, entry, 4);
        for (int k = 0; k < 4; ++k) {
            float* p = px + 4 * (x + 2 * k);
            const __m256 v = _mm256_loadu_ps(p);
            const __m256 g = _mm256_permutevar8x32_ps(gain, pairs[k]);
            _mm256_storeu_ps(p, _mm256_blend_ps(_mm256_mul_ps(v, g), v, kAlphaLanes));
        }
    }
    return x;
}

#endif
} // namespace

void applyToneGains(float* px, const float* s, int width, const std::vector<float>& gains)
{
    int x = 0;
#if defined(__x86_64__)
    if (processorHasAvx2())
        x = toneGainsAvx2(px, s, width, gains.data());
#endif
    for (; x < width; ++x) {
        // NaN (from overflowing steps before) reads as black, not as an index.
        const float ys = s[x] > 0.0f ? std::min(s[x], 1.0f) : 0.0f;
        const float gain = gains[int(ys * kToneSteps + 0.5f)];
        px[4 * x] *= gain;
        px[4 * x + 1] *= gain;
        px[4 * x + 2] *= gain;
    }
}

cv::Mat highlightShadow(cv::Mat img, float highlight, float shadow, double sigma)
{
    const cv::Mat y = lumaOf(img);
    cv::Mat smooth;
    gaussian(y, smooth, sigma, cv::BORDER_REPLICATE);
    const std::vector<float> gains = highlightShadowGains(highlight, shadow);
    cv::parallel_for_(cv::Range(0, img.rows), [&](const cv::Range& r) {
        for (int row = r.start; row < r.end; ++row)
            applyToneGains(img.ptr<float>(row), smooth.ptr<float>(row), img.cols, gains);
    });
    return img;
}

cv::Mat onGrid(const cv::Mat& img, cv::Size grid)
{
    if (img.size() == grid)
        return img;
    cv::Mat out = newMat(grid, CV_32FC4);
    out.setTo(cv::Scalar::all(0));
    const cv::Rect common(0, 0, std::min(grid.width, img.cols), std::min(grid.height, img.rows));
    img(common).copyTo(out(common));
    return out;
}


std::shared_ptr<const std::vector<float>> tableOverEncodedLevels(double (*f)(double, double), double parameter)
{
    // A table costs 65,538 calls of f; renders after a drag of another slider
    // ask for the same ones again, so the last few are kept.
    struct Made {
        double (*f)(double, double);
        double parameter;
        std::shared_ptr<const std::vector<float>> table;
    };
    static std::mutex mutex;
    static std::vector<Made> made; // newest last
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Made& m : made)
            if (m.f == f && m.parameter == parameter)
                return m.table;
    }
    auto table = std::make_shared<std::vector<float>>(kCurveSteps + 2);
    for (int i = 0; i <= kCurveSteps + 1; ++i)
        (*table)[i] = float(f(srgbDecodeExact(double(i) / kCurveSteps), parameter));
    std::lock_guard<std::mutex> lock(mutex);
    constexpr size_t kKept = 4;
    if (made.size() == kKept)
        made.erase(made.begin());
    made.push_back({f, parameter, table});
    return table;
}

QImage newPictureImage(QSize size)
{
    if (size.isEmpty())
        return {};
    const size_t bytes = size_t(size.width()) * size.height() * 4;
    size_t capacity = 0;
    void* data = takeLargeBuffer(bytes, capacity);
    if (!data)
        return {};
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), size.width() * 4, Picture::kFormat,
                  releasePooled, new std::pair<void*, size_t>(data, capacity));
}

QImage copyToPictureImage(const QImage& image)
{
    QImage out = newPictureImage(image.size());
    if (out.isNull())
        return out;
    const int rowBytes = image.width() * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), image.constScanLine(y), size_t(rowBytes));
    return out;
}

float srgbToLinear(float encoded)
{
    return float(srgbDecodeExact(encoded));
}

float linearToSrgb(float linear)
{
    return float(srgbEncodeExact(linear));
}

cv::Mat evaluateNode(const FilterNode& node)
{
    using Kind = FilterNode::Kind;
    switch (node.kind) {
    case Kind::Source:
        return decodeImage(node.source);
    case Kind::Point: {
        cv::Mat out;
        if (node.in0->kind == Kind::Source) {
            out = newMat(cv::Size(node.pixels.width(), node.pixels.height()), CV_32FC4);
            pointPass(&node.in0->source, nullptr, node.ops, &out, nullptr, out.cols, out.rows);
        } else {
            out = evaluateNode(*node.in0);
            pointPass(nullptr, &out, node.ops, &out, nullptr, out.cols, out.rows);
        }
        return out;
    }
    case Kind::Pass:
        return node.pass(node);
    }
    return {};
}

void decodePixels(const uint8_t* in, float* out, int count)
{
    decodeRow(srgbTables(), in, out, count);
}

void encodePixels(const float* in, uint8_t* out, int count)
{
    encodeRow(srgbTables(), in, out, count);
}

QImage encodeFloatPicture(const cv::Mat& in)
{
    return encodeImage(in);
}

void applyOpsToPixels(const std::vector<PointOp>& ops, uint8_t* packed, float* values, int count, int y)
{
    const SrgbTables& t = srgbTables();
    decodeRow(t, packed, values, count);
    applyOps(values, count, y, ops);
    encodeRow(t, values, packed, count);
}

bool renderRgbWhere(const FilterImage& image, const std::vector<uint8_t>& where, int mark, QImage& into)
{
    const auto marked = [mark](uint8_t m) { return mark < 0 ? m != 0 : m == mark; };
    if (image.isNull())
        return false;
    const FilterNode& node = *image.node();
    const int width = node.pixels.width(), height = node.pixels.height();
    if (into.size() != node.pixels || into.format() != Picture::kFormat || where.size() != size_t(width) * height)
        return false;

    const bool positionFree =
        std::none_of(node.ops.begin(), node.ops.end(), [](const PointOp& op) { return op.positional; });
    const QImage* source = nullptr;
    if (node.kind == FilterNode::Kind::Source)
        source = &node.source;
    else if (node.kind == FilterNode::Kind::Point && node.in0->kind == FilterNode::Kind::Source && positionFree)
        source = &node.in0->source;

    if (!source) {
        const QImage full = renderNode(node);
        if (full.size() != into.size())
            return false;
        for (int y = 0; y < height; ++y) {
            const uchar* from = full.constScanLine(y);
            uchar* to = into.scanLine(y);
            const uint8_t* marks = where.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                if (marked(marks[x]))
                    std::copy(from + 4 * x, from + 4 * x + 3, to + 4 * x);
        }
        return true;
    }

    // Point operations on a picture: gather the marked pixels of each row,
    // run the operations on them alone, scatter the result back.
    const bool identity = node.kind == FilterNode::Kind::Source;
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& r) {
        std::vector<uint8_t> packed(size_t(width) * 4);
        std::vector<float> values(size_t(width) * 4);
        std::vector<int> columns(width);
        for (int y = r.start; y < r.end; ++y) {
            const uchar* from = source->constScanLine(y);
            uchar* to = into.scanLine(y);
            const uint8_t* marks = where.data() + size_t(y) * width;
            int count = 0;
            for (int x = 0; x < width; ++x)
                if (marked(marks[x])) {
                    std::copy(from + 4 * x, from + 4 * x + 4, packed.data() + 4 * count);
                    columns[count++] = x;
                }
            if (count == 0)
                continue;
            if (!identity)
                applyOpsToPixels(node.ops, packed.data(), values.data(), count, y);
            for (int i = 0; i < count; ++i)
                std::copy(packed.data() + 4 * i, packed.data() + 4 * i + 3, to + 4 * columns[i]);
        }
    });
    return true;
}

QImage renderNode(const FilterNode& node)
{
    using Kind = FilterNode::Kind;
    if (node.kind == Kind::Source)
        return node.source;
    if (node.kind == Kind::Pass || node.in0->kind != Kind::Source) {
        QImage streamed = renderAsStream(node);
        if (!streamed.isNull())
            return streamed;
    }
    if (node.kind == Kind::Point) {
        QImage out = newPictureImage(node.pixels);
        if (out.isNull())
            return out;
        if (node.in0->kind == Kind::Source) {
            pointPass(&node.in0->source, nullptr, node.ops, nullptr, &out, out.width(), out.height());
        } else {
            cv::Mat in = evaluateNode(*node.in0);
            pointPass(nullptr, &in, node.ops, nullptr, &out, out.width(), out.height());
        }
        return out;
    }
    if (node.render)
        return node.render(node);
    return encodeImage(evaluateNode(node));
}

} // namespace tonelift
