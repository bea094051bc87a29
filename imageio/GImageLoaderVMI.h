// GImageLoaderVMI: the program's own layered picture format. A 13-byte big-endian header (magic
// "VMID", or "VMIF" on reading; background width and height; resolutions; one byte), the
// background's pixels, then layer blocks (marker 1, size, position, transparency, blend mode,
// hidden flag, a 64-byte name, the pixels) and an end byte 0. Pixels are stored as in memory:
// B, G, R, A, rows top-down.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderVMI final : public GStreamImageLoader {
public:
    // Sizes of the fixed parts of the file.
    static constexpr int HeaderSize = 13;
    static constexpr int BlockHeadSize = 12;   // marker, sizes, position, transparency, mode, hidden
    static constexpr int NameSize = 64;
    static constexpr int BlendModeMax = 18;

    GImageFormat GetFormat() const override { return ImageFormatVMI; }
    GString GetName() const override { return "Oskiv Lumidar Well Image"; }
    GString GetExtensions() const override { return "vmi"; }
    bool KeepsAlpha() const override { return true; }
    bool KeepsLayers() const override { return true; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return false; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
