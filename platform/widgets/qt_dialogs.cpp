#include "platform/widgets/qt_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>

#include <algorithm>

namespace {

bool isJpegFilter(const QString& filter)
{
    return filter.contains(QLatin1String("*.jpg"), Qt::CaseInsensitive)
           || filter.contains(QLatin1String("*.jpeg"), Qt::CaseInsensitive);
}

// Every question and alert of the window: window-modal on it, wide enough for
// its title and its text to show whole (a window manager elides a title that
// does not fit the frame), and centred on the window each time it shows.
class CentredOnWindow : public QObject {
public:
    CentredOnWindow(QMessageBox& box, QWidget* window) : QObject(&box), box_(box), window_(window)
    {
        box.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the box has its final size and the window manager has placed
        // it: moved at the show itself, a window manager may put it elsewhere.
        if (watched == &box_ && event->type() == QEvent::Show && window_)
            QMetaObject::invokeMethod(this, &CentredOnWindow::centre, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

    void centre()
    {
        if (!window_)
            return;
        const QRect frame = window_->window()->frameGeometry();
        box_.move(frame.center() - QPoint(box_.frameGeometry().width() / 2, box_.frameGeometry().height() / 2));
    }

private:
    QMessageBox& box_;
    QPointer<QWidget> window_;
};

// The style sheet of the window's contents: its central widget's own, or that
// of the first widget held in it that has one (the central widget may only host
// the screen that is shown).
QString contentsStyleSheet(QWidget* window)
{
    auto* main = window ? qobject_cast<QMainWindow*>(window->window()) : nullptr;
    QWidget* contents = main ? main->centralWidget() : nullptr;
    if (!contents)
        return QString();
    if (!contents->styleSheet().isEmpty())
        return contents->styleSheet();
    for (QWidget* held : contents->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!held->isWindow() && !held->styleSheet().isEmpty())
            return held->styleSheet();
    }
    return QString();
}

void prepareBox(QMessageBox& box, QWidget* window)
{
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The look of the window's contents: a dark window asks in dark.
    box.setStyleSheet(contentsStyleSheet(window));
    // The title bar's buttons and margins take about this much beside the title.
    constexpr int kTitleBarExtra = 160;
    constexpr int kTextWidth = 420;
    const QFontMetrics metrics(box.font());
    const int titleWidth = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(std::max(titleWidth, kTextWidth), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    new CentredOnWindow(box, window);
}

}  // namespace

QString QtDialogs::openPanel(const QString& title, const QStringList& nameFilters)
{
    return openPanelIn(title, nameFilters, QString());
}

QString QtDialogs::openPanelIn(const QString& title, const QStringList& nameFilters, const QString& folder)
{
    QFileDialog dialog(window_, title, folder);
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
    dialog.setObjectName(QStringLiteral("savePanel"));
    dialog.setWindowModality(Qt::WindowModal);
    // Qt's own dialog: the desktop's native one takes no extra controls.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Choosing a type restricts the dialog to that type: its filter and its extension.
    dialog.setNameFilters(nameFilters);
    // A proposed path opens its folder with its name filled in.
    const QFileInfo proposed(initialName);
    if (proposed.isAbsolute()) {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    } else {
        dialog.selectFile(initialName);
    }

    // The quality row, shown exactly while a JPEG type is chosen.
    auto* quality = new QWidget(&dialog);
    quality->setObjectName(QStringLiteral("viewExportQuality"));
    auto* row = new QHBoxLayout(quality);
    row->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, quality);
    slider->setObjectName(QStringLiteral("sliderExportQuality"));
    slider->setRange(0, 100);
    slider->setValue(90);
    auto* value = new QLabel(quality);
    const auto showValue = [value](int v) { value->setText(QString::number(v / 100.0, 'f', 2)); };
    showValue(slider->value());
    QObject::connect(slider, &QSlider::valueChanged, value, showValue);
    row->addWidget(new QLabel(QCoreApplication::translate("QtDialogs", "JPEG quality:"), quality));
    row->addWidget(slider, 1);
    row->addWidget(value);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(quality, grid->rowCount(), 0, 1, grid->columnCount());
    const auto selectFormat = [&dialog, quality](const QString& filter) {
        quality->setVisible(isJpegFilter(filter));
        // "JPEG (*.jpg)" -> "jpg": the name typed without an extension gets this one.
        const int star = filter.indexOf(QLatin1String("*."));
        if (star >= 0)
            dialog.setDefaultSuffix(filter.mid(star + 2).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, selectFormat);
    selectFormat(nameFilters.value(0));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return SavePanelResult();
    SavePanelResult result;
    result.path = dialog.selectedFiles().constFirst();
    result.selectedNameFilter = dialog.selectedNameFilter();
    result.jpegQuality = float(slider->value()) / 100.0f;
    return result;
}

void QtDialogs::showAlertWithTitle(const QString& title, const QString& message)
{
    QMessageBox alert(QMessageBox::Warning, title, title, QMessageBox::Ok, window_);
    alert.setObjectName(QStringLiteral("alert"));
    alert.setInformativeText(message);
    alert.button(QMessageBox::Ok)->setText(QCoreApplication::translate("QtDialogs", "OK"));
    prepareBox(alert, window_);
    alert.exec();
}

SaveChangesAnswer QtDialogs::saveChangesSheet(const QString& message)
{
    QMessageBox sheet(QMessageBox::Warning, QCoreApplication::translate("QtDialogs", "Save Changes"), message, QMessageBox::NoButton, window_);
    sheet.setObjectName(QStringLiteral("saveChangesSheet"));
    // One order on every desktop and for every question (Close, Quit, opening
    // another photo): buttons of one role keep the order they were added in.
    QPushButton* dontSave = sheet.addButton(QCoreApplication::translate("QtDialogs", "Don't Save"), QMessageBox::ActionRole);
    QPushButton* cancel = sheet.addButton(QCoreApplication::translate("QtDialogs", "Cancel"), QMessageBox::ActionRole);
    QPushButton* save = sheet.addButton(QCoreApplication::translate("QtDialogs", "Save"), QMessageBox::ActionRole);
    prepareBox(sheet, window_);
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
