// The formats behind the imaging kit (CxKit.h): each decoder reads a whole file from a stream into
// 32-bit pixels, each encoder writes one to a stream. Decoders check every size with the
// framework's cap and against the bytes the file holds before they allocate.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GString.h"

class GStream;

namespace cxkit {

// A decoded picture: top-down 0xAARRGGBB pixels, or indices into a palette of 256 such pixels
// (pixels then stays empty); alpha 0 where the picture covers nothing.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette;
    // The picture's own size when it was drawn smaller or not at all (a metafile for a reduced
    // copy or a header read), else 0.
    int nominalWidth = 0;
    int nominalHeight = 0;
    // The decode failed because the picture is larger than the cap of its format.
    bool tooLarge = false;
};

// How a metafile is decoded: its size only (nothing drawn: width and height stay 0), drawn fitted
// into a box of boxWidth x boxHeight as a reduced copy is, or (both 0) drawn at its own size.
struct MetafileDraw {
    bool sizeOnly = false;
    int boxWidth = 0;
    int boxHeight = 0;
};

// The most pixels one byte of compressed data can stand for (LZW codes of 12 bits expand to at
// most 4095 pixels; deflate to 1032 bytes of eight 1-bit pixels each): a picture claiming more
// than this many pixels per byte of its file is refused before memory is allocated for it.
constexpr std::uint64_t kMaxPixelsPerByte = 8256;

// Each returns true, or false with the reason in error. A maxPixels above 0 bounds the picture
// besides the framework's size check (the working memory of a reduced copy): a GIF beyond it is
// refused, an icon takes its largest entry within it.
//
// A GIF's picture is its logical screen with the first image placed on it, clipped to it (a screen
// smaller than the image grows to the image's size, the image at its corner); it may have no more
// pixels than its file's bytes can code, and for a decode the part the image leaves uncovered no
// more than a read may make unfilled (UnfilledMaxPixels; its size alone still reads).
bool DecodeGif(GStream& stream, DecodedPicture& out, GString& error, std::uint64_t maxPixels);
// The size and depth of a GIF's picture, read up to its first image's descriptor.
struct GifSize {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::uint64_t covered = 0; // pixels of the picture the first image covers and its data can code
};
bool ReadGifSize(GStream& stream, GifSize& size, GString& error);
// The first image of a GIF kept as indices on its colours, for a reduced copy made row by row: the
// image's part on the picture (columns x rows from left, top) and which of its rows the data
// reached; every other pixel of the picture is uncovered (0). A byte a pixel of the image instead
// of four of the picture.
struct GifIndexedPicture {
    int width = 0;
    int height = 0;
    int depth = 0;
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> indices;
    std::vector<bool> reached;
    std::vector<std::uint32_t> colours; // 256 words, the transparent index 0

    // Picture row y (0 to height - 1) as width 0xAARRGGBB words, as DecodeGif gives it.
    void Row(int y, std::uint32_t* out) const;
};
bool DecodeGifIndexed(GStream& stream, GifIndexedPicture& out, GString& error, std::uint64_t maxPixels);
// Decodes the first image straight into width x height 0xAARRGGBB pixels (rows without gaps),
// which must be the picture's size (else false with otherSize set); pixels it does not cover or
// its data does not reach are left as they are.
bool DecodeGifInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& otherSize);
// indices: width x height palette indices, rows top-down; palette: 256 colours 0x00RRGGBB;
// transparent: the index a graphic control block names transparent (GIF89a), or -1 for none.
bool EncodeGif(GStream& stream, int width, int height, const std::uint8_t* indices, const std::uint32_t* palette,
               int coding, GString& error, int transparent = -1);

bool DecodeIco(GStream& stream, DecodedPicture& out, GString& error, std::uint64_t maxPixels);
// The size and depth of the entry an icon's read takes, from the entry's header (a PNG entry's
// framing checked, its data not inflated).
struct IcoSize {
    int width = 0;
    int height = 0;
    int depth = 0;
};
bool ReadIcoSize(GStream& stream, IcoSize& size, GString& error);
// The bytes of that entry when it is a PNG (false when it is a bitmap or there is none).
bool ReadIcoPngEntry(GStream& stream, std::vector<std::uint8_t>& png, GString& error);
// Decodes that entry straight into width x height 0xAARRGGBB pixels (rows without gaps), which
// must be its size (else false with otherSize set, the pixels untouched). Once the entry was
// decoded into them, every pixel is defined: the entry's, or 0 where a damaged entry gave none.
bool DecodeIcoInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& otherSize);
// One 32-bit entry with an AND mask taken from alpha (alpha 0: masked).
bool EncodeIco(GStream& stream, int width, int height, const std::uint32_t* pixels, GString& error);

// Windows metafiles (with or without the placeable header) and enhanced metafiles, drawn on white.
// A picture larger than MetafileMaxPixels is refused with tooLarge set, whatever the draw.
bool DecodeMetafile(GStream& stream, DecodedPicture& out, GString& error, const MetafileDraw& draw);

namespace test {
// Hands metafile strings whole to the drawing library's own layout (its work grows with the square
// of a string's length) instead of laying them out here, for tests comparing the two; off again
// with false.
void UseLibraryTextLayout(bool on);
// Has the drawing library measure every string itself, loading each character's glyph afresh,
// instead of through the advances kept for the drawing; off again with false.
void UseLibraryStringWidths(bool on);
} // namespace test

} // namespace cxkit
