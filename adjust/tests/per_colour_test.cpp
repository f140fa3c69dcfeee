#include "adjust/per_colour.h"
#include "adjust/tests/test_pictures.h"
#include "adjust/utils.h"

#include <gtest/gtest.h>

using namespace testpics;
using tonelift::rgbToHsl;

namespace {

bool inBand(ColorKey key, float hue)
{
    const float lo = utils().getMinHueLimitForColor(key), hi = utils().getMaxHueLimitForColor(key);
    return (hue >= lo && hue < hi) || (key == ColorKey::Red && hue >= 0.95f);
}

// Red, yellow, green, cyan, blue, magenta, a translucent blue, grey.
Picture mixed()
{
    return row({{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 255, 255},
                {0, 0, 255, 255}, {255, 0, 255, 255}, {0, 0, 120, 128}, {90, 90, 90, 255},
                {60, 200, 80, 255}});
}

} // namespace

TEST(PerColour, HuesOfPureColoursAndTheirBands)
{
    const struct {
        Rgba rgb;
        float hue;
        ColorKey band;
    } cases[] = {
        {{255, 0, 0, 255}, 1.0f, ColorKey::Red},          // only through the wrap
        {{255, 20, 0, 255}, 0.01307f, ColorKey::Red},
        {{255, 0, 64, 255}, 0.9582f, ColorKey::Red},
        {{255, 255, 0, 255}, 1.0f / 6, ColorKey::Yellow},
        {{0, 255, 0, 255}, 1.0f / 3, ColorKey::Green},
        {{0, 255, 255, 255}, 0.5f, ColorKey::Cyan},
        {{0, 0, 255, 255}, 2.0f / 3, ColorKey::Blue},
        {{255, 0, 255, 255}, 5.0f / 6, ColorKey::Violet},
        {{0, 0, 0, 255}, 0.0f, ColorKey::Red},             // greys fall in red
        {{200, 200, 200, 255}, 0.0f, ColorKey::Red},
    };
    const ColorKey all[] = {ColorKey::Red, ColorKey::Yellow, ColorKey::Green,
                            ColorKey::Cyan, ColorKey::Blue, ColorKey::Violet};
    for (const auto& c : cases) {
        const float hue = rgbToHsl(c.rgb[0], c.rgb[1], c.rgb[2]).h;
        EXPECT_NEAR(hue, c.hue, 1e-4) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        for (ColorKey key : all)
            EXPECT_EQ(inBand(key, hue), key == c.band) << int(key) << " hue " << hue;
    }
    EXPECT_EQ(utils().getMinHueLimitForColor(ColorKey::Other), 0.0f);
    EXPECT_EQ(utils().getMaxHueLimitForColor(ColorKey::Other), 0.0f);
    EXPECT_EQ(utils().getMaxHueLimitForColor(ColorKey::Blue), 0.725f);
}

TEST(PerColour, LuminanceOfRedClampsBlackAndWhite)
{
    const Picture p = row({{0, 0, 0, 255}, {255, 255, 255, 255}});
    for (float amount : {100.0f, 1.0f, -50.0f, 800.0f}) {
        const Picture out = utils().LuminanceAdjustWithColor(p, ColorKey::Red, amount);
        EXPECT_EQ(at(out, 0, 0), (Rgba{25, 25, 25, 255})) << amount;
        EXPECT_EQ(at(out, 1, 0), (Rgba{229, 229, 229, 255})) << amount;
    }
}

TEST(PerColour, LuminanceDoublesLightnessUpToTheClamp)
{
    // (0, 153, 0): green with lightness 0.3 -> 0.6 with amount 800.
    const Picture p = row({{0, 153, 0, 255}, {0, 230, 0, 255}});
    const Picture out = utils().LuminanceAdjustWithColor(p, ColorKey::Green, 800);
    EXPECT_NEAR(rgbToHsl(at(out, 0, 0)[0], at(out, 0, 0)[1], at(out, 0, 0)[2]).l, 0.6f, 0.005f);
    EXPECT_NEAR(rgbToHsl(at(out, 1, 0)[0], at(out, 1, 0)[1], at(out, 1, 0)[2]).l, 0.9f, 0.005f);
}

TEST(PerColour, PixelsOutsideTheBandKeepTheirBytes)
{
    const Picture p = mixed();
    const Picture outs[] = {utils().hueAdjustWithColor(p, ColorKey::Green, 100),
                            utils().saturationAdjustWithColor(p, ColorKey::Green, -100),
                            utils().LuminanceAdjustWithColor(p, ColorKey::Green, 300)};
    for (const Picture& out : outs) {
        ASSERT_EQ(out.image().size(), p.image().size());
        EXPECT_EQ(out.size(), p.size());
        for (int x = 0; x < p.pixelWidth(); ++x) {
            const Rgba before = at(p, x, 0), after = at(out, x, 0);
            EXPECT_EQ(after[3], before[3]);
            if (!inBand(ColorKey::Green, rgbToHsl(before[0], before[1], before[2]).h))
                EXPECT_EQ(after, before) << x;
            else
                EXPECT_NE(after, before) << x;
        }
    }
}

TEST(PerColour, HueAndSaturationTakeTheFilteredPixels)
{
    const Picture p = mixed();
    // Amount 100 turns by 100 x 3.14 / 600 radians, about 0.523.
    const Picture filtered = utils().hueImage(p, float(100 * 3.14 / 600.0));
    const Picture out = utils().hueAdjustWithColor(p, ColorKey::Green, 100);
    EXPECT_EQ(at(out, 2, 0), at(filtered, 2, 0));
    EXPECT_EQ(at(out, 8, 0), at(filtered, 8, 0));

    // Saturation -100 greys the band.
    const Picture grey = utils().saturationAdjustWithColor(p, ColorKey::Green, -100);
    for (int x : {2, 8}) {
        const Rgba px = at(grey, x, 0);
        EXPECT_EQ(px[0], px[1]) << x;
        EXPECT_EQ(px[1], px[2]) << x;
    }
    EXPECT_TRUE(sameBytes(utils().saturationAdjustWithColor(p, ColorKey::Other, -100), p));
}

TEST(PerColour, NullPictureGivesNothingAndTheInputStays)
{
    EXPECT_TRUE(utils().hueAdjustWithColor(Picture(), ColorKey::Red, 10).isNull());
    EXPECT_TRUE(utils().LuminanceAdjustWithColor(Picture(), ColorKey::Red, 10).isNull());
    const Picture p = mixed();
    const QImage copy = p.image().copy();
    utils().LuminanceAdjustWithColor(p, ColorKey::Red, 300);
    utils().hueAdjustWithColor(p, ColorKey::Red, 300);
    EXPECT_EQ(p.image(), copy);
}

TEST(PerColour, ShortcutsAgreeWithTheFullConversion)
{
    // Every colour on a coarse grid plus the extremes, hue and lightness bit for bit.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const tonelift::Hsl hsl = rgbToHsl(uint8_t(r), uint8_t(g), uint8_t(b));
                ASSERT_EQ(tonelift::hueOf(uint8_t(r), uint8_t(g), uint8_t(b)), hsl.h) << r << "," << g << "," << b;
                ASSERT_EQ(tonelift::lightnessOf(uint8_t(r), uint8_t(g), uint8_t(b)), hsl.l);
                for (ColorKey key : {ColorKey::Red, ColorKey::Yellow, ColorKey::Green, ColorKey::Cyan,
                                     ColorKey::Blue, ColorKey::Violet})
                    ASSERT_EQ(tonelift::bandOfHue(hsl.h) == uint8_t(key), inBand(key, hsl.h)) << hsl.h;
            }
    for (const Rgba c : {Rgba{255, 0, 0, 255}, Rgba{255, 255, 0, 255}, Rgba{0, 255, 255, 255}, Rgba{255, 0, 255, 255},
                         Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 255}})
        ASSERT_EQ(tonelift::hueOf(c[0], c[1], c[2]), rgbToHsl(c[0], c[1], c[2]).h);
}
