/*
 * Turns one picture and a settings record into an engine run and an adjusted result.
 * engineSwitchesFromSettings derives the strength and switches, and renderPicture runs the engine
 * by the chosen route and then the adjustment chain. The file route writes a scratch PNG into the
 * temporary folder, calls the engine's file entry points through runEngineSteps, reads back what
 * they left and removes both scratch files. The in-memory route converts to BGR and calls the same
 * steps in the same order; it hands any picture it cannot take to the file route.
 */
#include "flow/run_flow.h"

#include "document/picture_writer.h"
#include "adjust/setting_object.h"
#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "engine/engine.h"
#include "engine/engine_mat.h"
#include "engine/pixel_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

// "photo.jpg" -> "photo"; a name without an extension stays as it is.
QString withoutExtension(const QString& name)
{
    // dot > 0 keeps a name that only starts with a dot whole (".hidden" stays ".hidden");
    // "a.b.jpg" gives "a.b".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Only the last component: the scratch files stay inside the folder.
QString safeName(const QString& fileName)
{
    // QFileInfo::fileName keeps what follows the last slash, so "../x/photo.jpg" becomes
    // "photo.jpg".
    return QFileInfo(fileName).fileName();
}

// The engine's output as a picture. OpenCV reads its own PNGs faster than Qt
// and turns them straight into our pixel layout.
Picture loadEngineOutput(const QString& path)
{
    try {
        // IMREAD_COLOR gives three-channel BGR; a missing or unreadable file gives an empty Mat.
        const cv::Mat bgr = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
        if (bgr.empty())
            return Picture();
        QImage image(bgr.cols, bgr.rows, Picture::kFormat);
        if (image.isNull())
            return Picture();
        // The Mat wraps the QImage's own buffer with its row stride, so cvtColor writes into the
        // image without a further copy.
        cv::Mat rgba(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA); // opaque: premultiplied as it stands
        return Picture(image);
    } catch (const cv::Exception&) {
        return Picture();
    }
}

// The engine's BGR result as a picture, as loadEngineOutput makes it from the file.
Picture pictureFromBgr(const cv::Mat& bgr)
{
    QImage image(bgr.cols, bgr.rows, Picture::kFormat);
    if (image.isNull())
        return Picture();
    cv::Mat rgba(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return Picture(image);
}

} // namespace

int32_t engineInt(int64_t value)
{
    // Values past the 32-bit range are held at its ends, e.g. 3000000000 gives 2147483647.
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

EngineSwitches engineSwitchesFromSettings(const SettingObject& settings)
{
    EngineSwitches switches;
    const float amount = settings.hdrAmount();
    if (std::isfinite(amount))
        switches.strength = int64_t(std::clamp(std::trunc(double(amount)), -1e15, 1e15)) / 10;
    // 10 itself is off, and so is NaN, since the comparison is false.
    switches.hdrOn = amount > 10;
    switches.colorCorrectionOn = settings.applyColorCorrection();
    switches.contrastEnhanceOn = settings.applyContrastCorrection();
    return switches;
}

QString engineInputPath(const QString& temporaryFolder, const QString& fileName)
{
    return QDir(temporaryFolder).filePath(QStringLiteral("InputForHDRAlgo_%1").arg(safeName(fileName)));
}

QString engineOutputPath(const QString& temporaryFolder, const QString& fileName)
{
    return QDir(temporaryFolder)
        .filePath(QStringLiteral("OutputForHDRAlgo_%1").arg(withoutExtension(safeName(fileName))) + QStringLiteral(".png"));
}

RunResult runEngineThroughFiles(const Picture& picture, const QString& fileName, int64_t strength, bool hdrOn,
                        bool colorCorrectionOn, bool contrastEnhanceOn, const QString& temporaryFolder)
{
    // With neither effect the input comes back unchanged; a null input then carries a reason and
    // ok() is false.
    if (!hdrOn && !contrastEnhanceOn)
        return RunResult{picture, picture.isNull() ? QStringLiteral("there is no picture to enhance") : QString()};
    if (picture.isNull())
        return RunResult::failure(QStringLiteral("there is no picture to enhance"));
    const QString name = safeName(fileName);
    const QString input = engineInputPath(temporaryFolder, fileName);
    const QString output = engineOutputPath(temporaryFolder, fileName);
    SaveOptions scratch;
    scratch.scratch = true;
    const SaveResult written =
        saveImageInSelectedFormat(*saveFormatForType(QStringLiteral("png")), input, picture.image(), scratch);
    if (!written.saved)
        return RunResult::failure(QStringLiteral("cannot write the engine's input for %1: %2").arg(name, written.error));

    const QByteArray inputPath = QFile::encodeName(input);
    const QByteArray outputPath = QFile::encodeName(output);
    runEngineSteps(
        EngineSwitches{strength, hdrOn, colorCorrectionOn, contrastEnhanceOn},
        [&] { hdrEqualizeFile(inputPath.constData(), outputPath.constData(), engineInt(strength), colorCorrectionOn ? 1 : 0); },
        [&](bool afterEqualize) {
            // Once equalisation has run, the contrast step reads its output file and writes over
            // it; otherwise it reads the scratch input.
            contrastEnhanceFile((afterEqualize ? outputPath : inputPath).constData(), outputPath.constData(), 0);
        });

    // The engine says nothing; what it left behind is its answer.
    RunResult result;
    // Checked in this order: no file at all, then a file that does not decode.
    if (!QFileInfo(output).isFile())
        result.error = QStringLiteral("the engine wrote no output for %1").arg(name);
    else if ((result.picture = loadEngineOutput(output)).isNull())
        result.error = QStringLiteral("the engine's output for %1 could not be read").arg(name);
    // Both scratch files are removed on success and on failure alike.
    QFile::remove(input);
    QFile::remove(output);
    return result;
}

RunResult runEngineInMemory(const Picture& picture, const QString& fileName, int64_t strength, bool hdrOn,
                                bool colorCorrectionOn, bool contrastEnhanceOn, const QString& temporaryFolder)
{
    // These cases need no engine work, and the file route answers them before writing any file.
    if ((!hdrOn && !contrastEnhanceOn) || picture.isNull())
        return runEngineThroughFiles(picture, fileName, strength, hdrOn, colorCorrectionOn, contrastEnhanceOn, temporaryFolder);
    // The scratch PNG holds straight RGBA as the writer makes it from premultiplied pixels.
    QImage rgba = picture.image();
    if (rgba.format() != Picture::kFormat)
        rgba = rgba.convertToFormat(Picture::kFormat);
    // Pictures with see-through pixels, or above the engine's pixel limit, go the file way so the
    // engine answers as it does there.
    if (rgba.isNull() || !isOpaque(rgba) || int64_t(rgba.width()) * rgba.height() > tonelift::maxPixels())
        return runEngineThroughFiles(picture, fileName, strength, hdrOn, colorCorrectionOn, contrastEnhanceOn, temporaryFolder);

    const QString name = safeName(fileName);
    try {
        cv::Mat bgr;
        {
            // The const_cast is only for the Mat constructor; cvtColor reads this view as its
            // source.
            const cv::Mat view(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                               size_t(rgba.bytesPerLine()));
            cv::cvtColor(view, bgr, cv::COLOR_RGBA2BGR);
        }
        // Drops this function's reference to the pixels before the engine allocates its own; a
        // converted copy is freed here.
        rgba = QImage(); // our copy, if one was made
        // The same steps as the file way, in the same order.
        runEngineSteps(
            EngineSwitches{strength, hdrOn, colorCorrectionOn, contrastEnhanceOn},
            [&] { bgr = hdrEqualize(bgr, engineInt(strength), colorCorrectionOn ? 1 : 0); },
            [&](bool) { bgr = contrastEnhance(std::move(bgr), 0); });
        RunResult result;
        result.picture = pictureFromBgr(bgr);
        // pictureFromBgr gives a null picture when the QImage cannot be allocated.
        if (result.picture.isNull())
            result.error = QStringLiteral("not enough memory for the engine's output for %1").arg(name);
        return result;
    } catch (const std::bad_alloc&) {
        // Allocation failures and OpenCV errors come back as a reason, not as a throw.
        return RunResult::failure(QStringLiteral("not enough memory to enhance %1").arg(name));
    } catch (const cv::Exception& e) {
        return RunResult::failure(QStringLiteral("the engine failed on %1: %2").arg(name, QString::fromStdString(e.err)));
    }
}

RunResult renderPicture(const Picture& picture, const QString& fileName, const SettingObject& settings,
                            const QString& temporaryFolder, EngineRoute route)
{
    const EngineSwitches switches = engineSwitchesFromSettings(settings);
    // Both routes share one signature, so the conditional yields a single function pointer.
    const auto engine = route == EngineRoute::InMemory ? runEngineInMemory : runEngineThroughFiles;
    const RunResult engineResult = engine(picture, fileName, switches.strength, switches.hdrOn,
                                          switches.colorCorrectionOn, switches.contrastEnhanceOn, temporaryFolder);
    // An engine failure is passed on as it is, with its own reason.
    if (!engineResult.ok())
        return engineResult;
    const Picture adjusted =
        tonelift::adjustedPicture(engineResult.picture, settings);
    // The chain's null picture is its failure; the reason names the file without its folder.
    if (adjusted.isNull())
        return RunResult::failure(QStringLiteral("the adjustments gave no picture for %1").arg(safeName(fileName)));
    return RunResult{adjusted, QString()};
}
