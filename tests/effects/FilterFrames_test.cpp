// The frame every effect of this family keeps: vector paths give the scalar path's bytes, every
// thread count and every tiling the same bytes, in place the same as into another map; masked
// pixels keep the source's colour and alpha is never written; maps of other sizes are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/PixChannelParallel.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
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
#include "tests/effects/EffectTestSupport.h"

namespace {

using efftest::At;
using efftest::PathLimit;
using efftest::RandomMap;
using efftest::RandomMask;
using efftest::SameBytes;

// One effect with its settings. The name appears in failure messages; make builds a new effect at
// each call, so no state passes from one comparison to the next.
struct Config {
    std::string name;
    std::function<std::unique_ptr<LW::Effect>()> make;
};

// Captures the settings by value, so the Config stays valid after the caller's parameters are gone
// and can build the same effect repeatedly.
template <class Fx, class P>
Config With(const std::string& name, P p)
{
    return {name, [p] {
                auto fx = std::make_unique<Fx>();
                fx->SetValues(p);
                return std::unique_ptr<LW::Effect>(std::move(fx));
            }};
}

template <class Fx>
Config Plain(const std::string& name)
{
    return {name, [] { return std::unique_ptr<LW::Effect>(std::make_unique<Fx>()); }};
}

ColorGradientParams GradientFilterFrames(std::int32_t mode, bool reverse)
{
    ColorGradientParams p;
    // The three colour bytes run differently, so swapped channels or a wrong index show up. Entry
    // 100 is 700 & 0xFF = 0xBC, 155 = 0x9B and 33 = 0x21, together 0x219BBC. The top byte stays 0.
    for (std::uint32_t i = 0; i < 256; ++i)
        p.map[i] = (i * 7 & 0xFF) | (255 - i) << 8 | (i / 3) << 16;
    p.mode = mode;
    p.reverse = reverse;
    return p;
}

// Gives the four slots different ranges and gammas. Slot 1 keeps the full input range and gamma
// 1.0, so there only the raised output low end acts. Fields not set here keep their defaults.
LevelsParams Levels()
{
    LevelsParams p;
    p.inLow = {10, 0, 40, 5};
    p.inHigh = {200, 255, 90, 250};
    p.outLow[1] = 30;
    p.gamma = {0.6, 1.0, 2.2, 1.3};
    return p;
}

ConvolutionParams Kernel5(std::int32_t divisor, std::int32_t bias)
{
    ConvolutionParams p;
    // Weights from -4 to 6 in no symmetric order, so a flipped or transposed kernel gives other
    // bytes: indexes 0, 1 and 2 get -4, 0 and 4. With 30 at the centre they sum to 52, which
    // neither divisor used in Configs, 7 or -3, divides evenly.
    for (int i = 0; i < 25; ++i)
        p.kernel[static_cast<std::size_t>(i)] = (i * 37 % 11) - 4;
    p.kernel[12] = 30;
    p.divisor = divisor;
    p.bias = bias;
    return p;
}

Config Curves()
{
    return {"curve", [] {
                auto fx = std::make_unique<FxToneCurve>();
                // Starts from the effect's own values, so the curves not touched here stay as
                // constructed. The points of curve 2 are replaced directly, and its table is
                // rebuilt from them before SetValues takes the parameters.
                ToneCurveParams p = fx->Values();
                p.curves[0].SetWhitePoint(230);
                p.curves[2].Points() = {GPoint(0, 40), GPoint(120, 90), GPoint(255, 200)};
                p.curves[2].RebuildTable(CurveChannel::kSmooth);
                fx->SetValues(p);
                return std::unique_ptr<LW::Effect>(std::move(fx));
            }};
}

// Every effect of the family, with settings that take each of its branches.
std::vector<Config> Configs()
{
    return {
        With<FxLevelBalance>("levels", Levels()),
        Curves(),
        With<FxColorize>("colorize", ColorizeParams{0x3060C0}),
        With<FxColorGradient>("gradient-bright", GradientFilterFrames(0, false)),
        With<FxColorGradient>("gradient-hue", GradientFilterFrames(1, true)),
        With<FxColorGradient>("gradient-intensity", GradientFilterFrames(2, false)),
        With<FxColorGradient>("gradient-green", GradientFilterFrames(4, false)),
        With<FxColorGradient>("gradient-other", GradientFilterFrames(9, false)),
        With<FxPixelize>("pixelize", PixelizeParams{4, 3}),
        With<FxPixelize>("pixelize-wide", PixelizeParams{70, 1}),
        With<FxDeinterlace>("deinterlace-even", DeinterlaceParams{0, 1}),
        With<FxDeinterlace>("deinterlace-odd", DeinterlaceParams{1, 1}),
        With<FxDeinterlace>("deinterlace-copy", DeinterlaceParams{1, 0}),
        With<FxBlur>("box", BlurParams{2, 2}),
        With<FxBlur>("box-wide", BlurParams{9, 0}),
        With<FxBlur>("box-tall", BlurParams{0, 7}),
        With<FxGaussBlur>("gauss", GaussBlurParams{2}),
        With<FxGaussBlur>("gauss-7", GaussBlurParams{7}),
        With<FxGaussBlurSel>("selective", GaussBlurSelParams{4, 40}),
        With<FxGaussBlurSel>("selective-3", GaussBlurSelParams{3, 255}),
        With<FxMotionBlur>("motion", MotionBlurParams{30, 9}),
        With<FxMotionBlur>("motion-up", MotionBlurParams{270, 6}),
        With<FxZoomBlur>("zoom", ZoomBlurParams{12, 0}),
        With<FxZoomBlur>("zoom-in", ZoomBlurParams{30, 1}),
        With<FxRotationBlur>("rotation", RotationBlurParams{100, 0}),
        With<FxRotationBlur>("rotation-right", RotationBlurParams{40, 2}),
        With<FxSharpen>("sharpen", SharpenParams{2}),
        With<FxSharpen>("sharpen-light", SharpenParams{0}),
        With<FxUnsharpMask>("unsharp", UnsharpMaskParams{3, 6}),
        With<FxBiDirSharpen>("bidir-sharpen", BiDirSharpenParams{20000}),
        With<FxBiDirSharpen>("bidir-soften", BiDirSharpenParams{-30000}),
        With<FxConvolution>("convolution", Kernel5(7, -20)),
        With<FxConvolution>("convolution-neg", Kernel5(-3, 100)),
    };
}

// A random picture with flat patches, greys and extremes, so that the thresholds and the hue's
// cases all occur.
std::unique_ptr<PixMapARGB32> Source(int w, int h, unsigned seed)
{
    auto map = RandomMap(w, h, seed);
    std::uint32_t* p = map->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& v = p[y * w + x];
            // The first matching case wins, and each keeps the alpha byte. Blocks of 5 by 4 pixels
            // become one flat colour; on some diagonals the blue byte is copied to all three
            // channels, 0x5A giving 0x5A5A5A; the last case forces red and blue to 255 and leaves
            // green random.
            if ((x / 5 + y / 4) % 3 == 0)
                v = (v & 0xFF000000u) | 0x406080u;
            else if ((x + y) % 7 == 0)
                v = (v & 0xFF000000u) | (v & 0xFF) * 0x010101u;
            else if ((x * y) % 11 == 0)
                v |= 0x00FF00FFu;
        }
    return map;
}

// Applies a new effect to a copy of before, so the result shows both what was written and what was
// left alone. The check is EXPECT because a fatal assertion cannot be used in a function that
// returns a value. The const_cast is there because Apply takes a non-const mask.
PixMapARGB32 ApplyConfig(const Config& c, const PixMapARGB32& src, const PixMapARGB32& before, const PixChannel* mask,
                 const GRect& r)
{
    PixMapARGB32 dst(before);
    EXPECT_TRUE(c.make()->Apply(r, dst, src, const_cast<PixChannel*>(mask))) << c.name;
    return dst;
}

void ComparePaths(PixelPath path)
{
    // Relies on PixelPath being ordered from Scalar upwards. The skip returns from this helper
    // only, so callers must do nothing after it.
    if (ActivePixelPath() < path)
        GTEST_SKIP() << "the processor lacks this path";
    const int w = 61, h = 29; // odd width: every row ends in a tail
    const auto src = Source(w, h, 21);
    const auto before = RandomMap(w, h, 22);
    const auto mask = RandomMask(w, h, 23);
    // The whole picture, an inner part 55 wide, a single pixel, and a part 21 wide in the bottom
    // right corner. None of these widths is a multiple of 8 or 16 pixels, the number that fits a
    // 256-bit or 512-bit register, so the leftover pixels of a row are compared too.
    const GRect rects[] = {GRect(0, 0, w, h), GRect(3, 2, 58, 27), GRect(17, 5, 18, 6), GRect(40, 20, 61, 29)};
    for (const Config& c : Configs())
        for (const PixChannel* m : {static_cast<const PixChannel*>(nullptr), static_cast<const PixChannel*>(mask.get())})
            for (const GRect& r : rects) {
                // The limit lives only inside the lambda. Its destructor lifts the limit to
                // Avx512, and the path under test is set after that.
                const PixMapARGB32 plain = [&] {
                    PathLimit limit(PixelPath::Scalar);
                    return ApplyConfig(c, *src, *before, m, r);
                }();
                // Needed for Avx2 on a processor that also has Avx512: without the limit the wider
                // path could run and the Avx2 code would go untested.
                PathLimit limit(path);
                EXPECT_TRUE(SameBytes(ApplyConfig(c, *src, *before, m, r), plain))
                    << c.name << (m ? " masked " : " ") << r.left << "," << r.top;
            }
}

TEST(FilterFramesTest, Avx2GivesTheScalarBytes)
{
    ComparePaths(PixelPath::Avx2);
}

TEST(FilterFramesTest, Avx512GivesTheScalarBytes)
{
    ComparePaths(PixelPath::Avx512);
}

// Long arcs: the rotation blur's vector path takes its samples sixteen at a time.
TEST(FilterFramesTest, LongArcsGiveTheScalarBytes)
{
    if (ActivePixelPath() < PixelPath::Avx512)
        GTEST_SKIP() << "the processor lacks this path";
    const auto src = Source(203, 151, 71);
    for (int mode : {0, 1, 2}) {
        const Config c = With<FxRotationBlur>("rotation-long", RotationBlurParams{100, mode});
        const PixMapARGB32 plain = [&] {
            PathLimit limit(PixelPath::Scalar);
            return ApplyConfig(c, *src, *src, nullptr, GRect(0, 0, 203, 151));
        }();
        // Runs without a limit: the one in the lambda has ended, and the check at the top made
        // sure that Avx512 is active.
        EXPECT_TRUE(SameBytes(ApplyConfig(c, *src, *src, nullptr, GRect(0, 0, 203, 151)), plain)) << mode;
    }
}

// One render of the whole picture, and the picture rendered tile by tile (each tile a render of
// its own with the same source), on one thread and on several: the same bytes.
TEST(FilterFramesTest, TilesAndThreadCountsGiveTheWholePicturesBytes)
{
    const int w = 420, h = 410; // above the progress threshold, several bands
    const auto src = Source(w, h, 41);
    const auto before = RandomMap(w, h, 42);
    const auto mask = RandomMask(w, h, 43);
    for (const Config& c : Configs()) {
        SetPixelThreadCount(1);
        // The reference for both thread counts, made on one thread. The pass with one thread below
        // repeats it, so a result that varies between runs is caught as well.
        const PixMapARGB32 whole = ApplyConfig(c, *src, *before, mask.get(), GRect(0, 0, w, h));
        for (int threads : {1, 8}) {
            SetPixelThreadCount(threads);
            EXPECT_TRUE(SameBytes(ApplyConfig(c, *src, *before, mask.get(), GRect(0, 0, w, h)), whole)) << c.name << " " << threads;
            PixMapARGB32 tiled(*before);
            // One effect renders all the tiles, so Apply must not carry anything over from the
            // tile before.
            auto fx = c.make();
            // Four rows of five tiles. The last row ends at 512 and the last column at 480, beyond
            // the 410 by 420 picture, so those tiles must be clipped. Each tile reads the
            // untouched source, not the tiles already written; otherwise effects that look at
            // neighbouring pixels would differ along the seams.
            for (int ty = 0; ty < h; ty += 128)
                for (int tx = 0; tx < w; tx += 96)
                    ASSERT_TRUE(fx->Apply(GRect(tx, ty, tx + 96, ty + 128), tiled, *src, mask.get()));
            EXPECT_TRUE(SameBytes(tiled, whole)) << c.name << " tiles " << threads;
        }
    }
    // The thread count is not tied to an object's lifetime like PathLimit, so it is set back by
    // hand for the tests that follow.
    SetPixelThreadCount(0);
}

TEST(FilterFramesTest, InPlaceGivesTheSameBytesAsIntoAnotherMap)
{
    const auto src = Source(40, 23, 31);
    for (const Config& c : Configs()) {
        // The source also serves as the destination's earlier content, so the alpha and any pixel
        // left alone start out equal in both runs.
        const PixMapARGB32 separate = ApplyConfig(c, *src, *src, nullptr, GRect(0, 0, 40, 23));
        PixMapARGB32 inPlace(*src);
        // Destination and source are the same map. An effect that reads neighbours has to keep the
        // original pixels it still needs, or it would pick up its own output.
        EXPECT_TRUE(c.make()->Apply(GRect(0, 0, 40, 23), inPlace, inPlace, nullptr)) << c.name;
        EXPECT_TRUE(SameBytes(inPlace, separate)) << c.name;
    }
}

TEST(FilterFramesTest, MaskedPixelsKeepTheSourceColourAlphaStaysAndOnlyTheRectangleIsWritten)
{
    const int w = 33, h = 17;
    const auto src = Source(w, h, 51);
    const auto before = RandomMap(w, h, 52);
    PixChannel mask(GSize(w, h));
    // Since 33 % 4 is 1, the zeros fall where (x + y) % 4 is 0 and shift by one column per row, so
    // they meet every position within a vector.
    for (int i = 0; i < w * h; ++i)
        mask.GetBits()[i] = i % 4 == 0 ? 0 : 200;
    const GRect r(4, 3, 30, 15);
    for (const Config& c : Configs()) {
        const PixMapARGB32 dst = ApplyConfig(c, *src, *before, &mask, r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t d = At(dst, x, y), b = At(*before, x, y), s = At(*src, x, y);
                // Right and bottom are exclusive. Everything outside must still hold the bytes of
                // before.
                if (!(x >= r.left && x < r.right && y >= r.top && y < r.bottom)) {
                    ASSERT_EQ(d, b) << c.name << " outside " << x << "," << y;
                    continue;
                }
                // Alpha is compared with the destination's earlier content, not with the source.
                // As the two maps are random and different, copying the source's alpha would fail
                // here.
                ASSERT_EQ(d >> 24, b >> 24) << c.name;
                // Mask 0 does not mean untouched: the pixel receives the source's colour over the
                // destination's old one. For mask 200 only the alpha is checked.
                if (mask.GetBits()[y * w + x] == 0) {
                    ASSERT_EQ(d & 0xFFFFFFu, s & 0xFFFFFFu) << c.name << " " << x << "," << y;
                }
            }
    }
}

TEST(FilterFramesTest, OtherSizesAreRefusedAndEmptyRectanglesWriteNothing)
{
    const auto src = Source(10, 6, 61);
    const auto before = RandomMap(10, 6, 62);
    for (const Config& c : Configs()) {
        auto fx = c.make();
        PixMapARGB32 dst(*before);
        // Nothing to do counts as success: zero width, then reversed edges, then a rectangle
        // wholly to the right of the 10 pixel wide map all return true.
        EXPECT_TRUE(fx->Apply(GRect(4, 2, 4, 5), dst, *src, nullptr)) << c.name;
        EXPECT_TRUE(fx->Apply(GRect(7, 3, 2, 1), dst, *src, nullptr)) << c.name;
        EXPECT_TRUE(fx->Apply(GRect(20, 0, 30, 6), dst, *src, nullptr)) << c.name;
        EXPECT_TRUE(SameBytes(dst, *before)) << c.name;
        PixMapARGB32 other(GSize(9, 6));
        PixChannel smallMask(GSize(3, 3));
        // A source or mask of another size gives false even though the rectangle fits the
        // destination. The comparison after these calls shows that the refusal comes before any
        // pixel is written.
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 10, 6), dst, other, nullptr)) << c.name;
        EXPECT_FALSE(fx->Apply(GRect(0, 0, 10, 6), dst, *src, &smallMask)) << c.name;
        EXPECT_TRUE(SameBytes(dst, *before)) << c.name;
        // A one-pixel picture runs.
        PixMapARGB32 one(GSize(1, 1)), oneDst(GSize(1, 1));
        one.GetBits()[0] = 0x12345678u;
        EXPECT_TRUE(fx->Apply(GRect(0, 0, 1, 1), oneDst, one, nullptr)) << c.name;
    }
}

} // namespace
