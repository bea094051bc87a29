// GImageLoaderLBM: IFF pictures, read only. A big-endian "FORM" of type "ILBM" (bit planes, one
// word-aligned row per plane, plane after plane) or "PBM " (one byte a pixel, three with 24
// planes) whose first chunk is the bitmap header "BMHD"; "CMAP" gives the colour map and "BODY"
// the rows, raw or ByteRun1-compressed. Reads 1 to 8 planes over the colour map and 24 planes of
// true colour; a mask plane (masking 1) is passed over; CAMG is not consulted.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderLBM final : public GStreamImageLoader {
public:
    GImageFormat GetFormat() const override { return ImageFormatLBM; }
    GString GetName() const override { return "Amiga Interchange Format"; }
    GString GetExtensions() const override { return "lbm;iff"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return false; }
    bool HasSaveParams() const override { return false; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
};
