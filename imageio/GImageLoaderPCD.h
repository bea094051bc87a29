// GImageLoaderPCD: Photo CD image packs. A pack holds one photograph at five resolutions, of which
// the caller chooses one ("Resolution", 1 to 5) between the header read and the pixel read and
// sizes the first description for it. Resolutions 1 to 3 are stored as luma and chroma samples
// and converted here; 4 and 5 are built by PhotoCdDecoder. Every resolution is turned by the
// pack's rotation code. Read only; the codec opens the file itself.
#pragma once

#include "imageio/GImageLoader.h"

class GFileStream;

class GImageLoaderPCD final : public GFileImageLoader {
public:
    GImageLoaderPCD();

    GImageFormat GetFormat() const override { return ImageFormatPCD; }
    GString GetName() const override { return "Kodak Photo CD"; }
    GString GetExtensions() const override { return "pcd"; }
    bool CapabilityQuery2() const override { return true; }
    bool HasLoadParams() const override { return true; }
    bool IsWritable() const override { return false; }
    bool HasSaveParams() const override { return false; }
    // The caller picks the size between the two reads; the pixel read checks it.
    bool PixelSizesFollowHeader() const override { return false; }

    // The picture size of a resolution (1 to 5) turned by a rotation code: W x H for codes 0 and 2,
    // H x W for 1 and 3. False for another resolution.
    static bool ResolutionSize(int resolution, int rotation, std::uint32_t& width, std::uint32_t& height);

    // Colour of a base-image sample (the loader's floating-point conversion), bytes R, G, B.
    static void BaseToRgb(int luma, int chroma1, int chroma2, std::uint8_t* rgb);

protected:
    GImageStatus ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image) override;

private:
    // "PCD_IPI" at 2048, at least a base-only pack's length, no overview pack; sets
    // "LimitResolution".
    GImageStatus CheckSignature(GFileStream& stream);
    // The rotation code of the pack (PhotoCdDecoder::RotationOf), or -1 when its bytes cannot be
    // read.
    static int ReadRotation(GFileStream& stream);
    // Decodes base image 1 to 3 into the turned picture's 32-bit pixels (rows without gaps); the
    // fourth byte of each pixel is not written.
    static GImageStatus DecodeBase(GFileStream& stream, int resolution, int rotation, std::uint8_t* pixels);
    GImageStatus ReadThumbnail(GFileStream& stream, int rotation, ThumbnailRequest& request);
    GImageStatus ReadHighResolution(const GFileName& fileName, int resolution, GImage& image);
};
