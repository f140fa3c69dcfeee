#pragma once

// The 12-megapixel JPEG the whole-program benchmarks run on: a sample photo
// scaled to 4000 x 3000, keeping its camera metadata. TONELIFT_PHOTOS_DIR is
// set by the benchmark's target.
#include "document/picture_writer.h"
#include "document/image_properties.h"
#include "document/photo_file.h"
#include "document/picture_loader.h"
#include "document/save_image.h"

#include <QString>

// Writes it to path; false when the sample photo cannot be read or the file written.
inline bool makeTwelveMegapixelPhoto(const QString& path)
{
    const QString source = QStringLiteral(TONELIFT_PHOTOS_DIR "/leuvenA.jpg");
    const Picture picture = loadPictureUpright(source);
    if (picture.isNull())
        return false;
    const Picture large(picture.image().scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    PhotoFile target = PhotoFile::read(source);
    target.setWidth(4000);
    target.setHeight(3000);
    return saveEnhancedImageInDirectoryPath(path, large, target, ImageMetadata::readFromFile(source),
                                            *saveFormatForType("jpeg"), 0.92f)
        .saved;
}
