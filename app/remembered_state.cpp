/*
 * Reads and writes the program's remembered values in a QSettings object that the caller owns and
 * that must outlive this object. Each getter reads its key anew and each setter writes at once, so
 * several short-lived instances on the same settings see one another's changes. Recent photos are
 * kept as absolute paths, newest first, and saved choices are range-checked when read back.
 * restoreWindow and saveWindow share the frame, maximised and panel keys, and watchWindow's event
 * filter calls saveWindow when the watched window gets its close event.
 */
#include "app/remembered_state.h"

#include "app/initial_frame.h"
#include "window/window_zoom.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTimer>

RememberedState::RememberedState(QSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

QStringList RememberedState::recentPhotos() const
{
    return settings_.value(kRecentPhotosKey).toStringList();
}

void RememberedState::addRecentPhoto(const QString& path)
{
    if (path.isEmpty())
        return;
    // Paths are made absolute against the current folder, so one photo reached by two relative
    // paths becomes a single entry. Example: [a, b, c] plus b gives [b, a, c], and an eleventh new
    // photo pushes out the last one.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList photos = recentPhotos();
    photos.removeAll(absolute);
    photos.prepend(absolute);
    while (photos.size() > kRecentPhotoCount)
        photos.removeLast();
    settings_.setValue(kRecentPhotosKey, photos);
}

QStringList RememberedState::pruneMissingRecentPhotos()
{
    QStringList kept;
    QStringList missing;
    for (const QString& path : recentPhotos())
        (QFileInfo(path).isFile() ? kept : missing).append(path);
    if (!missing.isEmpty())
        settings_.setValue(kRecentPhotosKey, kept);
    return missing;
}

void RememberedState::clearRecentPhotos()
{
    settings_.remove(kRecentPhotosKey);
}

QString RememberedState::openFolder() const
{
    return settings_.value(kOpenFolderKey).toString();
}

QString RememberedState::saveFolder() const
{
    return settings_.value(kSaveFolderKey).toString();
}

void RememberedState::rememberOpenedFile(const QString& path)
{
    // An empty path, as from a cancelled dialog, leaves the earlier folder in place.
    if (!path.isEmpty())
        settings_.setValue(kOpenFolderKey, QFileInfo(path).absolutePath());
}

void RememberedState::rememberSavedFile(const QString& path)
{
    if (!path.isEmpty())
        settings_.setValue(kSaveFolderKey, QFileInfo(path).absolutePath());
}

SavePanelChoices RememberedState::saveChoices() const
{
    SavePanelChoices choices;
    // childKeys and value(type) are relative to the group, so endGroup must come before the other
    // keys are read. A quality that doesn't parse or lies outside 0 to 1 is left out.
    settings_.beginGroup(kSaveQualityGroup);
    for (const QString& type : settings_.childKeys()) {
        bool ok = false;
        const float quality = settings_.value(type).toFloat(&ok);
        if (ok && quality >= 0.0f && quality <= 1.0f)
            choices.qualities.insert(type, quality);
    }
    settings_.endGroup();
    choices.lossless = settings_.value(kSaveLosslessKey, false).toBool();
    choices.sixteenBits = settings_.value(kSaveSixteenBitsKey, false).toBool();
    choices.type = settings_.value(kSaveTypeKey).toString();
    bool ok = false;
    const int longEdge = settings_.value(kSaveLongEdgeKey, 0).toInt(&ok);
    // Out-of-range sizes become 0: a stored long edge of -5 or a percentage of 150 both read back
    // as 0.
    choices.longEdge = ok && longEdge > 0 ? longEdge : 0;
    const double percent = settings_.value(kSaveScalePercentKey, 0).toDouble(&ok);
    choices.scalePercent = ok && percent > 0 && percent <= 100 ? percent : 0;
    return choices;
}

void RememberedState::rememberSaveChoices(const SavePanelChoices& choices)
{
    // Writes under the same group path that saveChoices reads. Types missing from the map keep
    // their earlier quality, and an empty type leaves the previous type in place.
    for (auto it = choices.qualities.constBegin(); it != choices.qualities.constEnd(); ++it)
        settings_.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kSaveQualityGroup), it.key()), it.value());
    settings_.setValue(kSaveLosslessKey, choices.lossless);
    settings_.setValue(kSaveSixteenBitsKey, choices.sixteenBits);
    if (!choices.type.isEmpty())
        settings_.setValue(kSaveTypeKey, choices.type);
    settings_.setValue(kSaveLongEdgeKey, choices.longEdge);
    settings_.setValue(kSaveScalePercentKey, choices.scalePercent);
}

void RememberedState::restoreWindow(QMainWindow* window, QWidget* looksPanel)
{
    // The panel's visibility is set first because the first-run branch below asks whether the
    // panel is visible.
    if (looksPanel)
        looksPanel->setVisible(settings_.value(kLooksPanelShownKey, true).toBool());
    QRect frame = settings_.value(kWindowFrameKey).toRect();
    if (!frame.isValid() && looksPanel && looksPanel->isVisibleTo(window)) {
        // The first run: the window grows by the looks panel, so the photo's
        // area keeps the size the window was made for, as far as the screen allows.
        frame = window->geometry();
        // A frame never stored reads as an invalid QRect. Example: a 1200-pixel frame with a panel
        // whose size hint is 300 wide grows to 1500.
        frame.setWidth(frame.width() + looksPanel->sizeHint().width());
    }
    if (frame.isValid()) {
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // Uses the screen under the frame's centre, else the primary screen, and moves the frame
        // onto its available area. Intersecting with a rect of maximumSize then trims anything
        // larger than the window may be.
        const QRect kept = screen ? keepFrameOnScreen(frame, screen->availableGeometry()).toRect() : frame;
        window->setGeometry(kept.intersected(QRect(kept.topLeft(), window->maximumSize())));
    }
    // Maximised once it is on screen, so the window manager sees the request.
    if (settings_.value(kWindowMaximizedKey, false).toBool())
        QTimer::singleShot(0, window, [window] {
            // Checking first stops the toggle from un-maximising a window that is already
            // maximised. With the window as context, the call is dropped if the window is
            // destroyed before it runs.
            if (!WindowZoom::of(window)->isMaximized())
                WindowZoom::of(window)->toggleMaximized();
        });
}

void RememberedState::saveWindow(QMainWindow* window, QWidget* looksPanel)
{
    WindowZoom* zoom = WindowZoom::of(window);
    const bool maximized = zoom->isMaximized();
    // Full screen is left on purpose each time, so it is not kept; the frame is
    // the one the window had before any zoom.
    if (!maximized && !zoom->isFullScreen())
        settings_.setValue(kWindowFrameKey, window->geometry());
    // The maximised flag is written every time, so a window closed while unmaximised clears it.
    settings_.setValue(kWindowMaximizedKey, maximized);
    if (looksPanel)
        settings_.setValue(kLooksPanelShownKey, looksPanel->isVisible());
    settings_.sync();
}

void RememberedState::watchWindow(QMainWindow* window, QWidget* looksPanel)
{
    watched_ = window;
    looksPanel_ = looksPanel;
    window->installEventFilter(this);
}

bool RememberedState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::Close)
        saveWindow(watched_, looksPanel_);
    // Passes the event on unchanged, so the window still closes. QPointer makes watched_ null once
    // the window is destroyed.
    return QObject::eventFilter(watched, event);
}
