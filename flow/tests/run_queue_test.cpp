/*
 * Tests RunQueue, which runs one piece of work at a time on a background thread and hands its
 * RunResult to a receiver on the main thread. Results arrive through the main thread's events, or
 * at once when waitForCurrentRun is called; start refuses while a run is busy and refuses empty
 * work. Exceptions thrown by the work become failure reasons, and destroying the queue waits for
 * the run and drops its result.
 */
#include "flow/run_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include <atomic>
#include <future>
#include <optional>

namespace {

Picture onePixel()
{
    QImage image(1, 1, Picture::kFormat);
    image.fill(Qt::white);
    return Picture(image);
}

// Runs the main thread's events until done() or a generous deadline.
template <typename Done>
bool processEventsUntil(Done done)
{
    // Each wait gives up after 50 ms so done() is checked again regularly; the 30 second deadline
    // keeps a lost result from hanging the test, and the final done() lets the caller assert.
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace

TEST(RunQueue, WorkRunsInTheBackgroundAndTheResultArrivesOnTheMainThread)
{
    RunQueue queue;
    // Atomic because the background thread writes it while the main thread later reads it.
    std::atomic<QThread*> workThread{nullptr};
    QThread* receiverThread = nullptr;
    std::optional<RunResult> received;
    ASSERT_TRUE(queue.start(
        [&] {
            workThread = QThread::currentThread();
            return RunResult{onePixel(), QString()};
        },
        [&](const RunResult& result) {
            receiverThread = QThread::currentThread();
            received = result;
        }));
    EXPECT_TRUE(queue.isRunning());
    ASSERT_TRUE(processEventsUntil([&] { return received.has_value(); }));
    EXPECT_NE(workThread.load(), QThread::currentThread());
    EXPECT_EQ(receiverThread, QThread::currentThread());
    EXPECT_TRUE(received->ok());
    EXPECT_FALSE(queue.isRunning());
}

TEST(RunQueue, ASecondRequestWhileRunningIsRefused)
{
    RunQueue queue;
    std::promise<void> release;
    // The first run blocks on this future until the test releases it, keeping the queue busy while
    // the second start is tried.
    std::shared_future<void> released = release.get_future().share();
    int firstResults = 0;
    ASSERT_TRUE(queue.start(
        [released] {
            released.wait();
            return RunResult::failure(QStringLiteral("first"));
        },
        [&](const RunResult& result) {
            ++firstResults;
            EXPECT_EQ(result.error, QStringLiteral("first"));
        }));
    bool secondRan = false;
    EXPECT_FALSE(queue.start([&] { secondRan = true; return RunResult(); }, [](const RunResult&) {}));

    release.set_value();
    queue.waitForCurrentRun();
    // Waiting hands the result over at once, and only once.
    EXPECT_EQ(firstResults, 1);
    EXPECT_FALSE(queue.isRunning());
    // Processing events afterwards must not deliver the same result a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(firstResults, 1);
    EXPECT_FALSE(secondRan);

    // Free again once the result is delivered.
    std::optional<RunResult> third;
    ASSERT_TRUE(queue.start([] { return RunResult{onePixel(), QString()}; },
                            [&](const RunResult& result) { third = result; }));
    queue.waitForCurrentRun();
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->ok());
}

TEST(RunQueue, FailuresKeepTheirReason)
{
    RunQueue queue;
    QString error;
    ASSERT_TRUE(queue.start([] { return RunResult::failure(QStringLiteral("the engine wrote no output for a.jpg")); },
                            [&](const RunResult& result) { error = result.error; }));
    queue.waitForCurrentRun();
    EXPECT_EQ(error, QStringLiteral("the engine wrote no output for a.jpg"));
    EXPECT_FALSE(queue.start(RunQueue::Work(), [](const RunResult&) {})); // no work, no run
    EXPECT_FALSE(queue.isRunning());
}

// A library's exception in the background ends that run with a reason.
TEST(RunQueue, ThrownExceptionsBecomeTheFailureReason)
{
    // A bad_alloc, a runtime_error whose line break must come out as a space, and a thrown int
    // each give their own reason; each case gets a fresh queue.
    const struct {
        RunQueue::Work work;
        const char* reason;
    } cases[] = {
        {[]() -> RunResult { throw std::bad_alloc(); }, "not enough memory"},
        {[]() -> RunResult { throw std::runtime_error("kernel\nrefused"); }, "kernel refused"},
        {[]() -> RunResult { throw 42; }, "failed unexpectedly"},
    };
    for (const auto& c : cases) {
        RunQueue queue;
        QString error;
        ASSERT_TRUE(queue.start(c.work, [&](const RunResult& result) { error = result.error; }));
        queue.waitForCurrentRun();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(queue.isRunning());
    }
}

TEST(RunQueue, ClosingWaitsForTheRunAndDropsItsResult)
{
    std::atomic<bool> finished{false};
    bool received = false;
    {
        // The queue is destroyed at the end of this block while its work still sleeps, and
        // finished being true afterwards shows the destructor waited.
        RunQueue queue;
        ASSERT_TRUE(queue.start(
            [&] {
                QThread::msleep(50);
                finished = true;
                return RunResult{onePixel(), QString()};
            },
            [&](const RunResult&) { received = true; }));
    }
    EXPECT_TRUE(finished);
    QCoreApplication::processEvents();
    EXPECT_FALSE(received);
}
