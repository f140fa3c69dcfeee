#include "app/remembering_dialogs.h"

#include "app/remembered_state.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

RememberingDialogs::RememberingDialogs(QWidget* window) : QtDialogs(window) {}

QString RememberingDialogs::openPanel(const QString& title, const QStringList& nameFilters)
{
    RememberedState remembered(settings_);
    // QtDialogs' open panel, started in the remembered folder.
    QFileDialog dialog(this->window(), title, remembered.openFolder());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    remembered.rememberOpenedFile(path);
    return path;
}

SavePanelResult RememberingDialogs::savePanel(const QString& title, const QStringList& nameFilters,
                                              const QString& initialName)
{
    RememberedState remembered(settings_);
    // A bare name is offered in the remembered folder; a full path keeps its own.
    const QString folder = remembered.saveFolder();
    const bool bareName = !initialName.isEmpty() && QFileInfo(initialName).isRelative()
                          && !initialName.contains(QLatin1Char('/'));
    const QString offered = bareName && !folder.isEmpty() && QFileInfo(folder).isDir()
                                ? QDir(folder).filePath(initialName)
                                : initialName;
    SavePanelResult result = QtDialogs::savePanel(title, nameFilters, offered);
    remembered.rememberSavedFile(result.path);
    return result;
}
