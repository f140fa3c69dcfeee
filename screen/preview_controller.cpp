// The preview: where the picture sits, the preview-size copy the engine
// works on, the result drawn exactly over the before picture, refits while
// the window changes size, and the information bar.
#include "screen/main_screen_view_controller.h"

#include "screen/mask_controller.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/photo_file.h"

#include <QLabel>
#include <QPixmap>
#include <QWindow>

#include <cmath>

namespace {

// A picture made at device pixels, shown in a label of its own size in points:
// the label draws it 1:1, so nothing is resampled on screen.
void showPictureAt(QLabel* label, const Picture& picture, QPointF topLeft, qreal ratio)
{
    QPixmap pixmap = QPixmap::fromImage(picture.image());
    pixmap.setDevicePixelRatio(ratio);
    const QSize points(int(std::ceil(picture.pixelWidth() / ratio)), int(std::ceil(picture.pixelHeight() / ratio)));
    label->setGeometry(QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))), points));
    label->setPixmap(pixmap);
}

}  // namespace

qreal MainScreenViewController::previewDevicePixelRatio() const
{
    const qreal ratio = view_ ? view_->devicePixelRatioF() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

void MainScreenViewController::zoomPreviewsWithCurrentZoomFactor()
{
    setupPreviewContainerFrame();
    if (!openedPhoto_ || isRunningAlgorithm_)
        return;
    v_.vwDenoisedPreview->hide();
    imgToBeFilter_ = inputOriginalImage_;
    const PreviewFit fit = fitPictureInContainer(inputOriginalImage_.size(), v_.vwImageContainer->size(),
                                                 currentZooomFactor_);
    scaledImageSize_ = fit.scaledImageSize;
    if (scaledImageSize_.isEmpty())
        return;
    // During a live resize only this cheap, screen-sized copy is made.
    const qreal ratio = previewDevicePixelRatio();
    const QSize pixels = devicePixelSize(scaledImageSize_, ratio);
    const QImage shown = inputOriginalImage_.image().scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    showPictureAt(v_.imgPreviewPhoto, Picture(shown), fit.imageFrame.topLeft(), ratio);
    shownBeforeKey_ = 0;
}

void MainScreenViewController::scalePreviewToUpdatedSize()
{
    if (!openedPhoto_ || scaledImageSize_.isEmpty())
        return;
    // Made at device pixels so the result is sharp on a scaled screen; its size
    // in points stays the fitted size.
    const qreal ratio = previewDevicePixelRatio();
    Picture copy = openedPhoto_->previewSizeCopy(ratio == 1.0 ? scaledImageSize_ : scaledImageSize_ * ratio);
    copy.setSize(scaledImageSize_);
    imgPreviewSizeScaled_ = copy;
}

void MainScreenViewController::setUpPreviewForEnhancedImage()
{
    if (imgFilteredOriginal_ && imgToBeFilter_) {
        Picture result = imgFilteredOriginal_;
        if (result.image().size() != imgToBeFilter_.image().size())
            result = tonelift::scaledPicture(result, QSizeF(imgToBeFilter_.image().size()));
        const qreal ratio = previewDevicePixelRatio();
        // The before picture is the engine's input, at the same frame as the
        // result; it is sent to the screen again only when it has changed.
        const QPointF topLeft = v_.imgPreviewPhoto->geometry().topLeft();
        if (shownBeforeKey_ != imgToBeFilter_.image().cacheKey()) {
            showPictureAt(v_.imgPreviewPhoto, imgToBeFilter_, topLeft, ratio);
            shownBeforeKey_ = imgToBeFilter_.image().cacheKey();
        }
        v_.vwDenoisedPreview->setGeometry(v_.vwImageContainer->rect());
        showPictureAt(v_.imgFilteredImgVW, result, topLeft, ratio);
        v_.vwDenoisedPreview->raise();
        v_.touchDrawvw->raise();
        if (mask_)
            mask_->raisePaintViews();
        v_.imgFilteredImgVW->show();
        v_.vwDenoisedPreview->show();
    }
    enableActionsOnMainThread();
}

void MainScreenViewController::setImageInfoAtBottm()
{
    if (openedPhoto_)
        v_.txtFileInfo->setText(imageInfoText(openedPhoto_->file()));
}

void MainScreenViewController::windowDidResize()
{
    if (isRunningAlgorithm_)
        return;
    if (openedPhoto_ && !isLoadingPhoto_)
        zoomPreviewsWithCurrentZoomFactor();
    else
        setupPreviewContainerFrame();
}

void MainScreenViewController::windowDidEndLiveResize()
{
    if (!openedPhoto_ || isRunningAlgorithm_ || isLoadingPhoto_)
        return;
    zoomPreviewsWithCurrentZoomFactor();
    scalePreviewToUpdatedSize();
    QMetaObject::invokeMethod(this, &MainScreenViewController::getVisiblePartOfImageAndProcess, Qt::QueuedConnection);
}
