#pragma once

#include "platform/picture.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <opencv2/core.hpp>

#include <cstdint>

class MainScreenViewController;
class MaskController;
class PanelController;
class PreviewPresenter;
class PreviewSession;

// The preview while settings are still moving: a dragged slider or a stroke
// being painted shows quick frames; the release, or the stroke's end, brings
// the exact render through the usual run. Nothing here is kept.
class LivePreview : public QObject {
    Q_OBJECT
public:
    LivePreview(const MainScreenViewController& screen, PreviewSession& session, PanelController& panel,
                MaskController& mask, PreviewPresenter& preview, QObject* parent = nullptr);

signals:
    // A live frame (settings still moving) is on screen.
    void frameShown();

private:
    bool isBusy() const;
    void requestFrame();
    void showFrame(const Picture& frame);
    void showPaintingPicture(const Picture& picture);
    void showExactAfterDrag();

    const MainScreenViewController& screen_;
    PreviewSession& session_;
    PanelController& panel_;
    MaskController& mask_;
    PreviewPresenter& preview_;
};

// The quick look of a stroke still being painted: the enhanced picture where
// the paint canvas is covered, the source where it is not, mixed by the
// coverage in encoded 8-bit values at half the preview's pixels. The exact
// blend (in linear light, through the hidden canvas) follows when the stroke
// ends. It keeps the half-size pictures, the canvas's coverage and the last
// look, so that an update works out only what the brush changed. One caller
// at a time.
class PaintingLook {
public:
    // The look for `enhanced` and `source` (the same pixels, or `enhanced` is
    // scaled to them) and a paint canvas of `canvasSize` pixels, of which only
    // `changed` (its pixels in `changedPixels`, premultiplied RGBA) differs
    // from the canvas of the last update. After a change of canvas size
    // `changed` must be the whole canvas. Null when the pictures do not fit.
    Picture update(const Picture& enhanced, const Picture& source, QSize canvasSize, QRect changed,
                   const QImage& changedPixels);

private:
    void recomputeCoverage(QRect halfArea);

    int64_t enhancedKey_ = 0;
    int64_t sourceKey_ = 0;
    cv::Mat front_, back_;  // half size, 8-bit RGBA
    cv::Mat canvasAlpha_;   // the canvas's coverage at its own size
    cv::Mat coverage_;      // the coverage at half size
    QImage look_;
};
