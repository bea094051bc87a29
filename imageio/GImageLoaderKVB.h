// GImageLoaderKVB: KVB files, a JPEG stream whose every byte is scrambled by its position and a
// fixed key (GKVBStream). Decodes and encodes exactly as the JPEG codec does, through the
// scrambling stream; reads no EXIF record.
#pragma once

#include "imageio/GImageLoaderJPEG.h"

class GImageLoaderKVB final : public JPGLoader {
public:
    GImageLoaderKVB();

    GImageFormat GetFormat() const override { return ImageFormatKVB; }
    GString GetName() const override { return "Oskiv Bitmap"; }
    GString GetExtensions() const override { return "kvb"; }
    bool HasSaveParams() const override { return false; }
    // As the JPEG codec's, through the scrambling.
    GImageStatus CheckPixelRead(const GImageSource& source, const GImage& image) override;
    std::uint64_t FilledPixels(const GImageSource& source, const GImage& image) override;

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
