#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring every Tonelift control draws: a light blue outline
// that stands apart from the orange accent of selected and hovered states and
// reads on the dark panels (better than 7:1 against grey 34). It shows only
// for focus that came from the keyboard, so the first control does not wear
// a ring just because the window opened, nor a clicked one afterwards.
namespace FocusRing {

QColor color();

// Starts following how focus arrives (once per process; cheap to call again).
void watch();

// True when `widget` has focus that came by Tab, Backtab or a shortcut.
bool shows(const QWidget* widget);

// Strokes the ring just inside `bounds`.
void draw(QPainter& painter, const QRectF& bounds, qreal radius = 4);

}  // namespace FocusRing
