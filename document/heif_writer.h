#pragma once

#include "document/picture_writer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// HEIC (HEVC) and AVIF (AV1) files made through libheif, in memory.

enum class HeifCodec { Hevc, Av1 };

// Whether libheif here has an encoder for the codec (Debian's builds x265's
// and aom's into it).
bool hasHeifEncoder(HeifCodec codec);

// The whole file for an opaque 8-bit RGB picture at a quality of 0..100, with
// the metadata blocks it is given; an empty array and the reason in error when
// libheif refuses. A block libheif does not take is left out and named in
// warnings.
QByteArray encodeHeif(const QImage& rgb888, HeifCodec codec, int quality, const EmbeddedMetadata& metadata,
                      QString* error, QStringList* warnings = nullptr);
