#pragma once

#include "platform/picture.h"

#include <QString>

// The picture of a file's first image, turned upright by its EXIF
// orientation, so everything after loading works on what a person sees.
// A null picture, and the reason in reason, when the file cannot be read.
Picture loadPictureUpright(const QString& path, QString* reason = nullptr);

// The same with the EXIF orientation already known (0: the file does not say).
Picture loadPictureUpright(const QString& path, int orientation, QString* reason);

// Whether the picture reader opens files of this extension (lower case compared).
bool isReadablePictureExtension(const QString& extension);
