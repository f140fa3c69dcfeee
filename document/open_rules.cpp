/*
 * Applies the rules for opening a photo without any widgets: whether a path lies in a trash
 * folder, whether a file can be read and decoded, whether a chosen file opens at once or waits for
 * the save-changes sheet, and whether a drag carries only local picture files. The trash check
 * builds the candidate trash folders from the environment and the path's mount, then compares both
 * the cleaned and the canonical path with each. The format table drives both the extension check
 * and the drop check's MIME types.
 */
#include "document/open_rules.h"

#include "document/picture_formats.h"
#include "document/picture_loader.h"
#include "document/picture_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>

#include <unistd.h>

namespace {

QString cleanAbsolutePath(const QString& path)
{
    // Makes the path absolute against the working directory and removes ".", ".." and doubled
    // slashes, so the prefix comparison sees one spelling of each path.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whole components only: "/x/Trash" holds "/x/Trash/a" but not "/x/TrashCan/a".
bool isInsideFolder(const QString& path, const QString& folder)
{
    // An empty folder would give the prefix "/" and so hold every absolute path; it holds nothing
    // instead.
    if (folder.isEmpty())
        return false;
    // The trailing slash makes the prefix end on a component boundary; the second test accepts the
    // folder itself, e.g. "/x/Trash" against "/x/Trash".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, Qt::CaseInsensitive) || path.compare(folder, Qt::CaseInsensitive) == 0;
}

// Walks up until a part of the path exists, so the storage lookup has a real path even for a file
// already gone: "/mnt/a/b/c.jpg" with only "/mnt/a" present gives "/mnt/a". It stops at the root,
// or where a path is its own parent.
QString existingAncestor(const QString& path)
{
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

} // namespace

// --- Trash -----------------------------------------------------------------

TrashFolders trashFoldersForPath(const QString& path)
{
    TrashFolders folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and the
    // default under the home folder is used.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    folders.homeTrash = QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
    const QStorageInfo storage(existingAncestor(cleanAbsolutePath(path)));
    // With no valid storage for the path the mount root stays empty, and isPathInTrash then checks
    // the home trash alone.
    folders.mountRoot = storage.isValid() ? storage.rootPath() : QString();
    // The real user id names the per-user trash folders at the mount's top.
    folders.userId = uint(getuid());
    return folders;
}

bool isPathInTrash(const QString& path, const TrashFolders& folders)
{
    // The home trash is always compared; the two per-mount trash folders join only when a mount
    // root is known.
    QStringList trashes{QDir::cleanPath(folders.homeTrash)};
    if (!folders.mountRoot.isEmpty()) {
        const QDir root(folders.mountRoot);
        const QString uid = QString::number(folders.userId);
        trashes << QDir::cleanPath(root.filePath(QStringLiteral(".Trash-") + uid))
                << QDir::cleanPath(root.filePath(QStringLiteral(".Trash/") + uid));
    }
    // A path reached through a symbolic link is also compared as it really is.
    QStringList candidates{cleanAbsolutePath(path)};
    // canonicalFilePath is empty for a path that does not exist, so a missing file is compared
    // only in its cleaned form.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != candidates.first())
        candidates << canonical;
    for (const QString& candidate : candidates)
        for (const QString& trash : trashes)
            if (isInsideFolder(candidate, trash))
                return true;
    return false;
}

bool isPathInTrash(const QString& path)
{
    // Reads the environment and the mounted file systems again on each call.
    return isPathInTrash(path, trashFoldersForPath(path));
}

// --- Validation ------------------------------------------------------------

OpenAlert trashAlert()
{
    return {QCoreApplication::translate("OpenRules", "Can't Process"), QString()};
}

bool isCorruptPictureFile(const QString& path)
{
    // A file that cannot even be read counts as corrupt too.
    const std::optional<PictureSource> source = PictureSource::read(path);
    return !source || !source->decodes();
}

QString unreadableFileMessage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("OpenRules", " There is no file \"%1\".").arg(path);
    if (info.isDir())
        return QCoreApplication::translate("OpenRules", " \"%1\" is a folder, not a photo.").arg(info.fileName());
    QFile file(path);
    // Opening for reading is the whole test; nothing is read, and the file closes when file leaves
    // scope.
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("OpenRules", " The file \"%1\" cannot be read: %2.").arg(info.fileName(), file.errorString());
    return QString();
}

OpenValidation validateFileToOpen(const QString& path)
{
    const QString title = QCoreApplication::translate("OpenRules", "Can't open image file");
    // Each check returns at its first failure, so a missing file never reaches the decoder and a
    // corrupt file reports its damage before a wrong extension does.
    if (const QString unreadable = unreadableFileMessage(path); !unreadable.isEmpty())
        return {false, {title, unreadable}};
    if (isCorruptPictureFile(path))
        return {false, {title, QCoreApplication::translate("OpenRules", " Selected file is either damaged or not supported by application.")}};
    // Last: a file whose content decodes but whose extension is not in the format table is still
    // refused.
    if (!isReadablePictureExtension(QFileInfo(path).suffix()))
        return {false, {title, QCoreApplication::translate("OpenRules", " File format not supported")}};
    return {true, {}};
}

// --- The open gate and the save-changes sheet ------------------------------

OpenGateDecision openGateDecision(bool hasLastExportedImage, bool isPictureOpen)
{
    // Opens at once when nothing is open or the open picture is saved; (false, true) shows the
    // sheet, (true, true) and (false, false) open now.
    if (hasLastExportedImage || !isPictureOpen)
        return OpenGateDecision::OpenNow;
    return OpenGateDecision::ShowSaveChangesSheet;
}

QString saveChangesText(const QString& openFileName)
{
    return QCoreApplication::translate("OpenRules", "Do you want to save the changes made to the image \"%1\"? "
                          "Your changes will be lost if you don't save them.")
        .arg(openFileName);
}

// --- Drag and drop ---------------------------------------------------------

DropCheck checkDroppedUrls(const QList<QUrl>& urls)
{
    DropCheck check;
    // An empty list leaves the check refused with no paths.
    if (urls.isEmpty())
        return check;
    const QMimeDatabase mimeTypes;
    QStringList openedMimeTypes;
    // The table's MIME type names, for files whose extension is not listed.
    for (const PictureFormat& format : kOpenedPictureFormats)
        openedMimeTypes << QString::fromLatin1(format.mimeType.data(), int(format.mimeType.size()));
    for (const QUrl& url : urls) {
        // Any remote address, folder or non-picture file refuses the whole drag, dropping the
        // paths already gathered.
        if (!url.isLocalFile())
            return {};
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile())
            return {};
        // An extension from the table is enough; otherwise the MIME database's guess from the
        // file's name and content must be one of the table's types, e.g. a JPEG saved without a
        // suffix.
        if (!isReadablePictureExtension(info.suffix())
            && !openedMimeTypes.contains(mimeTypes.mimeTypeForFile(info).name()))
            return {};
        check.paths << info.filePath();
    }
    // Reached only after every URL passed.
    check.accepted = true;
    return check;
}

