#include "imageio/PngStored.h"

#include "document/GProgressListener.h"
#include "imageio/ReadWork.h"

#include <csetjmp>
#include <cstring>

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
        p.keyed = !p.palette && !p.alpha && PngKeyMatchesPixels(png, info);
        if (p.keyed)
            p.key = *key;
    }
}

bool PngKeyMatchesPixels(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    png_color_16p key = nullptr;
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType & PNG_COLOR_MASK_ALPHA) != 0
        || !png_get_valid(png, info, PNG_INFO_tRNS) || !png_get_tRNS(png, info, nullptr, nullptr, &key) || !key)
        return false;
    // The key's samples are 16-bit fields; a value the samples' depth cannot hold is no pixel's,
    // so it is not cut down to that depth (which would make another value transparent).
    const unsigned top = (1u << png_get_bit_depth(png, info)) - 1;
    if (colorType == PNG_COLOR_TYPE_GRAY)
        return key->gray <= top;
    return key->red <= top && key->green <= top && key->blue <= top;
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
    if (m_depth < 8) {
        const unsigned perByte = 8u / static_cast<unsigned>(m_depth);
        const unsigned mask = (1u << m_depth) - 1;
        for (unsigned byte = 0; byte < 256; ++byte)
            for (unsigned k = 0; k < perByte; ++k)
                m_byteWords[byte * perByte + k] = m_words[(byte >> (8 - static_cast<unsigned>(m_depth) * (k + 1))) & mask];
    }
    return true;
}

namespace {

// Whole bytes of PerByte packed samples, each byte's words copied at once (the compiler makes
// the copy of a known length a few vector moves), then the pixels of a last partial byte.
template <unsigned PerByte>
void ConvertPackedRow(const std::uint32_t* byteWords, const png_byte* row, std::uint32_t* out, png_uint_32 width)
{
    png_uint_32 x = 0;
    for (; width - x >= PerByte; x += PerByte, ++row)
        std::memcpy(out + x, byteWords + std::size_t{*row} * PerByte, PerByte * sizeof(std::uint32_t));
    if (x < width) {
        const std::uint32_t* words = byteWords + std::size_t{*row} * PerByte;
        for (unsigned k = 0; x < width; ++k, ++x)
            out[x] = words[k];
    }
}

template <unsigned PerByte>
void ConvertPackedSpaced(const std::uint32_t* byteWords, const png_byte* row, std::uint32_t* out, png_uint_32 count,
                         std::size_t step)
{
    for (png_uint_32 x = 0; x < count; ++row) {
        const std::uint32_t* words = byteWords + std::size_t{*row} * PerByte;
        for (unsigned k = 0; k < PerByte && x < count; ++k, ++x, out += step)
            *out = words[k];
    }
}

} // namespace

void PngSampleTable::Convert(const png_byte* row, std::uint32_t* out, png_uint_32 width) const
{
    switch (m_depth) {
    case 1: ConvertPackedRow<8>(m_byteWords, row, out, width); break;
    case 2: ConvertPackedRow<4>(m_byteWords, row, out, width); break;
    case 4: ConvertPackedRow<2>(m_byteWords, row, out, width); break;
    default:
        for (png_uint_32 x = 0; x < width; ++x)
            out[x] = m_words[row[x]];
        break;
    }
}

void PngSampleTable::ConvertSpaced(const png_byte* row, std::uint32_t* out, png_uint_32 count, std::size_t step) const
{
    if (step == 1) {
        Convert(row, out, count);
        return;
    }
    switch (m_depth) {
    case 1: ConvertPackedSpaced<8>(m_byteWords, row, out, count, step); break;
    case 2: ConvertPackedSpaced<4>(m_byteWords, row, out, count, step); break;
    case 4: ConvertPackedSpaced<2>(m_byteWords, row, out, count, step); break;
    default:
        for (png_uint_32 x = 0; x < count; ++x, out += step)
            *out = m_words[row[x]];
        break;
    }
}

std::uint64_t PngPasses::Rows() const
{
    std::uint64_t rows = 0;
    for (int i = 0; i < count; ++i)
        rows += pass[i].rows;
    return rows;
}

PngPasses PngPassesOf(png_uint_32 width, png_uint_32 height, bool interlaced)
{
    PngPasses passes;
    if (!interlaced) {
        passes.pass[0] = PngPass{width, height, 0, 0, 1, 1};
        passes.count = width > 0 && height > 0 ? 1 : 0;
        return passes;
    }
    for (int p = 0; p < 7; ++p) {
        PngPass pass;
        pass.columns = PNG_PASS_COLS(width, p);
        pass.rows = PNG_PASS_ROWS(height, p);
        pass.firstRow = PNG_PASS_START_ROW(p);
        pass.firstColumn = PNG_PASS_START_COL(p);
        pass.rowStep = 1u << PNG_PASS_ROW_SHIFT(p);
        pass.columnStep = 1u << PNG_PASS_COL_SHIFT(p);
        if (pass.columns > 0 && pass.rows > 0)
            passes.pass[passes.count++] = pass;
    }
    return passes;
}

namespace {

// The first word of pass row r's pixels in the picture (width words a row).
std::uint32_t* PassRowStart(std::uint32_t* out, png_uint_32 width, const PngPass& pass, png_uint_32 r)
{
    const std::size_t y = pass.firstRow + std::size_t{r} * pass.rowStep;
    return out + y * width + pass.firstColumn;
}

// Pass row r (as read) into its places in the picture.
void PlacePassRow(const PngPassRead& read, int p, png_uint_32 r, const png_byte* row)
{
    const PngPass& pass = read.passes.pass[p];
    std::uint32_t* target = PassRowStart(read.out, read.width, pass, r);
    if (read.table) {
        read.table->ConvertSpaced(row, target, pass.columns, pass.columnStep);
    } else {
        const std::size_t step = pass.columnStep;
        for (png_uint_32 k = 0; k < pass.columns; ++k, target += step)
            std::memcpy(target, row + std::size_t{k} * 4, 4);
    }
    readwork::Add(readwork::PngPixelsConverted, pass.columns);
}

// The held rows of the first five passes that belong to picture row y, put in place.
void PlaceHeldRows(const PngPassRead& read, png_uint_32 y, const png_uint_32 (&rowsRead)[5])
{
    for (int p = 0; p < 5; ++p) {
        const PngPass& pass = read.passes.pass[p];
        if (y < pass.firstRow || (y - pass.firstRow) % pass.rowStep != 0)
            continue;
        const png_uint_32 r = (y - pass.firstRow) / pass.rowStep;
        if (r < rowsRead[p])
            PlacePassRow(read, p, r, read.held.bytes + read.held.offset[p] + r * read.held.rowBytes[p]);
    }
}

// The samples of each byte (1, 2 or 4 bits each) spread over two bytes, sample j to slot 2j of the
// two bytes' samples (the first sample to the first slot), the odd slots left 0.
struct PngSpreadSamples {
    std::uint16_t word[3][256] = {}; // of 1, 2 and 4 bits a sample
    constexpr PngSpreadSamples()
    {
        for (unsigned d = 0; d < 3; ++d) {
            const unsigned depth = 1u << d;
            const unsigned mask = (1u << depth) - 1;
            for (unsigned v = 0; v < 256; ++v)
                for (unsigned j = 0; j < 8 / depth; ++j) {
                    const unsigned sample = (v >> (8 - depth * (j + 1))) & mask;
                    word[d][v] |= static_cast<std::uint16_t>(sample << (16 - depth * (2 * j + 1)));
                }
        }
    }
};
constexpr PngSpreadSamples kPngSpreadSamples;

// Packed samples of depth 1, 2 or 4 bits: out's sample 2i is a's sample i, 2i + 1 is b's sample i
// (a holds aCount samples, b aCount or one fewer). Whole bytes of out are written.
void InterleaveSamples(const png_byte* a, png_uint_32 aCount, const png_byte* b, png_uint_32 bCount, png_bytep out,
                       unsigned depth)
{
    const std::uint16_t* spread = kPngSpreadSamples.word[depth == 1 ? 0 : depth == 2 ? 1 : 2];
    const std::size_t aBytes = (std::size_t{aCount} * depth + 7) / 8;
    const std::size_t bBytes = (std::size_t{bCount} * depth + 7) / 8;
    for (std::size_t i = 0; i < aBytes; ++i) {
        const unsigned word = spread[a[i]] | (i < bBytes ? static_cast<unsigned>(spread[b[i]]) >> depth : 0u);
        out[2 * i] = static_cast<png_byte>(word >> 8);
        out[2 * i + 1] = static_cast<png_byte>(word);
    }
}

// Picture row y (even) of a picture of 1, 2 or 4 bits a pixel whole, packed: its even columns from
// the held rows of the first five passes, its odd ones from the sixth pass's row (sixth), put
// together in the held memory's assembled rows; then converted once through the table into the
// picture's row.
void PlaceAssembledRow(const PngPassRead& read, png_uint_32 y, const png_byte* sixth)
{
    const PngPasses& passes = read.passes;
    const PngHeldRows& held = read.held;
    const auto heldRow = [&](int p, png_uint_32 picRow) {
        const PngPass& pass = passes.pass[p];
        return held.bytes + held.offset[p] + std::size_t{(picRow - pass.firstRow) / pass.rowStep} * held.rowBytes[p];
    };
    png_bytep quarter = held.bytes + held.assembled; // columns 0 mod 4
    png_bytep even = quarter + held.assembledBytes;  // columns 0 mod 2
    png_bytep whole = even + held.assembledBytes;
    const auto depth = static_cast<unsigned>(read.table->Depth());
    const png_byte* evenColumns = nullptr;
    if (y % 4 == 2) {
        evenColumns = heldRow(4, y);
    } else {
        const png_byte* quarterColumns = nullptr;
        if (y % 8 == 4) {
            quarterColumns = heldRow(2, y);
        } else {
            InterleaveSamples(heldRow(0, y), passes.pass[0].columns, heldRow(1, y), passes.pass[1].columns, quarter,
                              depth);
            quarterColumns = quarter;
        }
        InterleaveSamples(quarterColumns, passes.pass[2].columns, heldRow(3, y), passes.pass[3].columns, even, depth);
        evenColumns = even;
    }
    InterleaveSamples(evenColumns, passes.pass[4].columns, sixth, passes.pass[5].columns, whole, depth);
    read.table->Convert(whole, read.out + std::size_t{y} * read.width, read.width);
    readwork::Add(readwork::PngPixelsConverted, read.width);
}

// Whether the read holds the first five passes' rows: an interlaced picture of all seven passes
// (the sixth then covers every even row, the seventh every odd one).
bool HoldsRows(const PngPassRead& read)
{
    return read.held.bytes && read.out && read.passes.count == 7;
}

} // namespace

std::size_t PngHeldBytes(PngPassRead& read, unsigned bitsPerPixel)
{
    read.held = PngHeldRows{};
    if (!read.out || read.passes.count != 7)
        return 0;
    std::size_t total = 0;
    for (int p = 0; p < 5; ++p) {
        const PngPass& pass = read.passes.pass[p];
        const std::size_t rowBytes = (std::size_t{pass.columns} * bitsPerPixel + 7) / 8;
        read.held.offset[p] = total;
        read.held.rowBytes[p] = rowBytes;
        total += rowBytes * pass.rows;
        if (total > PngHeldRowsMaxBytes)
            return 0;
    }
    if (bitsPerPixel < 8 && read.table && read.table->Depth() == static_cast<int>(bitsPerPixel)) {
        // A byte to spare at each row's end: a merge writes whole pairs of bytes.
        read.held.assembledBytes = (std::size_t{read.width} * bitsPerPixel + 7) / 8 + 1;
        read.held.assembled = total;
        total += 3 * read.held.assembledBytes;
    }
    return total;
}

bool ReadPngPasses(png_structp png, PngPassRead& read, GProgressListener* progress)
{
    read.reached = PngRowsReached{};
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (progress)
        progress->Begin(static_cast<unsigned>(read.passes.Rows()));
    const bool held = HoldsRows(read);
    // Rows the library transforms, of a picture not interlaced, go straight into place.
    const bool straight = read.out && !read.table && read.passes.count == 1;
    unsigned done = 0;
    for (int p = 0; p < read.passes.count; ++p) {
        const PngPass& pass = read.passes.pass[p];
        for (png_uint_32 r = 0; r < pass.rows; ++r) {
            read.reached.pass = p;
            read.reached.row = r;
            if (progress)
                progress->Step(done++);
            if (straight) {
                png_read_row(png, reinterpret_cast<png_bytep>(PassRowStart(read.out, read.width, pass, r)), nullptr);
                readwork::Add(readwork::PngPixelsConverted, pass.columns);
                continue;
            }
            png_read_row(png, read.scratch, nullptr);
            if (!read.out)
                continue;
            if (held && p < 5) {
                std::memcpy(read.held.bytes + read.held.offset[p] + r * read.held.rowBytes[p], read.scratch,
                            read.held.rowBytes[p]);
                continue;
            }
            if (held && p == 5 && read.held.assembled > 0) {
                PlaceAssembledRow(read, pass.firstRow + r * pass.rowStep, read.scratch);
                continue;
            }
            if (held && p == 5) {
                // The sixth pass's row r is picture row 2r: its pixels of the first passes first.
                const png_uint_32 all[5] = {read.passes.pass[0].rows, read.passes.pass[1].rows, read.passes.pass[2].rows,
                                            read.passes.pass[3].rows, read.passes.pass[4].rows};
                PlaceHeldRows(read, pass.firstRow + r * pass.rowStep, all);
            }
            PlacePassRow(read, p, r, read.scratch);
        }
    }
    read.reached.pass = read.passes.count;
    read.reached.row = 0;
    return true;
}

void FinishFailedPngRead(const PngPassRead& read)
{
    if (!read.out)
        return;
    const PngRowsReached& reached = read.reached;
    if (HoldsRows(read) && reached.pass < 6) {
        // Held rows read and not yet placed: those of the even rows the sixth pass did not reach.
        png_uint_32 rowsRead[5] = {};
        for (int p = 0; p < 5; ++p)
            rowsRead[p] = p < reached.pass ? read.passes.pass[p].rows : p == reached.pass ? reached.row : 0;
        const PngPass& sixth = read.passes.pass[5];
        const png_uint_32 from = reached.pass == 5 ? sixth.firstRow + reached.row * sixth.rowStep : 0;
        for (std::uint64_t y = from; y < std::uint64_t{sixth.firstRow} + std::uint64_t{sixth.rows} * sixth.rowStep;
             y += sixth.rowStep)
            PlaceHeldRows(read, static_cast<png_uint_32>(y), rowsRead);
    }
    for (int p = reached.pass; p < read.passes.count; ++p) {
        const PngPass& pass = read.passes.pass[p];
        for (png_uint_32 r = p == reached.pass ? reached.row : 0; r < pass.rows; ++r) {
            std::uint32_t* target = PassRowStart(read.out, read.width, pass, r);
            if (pass.columnStep == 1) {
                std::memset(target, 0, std::size_t{pass.columns} * 4);
                continue;
            }
            for (png_uint_32 k = 0; k < pass.columns; ++k, target += pass.columnStep)
                *target = 0;
        }
    }
}

std::uint64_t PngRowsRead(const PngPassRead& read)
{
    std::uint64_t rows = read.reached.row;
    for (int p = 0; p < read.reached.pass && p < read.passes.count; ++p)
        rows += read.passes.pass[p].rows;
    return rows;
}
