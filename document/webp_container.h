#pragma once

#include "document/picture_writer.h"

#include <QByteArray>
#include <QSize>

// The metadata of a WebP file: the encoder writes the bare picture, and the
// colour profile, Exif and XMP go into the extended file's own chunks (ICCP,
// EXIF, XMP), as the WebP container describes them.

// The file `encoded` (a whole WebP file of a picture of pixelSize) with the
// blocks added: an extended header (VP8X) with the flags of what follows,
// the profile, the picture's own chunks unchanged, the Exif, the XMP. The
// file as it was when there is nothing to add; empty when `encoded` is not
// a WebP file.
QByteArray webpWithMetadata(const QByteArray& encoded, QSize pixelSize, const EmbeddedMetadata& metadata);
