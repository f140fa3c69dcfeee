#pragma once

#include <QByteArray>
#include <QImage>

// Everything after loading (the engine, the chain, the preview, the saved
// file) works in sRGB, so a picture tagged with another colour space is
// converted once, as it is loaded.

// The picture in sRGB. Its own colour space (the profile Qt read from the
// file) decides; when Qt could not read the profile, iccProfile (the file's
// raw profile, if known) is tried with Little CMS. A picture without a
// profile, tagged sRGB already, or whose profile neither can use is given
// back as it is, taken as sRGB.
QImage matchedToSrgb(const QImage& image, const QByteArray& iccProfile = QByteArray());
