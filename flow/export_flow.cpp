/*
 * Turns one source file into one written destination. exportPhoto first settles the format,
 * refuses a destination that is the source itself and checks that the destination's folder can
 * take a new file, all before the photo is opened, so no rendering is spent on a target that would
 * fail. It then opens the photo and calls runExport (renderPicture, then the optional hook),
 * turning memory exhaustion into a plain reason. Finally it saves through
 * saveEnhancedImageInDirectoryPath. Each failure returns at once with one line that names the
 * file, and stepDone is called after the load, the enhancement and the write.
 */
#include "flow/export_flow.h"

#include "adjust/chain.h"
#include "adjust/mask_blend.h"
#include "adjust/picture_transforms.h"
#include "document/save_image.h"
#include "flow/quoted_path.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <opencv2/core.hpp>

#include <cerrno>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void report(const ExportRequest& request, const char* step)
{
    // stepDone is optional; a request without it gets no progress calls.
    if (request.stepDone)
        request.stepDone(step);
}

} // namespace

Picture blendWithMask(const Picture& enhanced, const Picture& source, const Picture& mask)
{
    // Any null input gives a null picture, which runExport turns into its "the mask gave no
    // picture" error.
    if (!enhanced || !source || !mask)
        return {};
    // The source's size is the output size, so a mask painted at preview size is stretched to the
    // full-size photo.
    const QSizeF size = source.size();
    // The mask reads white where nothing is painted and black under the paint,
    // and the effect belongs under the paint: the source is the blend's
    // foreground (shown where white), the enhanced picture its background.
    // The value 20 is the blend's unused first argument.
    return tonelift::blendThroughMask(source, tonelift::scaledPicture(enhanced, size), tonelift::scaledPicture(mask, size));
}

ExportPictureHook maskBlendHook(const Picture& mask)
{
    // The mask picture is captured by value, so the hook does not depend on the caller's variable
    // staying alive.
    return [mask](const Picture& enhanced, const OpenedPhoto& source) {
        return blendWithMask(enhanced, source.picture(), mask);
    };
}

bool isSameFile(const QString& first, const QString& second)
{
    struct stat a, b;
    // stat follows symbolic links, so a link to the source compares equal; a path that does not
    // exist yet fails stat and counts as a different file, so a new destination passes.
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 && ::stat(QFile::encodeName(second).constData(), &b) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString destinationProblem(const QString& path)
{
    const QFileInfo info(path);
    // An existing folder at the path is refused before its parent is looked at.
    if (info.isDir())
        return QCoreApplication::translate("ExportFlow", "it is a folder");
    // The system's own words, as the person's file manager would say them.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat status;
    // stat's errno becomes the message, e.g. "No such file or directory" when the parent folder is
    // missing.
    if (::stat(folder.constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // Creating a file needs write and search permission on the folder; the rights of an existing
    // file at the path are not checked here.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

RunResult runExport(const OpenedPhoto& photo, const SettingObject& settings, const QString& temporaryFolder,
                    const ExportPictureHook& mask, EngineRoute route)
{
    RunResult result = renderPicture(photo.picture(), photo.file().fileName(), settings, temporaryFolder, route);
    // A failed render, or one with no hook, is returned exactly as renderPicture gave it.
    if (!result.ok() || !mask)
        return result;
    result.picture = mask(result.picture, photo);
    if (result.picture.isNull())
        result.error = QCoreApplication::translate("ExportFlow", "the mask gave no picture for %1").arg(photo.file().fileName());
    return result;
}

ExportResult exportPhoto(const ExportRequest& request, const QString& temporaryFolder)
{
    ExportResult result;
    // An explicit format wins. Otherwise the suffix chooses: "out.png" gives "png", while an
    // unknown suffix such as "xyz" gives null and the error below.
    const ImageFormat* format = request.format ? request.format : saveFormatForType(QFileInfo(request.destination).suffix());
    if (!format) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot write %1: unknown picture type (use %2)")
                           .arg(quotedPath(request.destination), savableTypesText());
        return result;
    }
    // The source is never written, whatever the destination's spelling.
    if (isSameFile(request.source, request.destination)) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot write %1: it is the picture being read").arg(quotedPath(request.destination));
        return result;
    }
    // This runs after the same-file check, so a destination equal to the source gets that specific
    // reason and not a folder problem.
    const QString problem = destinationProblem(request.destination);
    if (!problem.isEmpty()) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot write %1: %2").arg(quotedPath(request.destination), problem);
        return result;
    }

    QString reason;
    // On failure, open fills `reason`, which goes into the error line.
    const std::optional<OpenedPhoto> photo = OpenedPhoto::open(request.source, &reason);
    if (!photo) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot read picture %1: %2").arg(quotedPath(request.source), reason);
        return result;
    }
    report(request, "load");

    // This is checked after the open, so an unreadable source is reported ahead of a missing
    // temporary folder.
    if (temporaryFolder.isEmpty()) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot make a private temporary folder in the system's temporary folder");
        return result;
    }
    RunResult enhanced;
    // The run's boundary: a picture too large for the memory at hand fails
    // with that reason, not with what it left undone.
    try {
        enhanced = runExport(*photo, request.settings, temporaryFolder, request.mask, request.route);
    } catch (const std::bad_alloc&) {
        enhanced = RunResult::failure(QCoreApplication::translate("ExportFlow", "not enough memory"));
    } catch (const cv::Exception& e) {
        enhanced = RunResult::failure(e.code == cv::Error::StsNoMem ? QCoreApplication::translate("ExportFlow", "not enough memory")
                                                                    : QString::fromStdString(e.err));
    }
    if (!enhanced.ok()) {
        result.error = QCoreApplication::translate("ExportFlow", "the enhancement gave no picture for %1: %2").arg(quotedPath(request.source), enhanced.error);
        return result;
    }
    report(request, "engine and adjustments");

    SaveChoices choices;
    choices.quality = request.quality;
    choices.lossless = request.lossless;
    choices.size = request.size;
    // deepSource is set only when 16 bits are asked for, so the saver rereads the source only in
    // that case.
    if (request.sixteenBits)
        choices.deepSource = request.source;
    const SaveResult saved = saveEnhancedImageInDirectoryPath(request.destination, enhanced.picture, *photo, *format, choices);
    // Warnings are returned even when the save then fails.
    result.warnings = saved.warnings;
    if (!saved.saved) {
        result.error = QCoreApplication::translate("ExportFlow", "cannot write %1: %2").arg(quotedPath(request.destination), saved.error);
        return result;
    }
    report(request, "write");
    result.saved = true;
    return result;
}
