/*
 * Renders thumbnails of looks on a small copy of a picture, using a private thread pool, and posts
 * each result back to the object's thread. A shared counter numbers the batches. cancel, start and
 * the destructor each raise it, so tasks of an older batch return before rendering or drop their
 * result when it arrives. remaining_ counts results still due, and allReady fires when it reaches
 * zero.
 */
#include "flow/look_thumbnails.h"

#include "adjust/picture_transforms.h"
#include "flow/run_flow.h"
#include "flow/temporary_folder.h"

#include <QMetaObject>
#include <QPointer>

#include <QThread>

#include <algorithm>
#include <cmath>

LookThumbnails::LookThumbnails(QObject* parent)
    : QObject(parent), batch_(std::make_shared<std::atomic<int>>(0))
{
    // The pool always has at least one thread, whatever idealThreadCount reports.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

LookThumbnails::~LookThumbnails()
{
    // The counter is raised before the pool is cleared, so running tasks drop their results
    // instead of emitting them.
    ++*batch_;
    pool_.clear();
    pool_.waitForDone();
}

Picture LookThumbnails::smallCopy(const Picture& picture)
{
    const int longSide = std::max(picture.pixelWidth(), picture.pixelHeight());
    // For example, 4000×3000 gives a scale of 0.06 and a 240×180 copy; a 200×100 picture, or a
    // null one, is returned unchanged.
    if (picture.isNull() || longSide <= kLongSide)
        return picture;
    const double scale = double(kLongSide) / longSide;
    const QSizeF size(std::max(1.0, std::round(picture.pixelWidth() * scale)),
                      std::max(1.0, std::round(picture.pixelHeight() * scale)));
    return tonelift::scaledPicture(picture, size);
}

void LookThumbnails::cancel()
{
    ++*batch_;
    pool_.clear();
    remaining_ = 0;
}

void LookThumbnails::start(const Picture& picture, const std::vector<SettingObject>& looks)
{
    cancel();
    if (picture.isNull() || looks.empty())
        return;
    clock_.start();
    const Picture small = smallCopy(picture);
    // Each task captures this number and compares it with the shared counter both before it
    // renders and when its result arrives.
    const int batch = *batch_;
    remaining_ = int(looks.size());
    const QString scratch = privateTemporaryFolder();
    QPointer<LookThumbnails> self(this);
    for (size_t i = 0; i < looks.size(); ++i) {
        pool_.start([this, self, counter = batch_, batch, small, settings = looks[i], index = int(i), scratch] {
            if (*counter != batch)
                return;
            const RunResult result = renderPicture(small, QStringLiteral("look-thumbnail.png"), settings, scratch,
                                                   EngineRoute::InMemory);
            // Handed to the main thread; the destructor waits for this task,
            // so the object is still there when the call is queued.
            QMetaObject::invokeMethod(
                this,
                [this, self, counter, batch, index, picture = result.picture] {
                    // self is null once the object is gone, and a changed counter means a newer
                    // batch or a cancel came in meanwhile.
                    if (!self || *counter != batch)
                        return;
                    emit thumbnailReady(index, picture);
                    if (--remaining_ == 0)
                        emit allReady(clock_.elapsed());
                },
                Qt::QueuedConnection);
        });
    }
}
