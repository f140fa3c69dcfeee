#include "controls/custom_text_field.h"

#include "controls/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

void CustomTextFieldCell::drawWithFrame(QPainter& painter, const QRectF& frame, const QColor& background,
                                        bool bezeled)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    const qreal inset = bezeled ? 1 : 0; // keep the 2-wide outline inside the frame
    rounded.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
    painter.setClipPath(rounded);
    painter.fillPath(rounded, background);
    if (bezeled)
        painter.strokePath(rounded, QPen(bezelColor(), 2));
}

CustomTextField::CustomTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(6, 0, 6, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor(247, 247, 247));
    pal.setColor(QPalette::Highlight, QColor(Qt::darkGray));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(pal);
}

void CustomTextField::setBezeled(bool on)
{
    bezeled_ = on;
    update();
}

void CustomTextField::setBackgroundColor(const QColor& c)
{
    background_ = c;
    update();
}

void CustomTextField::setTextColor(const QColor& c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
}

void CustomTextField::keyReleaseEvent(QKeyEvent* e)
{
    QLineEdit::keyReleaseEvent(e);
    if (e->isAutoRepeat())
        return;
    switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        if (delegate_)
            delegate_->upArrowKeyOnTextField(this);
        emit upArrowKey(this);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        if (delegate_)
            delegate_->downArrowKeyOnTextField(this);
        emit downArrowKey(this);
        break;
    default:
        break;
    }
}

void CustomTextField::paintEvent(QPaintEvent* e)
{
    {
        QPainter painter(this);
        QColor bg = background_;
        if (hasFocus())
            bg = QColor(60, 60, 60, qMin(255, bg.alpha() + 60));
        CustomTextFieldCell::drawWithFrame(painter, QRectF(rect()), bg, bezeled_);
        if (hasFocus())
            FocusRing::draw(painter, QRectF(rect()), CustomTextFieldCell::kCornerRadius);
    }
    QLineEdit::paintEvent(e);
}
