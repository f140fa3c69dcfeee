/*
 * Turns left-button drags on the title bar into window moves and a double click into
 * doubleClicked. A press arms a move unless the zoom is in full screen. Once the pointer passes
 * kMoveThreshold, the move goes to systemMoveStarter_; if that refuses, later move events shift
 * the top-level window by hand, keeping the grab offset. A release, a double click or a move
 * without the left button disarms both.
 */
#include "window/title_bar_view.h"

#include "window/window_zoom.h"

#include <QMouseEvent>
#include <QWindow>

TitleBarView::TitleBarView(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    // Returns false when the window has no native handle yet or the platform refuses the move,
    // which makes mouseMoveEvent drag by hand.
    systemMoveStarter_ = [this] {
        QWindow* handle = window()->windowHandle();
        return handle && handle->startSystemMove();
    };
}

void TitleBarView::setBackground(QWidget* background)
{
    background_ = background;
    // Lowered so the bar's other children paint above it.
    background->lower();
    placeChildren();
}

void TitleBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = !WindowZoom::of(window())->isFullScreen();
    pressGlobal_ = event->globalPosition().toPoint();
    event->accept();
}

void TitleBarView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        pressed_ = draggingByHand_ = false;
        return QWidget::mouseMoveEvent(event);
    }
    QWidget* top = window();
    const QPoint global = event->globalPosition().toPoint();
    // The distance is Manhattan: pressing at (100,10) and moving to (102,12) gives 4, which is
    // enough to start the move.
    if (pressed_ && (global - pressGlobal_).manhattanLength() >= kMoveThreshold) {
        pressed_ = false;
        // Window managers move the window best; without one, move it ourselves.
        // (The window manager holds the window where the pointer is when it
        // takes over, so the grip slips by the threshold: keep it small.)
        dragOffset_ = pressGlobal_ - top->frameGeometry().topLeft();
        draggingByHand_ = !systemMoveStarter_();
        if (draggingByHand_)
            top->move(global - dragOffset_);
    } else if (draggingByHand_) {
        top->move(global - dragOffset_);
    }
    event->accept();
}

void TitleBarView::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = draggingByHand_ = false;
    QWidget::mouseReleaseEvent(event);
}

void TitleBarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = draggingByHand_ = false;
    emit doubleClicked();
}

void TitleBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void TitleBarView::placeChildren()
{
    if (background_)
        background_->setGeometry(rect());
}
