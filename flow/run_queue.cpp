#include "flow/run_queue.h"

#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <new>

namespace {

void waitUntilDone(std::mutex& mutex, std::condition_variable& finished, const bool& done)
{
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&done] { return done; });
}

} // namespace

RunQueue::RunQueue() = default;

RunQueue::~RunQueue()
{
    // The background work holds its own reference to the run; waiting keeps
    // the engine's scratch files from outliving whoever owns the queue.
    if (current_)
        waitUntilDone(current_->mutex, current_->finished, current_->done);
}

bool RunQueue::start(Work work, Receiver receiver)
{
    if (running_ || !work)
        return false;
    running_ = true;
    receiver_ = std::move(receiver);
    auto run = std::make_shared<Run>();
    current_ = run;
    QThreadPool::globalInstance()->start([this, run, work = std::move(work)] {
        // What the libraries throw ends the run with a reason, not the program.
        RunResult result;
        try {
            result = work();
        } catch (const std::bad_alloc&) {
            result = RunResult::failure(QStringLiteral("not enough memory for the run"));
        } catch (const std::exception& e) {
            result = RunResult::failure(QString::fromLocal8Bit(e.what()).simplified());
        } catch (...) {
            result = RunResult::failure(QStringLiteral("the run failed unexpectedly"));
        }
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            run->result = std::move(result);
            // Posted before done is set: the destructor waits for done, so the
            // context is still there; once it is gone Qt drops the posted call.
            QMetaObject::invokeMethod(&context_, [this, run] { deliver(run); }, Qt::QueuedConnection);
            run->done = true;
        }
        run->finished.notify_all();
    });
    return true;
}

void RunQueue::waitForCurrentRun()
{
    const std::shared_ptr<Run> run = current_;
    if (!run)
        return;
    waitUntilDone(run->mutex, run->finished, run->done);
    if (QThread::currentThread() == context_.thread())
        deliver(run);
}

void RunQueue::deliver(const std::shared_ptr<Run>& run)
{
    // Already handed over by waitForCurrentRun, or a run long gone.
    if (run != current_)
        return;
    current_.reset();
    running_ = false;
    const Receiver receiver = std::move(receiver_);
    receiver_ = nullptr;
    if (receiver)
        receiver(run->result);
}
