#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the save panel hands back: an empty path means the user cancelled.
struct SavePanelResult {
    QString path;
    QString selectedNameFilter;  // one of the filters offered, e.g. "JPEG (*.jpg)"
    float quality = 0.9f;        // 0 to 1; asked while a type with a quality is chosen
    bool lossless = false;       // WebP without loss
    bool sixteenBits = false;    // TIFF and PNG at 16 bits per channel (offered for deep sources)
    // The size asked for: the longer side in pixels, or a percentage of the
    // photo's size; both 0 for the photo's full size.
    int longEdge = 0;
    double scalePercent = 0;

    bool accepted() const { return !path.isEmpty(); }
};

// The picture choices of the save panel as it opens and as they were left:
// a quality for each type that takes one, keyed by the filter's extension
// ("jpg", "webp", "heic", "avif"; 0 to 1, 0.9 for a type not listed), WebP's
// lossless switch, the 16-bit switch, the type chosen last, the size.
struct SavePanelChoices {
    QMap<QString, float> qualities;
    bool lossless = false;
    bool sixteenBits = false;
    QString type;
    int longEdge = 0;
    double scalePercent = 0;
};

// The three answers of the save-changes sheet.
enum class SaveChangesAnswer { Save, DontSave, Cancel };

// The answers of the sheet shown when several photos come at once: edit the
// first and export all with its settings, open them one after the other, or nothing.
enum class SeveralPhotosAnswer { EditFirstApplyToAll, OpenOneByOne, Cancel };

// The modal desktop dialogs the workflow asks the user through. They are the
// only part of the screen a test cannot drive with real events, so they sit
// behind this interface: the application passes the Qt one, tests a scripted one.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // One image file; empty when cancelled.
    virtual QString openPanel(const QString& title, const QStringList& nameFilters) = 0;
    // The save dialog; `initialName` is a name, or a whole path whose folder it opens in.
    virtual SavePanelResult savePanel(const QString& title, const QStringList& nameFilters,
                                      const QString& initialName) = 0;
    // Whether the next save panel offers 16 bits per channel for TIFF and PNG
    // (the photo has more than 8). Not offered unless said.
    virtual void offerSixteenBits(bool offered) { Q_UNUSED(offered); }
    // The save panel's picture choices as the last accepted save left them, for
    // an export that shows no save panel; none unless remembered.
    virtual SavePanelChoices lastSaveChoices() { return SavePanelChoices(); }
    // A warning with the title as its text, the message below it and one "OK" button.
    virtual void showAlertWithTitle(const QString& title, const QString& message) = 0;
    // Save / Don't Save / Cancel for unsaved changes; `message` names the photo.
    virtual SaveChangesAnswer saveChangesSheet(const QString& message) = 0;
    // The share menu: the entry chosen, or an empty string when none was.
    virtual QString shareMenu(const QStringList& entries) = 0;
    // Hands an address to the desktop; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;

    // One or more image files, in the order chosen; empty when cancelled.
    // Dialogs that offer one file at a time give that one.
    virtual QStringList openPanelForPhotos(const QString& title, const QStringList& nameFilters)
    {
        const QString path = openPanel(title, nameFilters);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    // A folder to write into; empty when cancelled.
    virtual QString folderPanel(const QString& /*title*/) { return QString(); }
    // Several photos came at once; `message` says how many.
    virtual SeveralPhotosAnswer severalPhotosSheet(const QString& /*message*/) { return SeveralPhotosAnswer::OpenOneByOne; }
};
