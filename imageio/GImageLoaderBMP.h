// GImageLoaderBMP: device-independent bitmaps ("BM" files). Reads the 12-byte OS/2 header, the
// OS/2 2.x header (16 to 64 bytes), the 40-byte header and the larger V4/V5 headers (through
// their first 40 bytes, colour masks kept),
// with 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed, bit-field or run-length encoded;
// writes uncompressed 24-bit files, or 32-bit ones with alpha when "EncodeAlpha" is set.
// All numbers of the format are little-endian.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderBMP final : public GStreamImageLoader {
public:
    // Sizes of the file header and of the info headers the reader knows.
    static constexpr int FileHeaderSize = 14;
    static constexpr int CoreHeaderSize = 12;  // OS/2
    static constexpr int Os2HeaderMinSize = 16; // OS/2 2.x, cut short
    static constexpr int InfoHeaderSize = 40;
    static constexpr int MaxInfoHeaderSize = 124; // V5

    // Sets the default settings: load "DecodeAlpha" false, save "EncodeAlpha" false.
    GImageLoaderBMP();

    GImageFormat GetFormat() const override { return ImageFormatBMP; }
    GString GetName() const override { return "Windows Bitmap"; }
    GString GetExtensions() const override { return "bmp;dib;rle"; }
    bool KeepsAlpha() const override { return true; }
    bool CapabilityQuery1() const override { return true; }
    bool CapabilityQuery2() const override { return true; }
    bool HasLoadParams() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
