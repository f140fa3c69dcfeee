/*
 * Maps between points in a view area, pixels of the upright photo and points on the fitted
 * preview. The only state that changes is zoom_, which is unset while at fit, and centre_, the
 * photo pixel at the middle of the area. imageRect derives from these where the whole photo lies
 * in the view, and every conversion goes through it. The zoom and pan methods change that state
 * and then call clampCentre, so no space beyond a photo edge shows unless the photo is smaller
 * than the area.
 */
#include "screen/view_mapping.h"

#include <algorithm>
#include <cmath>
#include <iterator>

QSize uprightPixelSize(QSize stored, int exifOrientation)
{
    // EXIF orientations 5 to 8 include a quarter turn, so width and height swap: 3000 x 2000 with
    // orientation 6 is 2000 x 3000.
    return exifOrientation >= 5 && exifOrientation <= 8 ? stored.transposed() : stored;
}

ViewMapping::ViewMapping(QSizeF viewSize, QSize photoPixels, QSizeF fittedSize, qreal ratio)
    : viewSize_(viewSize), photoPixels_(photoPixels), fittedSize_(fittedSize), ratio_(ratio > 0 ? ratio : 1.0)
{
    // Every mapping starts at fit, with the centre in the middle of the photo.
    fit();
}

double ViewMapping::fitZoom() const
{
    // Avoids dividing by a zero photo width.
    if (photoPixels_.isEmpty())
        return 1.0;
    // The fitted preview's own size: fit shows the photo exactly where the preview picture lies.
    return fittedSize_.width() / photoPixels_.width() * ratio_;
}

double ViewMapping::zoom() const
{
    return zoom_ ? *zoom_ : fitZoom();
}

void ViewMapping::fit()
{
    zoom_.reset();
    centre_ = QPointF(photoPixels_.width() / 2.0, photoPixels_.height() / 2.0);
}

void ViewMapping::zoomAbout(double zoom, QPointF viewPoint)
{
    // The negated test also rejects NaN.
    if (!isValid() || !(zoom > 0))
        return;
    // The lowest zoom allowed is whichever is smaller, fit or the first step, so a photo that fits
    // below the table can still be reached.
    const double lowest = std::min(fitZoom(), kSteps[0]);
    zoom = std::clamp(zoom, lowest, kMaximumZoom);
    // This must be read before zoom_ changes, because viewToPhoto uses the current image
    // rectangle.
    const QPointF photoPoint = viewToPhoto(viewPoint);
    zoom_ = zoom;
    // The photo point stays under the view point: the centre follows.
    const double s = scale();
    centre_ = photoPoint - (viewPoint - viewCentre()) / s;
    clampCentre();
}

void ViewMapping::zoomOut()
{
    const double next = nextStepOut(zoom());
    // The 1.0001 margin treats a step equal to fit as fit, so zooming out never stops on a step
    // that only matches fit.
    if (next <= fitZoom() * 1.0001 || zoom() <= kSteps[0] * 1.0001)
        fit();
    else
        zoomAbout(next, viewCentre());
}

double ViewMapping::nextStepIn(double zoom)
{
    // The margin skips a step the zoom already sits on: from 1.0 this returns 1.5, not 1.0. Past
    // the table it returns kMaximumZoom.
    for (double step : kSteps)
        if (step > zoom * 1.0001)
            return step;
    return kMaximumZoom;
}

double ViewMapping::nextStepOut(double zoom)
{
    for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step)
        if (*step < zoom / 1.0001)
            return *step;
    // Below the whole table, this falls back to the first step.
    return kSteps[0];
}

void ViewMapping::toggleFitAnd100(QPointF viewPoint)
{
    if (isFit())
        zoomAbout(1.0, viewPoint);
    else
        fit();
}

bool ViewMapping::isPannable() const
{
    const QSizeF shown = imageRect().size();
    // Half a point of slack keeps rounding at fit from counting as pannable.
    return shown.width() > viewSize_.width() + 0.5 || shown.height() > viewSize_.height() + 0.5;
}

void ViewMapping::panBy(QPointF delta)
{
    if (!isValid())
        return;
    // The photo moves with the pointer: its centre point moves the other way.
    centre_ -= delta / scale();
    clampCentre();
}

void ViewMapping::setCentre(QPointF photoPoint)
{
    centre_ = photoPoint;
    clampCentre();
}

void ViewMapping::clampCentre()
{
    if (isFit()) {
        centre_ = QPointF(photoPixels_.width() / 2.0, photoPixels_.height() / 2.0);
        return;
    }
    const double s = scale();
    // Half the area in photo pixels: the centre stays that far from each edge,
    // or in the middle where the photo is smaller than the area.
    const double halfW = viewSize_.width() / 2 / s;
    const double halfH = viewSize_.height() / 2 / s;
    const double w = photoPixels_.width();
    const double h = photoPixels_.height();
    centre_.setX(halfW * 2 >= w ? w / 2 : std::clamp(centre_.x(), halfW, w - halfW));
    centre_.setY(halfH * 2 >= h ? h / 2 : std::clamp(centre_.y(), halfH, h - halfH));
}

QRectF ViewMapping::imageRect() const
{
    if (!isValid())
        return {};
    // Fit uses fittedSize_ directly, not photo size times scale, so the photo covers exactly the
    // preview's rectangle.
    if (isFit()) {
        // Centred at the fitted size, as the preview picture lies.
        const QPointF topLeft((viewSize_.width() - fittedSize_.width()) / 2,
                              (viewSize_.height() - fittedSize_.height()) / 2);
        return QRectF(topLeft, fittedSize_);
    }
    const double s = scale();
    // Places centre_ at the view's centre: with scale 1 and centre (2000, 1500) in an 800 x 700
    // area, the top left is (-1600, -1150).
    return QRectF(viewCentre() - centre_ * s, QSizeF(photoPixels_) * s);
}

QRectF ViewMapping::visibleViewRect() const
{
    return imageRect().intersected(QRectF(QPointF(0, 0), viewSize_));
}

QRectF ViewMapping::visiblePhotoRect() const
{
    const QRectF view = visibleViewRect();
    if (view.isEmpty())
        return {};
    // Both corners go through the same conversion, so the rectangle is in photo pixels. It is
    // empty when the photo lies outside the area or nothing is mapped.
    return QRectF(viewToPhoto(view.topLeft()), viewToPhoto(view.bottomRight()));
}

QPointF ViewMapping::viewToPhoto(QPointF viewPoint) const
{
    const QRectF image = imageRect();
    // An empty image means no photo or an empty fitted size, and gives (0, 0).
    if (image.isEmpty())
        return {};
    const QPointF inImage = viewPoint - image.topLeft();
    return {inImage.x() * photoPixels_.width() / image.width(), inImage.y() * photoPixels_.height() / image.height()};
}

QPointF ViewMapping::photoToView(QPointF photoPoint) const
{
    const QRectF image = imageRect();
    if (image.isEmpty() || photoPixels_.isEmpty())
        return {};
    return image.topLeft() + QPointF(photoPoint.x() * image.width() / photoPixels_.width(),
                                     photoPoint.y() * image.height() / photoPixels_.height());
}

QPointF ViewMapping::viewToPreview(QPointF viewPoint) const
{
    const QPointF photo = viewToPhoto(viewPoint);
    if (photoPixels_.isEmpty())
        return {};
    // Preview points scale the photo pixel by fittedSize_ over photoPixels_: photo (2000, 1500) is
    // (400, 300) on an 800 x 600 preview.
    return {photo.x() * fittedSize_.width() / photoPixels_.width(),
            photo.y() * fittedSize_.height() / photoPixels_.height()};
}

QPointF ViewMapping::previewToView(QPointF previewPoint) const
{
    if (fittedSize_.isEmpty())
        return {};
    return photoToView(QPointF(previewPoint.x() * photoPixels_.width() / fittedSize_.width(),
                               previewPoint.y() * photoPixels_.height() / fittedSize_.height()));
}

QRectF ViewMapping::visibleSourceRect(QSize pictureSize) const
{
    const QRectF photo = visiblePhotoRect();
    if (photo.isEmpty() || photoPixels_.isEmpty())
        return {};
    // Scales the visible photo rectangle to a picture of another size: (1600, 1150, 800, 700) on a
    // 1000 x 750 picture of a 4000 x 3000 photo is (400, 287.5, 200, 175).
    const double sx = double(pictureSize.width()) / photoPixels_.width();
    const double sy = double(pictureSize.height()) / photoPixels_.height();
    return QRectF(photo.x() * sx, photo.y() * sy, photo.width() * sx, photo.height() * sy);
}

void ViewMapping::setViewSize(QSizeF viewSize)
{
    viewSize_ = viewSize;
    // zoom_ is kept, so the same zoom now shows more or less of the photo, and the centre only
    // moves if it would show an edge.
    clampCentre();
}
