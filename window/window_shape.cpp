/*
 * Steps the window between Normal, Maximized and FullScreen with no widgets involved. apply only
 * picks the next shape, and adopt makes the change. adopt saves a valid frame when leaving Normal
 * and the shape left when entering full screen, so leaving restores both.
 */
#include "window/window_shape.h"

WindowShape WindowShapes::apply(WindowCommand command, const QRect& currentFrame)
{
    WindowShape next = shape_;
    switch (command) {
    case WindowCommand::ToggleMaximized:
        next = shape_ == WindowShape::Maximized ? WindowShape::Normal : WindowShape::Maximized;
        break;
    case WindowCommand::ToggleFullScreen:
        // Full screen entered from Maximized toggles back to Maximized, not Normal.
        next = shape_ == WindowShape::FullScreen ? beforeFullScreen_ : WindowShape::FullScreen;
        break;
    case WindowCommand::LeaveFullScreen:
        if (shape_ == WindowShape::FullScreen)
            next = beforeFullScreen_;
        break;
    }
    adopt(next, currentFrame);
    return shape_;
}

void WindowShapes::adopt(WindowShape shape, const QRect& currentFrame)
{
    if (shape == shape_)
        return;
    if (shape_ == WindowShape::Normal && currentFrame.isValid())
        normalFrame_ = currentFrame;
    if (shape == WindowShape::FullScreen)
        beforeFullScreen_ = shape_;
    shape_ = shape;
}

QRect WindowShapes::frameFor(WindowShape shape, const QRect& screen, const QRect& available) const
{
    switch (shape) {
    case WindowShape::FullScreen:
        return screen;
    case WindowShape::Maximized:
        return available;
    case WindowShape::Normal:
        break;
    }
    return normalFrame_;
}
