/*
 * Counts the red, green, blue and luminance levels of an 8-bit picture and its clipped pixels, and
 * draws a layer marking clipped pixels. Both paths first bring the image into a 32-bit format with
 * four bytes per pixel, then ask byteOrderOf where red, green and blue sit within each pixel.
 */
#include "screen/histogram_counts.h"

#include <algorithm>

namespace {

// Qt's 32-bit formats in the order their bytes hold red, green and blue.
struct ByteOrder {
    // Byte offsets of each channel inside one 4-byte pixel.
    int red, green, blue;
};

ByteOrder byteOrderOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        return {0, 1, 2};
    // For the ARGB32 and RGB32 formats, red is byte 2 on little-endian machines and byte 1 on
    // big-endian ones, where alpha comes first.
    default:
        // ARGB32 and RGB32 are 0xAARRGGBB words: blue first in memory on little-endian machines.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ByteOrder{2, 1, 0} : ByteOrder{1, 2, 3};
    }
}

QImage inCountableFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return image;
    default:
        // Every other format is converted to RGBA8888, so the loops can always step four bytes per
        // pixel.
        return image.convertToFormat(QImage::Format_RGBA8888);
    }
}

} // namespace

HistogramCounts HistogramCounts::of(const QImage& source)
{
    HistogramCounts counts;
    if (source.isNull())
        return counts;
    const QImage image = inCountableFormat(source);
    const ByteOrder order = byteOrderOf(image.format());
    auto& red = counts.bins[Red];
    auto& green = counts.bins[Green];
    auto& blue = counts.bins[Blue];
    auto& luminance = counts.bins[Luminance];
    for (int y = 0; y < image.height(); ++y) {
        const uchar* p = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const int r = p[order.red];
            const int g = p[order.green];
            const int b = p[order.blue];
            ++red[r];
            ++green[g];
            ++blue[b];
            // For white (255, 255, 255): (256 × 255 + 128) >> 8 = 255, since the weights sum to
            // 256.
            ++luminance[luminanceOf(r, g, b)];
            // One pixel can count in both totals, for example (0, 0, 255).
            counts.clippedShadows += (std::min({r, g, b}) == 0);
            counts.clippedHighlights += (std::max({r, g, b}) == 255);
        }
    }
    counts.pixels = int64_t(image.width()) * image.height();
    return counts;
}

uint32_t HistogramCounts::peak(Channel channel) const
{
    // A channel with all bins at zero gives 0.
    return *std::max_element(bins[channel].begin(), bins[channel].end());
}

QImage clippingOverlay(const QImage& source, QRect area)
{
    // The area is clipped to the image; if nothing is left, the result is a null image.
    area = area.intersected(source.rect());
    if (area.isEmpty())
        return QImage();
    const QImage image = inCountableFormat(source);
    const ByteOrder order = byteOrderOf(image.format());
    QImage overlay(area.size(), QImage::Format_ARGB32_Premultiplied);
    constexpr QRgb kHighlight = 0xffff2020;
    constexpr QRgb kShadow = 0xff2060ff;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* p = image.constScanLine(area.y() + y) + 4 * area.x();
        auto* out = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (int x = 0; x < area.width(); ++x, p += 4) {
            const int r = p[order.red];
            const int g = p[order.green];
            const int b = p[order.blue];
            // Highlights are tested first, so (255, 0, 0) is marked red, not blue.
            out[x] = std::max({r, g, b}) == 255 ? kHighlight : std::min({r, g, b}) == 0 ? kShadow : 0u;
        }
    }
    return overlay;
}
