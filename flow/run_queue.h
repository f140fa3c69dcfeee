#pragma once

#include "flow/run_flow.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One engine run at a time on the global thread pool. The result goes to its
// receiver on the thread that made the queue (the main thread), queued behind
// the events already waiting there. A request while a run is under way is
// refused: the window disables the controls a run reads, and anything that
// still gets through must not start a second run.
class RunQueue {
public:
    using Work = std::function<RunResult()>;
    using Receiver = std::function<void(const RunResult&)>;

    RunQueue();
    // Waits for a run still under way; its result is dropped.
    ~RunQueue();
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;

    // Starts work in the background; false, and nothing started, while a
    // run is under way (until its receiver has been called).
    bool start(Work work, Receiver receiver);
    bool isRunning() const { return running_; }

    // Blocks until the background work is done, then hands its result to the
    // receiver at once (on the queue's thread only). Afterwards no run is under
    // way. For closing the window and for tests.
    void waitForCurrentRun();

private:
    struct Run {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        RunResult result;
    };

    void deliver(const std::shared_ptr<Run>& run);

    QObject context_; // lives on the queue's thread: where results arrive
    bool running_ = false;
    std::shared_ptr<Run> current_;
    Receiver receiver_;
};
