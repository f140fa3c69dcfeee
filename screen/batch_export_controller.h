#pragma once

#include "flow/batch_export.h"

#include <QDialog>
#include <QObject>
#include <QStringList>

#include <memory>

class MainScreenViewController;
class QLabel;
class QProgressBar;
class QPushButton;

// A batch of photos from the window. Several photos dropped or chosen at
// once offer "Edit the first, apply to all": the first opens, and File >
// Export All With These Settings renders every one of them (the first too)
// with the panel's settings, without the mask, into a chosen folder, through
// the batch flow that `tonelift-cli render --out-dir` uses. The render runs in
// the background while the window stays usable; a window of its own shows the
// progress and its Cancel, then the summary.
class BatchExportController : public QObject {
    Q_OBJECT
public:
    explicit BatchExportController(MainScreenViewController& screen, QObject* parent = nullptr);
    ~BatchExportController() override;

    // Photos dropped or chosen together: one opens as always; several are
    // offered as a batch (or opened one after the other, as chosen).
    void photosChosen(const QStringList& paths);
    // File > Export All With These Settings: asks for the folder and starts.
    void exportAll();
    void cancel() { run_.cancel(); }

    // The batch's photos, the first being the one edited.
    const QStringList& photos() const { return photos_; }
    bool canExportAll() const { return !photos_.isEmpty() && !run_.isRunning(); }
    bool isRunning() const { return run_.isRunning(); }
    const BatchExportRun& run() const { return run_; }
    // The progress and summary window; none before the first export.
    QDialog* progressWindow() const { return window_.get(); }

signals:
    // Export All became possible or impossible (the menu entry follows).
    void exportAllAvailable(bool available);
    void batchFinished(const BatchSummary& summary);

private:
    void showProgressWindow(int total);
    void photoStarted(int index, const QString& input);
    void photoEnded(const BatchPhotoOutcome& outcome);
    void finish(const BatchSummary& summary);

    MainScreenViewController& screen_;
    BatchExportRun run_;
    QStringList photos_;
    QString folder_;
    int ended_ = 0;

    std::unique_ptr<QDialog> window_;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* failures_ = nullptr;
    QPushButton* button_ = nullptr;
};
