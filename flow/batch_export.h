#pragma once

#include "flow/export_flow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A series of photos rendered with one settings record into one folder: the
// batch of `tonelift-cli render --out-dir` and the window's Export All. Each
// photo goes through exportPhoto (flow/export_flow.h), so a photo of a batch
// is byte for byte what a single render makes of it. An input is never
// written; a photo that fails is reported by name and the rest go on; Cancel
// lets the photos under way finish and starts no more.

struct BatchRequest {
    QStringList inputs;
    QString outDir;
    // The type every output gets ("png"); empty: each input's own, JPEG where
    // that type cannot be written.
    QString format;
    // What every photo's export takes: the settings, the quality and the other
    // choices of a single export. Its source and destination are each photo's,
    // its type follows the destination, and it has no mask.
    ExportRequest each;
    // Photos rendered at the same time at most; 0: as many as the processor's
    // cores, up to two. Fewer run together when memory does not allow them.
    int photosAtOnce = 0;
    // The memory the photos under way may hold together; 0: what the system
    // has free, less a reserve. A photo alone always runs.
    qint64 memoryBudget = 0;
};

// What became of one input.
struct BatchPhotoOutcome {
    enum class State { Saved, Failed, NotStarted };
    int index = 0;
    QString input;
    QString output;
    State state = State::NotStarted;
    // One line that names the file and the reason, when it failed.
    QString error;
    QStringList warnings;
};

struct BatchSummary {
    int total = 0;
    int saved = 0;
    int failed = 0;
    // Left when the batch was cancelled.
    int notStarted = 0;
    bool cancelled = false;
    // The failed photos' lines, in input order.
    QStringList errors;

    // "18 of 20 photos saved; 2 failed." and so on, for a person.
    QString text() const;
};

// Where a batch writes one input: the output folder, the input's name, the
// chosen type's usual extension (the input's own type when none was chosen,
// JPEG when that one cannot be written).
QString batchOutputPath(const QString& input, const QString& outDir, const QString& format);

// Why the request cannot start at all (an unknown type, no such folder);
// empty when it can.
QString batchRequestProblem(const BatchRequest& request);

// Runs a batch on the calling thread, photos side by side on worker threads.
// The callbacks come from those threads, one at a time, in the order the
// photos start and end; `photoEnded` gets every input, in input order for the
// ones the batch never started. Returns once every started photo has ended.
struct BatchCallbacks {
    std::function<void(int index, const QString& input)> photoStarted;
    std::function<void(const BatchPhotoOutcome&)> photoEnded;
};
BatchSummary runBatch(const BatchRequest& request, const BatchCallbacks& callbacks, const std::atomic<bool>& cancel);

// A batch in the background for the window: its signals arrive on the thread
// that made it. Cancel ends it after the photos under way. Destroying it
// cancels and waits for them.
class BatchExportRun : public QObject {
    Q_OBJECT
public:
    explicit BatchExportRun(QObject* parent = nullptr);
    ~BatchExportRun() override;

    // False while a batch is under way.
    bool start(const BatchRequest& request);
    void cancel();
    bool isRunning() const { return running_; }
    bool isCancelling() const { return running_ && cancel_->load(); }

signals:
    void photoStarted(int index, const QString& input);
    void photoEnded(const BatchPhotoOutcome& outcome);
    void finished(const BatchSummary& summary);

private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::thread worker_;
    bool running_ = false;
};
