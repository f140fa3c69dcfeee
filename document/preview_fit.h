#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// Where the preview sits in the main area and how a picture fits into it, in
// points. The arithmetic is kept to the letter (truncations, the 32-bit ratio),
// since the engine's preview input and the picture on screen both follow it.

// The preview area's frame inside a main area of that size: at most 1500 x 1200,
// centred, 5 points lower and 10 points shorter than that cap.
QRectF previewContainerFrame(QSizeF mainAreaSize);

struct PreviewFit {
    QSizeF scaledImageSize; // the fitted picture size, in points
    QRectF imageFrame; // that size centred in the container
};

// Fits a picture of pictureSize into a container of containerSize, scaled by
// zoomFactor. Empty when either size has no area.
PreviewFit fitPictureInContainer(QSizeF pictureSize, QSizeF containerSize, float zoomFactor = 1);

// The pixel size of the preview-size copy of a picture fitted to
// scaledImageSize: whole pixels, truncated, as the picture scaler makes them.
QSize previewCopyPixelSize(QSizeF scaledImageSize);

// What a frame in points covers on a screen of that device pixel ratio, its
// edges on whole device pixels, so a picture drawn there is sharp and the
// result drawn into the same frame lies exactly over the original.
QRect devicePixelFrame(const QRectF& frameInPoints, qreal devicePixelRatio);

// The device-pixel size of a preview of that size in points.
QSize devicePixelSize(QSizeF sizeInPoints, qreal devicePixelRatio);
