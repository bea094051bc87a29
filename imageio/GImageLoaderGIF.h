// GImageLoaderGIF: GIF pictures through the imaging kit. Reading takes the file's first image on
// its logical screen (clipped to it); its transparent index and what the image leaves of the
// screen uncovered open transparent (alpha 0). The header read of an open reads the picture's
// size only and the pixel read decodes the image straight into the layer, so the picture is never
// held twice; a reduced copy keeps the image as indices and resamples the picture's rows as they
// are made, as the kit resamples its pictures. A picture with pixels less than half opaque is
// written with 255 colours and index 255 as the transparent one. Writing reduces the picture
// to a 256-colour palette of the colour quantizer with error diffusion and codes it as the
// "Compression" setting says: 0 uncompressed, 1 LZW, 2 run-length (any other value LZW).
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderGIF final : public GCxImageLoader {
public:
    GImageLoaderGIF();

    GImageFormat GetFormat() const override { return ImageFormatGIF; }
    GString GetName() const override { return "CompuServe GIF"; }
    GString GetExtensions() const override { return "gif"; }
    bool HasSaveParams() const override { return true; }
    bool KeepsAlpha() const override { return true; }
    int GetKitType() const override { return 1; }
    // At most 256 colours, converted by the codec itself.
    void AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;

protected:
    GImageStatus ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image) override;
    GImageStatus WriteFile(const GFileName& fileName, GImage& image) override;

private:
    GImageStatus ReadReducedCopy(const GFileName& fileName, GImage& image, ThumbnailRequest& request);
};
