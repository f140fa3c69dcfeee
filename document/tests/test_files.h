#pragma once

// Small file helpers shared by the document tests.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace testfiles
