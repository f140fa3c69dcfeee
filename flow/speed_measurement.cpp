#include "flow/speed_measurement.h"

#include "engine/engine.h"
#include "flow/run_flow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// The engine reads files, and a resource is no file: it gets a real copy,
// made once per temporary folder and kept until the folder goes.
QString referenceFileIn(const QString& temporaryFolder, const QString& referencePath)
{
    if (!referencePath.startsWith(QLatin1Char(':')))
        return referencePath;
    const QString copy = QDir(temporaryFolder).filePath(QStringLiteral("testImage.png"));
    if (QFileInfo(copy).isFile())
        return copy;
    const QString partial = copy + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(referencePath, partial)) {
        QFile::remove(partial);
        return QString();
    }
    // Resource copies come read-only; the folder's clean-up must be able to go on.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(partial, copy)) {
        QFile::remove(partial);
        return QString();
    }
    return copy;
}

} // namespace

SpeedMeasurementEngine SpeedMeasurementEngine::real()
{
    return {&hdrEqualizeFile, &contrastEnhanceFile};
}

int64_t measureEngineSpeed(const EngineSwitches& switches, const QString& temporaryFolder,
                           const QString& referencePath, const SpeedMeasurementEngine& engine)
{
    if (temporaryFolder.isEmpty() || !QFileInfo(temporaryFolder).isDir())
        return 0;
    // The pixel count is the reference's own size, whether or not the engine runs.
    const QSize size = QImageReader(referencePath).size();
    if (!size.isValid() || size.isEmpty())
        return 0;
    const QString input = referenceFileIn(temporaryFolder, referencePath);
    if (input.isEmpty())
        return 0;
    const QByteArray inputPath = QFile::encodeName(input);
    const QString outputFile = QDir(temporaryFolder).filePath(QStringLiteral("outTestImg.png"));
    const QByteArray outputPath = QFile::encodeName(outputFile);
    const int32_t strength = engineInt(switches.strength);
    const int32_t colorFlag = switches.colorCorrectionOn ? 1 : 0;

    const auto start = std::chrono::steady_clock::now();
    runEngineSteps(
        switches, [&] { engine.hdrEqualize(inputPath.constData(), outputPath.constData(), strength, colorFlag); },
        [&](bool afterEqualize) {
            engine.contrastEnhance((afterEqualize ? outputPath : inputPath).constData(), outputPath.constData(), 0);
        });
    QFile::remove(outputFile);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (!(elapsed.count() > 0))
        return 0;
    const double pixels = double(int64_t(size.width()) * int64_t(size.height()));
    const double rate = pixels / elapsed.count();
    if (!(rate < double(std::numeric_limits<int64_t>::max())))
        return std::numeric_limits<int64_t>::max();
    return int64_t(rate);
}
