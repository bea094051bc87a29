// PNG rows as stored (packed samples, no conversion) turned into the B, G, R, A words that the PNG
// readers' library transformations give (grey expanded to 8 bits and to colour, 16-bit samples cut
// to their high byte, the palette's colours, alpha from the alpha sample, the palette's
// transparency or the one transparent grey or colour, else 255). A reader converts only the pixels
// it takes (a reduced copy), or a picture of grey or palette samples of at most 8 bits through one
// table of the sample's values, a word a pixel, instead of the library's passes over each row.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>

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

private:
    int m_depth = 8;
    std::uint32_t m_words[256] = {};
};
