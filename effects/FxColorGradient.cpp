/*
 * Replaces the colour of each selected pixel by an entry of a 256-colour table. Apply first turns
 * the parameter map into pixel colours, with byte order and reversal already dealt with, then uses
 * the mode to choose an index type. Run puts that type into GradientOp, which computes the index
 * and looks it up. Every index type has a scalar, an AVX2 and an AVX-512 form; they must return
 * the same index in 0..255, or the result would depend on which form handled the pixel.
 */
#include "effects/FxColorGradient.h"

#include <algorithm>
#include <cmath>

#include "effects/IndexLookup.h"
#include "effects/PointFrame.h"

namespace {

// Reverse comes first so that preset 0, which turns it on, leaves the mode alone. The map is read
// and written below.
const ParamTable<ColorGradientParams> kTableFxColorGradient{
    .params =
        {
            {.key = "Reverse", .field = &ColorGradientParams::reverse, .defaultValue = 0, .panelMin = 0, .panelMax = 1, .record = {},
             .clamped = false, .neutral = std::nullopt},
            {.key = "Mode", .field = &ColorGradientParams::mode, .defaultValue = 0, .panelMin = 0, .panelMax = 5, .record = {},
             .clamped = false, .neutral = std::nullopt},
        },
    .presets = {{0, {1}}},
};

// These numbers are the values the mode parameter holds, so renumbering them would change the
// meaning of parameters already set.
enum Mode { Brightness = 0, Hue = 1, Intensity = 2, Red = 3, Green = 4, Blue = 5 };

// Finds the hue in degrees from the largest channel and scales 0..360 to an index. Pure green
// gives 120 degrees and index 85, pure blue 240 degrees and index 170.
int HueIndex(std::uint32_t p)
{
    const float r = static_cast<float>(p >> 16 & 0xFF), g = static_cast<float>(p >> 8 & 0xFF),
                b = static_cast<float>(p & 0xFF);
    const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const float delta = mx - mn;
    // Black and greys have no hue and take index 0. The test for mx = 0 comes first so that delta
    // / mx is not 0 / 0, and a zero delta must not reach the divisions below.
    if (mx == 0 || delta / mx == 0)
        return 0;
    float hue;
    // On a tie red wins over green and green over blue: yellow (255, 255, 0) takes the red case
    // and gets 60 degrees. The vector forms have to keep this priority.
    if (r == mx)
        hue = 60 * (g - b) / delta;
    else if (g == mx)
        hue = 60 * (b - r) / delta + 120;
    else
        hue = 60 * (r - g) / delta + 240;
    // Negative values arise in the red case when blue exceeds green: (255, 0, 128) gives about
    // -30.1, which becomes 329.9.
    if (hue < 0)
        hue += 360;
    if (hue >= 360)
        hue -= 360;
    // The cast truncates: 329.9 degrees scale to 233.67 and give 233. The highest hue that byte
    // channels can produce is about 359.76, so the index ends at 254 and the last table entry is
    // not reached in this mode.
    return static_cast<int>(hue * 255 / 360);
}

// Measures how far blue stands above the smallest channel, relative to the largest. Red 200, green
// 50, blue 100 gives 50 * 255 / 200 = 63; the result is 0 whenever blue is itself the smallest. As
// b - mn cannot exceed mx, the index stays within 0..255.
int IntensityIndex(std::uint32_t p)
{
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    return mx == 0 ? 0 : (b - mn) * 255 / mx;
}

// The index of each mode, lane by lane.
struct MaxIndex {
    // Goes through Index, so the public function and the scalar path share one definition of
    // brightness.
    static int Scalar(std::uint32_t p) { return FxColorGradient::Index(p, Brightness); }
    LW_TARGET_AVX2 static __m256i Avx2(__m256i p) { return MaxColourByte(p); }
    LW_TARGET_AVX512 static __m512i Avx512(__m512i p) { return MaxColourByte(p); }
};

// Shift is the bit position of the channel: 16 red, 8 green, 0 blue. The mask removes the bytes
// above it, including alpha, which would otherwise push the index past 255.
template <int Shift>
struct ChannelIndex {
    static int Scalar(std::uint32_t p) { return p >> Shift & 0xFF; }
    LW_TARGET_AVX2 static __m256i Avx2(__m256i p)
    {
        return _mm256_and_si256(_mm256_srli_epi32(p, Shift), _mm256_set1_epi32(0xFF));
    }
    LW_TARGET_AVX512 static __m512i Avx512(__m512i p)
    {
        return _mm512_and_si512(avx512::Srli(p, Shift), _mm512_set1_epi32(0xFF));
    }
};

// Serves modes outside 0..5: every selected pixel gets the first colour of the table, in line with
// the default case of Index.
struct ZeroIndex {
    static int Scalar(std::uint32_t) { return 0; }
    LW_TARGET_AVX2 static __m256i Avx2(__m256i) { return _mm256_setzero_si256(); }
    LW_TARGET_AVX512 static __m512i Avx512(__m512i) { return _mm512_setzero_si512(); }
};

// Hue in single precision with the scalar code's operations in its order: one division serves the
// three cases, since only the numerator and the offset differ.
struct HueIndexOp {
    static int Scalar(std::uint32_t p) { return HueIndex(p); }

    LW_TARGET_AVX2 static __m256i Avx2(__m256i p)
    {
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byte));
        const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
        const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
        const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b)), mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
        const __m256 delta = _mm256_sub_ps(mx, mn);
        const __m256 zero = _mm256_setzero_ps();
        // The three masks exclude one another and together cover every lane, with red first and
        // green second as in HueIndex. That lets the numerators and offsets below be joined with a
        // plain OR, since the lanes not chosen hold zero bits.
        const __m256 isRed = _mm256_cmp_ps(r, mx, _CMP_EQ_OQ);
        const __m256 isGreen = _mm256_andnot_ps(isRed, _mm256_cmp_ps(g, mx, _CMP_EQ_OQ));
        const __m256 isBlue = _mm256_andnot_ps(_mm256_or_ps(isRed, isGreen), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
        __m256 diff = _mm256_and_ps(isRed, _mm256_sub_ps(g, b));
        diff = _mm256_or_ps(diff, _mm256_and_ps(isGreen, _mm256_sub_ps(b, r)));
        diff = _mm256_or_ps(diff, _mm256_and_ps(isBlue, _mm256_sub_ps(r, g)));
        // Red lanes match neither mask and keep the offset 0.
        const __m256 offset = _mm256_or_ps(_mm256_and_ps(isGreen, _mm256_set1_ps(120)),
                                           _mm256_and_ps(isBlue, _mm256_set1_ps(240)));
        // Grey lanes divide 0 by 0 here and carry a NaN onwards. It fails both ordered comparisons
        // below, and its meaningless index is cleared by the flat mask at the end. The product is
        // formed before the division, as in the scalar code; another order could round differently
        // and change an index.
        __m256 hue = _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(60), diff), delta), offset);
        hue = _mm256_add_ps(hue, _mm256_and_ps(_mm256_cmp_ps(hue, zero, _CMP_LT_OQ), _mm256_set1_ps(360)));
        hue = _mm256_sub_ps(hue, _mm256_and_ps(_mm256_cmp_ps(hue, _mm256_set1_ps(360), _CMP_GE_OQ), _mm256_set1_ps(360)));
        // Truncates like the scalar cast; a rounding conversion would turn 233.67 into 234.
        const __m256i index =
            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(hue, _mm256_set1_ps(255)), _mm256_set1_ps(360)));
        // max = 0 or delta / max = 0 (delta = 0, as the maximum is at least 1): index 0.
        const __m256 flat = _mm256_cmp_ps(delta, zero, _CMP_EQ_OQ);
        return _mm256_andnot_si256(_mm256_castps_si256(flat), index);
    }

    LW_TARGET_AVX512 static __m512i Avx512(__m512i p)
    {
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512 b = avx512::ToFloat(_mm512_and_si512(p, byte));
        const __m512 g = avx512::ToFloat(_mm512_and_si512(avx512::Srli(p, 8), byte));
        const __m512 r = avx512::ToFloat(_mm512_and_si512(avx512::Srli(p, 16), byte));
        const __m512 mx = avx512::Max(r, avx512::Max(g, b)), mn = avx512::Min(r, avx512::Min(g, b));
        const __m512 delta = _mm512_sub_ps(mx, mn);
        const __mmask16 isRed = _mm512_cmp_ps_mask(r, mx, _CMP_EQ_OQ);
        const __mmask16 isGreen = static_cast<__mmask16>(~isRed & _mm512_cmp_ps_mask(g, mx, _CMP_EQ_OQ));
        const __mmask16 isBlue = static_cast<__mmask16>(~(isRed | isGreen));
        // Red lanes get g - b and the others zero; the two masked subtractions then fill the green
        // and blue lanes and leave the rest of diff as it was.
        __m512 diff = _mm512_maskz_sub_ps(isRed, g, b);
        diff = _mm512_mask_sub_ps(diff, isGreen, b, r);
        diff = _mm512_mask_sub_ps(diff, isBlue, r, g);
        __m512 offset = _mm512_maskz_mov_ps(isGreen, _mm512_set1_ps(120));
        offset = _mm512_mask_mov_ps(offset, isBlue, _mm512_set1_ps(240));
        __m512 hue = _mm512_add_ps(_mm512_div_ps(_mm512_mul_ps(_mm512_set1_ps(60), diff), delta), offset);
        hue = _mm512_mask_add_ps(hue, _mm512_cmp_ps_mask(hue, _mm512_setzero_ps(), _CMP_LT_OQ), hue, _mm512_set1_ps(360));
        hue = _mm512_mask_sub_ps(hue, _mm512_cmp_ps_mask(hue, _mm512_set1_ps(360), _CMP_GE_OQ), hue, _mm512_set1_ps(360));
        const __m512i index = avx512::Truncate(_mm512_div_ps(_mm512_mul_ps(hue, _mm512_set1_ps(255)), _mm512_set1_ps(360)));
        const __mmask16 flat = _mm512_cmp_ps_mask(delta, _mm512_setzero_ps(), _CMP_EQ_OQ);
        // Inverting flat keeps the index where there is a hue and writes 0 for greys and black,
        // whose division gave no number.
        return _mm512_maskz_mov_epi32(static_cast<__mmask16>(~flat), index);
    }
};

// (B - min) x 255 / max by a single-precision division: the quotient is at most 255, so its
// rounding never reaches the next whole number and the truncation gives the integer quotient.
struct IntensityIndexOp {
    static int Scalar(std::uint32_t p) { return IntensityIndex(p); }

    LW_TARGET_AVX2 static __m256i Avx2(__m256i p)
    {
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256i b = _mm256_and_si256(p, byte);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b)), mn = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        // The product is at most 255 * 255 = 65025, which a float holds exactly, so the division
        // is the one step that can round.
        const __m256i num = _mm256_mullo_epi32(_mm256_sub_epi32(b, mn), _mm256_set1_epi32(255));
        const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(mx)));
        // Black lanes divided 0 by 0; their result is replaced by 0, as in IntensityIndex.
        return _mm256_andnot_si256(_mm256_cmpeq_epi32(mx, _mm256_setzero_si256()), q);
    }

    LW_TARGET_AVX512 static __m512i Avx512(__m512i p)
    {
        const __m512i byte = _mm512_set1_epi32(0xFF);
        const __m512i b = _mm512_and_si512(p, byte);
        const __m512i g = _mm512_and_si512(avx512::Srli(p, 8), byte);
        const __m512i r = _mm512_and_si512(avx512::Srli(p, 16), byte);
        const __m512i mx = avx512::Max(r, avx512::Max(g, b)), mn = avx512::Min(r, avx512::Min(g, b));
        const __m512i num = _mm512_mullo_epi32(_mm512_sub_epi32(b, mn), _mm512_set1_epi32(255));
        const __m512i q = avx512::Truncate(_mm512_div_ps(avx512::ToFloat(num), avx512::ToFloat(mx)));
        // Testing mx against itself sets the mask bit where mx is not 0, so black lanes come out
        // as 0.
        return _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(mx, mx), q);
    }
};

// Joins an index type with the colour table. Index must offer static Scalar, Avx2 and Avx512
// functions; the table state from BeginAvx512 is passed back to Avx512 as k.
template <class Index>
class GradientOp {
public:
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit GradientOp(const std::uint32_t colours[256]) : lookup(colours) {}

    std::uint32_t Scalar(std::uint32_t p) const { return lookup.Scalar(static_cast<std::uint32_t>(Index::Scalar(p))); }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const { return lookup.Avx2(Index::Avx2(p)); }

    LW_TARGET_AVX512 TableLookupOp::Tables512 BeginAvx512() const { return lookup.BeginAvx512(); }
    LW_TARGET_AVX512 __m512i Avx512(const TableLookupOp::Tables512& k, __m512i p) const
    {
        return lookup.Avx512(k, Index::Avx512(p));
    }

private:
    IndexLookup lookup;
};

// Fixes the index type at compile time, so the mode is examined once for each Apply and not for
// each pixel.
template <class Index>
bool Run(LW::Effect& fx, const std::uint32_t colours[256], const GRect& rect, PixMapARGB32& dst,
         const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(fx, GradientOp<Index>(colours), rect, dst, src, mask);
}

} // namespace

FxColorGradient::FxColorGradient() : ParamEffect(EffectIdColorGradient, kTableFxColorGradient)
{
    InitParams();
}

const ParamTable<ColorGradientParams>& FxColorGradient::Params()
{
    return kTableFxColorGradient;
}

void FxColorGradient::GetParams(GParamSet& set) const
{
    ParamEffect::GetParams(set);
    // The map is an array outside the parameter table, so the base call does not cover it.
    set.SetUIntArray("Map", Values().map.data(), 256);
}

void FxColorGradient::SetParams(const GParamSet& set)
{
    // Edits a copy of the current values and stores it with one SetValues call. The base version
    // is not called, so a parameter added to the table must also be read here.
    ColorGradientParams p = Values();
    set.GetUIntArray("Map", p.map.data(), 256);
    set.GetInt("Mode", p.mode);
    set.GetBool("Reverse", p.reverse);
    SetValues(p);
}

// Scalar definition of the index for all modes; unknown modes give 0. Its cases must stay in step
// with the index types chosen in Apply.
int FxColorGradient::Index(std::uint32_t p, std::int32_t mode)
{
    switch (mode) {
    case Brightness: return static_cast<int>(std::max(p >> 16 & 0xFF, std::max(p >> 8 & 0xFF, p & 0xFF)));
    case Hue: return HueIndex(p);
    case Intensity: return IntensityIndex(p);
    case Red: return p >> 16 & 0xFF;
    case Green: return p >> 8 & 0xFF;
    case Blue: return p & 0xFF;
    default: return 0;
    }
}

bool FxColorGradient::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ColorGradientParams p = Values();
    // The pixel each index gives: the map entry's red low, blue third.
    std::uint32_t colours[256];
    // Swaps red and blue and drops the map's top byte: the entry 0x000000FF, pure red in the map,
    // becomes 0x00FF0000. With reverse set, index 0 takes entry 255, so the pixel code needs no
    // knowledge of either rule.
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t f = p.map[static_cast<std::size_t>(p.reverse ? 255 - i : i)];
        colours[i] = (f & 0xFF) << 16 | (f & 0xFF00) | (f >> 16 & 0xFF);
    }
    switch (p.mode) {
    case Brightness: return Run<MaxIndex>(*this, colours, rect, dst, src, mask);
    case Hue: return Run<HueIndexOp>(*this, colours, rect, dst, src, mask);
    case Intensity: return Run<IntensityIndexOp>(*this, colours, rect, dst, src, mask);
    case Red: return Run<ChannelIndex<16>>(*this, colours, rect, dst, src, mask);
    case Green: return Run<ChannelIndex<8>>(*this, colours, rect, dst, src, mask);
    case Blue: return Run<ChannelIndex<0>>(*this, colours, rect, dst, src, mask);
    default: return Run<ZeroIndex>(*this, colours, rect, dst, src, mask);
    }
}
