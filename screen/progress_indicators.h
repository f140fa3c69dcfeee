#pragma once

#include "flow/progress_estimate.h"
#include "screen/new_image_progress.h"

#include <QObject>
#include <QPointer>

struct MainScreenView;
class QTimer;
class QWidget;

// The screen's two progress displays: the thin strip over the main area that
// creeps towards a run's estimate, and the sheet that stays up while a new
// photo is read and first enhanced.
class ProgressIndicators : public QObject {
    Q_OBJECT
public:
    ProgressIndicators(MainScreenView& view, QObject* parent = nullptr);

    // --- The strip --------------------------------------------------------
    // Shows the strip for a run expected to take `estimateSeconds`.
    void showStrip(double estimateSeconds);
    // One tick of the strip's timer; `running` while the run lasts.
    void tickStrip(bool running);
    // The run ended: the strip shows the whole estimate.
    void completeStrip();
    const ProgressEstimate& estimate() const { return estimate_; }
    // A save (or share) run: the strip, and the information bar says what is under way.
    void showFullSizeRun(const QString& text, double estimateSeconds);

    // An open starts: the empty screen's hint goes and the photo's name shows at once.
    void showOpening(QWidget* window, const QString& fileName);

    // --- The new-image sheet ------------------------------------------------
    // Shown under the title bar of `window`.
    void showSheet(QWidget* window);
    void tickSheet();
    // The first result arrived; the sheet closes once it has been up long enough.
    void completeSheet();
    const NewImageProgress& sheet() const { return sheet_; }

signals:
    // The strip's timer ticked; the screen answers with tickStrip(running).
    void stripTimerTicked();
    // The new-image sheet has closed.
    void sheetClosed();

private:
    MainScreenView& v_;
    QTimer* stripTimer_ = nullptr;
    QTimer* sheetTimer_ = nullptr;
    ProgressEstimate estimate_;
    NewImageProgress sheet_;
};
