#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The checks and texts of opening a photo, free of widgets so the window, the
// tests and any other front end share one set of rules.

// --- Trash -----------------------------------------------------------------

// The trash folders a path is compared with, as path prefixes.
struct TrashFolders {
    QString homeTrash; // $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash
    QString mountRoot; // the top of the mount that holds the path ("/" for the root file system)
    uint userId = 0;
};

// The trash folders for path on this machine: the user's home trash and the
// path's mount point, found from the environment and the mounted file systems.
TrashFolders trashFoldersForPath(const QString& path);

// True when path lies in one of the trash folders: the home trash, or
// ".Trash-UID" or ".Trash/UID" at the top of its mount. Compared without
// regard to case, by whole path components.
bool isPathInTrash(const QString& path, const TrashFolders& folders);
bool isPathInTrash(const QString& path);

// --- Validation ------------------------------------------------------------

// An alert's title (the message text) and message (the informative text).
struct OpenAlert {
    QString title;
    QString message;
};

// Shown when the open dialog hands over a file from the trash.
OpenAlert trashAlert();

// True when the file cannot be loaded as a picture or its width or height is
// 0. Reads the header, then decodes the picture at a small size, so a file
// whose header looks fine but whose data does not decode counts as corrupt.
bool isCorruptPictureFile(const QString& path);

struct OpenValidation {
    bool canOpen = false;
    OpenAlert alert; // filled when canOpen is false
};

// Why a file cannot be opened before its content is looked at: there is no
// such file, it is a folder, or the system refuses to read it (its own reason,
// "Permission denied"). Empty when the file can be read.
QString unreadableFileMessage(const QString& path);

// The checks before a file is opened, in order: readable, corrupt, then the
// extension.
OpenValidation validateFileToOpen(const QString& path);

// --- The open gate and the save-changes sheet ------------------------------

enum class OpenGateDecision {
    OpenNow,
    ShowSaveChangesSheet, // keep the path pending until the sheet is answered
};

// Whether a chosen file opens at once or the save-changes sheet comes first.
// hasLastExportedImage: the open picture has been saved since its last run.
OpenGateDecision openGateDecision(bool hasLastExportedImage, bool isPictureOpen);

// The save-changes sheet's header naming the open picture's file name.
QString saveChangesText(const QString& openFileName);

// --- Drag and drop ---------------------------------------------------------

struct DropCheck {
    bool accepted = false;
    QStringList paths; // the dropped picture files, in the order of the drag
};

// A drag is accepted only when it holds local picture files and nothing else
// (no folders, no other files, no remote addresses). A picture file is one of
// the formats table, by its extension or its content.
DropCheck checkDroppedUrls(const QList<QUrl>& urls);

