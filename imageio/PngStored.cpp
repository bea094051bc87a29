#include "imageio/PngStored.h"

void ReadPngStoredPixels(png_structp png, png_infop info, PngStoredPixels& p)
{
    const int colorType = png_get_color_type(png, info);
    p.depth = png_get_bit_depth(png, info);
    p.palette = colorType == PNG_COLOR_TYPE_PALETTE;
    p.alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    p.channels = p.palette ? 1 : ((colorType & PNG_COLOR_MASK_COLOR) ? 3 : 1) + (p.alpha ? 1 : 0);
    if (p.palette && !png_get_PLTE(png, info, &p.colours, &p.colourCount))
        p.colourCount = 0;
    p.hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (p.hasTransparency) {
        png_color_16p key = nullptr;
        png_get_tRNS(png, info, &p.paletteAlpha, &p.paletteAlphaCount, &key);
        if (!p.palette && !p.alpha && key) {
            // Compared at the file's depth, as the library compares it.
            const unsigned mask = (1u << p.depth) - 1;
            p.keyed = true;
            p.key.gray = static_cast<png_uint_16>(key->gray & mask);
            p.key.red = static_cast<png_uint_16>(key->red & mask);
            p.key.green = static_cast<png_uint_16>(key->green & mask);
            p.key.blue = static_cast<png_uint_16>(key->blue & mask);
        }
    }
}

namespace {

// Sample s (of channels) of pixel x of a stored row, at the file's depth.
inline unsigned StoredSample(const PngStoredPixels& p, const png_byte* row, png_uint_32 x, int s)
{
    const std::uint64_t bit = (std::uint64_t{x} * static_cast<unsigned>(p.channels) + static_cast<unsigned>(s))
                              * static_cast<unsigned>(p.depth);
    if (p.depth == 16)
        return static_cast<unsigned>(row[bit / 8]) << 8 | row[bit / 8 + 1];
    if (p.depth == 8)
        return row[bit / 8];
    const unsigned shift = 8 - static_cast<unsigned>(p.depth) - static_cast<unsigned>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << p.depth) - 1);
}

// A sample of the file's depth at 8 bits: grey expanded (x 255, 85 or 17), 16 bits cut.
inline std::uint32_t To8(const PngStoredPixels& p, unsigned v)
{
    if (p.depth == 16)
        return v >> 8;
    if (p.depth == 8)
        return v;
    return v * (255u / ((1u << p.depth) - 1));
}

// The word of one grey or palette sample's value (no alpha sample).
std::uint32_t SingleSampleWord(const PngStoredPixels& p, unsigned value)
{
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
    if (p.palette) {
        if (static_cast<int>(value) < p.colourCount) {
            r = p.colours[value].red;
            g = p.colours[value].green;
            b = p.colours[value].blue;
        }
        if (p.hasTransparency && static_cast<int>(value) < p.paletteAlphaCount)
            a = p.paletteAlpha[value];
    } else {
        r = g = b = To8(p, value);
        if (p.keyed && value == p.key.gray)
            a = 0;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

} // namespace

std::uint32_t PngStoredPixel(const PngStoredPixels& p, const png_byte* row, png_uint_32 x)
{
    if (p.channels == 1)
        return SingleSampleWord(p, StoredSample(p, row, x, 0));
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
    if (p.channels == 2) {
        r = g = b = To8(p, StoredSample(p, row, x, 0));
        a = To8(p, StoredSample(p, row, x, 1));
    } else {
        const unsigned sr = StoredSample(p, row, x, 0), sg = StoredSample(p, row, x, 1), sb = StoredSample(p, row, x, 2);
        r = To8(p, sr);
        g = To8(p, sg);
        b = To8(p, sb);
        if (p.alpha)
            a = To8(p, StoredSample(p, row, x, 3));
        else if (p.keyed && sr == p.key.red && sg == p.key.green && sb == p.key.blue)
            a = 0;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

bool PngSampleTable::Set(const PngStoredPixels& p)
{
    if (p.channels != 1 || p.depth > 8)
        return false;
    m_depth = p.depth;
    for (unsigned v = 0; v < (1u << p.depth); ++v)
        m_words[v] = SingleSampleWord(p, v);
    return true;
}

void PngSampleTable::Convert(const png_byte* row, std::uint32_t* out, png_uint_32 width) const
{
    if (m_depth == 8) {
        for (png_uint_32 x = 0; x < width; ++x)
            out[x] = m_words[row[x]];
        return;
    }
    const unsigned perByte = 8u / static_cast<unsigned>(m_depth);
    const unsigned mask = (1u << m_depth) - 1;
    png_uint_32 x = 0;
    for (; x + perByte <= width; ++row) {
        const unsigned byte = *row;
        for (unsigned k = 0; k < perByte; ++k, ++x)
            out[x] = m_words[(byte >> (8 - static_cast<unsigned>(m_depth) * (k + 1))) & mask];
    }
    for (unsigned k = 0; x < width; ++k, ++x)
        out[x] = m_words[(*row >> (8 - static_cast<unsigned>(m_depth) * (k + 1))) & mask];
}
