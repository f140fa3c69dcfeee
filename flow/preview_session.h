#pragma once

#include "adjust/setting_object.h"
#include "document/opened_photo.h"
#include "flow/run_flow.h"
#include "flow/run_queue.h"
#include "platform/picture.h"

#include <QObject>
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
    // Blocks until a run under way has delivered (closing, tests, benchmarks).
    void waitForCurrentRun() { queue_.waitForCurrentRun(); }
    // The last run's engine output and adjusted picture (null before one succeeded).
    const Picture& engineResult() const { return engineOutput_; }
    const Picture& adjustedResult() const { return adjusted_; }
    // The input the last delivered run worked on, and why it failed (empty when it did not).
    const Picture& lastRunInput() const { return lastRunInput_; }
    const QString& lastError() const { return lastError_; }
    // Engine runs started (not reused) since the session began.
    int engineRuns() const { return engineRuns_; }
    void setEngine(Engine engine) { engine_ = std::move(engine); }
    // The measured engine speed, pixels a second (0: not measured yet).
    qint64 pixelsProcessRate() const { return pixelsProcessRate_; }

    // --- Opens that wait for a load or a run to end --------------------------
    void addWaitingOpen(const QString& path) { waitingOpens_.append(path); }
    QStringList takeWaitingOpens();
    bool hasWaitingOpens() const { return !waitingOpens_.isEmpty(); }

signals:
    // A run starts, expected to take that long.
    void runStarted(double estimateSeconds);
    // A run has delivered on the main thread; ok false with lastError() set when it failed.
    void runFinished(bool ok);

private:
    void clearResults();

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
    QStringList waitingOpens_;
    RunQueue queue_;
};
