// GImageLoaderTIF: Tagged Image File Format files through libtiff. Reading goes through the
// library's RGBA image interface, so every variant it can turn into RGBA pixels opens (strips and
// tiles; no compression, PackBits, LZW, Deflate, CCITT fax, JPEG, ...), a strip or a scanline at a
// time, turned upright as the file's orientation says (5 to 8 exchanging rows and columns); an
// alpha extra sample (associated or unassociated) is kept as straight alpha. Samples the
// interface cannot convert (12 or 32 bits, floating point) are refused as not supported. Writing
// makes a big-endian 8-bit RGB file in strips (RGB with an unassociated alpha sample when some pixel is not opaque), compressed as the save setting "Compression" asks: 0 none,
// 1 PackBits, 2 LZW, 3 Deflate (the last two with horizontal differencing). The library reaches
// the file only through a platform file handle, never through a host path.
#pragma once

#include "imageio/GImageLoader.h"

class GImageLoaderTIF final : public GFileImageLoader {
public:
    GImageLoaderTIF();

    GImageFormat GetFormat() const override { return ImageFormatTIFF; }
    GString GetName() const override { return "Tagged Image File Format"; }
    GString GetExtensions() const override { return "tif;tiff"; }
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }
    bool KeepsAlpha() const override { return true; }

    // JPEG strips or tiles whose scans or coefficients pass what their bytes allow (ImgReadWriteError,
    // ImgNoMemory), and a read that would hold more than ReadMaxHeldBytes beside a picture its bytes
    // fill: a strip decoded whole, a fax decoder's state for each pixel of a row, a Zstandard window
    // (ImgNoMemory).
    GImageStatus CheckPixelRead(const GImageSource& source, const GImage& image) override;
    // A picture in strips read row by row, which the pixel read writes whole.
    bool DefinesEveryPixel(const GImageSource& source, const GImage& image) const override;
    // Values of the "Compression" save setting.
    enum : int { CompressNone = 0, CompressPackBits = 1, CompressLZW = 2, CompressDeflate = 3 };

protected:
    bool ReadsFileThroughStream() const override { return true; }
    GImageStatus ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadSourcePixels(const GImageSource& source, GImage& image) override;
    GImageStatus WriteFile(const GFileName& fileName, GImage& image) override;

private:
    // The last header read found a picture read by rows (its pixel read defines every pixel).
    bool m_rowsRoad = false;
};
