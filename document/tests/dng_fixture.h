#pragma once

#include <QImage>
#include <QString>

#include <array>

// Writes small camera RAW files for tests and benchmarks: the picture is
// mosaicked through an RGGB Bayer filter into 16-bit samples and stored as an
// uncompressed DNG with the tags a RAW developer needs.
struct DngFixture {
    QImage scene;  // what the camera saw, in sRGB (alpha ignored)
    // How much the sensor's red, green and blue respond to a grey scene; the
    // file's AsShotNeutral says the same, so a developer that honours the
    // camera's white balance turns the grey back to grey.
    std::array<double, 3> cast{1.0, 1.0, 1.0};
    int orientation = 1;  // EXIF orientation of the stored mosaic
    QString make = QStringLiteral("Tonelift");
    QString model = QStringLiteral("Test Camera");
    QString dateTimeOriginal = QStringLiteral("2021:06:05 14:30:00");
};

// False when the file cannot be written.
bool writeDng(const QString& path, const DngFixture& fixture);
