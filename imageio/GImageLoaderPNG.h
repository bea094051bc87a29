// GImageLoaderPNG: Portable Network Graphics files through libpng. Reads every colour type and
// depth: the library unpacks, expands palettes and grey to RGB, orders the bytes B, G, R, adds a
// opaque filler where the file has no alpha and strips 16-bit samples to their high byte, so every
// row arrives as pixels of B, G, R, A (grey and palette samples of at most 8 bits are converted
// through a table of their values instead); an interlaced file's rows are read pass by pass and
// each pixel put in its place once. The file's alpha (an alpha channel or a tRNS chunk) is kept. Writes 8-bit files with a pHYs chunk: RGB when every pixel is
// opaque, RGB with alpha otherwise. File-based: the codec opens the file itself (binary, buffered) through the host
// path of the platform layer.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderPNG final : public GFileImageLoader {
public:
    GImageFormat GetFormat() const override { return ImageFormatPNG; }
    GString GetName() const override { return "Portable Network Graphics"; }
    GString GetExtensions() const override { return "png"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return false; }
    bool KeepsAlpha() const override { return true; }
    bool DefinesEveryPixel(const GImageSource& source, const GImage& image) const override;

    // The colour-mode code of a PNG colour type and bit depth (0 for a pair the format lacks).
    static std::uint16_t ColorModeOf(int colorType, int bitDepth);

protected:
    bool ReadsFileThroughStream() const override { return true; }
    GImageStatus ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadSourcePixels(const GImageSource& source, GImage& image) override;
    GImageStatus WriteFile(const GFileName& fileName, GImage& image) override;
};
