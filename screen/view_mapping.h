#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The upright pixel size of a photo stored at `stored` with an Exif
// orientation: orientations 5 to 8 are turned a quarter, so the sides swap.
QSize uprightPixelSize(QSize stored, int exifOrientation);

// Where the photo sits in the preview area at a zoom, and the mapping between
// the three spaces the screen works in:
//   view      points in the preview area, (0, 0) at its top left;
//   preview   points in the fitted preview picture (where the brush's mask and
//             the paint view live; one resolution at every zoom);
//   photo     the full-size photo's upright pixels.
// A zoom of 1 is 100 %: one photo pixel on one device pixel. Fit (the
// default) shows the whole photo as large as the area allows. Panning moves
// the photo's point at the area's centre; the photo never leaves a gap on an
// axis where it is larger than the area, and is centred on an axis where it
// is smaller. No widgets: the preview view and the tests use it alike.
class ViewMapping {
public:
    // The zoom steps of Zoom In and Zoom Out beyond fit.
    static constexpr double kSteps[] = {0.1, 0.25, 0.33, 0.5, 0.67, 1.0, 1.5, 2.0, 3.0, 4.0};
    static constexpr double kMaximumZoom = 4.0;

    ViewMapping() = default;
    // `fittedSize` is the preview picture's size in points (where the brush
    // paints); `ratio` the screen's device pixels per point.
    ViewMapping(QSizeF viewSize, QSize photoPixels, QSizeF fittedSize, qreal ratio = 1.0);

    QSizeF viewSize() const { return viewSize_; }
    QSize photoPixels() const { return photoPixels_; }
    QSizeF fittedSize() const { return fittedSize_; }
    qreal devicePixelRatio() const { return ratio_; }
    bool isValid() const { return !viewSize_.isEmpty() && !photoPixels_.isEmpty() && !fittedSize_.isEmpty(); }

    // --- The zoom ------------------------------------------------------------
    bool isFit() const { return !zoom_.has_value(); }
    // The zoom in effect (fit's own zoom while fitted).
    double zoom() const;
    double fitZoom() const;
    // Fit: the whole photo, centred.
    void fit();
    // Zooms to `zoom` (clamped to fit's zoom or the smallest step, and the
    // largest), keeping the photo's point under `viewPoint` where it is.
    void zoomAbout(double zoom, QPointF viewPoint);
    // The next step in or out from the zoom in effect, about the area's
    // centre; out of the smallest step above fit goes back to fit.
    void zoomIn() { zoomAbout(nextStepIn(zoom()), viewCentre()); }
    void zoomOut();
    static double nextStepIn(double zoom);
    static double nextStepOut(double zoom);
    // Fit and 100 % in turn, 100 % about the clicked point.
    void toggleFitAnd100(QPointF viewPoint);

    // --- Panning -------------------------------------------------------------
    // Whether the photo is larger than the area on either axis.
    bool isPannable() const;
    // Moves the photo by `delta` view points (a drag's move), within the limits.
    void panBy(QPointF delta);
    // The photo's pixel at the area's centre.
    QPointF centre() const { return centre_; }
    void setCentre(QPointF photoPoint);

    // --- Mapping -------------------------------------------------------------
    // View points per photo pixel.
    double scale() const { return zoom() / ratio_; }
    // The photo's rectangle in view points (larger than the area when zoomed in).
    QRectF imageRect() const;
    // The part of the area the photo covers, in view points.
    QRectF visibleViewRect() const;
    // The photo's pixels the area shows.
    QRectF visiblePhotoRect() const;
    QPointF viewToPhoto(QPointF viewPoint) const;
    QPointF photoToView(QPointF photoPoint) const;
    QPointF viewToPreview(QPointF viewPoint) const;
    QPointF previewToView(QPointF previewPoint) const;
    // The rectangle of a picture of `pictureSize` pixels, covering the whole
    // photo, that the area shows: where to read from it for visibleViewRect().
    QRectF visibleSourceRect(QSize pictureSize) const;

    // Keeps the zoom and the photo point at the centre for a new area size.
    void setViewSize(QSizeF viewSize);

private:
    QPointF viewCentre() const { return {viewSize_.width() / 2, viewSize_.height() / 2}; }
    void clampCentre();

    QSizeF viewSize_;
    QSize photoPixels_;
    QSizeF fittedSize_;
    qreal ratio_ = 1.0;
    std::optional<double> zoom_;
    QPointF centre_;
};
