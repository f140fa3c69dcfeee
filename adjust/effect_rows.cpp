/*
 * Row kernels for the glow layer, the vignette and the composite that lays the glow over a
 * picture, each following the filter layer's arithmetic on 8-bit rows. Levels go to linear light
 * and back through the shared SrgbTables, held once in EffectLevels. Each public row function runs
 * an AVX2 loop on x86-64 when the vector kernel is asked for and the processor has it, then
 * finishes the remaining pixels with the plain loop. The vector vignette and composite are used
 * only when each fine step of the tables holds at most one level boundary, because encodeLanes
 * looks up one level and adds at most one. rowIsOpaque lets callers choose the opaque-row paths.
 */
#include "adjust/effect_rows.h"

#include "adjust/filter_graph.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tonelift {

namespace {

// Opaque 8-bit levels to linear light and back with the filter layer's own
// tables (SrgbTables), and what the vector loops need to know of them.
struct EffectLevels {
    // The number of fine steps per unit of linear value: a value v falls in step int(v * kFine).
    static constexpr int kFine = SrgbTables::kFine;
    const float* decode;
    // The level for each fine step, to which encodeLanes adds one when the value reaches that
    // level's rise.
    const uint8_t* levelAt;
    // rise[i] is the linear value from which a value encodes to level i + 1.
    const float* rise;
    // Filled by decoding each level and encoding it with linearToByte.
    uint8_t roundTrip[256]; // a level decoded and encoded again
    // True when every level comes back as itself; then pixels inside the vignette's radius, and
    // back pixels under a clear front, can be copied byte for byte.
    bool roundTripKeepsLevels = true;
    // The vector loops are used only where each step holds at most one boundary.
    bool oneBoundaryPerStep = true;

    EffectLevels()
    {
        const SrgbTables& srgb = srgbTables();
        decode = srgb.decode;
        levelAt = srgb.levelAt;
        rise = srgb.rise;
        for (int level = 0; level < 256; ++level) {
            roundTrip[level] = linearToByte(decode[level]);
            roundTripKeepsLevels = roundTripKeepsLevels && roundTrip[level] == level;
        }
        // Boundaries rise[0] to rise[254] must fall in strictly increasing fine steps; if rise[i -
        // 1] and rise[i] both truncate to the same step, that step holds two boundaries and the
        // vector vignette and composite stay off.
        for (int i = 1; i < 255; ++i)
            oneBoundaryPerStep = oneBoundaryPerStep && int(rise[i - 1] * kFine) < int(rise[i] * kFine);
    }
};

const EffectLevels& effectLevels()
{
    // A function-local static, built once on first use and shared by every thread.
    static const EffectLevels t;
    return t;
}

// The vignette filter's arithmetic (vignetteRow() in filters.cpp), step for
// step: the darkening's smooth ramp, then each pixel's distance and gain.
float rampShape(float t)
{
    // Clamped, then the smooth ramp 3t² - 2t³: t = 0.5 gives 0.25 * 2 = 0.5.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Starts at column x so that it can finish the pixels the vector loop left.
void vignettePlain(const uint8_t* in, uint8_t* out, int width, int y, const VignetteShape& s, int x)
{
    const EffectLevels& t = effectLevels();
    // Distances are measured from pixel centres, hence the half added to the row and column.
    const float dy = y + 0.5f - s.centreY;
    for (; x < width; ++x) {
        const uint8_t* p = in + 4 * x;
        uint8_t* q = out + 4 * x;
        const float dx = x + 0.5f - s.centreX;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Inside the radius there is no gain, and the level is only round-tripped through the
        // tables.
        if (d <= s.radius) {
            for (int c = 0; c < 3; ++c)
                q[c] = t.roundTrip[p[c]];
        } else {
            // With no ramp the full intensity applies just past the radius. Radius 100, ramp 50
            // and d = 125 give t = 0.5 and m = 0.5, so intensity 1 gives a gain of 0.5.
            const float m = s.ramp > 0.0f ? rampShape((d - s.radius) / s.ramp) : 1.0f;
            const float gain = std::max(0.0f, 1.0f - s.intensity * m);
            for (int c = 0; c < 3; ++c)
                q[c] = linearToByte(t.decode[p[c]] * gain);
        }
        // Alpha is written as 255, since this loop is only reached for opaque rows.
        q[3] = 255;
    }
}

// The composite as the filter layer does it (sourceOverRender() in
// filters.cpp), two pixels at a time: the back decoded, the front laid over
// it, encoded.
void compositePlain(const float* front, const uint8_t* back, uint8_t* out, int count)
{
    // Room for two decoded pixels of four floats each.
    float row[8];
    for (int i = 0; i < count; i += 2) {
        const int n = std::min(2, count - i);
        decodePixels(back + 4 * i, row, n);
        const float* f = front + 4 * i;
        for (int x = 0; x < n * 4; x += 4) {
            // Every channel, alpha included, is the front plus the back times one minus the
            // front's alpha: a front of 0.2 with alpha 0.5 over a back of 0.4 gives 0.4.
            const float keep = 1.0f - f[x + 3];
            for (int c = 0; c < 4; ++c)
                row[x + c] = f[x + c] + row[x + c] * keep;
        }
        encodePixels(row, out + 4 * i, n);
    }
}

#if defined(__x86_64__)
// encodeByte() of eight values: NaN and negatives 0, 1 and above 255, the
// rest their step's level and one more from the next level's rise on.
__attribute__((target("avx2"))) inline __m256i encodeLanes(const EffectLevels& t, __m256 v)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 atLeastOne = _mm256_cmp_ps(v, one, _CMP_GE_OQ);
    // Inside means 0 < v < 1; NaN fails both compares, lands in neither mask and ends as 0.
    const __m256 inside = _mm256_andnot_ps(atLeastOne, _mm256_cmp_ps(v, zero, _CMP_GT_OQ));
    // The fine step, truncated toward zero as int(v * kFine) is.
    const __m256i step = _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(float(EffectLevels::kFine))));
    // A scale of 1 reads four bytes at levelAt + step; the and below keeps only the first.
    __m256i level = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t.levelAt),
                                                 step, _mm256_castps_si256(inside), 1);
    level = _mm256_and_si256(level, _mm256_set1_epi32(0xFF));
    // The next boundary for each inside lane; lanes outside take 1, and their result is masked
    // away at the end.
    const __m256 rise = _mm256_mask_i32gather_ps(one, t.rise, level, inside, 4);
    const __m256i up = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(v, rise, _CMP_GE_OQ)), _mm256_set1_epi32(1));
    __m256i result = _mm256_add_epi32(level, up);
    // Values of 1 and above become 255.
    result = _mm256_blendv_epi8(result, _mm256_set1_epi32(255), _mm256_castps_si256(atLeastOne));
    // Lanes neither inside nor at least 1 (zero, negatives, NaN) become 0.
    return _mm256_and_si256(result, _mm256_castps_si256(_mm256_or_ps(inside, atLeastOne)));
}

// Eight pixels at a time: the same gain arithmetic lane by lane (no fused
// multiply-add), the same table entries. Gives how many pixels it did.
__attribute__((target("avx2"))) int vignetteAvx2(const uint8_t* in, uint8_t* out, int width, int y,
                                                 const VignetteShape& s)
{
    const EffectLevels& t = effectLevels();
    const float dy = y + 0.5f - s.centreY;
    const __m256 dySquared = _mm256_set1_ps(dy * dy);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 centreX = _mm256_set1_ps(s.centreX);
    const __m256 radius = _mm256_set1_ps(s.radius);
    const __m256 ramp = _mm256_set1_ps(s.ramp);
    const __m256 intensity = _mm256_set1_ps(s.intensity);
    const __m256 two = _mm256_set1_ps(2.0f), three = _mm256_set1_ps(3.0f);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const bool ramped = s.ramp > 0.0f;
    const bool keepInside = t.roundTripKeepsLevels;
    // The column of each of the eight lanes, moved on by eight each pass.
    __m256i column = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int x = 0;
    for (; x + 8 <= width; x += 8, column = _mm256_add_epi32(column, _mm256_set1_epi32(8))) {
        const __m256 dx = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(column), half), centreX);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dySquared));
        const __m256 inside = _mm256_cmp_ps(d, radius, _CMP_LE_OQ);
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        // When all eight lanes are inside and levels round-trip to themselves, the input bytes,
        // alpha 255 included, are the output.
        if (keepInside && _mm256_movemask_ps(inside) == 0xFF) {
            // Inside the radius a level comes back as it went in.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), pixels);
            continue;
        }
        __m256 m = one;
        if (ramped) {
            __m256 r = _mm256_div_ps(_mm256_sub_ps(d, radius), ramp);
            // std::clamp: below 0 is 0, above 1 is 1, anything else (NaN too) stays.
            r = _mm256_blendv_ps(r, zero, _mm256_cmp_ps(r, zero, _CMP_LT_OQ));
            // Written as one < r so that a NaN r fails the compare and stays, as std::clamp leaves
            // it.
            r = _mm256_blendv_ps(r, one, _mm256_cmp_ps(one, r, _CMP_LT_OQ));
            m = _mm256_mul_ps(_mm256_mul_ps(r, r), _mm256_sub_ps(three, _mm256_mul_ps(two, r)));
        }
        // std::max(0, g) is g when 0 < g, else 0: max_ps(g, 0).
        const __m256 gain = _mm256_max_ps(_mm256_sub_ps(one, _mm256_mul_ps(intensity, m)), zero);
        // Alpha starts at 255 and the three channel levels are or-ed in beside it.
        __m256i result = opaque;
        for (int c = 0; c < 3; ++c) {
            // Channel c's byte of each pixel, in the lane's low bits.
            const __m256i index = _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * c), byteMask);
            const __m256 v = _mm256_i32gather_ps(t.decode, index, 4);
            // Inside lanes keep the decoded value unscaled, as vignettePlain does.
            const __m256 scaled = _mm256_blendv_ps(_mm256_mul_ps(v, gain), v, inside);
            result = _mm256_or_si256(result, _mm256_slli_epi32(encodeLanes(t, scaled), 8 * c));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), result);
    }
    // Width 21 does 16 pixels here and leaves 5 to vignettePlain.
    return x;
}

// Two pixels at a time over opaque back pixels; a pair whose back is not
// opaque, or whose result is not, goes through the plain loop. A front that is
// all zero leaves the back's levels as decoding and encoding them gives.
__attribute__((target("avx2"))) void compositeAvx2(const float* front, const uint8_t* back, uint8_t* out, int width)
{
    const EffectLevels& t = effectLevels();
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alphaOne = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const __m256 colour = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    const __m128i lowBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    constexpr int kAlphaLanes = 0x88;
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const uint8_t* b8 = back + 4 * x;
        uint8_t* o8 = out + 4 * x;
        const float* f = front + 4 * x;
        // The and of the two alpha bytes is 255 only when both are.
        if ((b8[3] & b8[7]) != 255) {
            compositePlain(f, b8, o8, 2);
            continue;
        }
        const __m256 fv = _mm256_loadu_ps(f);
        // All eight floats zero means a fully clear front over both pixels.
        if (_mm256_movemask_ps(_mm256_cmp_ps(fv, zero, _CMP_EQ_OQ)) == 0xFF) {
            if (t.roundTripKeepsLevels) {
                std::memcpy(o8, b8, 8);
            } else {
                for (int c = 0; c < 8; ++c)
                    o8[c] = c % 4 == 3 ? 255 : t.roundTrip[b8[c]];
            }
            continue;
        }
        // The eight back bytes widened into eight 32-bit lanes.
        const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b8)));
        // Colour lanes are gathered from the decode table; the alpha lanes are masked out and take
        // 1 from alphaOne.
        const __m256 bv = _mm256_mask_i32gather_ps(alphaOne, t.decode, index, colour, 4);
        // 0xFF repeats each pixel's alpha across its four lanes within each 128-bit half.
        const __m256 keep = _mm256_sub_ps(one, _mm256_permute_ps(fv, 0xFF));
        const __m256 composed = _mm256_add_ps(fv, _mm256_mul_ps(bv, keep));
        // Only when both composed alphas reach 1 is the result opaque; otherwise encodePixels
        // handles the pair.
        if ((_mm256_movemask_ps(_mm256_cmp_ps(composed, one, _CMP_GE_OQ)) & kAlphaLanes) != kAlphaLanes) {
            alignas(32) float row[8];
            _mm256_store_ps(row, composed);
            encodePixels(row, o8, 2);
            continue;
        }
        const __m256i levels8 = encodeLanes(t, composed);
        // The low byte of each lane, both halves; alpha is 255.
        const __m128i lo = _mm_shuffle_epi8(_mm256_castsi256_si128(levels8), lowBytes);
        const __m128i hi = _mm_shuffle_epi8(_mm256_extracti128_si256(levels8, 1), lowBytes);
        // The alpha lane's encoded level is replaced by 255.
        const uint32_t first = uint32_t(_mm_cvtsi128_si32(lo)) | 0xFF000000u;
        const uint32_t second = uint32_t(_mm_cvtsi128_si32(hi)) | 0xFF000000u;
        std::memcpy(o8, &first, 4);
        std::memcpy(o8 + 4, &second, 4);
    }
    // A last odd pixel goes through the plain composite.
    if (x < width)
        compositePlain(front + 4 * x, back + 4 * x, out + 4 * x, width - x);
}
#endif

// boostOf is indexed by highest byte << 8 | lowest byte, and valueOf holds one row of 256 values
// per boost.
void glowLayerPlain(const uint8_t* in, float* out, int width, const uint8_t* boostOf, const float* valueOf,
                    bool& any, bool& all, int x)
{
    for (; x < width; ++x) {
        const uint8_t* p = in + 4 * x;
        float* q = out + 4 * x;
        const uint8_t hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        const int boost = boostOf[hi << 8 | lo];
        // A pixel that does not glow is transparent and means the row does not glow everywhere.
        if (boost == 0) {
            q[0] = q[1] = q[2] = q[3] = 0.0f;
            all = false;
            continue;
        }
        any = true;
        const float* values = valueOf + 256 * boost;
        q[0] = values[p[0]];
        q[1] = values[p[1]];
        q[2] = values[p[2]];
        q[3] = 1.0f;
    }
}

#if defined(__x86_64__)
// Eight pixels at a time: the boosts and values from the same tables, laid
// out pixel by pixel. Gives how many pixels it did.
__attribute__((target("avx2"))) int glowLayerAvx2(const uint8_t* in, float* out, int width, const uint8_t* boostOf,
                                                  const float* valueOf, bool& any, bool& all)
{
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256i r = _mm256_and_si256(px, byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask);
        const __m256i b = _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask);
        const __m256i hi = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i lo = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        // A scale of 1 reads four bytes at boostOf + index, and the and keeps the first; the
        // glow's boost table is padded by four bytes for these reads.
        const __m256i boost = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(boostOf), _mm256_or_si256(_mm256_slli_epi32(hi, 8), lo), 1),
            byteMask);
        // One bit per pixel whose boost is 0.
        const int none = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(boost, zero)));
        float* q = out + 4 * x;
        if (none == 0xFF) {
            const __m256 clear = _mm256_setzero_ps();
            for (int i = 0; i < 4; ++i)
                _mm256_storeu_ps(q + 8 * i, clear);
            all = false;
            continue;
        }
        any = true;
        if (none != 0)
            all = false;
        // Boost times 256, the start of that boost's row in valueOf.
        const __m256i row = _mm256_slli_epi32(boost, 8);
        // Lanes with boost 0 read row 0, which the glow layer leaves at zero, so they come out
        // clear.
        const __m256 red = _mm256_i32gather_ps(valueOf, _mm256_add_epi32(row, r), 4);
        const __m256 green = _mm256_i32gather_ps(valueOf, _mm256_add_epi32(row, g), 4);
        const __m256 blue = _mm256_i32gather_ps(valueOf, _mm256_add_epi32(row, b), 4);
        // Alpha is 1 where a pixel glows and 0 where it does not.
        const __m256 alpha = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(boost, zero)), _mm256_set1_ps(1.0f));
        // Channel planes to pixels.
        const __m256 rg0 = _mm256_unpacklo_ps(red, green), rg1 = _mm256_unpackhi_ps(red, green);
        const __m256 ba0 = _mm256_unpacklo_ps(blue, alpha), ba1 = _mm256_unpackhi_ps(blue, alpha);
        const __m256 p0 = _mm256_shuffle_ps(rg0, ba0, 0x44), p1 = _mm256_shuffle_ps(rg0, ba0, 0xEE);
        const __m256 p2 = _mm256_shuffle_ps(rg1, ba1, 0x44), p3 = _mm256_shuffle_ps(rg1, ba1, 0xEE);
        // After unpacking and shuffling, p0 to p3 hold pixels 0 and 4, 1 and 5, 2 and 6, 3 and 7,
        // so the four stores write pixels 0-1, 2-3, 4-5 and 6-7 in order.
        _mm256_storeu_ps(q, _mm256_permute2f128_ps(p0, p1, 0x20));
        _mm256_storeu_ps(q + 8, _mm256_permute2f128_ps(p2, p3, 0x20));
        _mm256_storeu_ps(q + 16, _mm256_permute2f128_ps(p0, p1, 0x31));
        _mm256_storeu_ps(q + 24, _mm256_permute2f128_ps(p2, p3, 0x31));
    }
    return x;
}
#endif

} // namespace

// any and all are only ever set to true and false respectively, so callers start them as false and
// true.
void glowLayerOpaqueRow(const uint8_t* in, float* out, int width, const uint8_t* boostOf, const float* valueOf,
                        bool& any, bool& all, RowKernel kernel)
{
    int x = 0;
#if defined(__x86_64__)
    // Unlike the vignette and composite, no boundary check is needed here, since this loop only
    // reads tables and encodes nothing.
    if (kernel == RowKernel::Vector && processorHasAvx2())
        x = glowLayerAvx2(in, out, width, boostOf, valueOf, any, all);
#endif
    glowLayerPlain(in, out, width, boostOf, valueOf, any, all, x);
}

void vignetteOpaqueRow(const uint8_t* in, uint8_t* out, int width, int y, const VignetteShape& shape,
                       RowKernel kernel)
{
    int x = 0;
#if defined(__x86_64__)
    if (kernel == RowKernel::Vector && processorHasAvx2() && effectLevels().oneBoundaryPerStep)
        x = vignetteAvx2(in, out, width, y, shape);
#endif
    vignettePlain(in, out, width, y, shape, x);
}

void compositeOverRow(const float* front, const uint8_t* back, uint8_t* out, int width, RowKernel kernel)
{
#if defined(__x86_64__)
    if (kernel == RowKernel::Vector && processorHasAvx2() && effectLevels().oneBoundaryPerStep) {
        compositeAvx2(front, back, out, width);
        return;
    }
#endif
    compositePlain(front, back, out, width);
}

bool rowIsOpaque(const uint8_t* row, int width)
{
    // Two pixels a word, every word's alpha bytes gathered with an and.
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    // Two pixels per 64-bit word: any alpha below 255 clears bits of that word's alpha bytes in
    // the running and.
    uint64_t all = kAlphas;
    int x = 0;
    // Width 5 ands two words for pixels 0 to 3 and checks pixel 4 alone below; width 0 gives true.
    for (; x + 2 <= width; x += 2) {
        uint64_t word;
        std::memcpy(&word, row + 4 * x, 8);
        all &= word;
    }
    bool opaque = (all & kAlphas) == kAlphas;
    for (; x < width; ++x)
        opaque = opaque && row[4 * x + 3] == 255;
    return opaque;
}

float linearOfLevel(uint8_t level)
{
    // The same decode table the row kernels use.
    return effectLevels().decode[level];
}

} // namespace tonelift
