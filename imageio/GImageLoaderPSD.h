// GImageLoaderPSD: layered documents in the "8BPS" format. A 26-byte big-endian header, the colour
// mode data (a 768-byte palette for indexed pictures), the image resources (resolution block
// 1005), the layer section (layer records with their rectangles, channels, blend keys, opacity,
// flags and names, then every record's channel data) and the merged image, each plane raw or
// PackBits-compressed. Reads bitmap, grey, indexed, duotone and 8-bit RGB files: every non-empty
// layer record becomes a layer description, and a file without layers gives its merged image.
// Writes 8-bit RGB files with one record a description (the first as the background) and a merged
// image composed of the visible layers; the save setting "Compression" 1 selects PackBits.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderPSD final : public GStreamImageLoader {
public:
    static constexpr int HeaderSize = 26;
    // Layer names are kept up to this many bytes on reading, and written up to the second.
    static constexpr int MaxReadName = 63;
    static constexpr int MaxWrittenName = 252;

    // Sets the default save setting "Compression" 0.
    GImageLoaderPSD();

    GImageFormat GetFormat() const override { return ImageFormatPSD; }
    GString GetName() const override { return "Adobe Photoshop"; }
    GString GetExtensions() const override { return "psd"; }
    bool KeepsAlpha() const override { return true; }
    bool KeepsLayers() const override { return true; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
