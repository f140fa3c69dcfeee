#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Button pictures looked up by name at every drawing pass, as the buttons of
// this folder do. A name resolves through ToneliftResources::iconPath: the
// compiled-in ":/icons/<name>.svg" (a ".png" ending is ignored), or an existing
// file or resource path. Unknown and empty names draw nothing.
class NamedImage {
public:
    static bool exists(const QString& name);

    // The picture's own size in points (an SVG's view box); empty when unknown.
    static QSizeF naturalSize(const QString& name);

    // Draws the picture scaled into target (SVGs stay sharp at any scale).
    static void draw(QPainter& painter, const QString& name, const QRectF& target);

    // A pixmap of the picture at size points for a device pixel ratio.
    static QPixmap pixmap(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);

    // A three-part picture, horizontal: the caps keep their aspect ratio at the
    // frame's height and sit at the two ends, the middle stretches between them.
    // Any of the three names may be empty.
    static void drawThreePart(QPainter& painter, const QRectF& frame, const QString& startCap,
                              const QString& middle, const QString& endCap);
};
