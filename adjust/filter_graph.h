#pragma once

// Inside the filter layer: the graph's nodes, the fused point operations and
// the building blocks of the passes that evaluate them. Not for use outside
// adjust/filter*.cpp and adjust/per_colour.cpp.

#include "adjust/filters.h"

#include <QImage>
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tonelift {

constexpr int kCurveSteps = 65536;

// One per-pixel operation on unpremultiplied linear RGB. Each filter brings
// its own row function; the parameters mean what that function says.
struct PointOp {
    using Row = void (*)(float* row, int width, int y, const PointOp& op);
    Row apply = nullptr;
    std::array<float, 9> p{};
    // A curve tabled over encoded levels 0..1 (kCurveSteps + 2 entries), for
    // operations whose exact form is too slow per pixel.
    std::shared_ptr<const std::vector<float>> table{};
    // The result depends on where the pixel is, not only on its colour.
    bool positional = false;
    // For an operation that changes red, green and blue each alone by one
    // curve: that curve, computed as `apply` computes it for each channel.
    float (*channel)(float value, const PointOp& op) = nullptr;
    // Inside [0, 1], from which encoded level (a value v's is
    // int(v x kCurveSteps + 0.5)) on the curve's result depends on the level
    // alone; kCurveSteps + 1 for never.
    int levelDecidesFrom = kCurveSteps + 1;
    // A run of such curves in one table (curveOps()): the operations it stands for.
    std::shared_ptr<const std::vector<PointOp>> parts{};
};


// f applied to the linear value of each encoded level i / kCurveSteps.
std::shared_ptr<const std::vector<float>> tableOverEncodedLevels(double (*f)(double linear, double parameter),
                                                                  double parameter);

struct FilterNode {
    // Source: a picture's pixels. Point: fused point operations on in0.
    // Pass: a whole-picture pass, `pass`, over the node's inputs.
    enum class Kind { Source, Point, Pass };
    Kind kind = Kind::Source;

    QSizeF extent;      // points
    QSize pixels;       // evaluation grid
    double scale = 1.0; // pixels per point

    QImage source;                                   // Source: RGBA8888 premultiplied
    std::shared_ptr<const FilterNode> in0, in1, in2; // inputs (front/back/mask by pass)
    std::vector<PointOp> ops;                        // Point
    cv::Mat (*pass)(const FilterNode& node) = nullptr; // Pass: evaluates the node
    // Pass, optional: renders the node to 8-bit pixels in one go, the bytes
    // encoding `pass`'s result would give, without the float picture in between.
    QImage (*render)(const FilterNode& node) = nullptr;
    std::array<float, 4> k{};                        // the pass's parameters
    // Which pass this is, for the renderer that works in bands of rows.
    enum class PassKind { Other, HighlightShadow, Sharpen, Blur, NoiseReduction };
    PassKind passKind = PassKind::Other;
};

using NodePtr = std::shared_ptr<const FilterNode>;

// Whether the processor runs AVX-512 (its foundation); some hot loops have
// versions for it beside the AVX2 and plain ones, giving the same bytes.
// Those with products and sums are built with fp-contract off: AVX-512 has
// fused multiply-adds, which would round differently.
bool processorHasAvx512();
// Whether the processor has AVX2, for the loops built for it.
bool processorHasAvx2();

// An uninitialised 8-bit premultiplied picture buffer. Large ones come from
// reused huge-page buffers: fresh pages cost more than a pass over them.
QImage newPictureImage(QSize size);
// A copy of the image in such a buffer.
QImage copyToPictureImage(const QImage& image);
// A float picture buffer from the same pool.
cv::Mat newMat(cv::Size size, int type);

// Runs point operations on `count` packed premultiplied RGBA8888 pixels of row
// `y`, in place: the bytes a full render of a point node on a picture gives for
// them. `values` holds 4 x count floats of scratch.
void applyOpsToPixels(const std::vector<PointOp>& ops, uint8_t* packed, float* values, int count, int y);

// Remembered results of a function of 24-bit colours, for one call at a time:
// a direct-mapped table whose entries hold the colour, its result and a mark
// that the entry is in use. One a thread (thread_local), since the entries are
// written without locks.
class ColourMemo {
public:
    // A number no call has had before.
    static uint64_t newCall();
    // Forgets what an earlier call remembered.
    void startCall(uint64_t call)
    {
        if (call_ == call)
            return;
        call_ = call;
        entries_.assign(kEntries, 0);
    }
    uint64_t& entryFor(uint32_t colour) { return entries_[(colour * 2654435761u) >> (32 - kBits)]; }
    static uint32_t colourOf(uint64_t entry) { return entry & kUsed ? uint32_t(entry >> 24) & 0xFFFFFF : kNoColour; }
    static uint32_t resultOf(uint64_t entry) { return uint32_t(entry) & 0xFFFFFF; }
    static uint64_t entryOf(uint32_t colour, uint32_t result) { return kUsed | uint64_t(colour) << 24 | result; }

    // One row of RGBA8888 pixels: every opaque colour already remembered gets
    // its result in `out` at once; the other pixels are gathered into
    // `pending` (4 bytes each) with their columns. Gives how many were gathered.
    int takeKnownColours(const uchar* in, uchar* out, int width, uint8_t* pending, int* columns);
    // Puts the gathered pixels' results (`done`, in the order they were
    // gathered) into `out` and remembers them for their opaque colours.
    void putNewColours(const uchar* in, uchar* out, const uint8_t* done, const int* columns, int count);

private:
    static constexpr int kBits = 18;
    static constexpr size_t kEntries = size_t(1) << kBits;
    static constexpr uint64_t kUsed = uint64_t(1) << 63;
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;
    uint64_t call_ = 0;
    std::vector<uint64_t> entries_;
};

// Point operations on one row of linear premultiplied float RGBA, in place:
// what a point node's pass does to the row.
void applyPointOps(float* row, int width, int y, const std::vector<PointOp>& ops);

// Rows [first, last) of point operations on an 8-bit picture, as float pixels:
// row y goes to `out` + (y - first) x `step` floats. Opaque colours are
// remembered per thread for the call `call` (ColourMemo::newCall()).
void rememberedFloatRows(const QImage& in8, const std::vector<PointOp>& ops, uint64_t call, int first, int last,
                         float* out, size_t step);

// The luminance of rows [first, last) of an 8-bit picture through point
// operations that each change every channel alone by a curve (`ops` null for
// none): luminance() of the pixels rememberedFloatRows() or decodePixels()
// give. Row y goes to `out` + (y - first) x `step` floats. False, having done
// nothing, for other operations.
bool curvedLumaRows(const QImage& in8, const std::vector<PointOp>* ops, int first, int last, float* out,
                    size_t step);

// A row of premultiplied RGBA8888 pixels to linear premultiplied float RGBA and back.
void decodePixels(const uint8_t* in, float* out, int count);
void encodePixels(const float* in, uint8_t* out, int count);
// A float picture (CV_32FC4) encoded to 8-bit sRGB premultiplied RGBA.
QImage encodeFloatPicture(const cv::Mat& in);

// Evaluates a node to linear premultiplied float RGBA (CV_32FC4, pixels of the node's grid).
cv::Mat evaluateNode(const FilterNode& node);
// Evaluates and encodes to 8-bit sRGB premultiplied RGBA. A source node comes back untouched.
QImage renderNode(const FilterNode& node);
// renderNode() for a run of passes that look only a few rows around each pixel
// (sharpening, small blurs, noise reduction, the tone map's gains) and point
// operations: the rows go through all of them as one stream, each row kept
// only while a later step reads it, with the same bytes. Null when the node is
// not such a run.
QImage renderAsStream(const FilterNode& node);

// ---- sRGB transfer -------------------------------------------------------------

double srgbDecodeExact(double encoded);
double srgbEncodeExact(double linear);

// The nearest 8-bit level of a linear value: exactly what the formula rounds
// to. NaN and negatives give 0, 1 and above 255.
uint8_t linearToByte(float linear);

// 8-bit levels to linear light and back without a wide table: a table over
// 1/16384 steps gives each step's first level, and one comparison with the
// next level's lower boundary settles the rest. Steps are five times narrower
// than the narrowest gap between two boundaries (3e-4 at black, wider above),
// so a step holds at most one; the table (16 kB) stays in the first-level
// cache. A value's level is levelAt[int(value x kFine)], one more from
// rise[that level] on.
struct SrgbTables {
    SrgbTables();
    float decode[256]; // byte -> linear
    static constexpr int kFine = 16384;
    // The level of linear i / kFine; padded, since the vector loops read four
    // bytes from each step's place.
    uint8_t levelAt[kFine + 4] = {};
    float rise[256]; // the least float that rounds to level i + 1; above 1 for 255
};
const SrgbTables& srgbTables();

// Float transfer functions for point operations that work on encoded values:
// fine tables inside [0, 1] (nearest entry; 1/65536 steps are far below what
// an 8-bit result can show), the exact curve outside.
struct TransferTables {
    static constexpr int kSteps = kCurveSteps;
    std::vector<float> encode;
    std::vector<float> decode;
    TransferTables();
};
const TransferTables& transfer();

// Callers keep v inside [0, 1].
inline float lookUp(const float* table, float v)
{
    return table[int(v * TransferTables::kSteps + 0.5f)];
}

inline float encodeValue(const TransferTables& t, float v)
{
    if (v >= 0.0f && v <= 1.0f)
        return lookUp(t.encode.data(), v);
    return v < 0.0f ? v * 12.92f : float(srgbEncodeExact(v));
}

inline float decodeValue(const TransferTables& t, float v)
{
    if (v >= 0.0f && v <= 1.0f)
        return lookUp(t.decode.data(), v);
    return v < 0.0f ? v / 12.92f : float(srgbDecodeExact(v));
}

inline float luminance(const float* px)
{
    return 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
}

// ---- building blocks of the passes --------------------------------------------------

// Gaussian with sigma in pixels; sigma is bounded by the picture's size.
void gaussian(const cv::Mat& in, cv::Mat& out, double sigma, int border);
// The sigma gaussian() hands to cv::GaussianBlur on a picture of `size`, or 0
// when it blurs a reduced copy instead (or copies, for no sigma).
double directGaussianSigma(double sigma, cv::Size size);
// How many rows above and below cv::GaussianBlur reads for a float picture.
int gaussianReach(double sigma);
// cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, border)'s bytes into
// `out` (not `in`), a share of the rows on each core where RowGaussian takes it.
void blurWhole(const cv::Mat& in, cv::Mat& out, double sigma, int border);
// One row of the noise reduction: see denoiseLuma(). `rows` holds the 2 x reach
// + 1 rows around it, each readable reach pixels either side of [0, width).
void denoiseRow(const float* const* rows, int reach, int width, float inverse, float* out);
// The highlight and shadow gains over the smoothed luminance: entry
// int(y x kToneSteps + 0.5) for y inside [0, 1].
constexpr int kToneSteps = 4096;
std::vector<float> highlightShadowGains(float highlight, float shadow);
// One row of the tone map: `smooth` is the row's smoothed luminance.
void applyToneGains(float* px, const float* smooth, int width, const std::vector<float>& gains);
bool isOpaque(const cv::Mat& img);
// The luminance plane (CV_32F) of a float picture.
cv::Mat lumaOf(const cv::Mat& img);
// Adds the change of luminance (new - old) to R, G and B: a luminance-only change.
void addLumaDelta(cv::Mat& img, const cv::Mat& oldY, const cv::Mat& newY);
// Y + amount x (Y - Gaussian(Y)).
cv::Mat sharpenLuma(const cv::Mat& y, float amount, double sigma);
// Edge-preserving smoothing of the luminance within a noise level.
cv::Mat denoiseLuma(const cv::Mat& y, float level);
// The highlight and shadow tone map on a picture, by its smoothed luminance.
cv::Mat highlightShadow(cv::Mat img, float highlight, float shadow, double sigma);
// The image's pixels on another grid, origin at (0, 0); what it does not cover is transparent.
cv::Mat onGrid(const cv::Mat& img, cv::Size grid);

} // namespace tonelift
