#pragma once

#include <QRect>

// What the main window looks like on its screen, and the way between them,
// free of widgets: the zoom asks this which shape a command leads to and
// which frame that shape has.
enum class WindowShape { Normal, Maximized, FullScreen };

enum class WindowCommand {
    ToggleMaximized,   // the maximise button, a title-bar double-click
    ToggleFullScreen,  // F11, View > Full Screen, the zoom button
    LeaveFullScreen,   // Esc: nothing unless in full screen
};

class WindowShapes {
public:
    WindowShape shape() const { return shape_; }
    // Full screen goes back to the shape it was entered from.
    WindowShape shapeBeforeFullScreen() const { return beforeFullScreen_; }

    // Moves to the shape `command` leads to and returns it. Leaving Normal
    // remembers `currentFrame` as the frame Normal comes back to.
    WindowShape apply(WindowCommand command, const QRect& currentFrame);
    // The window reached a shape some other way (the window manager's own keys).
    void adopt(WindowShape shape, const QRect& currentFrame);

    // The frame Normal comes back to (the frame the window left Normal with).
    QRect normalFrame() const { return normalFrame_; }
    // The frame of `shape`: the screen for full screen, the screen less its
    // panels for maximised, the remembered frame for normal.
    QRect frameFor(WindowShape shape, const QRect& screen, const QRect& available) const;

private:
    WindowShape shape_ = WindowShape::Normal;
    WindowShape beforeFullScreen_ = WindowShape::Normal;
    QRect normalFrame_;
};
