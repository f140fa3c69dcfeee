#pragma once

#include "flow/full_size_render.h"
#include "platform/picture.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class HistogramView;
class MainScreenViewController;
class QAction;
class QMenu;
class ZoomedPreview;
struct MainScreenView;

// Looking closely at the result: zoom and pan (fit, 100 %, 200 % and the
// steps between; Ctrl+wheel about the pointer, a double click toggling fit
// and 100 %, dragging, the wheel, Space with the brush), the full-size result
// at 100 % and above (rendered in the background by the export's own render
// once a preview is in, so Save reuses it), the histogram above the panel,
// the clipping overlay and the split before/after view. The View menu's
// entries are its actions.
class LookClosely : public QObject {
    Q_OBJECT
public:
    LookClosely(MainScreenViewController& screen, MainScreenView& view);
    ~LookClosely() override;

    // Fit, 100 %, 200 %, Zoom In, Zoom Out, then Histogram, Show Clipping and
    // Split Before/After, with their keys.
    void addActionsTo(QMenu* menu);
    QAction* action(const char* name) const;

    void zoomToFit();
    // Zooms about the area's centre; 1 is 100 %.
    void zoomTo(double zoom);
    void zoomIn();
    void zoomOut();
    void setHistogramShown(bool shown);
    void setClippingShown(bool shown);
    void setSplit(bool split);
    bool isClippingShown() const { return clipping_; }
    bool isSplit() const { return split_; }

    // A live frame of the visible region for settings still moving (a
    // dragged slider), when the view is at 100 % or above and the full-size
    // engine output of these settings' engine inputs is kept; false when the
    // caller should ask for a frame of the whole preview instead.
    bool requestLiveRegion(const SettingObject& settings);

    ZoomedPreview& zoomedPreview() const;
    HistogramView& histogram() const;
    // The information bar's zoom ("Fit (21 %)", "100 %").
    QString zoomText() const;

signals:
    // A live frame of the visible region is on screen.
    void liveRegionShown();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void makeActions();
    void resultShown(const Picture& shown);
    // The photo, the area's size or the fit changed.
    void followFit();
    void placeOverPreview();
    // Shows or hides the zoomed view, hands it the pictures, the busy mark
    // and the information bar's zoom.
    void refresh();
    // The full-size render, when the view is at 100 % or above and the screen rests.
    void requestFullSize();
    void showLiveRegion(const Picture& frame, QRect region, const SettingObject& settings);
    // The live region goes when the full-size result of the settings it shows
    // is in, or the settings, the photo or the zoom moved on.
    void dropStaleLiveRegion(const Picture& fullResult);
    FullSizeRender::Key currentKey() const;
    bool zoomedIn() const;

    MainScreenViewController& screen_;
    MainScreenView& v_;
    QPointer<ZoomedPreview> zoomed_;
    // The same widget as a plain QWidget: while the window's widgets are torn
    // down it is, for a moment, no longer a ZoomedPreview, and must not be
    // taken for one.
    QPointer<QWidget> zoomedWidget_;
    QPointer<HistogramView> histogram_;
    std::vector<QAction*> actions_;
    const OpenedPhoto* photo_ = nullptr;
    Picture previewResult_;
    Picture liveRegion_;
    QRect liveRegionArea_;
    SettingObject liveRegionSettings_ = SettingObject::panelDefaults();
    bool clipping_ = false;
    bool split_ = false;
    bool histogramShown_ = true;
};
