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

inline constexpr std::array<PictureFormat, 6> kOpenedPictureFormats = {{
    {"JPEG", "image/jpeg", "jpg"},
    {"PNG", "image/png", "png"},
    {"TIFF", "image/tiff", "tiff"},
    {"BMP", "image/bmp", "bmp"},
    {"GIF", "image/gif", "gif"},
    {"WebP", "image/webp", "webp"},
}};
