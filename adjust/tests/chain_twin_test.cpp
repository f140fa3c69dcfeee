// The chain against its step-by-step reference (chain_reference/): the faster
// chain must give the same bytes for every setting and every picture.
#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/panel/panel_rows.h"
#include "adjust/setting_object.h"
#include "adjust/tests/chain_reference/chain.h"
#include "adjust/tests/chain_reference/filters.h"
#include "adjust/tests/test_pictures.h"

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// name is printed in failure messages to say which picture failed.
struct NamedPicture {
    std::string name;
    Picture picture;
};

// The path is built from TONELIFT_TESTDATA_DIR; a missing or unreadable file gives a null Picture,
// which the twin test asserts against before comparing.
Picture fromFile(const char* name)
{
    const QImage image(QStringLiteral(TONELIFT_TESTDATA_DIR "/") + QLatin1String(name));
    return image.isNull() ? Picture() : Picture(image);
}

// Opaque: red to blue across, dark to light down.
Picture gradient(int w, int h)
{
    QImage img(w, h, Picture::kFormat);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar* s = img.scanLine(y) + 4 * x;
            // max(1, ...) keeps a width or height of one from dividing by zero; gradient(3, 200)
            // gives red 0, 127 and 255 across its three columns.
            s[0] = uchar(255 * x / std::max(1, w - 1));
            s[1] = uchar(255 * y / std::max(1, h - 1));
            s[2] = uchar(255 - s[0]);
            s[3] = 255;
        }
    return Picture(img);
}

// Premultiplied pixels with every kind of coverage: clear, faint, half, full.
Picture translucent(int w, int h)
{
    QImage img(w, h, Picture::kFormat);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar* s = img.scanLine(y) + 4 * x;
            // Alpha is 255 where (37x + 11y) is a multiple of 4 and otherwise runs from 0 to 255;
            // each colour is scaled by alpha / 255 so it never exceeds alpha. At x 1, y 0: alpha
            // 53, red 53 * 7 / 255 = 1.
            const int a = (x * 37 + y * 11) % 4 == 0 ? 255 : (x * 53 + y * 29) % 256;
            s[0] = uchar(a * ((x * 7) % 256) / 255);
            s[1] = uchar(a * ((y * 13) % 256) / 255);
            s[2] = uchar(a * (((x + y) * 5) % 256) / 255);
            s[3] = uchar(a);
        }
    return Picture(img);
}

const std::vector<NamedPicture>& pictures()
{
    // Built once on first use and shared by every test; the photo must stay first, because
    // TheReferenceItselfChangesThePictures takes front().
    static const std::vector<NamedPicture> list = [] {
        std::vector<NamedPicture> p;
        p.push_back({"photo", fromFile("leuven-small.jpg")});
        p.push_back({"building crop", fromFile("render-pairs/building-crop.png")});
        p.push_back({"gradient 120x90", gradient(120, 90)});
        p.push_back({"colourful 64x48", testpics::colourful(64, 48)});
        p.push_back({"all levels", testpics::allLevels()});
        p.push_back({"1x1", testpics::solid(1, 1, {200, 120, 40, 255})});
        p.push_back({"3x200", gradient(3, 200)});
        p.push_back({"97x61", testpics::colourful(97, 61)});
        p.push_back({"translucent 41x23", translucent(41, 23)});
        // Tall enough to be rendered in several bands of rows, whose edges
        // must not show.
        p.push_back({"colourful 61x530", testpics::colourful(61, 530)});
        p.push_back({"translucent 90x260", translucent(90, 260)});
        // Two pixels a point: radii in points become pixels.
        Picture dense = testpics::colourful(90, 60);
        dense.setSize(QSizeF(45, 30));
        p.push_back({"two pixels a point", dense});
        return p;
    }();
    return list;
}

struct NamedSettings {
    std::string name;
    SettingObject settings;
};

SettingObject panelWith(const std::function<void(SettingObject&)>& change)
{
    SettingObject s = SettingObject::panelDefaults();
    change(s);
    return s;
}

// Every graph step, each band in all three operations, glow and vignette, all at moderate values;
// saturation 55 avoids the neutral 50.
SettingObject everything()
{
    return panelWith([](SettingObject& s) {
        s.setContrast(25);
        s.setHighlights(70);
        s.setShadows(30);
        s.setBrightness(15);
        s.setExposure(5);
        s.setSharpness(30);
        s.setSoftness(10);
        s.setTemperature(15);
        s.setTint(2);
        s.setVibrance(30);
        s.setGamma(-2);
        s.setHue(5);
        s.setSaturation(55);
        s.setDenoise(20);
        s.setRedHue(10);
        s.setGreenHue(-10);
        s.setBlueHue(10);
        s.setYellowHue(-10);
        s.setCyanHue(10);
        s.setVioletHue(-10);
        s.setRedSaturation(20);
        s.setGreenSaturation(-20);
        s.setBlueSaturation(20);
        s.setYellowSaturation(-20);
        s.setCyanSaturation(20);
        s.setVioletSaturation(20);
        s.setRedLuminance(20);
        s.setGreenLuminance(-20);
        s.setBlueLuminance(20);
        s.setYellowLuminance(-20);
        s.setCyanLuminance(20);
        s.setVioletLuminance(-20);
        s.setGlow(40);
        s.setVignette(40);
    });
}

// Each slider alone at its ends, halfway and a quarter of the way; then
// combinations that make the steps meet.
// Every slider at its end: the widest blurs and reaches.
SettingObject everythingAtTheEnds()
{
    return panelWith([](SettingObject& s) {
        // Hue rows go to their minimum and all other rows to their maximum; a row without a key
        // counts as a non-hue row.
        for (const PanelRow& row : panelRows())
            (s.*row.set)((row.key && QLatin1String(row.key).contains(QLatin1String("Hue"))) ? row.minimum
                                                                                           : row.maximum);
    });
}

std::vector<NamedSettings> settingsTable()
{
    std::vector<NamedSettings> table;
    for (const PanelRow& row : panelRows()) {
        // For a row from -100 to 100 the four values are -100, 100, 0 and -50; the halfway value
        // can land on a neutral default, which checks that skipped steps match too.
        const float quarter = row.minimum + (row.maximum - row.minimum) / 4;
        const float values[] = {row.minimum, row.maximum, (row.minimum + row.maximum) / 2, quarter};
        for (float value : values) {
            SettingObject s = SettingObject::panelDefaults();
            (s.*row.set)(value);
            // std::to_string prints six decimals, so a case name reads like "<slider> =
            // 50.000000".
            table.push_back({std::string(row.sliderName) + " = " + std::to_string(value), s});
        }
    }
    table.push_back({"panel defaults", SettingObject::panelDefaults()});
    table.push_back({"everything", everything()});
    table.push_back({"everything at the ends", everythingAtTheEnds()});
    table.push_back({"every band's hue, saturation and luminance", panelWith([](SettingObject& s) {
                         // Walks the rows that have a colour filter mode, in panel order: odd rows
                         // take 60 percent of their maximum, even rows 80 percent of their
                         // minimum.
                         int i = 0;
                         for (const PanelRow& row : panelRows())
                             if (row.colorFilterMode >= 0)
                                 (s.*row.set)(++i % 2 ? row.maximum * 0.6f : row.minimum * 0.8f);
                     })});
    table.push_back({"glow and vignette", panelWith([](SettingObject& s) {
                         s.setGlow(100);
                         s.setVignette(-60);
                         s.setVignetteSize(20);
                     })});
    // The three switches are tried both ways, each alongside sliders that run steps, so any effect
    // a switch has would show as differing bytes.
    table.push_back({"switches on", panelWith([](SettingObject& s) {
                         s.setApplyHdr(true);
                         s.setApplyColorCorrection(true);
                         s.setApplyContrastCorrection(true);
                         s.setContrast(30);
                         s.setSaturation(70);
                     })});
    table.push_back({"switches off", panelWith([](SettingObject& s) {
                         s.setApplyHdr(false);
                         s.setApplyColorCorrection(false);
                         s.setApplyContrastCorrection(false);
                         s.setExposure(-10);
                         s.setRedLuminance(100);
                     })});
    return table;
}

// Where two results first differ, to read in a failure.
std::string firstDifference(const Picture& a, const Picture& b)
{
    if (a.isNull() != b.isNull())
        return a.isNull() ? "the chain gave no picture" : "the reference gave no picture";
    if (a.image().size() != b.image().size() || a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.image().height(); ++y)
        for (int x = 0; x < a.image().width(); ++x) {
            const uchar* p = a.image().constScanLine(y) + 4 * x;
            const uchar* q = b.image().constScanLine(y) + 4 * x;
            // Only width * 4 bytes of each row are read, so padding past a row's end is never
            // compared.
            if (!std::equal(p, p + 4, q))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                       std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]) +
                       " against " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
                       std::to_string(q[2]) + " " + std::to_string(q[3]);
        }
    return {};
}

TEST(ChainTwin, EverySettingOnEveryPictureGivesTheReferenceBytes)
{
    // Missing test data fails here, before any comparison.
    for (const NamedPicture& picture : pictures())
        ASSERT_FALSE(picture.picture.isNull()) << picture.name;
    const std::vector<NamedSettings> table = settingsTable();
    // Four cases per panel row plus seven combinations must come to more than 100.
    ASSERT_GT(table.size(), 100u);
    // EXPECT, not ASSERT, so every failing pair of setting and picture is reported by name.
    for (const NamedSettings& settings : table)
        for (const NamedPicture& picture : pictures()) {
            const Picture expected = chain_reference::adjustedPicture(picture.picture, settings.settings);
            const Picture actual = tonelift::adjustedPicture(picture.picture, settings.settings);
            EXPECT_EQ(firstDifference(actual, expected), "") << settings.name << " on " << picture.name;
        }
}

TEST(ChainTwin, ThePhotoAtPreviewProportionsMatches)
{
    // A larger picture, so the blurs take the reduced path and the threads split rows.
    const QImage photo(QStringLiteral(TONELIFT_TESTDATA_DIR "/home.jpg"));
    ASSERT_FALSE(photo.isNull());
    // The glow's reduced copy takes whole cells of two pixels at 600 x 450
    // and fractional ones at 601 x 451.
    for (const QSize size : {QSize(600, 450), QSize(601, 451)}) {
        // Scaled without keeping the aspect ratio, so both sizes are exact.
        const Picture picture(photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        for (const SettingObject& s : {everything(), panelWith([](SettingObject& s) { s.setGlow(70); }),
                                       panelWith([](SettingObject& s) { s.setGlow(100); })}) {
            const Picture expected = chain_reference::adjustedPicture(picture, s);
            EXPECT_EQ(firstDifference(tonelift::adjustedPicture(picture, s), expected), "")
                << size.width() << " x " << size.height();
        }
    }
}

TEST(ChainTwin, TheStretchesOfRowsJoinWhateverTheThreadCount)
{
    // Each thread renders a stretch of rows; where two meet, the rows each
    // makes for the other's side must come out as the whole picture's.
    const QImage photo(QStringLiteral(TONELIFT_TESTDATA_DIR "/home.jpg"));
    ASSERT_FALSE(photo.isNull());
    const Picture picture(photo.scaled(QSize(300, 225), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The original count is saved and restored straight after the chain, so the reference and
    // later tests run at the usual count and only the chain sees 1, 3 or 7 threads.
    const int threads = cv::getNumThreads();
    for (const int count : {1, 3, 7})
        for (const SettingObject& s : {everything(), everythingAtTheEnds()}) {
            cv::setNumThreads(count);
            const Picture actual = tonelift::adjustedPicture(picture, s);
            cv::setNumThreads(threads);
            EXPECT_EQ(firstDifference(actual, chain_reference::adjustedPicture(picture, s)), "")
                << count << " threads";
        }
}

TEST(ChainTwin, TheReferenceItselfChangesThePictures)
{
    // Guards the table: a reference that did nothing would make the twin test empty.
    const Picture photo = pictures().front().picture;
    const Picture out = chain_reference::adjustedPicture(photo, everything());
    ASSERT_FALSE(out.isNull());
    // QImage inequality compares pixel data, so this fails if the reference returned the photo's
    // bytes unchanged.
    EXPECT_NE(out.image(), photo.image());
}

// The brush's blend through a mask, as the filter graph gave it step by step.
Picture referenceBlend(const Picture& foreground, const Picture& background, const Picture& mask)
{
    using namespace chain_reference;
    // The foreground is laid over the background through the mask, then rendered at the
    // foreground's point size from the origin over the output's extent.
    auto filter = Filter::filterWithName(QStringLiteral("blendWithMask"));
    filter->setImage(kInputImageKey, FilterImage::fromPicture(foreground));
    filter->setImage(kInputBackgroundImageKey, FilterImage::fromPicture(background));
    filter->setImage(kInputMaskImageKey, FilterImage::fromPicture(mask));
    const FilterImage output = filter->outputImage();
    return renderFilterImage(output, foreground.size(), QPointF(0, 0), output.extent());
}

TEST(ChainTwin, TheBlendThroughAMaskGivesTheReferenceBytes)
{
    const Picture front = testpics::colourful(97, 61);
    const Picture back = gradient(97, 61);
    Picture greyMask = gradient(97, 61);
    const struct {
        const char* name;
        Picture mask;
        Picture back;
    } cases[] = {
        {"a translucent mask", translucent(97, 61), back},
        {"an opaque mask", greyMask, back},
        {"a smaller mask", translucent(40, 30), back},
        {"a smaller background", translucent(97, 61), gradient(50, 61)},
    };
    // The smaller mask and smaller background cases check that both blends treat the area outside
    // the shorter input the same way.
    for (const auto& c : cases) {
        const Picture expected = referenceBlend(front, c.back, c.mask);
        ASSERT_FALSE(expected.isNull()) << c.name;
        EXPECT_EQ(firstDifference(tonelift::blendThroughMask(front, c.back, c.mask), expected), "") << c.name;
    }
}

} // namespace
