#pragma once

#include "platform/picture.h"

#include <QObject>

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
