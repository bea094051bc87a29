// Limits of the codecs: what a format cannot keep of a picture (encoding limits, reported before a
// save) and the size cap every reader applies before memory is allocated for a picture.
#pragma once

#include <cstdint>

#include "imageio/GImageStatus.h"
#include "libs/GCL/GVector.h"

class GStream;
class GLayerDescs;

// What a format loses of a picture, and whether its codec converts on its own.
struct GEncodingLimit {
    enum : std::uint8_t {
        LayersLost = 0,   // the format keeps one layer: the caller saves a flattened copy
        GreyOnly = 1,     // grey only
        Max256Colours = 2,
        Max255Side = 3,   // at most 256 pixels a side (icons): the caller saves a scaled copy
        ExifLost = 4,     // the format keeps none of the picture's EXIF data: the caller only warns
    };
    std::uint8_t kind = 0;
    std::uint8_t codecConverts = 0; // 1: the codec converts itself, the caller only warns
};

using GEncodingLimits = GVector<GEncodingLimit>;

// The largest picture any codec reads: pixels of one layer, and of all layers together.
constexpr std::uint64_t ImageMaxPixels = std::uint64_t{1} << 28;

// Working memory a codec's library may take for one picture beside the picture itself: eight
// bytes a pixel of the largest picture (a strip of 16-bit RGBA samples, the coefficients of a
// progressive JPEG).
constexpr std::uint64_t ImageMaxWorkBytes = ImageMaxPixels * 8;

// Working memory of a reduced copy (a preview): enough for the pictures of cameras and scanners,
// while a lying header cannot make a thumbnail take gigabytes.
constexpr std::uint64_t ImagePreviewMaxBytes = std::uint64_t{256} << 20;

// The largest picture a metafile is drawn at. A metafile's size is a number in its header that its
// bytes do not bound (a file of a hundred bytes may claim any size): its longest side is held to
// 8192 pixels, and a drawing still above this cap, 64 MB of 32-bit pixels, far beyond what drawings
// are made at (an A0 poster at 96 dpi is 14 million pixels), is refused as too large (ImgNoMemory),
// not drawn.
constexpr std::uint64_t MetafileMaxPixels = std::uint64_t{1} << 24;

// What the bytes of a file can fill of the layers its header read described, as the codec's header
// read states it (GImage::SetFillDemand): the least bytes of the file that its format and
// compression spend on filling every pixel of them (the densest coding there is: a run of the most
// pixels a run-length packet holds, deflate's longest match for two bits, a bit for each block of a
// JPEG picture), 0 when any bytes fill them (a drawing); and the pixels that no byte of the file
// fills (a GIF's screen beyond its image). A file of fewer bytes fills the share of the pixels its
// bytes pay for; the rest would be made only to hold black or a repeated row.
struct GFillDemand {
    std::uint64_t leastBytes = 0;
    std::uint64_t unfillablePixels = 0;
};

// The most bytes of data one byte of the densest codings can stand for: deflate's longest match
// (258 bytes) for two bits, and a 12-bit LZW code for the longest string of its table (4096).
constexpr std::uint64_t DeflateMostBytesPerByte = 1032;
constexpr std::uint64_t LzwMostBytesPerByte = 2731;

// What a read may spend: a picture (its layers, and the mask the editor gives it) is made only
// for what the file's bytes can fill, and at most this many pixels beyond (32 MB of layer and 8 MB
// of mask): a file cut short still opens with its missing rows black, a few bytes that declare a
// picture of a gigabyte are refused as damaged before its memory is taken. The work of a read
// stays with the pixels it may make and the bytes it reads.
constexpr std::uint64_t UnfilledMaxPixels = std::uint64_t{1} << 23;

// The working memory a read may hold beside the picture it makes (its layers and mask): a codec's
// buffers, a strip or tile that a coding decodes whole, a decoder's state for each pixel of a row.
// A file whose read would hold more is refused as too large (ImgNoMemory) before its picture is
// made.
constexpr std::uint64_t ReadMaxHeldBytes = std::uint64_t{64} << 20;

// The pixels of `pixels` that the bytesHeld bytes of a file (negative: not known, which fills
// them all) fill by the demand.
std::uint64_t FilledPixels(std::uint64_t pixels, const GFillDemand& demand, std::int64_t bytesHeld);

// The one check of a read's picture: ImgOk when at most UnfilledMaxPixels of the pixels are left
// unfilled, else ImgReadWriteError (the file holds less than it declares: damaged).
GImageStatus CheckPixelFill(std::uint64_t pixels, std::uint64_t filled);

// The pixel cap the size checks apply: ImageMaxPixels, unless a fuzzing harness lowered it.
std::uint64_t ImagePixelCap();

// For fuzzing harnesses only: lowers the pixel cap of the whole process to pixels (at most
// ImageMaxPixels), so that every picture a reader accepts can be decoded whole within the
// harness's time limit; 0 restores ImageMaxPixels.
void SetFuzzingPixelCap(std::uint64_t pixels);

// The one size check of the readers, in 64-bit arithmetic: a side of 0 or below gives
// ImgInvalidHeader (10), width x height over ImagePixelCap() gives ImgNoMemory (12), else ImgOk.
GImageStatus CheckImageSize(std::int64_t width, std::int64_t height);

// CheckImageSize of every description, then the sum of their pixels against the cap (12).
GImageStatus CheckLayerSizes(const GLayerDescs& layers);

// What a single-layer writer takes: exactly one layer (else ImgLayerCount) of 32 bits a pixel
// (ImgNot32Bit) with its pixels set (ImgNoPixelMemory) and a size CheckImageSize passes.
GImageStatus CheckSingleLayerToWrite(const GLayerDescs& layers);

// For raw formats: true when the stream can still deliver byteCount bytes from its position.
// A stream that cannot tell its remaining size passes (its reads still stop at the end).
bool StreamHolds(const GStream& stream, std::uint64_t byteCount);

// Moves the position byteCount bytes on, refusing (false, position unchanged) when the stream
// does not hold that many bytes or the position would leave the stream's 32-bit range.
bool SkipBytes(GStream& stream, std::uint64_t byteCount);
