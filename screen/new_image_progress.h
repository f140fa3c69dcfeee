#pragma once

// The counting behind the new-image progress sheet, without widgets or
// timers: the screen ticks it every 0.1 s. The bar climbs 5 a tick, so it
// reaches 100 after 20 ticks and the sheet stays up at least 2 s, however
// early the first result arrives.
class NewImageProgress {
public:
    static constexpr double kStep = 5.0;
    static constexpr double kFull = 100.0;
    static constexpr int kIntervalMs = 100;

    // The sheet is shown: clears the completed flag. True when the caller
    // must start the timer; false when it is already running.
    bool show();
    // One timer tick. True when the sheet must close now (timer stopped,
    // value back to 0).
    bool tick();
    // The first result arrived; only counts while the timer runs.
    void complete();

    double value() const { return grDoubleValue_; }
    bool isRunning() const { return running_; }
    bool newImageProgressCompleted() const { return completed_; }

private:
    double grDoubleValue_ = 0;
    bool running_ = false;
    bool completed_ = false;
};
