/*
 * Tests the brush data without a window: how hardness picks one of 101 stamps and what those
 * stamps look like, how PaintControl turns line width, hardness, colour and eraser into the paint
 * view's brush state, how a PaintStep survives its array form, and how PaintSession lists are
 * shared between sessions. Each test builds its own objects; only the images from loadBrushStamp
 * are common to several tests.
 */
#include "paint/brush_stamps.h"
#include "paint/paint_control.h"
#include "paint/paint_step.h"
#include "paint/paint_view.h"

#include <gtest/gtest.h>

#include <cmath>

// brushStampPercentage rounds hardness × 100 to a whole number with halves away from zero, so
// 0.375 gives 38 and −0.005 gives −1. It does not clamp, and NaN also yields −1, a value outside 0
// to 100.
TEST(BrushStamps, HardnessPicksTheWholePercentageHalvesAwayFromZero)
{
    const struct {
        float hardness;
        int percentage;
    } cases[] = {{0.5f, 50}, {0.374f, 37}, {0.375f, 38}, {0.0f, 0}, {1.0f, 100}, {0.005f, 1}, {-0.005f, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(brushStampPercentage(c.hardness), c.percentage) << c.hardness;
    EXPECT_EQ(brushStampPercentage(std::nanf("")), -1);
}

// Hardness that maps outside 0 to 100 (above 1, below 0, or NaN) gets the percentage-100 stamp
// rather than a null image. Neighbouring percentages such as 37 and 38 must load different images.
TEST(BrushStamps, EveryPercentageHasAStampAndOthersFallBackToTheHardest)
{
    for (int percentage = 0; percentage <= 100; ++percentage)
        EXPECT_FALSE(loadBrushStamp(percentage).isNull()) << percentage;
    const QImage hardest = loadBrushStamp(100);
    EXPECT_EQ(brushStampForHardness(1.7f), hardest);
    EXPECT_EQ(brushStampForHardness(-0.2f), hardest);
    EXPECT_EQ(brushStampForHardness(std::nanf("")), hardest);
    EXPECT_NE(brushStampForHardness(0.37f), brushStampForHardness(0.38f));
}

TEST(BrushStamps, StampsAreWhiteRoundCentredAndFallOff)
{
    for (int percentage : {0, 37, 50, 100}) {
        const QImage stamp = loadBrushStamp(percentage).convertToFormat(QImage::Format_ARGB32);
        SCOPED_TRACE(percentage);
        const int w = stamp.width();
        const int h = stamp.height();
        ASSERT_EQ(w, h);
        // An even width puts the true centre between texels, which the mirror checks and the
        // centre index w / 2 below rely on.
        ASSERT_EQ(w % 2, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb p = stamp.pixel(x, y);
                if (qAlpha(p) > 0) {
                    ASSERT_EQ(qRed(p), 255);
                    ASSERT_EQ(qGreen(p), 255);
                    ASSERT_EQ(qBlue(p), 255);
                }
                // Mirror symmetric about the centre in both directions.
                ASSERT_EQ(qAlpha(p), qAlpha(stamp.pixel(w - 1 - x, y)));
                ASSERT_EQ(qAlpha(p), qAlpha(stamp.pixel(x, h - 1 - y)));
                // Swapping x and y also checks symmetry about the diagonal, so the dab is the same
                // in all eight octants.
                ASSERT_EQ(qAlpha(p), qAlpha(stamp.pixel(y, x)));
            }
        }
        // Full at the centre, nothing at the rim, never rising outwards.
        const int c = w / 2;
        // With an even width, c = w / 2 is the texel just right of and below the true centre, and
        // it must still be fully covered at every hardness.
        EXPECT_EQ(qAlpha(stamp.pixel(c, c)), 255);
        EXPECT_EQ(qAlpha(stamp.pixel(0, c)), 0);
        EXPECT_EQ(qAlpha(stamp.pixel(0, 0)), 0);
        for (int x = c; x + 1 < w; ++x)
            EXPECT_GE(qAlpha(stamp.pixel(x, c)), qAlpha(stamp.pixel(x + 1, c))) << x;
    }
    // A softer brush has less coverage part-way out.
    const int c = loadBrushStamp(0).width() / 2;
    // Three quarters of the way from centre to rim: for a 128-wide stamp c is 64 and the probe
    // column 112.
    const int probe = c + c * 3 / 4;
    EXPECT_LT(qAlpha(loadBrushStamp(0).pixel(probe, c)), qAlpha(loadBrushStamp(50).pixel(probe, c)));
    EXPECT_LT(qAlpha(loadBrushStamp(50).pixel(probe, c)), qAlpha(loadBrushStamp(100).pixel(probe, c)));
}

TEST(PaintControl, PointSizeAndSpacingFollowWidthAndHardness)
{
    const struct {
        float width;
        float hardness;
        float pointSize;
        float spacing;
    } cases[] = {{50, 0.5f, 66, 6.6f}, {50, 1.0f, 51, 5.1f}, {50, 0.0f, 81, 8.1f}, {10, 0.25f, 14.7f, 1.47f}};
    for (const auto& c : cases) {
        PaintView view;
        PaintControl control(&view);
        control.setHardness(c.hardness);
        control.setLineWidth(c.width);
        EXPECT_FLOAT_EQ(view.pointSize(), c.pointSize) << c.width << " " << c.hardness;
        EXPECT_FLOAT_EQ(view.brushPixelStep(), c.spacing) << c.width << " " << c.hardness;
    }
}

// Constructing a PaintControl pushes its defaults into the view and overrides the eraser flag set
// beforehand. The values 66 and 6.6 are the width-50, hardness-0.5 case.
TEST(PaintControl, DefaultsReachThePaintView)
{
    PaintView view;
    view.setEraser(true);
    PaintControl control(&view);
    EXPECT_EQ(control.lineWidth(), 50.0f);
    EXPECT_EQ(control.alpha(), 0.5f);
    EXPECT_EQ(control.hardness(), 0.5f);
    EXPECT_FALSE(control.eraser());
    EXPECT_EQ(control.color(), (PaintColor{0, 0, 0, 0}));
    EXPECT_EQ(view.pointSize(), 66.0f);
    EXPECT_EQ(view.brushPixelStep(), 6.6f);
    EXPECT_EQ(view.hardness(), 0.5f);
    EXPECT_EQ(view.pointAlpha(), 0.5f);
    EXPECT_FALSE(view.eraser());
    EXPECT_EQ(view.brush(), loadBrushStamp(50));
}

TEST(PaintControl, HardnessAloneChangesTheStampButNotTheSize)
{
    PaintView view;
    PaintControl control(&view);
    control.setHardness(1.0f);
    EXPECT_EQ(view.brush(), loadBrushStamp(100));
    EXPECT_EQ(view.pointSize(), 66.0f);
    EXPECT_EQ(view.brushPixelStep(), 6.6f);
    // The size follows only on the next setLineWidth: 50 × 1.02 = 51 at hardness 1.
    control.setLineWidth(50.0f);
    EXPECT_EQ(view.pointSize(), 51.0f);

    control.setColor({1, 1, 0, 1});
    control.setEraser(true);
    EXPECT_EQ(view.brushColor(), (PaintColor{1, 1, 0, 1}));
    EXPECT_TRUE(view.eraser());
}

TEST(PaintControl, StampIgnoresEraserAndAlpha)
{
    const QImage plain = PaintControl::brushImageWithHardness(0.42f, false, 0.5f);
    EXPECT_EQ(plain, loadBrushStamp(42));
    EXPECT_EQ(PaintControl::brushImageWithHardness(0.42f, true, 0.5f), plain);
    EXPECT_EQ(PaintControl::brushImageWithHardness(0.42f, false, 0.0f), plain);
}

TEST(PaintStep, ArrayFormRoundTripsEveryField)
{
    const PaintStep step({0.1f, 0.7f, 0.3333333f, 0.9f}, QPointF(0.1, 1.0 / 3.0), QPointF(-0.25, 1.5), 0.0440001f,
                           0.37f, true, 0.5f, 6.6f);
    // Points are written as "{x, y}" text with 17 significant digits, enough to read back the same
    // double, so 0.1 appears as 0.10000000000000001.
    const QVariantList data = step.data();
    ASSERT_EQ(data.size(), 11);
    EXPECT_EQ(data.at(0).toString(), QStringLiteral("{0.10000000000000001, 0.33333333333333331}"));
    EXPECT_EQ(data.at(1).toString(), QStringLiteral("{-0.25, 1.5}"));
    EXPECT_EQ(data.at(8).toBool(), true);
    EXPECT_EQ(data.at(10).toFloat(), 6.6f);

    const PaintStep back(data);
    EXPECT_EQ(back, step);
    EXPECT_EQ(back.start(), step.start());
    EXPECT_EQ(back.color(), step.color());
}

TEST(PaintStep, PointTextsAreReadLeniently)
{
    EXPECT_EQ(pointFromString(QStringLiteral("{3, -4.5}")), QPointF(3, -4.5));
    // Surrounding spaces and exponent notation are accepted. Anything that is not exactly two
    // numbers in braces yields the null point (0, 0).
    EXPECT_EQ(pointFromString(QStringLiteral(" {1e-3,2} ")), QPointF(0.001, 2));
    for (const char* bad : {"", "{1}", "3, 4", "{a, b}", "{1, 2, 3}"})
        EXPECT_EQ(pointFromString(QString::fromLatin1(bad)), QPointF()) << bad;
    // A short array is a caller's mistake; it reads as far as it goes.
    const PaintStep partial(QVariantList{QStringLiteral("{0.5, 0.25}")});
    EXPECT_EQ(partial.start(), QPointF());
    EXPECT_EQ(partial.pointSize(), 0.0f);
}

// setSteps makes both sessions hold the same list, so a step added through either session is seen
// by both.
TEST(PaintSession, ListsAreSharedAndEmptiedInPlace)
{
    PaintSession first;
    PaintSession second;
    first.addStep(PaintStep({}, {0.1, 0.1}, {0.2, 0.2}, 0.1f, 0.5f, false, 0.5f, 6.6f));
    second.setSteps(first.steps());
    EXPECT_EQ(second.steps(), first.steps());

    second.addStep(PaintStep());
    EXPECT_EQ(first.steps()->size(), 2u);

    // Reading an array empties the shared list before filling it.
    PaintSession source;
    source.addStep(PaintStep({1, 0, 0, 1}, {0.3, 0.4}, {0.5, 0.6}, 0.2f, 1.0f, true, 0.5f, 3.0f));
    second.setDataArray(source.dataArray());
    ASSERT_EQ(first.steps()->size(), 1u);
    EXPECT_EQ(first.steps()->front(), source.steps()->front());

    const PaintSession rebuilt(source.dataArray());
    EXPECT_EQ(*rebuilt.steps(), *source.steps());

    second.clear();
    EXPECT_TRUE(first.steps()->empty());
    // clear() also empties in place. setSteps(nullptr), however, gives second a new empty list
    // rather than a null pointer, and that detaches it from first.
    second.setSteps(nullptr);
    ASSERT_TRUE(second.steps());
    EXPECT_NE(second.steps(), first.steps());
}
