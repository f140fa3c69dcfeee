#pragma once

#include "adjust/setting_object.h"
#include "document/opened_photo.h"
#include "flow/export_flow.h"
#include "flow/run_queue.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The full-size result of the open photo, rendered in the background the way
// Save renders it (runExport: the engine, the chain and the mask's blend at
// the photo's size) and kept for the settings it was made with, so Save and
// the zoomed view share one render. One render at a time; a request for other
// settings while one runs waits for it (its result is dropped then) and only
// the newest request waits. Holds one full-size picture at most: a render for
// new settings lets the old result go first. Beside the result it keeps the
// engine's output of that render (the picture before the chain), which a
// render whose settings leave the engine's inputs alone starts from, and
// which live frames of the zoomed view run the chain on.
class FullSizeRender : public QObject {
    Q_OBJECT
public:
    // What a result was made for: the photo, the settings and the brush
    // mask's identity (0 while the whole picture is enhanced).
    struct Key {
        std::shared_ptr<const OpenedPhoto> photo;
        SettingObject settings = SettingObject::panelDefaults();
        qint64 maskKey = 0;
        // The same pixels: the same photo and mask, and settings that differ
        // at most in what changes no pixel (a snapshot's name and time).
        bool operator==(const Key& other) const;
    };
    // The render itself; tests count or slow it. `engineOutput` comes in as
    // the kept engine output for these settings' engine inputs (null: the
    // engine runs) and goes out as the engine output the result was made of.
    using Work = std::function<RunResult(const OpenedPhoto& photo, const SettingObject& settings,
                                         const ExportPictureHook& mask, Picture& engineOutput)>;

    explicit FullSizeRender(QObject* parent = nullptr);
    ~FullSizeRender() override;

    // The kept result when it was made for `key`; null otherwise.
    Picture resultFor(const Key& key) const;
    // The kept engine output when it was made of the photo with the engine
    // inputs of `settings` (whatever the chain's settings); null otherwise.
    Picture engineOutputFor(const std::shared_ptr<const OpenedPhoto>& photo, const SettingObject& settings) const;
    // A result for `key` is kept, or on its way.
    bool isRenderingFor(const Key& key) const;
    // Starts the render for `key` unless its result is kept or on its way.
    void request(const Key& key, const ExportPictureHook& mask);
    // The kept result is stale (the mask or the photo changed); a render
    // under way, and one waiting, are still delivered to whoever waits for
    // them, but the one under way is not kept.
    void invalidate();
    // As invalidate(), and the engine's output goes too (another photo).
    void forget();
    // A result made elsewhere for `key` (a Save's own render) is kept.
    void keep(const Key& key, const Picture& picture);

    bool isRunning() const { return queue_.isRunning(); }
    // Blocks until the render under way, and the one waiting, have been delivered.
    void waitForCurrentRun();
    // Renders started since the object was made.
    int renders() const { return renders_; }
    void setWork(Work work) { work_ = std::move(work); }

signals:
    // A render ended: for `key`, with the picture or the error.
    void finished(const FullSizeRender::Key& key, const RunResult& result);
    // A new result is kept.
    void resultReady();

private:
    void start(const Key& key, const ExportPictureHook& mask);

    Work work_;
    RunQueue queue_;
    std::optional<Key> running_;
    std::optional<Key> kept_;
    Picture result_;
    // The engine's output of the last render, for the photo and settings below.
    Picture engineOutput_;
    std::shared_ptr<const OpenedPhoto> enginePhoto_;
    SettingObject engineSettings_ = SettingObject::panelDefaults();
    // The newest request that waits for the render under way.
    std::optional<std::pair<Key, ExportPictureHook>> waiting_;
    bool runningInvalidated_ = false;
    int renders_ = 0;
};
