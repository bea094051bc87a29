// Selection::SelectByFloodFill: the magic wand. It claims the 4-connected area of pixels that match
// the seed pixel's colour and whose walk-mask sample is 0, starting at the seed.
//
// The walk runs on spans: a popped seed is extended left and right over claimable samples, then the
// rows above and below the span are scanned and the first sample of each claimable run there is
// claimed at once and pushed. Every push claims one sample, so the stack never holds more entries
// than the mask has samples; entries are 32-bit sample indices (masks are below 2^31 samples), and
// the whole stack is allocated before anything changes.
//
// The walk mask is the selection itself in new and add mode (so an add stops at samples already
// selected) and a zeroed scratch mask in subtract mode, whose claimed samples are then cleared in
// the selection.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <immintrin.h>

#include "document/MagicWandTolerance.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/MemSrv.h"

namespace {

// A block of the memory service, handed back on scope exit.
class ServiceBlock {
public:
    ServiceBlock(std::size_t bytes, bool zero) : size(bytes), data(MemSrv::Get().Allocate(bytes, zero)) {}
    ~ServiceBlock()
    {
        if (data)
            MemSrv::Get().Free(data, size);
    }
    ServiceBlock(const ServiceBlock&) = delete;
    ServiceBlock& operator=(const ServiceBlock&) = delete;
    void* Get() const { return data; }

private:
    std::size_t size;
    void* data;
};

struct RgbMatch {
    int r, g, b, t1, t2, t3;
    bool operator()(std::uint32_t px) const
    {
        const int pr = static_cast<int>((px >> 16) & 0xFF), pg = static_cast<int>((px >> 8) & 0xFF),
                  pb = static_cast<int>(px & 0xFF);
        return std::abs(r - pr) <= t1 && std::abs(g - pg) <= t2 && std::abs(b - pb) <= t3;
    }
};

// At low colourfulness (largest minus smallest channel, 0 to 1) a colour's hue is mostly the
// rounding and noise of its channels: the white of a photographed page or a JPEG's grey wanders
// over every hue from one pixel to the next. Up to the first value hue does not count, from the
// second it counts in full, in between in proportion.
constexpr double kHueChromaFromFloodFill = 12.0 / 255.0;
constexpr double kHueChromaFullFloodFill = 32.0 / 255.0;

struct HsbMatch {
    double hue, saturation, brightness, t1, t2, t3;
    // The last pixel converted and its answer: neighbouring pixels are often equal.
    mutable std::uint32_t lastPixel = 0;
    mutable bool lastValid = false;
    mutable bool lastAnswer = false;

    bool operator()(std::uint32_t px) const
    {
        if (lastValid && px == lastPixel)
            return lastAnswer;
        GColor c;
        c.SetARGB(px);
        const HSB v(c);
        // The hue distance (wrapping around) counts in full between colourful colours and less, or
        // not at all, where either colour is near grey: near-grey pixels match by saturation and
        // brightness.
        const double d = std::fabs(hue - v.hue);
        const double chroma = std::min(saturation * brightness, v.saturation * v.brightness);
        const double weight = std::clamp((chroma - kHueChromaFromFloodFill) /
                                             (kHueChromaFullFloodFill - kHueChromaFromFloodFill),
                                         0.0, 1.0);
        const bool ok = std::fabs(saturation - v.saturation) <= t2 && std::fabs(brightness - v.brightness) <= t3 &&
                        std::min(d, 1 - d) * weight <= t1;
        lastPixel = px;
        lastValid = true;
        lastAnswer = ok;
        return ok;
    }
};

// Bounding box of the claimed samples (right and bottom exclusive); empty while none.
struct Claimed {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void Add(int l, int r, int y)
    {
        if (!any) {
            left = l;
            right = r + 1;
            top = y;
            bottom = y + 1;
            any = true;
            return;
        }
        left = std::min(left, l);
        right = std::max(right, r + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
};

inline void PrefetchPixelRowFloodFill(const std::uint32_t* pixels, const unsigned char* mask, std::size_t row, int l,
                                      int r)
{
    for (int x = l; x <= r; x += 16)
        __builtin_prefetch(pixels + row + x);
    __builtin_prefetch(pixels + row + r);
    __builtin_prefetch(mask + row + l);
    __builtin_prefetch(mask + row + r);
}

// The walk's row operations one sample at a time, for any match.
template <class Match>
struct SampleRowsFloodFill {
    const std::uint32_t* pixels;
    unsigned char* mask;
    const Match& match;

    bool Claimable(std::size_t i) const { return mask[i] == 0 && match(pixels[i]); }
    // Makes row y ready for the walk (nothing to do here).
    void PrepareRow(int) const {}
    // Asks for the pixels and samples of x = l..r of the row starting at `row`.
    void Prefetch(std::size_t row, int l, int r) const { PrefetchPixelRowFloodFill(pixels, mask, row, l, r); }
    // Claims the claimable samples left of l in the row (stopping at the first other); the new l.
    int ExtendLeft(std::size_t row, int l) const
    {
        while (l > 0 && Claimable(row + l - 1))
            mask[row + --l] = 255;
        return l;
    }
    // The same rightwards of r in a row of w samples; the new r.
    int ExtendRight(std::size_t row, int r, int w) const
    {
        while (r + 1 < w && Claimable(row + r + 1))
            mask[row + ++r] = 255;
        return r;
    }
    // Claims and pushes the first sample of each claimable run in l..r of the row; the new top.
    std::size_t Scan(std::size_t row, int l, int r, std::uint32_t* stack, std::size_t top) const
    {
        bool inRun = false;
        for (int cx = l; cx <= r; ++cx) {
            const std::size_t j = row + cx;
            if (Claimable(j)) {
                if (!inRun) {
                    mask[j] = 255;
                    stack[top++] = static_cast<std::uint32_t>(j);
                    inRun = true;
                }
            } else {
                inRun = false;
            }
        }
        return top;
    }
};

// The red, green and blue match eight samples at a time: a pixel matches when each colour byte's
// distance from the seed's is at most that channel's tolerance (bytes of `limits`, tolerances
// from 0 up, those above 255 counting as 255).
__attribute__((target("avx2"))) inline unsigned ClaimBitsFloodFill(const std::uint32_t* px, const unsigned char* mk,
                                                                   __m256i seed, __m256i limits)
{
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    const __m256i d = _mm256_or_si256(_mm256_subs_epu8(p, seed), _mm256_subs_epu8(seed, p));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i near = _mm256_cmpeq_epi32(_mm256_subs_epu8(d, limits), zero);
    const __m256i free = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mk))), zero);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(near, free))));
}

struct RgbRowsFloodFill {
    const std::uint32_t* pixels;
    unsigned char* mask;
    RgbMatch match;
    std::uint32_t seed;   // the seed's pixel
    std::uint32_t limits; // blue, green and red tolerances in their bytes, 255 in alpha's

    bool Claimable(std::size_t i) const { return mask[i] == 0 && match(pixels[i]); }
    void PrepareRow(int) const {}
    void Prefetch(std::size_t row, int l, int r) const { PrefetchPixelRowFloodFill(pixels, mask, row, l, r); }

    __attribute__((target("avx2"))) int ExtendLeft(std::size_t row, int l) const
    {
        const __m256i s = _mm256_set1_epi32(static_cast<int>(seed)), t = _mm256_set1_epi32(static_cast<int>(limits));
        while (l >= 8) {
            const std::size_t at = row + static_cast<std::size_t>(l - 8);
            const unsigned bits = ClaimBitsFloodFill(pixels + at, mask + at, s, t);
            // The claimable samples next to l, from the block's top down.
            const int n = std::countl_one(static_cast<std::uint8_t>(bits));
            std::memset(mask + row + (l - n), 255, static_cast<std::size_t>(n));
            l -= n;
            if (n < 8)
                return l;
        }
        while (l > 0 && Claimable(row + l - 1))
            mask[row + --l] = 255;
        return l;
    }

    __attribute__((target("avx2"))) int ExtendRight(std::size_t row, int r, int w) const
    {
        const __m256i s = _mm256_set1_epi32(static_cast<int>(seed)), t = _mm256_set1_epi32(static_cast<int>(limits));
        while (r + 8 < w) {
            const std::size_t at = row + static_cast<std::size_t>(r + 1);
            const unsigned bits = ClaimBitsFloodFill(pixels + at, mask + at, s, t);
            const int n = std::countr_one(bits);
            std::memset(mask + at, 255, static_cast<std::size_t>(n));
            r += n;
            if (n < 8)
                return r;
        }
        while (r + 1 < w && Claimable(row + r + 1))
            mask[row + ++r] = 255;
        return r;
    }

    __attribute__((target("avx2"))) std::size_t Scan(std::size_t row, int l, int r, std::uint32_t* stack,
                                                     std::size_t top) const
    {
        const __m256i s = _mm256_set1_epi32(static_cast<int>(seed)), t = _mm256_set1_epi32(static_cast<int>(limits));
        unsigned inRun = 0; // 1 while the sample before the block was claimable
        int cx = l;
        for (; cx + 8 <= r + 1; cx += 8) {
            const std::size_t at = row + static_cast<std::size_t>(cx);
            const unsigned bits = ClaimBitsFloodFill(pixels + at, mask + at, s, t);
            // A run starts at a claimable sample whose left neighbour was not.
            for (unsigned starts = bits & ~((bits << 1) | inRun); starts != 0; starts &= starts - 1) {
                const std::size_t j = at + static_cast<std::size_t>(std::countr_zero(starts));
                mask[j] = 255;
                stack[top++] = static_cast<std::uint32_t>(j);
            }
            inRun = bits >> 7 & 1;
        }
        for (; cx <= r; ++cx) {
            const std::size_t j = row + cx;
            if (Claimable(j)) {
                if (!inRun) {
                    mask[j] = 255;
                    stack[top++] = static_cast<std::uint32_t>(j);
                    inRun = 1;
                }
            } else {
                inRun = 0;
            }
        }
        return top;
    }
};

// The red, green and blue match on a walk mask that starts empty (new mode's selection, subtract
// mode's scratch mask): each row is marked before the walk first reads it, 0 where the pixel
// matches and 1 where not, so the walk itself reads one byte a sample, 32 at a time, and a sample
// is claimable where it is 0. UnmarkRows turns the marks back to 0. A row is read only once marked,
// so new mode's selection need not be cleared first.
struct MarkedRowsFloodFill {
    const std::uint32_t* pixels;
    unsigned char* mask;
    unsigned char* marked; // per row: 1 once marked
    int w;
    std::size_t total; // samples of the mask
    RgbMatch match;
    std::uint32_t seed, limits; // as RgbRowsFloodFill's

    bool Claimable(std::size_t i) const { return mask[i] == 0; }

    __attribute__((target("avx2"))) void PrepareRow(int y) const
    {
        if (marked[y])
            return;
        marked[y] = 1;
        const __m256i s = _mm256_set1_epi32(static_cast<int>(seed)), t = _mm256_set1_epi32(static_cast<int>(limits));
        const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
        // The packs interleave the 128-bit halves: this puts the 32 samples back in order.
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const std::uint32_t* px = pixels + row;
        unsigned char* mk = mask + row;
        int x = 0;
        for (; x + 32 <= w; x += 32) {
            __m256i near[4];
            for (int q = 0; q < 4; ++q) {
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x + 8 * q));
                const __m256i d = _mm256_or_si256(_mm256_subs_epu8(p, s), _mm256_subs_epu8(s, p));
                near[q] = _mm256_cmpeq_epi32(_mm256_subs_epu8(d, t), zero);
            }
            const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(near[0], near[1]), _mm256_packs_epi32(near[2], near[3]));
            const __m256i marks = _mm256_andnot_si256(_mm256_permutevar8x32_epi32(packed, order), one);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(mk + x), marks);
        }
        for (; x < w; ++x)
            mk[x] = match(px[x]) ? 0 : 1;
    }

    void Prefetch(std::size_t row, int l, int r) const
    {
        for (int x = l; x <= r; x += 64)
            __builtin_prefetch(mask + row + x);
        __builtin_prefetch(mask + row + r);
    }

    // The bits of the 0 samples of mk[0..31].
    __attribute__((target("avx2"))) static unsigned Free32(const unsigned char* mk)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mk));
        return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }

    // The bits of the 0 samples of the n samples (1 to 32) from i on, read in one block that may
    // reach past them (but not past the mask): bit k is sample i + k.
    __attribute__((target("avx2"))) unsigned FreeBits(std::size_t i, int n) const
    {
        if (i + 32 <= total)
            return Free32(mask + i) & (n == 32 ? ~0u : (1u << n) - 1);
        if (i + static_cast<std::size_t>(n) >= 32)
            return Free32(mask + i + static_cast<std::size_t>(n) - 32) >> (32 - n);
        unsigned bits = 0;
        for (int k = 0; k < n; ++k)
            bits |= static_cast<unsigned>(mask[i + static_cast<std::size_t>(k)] == 0) << k;
        return bits;
    }

    __attribute__((target("avx2"))) int ExtendLeft(std::size_t row, int l) const
    {
        while (l >= 32) {
            unsigned char* at = mask + row + static_cast<std::size_t>(l - 32);
            const unsigned bits = Free32(at);
            if (bits == ~0u) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_set1_epi8(-1));
                l -= 32;
                continue;
            }
            // The claimable samples next to l, from the block's top down.
            const int n = std::countl_one(bits);
            std::memset(mask + row + (l - n), 255, static_cast<std::size_t>(n));
            return l - n;
        }
        if (l == 0)
            return 0;
        // The first l samples of the row, the last of them in the top bit.
        const int n = std::countl_one(FreeBits(row, l) << (32 - l));
        std::memset(mask + row + (l - n), 255, static_cast<std::size_t>(n));
        return l - n;
    }

    __attribute__((target("avx2"))) int ExtendRight(std::size_t row, int r, int w) const
    {
        while (r + 32 < w) {
            unsigned char* at = mask + row + static_cast<std::size_t>(r + 1);
            const unsigned bits = Free32(at);
            if (bits == ~0u) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_set1_epi8(-1));
                r += 32;
                continue;
            }
            const int n = std::countr_one(bits);
            std::memset(at, 255, static_cast<std::size_t>(n));
            return r + n;
        }
        if (r + 1 >= w)
            return r;
        const int n = std::countr_one(FreeBits(row + static_cast<std::size_t>(r + 1), w - 1 - r));
        std::memset(mask + row + static_cast<std::size_t>(r + 1), 255, static_cast<std::size_t>(n));
        return r + n;
    }

    __attribute__((target("avx2"))) std::size_t Scan(std::size_t row, int l, int r, std::uint32_t* stack,
                                                     std::size_t top) const
    {
        unsigned inRun = 0; // 1 while the sample before the block was claimable
        for (int cx = l; cx <= r; cx += 32) {
            const std::size_t at = row + static_cast<std::size_t>(cx);
            const unsigned bits = FreeBits(at, std::min(32, r + 1 - cx));
            // A run starts at a claimable sample whose left neighbour was not.
            for (unsigned starts = bits & ~((bits << 1) | inRun); starts != 0; starts &= starts - 1) {
                const std::size_t j = at + static_cast<std::size_t>(std::countr_zero(starts));
                mask[j] = 255;
                stack[top++] = static_cast<std::uint32_t>(j);
            }
            inRun = bits >> 31;
        }
        return top;
    }

    // The marks of the marked rows back to 0; claimed samples stay 255. With clearOthers the rows
    // the walk never reached are cleared.
    __attribute__((target("avx2"))) void UnmarkRows(int h, bool clearOthers) const
    {
        const __m256i ones = _mm256_set1_epi8(-1);
        for (int y = 0; y < h; ++y) {
            unsigned char* mk = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            if (!marked[y]) {
                if (clearOthers)
                    std::memset(mk, 0, static_cast<std::size_t>(w));
                continue;
            }
            int x = 0;
            for (; x + 32 <= w; x += 32) {
                __m256i* p = reinterpret_cast<__m256i*>(mk + x);
                _mm256_storeu_si256(p, _mm256_cmpeq_epi8(_mm256_loadu_si256(p), ones));
            }
            for (; x < w; ++x)
                mk[x] = mk[x] == 255 ? 255 : 0;
        }
    }
};

bool HaveAvx2FloodFill()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

template <class Rows>
Claimed Walk(const Rows& rows, int w, int h, int seedX, int seedY, std::uint32_t* stack)
{
    Claimed claimed;
    const std::size_t seed = static_cast<std::size_t>(seedY) * w + seedX;
    rows.PrepareRow(seedY);
    if (!rows.Claimable(seed))
        return claimed;
    rows.mask[seed] = 255;
    std::size_t top = 0;
    stack[top++] = static_cast<std::uint32_t>(seed);
    while (top > 0) {
        const std::size_t i = stack[--top];
        // Sample indices are below 2^31: a 32-bit division.
        const int y = static_cast<int>(static_cast<std::uint32_t>(i) / static_cast<std::uint32_t>(w));
        const int x = static_cast<int>(i - static_cast<std::size_t>(y) * w);
        const std::size_t rowStart = static_cast<std::size_t>(y) * w;
        const int l = rows.ExtendLeft(rowStart, x);
        const int r = rows.ExtendRight(rowStart, x, w);
        claimed.Add(l, r, y);
        // The walk goes on mostly in the direction it came from: the rows a few away are read by
        // the next spans' scans. Asking for them now hides most of their memory latency.
        for (int py : {y - 3, y + 3})
            if (py >= 0 && py < h)
                rows.Prefetch(static_cast<std::size_t>(py) * w, l, r);
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            rows.PrepareRow(ny);
            top = rows.Scan(static_cast<std::size_t>(ny) * w, l, r, stack, top);
        }
    }
    return claimed;
}

} // namespace

bool Selection::SelectByFloodFill(const PixMapARGB32& map, unsigned char mode, const GPoint& seed,
                                  const MagicWandTolerance& tolerance)
{
    if (!(map.GetSize() == size))
        return false;
    const int w = size.cx, h = size.cy;
    const std::size_t count = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    const bool subtract = mode == SelModeSubtract;
    // The red, green and blue match eight samples at a time; where the walk mask starts all 0 (new
    // and subtract modes), rows are marked before the walk (MarkedRowsFloodFill).
    const bool vectorRgb = tolerance.hsb == 0 && HaveAvx2FloodFill() && tolerance.tolerance1 >= 0 &&
                           tolerance.tolerance2 >= 0 && tolerance.tolerance3 >= 0;
    const bool marking = vectorRgb && (mode == SelModeNew || subtract);

    // Work memory first: the stack, the scratch walk mask of subtract mode and the row flags of
    // the marking walk.
    std::unique_ptr<ServiceBlock> stack, scratch, rowFlags;
    if (count > 0) {
        stack = std::make_unique<ServiceBlock>(count * sizeof(std::uint32_t), false);
        if (!stack->Get())
            return false;
        if (subtract) {
            scratch = std::make_unique<ServiceBlock>(count, true);
            if (!scratch->Get())
                return false;
        }
        if (marking) {
            rowFlags = std::make_unique<ServiceBlock>(static_cast<std::size_t>(h), true);
            if (!rowFlags->Get())
                return false;
        }
    }

    const bool seedInside = seed.x >= 0 && seed.y >= 0 && seed.x < w && seed.y < h;
    if (mode == SelModeNew) {
        // The marking walk writes every row itself: each row it reaches when marking it, the
        // others when it clears the marks.
        if (!(marking && seedInside))
            PixChannel::Fill(0);
        bounds.Clear();
    }
    hueMode = tolerance.hsb != 0 ? 1 : 0;
    tolerances[0] = tolerance.tolerance1;
    tolerances[1] = tolerance.tolerance2;
    tolerances[2] = tolerance.tolerance3;
    scaledTolerances[0] = tolerances[0] / 360.0;
    scaledTolerances[1] = tolerances[1] / 100.0;
    scaledTolerances[2] = tolerances[2] / 100.0;

    if (!seedInside) {
        UpdateBounds();
        return true;
    }
    seedColor = map.GetPixelColor(seed);
    if (hueMode) {
        const HSB v(seedColor);
        seedHue = v.hue;
        seedSaturation = v.saturation;
        seedBrightness = v.brightness;
    } else {
        seedRed = seedColor.red >> 8;
        seedGreen = seedColor.green >> 8;
        seedBlue = seedColor.blue >> 8;
    }

    unsigned char* walkMask = subtract ? static_cast<unsigned char*>(scratch->Get()) : GetBits();
    auto* stackEntries = static_cast<std::uint32_t*>(stack->Get());
    Claimed claimed;
    if (hueMode) {
        const HsbMatch m{seedHue, seedSaturation, seedBrightness,
                         scaledTolerances[0], scaledTolerances[1], scaledTolerances[2]};
        const SampleRowsFloodFill<HsbMatch> rows{map.GetBits(), walkMask, m};
        claimed = Walk(rows, w, h, seed.x, seed.y, stackEntries);
    } else {
        const RgbMatch m{seedRed, seedGreen, seedBlue, tolerances[0], tolerances[1], tolerances[2]};
        if (vectorRgb) {
            auto limit = [](int t) { return static_cast<std::uint32_t>(std::min(t, 255)); };
            const std::uint32_t seedPixel = map.GetBits()[static_cast<std::size_t>(seed.y) * w + seed.x];
            const std::uint32_t limits =
                0xFF000000u | limit(tolerances[0]) << 16 | limit(tolerances[1]) << 8 | limit(tolerances[2]);
            if (marking) {
                const MarkedRowsFloodFill rows{map.GetBits(), walkMask, static_cast<unsigned char*>(rowFlags->Get()),
                                               w, count, m, seedPixel, limits};
                claimed = Walk(rows, w, h, seed.x, seed.y, stackEntries);
                // The scratch mask of subtract mode is read for its claimed samples only.
                if (!subtract)
                    rows.UnmarkRows(h, true);
            } else {
                const RgbRowsFloodFill rows{map.GetBits(), walkMask, m, seedPixel, limits};
                claimed = Walk(rows, w, h, seed.x, seed.y, stackEntries);
            }
        } else {
            const SampleRowsFloodFill<RgbMatch> rows{map.GetBits(), walkMask, m};
            claimed = Walk(rows, w, h, seed.x, seed.y, stackEntries);
        }
    }

    if (subtract) {
        // Only samples inside the claimed box were reached.
        unsigned char* bits = GetBits();
        const unsigned char* reached = walkMask;
        for (int y = claimed.top; y < claimed.bottom; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            for (int x = claimed.left; x < claimed.right; ++x)
                if (reached[row + x] == 255)
                    bits[row + x] = 0;
        }
        UpdateBounds();
    } else if (claimed.any) {
        // New and add modes only raise samples: the bounds grow by the claimed box (the mask
        // was cleared first in new mode, so there they are the box itself).
        const GRect box(claimed.left, claimed.top, claimed.right, claimed.bottom);
        bounds = bounds.IsEmpty() ? ClipRect(box) : ClipRect(GRect::Union(bounds, box));
    }
    return true;
}
