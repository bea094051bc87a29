/*
 * Blurs the colour channels of a rectangle. Both entry points go through RunGaussBlur, which has
 * the maps checked and clipped and sets up the progress before it starts the soften with a sink
 * for the finished rows. Apply takes each row as three byte planes and joins them into the
 * destination, keeping its alpha, with the kernel of the active pixel path; ApplyGaussRows takes
 * packed pixels and leaves the writing to the caller's finisher. The three join kernels must agree
 * on every pixel, since the vector ones hand their tail to the scalar one.
 */
#include "effects/FxGaussBlur.h"

#include <array>
#include <memory>

#include <immintrin.h>

#include "document/PixChannelSoften.h"
#include "effects/Avx512Ops.h"
#include "effects/FilterFrame.h"

namespace {

// A radius outside 1..127 has no window in the column ring.
const ParamTable<GaussBlurParams> kTableFxGaussBlur{
    .params = {{.key = "Sigma", .field = &GaussBlurParams::radius, .defaultValue = 2.0, .panelMin = 1, .panelMax = 100,
                .record = {RecordEntrySpec::Int, 49921, 1, 100, 2}, .clamped = true, .neutral = std::nullopt,
                .floatInSet = true}},
    .presets = {},
};

// What the rows' sink reads and writes besides the blur: the destination's rows and the mask's.
std::array<SoftenSinkMemory, 2> GaussSinkMemory(const filterframe::Maps& maps)
{
    const GRect& r = maps.r;
    const auto width = static_cast<std::size_t>(r.right - r.left);
    std::array<SoftenSinkMemory, 2> memory{};
    // The base is map row 0 at the rectangle's left column, not row r.top, so a row is reached
    // with the map's own y. Stride and length are in bytes, four to a pixel.
    memory[0] = {maps.dst + r.left, static_cast<std::ptrdiff_t>(maps.width) * 4, width * 4};
    // The mask has one byte per pixel, so its stride and length are plain widths. Without a mask
    // the second entry keeps its zero values.
    if (maps.mask)
        memory[1] = {maps.mask + r.left, maps.width, width};
    return memory;
}

// d[i] = its own alpha with the blurred colour (blue, green and red bytes of the planes), or with
// s[i]'s colour where the mask is 0; n pixels. The blurred row is joined straight into the
// destination instead of being built as pixels first.
void CombineGaussPlanesScalar(const std::uint32_t* s, const unsigned char* b, const unsigned char* g, const unsigned char* r,
                         std::uint32_t* d, const std::uint8_t* m, int n)
{
    for (int i = 0; i < n; ++i) {
        // The top byte stays 0, because the alpha comes from the old d[i]. Blue 0x10, green 0x20
        // and red 0x30 give 0x00302010.
        const std::uint32_t v = static_cast<std::uint32_t>(b[i]) | static_cast<std::uint32_t>(g[i]) << 8 |
                                static_cast<std::uint32_t>(r[i]) << 16;
        d[i] = filterframe::Put(d[i], v, s[i], m, static_cast<std::size_t>(i));
    }
}

LW_TARGET_AVX2 void CombineGaussPlanesAvx2(const std::uint32_t* s, const unsigned char* b, const unsigned char* g,
                                      const unsigned char* r, std::uint32_t* d, const std::uint8_t* m, int n)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(filterframe::kAlpha));
    int i = 0;
    // Each plane load takes exactly 8 bytes, so a full step never reads past pixel n - 1.
    for (; i + 8 <= n; i += 8) {
        const __m256i vb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i vg = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + i)));
        const __m256i vr = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + i)));
        __m256i t = _mm256_or_si256(vb, _mm256_or_si256(_mm256_slli_epi32(vg, 8), _mm256_slli_epi32(vr, 16)));
        if (m) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            const __m256i vm = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)));
            // The compare fills a lane with ones where the mask byte is 0, and the blend takes the
            // source there. Any other mask value, even 1, selects the blurred colour in full;
            // nothing is mixed by degree.
            t = _mm256_blendv_epi8(t, u, _mm256_cmpeq_epi32(vm, _mm256_setzero_si256()));
        }
        // The destination is read before it is written, since its alpha bytes must survive the
        // store.
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_and_si256(old, alpha), _mm256_andnot_si256(alpha, t)));
    }
    // The scalar tail runs with clean upper vector halves.
    _mm256_zeroupper();
    // A null mask has to stay null here: null plus i would pass the scalar code's test and be read
    // as a mask.
    CombineGaussPlanesScalar(s + i, b + i, g + i, r + i, d + i, m ? m + i : nullptr, n - i);
}

// Bytes 4j, 4j + 1 and 4j + 2 of the q-th 16 pixels of 64: blue and green from the interleaved
// pairs (table a, pixels 32 * (q / 2) on), red from table b; byte 4j + 3 is the destination's.
struct GaussJoinPermutes {
    // In the two-table permute, indexes 0..63 pick from the first table and 64..127 from the
    // second. Row h therefore yields b, g, b, g and so on for pixels 32 * h to 32 * h + 31.
    alignas(64) unsigned char pairs[2][64] = {};
    alignas(64) unsigned char pixels[4][64] = {};
    constexpr GaussJoinPermutes()
    {
        for (int i = 0; i < 32; ++i)
            for (int h = 0; h < 2; ++h) {
                pairs[h][2 * i] = static_cast<unsigned char>(32 * h + i);
                pairs[h][2 * i + 1] = static_cast<unsigned char>(64 + 32 * h + i);
            }
        for (int q = 0; q < 4; ++q)
            for (int j = 0; j < 16; ++j) {
                // Traced for q = 3, j = 5, which is pixel 53: the blue index is 32 + 10 = 42, and
                // byte 42 of the second pair vector was filled from b[32 + 21], again pixel 53.
                // The red index is 64 + 48 + 5 = 117, byte 53 of the red table.
                pixels[q][4 * j] = static_cast<unsigned char>(32 * (q % 2) + 2 * j);
                pixels[q][4 * j + 1] = static_cast<unsigned char>(32 * (q % 2) + 2 * j + 1);
                pixels[q][4 * j + 2] = static_cast<unsigned char>(64 + 16 * q + j);
                // A filler index: the byte it fetches is replaced by the destination's alpha
                // before the store.
                pixels[q][4 * j + 3] = 0;
            }
    }
};

// Made at compile time: no first-use guard inside the vector code.
constexpr GaussJoinPermutes kGaussJoin{};

LW_TARGET_AVX512 void CombineGaussPlanesAvx512(const std::uint32_t* s, const unsigned char* b, const unsigned char* g,
                                          const unsigned char* r, std::uint32_t* d, const std::uint8_t* m, int n)
{
    // One bit per byte, with bit 3 of every group of four set: the alpha byte of each
    // little-endian pixel.
    constexpr __mmask64 alphaBytes = 0x8888888888888888ull;
    const __m512i pairs0 = _mm512_load_si512(kGaussJoin.pairs[0]), pairs1 = _mm512_load_si512(kGaussJoin.pairs[1]);
    __m512i pixels[4];
    for (int q = 0; q < 4; ++q)
        pixels[q] = _mm512_load_si512(kGaussJoin.pixels[q]);
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i vb = _mm512_loadu_si512(b + i), vg = _mm512_loadu_si512(g + i), vr = _mm512_loadu_si512(r + i);
        const __m512i bg[2] = {_mm512_permutex2var_epi8(vb, pairs0, vg), _mm512_permutex2var_epi8(vb, pairs1, vg)};
        __mmask64 chosen = ~__mmask64{0};
        if (m) {
            const __m512i vm = _mm512_loadu_si512(m + i);
            // One bit per pixel, set where the mask byte is not 0. Quarter q below uses bits 16 *
            // q to 16 * q + 15.
            chosen = _mm512_test_epi8_mask(vm, vm);
        }
        for (int q = 0; q < 4; ++q) {
            std::uint32_t* dq = d + i + 16 * q;
            __m512i t = _mm512_permutex2var_epi8(bg[q / 2], pixels[q], vr);
            // The bits are inverted because a set bit in this blend takes the second operand, the
            // source.
            if (m)
                t = _mm512_mask_blend_epi32(static_cast<__mmask16>(~(chosen >> (16 * q))), t,
                                            _mm512_loadu_si512(s + i + 16 * q));
            _mm512_storeu_si512(dq, _mm512_mask_blend_epi8(alphaBytes, t, _mm512_loadu_si512(dq)));
        }
    }
    // Takes what the 64-pixel loop left over. For n = 100 that loop does 64 pixels, this one 32,
    // and the scalar tail the last 4.
    for (; i + 16 <= n; i += 16) {
        const __m512i vb = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m512i vg = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i)));
        const __m512i vr = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i)));
        __m512i t = _mm512_or_si512(vb, _mm512_or_si512(avx512::Slli(vg, 8), avx512::Slli(vr, 16)));
        if (m) {
            const __m512i vm = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)));
            // The operands stand the other way round than in the loop above, so the mask test is
            // used without inverting it: a set bit keeps the blurred pixel.
            t = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(vm, vm), _mm512_loadu_si512(s + i), t);
        }
        _mm512_storeu_si512(d + i, _mm512_mask_blend_epi8(alphaBytes, t, _mm512_loadu_si512(d + i)));
    }
    // The scalar tail runs with clean upper vector halves.
    _mm256_zeroupper();
    CombineGaussPlanesScalar(s + i, b + i, g + i, r + i, d + i, m ? m + i : nullptr, n - i);
}

void CombineGaussPlanes(PixelPath path, const std::uint32_t* s, const unsigned char* b, const unsigned char* g,
                   const unsigned char* r, std::uint32_t* d, const std::uint8_t* m, int n)
{
    switch (path) {
    case PixelPath::Avx512: CombineGaussPlanesAvx512(s, b, g, r, d, m, n); break;
    case PixelPath::Avx2: CombineGaussPlanesAvx2(s, b, g, r, d, m, n); break;
    default: CombineGaussPlanesScalar(s, b, g, r, d, m, n); break;
    }
}

// The frame around a blur of the rectangle: the maps checked and clipped (an aliased source read
// from a copy) and the rows' progress, above 160 000 pixels one step per row from the top;
// soften(maps, taken) runs the blur.
template <class Soften>
bool RunGaussBlur(LW::Effect& effect, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                  const PixChannel* mask, Soften&& soften)
{
    using namespace filterframe;
    Maps maps;
    // Holds the copied source, if one is made, and must live until soften returns because maps.src
    // may point into it.
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, maps, copy);
    // An empty rectangle counts as success; any other result but Run is a failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = maps.r;
    // Widened before multiplying so that a huge rectangle can't overflow int. The test is strict:
    // 400 x 400 pixels report nothing, 401 x 400 do.
    const bool report = static_cast<long long>(r.right - r.left) * (r.bottom - r.top) > 160000;
    // Steps are counted from 0, so the last row's step equals this rows - 1 maximum.
    if (report)
        effect.ProgressBegin(r.bottom - r.top - 1);
    return soften(maps, [&](int y) {
        if (report)
            effect.ProgressStep(y - r.top);
    });
}

} // namespace

bool ApplyGaussRows(LW::Effect& effect, int radius, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                    const PixChannel* mask, const GaussRowFinish& finish)
{
    return RunGaussBlur(effect, rect, dst, src, mask, [&](const filterframe::Maps& maps, const SoftenRowTaken& taken) {
        const GRect& r = maps.r;
        return SoftenPixelsRect(
            radius, maps.src, GSize(maps.width, maps.height), r,
            [&](int y, std::uint32_t* blurred) {
                // The blurred row starts at index 0 for the rectangle's left edge, while the map
                // pointers need the full offset to line up with it.
                const std::size_t at = maps.At(r.left, y);
                // The finisher alone writes the destination, so keeping the alpha and honouring
                // the mask are its duties; CombineGaussPlanes plays no part on this route.
                finish(y, blurred, maps.src + at, maps.dst + at, maps.mask ? maps.mask + at : nullptr, r.right - r.left);
            },
            taken, GaussSinkMemory(maps));
    });
}

FxGaussBlur::FxGaussBlur() : ParamEffect(EffectIdGaussBlur, kTableFxGaussBlur)
{
    InitParams();
}

const ParamTable<GaussBlurParams>& FxGaussBlur::Params()
{
    return kTableFxGaussBlur;
}

bool FxGaussBlur::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    // Read once and captured, so all rows of one run are joined by the same kernel.
    const PixelPath path = ActivePixelPath();
    return RunGaussBlur(*this, rect, dst, src, mask, [&](const filterframe::Maps& maps, const SoftenRowTaken& taken) {
        const GRect& r = maps.r;
        return SoftenPixelsRectPlanes(
            Values().radius, maps.src, GSize(maps.width, maps.height), r,
            [&](int y, const unsigned char* blue, const unsigned char* green, const unsigned char* red) {
                const std::size_t at = maps.At(r.left, y);
                CombineGaussPlanes(path, maps.src + at, blue, green, red, maps.dst + at, maps.mask ? maps.mask + at : nullptr,
                              r.right - r.left);
            },
            taken, GaussSinkMemory(maps));
    });
}
