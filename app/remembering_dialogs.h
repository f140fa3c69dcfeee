#pragma once

#include "platform/widgets/qt_dialogs.h"

#include <QSettings>

// Qt's dialogs that open in the folder the same kind of dialog showed last,
// in this run or an earlier one (RememberedState's keys); the save dialog
// also starts with the type, qualities and size of the last save.
class RememberingDialogs : public QtDialogs {
public:
    explicit RememberingDialogs(QWidget* window = nullptr);

    QString openPanel(const QString& title, const QStringList& nameFilters) override;
    SavePanelResult savePanel(const QString& title, const QStringList& nameFilters,
                              const QString& initialName) override;
    QStringList openPanelForPhotos(const QString& title, const QStringList& nameFilters) override;
    // Starts where files were last saved, and is remembered as that place.
    QString folderPanel(const QString& title) override;
    SavePanelChoices lastSaveChoices() override;

private:
    QSettings settings_;
};
