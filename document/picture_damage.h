#pragma once

#include <QByteArray>
#include <QString>

// Damage that still lets a picture open. A JPEG whose data ends early decodes
// with its lost part grey; the person should hear of it instead of seeing a
// grey band they cannot explain. (The PNG reader refuses cut files outright.)

// True when the bytes are a JPEG whose data stops before its end-of-image
// marker. Markers are followed segment by segment and through the compressed
// data, so trailing bytes after a complete picture (camera trailers, appended
// videos) and embedded thumbnails do not confuse it. False for anything that
// is not a JPEG.
bool jpegDataEndsEarly(const QByteArray& bytes);

// "'photo.jpg' is damaged: its picture data ends early; the missing part shows
// grey" for such a file; empty when the file is whole, unreadable or of a kind
// this cannot judge.
QString pictureDamageWarning(const QString& path);
// The same for the file at path whose bytes are already read.
QString pictureDamageWarning(const QString& path, const QByteArray& bytes);
