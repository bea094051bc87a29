// GImage: the layered picture exchanged between the load/save service and a codec.
//
// Load: GImageLoaderPool::NewImage -> Load (or LoadStream) -> the caller allocates every layer,
// sets bitsPerPixel 32 and pixels of each description -> ReadPixels (or ReadPixelsStream, on the
// stream positioned where the header read began) -> read colour mode, resolutions, GetFormat.
// A file's load opens it once: the image keeps the file the header read opened (for a codec that
// reads an open file) and the pixel check and the pixel read of the same name read it again from
// its start; the pixel read closes it.
// Save: NewImage -> SetFormat -> resolutions and AddLayer -> GetEncodingLimits -> Save.
#pragma once

#include <cstdint>
#include <memory>

#include "document/GImageFormat.h"
#include "imageio/GImageLimits.h"
#include "imageio/GImageStatus.h"
#include "imageio/GLayerDesc.h"
#include "imageio/GThumbnail.h"
#include "libs/GCL/GFileName.h"

class ExifTags;
class GImageLoader;
class GImageLoaderPool;
struct GImageSource;
class GParamSet;
class GFileStream;
class GProgressListener;
class GStream;

// The imaging kit's decoded picture that a kit-based codec keeps from its header read to its
// pixel read; owned by the image.
class GKitPicture {
public:
    virtual ~GKitPicture() = default;
};

class GImage {
public:
    // Images are made by GImageLoaderPool::NewImage.
    explicit GImage(GImageLoaderPool* pool);
    GImage(const GImage&) = delete;
    GImage& operator=(const GImage&) = delete;
    virtual ~GImage();

    // The current codec's format, 0 without one.
    GImageFormat GetFormat() const;
    // Replaces the current codec by a fresh one of the format (0: none). Used before saving.
    void SetFormat(GImageFormat format);

    // Header read of a file: the codec listed for the file's extension decides alone; a file
    // whose extension no codec lists is probed by every codec but WMF in format order. A request
    // must have a positive box and a buffer (else 10). On success the layer sizes passed the
    // size check.
    GImageStatus Load(const GFileName& fileName, ThumbnailRequest* request = nullptr);
    // Header read from the stream's current position with the codec of the format.
    GImageStatus LoadStream(GStream& stream, GImageFormat format, ThumbnailRequest* request = nullptr);
    // Pixel read. The file the header read opened is read again (opened anew when it was another
    // name or none is open), then closed; every description must have pixels at 32 bits a
    // pixel (16, 7) and the file must still describe the same layers (10). Layer memory is
    // zeroed first, so rows a codec does not reach are defined. Then ForceOpaque, and the
    // listener's End.
    GImageStatus ReadPixels(const GFileName& fileName);
    GImageStatus ReadPixelsStream(GStream& stream);
    // Whether ReadPixels of the file should be refused before its first row, asked before the
    // descriptions' memory is taken: the codec's answer (the status the read would return), else
    // ImgReadWriteError when the file's bytes cannot fill the descriptions but for more than
    // UnfilledMaxPixels (the codec's FilledPixels), else ImgOk. Reads the same open file as
    // ReadPixels and leaves it open for it.
    GImageStatus CheckPixelRead(const GFileName& fileName);
    // The same before ReadPixelsStream, the stream at the position the header read began at (where
    // it is left).
    GImageStatus CheckPixelReadStream(GStream& stream);
    // Alpha 255 in every pixel of every description, unless the codec keeps alpha.
    void ForceOpaque();
    // The current codec's load (save) set when it has one, else null.
    GParamSet* GetDecoderParams();
    GParamSet* GetEncoderParams();
    // The codec's limits, and kind 0 when it keeps one layer but the image has several.
    void GetEncodingLimits(GEncodingLimits& limits) const;
    // Writes the file with the current codec. The codec writes a new file beside the target,
    // which replaces the target only when the codec succeeded: on failure the old file stays.
    GImageStatus Save(const GFileName& fileName);
    // Appends a copy of the description.
    void AddLayer(const GLayerDesc& desc);

    GLayerDescs& GetLayers() { return m_layers; }
    const GLayerDescs& GetLayers() const { return m_layers; }
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }

    // What the file's bytes can fill of the descriptions, as the header read stated it (nothing
    // asked of the bytes until it does). Every codec's header read states it.
    const GFillDemand& GetFillDemand() const { return m_fillDemand; }
    bool HasFillDemand() const { return m_fillStated; }
    void SetFillDemand(const GFillDemand& demand)
    {
        m_fillDemand = demand;
        m_fillStated = true;
    }

    std::uint16_t GetColorMode() const { return m_colorMode; }
    void SetColorMode(std::uint16_t mode) { m_colorMode = mode; }
    std::uint32_t GetXResolution() const { return m_xResolution; }
    std::uint32_t GetYResolution() const { return m_yResolution; }
    void SetResolution(std::uint32_t x, std::uint32_t y)
    {
        m_xResolution = x;
        m_yResolution = y;
    }

    bool GetReadExif() const { return m_readExif != 0; }
    void SetReadExif(bool read) { m_readExif = read ? 1 : 0; }
    // Not owned.
    ExifTags* GetExif() const { return m_exif; }
    void SetExif(ExifTags* exif) { m_exif = exif; }

    GImageLoaderPool* GetPool() const { return m_pool; }
    GImageLoader* GetLoader() const { return m_loader.get(); }

    GProgressListener* GetProgressListener() const { return m_progress; }
    void SetProgressListener(GProgressListener* listener) { m_progress = listener; }

    GKitPicture* GetKitPicture() const { return m_kitPicture.get(); }
    void SetKitPicture(std::unique_ptr<GKitPicture> picture) { m_kitPicture = std::move(picture); }

private:
    // Forgets what an earlier header read left: layers, resolutions, colour mode, fill demand.
    void ResetHeader();
    // The source of a read of the file by the current codec: the name, and for a codec that reads
    // an open file the kept file at its start (opened, and kept, when none of that name is open).
    // ImgOk or ImgReadWriteError.
    GImageStatus SourceOf(const GFileName& fileName, GImageSource& source);
    // The source of a read of the stream by the current codec, which must work on streams: ImgOk,
    // ImgNoCodec or ImgNotStreamBased.
    GImageStatus StreamSourceOf(GStream& stream, GImageSource& source) const;
    // Pixels set, 32 bits and the file's layer sizes as described; then zeroes the memory.
    GImageStatus PreparePixelRead(const GImageSource& source);
    GImageStatus ReadPixelsFrom(const GImageSource& source);
    GImageStatus CheckPixelReadOf(const GImageSource& source);
    void EndProgress();

    std::uint16_t m_colorMode = 0;
    GLayerDescs m_layers;
    GFillDemand m_fillDemand;
    bool m_fillStated = false;
    std::uint32_t m_xResolution = 0;
    std::uint32_t m_yResolution = 0;
    std::uint8_t m_readExif = 0;
    ExifTags* m_exif = nullptr;
    GImageLoaderPool* m_pool = nullptr;
    std::unique_ptr<GImageLoader> m_loader;
    GProgressListener* m_progress = nullptr;
    std::unique_ptr<GKitPicture> m_kitPicture;
    // The file of the last header read, open from the header read to the pixel read.
    std::unique_ptr<GFileStream> m_file;
};
