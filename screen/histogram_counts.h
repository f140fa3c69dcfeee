#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

// The counts behind the histogram: how many pixels have each level (0 to
// 255) of red, green, blue and luminance (Rec. 709 weights), and how many
// are clipped: a shadow pixel has a channel at 0, a highlight pixel a
// channel at 255 (a pixel may be both). No widgets.
struct HistogramCounts {
    enum Channel { Red, Green, Blue, Luminance, kChannels };

    std::array<std::array<uint32_t, 256>, kChannels> bins{};
    int64_t pixels = 0;
    int64_t clippedShadows = 0;
    int64_t clippedHighlights = 0;

    // Counts an opaque 8-bit picture (any of Qt's 32-bit RGB formats); none for a null image.
    static HistogramCounts of(const QImage& image);

    // Shares of the pixels, 0 to 1 (0 for an empty count).
    double shadowShare() const { return pixels ? double(clippedShadows) / double(pixels) : 0.0; }
    double highlightShare() const { return pixels ? double(clippedHighlights) / double(pixels) : 0.0; }
    // The highest bin of a channel (for scaling the drawing).
    uint32_t peak(Channel channel) const;

    // The luminance level of a pixel, as the counts weigh it.
    static int luminanceOf(int red, int green, int blue) { return (54 * red + 183 * green + 19 * blue + 128) >> 8; }
};

// A layer over `image`'s `area` (in its pixels) that marks clipped pixels:
// blue where a channel is at 0, red where a channel is at 255 (highlights
// win), transparent elsewhere. Premultiplied ARGB, the area's size.
QImage clippingOverlay(const QImage& image, QRect area);
