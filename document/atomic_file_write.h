#pragma once

#include <QString>

// A file written next to its destination and renamed into place on commit, so
// a reader never sees half a file and a failed write leaves an existing file
// as it was. The temporary file is removed unless committed.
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

private:
    void discard();

    QString destination_;
    QString temporaryPath_;
    bool committed_ = false;
    int ticket_ = -1;
};
