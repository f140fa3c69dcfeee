/*
 * Checks that adjustedRegion gives, for a rectangle of a picture, the same pixels as running the
 * whole picture through tonelift::adjustedPicture and cropping. A synthetic picture is adjusted
 * under several settings and compared byte for byte on three regions, while wide blurs, which run
 * on a reduced copy, are held only to a small tolerance. chainRunsOnRegion must refuse glow and
 * vignette, and adjustedRegion must give an empty picture then, for regions outside the picture
 * and for an empty input, while clipping regions that reach past the edge.
 */
#include "flow/region_chain.h"

#include "adjust/chain.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// A picture with edges, gradients and fine detail, so every filter has something to change.
Picture detailedPicture(int width, int height)
{
    // Red climbs from 0 at the left edge towards 255 (x = 320 of 640 gives 127), green flips
    // between 200 and 40 on a checker of 7 by 5 pixel cells, and blue repeats modulo 251 so
    // neighbours differ sharply; alpha stays opaque.
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x] = uchar((x * 255) / width);
            row[4 * x + 1] = uchar(((x / 7 + y / 5) % 2) ? 200 : 40);
            row[4 * x + 2] = uchar((x * 31 + y * 17) % 251);
            row[4 * x + 3] = 255;
        }
    }
    return Picture(image);
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Walks 4 bytes per pixel over every row, so both images must share size and a 4-byte format,
    // which is why callers convert the part to the expected format first; 0 means identical.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 4 * a.width(); ++x)
            largest = std::max(largest, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return largest;
}

struct RegionCase {
    const char* name;
    std::function<void(SettingObject&)> set;
};

TEST(RegionChainTest, TheRegionIsTheCropOfTheWholePicturesChain)
{
    const Picture whole = detailedPicture(640, 420);
    const RegionCase cases[] = {
        {"points only", [](SettingObject& s) { s.setExposure(0.6f); s.setContrast(30); s.setSaturation(70); }},
        {"sharpness", [](SettingObject& s) { s.setSharpness(80); }},
        {"softness", [](SettingObject& s) { s.setSoftness(40); }},
        {"noise reduction", [](SettingObject& s) { s.setDenoise(60); }},
        {"per colour", [](SettingObject& s) { s.setRedHue(20); s.setBlueLuminance(-30); }},
        {"everything local", [](SettingObject& s) { s.setSharpness(50); s.setSoftness(10); s.setDenoise(30); s.setExposure(-0.3f); }},
        {"highlights and shadows", [](SettingObject& s) { s.setHighlights(60); s.setShadows(40); }},
    };
    // A region in the middle, one at the top-left corner and one ending exactly at the right and
    // bottom edges (500 + 140 = 640, 300 + 120 = 420), so border handling is compared too.
    const QRect regions[] = {QRect(200, 120, 180, 150), QRect(0, 0, 150, 90), QRect(500, 300, 140, 120)};
    for (const RegionCase& c : cases) {
        SettingObject settings = SettingObject::panelDefaults();
        c.set(settings);
        ASSERT_TRUE(chainRunsOnRegion(settings)) << c.name;
        const Picture adjusted = tonelift::adjustedPicture(whole, settings);
        ASSERT_TRUE(adjusted) << c.name;
        for (const QRect& region : regions) {
            const Picture part = adjustedRegion(whole, region, settings);
            ASSERT_TRUE(part) << c.name;
            ASSERT_EQ(part.image().size(), region.size()) << c.name;
            const QImage expected = adjusted.image().copy(region);
            EXPECT_EQ(largestDifference(part.image().convertToFormat(expected.format()), expected), 0)
                << c.name << " at " << region.x() << "," << region.y();
        }
    }
}

TEST(RegionChainTest, WideBlursOnTheirReducedCopyComeWithinAFewLevels)
{
    // Blurs wider than a few pixels (the tone map's at this width, a strong
    // softness) run on a reduced copy whose grid follows the picture's size,
    // so the region's pixels come close to the whole's, not to the byte.
    const Picture whole = detailedPicture(2400, 1500);
    SettingObject settings = SettingObject::panelDefaults();
    settings.setShadows(40);
    settings.setSoftness(100);
    const QRect region(700, 500, 900, 600);
    const Picture part = adjustedRegion(whole, region, settings);
    ASSERT_TRUE(part);
    const QImage expected = tonelift::adjustedPicture(whole, settings).image().copy(region);
    EXPECT_LE(largestDifference(part.image().convertToFormat(expected.format()), expected), 3);
}

TEST(RegionChainTest, GlowAndVignetteNeedTheWholePictureAndOddRegionsGiveNothing)
{
    const Picture whole = detailedPicture(64, 48);
    SettingObject settings = SettingObject::panelDefaults();
    EXPECT_TRUE(chainRunsOnRegion(settings));
    settings.setGlow(30);
    EXPECT_FALSE(chainRunsOnRegion(settings));
    // With glow on, even a small region fully inside the picture gives an empty result.
    EXPECT_FALSE(adjustedRegion(whole, QRect(0, 0, 10, 10), settings));
    settings.setGlow(0);
    settings.setVignette(40);
    EXPECT_FALSE(chainRunsOnRegion(settings));

    settings.setVignette(0);
    EXPECT_FALSE(adjustedRegion(whole, QRect(100, 100, 10, 10), settings));  // outside
    EXPECT_FALSE(adjustedRegion(Picture(), QRect(0, 0, 10, 10), settings));
    // A region reaching past the edge is clipped to the picture.
    EXPECT_EQ(adjustedRegion(whole, QRect(50, 40, 30, 30), settings).image().size(), QSize(14, 8));
}

} // namespace
