#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

// The 40-pixel title bar of the frameless main window. Dragging it moves the
// window (through the window system when it can, by hand otherwise); a
// double click asks for the zoom. The move starts only once the pointer has
// travelled a few pixels: a window manager that takes the pointer at the
// first press would otherwise swallow the double click.
class TitleBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    // How far the pointer travels with the button held before a press becomes
    // a move (a double click's own jitter stays below it).
    static constexpr int kMoveThreshold = 4;

    explicit TitleBarView(QWidget* parent = nullptr);

    void setBackground(QWidget* background);

    // How a move is handed to the window system; false when it cannot take it.
    // Tests stand in for a window manager.
    void setSystemMoveStarter(std::function<bool()> starter) { systemMoveStarter_ = std::move(starter); }

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    QPointer<QWidget> background_;
    std::function<bool()> systemMoveStarter_;
    bool pressed_ = false;
    QPoint pressGlobal_;
    bool draggingByHand_ = false;
    QPoint dragOffset_;
};
