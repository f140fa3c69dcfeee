#pragma once

#include "platform/picture.h"

#include <QString>

// The picture of a file's first image, turned upright by its EXIF
// orientation, so everything after loading works on what a person sees.
// A null picture, and the reason in reason, when the file cannot be read.
Picture loadPictureUpright(const QString& path, QString* reason = nullptr);

// The same with the EXIF orientation already known (0: the file does not say).
Picture loadPictureUpright(const QString& path, int orientation, QString* reason);
// The same, and in warning why a picture that does open is not whole (see
// pictureDamageWarning); empty for a sound file or when nothing opened.
Picture loadPictureUpright(const QString& path, QString* reason, QString* warning);

// Lets the reader allocate pictures of up to 2 GB, so a 100-megapixel photo
// opens; every reader of photos calls it first.
void raisePictureAllocationLimit();

// Whether the picture reader opens files of this extension (lower case compared).
bool isReadablePictureExtension(const QString& extension);
