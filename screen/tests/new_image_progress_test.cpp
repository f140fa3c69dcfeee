#include "screen/new_image_progress.h"

#include <gtest/gtest.h>

namespace {

// Ticks until the sheet closes; -1 when it is still up after `limit` ticks.
int ticksUntilClose(NewImageProgress& progress, int completeAtTick, int limit = 100)
{
    for (int tick = 1; tick <= limit; ++tick) {
        if (tick == completeAtTick)
            progress.complete();
        if (progress.tick())
            return tick;
    }
    return -1;
}

TEST(NewImageProgress, StaysUpAtLeastTwentyTicks)
{
    // Completion time (tick) -> tick at which the sheet closes; 20 ticks of 0.1 s is 2 s.
    const struct {
        int completeAt;
        int closesAt;
    } cases[] = {{1, 20}, {5, 20}, {19, 20}, {20, 20}, {21, 21}, {35, 35}};
    for (const auto& c : cases) {
        NewImageProgress progress;
        ASSERT_TRUE(progress.show());
        EXPECT_EQ(ticksUntilClose(progress, c.completeAt), c.closesAt) << "completed at " << c.completeAt;
        EXPECT_FALSE(progress.isRunning());
        EXPECT_EQ(progress.value(), 0);
    }
}

TEST(NewImageProgress, WithoutAResultTheSheetStaysUp)
{
    NewImageProgress progress;
    progress.show();
    EXPECT_EQ(ticksUntilClose(progress, -1, 60), -1);
    EXPECT_GE(progress.value(), NewImageProgress::kFull);
    EXPECT_TRUE(progress.isRunning());
}

TEST(NewImageProgress, CompletionCountsOnlyWhileRunning)
{
    NewImageProgress progress;
    progress.complete();  // no timer yet: ignored
    EXPECT_FALSE(progress.newImageProgressCompleted());
    progress.show();
    EXPECT_EQ(ticksUntilClose(progress, -1, 25), -1);
}

TEST(NewImageProgress, ShowingAgainWhileRunningKeepsTheCountButClearsCompletion)
{
    NewImageProgress progress;
    ASSERT_TRUE(progress.show());
    for (int i = 0; i < 10; ++i)
        progress.tick();
    progress.complete();
    EXPECT_FALSE(progress.show());  // timer already runs: no restart
    EXPECT_FALSE(progress.newImageProgressCompleted());
    EXPECT_DOUBLE_EQ(progress.value(), 50);
    // A new result is needed before the sheet may close.
    EXPECT_EQ(ticksUntilClose(progress, 15), 15);
}

}  // namespace
