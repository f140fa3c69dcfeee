#include "controls/image_button.h"

#include "controls/focus_ring.h"
#include "controls/named_image.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

ImageButton::ImageButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Reached by Tab, not by a click, so that the focus ring shows only for
    // keyboard users; Space and Return click it.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::watch();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

ImageButton::~ImageButton() = default;

void ImageButton::setButtonImages(
    const QString& imgOnState_St, const QString& imgOnState_Md, const QString& imgOnState_En,
    const QString& imgOnStateDwn_St, const QString& imgOnStateDwn_Md, const QString& imgOnStateDwn_En,
    const QString& imgOnStateDis_St, const QString& imgOnStateDis_Md, const QString& imgOnStateDis_En,
    const QString& imgOffState_St, const QString& imgOffState_Md, const QString& imgOffState_En,
    const QString& imgOffStateDwn_St, const QString& imgOffStateDwn_Md, const QString& imgOffStateDwn_En,
    const QString& imgOffStateDis_St, const QString& imgOffStateDis_Md, const QString& imgOffStateDis_En)
{
    images_[OnState] = {imgOnState_St, imgOnState_Md, imgOnState_En};
    images_[OnStateDwn] = {imgOnStateDwn_St, imgOnStateDwn_Md, imgOnStateDwn_En};
    images_[OnStateDis] = {imgOnStateDis_St, imgOnStateDis_Md, imgOnStateDis_En};
    images_[OffState] = {imgOffState_St, imgOffState_Md, imgOffState_En};
    images_[OffStateDwn] = {imgOffStateDwn_St, imgOffStateDwn_Md, imgOffStateDwn_En};
    images_[OffStateDis] = {imgOffStateDis_St, imgOffStateDis_Md, imgOffStateDis_En};
    isMouseDown_ = false;
    update();
}

void ImageButton::setButtonsImages(const QString& imgState_St, const QString& imgState_Md,
                                 const QString& imgState_En, const QString& imgStateDwn_St,
                                 const QString& imgStateDwn_Md, const QString& imgStateDwn_En,
                                 const QString& imgStateDis_St, const QString& imgStateDis_Md,
                                 const QString& imgStateDis_En)
{
    setButtonImages(imgState_St, imgState_Md, imgState_En, imgStateDwn_St, imgStateDwn_Md, imgStateDwn_En,
                    imgStateDis_St, imgStateDis_Md, imgStateDis_En, imgState_St, imgState_Md, imgState_En,
                    imgStateDwn_St, imgStateDwn_Md, imgStateDwn_En, imgStateDis_St, imgStateDis_Md,
                    imgStateDis_En);
}

void ImageButton::setEndCapImages(const QString& offState, const QString& onState, const QString& mouseHover)
{
    for (auto& look : images_)
        look.fill(QString());
    images_[OffState][En] = offState;
    images_[OnState][En] = onState;
    imgMouseHover_ = mouseHover;
    isMouseDown_ = false;
    update();
}

void ImageButton::setImageName(Look look, Slice slice, const QString& name)
{
    if (look < 0 || look >= LookCount || slice < 0 || slice >= SliceCount)
        return;
    images_[look][slice] = name;
    update();
}

QString ImageButton::imageName(Look look, Slice slice) const
{
    if (look < 0 || look >= LookCount || slice < 0 || slice >= SliceCount)
        return {};
    return images_[look][slice];
}

void ImageButton::setImgMouseHover(const QString& name)
{
    imgMouseHover_ = name;
    update();
}


TitleLayoutInput ImageButton::titleLayoutInput() const
{
    TitleLayoutInput in;
    in.title = text();
    in.rect = QRectF(rect());
    in.marginLeft = marginLeft_;
    in.marginRight = marginRight_;
    in.marginTop = marginTop_;
    in.marginBottom = marginBottom_;
    in.marginTopML = marginTopML_;
    in.marginBottomML = marginBottomML_;
    in.multiLineStr = multiLineStr_;
    in.makeBoldFont = makeBoldFont_;
    return in;
}

TitleLayoutResult ImageButton::titleLayoutForRect(const QRectF& rect, bool multi) const
{
    TitleLayoutInput in = titleLayoutInput();
    in.rect = rect;
    return TitleLayout::compute(in, multi);
}

QSize ImageButton::sizeHint() const
{
    if (text().isEmpty())
        return QSize(28, 28);
    const QSizeF textSize = TitleLayout::measureWithFontMetrics(text(), font());
    return QSize(qCeil(textSize.width()) + marginLeft_ + marginRight_ + 16,
                 qMax(28, qCeil(textSize.height()) + marginTop_ + marginBottom_));
}

bool ImageButton::event(QEvent* e)
{
    // A disabled button offers nothing: no tooltip as if it could be clicked.
    // (While pressed it is disabled too, but then no tooltip is due anyway.)
    if (e->type() == QEvent::ToolTip && !isEnabled()) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    // The button disables itself while pressed, and a disabled QAbstractButton
    // swallows mouse events; the release still has to reach the click logic.
    if (e->type() == QEvent::MouseButtonRelease && !isEnabled()) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton)
            handleRelease(me->position());
        e->accept();
        return true;
    }
    return QAbstractButton::event(e);
}

void ImageButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    if (!isEnabled())
        return;
    isMouseDown_ = true;
    setEnabled(false);
    update();
    emit pressed();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    handleRelease(e->position());
}

void ImageButton::handleRelease(const QPointF& pos)
{
    if (!isMouseDown_)
        return;
    isMouseDown_ = false;
    update();
    emit released();

    if (pos.x() < 0 || pos.x() > width() || pos.y() < 0 || pos.y() > height()) {
        setEnabled(true);
        return;
    }

    const bool wasOn = isChecked();
    if (sendsAction_)
        emit clicked(wasOn);
    setChecked(!wasOn);
    if (enableImmediately_)
        setEnabled(true);
    update();
}

void ImageButton::cancelPress()
{
    if (!isMouseDown_)
        return;
    isMouseDown_ = false;
    setEnabled(true);
    update();
    emit released();
}

void ImageButton::hideEvent(QHideEvent* e)
{
    QAbstractButton::hideEvent(e);
    cancelPress();
}

void ImageButton::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        cancelPress();
}

void ImageButton::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
}

bool ImageButton::hitButton(const QPoint& pos) const
{
    return pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
}

void ImageButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    isMouseHover_ = true;
    update();
    emit hoverChanged(true);
    mouseEnteredButton();
}

void ImageButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    isMouseHover_ = false;
    update();
    emit hoverChanged(false);
    mouseExitedButton();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const bool on = isChecked();
    Look look;
    QColor textColor;
    if (isEnabled()) {
        textColor = on ? colorOnState_ : colorOffState_;
        look = on ? (isMouseDown_ ? OnStateDwn : OnState) : (isMouseDown_ ? OffStateDwn : OffState);
    } else {
        textColor = on ? colorOnStateDis_ : colorOffStateDis_;
        look = on ? OnStateDis : OffStateDis;
    }

    const QRectF bounds(rect());
    NamedImage::drawThreePart(painter, bounds, images_[look][St], images_[look][Md], images_[look][En]);

    // Title.
    const TitleLayoutInput in = titleLayoutInput();
    if (!in.title.isEmpty()) {
        const TitleLayoutResult layout = TitleLayout::place(in, isMouseDown_);
        laidOutTitle_ = layout.text;
        painter.setFont(layout.font);
        painter.setPen(textColor);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | (layout.twoLine ? Qt::TextWordWrap : 0);
        painter.drawText(layout.textRect, flags, layout.text);
    } else {
        laidOutTitle_.clear();
    }

    // The hover look promises a click: not on a disabled button (the button's
    // own press disables it, and keeps the look).
    if (isMouseHover_ && !on && (isEnabled() || isMouseDown_))
        NamedImage::drawThreePart(painter, bounds, images_[OnState][St], images_[OnState][Md], imgMouseHover_);

    if (FocusRing::shows(this))
        FocusRing::draw(painter, bounds);
}

void ImageButton::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}
