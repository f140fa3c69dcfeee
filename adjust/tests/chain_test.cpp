/*
 * Tests for the adjustment chain in two layers. planChain tests check which numbered graph step a
 * single slider produces, the exact input value derived from it, and that neutral values plan
 * nothing. Picture tests run adjustedPicture or applyChain and compare the bytes with the input,
 * with single filters or per-colour steps done by hand, or with size and opacity rules. The last
 * tests push every float field to extreme values, and applyChain must still return a picture of
 * the input's size with no failure text.
 */
#include "adjust/chain.h"
#include "adjust/setting_object.h"
#include "adjust/tests/test_pictures.h"
#include "adjust/chain_effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace tonelift;
using namespace testpics;

namespace {

// Resolves to tonelift::adjustedPicture through the using directive; chain_twin_test compares the
// same function against chain_reference.
Picture chain(const Picture& p, const SettingObject& s)
{
    return adjustedPicture(p, s);
}

// Starting from the panel defaults means a case states only the fields it moves, and every other
// step stays neutral and is left out of the plan.
SettingObject panelWith(const std::function<void(SettingObject&)>& change)
{
    SettingObject s = SettingObject::panelDefaults();
    change(s);
    return s;
}

// Finds a step by its number, not its position, for plans that may hold several steps; the pointer
// points into plan.graph and is only valid while that plan lives.
const GraphStep* stepNumbered(const ChainPlan& plan, int step)
{
    for (const GraphStep& g : plan.graph)
        if (g.step == step)
            return &g;
    return nullptr;
}

// A missing key records a failure but returns 0, so the test goes on and the caller's comparison
// then also fails against 0.
float number(const GraphStep& step, const char* key)
{
    for (const auto& [k, v] : step.numbers)
        if (k == QLatin1String(key))
            return v;
    ADD_FAILURE() << "no input " << key;
    return 0;
}

} // namespace

TEST(ChainPlan, PanelDefaultsRunNothing)
{
    // With every field at its panel default there is no graph step, colour step, glow or vignette.
    const ChainPlan plan = planChain(SettingObject::panelDefaults(), QSizeF(1500, 1125));
    EXPECT_TRUE(plan.graph.empty());
    EXPECT_TRUE(plan.colours.empty());
    EXPECT_EQ(plan.glow, 0.0f);
    EXPECT_FALSE(plan.vignette);
}

TEST(ChainPlan, DerivedValuesAndNeutralSkipping)
{
    // step uses planChain's numbering (1 contrast to 12 denoise, as StepsKeepTheirOrder shows);
    // value is compared as an exact float.
    const struct {
        const char* what;
        std::function<void(SettingObject&)> change;
        double width;
        int step; // 0: nothing runs
        const char* key;
        float value;
    } cases[] = {
        {"contrast 0", [](SettingObject& s) { s.setContrast(0); }, 700, 0, nullptr, 0},
        {"contrast 80", [](SettingObject& s) { s.setContrast(80); }, 700, 1, "inputContrast", 1.1f},
        {"highlight 100 shadow 0", [](SettingObject& s) { s.setHighlights(100); }, 700, 0, nullptr, 0},
        {"shadow 10", [](SettingObject& s) { s.setShadows(10); }, 700, 2, "inputShadowAmount", 0.1f},
        {"shadow 10 keeps highlight 1", [](SettingObject& s) { s.setShadows(10); }, 700, 2, "inputHighlightAmount", 1.0f},
        {"highlight 60", [](SettingObject& s) { s.setHighlights(60); }, 700, 2, "inputHighlightAmount", 0.6f},
        {"brightness 50", [](SettingObject& s) { s.setBrightness(50); }, 700, 3, "inputBrightness", 0.05f},
        {"exposure 25", [](SettingObject& s) { s.setExposure(25); }, 700, 4, "inputEV", 1.0f},
        {"sharpness 50 at 1400", [](SettingObject& s) { s.setSharpness(50); }, 1400, 5, "inputSharpness", 2.0f},
        {"softness 50 at 1400", [](SettingObject& s) { s.setSoftness(50); }, 1400, 6, "inputRadius", 2.0f},
        {"softness 50 at 700", [](SettingObject& s) { s.setSoftness(50); }, 700, 6, "inputRadius", 1.0f},
        {"vibrance -30", [](SettingObject& s) { s.setVibrance(-30); }, 700, 8, "inputAmount", -0.3f},
        {"gamma 25", [](SettingObject& s) { s.setGamma(25); }, 700, 9, "inputPower", 2.0f},
        {"hue 114.65", [](SettingObject& s) { s.setHue(114.65f); }, 700, 10, "inputAngle", float(double(114.65f) / 114.65)},
        {"saturation 50", [](SettingObject& s) { s.setSaturation(50); }, 700, 0, nullptr, 0},
        {"saturation 100", [](SettingObject& s) { s.setSaturation(100); }, 700, 11, "inputSaturation", 2.0f},
        {"saturation 0", [](SettingObject& s) { s.setSaturation(0); }, 700, 11, "inputSaturation", 0.0f},
        {"denoise 20", [](SettingObject& s) { s.setDenoise(20); }, 700, 12, "inputNoiseLevel", 0.02f},
    };
    for (const auto& c : cases) {
        // Each case is planned at its width with a 4:3 height; softness 50 gives radius 1 at 700
        // and 2 at 1400, so that radius follows the width.
        const ChainPlan plan = planChain(panelWith(c.change), QSizeF(c.width, c.width * 0.75));
        // Step 0 marks a neutral value, such as contrast 0, saturation 50, or highlights 100 with
        // shadows 0: the planner must drop the step, not run it with a no-op input.
        if (c.step == 0) {
            EXPECT_TRUE(plan.graph.empty()) << c.what;
            continue;
        }
        // ASSERT returns from the whole test, so a wrong count hides the later cases; exactly one
        // step is expected because only one field left its default.
        ASSERT_EQ(plan.graph.size(), 1u) << c.what;
        EXPECT_EQ(plan.graph[0].step, c.step) << c.what;
        // Exact equality: brightness 50 must become exactly 0.05f, and exposure 25 an EV of
        // exactly 1.0.
        EXPECT_EQ(number(plan.graph[0], c.key), c.value) << c.what;
    }
}

TEST(ChainPlan, TemperatureForty)
{
    const ChainPlan plan = planChain(panelWith([](SettingObject& s) { s.setTemperature(40); }), QSizeF(800, 600));
    const GraphStep* step = stepNumbered(plan, 7);
    ASSERT_TRUE(step);
    // The temperature step carries two vectors: the first stays at 6500, 0 and temperature 40
    // moves the second to 7500, 0.
    ASSERT_EQ(step->vectors.size(), 2u);
    EXPECT_EQ(step->vectors[0].second, QPointF(6500, 0));
    EXPECT_EQ(step->vectors[1].second, QPointF(7500, 0));
    // Tint 0 plans nothing, so 0 is tint's neutral value.
    EXPECT_TRUE(planChain(panelWith([](SettingObject& s) { s.setTint(0); }), QSizeF(8, 6)).graph.empty());
    const ChainPlan tinted = planChain(panelWith([](SettingObject& s) { s.setTint(5); }), QSizeF(8, 6));
    const GraphStep* tint = stepNumbered(tinted, 7); // points into `tinted`, which must outlive it
    ASSERT_TRUE(tint);
    // Tint moves the second vector's y instead: 5 gives 20, with x still 6500 because temperature
    // is at its default.
    EXPECT_EQ(tint->vectors[1].second, QPointF(6500, 20));
}

TEST(ChainPlan, StepsKeepTheirOrder)
{
    SettingObject s = SettingObject::panelDefaults();
    s.setContrast(10);
    s.setShadows(10);
    s.setBrightness(10);
    s.setExposure(10);
    s.setSharpness(10);
    s.setSoftness(10);
    s.setTemperature(10);
    s.setVibrance(10);
    s.setGamma(10);
    s.setHue(10);
    // Saturation is 60, not 50, because 50 is neutral and would drop step 11.
    s.setSaturation(60);
    s.setDenoise(10);
    s.setVioletLuminance(5);
    s.setRedSaturation(5);
    s.setBlueHue(5);
    s.setRedHue(5);
    const ChainPlan plan = planChain(s, QSizeF(700, 500));
    // Twelve steps numbered 1 to 12 in order; shadows alone stands for step 2, which also carries
    // the highlight amount.
    ASSERT_EQ(plan.graph.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(plan.graph[i].step, i + 1);
    // The colour steps were set as violet luminance, red saturation, blue hue, red hue, yet come
    // out hue first (red before blue), then saturation, then luminance, so the planner fixes this
    // order, not the calls.
    ASSERT_EQ(plan.colours.size(), 4u);
    EXPECT_EQ(plan.colours[0].color, ColorKey::Red);
    EXPECT_EQ(plan.colours[0].kind, ColourStep::Kind::Hue);
    EXPECT_EQ(plan.colours[1].color, ColorKey::Blue);
    EXPECT_EQ(plan.colours[2].kind, ColourStep::Kind::Saturation);
    EXPECT_EQ(plan.colours[3].kind, ColourStep::Kind::Luminance);
    EXPECT_EQ(plan.colours[3].color, ColorKey::Violet);
}

TEST(ChainPlan, Vignette)
{
    const ChainPlan plan = planChain(panelWith([](SettingObject& s) { s.setVignette(50); }), QSizeF(1500, 1000));
    ASSERT_TRUE(plan.vignette);
    EXPECT_EQ(plan.vignetteRadius, 150.0f); // size 20 is a tenth of the width
    EXPECT_EQ(plan.vignetteCenter, QPointF(750, 500));
    // Intensity is the slider over 100: 50 gives 0.5.
    EXPECT_EQ(plan.vignetteIntensity, 0.5f);
    // A vignette size with intensity left at its default plans no vignette.
    EXPECT_FALSE(planChain(panelWith([](SettingObject& s) { s.setVignetteSize(70); }), QSizeF(1500, 1000)).vignette);
}

TEST(Chain, NullOrEmptyPictureGivesNothing)
{
    EXPECT_TRUE(chain(Picture(), SettingObject::panelDefaults()).isNull());
    Picture empty = solid(4, 4, {1, 2, 3, 255});
    // Zero height in points counts as empty even though the pixel image is 4 x 4; the exposure
    // setting shows the chain gives up before running any step.
    empty.setSize(QSizeF(4, 0));
    EXPECT_TRUE(chain(empty, panelWith([](SettingObject& s) { s.setExposure(10); })).isNull());
}

TEST(Chain, PanelDefaultsReturnThePictureUnchanged)
{
    const Picture p = allLevels();
    const Picture out = chain(p, SettingObject::panelDefaults());
    // With nothing to do, the chain returns the input's bytes and point size unchanged.
    EXPECT_TRUE(sameBytes(out, p));
    EXPECT_EQ(out.size(), p.size());
    // So do the fields the chain ignores.
    EXPECT_TRUE(sameBytes(chain(p, panelWith([](SettingObject& s) {
                              s.setHdrAmount(80);
                              s.setApplyContrastCorrection(true);
                              s.setPresetTitle(QStringLiteral("x"));
                          })),
                          p));
}

TEST(Chain, NegativeGlowAndZeroVignetteLeaveThePicture)
{
    const Picture p = colourful(60, 40);
    // A glow of 0 or less and a vignette size without intensity both leave every byte as it was.
    EXPECT_TRUE(sameBytes(chain(p, panelWith([](SettingObject& s) { s.setGlow(-50); })), p));
    EXPECT_TRUE(sameBytes(chain(p, panelWith([](SettingObject& s) { s.setVignetteSize(90); })), p));
}

TEST(Chain, GlowBrightensAroundLightAreas)
{
    // 700 wide: the glow's blur radius is 0.6 x the amount.
    QImage img(700, 40, Picture::kFormat);
    // A dark grey strip with a 10 x 10 square of level 240 at x 30 to 39, y 15 to 24; only the
    // square is light enough to glow.
    img.fill(QColor(40, 40, 40));
    for (int y = 15; y < 25; ++y)
        for (int x = 30; x < 40; ++x)
            std::fill_n(img.scanLine(y) + 4 * x, 3, 240);
    const Picture p(img);
    const Picture out = chain(p, panelWith([](SettingObject& s) { s.setGlow(80); }));
    // x 26 is four pixels left of the square, well inside the 48-point blur of glow 80.
    EXPECT_GT(at(out, 26, 20)[0], at(p, 26, 20)[0]); // light spills next to the bright square
    EXPECT_EQ(at(out, 400, 2), at(p, 400, 2));       // far away nothing changes
    EXPECT_EQ(at(out, 400, 2)[3], 255);
}

TEST(Chain, ColourFilterModeDoesNotChangeTheResult)
{
    const Picture p = colourful(48, 32);
    Picture results[3];
    for (int mode = 0; mode < 3; ++mode)
        results[mode] = chain(p, panelWith([&](SettingObject& s) {
            s.setColorFilterMode(mode);
            s.setGreenHue(40);
            s.setRedSaturation(-30);
            s.setBlueLuminance(60);
        }));
    // The colour filter mode only picks a panel view: all three modes must give the same bytes,
    // and the first differs from the input, which proves the colour steps ran.
    EXPECT_FALSE(sameBytes(results[0], p));
    EXPECT_TRUE(sameBytes(results[0], results[1]));
    EXPECT_TRUE(sameBytes(results[0], results[2]));
}

TEST(Chain, MatchesItsStepsDoneOneByOne)
{
    const Picture p = colourful(50, 30);
    const Picture exposed = chain(p, panelWith([](SettingObject& s) { s.setExposure(25); }));
    // Exposure 25 must match exposureAdjust run alone with an EV of 1.0, the value the plan test
    // expects.
    EXPECT_TRUE(sameBytes(exposed, filtered("exposureAdjust", p, [](Filter& f) { f.setValue(kInputEVKey, 1.0f); })));

    const Picture vignetted = chain(p, panelWith([](SettingObject& s) { s.setVignette(100); }));
    // At 50 x 30 the default size gives radius 5 (a tenth of the width) around the centre 25, 15;
    // vignette 100 gives intensity 1.
    EXPECT_TRUE(sameBytes(vignetted, withVignette(p, QPointF(25, 15), 5.0f, 1.0f)));

    const Picture coloured = chain(p, panelWith([](SettingObject& s) { s.setYellowSaturation(50); }));
    EXPECT_TRUE(sameBytes(coloured, colourStep(p, ColourOperation::Saturation, ColorKey::Yellow, 50)));

    // A run of per-colour steps, each on the previous result, in the chain's order.
    const Picture run = chain(p, panelWith([](SettingObject& s) {
        s.setRedHue(200);
        s.setYellowHue(-150);
        s.setGreenSaturation(-60);
        s.setCyanSaturation(80);
        s.setRedLuminance(300);
        s.setVioletLuminance(-200);
    }));
    // Each step takes the previous result, in the chain's order: hue, then saturation, then
    // luminance, with the bands in the same order inside each.
    Picture expected = colourStep(p, ColourOperation::Hue, ColorKey::Red, 200);
    expected = colourStep(expected, ColourOperation::Hue, ColorKey::Yellow, -150);
    expected = colourStep(expected, ColourOperation::Saturation, ColorKey::Green, -60);
    expected = colourStep(expected, ColourOperation::Saturation, ColorKey::Cyan, 80);
    expected = colourStep(expected, ColourOperation::Luminance, ColorKey::Red, 300);
    expected = colourStep(expected, ColourOperation::Luminance, ColorKey::Violet, -200);
    EXPECT_FALSE(sameBytes(run, p));
    EXPECT_TRUE(sameBytes(run, expected));
}

TEST(Chain, EveryStepAtOnceKeepsSizeAndOpacity)
{
    // Large enough for the passes to split over threads.
    const Picture p = colourful(900, 600);
    SettingObject s = SettingObject::panelDefaults();
    s.setContrast(30);
    s.setHighlights(70);
    s.setShadows(30);
    s.setBrightness(20);
    s.setExposure(5);
    s.setSharpness(40);
    s.setSoftness(10);
    s.setTemperature(20);
    s.setTint(3);
    s.setVibrance(40);
    s.setGamma(-3);
    s.setHue(10);
    s.setSaturation(60);
    s.setDenoise(20);
    s.setGlow(30);
    s.setVignette(40);
    s.setRedHue(20);
    s.setGreenLuminance(-40);
    const Picture out = chain(p, s);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), p.size());
    EXPECT_EQ(out.image().size(), p.image().size());
    // 900 x 600 is 540000 pixels; ASSERT stops at the first pixel that lost opacity instead of
    // reporting each one.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 900; ++x)
            ASSERT_EQ(at(out, x, y)[3], 255);
    EXPECT_FALSE(sameBytes(out, p));
}

TEST(Chain, KeepsThePixelGridOfAPictureWithTwoPixelsAPoint)
{
    // A 200 x 100 pixel image shown at 100 x 50 points; the output must keep both the pixel grid
    // and the point size, not resample to points.
    Picture p = colourful(200, 100);
    p.setSize(QSizeF(100, 50));
    const Picture out = chain(p, panelWith([](SettingObject& s) {
        s.setSoftness(50);
        s.setVignette(50);
        s.setBlueHue(50);
    }));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), QSizeF(100, 50));
    EXPECT_EQ(out.image().size(), QSize(200, 100));
}

TEST(Chain, AnyFiniteValueOfAnyFieldGivesAPictureOfTheRightSize)
{
    // Overflowing steps turn pixels to infinities and NaN, and huge radii ask
    // for huge kernels; none of it may crash, throw or run out of memory.
    const Picture small = colourful(24, 16);
    const float extremes[] = {1e20f, -1e20f, 3.4e38f, 1e9f, 5e10f};
    for (const SettingObject::Field& field : SettingObject::fields()) {
        // Only float members are pushed to extremes; fields of other types fail get_if and are
        // skipped.
        const auto* member = std::get_if<float SettingObject::*>(&field.member);
        if (!member)
            continue;
        for (const float value : extremes) {
            SettingObject s = SettingObject::panelDefaults();
            s.*(*member) = value;
            // applyChain pairs the picture with a failure text; the text is printed when the
            // picture is null and must be empty on success.
            const ChainResult result = applyChain(small, s);
            ASSERT_FALSE(result.picture.isNull()) << field.key << " = " << value << ": " << qPrintable(result.failure);
            EXPECT_TRUE(result.failure.isEmpty()) << field.key;
            EXPECT_EQ(result.picture.size(), small.size()) << field.key << " = " << value;
            EXPECT_EQ(result.picture.image().size(), small.image().size()) << field.key << " = " << value;
        }
    }
}

TEST(Chain, OverflowAndHugeRadiiTogether)
{
    // Large enough that the wide blurs take the reduced path; the contrast
    // overflow makes the luminance NaN before the tone map reads its table.
    const Picture p = colourful(300, 200);
    const struct {
        const char* what;
        std::function<void(SettingObject&)> change;
    } cases[] = {
        {"contrast 1e20, shadow 50", [](SettingObject& s) { s.setContrast(1e20f); s.setShadows(50); }},
        {"softness 3.4e38", [](SettingObject& s) { s.setSoftness(3.4e38f); }},
        {"glow 3.4e38", [](SettingObject& s) { s.setGlow(3.4e38f); }},
        {"softness and glow 5e10", [](SettingObject& s) { s.setSoftness(5e10f); s.setGlow(5e10f); }},
        {"everything at 1e20", [](SettingObject& s) {
             // Every float field at 1e20 at once, vignette size and the hue fields included.
             for (const SettingObject::Field& field : SettingObject::fields())
                 if (const auto* member = std::get_if<float SettingObject::*>(&field.member))
                     s.*(*member) = 1e20f;
         }},
    };
    for (const auto& c : cases) {
        const ChainResult result = applyChain(p, panelWith(c.change));
        ASSERT_FALSE(result.picture.isNull()) << c.what << ": " << qPrintable(result.failure);
        EXPECT_EQ(result.picture.image().size(), p.image().size()) << c.what;
    }
}

TEST(Chain, SaysWhyItGivesNothing)
{
    const ChainResult none = applyChain(Picture(), SettingObject::panelDefaults());
    EXPECT_TRUE(none.picture.isNull());
    // A null input gives a null picture and says why; zero width in points fails the same way,
    // while a valid 4 x 4 picture at the defaults gives a picture and no failure text.
    EXPECT_FALSE(none.failure.isEmpty());
    Picture empty = solid(4, 4, {1, 2, 3, 255});
    empty.setSize(QSizeF(0, 4));
    EXPECT_FALSE(applyChain(empty, SettingObject::panelDefaults()).failure.isEmpty());
    const ChainResult fine = applyChain(solid(4, 4, {1, 2, 3, 255}), SettingObject::panelDefaults());
    EXPECT_FALSE(fine.picture.isNull());
    EXPECT_TRUE(fine.failure.isEmpty());
}
