#pragma once

#include <QImage>
#include <QSize>

// How large an exported picture is: the photo's own size, or smaller. Export
// only ever scales down, keeping the aspect.
struct ExportSize {
    // The longer side in pixels; 0: not asked.
    int longEdge = 0;
    // A percentage of the photo's size, above 0 and at most 100; 0: not asked.
    double scalePercent = 0;

    bool keepsFullSize() const { return longEdge <= 0 && scalePercent <= 0; }
    bool operator==(const ExportSize& other) const
    {
        return longEdge == other.longEdge && scalePercent == other.scalePercent;
    }
};

// The pixel size a picture of `full` pixels is exported at: its longer side
// brought to longEdge (or both sides to scalePercent), the other side in the
// same proportion, rounded, at least one pixel; never larger than full.
QSize exportPixelSize(QSize full, const ExportSize& size);

// The picture brought down to `target` with an area filter (each new pixel
// the mean of the old ones it covers), as downscaling a photo needs; the
// picture itself when target is its size or larger. Null when memory fails.
QImage downscaledForExport(const QImage& picture, QSize target);
