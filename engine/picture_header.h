#pragma once

#include <cstdint>
#include <string>

// The pixel size a picture file says it has, read from its header without
// decoding it, so a file claiming a huge size can be refused before any
// allocation. Covers PNG, JPEG, JPEG 2000, TIFF, BMP, GIF, WebP, the PNM
// family, Sun raster, Radiance HDR and OpenEXR.
struct ClaimedSize {
    enum class Status {
        Known,    // width and height are what the header says
        Unknown,  // not one of the formats above, or the header is cut short
        Unreadable,  // the file cannot be opened
    };
    Status status = Status::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;

    // width x height is more than maxPixels.
    bool exceeds(int64_t maxPixels) const
    {
        return status == Status::Known && width != 0 && uint64_t(height) > uint64_t(maxPixels) / width;
    }
};

ClaimedSize readClaimedSize(const std::string& path);
ClaimedSize readClaimedSize(const unsigned char* data, size_t size);
