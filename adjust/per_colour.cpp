// Hue, saturation and lightness of one colour band.
#include "adjust/per_colour.h"
#include "adjust/filter_graph.h"
#include "adjust/filters.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tonelift {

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

} // namespace tonelift

namespace {

using tonelift::rgbToHsl;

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
    const tonelift::Hsl hsl = rgbToHsl(p[0], p[1], p[2]);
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

namespace tonelift {

namespace {

// The filter of a hue or saturation change.
std::unique_ptr<Filter> bandFilter(ColourOperation operation, float amount)
{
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
    return filter;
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
        std::unique_ptr<Filter> filter = bandFilter(operation, amount);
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

Picture adjustColourBands(const Picture& picture, const std::vector<ColourBandChange>& changes)
{
    if (picture.isNull())
        return {};

    // Each change as it acts on one pixel: the lightness formula, or the point
    // operations its filter gives on a picture. A change that leaves every
    // pixel alone is left out.
    struct PixelChange {
        ColourOperation operation;
        uint8_t key;
        float amount;
        FilterImage filtered; // keeps `ops` alive
        const std::vector<PointOp>* ops;
    };
    std::vector<PixelChange> pixelChanges;
    for (const ColourBandChange& change : changes) {
        if (change.color == ColorKey::Other)
            continue;
        PixelChange pixelChange{change.operation, uint8_t(change.color), change.amount, {}, nullptr};
        if (change.operation != ColourOperation::Luminance) {
            std::unique_ptr<Filter> filter = bandFilter(change.operation, change.amount);
            filter->setImage(kInputImageKey, FilterImage::fromPicture(picture));
            pixelChange.filtered = filter->outputImage();
            filter->clearImages();
            if (pixelChange.filtered.isNull())
                return {};
            const FilterNode& node = *pixelChange.filtered.node();
            if (node.kind == FilterNode::Kind::Source)
                continue; // a neutral amount
            const bool pointsOnPicture =
                node.kind == FilterNode::Kind::Point && node.in0->kind == FilterNode::Kind::Source &&
                std::none_of(node.ops.begin(), node.ops.end(), [](const PointOp& op) { return op.positional; });
            if (!pointsOnPicture) {
                // Not a per-pixel change: one change after another over the whole picture.
                std::vector<uint8_t> bands;
                Picture result = picture;
                for (const ColourBandChange& c : changes) {
                    result = adjustColourBand(result, c.operation, c.color, c.amount, bands);
                    if (result.isNull())
                        break;
                }
                return result;
            }
            pixelChange.ops = &node.ops;
        }
        pixelChanges.push_back(std::move(pixelChange));
    }

    // Packed pixels through every change in turn, each change on the pixels of
    // its band at that moment; the bands follow the changes.
    struct Scratch {
        std::vector<uint8_t> bands, packed;
        std::vector<float> values;
        std::vector<int> members;
        explicit Scratch(int width) : bands(width), packed(size_t(width) * 4), values(size_t(width) * 4), members(width) {}
    };
    const auto changePixels = [&pixelChanges](uchar* pixels, int count, int y, Scratch& scratch) {
        for (int i = 0; i < count; ++i) {
            const uchar* p = pixels + 4 * i;
            scratch.bands[i] = bandOfHue(hueOf(p[0], p[1], p[2]));
        }
        for (const PixelChange& change : pixelChanges) {
            if (change.operation == ColourOperation::Luminance) {
                for (int i = 0; i < count; ++i)
                    if (scratch.bands[i] == change.key) {
                        uchar* p = pixels + 4 * i;
                        changeLightness(p, change.amount);
                        scratch.bands[i] = bandOfHue(hueOf(p[0], p[1], p[2]));
                    }
                continue;
            }
            int members = 0;
            for (int i = 0; i < count; ++i)
                if (scratch.bands[i] == change.key) {
                    std::memcpy(scratch.packed.data() + 4 * members, pixels + 4 * i, 4);
                    scratch.members[members++] = i;
                }
            if (members == 0)
                continue;
            applyOpsToPixels(*change.ops, scratch.packed.data(), scratch.values.data(), members, y);
            for (int j = 0; j < members; ++j) {
                uchar* p = pixels + 4 * scratch.members[j];
                std::memcpy(p, scratch.packed.data() + 4 * j, 3);
                scratch.bands[scratch.members[j]] = bandOfHue(hueOf(p[0], p[1], p[2]));
            }
        }
    };

    const QImage& source = picture.image();
    QImage out = newPictureImage(source.size());
    if (out.isNull())
        return {};
    const int width = source.width();
    // The changes make an opaque pixel's colour a function of its colour alone,
    // and a photo repeats colours a lot: each thread remembers the results of
    // this call in a table indexed by a hash of the colour. The other pixels of
    // a row go through the changes together.
    const uint64_t call = ColourMemo::newCall();
    cv::parallel_for_(cv::Range(0, source.height()), [&](const cv::Range& r) {
        thread_local ColourMemo memo;
        memo.startCall(call);
        Scratch scratch(width);
        std::vector<uint8_t> pending(size_t(width) * 4);
        std::vector<int> columns(width);
        for (int y = r.start; y < r.end; ++y) {
            const uchar* in = source.constScanLine(y);
            uchar* row = out.scanLine(y);
            const int count = memo.takeKnownColours(in, row, width, pending.data(), columns.data());
            if (count == 0)
                continue;
            changePixels(pending.data(), count, y, scratch);
            memo.putNewColours(in, row, pending.data(), columns.data(), count);
        }
    });
    return Picture(out, picture.size());
}

} // namespace tonelift
