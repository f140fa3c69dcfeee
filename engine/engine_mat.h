#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

// The work of the two entry points on pictures already in memory: what the
// entry points run between reading their input file and writing their output.
// For callers that hold the picture anyway (the full-size run), so it does not
// go through scratch files. Both throw what OpenCV throws; the entry points
// catch it.

// 8-bit BGR in, 8-bit BGR out: hdrEqualizeFile's equalisation.
cv::Mat hdrEqualize(const cv::Mat& bgr, int32_t clipLimit, int32_t colorFlag);

// Any depth in, 8 bits out: contrastEnhanceFile's pipeline. Takes the picture
// by value so that its memory is released as soon as it is used.
cv::Mat contrastEnhance(cv::Mat image, int32_t strength);
