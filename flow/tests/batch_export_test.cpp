/*
 * Tests the batch export, runBatch directly and through BatchExportRun, on small generated photos
 * in temporary folders. It covers: failures named per photo, no input overwritten, the same bytes
 * at one or two photos at once, output names that clash, cancellation, a memory budget that holds
 * back a second photo, and the background run's signals. runRecorded wraps runBatch, recording
 * under a mutex the indices that start and the outcomes that end, since callbacks for photos run
 * at once may arrive together.
 */
#include "flow/batch_export.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A real JPEG photo from the test data folder, whose path is given when the tests are built.
const QString kSamplePhoto = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

// Gives empty bytes when the file cannot be read, so comparisons fail instead of throwing.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Includes hidden files, so a stray hidden temporary file left by an export would show; sorted by
// name so the lists compare directly.
QStringList fileNamesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Small photos that differ from each other, so a mix-up between two photos
// rendered at once would show.
QStringList writePhotos(const QTemporaryDir& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Each photo differs in width, hue and the white box's position: photo 2 is 192 by 120,
        // with its hue turned 80 degrees.
        QImage image(QSize(160 + 16 * i, 120), QImage::Format_RGB888);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, QColor::fromHsv(40 * i, 200, 40));
        gradient.setColorAt(1, QColor::fromHsv(40 * i + 120, 120, 230));
        painter.fillRect(image.rect(), gradient);
        painter.fillRect(QRect(20 + 8 * i, 30, 50, 40), Qt::white);
        painter.end();
        paths.append(folder.filePath(QStringLiteral("photo%1.png").arg(i)));
        image.save(paths.last());
    }
    return paths;
}

// Writes bytes under a name without checking, to make inputs that are not pictures, and returns
// the full path.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

struct Recorded {
    std::mutex mutex;
    QList<int> started;
    QList<BatchPhotoOutcome> ended;
};

BatchSummary runRecorded(const BatchRequest& request, Recorded* recorded = nullptr,
                 const std::function<void(int)>& onStart = {}, const std::atomic<bool>* cancel = nullptr)
{
    // Stands in for the cancel flag when the caller gives none.
    static const std::atomic<bool> never{false};
    BatchCallbacks callbacks;
    callbacks.photoStarted = [&](int index, const QString&) {
        if (recorded) {
            std::lock_guard<std::mutex> lock(recorded->mutex);
            recorded->started.append(index);
        }
        if (onStart)
            onStart(index);
    };
    callbacks.photoEnded = [&](const BatchPhotoOutcome& outcome) {
        if (recorded) {
            std::lock_guard<std::mutex> lock(recorded->mutex);
            recorded->ended.append(outcome);
        }
    };
    return runBatch(request, callbacks, cancel ? *cancel : never);
}

} // namespace

TEST(BatchExport, AFailedPhotoIsNamedWhileTheOthersAreSavedAndNoInputIsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList photos = writePhotos(folder, 2);
    const QString broken = writeFile(folder, QStringLiteral("broken.png"), "not a picture");
    // Its output would be itself: the output folder is the inputs' own.
    const QString ownFolder = writeFile(folder, QStringLiteral("self.png"), bytesOf(photos[0]));
    QDir(folder.path()).mkdir(QStringLiteral("out"));

    // One and two photos at once must give the same counts, message and files.
    for (int atOnce : {1, 2}) {
        SCOPED_TRACE(atOnce);
        const QString out = folder.filePath(QStringLiteral("out%1").arg(atOnce));
        QDir().mkpath(out);
        BatchRequest request;
        request.inputs = {photos[0], broken, photos[1]};
        request.outDir = out;
        request.photosAtOnce = atOnce;
        Recorded recorded;
        const BatchSummary summary = runRecorded(request, &recorded);
        EXPECT_EQ(summary.total, 3);
        EXPECT_EQ(summary.saved, 2);
        EXPECT_EQ(summary.failed, 1);
        ASSERT_EQ(summary.errors.size(), 1);
        EXPECT_TRUE(summary.errors[0].contains(QStringLiteral("broken.png"))) << summary.errors[0].toStdString();
        EXPECT_EQ(summary.text(), QStringLiteral("2 of 3 photos saved; 1 failed."));
        // Outputs keep their inputs' names; the broken input leaves no file behind.
        EXPECT_EQ(fileNamesIn(out), QStringList({QStringLiteral("photo0.png"), QStringLiteral("photo1.png")}));
        EXPECT_EQ(recorded.started.size(), 3);
        EXPECT_EQ(recorded.ended.size(), 3);
    }

    const QByteArray before = bytesOf(ownFolder);
    BatchRequest onItself;
    onItself.inputs = {ownFolder, photos[1]};
    // out/.. resolves to the inputs' own folder, so each output would replace its input. Both
    // photos fail, the first error names the clash, and the input's bytes stay the same.
    onItself.outDir = folder.path() + QStringLiteral("/out/..");
    const BatchSummary summary = runRecorded(onItself);
    EXPECT_EQ(summary.failed, 2);
    EXPECT_TRUE(summary.errors[0].contains(QStringLiteral("it is one of the inputs"))) << summary.errors[0].toStdString();
    EXPECT_EQ(bytesOf(ownFolder), before);
}

TEST(BatchExport, TwoAtOnceWritesTheSameBytesAsOneAtATime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    BatchRequest request;
    // Five generated photos plus the sample photo, all written as JPEG with an HDR amount of 70.
    request.inputs = writePhotos(folder, 5);
    request.inputs.append(kSamplePhoto);
    request.each.settings.setHdrAmount(70);
    request.format = QStringLiteral("jpg");
    QStringList outputs;
    for (int atOnce : {1, 2}) {
        request.outDir = folder.filePath(QStringLiteral("at-once-%1").arg(atOnce));
        QDir().mkpath(request.outDir);
        request.photosAtOnce = atOnce;
        EXPECT_EQ(runRecorded(request).saved, 6);
        outputs.append(request.outDir);
    }
    const QStringList names = fileNamesIn(outputs[0]);
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(fileNamesIn(outputs[1]), names);
    for (const QString& name : names) {
        const QByteArray one = bytesOf(QDir(outputs[0]).filePath(name));
        EXPECT_FALSE(one.isEmpty());
        // Rendering two photos at once must not change a single byte of any output.
        EXPECT_EQ(one, bytesOf(QDir(outputs[1]).filePath(name))) << name.toStdString();
    }
}

// Two inputs with one output name: the first that is saved keeps it, also
// when both run at once; one that failed leaves it to the next.
TEST(BatchExport, AnOutputNameGoesToTheFirstInputSavedThere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList photos = writePhotos(folder, 2);
    QDir(folder.path()).mkdir(QStringLiteral("a"));
    QDir(folder.path()).mkdir(QStringLiteral("b"));
    // Different folders and types, but the same base name, so both want shot.png in PNG output.
    const QString first = folder.filePath(QStringLiteral("a/shot.png"));
    const QString second = folder.filePath(QStringLiteral("b/shot.jpg"));
    QFile::copy(photos[0], first);
    QFile::copy(kSamplePhoto, second);
    // Its name also maps to shot.png, but it cannot be read.
    const QString brokenFirst = writeFile(folder, QStringLiteral("shot.bmp"), "not a picture");

    struct Case {
        QStringList inputs;
        int saved;
        QString errorPart;
    };
    // First case: the first input takes the name and the second is refused. Second case: the
    // broken input fails and the second input takes the name.
    const Case cases[] = {
        {{first, second}, 1, QStringLiteral("an earlier input of this batch was written there")},
        {{brokenFirst, second}, 1, QStringLiteral("shot.bmp")},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        BatchRequest request;
        request.inputs = c.inputs;
        request.outDir = out.path();
        request.format = QStringLiteral("png");
        request.photosAtOnce = 2;
        const BatchSummary summary = runRecorded(request);
        EXPECT_EQ(summary.saved, c.saved);
        ASSERT_EQ(summary.errors.size(), 1);
        EXPECT_TRUE(summary.errors[0].contains(c.errorPart)) << summary.errors[0].toStdString();
        EXPECT_EQ(fileNamesIn(out.path()), QStringList{QStringLiteral("shot.png")});
    }
}

TEST(BatchExport, CancelFinishesThePhotosUnderWayAndStartsNoMore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    BatchRequest request;
    request.inputs = writePhotos(folder, 4);
    request.outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(request.outDir);
    request.photosAtOnce = 1;
    std::atomic<bool> cancel{false};
    Recorded recorded;
    // The callback sets cancel when the first photo starts. With one at a time, that photo
    // finishes and three never start, yet all four still get an ended outcome.
    const BatchSummary summary = runRecorded(request, &recorded, [&cancel](int) { cancel = true; }, &cancel);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.saved, 1);
    EXPECT_EQ(summary.notStarted, 3);
    EXPECT_EQ(summary.text(), QStringLiteral("1 of 4 photos saved; 3 not started (cancelled)."));
    EXPECT_EQ(fileNamesIn(request.outDir), QStringList{QStringLiteral("photo0.png")});
    ASSERT_EQ(recorded.ended.size(), 4);
    EXPECT_EQ(recorded.ended[0].state, BatchPhotoOutcome::State::Saved);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(recorded.ended[i].state, BatchPhotoOutcome::State::NotStarted);
        // Photos that were not started keep their own indices, in input order.
        EXPECT_EQ(recorded.ended[i].index, i);
    }
}

// Memory for one photo only: the second waits for the first to end.
TEST(BatchExport, ASecondPhotoStartsOnlyWhenMemoryHoldsBoth)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    BatchRequest request;
    request.inputs = writePhotos(folder, 4);
    request.outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(request.outDir);
    request.photosAtOnce = 2;
    // With a budget below any photo's need, only one photo at a time may run even though two are
    // allowed.
    request.memoryBudget = 1; // less than any photo needs
    std::mutex mutex;
    int underWay = 0;
    int most = 0;
    BatchCallbacks callbacks;
    callbacks.photoStarted = [&](int, const QString&) {
        std::lock_guard<std::mutex> lock(mutex);
        // most keeps the highest number of photos running at once.
        most = std::max(most, ++underWay);
    };
    callbacks.photoEnded = [&](const BatchPhotoOutcome&) {
        std::lock_guard<std::mutex> lock(mutex);
        --underWay;
    };
    const std::atomic<bool> never{false};
    EXPECT_EQ(runBatch(request, callbacks, never).saved, 4);
    EXPECT_EQ(most, 1);
}

TEST(BatchExport, TheBackgroundRunSignalsEachPhotoAndTheSummaryOnItsThread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    BatchRequest request;
    request.inputs = writePhotos(folder, 3);
    request.outDir = folder.filePath(QStringLiteral("out"));
    QDir().mkpath(request.outDir);

    BatchExportRun batch;
    QList<int> started;
    int ended = 0;
    BatchSummary summary;
    QEventLoop loop;
    QObject::connect(&batch, &BatchExportRun::photoStarted, [&](int index, const QString&) { started.append(index); });
    QObject::connect(&batch, &BatchExportRun::photoEnded, [&](const BatchPhotoOutcome&) { ++ended; });
    QObject::connect(&batch, &BatchExportRun::finished, [&](const BatchSummary& s) {
        summary = s;
        loop.quit();
    });
    ASSERT_TRUE(batch.start(request));
    EXPECT_TRUE(batch.isRunning());
    // A second start while the first run is still going is refused.
    EXPECT_FALSE(batch.start(request));
    // Ends the loop if finished never comes, so a hang fails the test.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a deadline, not a wait
    loop.exec();
    EXPECT_FALSE(batch.isRunning());
    EXPECT_EQ(summary.saved, 3);
    EXPECT_EQ(ended, 3);
    // Sorted because the test does not rely on any start order.
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, QList<int>({0, 1, 2}));
    EXPECT_EQ(fileNamesIn(request.outDir).size(), 3);
}
