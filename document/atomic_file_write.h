#pragma once

#include <QString>

// A file written next to its destination and renamed into place on commit, so
// a reader never sees half a file and a failed write leaves an existing file
// as it was. The temporary file is removed unless committed.
//
// The temporary file (".NAME.xxxxxxxx.part") is locked while it exists. A
// process killed mid-write cannot remove its own, so opening one sweeps the
// folder of such files that no process holds locked any more.
class AtomicFileWrite {
public:
    explicit AtomicFileWrite(const QString& destination);
    ~AtomicFileWrite();
    AtomicFileWrite(const AtomicFileWrite&) = delete;
    AtomicFileWrite& operator=(const AtomicFileWrite&) = delete;

    // Creates the empty temporary file beside the destination.
    bool open(QString* error = nullptr);
    const QString& temporaryPath() const { return temporaryPath_; }
    const QString& destination() const { return destination_; }
    // Renames the temporary file over the destination, flushed to disk first
    // unless it is a scratch file that nobody needs after a crash.
    bool commit(QString* error = nullptr, bool durable = true);

    // Removes the temporary files of this naming in folder that no process
    // holds; returns how many.
    static int removeLeftovers(const QString& folder);

private:
    void discard();

    QString destination_;
    QString temporaryPath_;
    int lockedFile_ = -1; // the temporary file, open and locked while it exists
    bool committed_ = false;
    int ticket_ = -1;
};
