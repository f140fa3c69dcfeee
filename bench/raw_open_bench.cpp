// Opening a 24-megapixel camera RAW in the real main screen on the offscreen
// platform, until its enhanced preview (1500 x 1000) is on screen; a second
// benchmark times the full development that saving waits for.
#include "bench/bench_screen.h"
#include "document/opened_photo.h"
#include "document/tests/dng_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

struct Screen : BenchScreen {
    Screen()
    {
        // A 6000 x 4000 DNG mosaicked from a sample photo, shot under a warm light.
        DngFixture fixture;
        fixture.scene = QImage(QStringLiteral(TONELIFT_PHOTOS_DIR "/leuvenA.jpg"))
                            .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fixture.cast = {0.5, 1.0, 0.7};
        photo = QDir(folder.path()).filePath(QStringLiteral("twenty-four.dng"));
        if (!writeDng(photo, fixture))
            photo.clear();
    }
};

Screen* screen = nullptr;

void BM_OpenRawUntilPreviewShows(benchmark::State& state)
{
    for (auto _ : state) {
        screen->open();
        // The full development finishes on its worker before the next opening,
        // so one opening does not pay for the last one's.
        state.PauseTiming();
        const bool full = !screen->controller->session().photo()->picture().isNull();
        state.ResumeTiming();
        if (!full)
            state.SkipWithError("the full development failed");
    }
}

void BM_FullDevelopment(benchmark::State& state)
{
    for (auto _ : state) {
        std::optional<OpenedPhoto> photo = OpenedPhoto::open(screen->photo);
        if (!photo)
            state.SkipWithError("the RAW does not open");
    }
}

}  // namespace

BENCHMARK(BM_OpenRawUntilPreviewShows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_FullDevelopment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Screen s;
    if (s.photo.isEmpty()) {
        std::fprintf(stderr, "cannot write the 24-megapixel DNG\n");
        return 1;
    }
    screen = &s;
    screen->open();  // the first open also measures the engine's speed
    screen->controller->session().photo()->picture();
    benchmark::RunSpecifiedBenchmarks();
    screen = nullptr;
    benchmark::Shutdown();
    return 0;
}
