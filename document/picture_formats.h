#pragma once

#include <array>
#include <string_view>

// The picture formats Tonelift opens: the one table behind the open dialog's
// filter, the drop check, the drop hint and the desktop entry's MimeType list
// (a test keeps the desktop entry in step). A file opens when its extension
// is listed here and its content decodes.
struct PictureFormat {
    std::string_view label;      // as the drop hint names it; rows may share one
    std::string_view mimeType;   // as the desktop entry lists it
    std::string_view extensions; // lower case, space-separated, the usual one first
};

inline constexpr std::array<PictureFormat, 17> kOpenedPictureFormats = {{
    {"JPEG", "image/jpeg", "jpg jpeg"},
    {"PNG", "image/png", "png"},
    {"TIFF", "image/tiff", "tiff tif"},
    {"BMP", "image/bmp", "bmp"},
    {"GIF", "image/gif", "gif"},
    {"WebP", "image/webp", "webp"},
    {"HEIC", "image/heic", "heic"},
    {"HEIC", "image/heif", "heif"},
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
