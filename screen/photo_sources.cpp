/*
 * Turns drags and drops on the main area into lists of photo paths, and a click on the empty
 * screen's hint into a signal. Both work through an event filter that the constructor installs on
 * the two widgets. checkDroppedUrls decides which files are taken, and the open panel's filter
 * lists each opened extension in lower and upper case.
 */
#include "screen/photo_sources.h"

#include <QWidget>

#include "document/open_rules.h"
#include "document/picture_loader.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

QStringList openPanelNameFilters()
{
    QStringList patterns;
    // For a suffix jpg this adds *.jpg and *.JPG.
    for (const QString& suffix : openedPictureExtensions())
        patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    return {QCoreApplication::translate("PhotoSources", "Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

bool handlePhotoDrop(QEvent* event, QStringList* dropped)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Drag enter and move are accepted only when the URLs pass the check; true is returned
        // either way, since the event has been answered.
        if (drag->mimeData()->hasUrls() && checkDroppedUrls(drag->mimeData()->urls()).accepted)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const DropCheck check = checkDroppedUrls(drop->mimeData()->urls());
        if (!check.accepted) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        *dropped = check.paths;
        return true;
    }
    default:
        return false;
    }
}

PhotoSources::PhotoSources(QWidget* mainArea, QWidget* hint, const QWidget* openButton, QObject* parent)
    : QObject(parent), mainArea_(mainArea), hint_(hint), openButton_(openButton)
{
    mainArea_->setAcceptDrops(true);
    mainArea_->installEventFilter(this);
    hint_->installEventFilter(this);
    hint_->setCursor(Qt::PointingHandCursor);
}

bool PhotoSources::eventFilter(QObject* watched, QEvent* event)
{
    QStringList dropped;
    if (watched == mainArea_ && handlePhotoDrop(event, &dropped)) {
        if (!dropped.isEmpty())
            emit photosDropped(dropped);
        return true;
    }
    // A click on the hint acts only while the open button is enabled.
    if (watched == hint_ && event->type() == QEvent::MouseButtonRelease && openButton_->isEnabled()) {
        emit hintClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
