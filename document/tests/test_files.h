#pragma once

// Small file helpers shared by the document tests.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace testfiles {

// A small JPEG with Exif, from the project's test data.
inline const QString kLeuven = QStringLiteral(TONELIFT_TESTDATA_DIR "/leuven-small.jpg");

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A private, writable copy of source in folder.
inline QString copyOf(const QTemporaryDir& folder, const QString& source, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile::copy(source, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// A tmpfs of the given size ("256k") mounted on a fresh folder, so a write
// can run out of room on command; mounted() is false where mounting is not
// allowed, and the caller skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const char* size)
    {
        const QByteArray options = QByteArray("size=") + size;
        mounted_ = folder_.isValid()
                   && ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    // Replaces the filler so that about leftBytes stay free.
    void fillLeaving(qint64 leftBytes) const
    {
        QFile::remove(filePath(QStringLiteral("filler")));
        struct statvfs room {};
        if (::statvfs(QFile::encodeName(folder_.path()).constData(), &room) != 0)
            return;
        const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
        QFile filler(filePath(QStringLiteral("filler")));
        if (free > leftBytes && filler.open(QIODevice::WriteOnly))
            filler.write(QByteArray(free - leftBytes, 'x'));
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

} // namespace testfiles
