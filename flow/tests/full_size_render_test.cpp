/*
 * Tests FullSizeRender, which renders one opened photo for a key of photo, settings and mask
 * number, keeps one result, and keeps the engine output for reuse. The fixture replaces the real
 * work with a function that counts its calls. That function builds an engine picture only when it
 * is handed an empty one, and fills the result with a colour set by the exposure. The tests check
 * which keys a kept result serves, that requests made during a run collapse to the newest, and
 * what invalidate and forget let go of. The last test uses the real work and compares the kept
 * result with runExport's picture.
 */
#include "flow/full_size_render.h"
#include "flow/temporary_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A render that counts its runs and gives a small picture, grey by the exposure.
class FullSizeRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An 8x6 grey PNG in gtest's temporary folder becomes the shared photo every key points
        // at.
        QImage pixels(8, 6, QImage::Format_RGBA8888);
        pixels.fill(Qt::gray);
        const QString path = QString::fromUtf8(::testing::TempDir().c_str()) + "full-size-render.png";
        ASSERT_TRUE(pixels.save(path));
        std::optional<OpenedPhoto> opened = OpenedPhoto::open(path);
        ASSERT_TRUE(opened);
        photo = std::make_shared<const OpenedPhoto>(std::move(*opened));
        // engineOutput comes in by reference; an empty one means no engine output was kept, so the
        // work builds one and counts an engine run. A filled one is reused untouched. The engine
        // colour follows the HDR amount and the result colour follows the exposure, which lets
        // keys be told apart by their pixels.
        render.setWork([this](const OpenedPhoto& p, const SettingObject& settings, const ExportPictureHook&,
                              Picture& engineOutput) {
            ++worked;
            if (!engineOutput) {
                ++engineRuns;
                QImage engine(p.pixelSize(), QImage::Format_RGBA8888);
                engine.fill(QColor::fromRgbF(0.25f + settings.hdrAmount() / 1000, 0.5f, 0.5f));
                engineOutput = Picture(engine);
            }
            QImage result(p.pixelSize(), QImage::Format_RGBA8888);
            result.fill(QColor::fromRgbF(0.5f + settings.exposure() / 10, 0.5f, 0.5f));
            return RunResult{Picture(result), QString()};
        });
    }

    // Starts from the panel defaults so that only the exposure, and the mask number (0 unless
    // given), differ between keys.
    FullSizeRender::Key keyWith(float exposure, qint64 mask = 0) const
    {
        FullSizeRender::Key key{photo, SettingObject::panelDefaults(), mask};
        key.settings.setExposure(exposure);
        return key;
    }

    std::shared_ptr<const OpenedPhoto> photo;
    FullSizeRender render;
    // Atomic because the work may run on another thread while the test reads these counters.
    std::atomic<int> worked{0};
    std::atomic<int> engineRuns{0};
};

TEST_F(FullSizeRenderTest, KeepsOneResultForItsSettingsAndMaskAndRendersOnlyWhatIsNotKept)
{
    const FullSizeRender::Key key = keyWith(0.5f);
    render.request(key, {});
    // renders() staying at 1 below shows this second request for the same key started nothing.
    render.request(key, {});  // on its way: not started twice
    render.waitForCurrentRun();
    ASSERT_TRUE(render.resultFor(key));
    EXPECT_EQ(render.resultFor(key).image().size(), photo->pixelSize());

    // A snapshot's name and time change no pixel: the result still serves.
    FullSizeRender::Key renamed = key;
    // Date and title differ, yet resultFor still matches, so the key comparison ignores them.
    renamed.settings.setDateString(QStringLiteral("another time"));
    renamed.settings.setPresetTitle(QStringLiteral("another name"));
    EXPECT_TRUE(render.resultFor(renamed));
    render.request(renamed, {});
    EXPECT_EQ(render.renders(), 1);

    // Another exposure or another mask is another picture.
    EXPECT_FALSE(render.resultFor(keyWith(1.0f)));
    EXPECT_FALSE(render.resultFor(keyWith(0.5f, 7)));
    render.request(keyWith(1.0f), {});
    // The kept result is dropped at the moment a different key is requested, before its render
    // finishes.
    EXPECT_FALSE(render.resultFor(key));  // the old result goes before the new one is made
    render.waitForCurrentRun();
    EXPECT_TRUE(render.resultFor(keyWith(1.0f)));
    EXPECT_EQ(render.renders(), 2);
    // worked is 2, not 3: the request for the renamed key ran no work.
    EXPECT_EQ(worked, 2);

    render.invalidate();
    EXPECT_FALSE(render.resultFor(keyWith(1.0f)));
}

TEST_F(FullSizeRenderTest, ARequestWhileAnotherRendersWaitsAndOnlyTheNewestIsKept)
{
    std::vector<float> finished;
    QObject::connect(&render, &FullSizeRender::finished, [&](const FullSizeRender::Key& k, const RunResult& r) {
        EXPECT_TRUE(r.ok());
        finished.push_back(k.settings.exposure());
    });
    render.request(keyWith(0.1f), {});
    render.request(keyWith(0.2f), {});
    // With 0.1 already running, only the newest waiting request survives, so finished later lists
    // 0.1 then 0.3.
    render.request(keyWith(0.3f), {});  // replaces 0.2, which never runs
    EXPECT_TRUE(render.isRenderingFor(keyWith(0.3f)));
    EXPECT_FALSE(render.isRenderingFor(keyWith(0.2f)));
    render.waitForCurrentRun();
    EXPECT_EQ(finished, (std::vector<float>{0.1f, 0.3f}));
    // Only the newest finished result is kept; 0.1's is gone.
    EXPECT_FALSE(render.resultFor(keyWith(0.1f)));
    EXPECT_TRUE(render.resultFor(keyWith(0.3f)));

    // A render that goes stale while it runs is delivered but not kept.
    render.request(keyWith(0.4f), {});
    render.invalidate();
    render.waitForCurrentRun();
    EXPECT_EQ(finished.back(), 0.4f);
    EXPECT_FALSE(render.resultFor(keyWith(0.4f)));
}

TEST_F(FullSizeRenderTest, KeepsTheEngineOutputForRendersAndLiveFramesThatLeaveTheEngineAlone)
{
    render.request(keyWith(0.5f), {});
    render.waitForCurrentRun();
    EXPECT_EQ(engineRuns, 1);
    // Engine output is looked up by photo and settings, so a render at exposure 0.5 leaves output
    // that other exposures can use.
    const Picture engine = render.engineOutputFor(photo, keyWith(0.5f).settings);
    ASSERT_TRUE(engine);

    // Another exposure reaches only the chain: the engine output serves it and the next render.
    EXPECT_EQ(render.engineOutputFor(photo, keyWith(2.0f).settings).image().cacheKey(), engine.image().cacheKey());
    render.request(keyWith(2.0f), {});
    EXPECT_TRUE(render.engineOutputFor(photo, keyWith(3.0f).settings));  // also while that render runs
    render.waitForCurrentRun();
    EXPECT_EQ(render.renders(), 2);
    // Two renders, but the engine ran only once: the second render started from the kept engine
    // output.
    EXPECT_EQ(engineRuns, 1);
    EXPECT_TRUE(render.engineOutputFor(photo, keyWith(2.0f).settings));

    // A mask's change leaves the engine output; the HDR amount, another photo or forget() do not.
    render.invalidate();
    EXPECT_TRUE(render.engineOutputFor(photo, keyWith(0.0f).settings));
    SettingObject stronger = keyWith(2.0f).settings;
    stronger.setHdrAmount(stronger.hdrAmount() + 20);
    EXPECT_FALSE(render.engineOutputFor(photo, stronger));
    // A copy of the photo behind a new pointer does not match, so photos are matched by pointer,
    // not by content.
    EXPECT_FALSE(render.engineOutputFor(std::make_shared<const OpenedPhoto>(*photo), keyWith(2.0f).settings));
    render.request(FullSizeRender::Key{photo, stronger, 0}, {});
    render.waitForCurrentRun();
    EXPECT_EQ(engineRuns, 2);
    // forget drops the engine output as well.
    render.forget();
    EXPECT_FALSE(render.engineOutputFor(photo, stronger));
}

TEST(FullSizeRender, ItsResultIsTheExportsRenderAlsoWhenItStartsFromTheKeptEngineOutput)
{
    std::optional<OpenedPhoto> opened = OpenedPhoto::open(QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg"));
    ASSERT_TRUE(opened);
    const auto photo = std::make_shared<const OpenedPhoto>(std::move(*opened));
    FullSizeRender render;
    SettingObject settings = SettingObject::panelDefaults();
    // The second pass changes only the contrast, so its render may start from the engine output
    // kept from the first pass.
    for (float contrast : {0.0f, 40.0f}) {
        settings.setContrast(contrast);
        render.request({photo, settings, 0}, {});
        render.waitForCurrentRun();
        const Picture kept = render.resultFor({photo, settings, 0});
        ASSERT_TRUE(kept);
        const RunResult exported = runExport(*photo, settings, privateTemporaryFolder());
        ASSERT_TRUE(exported.ok());
        // The kept result must match the export pixel for pixel for both contrasts.
        EXPECT_EQ(kept.image(), exported.picture.image()) << "contrast " << contrast;
    }
    EXPECT_EQ(render.renders(), 2);
}

} // namespace
