#pragma once

#include "document/picture_writer.h"
#include "platform/picture.h"

#include <QString>

class ImageMetadata;
class OpenedPhoto;
class PhotoFile;

// Writing an edited picture: brought to the opened photo's upright pixel size,
// with the metadata read when it was opened.
SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, float quality);

// The same for a file record and its metadata (a record without a picture
// keeps the edited picture's size).
SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const PhotoFile& source,
                                            const ImageMetadata& metadata, const ImageFormat& format, float quality);
