// The full-size run of Save and of tonelift-cli render, side by side: the
// engine reached through its file entry points with scratch PNGs (the way it
// went before) and in memory. Each iteration is the whole export: open the
// 12-megapixel JPEG, engine and adjustments, write the JPEG with metadata.
// Prints whether both ways wrote the same bytes, and the process's peak memory.
#include "adjust/setting_object.h"
#include "bench/twelve_megapixel_photo.h"
#include "flow/export_flow.h"
#include "flow/temporary_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace {

QTemporaryDir* folder = nullptr;
QString photo12;

bool makeTwelveMegapixelPhoto()
{
    photo12 = folder->filePath(QStringLiteral("photo12.jpg"));
    return ::makeTwelveMegapixelPhoto(photo12);
}

// Both engine effects on, as the figures in the README are measured.
ExportRequest request(EngineRoute route, const QString& out)
{
    ExportRequest r;
    r.source = photo12;
    r.destination = out;
    r.settings = SettingObject::panelDefaults();
    r.settings.setHdrAmount(30);
    r.settings.setApplyContrastCorrection(true);
    r.route = route;
    return r;
}

QString outputOf(EngineRoute route)
{
    return folder->filePath(route == EngineRoute::InMemory ? QStringLiteral("memory.jpg") : QStringLiteral("files.jpg"));
}

void BM_FullSizeExport(benchmark::State& state)
{
    const auto route = EngineRoute(state.range(0));
    for (auto _ : state) {
        const ExportResult result = exportPhoto(request(route, outputOf(route)), privateTemporaryFolder());
        if (!result.saved)
            state.SkipWithError(result.error.toLocal8Bit().constData());
    }
    state.SetLabel(route == EngineRoute::InMemory ? "in memory" : "scratch files (before)");
}
BENCHMARK(BM_FullSizeExport)
    ->Arg(int(EngineRoute::ScratchFiles))
    ->Arg(int(EngineRoute::InMemory))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

    const QByteArray files = contents(outputOf(EngineRoute::ScratchFiles));
    const QByteArray memory = contents(outputOf(EngineRoute::InMemory));
    std::printf("outputs: %s\n", !files.isEmpty() && files == memory ? "byte-identical" : "DIFFERENT");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.0f MB\n", double(usage.ru_maxrss) / 1024.0);
    return files == memory ? 0 : 1;
}
