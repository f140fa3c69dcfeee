#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

// The dialogs as Qt widgets, window-modal on `window` (a sheet of the main window).
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* window = nullptr) : window_(window) {}

    void setWindow(QWidget* window) { window_ = window; }
    QWidget* window() const { return window_; }
    // The dialogs of a batch of photos.
    QStringList openPanelForPhotos(const QString& title, const QStringList& nameFilters) override;
    QString folderPanel(const QString& title) override;
    SeveralPhotosAnswer severalPhotosSheet(const QString& message) override;

    // The picture choices the save panel opens with; once it is accepted,
    // the ones it was left at.
    void setSavePanelChoices(const SavePanelChoices& choices) { saveChoices_ = choices; }
    const SavePanelChoices& savePanelChoices() const { return saveChoices_; }

    QString openPanel(const QString& title, const QStringList& nameFilters) override;
    SavePanelResult savePanel(const QString& title, const QStringList& nameFilters,
                              const QString& initialName) override;
    void offerSixteenBits(bool offered) override { sixteenBitsOffered_ = offered; }
    void showAlertWithTitle(const QString& title, const QString& message) override;
    SaveChangesAnswer saveChangesSheet(const QString& message) override;
    QString shareMenu(const QStringList& entries) override;
    bool openUrl(const QUrl& url) override;

protected:
    // The open panel, started in `folder` (empty: where Qt starts it).
    QString openPanelIn(const QString& title, const QStringList& nameFilters, const QString& folder);
    QStringList openPanelForPhotosIn(const QString& title, const QStringList& nameFilters, const QString& folder);
    QString folderPanelIn(const QString& title, const QString& folder);

private:
    QPointer<QWidget> window_;
    SavePanelChoices saveChoices_;
    bool sixteenBitsOffered_ = false;
};
