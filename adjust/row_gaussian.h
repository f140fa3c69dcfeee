#pragma once

// cv::GaussianBlur's float blur, worked out here a band of rows at a time,
// without building OpenCV's filter for every call nor copying its input with
// borders; and the two resamplings of the tone map's wide blur of the
// luminance, on every core. Each gives OpenCV's bytes. Not for use outside
// adjust/filter*.cpp.

#include <opencv2/core.hpp>

#include <vector>

namespace tonelift {

// The bytes cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, border) gives
// for a CV_32F or CV_32FC4 picture `in`: each row through the horizontal
// kernel, then the rows through the vertical one, each product added to its
// sum in one rounding (as OpenCV's vector loops do on processors with fused
// multiply-adds) in OpenCV's order.
class RowGaussian {
public:
    RowGaussian() = default;
    RowGaussian(double sigma, int channels);

    // Whether blur() works the blur out itself on this processor with this
    // sigma (and a picture two or more pixels wide); when not, it calls
    // cv::GaussianBlur.
    bool usable() const { return usable_; }
    // Rows above and below an output row that the blur reads.
    int reach() const { return reach_; }

    // Rows [first, last) of the blurred `in` into `out` (last - first rows of
    // in's size and type). `in`'s rows are the whole picture: beyond them, and
    // beyond each row's ends, lies the border (cv::BORDER_REPLICATE or
    // cv::BORDER_CONSTANT). `vector` false runs the plain loops, for tests.
    void blur(const cv::Mat& in, int first, int last, cv::Mat& out, int border, bool vector = true) const;

    // The same blur for a picture that comes a row at a time, from the top
    // down. Where the blur is usable() it keeps the rows through the
    // horizontal kernel that output rows still to come read, and no more;
    // elsewhere it keeps those rows themselves and hands them to OpenCV.
    class Stream {
    public:
        // For a picture `width` pixels wide and `height` rows high whose rows
        // come from row `first` on (0 when an output row near the top is
        // taken), and take() of up to `most` rows at once. Up to `ahead` rows
        // may go in beyond the last that the next take() reads.
        void start(const RowGaussian& blur, int width, int height, int border, int first, int most, int ahead,
                   bool vector = true);
        // The next row of the picture.
        void push(const float* row);
        // The next row to go in.
        int next() const { return next_; }
        // Output rows [y, y + n) into out[0], ..., out[n - 1]; the rows they
        // read must have gone in.
        void take(int y, int n, float* const* out);

    private:
        void takeFromOpenCv(int y, int n, float* const* out);

        const RowGaussian* blur_ = nullptr;
        int width_ = 0, height_ = 0, count_ = 0, ringRows_ = 0, first_ = 0, next_ = 0, border_ = 0;
        bool replicate_ = true, vector_ = true, own_ = true;
        std::vector<float> padded_, ring_, zeros_;
        float* slot(int row) { return ring_.data() + size_t(row % ringRows_) * count_; }
        // Where OpenCV blurs: the rows kept, side by side, from row rowsFirst_ on.
        std::vector<float> rows_;
        int rowsFirst_ = 0, rowsKept_ = 0;
    };

private:
    double sigma_ = 0.0;
    std::vector<float> kernel_; // ksize entries, the outermost first
    int reach_ = 0;
    int channels_ = 1;
    bool usable_ = false;
};

// cv::resize(in, small, small.size(), 0, 0, cv::INTER_AREA) for a CV_32F `in`
// no smaller than `small` (made beforehand), with the rows shared out over the
// threads where the reduction is by a fraction in either direction.
void reduceByArea(const cv::Mat& in, cv::Mat& small);

// cv::resize(small, out, out.size(), 0, 0, cv::INTER_LINEAR) for a CV_32F
// `small` no larger than `out` (made beforehand), the same operations in the
// same order, with the rows shared out over the threads.
void enlargeLinearly(const cv::Mat& small, cv::Mat& out);

} // namespace tonelift
