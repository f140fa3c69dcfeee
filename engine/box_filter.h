#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// A threaded normalised box filter (mirrored border) that gives bit for bit
// what cv::boxFilter gives for double matrices: the same running sums in the
// same order, only rows and columns are spread over threads. Other depths,
// channel counts and even kernels go to cv::boxFilter itself.
void boxFilterExact(const cv::Mat& src, cv::Mat& dst, int ksize);

// The horizontal pass alone: every row of src replaced by its window sums in
// sums (which may be src itself).
void boxFilterRows(const cv::Mat& src, cv::Mat& sums, int ksize);

// The vertical pass over row sums made by boxFilterRows; for every
// finished output row, emit(y, xBegin, xEnd, values) receives the scaled means
// of elements [xBegin, xEnd) of that row (element = row offset in doubles).
template <typename Emit>
void boxFilterColumns(const cv::Mat& rowSums, int ksize, Emit emit);

// The whole filter streamed through bands of rows, never holding the picture
// or its row sums whole; bit for bit cv::boxFilter (odd ksize, 1 or 3
// channels). produceRows(from, to, sink) makes rows [from, to) of the picture
// and hands each to sink(y, const double* row), from any thread; rows are
// asked for in order. emit is as for boxFilterColumns.
template <typename ProduceRows, typename Emit>
void boxFilterStreamed(int rows, int cols, int cn, int ksize, ProduceRows produceRows, Emit emit);

bool boxFilterExactSupports(const cv::Mat& src, int ksize);

// Index p mirrored into [0, n) as cv::BORDER_REFLECT_101 does. Reflecting
// about both ends repeats with a period of 2(n - 1); OpenCV's
// borderInterpolate reflects one time after another, which costs p / n steps
// and minutes for a wide window over a thin picture.
inline int mirroredIndex(int p, int n)
{
    if (unsigned(p) < unsigned(n))
        return p;
    if (n < 2)
        return 0;
    const int64_t period = 2 * int64_t(n - 1);
    const int64_t q = (int64_t(p) % period + period) % period;
    return int(q < n ? q : period - q);
}

// Indices i - radius for i in [0, n + 2 radius), mirrored into [0, n).
std::vector<int> mirroredIndices(int n, int radius);

// The horizontal pass on one row of cols x cn doubles (odd ksize); colOf from
// mirroredIndices(cols, ksize / 2); ext is scratch space.
void boxFilterRow(const double* src, double* dst, int cols, int cn, int ksize,
                  const std::vector<int>& colOf, std::vector<double>& ext);

#include "engine/box_filter_impl.h"
