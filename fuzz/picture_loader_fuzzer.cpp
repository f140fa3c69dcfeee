// The fuzzer's bytes as a photo file through what opening a photo reads: the
// picture loader (metadata orientation, decoder, damage check) and the image
// properties the information bar shows. Nothing may throw out of them.

#include "document/photo_file.h"
#include "document/picture_loader.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Small pictures only: a larger one only slows the run down.
    raisePictureAllocationLimit();
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    // No extension: the readers go by the bytes, as they do for a misnamed file.
    const QString path = folder.filePath(QStringLiteral("photo"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString reason;
    QString warning;
    const Picture picture = loadPictureUpright(path, &reason, &warning);
    if (picture.isNull() && reason.isEmpty())
        std::abort(); // a failure must say why
    // The record holds the image properties the information bar shows.
    const PhotoFile file = PhotoFile::read(path);
    (void)file;
    return 0;
}
