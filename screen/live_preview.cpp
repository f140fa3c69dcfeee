#include "screen/live_preview.h"

#include "flow/export_flow.h"
#include "flow/preview_session.h"
#include "screen/main_screen_view_controller.h"
#include "screen/mask_controller.h"
#include "screen/panel_controller.h"
#include "screen/preview_presenter.h"

LivePreview::LivePreview(const MainScreenViewController& screen, PreviewSession& session, PanelController& panel,
                         MaskController& mask, PreviewPresenter& preview, QObject* parent)
    : QObject(parent), screen_(screen), session_(session), panel_(panel), mask_(mask), preview_(preview)
{
    connect(&panel_, &PanelController::liveRenderRequested, this, &LivePreview::requestFrame);
    // Queued: the release's commit comes right after the drag's end.
    connect(&panel_, &PanelController::dragEnded, this, &LivePreview::showExactAfterDrag, Qt::QueuedConnection);
    connect(&session_, &PreviewSession::liveFrameReady, this, &LivePreview::showFrame);
    connect(&mask_, &MaskController::paintingPictureReady, this, &LivePreview::showPaintingPicture);
}

bool LivePreview::isBusy() const
{
    return screen_.isRunning() || screen_.isLoadingPhoto() || !session_.previewInput();
}

void LivePreview::requestFrame()
{
    if (!isBusy() && !session_.isRunning())
        session_.requestLiveFrame(panel_.currentSettings());
}

void LivePreview::showFrame(const Picture& frame)
{
    if (isBusy())
        return;
    if (mask_.isMasking() && mask_.maskPicture()) {
        // Through the mask as the exact result is (blendWithMask scales the frame up).
        const Picture blended = blendWithMask(frame, session_.previewInput(), mask_.maskPicture());
        if (!blended)
            return;
        preview_.showResult(blended, session_.previewInput());
    } else {
        preview_.showLiveFrame(frame, session_.previewInput());
    }
    mask_.raisePaintViews();
    emit frameShown();
}

void LivePreview::showPaintingPicture(const Picture& picture)
{
    // A quick look at half the pixels; the stroke's end brings the exact blend.
    if (screen_.isRunning() || !session_.previewInput())
        return;
    preview_.showLiveFrame(picture, session_.previewInput());
    mask_.raisePaintViews();
}

void LivePreview::showExactAfterDrag()
{
    // A drag that ended where it began commits nothing: the exact result goes back on screen.
    if (screen_.isRunning() || session_.isRunning() || session_.hasRenderWaiting() || !screen_.shownResult())
        return;
    session_.cancelLiveFrames();
    preview_.showResult(screen_.shownResult(), session_.previewInput());
    mask_.raisePaintViews();
}
