// PNG rows as stored (packed samples, no conversion) turned into the B, G, R, A words that the PNG
// readers' library transformations give (grey expanded to 8 bits and to colour, 16-bit samples cut
// to their high byte, the palette's colours, alpha from the alpha sample, the palette's
// transparency or the one transparent grey or colour, else 255). A reader converts only the pixels
// it takes (a reduced copy), or a picture of grey or palette samples of at most 8 bits through one
// table of the sample's values, whole bytes of packed samples at a time, instead of the library's
// passes over each row. The rows of an interlaced picture are read pass by pass as the file holds
// them and each pixel is put in its place once, instead of widening every pass's rows to the
// picture's width.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

class GProgressListener;

struct PngStoredPixels {
    int channels = 1;
    int depth = 8;
    bool palette = false;
    bool alpha = false; // an alpha sample
    png_colorp colours = nullptr;
    int colourCount = 0;
    png_bytep paletteAlpha = nullptr;
    int paletteAlphaCount = 0;
    bool keyed = false; // a transparent grey or colour (tRNS without a palette)
    png_color_16 key{};
    bool hasTransparency = false;
};

// Reads the file's layout, palette and transparency after png_read_info (the palette and
// transparency stay the library's).
void ReadPngStoredPixels(png_structp png, png_infop info, PngStoredPixels& p);

// Whether the file has one transparent grey or colour (a tRNS chunk without a palette, on samples
// without alpha) that a pixel can take: false when a sample of it lies beyond the samples' depth.
bool PngKeyMatchesPixels(png_structp png, png_infop info);

// Pixel x of a stored row as the transformations give it.
std::uint32_t PngStoredPixel(const PngStoredPixels& p, const png_byte* row, png_uint_32 x);

// The words of every value of one grey or palette sample of at most 8 bits, for whole rows.
class PngSampleTable {
public:
    // False when the samples are not so (colour, alpha samples, 16 bits): those rows go through
    // the library's transformations.
    bool Set(const PngStoredPixels& p);
    // A stored row of width pixels into width words.
    void Convert(const png_byte* row, std::uint32_t* out, png_uint_32 width) const;
    // A stored row of count pixels into the words out[0], out[step], out[2 x step] …
    void ConvertSpaced(const png_byte* row, std::uint32_t* out, png_uint_32 count, std::size_t step) const;
    int Depth() const { return m_depth; }

private:
    int m_depth = 8;
    std::uint32_t m_words[256] = {};
    // Samples narrower than a byte: the words of the 8 / depth pixels of each byte value.
    std::uint32_t m_byteWords[256 * 8] = {};
};

// The passes of a picture's stored rows: one for a picture that is not interlaced, else those of
// the seven interlace passes that hold pixels (the library leaves the others out). Pass row r holds
// columns pixels of picture row firstRow + r x rowStep, at columns firstColumn + k x columnStep.
struct PngPass {
    png_uint_32 columns = 0;
    png_uint_32 rows = 0;
    png_uint_32 firstRow = 0;
    png_uint_32 firstColumn = 0;
    png_uint_32 rowStep = 1;
    png_uint_32 columnStep = 1;
};

struct PngPasses {
    PngPass pass[7];
    int count = 0;
    // The rows of every pass together.
    std::uint64_t Rows() const;
};

PngPasses PngPassesOf(png_uint_32 width, png_uint_32 height, bool interlaced);

// How far a read of the passes' rows got: the pass and its row it was at (count and 0 once every
// row was read).
struct PngRowsReached {
    int pass = 0;
    png_uint_32 row = 0;
};

// The rows of the first five passes of an interlaced picture held as read, so that each even
// picture row is put together once, when the sixth pass's row for it arrives (the seventh pass
// holds the odd rows whole), instead of each pass writing over the picture's memory again.
struct PngHeldRows {
    png_bytep bytes = nullptr; // null: rows go to their places as they are read
    std::size_t offset[5] = {};
    std::size_t rowBytes[5] = {};
    // Of a picture of 1, 2 or 4 bits a pixel read through the table: where three packed rows of
    // the picture's width lie after the held rows, in which an even row is put together from its
    // passes' samples before it is converted whole (0: none).
    std::size_t assembled = 0;
    std::size_t assembledBytes = 0;
};

// A read of a picture's rows pass by pass, after png_read_update_info without interlace handling.
struct PngPassRead {
    PngPasses passes;
    // Stored rows converted through the table; without one, rows the library transformed into B,
    // G, R, A words.
    const PngSampleTable* table = nullptr;
    // The picture (width words a row); without it the rows are only read (inflated and unfiltered),
    // which tries the picture for the cost of its data.
    std::uint32_t* out = nullptr;
    png_uint_32 width = 0;
    // A row as png_get_rowbytes gives it.
    png_bytep scratch = nullptr;
    PngHeldRows held;
    // Where a library error stopped the read.
    PngRowsReached reached;
};

// The most memory the held rows may take; a picture whose first five passes take more has its
// rows put in place as they are read.
constexpr std::size_t PngHeldRowsMaxBytes = std::size_t{32} << 20;

// The bytes the first five passes' rows take at bitsPerPixel (the library's row after its
// transformations), and below 8 bits a pixel the rows an even row is put together in, laying them out
// in held; 0 when the read does not hold rows (a picture that is not interlaced or lacks a pass, no
// picture to fill, or more than PngHeldRowsMaxBytes).
std::size_t PngHeldBytes(PngPassRead& read, unsigned bitsPerPixel);

// Reads every row of every pass into the picture: a picture that is not interlaced and whose rows
// the library transforms straight into its rows, any other through the scratch row (and the held
// rows). False on a library error, read.reached telling where. Each row converted counts its
// pixels as PngPixelsConverted. Plain data only between the jump target this sets and the jump.
bool ReadPngPasses(png_structp png, PngPassRead& read, GProgressListener* progress);

// After a read that failed: puts the held rows it read in their places and gives every pixel it
// did not reach the word 0 (transparent black), as a picture's memory holds before a read.
void FinishFailedPngRead(const PngPassRead& read);

// The rows of the passes a read went through, the one it stopped at excluded.
std::uint64_t PngRowsRead(const PngPassRead& read);
