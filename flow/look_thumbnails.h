#pragma once

#include "adjust/setting_object.h"
#include "platform/picture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

// The looks panel's thumbnails: each look's whole run (engine and chain) on a
// small copy of the preview input, on worker threads of its own pool, so the
// preview's run queue is never kept waiting behind them. Each start() begins a
// new batch; results of an earlier batch are dropped, and its looks not yet
// begun are skipped.
class LookThumbnails : public QObject {
    Q_OBJECT
public:
    // The long side of a thumbnail, in pixels.
    static constexpr int kLongSide = 240;

    explicit LookThumbnails(QObject* parent = nullptr);
    // Waits for the looks under way; the rest are skipped.
    ~LookThumbnails() override;

    // The small copy the thumbnails are made from: the picture scaled so its
    // long side is kLongSide (never enlarged).
    static Picture smallCopy(const Picture& picture);

    // Renders each record on smallCopy(picture); a null picture only cancels.
    void start(const Picture& picture, const std::vector<SettingObject>& looks);
    void cancel();
    bool isBusy() const { return remaining_ > 0; }

signals:
    // One look's thumbnail; a null picture when its run failed.
    void thumbnailReady(int index, const Picture& thumbnail);
    // Every look of the batch is done, elapsedMs after start().
    void allReady(qint64 elapsedMs);

private:
    QThreadPool pool_;
    // Shared with the workers: the number of the newest batch.
    std::shared_ptr<std::atomic<int>> batch_;
    int remaining_ = 0;
    QElapsedTimer clock_;
};
