#pragma once

#include <array>
#include <string_view>

// The picture formats Tonelift offers to open: the one table behind the drop
// hint and the desktop entry's MimeType list (a test keeps them in step).
struct PictureFormat {
    std::string_view label;     // as the drop hint names it
    std::string_view mimeType;  // as the desktop entry lists it
    std::string_view extension; // the usual file extension, which the picture reader reads
};

inline constexpr std::array<PictureFormat, 15> kOpenedPictureFormats = {{
    {"JPEG", "image/jpeg", "jpg"},
    {"PNG", "image/png", "png"},
    {"TIFF", "image/tiff", "tiff"},
    {"BMP", "image/bmp", "bmp"},
    {"GIF", "image/gif", "gif"},
    {"WebP", "image/webp", "webp"},
    // Camera RAW: one label for every maker's format keeps the drop hint short.
    {"RAW", "image/x-adobe-dng", "dng"},
    {"RAW", "image/x-canon-cr2", "cr2"},
    {"RAW", "image/x-canon-cr3", "cr3"},
    {"RAW", "image/x-nikon-nef", "nef"},
    {"RAW", "image/x-sony-arw", "arw"},
    {"RAW", "image/x-fuji-raf", "raf"},
    {"RAW", "image/x-olympus-orf", "orf"},
    {"RAW", "image/x-panasonic-rw2", "rw2"},
    {"RAW", "image/x-pentax-pef", "pef"},
}};
