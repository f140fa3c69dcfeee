/*
 * Drives full screen and maximise for one top-level widget, and falls back to sizing it by hand.
 * command first takes in any state the window reached on its own, asks WindowShapes for the new
 * shape and requests the matching window state through requester_. settleTimer_ then runs settle
 * after kSettleMs. If the claimed state or the frame misses the screen target, settle clears the
 * zoom states and sets the geometry directly. pending_ covers the gap between request and settle.
 */
#include "window/window_zoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace {

constexpr Qt::WindowStates kZoomStates = Qt::WindowFullScreen | Qt::WindowMaximized;

Qt::WindowStates statesOf(WindowShape shape)
{
    switch (shape) {
    case WindowShape::FullScreen:
        return Qt::WindowFullScreen;
    case WindowShape::Maximized:
        return Qt::WindowMaximized;
    case WindowShape::Normal:
        break;
    }
    return Qt::WindowNoState;
}

// A couple of pixels of slack for window managers that keep a border.
bool closeTo(const QRect& reached, const QRect& target)
{
    constexpr int kSlack = 2;
    return std::abs(reached.x() - target.x()) <= kSlack && std::abs(reached.y() - target.y()) <= kSlack
           && std::abs(reached.width() - target.width()) <= kSlack
           && std::abs(reached.height() - target.height()) <= kSlack;
}

}  // namespace

WindowZoom* WindowZoom::of(QWidget* window)
{
    // Searching direct children only keeps one instance per window: the first call makes it, and
    // later calls find it.
    if (auto* existing = window->findChild<WindowZoom*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowZoom(window);
}

WindowZoom::WindowZoom(QWidget* window) : QObject(window), window_(window)
{
    requester_ = [](QWidget* w, Qt::WindowStates states) { w->setWindowState(states); };
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(kSettleMs);
    connect(&settleTimer_, &QTimer::timeout, this, &WindowZoom::settle);
}

void WindowZoom::toggleFullScreen()
{
    command(WindowCommand::ToggleFullScreen);
}

void WindowZoom::toggleMaximized()
{
    command(WindowCommand::ToggleMaximized);
}

void WindowZoom::leaveFullScreen()
{
    command(WindowCommand::LeaveFullScreen);
}

QRect WindowZoom::targetFor(WindowShape shape) const
{
    const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, Normal falls back to the remembered frame and the zoomed shapes to
    // the current geometry.
    if (!screen)
        return shape == WindowShape::Normal ? shapes_.normalFrame() : window_->geometry();
    return shapes_.frameFor(shape, screen->geometry(), screen->availableGeometry());
}

void WindowZoom::adoptWindowsOwnState()
{
    // While a request is out or a by-hand shape holds, the window's own flags do not describe the
    // shape, so they are ignored.
    if (pending_ || byHand_)
        return;
    const WindowShape actual = window_->isFullScreen() ? WindowShape::FullScreen
                               : window_->isMaximized() ? WindowShape::Maximized
                                                        : WindowShape::Normal;
    shapes_.adopt(actual, window_->normalGeometry());
}

void WindowZoom::command(WindowCommand command)
{
    if (!window_)
        return;
    adoptWindowsOwnState();
    const WindowShape from = shapes_.shape();
    // The geometry is saved as the Normal frame only if it is valid and the shape actually leaves
    // Normal.
    const WindowShape to = shapes_.apply(command, window_->geometry());
    if (to == from)
        return;
    settleTimer_.stop();
    const bool wasByHand = byHand_;
    byHand_ = false;
    pending_ = true;
    // Other state flags such as minimised are kept; only the zoom flags are swapped.
    requester_(window_, (window_->windowState() & ~kZoomStates) | statesOf(to));
    // Out of a shape we made ourselves nobody else brings the window back.
    if (wasByHand && to == WindowShape::Normal)
        window_->setGeometry(shapes_.normalFrame());
    emit zoomChanged();
    settleTimer_.start();
}

void WindowZoom::settle()
{
    settleTimer_.stop();
    if (!window_ || !pending_)
        return;
    pending_ = false;
    const WindowShape shape = shapes_.shape();
    const QRect target = targetFor(shape);
    const Qt::WindowStates claimed = window_->windowState() & kZoomStates;
    // Normal took if no zoom flag is claimed; a zoomed shape took if its own flag is set, whatever
    // else is.
    const bool stateTook = shape == WindowShape::Normal ? claimed == Qt::WindowNoState
                                                        : claimed.testFlags(statesOf(shape));
    if (!stateTook || !closeTo(window_->frameGeometry(), target))
        placeByHand(shape, target);
    emit zoomChanged();
}

void WindowZoom::placeByHand(WindowShape shape, const QRect& target)
{
    // The window claims no state it did not reach.
    if (window_->windowState() & kZoomStates)
        window_->setWindowState(window_->windowState() & ~kZoomStates);
    // Only a zoomed shape counts as by hand; placing Normal by hand leaves byHand_ false.
    byHand_ = shape != WindowShape::Normal;
    window_->setGeometry(target);
    // The closure checks pending_ and the shape again because another command may have run in the
    // meantime.
    QTimer::singleShot(kSettleMs, this, [this, shape, target] {
        if (window_ && !pending_ && shapes_.shape() == shape && !closeTo(window_->geometry(), target))
            window_->setGeometry(target);
    });
}
