#include "engine/spray.h"

#include "engine/box_filter.h"
#include "engine/cartesian_tree.h"
#include "platform/large_pages.h"
#include "engine/spray_internal.h"

#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace spray_detail {

int sprayRadius(int rows, int cols, double radiusFactor)
{
    // 64-bit squares: the same value as 32-bit arithmetic for any picture
    // that fits, without overflowing for very long strips.
    const int64_t squares = int64_t(rows) * rows + int64_t(cols) * cols;
    const double r = std::sqrt(double(squares)) * radiusFactor + 0.5;
    if (!(r < double(std::numeric_limits<int>::max() / 4)))
        return r > 0 ? std::numeric_limits<int>::max() / 4 : 0;
    return int(r);
}

namespace {

// cv::RNG is a multiply-with-carry generator with multiplier a and base 2^32.
// Its state s = carry * 2^32 + x steps to a * x + carry, which is a * s modulo
// m = a * 2^32 - 1 whenever 0 < s < m. That allows jumping ahead.
constexpr uint64_t kRngMultiplier = 4164903690u;
constexpr uint64_t kRngModulus = (kRngMultiplier << 32) - 1;

uint64_t mulMod(uint64_t x, uint64_t y)
{
    return uint64_t((unsigned __int128)x * y % kRngModulus);
}

}  // namespace

bool advanceRngState(uint64_t state, uint64_t steps, uint64_t& advanced)
{
    if (state == 0 || state >= kRngModulus)
        return false;
    uint64_t result = state;
    uint64_t power = kRngMultiplier;
    while (steps) {
        if (steps & 1)
            result = mulMod(result, power);
        power = mulMod(power, power);
        steps >>= 1;
    }
    advanced = result;
    return true;
}

StripFan stripFan(int rows, int cols, double radius)
{
    StripFan fan;
    const double width = double(std::min(rows, cols)) + 1;
    if (radius >= 16 * width) {
        fan.width = width;
        fan.alongColumns = rows > cols;
    }
    return fan;
}

void stripOffsets(double* dy, double* dx, size_t n, double radius, const StripFan& fan)
{
    // A draw at distance rho lands inside only where its offset across the
    // strip, |sin| times rho, is below the width; |sin x| >= 2|x|/pi puts all
    // such angles within pi/2 * width / rho of the strip's two directions.
    // Those windows' share of the circle, min(1, width / rho), is the
    // distance's density: flat up to the width, then falling as 1 / rho.
    const double width = fan.width;
    const double total = width * (1 + std::log(radius / width));
    for (size_t i = 0; i < n; ++i) {
        const double u1 = dy[i];
        const double t = dx[i] * total;
        const double rho = t <= width ? t : width * std::exp(t / width - 1);
        double theta;
        if (rho <= width) {
            theta = 2 * CV_PI * u1;
        } else {
            const double halfWindow = CV_PI / 2 * width / rho;
            const double side = u1 < 0.5 ? 0.0 : CV_PI;
            const double within = 2 * (u1 < 0.5 ? u1 : u1 - 0.5);  // in [0, 1)
            theta = side + (2 * within - 1) * halfWindow;
        }
        const double across = std::sin(theta) * rho;
        const double along = std::cos(theta) * rho;
        dy[i] = fan.alongColumns ? along : across;
        dx[i] = fan.alongColumns ? across : along;
    }
}

namespace {

inline void makeDraw(cv::RNG& rng, double radius, const StripFan& fan, double& dy, double& dx)
{
    const double u1 = rng.uniform(0., 1.);
    const double u2 = rng.uniform(0., 1.);
    if (fan) {
        dy = u1;
        dx = u2;
        stripOffsets(&dy, &dx, 1, radius, fan);
        return;
    }
    const double theta = 2 * CV_PI * u1;
    const double rho = radius * u2;
    dy = std::sin(theta) * rho;
    dx = std::cos(theta) * rho;
}

// Sine and cosine of theta in [0, 2 pi) as Taylor series around pi, to the
// 31st and 30th power: plain multiply-adds that vectorise, within about
// 5e-14 of the true values over the whole range (rounding included).
template <typename Real>
inline void sinCosApprox(Real theta, Real& s, Real& c)
{
    const Real t = theta - CV_PI;  // sin(theta) = -sin(t), cos(theta) = -cos(t)
    const Real t2 = t * t;
    Real ps = -1.0 / 8222838654177922817725562880000000.0;
    ps = ps * t2 + (1.0 / 8841761993739701954543616000000.0);
    ps = ps * t2 + (-1.0 / 10888869450418352160768000000.0);
    ps = ps * t2 + (1.0 / 15511210043330985984000000.0);
    ps = ps * t2 + (-1.0 / 25852016738884976640000.0);
    ps = ps * t2 + (1.0 / 51090942171709440000.0);
    ps = ps * t2 + (-1.0 / 121645100408832000.0);
    ps = ps * t2 + (1.0 / 355687428096000.0);
    ps = ps * t2 + (-1.0 / 1307674368000.0);
    ps = ps * t2 + (1.0 / 6227020800.0);
    ps = ps * t2 + (-1.0 / 39916800.0);
    ps = ps * t2 + (1.0 / 362880.0);
    ps = ps * t2 + (-1.0 / 5040.0);
    ps = ps * t2 + (1.0 / 120.0);
    ps = ps * t2 + (-1.0 / 6.0);
    ps = ps * t2 + (1.0 / 1.0);
    Real pc = -1.0 / 265252859812191058636308480000000.0;
    pc = pc * t2 + (1.0 / 304888344611713860501504000000.0);
    pc = pc * t2 + (-1.0 / 403291461126605635584000000.0);
    pc = pc * t2 + (1.0 / 620448401733239439360000.0);
    pc = pc * t2 + (-1.0 / 1124000727777607680000.0);
    pc = pc * t2 + (1.0 / 2432902008176640000.0);
    pc = pc * t2 + (-1.0 / 6402373705728000.0);
    pc = pc * t2 + (1.0 / 20922789888000.0);
    pc = pc * t2 + (-1.0 / 87178291200.0);
    pc = pc * t2 + (1.0 / 479001600.0);
    pc = pc * t2 + (-1.0 / 3628800.0);
    pc = pc * t2 + (1.0 / 40320.0);
    pc = pc * t2 + (-1.0 / 720.0);
    pc = pc * t2 + (1.0 / 24.0);
    pc = pc * t2 + (-1.0 / 2.0);
    pc = pc * t2 + (1.0 / 1.0);
    s = -(t * ps);
    c = -pc;
}

// True when v is within the guard distance of a whole number: there the
// approximation might truncate differently than the library's value.
// |v| stays below the radius, far inside 32 bits.
inline int nearWhole(double v)
{
    constexpr double kGuard = 1e-6;
    const double f = v - double(int(v));  // in (-1, 1)
    const double a = f < 0 ? -f : f;
    return int(a < kGuard) | int(a > 1 - kGuard);
}

// The bulk of drawOffsets; compiled twice, once for the baseline and once for
// AVX2 with FMA (the guard covers either rounding).
#define TONELIFT_DRAW_OFFSETS_BODY                                                  \
    int suspicious = 0;                                                             \
    for (size_t i = 0; i < n; ++i) {                                                \
        const double theta = 2 * CV_PI * y[i];                                      \
        const double rho = radius * x[i];                                           \
        double s;                                                                   \
        double c;                                                                   \
        sinCosApprox(theta, s, c);                                                  \
        y[i] = s * rho;                                                             \
        x[i] = c * rho;                                                             \
        suspicious |= nearWhole(y[i]) | nearWhole(x[i]);                            \
    }                                                                               \
    return suspicious;

int drawOffsetsBaseline(double* y, double* x, size_t n, double radius)
{
    TONELIFT_DRAW_OFFSETS_BODY
}

__attribute__((target("avx2,fma"))) int drawOffsetsAvx2(double* y, double* x, size_t n, double radius)
{
    TONELIFT_DRAW_OFFSETS_BODY
}

}  // namespace

bool haveAvx2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return have;
}

// Bit t set when draw t of the eight lands inside the picture around the
// centre (cy, cx): exactly int(dy + cy) and int(dx + cx) tested as one draw
// at a time would be.
__attribute__((target("avx2"))) unsigned acceptMask8(const double* dy, const double* dx, int cy,
                                                     int cx, int rows, int cols)
{
    const __m256d vy = _mm256_set1_pd(double(cy));
    const __m256d vx = _mm256_set1_pd(double(cx));
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i vr = _mm_set1_epi32(rows);
    const __m128i vc = _mm_set1_epi32(cols);
    unsigned mask = 0;
    for (int half = 0; half < 2; ++half) {
        const __m128i y = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(dy + half * 4), vy));
        const __m128i x = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(dx + half * 4), vx));
        const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(y, minusOne), _mm_cmpgt_epi32(vr, y)),
                                             _mm_and_si128(_mm_cmpgt_epi32(x, minusOne), _mm_cmpgt_epi32(vc, x)));
        mask |= unsigned(_mm_movemask_ps(_mm_castsi128_ps(inside))) << (half * 4);
    }
    return mask;
}

namespace {

// rng.uniform(0., 1.) to the bit: two 32-bit steps make a 64-bit integer,
// converted to double with one rounding and scaled by 2^-64. Converting the
// halves separately and adding them rounds once as well, but avoids the slow
// unsigned 64-bit conversion.
inline double uniformUnit(cv::RNG& rng)
{
    uint64_t state = rng.state;
    state = uint64_t(uint32_t(state)) * kRngMultiplier + (state >> 32);
    const uint32_t high = uint32_t(state);
    state = uint64_t(uint32_t(state)) * kRngMultiplier + (state >> 32);
    const uint32_t low = uint32_t(state);
    rng.state = state;
    return (double(high) * 4294967296.0 + double(low)) * 5.4210108624275221700372640043497e-20;
}

// Draws per lane of the generator; lanes start a fixed jump apart.
constexpr size_t kLane = 2048;

}  // namespace

void divideOrZero(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst)
{
    CV_Assert(a.depth() == CV_64F && a.type() == b.type() && a.size() == b.size());
    cv::Mat result = largeMat(a.rows, a.cols, a.type());
    const int width = a.cols * a.channels();
    cv::parallel_for_(cv::Range(0, a.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const double* pa = a.ptr<double>(y);
            const double* pb = b.ptr<double>(y);
            double* pd = result.ptr<double>(y);
            for (int i = 0; i < width; ++i)
                pd[i] = pb[i] == 0 ? 0.0 : pa[i] / pb[i];
        }
    });
    dst = result;
}

void drawOffsetsLibm(double* dy, double* dx, size_t n, double radius)
{
    for (size_t i = 0; i < n; ++i) {
        const double theta = 2 * CV_PI * dy[i];
        const double rho = radius * dx[i];
        dy[i] = std::sin(theta) * rho;
        dx[i] = std::cos(theta) * rho;
    }
}

void drawOffsets(double* dy, double* dx, size_t n, double radius, bool allowAvx2)
{
    // The guard is far wider than the approximation's error for any radius
    // below this; beyond it, the library every time.
    if (!(radius < 1e6)) {
        drawOffsetsLibm(dy, dx, n, radius);
        return;
    }
    constexpr size_t kBlock = 256;
    double u1[kBlock];
    double u2[kBlock];
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t m = std::min(kBlock, n - start);
        double* y = dy + start;
        double* x = dx + start;
        std::copy(y, y + m, u1);
        std::copy(x, x + m, u2);
        const int suspicious = allowAvx2 && haveAvx2() ? drawOffsetsAvx2(y, x, m, radius)
                                         : drawOffsetsBaseline(y, x, m, radius);
        if (!suspicious)
            continue;
        // Near a whole number only the library's own value will do.
        for (size_t i = 0; i < m; ++i) {
            if (nearWhole(y[i]) || nearWhole(x[i])) {
                y[i] = u1[i];
                x[i] = u2[i];
                drawOffsetsLibm(y + i, x + i, 1, radius);
            }
        }
    }
}

// Whether a draw from the uniform numbers u1 (angle) and u2 (radius share)
// lands at least rowLimit away vertically or colLimit horizontally, judged
// without a sine: |sin 2πu| is at least 4 times u's distance to the nearest
// multiple of 1/2, |cos 2πu| at least 4 times its distance to 1/4 or 3/4.
inline bool surelyFarOff(double u1, double u2, double radius, double rowLimit, double colLimit)
{
    const double rho = 4 * radius * u2;
    const double toQuarter = std::fabs(u1 - (u1 <= 0.5 ? 0.25 : 0.75));
    const double toHalf = std::min(std::min(u1, std::fabs(u1 - 0.5)), 1 - u1);
    return rho * toQuarter >= colLimit || rho * toHalf >= rowLimit;
}

// Four generator lanes side by side in one AVX2 register: one step of each.
__attribute__((target("avx2"))) inline __m256i stepLanes(__m256i& state)
{
    const __m256i multiplier = _mm256_set1_epi64x(int64_t(kRngMultiplier));
    state = _mm256_add_epi64(_mm256_mul_epu32(state, multiplier), _mm256_srli_epi64(state, 32));
    return _mm256_and_si256(state, _mm256_set1_epi64x(0xFFFFFFFF));
}

// A 32-bit value held in a 64-bit lane, as a double (exact).
__attribute__((target("avx2"))) inline __m256d laneToDouble(__m256i value)
{
    const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000);  // 2^52
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(value, exponent)), _mm256_set1_pd(4503599627370496.0));
}

// uniformUnit of four lanes: the same steps and the same exact arithmetic.
__attribute__((target("avx2"))) inline __m256d uniformUnitLanes(__m256i& state)
{
    const __m256d high = laneToDouble(stepLanes(state));
    const __m256d low = laneToDouble(stepLanes(state));
    return _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(high, _mm256_set1_pd(4294967296.0)), low),
                         _mm256_set1_pd(5.4210108624275221700372640043497e-20));
}

// Sixteen whole lanes of length draws each, as four registers of four lanes
// stepped in turn (one register alone would wait on each multiplication): the
// draws not surely far off (as surelyFarOff judges) are kept at the front of
// each lane's arrays. The lanes' states are advanced past all of their draws.
constexpr size_t kWideLanes = 16;

__attribute__((target("avx2"))) void keepNearLanesAvx2(uint64_t states[kWideLanes], size_t length, double radius,
                                                        double rowLimit, double colLimit,
                                                        double* const laneY[kWideLanes],
                                                        double* const laneX[kWideLanes], size_t kept[kWideLanes])
{
    constexpr int kRegisters = int(kWideLanes / 4);
    __m256i state[kRegisters];
    for (int v = 0; v < kRegisters; ++v)
        state[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(states + 4 * v));
    const __m256d fourRadius = _mm256_set1_pd(4 * radius);
    const __m256d rows = _mm256_set1_pd(rowLimit);
    const __m256d cols = _mm256_set1_pd(colLimit);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d quarter = _mm256_set1_pd(0.25);
    const __m256d threeQuarters = _mm256_set1_pd(0.75);
    const __m256d sign = _mm256_set1_pd(-0.0);
    alignas(32) double u1s[4];
    alignas(32) double u2s[4];
    for (size_t j = 0; j < length; ++j) {
        __m256d u1[kRegisters];
        __m256d u2[kRegisters];
        for (int v = 0; v < kRegisters; ++v)
            u1[v] = uniformUnitLanes(state[v]);
        for (int v = 0; v < kRegisters; ++v)
            u2[v] = uniformUnitLanes(state[v]);
        for (int v = 0; v < kRegisters; ++v) {
            const __m256d rho = _mm256_mul_pd(fourRadius, u2[v]);
            const __m256d upperHalf = _mm256_cmp_pd(u1[v], half, _CMP_GT_OQ);
            const __m256d toQuarter =
                _mm256_andnot_pd(sign, _mm256_sub_pd(u1[v], _mm256_blendv_pd(quarter, threeQuarters, upperHalf)));
            const __m256d toHalf =
                _mm256_min_pd(_mm256_min_pd(u1[v], _mm256_andnot_pd(sign, _mm256_sub_pd(u1[v], half))),
                              _mm256_sub_pd(one, u1[v]));
            const __m256d far = _mm256_or_pd(_mm256_cmp_pd(_mm256_mul_pd(rho, toQuarter), cols, _CMP_GE_OQ),
                                             _mm256_cmp_pd(_mm256_mul_pd(rho, toHalf), rows, _CMP_GE_OQ));
            unsigned near = unsigned(~_mm256_movemask_pd(far)) & 15u;
            if (near == 0)
                continue;
            _mm256_store_pd(u1s, u1[v]);
            _mm256_store_pd(u2s, u2[v]);
            do {
                const int k = 4 * v + __builtin_ctz(near);
                laneY[k][kept[k]] = u1s[k - 4 * v];
                laneX[k][kept[k]] = u2s[k - 4 * v];
                ++kept[k];
                near &= near - 1;
            } while (near);
        }
    }
    for (int v = 0; v < kRegisters; ++v)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(states + 4 * v), state[v]);
}

struct DrawStream::Shared {
    double radius = 0;
    StripFan fan;
    size_t batch = 0;
    // Draws this far off (a pixel's margin above the picture's size) are left
    // out; infinite: none is.
    double rowLimit = std::numeric_limits<double>::infinity();
    double colLimit = std::numeric_limits<double>::infinity();
    static constexpr int kSlots = 4;
    struct Slot {
        std::vector<double> dy;
        std::vector<double> dx;
        size_t count = 0;  // the draws kept, at the front
        bool ready = false;
    };
    Slot slots[kSlots];
    size_t consumed = 0;  // batches handed to the consumer
    bool holding = false;  // the consumer holds slot (consumed - 1) % kSlots
    bool stop = false;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread producer;

    cv::RNG rng;
    uint64_t laneJump = 0;  // multiplier that advances a state by one lane

    void produce()
    {
        try {
            advanceRngState(1, 4 * kLane, laneJump);
            for (size_t b = 0;; ++b) {
                Slot& slot = slots[b % kSlots];
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return stop || !slot.ready; });
                    if (stop)
                        return;
                }
                fill(slot);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    slot.ready = true;
                }
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
        }
    }

    // Turns uniform numbers into offsets, in place.
    void offsets(double* dy, double* dx, size_t n) const
    {
        if (fan)
            stripOffsets(dy, dx, n, radius, fan);
        else
            drawOffsets(dy, dx, n, radius);
    }

    bool filtering() const { return std::isfinite(rowLimit) || std::isfinite(colLimit); }

    // Keeps, in order and at the front, the draws of [from, from + n) that
    // are not surely far off; returns how many.
    size_t keepNear(double* dy, double* dx, size_t n) const
    {
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const double u1 = dy[i];
            const double u2 = dx[i];
            dy[kept] = u1;
            dx[kept] = u2;
            kept += !surelyFarOff(u1, u2, radius, rowLimit, colLimit);
        }
        return kept;
    }

    void fill(Slot& slot)
    {
        slot.dy.resize(batch);
        slot.dx.resize(batch);
        double* dy = slot.dy.data();
        double* dx = slot.dx.data();
        const bool filter = filtering();
        size_t i = 0;
        // The generator's first states lie outside the range the jump handles.
        while (i < batch && (rng.state == 0 || rng.state >= kRngModulus)) {
            dy[i] = rng.uniform(0., 1.);
            dx[i] = rng.uniform(0., 1.);
            ++i;
        }
        const size_t remaining = batch - i;
        const size_t lanes = (remaining + kLane - 1) / kLane;
        std::vector<uint64_t> starts(lanes + 1);
        starts[0] = rng.state;
        for (size_t l = 1; l < lanes; ++l)
            starts[l] = mulMod(starts[l - 1], laneJump);
        bool jumped = advanceRngState(rng.state, 4 * remaining, starts[lanes]);
        std::vector<uint64_t> ends(lanes);
        std::vector<size_t> keptInLane(lanes, 0);
        const size_t base = i;

        if (jumped) {
            // Lanes side by side: independent generator chains. Sixteen at a
            // time where the draws are filtered in AVX2 registers, else four.
            const bool wide = filter && haveAvx2();
            const size_t groupLanes = wide ? kWideLanes : 4;
            const int groups = int((lanes + groupLanes - 1) / groupLanes);
            cv::parallel_for_(cv::Range(0, groups), [&](const cv::Range& range) {
                for (int g = range.start; g < range.end; ++g) {
                    const size_t first = size_t(g) * groupLanes;
                    const size_t count = std::min<size_t>(groupLanes, lanes - first);
                    cv::RNG r[kWideLanes];
                    size_t length[kWideLanes];
                    size_t kept[kWideLanes] = {};
                    double* laneY[kWideLanes];
                    double* laneX[kWideLanes];
                    for (size_t k = 0; k < groupLanes; ++k) {
                        r[k].state = k < count ? starts[first + k] : 1;
                        length[k] = k < count ? std::min(kLane, remaining - (first + k) * kLane) : 0;
                        laneY[k] = dy + base + (first + k) * kLane;
                        laneX[k] = dx + base + (first + k) * kLane;
                    }
                    if (wide && count == kWideLanes && length[kWideLanes - 1] == kLane) {
                        uint64_t states[kWideLanes];
                        for (size_t k = 0; k < kWideLanes; ++k)
                            states[k] = r[k].state;
                        keepNearLanesAvx2(states, kLane, radius, rowLimit, colLimit, laneY, laneX, kept);
                        for (size_t k = 0; k < kWideLanes; ++k)
                            r[k].state = states[k];
                    } else if (count == 4 && length[3] == kLane) {
                        if (filter) {
                            for (size_t j = 0; j < kLane; ++j) {
                                for (size_t k = 0; k < 4; ++k) {
                                    const double u1 = uniformUnit(r[k]);
                                    const double u2 = uniformUnit(r[k]);
                                    laneY[k][kept[k]] = u1;
                                    laneX[k][kept[k]] = u2;
                                    kept[k] += !surelyFarOff(u1, u2, radius, rowLimit, colLimit);
                                }
                            }
                        } else {
                            for (size_t j = 0; j < kLane; ++j) {
                                for (size_t k = 0; k < 4; ++k) {
                                    laneY[k][j] = uniformUnit(r[k]);
                                    laneX[k][j] = uniformUnit(r[k]);
                                }
                            }
                            for (size_t k = 0; k < 4; ++k)
                                kept[k] = kLane;
                        }
                    } else {
                        for (size_t k = 0; k < count; ++k) {
                            for (size_t j = 0; j < length[k]; ++j) {
                                laneY[k][j] = uniformUnit(r[k]);
                                laneX[k][j] = uniformUnit(r[k]);
                            }
                            kept[k] = filter ? keepNear(laneY[k], laneX[k], length[k]) : length[k];
                        }
                    }
                    for (size_t k = 0; k < count; ++k) {
                        ends[first + k] = r[k].state;
                        keptInLane[first + k] = kept[k];
                    }
                    if (!filter) {
                        const size_t from = base + first * kLane;
                        const size_t to = std::min(batch, base + (first + count) * kLane);
                        offsets(dy + from, dx + from, to - from);
                    } else {
                        for (size_t k = 0; k < count; ++k)
                            offsets(laneY[k], laneX[k], kept[k]);
                    }
                }
            });
            // Each lane must have ended exactly where the next one began.
            for (size_t l = 0; l < lanes && jumped; ++l)
                jumped = ends[l] == starts[l + 1];
            if (jumped) {
                size_t count = filter ? keepNear(dy, dx, base) : base;
                offsets(dy, dx, count);
                if (filter) {
                    // The lanes' kept draws follow on, in order.
                    for (size_t l = 0; l < lanes; ++l) {
                        const size_t from = base + l * kLane;
                        std::copy(dy + from, dy + from + keptInLane[l], dy + count);
                        std::copy(dx + from, dx + from + keptInLane[l], dx + count);
                        count += keptInLane[l];
                    }
                } else {
                    count = batch;
                }
                slot.count = count;
                rng.state = starts[lanes];
                return;
            }
        }
        // One draw after another from where this batch began.
        rng.state = starts[0];
        for (size_t j = base; j < batch; ++j) {
            dy[j] = rng.uniform(0., 1.);
            dx[j] = rng.uniform(0., 1.);
        }
        slot.count = filter ? keepNear(dy, dx, batch) : batch;
        offsets(dy, dx, slot.count);
    }
};

DrawStream::DrawStream(double radius, size_t batch, int rows, int cols, StripFan fan) : shared_(new Shared)
{
    shared_->radius = radius;
    shared_->fan = fan;
    shared_->batch = std::max<size_t>(batch, 1);
    if (rows > 0 && cols > 0) {
        // A margin of a whole pixel over the rounding of any sine.
        shared_->rowLimit = double(rows) + 1;
        shared_->colLimit = double(cols) + 1;
    }
    shared_->producer = std::thread([s = shared_.get()] { s->produce(); });
}

DrawStream::~DrawStream()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    shared_->producer.join();
}

void DrawStream::advance()
{
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.holding) {
        s.slots[(s.consumed - 1) % Shared::kSlots].ready = false;
        s.holding = false;
        s.changed.notify_all();
    }
    Shared::Slot& slot = s.slots[s.consumed % Shared::kSlots];
    s.changed.wait(lock, [&] { return slot.ready || s.failure; });
    if (!slot.ready)
        std::rethrow_exception(s.failure);
    ++s.consumed;
    s.holding = true;
    dy_ = slot.dy.data();
    dx_ = slot.dx.data();
    size_ = slot.count;
    index_ = 0;
}

}  // namespace spray_detail

using spray_detail::DrawStream;

namespace {

// The memory of one spray set as the description reads: three trees fed by
// fresh draws until they hold memorySize values. Works for every depth.
void sprayNormalizeGeneric(const cv::Mat& source, cv::Mat& accum, int sets, int memorySize,
                           int rowStep, int colStep, double radiusFactor)
{
    cv::Mat s;
    source.convertTo(s, CV_64F);
    const int rows = s.rows;
    const int cols = s.cols;
    accum.create(rows / rowStep, cols / colStep, CV_64FC3);

    std::vector<std::unique_ptr<CartesianTree<double>>> trees;
    for (int i = 0; i < sets * 3; ++i)
        trees.emplace_back(new CartesianTree<double>(kSprayMemoryCapacity));
    cv::RNG rng;
    const double radius = spray_detail::sprayRadius(rows, cols, radiusFactor);
    const spray_detail::StripFan fan = spray_detail::stripFan(rows, cols, radius);

    for (int I = 0; I < accum.rows; ++I) {
        cv::Vec3d* a = accum.ptr<cv::Vec3d>(I);
        for (int J = 0; J < accum.cols; ++J) {
            cv::Vec3d acc(0, 0, 0);
            const cv::Vec3d centre = s.at<cv::Vec3d>(I * rowStep, J * colStep);
            for (int set = 0; set < sets; ++set) {
                CartesianTree<double>* t[3] = {trees[set * 3].get(), trees[set * 3 + 1].get(),
                                               trees[set * 3 + 2].get()};
                while (t[0]->size() < memorySize) {
                    double dy;
                    double dx;
                    spray_detail::makeDraw(rng, radius, fan, dy, dx);
                    const int y = int(dy + I * rowStep);
                    if (y < 0 || y >= rows)
                        continue;
                    const int x = int(dx + J * colStep);
                    if (x < 0 || x >= cols)
                        continue;
                    const cv::Vec3d& v = s.at<cv::Vec3d>(y, x);
                    for (int k = 0; k < 3; ++k)
                        t[k]->push(v[k]);
                }
                for (int k = 0; k < 3; ++k) {
                    double m = std::max(t[k]->maxValue(), 0.0);
                    t[k]->popFront();
                    if (m == 0)
                        m = 1;
                    acc[k] += centre[k] / m;
                }
            }
            for (int k = 0; k < 3; ++k) {
                acc[k] *= 1.0 / sets;
                if (acc[k] > 1)
                    acc[k] = 1;
            }
            a[J] = acc;
        }
    }
}

// A buffer of the given size in bytes, from the large-page allocator.
cv::Mat byteBuffer(size_t bytes)
{
    constexpr size_t kRow = 1 << 16;
    return largeMat(int((bytes + kRow - 1) / kRow), int(kRow), CV_8U);
}

// Pixel p's memory holds samples p .. p + n - 1 of its set: the first pixel
// draws n, every later one draws one more after the oldest has left.
template <typename T>
void sprayNormalizeFast(const cv::Mat& source, cv::Mat& out, cv::Mat* accum, int sets,
                        int memorySize, int rowStep, int colStep, double scale,
                        double radiusFactor)
{
    const int rows = source.rows;
    const int cols = source.cols;
    const int outRows = rows / rowStep;
    const int outCols = cols / colStep;
    const int64_t pixels = int64_t(outRows) * outCols;
    const int n = std::max(0, std::min(memorySize, kSprayMemoryCapacity));

    // Gathered sample values per set, in draw order.
    std::vector<cv::Mat> sampleStore(sets);
    std::vector<const T*> samples(sets, nullptr);
    if (n > 0 && pixels > 0) {
        const int64_t perSet = pixels + n - 1;
        std::vector<cv::Mat> positions(sets);
        for (cv::Mat& p : positions)
            p = byteBuffer(size_t(perSet) * sizeof(uint32_t));
        std::vector<int64_t> filled(sets, 0);
        // Around a thin picture almost every draw falls outside it: those are
        // left out before they are turned into offsets, in larger batches.
        // Elsewhere most draws are kept and the filter would only cost time.
        // A strip draws from a fan instead, where most draws land inside.
        const int radius = spray_detail::sprayRadius(rows, cols, radiusFactor);
        const spray_detail::StripFan fan = spray_detail::stripFan(rows, cols, radius);
        const bool thin = !fan && radius > 4 * int64_t(std::min(rows, cols));
        DrawStream draws(radius, thin ? size_t(1) << 18 : size_t(1) << 16, thin ? rows : 0, thin ? cols : 0, fan);

        // Which draw lands where: sequential, it is the definition. Kept free
        // of branches on the outcome of a draw, which no predictor can guess;
        // a rejected draw's offset is simply overwritten by the next one.
        const bool vectorAccept = spray_detail::haveAvx2();
        const uint32_t rowBytes = uint32_t(source.step[0]);
        const uint32_t pixelBytes = uint32_t(3 * sizeof(T));
        for (int I = 0; I < outRows; ++I) {
            const int cy = I * rowStep;
            for (int J = 0; J < outCols; ++J) {
                const int cx = J * colStep;
                for (int set = 0; set < sets; ++set) {
                    uint32_t* offset = reinterpret_cast<uint32_t*>(positions[set].data);
                    int64_t k = filled[set];
                    int need = (I == 0 && J == 0) ? n : 1;
                    while (need > 0) {
                        // Eight draws at a time: the first that lands inside is
                        // this pixel's, those before it are discarded.
                        if (vectorAccept && draws.available() >= 8) {
                            const unsigned mask = spray_detail::acceptMask8(draws.peekY(), draws.peekX(), cy, cx, rows, cols);
                            if (mask == 0) {
                                draws.skip(8);
                                continue;
                            }
                            const int t = __builtin_ctz(mask);
                            const int y = int(draws.peekY()[t] + cy);
                            const int x = int(draws.peekX()[t] + cx);
                            offset[k++] = uint32_t(y) * rowBytes + uint32_t(x) * pixelBytes;
                            --need;
                            draws.skip(t + 1);
                            continue;
                        }
                        double dy;
                        double dx;
                        draws.next(dy, dx);
                        const int y = int(dy + cy);
                        const int x = int(dx + cx);
                        const int inside = int(unsigned(y) < unsigned(rows)) & int(unsigned(x) < unsigned(cols));
                        offset[k] = uint32_t(y) * rowBytes + uint32_t(x) * pixelBytes;
                        k += inside;
                        need -= inside;
                    }
                    filled[set] = k;
                }
            }
        }

        const uchar* base = source.data;
        for (int set = 0; set < sets; ++set) {
            sampleStore[set] = byteBuffer(size_t(perSet) * 3 * sizeof(T));
            samples[set] = reinterpret_cast<const T*>(sampleStore[set].data);
            const uint32_t* offset = reinterpret_cast<const uint32_t*>(positions[set].data);
            T* dst = reinterpret_cast<T*>(sampleStore[set].data);
            cv::parallel_for_(cv::Range(0, int((perSet + 4095) / 4096)), [&](const cv::Range& r) {
                const int64_t end = std::min<int64_t>(perSet, int64_t(r.end) * 4096);
                constexpr int64_t kAhead = 32;
                for (int64_t i = int64_t(r.start) * 4096; i < end; ++i) {
                    if (i + kAhead < end)
                        __builtin_prefetch(base + offset[i + kAhead]);
                    const T* v = reinterpret_cast<const T*>(base + offset[i]);
                    dst[i * 3] = v[0];
                    dst[i * 3 + 1] = v[1];
                    dst[i * 3 + 2] = v[2];
                }
            });
        }
    }

    if (accum)
        *accum = largeMat(outRows, outCols, CV_64FC3);
    else
        out = largeMat(rows, cols, source.type());

    const double inverseSets = 1.0 / sets;
    constexpr int kSmallMemory = 16;
    cv::parallel_for_(cv::Range(0, outRows), [&](const cv::Range& r) {
        // Large memories keep a tree per channel over this band of pixels.
        std::vector<std::unique_ptr<CartesianTree<T>>> trees;
        std::vector<int64_t> treeFed(sets, -1);  // next sample each set's trees take
        if (n > kSmallMemory) {
            for (int i = 0; i < sets * 3; ++i)
                trees.emplace_back(new CartesianTree<T>(n + 1));
        }

        for (int I = r.start; I < r.end; ++I) {
            const T* centreRow = source.ptr<T>(I * rowStep);
            T* outRow = accum ? nullptr : out.ptr<T>(I);
            double* accRow = accum ? accum->ptr<double>(I) : nullptr;
            for (int J = 0; J < outCols; ++J) {
                const int64_t p = int64_t(I) * outCols + J;
                const T* centre = centreRow + size_t(J) * colStep * 3;
                double acc[3] = {0, 0, 0};
                for (int set = 0; set < sets; ++set) {
                    double m[3] = {0, 0, 0};
                    if (n > 0 && n <= kSmallMemory) {
                        const T* w = samples[set] + p * 3;
                        T m0 = w[0], m1 = w[1], m2 = w[2];
                        for (int i = 1; i < n; ++i) {
                            m0 = std::max(m0, w[i * 3]);
                            m1 = std::max(m1, w[i * 3 + 1]);
                            m2 = std::max(m2, w[i * 3 + 2]);
                        }
                        m[0] = m0;
                        m[1] = m1;
                        m[2] = m2;
                    } else if (n > kSmallMemory) {
                        CartesianTree<T>* t[3] = {trees[set * 3].get(), trees[set * 3 + 1].get(),
                                                  trees[set * 3 + 2].get()};
                        const T* values = samples[set];
                        int64_t& fed = treeFed[set];
                        if (fed < 0) {
                            fed = p;
                            for (int k = 0; k < 3; ++k) {
                                while (t[k]->size() > 0)
                                    t[k]->popFront();
                            }
                        }
                        while (fed < p + n) {
                            for (int k = 0; k < 3; ++k)
                                t[k]->push(values[fed * 3 + k]);
                            ++fed;
                        }
                        for (int k = 0; k < 3; ++k) {
                            m[k] = double(t[k]->maxValue());
                            t[k]->popFront();
                        }
                    }
                    for (int k = 0; k < 3; ++k) {
                        const double divisor = m[k] == 0 ? 1.0 : m[k];
                        acc[k] += double(centre[k]) / divisor;
                    }
                }
                for (int k = 0; k < 3; ++k) {
                    acc[k] *= inverseSets;
                    if (acc[k] > 1)
                        acc[k] = 1;
                }
                if (accRow) {
                    accRow[J * 3] = acc[0];
                    accRow[J * 3 + 1] = acc[1];
                    accRow[J * 3 + 2] = acc[2];
                } else {
                    outRow[J * 3] = cv::saturate_cast<T>(acc[0] * scale - 1);
                    outRow[J * 3 + 1] = cv::saturate_cast<T>(acc[1] * scale);
                    outRow[J * 3 + 2] = cv::saturate_cast<T>(acc[2] * scale);
                }
            }
        }
    });
}

// Steps 4 to 6: back to full size, scale, take 1 off blue, convert.
void finishAccumulation(const cv::Mat& source, cv::Mat& accum, cv::Mat& out, int rowStep,
                        int colStep, double scale)
{
    if (rowStep > 1 || colStep > 1) {
        cv::Mat resized;
        cv::resize(accum, resized, source.size(), 0, 0, cv::INTER_LINEAR);
        accum = resized;
    }
    cv::Mat scaled;
    accum.convertTo(scaled, CV_64F, scale);
    cv::subtract(scaled, cv::Scalar(1, 0, 0), scaled);
    scaled.convertTo(out, source.depth());
}

bool fastPathApplies(const cv::Mat& source)
{
    // Sample offsets are kept as 32-bit byte offsets.
    return (source.depth() == CV_8U || source.depth() == CV_16U) && source.channels() == 3 &&
           uint64_t(source.rows) * source.step[0] < (uint64_t(1) << 32);
}

}  // namespace

void sprayNormalize(const cv::Mat& source, cv::Mat& out, int sets, int memorySize, int rowStep,
                    int colStep, double scale, double radiusFactor)
{
    CV_Assert(source.channels() == 3 && !source.empty());
    CV_Assert(sets >= 1 && rowStep >= 1 && colStep >= 1);
    CV_Assert(memorySize <= kSprayMemoryCapacity);
    const bool fullSize = rowStep == 1 && colStep == 1;

    cv::Mat accum;
    if (fastPathApplies(source)) {
        cv::Mat result;
        if (source.depth() == CV_8U)
            sprayNormalizeFast<uint8_t>(source, result, fullSize ? nullptr : &accum, sets,
                                        memorySize, rowStep, colStep, scale, radiusFactor);
        else
            sprayNormalizeFast<uint16_t>(source, result, fullSize ? nullptr : &accum, sets,
                                         memorySize, rowStep, colStep, scale, radiusFactor);
        if (fullSize) {
            out = result;
            return;
        }
    } else {
        sprayNormalizeGeneric(source, accum, sets, memorySize, rowStep, colStep, radiusFactor);
    }
    finishAccumulation(source, accum, out, rowStep, colStep, scale);
}

namespace spray_detail {

bool integerRatioApplies(const cv::Mat& source, const cv::Mat& normalized, int sourceBlur)
{
    // Window sums must fit 32 bits.
    const int64_t top = source.depth() == CV_8U ? 255 : 65535;
    return (source.depth() == CV_8U || source.depth() == CV_16U) && source.channels() == 3 &&
           normalized.type() == source.type() && normalized.size() == source.size() &&
           (sourceBlur < 2 || (sourceBlur % 2 == 1 && int64_t(sourceBlur) * sourceBlur * top < (int64_t(1) << 31)));
}

namespace {

// (s * scale) / (z * scale), 0 where z is 0: the two means divided, as the
// straightforward double matrices would give them.
__attribute__((target_clones("avx2", "default"))) void ratioOfMeans(const int32_t* s, const int32_t* z,
                                                                    double* q, int n, double scale)
{
    for (int i = 0; i < n; ++i) {
        const double sd = double(s[i]) * scale;
        const double zd = double(z[i]) * scale;
        const double quotient = sd / zd;  // computed always, so it vectorises
        q[i] = zd == 0 ? 0.0 : quotient;
    }
}

// Window sums of the source and its normalisation for rows [from, to), in a
// few long bands (each band starts by summing a whole window of rows). Both
// pictures hold integers, so the sums are exact whatever the order.
// emit(y, sums of source, sums of normalisation) gets every row's 3 x cols sums.
template <typename T, typename Emit>
void windowSums(const cv::Mat& source, const cv::Mat& normalized, int blur, int from, int to,
                Emit emit)
{
    const int rows = source.rows;
    const int cols = source.cols;
    const int width = cols * 3;
    const int radius = blur / 2;
    const std::vector<int> colOf = mirroredIndices(cols, radius);

    cv::parallel_for_(cv::Range(from, to), [&](const cv::Range& r) {
        const int extended = (cols + 2 * radius) * 3;
        std::vector<int32_t> colS(width, 0);
        std::vector<int32_t> colZ(width, 0);
        std::vector<int32_t> extS(extended);
        std::vector<int32_t> extZ(extended);
        std::vector<int32_t> sumS(width);
        std::vector<int32_t> sumZ(width);
        auto addRow = [&](int row, int32_t sign) {
            const T* s = source.ptr<T>(row);
            const T* z = normalized.ptr<T>(row);
            int32_t* cs = colS.data();
            int32_t* cz = colZ.data();
            for (int i = 0; i < width; ++i) {
                cs[i] += sign * int32_t(s[i]);
                cz[i] += sign * int32_t(z[i]);
            }
        };
        for (int j = 0; j < blur; ++j)
            addRow(mirroredIndex(r.start + j - radius, rows), 1);
        for (int y = r.start; y < r.end; ++y) {
            for (int i = 0; i < cols + 2 * radius; ++i) {
                const int at = colOf[i] * 3;
                for (int k = 0; k < 3; ++k) {
                    extS[i * 3 + k] = colS[at + k];
                    extZ[i * 3 + k] = colZ[at + k];
                }
            }
            int32_t hs[3] = {0, 0, 0};
            int32_t hz[3] = {0, 0, 0};
            for (int i = 0; i < blur; ++i)
                for (int k = 0; k < 3; ++k) {
                    hs[k] += extS[i * 3 + k];
                    hz[k] += extZ[i * 3 + k];
                }
            const int32_t* addS = extS.data() + blur * 3;
            const int32_t* addZ = extZ.data() + blur * 3;
            // The window slides after every column but the last, whose next
            // window would start past the end of the extended row.
            for (int x = 0; x < cols; ++x) {
                for (int k = 0; k < 3; ++k) {
                    sumS[x * 3 + k] = hs[k];
                    sumZ[x * 3 + k] = hz[k];
                }
                if (x + 1 == cols)
                    break;
                for (int k = 0; k < 3; ++k) {
                    hs[k] += addS[x * 3 + k] - extS[x * 3 + k];
                    hz[k] += addZ[x * 3 + k] - extZ[x * 3 + k];
                }
            }
            emit(y, sumS.data(), sumZ.data());
            if (y + 1 < r.end) {
                addRow(mirroredIndex(y - radius, rows), -1);
                addRow(mirroredIndex(y + blur - radius, rows), 1);
            }
        }
    }, std::max(1, cv::getNumThreads()) * 2.0);
}

template <typename T>
void integerRatio(const cv::Mat& source, const cv::Mat& normalized, int blur, cv::Mat& ratio)
{
    const int rows = source.rows;
    const int width = source.cols * 3;
    ratio = largeMat(rows, source.cols, CV_64FC3);

    if (blur < 2) {
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                const T* s = source.ptr<T>(y);
                const T* z = normalized.ptr<T>(y);
                double* q = ratio.ptr<double>(y);
                for (int i = 0; i < width; ++i)
                    q[i] = z[i] == 0 ? 0.0 : double(s[i]) / double(z[i]);
            }
        });
        return;
    }
    const double scale = 1. / (blur * blur);
    windowSums<T>(source, normalized, blur, 0, rows, [&](int y, const int32_t* s, const int32_t* z) {
        ratioOfMeans(s, z, ratio.ptr<double>(y), width, scale);
    });
}

// The ratio of means smoothed by the same box and the source divided by it,
// streamed: the smoothed ratio (a full-size double picture) is never held.
template <typename T>
void streamedIlluminationDivide(const cv::Mat& source, const cv::Mat& normalized, int blur,
                                double whiteLevel, cv::Mat& divided)
{
    const int width = source.cols * 3;
    const double scale = 1. / (blur * blur);
    divided = largeMat(source.rows, source.cols, source.type());
    boxFilterStreamed(
        source.rows, source.cols, 3, blur,
        [&](int from, int to, auto& sink) {
            windowSums<T>(source, normalized, blur, from, to, [&](int y, const int32_t* s, const int32_t* z) {
                thread_local std::vector<double> q;
                q.resize(width);
                ratioOfMeans(s, z, q.data(), width, scale);
                sink(y, q.data());
            });
        },
        [&](int y, int x0, int x1, const double* illumination) {
            const T* s = source.ptr<T>(y);
            T* d = divided.ptr<T>(y);
            for (int i = x0; i < x1; ++i)
                d[i] = divideElement(s[i], illumination[i - x0], whiteLevel);
        });
}

}  // namespace

void illuminationDivide(const cv::Mat& source, const cv::Mat& normalized, int blur,
                        double whiteLevel, cv::Mat& divided)
{
    CV_Assert(integerRatioApplies(source, normalized, blur) && blur >= 3);
    if (source.depth() == CV_8U)
        streamedIlluminationDivide<uint8_t>(source, normalized, blur, whiteLevel, divided);
    else
        streamedIlluminationDivide<uint16_t>(source, normalized, blur, whiteLevel, divided);
}

void illuminationRatio(const cv::Mat& source, const cv::Mat& normalized, int sourceBlur,
                       cv::Mat& ratio)
{
    CV_Assert(integerRatioApplies(source, normalized, sourceBlur));
    if (source.depth() == CV_8U)
        integerRatio<uint8_t>(source, normalized, sourceBlur, ratio);
    else
        integerRatio<uint16_t>(source, normalized, sourceBlur, ratio);
}

}  // namespace spray_detail

void estimateIllumination(const cv::Mat& source, cv::Mat& out, int sets, int memorySize,
                          int rowStep, int colStep, int sourceBlur, int ratioBlur, double scale,
                          double radiusFactor)
{
    cv::Mat z;
    sprayNormalize(source, z, sets, memorySize, rowStep, colStep, scale, radiusFactor);

    cv::Mat q;
    if (spray_detail::integerRatioApplies(source, z, sourceBlur)) {
        spray_detail::illuminationRatio(source, z, sourceBlur, q);
    } else {
        cv::Mat sd;
        cv::Mat zd;
        source.convertTo(sd, CV_64F);
        z.convertTo(zd, CV_64F);
        if (sourceBlur >= 2) {
            boxFilterExact(sd, sd, sourceBlur);
            boxFilterExact(zd, zd, sourceBlur);
        }
        spray_detail::divideOrZero(sd, zd, q);
    }
    if (ratioBlur >= 2)
        boxFilterExact(q, q, ratioBlur);
    out = q;
}
