#include "engine/atomic_write.h"

#include "platform/interrupt_cleanup.h"
#include "test_support.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test_support::TempDir;

// A disk that fills during the write: every format fails with the system's
// reason, and the file it would have replaced keeps its bytes.
TEST(AtomicWrite, FullDiskFailsAndKeepsTheExistingFile)
{
    test_support::SmallFileSystem disk("512k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    cv::Mat noise(400, 400, CV_8UC3);  // no format squeezes noise into the room left
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    const cv::Mat small = test_support::syntheticPicture(20, 20);
    const char* const extensions[] = {".bmp", ".png", ".jpg", ".tif", ".webp"};
    std::vector<std::string> existing;
    for (const char* extension : extensions) {
        existing.push_back(disk.path(std::string("existing") + extension));
        ASSERT_TRUE(writeImageAtomically(existing.back(), small)) << extension;
    }
    disk.fillLeaving(32 * 1024);
    for (const std::string& path : existing) {
        SCOPED_TRACE(path);
        const std::string before = test_support::readBytes(path);
        std::string reason;
        EXPECT_FALSE(writeImageAtomically(path, noise, &reason));
        EXPECT_EQ(reason, "No space left on device");
        EXPECT_TRUE(test_support::readBytes(path) == before) << "the existing file changed";
    }
    EXPECT_EQ(test_support::countFiles(disk.path("")), int(existing.size()) + 1);  // and the filler
}

std::string actionFile;
void removeActionFile()
{
    unlink(actionFile.c_str());
}

// A child process lists files and an action, is sent a termination signal,
// and must have removed the listed files, run the action and ended by that
// signal.
TEST(InterruptCleanup, SignalRemovesListedFilesAndEndsTheProcess)
{
    TempDir dir;
    constexpr int kIgnored = 77;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string listed = dir.path("listed.png.part");
        const std::string forgotten = dir.path("forgotten.png.part");
        actionFile = dir.path("scratch.png");
        test_support::writeBytes(actionFile, "scratch");
        test_support::writeBytes(listed, "half a picture");
        test_support::writeBytes(forgotten, "a finished picture");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A signal the test runner ignores (SIGINT under a background
            // shell, SIGHUP under nohup) ends nothing and removes nothing.
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
                _exit(kIgnored);
            interrupt_cleanup::remember(listed);
            interrupt_cleanup::forget(interrupt_cleanup::remember(forgotten));
            interrupt_cleanup::addAction(&removeActionFile);
            kill(getpid(), signal);
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (signal != SIGTERM && WIFEXITED(status) && WEXITSTATUS(status) == kIgnored)
            continue;
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(std::filesystem::exists(listed));
        EXPECT_FALSE(std::filesystem::exists(actionFile));
        EXPECT_TRUE(std::filesystem::exists(forgotten));
    }
}

// A run killed mid-write leaves its locked temporary file behind; the next
// write into the folder removes those no process holds, and nothing else.
TEST(AtomicWrite, LeftoversOfKilledRunsAreRemoved)
{
    TempDir dir;
    const std::string left = dir.path(".out.tmp-a1B2c3.png");
    const std::string held = dir.path(".other.tmp-Zz9y8X.bmp");
    test_support::writeBytes(left, "half a picture");
    test_support::writeBytes(held, "being written");
    const std::vector<std::string> kept = {"notes.tmp-a1B2c3.png", ".out.tmp-a1B2.png", ".out.tmp-a1B2c3",
                                           ".out.png.6b1bd938.part"};
    for (const std::string& name : kept)
        test_support::writeBytes(dir.path(name), "not ours");
    const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);  // a live writer's lock
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(writeImageAtomically(dir.path("new.png"), test_support::syntheticPicture(8, 8)));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(held));
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.path(name))) << name;
    close(writer);
    EXPECT_EQ(removeLeftoverTemporaries(dir.dir() + "/"), 1);
    EXPECT_FALSE(std::filesystem::exists(held));
}

TEST(InterruptCleanup, FullListRefusesAndForgettingFrees)
{
    std::vector<int> tickets;
    for (int i = 0;; ++i) {
        const int ticket = interrupt_cleanup::remember("/nonexistent/tonelift-test-" + std::to_string(i));
        if (ticket < 0)
            break;
        tickets.push_back(ticket);
        ASSERT_LT(i, 10000);
    }
    EXPECT_GE(tickets.size(), 8u);
    interrupt_cleanup::forget(tickets.back());
    const int again = interrupt_cleanup::remember("/nonexistent/tonelift-test-again");
    EXPECT_EQ(again, tickets.back());
    interrupt_cleanup::forget(again);
    tickets.pop_back();
    for (int ticket : tickets)
        interrupt_cleanup::forget(ticket);
    EXPECT_EQ(interrupt_cleanup::remember(std::string(8192, 'x')), -1);  // longer than a path can be
}

}  // namespace
