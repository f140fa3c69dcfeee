#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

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

    // Reached through the window manager or by hand.
    bool isFullScreen() const;
    bool isMaximized() const;
    bool isZoomedByHand() const { return byHand_ != Qt::WindowNoState; }

    // Checks whether the pending request took, and sizes the window by hand
    // if it did not. Runs kSettleMs after each request.
    void settle();

    // How a window state is asked of the window system; tests stand in for a
    // window manager that never answers.
    using Requester = std::function<void(QWidget*, Qt::WindowStates)>;
    void setRequester(Requester requester) { requester_ = std::move(requester); }

signals:
    void zoomChanged();

private:
    explicit WindowZoom(QWidget* window);
    void toggle(Qt::WindowState state);
    QRect targetFor(Qt::WindowState state) const;
    void restoreByHand();

    QPointer<QWidget> window_;
    Requester requester_;
    QTimer settleTimer_;
    Qt::WindowState pending_ = Qt::WindowNoState;
    Qt::WindowState byHand_ = Qt::WindowNoState;
    QRect restoreGeometry_;
};
