#pragma once

#include "paint/paint_step.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// An 8-bit premultiplied RGBA drawing surface that stamps point sprites the
// way the paint views need them: a square of side pointSize centred on each
// vertex covers the pixels whose centres fall inside it; the stamp is sampled
// bilinearly across the square (texture coordinates 0 to 1, the stamp's top
// row at the square's top); the fragment is coverage x current colour; the
// blend is dst = src x S + dst x (1 - src alpha), S = 1 painting, 0 erasing.
//
// Vertices are in drawing coordinates: origin at the bottom-left corner, y up.
// Pixels are stored top row first, so readBack() is a plain copy.
class PaintCanvas {
public:
    enum class Blend { Paint, Erase };

    void resize(int width, int height);  // contents become transparent black
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(PaintColor color);

    void setColor(PaintColor color);  // components held to 0..1
    PaintColor color() const { return color_; }
    void setPointSize(float size) { pointSize_ = size; }
    float pointSize() const { return pointSize_; }
    void setBlend(Blend blend) { blend_ = blend; }
    Blend blend() const { return blend_; }

    // The stamp's coverage is its alpha (the stamps are white, so all four
    // texel components carry it). A null image removes the stamp; without a
    // stamp nothing is drawn.
    void setStamp(const QImage& stamp);
    void removeStamp();
    bool hasStamp() const { return stamp_ != nullptr; }

    // Stamps count vertices given as x, y pairs.
    void drawPoints(const float* xy, size_t count);

    // Between these two, drawPoints() only collects its points with the state
    // they are drawn in; endBatch() stamps them all, a large batch in two row
    // bands at once. Every pixel sees its stamps in the same order either way.
    void beginBatch();
    void endBatch();
    bool isBatching() const { return batching_; }

    // The pixels, top row first (Format_RGBA8888_Premultiplied); null when empty.
    QImage readBack() const;
    // The pixels of `area` (top row first coordinates, inside the surface).
    QImage readBack(const QRect& area) const;
    // The pixels that may have changed since the last call (the whole surface
    // after a resize or a clear), top row first; the next call starts afresh.
    QRect takeChangedArea();
    const uint8_t* pixel(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }

private:
    // Coverage texels with an empty ring around them, so that bilinear
    // neighbours never need a bounds check; per padded row the first and last
    // covered column (first > last when the row is empty).
    struct Stamp {
        int width = 0;
        int height = 0;
        std::vector<float> texels;
        std::vector<int> firstCovered;
        std::vector<int> lastCovered;
    };
    // What one stretch of points is drawn with.
    struct DrawState {
        std::shared_ptr<const Stamp> stamp;
        float source[4] = {0, 0, 0, 0};  // coverage x colour, in 0..255
        float alpha = 0.0f;
        float pointSize = 1.0f;
    };
    struct Run {
        DrawState state;
        size_t first = 0;  // into batchPoints_, in points
        size_t count = 0;
    };
    // Per-point working rows; one set for each band drawn at the same time.
    struct Scratch {
        std::vector<int> columnIndex;
        std::vector<float> columnWeight;
        std::vector<float> blendedRow;
        std::vector<float> sourceTerms;
        std::vector<float> keepTerms;
    };

    DrawState drawState() const;
    void drawRuns(const std::vector<Run>& runs, const float* xy, int rowBegin, int rowEnd, Scratch& scratch);
    void drawPoint(const DrawState& state, float x, float y, int rowBegin, int rowEnd, Scratch& scratch);

    void markChanged(const float* xy, size_t count);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    QRect changed_;
    PaintColor color_{1.0f, 1.0f, 1.0f, 1.0f};
    float pointSize_ = 1.0f;
    Blend blend_ = Blend::Paint;
    std::shared_ptr<const Stamp> stamp_;
    bool batching_ = false;
    std::vector<Run> runs_;
    std::vector<float> batchPoints_;
    Scratch scratch_[2];
};
