// Test-only copy of the adjustment chain as it was before it was made faster,
// kept step by step as the reference the faster chain must match byte for byte.
// Do not change it to follow the chain.
// Hue, saturation and lightness of one colour band.
#include "adjust/tests/chain_reference/per_colour.h"
#include "adjust/tests/chain_reference/filter_graph.h"
#include "adjust/tests/chain_reference/filters.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace chain_reference {

Hsl rgbToHsl(uint8_t red, uint8_t green, uint8_t blue)
{
    const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    const float v = std::max({r, g, b});
    const float m = std::min({r, g, b});
    const float l = 0.5f * (m + v);
    if (l <= 0.0f)
        return {0.0f, 0.0f, l};
    const float c = v - m;
    if (c <= 0.0f)
        return {0.0f, c, l};
    const float s = l <= 0.5f ? c / (m + v) : c / (2.0f - v - m);
    const float r2 = (v - r) / c, g2 = (v - g) / c, b2 = (v - b) / c;
    float hue6;
    if (r == v)
        hue6 = g == m ? 5.0f + b2 : 1.0f - g2;
    else if (g == v)
        hue6 = b == m ? 1.0f + r2 : 3.0f - b2;
    else
        hue6 = r == m ? 3.0f + g2 : 5.0f - r2;
    return {hue6 / 6.0f, s, l};
}

namespace {

float hueToChannel(float p, float q, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

uint8_t toByte(float value)
{
    return uint8_t(std::clamp(value * 255.0f, 0.0f, 255.0f));
}

// The new lightness of one pixel, in place.
void changeLightness(uchar* p, float amount)
{
    const chain_reference::Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
    float l = hsl.l + hsl.l * amount / 800.0f;
    if (l > 0.9f)
        l = 0.9f;
    else if (l < 0.1f)
        l = 0.1f;
    if (hsl.s == 0.0f) {
        p[0] = p[1] = p[2] = toByte(l);
        return;
    }
    const float q = l < 0.5f ? (1.0f + hsl.s) * l : l + hsl.s - l * hsl.s;
    const float pp = 2.0f * l - q;
    p[0] = toByte(hueToChannel(pp, q, hsl.h + 1.0f / 3.0f));
    p[1] = toByte(hueToChannel(pp, q, hsl.h));
    p[2] = toByte(hueToChannel(pp, q, hsl.h - 1.0f / 3.0f));
}

// Runs `body(pixel, band)` for every pixel, rows split over threads.
template <typename Body>
void forEachPixel(QImage& image, std::vector<uint8_t>& bands, Body body)
{
    const int width = image.width();
    cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            uchar* p = image.scanLine(y);
            uint8_t* band = bands.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x, p += 4)
                body(p, band[x]);
        }
    });
}

} // namespace

void computeBands(const QImage& image, std::vector<uint8_t>& bands)
{
    const int width = image.width();
    bands.resize(size_t(width) * image.height()); // every byte is written below
    cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const uchar* p = image.constScanLine(y);
            uint8_t* band = bands.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x, p += 4)
                band[x] = bandOfHue(hueOf(p[0], p[1], p[2]));
        }
    });
}

Picture adjustColourBand(const Picture& picture, ColourOperation operation, ColorKey color,
                         float amount, std::vector<uint8_t>& bands)
{
    if (picture.isNull())
        return {};
    if (bands.size() != size_t(picture.pixelWidth()) * picture.pixelHeight())
        computeBands(picture.image(), bands);
    const uint8_t key = uint8_t(color);
    if (color == ColorKey::Other || std::find(bands.begin(), bands.end(), key) == bands.end())
        return picture; // no pixel in the band: nothing changes
    QImage buffer = copyToPictureImage(picture.image());
    if (buffer.isNull())
        return {};

    if (operation == ColourOperation::Luminance) {
        // The pixel's band is brought up to date right after it changes.
        forEachPixel(buffer, bands, [&](uchar* p, uint8_t& band) {
            if (band == key) {
                changeLightness(p, amount);
                band = bandOfHue(hueOf(p[0], p[1], p[2]));
            }
        });
        return Picture(buffer, picture.size());
    }

    {
        // The band's pixels take red, green and blue from the filtered picture.
        // The filter runs on those pixels only, which gives the same bytes as
        // filtering the whole picture.
        std::unique_ptr<Filter> filter;
        if (operation == ColourOperation::Hue) {
            filter = Filter::filterWithName(QStringLiteral("hueAdjust"));
            filter->setValue(kInputAngleKey, float(amount * 3.14 / 600.0));
        } else {
            filter = Filter::filterWithName(QStringLiteral("colorControls"));
            filter->setValue(QStringLiteral("inputBrightness"), 0.0);
            filter->setValue(QStringLiteral("inputContrast"), 1.0);
            filter->setValue(QStringLiteral("inputSaturation"), amount / 100.0f + 1.0f);
        }
        filter->setImage(kInputImageKey, FilterImage::fromPicture(picture));
        const bool done = renderRgbWhere(filter->outputImage(), bands, key, buffer);
        filter->clearImages();
        if (!done)
            return {};
    }

    // Only the band's pixels changed; their bands may have too.
    forEachPixel(buffer, bands, [&](const uchar* p, uint8_t& band) {
        if (band == key)
            band = bandOfHue(hueOf(p[0], p[1], p[2]));
    });
    return Picture(buffer, picture.size());
}

} // namespace chain_reference
