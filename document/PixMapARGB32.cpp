/*
 * Stores, copies, transforms and blends 32-bit pixel words held in one memory chunk, with the
 * pixels pointer and the size as state shared by the methods. Operations that build a picture of
 * another size fill a separate chunk first and hand it over at the end, so a failed allocation
 * leaves the old picture alone. Rectangle copies, fills and blends clip to the map before they
 * compute an address. The tone stretches run in a fixed order: histogram, thresholds, lookup
 * tables, then the tables applied to the pixels. The alpha view holds a plain pointer back to its
 * map and asks it for the bytes on each use, while the map owns the view.
 */
#include "document/PixMapARGB32.h"

#include <algorithm>
#include <cstring>

#include "document/Blend.h"
#include "document/BlendKernels.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

namespace {

// Clamps v into lo..hi.
inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The rectangle normalised and each edge clamped to the map.
GRect ClampToMap(const GRect& r, const GSize& size)
{
    // Clamping each edge by itself turns a rectangle wholly outside into an empty one: on a map
    // 100 wide, 120..150 becomes 100..100. Callers therefore test for an empty result before they
    // touch pixels.
    const GRect n = r.Normalized();
    return GRect(ClampInt(n.left, 0, size.cx), ClampInt(n.top, 0, size.cy), ClampInt(n.right, 0, size.cx),
                 ClampInt(n.bottom, 0, size.cy));
}

// Widens to size_t before multiplying, because y x width can exceed an int: row 50000 of a map
// 50000 wide starts at 2,500,000,000. Both coordinates must be non-negative, since a negative one
// would convert to a huge index.
inline std::size_t PixelIndex(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Relies on the implicit conversion to the base class, which keeps a null pointer null, so MixMaps
// can pass an absent mask through and test the result.
const PixMap* MaskAsPixMap(const PixChannel* channel)
{
    return channel;
}

// Rows per band when a whole-map loop runs on several threads.
constexpr int kRowsPerBand = 16;
// Pixels below which a loop stays on the calling thread.
constexpr long long kParallelGrain = 1 << 18;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void PixMapARGB32::Allocate(const GSize& newSize)
{
    // The new chunk is held locally until it is known to exist, so a throw leaves pixels and size
    // as they were. The two members must change together, because every pixel address is computed
    // from size.
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        throw GExNoMemory();
    pixels = std::move(chunk);
    size = newSize;
}

// The base starts with an empty size and Allocate sets the real one only once the memory is there.
PixMapARGB32::PixMapARGB32(const GSize& newSize) : PixMap(PixFormatARGB32, GSize())
{
    Allocate(newSize);
}

PixMapARGB32::PixMapARGB32(const void* bytes, int width, int height) : PixMap(PixFormatARGB32, GSize())
{
    Allocate(GSize(width, height));
    // The byte count comes from the chunk, not from the caller, so bytes must point to at least
    // that much readable memory. With a null pointer the pixels stay undefined.
    if (bytes && pixels)
        std::memcpy(pixels->GetData(), bytes, static_cast<std::size_t>(pixels->GetSize()));
}

PixMapARGB32::PixMapARGB32(const PixMapARGB32& other) : PixMap(other)
{
    // The pixel chunk is cloned here so that the two maps never share memory. The alpha view is
    // left null on purpose: a copied one would still point at the other map.
    if (other.pixels) {
        pixels.reset(other.pixels->Clone());
        if (!pixels)
            throw GExNoMemory();
    }
}

// Defined here, where the view class is complete, because the unique_ptr member needs the full
// type to delete it.
PixMapARGB32::~PixMapARGB32() = default;

// The caller owns the returned map. Lack of memory for the pixels shows as GExNoMemory from the
// copy constructor, not as a null result.
PixMapARGB32* PixMapARGB32::Clone() const
{
    return new PixMapARGB32(*this);
}

// The view took its size from the map when it was made, so after a size change it would describe
// the old dimensions. Pointers obtained earlier from GetChannel are dead after this; callers must
// ask again.
void PixMapARGB32::OnSizeChanged()
{
    alphaView.reset();
}

bool PixMapARGB32::Assign(const PixMapARGB32* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The size has to be set before the copy, since CopyRect clips to this map and would otherwise
    // transfer only the part common to both sizes.
    if (!SetSize(other->size))
        return false;
    CopyPixels(*other);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copies and fills

void PixMapARGB32::CopyPixels(const PixMapARGB32& other)
{
    CopyRect(other, other.GetRect(), GPoint(0, 0));
}

void PixMapARGB32::CopyRect(const PixMapARGB32& src, const GRect& srcRect, const GPoint& pos)
{
    // Clipping happens twice: first the source rectangle against the source map, then the
    // resulting size, placed at pos, against this map. It is the corner of the clipped source part
    // that lands on pos.
    const GRect clipped = GRect::Intersect(srcRect, src.GetRect());
    const GSize part = clipped.Size();
    if (part.cx <= 0 || part.cy <= 0)
        return;
    const GRect dst = GRect::Intersect(GRect(pos, part), GetRect());
    if (dst.IsEmpty() || dst.right <= dst.left || dst.bottom <= dst.top)
        return;
    // Source position of the destination's top-left pixel; both lie inside their maps.
    const int sx = static_cast<int>(static_cast<long long>(dst.left) - pos.x + clipped.left);
    // What the destination lost at its left or top is skipped in the source too. With pos.x = -5
    // and a clipped source starting at column 10, dst.left is 0 and sx is 0 + 5 + 10 = 15. The
    // 64-bit step keeps the subtraction from overflowing.
    const int sy = static_cast<int>(static_cast<long long>(dst.top) - pos.y + clipped.top);
    const std::size_t rowBytes = static_cast<std::size_t>(dst.right - dst.left) * 4;
    const std::uint32_t* from = src.GetBits();
    std::uint32_t* to = GetBits();
    const int rows = dst.bottom - dst.top;
    if (&src == this) {
        // Rows may overlap: move each with memmove, in the order that reads every source row
        // before it is overwritten.
        if (dst.top < sy) {
            for (int i = 0; i < rows; ++i)
                std::memmove(to + PixelIndex(dst.left, dst.top + i, size.cx),
                             from + PixelIndex(sx, sy + i, src.size.cx), rowBytes);
        } else {
            for (int i = rows - 1; i >= 0; --i)
                std::memmove(to + PixelIndex(dst.left, dst.top + i, size.cx),
                             from + PixelIndex(sx, sy + i, src.size.cx), rowBytes);
        }
        return;
    }
    for (int i = 0; i < rows; ++i)
        std::memcpy(to + PixelIndex(dst.left, dst.top + i, size.cx), from + PixelIndex(sx, sy + i, src.size.cx),
                    rowBytes);
}

void PixMapARGB32::FillRect(const GRect& r, const GColor& c)
{
    const GRect clamped = ClampToMap(r, size);
    if (clamped.right <= clamped.left || clamped.bottom <= clamped.top)
        return;
    const std::uint32_t value = c.ToARGB();
    std::uint32_t* bits = GetBits();
    const std::size_t count = static_cast<std::size_t>(clamped.right - clamped.left);
    for (int y = clamped.top; y < clamped.bottom; ++y)
        std::fill_n(bits + PixelIndex(clamped.left, y, size.cx), count, value);
}

// FillRect writes the colour unexchanged, so the two are not interchangeable for a whole map
// unless red and blue are equal.
void PixMapARGB32::Fill(const GColor& c)
{
    // The colour's pixel word read back as a colour reference: red and blue change places.
    GColor swapped;
    swapped.SetColorRef(c.ToARGB());
    FillRect(GetRect(), swapped);
}

// ---------------------------------------------------------------------------------------------
// Size changes

bool PixMapARGB32::Crop(const GRect& r)
{
    const GRect clamped = ClampToMap(r, size);
    const GSize newSize = clamped.Size();
    // After clamping, a rectangle as large as the map can only be the whole map, so nothing needs
    // to be copied.
    if (newSize == size)
        return true;
    if (newSize.cx <= 0 || newSize.cy <= 0)
        return false;  // cropping to nothing would lose the whole picture
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    auto* to = static_cast<std::uint32_t*>(chunk->GetData());
    const std::uint32_t* from = GetBits();
    for (int y = 0; y < newSize.cy; ++y)
        std::memcpy(to + PixelIndex(0, y, newSize.cx), from + PixelIndex(clamped.left, clamped.top + y, size.cx),
                    static_cast<std::size_t>(newSize.cx) * 4);
    // The handover comes after the copy because from still points into the old chunk, and the
    // source rows are addressed with the old width.
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

bool PixMapARGB32::ResizeCanvas(const GSize& newSize, signed char anchor, const GColor& fill)
{
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    // The chunk is tested although the call succeeded, so a size that yields no memory block
    // passes through without a fill or a copy.
    auto* to = chunk ? static_cast<std::uint32_t*>(chunk->GetData()) : nullptr;
    if (to)
        std::fill_n(to, static_cast<std::size_t>(newSize.cx) * newSize.cy, fill.ToARGB());
    const int dw = newSize.cx - size.cx;
    const int dh = newSize.cy - size.cy;
    // The anchor counts down the columns: 0, 1, 2 are left top, left middle and left bottom, 4 is
    // the centre and 8 is right bottom.
    const int col = anchor / 3, row = anchor % 3;
    // The offset is negative when the canvas shrinks. Going from 60 to 30 columns with a centred
    // anchor gives dw = -30 and ox = -15, so new columns 0..29 take old columns 15..44; going from
    // 60 to 100 gives ox = 20 and the old picture fills columns 20..79.
    const int ox = col == 1 ? dw / 2 : (col == 2 ? dw : 0);
    const int oy = row == 1 ? dh / 2 : (row == 2 ? dh : 0);
    // Old pixel (x, y) lands on (x + ox, y + oy) where that lies inside the new size.
    const int x0 = std::max(0, ox), x1 = std::min(newSize.cx, size.cx + ox);
    const int y0 = std::max(0, oy), y1 = std::min(newSize.cy, size.cy + oy);
    const std::uint32_t* from = GetBits();
    if (to && from && x1 > x0)
        for (int y = y0; y < y1; ++y)
            std::memcpy(to + PixelIndex(x0, y, newSize.cx), from + PixelIndex(x0 - ox, y - oy, size.cx),
                        static_cast<std::size_t>(x1 - x0) * 4);
    ReplacePixels(std::move(chunk), newSize);
    // Done even when the new size equals the old one, so pointers from GetChannel do not survive
    // this call.
    alphaView.reset();
    return true;
}

bool PixMapARGB32::Rotate90()
{
    const int w = size.cx, h = size.cy;
    // Width and height change places, so the new row stride is h while the source is still read
    // with stride w. In a map 4 wide and 3 high, new pixel (0, 0) comes from old (3, 0): the top
    // right corner moves to the top left.
    const GSize newSize(h, w);
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    if (chunk) {
        auto* to = static_cast<std::uint32_t*>(chunk->GetData());
        const std::uint32_t* from = GetBits();
        // New (x', y') = old (w - 1 - y', x'); walked in tiles so both sides stay in cache.
        constexpr int kTile = 64;
        for (int ty = 0; ty < w; ty += kTile)
            for (int tx = 0; tx < h; tx += kTile) {
                // The last tile in each direction is cut to the picture: with w = 100 the tiles
                // cover 0..63 and 64..99.
                const int yEnd = std::min(w, ty + kTile), xEnd = std::min(h, tx + kTile);
                for (int y = ty; y < yEnd; ++y) {
                    std::uint32_t* out = to + PixelIndex(0, y, h);
                    const int oldX = w - 1 - y;
                    for (int x = tx; x < xEnd; ++x)
                        out[x] = from[PixelIndex(oldX, x, w)];
                }
            }
    }
    ReplacePixels(std::move(chunk), newSize);
    alphaView.reset();
    return true;
}

bool PixMapARGB32::FlipHorizontal()
{
    std::uint32_t* bits = GetBits();
    for (int y = 0; y < size.cy; ++y) {
        std::uint32_t* row = bits + PixelIndex(0, y, size.cx);
        std::reverse(row, row + size.cx);
    }
    return true;
}

bool PixMapARGB32::FlipVertical()
{
    std::uint32_t* bits = GetBits();
    // Stops at half the height, since going on would swap the rows back. With 5 rows, 0 and 4 then
    // 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < size.cy / 2; ++y)
        std::swap_ranges(bits + PixelIndex(0, y, size.cx), bits + PixelIndex(0, y + 1, size.cx),
                         bits + PixelIndex(0, size.cy - 1 - y, size.cx));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Raw rectangles on streams

bool PixMapARGB32::WriteRect(GStream& stream, const GRect& r) const
{
    if (!GetRect().Contains(r))
        return false;
    // Rows are sent one by one because rows of a partial rectangle are not adjacent in memory.
    // Nothing but pixel bytes is written, so the reader must already know the rectangle's size.
    const std::int32_t rowBytes = (r.right - r.left) * 4;
    for (int y = r.top; y < r.bottom; ++y) {
        if (stream.Write(GetBits() + PixelIndex(r.left, y, size.cx), rowBytes) != rowBytes || stream.HasError())
            return false;
    }
    return stream.IsOk();
}

// Counterpart of WriteRect, with the same row order and row length. Pixels are read straight into
// the map, so after a failure the rows already received have replaced the old ones.
bool PixMapARGB32::ReadRect(GStream& stream, const GRect& r)
{
    if (!GetRect().Contains(r))
        return false;
    const std::int32_t rowBytes = (r.right - r.left) * 4;
    for (int y = r.top; y < r.bottom; ++y) {
        if (stream.Read(GetBits() + PixelIndex(r.left, y, size.cx), rowBytes) != rowBytes || stream.HasError())
            return false;
    }
    return stream.IsOk();
}

// ---------------------------------------------------------------------------------------------
// Pixel queries and tone stretches

unsigned char PixMapARGB32::GetAlpha(const GPoint& p) const
{
    return static_cast<unsigned char>(GetBits()[PixelIndex(p.x, p.y, size.cx)] >> 24);
}

GColor PixMapARGB32::GetPixelColor(const GPoint& p) const
{
    if (!GetRect().Contains(p))
        return GColor(0, 0, 0, 255);
    GColor c;
    c.SetARGB(GetBits()[PixelIndex(p.x, p.y, size.cx)]);
    return c;
}

GColor PixMapARGB32::AverageColor(const GRect& r) const
{
    // The rectangle is walked as given: an inverted one holds no pixel.
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, size.cx);
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, size.cy);
    if (x1 <= x0 || y1 <= y0)
        return GColor(0, 0, 0, 255);
    // 64-bit sums: 32 bits overflow from about 16 megapixels of white.
    std::uint64_t red = 0, green = 0, blue = 0;
    const std::uint32_t* bits = GetBits();
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = bits + PixelIndex(0, y, size.cx);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = row[x];
            red += (p >> 16) & 0xFF;
            green += (p >> 8) & 0xFF;
            blue += p & 0xFF;
        }
    }
    // The count covers just the clipped area, and the test above keeps it from being zero. The
    // division truncates: values 10 and 11 average to 10.
    const std::uint64_t count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
    return GColor(static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
                  static_cast<std::uint8_t>(blue / count), 255);
}

void PixMapARGB32::CalcHistogram(int table[768]) const
{
    CalcHistogram(table, GetRect());
}

void PixMapARGB32::CalcHistogram(int table[768], const GRect& r) const
{
    // Cleared before the early return, so an empty area or a map without pixels gives a table of
    // zeros and not leftover values.
    std::fill_n(table, 768, 0);
    const GRect area = GRect::Intersect(GetRect(), r.Normalized());
    const std::uint32_t* bits = GetBits();
    if (area.IsEmpty() || !bits)
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx);
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t p = row[x];
            ++table[(p >> 16) & 0xFF];
            ++table[256 + ((p >> 8) & 0xFF)];
            ++table[512 + (p & 0xFF)];
        }
    }
}

namespace {

// The 2 % thresholds of one channel's histogram: low counting up from 0, high counting down.
void Thresholds(const int* hist, long long t, int& low, int& high)
{
    long long running = 0;
    // Start values for a scan that never reaches t. For t = 0 the first step already satisfies the
    // test, which gives low = 0 and high = 255.
    low = 255;
    for (int v = 0; v < 256; ++v) {
        running += hist[v];
        // With 1000 pixels t is 20; if value 10 occurs 15 times and value 12 five times, with
        // nothing else below 13, the running count reaches 20 at 12 and low becomes 12.
        if (running >= t) {
            low = v;
            break;
        }
    }
    running = 0;
    high = 0;
    for (int v = 255; v >= 0; --v) {
        running += hist[v];
        if (running >= t) {
            high = v;
            break;
        }
    }
}

// Table of ((v - low) x f) >> 8 clamped to 0..255.
void StretchTable(int low, int f, unsigned char* table)
{
    // A factor of 256 stands for 1. For low = 50 and high = 200, f is 65536 / 150 = 436: 200 maps
    // to 65400 >> 8 = 255, 125 to 32700 >> 8 = 127, and values below 50 go negative and clamp to
    // 0.
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<unsigned char>(ClampInt(((v - low) * f) >> 8, 0, 255));
}

// 2 % of the pixels of the rectangle: the share each threshold leaves out.
long long ThresholdCount(const GRect& area)
{
    // Truncates to 0 for fewer than 50 pixels. The thresholds are then 0 and 255 and the factor
    // 257, which maps each value to itself, so such small areas stay unchanged.
    return static_cast<long long>(area.right - area.left) * (area.bottom - area.top) / 50;
}

}  // namespace

void PixMapARGB32::ApplyTables(const unsigned char* red, const unsigned char* green, const unsigned char* blue,
                               const GRect& area)
{
    std::uint32_t* bits = GetBits();
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx);
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t p = row[x];
            // The top byte is masked through untouched; each colour byte is looked up in its own
            // table and put back in its place.
            row[x] = (p & 0xFF000000u) | static_cast<std::uint32_t>(red[(p >> 16) & 0xFF]) << 16 |
                     static_cast<std::uint32_t>(green[(p >> 8) & 0xFF]) << 8 | blue[p & 0xFF];
        }
    }
}

bool PixMapARGB32::AutoContrast()
{
    return AutoContrast(GetRect());
}

bool PixMapARGB32::AutoContrast(const GRect& r)
{
    const GRect area = GRect::Intersect(GetRect(), r.Normalized());
    if (area.IsEmpty() || !GetBits())
        return true;
    int hist[768];
    CalcHistogram(hist, area);
    const long long t = ThresholdCount(area);
    int lo = 255, hi = 0;
    // Takes the lowest low and the highest high of the three channels, so one table serves all of
    // them and no channel is stretched differently from the others.
    for (int c = 0; c < 3; ++c) {
        int low, high;
        Thresholds(hist + 256 * c, t, low, high);
        lo = std::min(lo, low);
        hi = std::max(hi, high);
    }
    int f;
    // Happens when the thresholds of all channels meet in one value, as in an area of a single
    // grey. The substitutes make an identity table and avoid a division by zero.
    if (lo == hi) {
        lo = 0;
        f = 256;
    } else {
        f = 65536 / (hi - lo);
    }
    unsigned char table[256];
    StretchTable(lo, f, table);
    ApplyTables(table, table, table, area);
    return true;
}

bool PixMapARGB32::AutoLevels()
{
    return AutoLevels(GetRect());
}

bool PixMapARGB32::AutoLevels(const GRect& r)
{
    const GRect area = GRect::Intersect(GetRect(), r.Normalized());
    if (area.IsEmpty() || !GetBits())
        return true;
    int hist[768];
    CalcHistogram(hist, area);
    const long long t = ThresholdCount(area);
    unsigned char tables[3][256];
    for (int c = 0; c < 3; ++c) {
        int low, high;
        Thresholds(hist + 256 * c, t, low, high);
        // Not negative: the thresholds could only cross if twice t exceeded the pixel count, and t
        // is a fiftieth of it. A range of 0, a channel that is nearly constant, gets the identity
        // table in place of a division by zero.
        const int range = high - low;
        if (range == 0)
            StretchTable(0, 256, tables[c]);
        else
            StretchTable(low, 65536 / range, tables[c]);
    }
    ApplyTables(tables[0], tables[1], tables[2], area);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Alpha view

PixMapARGB32SubPixChannel* PixMapARGB32::GetChannel(unsigned char n)
{
    if (n != 3)
        return nullptr;
    // Created once and then reused, so repeated calls return the same pointer until the view is
    // dropped.
    if (!alphaView)
        alphaView = std::make_unique<PixMapARGB32SubPixChannel>(this, n);
    return alphaView.get();
}

// ---------------------------------------------------------------------------------------------
// Blending

namespace {

// Test hook: whether the rows go through the vector kernel.
bool wideBlendEnabled = true;

// Normal mode of BlendPixel over one row: the colour moves from the underlying pixel to the
// overlay by the overlay's alpha and the transparency; alpha combines both alphas.
// k = 255 - transparency x 256 / 100; weightOfAlpha[a] is the weight of the underlying pixel.
void BlendRowNormal(std::uint32_t* under, const std::uint32_t* over, int count, int k, const int* weightOfAlpha)
{
    int i = 0;
    // At transparency 100, k is 255 - 256 = -1, and such rows go entirely through the scalar loop.
    // Otherwise the kernel returns how many pixels it has finished from the left, and the loop
    // below does the rest.
    if (k >= 0 && wideBlendEnabled)
        i = blendrows::BlendNormalVectors(under, over, count, k);
    for (; i < count; ++i) {
        const std::uint32_t u = under[i], o = over[i];
        const int wU = weightOfAlpha[o >> 24];
        // Equals (wU x under + (256 - wU) x over) >> 8 with a single multiplication by the weight.
        // At weight 128, under 200 and over 100 give (128 x 100 + 25600) >> 8 = 150.
        const int r = (wU * (static_cast<int>((u >> 16) & 0xFF) - static_cast<int>((o >> 16) & 0xFF)) +
                       static_cast<int>((o >> 16) & 0xFF) * 256) >> 8;
        const int g = (wU * (static_cast<int>((u >> 8) & 0xFF) - static_cast<int>((o >> 8) & 0xFF)) +
                       static_cast<int>((o >> 8) & 0xFF) * 256) >> 8;
        const int b = (wU * (static_cast<int>(u & 0xFF) - static_cast<int>(o & 0xFF)) +
                       static_cast<int>(o & 0xFF) * 256) >> 8;
        // Multiplies the two remaining transparencies. Alphas 128 and 128 give (65535 - 127 x 127)
        // >> 8 = 192, and if either one is 255 the result is 255.
        const std::uint32_t alpha = (65535u - (255u - (u >> 24)) * (255u - (o >> 24))) >> 8;
        under[i] = alpha << 24 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
                   static_cast<std::uint32_t>(b);
    }
}

}  // namespace

void PixMapARGB32::Blend(const PixMapARGB32& over, const GPoint& pos, int transparency, unsigned char mode)
{
    // The part of over that lands inside this map, in 64-bit so far-off positions cannot wrap.
    const long long x0 = std::max<long long>(0, -static_cast<long long>(pos.x));
    const long long y0 = std::max<long long>(0, -static_cast<long long>(pos.y));
    const long long x1 = std::min<long long>(over.size.cx, static_cast<long long>(size.cx) - pos.x);
    const long long y1 = std::min<long long>(over.size.cy, static_cast<long long>(size.cy) - pos.y);
    if (x1 <= x0 || y1 <= y0)
        return;
    const int count = static_cast<int>(x1 - x0);
    const int rows = static_cast<int>(y1 - y0);
    const std::uint32_t* from = over.GetBits();
    std::uint32_t* to = GetBits();
    const int t = ClampTransparency(transparency);
    const int k = 255 - t * 256 / 100;
    int weightOfAlpha[256];
    for (int a = 0; a < 256; ++a)
        weightOfAlpha[a] = 255 - ((k * (a >= 128 ? a + 1 : a)) >> 8);
    // Mode numbers outside the known range are treated as normal mode, here and in MixMaps.
    const bool normal = mode == BlendNormal || mode >= BlendModeCount;
    // Each band writes only its own destination rows and merely reads the shared weight table, so
    // the bands need no locking among themselves.
    auto rowsBody = [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int oy = static_cast<int>(y0) + i;
            const std::uint32_t* src = from + PixelIndex(static_cast<int>(x0), oy, over.size.cx);
            std::uint32_t* dst = to + PixelIndex(static_cast<int>(x0 + pos.x), static_cast<int>(oy + pos.y), size.cx);
            if (normal) {
                BlendRowNormal(dst, src, count, k, weightOfAlpha);
            } else {
                for (int x = 0; x < count; ++x)
                    dst[x] = BlendPixel(dst[x], src[x], mode, t);
            }
        }
    };
    const int threads = PixelThreadsFor(static_cast<long long>(count) * rows, kParallelGrain);
    ParallelChunks(threads, rows, kRowsPerBand, rowsBody);
}

bool PixMapARGB32::MixMaps(const PixMapARGB32& source, const PixMapARGB32& effect, const PixChannel* mask,
                           int transparency, unsigned char mode, int left, int top, int right, int bottom)
{
    // Every map is addressed with this map's coordinates, so they must agree in size.
    if (!(source.size == size) || !(effect.size == size))
        return false;
    const PixMap* maskMap = MaskAsPixMap(mask);
    if (maskMap && !(maskMap->GetSize() == size))
        return false;
    if (bottom < 0 || right < 0 || top >= size.cy || left >= size.cx)
        return true;
    // Right and bottom are exclusive. All four edges are clamped before any index is formed,
    // because the loops below do no bounds checks.
    bottom = std::min(bottom, size.cy);
    right = std::min(right, size.cx);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top)
        return true;
    // Runs from 0 to 256 for 0 to 100 per cent, so both ends are exact: 0 keeps the mixed pixel
    // and 256 gives back the source.
    const int f = ClampTransparency(transparency) * 256 / 100;
    const std::uint32_t* src = source.GetBits();
    const std::uint32_t* eff = effect.GetBits();
    const unsigned char* maskBytes = maskMap ? maskMap->GetBytes() : nullptr;
    std::uint32_t* shown = GetBits();
    // Normal mode, no transparency and no mask: the mixed pixel is the effect's pixel itself, so
    // the rows are copied (or left as they are when the effect was computed into this map).
    if (!maskBytes && f == 0 && (mode == BlendNormal || mode >= BlendModeCount)) {
        if (eff != shown) {
            for (int y = top; y < bottom; ++y) {
                const std::size_t i = PixelIndex(left, y, size.cx);
                std::memmove(shown + i, eff + i, static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
            }
        }
        return true;
    }
    // Each pixel is read from both inputs at the same index before it is written, so source or
    // effect may be this very map.
    auto rowsBody = [&](int, int begin, int end) {
        for (int y = top + begin; y < top + end; ++y) {
            for (int x = left; x < right; ++x) {
                const std::size_t i = PixelIndex(x, y, size.cx);
                const std::uint32_t u = src[i], o = eff[i];
                const int m = maskBytes ? maskBytes[i] : 255;
                // Not just a shortcut: it also keeps the source's alpha, whereas the path below
                // starts from the effect's alpha.
                if (m == 0) {
                    // The mixed pixel is the source; the transparency then leaves it as it is.
                    shown[i] = u;
                    continue;
                }
                std::uint32_t mixed = BlendModeColor(u, o, mode, BlendTie::KeepUnder) | (o & 0xFF000000u);
                if (m != 255) {
                    // The source's share in 256ths. For m = 128 it is 32512 / 255 = 127; a mixed
                    // byte of 200 over a source byte of 100 becomes 200 + ((-100 x 127) >> 8) =
                    // 150. Only the three colour bytes are moved by the mask, not alpha.
                    const int w = ((255 - m) << 8) / 255;
                    std::uint32_t moved = mixed & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int c = static_cast<int>((mixed >> shift) & 0xFF);
                        const int uc = static_cast<int>((u >> shift) & 0xFF);
                        moved |= static_cast<std::uint32_t>(c + (((uc - c) * w) >> 8)) << shift;
                    }
                    mixed = moved;
                }
                std::uint32_t out = 0;
                // Here alpha takes part as well. At transparency 50, f is 128, and a mixed byte of
                // 150 over a source byte of 100 gives 125.
                for (int shift = 0; shift < 32; shift += 8) {
                    const int c = static_cast<int>((mixed >> shift) & 0xFF);
                    const int uc = static_cast<int>((u >> shift) & 0xFF);
                    out |= static_cast<std::uint32_t>((c * (256 - f) + uc * f) >> 8) << shift;
                }
                shown[i] = out;
            }
        }
    };
    const int rows = bottom - top;
    const int threads = PixelThreadsFor(static_cast<long long>(right - left) * rows, kParallelGrain);
    ParallelChunks(threads, rows, kRowsPerBand, rowsBody);
    return true;
}

// The flag is a plain bool that the bands of a running blend read, so switch it only between
// blends. It has no effect on MixMaps or on the other modes.
void PixMapBlendUseWideVectors(bool enabled)
{
    wideBlendEnabled = enabled;
}

// ---------------------------------------------------------------------------------------------
// The alpha view

PixMapARGB32SubPixChannel::PixMapARGB32SubPixChannel(PixMapARGB32* map, unsigned char channel)
    : SubPixChannel(PixFormatARGB32, map->GetSize()), map(map), channel(channel)
{
}

PixMapARGB32SubPixChannel::~PixMapARGB32SubPixChannel() = default;

GRect PixMapARGB32SubPixChannel::GetBounds()
{
    // The bytes of one channel lie 4 apart, starting at the channel number; Soften passes the same
    // step and offset.
    return NonZeroBounds(map->GetBytes(), map->GetSize(), 4, channel);
}

bool PixMapARGB32SubPixChannel::Soften(int radius, bool showProgress)
{
    return SoftenStridedChannel(radius, showProgress, map->GetBytes(), map->GetSize(), 4, channel);
}

int PixMapARGB32SubPixChannel::GetPixel(const GPoint&)
{
    return 0;
}

void PixMapARGB32SubPixChannel::Scale(short factor)
{
    unsigned char* bytes = map->GetBytes();
    if (!bytes)
        return;
    const std::size_t count = static_cast<std::size_t>(map->GetWidth()) * static_cast<std::size_t>(map->GetHeight());
    for (std::size_t i = 0; i < count; ++i) {
        // A factor of 256 leaves the byte as it is, 128 turns 200 into 100, and 0 clears it.
        // Factors from 0 to 256 keep the product within a byte.
        unsigned char& b = bytes[i * 4 + channel];
        b = static_cast<unsigned char>((factor * b) >> 8);
    }
}

namespace {

// Copies 8-bit samples (source sample (x, y) at srcBytes[(y x srcWidth + x) x srcStep]) into the
// channel bytes of a 32-bit map, clipped like PixMapARGB32::CopyRect.
void CopyChannelSamples(const unsigned char* srcBytes, const GSize& srcSize, int srcStep, const GRect& srcRect,
                        unsigned char* dstBytes, const GSize& dstSize, int channel, const GPoint& pos, bool sameMap)
{
    if (!srcBytes || !dstBytes)
        return;
    const GRect clipped = GRect::Intersect(srcRect, GRect(srcSize));
    const GSize part = clipped.Size();
    if (part.cx <= 0 || part.cy <= 0)
        return;
    const GRect dst = GRect::Intersect(GRect(pos, part), GRect(dstSize));
    if (dst.right <= dst.left || dst.bottom <= dst.top)
        return;
    const int sx = static_cast<int>(static_cast<long long>(dst.left) - pos.x + clipped.left);
    const int sy = static_cast<int>(static_cast<long long>(dst.top) - pos.y + clipped.top);
    const bool sameBytes = sameMap;
    const int rows = dst.bottom - dst.top, cols = dst.right - dst.left;
    // Within one map, walk rows and columns in the order that reads each sample before it is
    // overwritten.
    const bool up = !sameBytes || dst.top < sy || (dst.top == sy && dst.left <= sx);
    for (int n = 0; n < rows; ++n) {
        const int i = up ? n : rows - 1 - n;
        const unsigned char* from = srcBytes + PixelIndex(sx, sy + i, srcSize.cx) * srcStep;
        unsigned char* to = dstBytes + PixelIndex(dst.left, dst.top + i, dstSize.cx) * 4 + channel;
        // Samples are moved one by one without memmove, so a shift to the right within the same
        // row must start at the right end. Moving columns 0..2 to 1..3 from the left would spread
        // sample 0 over all of them.
        if (!sameBytes || dst.top != sy || dst.left <= sx) {
            for (int x = 0; x < cols; ++x)
                to[static_cast<std::size_t>(x) * 4] = from[static_cast<std::size_t>(x) * srcStep];
        } else {
            for (int x = cols - 1; x >= 0; --x)
                to[static_cast<std::size_t>(x) * 4] = from[static_cast<std::size_t>(x) * srcStep];
        }
    }
}

}  // namespace

void PixMapARGB32SubPixChannel::CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    const PixMap* channelMap = MaskAsPixMap(&src);
    // A channel map stores its samples side by side, hence step 1, and has its own pixels, so the
    // overlap order is not needed.
    CopyChannelSamples(channelMap->GetBytes(), channelMap->GetSize(), 1, srcRect, map->GetBytes(), map->GetSize(),
                       channel, pos, false);
}

void PixMapARGB32SubPixChannel::CopyRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect,
                                         const GPoint& pos)
{
    const unsigned char* srcBytes = src.map->GetBytes();
    // The channel offset is added only to a real pointer; a null with an offset would slip past
    // the null test in CopyChannelSamples. Comparing the maps turns on the overlap order when both
    // views belong to the same one.
    CopyChannelSamples(srcBytes ? srcBytes + src.channel : nullptr, src.map->GetSize(), 4, srcRect,
                       map->GetBytes(), map->GetSize(), channel, pos, src.map == map);
}
