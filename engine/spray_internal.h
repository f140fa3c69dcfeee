#pragma once

// Pieces of the spray shared with the enhancement pipeline and the tests.

#include "engine/spray.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace spray_detail {

// The spray's draws in generator order: for every draw, sin θ · ρ and cos θ · ρ.
// They depend on the draw only, so a producer thread makes them in batches
// ahead of the sequential pass that assigns them to pixels. Within a batch the
// generator is jumped ahead per lane and every lane is checked to end where
// the next one starts, so the sequence is the generator's, draw for draw.
//
// Given a picture's size, the stream leaves out the draws that land outside
// it around every one of its pixels (|sin θ · ρ| of rows or more, or |cos θ ·
// ρ| of cols or more), told from θ and ρ before any sine is taken. No pixel
// would take them, so what each pixel takes is unchanged; a thin picture,
// whose spray radius is its length, rejects nearly every draw this way.
// With a strip's fan the draws are the fan's, unfiltered.
class DrawStream {
public:
    explicit DrawStream(double radius, size_t batch = size_t(1) << 16, int rows = 0, int cols = 0,
                        StripFan fan = {});
    ~DrawStream();
    DrawStream(const DrawStream&) = delete;
    DrawStream& operator=(const DrawStream&) = delete;

    void next(double& dy, double& dx)
    {
        while (index_ == size_)
            advance();
        dy = dy_[index_];
        dx = dx_[index_];
        ++index_;
    }

    // Direct access to the draws left in the current batch.
    size_t available() const { return size_ - index_; }
    const double* peekY() const { return dy_ + index_; }
    const double* peekX() const { return dx_ + index_; }
    void skip(size_t count) { index_ += count; }

    struct Shared;

private:
    void advance();

    std::unique_ptr<Shared> shared_;
    const double* dy_ = nullptr;
    const double* dx_ = nullptr;
    size_t size_ = 0;
    size_t index_ = 0;
};

// True when the processor has AVX2 and FMA.
bool haveAvx2();

// Which of eight draws land inside a rows x cols picture around (cy, cx).
unsigned acceptMask8(const double* dy, const double* dx, int cy, int cx, int rows, int cols);

// Offsets of a run of draws from their uniform numbers, in place: u1 in dy
// becomes sin θ · ρ, u2 in dx becomes cos θ · ρ. What matters downstream is
// only which integer interval each offset (plus any whole number) falls in;
// that is exactly what the C library's sin and cos give, also where a
// faster evaluation is used.
void drawOffsets(double* dy, double* dx, size_t n, double radius, bool allowAvx2 = true);

// Exactly the C library's values, draw by draw.
void drawOffsetsLibm(double* dy, double* dx, size_t n, double radius);

// True when illuminationRatio can take the source and its normalisation.
bool integerRatioApplies(const cv::Mat& source, const cv::Mat& normalized, int sourceBlur);

// The source mean over blur x blur divided by the normalisation's mean (0
// where that is 0); without blurring when blur is below 2. 3-channel double.
void illuminationRatio(const cv::Mat& source, const cv::Mat& normalized, int sourceBlur,
                       cv::Mat& ratio);

// The source smoothed and divided as enhanceImage does it with both blurs
// equal to blur (odd, at least 3): illuminationRatio smoothed by the box of
// size blur, the source divided by that (0 where it is 0), quotients of
// whiteLevel or more taken as whiteLevel - 1, in the source's type. Never
// holds the smoothed ratio whole.
void illuminationDivide(const cv::Mat& source, const cv::Mat& normalized, int blur,
                        double whiteLevel, cv::Mat& divided);

// One element of that division.
template <typename T>
inline T divideElement(T s, double illumination, double whiteLevel)
{
    double q = illumination == 0 ? 0.0 : double(s) / illumination;
    if (q >= whiteLevel)
        q = whiteLevel - 1;
    return cv::saturate_cast<T>(q);
}

// a / b element by element, 0 where b is 0 (both double, same shape).
void divideOrZero(const cv::Mat& a, const cv::Mat& b, cv::Mat& dst);

}  // namespace spray_detail
