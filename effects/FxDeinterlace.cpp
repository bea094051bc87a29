/*
 * Replaces the colours of every second row with those of a neighbouring row or with the mean of
 * the rows above and below. Apply prepares the maps, gives each worker a row buffer of its own and
 * picks a source for each row. MeanRow fills the buffer with scalar, AVX2 or AVX-512 code, all by
 * the same integer formula, and CombineRow then merges the chosen colours into the target under
 * the mask.
 */
#include "effects/FxDeinterlace.h"

#include <memory>
#include <new>
#include <vector>

#include "effects/FilterFrame.h"

namespace {

const ParamTable<DeinterlaceParams> kTableFxDeinterlace{
    .params =
        {
            {.key = "Odd", .field = &DeinterlaceParams::odd, .defaultValue = 0, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 50110, 0, 1, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "Interp", .field = &DeinterlaceParams::interp, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49684, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

// Each byte the mean of the two bytes, rounded down: (a & b) + (a ^ b) / 2 without carries
// between the bytes.
inline std::uint32_t Mean(std::uint32_t a, std::uint32_t b)
{
    // The mask clears the bit that the shift brings down from the next higher byte. For bytes 5
    // and 8, the common bits are 0 and the differing bits 13, so the result is 0 + 13 / 2 = 6. No
    // byte's sum passes 255, so one plain 32-bit addition serves all four.
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

void MeanScalar(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = Mean(a[i], b[i]);
}

LW_TARGET_AVX2 void MeanAvx2(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n)
{
    const __m256i low7 = _mm256_set1_epi32(0x7F7F7F7F);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i half = _mm256_and_si256(_mm256_srli_epi32(_mm256_xor_si256(x, y), 1), low7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi32(_mm256_and_si256(x, y), half));
    }
    // The scalar loop finishes the fewer than 8 pixels left: with n = 19, vectors do 16 and this
    // call 3.
    MeanScalar(a + i, b + i, out + i, n - i);
}

LW_TARGET_AVX512 void MeanAvx512(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n)
{
    const __m512i low7 = _mm512_set1_epi32(0x7F7F7F7F);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i x = _mm512_loadu_si512(a + i);
        const __m512i y = _mm512_loadu_si512(b + i);
        const __m512i half = _mm512_and_si512(avx512::Srli(_mm512_xor_si512(x, y), 1), low7);
        _mm512_storeu_si512(out + i, _mm512_add_epi32(_mm512_and_si512(x, y), half));
    }
    MeanScalar(a + i, b + i, out + i, n - i);
}

void MeanRow(PixelPath path, const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n)
{
    switch (path) {
    case PixelPath::Avx512: MeanAvx512(a, b, out, n); break;
    case PixelPath::Avx2: MeanAvx2(a, b, out, n); break;
    default: MeanScalar(a, b, out, n); break;
    }
}

} // namespace

FxDeinterlace::FxDeinterlace() : ParamEffect(EffectIdDeinterlace, kTableFxDeinterlace)
{
    InitParams();
}

const ParamTable<DeinterlaceParams>& FxDeinterlace::Params()
{
    return kTableFxDeinterlace;
}

bool FxDeinterlace::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    using namespace filterframe;
    const DeinterlaceParams p = Values();
    Maps maps;
    std::unique_ptr<PixMapARGB32> copy;
    const Prepared prepared = Prepare(rect, dst, src, mask, maps, copy);
    // An empty area is a success with nothing to do; any other result but Run is reported as a
    // failure.
    if (prepared != Prepared::Run)
        return prepared == Prepared::Empty;
    const GRect r = maps.r;
    const int n = r.right - r.left;
    const int h = maps.height;
    const int threads = ThreadsFor(r, static_cast<long long>(n) * (r.bottom - r.top), 1 << 18);
    // Workers run at the same time, so each needs its own mean row. All are allocated before
    // RunRows starts, so running out of memory returns false with no row processed.
    std::vector<std::unique_ptr<std::uint32_t[]>> means(static_cast<std::size_t>(threads));
    for (auto& row : means) {
        row.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
        if (!row)
            return false;
    }
    const PixelPath path = ActivePixelPath();
    // The quotient falls to 0 for rows wider than 65536 pixels, hence the minimum of 1; a width of
    // 1000 gives 65.
    RunRows(*this, r, RowPlan(r), threads, std::max(1, (1 << 16) / n), [&](int worker, int y0, int y1) {
        std::uint32_t* mean = means[static_cast<std::size_t>(worker)].get();
        for (int y = y0; y < y1; ++y) {
            // The row whose colours this row takes, or -1 for the mean of the rows around it.
            int from = y;
            // Parity counts from the top of the map, not of the rectangle. With interp 1 and
            // height 4, odd set gives row 1 the mean of rows 0 and 2, and row 3, the last, takes
            // row 2. With height 5 and odd 0, row 0 takes row 1, row 2 the mean of 1 and 3, and
            // row 4 keeps its own colours.
            if (p.odd != 0 && y % 2 == 1)
                from = p.interp == 1 && y < h - 1 ? -1 : y - 1;
            else if (p.odd == 0 && y % 2 == 0 && y < h - 1)
                from = p.interp == 1 && y > 0 ? -1 : y + 1;
            const std::uint32_t* colours;
            if (from >= 0) {
                colours = maps.src + maps.At(r.left, from);
            } else {
                // Only rows with 0 < y < h - 1 get here, so both neighbours are on the map, even
                // where they lie outside the rectangle.
                MeanRow(path, maps.src + maps.At(r.left, y - 1), maps.src + maps.At(r.left, y + 1), mean, n);
                colours = mean;
            }
            const std::size_t at = maps.At(r.left, y);
            CombineRow(path, maps.src + at, colours, maps.dst + at, maps.mask ? maps.mask + at : nullptr, n);
        }
    });
    return true;
}
