#include "imageio/PhotoCdDecoder.h"

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// The loops over every sample of a plane or a line (enlarging, interpolating, converting) hold no
// branch the pack's bytes steer: a fuzzing build's coverage hooks in them would only be called once
// a sample, millions of times a picture, and tell the fuzzer nothing. They are built without them
// (the address checks stay).
// PCD_VECTORIZE asks for the loop that follows to be vectorized where the build's optimisation level
// would not do it by itself (the sanitizer builds run at -O1); a release build does it anyway.
#if defined(__clang__)
#define PCD_SAMPLE_LOOP __attribute__((no_sanitize("coverage", "undefined")))
#define PCD_VECTORIZE _Pragma("clang loop vectorize(enable)")
#elif defined(__GNUC__) && __GNUC__ >= 12
#define PCD_SAMPLE_LOOP __attribute__((no_sanitize_coverage))
#define PCD_VECTORIZE
#else
#define PCD_SAMPLE_LOOP
#define PCD_VECTORIZE
#endif

namespace {

constexpr int kBaseWidth = 768;
constexpr int kBaseHeight = 512;
constexpr std::uint64_t kBaseOffsetsPhotoCdDecoder[4] = {0, 8192, 47104, 196608};
constexpr std::uint64_t kFirstTableOffset = 794624;
constexpr std::size_t kTableEntries = 65536;
// How far one search for the 0xFF byte that starts a sync looks ahead.
constexpr std::uint64_t kSyncSearchBytes = 10240;

int SideOf(int resolution, bool height)
{
    static constexpr int kWidths[6] = {0, 192, 384, 768, 1536, 3072};
    return height ? kWidths[resolution] * 2 / 3 : kWidths[resolution];
}

// The colour conversion in integers, the same for every sample: luma scaled by 360/256, red from
// C2 and blue from C1 at twice their offset from 137 and 156, green from both; a right shift of a
// negative sum rounds toward minus infinity, as the conversion wants. Sums run from -312 to 595
// and are clamped to 0..255 without a branch (this runs for every pixel of a 3072 x 2048 picture).
[[gnu::always_inline]] inline int ClampByteArithmetic(int v)
{
    v &= ~(v >> 31);                  // below 0: 0
    return (v | ((255 - v) >> 31)) & 255; // above 255: 255
}

[[gnu::always_inline]] inline void SampleToRgb(int luma, int chroma1, int chroma2, int& red, int& green, int& blue)
{
    const int y = (360 * luma) >> 8;
    red = ClampByteArithmetic(y + 2 * chroma2 - 274);
    green = ClampByteArithmetic(y + 137 - chroma2 + ((13312 - 85 * chroma1) >> 8));
    blue = ClampByteArithmetic(y + 2 * chroma1 - 312);
}

inline std::uint8_t Clamp255(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// count samples (luma from y on, yStep apart; chroma from c1 and c2) as pixels of kBytes bytes from
// place on, placeStep apart, red at kRedAt, green at 1, blue at kBlueAt. A pixel is copied out,
// its colour bytes set and copied back whole (of a size known here, one load and one store), which
// keeps a fourth byte as it was.
template <int kBytes, int kRedAt, int kBlueAt>
PCD_SAMPLE_LOOP void ConvertSamples(const std::uint8_t* y, std::ptrdiff_t yStep, const std::uint8_t* c1, const std::uint8_t* c2,
                    int count, std::uint8_t* place, std::ptrdiff_t placeStep)
{
    std::uint8_t pixel[kBytes] = {};
    int red = 0, green = 0, blue = 0;
    for (int i = 0; i < count; ++i, y += yStep, place += placeStep) {
        SampleToRgb(*y, c1[i], c2[i], red, green, blue);
        std::memcpy(pixel, place, kBytes);
        pixel[kRedAt] = static_cast<std::uint8_t>(red);
        pixel[1] = static_cast<std::uint8_t>(green);
        pixel[kBlueAt] = static_cast<std::uint8_t>(blue);
        std::memcpy(place, pixel, kBytes);
    }
}

// From n samples, 2n: the samples at even places, the rounded mean of two neighbours between them,
// the last sample twice at the end. out and s do not overlap.
PCD_SAMPLE_LOOP void DoubleRow(const std::uint8_t* __restrict s, int n, std::uint8_t* __restrict out)
{
    const std::uint8_t last = s[n - 1];
    PCD_VECTORIZE
    for (int k = 0; k < n - 1; ++k) {
        const int a = s[k], b = s[k + 1];
        out[2 * k] = static_cast<std::uint8_t>(a);
        out[2 * k + 1] = static_cast<std::uint8_t>((a + b + 1) >> 1);
    }
    out[2 * n - 2] = last;
    out[2 * n - 1] = last;
}

// A row between rows u and d (both full at their even places): the mean of the two at even
// places, of four at odd places, and the last two from the last even place.
PCD_SAMPLE_LOOP void BetweenRows(const std::uint8_t* u, const std::uint8_t* d, int w, std::uint8_t* out)
{
    PCD_VECTORIZE
    for (int k = 0; 2 * k < w - 2; ++k) {
        out[2 * k] = static_cast<std::uint8_t>((u[2 * k] + d[2 * k] + 1) >> 1);
        out[2 * k + 1] = static_cast<std::uint8_t>((u[2 * k] + u[2 * k + 2] + d[2 * k] + d[2 * k + 2] + 2) >> 2);
    }
    const std::uint8_t edge = static_cast<std::uint8_t>((u[w - 2] + d[w - 2] + 1) >> 1);
    out[w - 2] = edge;
    out[w - 1] = edge;
}

// The odd rows of the top-left w x h of a plane whose even rows are full; the last row is the row
// above it doubled from its even samples.
PCD_SAMPLE_LOOP void FillOddRows(std::uint8_t* data, int stride, int w, int h)
{
    const auto row = [&](int r) { return data + static_cast<std::size_t>(r) * stride; };
    for (int r = 1; r < h - 1; r += 2)
        BetweenRows(row(r - 1), row(r + 1), w, row(r));
    const std::uint8_t* u = row(h - 2);
    std::uint8_t* out = row(h - 1);
    PCD_VECTORIZE
    for (int k = 0; 2 * k < w - 2; ++k) {
        out[2 * k] = u[2 * k];
        out[2 * k + 1] = static_cast<std::uint8_t>((u[2 * k] + u[2 * k + 2] + 1) >> 1);
    }
    out[w - 2] = u[w - 2];
    out[w - 1] = u[w - 2];
}

// Row r of the top-left w/2 x h/2 becomes row 2r of w x h, doubled; last row first, so the
// rows still to be read are never overwritten. Row 0, which becomes itself, is doubled from a
// copy: the doubling then never reads where it writes, and is vectorized.
constexpr int kMaxExpandedHalfRow = 1536;

PCD_SAMPLE_LOOP void ExpandPlane(std::uint8_t* data, int stride, int w, int h)
{
    for (int r = h / 2 - 1; r >= 1; --r)
        DoubleRow(data + static_cast<std::size_t>(r) * stride, w / 2, data + static_cast<std::size_t>(2 * r) * stride);
    std::uint8_t first[kMaxExpandedHalfRow];
    std::memcpy(first, data, static_cast<std::size_t>(std::min(w / 2, kMaxExpandedHalfRow)));
    DoubleRow(first, std::min(w / 2, kMaxExpandedHalfRow), data);
}

// Bits of the pack, most significant first; nothing is read past its end.
struct BitReader {
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t pos = 0; // in bits

    bool Bit(unsigned& bit)
    {
        if (pos >= size * 8)
            return false;
        bit = data[pos >> 3] >> (7 - (pos & 7)) & 1u;
        ++pos;
        return true;
    }
    // The next 16 bits; bits past the end read as 0 (a code using them fails in Skip).
    unsigned Peek16() const
    {
        const std::uint64_t byte = pos >> 3;
        std::uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
            v = v << 8 | (byte + i < size ? data[byte + i] : 0u);
        return (v >> (8 - (pos & 7))) & 0xFFFFu;
    }
    bool Skip(unsigned bits)
    {
        pos += bits;
        return pos <= size * 8;
    }
};

// The next row's sync: two consecutive 0xFF bytes from the current byte on (each search for a
// 0xFF byte looks at most kSyncSearchBytes ahead), then bits until the last 16 read are 0xFFFE.
bool FindSync(BitReader& r)
{
    std::uint64_t at = r.pos >> 3;
    for (;;) {
        if (at >= r.size)
            return false;
        const std::uint64_t limit = std::min(r.size, at + kSyncSearchBytes);
        const void* found = std::memchr(r.data + at, 0xFF, static_cast<std::size_t>(limit - at));
        if (!found)
            return false;
        at = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - r.data);
        if (at + 1 < r.size && r.data[at + 1] == 0xFF)
            break;
        ++at;
    }
    r.pos = at * 8;
    unsigned reg = 0;
    do {
        unsigned bit = 0;
        if (!r.Bit(bit))
            return false;
        reg = (reg << 1 | bit) & 0xFFFFu;
    } while (reg != 0xFFFEu);
    return true;
}

} // namespace

int PhotoCdDecoder::Open(const GFileName& fileName)
{
    Close();
    try {
        GFileStream stream(fileName, 0, 0);
        const std::int64_t size = stream.BytesLeft();
        if (size <= static_cast<std::int64_t>(kBaseOnlyBytes) - 1 || size > static_cast<std::int64_t>(kMaxPackBytes))
            return -1;
        m_file.resize(static_cast<std::size_t>(size));
        if (stream.Read(m_file.data(), static_cast<std::int32_t>(size)) != static_cast<std::int32_t>(size)) {
            Close();
            return -1;
        }
    } catch (const GExFileStreamError&) {
        Close();
        return -1;
    } catch (const std::bad_alloc&) {
        Close();
        return -1;
    }
    return 0;
}

int PhotoCdDecoder::GetRotation() const
{
    if (m_file.size() <= kAttributesOffset)
        return 0;
    return RotationOf(m_file[kAttributesOffset], m_file[kOldRotationOffset]);
}

int PhotoCdDecoder::Select(int resolution, int rotation)
{
    m_planes.reset();
    m_planeBytes = 0;
    m_y = m_c1 = m_c2 = nullptr;
    m_width = m_height = 0;
    for (HuffmanTable& t : m_tables) {
        t.value.clear();
        t.length.clear();
    }
    if (resolution < 1 || resolution > 5 || m_file.empty())
        return -1;
    if (resolution > 3 && m_file.size() == kBaseOnlyBytes)
        return -1;
    m_resolution = resolution;
    m_rotation = rotation & 3;
    m_width = SideOf(resolution, false);
    m_height = SideOf(resolution, true);
    // The enlarged resolutions are allocated by Decode once the pack is known to hold their levels.
    return resolution <= 3 ? AllocatePlanes() : 0;
}

int PhotoCdDecoder::AllocatePlanes()
{
    const std::size_t lumaSamples = static_cast<std::size_t>(m_width) * m_height;
    // Left unset: the base image or its enlargement writes every sample before one is read.
    m_planes.reset(new (std::nothrow) std::uint8_t[lumaSamples * 3 / 2]);
    if (!m_planes)
        return -1;
    try {
        m_lineC1.assign(static_cast<std::size_t>(std::max(m_width, m_height)), 0);
        m_lineC2.assign(static_cast<std::size_t>(std::max(m_width, m_height)), 0);
    } catch (const std::bad_alloc&) {
        m_planes.reset();
        return -1;
    }
    m_planeBytes = lumaSamples * 3 / 2;
    m_y = m_planes.get();
    m_c1 = m_y + lumaSamples;
    m_c2 = m_c1 + static_cast<std::size_t>(m_width / 2) * (m_height / 2);
    return 0;
}

int PhotoCdDecoder::Decode()
{
    if (m_resolution < 1 || m_resolution > 5 || m_width == 0)
        return -1;
    if (m_resolution <= 3)
        return m_y ? LoadBase(m_resolution) : -1;
    // The tables and levels are read through once without planes: a pack that does not hold them
    // whole (cut short, damaged) is refused by work bounded by its bytes, before the planes of the
    // full size are allocated, enlarged and corrected.
    if (DecodeLevels(false) != 0 || AllocatePlanes() != 0)
        return -1;
    return DecodeLevels(true);
}

int PhotoCdDecoder::LoadBase(int resolution)
{
    const int w = SideOf(resolution, false);
    const int h = SideOf(resolution, true);
    const std::uint64_t offset = kBaseOffsetsPhotoCdDecoder[resolution];
    if (offset + static_cast<std::uint64_t>(w) * h * 3 / 2 > m_file.size())
        return -1;
    const std::uint8_t* group = m_file.data() + offset;
    for (int k = 0; k < h / 2; ++k, group += 3 * w) {
        std::memcpy(m_y + static_cast<std::size_t>(2 * k) * m_width, group, static_cast<std::size_t>(w));
        std::memcpy(m_y + static_cast<std::size_t>(2 * k + 1) * m_width, group + w, static_cast<std::size_t>(w));
        std::memcpy(m_c1 + static_cast<std::size_t>(k) * (m_width / 2), group + 2 * w, static_cast<std::size_t>(w / 2));
        std::memcpy(m_c2 + static_cast<std::size_t>(k) * (m_width / 2), group + 2 * w + w / 2, static_cast<std::size_t>(w / 2));
    }
    return 0;
}

PCD_SAMPLE_LOOP void PhotoCdDecoder::UpsampleBase()
{
    // The base image lies inside every pack (it ends at the base-only size).
    const std::uint8_t* group = m_file.data() + kBaseOffsetsPhotoCdDecoder[3];
    const Plane y = LumaPlane(), c1 = Chroma1Plane(), c2 = Chroma2Plane();
    for (int k = 0; k < kBaseHeight / 2; ++k, group += 3 * kBaseWidth) {
        DoubleRow(group, kBaseWidth, y.Row(4 * k));
        DoubleRow(group + kBaseWidth, kBaseWidth, y.Row(4 * k + 2));
        DoubleRow(group + 2 * kBaseWidth, kBaseWidth / 2, c1.Row(2 * k));
        DoubleRow(group + 2 * kBaseWidth + kBaseWidth / 2, kBaseWidth / 2, c2.Row(2 * k));
    }
}

std::int64_t PhotoCdDecoder::ReadTable(std::uint64_t offset, HuffmanTable& table) const
{
    if (offset >= m_file.size())
        return -1;
    const std::uint64_t length = 1 + 4 * (std::uint64_t{m_file[offset]} + 1);
    if (offset + length > m_file.size())
        return -1;
    table.value.assign(kTableEntries, 0);
    table.length.assign(kTableEntries, 0);
    for (const std::uint8_t* e = m_file.data() + offset + 1; e < m_file.data() + offset + length; e += 4) {
        // A length comes from a byte (up to 256) but codes are looked up in 16 bits; and only the
        // code's top bits may be set, or its range would run past the table.
        const unsigned bits = e[0] + 1u;
        const unsigned code = unsigned(e[1]) << 8 | e[2];
        if (bits > 16 || (code & (0xFFFFu >> bits)) != 0)
            return -1;
        const unsigned end = code + (65536u >> bits);
        for (unsigned i = code; i < end; ++i) {
            if (table.length[i] != 0)
                return -1; // codes overlap
            table.value[i] = static_cast<std::int8_t>(e[3]);
            table.length[i] = static_cast<std::uint8_t>(bits);
        }
    }
    return static_cast<std::int64_t>(length);
}

std::int64_t PhotoCdDecoder::DecodeLevel(std::uint64_t offset, const Level& level, bool apply)
{
    BitReader r{m_file.data(), m_file.size(), offset * 8};
    for (;;) {
        if (!FindSync(r))
            return -1;
        const unsigned header = r.Peek16();
        if (!r.Skip(16))
            return -1;
        const unsigned plane = header >> 14;
        const int row = static_cast<int>(header >> 1 & 0x1FFF);
        if (plane == 1 || row > level.height)
            return -1;
        if (row == level.height) {
            const std::uint64_t consumed = (r.pos + 7) / 8 - offset;
            return static_cast<std::int64_t>((consumed + 2047) / 2048 * 2048 + 24576);
        }
        const HuffmanTable& table = m_tables[plane == 0 ? 0 : plane - 1];
        if (table.length.empty())
            return -1;
        const int count = plane == 0 ? level.lumaWidth : level.lumaWidth / 2;
        std::uint8_t* samples = nullptr;
        if (apply)
            samples = plane == 0 ? LumaPlane().Row(row) : (plane == 2 ? Chroma1Plane() : Chroma2Plane()).Row(row / 2);
        for (int i = 0; i < count; ++i) {
            const unsigned index = r.Peek16();
            const unsigned bits = table.length[index];
            // A code the table does not hold: the stream is damaged.
            if (bits == 0 || !r.Skip(bits))
                return -1;
            if (samples)
                samples[i] = Clamp255(samples[i] + table.value[index]);
        }
    }
}

int PhotoCdDecoder::DecodeLevels(bool apply)
{
    // Each pass reads the tables afresh: the level of 1536 x 1024 has a luma table only.
    for (HuffmanTable& t : m_tables) {
        t.value.clear();
        t.length.clear();
    }
    if (apply) {
        UpsampleBase();
        FillOddRows(m_c1, m_width / 2, 768, 512);
        FillOddRows(m_c2, m_width / 2, 768, 512);
        if (m_resolution == 5) {
            for (std::uint8_t* chroma : {m_c1, m_c2}) {
                ExpandPlane(chroma, m_width / 2, 1536, 1024);
                FillOddRows(chroma, m_width / 2, 1536, 1024);
            }
        }
        FillOddRows(m_y, m_width, 1536, 1024);
    }
    std::int64_t length = ReadTable(kFirstTableOffset, m_tables[0]);
    if (length < 0)
        return -1;
    const std::uint64_t base4 = (kFirstTableOffset + static_cast<std::uint64_t>(length) + 2047) / 1024 * 1024;
    const std::int64_t consumed = DecodeLevel(base4, {1024, 1536}, apply);
    if (consumed < 0)
        return -1;
    if (m_resolution == 4)
        return 0;
    if (apply) {
        ExpandPlane(m_y, m_width, 3072, 2048);
        FillOddRows(m_y, m_width, 3072, 2048);
    }
    std::uint64_t offset = base4 + static_cast<std::uint64_t>(consumed);
    for (HuffmanTable& table : m_tables) {
        length = ReadTable(offset, table);
        if (length < 0)
            return -1;
        offset += static_cast<std::uint64_t>(length);
    }
    const std::uint64_t base16 = (offset + 2047) / 1024 * 1024;
    return DecodeLevel(base16, {2048, 3072}, apply) < 0 ? -1 : 0;
}

void PhotoCdDecoder::ToRgb(int luma, int chroma1, int chroma2, std::uint8_t* rgb)
{
    int red = 0, green = 0, blue = 0;
    SampleToRgb(luma, chroma1, chroma2, red, green, blue);
    rgb[0] = static_cast<std::uint8_t>(red);
    rgb[1] = static_cast<std::uint8_t>(green);
    rgb[2] = static_cast<std::uint8_t>(blue);
}

PCD_SAMPLE_LOOP void PhotoCdDecoder::ChromaForRow(int row, std::uint8_t* c1, std::uint8_t* c2) const
{
    const int cw = m_width / 2;
    const int ch = m_height / 2;
    const int r0 = row / 2;
    const int r1 = r0 + 1 < ch ? r0 + 1 : r0;
    const Plane planes[2] = {Chroma1Plane(), Chroma2Plane()};
    std::uint8_t* outs[2] = {c1, c2};
    for (int p = 0; p < 2; ++p) {
        if (row % 2 == 0) {
            DoubleRow(planes[p].Row(r0), cw, outs[p]);
            continue;
        }
        const std::uint8_t* a = planes[p].Row(r0);
        const std::uint8_t* b = planes[p].Row(r1);
        std::uint8_t* out = outs[p];
        PCD_VECTORIZE
        for (int k = 0; k < cw - 1; ++k) {
            out[2 * k] = static_cast<std::uint8_t>((a[k] + b[k] + 1) >> 1);
            out[2 * k + 1] = static_cast<std::uint8_t>((a[k] + a[k + 1] + b[k] + b[k + 1] + 2) >> 2);
        }
        const std::uint8_t edge = static_cast<std::uint8_t>((a[cw - 1] + b[cw - 1] + 1) >> 1);
        out[2 * cw - 2] = edge;
        out[2 * cw - 1] = edge;
    }
}

PCD_SAMPLE_LOOP void PhotoCdDecoder::ChromaForColumn(int column, std::uint8_t* c1, std::uint8_t* c2) const
{
    const int cw = m_width / 2;
    const int ch = m_height / 2;
    const int x0 = column / 2;
    const int x1 = column % 2 == 0 ? x0 : x0 + 1 < cw ? x0 + 1 : x0;
    const Plane planes[2] = {Chroma1Plane(), Chroma2Plane()};
    std::uint8_t* outs[2] = {c1, c2};
    for (int p = 0; p < 2; ++p) {
        const Plane& c = planes[p];
        std::uint8_t* out = outs[p];
        // On an even column x1 is x0, and the four-sample rule falls back to the two-sample one.
        // The lower row's samples of one step are the upper row's of the next.
        const std::uint8_t* below = c.Row(1);
        int a0 = c.Row(0)[x0], a1 = c.Row(0)[x1];
        if (x0 == x1) {
            for (int k = 0; k < ch - 1; ++k, below += c.stride) {
                const int b0 = below[x0];
                out[2 * k] = static_cast<std::uint8_t>(a0);
                out[2 * k + 1] = static_cast<std::uint8_t>((a0 + b0 + 1) >> 1);
                a0 = b0;
            }
        } else {
            for (int k = 0; k < ch - 1; ++k, below += c.stride) {
                const int b0 = below[x0], b1 = below[x1];
                out[2 * k] = static_cast<std::uint8_t>((a0 + a1 + 1) >> 1);
                out[2 * k + 1] = static_cast<std::uint8_t>((a0 + b0 + a1 + b1 + 2) >> 2);
                a0 = b0;
                a1 = b1;
            }
        }
        const int e0 = c.Row(ch - 1)[x0], e1 = c.Row(ch - 1)[x1];
        const std::uint8_t edge = static_cast<std::uint8_t>(x0 == x1 ? e0 : (e0 + e1 + 1) >> 1);
        out[2 * ch - 2] = edge;
        out[2 * ch - 1] = edge;
    }
}

void PhotoCdDecoder::GetLine(int line, std::uint8_t* out)
{
    WriteLine(line, out, false);
}

void PhotoCdDecoder::GetLineBgrx(int line, std::uint8_t* out)
{
    WriteLine(line, out, true);
}

PCD_SAMPLE_LOOP void PhotoCdDecoder::WriteLine(int line, std::uint8_t* out, bool bgrx)
{
    // The line's samples are a row of the planes (rotations 0 and 2) or a column (1 and 3): the
    // luma from y on, yStep apart, and the chroma line made for that row or column.
    std::uint8_t* c1 = m_lineC1.data();
    std::uint8_t* c2 = m_lineC2.data();
    const std::uint8_t* y = nullptr;
    std::ptrdiff_t yStep = 0;
    int count = 0;
    if (m_rotation % 2 == 0) {
        const int row = m_rotation == 0 ? line : m_height - 1 - line;
        ChromaForRow(row, c1, c2);
        y = m_y + static_cast<std::size_t>(row) * m_width;
        yStep = 1;
        count = m_width;
    } else {
        const int column = m_rotation == 1 ? m_width - 1 - line : line;
        ChromaForColumn(column, c1, c2);
        y = m_y + column;
        yStep = m_width;
        count = m_height;
    }
    // Rotations 0 and 1 keep the order of the samples in the line, 2 and 3 reverse it.
    const bool reversed = m_rotation == 2 || m_rotation == 3;
    const int pixelBytes = bgrx ? 4 : 3;
    std::uint8_t* place = reversed ? out + static_cast<std::ptrdiff_t>(count - 1) * pixelBytes : out;
    const std::ptrdiff_t placeStep = reversed ? -pixelBytes : pixelBytes;
    if (bgrx)
        ConvertSamples<4, 2, 0>(y, yStep, c1, c2, count, place, placeStep);
    else
        ConvertSamples<3, 0, 2>(y, yStep, c1, c2, count, place, placeStep);
}

void PhotoCdDecoder::Close()
{
    m_file.clear();
    m_file.shrink_to_fit();
    m_planes.reset();
    m_planeBytes = 0;
    m_y = m_c1 = m_c2 = nullptr;
    m_width = m_height = 0;
    m_resolution = 0;
    for (HuffmanTable& t : m_tables) {
        t.value.clear();
        t.value.shrink_to_fit();
        t.length.clear();
        t.length.shrink_to_fit();
    }
}

#undef PCD_SAMPLE_LOOP
#undef PCD_VECTORIZE
