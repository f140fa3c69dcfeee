#include "platform/widgets/qt_dialogs.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

bool isJpegFilter(const QString& filter)
{
    return filter.contains(QLatin1String("*.jpg"), Qt::CaseInsensitive)
           || filter.contains(QLatin1String("*.jpeg"), Qt::CaseInsensitive);
}

}  // namespace

QString QtDialogs::openPanel(const QString& title, const QStringList& nameFilters)
{
    QFileDialog dialog(window_, title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

SavePanelResult QtDialogs::savePanel(const QString& title, const QStringList& nameFilters, const QString& initialName)
{
    QFileDialog dialog(window_, title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return SavePanelResult();

    SavePanelResult result;
    result.path = dialog.selectedFiles().constFirst();
    result.selectedNameFilter = dialog.selectedNameFilter();
    if (isJpegFilter(result.selectedNameFilter)) {
        // The quality asked for after the file: a small dialog of its own.
        bool ok = false;
        const int quality = QInputDialog::getInt(window_, title, QStringLiteral("JPEG quality:"), 100, 0, 100, 1, &ok);
        if (!ok)
            return SavePanelResult();
        result.jpegQuality = quality;
    }
    return result;
}

void QtDialogs::showAlertWithTitle(const QString& title, const QString& message)
{
    QMessageBox alert(QMessageBox::Warning, title, title, QMessageBox::Ok, window_);
    alert.setObjectName(QStringLiteral("alert"));
    alert.setInformativeText(message);
    alert.setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    alert.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    alert.exec();
}

SaveChangesAnswer QtDialogs::saveChangesSheet(const QString& message)
{
    QMessageBox sheet(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, window_);
    sheet.setObjectName(QStringLiteral("saveChangesSheet"));
    sheet.setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    QPushButton* save = sheet.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* dontSave = sheet.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = sheet.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    sheet.setDefaultButton(save);
    sheet.setEscapeButton(cancel);
    sheet.exec();
    if (sheet.clickedButton() == save)
        return SaveChangesAnswer::Save;
    if (sheet.clickedButton() == dontSave)
        return SaveChangesAnswer::DontSave;
    return SaveChangesAnswer::Cancel;
}

QString QtDialogs::shareMenu(const QStringList& entries)
{
    QMenu menu(window_);
    menu.setObjectName(QStringLiteral("shareMenu"));
    for (const QString& entry : entries)
        menu.addAction(entry);
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->text() : QString();
}

bool QtDialogs::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
