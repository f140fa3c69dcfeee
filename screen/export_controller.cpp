/*
 * Drives Save and Share for the session's opened photo. It asks for a destination, checks that the
 * source file still exists and is not immutable, and then either writes the kept full-size result
 * at once or asks the full-size render for one and waits for its finished signal.
 * fullSizeRunFinished then writes the file or shows the share menu. writeResult decides what
 * follows: a pending Close or Quit, an open that waited behind the save, or the rating prompt.
 * waitingFor_ marks a run under way. lastExportedImage_ and exportSource_ together decide whether
 * a result may be reused.
 */
#include "screen/export_controller.h"

#include "document/deep_picture.h"
#include "document/open_rules.h"
#include "document/picture_writer.h"
#include "document/save_image.h"
#include "flow/preview_session.h"
#include "flow/progress_estimate.h"
#include "flow/temporary_folder.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QLoggingCategory>

// Diagnostics, off unless QT_LOGGING_RULES="tonelift.export.debug=true".
Q_LOGGING_CATEGORY(lcExport, "tonelift.export", QtInfoMsg)

ExportController::ExportController(const PreviewSession& session, Dialogs& dialogs, QObject* parent)
    : QObject(parent), session_(session), dialogs_(dialogs)
{
    // Results are matched on the whole key: photo, settings and mask key. A finished render the
    // controller is not waiting for, such as one for other settings, is ignored here.
    connect(&fullSize_, &FullSizeRender::finished, this,
            [this](const FullSizeRender::Key& key, const RunResult& result) {
                if (!waitingFor_ || !(*waitingFor_ == key))
                    return;
                // Cleared first, so isRunning() is already false while the result is handled.
                waitingFor_.reset();
                // Only a successful run records its photo as the export source; a failed run
                // leaves the earlier one in place.
                if (result.ok())
                    exportSource_ = key.photo;
                fullSizeRunFinished(result);
            });
}

FullSizeRender::Key ExportController::keyFor(const Request& request) const
{
    // The mask hook itself is not part of the key, so two requests with the same maskKey and
    // settings share a result.
    return {session_.photo(), request.settings, request.maskKey};
}

ExportController::~ExportController() = default;

QStringList ExportController::labelsForFormats(const QStringList& types)
{
    QStringList labels;
    // Types with no known save format are skipped, so the list can be shorter than types.
    for (const QString& type : types)
        if (const ImageFormat* format = saveFormatForType(type))
            labels.append(QString::fromLatin1(format->label));
    return labels;
}

QString ExportController::proposedSavePath(const QString& sourcePath, const QString& extension,
                                           const QString& lastFolder)
{
    const QFileInfo source(sourcePath);
    // lastFolder is used only while it still exists as a directory; otherwise the source's own
    // folder is used.
    const QDir folder(!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : source.absolutePath());
    const QString base = source.completeBaseName() + QStringLiteral("-hdr");
    // An empty extension gives a name with no dot at all.
    const QString suffix = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    const QString sourceFile = QDir::cleanPath(source.absoluteFilePath());
    QString path = folder.filePath(base + suffix);
    // Example: source /p/beach.jpg with extension "jpg" tries /p/beach-hdr.jpg, then
    // beach-hdr-2.jpg, beach-hdr-3.jpg, and so on, until a name neither exists nor equals the
    // source.
    for (int number = 2; QFileInfo::exists(path) || QDir::cleanPath(path) == sourceFile; ++number)
        path = folder.filePath(QStringLiteral("%1-%2%3").arg(base).arg(number).arg(suffix));
    return path;
}

QString ExportController::saveFailureMessage(const QString& reason)
{
    // The system's words, in this locale and in English (what Qt's own texts use).
    const auto says = [&reason](int error, const char* english) {
        // Each error is matched both by its text in the current locale and by its English text,
        // case-insensitively, since the reason may carry either.
        return reason.contains(QString::fromLocal8Bit(std::strerror(error)), Qt::CaseInsensitive)
            || reason.contains(QLatin1String(english), Qt::CaseInsensitive);
    };
    // Full-disk wording is checked first, so a reason that also mentions a permission error still
    // reports a full disk.
    if (says(ENOSPC, "No space left on device") || says(EDQUOT, "Disk quota exceeded")
        || says(EFBIG, "File too large"))
        return tr(kDiskFull);
    // An empty reason is treated as a permission problem.
    if (reason.isEmpty() || says(EACCES, "Permission denied") || says(EPERM, "Operation not permitted")
        || says(EROFS, "Read-only file system"))
        return tr(kDestinationDenied);
    return tr("\n The file could not be written: %1").arg(reason);
}

bool ExportController::sourceExists(const QString& path)
{
    // An empty path counts as missing without touching the filesystem.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool ExportController::isLockedFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on special files. A file that cannot be opened at all
    // is reported as not locked, and the missing case is left to sourceExists.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Filesystems without attributes answer with an error: not locked.
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    return immutable;
}

bool ExportController::desktopHasHandler(const QString& mimeType)
{
    // Both tools must be found on the search path; either one missing means no handler.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // The query gets 2 seconds. A hung process is killed and given up to 500 ms to end, and the
    // answer is then no handler.
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    // A handler exists when xdg-mime exits with 0 and prints a non-blank default.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

QStringList ExportController::shareEntries(const HandlerCheck& hasHandler)
{
    QStringList entries;
    // Mail needs a mail client behind xdg-email; without the tool there is nothing to offer.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
        entries.append(tr(kShareEmail));
    // Copy Image needs no outside program, so it is always offered, after Email when that is
    // present.
    entries << tr(kShareCopy);
    // An empty check offers neither the viewer entry nor the folder entry.
    if (hasHandler && hasHandler(QStringLiteral("image/jpeg")))
        entries << tr(kShareViewer);
    if (hasHandler && hasHandler(QStringLiteral("inode/directory")))
        entries << tr(kShareFolder);
    return entries;
}

bool ExportController::sourceUsable(const QString& title)
{
    const QString source = session_.path();
    // Checked in this order; the first failure shows its alert under the caller's title and stops.
    if (!sourceExists(source)) {
        dialogs_.showAlertWithTitle(title, tr(kSourceMissing));
        return false;
    }
    if (isLockedFile(source)) {
        dialogs_.showAlertWithTitle(title, tr(kSourceLocked));
        return false;
    }
    return true;
}

// Compares the shared_ptr's identity with the session's current photo, not its path. A result made
// from another OpenedPhoto object is not reused, even for the same file.
bool ExportController::hasKeptResult() const
{
    // The kept result belongs to the photo it was made from.
    return lastExportedImage_ && exportSource_ && exportSource_ == session_.photo();
}

// ---------------------------------------------------------------------------
// Save

void ExportController::save(const Request& request, QAbstractButton* sender)
{
    // A refused save still unchecks the button that triggered it.
    if (!session_.isOpen() || isRunning()) {
        if (sender)
            sender->setChecked(false);
        return;
    }
    const QFileInfo source(session_.path());
    formats_ = formatsSupportedForSourceExtension(source.suffix());
    // The first offered type gives the proposed extension; with no offered types, value(0) is
    // empty and the proposal has no extension.
    const QString proposed = proposedSavePath(source.filePath(), formats_.value(0), lastSaveFolder_);
    dialogs_.offerSixteenBits(hasDeepPixels(session_.path()));
    const SavePanelResult chosen = dialogs_.savePanel(tr(kSaveTitle), labelsForFormats(formats_), proposed);
    // Unchecked once the dialog returns, whatever the answer.
    if (sender)
        sender->setChecked(false);
    if (!chosen.accepted()) {
        // A cancelled save leaves a pending open pending, but no longer tied to
        // this save; a Close or Quit waiting for it is called off.
        photoWaitsForSave_ = false;
        closeAfterSave_.reset();
        return;
    }
    // The type comes from the chosen name's suffix; writeResult maps it back to a format.
    chosenType_ = QFileInfo(chosen.path).suffix();
    destination_ = chosen.path;
    quality_ = chosen.quality;
    lossless_ = chosen.lossless;
    sixteenBits_ = chosen.sixteenBits;
    exportSize_ = ExportSize{chosen.longEdge, chosen.scalePercent};
    // The source is checked after the dialog returns. A failure calls off a pending open or close,
    // as a cancel does.
    if (!sourceUsable(tr(kCantSave))) {
        photoWaitsForSave_ = false;
        closeAfterSave_.reset();
        return;
    }
    // The reuse path writes synchronously: no run starts, and fullSizeRunStarted and
    // fullSizeRunEnded are not emitted.
    if (hasKeptResult()) {
        writeResult(destination_, lastExportedImage_);
        return;
    }
    startFullSizeRun(request);
}

bool ExportController::mayLeavePhoto(const std::function<void()>& saveFirst)
{
    // When openGateDecision answers OpenNow, no sheet is shown.
    if (openGateDecision(bool(lastExportedImage_), session_.isOpen()) == OpenGateDecision::OpenNow)
        return true;
    switch (dialogs_.saveChangesSheet(saveChangesText(QFileInfo(session_.path()).fileName()))) {
    case SaveChangesAnswer::Save:
        // saveFirst only starts the save; leaving happens later through the save's follow-up, so
        // false comes back now.
        saveFirst();
        return false;
    case SaveChangesAnswer::Cancel:
        return false;
    case SaveChangesAnswer::DontSave:
        break;
    }
    return true;
}

void ExportController::saveThenOpen(const QString& path, const Request& request)
{
    // Set before save(), so a cancelled dialog can clear it and a finished write can open the
    // path.
    photoWaitsForSave_ = true;
    pathWaitingForSave_ = path;
    save(request);
}

void ExportController::saveThenClose(AfterSave then, const Request& request)
{
    // Set before save(). save() clears it on a cancel or an unusable source, and writeResult
    // consumes it.
    closeAfterSave_ = then;
    save(request);
}

void ExportController::startFullSizeRun(const Request& request)
{
    // The photo the screen shows, decoded (or developed) when it was opened.
    std::shared_ptr<const OpenedPhoto> photo = session_.photo();
    emit fullSizeRunStarted();
    // Multiplied in 64 bits: 50000 × 50000 is 2.5e9, which exceeds int's 2147483647.
    const qint64 pixels = qint64(photo->picture().pixelWidth()) * photo->picture().pixelHeight();
    emit fullSizeRunDescribed(sharing_ ? tr("Preparing to share\u2026")
                                       : tr("Saving %1\u2026").arg(QFileInfo(destination_).fileName()),
                              estimatedProgressCompletionTime(pixels, session_.pixelsProcessRate()));
    // The kept result is dropped at the start of each run, so a failed run leaves nothing to
    // reuse.
    lastExportedImage_ = Picture();
    // The background render of these settings is reused: kept, or waited for.
    const FullSizeRender::Key key = keyFor(request);
    // A finished render for the same key is delivered on a later event-loop turn through a
    // zero-delay timer. waitingFor_ stays empty on this path, so isRunning() is false until then.
    if (const Picture kept = fullSize_.resultFor(key)) {
        exportSource_ = photo;
        QTimer::singleShot(0, this, [this, kept] { fullSizeRunFinished(RunResult{kept, QString()}); });
        return;
    }
    // Setting waitingFor_ makes isRunning() true and lets the finished handler accept the result.
    waitingFor_ = key;
    fullSize_.request(key, request.mask);
}

void ExportController::fullSizeRunFinished(const RunResult& result)
{
    // A failure calls off sharing and a pending Close or Quit. An open waiting for the save stays
    // pending. An empty error is not logged.
    if (!result.ok()) {
        if (!result.error.isEmpty())
            qWarning().noquote() << "full-size run:" << result.error;
        sharing_ = false;
        closeAfterSave_.reset();
        emit fullSizeRunEnded();
        return;
    }
    lastExportedImage_ = result.picture;
    if (sharing_) {
        sharing_ = false;
        emit fullSizeRunEnded();
        // The menu comes shareDelayMs_ (300 ms by default) after fullSizeRunEnded and reads
        // lastExportedImage_ at that time.
        QTimer::singleShot(shareDelayMs_, this, [this] { showShareMenu(lastExportedImage_); });
        return;
    }
    writeResult(destination_, lastExportedImage_);
    // fullSizeRunEnded comes defaultModeDelayMs_ (100 ms by default) after the write.
    QTimer::singleShot(defaultModeDelayMs_, this, &ExportController::fullSizeRunEnded);
}

bool ExportController::writeResult(const QString& path, const Picture& picture)
{
    // Logged for support questions; the file keeps the source's pixel size on any screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    qCDebug(lcExport, "backing scale factor: %f", screen ? screen->devicePixelRatio() : 1.0);

    // With no chosen type, the source's lower-cased suffix is used.
    const QString type = chosenType_.isEmpty() ? QFileInfo(session_.path()).suffix().toLower() : chosenType_;
    // Any spelling of an offered type ("tif", "PNG") writes that type; a type
    // that is not offered is written as JPEG, under the chosen name.
    const ImageFormat* format = saveFormatForType(type);
    // A format is honoured only if its type is among those offered for this source. For example, a
    // chosen "png" when only "jpeg" was offered is written as JPEG under the .png name.
    if (format && !formats_.contains(QLatin1String(format->typeString)))
        format = nullptr;
    if (!format)
        format = saveFormatForType(QStringLiteral("jpeg"));

    SaveResult saved;
    SaveChoices choices;
    choices.quality = quality_;
    choices.lossless = lossless_;
    choices.size = exportSize_;
    // Sixteen-bit output gets the source file's path to read its deep pixels from.
    if (sixteenBits_)
        choices.deepSource = session_.path();
    // With no export source, nothing is written and the alert shows the translated reason.
    if (exportSource_)
        saved = ::saveEnhancedImageInDirectoryPath(path, picture, *exportSource_, *format, choices);
    else
        saved.error = QCoreApplication::translate("ExportController", "the opened photo is not at hand");
    for (const QString& warning : saved.warnings)
        qWarning().noquote() << warning;

    // Success also requires the file to exist afterwards. Its folder becomes the next proposal's
    // folder, and its absolute path is what Show in Folder shows.
    if (saved.saved && QFileInfo::exists(path)) {
        lastSaveFolder_ = QFileInfo(path).absolutePath();
        savedPath_ = QFileInfo(path).absoluteFilePath();
        emit imageSaved(path);
    } else {
        if (!saved.error.isEmpty())
            qWarning().noquote() << "saving" << path << "failed:" << saved.error;
        dialogs_.showAlertWithTitle(tr(kCantSave), saveFailureMessage(saved.error));
    }

    // Precedence runs from a pending Close or Quit, to a waiting open, to the rating prompt. A
    // waiting open proceeds even when the write failed.
    if (closeAfterSave_) {
        // A confirmed Close or Quit goes ahead once the file is written,
        // whatever else would have followed the save.
        const AfterSave then = *closeAfterSave_;
        closeAfterSave_.reset();
        // A failed write drops the Close or Quit, so the photo stays open.
        if (saved.saved)
            QTimer::singleShot(0, this, then == AfterSave::Quit ? &ExportController::quitAfterSave
                                                                : &ExportController::closePhotoAfterSave);
    } else if (photoWaitsForSave_)
        openWaitingPhoto();
    else if (saved.saved)
        QTimer::singleShot(shareDelayMs_, this, [this] { emit readyForRatingPrompt(); });
    return saved.saved;
}

void ExportController::openWaitingPhoto()
{
    // The path is taken and cleared before emitting, so a handler that starts another save sees no
    // stale path.
    photoWaitsForSave_ = false;
    const QString path = pathWaitingForSave_;
    pathWaitingForSave_.clear();
    if (!path.isEmpty())
        emit openAfterSave(path);
}

// ---------------------------------------------------------------------------
// Share

void ExportController::share(const Request& request)
{
    // Unlike save, share checks the source before any dialog and needs no destination.
    if (!session_.isOpen() || isRunning())
        return;
    if (!sourceUsable(tr(kCantShare)))
        return;
    if (hasKeptResult()) {
        showShareMenu(lastExportedImage_);
        return;
    }
    // sharing_ makes fullSizeRunFinished show the menu instead of writing a file.
    sharing_ = true;
    startFullSizeRun(request);
}

void ExportController::showShareMenu(const Picture& picture)
{
    // A null picture shows nothing.
    if (picture.isNull())
        return;
    const QString entry = dialogs_.shareMenu(shareEntries(hasHandler_));
    // An empty answer means the menu was dismissed.
    if (!entry.isEmpty())
        shareTo(entry);
}

bool ExportController::writeSharedFile()
{
    const QString folder = privateTemporaryFolder();
    // Fails when no temporary folder is available or no photo has been exported yet.
    if (folder.isEmpty() || !exportSource_)
        return false;
    // Named after the source with a .jpg suffix, so each share of a photo uses the same name in
    // that folder.
    const QString name = QFileInfo(session_.path()).completeBaseName() + QStringLiteral(".jpg");
    const QString path = QDir(folder).filePath(name);
    const SaveResult saved = ::saveEnhancedImageInDirectoryPath(path, lastExportedImage_, *exportSource_,
                                                                *saveFormatForType(QStringLiteral("jpeg")), 0.9f);
    if (!saved.saved) {
        qWarning().noquote() << "sharing: cannot write" << path << ":" << saved.error;
        return false;
    }
    sharedFilePath_ = path;
    return true;
}

void ExportController::shareTo(const QString& entry)
{
    const QString title = tr(kCantShare);
    // Entries are compared by their translated text, built by the same tr() calls as shareEntries,
    // so they match in any locale. Copy Image needs no file.
    if (entry == tr(kShareCopy)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(lastExportedImage_.image());
        return;
    }
    if (!writeSharedFile()) {
        dialogs_.showAlertWithTitle(title, tr("\n The picture could not be written to the temporary folder"));
        return;
    }
    if (entry == tr(kShareEmail)) {
        if (!QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), sharedFilePath_}))
            dialogs_.showAlertWithTitle(title, tr("\n No mail program could be started"));
    } else if (entry == tr(kShareViewer)) {
        if (!dialogs_.openUrl(QUrl::fromLocalFile(sharedFilePath_)))
            dialogs_.showAlertWithTitle(title, tr("\n No picture viewer is set up on this desktop"));
    } else if (entry == tr(kShareFolder)) {
        // The saved file's folder, or the photo's own while nothing was saved;
        // never the private scratch folder.
        const QString shown = QFileInfo::exists(savedPath_) ? savedPath_ : session_.path();
        if (!dialogs_.openUrl(QUrl::fromLocalFile(QFileInfo(shown).absolutePath())))
            dialogs_.showAlertWithTitle(title, tr("\n No file manager is set up on this desktop"));
    }
}
