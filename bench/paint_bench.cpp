// Redrawing a stroke record: what every mask render and every return of the
// pointer over the picture costs. 2,000 recorded steps of the default brush
// (diameter 50, hardness 0.5: 66-pixel stamps 6.6 pixels apart) on a
// 1500 x 1125 canvas, in strokes of mouse samples about 12 pixels apart,
// one stroke in five erasing.
#include "paint/paint_control.h"
#include "paint/paint_view.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr double kWidth = 1500.0;
constexpr double kHeight = 1125.0;

SharedPaintSteps makeRecord(int stepCount)
{
    PaintView view;
    view.setFrameSize({kWidth, kHeight});
    view.setToolType(kToolTypePaint);
    PaintControl control(&view);
    control.setColor({1, 1, 0, 1});

    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int stroke = 0;
    while (static_cast<int>(view.allSteps()->size()) < stepCount) {
        control.setEraser(stroke % 5 == 4);
        double x = 100 + unit(random) * (kWidth - 200);
        double y = 100 + unit(random) * (kHeight - 200);
        double heading = unit(random) * 2 * M_PI;
        view.mouseDown({x, y});
        for (int i = 0; i < 40 && static_cast<int>(view.allSteps()->size()) < stepCount; ++i) {
            heading += (unit(random) - 0.5) * 0.6;
            x = std::clamp(x + 12 * std::cos(heading), 0.0, kWidth - 1);
            y = std::clamp(y + 12 * std::sin(heading), 0.0, kHeight - 1);
            view.mouseDragged({x, y});
        }
        view.mouseUp(true);
        ++stroke;
    }
    return view.allSteps();
}

void BM_MaskRedraw2000Steps(benchmark::State& state)
{
    const SharedPaintSteps record = makeRecord(2000);
    HiddenPaintCanvas hidden;
    hidden.setFrameRect({0, 0, kWidth, kHeight});
    for (auto _ : state) {
        hidden.redrawSteps(record, true);
        benchmark::DoNotOptimize(hidden.canvas().pixel(0, 0));
    }
}
BENCHMARK(BM_MaskRedraw2000Steps)->Unit(benchmark::kMillisecond);

void BM_OverlayRedraw2000Steps(benchmark::State& state)
{
    const SharedPaintSteps record = makeRecord(2000);
    PaintView view;
    view.setFrameSize({kWidth, kHeight});
    for (auto _ : state) {
        view.redrawSteps(record);
        benchmark::DoNotOptimize(view.canvas().pixel(0, 0));
    }
}
BENCHMARK(BM_OverlayRedraw2000Steps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
