// The looks panel's thumbnails of a 12-megapixel photo: the time from the
// preview on screen (photoOpenEnded) to the last built-in look's thumbnail.
// The goal is under a second.
#include "bench/bench_screen.h"
#include "bench/twelve_megapixel_photo.h"
#include "flow/looks.h"
#include "screen/looks_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_LookThumbnailsAfterPreview(benchmark::State& state)
{
    // No own looks: the built-in ones alone are timed.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    BenchScreen screen;
    const QString photo = screen.folder.filePath(QStringLiteral("twelve.jpg"));
    if (!makeTwelveMegapixelPhoto(photo)) {
        state.SkipWithError("cannot make the 12-megapixel photo");
        return;
    }
    LooksPanel* looks = screen.controller->looksPanel();
    QElapsedTimer sincePreview;
    qint64 thumbnailsAt = -1;
    QObject::connect(screen.controller.get(), &MainScreenViewController::photoOpenEnded, [&] { sincePreview.start(); });
    QObject::connect(looks, &LooksPanel::thumbnailsReady, [&](qint64) { thumbnailsAt = sincePreview.elapsed(); });
    for (auto _ : state) {
        thumbnailsAt = -1;
        screen.open(photo);
        if (thumbnailsAt < 0) {
            // The thumbnails' signal ends the wait; a minute without it is a failure.
            QEventLoop wait;
            const auto ready = QObject::connect(looks, &LooksPanel::thumbnailsReady, &wait, &QEventLoop::quit);
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            wait.exec();
            QObject::disconnect(ready);
        }
        if (thumbnailsAt < 0) {
            state.SkipWithError("the thumbnails never came");
            return;
        }
        state.SetIterationTime(double(thumbnailsAt) / 1000.0);
    }
    state.counters["looks"] = double(builtInLooks().size());
}

} // namespace

BENCHMARK(BM_LookThumbnailsAfterPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
