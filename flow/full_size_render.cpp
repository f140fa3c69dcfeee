#include "flow/full_size_render.h"

#include "flow/preview_session.h"
#include "flow/temporary_folder.h"

bool FullSizeRender::Key::operator==(const Key& other) const
{
    return photo == other.photo && maskKey == other.maskKey
           && refreshStageFor(settings, other.settings) == RefreshStage::MaskBlendOnly;
}

FullSizeRender::FullSizeRender(QObject* parent)
    : QObject(parent),
      work_([](const OpenedPhoto& photo, const SettingObject& settings, const ExportPictureHook& mask) {
          const QString folder = privateTemporaryFolder();
          if (folder.isEmpty())
              return RunResult::failure(QStringLiteral("no private temporary folder"));
          return runExport(photo, settings, folder, mask);
      })
{
}

FullSizeRender::~FullSizeRender() = default;

Picture FullSizeRender::resultFor(const Key& key) const
{
    return kept_ && *kept_ == key ? result_ : Picture();
}

bool FullSizeRender::isRenderingFor(const Key& key) const
{
    return (kept_ && *kept_ == key) || (running_ && *running_ == key && !runningInvalidated_)
           || (waiting_ && waiting_->first == key);
}

void FullSizeRender::request(const Key& key, const ExportPictureHook& mask)
{
    if (!key.photo || (kept_ && *kept_ == key))
        return;
    if (queue_.isRunning()) {
        if (running_ && *running_ == key && !runningInvalidated_) {
            waiting_.reset();
            return;
        }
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
    running_ = key;
    runningInvalidated_ = false;
    ++renders_;
    std::shared_ptr<const OpenedPhoto> photo = key.photo;
    const SettingObject settings = key.settings;
    Work work = work_;
    queue_.start([photo, settings, mask, work] { return work(*photo, settings, mask); },
                 [this](const RunResult& result) {
                     const Key key = *running_;
                     running_.reset();
                     // Kept unless it went stale while it ran or a newer request waits.
                     if (result.ok() && !runningInvalidated_ && !waiting_) {
                         kept_ = key;
                         result_ = result.picture;
                     }
                     emit finished(key, result);
                     if (kept_ && *kept_ == key)
                         emit resultReady();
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
    if (running_)
        runningInvalidated_ = true;
}

void FullSizeRender::keep(const Key& key, const Picture& picture)
{
    if (!picture || queue_.isRunning())
        return;
    kept_ = key;
    result_ = picture;
    emit resultReady();
}

void FullSizeRender::waitForCurrentRun()
{
    while (queue_.isRunning())
        queue_.waitForCurrentRun();
}
