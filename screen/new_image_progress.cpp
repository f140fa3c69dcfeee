/*
 * Counts the new-image progress: show() starts a run, tick() adds kStep each call, and the run
 * ends only once the bar is full and complete() was called.
 */
#include "screen/new_image_progress.h"

bool NewImageProgress::show()
{
    completed_ = false;
    if (running_)
        return false;
    grDoubleValue_ = 0;
    running_ = true;
    return true;
}

bool NewImageProgress::tick()
{
    if (!running_)
        return false;
    grDoubleValue_ += kStep;
    if (grDoubleValue_ >= kFull && completed_) {
        running_ = false;
        grDoubleValue_ = 0;
        return true;
    }
    return false;
}

void NewImageProgress::complete()
{
    if (running_)
        completed_ = true;
}
