#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

// The 40-pixel title bar of the frameless main window. Dragging it moves the
// window (through the window system when it can, by hand otherwise); a
// double click asks for the zoom.
class TitleBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit TitleBarView(QWidget* parent = nullptr);

    void setBackground(QWidget* background);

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
    bool draggingByHand_ = false;
    QPoint dragOffset_;
};
