#pragma once

#include <QImage>
#include <QString>

// Sixteen bits per channel out of a source that has more than eight (a
// camera RAW, a 16-bit TIFF or PNG).
//
// The engine and the adjustments run on the 8-bit working picture as always.
// The 16-bit result is the source's 16-bit pixels with the change those runs
// made applied to them smoothly: per channel, the 8-bit result is fitted as
// a local straight line of the 16-bit source (out = a * in + b over a window
// of 33 x 33 pixels, a guided filter with the source as its guide), and the
// smoothed line is applied to the 16-bit values; what the line misses by more
// than the 8-bit rounding (fine detail the adjustments added) is added back.
// A smooth sky keeps its 16-bit steps instead of the 8-bit result's bands.

// Whether the file at path holds more than 8 bits per channel: a camera RAW,
// or a TIFF or PNG of 16-bit samples.
bool hasDeepPixels(const QString& path);

// The file's picture at 16 bits per channel (QImage::Format_RGBX64), upright
// and in sRGB as the 8-bit working picture is; null, with the reason, when
// it cannot be read so.
QImage readDeepPicture(const QString& path, QString* reason = nullptr);

// The 16-bit result (Format_RGBX64) for the 16-bit source, given the 8-bit
// picture the runs started from and the 8-bit picture they made, all three
// of one size; null when the sizes differ. (The fit needs only the source and
// the result; the working picture checks they belong together.)
QImage deepResult(const QImage& deepSource, const QImage& working, const QImage& result);
