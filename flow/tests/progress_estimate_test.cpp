#include "flow/progress_estimate.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressEstimate, EstimateFromPixelsAndSpeed)
{
    const struct {
        int64_t pixels, rate;
        double seconds;
    } cases[] = {
        {12000000, 4000000, 3.0},
        {13999999, 4000000, 3.0}, // whole seconds only
        {1000, 4000000, 0.5},     // under a second: the floor
        {12000000, 0, 0.5},       // speed not measured: no division
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(estimatedProgressCompletionTime(c.pixels, c.rate), c.seconds)
            << c.pixels << " px at " << c.rate;
}

TEST(ProgressEstimate, CreepsButNeverFillsWhileRunning)
{
    ProgressEstimate strip;
    strip.start(2.0);
    EXPECT_EQ(strip.tickIntervalMs(), 40);
    EXPECT_DOUBLE_EQ(strip.counter(), 0);
    EXPECT_FALSE(strip.tick(true));
    EXPECT_DOUBLE_EQ(strip.counter(), 2.0 / 50);
    for (int i = 0; i < 80; ++i)
        EXPECT_FALSE(strip.tick(true));
    EXPECT_DOUBLE_EQ(strip.counter(), 2.0 - 2.0 / 40);
}

TEST(ProgressEstimate, EndOfRunFillsThenTheNextTickHides)
{
    ProgressEstimate strip;
    strip.start(3.0);
    strip.tick(true);
    // Run over but the strip not yet completed: it stays up.
    EXPECT_FALSE(strip.tick(false));
    EXPECT_DOUBLE_EQ(strip.counter(), 3.0 / 50);
    strip.complete();
    EXPECT_DOUBLE_EQ(strip.counter(), 3.0);
    EXPECT_TRUE(strip.tick(false));

    // A new run starts from nothing again.
    strip.start(0.5);
    EXPECT_DOUBLE_EQ(strip.counter(), 0);
    EXPECT_EQ(strip.tickIntervalMs(), 10);
    EXPECT_FALSE(strip.tick(false));
}

}  // namespace
