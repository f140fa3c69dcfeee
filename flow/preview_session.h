#pragma once

#include "adjust/setting_object.h"
#include "document/opened_photo.h"
#include "flow/run_flow.h"
#include "flow/run_queue.h"
#include "platform/picture.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a change of a settings field makes the preview do again.
enum class RefreshStage {
    MaskBlendOnly,        // nothing runs: the last result is shown (and blended through the mask) again
    AdjustmentsOnly,      // the chain runs on the engine's last result
    EngineAndAdjustments, // the engine reads the field: everything runs
};

// One row of the refresh table: a settings field and the stage its change re-runs.
struct RefreshRow {
    const char* field;
    RefreshStage stage;
    bool (*differs)(const SettingObject& a, const SettingObject& b);
};

// Every field of SettingObject, once.
const std::vector<RefreshRow>& refreshTable();
// The deepest stage that the change from `before` to `after` needs.
RefreshStage refreshStageFor(const SettingObject& before, const SettingObject& after);

// The photo on the screen and everything made of it for the preview: the opened
// photo (shared with Save and Share, so a file is read and a RAW developed
// once), the preview-size engine input, the engine's last result keyed on what
// the engine reads, the adjusted result, the one-at-a-time run queue and the
// opens that wait behind a load or a run. No widgets: the screen asks and shows
// what comes back.
class PreviewSession : public QObject {
    Q_OBJECT
public:
    // The engine's step of a preview run; tests put a failing one in.
    using Engine = std::function<RunResult(const Picture& input, const QString& fileName, const EngineSwitches& switches,
                                           const QString& temporaryFolder)>;
    // The adjustment chain's step (null: it failed); tests put a slow one in.
    using Chain = std::function<Picture(const Picture& picture, const SettingObject& settings)>;

    explicit PreviewSession(QObject* parent = nullptr);
    // Waits for a run still under way; its result is dropped.
    ~PreviewSession() override;

    // --- The photo ----------------------------------------------------------
    // Reads the file once (picture, metadata and record). False, with the
    // reason, when it cannot be read; the open photo stays open then.
    bool open(const QString& path, QString* reason = nullptr);
    void close();
    bool isOpen() const { return bool(photo_); }
    // The open file's path; empty while nothing is open.
    QString path() const;
    std::shared_ptr<const OpenedPhoto> photo() const { return photo_; }
    // What the opened file's damage check said, once; empty afterwards.
    QString takeDamageWarning();

    // --- The preview-size input -------------------------------------------
    // A new engine input (a new fit on screen): the results made from the old one go.
    void setPreviewInput(const Picture& input);
    const Picture& previewInput() const { return previewInput_; }

    // --- Runs ---------------------------------------------------------------
    // Starts a preview run with the settings: the stage the refresh table gives
    // for the change since the last run, the engine in memory. False, and
    // nothing started, while a run is under way or there is no input.
    bool render(const SettingObject& settings);
    // The stage render() would run for these settings now.
    RefreshStage stageFor(const SettingObject& settings) const;
    bool isRunning() const { return queue_.isRunning(); }
    // Blocks until a run under way has delivered (closing, tests, benchmarks);
    // a render that waits for a live frame is started and waited for too.
    void waitForCurrentRun()
    {
        waitForLiveFrames();
        queue_.waitForCurrentRun();
    }
    // The last run's engine output and adjusted picture (null before one succeeded).
    const Picture& engineResult() const { return engineOutput_; }
    const Picture& adjustedResult() const { return adjusted_; }
    // The input the last delivered run worked on, and why it failed (empty when it did not).
    const Picture& lastRunInput() const { return lastRunInput_; }
    const QString& lastError() const { return lastError_; }
    // Engine runs started (not reused) since the session began.
    int engineRuns() const { return engineRuns_; }
    void setEngine(Engine engine) { engine_ = std::move(engine); }
    void setChain(Chain chain) { chain_ = std::move(chain); }
    // The measured engine speed, pixels a second (0: not measured yet).
    qint64 pixelsProcessRate() const { return pixelsProcessRate_; }

    // --- Live frames while a control moves ----------------------------------
    // A quick frame of settings that are still changing (a slider being
    // dragged): the engine (when the change reaches it) and the chain run on a
    // proxy at 1 / kLiveProxyDivisor of the preview input's pixels, and the
    // frame comes back at the proxy's pixels and the preview input's size in
    // points through liveFrameReady (the screen scales it as it draws it). One frame
    // computes at a time and one request waits: a newer request replaces the
    // waiting one (the older is dropped, never queued), and a frame whose
    // request is older than the last frame shown is never shown. A render()
    // while a frame computes waits for it and for a quick frame of its own
    // settings. Nothing of a live frame is kept for the exact render.
    // False when there is nothing to work on yet (no photo, input or result).
    bool requestLiveFrame(const SettingObject& settings);
    // A live frame of one region of the full-size result (the zoomed view):
    // the chain runs on `region` (photo pixels) of the full-size engine output
    // made with these settings' engine inputs, and the frame comes back
    // through liveRegionReady at the region's pixels. It takes its turn with
    // the other live frames (one computes, the newest waits).
    struct LiveRegion {
        Picture engineOutput;
        QRect region;
    };
    bool requestLiveFrame(const SettingObject& settings, const LiveRegion& region);
    // The chain on a region of a larger picture; tests put a slow one in.
    using RegionChain = std::function<Picture(const Picture& whole, QRect region, const SettingObject& settings)>;
    void setRegionChain(RegionChain chain) { regionChain_ = std::move(chain); }
    // Drops the waiting request and the frame under way (an exact render or a
    // new input supersedes them).
    void cancelLiveFrames();
    bool isLiveFrameRunning() const { return liveQueue_.isRunning(); }
    // A render() waits for the live frame under way to end.
    bool hasRenderWaiting() const { return renderAfterLive_.has_value(); }
    // Blocks until the live frame under way (and the request it leaves waiting) has been delivered.
    void waitForLiveFrames();
    static constexpr int kLiveProxyDivisor = 2;
    // Frames shown, and requests dropped because a newer one replaced them.
    int liveFramesShown() const { return liveFramesShown_; }
    int liveRequestsDropped() const { return liveRequestsDropped_; }

    // --- Opens that wait for a load or a run to end --------------------------
    void addWaitingOpen(const QString& path) { waitingOpens_.append(path); }
    QStringList takeWaitingOpens();
    bool hasWaitingOpens() const { return !waitingOpens_.isEmpty(); }

signals:
    // A live frame: proxy pixels, the preview input's size in points.
    void liveFrameReady(const Picture& frame);
    // A live frame of `region` (photo pixels) at the region's pixels, and the settings it shows.
    void liveRegionReady(const Picture& frame, QRect region, const SettingObject& settings);
    // A run starts, expected to take that long.
    void runStarted(double estimateSeconds);
    // A run has delivered on the main thread; ok false with lastError() set when it failed.
    void runFinished(bool ok);

private:
    void clearResults();
    // Starts the waiting request; false when none could start.
    bool queueLiveRequest(const SettingObject& settings, const std::optional<LiveRegion>& region);
    bool startLiveFrame();
    bool startLiveRegion(const SettingObject& settings, const LiveRegion& region, quint64 number);
    // A live frame has been delivered: the next waiting request, or the exact render waiting for it, starts.
    void liveFrameEnded();
    // The preview input or the engine's result at the live proxy's size, made once.
    Picture liveProxyOf(const Picture& picture, Picture& cached);

    std::shared_ptr<const OpenedPhoto> photo_;
    QString damageWarning_;
    Picture previewInput_;
    // What the last delivered run was asked with; empty before one.
    std::optional<SettingObject> lastSettings_;
    Picture engineOutput_;
    Picture adjusted_;
    Picture lastRunInput_;
    QString lastError_;
    int engineRuns_ = 0;
    qint64 pixelsProcessRate_ = 0;
    Engine engine_;
    Chain chain_;
    std::optional<SettingObject> liveWaiting_;
    std::optional<LiveRegion> liveWaitingRegion_;
    RegionChain regionChain_;
    // Each request takes the next number; a frame older than the one on show, or
    // than the last cancel, is dropped.
    quint64 liveRequested_ = 0;
    quint64 liveShownOrCancelled_ = 0;
    quint64 liveWaitingNumber_ = 0;
    int liveFramesShown_ = 0;
    int liveRequestsDropped_ = 0;
    Picture liveInputProxy_;
    Picture liveEngineProxy_;
    qint64 engineProxySource_ = 0; // the engine result liveEngineProxy_ was made from
    // The exact render asked for while a live frame was under way: it starts
    // once that frame is in, so the two never share the two cores.
    std::optional<SettingObject> renderAfterLive_;
    RunQueue liveQueue_;
    QStringList waitingOpens_;
    RunQueue queue_;
};
