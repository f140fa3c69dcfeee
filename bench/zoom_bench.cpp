// Drawing the zoomed preview of a 12-megapixel photo in the real main screen
// on the offscreen platform (a 1500 x 1125 preview area): one pan step (the
// photo moved by 8 points, then drawn) and one zoom step (Ctrl+wheel's factor
// about a point, then drawn), at 100 % and 200 % with the full-size result
// on screen, and at 67 % with the preview's result scaled. Each iteration
// draws the whole view once, as the screen does for one frame; the goal is a
// frame at the screen's refresh rate, under 16 ms. With `clipping` the
// clipping overlay is drawn too.
//
// BM_LiveFrame: one live frame while a slider moves (the contrast, a step each
// time), from the request to the frame drawn: at 100 % and 200 % the chain on
// the visible region of the full-size engine output, at fit (zoom 0) on the
// preview's half-size proxy; `local` adds sharpening, noise reduction and the
// tone map, whose neighbourhoods widen the region's margin.
// BM_FullSizeAfterDrag: the exact full-size render that follows a release,
// starting from the kept engine output (`reuse` 1) or running the engine again.
#include "bench/bench_screen.h"
#include "flow/full_size_render.h"
#include "screen/panel_controller.h"
#include "screen/export_controller.h"
#include "screen/look_closely.h"
#include "screen/zoomed_preview.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

BenchScreen* screen = nullptr;

// The view at `zoom` with the full-size result on screen when the zoom asks for it.
ZoomedPreview& zoomedTo(double zoom, bool clipping)
{
    LookClosely& closely = screen->controller->lookClosely();
    closely.zoomToFit();
    closely.setClippingShown(clipping);
    closely.zoomTo(zoom);
    FullSizeRender& render = screen->controller->exportController().fullSizeRender();
    render.waitForCurrentRun();
    QCoreApplication::processEvents();
    return closely.zoomedPreview();
}

void BM_PanStep(benchmark::State& state)
{
    const double zoom = double(state.range(0)) / 100.0;
    ZoomedPreview& view = zoomedTo(zoom, state.range(1) != 0);
    if (zoom >= 1.0 && !view.showsFullResult()) {
        state.SkipWithError("the full-size result is not on screen");
        return;
    }
    double direction = 8.0;
    for (auto _ : state) {
        // Back and forth across the photo, turning at its edges.
        const QPointF centre = view.mapping().centre();
        view.mapping().panBy(QPointF(direction, direction * 0.5));
        if (view.mapping().centre() == centre)
            direction = -direction;
        view.drawNow();
    }
}

void BM_ZoomStep(benchmark::State& state)
{
    const double zoom = double(state.range(0)) / 100.0;
    ZoomedPreview& view = zoomedTo(zoom, state.range(1) != 0);
    const QPointF pointer(view.width() * 0.3, view.height() * 0.6);
    bool in = true;
    for (auto _ : state) {
        // One wheel notch in, then one out, about the same point.
        view.mapping().zoomAbout(in ? zoom * 1.25 : zoom, pointer);
        in = !in;
        view.drawNow();
    }
}

SettingObject dragSettings(bool local)
{
    SettingObject settings = screen->controller->panel().currentSettings();
    if (local) {
        settings.setSharpness(40);
        settings.setDenoise(30);
        settings.setShadows(30);
    }
    return settings;
}

void BM_LiveFrame(benchmark::State& state)
{
    MainScreenViewController& c = *screen->controller;
    const double zoom = double(state.range(0)) / 100.0;
    if (zoom > 0)
        zoomedTo(zoom, false);
    else
        c.lookClosely().zoomToFit();
    SettingObject settings = dragSettings(state.range(1) != 0);
    // The full-size render of these settings' engine inputs.
    FullSizeRender& render = c.exportController().fullSizeRender();
    if (zoom > 0 && !render.engineOutputFor(c.session().photo(), settings)) {
        state.SkipWithError("no full-size engine output");
        return;
    }
    int regionFrames = 0, wholeFrames = 0;
    QSize regionPixels;
    const auto region = QObject::connect(&c.session(), &PreviewSession::liveRegionReady,
                                         [&](const Picture& frame, QRect, const SettingObject&) {
                                             ++regionFrames;
                                             regionPixels = frame.image().size();
                                         });
    const auto whole = QObject::connect(&c.session(), &PreviewSession::liveFrameReady, [&] { ++wholeFrames; });
    float contrast = 0;
    for (auto _ : state) {
        contrast = contrast >= 60 ? 0 : contrast + 5;
        settings.setContrast(contrast);
        if (!c.lookClosely().requestLiveRegion(settings))
            c.session().requestLiveFrame(settings);
        c.session().waitForLiveFrames();
        QCoreApplication::processEvents();
        c.lookClosely().zoomedPreview().drawNow();
    }
    QObject::disconnect(region);
    QObject::disconnect(whole);
    c.session().cancelLiveFrames();
    state.counters["region_frames"] = regionFrames;
    state.counters["whole_frames"] = wholeFrames;
    state.counters["region_mp"] = double(regionPixels.width()) * regionPixels.height() / 1e6;
}

void BM_FullSizeAfterDrag(benchmark::State& state)
{
    MainScreenViewController& c = *screen->controller;
    zoomedTo(1.0, false);
    FullSizeRender& render = c.exportController().fullSizeRender();
    FullSizeRender::Key key = c.exportController().keyFor({c.panel().currentSettings(), {}, 0});
    float contrast = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            render.forget();
            state.ResumeTiming();
        }
        contrast = contrast >= 60 ? 5 : contrast + 5;
        key.settings.setContrast(contrast);
        render.request(key, {});
        render.waitForCurrentRun();
    }
}

} // namespace

BENCHMARK(BM_LiveFrame)->ArgNames({"zoom", "local"})->Args({0, 0})->Args({100, 0})->Args({200, 0})
    ->Args({0, 1})->Args({100, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FullSizeAfterDrag)->ArgNames({"reuse"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(4);
BENCHMARK(BM_PanStep)->ArgNames({"zoom", "clipping"})->Args({100, 0})->Args({200, 0})->Args({67, 0})
    ->Args({100, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_ZoomStep)->ArgNames({"zoom", "clipping"})->Args({100, 0})->Args({200, 0})->Args({67, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchScreen s;
    const QImage sample(QStringLiteral(TONELIFT_PHOTOS_DIR "/leuvenA.jpg"));
    s.photo = QDir(s.folder.path()).filePath(QStringLiteral("twelve.jpg"));
    sample.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(s.photo, "JPEG", 92);
    screen = &s;
    screen->open();
    benchmark::RunSpecifiedBenchmarks();
    screen = nullptr;
    benchmark::Shutdown();
    return 0;
}
