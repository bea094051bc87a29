// JPEG codecs. JPGLoader is the stream-based base that reads and writes JPEG data through the
// JPEG library: a header read (with reduced copies made by DCT scaling, or from the embedded EXIF
// thumbnail), a pixel read and a write. GImageLoaderJPG is the codec of plain JPEG files, with
// EXIF support; the scrambled KVB format (GImageLoaderKVB.h) is a second codec on the same base.
#pragma once

#include "imageio/GImageLoader.h"

class JPGLoader : public GStreamImageLoader {
public:
    // Status of the embedded-thumbnail attempt when the thumbnail is too small for the box; it
    // never leaves the header read.
    static constexpr GImageStatus ThumbnailTooSmall = 21;
    // Progressive files with more scans than this are refused, so a hostile file cannot stall a
    // browser.
    static constexpr int MaxScans = 500;

    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }

    // What the last decode (reduced copy or pixel read) of a multi-scan file read of its scans:
    // the scans begun, the rows of blocks (iMCU rows) read across them, the rows of one scan over
    // the whole picture, and whether the data was cut for the work its scans cost (their blocks
    // may come to one pass over the picture and a few hundred a byte of scan data). All 0 for a
    // single-scan file.
    struct ScanReading {
        int scans = 0;
        std::uint64_t rows = 0;
        std::uint32_t rowsPerScan = 0;
        bool cut = false;
    };
    const ScanReading& GetScanReading() const { return m_scanReading; }

protected:
    JPGLoader();

    // The three routines of the JPEG data at the stream's position.
    GImageStatus ReadJpegHeader(GStream& stream, GImage& image, ThumbnailRequest* request, bool useEmbeddedThumbnail);
    GImageStatus ReadJpegPixels(GStream& stream, GImage& image);
    // ImgOk, or the status the pixel read of the data at the stream's position would give for its
    // working memory (a multi-scan file's coefficients), found without reading its scans.
    static GImageStatus CheckJpegPixelMemory(GStream& stream);
    // The pixels of the image the data at the stream's position fills at most (FilledPixels): what
    // the fill demand of its header gives its bytes, and for a large arithmetic-coded single-scan
    // picture the rows its data decodes before it ends, found by decoding it at an eighth of its
    // size. The stream is left where the data ends.
    static std::uint64_t FilledJpegPixels(GStream& stream, const GImage& image);
    GImageStatus WriteJpeg(GStream& stream, GImage& image);
    // With the image's EXIF data read: an orientation other than 1 is kept for the pixel read,
    // which then fills the layer upright (its sides exchanged for orientations 5 to 8), and the
    // EXIF data is set to orientation 1.
    void ApplyExifOrientation(GImage& image);
    // The header read with a reduced copy of a picture stored in an EXIF orientation other than 1:
    // the copy is made of the stored picture in the box turned with it (sides exchanged for
    // orientations 5 to 8), then turned upright into the request's box.
    GImageStatus ReadUprightCopy(GStream& stream, GImage& image, ThumbnailRequest& request, int orientation);

    // The EXIF orientation the pixel read applies (1: as stored).
    int m_orientation = 1;

    // Set by the decodes.
    ScanReading m_scanReading;
};

class GImageLoaderJPG final : public JPGLoader {
public:
    GImageLoaderJPG();

    GImageFormat GetFormat() const override { return ImageFormatJPEG; }
    // The format's name in the user's language (the string table).
    GString GetName() const override;
    GString GetExtensions() const override { return "jpg;jpe;jpeg;jfif"; }
    bool HasSaveParams() const override { return true; }
    // A multi-scan file whose coefficients the pixel read's working memory refuses.
    GImageStatus CheckPixelRead(const GImageSource& source, const GImage& image) override;
    std::uint64_t FilledPixels(const GImageSource& source, const GImage& image) override;

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    bool DefinesEveryPixel(const GImageSource& source, const GImage& image) const override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;
};
