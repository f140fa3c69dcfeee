/*
 * Renders the open photo at full size in the background and keeps one result. request either drops
 * a duplicate, parks the newest other request in waiting_, or calls start. start releases the old
 * result, keeps the engine output only when it can be reused, and runs work_ on the RunQueue with
 * copies of everything it needs. The completion callback keeps the result only when nothing made
 * it stale, stores the engine output, emits finished and resultReady, and then starts the waiting
 * request. invalidate and forget mark a running render so that its result is not kept.
 */
#include "flow/full_size_render.h"

#include "adjust/chain.h"
#include "flow/preview_session.h"
#include "flow/temporary_folder.h"

#include <QCoreApplication>

bool FullSizeRender::Key::operator==(const Key& other) const
{
    // Photos are compared by pointer, so the same file opened twice counts as two photos. Settings
    // match when refreshStageFor classes their difference as MaskBlendOnly.
    return photo == other.photo && maskKey == other.maskKey
           && refreshStageFor(settings, other.settings) == RefreshStage::MaskBlendOnly;
}

FullSizeRender::FullSizeRender(QObject* parent)
    : QObject(parent),
      work_([](const OpenedPhoto& photo, const SettingObject& settings, const ExportPictureHook& mask,
               Picture& engineOutput) {
          // A non-null engineOutput means start handed over a reusable engine output. The engine
          // is then skipped and only the chain and the mask run.
          if (!engineOutput) {
              const QString folder = privateTemporaryFolder();
              if (folder.isEmpty())
                  return RunResult::failure(QStringLiteral("no private temporary folder"));
              // runExport's steps, the engine's output kept on the way.
              const EngineSwitches switches = engineSwitchesFromSettings(settings);
              const RunResult engine =
                  runEngineInMemory(photo.picture(), photo.file().fileName(), switches.strength, switches.hdrOn,
                                    switches.colorCorrectionOn, switches.contrastEnhanceOn, folder);
              if (!engine.ok())
                  return engine;
              // This is written back through the reference; the shared Picture that start created
              // carries it to the completion callback.
              engineOutput = engine.picture;
          }
          RunResult result{tonelift::adjustedPicture(engineOutput, settings), QString()};
          if (result.picture.isNull())
              return RunResult::failure(
                  QStringLiteral("the adjustments gave no picture for %1").arg(photo.file().fileName()));
          if (!mask)
              return result;
          result.picture = mask(result.picture, photo);
          if (result.picture.isNull())
              result.error = QCoreApplication::translate("ExportFlow", "the mask gave no picture for %1")
                                 .arg(photo.file().fileName());
          return result;
      })
{
}

FullSizeRender::~FullSizeRender() = default;

Picture FullSizeRender::resultFor(const Key& key) const
{
    return kept_ && *kept_ == key ? result_ : Picture();
}

Picture FullSizeRender::engineOutputFor(const std::shared_ptr<const OpenedPhoto>& photo,
                                        const SettingObject& settings) const
{
    // Reuse is refused when there is no output, the photo object differs, or the settings change
    // the engine's inputs (EngineAndAdjustments).
    if (!engineOutput_ || !photo || photo != enginePhoto_
        || refreshStageFor(engineSettings_, settings) == RefreshStage::EngineAndAdjustments)
        return Picture();
    return engineOutput_;
}

bool FullSizeRender::isRenderingFor(const Key& key) const
{
    // A running render counts only while it has not been invalidated; a waiting request counts as
    // well.
    return (kept_ && *kept_ == key) || (running_ && *running_ == key && !runningInvalidated_)
           || (waiting_ && waiting_->first == key);
}

void FullSizeRender::request(const Key& key, const ExportPictureHook& mask)
{
    if (!key.photo || (kept_ && *kept_ == key))
        return;
    if (queue_.isRunning()) {
        // The running render already serves this key, so a newer request that was waiting is
        // discarded.
        if (running_ && *running_ == key && !runningInvalidated_) {
            waiting_.reset();
            return;
        }
        // This replaces any earlier waiting request, so only the newest one waits.
        waiting_ = std::make_pair(key, mask);
        return;
    }
    start(key, mask);
}

void FullSizeRender::start(const Key& key, const ExportPictureHook& mask)
{
    // The old result goes before the new one is made: one full-size picture at a time.
    kept_.reset();
    result_ = Picture();
    // The engine's output stays only when this render starts from it (live
    // frames keep using it meanwhile).
    Picture engineKept = engineOutputFor(key.photo, key.settings);
    // An engine output that cannot be reused is released now, so it is not held beside the new
    // render.
    if (!engineKept) {
        engineOutput_ = Picture();
        enginePhoto_.reset();
    }
    running_ = key;
    runningInvalidated_ = false;
    ++renders_;
    std::shared_ptr<const OpenedPhoto> photo = key.photo;
    const SettingObject settings = key.settings;
    // The task gets its own copies of the photo pointer, settings and work, so later calls to
    // setWork or request cannot change a render under way.
    Work work = work_;
    auto engineOutput = std::make_shared<Picture>(std::move(engineKept));
    queue_.start([photo, settings, mask, work, engineOutput] { return work(*photo, settings, mask, *engineOutput); },
                 [this, engineOutput](const RunResult& result) {
                     const Key key = *running_;
                     running_.reset();
                     // Kept unless it went stale while it ran or a newer request waits.
                     if (result.ok() && !runningInvalidated_ && !waiting_) {
                         kept_ = key;
                         result_ = result.picture;
                     }
                     // The engine's output of a render that went stale is not kept either.
                     if (*engineOutput && !runningInvalidated_) {
                         engineOutput_ = *engineOutput;
                         enginePhoto_ = key.photo;
                         engineSettings_ = key.settings;
                     }
                     emit finished(key, result);
                     if (kept_ && *kept_ == key)
                         emit resultReady();
                     // The waiting request starts only if no render is running once the signals
                     // above have been handled.
                     if (waiting_ && !queue_.isRunning()) {
                         const auto next = std::move(*waiting_);
                         waiting_.reset();
                         start(next.first, next.second);
                     }
                 });
}

void FullSizeRender::invalidate()
{
    kept_.reset();
    result_ = Picture();
    // The render keeps running; finished still reports it, but the completion callback will not
    // keep its result or engine output.
    if (running_)
        runningInvalidated_ = true;
}

void FullSizeRender::forget()
{
    invalidate();
    engineOutput_ = Picture();
    enginePhoto_.reset();
}

void FullSizeRender::keep(const Key& key, const Picture& picture)
{
    // A picture offered while a render runs is ignored, so it cannot contradict what that render
    // is about to deliver.
    if (!picture || queue_.isRunning())
        return;
    kept_ = key;
    result_ = picture;
    emit resultReady();
}

void FullSizeRender::waitForCurrentRun()
{
    // A delivery can start the waiting render, so one wait may not be enough.
    while (queue_.isRunning())
        queue_.waitForCurrentRun();
}
