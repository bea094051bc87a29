/*
 * Tints the selected pixels with one colour according to their brightness. BuildRamp makes a
 * 256-entry ramp from black through the colour to white, and ColorizeOp looks each pixel up by its
 * largest channel, so the pixel's own hue and saturation are lost. The parameter record carries
 * the same colour as three separate integers.
 */
#include "effects/FxColorize.h"

#include "effects/IndexLookup.h"
#include "effects/PointFrame.h"

namespace {

// The default 0x80503C is red 128, green 80, blue 60, the same colour as the defaults in
// GetParamRecord; change them together.
const ParamTable<ColorizeParams> kTableFxColorize{
    .params = {{.key = "Color", .field = &ColorizeParams::color, .defaultValue = 0x80503C, .panelMin = 0, .panelMax = 0xFFFFFF,
                .record = {}, .clamped = false, .neutral = std::nullopt}},
    .presets = {{0, {0x80503C}}},
};

class ColorizeOp {
public:
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit ColorizeOp(const std::uint32_t ramp[256]) : lookup(ramp) {}

    std::uint32_t Scalar(std::uint32_t p) const
    {
        const std::uint32_t b = p & 0xFF, g = p >> 8 & 0xFF, r = p >> 16 & 0xFF;
        return lookup.Scalar(std::max(r, std::max(g, b)));
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const { return lookup.Avx2(MaxColourByte(p)); }

    LW_TARGET_AVX512 TableLookupOp::Tables512 BeginAvx512() const { return lookup.BeginAvx512(); }
    LW_TARGET_AVX512 __m512i Avx512(const TableLookupOp::Tables512& k, __m512i p) const
    {
        return lookup.Avx512(k, MaxColourByte(p));
    }

private:
    IndexLookup lookup;
};

} // namespace

FxColorize::FxColorize() : ParamEffect(EffectIdColorize, kTableFxColorize)
{
    InitParams();
}

const ParamTable<ColorizeParams>& FxColorize::Params()
{
    return kTableFxColorize;
}

// Refills the record with fixed defaults, not the current colour. SetFromParamRecord reads the
// entries by position, so the order red, green, blue must stay.
EffectParamRecord* FxColorize::GetParamRecord()
{
    EffectParamRecord& record = ClassParamRecord(GetId());
    record.Reset(GetId());
    record.AddInt(LoadGStr(49960), 0, 255, 128); // "Rood"
    record.AddInt(LoadGStr(49549), 0, 255, 80);  // "Groen"
    record.AddInt(LoadGStr(49338), 0, 255, 60);  // "Blauw"
    return &record;
}

void FxColorize::SetFromParamRecord()
{
    const EffectParamRecord& record = ClassParamRecord(GetId());
    // A record that is too short or has an entry of another kind leaves the colour as it was.
    if (record.GetCount() < 3)
        return;
    for (std::uint32_t i = 0; i < 3; ++i)
        if (record.GetKind(i) != EffectParamRecord::KindInt)
            return;
    const auto entry = [&](std::uint32_t i) { return static_cast<std::uint32_t>(record.GetValue(i)); };
    ColorizeParams p = Values();
    // 128, 80 and 60 pack to 0x80503C. There is no masking, so entries must lie in 0..255 or they
    // would carry into the next channel.
    p.color = static_cast<std::int32_t>(entry(0) * 65536u + entry(1) * 256u + entry(2));
    SetValues(p);
}

void FxColorize::BuildRamp(std::int32_t color, std::uint32_t ramp[256])
{
    const int c[3] = {color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF}; // blue, green, red
    for (int i = 0; i < 256; ++i) {
        std::uint32_t v = 0;
        for (int k = 0; k < 3; ++k) {
            // The lower half rises from 0 towards c, the upper half runs from c at 128 to 255 at
            // 255. For c = 80, i = 64 gives 40, 128 gives 80, 191 gives 166 and 255 gives 255; no
            // clamp is needed, as both halves stay within a byte.
            const int x = i < 128 ? (c[k] * i) >> 7 : ((127 - (i - 128)) * c[k] + 255 * (i - 128)) / 127;
            v |= static_cast<std::uint32_t>(x) << (8 * k);
        }
        ramp[i] = v;
    }
}

bool FxColorize::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    std::uint32_t ramp[256];
    BuildRamp(Values().color, ramp);
    return ApplyPointOp(*this, ColorizeOp(ramp), rect, dst, src, mask);
}
