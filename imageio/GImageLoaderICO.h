// GImageLoaderICO: Windows icons through the imaging kit. Reading takes the entry with the most
// pixels, then the most bits a pixel (bitmap and PNG entries), with its alpha (32-bit and PNG
// entries) or its AND mask as transparency; writing writes one 32-bit entry with alpha whose AND
// mask comes from alpha.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderICO final : public GCxImageLoader {
public:
    GImageFormat GetFormat() const override { return ImageFormatICO; }
    GString GetName() const override { return "Windows Icon"; }
    GString GetExtensions() const override { return "ico"; }
    bool HasSaveParams() const override { return false; }
    bool KeepsAlpha() const override { return true; }
    int GetKitType() const override { return 2; }
    // Sides above 256 pixels, which the caller scales down (the codec does not); a side of 256 is
    // stored as 0 in the directory.
    void AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
    // The pixel read gives every pixel its word: the entry's, or 0 when its entries failed.
    bool DefinesEveryPixel(const GImageSource& source, const GImage& image) const override;

protected:
    // The header read of an open reads the entry's size only (a PNG entry's header and framing),
    // and the pixel read decodes the entry once, straight into the layer, so that the picture is
    // never held twice; a PNG entry's reduced copy is the PNG reader's, any other is made from the
    // kit's decoded picture.
    GImageStatus ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image) override;
};
