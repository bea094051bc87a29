// GImageLoaderTGA: Targa files. An 18-byte little-endian header (ID length, colour-map type, image
// type, colour-map spec, origin, size, depth, descriptor), the ID field, the colour map, then the
// pixels raw or run-length encoded, rows bottom-up or top-down and either way along. Reads
// colour-mapped (24- and 32-bit entries), 16-, 24- and 32-bit true-colour and 8-bit grey files
// (16-bit grey with alpha gives its grey byte and its alpha); the alpha of 32-bit pixels and map
// entries is kept where the descriptor declares 8 alpha bits. Writes 24-bit files, or 32-bit ones
// with 8 alpha bits when any alpha byte is not 0, top-down, raw or (save setting "Compression" 1) run-length encoded.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderTGA final : public GStreamImageLoader {
public:
    static constexpr int HeaderSize = 18;

    // Sets the default save setting "Compression" 0.
    GImageLoaderTGA();

    GImageFormat GetFormat() const override { return ImageFormatTGA; }
    GString GetName() const override { return "Truevision (Targa)"; }
    GString GetExtensions() const override { return "tga"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }
    bool KeepsAlpha() const override { return true; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
