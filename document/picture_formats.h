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

inline constexpr std::array<PictureFormat, 8> kOpenedPictureFormats = {{
    {"JPEG", "image/jpeg", "jpg jpeg"},
    {"PNG", "image/png", "png"},
    {"TIFF", "image/tiff", "tiff tif"},
    {"BMP", "image/bmp", "bmp"},
    {"GIF", "image/gif", "gif"},
    {"WebP", "image/webp", "webp"},
    {"HEIC", "image/heic", "heic"},
    {"HEIC", "image/heif", "heif"},
}};
