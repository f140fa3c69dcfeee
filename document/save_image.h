#pragma once

#include "document/export_size.h"
#include "document/picture_writer.h"
#include "platform/picture.h"

#include <QString>

class ImageMetadata;
class OpenedPhoto;
class PhotoFile;

// What the person chose for the file beside its format.
struct SaveChoices {
    // 0..1 for formats that take a quality; below 0 the format's own.
    float quality = -1;
    // WebP without loss.
    bool lossless = false;
    // Smaller than the photo, or its full size.
    ExportSize size;
    // TIFF and PNG at 16 bits per channel: the photo's file, read again at
    // 16 bits (see deep_picture.h); empty, or a file of 8 bits, for 8 bits.
    QString deepSource;
};

// Writing an edited picture: brought to the opened photo's upright pixel size,
// with the metadata read when it was opened.
SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, float quality);
// The same, scaled down to the chosen size (area filter; the metadata says
// the written size) and written as chosen.
SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const OpenedPhoto& source,
                                            const ImageFormat& format, const SaveChoices& choices);

// The same for a file record and its metadata (a record without a picture
// keeps the edited picture's size).
SaveResult saveEnhancedImageInDirectoryPath(const QString& path, const Picture& picture, const PhotoFile& source,
                                            const ImageMetadata& metadata, const ImageFormat& format, float quality);
