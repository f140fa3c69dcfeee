#include "window/window_zoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowZoom* WindowZoom::of(QWidget* window)
{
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

bool WindowZoom::isFullScreen() const
{
    return byHand_ == Qt::WindowFullScreen || (window_ && window_->isFullScreen());
}

bool WindowZoom::isMaximized() const
{
    return byHand_ == Qt::WindowMaximized || (window_ && window_->isMaximized());
}

void WindowZoom::toggleFullScreen()
{
    toggle(Qt::WindowFullScreen);
}

void WindowZoom::toggleMaximized()
{
    toggle(Qt::WindowMaximized);
}

void WindowZoom::leaveFullScreen()
{
    if (isFullScreen())
        toggle(Qt::WindowFullScreen);
}

QRect WindowZoom::targetFor(Qt::WindowState state) const
{
    const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return window_->geometry();
    return state == Qt::WindowFullScreen ? screen->geometry() : screen->availableGeometry();
}

void WindowZoom::restoreByHand()
{
    byHand_ = Qt::WindowNoState;
    window_->setGeometry(restoreGeometry_);
}

void WindowZoom::toggle(Qt::WindowState state)
{
    if (!window_)
        return;
    settleTimer_.stop();
    pending_ = Qt::WindowNoState;
    if (byHand_ != Qt::WindowNoState) {
        const bool leaving = byHand_ == state;
        restoreByHand();
        if (leaving) {
            emit zoomChanged();
            return;
        }
    }
    const Qt::WindowStates current = window_->windowState();
    if (current & state) {
        requester_(window_, current & ~Qt::WindowStates(state));
        emit zoomChanged();
        return;
    }
    restoreGeometry_ = window_->geometry();
    pending_ = state;
    requester_(window_, (current & ~Qt::WindowStates(Qt::WindowFullScreen | Qt::WindowMaximized)) | state);
    settleTimer_.start();
}

void WindowZoom::settle()
{
    settleTimer_.stop();
    if (!window_ || pending_ == Qt::WindowNoState)
        return;
    const Qt::WindowState state = pending_;
    pending_ = Qt::WindowNoState;
    const QRect target = targetFor(state);
    const QRect reached = window_->frameGeometry();
    // A couple of pixels of slack for window managers that keep a border.
    const bool tookEffect = (window_->windowState() & state) && reached.width() >= target.width() - 2
                            && reached.height() >= target.height() - 2;
    if (!tookEffect) {
        // Nobody answered: drop the claimed state and cover the screen ourselves.
        window_->setWindowState(window_->windowState() & ~Qt::WindowStates(state));
        byHand_ = state;
        window_->setGeometry(target);
    }
    emit zoomChanged();
}
