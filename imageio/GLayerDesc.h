// GLayerDesc: one layer of a GImage as a codec describes it. A header read fills the size and,
// where the format has them, name, visibility, position, transparency and blend mode; the caller
// then points pixels at the layer's memory (width x height pixels, bytes B, G, R, A, rows
// top-down without gaps) and sets bitsPerPixel to 32 before the pixel read or a write.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"

struct GLayerDesc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GString name;               // empty for the background
    std::uint8_t visible = 1;   // 1 shown, 0 hidden
    std::int32_t x = 0;         // position of the top-left corner in the picture
    std::int32_t y = 0;
    std::int32_t transparency = 0;  // blend transparency in per cent
    std::uint32_t blendMode = 0;    // blend mode number 0..18 of the layer
    std::uint16_t bitsPerPixel = 0; // 32 once the caller has set pixels
    std::uint8_t* pixels = nullptr; // the layer's memory; not owned

    // width x height in 64-bit, and the bytes of 32-bit pixels.
    std::uint64_t PixelCount() const { return static_cast<std::uint64_t>(width) * height; }
    std::uint64_t ByteCount() const { return PixelCount() * 4u; }
};

class GLayerDescs : public GVector<GLayerDesc> {
public:
    using GVector<GLayerDesc>::GVector;
};
