// The painterly effect: its grid, sizes and relief as stated, the mask weighting, the paper pass,
// the value sources, its bitmaps kept in step with their names, the built-in presets, and the same
// strokes whatever the threads or the division of the rendering.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "effects/FxPennora.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"
#include "tests/document/ProgressFake.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/effects/FxDataTestSupport.h"

namespace {

using efftest::At;
using efftest::RandomMap;
using efftest::SameBytes;
using Point = std::pair<int, int>;

// A brush of 2 x 2 whose top-left value alone paints: a stroke of size s leaves a block whose
// top-left corner is the stamp's corner.
fxtest::Folder& MarkerFolder()
{
    static fxtest::Folder folder = [] {
        fxtest::Folder f;
        f.Write("fx/pnr_brushes/marker.bmp", fxtest::GreyBmp(2, 2, {255, 0, 0, 0}));
        f.Write("fx/pnr_brushes/ramp.bmp", fxtest::GreyBmp(4, 4, {0, 60, 120, 180, 40, 100, 160, 220, 80, 140, 200, 250,
                                                                  120, 180, 240, 255}));
        f.Write("fx/pnr_brushes/a.bmp", fxtest::GreyBmp(2, 2, {1, 2, 3, 4}));
        f.Write("fx/pnr_brushes/b.bmp", fxtest::GreyBmp(3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 9}));
        f.Write("fx/pnr_paper/stripes.bmp", fxtest::GreyBmp(2, 1, {0, 255}));
        return f;
    }();
    return folder;
}

// Black strokes of one size on white, upright, opaque, without offsets or paper.
PennoraParams Plain(int density, int size)
{
    PennoraParams p;
    p.brushDensity = density;
    p.bgType = 0;
    p.bgColor = 0xFFFFFF;
    p.brushType = 1;
    p.brushColor = 0;
    p.minSize = p.maxSize = size;
    p.minOrient = p.maxOrient = 0;
    p.orientVar = 0;
    p.placeVert = p.placeHorz = 0;
    p.paperRelief = 0;
    return p;
}

std::set<Point> DarkPixels(const PixMapARGB32& map)
{
    std::set<Point> dark;
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            if ((At(map, x, y) & 0xFFFFFF) == 0)
                dark.insert({x, y});
    return dark;
}

std::unique_ptr<PixMapARGB32> Render(FxPennora& fx, const PixMapARGB32& src, PixChannel* mask = nullptr)
{
    auto dst = std::make_unique<PixMapARGB32>(GSize(src.GetWidth(), src.GetHeight()));
    std::fill(dst->GetBits(), dst->GetBits() + src.GetWidth() * src.GetHeight(), 0x7F000000u);
    EXPECT_TRUE(fx.Apply(GRect(0, 0, src.GetWidth(), src.GetHeight()), *dst, src, mask));
    return dst;
}

TEST(FxPennoraTest, StrokesSitOnAGridOfFortyThreeMinusTheDensity)
{
    // A size-5 stroke of the marker brush paints brush coordinates below 0.5: the stamp's columns
    // 1 and 2 and rows 0 to 2, from its corner (centre - half, centre - half).
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("marker.bmp");
    const auto src = RandomMap(90, 90, 1);
    const struct {
        int density;
        int cell;
    } cases[] = {{40, 3}, {33, 10}, {20, 23}, {1, 42}, {42, 1}, {43, 1}, {0, 42}, {-7, 42}}; // held within 1..42
    for (const auto& c : cases) {
        fx.SetValues(Plain(c.density, 5));
        const auto dark = DarkPixels(*Render(fx, *src));
        const int cell = c.cell;
        bool matched = false;
        for (int half : {2, 3}) { // the stamp's box is 5 or 6 wide, as the turned corners round
            std::set<Point> expected;
            // cols = rows = 90 / cell + 1 grid centres a side.
            for (int cy = cell / 2; cy <= 90 / cell * cell + cell / 2; cy += cell)
                for (int cx = cell / 2; cx <= 90 / cell * cell + cell / 2; cx += cell)
                    for (int b = 0; b < 3; ++b)
                        for (int a = 1; a < 3; ++a) {
                            const int x = cx - half + a - 1, y = cy - half + b;
                            if (x >= 0 && x < 90 && y >= 0 && y < 90)
                                expected.insert({x, y});
                        }
            matched = matched || dark == expected;
        }
        EXPECT_TRUE(matched) << "density " << c.density << ", " << dark.size() << " dark pixels";
    }
}

TEST(FxPennoraTest, SizesRunFromMinSizeTowardsMaxSizeEvenWhenMinSizeIsLarger)
{
    // Vertical position as the size source on 84 x 84 with cells of 42: the centre rows 21 and 63
    // give the values 63 and 191, so the sizes 30 + 63 x -20 / 255 = 26 and 30 + 191 x -20 / 255
    // = 16 (truncated toward zero); each block's corner lies half a size up and left.
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("marker.bmp");
    PennoraParams p = Plain(1, 0);
    p.minSize = 30;
    p.maxSize = 10;
    p.sizeType = 4;
    fx.SetValues(p);
    EXPECT_EQ(fx.Values().minSize, 30);
    EXPECT_EQ(fx.Values().maxSize, 10);
    const auto dark = DarkPixels(*Render(fx, *RandomMap(84, 84, 2)));
    std::set<Point> corners;
    for (const Point& d : dark)
        if (!dark.count({d.first - 1, d.second}) && !dark.count({d.first, d.second - 1}))
            corners.insert(d);
    EXPECT_EQ(corners, (std::set<Point>{{8, 8}, {50, 8}, {13, 55}, {55, 55}}));
}

TEST(FxPennoraTest, AStrokeOfSizeZeroDrawsNothingAndTheBackgroundStays)
{
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    PennoraParams p = Plain(40, 0);
    p.bgColor = 0x123456;
    fx.SetValues(p);
    const auto src = RandomMap(40, 30, 3);
    const auto out = Render(fx, *src);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(At(*out, x, y), 0x7F123456u) << x << "," << y;
}

TEST(FxPennoraTest, ReliefFourDividesByThreeLikeReliefOne)
{
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    const auto src = RandomMap(60, 50, 4);
    const auto render = [&](int relief) {
        PennoraParams p;
        p.brushRelief = relief;
        p.paperRelief = 0;
        fx.SetValues(p);
        return Render(fx, *src);
    };
    const auto one = render(1), four = render(4);
    EXPECT_TRUE(SameBytes(*one, *four));
    EXPECT_FALSE(SameBytes(*one, *render(2)));
    EXPECT_FALSE(SameBytes(*one, *render(0)));
    // Any relief from a preset runs (4 - relief never divides by zero nor overflows).
    render(INT_MIN);
    render(INT_MAX);
}

TEST(FxPennoraTest, TheResultIsWeightedByTheMaskByte)
{
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    fx.SetValues(PennoraParams{});
    const auto src = RandomMap(50, 40, 5);
    const auto full = Render(fx, *src);
    for (int m : {0, 1, 128, 255}) {
        PixChannel mask(GSize(50, 40));
        std::fill(mask.GetBits(), mask.GetBits() + 50 * 40, static_cast<std::uint8_t>(m));
        const auto out = Render(fx, *src, &mask);
        for (int i = 0; i < 50 * 40; ++i) {
            const std::uint32_t r = full->GetBits()[i], s = src->GetBits()[i], o = out->GetBits()[i];
            ASSERT_EQ(o >> 24, 0x7Fu);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(o >> (8 * k) & 255, ((r >> (8 * k) & 255) * m + (255 - m) * (s >> (8 * k) & 255)) / 255)
                    << "mask " << m << " pixel " << i;
        }
    }
}

TEST(FxPennoraTest, AnUnknownBackgroundTypeWritesNothingButThePaperAndMaskPass)
{
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    PennoraParams p;
    p.bgType = 2;
    fx.SetValues(p);
    const auto src = RandomMap(30, 20, 6);
    PixMapARGB32 dst(GSize(30, 20));
    std::fill(dst.GetBits(), dst.GetBits() + 600, 0xAB123456u);
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 30, 20), dst, *src, nullptr));
    EXPECT_EQ(At(dst, 7, 7), 0xAB123456u);
    PixChannel none(GSize(30, 20));
    std::fill(none.GetBits(), none.GetBits() + 600, std::uint8_t{0});
    ASSERT_TRUE(fx.Apply(GRect(0, 0, 30, 20), dst, *src, &none));
    EXPECT_EQ(At(dst, 7, 7), 0xAB000000u | (At(*src, 7, 7) & 0xFFFFFF));
}

TEST(FxPennoraTest, PaperBelowTheThresholdShowsTheBackgroundColourElseItsRelief)
{
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    fx.LoadPaper("stripes.bmp"); // 0 in even columns, 255 in odd ones
    PennoraParams p = Plain(40, 0);
    p.bgColor = 0x102030;
    p.paperThreshold = 10;
    p.paperRelief = 100; // (255 - 128) x 100 / 255 = 49
    fx.SetValues(p);
    const auto out = Render(fx, *RandomMap(6, 3, 7));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(*out, x, y) & 0xFFFFFF, x % 2 == 0 ? 0x102030u : 0x415161u) << x;
}

TEST(FxPennoraTest, TheSameStrokesWhateverTheThreadsAndTheDivisionOfTheRendering)
{
    FxPennora fx(fxtest::BuiltProgramFolder());
    ASSERT_GT(fx.GetPresetList().GetCount(), 0);
    const auto src = RandomMap(320, 210, 8);
    for (int preset : {0, 5, 9, 16}) {
        fx.SelectPreset(preset);
        SetPixelThreadCount(1);
        const auto whole = Render(fx, *src);
        SetPixelThreadCount(8);
        EXPECT_TRUE(SameBytes(*whole, *Render(fx, *src))) << preset;
        PixMapARGB32 parts(GSize(320, 210));
        std::fill(parts.GetBits(), parts.GetBits() + 320 * 210, 0x7F000000u);
        for (const GRect& r : {GRect(0, 0, 200, 90), GRect(200, 0, 320, 90), GRect(0, 90, 131, 210), GRect(131, 90, 320, 210)})
            ASSERT_TRUE(fx.Apply(r, parts, *src, nullptr));
        EXPECT_TRUE(SameBytes(*whole, parts)) << preset;
        // In place: the strokes still take their colours from the untouched picture.
        PixMapARGB32 inPlace(*src);
        for (int i = 0; i < 320 * 210; ++i)
            inPlace.GetBits()[i] = (inPlace.GetBits()[i] & 0xFFFFFF) | 0x7F000000u;
        ASSERT_TRUE(fx.Apply(GRect(0, 0, 320, 210), inPlace, inPlace, nullptr));
        EXPECT_TRUE(SameBytes(*whole, inPlace)) << preset;
        SetPixelThreadCount(0);
    }
}

TEST(FxPennoraTest, ProgressCountsTheGridRowsOfCoveredAreasAboveNinetyThousandPixels)
{
    FakeEffectHost host;
    FxPennora fx(MarkerFolder().Windows());
    fx.LoadBrush("ramp.bmp");
    // 400 x 300 with cells of 10 and a reach of 3: grid rows 0 to 30.
    std::vector<std::pair<int, int>> expected{{0, 31}};
    for (int row = 0; row <= 30; ++row)
        if (row * 100 / 31 % 2 == 0)
            expected.emplace_back(row, 31);
    const auto src = RandomMap(400, 300, 9);
    for (int threads : {1, 4}) {
        SetPixelThreadCount(threads);
        ProgressFake progress;
        Render(fx, *src);
        EXPECT_EQ(progress.calls, expected) << threads;
    }
    SetPixelThreadCount(0);
    ProgressFake progress;
    Render(fx, *RandomMap(300, 300, 9)); // 299 x 299 < 90 000
    EXPECT_TRUE(progress.calls.empty());
}

TEST(FxPennoraTest, ValueSourcesReadTheColourBytesInPixelOrder)
{
    constexpr int W = 200, H = 100;
    const struct {
        int type;
        int x, y;
        int expected;
    } cases[] = {
        {1, 0, 0, 20},      // brightness: the largest byte
        {2, 0, 0, 148},     // hue of (10, 15, 20) taken as red, green, blue: 210 degrees
        {3, 0, 0, 127},     // saturation 0.5
        {4, 0, 50, 127},    // 50 x 255 / 100
        {4, 0, -7, 0},      // clamped to the picture
        {5, 100, 0, 127},   // 100 x 255 / 200
        {5, 500, 0, 253},   // clamped to 199
        {6, 100, 50, 0},    // at the centre
        {6, 0, 0, 255},     // at a corner
        {7, 0, 50, 127},    // straight left of the centre: pi
        {8, 3, 3, 10},      // "red": the first byte, blue in the pixel
        {9, 3, 3, 15},
        {10, 3, 3, 20},     // "blue": the third byte
        {11, 3, 3, 15},
        {12, 3, 3, 0},
        {-1, 3, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FxPennora::ValueSource(c.type, c.x, c.y, W, H, 10, 15, 20), c.expected) << c.type;
    // Random: one value per product x * y, so the top row and the left column share one value.
    const int r12 = FxPennora::ValueSource(0, 3, 4, W, H, 0, 0, 0);
    for (Point p : {Point{4, 3}, Point{12, 1}, Point{2, 6}, Point{6, 2}})
        EXPECT_EQ(FxPennora::ValueSource(0, p.first, p.second, W, H, 9, 9, 9), r12);
    const int r0 = FxPennora::ValueSource(0, 0, 0, W, H, 0, 0, 0);
    for (Point p : {Point{7, 0}, Point{199, 0}, Point{0, 50}, Point{-4, 99}})
        EXPECT_EQ(FxPennora::ValueSource(0, p.first, p.second, W, H, 0, 0, 0), r0);
}

TEST(FxPennoraTest, UnsafeSizesDensitiesAndTransparenciesAreBoundedOtherValuesKept)
{
    FxPennora fx(MarkerFolder().Windows());
    const struct {
        const char* key;
        std::int32_t in, out;
    } cases[] = {
        {"BrushDensity", 43, 42},   {"BrushDensity", 0, 1},       {"BrushDensity", INT_MIN, 1},
        {"BrushDensity", 41, 41},   {"MinSize", 1000, 100},       {"MinSize", -1, 0},
        {"MaxSize", INT_MAX, 100},  {"MinTransp", -5, 0},         {"MaxTransp", 101, 100},
        {"BrushRelief", 4, 4},      {"PlaceHorz", 300, 300},      {"ColorHVar", 1000, 1000},
        {"BgType", 7, 7},           {"SizeType", 99, 99},         {"PaperThreshold", 300, 300},
        {"MaxOrient", INT_MAX, INT_MAX}, {"PaperRelief", INT_MIN, INT_MIN}, {"SizeVar", INT_MAX, INT_MAX},
    };
    const auto src = RandomMap(40, 40, 10);
    for (const auto& c : cases) {
        fx.SetDefaults();
        GParamSet set;
        fx.GetParams(set);
        set.SetInt(c.key, c.in);
        fx.SetParams(set);
        GParamSet out;
        fx.GetParams(out);
        std::int32_t v = 0;
        ASSERT_TRUE(out.GetInt(c.key, v));
        EXPECT_EQ(v, c.out) << c.key << " " << c.in;
        Render(fx, *src); // runs without fault (the sanitizers watch)
    }
}

TEST(FxPennoraTest, TheBitmapsFollowTheirNamesWhicheverWayTheNamesArrive)
{
    FxPennora fx(MarkerFolder().Windows());
    EXPECT_EQ(fx.GetBrushName(), GString("t_brush2.bmp"));
    EXPECT_EQ(fx.GetPaperName(), GString("canvas.bmp"));
    EXPECT_TRUE(fx.GetBrushMap()->IsEmpty()); // not in this folder
    fx.LoadBrush("a.bmp");
    ASSERT_EQ(fx.GetBrushMap()->GetWidth(), 2);
    GParamSet withA;
    fx.GetParams(withA);
    GString name;
    ASSERT_TRUE(withA.GetString("Brush", name));
    EXPECT_EQ(name, GString("a.bmp"));

    // A parameter set naming another brush (an undo, the preview's copy) brings its bitmap.
    GParamSet withB(withA);
    withB.SetString("Brush", "b.bmp");
    fx.SetParams(withB);
    EXPECT_EQ(fx.GetBrushMap()->GetName(), GString("b.bmp"));
    EXPECT_EQ(fx.GetBrushMap()->GetWidth(), 3);
    FxPennora copy(MarkerFolder().Windows());
    ASSERT_TRUE(copy.CopyParamsFrom(fx));
    EXPECT_EQ(copy.GetBrushMap()->GetWidth(), 3);
    fx.SetParams(withA);
    EXPECT_EQ(fx.GetBrushMap()->GetWidth(), 2);
    // The defaults bring the default bitmaps back.
    fx.RevertToSnapshot();
    EXPECT_EQ(fx.GetBrushName(), GString("t_brush2.bmp"));
    EXPECT_EQ(fx.GetBrushMap()->GetName(), GString("t_brush2.bmp"));
}

TEST(FxPennoraTest, BuiltInPresetsPickListEntriesThroughTheTutorsTable)
{
    FxPennora fx(fxtest::BuiltProgramFolder());
    EXPECT_EQ(fx.GetSelectedPreset(), 0);
    const PennoraPresetList& list = fx.GetPresetList();
    ASSERT_EQ(list.GetCount(), 26);
    for (int i = 1; i < list.GetCount(); ++i)
        EXPECT_LT(list.GetName(i - 1).CompareNoCase(list.GetName(i)), 0);
    const struct {
        int n;
        const char* name;
        int density;
    } cases[] = {{0, "Aquarel", 30},         {1, "Borstel fijn", 36}, {2, "Aquarel nat", 26},
                 {12, "Impressie licht", 34}, {24, "Wervelend", 31},  {25, "Tempera", 34}};
    for (const auto& c : cases) {
        fx.SelectPreset(c.n);
        EXPECT_EQ(fx.GetSelectedPreset(), FxPennora::kPresetOrder[c.n]);
        EXPECT_EQ(list.GetName(fx.GetSelectedPreset()), GString(c.name));
        EXPECT_EQ(fx.Values().brushDensity, c.density) << c.name;
    }
    // Numbers outside the table change nothing.
    for (int n : {26, -1, 1000}) {
        fx.SelectPreset(n);
        EXPECT_EQ(fx.GetSelectedPreset(), 24);
        EXPECT_EQ(fx.Values().brushDensity, 34);
    }
    // Every preset finds its bitmaps in the program folder.
    for (int m = 0; m < list.GetCount(); ++m) {
        fx.SelectListPreset(m);
        EXPECT_FALSE(fx.GetBrushMap()->IsEmpty()) << list.GetName(m).c_str();
        EXPECT_FALSE(fx.GetPaperMap()->IsEmpty()) << list.GetName(m).c_str();
    }
    // Through the factory: preset 5 is entry 6.
    EffectSrv srv(fxtest::BuiltProgramFolder());
    std::unique_ptr<LW::Effect> made(srv.CreateEffect(EffectIdPainterly, 5));
    auto& painterly = static_cast<FxPennora&>(*made);
    EXPECT_EQ(made->GetSelectedPreset(), 6); // as the document reads it
    std::unique_ptr<LW::Effect> other(srv.CreateEffect(6, -1));
    EXPECT_EQ(other->GetSelectedPreset(), -1);
    EXPECT_EQ(painterly.Values().brushDensity, 30); // "Fauvisme"
}

TEST(FxPennoraTest, APresetNumberBeyondAShortListChangesNothing)
{
    fxtest::Folder folder;
    for (const char* name : {"a", "b", "c"}) {
        std::vector<std::uint8_t> bytes;
        PennoraParams p;
        p.brushDensity = 10 + name[0] - 'a';
        ASSERT_TRUE(pennora::EncodePreset("x.bmp", "y.bmp", p, bytes));
        folder.Write(std::string("fx/pnr_presets/") + name, bytes);
    }
    FxPennora fx(folder.Windows());
    ASSERT_EQ(fx.GetPresetList().GetCount(), 3);
    fx.SelectPreset(3); // entry 3
    EXPECT_EQ(fx.GetSelectedPreset(), 0);
    EXPECT_EQ(fx.Values().brushDensity, 33);
    fx.SelectPreset(1); // entry 2
    EXPECT_EQ(fx.GetSelectedPreset(), 2);
    EXPECT_EQ(fx.Values().brushDensity, 12);
}

} // namespace

// Every built-in preset shows the picture: on a picture dark on its left half and light on its
// right, the rendering's two halves stay apart in brightness.
TEST(FxPennoraTest, EveryBuiltInPresetShowsThePicture)
{
    const int w = 240, h = 160;
    PixMapARGB32 src(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A dark blue-grey left half, a light yellow right half, a little texture in both.
            const std::uint32_t t = static_cast<std::uint32_t>((x * 7 + y * 13) % 16);
            src.GetBits()[y * w + x] = x < w / 2 ? 0xFF000000u | (40 + t) << 16 | (44 + t) << 8 | (60 + t)
                                                 : 0xFF000000u | (236 - t) << 16 | (224 - t) << 8 | (180 - t);
        }
    const auto meanGrey = [&](const PixMapARGB32& map, int x0, int x1) {
        double sum = 0;
        int n = 0;
        for (int y = 20; y < h - 20; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = map.GetBits()[y * w + x];
                sum += ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3.0;
                ++n;
            }
        return sum / n;
    };
    FxPennora fx(fxtest::BuiltProgramFolder());
    const PennoraPresetList& list = fx.GetPresetList();
    ASSERT_EQ(list.GetCount(), 26);
    for (int m = 0; m < list.GetCount(); ++m) {
        fx.SelectListPreset(m);
        const std::unique_ptr<PixMapARGB32> out = Render(fx, src);
        const double dark = meanGrey(*out, 20, w / 2 - 20), light = meanGrey(*out, w / 2 + 20, w - 20);
        EXPECT_GT(light - dark, 25.0) << list.GetName(m).c_str() << ": dark half " << dark << ", light half " << light;
    }
}
