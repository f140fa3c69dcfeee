/*
 * Wraps each Qt dialog call with a short-lived RememberedState on the object's own QSettings. The
 * stored folder is read before the dialog opens, and the chosen path is written back after it
 * closes. The save panel also starts the dialog with the stored picture choices and stores them
 * back only on an accepted save.
 */
#include "app/remembering_dialogs.h"

#include "app/remembered_state.h"

#include <QDir>
#include <QFileInfo>

RememberingDialogs::RememberingDialogs(QWidget* window) : QtDialogs(window) {}

QString RememberingDialogs::openPanel(const QString& title, const QStringList& nameFilters)
{
    RememberedState remembered(settings_);
    const QString path = openPanelIn(title, nameFilters, remembered.openFolder());
    remembered.rememberOpenedFile(path);
    return path;
}

SavePanelResult RememberingDialogs::savePanel(const QString& title, const QStringList& nameFilters,
                                              const QString& initialName)
{
    RememberedState remembered(settings_);
    // A bare name is offered in the remembered folder; a full path keeps its own.
    const QString folder = remembered.saveFolder();
    // Example: "photo.jpg" with a remembered "/home/u/Pictures" is offered as
    // "/home/u/Pictures/photo.jpg". "edits/photo.jpg", an absolute path, or a remembered folder
    // that no longer exists leaves the name as given.
    const bool bareName = !initialName.isEmpty() && QFileInfo(initialName).isRelative()
                          && !initialName.contains(QLatin1Char('/'));
    const QString offered = bareName && !folder.isEmpty() && QFileInfo(folder).isDir()
                                ? QDir(folder).filePath(initialName)
                                : initialName;
    // The picture choices of the last save: its type first, each type's quality, the size.
    setSavePanelChoices(remembered.saveChoices());
    SavePanelResult result = QtDialogs::savePanel(title, nameFilters, offered);
    // rememberSavedFile ignores an empty path, and choices are written only for an accepted save,
    // so a cancelled dialog keeps the last save's choices.
    remembered.rememberSavedFile(result.path);
    if (result.accepted())
        remembered.rememberSaveChoices(savePanelChoices());
    return result;
}

QStringList RememberingDialogs::openPanelForPhotos(const QString& title, const QStringList& nameFilters)
{
    RememberedState remembered(settings_);
    const QStringList paths = openPanelForPhotosIn(title, nameFilters, remembered.openFolder());
    // Only the folder of the first chosen photo is kept.
    if (!paths.isEmpty())
        remembered.rememberOpenedFile(paths.constFirst());
    return paths;
}

QString RememberingDialogs::folderPanel(const QString& title)
{
    RememberedState remembered(settings_);
    const QString folder = folderPanelIn(title, remembered.saveFolder());
    if (!folder.isEmpty())
        remembered.rememberSavedFile(QDir(folder).filePath(QStringLiteral("photo")));
    return folder;
}

SavePanelChoices RememberingDialogs::lastSaveChoices()
{
    return RememberedState(settings_).saveChoices();
}
