// GImageLoaderPCX: Paintbrush files. A 128-byte little-endian header (manufacturer 10, version,
// encoding, bits per plane, window, resolution, 16-colour palette, planes, bytes per plane row),
// then the plane rows of every picture row, raw or run-length encoded (runs may cross plane and
// row ends); 256-colour files keep their palette in the last 768 bytes. Reads 1-bit, 16-colour
// planar, 256-colour and 24-bit planar files; writes 24-bit run-length encoded files.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderPCX final : public GStreamImageLoader {
public:
    static constexpr int HeaderSize = 128;
    static constexpr std::uint8_t Manufacturer = 10;

    GImageFormat GetFormat() const override { return ImageFormatPCX; }
    GString GetName() const override { return "ZSoft Paintbrush"; }
    GString GetExtensions() const override { return "pcx"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return false; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
