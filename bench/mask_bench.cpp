// The preview's mask blend: the enhanced preview mixed with its source through
// the painted mask, on a 1500 x 1125 preview (the largest the screen shows),
// the mask read back from a hidden canvas of the same size.
#include "flow/export_flow.h"
#include "paint/paint_control.h"
#include "paint/paint_view.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 1125;

Picture gradient(int shift)
{
    QImage pixels(kWidth, kHeight, Picture::kFormat);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = qRgba((x + shift) & 255, (y + shift) & 255, (x + y) & 255, 255);
    }
    return Picture(pixels);
}

// A mask from a few wide strokes across the picture.
Picture paintedMask()
{
    PaintView view;
    view.setFrameSize({double(kWidth), double(kHeight)});
    view.setToolType(kToolTypePaint);
    PaintControl control(&view);
    control.setColor({1, 1, 0, 1});
    for (int stroke = 0; stroke < 6; ++stroke) {
        const double y = 100 + stroke * 180;
        view.mouseDown({50, y});
        for (double x = 50; x < kWidth - 50; x += 12)
            view.mouseDragged({x, y + (stroke % 2 ? 40 : -40) * (x / kWidth)});
        view.mouseUp(true);
    }
    HiddenPaintCanvas hidden;
    hidden.setFrameRect({0, 0, double(kWidth), double(kHeight)});
    hidden.redrawSteps(view.allSteps(), true);
    return hidden.snapshotOnWhite();
}

void BM_PreviewMaskBlend(benchmark::State& state)
{
    const Picture enhanced = gradient(0);
    const Picture source = gradient(77);
    const Picture mask = paintedMask();
    for (auto _ : state) {
        const Picture out = blendWithMask(enhanced, source, mask);
        benchmark::DoNotOptimize(out.image().constBits());
    }
}
BENCHMARK(BM_PreviewMaskBlend)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
