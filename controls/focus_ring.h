#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

// The keyboard focus ring every Tonelift control draws: a light blue outline
// that stands apart from the orange accent of selected and hovered states and
// reads on the dark panels (better than 7:1 against grey 34).
namespace FocusRing {

inline QColor color() { return QColor(110, 175, 255); }

// Strokes the ring just inside `bounds`.
inline void draw(QPainter& painter, const QRectF& bounds, qreal radius = 4)
{
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), 2));
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

}  // namespace FocusRing
