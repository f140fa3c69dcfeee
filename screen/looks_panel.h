#pragma once

#include "document/opened_photo.h"
#include "flow/look_thumbnails.h"
#include "flow/looks_store.h"

#include <QDockWidget>

#include <functional>
#include <memory>
#include <vector>

class Dialogs;
class PanelController;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The looks panel beside the adjustment panel: a thumbnail of the open photo
// in each look, the built-in ones and the person's own. A click puts the look
// into the adjustment panel as one history step. The look last applied is
// marked, and shown as modified once the panel differs from it. Own looks are
// saved, renamed, deleted, imported and exported here; their files live in the
// LooksStore's folder.
class LooksPanel : public QDockWidget {
    Q_OBJECT
public:
    // canApply tells whether a look may be put into the panel now (a photo is
    // open and no run is under way).
    LooksPanel(PanelController& panel, Dialogs& dialogs, std::function<bool()> canApply,
               const QString& looksFolder = LooksStore::defaultFolder(), QWidget* parent = nullptr);

    // A photo's first result is on screen: when it is another photo than the
    // thumbnails show, every thumbnail is made again from its preview input.
    // No photo clears them.
    void showPhoto(const std::shared_ptr<const OpenedPhoto>& photo, const Picture& previewInput);
    // Reads the looks folder again, keeping the thumbnails' photo.
    void reloadLooks();

    // Puts the look of that row into the panel and renders.
    void applyLook(int row);
    // The panel changed: the applied look's mark follows.
    void refreshMarks();

    void saveCurrentAsLook();
    void renameSelectedLook();
    void deleteSelectedLook();
    void importLooks();
    void exportSelectedLook();

    // What asks a name (title, label, text to start from; empty: cancelled)
    // and what asks a yes or no; tests replace them.
    void setTextAsker(std::function<QString(const QString&, const QString&, const QString&)> asker)
    {
        askText_ = std::move(asker);
    }
    void setConfirmer(std::function<bool(const QString&)> confirmer) { confirm_ = std::move(confirmer); }

    QListWidget* list() const { return list_; }
    LookThumbnails& thumbnails() { return thumbnails_; }
    const LooksStore& store() const { return store_; }
    // The rows' looks, then one row per unreadable file.
    const std::vector<Look>& looks() const { return looks_; }
    QString appliedLookName() const { return appliedName_; }
    QString statusText() const;

signals:
    // Every thumbnail of the photo is drawn, elapsedMs after showPhoto.
    void thumbnailsReady(qint64 elapsedMs);

private:
    void fillList();
    void startThumbnails();
    void showThumbnail(int index, const Picture& thumbnail);
    void selectionChanged();
    const Look* selectedLook() const;
    const Look* ownLookNamed(const QString& name) const;
    bool panelShowsAppliedLook() const;
    void complain(const QString& title, const QString& message);

    PanelController& panel_;
    Dialogs& dialogs_;
    std::function<bool()> canApply_;
    LooksStore store_;
    LookThumbnails thumbnails_;
    std::function<QString(const QString&, const QString&, const QString&)> askText_;
    std::function<bool(const QString&)> confirm_;

    QListWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* renameButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;

    std::vector<Look> looks_;
    std::vector<LooksStore::Unreadable> unreadable_;
    Picture previewInput_;
    std::weak_ptr<const OpenedPhoto> photo_;
    QString appliedName_;
    SettingObject appliedSettings_;
};
