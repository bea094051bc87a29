// GImageLoaderWMF: Windows metafiles and enhanced metafiles, drawn by the imaging kit on white at
// 96 dpi. Read only; probing never reaches it, so only the extensions "wmf" and "emf" open one.
// The header read of an open takes the size only, and the pixel read draws the metafile straight
// into the layer; a reduced copy is drawn at its own size by the kit.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderWMF final : public GCxImageLoader {
public:
    GImageFormat GetFormat() const override { return ImageFormatWMF; }
    GString GetName() const override { return "Windows Metafile"; }
    GString GetExtensions() const override { return "wmf;emf"; }
    bool IsWritable() const override { return false; }
    bool HasSaveParams() const override { return false; }
    int GetKitType() const override { return 3; }

protected:
    GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image) override;
    GImageStatus WriteFile(const GFileName&, GImage&) override { return ImgCannotWrite; }
};
