/*
 * Places the preview area inside the main area, scales and centres a picture in that area, and
 * maps frames given in points onto whole device pixels. Each function works only from its
 * arguments and keeps no state; devicePixelSize is devicePixelFrame applied to a frame at the
 * origin.
 */
#include "document/preview_fit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxPreviewWidth = 1500;
constexpr int kMaxPreviewHeight = 1200;
constexpr double kPreviewLift = 5; // the area sits 5 points lower ...
constexpr double kPreviewTrim = 10; // ... and 10 points shorter than the cap

} // namespace

// Negative sizes count as zero. Example: a 1600 x 1000 main area gives width 1500, height 1000, x
// (1600 - 1500) * 0.5 = 50, y 0 + 5 = 5, so the frame is 50, 5, 1500 x 990.
QRectF previewContainerFrame(QSizeF mainAreaSize)
{
    const double mainWidth = std::max(0.0, mainAreaSize.width());
    const double mainHeight = std::max(0.0, mainAreaSize.height());
    const int width = std::min(int(mainWidth), kMaxPreviewWidth);
    const int height = std::min(int(mainHeight), kMaxPreviewHeight);
    const int x = int((mainWidth - width) * 0.5);
    const int y = int((mainHeight - height) * 0.5 + kPreviewLift);
    return QRectF(x, y, width, std::max(0.0, height - kPreviewTrim));
}

PreviewFit fitPictureInContainer(QSizeF pictureSize, QSizeF containerSize, float zoomFactor)
{
    const double pw = pictureSize.width();
    const double ph = pictureSize.height();
    const double cw = containerSize.width();
    const double ch = containerSize.height();
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(pw > 0 && ph > 0 && cw > 0 && ch > 0))
        return {};
    const double rw = pw / cw;
    const float rh = float(ph / ch); // held as a 32-bit float on purpose
    const float z = zoomFactor;
    double width = 0;
    double height = 0;
    // The side that overflows most fills the container. Example: a 3000 x 2000 picture in 1500 x
    // 1200 gives rw 2 and rh about 1.67, so width 1500, height 2000 / 2 = 1000, and the frame is
    // 0, 100, 1500 x 1000.
    if (rh < rw) {
        width = z * cw;
        height = z * ph / rw;
    } else {
        height = z * ch;
        width = z * pw / rh;
    }
    PreviewFit fit;
    fit.scaledImageSize = QSizeF(width, height);
    fit.imageFrame = QRectF(cw * 0.5 - 0.5 * width, ch * 0.5 - 0.5 * height, width, height);
    return fit;
}

QSize previewCopyPixelSize(QSizeF scaledImageSize)
{
    // Under one point either way gives a null size, so no zero-pixel copy is asked for; 999.9 x
    // 666.6 gives 999 x 666.
    if (!(scaledImageSize.width() >= 1 && scaledImageSize.height() >= 1))
        return QSize();
    return QSize(int(scaledImageSize.width()), int(scaledImageSize.height()));
}

QRect devicePixelFrame(const QRectF& frameInPoints, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Each edge is rounded on its own rather than the width, so frames sharing an edge land on the
    // same device pixel. Example: x 0.3, width 10, ratio 1.5: left lround(0.45) = 0, right
    // lround(15.45) = 15.
    const int left = int(std::lround(frameInPoints.left() * ratio));
    const int top = int(std::lround(frameInPoints.top() * ratio));
    const int right = int(std::lround(frameInPoints.right() * ratio));
    const int bottom = int(std::lround(frameInPoints.bottom() * ratio));
    return QRect(QPoint(left, top), QSize(std::max(0, right - left), std::max(0, bottom - top)));
}

QSize devicePixelSize(QSizeF sizeInPoints, qreal devicePixelRatio)
{
    return devicePixelFrame(QRectF(QPointF(0, 0), sizeInPoints), devicePixelRatio).size();
}
