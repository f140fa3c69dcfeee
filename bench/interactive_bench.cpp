// The window's interactive speed, driving the real main screen on the
// offscreen platform with a 1500 x 1125 preview of a 12-megapixel photo:
//   - an adjustment other than the HDR amount and the two engine switches
//   - the HDR amount, with contrast enhancement off and on
//   - opening the photo until its enhanced preview is on screen, as a plain
//     JPEG, a JPEG tagged Display P3 (converted to sRGB on opening) and a HEIC
// Each iteration ends when the new picture has been put on screen.
#include "adjust/panel/panel_slider.h"
#include "bench/bench_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

struct Screen : BenchScreen {
    QString plainPhoto;
    QString p3Photo;
    QString heicPhoto;

    Screen()
    {
        // A 12-megapixel JPEG made from a sample photo, the same tagged
        // Display P3, and as a HEIC.
        const QImage sample(QStringLiteral(TONELIFT_PHOTOS_DIR "/leuvenA.jpg"));
        QImage large = sample.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        plainPhoto = QDir(folder.path()).filePath(QStringLiteral("twelve.jpg"));
        large.save(plainPhoto, "JPEG", 92);
        large.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        p3Photo = QDir(folder.path()).filePath(QStringLiteral("twelve-p3.jpg"));
        large.save(p3Photo, "JPEG", 92);
        heicPhoto = QDir(folder.path()).filePath(QStringLiteral("twelve.heic"));
        QProcess::execute(QStringLiteral(TONELIFT_HEIF_ENC), {"-q", "80", plainPhoto, "-o", heicPhoto});
        photo = plainPhoto;
    }
};

Screen* screen = nullptr;

void BM_AdjustmentChange(benchmark::State& state)
{
    screen->named<QAbstractButton>("checkContrastEnhance")->setChecked(false);
    screen->open();
    auto* contrast = screen->named<PanelSlider>("sliderContrast");
    double value = 10;
    for (auto _ : state) {
        value = value == 10 ? 20 : 10;
        contrast->setDoubleValue(value);
        screen->controller->render();
        screen->finishRun();
    }
    contrast->setDoubleValue(0);
}

void hdrAmountChange(benchmark::State& state, bool contrastOn)
{
    // Opening resets the panel, so the switch is set afterwards.
    screen->open();
    screen->named<QAbstractButton>("checkContrastEnhance")->setChecked(contrastOn);
    auto* amount = screen->named<PanelSlider>("sliderHDRAmount");
    int64_t value = 40;
    for (auto _ : state) {
        value = value == 40 ? 50 : 40;
        amount->setDoubleValue(double(value));
        screen->controller->render();
        screen->finishRun();
    }
    screen->named<QAbstractButton>("checkContrastEnhance")->setChecked(false);
}

void BM_HdrAmountContrastOff(benchmark::State& state)
{
    hdrAmountChange(state, false);
}

void BM_HdrAmountContrastOn(benchmark::State& state)
{
    hdrAmountChange(state, true);
}

void BM_OpenTwelveMegapixels(benchmark::State& state, const QString Screen::*kind)
{
    for (auto _ : state)
        screen->open(screen->*kind);
    screen->photo = screen->plainPhoto;
}

}  // namespace

BENCHMARK(BM_AdjustmentChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_HdrAmountContrastOff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_HdrAmountContrastOn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(BM_OpenTwelveMegapixels, Jpeg, &Screen::plainPhoto)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_OpenTwelveMegapixels, DisplayP3Jpeg, &Screen::p3Photo)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_OpenTwelveMegapixels, Heic, &Screen::heicPhoto)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Screen s;
    screen = &s;
    screen->open();  // the first open also measures the engine's speed
    benchmark::RunSpecifiedBenchmarks();
    screen = nullptr;
    benchmark::Shutdown();
    return 0;
}
