#pragma once

#include "platform/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMainWindow;
class QSettings;

// What the program keeps between runs, in the application's settings (the
// XDG configuration folder, beside the rating prompt's keys): the photos
// opened last, the folders of the open and save dialogs, the save dialog's
// picture choices, and the main window's frame, maximised state and looks panel.
class RememberedState : public QObject {
    Q_OBJECT
public:
    static constexpr char kRecentPhotosKey[] = "recentPhotos";
    static constexpr char kOpenFolderKey[] = "lastOpenFolder";
    static constexpr char kSaveFolderKey[] = "lastSaveFolder";
    static constexpr char kWindowFrameKey[] = "windowFrame";
    static constexpr char kWindowMaximizedKey[] = "windowMaximized";
    static constexpr char kLooksPanelShownKey[] = "looksPanelShown";
    // The save dialog's choices: one quality a type ("saveQuality/jpg",
    // "saveQuality/webp", ...), WebP's lossless switch, the 16-bit switch, the type and size
    // chosen last.
    static constexpr char kSaveQualityGroup[] = "saveQuality";
    static constexpr char kSaveLosslessKey[] = "saveLossless";
    static constexpr char kSaveSixteenBitsKey[] = "saveSixteenBits";
    static constexpr char kSaveTypeKey[] = "saveType";
    static constexpr char kSaveLongEdgeKey[] = "saveLongEdge";
    static constexpr char kSaveScalePercentKey[] = "saveScalePercent";
    // File > Open Recent holds this many photos.
    static constexpr int kRecentPhotoCount = 10;

    explicit RememberedState(QSettings& settings, QObject* parent = nullptr);

    // Newest first.
    QStringList recentPhotos() const;
    // Puts the photo first, once, and drops the oldest past kRecentPhotoCount.
    void addRecentPhoto(const QString& path);
    // Drops the photos that are no longer there; the ones dropped.
    QStringList pruneMissingRecentPhotos();
    void clearRecentPhotos();

    // The folder a dialog showed last; empty before the first.
    QString openFolder() const;
    QString saveFolder() const;
    // The folder of a chosen file.
    void rememberOpenedFile(const QString& path);
    void rememberSavedFile(const QString& path);

    // The save dialog's picture choices as the last accepted save left them;
    // values out of range are dropped.
    SavePanelChoices saveChoices() const;
    void rememberSaveChoices(const SavePanelChoices& choices);

    // Puts the window where it was, at its size and maximised again if it
    // was, with the looks panel as it was (shown the first time). A frame
    // that is no longer on a screen is brought back onto it.
    void restoreWindow(QMainWindow* window, QWidget* looksPanel);
    // Keeps the window's frame and states; called when it closes.
    void saveWindow(QMainWindow* window, QWidget* looksPanel);
    // Saves the window each time it closes.
    void watchWindow(QMainWindow* window, QWidget* looksPanel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSettings& settings_;
    QPointer<QMainWindow> watched_;
    QPointer<QWidget> looksPanel_;
};
