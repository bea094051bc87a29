// GImageLoader: the codec of one picture format, and the three kinds of codec.
//
// A codec answers what its format can do (capability queries), and reads and writes files in two
// phases driven by GImage: a header read that appends the layer descriptions (and, on request,
// makes a reduced copy), and a pixel read into the memory the caller then points the descriptions
// at. Stream-based codecs work on an open GStream, file-based ones on the file name; kit-based
// codecs hand the file name to the imaging kit. Codecs report failures as status bytes
// (GImageStatus.h) and never throw to their callers.
#pragma once

#include <cstdint>

#include "document/GImageFormat.h"
#include "document/Resample.h"
#include "imageio/GImageLimits.h"
#include "imageio/GImageStatus.h"
#include "imageio/GThumbnail.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GString.h"

class GImage;
class GStream;

// What a codec reads from or writes to: the open stream for stream-based codecs and for the
// file-based codecs that read an open file (ReadsOpenFile; null for the others), and the file name
// where there is one (empty for a stream the caller opened).
struct GImageSource {
    GStream* stream = nullptr;
    GFileName fileName;
};

class GImageLoader {
public:
    GImageLoader() = default;
    GImageLoader(const GImageLoader&) = delete;
    GImageLoader& operator=(const GImageLoader&) = delete;
    virtual ~GImageLoader();

    virtual GImageFormat GetFormat() const = 0;
    // Display name of the format.
    virtual GString GetName() const = 0;
    // Lower-case extensions joined by ";", the first being the default one.
    virtual GString GetExtensions() const = 0;
    virtual bool KeepsAlpha() const { return false; }
    virtual bool KeepsLayers() const { return false; }
    // Two capability answers that no part of the program asks; kept so every codec states them
    // (BMP alone answers true to the first, every codec true to the second).
    virtual bool CapabilityQuery1() const { return false; }
    virtual bool IsStreamBased() const = 0;
    // Whether the header and pixel reads of a file take the file open on the source's stream
    // (every stream-based codec, and the file-based codecs that can), so that one open file
    // serves the whole load.
    bool ReadsOpenFile() const { return IsStreamBased() || ReadsFileThroughStream(); }
    virtual bool CapabilityQuery2() const = 0;
    virtual bool IsReadable() const { return true; }
    virtual bool HasLoadParams() const { return false; }
    virtual bool IsWritable() const = 0;
    virtual bool HasSaveParams() const = 0;
    // Appends what this format loses of the image (nothing by default).
    virtual void AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const;
    // Header read: appends the layer descriptions, sets resolutions and colour mode; with a
    // request (already checked to be valid) may fill the reduced copy.
    virtual GImageStatus ReadHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request) = 0;
    // Pixel read into the descriptions' memory (checked, sized and zeroed by GImage).
    virtual GImageStatus ReadPixels(const GImageSource& source, GImage& image) = 0;
    virtual GImageStatus Write(const GImageSource& target, GImage& image) = 0;
    // True when the pixel read fills exactly the sizes the header read reported, so GImage checks
    // the reopened file against the descriptions. A codec whose caller picks the size between the
    // two reads (a resolution choice) answers false and checks the sizes itself.
    virtual bool PixelSizesFollowHeader() const { return true; }
    // True when the pixel read of this source into the image's descriptions will itself define
    // every byte of every description, whatever it returns but ImgInvalidHeader (a file refused
    // before decoding, which leaves the memory as it was): pixels it does not decode are opaque
    // black and every alpha byte is 255. GImage then neither zeroes the memory first nor sets the
    // alpha after, which saves two passes over a large picture. A read that fails before its
    // first row for another reason (working memory beyond the limit) also leaves the memory as it
    // was: the picture of a failed read is given up, and filling it would cost the same passes.
    virtual bool DefinesEveryPixel(const GImageSource& source, const GImage& image) const
    {
        (void)source;
        (void)image;
        return false;
    }

    // Whether the pixel read of this source into the image the header read described would be
    // refused before its first row, told before the image's memory is taken (a picture of a
    // gigabyte costs its set-up): the status that read would return, or ImgOk when it may go
    // ahead (it may still fail). The image is not changed.
    virtual GImageStatus CheckPixelRead(const GImageSource& source, const GImage& image)
    {
        (void)source;
        (void)image;
        return ImgOk;
    }

    // How many pixels of the layers the header read described the pixel read of this source fills
    // from the file's bytes at most: by default what the fill demand the header read stated gives
    // the source's bytes (GImageLimits.h). A codec that can tell only from its data overrides it.
    // The source's stream is left where it was.
    virtual std::uint64_t FilledPixels(const GImageSource& source, const GImage& image);

    GParamSet& GetLoadParams() { return m_loadParams; }
    GParamSet& GetSaveParams() { return m_saveParams; }
    const GParamSet& GetLoadParams() const { return m_loadParams; }
    const GParamSet& GetSaveParams() const { return m_saveParams; }
    const GString& GetLastError() const { return m_lastError; }
    void SetLastError(const GString& text) { m_lastError = text; }

    // What the last pixel read met in the file's data. A codec that finds the data ended early or
    // damaged fills in the rest of the picture and still answers ImgOk; it says so here, with the
    // rows of the picture that came from the file before the fault (rows 0 when it cannot tell,
    // as with a progressive file, whose scans all come before the first row).
    struct ReadDefect {
        bool damaged = false;
        std::uint32_t rowsRead = 0;
        std::uint32_t rows = 0;
    };
    const ReadDefect& GetReadDefect() const { return m_readDefect; }

protected:
    void SetReadDefect(const ReadDefect& defect) { m_readDefect = defect; }
    // A file-based codec that reads the open file on the source's stream when there is one.
    virtual bool ReadsFileThroughStream() const { return false; }

    GString m_lastError;
    ReadDefect m_readDefect;
    GParamSet m_loadParams;
    GParamSet m_saveParams;
};

// The bytes a read of the source can take: its open stream's from its position, else the named
// file's; -1 when that is not known.
std::int64_t SourceBytes(const GImageSource& source);

// Codecs that read and write an open stream. Derived codecs override the stream operations; the
// defaults answer that the codec cannot do them (5, 3, 4).
class GStreamImageLoader : public GImageLoader {
public:
    bool IsStreamBased() const final { return true; }

    GImageStatus ReadHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request) final;
    GImageStatus ReadPixels(const GImageSource& source, GImage& image) final;
    GImageStatus Write(const GImageSource& target, GImage& image) final;

protected:
    virtual GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request);
    virtual GImageStatus ReadStreamPixels(GStream& stream, GImage& image);
    virtual GImageStatus WriteStream(GStream& stream, GImage& image);
};

// Codecs that open the file themselves.
class GFileImageLoader : public GImageLoader {
public:
    bool IsStreamBased() const final { return false; }

    GImageStatus ReadHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request) final;
    GImageStatus ReadPixels(const GImageSource& source, GImage& image) final;
    GImageStatus Write(const GImageSource& target, GImage& image) final;

protected:
    // The reads of the source: by default those of its file name. A codec that reads the open
    // file of the source's stream when there is one overrides these and ReadsFileThroughStream.
    virtual GImageStatus ReadSourceHeader(const GImageSource& source, GImage& image, ThumbnailRequest* request);
    virtual GImageStatus ReadSourcePixels(const GImageSource& source, GImage& image);
    virtual GImageStatus ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request);
    virtual GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image);
    virtual GImageStatus WriteFile(const GFileName& fileName, GImage& image);
};

// Codecs that hand the file to the imaging kit (GIF, ICO, WMF). The header read decodes the whole
// file into the kit's picture, which the image keeps until the pixel read draws it; the write
// fills a kit picture from the first layer and has the kit save it.
class GCxImageLoader : public GFileImageLoader {
public:
    bool CapabilityQuery2() const override { return true; }
    bool IsWritable() const override { return true; }
    // The kit's number of the format.
    virtual int GetKitType() const = 0;
    // The pixel read draws the picture decoded by the header read (it does not read the file
    // again) and checks the description's size against it.
    bool PixelSizesFollowHeader() const override { return false; }

protected:
    GImageStatus ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadFilePixels(const GFileName& fileName, GImage& image) override;
    GImageStatus WriteFile(const GFileName& fileName, GImage& image) override;
    // The colour mode of a picture of the kit's depth (current for a depth without one).
    static std::uint16_t ColorModeOfKitDepth(int depth, std::uint16_t current);
    // What a header read that reads the picture's size alone (no decode) gives: one layer of that
    // size at 96 dots per inch, the colour mode of the kit's depth and what the file's bytes fill.
    struct KitSize {
        int width = 0;
        int height = 0;
        int depth = 0;
        GFillDemand demand;
    };
    using ReadKitSize = bool (*)(GStream& stream, KitSize& size, GString& error);
    GImageStatus ReadSizeHeader(const GFileName& fileName, GImage& image, ReadKitSize read);
    // The reduced copy of a picture of width x height whose rows of 0xAARRGGBB words rows(first,
    // count) gives, fitted into the request's box and resampled as the kit's own pictures are
    // (the same result as drawing the whole picture first, in the memory of a few rows).
    static GImageStatus ReduceRows(int width, int height, const ResampleRowSource& rows, ThumbnailRequest& request);
    // A kit decoder that draws its file straight into pixels of width x height (0x00RRGGBB, rows
    // without gaps); otherSize set when the file's picture is of another size.
    using DecodeInto = bool (*)(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error,
                                bool& otherSize);
    // The pixel read of a format whose header read made no reduced copy: the file decoded straight
    // into the first layer; with a reduced copy held, the kit's own read.
    GImageStatus ReadPixelsInto(const GFileName& fileName, GImage& image, DecodeInto decode);
};
