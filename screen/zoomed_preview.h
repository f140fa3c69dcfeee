#pragma once

#include "platform/picture.h"
#include "screen/view_mapping.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

class PaintViewWidget;

// The preview at any zoom, split or with its clipped pixels marked: a layer
// over the preview container that draws only the part of a picture the area
// shows (the full-size result when it is ready and the zoom asks for it, the
// preview's result scaled until then), so panning and zooming move pixels
// already rendered. The brush's strokes are drawn through the same mapping,
// and the mouse reaches the paint view at the point of the fitted preview
// under the pointer, so the mask keeps its one resolution.
class ZoomedPreview : public QWidget {
    Q_OBJECT
public:
    explicit ZoomedPreview(QWidget* parent = nullptr);

    ViewMapping& mapping() { return mapping_; }
    const ViewMapping& mapping() const { return mapping_; }

    // What it draws: the result shown at preview size, the full-size result
    // (null until it is ready), the original photo.
    void setPictures(const Picture& previewResult, const Picture& fullResult, const Picture& original);
    void setPreviewResult(const Picture& previewResult);
    void setFullResult(const Picture& fullResult);
    const Picture& previewResult() const { return previewResult_; }
    // The picture drawn for the result now: the full-size one when it is ready,
    // at 100 % and above or wherever the preview would be stretched.
    const Picture& shownResult() const;
    bool showsFullResult() const;
    // A live frame of `photoRegion` (photo pixels) drawn over the result at
    // its place; a null frame takes it away.
    void setLiveRegion(const Picture& frame, QRect photoRegion);
    bool showsLiveRegion() const { return bool(liveRegion_); }
    void setShowsOriginal(bool original);
    void setSplit(bool split);
    bool isSplit() const { return split_; }
    // The divider's place across the area, 0 to 1.
    double dividerPosition() const { return divider_; }
    void setDividerPosition(double position);
    void setClippingShown(bool shown);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    // The brush: the paint view that takes its events and whose strokes are
    // drawn, and whether a drag paints (else it pans).
    void setPaintTarget(PaintViewWidget* paintView, std::function<bool()> brushActive);
    // Space held: a drag pans even with the brush.
    void setPanKeyHeld(bool held);

    // Draws now (the benchmark's step; the screen waits for the next frame).
    void drawNow() { repaint(); }

signals:
    // The zoom or the place changed.
    void mappingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, Pan, Paint, Divider };
    void drawPicture(QPainter& painter, const Picture& picture, const QRectF& clip);
    void drawClipping(QPainter& painter, const Picture& picture);
    void drawLiveRegion(QPainter& painter, const QRectF& clip);
    void drawStrokes(QPainter& painter);
    void drawDivider(QPainter& painter);
    void drawBusyMark(QPainter& painter);
    bool brushActive() const;
    bool nearDivider(QPointF point) const;
    double dividerX() const { return width() * divider_; }
    void forwardToPaintView(QEvent::Type type, QMouseEvent* event);
    void followPointer(QPointF point);
    void updateCursor(QPointF point);
    void changed();

    ViewMapping mapping_;
    Picture previewResult_;
    Picture fullResult_;
    Picture original_;
    Picture liveRegion_;
    QRect liveRegionArea_;
    bool showsOriginal_ = false;
    bool split_ = false;
    double divider_ = 0.5;
    bool clipping_ = false;
    bool busy_ = false;
    QPointer<PaintViewWidget> paintView_;
    std::function<bool()> brushActive_;
    bool panKeyHeld_ = false;
    bool pointerOnPhoto_ = false;
    Drag drag_ = Drag::None;
    QPointF lastDragPoint_;
    // The brush cursor drawn for this size on screen.
    qreal cursorSize_ = -1;
};
