#pragma once

#include <QObject>
#include <QStringList>

class QEvent;
class QWidget;

// The file types the open panel offers, as its name filters.
QStringList openPanelNameFilters();

// The main area as a drop target for photos. True when `event` was a drag or
// drop event and has been answered (accepted when document/open_rules takes
// the files); a drop that was accepted leaves the files' paths in `dropped`,
// in drop order.
bool handlePhotoDrop(QEvent* event, QStringList* dropped);

// The ways into the screen that are not buttons: photos dropped on the main
// area, and a click on the empty screen's hint (while `hint` is enabled, as
// the open button is).
class PhotoSources : public QObject {
    Q_OBJECT
public:
    PhotoSources(QWidget* mainArea, QWidget* hint, const QWidget* openButton, QObject* parent = nullptr);

signals:
    void photosDropped(const QStringList& paths);
    void hintClicked();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* mainArea_;
    QWidget* hint_;
    const QWidget* openButton_;
};
