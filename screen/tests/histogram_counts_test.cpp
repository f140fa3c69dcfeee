#include "screen/histogram_counts.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 2 fixture: black, white, pure red, mid grey / a dark blue, a pixel at
// (10, 200, 30), mid grey, and one with a single channel at 255.
QImage fixture(QImage::Format format)
{
    QImage image(4, 2, QImage::Format_RGB32);
    const QRgb pixels[] = {qRgb(0, 0, 0),   qRgb(255, 255, 255), qRgb(255, 0, 0),   qRgb(128, 128, 128),
                           qRgb(0, 0, 90),  qRgb(10, 200, 30),   qRgb(128, 128, 128), qRgb(40, 255, 40)};
    for (int i = 0; i < 8; ++i)
        image.setPixel(i % 4, i / 4, pixels[i]);
    return image.convertToFormat(format);
}

TEST(HistogramCountsTest, CountsEachChannelAndTheClippedPixelsInEveryPixelFormat)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                  QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        const HistogramCounts counts = HistogramCounts::of(fixture(format));
        EXPECT_EQ(counts.pixels, 8);
        using C = HistogramCounts;
        EXPECT_EQ(counts.bins[C::Red][0], 2u);     // black, dark blue
        EXPECT_EQ(counts.bins[C::Red][255], 2u);   // white, red
        EXPECT_EQ(counts.bins[C::Red][128], 2u);
        EXPECT_EQ(counts.bins[C::Green][255], 2u); // white, the green-clipped one
        EXPECT_EQ(counts.bins[C::Green][200], 1u);
        EXPECT_EQ(counts.bins[C::Blue][90], 1u);
        EXPECT_EQ(counts.bins[C::Luminance][0], 1u);
        EXPECT_EQ(counts.bins[C::Luminance][255], 1u);
        EXPECT_EQ(counts.bins[C::Luminance][128], 2u);
        EXPECT_EQ(counts.bins[C::Luminance][HistogramCounts::luminanceOf(255, 0, 0)], 1u);
        for (int channel = 0; channel < C::kChannels; ++channel) {
            uint32_t sum = 0;
            for (uint32_t bin : counts.bins[channel])
                sum += bin;
            EXPECT_EQ(sum, 8u) << channel;
        }
        // A channel at 0: black, red, dark blue. A channel at 255: white, red, the green one.
        EXPECT_EQ(counts.clippedShadows, 3);
        EXPECT_EQ(counts.clippedHighlights, 3);
        EXPECT_DOUBLE_EQ(counts.shadowShare(), 3.0 / 8);
        EXPECT_EQ(counts.peak(C::Red), 2u);
    }
    const HistogramCounts none = HistogramCounts::of(QImage());
    EXPECT_EQ(none.pixels, 0);
    EXPECT_EQ(none.highlightShare(), 0.0);
}

TEST(HistogramCountsTest, TheOverlayMarksShadowsBlueAndHighlightsRedInTheArea)
{
    const QImage image = fixture(QImage::Format_RGBA8888_Premultiplied);
    const QImage overlay = clippingOverlay(image, QRect(1, 0, 3, 2));
    ASSERT_EQ(overlay.size(), QSize(3, 2));
    EXPECT_EQ(qRed(overlay.pixel(0, 0)), 255);          // white: a highlight
    EXPECT_EQ(qRed(overlay.pixel(1, 0)), 255);          // red has both; the highlight wins
    EXPECT_EQ(qAlpha(overlay.pixel(2, 0)), 0);          // grey: nothing
    EXPECT_EQ(qAlpha(overlay.pixel(0, 1)), 0);          // (10, 200, 30): nothing
    EXPECT_EQ(qRed(overlay.pixel(2, 1)), 255);          // green at 255
    const QImage left = clippingOverlay(image, QRect(0, 0, 1, 2));
    EXPECT_EQ(qBlue(left.pixel(0, 0)), 255);            // black: a shadow
    EXPECT_LT(qRed(left.pixel(0, 0)), 100);
    EXPECT_TRUE(clippingOverlay(image, QRect(10, 10, 4, 4)).isNull());
}

} // namespace
