#pragma once

#include <QMainWindow>

// The frameless main window. Its own title bar arrives from the main screen;
// the window adds a thin edge that resizes it through the window system, or
// by hand when no window manager takes the request.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kResizeMargin = 5;

    explicit MainWindow(QWidget* parent = nullptr);

    bool isResizable() const { return minimumSize() != maximumSize(); }

signals:
    void resized();
    void fullScreenEntered();
    void fullScreenExited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edges edgesAt(const QPoint& pos) const;
    void updateResizeEdge();
    void resizeByHand(const QPoint& global);

    Qt::Edges resizingByHand_;
    QPoint resizePressGlobal_;
    QRect resizeStartGeometry_;
};
