// Median, minimum, maximum and spot removal against a plain reference of their window and rank
// rule, on every pixel path; their examples; and their parameter tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "document/EffectParamRecord.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxRemoveSpots.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/effects/AreaTestSupport.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::Rgb;

enum class Rank { Min, Max, Median, Spot };

// The window of (x, y) cut at the map's edges, each channel ranked by the plain rule: minimum,
// maximum, or the smallest value whose count with the counts below reaches n / 2 (a one-sample
// window keeps the source); spot mode takes the median where it differs by more than t.
std::uint32_t Reference(const PixMapARGB32& src, int x, int y, int a, int b, Rank rank, int t = 0)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        int counts[256] = {};
        int n = 0;
        for (int yy = std::max(0, y - b); yy <= std::min(h - 1, y + b); ++yy)
            for (int xx = std::max(0, x - a); xx <= std::min(w - 1, x + a); ++xx, ++n)
                ++counts[At(src, xx, yy) >> (8 * c) & 0xFF];
        const int own = At(src, x, y) >> (8 * c) & 0xFF;
        int v = 0;
        if (rank == Rank::Min) {
            while (counts[v] == 0)
                ++v;
        } else if (rank == Rank::Max) {
            v = 255;
            while (counts[v] == 0)
                --v;
        } else if (n / 2 == 0) {
            v = own;
        } else {
            for (int acc = counts[0]; acc < n / 2; acc += counts[++v]) {
            }
            if (rank == Rank::Spot && std::abs(own - v) <= t)
                v = own;
        }
        out |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return out;
}

std::unique_ptr<LW::Effect> Make(Rank rank, int first, int second)
{
    std::unique_ptr<RankParamEffect> fx;
    switch (rank) {
    case Rank::Min: fx = std::make_unique<FxMinimum>(); break;
    case Rank::Max: fx = std::make_unique<FxMaximum>(); break;
    case Rank::Median: fx = std::make_unique<FxMedian>(); break;
    case Rank::Spot: fx = std::make_unique<FxRemoveSpots>(); break;
    }
    fx->SetValues({first, second});
    return fx;
}

// A smooth picture with noise, so medians fall into every part of the histograms.
std::unique_ptr<PixMapARGB32> PhotoMap(int w, int h, unsigned seed)
{
    auto map = RandomMap(w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& p = map->GetBits()[static_cast<std::size_t>(y) * w + x];
            const std::uint32_t r = (x * 255 / std::max(w, 1) + (p & 15)) & 255;
            const std::uint32_t g = (y * 255 / std::max(h, 1) + (p >> 4 & 31)) & 255;
            p = (p & 0xFF0000FFu) | r << 16 | g << 8;
        }
    return map;
}

TEST(RankFiltersTest, EveryFilterMatchesThePlainRuleOnEveryPath)
{
    struct Case {
        int w, h, a, b;
    };
    // Network windows (1, 1 and 2, 2), also with rows whose inner run is one vector and a few
    // columns, histogram windows of every shape, windows larger than the map, one-pixel-wide maps.
    const Case cases[] = {
        {37, 23, 1, 1}, {41, 19, 2, 2}, {37, 23, 0, 0}, {37, 23, 1, 0}, {37, 23, 0, 3}, {40, 30, 3, 3},
        {29, 31, 5, 2}, {300, 9, 7, 1}, {30, 20, 63, 63}, {1, 17, 2, 2},  {19, 1, 1, 1}, {1, 1, 4, 4},
        {2, 2, 1, 1},   {17, 3, 2, 2},  {3, 40, 1, 1}, {20, 6, 1, 1}, {21, 7, 2, 2}, {12, 5, 1, 1},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        const auto src = PhotoMap(c.w, c.h, seed++);
        const auto before = RandomMap(c.w, c.h, seed++);
        const auto mask = RandomMask(c.w, c.h, seed++);
        for (Rank rank : {Rank::Min, Rank::Max, Rank::Median, Rank::Spot}) {
            if (rank == Rank::Spot && (c.a != c.b || c.a == 0))
                continue;
            auto fx = Make(rank, c.a, rank == Rank::Spot ? 12 : c.b);
            const GRect all(0, 0, c.w, c.h);
            for (PixChannel* m : {static_cast<PixChannel*>(nullptr), mask.get()}) {
                const PixMapARGB32 want = areatest::Expected(*before, *src, m, all, 0x00FFFFFFu, false, [&](int x, int y) {
                    return Reference(*src, x, y, c.a, c.b, rank, 12);
                });
                for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
                    efftest::PathLimit limit(path);
                    EXPECT_EQ(areatest::FirstDifference(areatest::Run(*fx, all, *before, *src, m), want), "")
                        << c.w << "x" << c.h << " radii " << c.a << "," << c.b << " rank " << int(rank) << " path "
                        << int(path) << (m ? " masked" : "");
                }
            }
        }
    }
}

TEST(RankFiltersTest, ExamplesOfTheRankRule)
{
    // Radii 1, 0 on a row 10, 50, 20: minimum 10, maximum 50 in the middle.
    PixMapARGB32 row(GSize(3, 1));
    const int blues[] = {10, 50, 20};
    for (int x = 0; x < 3; ++x)
        row.GetBits()[x] = Rgb(0, 0, blues[x]);
    for (auto [rank, want] : {std::pair{Rank::Min, 10u}, std::pair{Rank::Max, 50u}}) {
        auto fx = Make(rank, 1, 0);
        EXPECT_EQ(At(areatest::Run(*fx, GRect(0, 0, 3, 1), row, row, nullptr), 1, 0) & 0xFF, want);
    }
    // A 3 x 3 block of 1..9: the centre's median is the fourth smallest, 4.
    PixMapARGB32 block(GSize(3, 3));
    for (int i = 0; i < 9; ++i)
        block.GetBits()[i] = Rgb(i + 1, 9 - i, (i * 5) % 9 + 1);
    auto median = Make(Rank::Median, 1, 1);
    EXPECT_EQ(At(areatest::Run(*median, GRect(0, 0, 3, 3), block, block, nullptr), 1, 1) & 0x00FFFFFFu,
              Rgb(4, 4, 4, 0));
    // Radius 2 at the right edge counts columns W-3..W-1 once each: {5, 9, 9} gives the first of
    // three; a window repeating the edge would give 9.
    PixMapARGB32 edge(GSize(6, 1));
    const int values[] = {0, 0, 0, 5, 9, 9};
    for (int x = 0; x < 6; ++x)
        edge.GetBits()[x] = Rgb(values[x], values[x], values[x]);
    auto cut = Make(Rank::Median, 2, 0);
    EXPECT_EQ(At(areatest::Run(*cut, GRect(0, 0, 6, 1), edge, edge, nullptr), 5, 0) & 0xFF, 5u);
}

TEST(RankFiltersTest, ZeroRadiiKeepTheSourceAndSpotRemovalFollowsItsThreshold)
{
    // Each pixel path has its own test of the empty rank.
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Avx2, PixelPath::Avx512}) {
        SCOPED_TRACE(int(path));
        efftest::PathLimit limit(path);
        const auto src = PhotoMap(20, 12, 5);
        const auto before = RandomMap(20, 12, 6);
        const GRect all(0, 0, 20, 12);
        // Minimum and maximum by definition; the median, whose rank rule asks for 0 samples of a
        // one-pixel window, by choice (a black picture would be no median).
        for (Rank rank : {Rank::Min, Rank::Max, Rank::Median}) {
            auto fx = Make(rank, 0, 0);
            const PixMapARGB32 want = areatest::Expected(*before, *src, nullptr, all, 0x00FFFFFFu, false,
                                                         [&](int x, int y) { return At(*src, x, y); });
            EXPECT_EQ(areatest::FirstDifference(areatest::Run(*fx, all, *before, *src, nullptr), want), "") << int(rank);
        }
        auto keepAll = Make(Rank::Spot, 5, 255);
        const PixMapARGB32 want = areatest::Expected(*before, *src, nullptr, all, 0x00FFFFFFu, false,
                                                     [&](int x, int y) { return At(*src, x, y); });
        EXPECT_EQ(areatest::FirstDifference(areatest::Run(*keepAll, all, *before, *src, nullptr), want), "");
        // A single bright pixel in a flat black area is a spot.
        PixMapARGB32 flat(GSize(11, 11));
        for (int i = 0; i < 121; ++i)
            flat.GetBits()[i] = 0xFF000000u;
        flat.GetBits()[5 * 11 + 5] = 0xFFFFFFFFu;
        for (int radius : {1, 5}) {
            auto spots = Make(Rank::Spot, radius, 10);
            EXPECT_EQ(At(areatest::Run(*spots, GRect(0, 0, 11, 11), flat, flat, nullptr), 5, 5), 0xFF000000u) << radius;
        }
    }
}

TEST(RankFiltersTest, AMaskedStretchLeavesTheOtherPixelsAlone)
{
    const auto src = PhotoMap(90, 12, 7);
    const auto before = RandomMap(90, 12, 8);
    PixChannel mask(GSize(90, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 90; ++x)
            mask.GetBits()[y * 90 + x] = x >= 20 && x < 55 ? 0 : 255;
    for (Rank rank : {Rank::Min, Rank::Max, Rank::Median, Rank::Spot})
        for (int r : {1, 4}) {
            auto fx = Make(rank, r, rank == Rank::Spot ? 3 : r);
            const PixMapARGB32 open = areatest::Run(*fx, GRect(0, 0, 90, 12), *before, *src, nullptr);
            const PixMapARGB32 gaps = areatest::Run(*fx, GRect(0, 0, 90, 12), *before, *src, &mask);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 90; ++x) {
                    const bool masked = x >= 20 && x < 55;
                    const std::uint32_t want =
                        masked ? (At(*before, x, y) & 0xFF000000u) | (At(*src, x, y) & 0x00FFFFFFu) : At(open, x, y);
                    ASSERT_EQ(At(gaps, x, y), want) << int(rank) << " r " << r << " at " << x << "," << y;
                }
        }
}

TEST(RankFiltersTest, ResultsDoNotDependOnTilesThreadsOrPlace)
{
    const auto src = PhotoMap(157, 93, 9);
    const auto mask = RandomMask(157, 93, 10);
    for (Rank rank : {Rank::Min, Rank::Max, Rank::Median, Rank::Spot})
        for (auto [a, b] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{6, 3}}) {
            auto fx = Make(rank, a, rank == Rank::Spot ? 6 : b);
            areatest::ExpectIndependentOfRendering(*fx, *src, mask.get(), "rank " + std::to_string(int(rank)));
        }
}

TEST(RankFiltersTest, ParametersRecordsAndPresets)
{
    ProgramStrings strings;
    struct Case {
        std::function<std::unique_ptr<RankParamEffect>()> make;
        const char* keys[2];
        int defaults[2];
        int preset[2]; // -1: none
        const char* names[2];
        int mins[2], maxs[2], values[2];
    };
    const Case cases[] = {
        {[] { return std::make_unique<FxMedian>(); }, {"RadiusX", "RadiusY"}, {2, 2}, {5, 5},
         {"Horizontaal", "Verticaal"}, {0, 0}, {63, 63}, {2, 2}},
        {[] { return std::make_unique<FxMinimum>(); }, {"RadiusX", "RadiusY"}, {2, 2}, {2, 2},
         {"Horizontaal", "Verticaal"}, {0, 0}, {63, 63}, {2, 2}},
        {[] { return std::make_unique<FxMaximum>(); }, {"RadiusX", "RadiusY"}, {2, 2}, {2, 2},
         {"Horizontaal", "Verticaal"}, {0, 0}, {63, 63}, {2, 2}},
        {[] { return std::make_unique<FxRemoveSpots>(); }, {"Radius", "Threshold"}, {5, 10}, {-1, -1},
         {"Radius", "Waarde beperken"}, {1, 0}, {63, 255}, {16, 10}},
    };
    for (const Case& c : cases) {
        auto fx = c.make();
        EXPECT_EQ(fx->GetFirstParam(), c.defaults[0]);
        EXPECT_EQ(fx->GetSecondParam(), c.defaults[1]);
        EXPECT_FALSE(fx->IsNeutral());
        EXPECT_EQ(fx->GetGroup(), 7000);
        fx->SetFirstParam(7);
        fx->SetSecondParam(3);
        GParamSet set;
        fx->GetParams(set);
        std::int32_t v0 = 0, v1 = 0;
        EXPECT_TRUE(set.GetInt(c.keys[0], v0));
        EXPECT_TRUE(set.GetInt(c.keys[1], v1));
        EXPECT_EQ(v0, 7);
        EXPECT_EQ(v1, 3);
        fx->SelectPreset(0);
        EXPECT_EQ(fx->GetFirstParam(), c.preset[0] < 0 ? 7 : c.preset[0]);
        EXPECT_EQ(fx->GetSecondParam(), c.preset[1] < 0 ? 3 : c.preset[1]);
        const EffectParamRecord* r = fx->GetParamRecord();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetSize(), 176u);
        EXPECT_EQ(r->GetId(), fx->GetId());
        ASSERT_EQ(r->GetCount(), 2u);
        for (std::uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(r->GetName(i), GString(c.names[i]));
            EXPECT_EQ(r->GetMin(i), c.mins[i]);
            EXPECT_EQ(r->GetMax(i), c.maxs[i]);
            EXPECT_EQ(r->GetValue(i), c.values[i]);
        }
        // The spot-removal panel's threshold runs 1..63 while its record allows 0..255.
        if (fx->GetId() == 22) {
            const auto& spec = FxRemoveSpots::Params().params[1];
            EXPECT_EQ(spec.panelMin, 1);
            EXPECT_EQ(spec.panelMax, 63);
        }
        // Radii beyond the histogram counts' reach are held at 63.
        set.SetInt(c.keys[0], 5000);
        set.SetInt(c.keys[1], -4);
        fx->SetParams(set);
        EXPECT_EQ(fx->GetFirstParam(), 63);
        EXPECT_EQ(fx->GetSecondParam(), fx->GetId() == 22 ? -4 : 0);
    }
}

} // namespace
