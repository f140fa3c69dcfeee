#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

// Random memory-spray estimate of the local illumination.

// Capacity of each channel's spray memory.
constexpr int kSprayMemoryCapacity = 10007;

// Divides every pixel, channel by channel, by the brightest sample that a
// running random spray shows near it. out receives a matrix of the source's
// type and size: the quotient (at most 1) times scale, with 1 taken off the
// first channel. The generator starts from the same state on every call, so
// the result depends on the picture and the parameters only.
void sprayNormalize(const cv::Mat& source, cv::Mat& out, int sets, int memorySize, int rowStep,
                    int colStep, double scale, double radiusFactor);

// The blurred source divided by the blurred spray normalisation, blurred again:
// a 3-channel double matrix of the source's size. Division by zero gives 0.
void estimateIllumination(const cv::Mat& source, cv::Mat& out, int sets, int memorySize,
                          int rowStep, int colStep, int sourceBlur, int ratioBlur, double scale,
                          double radiusFactor);

namespace spray_detail {

// Spray radius: the picture's diagonal times the factor, rounded.
int sprayRadius(int rows, int cols, double radiusFactor);

// Advances a cv::RNG state by the given number of 32-bit steps, or returns
// false when the state is not one the jump can handle.
bool advanceRngState(uint64_t state, uint64_t steps, uint64_t& advanced);

// Around a strip many times longer than it is wide, nearly every draw of the
// spray (an angle and a distance up to the radius, both uniform) lands off
// the picture: a 2 x 200000 strip keeps about one draw in ten thousand. Such
// a strip draws from a fan instead: up to the strip's width in every
// direction, beyond it only within the angles that can still land inside, at
// a distance whose density follows those angles' share. That is uniform over
// a set of (distance, angle) pairs holding every pair that lands inside, so
// the draws a pixel keeps have the same distribution as before, at a cost
// proportional to the number of pixels whatever the picture's shape.
struct StripFan {
    double width = 0;           // the strip's width and a pixel's margin; 0: no fan
    bool alongColumns = false;  // the strip runs down the picture
    explicit operator bool() const { return width > 0; }
};

// The fan for a rows x cols picture and its spray radius: none unless the
// radius is at least 16 widths, which leaves every ordinary photo and
// panorama to the plain spray.
StripFan stripFan(int rows, int cols, double radius);

// Offsets of a run of fan draws from their uniform numbers, in place (u1 in
// dy picks the angle, u2 in dx the distance), as drawOffsets does for the
// plain spray.
void stripOffsets(double* dy, double* dx, size_t n, double radius, const StripFan& fan);

}  // namespace spray_detail
