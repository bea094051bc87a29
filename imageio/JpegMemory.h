// JPEG functions beside the JPEG codec: an in-memory encoder and decoder and a round trip through
// both (to show how a picture will look at a quality and how large its file will be), the EXIF
// block update that keeps a block true to the picture it travels with (dimensions and embedded
// thumbnail), and the lossless rotation and flipping of JPEG data and of JPEG files in place.
//
// Buffers handed out are allocated with malloc; the caller frees them with free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/GCL/GString.h"

// Encoder settings.
struct JpegOptions {
    int quality = 75;        // 1..100
    bool progressive = false;
    bool keepExif = true;
};

// Lossless transforms; the numbers are those of the transform codes of the image browser.
enum JpegTransform : int {
    JpegTransformNone = 0,
    JpegTransformFlipH = 1,
    JpegTransformFlipV = 2,
    JpegTransformTranspose = 3,
    JpegTransformTransverse = 4,
    JpegTransformRotate90 = 5,
    JpegTransformRotate180 = 6,
    JpegTransformRotate270 = 7,
};

// Encodes width x height 32-bit pixels (bytes B, G, R, A) without chroma subsampling and without a
// JFIF header (density 72 dpi). With an EXIF block (exifBlock non-null and *exifBlock non-null)
// the block is first updated for the picture (dimensions and a new thumbnail; it may be replaced
// by a new block, handed back through the pointer) and written as an APP1 marker right after SOI.
// The JPEG data and its length, or null on failure.
std::uint8_t* EncodeJpegMemory(const std::uint8_t* pixels, int width, int height, const JpegOptions& options,
                               std::uint8_t** exifBlock, std::size_t& length);

// Decodes JPEG data into width x height 32-bit pixels of the JPEG's own size (bytes 0..2 B, G, R;
// the fourth byte is not written). False on any library error, or when the data's size is not
// width x height (pass the size the destination was made for).
bool DecodeJpegMemory(const std::uint8_t* data, std::size_t length, std::uint8_t* pixels, int width, int height);

// The size of JPEG data (header only); false when the header cannot be read.
bool ReadJpegSize(const std::uint8_t* data, std::size_t length, int& width, int& height);

// Encodes the source, decodes the result into the destination, copies the source's alpha bytes
// and gives the encoded length. The updated EXIF block replaces the caller's. False when the
// encoding fails.
bool JpegRoundTrip(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                   const JpegOptions& options, std::size_t& length, std::uint8_t** exifBlock);

// Keeps an EXIF block (length field first, then "Exif\0\0" and the TIFF data; malloc'd) true to
// its picture: sets PixelXDimension and PixelYDimension of the Exif directory to width and height
// (as LONG); with a transform code other than 0 turns the embedded thumbnail by that transform;
// with code 0 and makeThumbnail makes a new thumbnail from the pixels. The thumbnail is rewritten
// only when tags 513 and 514 locate it inside the block. A block that cannot be parsed, whose
// offsets leave the block, or whose new form would exceed 65535 bytes stays unchanged. When the
// block is replaced the old one is freed. Returns the new thumbnail's length, or 0.
std::uint32_t UpdateExifBlock(std::uint8_t*& block, const std::uint8_t* pixels, int width, int height,
                              int transform, bool makeThumbnail);

// The Orientation (1..8) of an EXIF block's first directory (length field first, as above); 1
// when the block has none or an invalid one.
int ExifBlockOrientation(const std::uint8_t* block);
// Rewrites that Orientation entry in place; false when the block has no such entry.
bool SetExifBlockOrientation(std::uint8_t* block, int orientation);

// The resolution of an EXIF block's first directory (length field first, as above) in dots per
// inch: XResolution and YResolution in inches or centimetres (ResolutionUnit 2 or 3; inches
// without the entry), each + 0.5 truncated; false when the block has none or an unusable one.
bool ExifBlockResolution(const std::uint8_t* block, std::uint32_t& xDpi, std::uint32_t& yDpi);
// Rewrites those entries in place as dpi / 1 in inches; false when the block has no such entries
// (they are not added) or a resolution is 0.
bool SetExifBlockResolution(std::uint8_t* block, std::uint32_t xDpi, std::uint32_t yDpi);

// The transformed JPEG (partial edge blocks trimmed, no markers copied) and its length in place of
// the input length; null on any library error or warning.
std::uint8_t* TransformJpegMemory(const std::uint8_t* data, std::size_t& length, int transform);

// Turns a JPEG file in place. The transformed copy is written to a new, uniquely named file in the
// same folder and replaces the original atomically, keeping its permissions; on any failure the
// original is untouched. EXIF blocks are updated (dimensions, thumbnail) and placed right after
// SOI; the file's other markers are kept. True when the file was replaced.
bool TransformJpegFile(const GString& fileName, int transform);
