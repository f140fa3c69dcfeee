/*
 * Exports many photos with the same settings, a few at a time, each through exportPhoto. runBatch
 * starts helper threads that, together with the calling thread, run work(), then joins them and
 * builds the summary with finish(). work() hands out inputs in order under one mutex. It waits on
 * a condition variable until the photo's estimated memory fits the budget and no earlier photo
 * bound for the same output is still running. A second mutex keeps callbacks from overlapping.
 * BatchExportRun runs a batch on its own thread and turns the callbacks into Qt signals queued to
 * the object's thread.
 */
#include "flow/batch_export.h"

#include "document/picture_writer.h"
#include "flow/quoted_path.h"
#include "flow/temporary_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace {

// The most a photo's render holds at once for each of its pixels: the
// decoded file, the engine's planes, the chain's and the encoder's copies.
// A 12-megapixel JPEG peaks at about 21 bytes a pixel (the README's batch
// timing); this leaves half as much again to spare.
constexpr qint64 kPeakBytesPerPixel = 32;
// A picture whose size its header does not tell cheaply (camera RAW, HEIF)
// counts as this many pixels.
constexpr qint64 kUnknownPixels = 40'000'000;
// Kept free for the window and the rest of the system.
constexpr qint64 kReservedBytes = 256ll << 20;

// QImageReader reads only the header. An invalid or empty size counts as kUnknownPixels, which
// reserves 40M × 32 = 1.28 GB.
qint64 pixelsOf(const QString& path)
{
    const QSize size = QImageReader(path).size();
    return size.isValid() && !size.isEmpty() ? qint64(size.width()) * size.height() : kUnknownPixels;
}

// MemAvailable of /proc/meminfo; none known counts as plenty.
qint64 availableMemory()
{
    // Without /proc/meminfo the budget is effectively unlimited.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::numeric_limits<qint64>::max();
    for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        // A line such as "MemAvailable:   8123456 kB" splits into fields whose second is the
        // number of kilobytes.
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
        return ok ? kilobytes * 1024 : std::numeric_limits<qint64>::max();
    }
    return std::numeric_limits<qint64>::max();
}

int defaultPhotosAtOnce()
{
    // By default at least one and at most two photos run at once.
    return std::clamp(QThread::idealThreadCount(), 1, 2);
}

// One batch's shared state; every field under `mutex`.
class BatchState {
public:
    // The budget is the request's own when positive, otherwise available memory less
    // kReservedBytes. If little memory is free, it can come out zero or negative; then photos run
    // one at a time, because a photo may always start when none is running.
    BatchState(const BatchRequest& request, const BatchCallbacks& callbacks, const std::atomic<bool>& cancel)
        : request_(request), callbacks_(callbacks), cancel_(cancel), outcomes_(request.inputs.size()),
          ended_(request.inputs.size(), false), needs_(request.inputs.size()), budget_(request.memoryBudget > 0 ? request.memoryBudget : availableMemory() - kReservedBytes)
    {
        for (int i = 0; i < request.inputs.size(); ++i) {
            BatchPhotoOutcome& outcome = outcomes_[i];
            outcome.index = i;
            outcome.input = request.inputs[i];
            outcome.output = batchOutputPath(outcome.input, request.outDir, request.format);
            // The absolute path is the key, so two inputs with the same base name and extension in
            // the same output folder compare equal.
            outputKeys_.append(QFileInfo(outcome.output).absoluteFilePath());
        }
    }

    // Takes photos in input order until none is left or the batch is cancelled.
    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Cancel is checked before each new photo is taken. A photo taken but still waiting
            // returns with ended_ false, so finish() reports it as not started.
            if (cancel_ || next_ >= int(outcomes_.size()))
                return;
            const int index = next_++;
            needs_[index] = kPeakBytesPerPixel * pixelsOf(request_.inputs[index]);
            // Memory for this one beside those under way, or none under way;
            // and an earlier photo bound for the same file has ended.
            changed_.wait(lock, [&] {
                // Allowing a photo when none is running keeps one bigger than the whole budget
                // from waiting forever. With a 1 GB budget, two 12-megapixel photos at 384 MB each
                // fit, and a third waits.
                return cancel_ || ((running_ == 0 || reserved_ + needs_[index] <= budget_) && !earlierSameOutputRunning(index));
            });
            if (cancel_)
                return;
            // Decided under the lock once every earlier photo for the same file has ended, so
            // their Saved state is final.
            QString error = refusal(index);
            outcomes_[index].state = BatchPhotoOutcome::State::Failed; // until saved
            ++running_;
            // The reservation is taken even for a refused photo and released only when it ends.
            reserved_ += needs_[index];
            lock.unlock();

            // Called without mutex_, so a slow callback does not stop other workers from taking
            // photos.
            report([&] {
                if (callbacks_.photoStarted)
                    callbacks_.photoStarted(index, request_.inputs[index]);
            });
            ExportResult exported;
            if (error.isEmpty()) {
                // Copies the shared settings, points them at this photo's input and output, and
                // clears the format, mask and step hooks.
                ExportRequest single = request_.each;
                single.source = request_.inputs[index];
                single.destination = outcomes_[index].output;
                single.format = nullptr;
                single.mask = ExportPictureHook();
                single.stepDone = nullptr;
                exported = exportPhoto(single, temporaryFolder_);
                // A refused photo skips the export; its refusal text stays as the error and
                // exported keeps its default value.
                error = exported.error;
            }

            lock.lock();
            BatchPhotoOutcome& outcome = outcomes_[index];
            outcome.state = exported.saved ? BatchPhotoOutcome::State::Saved : BatchPhotoOutcome::State::Failed;
            outcome.error = exported.saved ? QString() : error;
            outcome.warnings = exported.warnings;
            // A copy is taken under the lock so the callback sees a consistent outcome after
            // unlocking.
            const BatchPhotoOutcome ended = outcome;
            lock.unlock();
            // Told before a photo waiting for its memory or its file starts.
            report([&] {
                if (callbacks_.photoEnded)
                    callbacks_.photoEnded(ended);
            });
            lock.lock();
            ended_[index] = true;
            --running_;
            reserved_ -= needs_[index];
            lock.unlock();
            // notify_all is needed because each waiter waits on its own condition: memory, or a
            // particular earlier photo.
            changed_.notify_all();
        }
    }

    // Every input the batch did not start ends as not started, in input order.
    BatchSummary finish()
    {
        BatchSummary summary;
        summary.total = int(outcomes_.size());
        // Reports the flag as it stands at the end, even when every photo finished.
        summary.cancelled = cancel_;
        for (BatchPhotoOutcome& outcome : outcomes_) {
            // Runs after every worker has joined, so no locking is needed; photoEnded for
            // unstarted photos is called on this thread.
            if (!ended_[outcome.index]) {
                outcome.state = BatchPhotoOutcome::State::NotStarted;
                if (callbacks_.photoEnded)
                    callbacks_.photoEnded(outcome);
            }
            switch (outcome.state) {
            case BatchPhotoOutcome::State::Saved:
                ++summary.saved;
                break;
            case BatchPhotoOutcome::State::Failed:
                ++summary.failed;
                summary.errors.append(outcome.error);
                break;
            case BatchPhotoOutcome::State::NotStarted:
                ++summary.notStarted;
                break;
            }
        }
        return summary;
    }

private:
    // A plain scan of earlier indices comparing absolute-path keys.
    bool earlierSameOutputRunning(int index) const
    {
        for (int earlier = 0; earlier < index; ++earlier)
            if (outputKeys_[earlier] == outputKeys_[index] && !ended_[earlier])
                return true;
        return false;
    }

    // Why the photo at `index` must not be written, before any work on it.
    QString refusal(int index) const
    {
        const QString& output = outcomes_[index].output;
        // By the files' identity, so no spelling, symbolic or hard link lets a batch overwrite an input.
        const auto isOutput = [&output](const QString& input) { return isSameFile(input, output); };
        if (std::any_of(request_.inputs.begin(), request_.inputs.end(), isOutput))
            return QCoreApplication::translate("BatchExport", "cannot write %1: it is one of the inputs").arg(quotedPath(output));
        // A later photo for the same output is refused only if an earlier one was saved there;
        // after an earlier failure it may still write.
        for (int earlier = 0; earlier < index; ++earlier)
            if (outputKeys_[earlier] == outputKeys_[index] && outcomes_[earlier].state == BatchPhotoOutcome::State::Saved)
                return QCoreApplication::translate("BatchExport", "cannot write %1: an earlier input of this batch was written there").arg(quotedPath(output));
        return QString();
    }

    template <typename Call>
    void report(Call call)
    {
        std::lock_guard<std::mutex> lock(reportMutex_);
        call();
    }

    const BatchRequest& request_;
    const BatchCallbacks& callbacks_;
    const std::atomic<bool>& cancel_;
    // One private temporary folder per batch, shared by all workers.
    const QString temporaryFolder_ = privateTemporaryFolder();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<BatchPhotoOutcome> outcomes_;
    QStringList outputKeys_;
    std::vector<bool> ended_;
    std::vector<qint64> needs_;
    const qint64 budget_;
    qint64 reserved_ = 0;
    int running_ = 0;
    int next_ = 0;

    std::mutex reportMutex_;
};

} // namespace

QString BatchSummary::text() const
{
    // For example "3 of 5 photos saved; 1 failed; 1 not started (cancelled)."
    QString line = total == 1 ? QCoreApplication::translate("BatchExport", "%1 of 1 photo saved").arg(saved)
                              : QCoreApplication::translate("BatchExport", "%1 of %2 photos saved").arg(saved).arg(total);
    if (failed > 0)
        line += QCoreApplication::translate("BatchExport", "; %1 failed").arg(failed);
    if (notStarted > 0)
        line += QCoreApplication::translate("BatchExport", "; %1 not started (cancelled)").arg(notStarted);
    return line + QLatin1Char('.');
}

QString batchOutputPath(const QString& input, const QString& outDir, const QString& format)
{
    const QFileInfo in(input);
    // With no format given, the input's suffix chooses the type; a type that cannot be saved falls
    // back to JPEG, and the first listed extension is used. completeBaseName keeps inner dots, so
    // "IMG.tar.png" becomes "IMG.tar.png" in outDir.
    const ImageFormat* type = saveFormatForType(format.isEmpty() ? in.suffix() : format);
    if (!type)
        type = saveFormatForType(QStringLiteral("jpg"));
    const QString extension = QString::fromLatin1(type->extensions).section(QLatin1Char(' '), 0, 0);
    return QDir(outDir).filePath(in.completeBaseName() + QLatin1Char('.') + extension);
}

QString batchRequestProblem(const BatchRequest& request)
{
    if (!request.format.isEmpty() && !saveFormatForType(request.format))
        return QCoreApplication::translate("BatchExport", "unknown picture type '%1'").arg(request.format);
    if (!QFileInfo(request.outDir).isDir())
        return QCoreApplication::translate("BatchExport", "cannot write into %1: no such folder").arg(quotedPath(request.outDir));
    return QString();
}

BatchSummary runBatch(const BatchRequest& request, const BatchCallbacks& callbacks, const std::atomic<bool>& cancel)
{
    BatchState state(request, callbacks, cancel);
    // With no inputs, workers is zero, no thread starts, and work() returns at once with an empty
    // summary.
    const int limit = request.photosAtOnce > 0 ? request.photosAtOnce : defaultPhotosAtOnce();
    const int workers = std::min(limit, int(request.inputs.size()));
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread is the first worker.
    for (int i = 1; i < workers; ++i)
        helpers.emplace_back([&state] { state.work(); });
    state.work();
    for (std::thread& helper : helpers)
        helper.join();
    return state.finish();
}

// ---------------------------------------------------------------------------

BatchExportRun::BatchExportRun(QObject* parent)
    : QObject(parent), cancel_(std::make_shared<std::atomic<bool>>(false))
{
}

BatchExportRun::~BatchExportRun()
{
    // Cancels and joins, so the worker thread, which uses this, never outlives the object.
    cancel_->store(true);
    if (worker_.joinable())
        worker_.join();
}

bool BatchExportRun::start(const BatchRequest& request)
{
    // One batch at a time. The finished previous thread is joined before reuse, because assigning
    // to a joinable std::thread terminates the program.
    if (running_)
        return false;
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    // A fresh flag for each run; the thread keeps its own shared pointer, so replacing cancel_
    // later cannot affect a batch under way.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker_ = std::thread([this, request, cancel = cancel_] {
        BatchCallbacks callbacks;
        callbacks.photoStarted = [this](int index, const QString& input) {
            // Queued to this object's thread, so signals are emitted there and not on the worker
            // threads; index and input are copied into the call.
            QMetaObject::invokeMethod(this, [this, index, input] { emit photoStarted(index, input); }, Qt::QueuedConnection);
        };
        callbacks.photoEnded = [this](const BatchPhotoOutcome& outcome) {
            QMetaObject::invokeMethod(this, [this, outcome] { emit photoEnded(outcome); }, Qt::QueuedConnection);
        };
        const BatchSummary summary = runBatch(request, callbacks, *cancel);
        QMetaObject::invokeMethod(this, [this, summary] {
            // running_ is cleared on the object's thread, the only thread start() and cancel()
            // read it from, just before finished is emitted.
            running_ = false;
            emit finished(summary);
        }, Qt::QueuedConnection);
    });
    return true;
}

void BatchExportRun::cancel()
{
    // Does nothing when idle. Photos already under way still finish; the rest end as not started.
    if (running_)
        cancel_->store(true);
}
