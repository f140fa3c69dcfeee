#include "flow/preview_session.h"

#include "adjust/chain.h"
#include "document/picture_writer.h"
#include "document/save_image.h"
#include "document/tests/dng_fixture.h"
#include "flow/export_flow.h"
#include "flow/temporary_folder.h"
#include "flow/tests/pixel_bytes.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kPhoto = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

// A session with the test photo open and its preview-size input set.
struct OpenSession {
    PreviewSession session;
    QList<bool> finished;

    OpenSession()
    {
        QObject::connect(&session, &PreviewSession::runFinished, [this](bool ok) { finished.append(ok); });
        QString reason;
        EXPECT_TRUE(session.open(kPhoto, &reason)) << reason.toStdString();
        session.setPreviewInput(session.photo()->previewSizeCopy(QSizeF(160, 120)));
    }

    // Renders and waits for the result; whether the run delivered a picture.
    bool render(const SettingObject& settings)
    {
        const qsizetype before = finished.size();
        if (!session.render(settings))
            return false;
        session.waitForCurrentRun();
        return finished.size() == before + 1 && finished.last();
    }

    // What the file way gives for the same input and settings.
    Picture fileWay(const SettingObject& settings) const
    {
        return renderPicture(session.previewInput(), session.photo()->file().fileName(), settings,
                                 privateTemporaryFolder(), EngineRoute::ScratchFiles)
            .picture;
    }
};

// A chain that records the contrast it was asked for and then waits until
// the test lets a call through, standing in for a slow chain.
struct GatedChain {
    std::mutex mutex;
    std::condition_variable opened;
    int allowed = 0;
    std::vector<float> asked;

    PreviewSession::Chain chain()
    {
        return [this](const Picture& picture, const SettingObject& settings) {
            std::unique_lock<std::mutex> lock(mutex);
            asked.push_back(settings.contrast());
            opened.wait(lock, [this] { return allowed > 0; });
            --allowed;
            lock.unlock();
            return tonelift::adjustedPicture(picture, settings);
        };
    }
    void allow(int calls)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            allowed += calls;
        }
        opened.notify_all();
    }
    std::vector<float> askedSoFar()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }
    // Until the call under way has recorded what it was asked.
    void waitForCalls(size_t count)
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (asked.size() >= count)
                    return;
            }
            std::this_thread::yield();
        }
    }
};

SettingObject withContrast(float contrast)
{
    SettingObject settings;
    settings.setContrast(contrast);
    return settings;
}

} // namespace

TEST(RefreshTable, NamesEveryFieldOnceAndGivesTheDeepestStageOfAChange)
{
    QSet<QString> names;
    for (const RefreshRow& row : refreshTable()) {
        const QString name = QString::fromLatin1(row.field);
        EXPECT_FALSE(names.contains(name)) << row.field;
        names.insert(name);
    }
    // 36 amounts (the HDR amount among them), three switches, the colour-filter mode, title and date.
    EXPECT_EQ(names.size(), 36 + 3 + 1 + 2);

    const SettingObject base = SettingObject::panelDefaults();
    const struct {
        const char* change;
        void (*apply)(SettingObject&);
        RefreshStage stage;
    } cases[] = {
        {"nothing", [](SettingObject&) {}, RefreshStage::MaskBlendOnly},
        {"title", [](SettingObject& s) { s.setPresetTitle("Action Monitor"); }, RefreshStage::MaskBlendOnly},
        {"exposure", [](SettingObject& s) { s.setExposure(12); }, RefreshStage::AdjustmentsOnly},
        {"red luminance", [](SettingObject& s) { s.setRedLuminance(-20); }, RefreshStage::AdjustmentsOnly},
        {"colour-filter mode", [](SettingObject& s) { s.setColorFilterMode(0); }, RefreshStage::AdjustmentsOnly},
        {"HDR amount", [](SettingObject& s) { s.setHdrAmount(40); }, RefreshStage::EngineAndAdjustments},
        {"colour correction", [](SettingObject& s) { s.setApplyColorCorrection(false); },
         RefreshStage::EngineAndAdjustments},
        {"contrast and exposure",
         [](SettingObject& s) {
             s.setApplyContrastCorrection(true);
             s.setExposure(5);
         },
         RefreshStage::EngineAndAdjustments},
    };
    for (const auto& c : cases) {
        SettingObject changed = base;
        c.apply(changed);
        EXPECT_EQ(refreshStageFor(base, changed), c.stage) << c.change;
    }
}

TEST(PreviewSession, RunsInMemoryAndGivesTheFileWaysPictureByteForByte)
{
    OpenSession s;
    EXPECT_EQ(s.session.path(), kPhoto);
    SettingObject settings = SettingObject::panelDefaults();
    ASSERT_TRUE(s.render(settings));
    EXPECT_EQ(s.session.engineRuns(), 1);
    EXPECT_TRUE(pixelBytes(s.session.adjustedResult()) == pixelBytes(s.fileWay(settings)));
    EXPECT_GT(s.session.pixelsProcessRate(), 0);

    // An adjustment reuses the engine's result; the picture is still the file way's.
    settings.setExposure(30);
    EXPECT_EQ(s.session.stageFor(settings), RefreshStage::AdjustmentsOnly);
    ASSERT_TRUE(s.render(settings));
    EXPECT_EQ(s.session.engineRuns(), 1);
    EXPECT_TRUE(pixelBytes(s.session.adjustedResult()) == pixelBytes(s.fileWay(settings)));

    // A new name changes no pixel: the kept result comes back as it is.
    const qint64 kept = s.session.adjustedResult().image().cacheKey();
    settings.setPresetTitle("Action Monitor");
    EXPECT_EQ(s.session.stageFor(settings), RefreshStage::MaskBlendOnly);
    ASSERT_TRUE(s.render(settings));
    EXPECT_EQ(s.session.adjustedResult().image().cacheKey(), kept);

    // The HDR amount is read by the engine: it runs again.
    settings.setHdrAmount(60);
    EXPECT_EQ(s.session.stageFor(settings), RefreshStage::EngineAndAdjustments);
    ASSERT_TRUE(s.render(settings));
    EXPECT_EQ(s.session.engineRuns(), 2);
    EXPECT_TRUE(pixelBytes(s.session.adjustedResult()) == pixelBytes(s.fileWay(settings)));

    // A new preview input (the window was resized) needs the engine again.
    s.session.setPreviewInput(s.session.photo()->previewSizeCopy(QSizeF(120, 90)));
    EXPECT_EQ(s.session.stageFor(settings), RefreshStage::EngineAndAdjustments);
    ASSERT_TRUE(s.render(settings));
    EXPECT_EQ(s.session.adjustedResult().image().size(), QSize(120, 90));
}

TEST(PreviewSession, OneRunAtATimeAndAFailingEngineSaysWhyAndKeepsThePicture)
{
    OpenSession s;
    SettingObject settings = SettingObject::panelDefaults();
    ASSERT_TRUE(s.render(settings));
    const QByteArray shown = pixelBytes(s.session.adjustedResult());

    ASSERT_TRUE(s.session.render(settings));
    EXPECT_TRUE(s.session.isRunning());
    EXPECT_FALSE(s.session.render(settings)); // refused, not queued
    s.session.waitForCurrentRun();

    s.session.setEngine([](const Picture&, const QString& name, const EngineSwitches&, const QString&) {
        return RunResult::failure(QStringLiteral("the engine wrote no output for %1").arg(name));
    });
    settings.setHdrAmount(70);
    EXPECT_FALSE(s.render(settings));
    EXPECT_EQ(s.finished.last(), false);
    EXPECT_EQ(s.session.lastError(), "the engine wrote no output for leuven-small.jpg");
    EXPECT_TRUE(pixelBytes(s.session.adjustedResult()) == shown);
    // Nothing of the failed run is reused: the next asks the engine again.
    EXPECT_EQ(s.session.stageFor(settings), RefreshStage::EngineAndAdjustments);
}

TEST(PreviewSession, SaveUsesTheOpenedPhotoAndCloseLetsEverythingGo)
{
    OpenSession s;
    const std::shared_ptr<const OpenedPhoto> photo = s.session.photo();
    SettingObject settings = SettingObject::panelDefaults();
    ASSERT_TRUE(s.render(settings));

    // Save takes the session's photo: no second reading of the file.
    QTemporaryDir folder;
    const RunResult full = runExport(*photo, settings, privateTemporaryFolder());
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    EXPECT_EQ(full.picture.image().size(), photo->pixelSize());
    const QString destination = QDir(folder.path()).filePath("saved.png");
    const SaveResult saved = saveEnhancedImageInDirectoryPath(destination, full.picture, *photo,
                                                              *saveFormatForType(QStringLiteral("png")), 0.9f);
    ASSERT_TRUE(saved.saved) << saved.error.toStdString();
    EXPECT_EQ(QImageReader(destination).size(), photo->pixelSize());

    // Opens that wait keep their order; a file that cannot be opened leaves the photo open.
    s.session.addWaitingOpen("/a.jpg");
    s.session.addWaitingOpen("/b.jpg");
    QString reason;
    EXPECT_FALSE(s.session.open(QDir(folder.path()).filePath("missing.jpg"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(s.session.photo(), photo);
    EXPECT_EQ(s.session.takeWaitingOpens(), QStringList({"/a.jpg", "/b.jpg"}));
    EXPECT_FALSE(s.session.hasWaitingOpens());

    s.session.addWaitingOpen("/c.jpg");
    s.session.close();
    EXPECT_FALSE(s.session.isOpen());
    EXPECT_TRUE(s.session.path().isEmpty());
    EXPECT_TRUE(s.session.previewInput().isNull());
    EXPECT_TRUE(s.session.adjustedResult().isNull());
    EXPECT_FALSE(s.session.hasWaitingOpens());
    EXPECT_FALSE(s.session.render(settings));
    EXPECT_EQ(photo.use_count(), 1); // the test's copy is the last one
}

TEST(PreviewSession, SaveOfAnOpenedRawNeedsNoSecondReadingOrDevelopment)
{
    // A RAW opened in the session is developed from the bytes read at opening;
    // with the file gone, Save still has everything it needs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DngFixture fixture;
    fixture.scene = QImage(96, 64, QImage::Format_RGB32);
    fixture.scene.fill(QColor(90, 140, 200));
    QPainter(&fixture.scene).fillRect(0, 0, 48, 32, QColor(230, 200, 60));
    const QString raw = QDir(folder.path()).filePath("camera.dng");
    ASSERT_TRUE(writeDng(raw, fixture));

    PreviewSession session;
    QString reason;
    ASSERT_TRUE(session.open(raw, &reason)) << reason.toStdString();
    const std::shared_ptr<const OpenedPhoto> photo = session.photo();
    ASSERT_TRUE(QFile::remove(raw));

    const SettingObject settings = SettingObject::panelDefaults();
    const RunResult full = runExport(*photo, settings, privateTemporaryFolder());
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    EXPECT_EQ(full.picture.image().size(), photo->pixelSize());
    EXPECT_EQ(full.picture.image().size(), photo->picture().image().size());
    const QString destination = QDir(folder.path()).filePath("saved.png");
    const SaveResult saved = saveEnhancedImageInDirectoryPath(destination, full.picture, *photo,
                                                              *saveFormatForType(QStringLiteral("png")), 0.9f);
    ASSERT_TRUE(saved.saved) << saved.error.toStdString();
    EXPECT_EQ(QImageReader(destination).size(), photo->pixelSize());
}

TEST(PreviewSession, LiveFramesLetTheNewestRequestWinAndTheReleaseRendersExactlyAfterThem)
{
    OpenSession s;
    ASSERT_TRUE(s.render(withContrast(0)));
    QList<Picture> frames;
    QObject::connect(&s.session, &PreviewSession::liveFrameReady, [&frames](const Picture& f) { frames.append(f); });
    GatedChain gate;
    s.session.setChain(gate.chain());

    // Four values while the first one's frame computes: the two in between
    // are dropped, never queued; the newest runs next.
    ASSERT_TRUE(s.session.requestLiveFrame(withContrast(10)));
    gate.waitForCalls(1);
    for (float contrast : {20.0f, 30.0f, 40.0f})
        EXPECT_TRUE(s.session.requestLiveFrame(withContrast(contrast)));
    gate.allow(2);
    s.session.waitForLiveFrames();
    EXPECT_EQ(gate.askedSoFar(), (std::vector<float>{10, 40}));
    EXPECT_EQ(s.session.liveRequestsDropped(), 2);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.last().image().size(), s.session.previewInput().image().size() / PreviewSession::kLiveProxyDivisor);
    EXPECT_EQ(frames.last().size(), s.session.previewInput().size());
    EXPECT_TRUE(s.finished.size() == 1); // live frames are no runs

    // The release's exact render while a frame computes: that frame shows,
    // a quick frame of the final value follows, then the exact render (full
    // size, the real chain); nothing is asked twice.
    ASSERT_TRUE(s.session.requestLiveFrame(withContrast(50)));
    gate.waitForCalls(3);
    EXPECT_TRUE(s.session.render(withContrast(55)));
    EXPECT_TRUE(s.session.render(withContrast(60))); // the newest release wins
    EXPECT_TRUE(s.session.hasRenderWaiting());
    EXPECT_FALSE(s.session.requestLiveFrame(withContrast(70))); // the render goes first
    gate.allow(3);
    s.session.waitForCurrentRun();
    EXPECT_EQ(gate.askedSoFar(), (std::vector<float>{10, 40, 50, 60, 60}));
    EXPECT_EQ(frames.size(), 4);
    ASSERT_EQ(s.finished.size(), 2);
    EXPECT_TRUE(s.finished.last());
    EXPECT_TRUE(pixelBytes(s.session.adjustedResult())
                == pixelBytes(tonelift::adjustedPicture(s.session.engineResult(), withContrast(60))));
}

TEST(PreviewSession, ALiveFrameOfTheHdrAmountRunsTheEngineOnTheProxy)
{
    OpenSession s;
    ASSERT_TRUE(s.render(SettingObject()));
    const int engineRunsBefore = s.session.engineRuns();
    QSize engineInput;
    s.session.setEngine([&engineInput](const Picture& input, const QString&, const EngineSwitches&, const QString&) {
        engineInput = input.image().size();
        return RunResult{input, QString()};
    });
    QList<Picture> frames;
    QObject::connect(&s.session, &PreviewSession::liveFrameReady, [&frames](const Picture& f) { frames.append(f); });
    SettingObject moved;
    moved.setHdrAmount(SettingObject().hdrAmount() + 10);
    ASSERT_TRUE(s.session.requestLiveFrame(moved));
    s.session.waitForLiveFrames();
    const QSize preview = s.session.previewInput().image().size();
    EXPECT_EQ(engineInput, preview / PreviewSession::kLiveProxyDivisor);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().size(), s.session.previewInput().size());
    // Nothing of a live frame is kept: the exact render still asks the engine.
    EXPECT_EQ(s.session.stageFor(moved), RefreshStage::EngineAndAdjustments);
    EXPECT_EQ(s.session.engineRuns(), engineRunsBefore);
}
