// tonelift-cli render of a 12-megapixel JPEG to JPEG with the panel defaults,
// whole program included (start-up, load, engine, chain, write).
#include "bench/twelve_megapixel_photo.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QTemporaryDir* folder = nullptr;
QString photo12;

bool makeTwelveMegapixelPhoto()
{
    photo12 = folder->filePath(QStringLiteral("photo12.jpg"));
    return ::makeTwelveMegapixelPhoto(photo12);
}

void BM_RenderTwelveMegapixelJpeg(benchmark::State& state)
{
    const QString out = folder->filePath(QStringLiteral("out.jpg"));
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral(TONELIFT_CLI), {QStringLiteral("render"), photo12, out});
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("tonelift-cli render failed");
    }
}
BENCHMARK(BM_RenderTwelveMegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir temporary;
    folder = &temporary;
    if (!makeTwelveMegapixelPhoto()) {
        std::fprintf(stderr, "cannot make the 12-megapixel photo from " TONELIFT_PHOTOS_DIR "\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
