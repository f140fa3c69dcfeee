/*
 * Checks measureEngineSpeed with the real engine and with RecordingEngine, whose two callbacks
 * stand in for the engine's entry points. The recorder logs each call by file name and strength
 * and writes the output file, so the tests can see which calls each EngineSwitches setting makes
 * and that the output is deleted afterwards. A missing or empty reference picture, or a missing
 * working folder, is expected to give a rate of 0 with no engine call at all.
 */
#include "flow/speed_measurement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QStringList filesIn(const QString& folder)
{
    // Hidden entries are listed too, so a leftover hidden file would fail the comparison; sorting
    // by name keeps the list order fixed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Records the engine calls by name and arguments and writes an output file, as
// the engine would, so the clean-up can be checked.
struct RecordingEngine {
    std::vector<std::string> calls;

    SpeedMeasurementEngine engine()
    {
        SpeedMeasurementEngine engine;
        // The callbacks capture this, so the recorder must outlive every use of the engine it
        // returns.
        engine.hdrEqualize = [this](const char* in, const char* out, int32_t strength, int32_t colour) {
            calls.push_back("hdr " + name(in) + " " + name(out) + " " + std::to_string(strength) + " "
                            + std::to_string(colour));
            // Writes a small file at the output path so the measurement has an output to delete,
            // which the tests then check is gone.
            return touch(out);
        };
        engine.contrastEnhance = [this](const char* in, const char* out, int32_t strength) {
            calls.push_back("contrast " + name(in) + " " + name(out) + " " + std::to_string(strength));
            return touch(out);
        };
        return engine;
    }

    // Only the file name is kept, so the expected calls do not depend on the temporary folder's
    // path.
    static std::string name(const char* path) { return QFileInfo(QFile::decodeName(path)).fileName().toStdString(); }
    static int touch(const char* path)
    {
        QFile file(QFile::decodeName(path));
        if (file.open(QIODevice::WriteOnly))
            file.write("png");
        return 0;
    }
};

} // namespace

TEST(SpeedMeasurement, ReferencePictureIsCompiledIn)
{
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(kSpeedReferenceResource)));
}

TEST(SpeedMeasurement, RealEngineGivesAPositiveRateAndLeavesNoOutput)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both runs share one folder, so the second measures with the reference copy the first one
    // left behind.
    for (const bool contrast : {false, true}) {
        const EngineSwitches switches{1, true, true, contrast};
        EXPECT_GT(measureEngineSpeed(switches, folder.path()), 0) << contrast;
        // The reference's copy stays for the next measurement; the output goes.
        EXPECT_EQ(filesIn(folder.path()), QStringList{"testImage.png"}) << contrast;
    }
}

TEST(SpeedMeasurement, EngineCallsFollowTheSwitches)
{
    const struct {
        EngineSwitches switches;
        std::vector<std::string> calls;
    } cases[] = {
        {{2, true, true, false}, {"hdr testImage.png outTestImg.png 2 1"}},
        {{3, true, false, false}, {"hdr testImage.png outTestImg.png 3 0"}},
        {{1, true, true, true}, {"hdr testImage.png outTestImg.png 1 1", "contrast outTestImg.png outTestImg.png 0"}},
        {{1, false, true, true}, {"contrast testImage.png outTestImg.png 0"}},
        {{1, false, true, false}, {}},
    };
    // Read from the table: the first switch is the strength passed to the HDR call, the second
    // decides whether it runs, the third becomes its colour argument as 1 or 0, and the fourth
    // adds a contrast call at strength 0, in place on the HDR output or on the reference when
    // there is no HDR call.
    for (const auto& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        RecordingEngine recorder;
        const int64_t rate = measureEngineSpeed(
            c.switches, folder.path(), QString::fromLatin1(kSpeedReferenceResource), recorder.engine());
        EXPECT_EQ(recorder.calls, c.calls);
        // Doing nothing is very fast, never negative nor a wrapped-around number.
        EXPECT_GE(rate, 0);
        EXPECT_FALSE(filesIn(folder.path()).contains("outTestImg.png"));
    }
}

TEST(SpeedMeasurement, NoReferenceMeansNotMeasured)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile empty(folder.filePath("empty.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const EngineSwitches switches{1, true, true, true};
    for (const QString& reference : {folder.filePath("missing.png"), folder.filePath("empty.png"),
                                     QStringLiteral(":/no-such-picture.png")}) {
        RecordingEngine recorder;
        EXPECT_EQ(measureEngineSpeed(switches, folder.path(), reference, recorder.engine()), 0)
            << reference.toStdString();
        EXPECT_TRUE(recorder.calls.empty());
    }
    RecordingEngine recorder;
    EXPECT_EQ(measureEngineSpeed(switches, folder.filePath("no-folder"), QString::fromLatin1(kSpeedReferenceResource),
                                 recorder.engine()),
              0);
    EXPECT_TRUE(recorder.calls.empty());
}
