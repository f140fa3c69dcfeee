#pragma once

#include "adjust/settings_history.h"
#include "flow/export_flow.h"
#include "paint/paint_control.h"
#include "paint/paint_view.h"
#include "platform/picture.h"
#include "screen/live_preview.h"
#include "screen/main_screen_view.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>

class PaintViewWidget;
class QAbstractButton;
class QTimer;

// The brush mask on the main screen: Full and Mask, Paint and Erase, the two
// brush sliders, the paint view over the preview with its hidden canvas, the
// reactions to the paint view's signals, and the blend of the enhanced
// preview with its source through the painted mask.
class MaskController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRedrawDelayMs = 1000;

    explicit MaskController(MainScreenView& view, QObject* parent = nullptr);
    ~MaskController() override;

    // Whether painting on the picture is off (full-image mode, or nothing open).
    bool isPaintingDisabled() const { return paintingDisabled_; }
    void setPaintingDisabled(bool disabled) { paintingDisabled_ = disabled; }

    // The enhanced preview and the engine's input picture it was made from.
    // Setting them shows nothing; see showOutput().
    void setEnhancedPicture(const Picture& picture) { enhanced_ = picture; }
    void setSourcePicture(const Picture& picture) { sourcePicture_ = picture; }
    // A preview run finished: blended through the mask in mask mode, shown as
    // it is otherwise.
    void showOutput(const Picture& hdrOutput, const Picture& source);

    // --- The screen's operations -------------------------------------------
    void chooseFullOrMask(QAbstractButton* sender);
    void startMasking();
    void choosePaintOrErase(QAbstractButton* sender);
    void clearMaskPicture();
    // Lays the paint views over the preview picture; call after the preview moves.
    void layOutPaintViews();
    // The paint views stay on top of the preview pictures that are shown again.
    void raisePaintViews();
    void redrawStrokes();
    void brushSizeChanged();
    void brushHardnessChanged();
    void showSegmentSelected(QAbstractButton* button, bool selected, bool rounded);
    void strokeEnded();
    // --- Strokes as history steps -------------------------------------------
    // The strokes on the mask, by number in the stroke store, oldest first.
    const std::vector<int>& shownStrokes() const { return shown_.strokes; }
    bool isMaskInverted() const { return shown_.inverted; }
    // Undo and Redo: the mask as a history step left it.
    void showStrokes(const MaskState& mask);
    // Mask > Clear Mask: no strokes, not inverted; a history step when there was something.
    void clearMask();
    // Mask > Invert Mask: the enhancement everywhere but under the strokes; a history step.
    void invertMask();
    // Mask > Hide Mask Overlay: the strokes' yellow over the picture, hidden or shown.
    void setOverlayHidden(bool hidden);
    // A new photo: no strokes, and the store of the old photo's strokes goes.
    void forgetStrokes();
    void pointerLeftPicture();
    void pointerEnteredPicture();
    void blendThroughMask();
    // While a stroke is painted: the effect under the brush follows, one blend
    // at a time, the newest stroke state winning.
    void blendWhilePainting();

    // --- State -----------------------------------------------------------
    int toolType() const { return toolType_; }
    bool isMasking() const { return toolType_ == kToolTypePaint || toolType_ == kToolTypeErase; }
    PaintViewWidget* paintViewWidget() const { return paintWidget_; }
    PaintView& paintView();
    HiddenPaintCanvas& paintViewForHidden() { return hidden_; }
    PaintControl& paintControl() { return paintControl_; }
    const Picture& maskPicture() const { return maskPicture_; }
    // What the export hook blends through, as a key: 0 in full-image mode,
    // else a hash of the mask's pixels (the same strokes give the same key).
    qint64 maskKey() const;
    const Picture& enhancedPicture() const { return enhanced_; }
    // The export hook for the current mode: the mask blend in mask mode, none otherwise.
    ExportPictureHook exportMaskHook();
    // What a background blend computes; blendWithMask unless a test holds it up.
    using BlendFunction = std::function<Picture(const Picture& enhanced, const Picture& source, const Picture& mask)>;
    void setBlendFunction(BlendFunction blend) { blend_ = std::move(blend); }
    // Blends started and not yet handed back.
    int pendingBlends() const { return pendingBlends_; }
    QThreadPool& blendPool() { return pool_; }

signals:
    // A picture to show: the enhanced preview, blended through the mask in mask mode.
    void pictureReady(const Picture& picture);
    // The mask changed: a full-size result made before it is stale.
    void maskChanged();
    // A blend made while a stroke is painted: shown at once, nothing else changes.
    void paintingPictureReady(const Picture& picture);
    // A stroke ended or the mask was cleared: the history records `strokes`.
    void maskEdited(const MaskState& mask);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QRect previewFrame() const;
    void brushSettingsFromSliders();
    void applyHardnessFromSlider();
    void show(const Picture& picture, uint64_t generation, bool whilePainting = false);
    void showUnmasked();
    void setBrushControlsEnabled(bool enabled);
    // Puts the shown strokes' steps into the paint view's record and redraws.
    void restoreShownStrokes();
    // The mask read back from the strokes, turned over when the mask is inverted.
    Picture inInvertedMaskWhenSet(const Picture& mask) const;

    MainScreenView& v_;
    bool paintingDisabled_ = true;
    PaintViewWidget* paintWidget_ = nullptr;
    HiddenPaintCanvas hidden_;
    PaintControl paintControl_;
    QTimer* redrawTimer_ = nullptr;
    int toolType_ = kToolTypeFullImage;

    // Every finished stroke of the open photo, by number; history steps name them.
    std::vector<PaintStepList> strokes_;
    MaskState shown_;
    // The paint view's record up to here holds the shown strokes; what follows is a new stroke.
    size_t stepsOfShownStrokes_ = 0;

    Picture enhanced_;
    Picture sourcePicture_;
    Picture maskPicture_;
    // maskKey() of the mask picture with this cache key.
    mutable qint64 hashedMask_ = 0;
    mutable qint64 maskHash_ = 0;
    BlendFunction blend_ = blendWithMask;

    // Every blend and every unmasked show takes the next number; a result
    // older than what the screen shows is dropped, so the newest stroke wins.
    uint64_t lastStarted_ = 0;
    uint64_t lastShown_ = 0;
    int pendingBlends_ = 0;
    // The quick blend of a stroke being painted: one at a time, and one
    // request waiting for it (newer moves replace it).
    bool paintingBlendRunning_ = false;
    bool paintingBlendWaiting_ = false;
    // Used by the quick blend's job only; the canvas size it has seen whole.
    PaintingLook paintingLook_;
    QSize paintingLookCanvas_;
    QThreadPool pool_;
};
