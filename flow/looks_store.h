#pragma once

#include "flow/looks.h"

#include <QString>

#include <optional>
#include <vector>

// The person's own looks: one settings file per look in a folder
// ($XDG_DATA_HOME/tonelift/looks), in the format tonelift-cli --settings
// reads, with the look's name under "title". The name is the title, not the
// file name, so any name may be used; the file name is made from it.
// Every write goes through a temporary file renamed into place.
class LooksStore {
public:
    // A file in the folder that is not a look this program can read.
    struct Unreadable {
        QString path;
        QString reason;
    };
    struct Listing {
        std::vector<Look> looks; // sorted by name
        std::vector<Unreadable> unreadable;
    };

    explicit LooksStore(QString folder);

    // $XDG_DATA_HOME/tonelift/looks (~/.local/share/tonelift/looks).
    static QString defaultFolder();

    const QString& folder() const { return folder_; }

    // Every file of the folder ending in .json; a file that fails is listed
    // as unreadable and the rest still load. No folder is no looks.
    Listing list() const;

    // The built-in looks, then the person's; names compare without regard to case.
    std::optional<Look> find(const QString& name, QString* error = nullptr) const;

    // Why name cannot name an own look, or empty: it must hold a visible
    // character, fit in a line and not be a built-in look's.
    static QString nameProblem(const QString& name);

    // Saves settings as the look name, replacing an own look of that name.
    // The look's file path, or empty with the reason in error.
    QString save(const QString& name, const SettingObject& settings, QString* error = nullptr) const;
    bool rename(const QString& oldName, const QString& newName, QString* error = nullptr) const;
    bool remove(const QString& name, QString* error = nullptr) const;

    // Reads a settings file from anywhere and saves it as an own look, under
    // its title or, without one, its file's name. The new look's name, or
    // empty with the reason in error. A file that is not a settings file is
    // refused and nothing is written.
    QString importFile(const QString& path, QString* error = nullptr) const;
    // Writes an own or built-in look as a settings file at path.
    bool exportLook(const QString& name, const QString& path, QString* error = nullptr) const;

private:
    std::optional<Look> findOwn(const QString& name) const;
    // The file a new look of that name goes to: the name made safe for a file
    // name, numbered when another look's file has it.
    QString freePathFor(const QString& name) const;

    QString folder_;
};

// Reads one look file: its title (or its file's name) and its record over the
// panel's defaults. Nothing, with the reason, for a file that is not one.
std::optional<Look> readLookFile(const QString& path, QString* reason);

// Writes a settings file with the look's title, atomically.
bool writeLookFile(const QString& path, const QString& title, const SettingObject& settings, QString* error);
