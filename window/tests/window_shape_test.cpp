/*
 * Tests WindowShapes, which tracks normal, maximised and full screen. Scripted command sequences
 * must land, step by step, in the shape each names, and the frame the window is then given must be
 * the one for that shape. A second test checks that normal always returns to the frame last seen
 * while the window was normal, including after a shape adopted from outside.
 */
#include "window/window_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three different rectangles, so comparing a frame tells the shapes apart.
const QRect kScreen(0, 0, 1600, 1000);
const QRect kAvailable(0, 30, 1600, 970);  // a panel along the top
const QRect kNormal(160, 100, 1280, 800);

using C = WindowCommand;
using S = WindowShape;

struct Step {
    WindowCommand command;
    WindowShape shape;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// The frame each shape should end in. Normal is kNormal because every sequence starts there and
// the loop moves the window only when the shape changes.
QRect frameOf(WindowShape shape)
{
    switch (shape) {
    case S::FullScreen:
        return kScreen;
    case S::Maximized:
        return kAvailable;
    case S::Normal:
        break;
    }
    return kNormal;
}

// The shape's name, for failure messages.
std::string nameOf(WindowShape shape)
{
    return shape == S::FullScreen ? "full screen" : shape == S::Maximized ? "maximised" : "normal";
}

}  // namespace

// Every way into and out of maximised and full screen ends in the shape it
// names, and normal always comes back to the frame it left.
TEST(WindowShapes, EverySequenceEndsInTheShapeItNames)
{
    // Each step pairs a command with the shape that apply must return and then hold; "Esc outside
    // full screen" checks that LeaveFullScreen changes nothing when not in full screen.
    const Sequence sequences[] = {
        {"maximise and restore", {{C::ToggleMaximized, S::Maximized}, {C::ToggleMaximized, S::Normal}}},
        {"full screen and back", {{C::ToggleFullScreen, S::FullScreen}, {C::ToggleFullScreen, S::Normal}}},
        {"full screen and Esc", {{C::ToggleFullScreen, S::FullScreen}, {C::LeaveFullScreen, S::Normal}}},
        {"Esc outside full screen does nothing",
         {{C::LeaveFullScreen, S::Normal}, {C::ToggleMaximized, S::Maximized}, {C::LeaveFullScreen, S::Maximized}}},
        {"full screen from maximised comes back maximised",
         {{C::ToggleMaximized, S::Maximized}, {C::ToggleFullScreen, S::FullScreen}, {C::LeaveFullScreen, S::Maximized},
          {C::ToggleFullScreen, S::FullScreen}, {C::ToggleFullScreen, S::Maximized}, {C::ToggleMaximized, S::Normal}}},
        {"maximise in full screen leaves it maximised",
         {{C::ToggleFullScreen, S::FullScreen}, {C::ToggleMaximized, S::Maximized}, {C::LeaveFullScreen, S::Maximized},
          {C::ToggleMaximized, S::Normal}}},
        {"maximise in full screen entered from maximised",
         {{C::ToggleMaximized, S::Maximized}, {C::ToggleFullScreen, S::FullScreen}, {C::ToggleMaximized, S::Maximized},
          {C::ToggleMaximized, S::Normal}}},
        {"twenty steps in every order",
         {{C::ToggleFullScreen, S::FullScreen}, {C::LeaveFullScreen, S::Normal}, {C::ToggleMaximized, S::Maximized},
          {C::ToggleMaximized, S::Normal}, {C::ToggleFullScreen, S::FullScreen}, {C::ToggleFullScreen, S::Normal},
          {C::ToggleMaximized, S::Maximized}, {C::ToggleFullScreen, S::FullScreen}, {C::LeaveFullScreen, S::Maximized},
          {C::ToggleMaximized, S::Normal}, {C::ToggleFullScreen, S::FullScreen}, {C::LeaveFullScreen, S::Normal},
          {C::LeaveFullScreen, S::Normal}, {C::ToggleMaximized, S::Maximized}, {C::ToggleFullScreen, S::FullScreen},
          {C::ToggleFullScreen, S::Maximized}, {C::ToggleMaximized, S::Normal}, {C::ToggleFullScreen, S::FullScreen},
          {C::ToggleMaximized, S::Maximized}, {C::ToggleMaximized, S::Normal}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // Each sequence starts in a fresh WindowShapes with the window at kNormal.
        WindowShapes shapes;
        QRect frame = kNormal;
        int number = 0;
        for (const Step& step : sequence.steps) {
            ++number;
            const WindowShape before = shapes.shape();
            EXPECT_EQ(shapes.apply(step.command, frame), step.shape) << "step " << number;
            EXPECT_EQ(shapes.shape(), step.shape) << "step " << number;
            // The window is put where its new shape says; unmoved, it stays where it is.
            if (shapes.shape() != before)
                frame = shapes.frameFor(shapes.shape(), kScreen, kAvailable);
            EXPECT_EQ(frame, frameOf(step.shape)) << "step " << number << ": " << nameOf(step.shape);
        }
    }
}

TEST(WindowShapes, NormalComesBackToWhereItWasLastLeft)
{
    WindowShapes shapes;
    // The frame passed is where the window is when the command comes; this one is taken while
    // normal.
    shapes.apply(C::ToggleMaximized, kNormal);
    shapes.apply(C::ToggleFullScreen, kAvailable);  // not normal: remembers nothing new
    shapes.apply(C::LeaveFullScreen, kScreen);
    // Back to normal from maximised; kAvailable is passed while maximised, so kNormal must stay
    // remembered.
    shapes.apply(C::ToggleMaximized, kAvailable);
    EXPECT_EQ(shapes.frameFor(S::Normal, kScreen, kAvailable), kNormal);

    const QRect moved(40, 60, 1100, 720);
    // A frame moved while normal replaces the remembered one when the window leaves normal.
    shapes.apply(C::ToggleFullScreen, moved);
    EXPECT_EQ(shapes.apply(C::ToggleFullScreen, kScreen), S::Normal);
    EXPECT_EQ(shapes.normalFrame(), moved);

    // A shape the window manager reached on its own counts too.
    shapes.adopt(S::Maximized, moved);
    EXPECT_EQ(shapes.apply(C::ToggleFullScreen, kAvailable), S::FullScreen);
    // Full screen entered from the adopted maximised shape leaves back to maximised.
    EXPECT_EQ(shapes.apply(C::LeaveFullScreen, kScreen), S::Maximized);
}
