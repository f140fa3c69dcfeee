#pragma once

// Reading back what a document test wrote, and setting what it reads, through exiv2.

#include <QFile>
#include <QString>
#include <exiv2/exiv2.hpp>

#include <memory>
#include <string>

namespace testfiles {

inline std::unique_ptr<Exiv2::Image> openImage(const QString& path)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    return std::unique_ptr<Exiv2::Image>(image.release());
}

// Sets the file's Exif orientation in place.
inline void setOrientation(const QString& path, uint16_t value)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Orientation"] = value;
    image->setExifData(exif);
    image->writeMetadata();
}

// The value of an Exif key as text, or "(absent)".
inline std::string exifText(Exiv2::Image& image, const char* key)
{
    auto found = image.exifData().findKey(Exiv2::ExifKey(key));
    return found == image.exifData().end() ? std::string("(absent)") : found->toString();
}

} // namespace testfiles
