// GImageLoaderRAS: Sun raster files. A 32-byte big-endian header (magic 0x59A66A95, width, height,
// depth, data length, raster type, colour-map type, colour-map length), the colour map, then rows
// padded to an even number of bytes, raw or byte-run encoded. Reads 1, 8 and 24 bits a pixel and
// writes raw 24-bit files.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderRAS final : public GStreamImageLoader {
public:
    static constexpr std::uint32_t Magic = 0x59A66A95u;
    static constexpr int HeaderSize = 32;

    GImageFormat GetFormat() const override { return ImageFormatRAS; }
    GString GetName() const override { return "Sun Rasterfile"; }
    GString GetExtensions() const override { return "ras;rast;sun"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return false; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
