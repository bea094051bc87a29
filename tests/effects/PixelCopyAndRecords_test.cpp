// Pixelize and deinterlace, and the batch records of this family's effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxColorGradient.h"
#include "effects/FxConvolution.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxPixelize.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxToneCurve.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::SameBytes;

// The result starts as a copy of the source, so pixels outside the rectangle must still equal it
// afterwards. A failed Apply is reported with EXPECT_TRUE, as the ASSERT macros cannot be used in
// a function that returns a value.
PixMapARGB32 Applied(LW::Effect& fx, const PixMapARGB32& src, const GRect& r)
{
    PixMapARGB32 dst(src);
    EXPECT_TRUE(fx.Apply(r, dst, src, nullptr));
    return dst;
}

// Drops the top byte, the alpha, so comparisons made through this say nothing about it.
std::uint32_t Colour(std::uint32_t p)
{
    return p & 0x00FFFFFFu;
}

} // namespace

TEST(PixelizeTest, CellsAlignedToTheOriginTakeTheirTopLeftPixel)
{
    const auto src = RandomMap(17, 11, 1);
    FxPixelize fx;
    fx.SetValues({5, 4});
    // The rectangle begins inside a cell on purpose. A grid counted from its corner (3, 2) instead
    // of the origin would give other colours.
    const GRect r(3, 2, 17, 11);
    const PixMapARGB32 out = Applied(fx, *src, r);
    // The cell corner comes from the remainder: with cells of 5 x 4, pixel (13, 10) takes its
    // colour from (13 - 3, 10 - 2) = (10, 8).
    for (int y = 2; y < 11; ++y)
        for (int x = 3; x < 17; ++x)
            ASSERT_EQ(Colour(At(out, x, y)), Colour(At(*src, x - x % 5, y - y % 4))) << x << "," << y;
    // The cell's corner may lie outside the rectangle: x = 3 and 4 take the colour of x = 0.
    EXPECT_EQ(Colour(At(out, 3, 2)), Colour(At(*src, 0, 0)));
    EXPECT_EQ(Colour(At(out, 4, 3)), Colour(At(*src, 0, 0)));
    // Column 2 lies just left of the rectangle, so the whole pixel, alpha included, must be
    // unchanged.
    EXPECT_EQ(At(out, 2, 5), At(*src, 2, 5));
    // 1 x 1 cells: neutral, and a copy.
    fx.SetValues({1, 1});
    EXPECT_TRUE(fx.IsNeutral());
    EXPECT_TRUE(SameBytes(Applied(fx, *src, GRect(0, 0, 17, 11)), *src));
    // Both sides have to be 1 for the effect to be neutral; one larger side is enough to change
    // the picture.
    fx.SetValues({1, 2});
    EXPECT_FALSE(fx.IsNeutral());
    fx.SelectPreset(0);
    EXPECT_EQ(fx.Values().x, 10);
    EXPECT_EQ(fx.Values().y, 10);
    // Cells below one pixel would divide by zero.
    GParamSet set;
    fx.GetParams(set);
    set.SetInt("X", 0);
    set.SetInt("Y", -8);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().x, 1);
    EXPECT_EQ(fx.Values().y, 1);
    // The upper end is 200, the same as in the batch record. The set still holds -8 for Y from
    // above.
    set.SetInt("X", 5000);
    fx.SetParams(set);
    EXPECT_EQ(fx.Values().x, 200);
}

TEST(DeinterlaceTest, RowsOfOneParityAreReplacedByTheirNeighbours)
{
    const int w = 6, h = 7;
    const auto src = RandomMap(w, h, 2);
    // Halves the sum of each channel separately, so no carry runs into the next one, and rounds
    // down: 10 and 13 give 11. The top byte stays zero, which matches what Colour returns.
    const auto mean = [&](int x, int a, int b) {
        std::uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= ((At(*src, x, a) >> (8 * c) & 0xFF) + (At(*src, x, b) >> (8 * c) & 0xFF)) / 2 << (8 * c);
        return v;
    };
    struct Case {
        DeinterlaceParams p;
        std::function<std::uint32_t(int x, int y)> expected;
    };
    // The two numbers are odd and interp, in that order. Each function computes the expected pixel
    // from the source alone, so a row that read an already replaced neighbour would be noticed.
    const Case cases[] = {
        // Odd rows copied from the row above.
        {{1, 0}, [&](int x, int y) { return Colour(At(*src, x, y % 2 ? y - 1 : y)); }},
        // Odd rows the mean of their neighbours; the last row, odd too when the height is even,
        // has no row below (here h = 7: row 6 is even).
        {{1, 1}, [&](int x, int y) { return y % 2 ? mean(x, y - 1, y + 1) : Colour(At(*src, x, y)); }},
        // Even rows copied from the row below; the last row, even, stays.
        {{0, 0}, [&](int x, int y) { return Colour(At(*src, x, y % 2 == 0 && y < h - 1 ? y + 1 : y)); }},
        // Even rows the mean of their neighbours, row 0 a copy of row 1, the last row kept.
        {{0, 1}, [&](int x, int y) {
             // Odd rows stay in this mode. The last row, 6, is even but has no row below it to
             // take from, so it stays too.
             if (y % 2 || y == h - 1)
                 return Colour(At(*src, x, y));
             // Row 0 has no row above it, so a mean is not possible and it takes row 1 as it is.
             return y == 0 ? Colour(At(*src, x, 1)) : mean(x, y - 1, y + 1);
         }},
        // Interp other than 1 copies; Odd other than 0 replaces the odd rows.
        {{7, 2}, [&](int x, int y) { return Colour(At(*src, x, y % 2 ? y - 1 : y)); }},
    };
    for (const Case& c : cases) {
        FxDeinterlace fx;
        fx.SetValues(c.p);
        const PixMapARGB32 out = Applied(fx, *src, GRect(0, 0, w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Colour(At(out, x, y)), c.expected(x, y)) << c.p.odd << c.p.interp << " " << x << "," << y;
    }
    // An even height: the last row is odd and copies the row above even with Interp 1.
    const auto even = RandomMap(3, 4, 3);
    // Rows run from 0 to 3, so row 3 would need a row 4 for its mean. It takes row 2 alone.
    FxDeinterlace fx;
    fx.SetValues({1, 1});
    const PixMapARGB32 out = Applied(fx, *even, GRect(0, 0, 3, 4));
    EXPECT_EQ(Colour(At(out, 1, 3)), Colour(At(*even, 1, 2)));
    EXPECT_FALSE(fx.IsNeutral());
}

TEST(FilterRecordsTest, RecordsHaveTheirSizesEntriesAndDefaultValues)
{
    ProgramStrings strings;
    struct Entry {
        EffectParamRecord::Kind kind;
        const char* name;
        std::int32_t min, max, value;
    };
    struct Case {
        std::function<std::unique_ptr<LW::Effect>()> make;
        std::uint32_t size;
        std::vector<Entry> entries;
    };
    const auto I = EffectParamRecord::KindInt;
    const auto S = EffectParamRecord::KindSwitch;
    // After the 16-byte header a whole-number entry takes 80 bytes and a switch 72: two numbers
    // give 16 + 2 * 80 = 176, two switches 16 + 2 * 72 = 160. Line breaks inside a name are part
    // of it and list the meaning of the mode values.
    const Case cases[] = {
        {[] { return std::make_unique<FxPixelize>(); }, 176, {{I, "Kolombreedte", 1, 200, 5}, {I, "Lijnhoogte", 1, 200, 5}}},
        {[] { return std::make_unique<FxDeinterlace>(); }, 160,
         {{S, "Oneven lijnen verdubbelen", 0, 0, 0}, {S, "lineaire interpolatie", 0, 0, 1}}},
        {[] { return std::make_unique<FxBlur>(); }, 176, {{I, "Horizontaal", 0, 63, 2}, {I, "Verticaal", 0, 63, 2}}},
        {[] { return std::make_unique<FxGaussBlur>(); }, 96, {{I, "Radius", 1, 100, 2}}},
        {[] { return std::make_unique<FxGaussBlurSel>(); }, 176,
         {{I, "Radius", 1, 20, 4}, {I, "Waarde beperken", 0, 255, 40}}},
        {[] { return std::make_unique<FxMotionBlur>(); }, 176,
         {{I, "Richting (°)", 0, 359, 0}, {I, "Afstand", 1, 63, 4}}},
        {[] { return std::make_unique<FxZoomBlur>(); }, 176,
         {{I, "Sterkte", 1, 100, 20}, {I, "Modus\n0: Hoeveelheid\n1: Inzoomen\n2: Uitzoomen", 0, 2, 0}}},
        {[] { return std::make_unique<FxRotationBlur>(); }, 176,
         {{I, "Hoeveelheid", 1, 100, 10}, {I, "Modus\n0: Hoeveelheid\n1: Links roteren\n2: Rechts roteren", 0, 2, 0}}},
        {[] { return std::make_unique<FxSharpen>(); }, 96, {{I, "Verscherpen (intensiteit)", 0, 2, 0}}},
        {[] { return std::make_unique<FxUnsharpMask>(); }, 176,
         {{I, "Radius", 1, 30, 2}, {I, "Waarde beperken", 0, 255, 0}}},
    };
    for (const Case& c : cases) {
        auto fx = c.make();
        EffectParamRecord* r = fx->GetParamRecord();
        ASSERT_NE(r, nullptr) << int(fx->GetId());
        EXPECT_EQ(r->GetSize(), c.size) << int(fx->GetId());
        EXPECT_EQ(r->GetId(), fx->GetId());
        ASSERT_EQ(r->GetCount(), c.entries.size());
        for (std::uint32_t i = 0; i < r->GetCount(); ++i) {
            const Entry& e = c.entries[i];
            EXPECT_EQ(r->GetKind(i), e.kind);
            EXPECT_EQ(r->GetName(i), GString(e.name)) << int(fx->GetId());
            EXPECT_EQ(r->GetValue(i), e.value) << int(fx->GetId()) << " " << e.name;
            // Only whole-number entries are checked for a range; the zeros in the switch rows
            // merely fill the struct.
            if (e.kind == I) {
                EXPECT_EQ(r->GetMin(i), e.min);
                EXPECT_EQ(r->GetMax(i), e.max);
            }
        }
    }
    // No batch form.
    for (LW::Effect* fx : std::initializer_list<LW::Effect*>{new FxLevelBalance, new FxToneCurve, new FxColorGradient,
                                                            new FxConvolution, new FxBiDirSharpen}) {
        // Uses EXPECT and not ASSERT, so that a failure still reaches the delete below and the
        // remaining effects.
        EXPECT_EQ(fx->GetParamRecord(), nullptr) << int(fx->GetId());
        // The list holds bare pointers and owns nothing, so each effect has to be freed here.
        delete fx;
    }
}

TEST(FilterRecordsTest, RecordValuesReachTheParameters)
{
    // The sharpen record carries 0, the effect's default is 2.
    FxSharpen sharpen;
    EXPECT_EQ(sharpen.Values().strength, 2);
    // Fills the record with its own defaults. Taking it without any edit therefore still changes
    // the effect, from strength 2 to 0.
    sharpen.GetParamRecord();
    sharpen.SetFromParamRecord();
    EXPECT_EQ(sharpen.Values().strength, 0);
    // Whole-number radii become floats.
    FxGaussBlur gauss;
    gauss.GetParamRecord()->SetValue(0, 37);
    gauss.SetFromParamRecord();
    EXPECT_EQ(gauss.Values().radius, 37.0f);
    FxDeinterlace deinterlace;
    EffectParamRecord* d = deinterlace.GetParamRecord();
    // Both values are the opposite of the record's defaults, 0 and 1, so each switch is seen to
    // arrive in its own field.
    d->SetValue(0, 1);
    d->SetValue(1, 0);
    deinterlace.SetFromParamRecord();
    EXPECT_EQ(deinterlace.Values().odd, 1);
    EXPECT_EQ(deinterlace.Values().interp, 0);
    // A caller that wrote past the ranges: held in them.
    FxZoomBlur zoom;
    EffectParamRecord* z = zoom.GetParamRecord();
    // The strength is held to its maximum of 100 and the mode to 2, the last one the record lists.
    z->SetValue(0, 100000);
    z->SetValue(1, 9);
    zoom.SetFromParamRecord();
    EXPECT_EQ(zoom.Values().strength, 100);
    EXPECT_EQ(zoom.Values().mode, 2);
}
