#pragma once

#include <cstdint>

// The progress strip's expected duration in seconds for a preview of that many
// pixels at the measured speed: at least 0.5 s. A speed of 0 (not measured, or
// the reference picture could not be read) gives the shortest estimate.
double estimatedProgressCompletionTime(int64_t pixels, int64_t pixelsProcessRate);

// The processing strip's counter for one run. The strip creeps towards the
// estimate while the run lasts but never fills before the run has ended, so a
// slow run does not look finished; the end of the run fills it at once and the
// next tick hides it.
class ProgressEstimate {
public:
    static constexpr int kTicksPerEstimate = 50;

    // A new run expected to take `estimateSeconds`; the counter starts at 0.
    void start(double estimateSeconds);

    double estimate() const { return estimate_; }
    // Seconds of progress shown so far.
    double counter() const { return counter_; }
    // The repeating timer's interval: one fiftieth of the estimate (at least 1 ms).
    int tickIntervalMs() const;

    // One timer tick (`ProgressIndicators::tickStrip`). While running the counter grows by
    // estimate / 50 but stays below estimate - estimate / 40. Returns true once
    // the run has ended and the counter has reached the estimate: the strip
    // is hidden and its timer stopped.
    bool tick(bool running);

    // The run has ended (`ProgressIndicators::completeStrip`): the strip shows the whole estimate.
    void complete() { counter_ = estimate_; }

private:
    double estimate_ = 0;
    double counter_ = 0;
};
