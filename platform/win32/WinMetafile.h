// Enhanced metafiles: a metafile made from its bytes, its header, playing it into a device
// context, and deleting it. The records are converted to a vector drawing and drawn through the
// DC's target (aliased, as GDI draws); the player knows the records the converter knows.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct HENHMETAFILE__ {
    int unused;
};
using HENHMETAFILE = HENHMETAFILE__*;

using RECTL = RECT;
using SIZEL = SIZE;

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520; // " EMF"

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds; // device units, inclusive
    RECTL rclFrame;  // hundredths of a millimetre, inclusive
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
};

// A metafile of the bytes (copied), or null when they are not one: the first record is a header
// with the signature, every record is at least 8 bytes, a multiple of 4 and inside the bytes, and
// an end-of-file record comes before the bytes end (what follows it is ignored).
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Copies the header record (at most size bytes of it) and returns the bytes copied; with a null
// header, the header record's size. 0 for a bad handle.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// Draws the metafile into the rectangle (logical coordinates), its bounds stretched to fill it.
// The drawing's work is bounded by the metafile's bytes (MetafileDrawingBudget over the
// rectangle's pixels, MetafileRasterStepBudget): records beyond that work are left out, and the
// strings of text records are cut to the characters their records hold, to what the rectangle
// can show and to the glyph pixels the drawing work pays for.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

namespace lwplatform {

// The drawing work a metafile's bytes buy: the pixels its shapes, text and bitmaps may cover in all
// when it is drawn into targetPixels pixels. That is kMetafileBasePictures times the picture, one
// picture more for every kMetafileBytesPerPicture bytes of the file, and never more than
// kMetafileMaxDrawnPixels. Real drawings cover their picture a few times over; a small file of
// full-picture shapes repeated thousands of times is drawn up to the bound and the rest left out.
// (A poster at the largest size drawn, 16,777,216 pixels, may be covered four times over.)
constexpr std::uint64_t kMetafileBasePictures = 64;
constexpr std::uint64_t kMetafileBytesPerPicture = 16384;
constexpr std::uint64_t kMetafileMaxDrawnPixels = std::uint64_t{1} << 26;
std::uint64_t MetafileDrawingBudget(std::uint64_t fileBytes, std::uint64_t targetPixels);

// The work of the rasterizer of the drawing's outlines that a metafile's bytes buy when it is
// drawn into targetPixels pixels, in steps (an edge's row or column walked, or two edges stepped
// over, in one of its passes; ten to twenty nanoseconds each): kMetafileRasterStepsPerPixel for
// each pixel of the picture (never fewer than kMetafileMinRasterSteps) and kMetafileRasterStepsPerByte
// more for each byte of the file, never more than kMetafileMaxRasterSteps. An outline costs its
// rasterizer about its edges' pixels times its passes, the passes growing with its edges' pixels:
// a shape over the whole picture some 2 steps a pixel of its side, squared; an outline whose edges
// cross the same rows again and again (a polygon zig-zagging from top to bottom, a line zig-zagging
// under a wide pen) the square of its edges and rows, and the drawing is left out from it on.
constexpr std::uint64_t kMetafileRasterStepsPerPixel = 1;
constexpr std::uint64_t kMetafileMinRasterSteps = std::uint64_t{1} << 20;
constexpr std::uint64_t kMetafileRasterStepsPerByte = 64;
constexpr std::uint64_t kMetafileMaxRasterSteps = std::uint64_t{1} << 25;
std::uint64_t MetafileRasterStepBudget(std::uint64_t fileBytes, std::uint64_t targetPixels);

// Draws the metafile as PlayEnhMetaFile does into a 32-bit section of width x height selected into
// a memory DC, straight into those pixels (0xAARRGGBB words, rows without gaps): a picture drawn
// once, where a section would hold it a second time. False when nothing can be drawn.
bool PlayEnhMetaFileIntoPixels(HENHMETAFILE metafile, std::uint32_t* pixels, int width, int height);

// What the last PlayEnhMetaFile (or PlayEnhMetaFileIntoPixels) on this thread drew: the records
// between the header and the end record (a record clipping to a rectangle that the next record
// replaces with its own aside: it clips nothing), how many of them from the start were drawn (the
// rest were left out), the pixels their drawing covers and the rasterizer's steps for it, as
// measured before it was drawn (text aside: it is bounded by its characters, not laid out to be
// measured); the characters of its text records handed on to be laid out and those cut from their
// strings as more than their records hold or the picture can show; and of those handed on, the
// characters then cut because their places on their lines lie beyond the picture (measured in
// their faces) or their glyphs' pixels pass the drawing work the bytes buy; and the outlines whose pixels were worked out in measuring (a run measured past
// the work the bytes buy stops there).
struct EnhMetaFilePlay {
    std::size_t records = 0;
    std::size_t recordsDrawn = 0;
    double pixels = 0;
    double rasterSteps = 0;
    std::uint64_t characters = 0;
    std::uint64_t charactersLeftOut = 0;
    std::uint64_t charactersOffPicture = 0;
    std::uint64_t outlinesMeasured = 0;
    std::uint64_t thinStrokes = 0; // strokes of a pen thinner than a pixel, drawn one pixel wide
    // The drawing work the glyphs of the characters drawn cost, in pixels (each glyph's size squared
    // in the picture several times over, more for each glyph of a line drawn as one outline),
    // bounded as the drawing's pixels are; and the pieces the strings were drawn in.
    double glyphPixels = 0;
    std::uint64_t textPieces = 0;
};
EnhMetaFilePlay LastEnhMetaFilePlay();

namespace test {
// With uncut true, PlayEnhMetaFile on this thread draws the strings of its text records without
// cutting the characters that lie beyond the picture (their drawing is compared with the cut one).
void DrawEnhMetaFileTextUncut(bool uncut);
// With whole true, PlayEnhMetaFile on this thread measures every run of records to its end, past
// the work the bytes buy (what it draws is compared with the drawing measured only to that bound).
void MeasureEnhMetaFileWhole(bool whole);
} // namespace test

} // namespace lwplatform
