// Thumbnail: what the load service learned about a file while reading only a preview of it: the
// picture's size and resolution, its depth, its file format and the size of the preview made.
#pragma once

#include <cstdint>

#include "document/GImageFormat.h"

class Thumbnail {
public:
    // Every field 0.
    Thumbnail() = default;
    ~Thumbnail() = default;

    // Every field 0 again; the load service clears the record before it fills it.
    void Clear() { *this = Thumbnail(); }

    std::int32_t width = 0;          // picture width
    std::int32_t height = 0;         // picture height
    double xResolution = 0.0;        // horizontal resolution
    double yResolution = 0.0;        // vertical resolution
    std::int32_t bitsPerPixel = 0;
    std::int32_t previewWidth = 0;   // 0 when no preview was asked for
    std::int32_t previewHeight = 0;
    GImageFormat format = ImageFormatNone;
};
