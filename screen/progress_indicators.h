#pragma once

#include "flow/progress_estimate.h"
#include "screen/new_image_progress.h"

#include <QObject>
#include <QPointer>

#include <functional>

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

    // An open starts: the empty screen's hint goes and the photo's name shows at
    // once. `load` runs `delayMs` later, but never before the sheet has been
    // drawn: the load holds the screen, and a sheet mapped but not yet drawn
    // would stay a black rectangle until it ends.
    void showOpening(QWidget* window, const QString& fileName, int delayMs, std::function<void()> load);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadWhenSheetDrawn();

    MainScreenView& v_;
    std::function<void()> waitingLoad_;
    bool sheetDrawn_ = false;
    bool delayPassed_ = false;
    int openCount_ = 0;
    QTimer* stripTimer_ = nullptr;
    QTimer* sheetTimer_ = nullptr;
    ProgressEstimate estimate_;
    NewImageProgress sheet_;
};
