#include "flow/progress_estimate.h"

#include <algorithm>
#include <cmath>

double estimatedProgressCompletionTime(int64_t pixels, int64_t pixelsProcessRate)
{
    // No measured speed yet: nothing to divide by, show the shortest estimate.
    const int64_t seconds = pixelsProcessRate > 0 ? pixels / pixelsProcessRate : 0;
    return seconds < 1 ? 0.5 : double(seconds);
}

void ProgressEstimate::start(double estimateSeconds)
{
    estimate_ = estimateSeconds;
    counter_ = 0;
}

int ProgressEstimate::tickIntervalMs() const
{
    return std::max(1, int(std::lround(estimate_ * 1000 / kTicksPerEstimate)));
}

bool ProgressEstimate::tick(bool running)
{
    if (running) {
        // Never full while the run lasts: at most 97.5 % of the estimate.
        counter_ = std::min(counter_ + estimate_ / kTicksPerEstimate, estimate_ - estimate_ / 40);
        return false;
    }
    return counter_ >= estimate_;
}
