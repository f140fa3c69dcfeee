#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "window/window_shape.h"

#include <functional>

class QWidget;

// Full screen and maximise for the frameless main window. The request goes to
// the window manager; when none answers (kiosk and some remote desktops) the
// window is sized to the screen by hand instead, so it never claims a state
// it did not reach. One per window, made on first use.
class WindowZoom : public QObject {
    Q_OBJECT
public:
    // How long the window manager has to answer a request.
    static constexpr int kSettleMs = 400;

    static WindowZoom* of(QWidget* window);

    void toggleFullScreen();
    void toggleMaximized();
    // Esc: leaves full screen, does nothing otherwise.
    void leaveFullScreen();

    // The shape asked for last, reached through the window manager or by hand.
    bool isFullScreen() const { return shapes_.shape() == WindowShape::FullScreen; }
    bool isMaximized() const { return shapes_.shape() == WindowShape::Maximized; }
    bool isZoomedByHand() const { return byHand_; }
    WindowShape shape() const { return shapes_.shape(); }

    // Checks whether the pending request took (the window's state and its
    // frame, place and size), and puts the window there by hand if it did
    // not. Runs kSettleMs after each request.
    void settle();

    // How a window state is asked of the window system; tests stand in for a
    // window manager that never answers.
    using Requester = std::function<void(QWidget*, Qt::WindowStates)>;
    void setRequester(Requester requester) { requester_ = std::move(requester); }

signals:
    void zoomChanged();

private:
    explicit WindowZoom(QWidget* window);
    void command(WindowCommand command);
    // A shape the window reached without us (the window manager's own keys).
    void adoptWindowsOwnState();
    QRect targetFor(WindowShape shape) const;
    // Puts the window at `target` in no claimed state, and checks once more
    // later: leaving a claimed state may move the window after us.
    void placeByHand(WindowShape shape, const QRect& target);

    QPointer<QWidget> window_;
    Requester requester_;
    QTimer settleTimer_;
    WindowShapes shapes_;
    bool pending_ = false;
    bool byHand_ = false;
};
