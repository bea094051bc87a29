// The tile renderer: the nearest-neighbour and reducing paths with their weights, layer selection,
// checkerboard, highlights, view effects, display tables, the selection outline, overlays, the
// off-screen buffer, thumbnails and pictures too wide for 32-bit fixed point.
#include "app/PictureView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/Config.h"
#include "document/Blend.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "effects/ViewEffect.h"
#include "kit/DisplayGamma.h"
#include "tests/support/OutsideTools.h"

namespace {

using LW::Picture;
using LW::PictureView;
using LW::RenderRequest;

// Pixels outside the picture keep alpha 0xFF, while drawn picture pixels come out with alpha 0.
// Tests that compare whole words therefore catch a pixel taken for the wrong side of the picture's
// edge even when the greys are alike.
constexpr std::uint32_t kBackground = 0xFF777777;
// Written into a target before rendering, so a pixel the renderer left alone can be told from one
// it painted.
constexpr std::uint32_t kMarker = 0xFF123456;

// The casts keep the low byte of each shifted value, so 0xFF00FF00 becomes red 0, green 255, blue
// 0, alpha 255.
GColor Argb(std::uint32_t v)
{
    return GColor(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                  static_cast<std::uint8_t>(v >> 24));
}

// Treats the map as one run of width times height words with no padding between rows, as Px and
// SetPx also do.
void FillMap(PixMapARGB32& map, std::uint32_t v)
{
    // The width is widened before the multiplication, so the product of a large map is not formed
    // in int.
    std::fill(map.GetBits(), map.GetBits() + static_cast<std::size_t>(map.GetWidth()) * map.GetHeight(), v);
}

// Brings a source pixel, stored with its alpha, to the form in which the renderer puts out picture
// pixels, with a zero top byte.
std::uint32_t Rgb(std::uint32_t p) { return p & 0xFFFFFF; }

// No bounds are checked: an x at or past the width reads from the next row, so callers must keep
// both coordinates inside the map.
std::uint32_t Px(const PixMapARGB32& map, int x, int y) { return map.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x]; }
void SetPx(PixMapARGB32& map, int x, int y, std::uint32_t v) { map.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x] = v; }

// An opaque grey ramp picture: pixel (x, y) = grey (x * 7 + y * 13) mod 256.
std::unique_ptr<Picture> RampPicture(int w, int h)
{
    // A new picture already has layer 0, as large as the picture itself, and the tests paint
    // straight into that layer's map.
    auto picture = std::make_unique<Picture>(GSize(w, h));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel (5, 3) gives 35 + 39 = 74. The mask wraps larger values: (39, 29) gives 650,
            // stored as 138.
            const std::uint32_t g = static_cast<std::uint32_t>(x * 7 + y * 13) & 0xFF;
            SetPx(map, x, y, 0xFF000000 | g << 16 | g << 8 | g);
        }
    return picture;
}

// Puts a one-coloured object above the layers already present. The returned pointer is for later
// changes such as visibility or transparency; no test deletes the object after handing it to the
// picture.
LW::Object* AddObject(Picture& picture, const GRect& r, std::uint32_t colour)
{
    auto* obj = new LW::Object(GPoint(r.left, r.top), r.Size(), &picture);
    FillMap(*obj->GetPixMap(), colour);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
    // returning void.
    EXPECT_TRUE(picture.InsertLayer(obj, -1));
    return obj;
}

// Settings, thread count and display tables are global to the program, so they are brought to a
// known state before a test and put back after it. Otherwise a test that turns gamma on or changes
// the thread count would alter the results of the next one.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramSettings();
        // One thread is the baseline; the tests about threads set their own counts.
        SetPixelThreadCount(1);
    }
    void TearDown() override
    {
        SetPixelThreadCount(0);
        ResetProgramSettings();
        // The provider is emptied before InitDisplayGamma runs, so the tables are set up again
        // without the settings a gamma test supplied.
        SetDisplayGammaSettingsProvider({});
        InitDisplayGamma();
    }

    // Renders the client area into a map (outline and overlays included).
    std::unique_ptr<PixMapARGB32> Draw(Picture& picture, const GSize& client, double zoom, int hpos = 0, int vpos = 0,
                                       const OverlayObjectVectors* overlays = nullptr, int phase = 0)
    {
        auto out = std::make_unique<PixMapARGB32>(client);
        // The map starts out full of the marker, so a block the renderer forgets shows up in the
        // comparisons as a wrong colour.
        FillMap(*out, kMarker);
        RenderRequest request;
        request.picture = &picture;
        request.target = out.get();
        request.overlays = overlays;
        // The request covers the whole client area, so one call paints all its blocks.
        request.rect = GRect(client);
        request.clientSize = client;
        request.zoom = zoom;
        request.hpos = hpos;
        request.vpos = vpos;
        request.phase = phase;
        view.Render(request);
        return out;
    }

    // Each test gets a fresh view, but within a test it lives on between calls of Draw. A view
    // effect added or a buffer size set stays in force for later renderings until it is taken
    // back.
    PictureView view;
};

TEST_F(RendererTest, NearestNeighbourCopiesAtOneAndReplicatesAtTwoAndThree)
{
    auto picture = RampPicture(40, 30);
    const PixMapARGB32& src = *picture->GetLayer(0)->GetPixMap();
    for (int z : {1, 2, 3}) {
        // The 40 x 30 picture leaves background visible at zoom 1 and 2 (80 x 60), while at zoom 3
        // (120 x 90) it is cut by the client area.
        auto out = Draw(*picture, GSize(100, 70), z);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x) {
                // Screen column c shows picture column (c * trunc(65536 / zoom)) >> 16.
                const int step = 65536 / z;
                // The truncated step matters at zoom 3: 65536 / 3 is 21845, so column 3 gives
                // 65535 >> 16 = 0 and column 4 gives 1. Picture column 0 thus takes four screen
                // columns instead of three.
                const int px = (x * step) >> 16;
                const int py = (y * step) >> 16;
                // The edge is tested against size times zoom before the source is read. At zoom 1
                // the columns from 40 on would otherwise index past the row.
                const std::uint32_t expected = (x < 40 * z && y < 30 * z) ? Rgb(Px(src, px, py)) : kBackground;
                ASSERT_EQ(Px(*out, x, y), expected) << "zoom " << z << " at " << x << ", " << y;
            }
    }
}

// Opaque, transparent and translucent pixels side by side, magnified and halved: each screen pixel
// is its source pixel (or block mean) blended over the checkerboard, whichever path draws it.
TEST_F(RendererTest, MixedAlphaDrawsAsBlendedOverTheBackgroundAtEveryZoom)
{
    // Both sides are odd, so halving leaves a last source column and row that fill no whole block.
    const int w = 61;
    const int h = 23;
    auto picture = std::make_unique<Picture>(GSize(w, h));
    PixMapARGB32& src = *picture->GetLayer(0)->GetPixMap();
    std::uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits choose the kind of pixel: 12 of 16 values are opaque, 2
            // transparent and 2 take an alpha from other bits of the seed. Long opaque runs and
            // sudden changes both occur.
            const unsigned pick = seed >> 28; // 0..15
            const std::uint32_t alpha = pick < 12 ? 255u : pick < 14 ? 0u : (seed >> 8 & 0xFFu);
            SetPx(src, x, y, alpha << 24 | (seed >> 4 & 0xFFFFFFu));
        }
    // Halving blocks whose alphas sum to 1 and to 3: their means have alpha 0 but still blend,
    // while a block of alpha sum 0 leaves the screen as it is.
    const std::uint32_t faint[2][4] = {{1, 0, 0, 0}, {1, 1, 0, 1}};
    // The blocks start at the even columns 6 and 8 on row 4, so each falls whole into one halved
    // pixel, (3, 2) and (4, 2). Their alpha sums 1 and 3 both divide by 4 to 0.
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 4; ++i)
            SetPx(src, 6 + 2 * b + i % 2, 4 + i / 2, faint[b][i] << 24 | 0x3C8DF0u);
    // A wholly transparent picture of the same size renders as bare checkerboard, which supplies
    // the pixel underneath for each blend without computing the squares here.
    auto empty = std::make_unique<Picture>(GSize(w, h));
    FillMap(*empty->GetLayer(0)->GetPixMap(), 0x00000000);
    const GSize client(140, 50);
    // Transparency 100 gives the layer the weight -1.
    for (int transp : {0, 37, 100}) {
        SCOPED_TRACE("transparency " + std::to_string(transp));
        picture->GetLayer(0)->SetMixTransp(transp);
        // The picture fits the 140 x 50 client up to zoom 2 (122 x 46) and is cut by it at 3 and
        // 4, hence the minimum in the loop bounds.
        for (int z : {1, 2, 3, 4}) {
            auto out = Draw(*picture, client, z);
            auto background = Draw(*empty, client, z);
            const int step = 65536 / z;
            for (int y = 0; y < std::min(client.cy, h * z); ++y)
                for (int x = 0; x < std::min(client.cx, w * z); ++x) {
                    const std::uint32_t s = Px(src, (x * step) >> 16, (y * step) >> 16);
                    const std::uint32_t under = Px(*background, x, y);
                    // Only alpha 0 leaves the background untouched; an alpha of 1 already goes
                    // through the blend.
                    const std::uint32_t expected = s >> 24 ? BlendPixelRGB(under, s, BlendNormal, transp) : under;
                    ASSERT_EQ(Px(*out, x, y), expected) << "zoom " << z << " at " << x << ", " << y;
                }
        }
        auto out = Draw(*picture, client, 0.5);
        auto background = Draw(*empty, client, 0.5);
        // Rounding down stops at screen column 29, source columns 58 and 59. Column 60 still
        // exists to take the zero weight at the span's end, so the blocks compared are full 2 x 2
        // means.
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                std::uint32_t mean = 0;
                unsigned alphaSum = 0;
                // Alpha comes last in this list, and the use of alphaSum after the loop depends on
                // that order.
                for (int shift : {0, 8, 16, 24}) {
                    unsigned sum = 0;
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                            sum += Px(src, 2 * x + i, 2 * y + j) >> shift & 0xFFu;
                    mean |= (sum / 4) << shift;
                    // Overwritten for each channel, so after the last round it holds the alpha
                    // sum.
                    alphaSum = sum;
                }
                const std::uint32_t under = Px(*background, x, y);
                // The choice rests on the sum and not on the mean: a block with alpha sum 3 has
                // mean alpha 0 and must still be blended.
                const std::uint32_t expected = alphaSum ? BlendPixelRGB(under, mean, BlendNormal, transp) : under;
                ASSERT_EQ(Px(*out, x, y), expected) << "zoom 0.5 at " << x << ", " << y;
            }
    }
}

TEST_F(RendererTest, ReductionAveragesBoxesAndGivesTheLastSourceColumnNoWeight)
{
    auto picture = RampPicture(64, 48);
    const PixMapARGB32& src = *picture->GetLayer(0)->GetPixMap();
    for (int n : {2, 4}) {
        auto out = Draw(*picture, GSize(64 / n, 48 / n), 1.0 / n);
        for (int y = 0; y < 48 / n; ++y)
            for (int x = 0; x < 64 / n; ++x) {
                // Columns x*n .. x*n+n-1 of rows likewise, each weight 256; the span's end
                // column has weight 0, and past the layer the span stops at its last column.
                const int cols = x == 64 / n - 1 ? n - 1 : n;
                // For n = 2 the last row, 23, would cover source rows 46 and 47, but row 47 is the
                // layer's last and weighs nothing, so row 46 stands alone. For n = 4 the last row
                // averages 44 to 46.
                const int rows = y == 48 / n - 1 ? n - 1 : n;
                unsigned sum = 0;
                for (int j = 0; j < rows; ++j)
                    for (int i = 0; i < cols; ++i)
                        sum += Px(src, x * n + i, y * n + j) & 0xFF;
                // All weights that count are equal and cancel out, so a plain count of pixels
                // serves as divisor. The fraction is dropped, not rounded.
                const unsigned g = sum / static_cast<unsigned>(cols * rows);
                ASSERT_EQ(Px(*out, x, y), g << 16 | g << 8 | g) << "1/" << n << " at " << x << ", " << y;
            }
    }
}

// Source span of a screen pixel starting at 16.16 position s: up to six pixels, the first
// weighted by the part the span covers, the inner ones 256, the last by the part of it reached.
// A span starting left of the layer starts at its first pixel.
struct RefSpan {
    // First source pixel of the span; weight i belongs to pixel lo + i.
    int lo = 0;
    // Left empty when the span gives nothing to draw, which callers must check before they
    // average.
    std::vector<unsigned> weights;
};

// An independent statement of the weighting, used for columns and rows alike. Positions are
// relative to the layer and may be negative when the layer starts to the right of or below the
// screen pixel.
RefSpan ReferenceSpan(std::int64_t s, std::int64_t step, int size)
{
    RefSpan span;
    const std::int64_t i0 = std::max<std::int64_t>(s >> 16, 0);
    // Three limits apply: the pixel where the span ends, the last pixel of the layer, and five
    // past the first, which caps a span at six pixels however small the zoom.
    const std::int64_t i1 = std::min<std::int64_t>({(s + step) >> 16, size - 1, i0 + 5});
    // A span past the layer, one ending before it, and one left with a single pixel all come out
    // empty. A span starting on the layer's last column therefore draws nothing.
    if (i1 <= i0)
        return span;
    span.lo = static_cast<int>(i0);
    span.weights.assign(static_cast<std::size_t>(i1 - i0 + 1), 256);
    // With 2.5 source pixels a step, the span of screen column 1 starts at 2.5, so its first pixel
    // weighs (65536 - 32768) >> 8 = 128.
    span.weights.front() = static_cast<unsigned>((65536 - (s & 0xFFFF)) >> 8);
    // Taken from the fraction of the true end even if the span was cut short. A span ending on a
    // whole pixel gives its last one weight 0.
    span.weights.back() = static_cast<unsigned>(((s + step) & 0xFFFF) >> 8);
    return span;
}

TEST_F(RendererTest, ReductionAtAnyZoomIsTheWeightedMeanOfEachChannel)
{
    // Opaque noise, so every channel matters and no neighbouring pixels share a value.
    const int w = 1500;
    const int h = 900;
    auto picture = std::make_unique<Picture>(GSize(w, h));
    PixMapARGB32& src = *picture->GetLayer(0)->GetPixMap();
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The colour comes from the upper 24 bits of the seed, since the low bits of such a
            // generator repeat after short periods.
            SetPx(src, x, y, 0xFF000000u | (seed >> 8));
        }
    // At the larger zooms the picture fills the client, while at 0.1 it covers only 150 x 90 of
    // it, so spans past the layer occur too.
    const GSize client(300, 280);
    for (double zoom : {0.5, 0.3, 0.25, 0.2, 0.17, 0.1}) {
        auto out = Draw(*picture, client, zoom);
        // The step is cut to whole 1/65536ths before it is multiplied by the screen position. At
        // zoom 0.3 it is 218453, and computing each position from the exact zoom would drift away
        // from this.
        const std::int64_t step = static_cast<std::int64_t>(65536.0 / zoom);
        for (int y = 0; y < client.cy; ++y) {
            const RefSpan rs = ReferenceSpan(y * step, step, h);
            for (int x = 0; x < client.cx; ++x) {
                const RefSpan cs = ReferenceSpan(x * step, step, w);
                // An empty span means background or nothing drawn here; this test compares
                // averaged pixels only, and dividing would hit a zero divisor.
                if (rs.weights.empty() || cs.weights.empty())
                    continue;
                std::uint32_t expected = 0;
                for (int shift : {0, 8, 16}) {
                    // 32 bits are enough: 36 pixels at value 255 and weights 256 x 256 add up to
                    // 601620480.
                    unsigned sum = 0, div = 0;
                    for (std::size_t j = 0; j < rs.weights.size(); ++j)
                        for (std::size_t i = 0; i < cs.weights.size(); ++i) {
                            const std::uint32_t p = Px(src, cs.lo + static_cast<int>(i), rs.lo + static_cast<int>(j));
                            sum += ((p >> shift) & 0xFF) * rs.weights[j] * cs.weights[i];
                            div += rs.weights[j] * cs.weights[i];
                        }
                    // One division at the end for both directions together. Dividing after the
                    // columns and again after the rows would drop fractions twice and give other
                    // values.
                    expected |= (sum / div) << shift;
                }
                ASSERT_EQ(Px(*out, x, y), expected) << "zoom " << zoom << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(RendererTest, HalvingAndQuarteringATranslucentLayerBlendTheMeanOfEachBlock)
{
    auto picture = std::make_unique<Picture>(GSize(16, 8));
    FillMap(*picture->GetLayer(0)->GetPixMap(), 0xFF204060);
    auto* obj = new LW::Object(GPoint(0, 0), GSize(16, 8), picture.get());
    PixMapARGB32& top = *obj->GetPixMap();
    // Alpha and colours vary with position, so exchanging two pixels or weighting colours by alpha
    // would change the means.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            SetPx(top, x, y, static_cast<std::uint32_t>((x * 37 + y * 91) & 0xFF) << 24 | static_cast<std::uint32_t>(x * 16) << 16 |
                                 static_cast<std::uint32_t>(y * 30) << 8 | 0x90);
    // These four pixels form one halving block, screen pixel (2, 1), with no alpha at all, where
    // the lower layer must show unchanged. In the quartering they are only part of a block that
    // still blends.
    SetPx(top, 4, 2, 0);
    SetPx(top, 5, 2, 0);
    SetPx(top, 4, 3, 0);
    SetPx(top, 5, 3, 0);
    ASSERT_TRUE(picture->InsertLayer(obj, -1));
    for (int n : {2, 4}) {
        auto out = Draw(*picture, GSize(16 / n, 8 / n), 1.0 / n);
        // The last row and column are left out because the final source column and row carry no
        // weight there, so a full n x n mean would not match.
        for (int y = 0; y < 8 / n - 1; ++y)
            for (int x = 0; x < 16 / n - 1; ++x) {
                std::uint32_t mean = 0;
                for (int shift : {0, 8, 16, 24}) {
                    std::uint32_t sum = 0;
                    for (int j = 0; j < n; ++j)
                        for (int i = 0; i < n; ++i)
                            sum += (Px(top, n * x + i, n * y + j) >> shift) & 0xFF;
                    mean |= (sum / static_cast<std::uint32_t>(n * n)) << shift;
                }
                // Decides on the mean's alpha, which agrees with deciding on the sum only while no
                // block has an alpha sum from 1 to n * n - 1. Changing the alpha pattern above
                // must keep that true.
                const std::uint32_t expected = (mean >> 24) ? BlendPixelRGB(0x204060, mean, 0, 0) : 0x204060u;
                ASSERT_EQ(Px(*out, x, y), expected) << "1/" << n << " at " << x << ", " << y;
            }
    }
}

// The mean of a layer's pixels under a column and a row span, channel by channel with alpha;
// false when no alpha weighs in (the screen pixel then stays as it is).
bool ReferenceMean(const PixMapARGB32& src, const RefSpan& cs, const RefSpan& rs, std::uint32_t& mean)
{
    // Cleared first, because the channels are put in with OR and the caller's old value would
    // otherwise show through.
    mean = 0;
    unsigned alphaSum = 0;
    for (int shift : {0, 8, 16, 24}) {
        unsigned sum = 0, div = 0;
        // Both spans must have pixels; with an empty one div stays 0 and the division below fails.
        for (std::size_t j = 0; j < rs.weights.size(); ++j)
            for (std::size_t i = 0; i < cs.weights.size(); ++i) {
                const std::uint32_t p = Px(src, cs.lo + static_cast<int>(i), rs.lo + static_cast<int>(j));
                sum += ((p >> shift) & 0xFF) * rs.weights[j] * cs.weights[i];
                div += rs.weights[j] * cs.weights[i];
            }
        mean |= (sum / div) << shift;
        // Holds the alpha sum once the loop ends, as alpha is the last shift in the list.
        alphaSum = sum;
    }
    // The weighted sum is asked, not the divided mean, so a very faint block still counts as
    // something to blend.
    return alphaSum != 0;
}

// Halvings of two layers, the upper one placed at even and odd offsets, into clients whose widths
// are no multiple of the pixels drawn at once, scrolled by odd amounts and wider than one block:
// each screen pixel is each layer's block mean blended in turn over the checkerboard. The lower
// layer is opaque on its left part (whole runs of opaque means) and of mixed alpha on the right.
TEST_F(RendererTest, HalvingTwoLayersAtAnyPlacementAndWidthBlendsEachBlockMean)
{
    const int w = 700;
    const int h = 46;
    std::uint32_t seed = 4242;
    // Captures the seed by reference, so all pixels of all layers draw from one sequence and no
    // two objects repeat the same noise.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // The argument settles the alpha and a second draw the colour, so the two are independent: 10
    // of 16 values are opaque, 3 transparent and 3 take an arbitrary alpha.
    const auto mixedAlpha = [&](std::uint32_t v) {
        const unsigned pick = v >> 28;
        return (pick < 10 ? 255u : pick < 13 ? 0u : (v >> 8 & 0xFFu)) << 24 | (next() & 0xFFFFFFu);
    };
    auto picture = std::make_unique<Picture>(GSize(w, h));
    PixMapARGB32& base = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(base, x, y, x < 330 ? 0xFF000000u | (next() >> 8) : mixedAlpha(next()));
    auto empty = std::make_unique<Picture>(GSize(w, h));
    FillMap(*empty->GetLayer(0)->GetPixMap(), 0x00000000);
    // Odd in both directions, and small enough that the largest offset, 6 across and 7 down, still
    // keeps the object inside the picture (617 of 700, 44 of 46).
    const GSize objectSize(611, 37);
    struct Client {
        int width;
        int hpos;
    };
    // The first client shows the full halved width of 350. The last shows source columns 262 to
    // 441 and so crosses from the opaque part of the lower layer into the mixed one at 330.
    const Client clients[] = {{350, 0}, {173, 0}, {201, 3}, {90, 131}};
    for (int ox : {0, 1, 3, 6}) {
        // A new object for each offset, taken out again at the end of the round, so the picture
        // never holds more than these two layers.
        auto* obj = new LW::Object(GPoint(ox, ox + 1), objectSize, picture.get());
        PixMapARGB32& top = *obj->GetPixMap();
        for (int y = 0; y < objectSize.cy; ++y)
            for (int x = 0; x < objectSize.cx; ++x)
                SetPx(top, x, y, x % 200 < 90 ? 0xFF000000u | (next() >> 8) : mixedAlpha(next()));
        ASSERT_TRUE(picture->InsertLayer(obj, -1));
        for (int transp : {0, 37}) {
            obj->SetMixTransp(transp);
            for (const Client& client : clients) {
                const GSize size(client.width, h / 2);
                auto out = Draw(*picture, size, 0.5, client.hpos);
                // Scrolled like the tested picture, because the checkerboard moves along with the
                // picture.
                auto background = Draw(*empty, size, 0.5, client.hpos);
                for (int y = 0; y < size.cy; ++y)
                    for (int x = 0; x < size.cx; ++x) {
                        // Starts as the checkerboard pixel and is carried through the layers from
                        // bottom to top, each blend taking the last result as its background.
                        std::uint32_t expected = Px(*background, x, y);
                        struct Placed {
                            const PixMapARGB32& map;
                            GPoint at;
                            int transparency;
                        };
                        for (const Placed& layer : {Placed{base, GPoint(0, 0), 0}, Placed{top, GPoint(ox, ox + 1), transp}}) {
                            // Two whole source pixels in 16.16, so the weights come to 256, 256
                            // and 0 unless the layer's edge cuts the span.
                            const std::int64_t step = 2 << 16;
                            // The layer's offset is taken off in source pixels. At offset 3
                            // without scrolling, screen column 0 spans -3 to -1 and yields
                            // nothing, while column 1 starts at -1 and is left with layer column 0
                            // alone.
                            const RefSpan cs = ReferenceSpan((2 * (x + client.hpos) - layer.at.x) * 65536LL, step, layer.map.GetWidth());
                            const RefSpan rs = ReferenceSpan((2 * y - layer.at.y) * 65536LL, step, layer.map.GetHeight());
                            std::uint32_t mean = 0;
                            // The emptiness checks must come first, as ReferenceMean divides by
                            // the summed weights. When it returns false, the pixel from the layers
                            // below stays.
                            if (!cs.weights.empty() && !rs.weights.empty() && ReferenceMean(layer.map, cs, rs, mean))
                                expected = BlendPixelRGB(expected, mean, BlendNormal, layer.transparency);
                        }
                        ASSERT_EQ(Px(*out, x, y), expected) << "offset " << ox << " transparency " << transp << " client "
                                                            << client.width << " + " << client.hpos << " at " << x << ", " << y;
                    }
            }
        }
        // Removed before the next round creates its own object; the pointer is not used after this
        // call.
        ASSERT_TRUE(picture->RemoveLayerDirect(obj, true));
    }
}

TEST_F(RendererTest, FractionalSpansWeighTheirEdgeColumns)
{
    // Zoom 0.4: 2.5 source columns a screen column. Column 0 weighs columns 0, 1, 2 by 256, 256,
    // 128; column 1 weighs 2, 3, 4, 5 by 128, 256, 256, 0. Every row alike, so rows cancel.
    auto picture = std::make_unique<Picture>(GSize(20, 5));
    // Only the blue byte carries the column number times ten, so an expected value can be worked
    // out by hand.
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            SetPx(map, x, y, 0xFF000000u | static_cast<std::uint32_t>(10 * x));
    // 20 x 5 at 0.4 is exactly 8 x 2, so no background enters the picture.
    auto out = Draw(*picture, GSize(8, 2), 0.4);
    EXPECT_EQ(Px(*out, 0, 0), 8u);  // (2560 + 2560) / 640
    EXPECT_EQ(Px(*out, 1, 0), 32u); // (2560 + 7680 + 10240) / 640
    EXPECT_EQ(Px(*out, 1, 1), 32u);
}

TEST_F(RendererTest, TenfoldReductionReadsOnlyTheFirstSixBySix)
{
    auto picture = std::make_unique<Picture>(GSize(50, 50));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            SetPx(map, x, y, (x % 10 < 6 && y % 10 < 6) ? 0xFF204060 : 0xFFFFFFFF);
    // White fills everything beyond the first six columns and rows of each ten, so a single white
    // pixel with any noticeable weight would lighten the flat colour.
    auto out = Draw(*picture, GSize(5, 5), 0.1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(*out, x, y), 0x204060u) << x << ", " << y;
}

TEST_F(RendererTest, LayersAreSkippedWhenTransparentOrHiddenAndBlendedOtherwise)
{
    auto picture = std::make_unique<Picture>(GSize(32, 32));
    FillMap(*picture->GetLayer(0)->GetPixMap(), 0x00000000); // fully transparent
    LW::Object* hidden = AddObject(*picture, GRect(0, 0, 8, 8), 0xFFFF0000);
    // The object stays in the picture with its index; only the composition of all layers passes it
    // over.
    hidden->SetVisible(false);
    LW::Object* half = AddObject(*picture, GRect(16, 16, 24, 24), 0xFF0000FF);
    half->SetMixTransp(50);
    auto out = Draw(*picture, GSize(32, 32), 1.0);
    // The checkerboard (8-pixel squares anchored to the picture) shows through.
    EXPECT_EQ(Px(*out, 0, 0), 0xD0D0D0u);
    // Column 8 starts the second square. Squares alternate in both directions, so (8, 8) is grey
    // again.
    EXPECT_EQ(Px(*out, 8, 0), 0xFFFFFFu);
    EXPECT_EQ(Px(*out, 8, 8), 0xD0D0D0u);
    EXPECT_EQ(Px(*out, 3, 3), 0xD0D0D0u); // hidden object not drawn
    // (17, 17) lies in the square two across and two down, a grey one, which is the background the
    // half transparent blue is blended over.
    EXPECT_EQ(Px(*out, 17, 17), BlendPixelRGB(0xD0D0D0, 0xFF0000FF, 0, 50));
    // Scrolled by 3, the squares move with the picture.
    auto scrolled = Draw(*picture, GSize(32, 32), 1.0, 3, 0);
    // Screen column 4 now shows picture column 7, the last of the first square, and column 5 shows
    // picture column 8.
    EXPECT_EQ(Px(*scrolled, 4, 0), 0xD0D0D0u);
    EXPECT_EQ(Px(*scrolled, 5, 0), 0xFFFFFFu);

    // A thumbnail of the hidden layer alone shows it; of all layers it does not.
    PixMapARGB32 thumb(GSize(32, 32));
    // The four numbers after the clipping rectangle are the position and size of the box in the
    // target, and the last is the layer to draw.
    LW::ThumbnailRequest request{picture.get(), nullptr, &thumb, GRect(0, 0, 32, 32), 0, 0, 32, 32, hidden->GetIndex()};
    view.RenderThumbnail(request);
    // Naming a layer by index draws it even though it is hidden.
    EXPECT_EQ(Px(thumb, 3, 3), 0xFF0000u);
    // -1 stands for all layers, where visibility counts again.
    request.layerIndex = -1;
    view.RenderThumbnail(request);
    EXPECT_EQ(Px(thumb, 1, 1), 0xD0D0D0u); // 4-pixel squares in thumbnails
    EXPECT_EQ(Px(thumb, 4, 1), 0xFFFFFFu);
}

TEST_F(RendererTest, TheInlineNormalBlendEqualsTheBlendFunction)
{
    std::uint32_t state = 7;
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t under = next(), over = next();
        // Runs from -10 to 119, so values below 0 and above 100 are compared as well as the
        // regular ones.
        const int transparency = static_cast<int>(next() % 130) - 10;
        // The same pixel is passed twice, once whole for its alpha and once as bare colour. The
        // weight is derived from the transparency beforehand, which lets a caller do it once for
        // many pixels.
        ASSERT_EQ(BlendWeighted(under, over, over & 0xFFFFFF, BlendWeightOfTransparency(transparency)),
                  BlendPixelRGB(under, over, BlendNormal, transparency))
            << std::hex << under << " " << over << " " << std::dec << transparency;
    }
}

TEST_F(RendererTest, HighlightsInvertAndViewEffectsApplyInsideTheirRectangles)
{
    auto picture = std::make_unique<Picture>(GSize(40, 40));
    FillMap(*picture->GetLayer(0)->GetPixMap(), 0xFF102030);
    ShapeRectVector boxes;
    // Given in picture pixels: columns and rows 2 to 4, which at zoom 2 are screen pixels 4 to 9.
    boxes.push_back(ShapeRect(GPoint(2, 2), GSize(3, 3)));
    // The picture stores a pointer to this local vector, so the list is emptied again before the
    // test ends.
    picture->GetShapeRectVectors().push_back(&boxes);
    EffectSrv effects("C:\\Program\\");
    // The factory is global and this one is a local object, so the previous one is kept and put
    // back below.
    LW::EffectFactory* previous = LW::SetEffectFactory(&effects);
    bool made = false;
    // The constructor reports success through its last argument. The rectangle is in picture
    // pixels with the right side excluded, so at zoom 2 it covers screen columns 20 to 39.
    ViewEffect negative(0, GRect(10, 0, 20, 40), made);
    ASSERT_TRUE(made);
    // The view keeps the address, and as a member of the fixture it outlives the effect; hence the
    // removal before the test returns.
    view.AddViewEffect(&negative);

    auto out = Draw(*picture, GSize(80, 80), 2.0);
    EXPECT_EQ(Px(*out, 3, 3), 0x102030u);
    // Inversion takes each channel from 255: 0x10, 0x20 and 0x30 become 0xEF, 0xDF and 0xCF. The
    // highlight and the view effect both give this value.
    EXPECT_EQ(Px(*out, 4, 4), 0xEFDFCFu);  // picture (2, 2)
    EXPECT_EQ(Px(*out, 9, 9), 0xEFDFCFu);  // picture (4, 4)
    EXPECT_EQ(Px(*out, 10, 10), 0x102030u);
    EXPECT_EQ(Px(*out, 19, 50), 0x102030u);
    EXPECT_EQ(Px(*out, 20, 50), 0xEFDFCFu); // picture x 10
    EXPECT_EQ(Px(*out, 39, 79), 0xEFDFCFu);
    EXPECT_EQ(Px(*out, 40, 0), 0x102030u);

    view.RemoveViewEffect(&negative);
    picture->GetShapeRectVectors().clear();
    LW::SetEffectFactory(previous);
    // Drawn once more to show that removing the effect restores the picture's own colours.
    auto plain = Draw(*picture, GSize(80, 80), 2.0);
    EXPECT_EQ(Px(*plain, 20, 50), 0x102030u);
}

TEST_F(RendererTest, DisplayTablesAreAppliedWhenGammaIsOn)
{
    auto picture = RampPicture(16, 16);
    Config.gamma = DisplayGammaSettings{true, 2.2, 1.0, 0.5};
    // The provider reads Config.gamma when it is called, so the settings must be in place before
    // InitDisplayGamma builds the tables.
    SetDisplayGammaSettingsProvider([] { return Config.gamma; });
    InitDisplayGamma();
    // Three tables of 256 bytes follow one another: red from 0, green from 256, blue from 512.
    const std::uint8_t* t = GetDisplayGammaTables();
    auto out = Draw(*picture, GSize(20, 16), 1.0);
    // The ramp's grey at (5, 3), that is 74.
    const std::uint32_t g = 7 * 5 + 13 * 3;
    EXPECT_EQ(Px(*out, 5, 3), std::uint32_t{t[g]} << 16 | std::uint32_t{t[256 + g]} << 8 | t[512 + g]);
    // Guards against tables that change nothing, with which the comparison above would pass even
    // if they were never applied.
    EXPECT_NE(t[g], g);
    // The background too, with alpha 0.
    EXPECT_EQ(Px(*out, 18, 0), std::uint32_t{t[119]} << 16 | std::uint32_t{t[256 + 119]} << 8 | t[512 + 119]);
}

// The painted pixels of a rendering against the same rendering without selection.
std::vector<GPoint> Changed(const PixMapARGB32& a, const PixMapARGB32& b)
{
    // Both maps must have the same size, because the bounds are taken from the first alone.
    std::vector<GPoint> points;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (Px(a, x, y) != Px(b, x, y))
                points.push_back(GPoint(x, y));
    return points;
}

TEST_F(RendererTest, MarchingAntsRunAlongTheBorderOnlyOnePixelWide)
{
    auto picture = std::make_unique<Picture>(GSize(20, 20));
    FillMap(*picture->GetLayer(0)->GetPixMap(), 0xFF808080);
    const GRect sel(4, 5, 9, 8);
    for (int zoom : {1, 3}) {
        for (int phase : {0, 1}) {
            // The previous round left its selection behind, and the plain rendering must be made
            // without one.
            ASSERT_TRUE(picture->ClearSelectionDirect());
            auto plain = Draw(*picture, GSize(60, 60), zoom, 0, 0, nullptr, phase);
            ASSERT_TRUE(picture->SelectRectangleDirect(0, sel, 0));
            auto ants = Draw(*picture, GSize(60, 60), zoom, 0, 0, nullptr, phase);
            // The first screen column (row) showing a picture column (row) at or past v.
            const auto screen = [zoom](int v) {
                const int step = 65536 / zoom;
                int c = 0;
                // At zoom 3 the start of picture column 4 is not at 12, since 12 * 21845 >> 16 is
                // still 3, but at 13. Column 9 likewise starts at 28 and not at 27.
                while (((c * step) >> 16) < v)
                    ++c;
                return c;
            };
            const GRect outer(screen(sel.left), screen(sel.top), screen(sel.right), screen(sel.bottom));
            std::size_t border = 0;
            for (int y = outer.top; y < outer.bottom; ++y)
                for (int x = outer.left; x < outer.right; ++x) {
                    // The right and bottom sides are excluded from the rectangle, so the last
                    // border pixels sit one before them.
                    const bool edge = x == outer.left || x == outer.right - 1 || y == outer.top || y == outer.bottom - 1;
                    if (!edge) {
                        ASSERT_EQ(Px(*ants, x, y), Px(*plain, x, y)) << zoom << " inside " << x << ", " << y;
                        continue;
                    }
                    ++border;
                    // Runs of four black and four white pixels along the diagonals, moved on by
                    // the phase. At (7, 5) the sum is 12, white in phase 0, and 11 in phase 1,
                    // black.
                    const std::uint32_t expected = ((x + y - phase) & 4) ? 0xFFFFFFu : 0u;
                    ASSERT_EQ(Px(*ants, x, y), expected) << "zoom " << zoom << " phase " << phase << " at " << x << ", " << y;
                }
            // Nothing outside the selection's screen rectangle changed.
            EXPECT_EQ(Changed(*ants, *plain).size() <= border, true);
            // Catches ants drawn one pixel too far out, which the loop over the rectangle itself
            // cannot see.
            for (const GPoint& p : Changed(*ants, *plain))
                EXPECT_TRUE(outer.Contains(p)) << p.x << ", " << p.y;
        }
    }
    // With an active object the ants are not drawn.
    LW::Object* obj = AddObject(*picture, GRect(15, 15, 18, 18), 0xFF00FF00);
    ASSERT_TRUE(picture->SetActiveIndex(obj->GetIndex()));
    auto withObject = Draw(*picture, GSize(20, 20), 1.0);
    // This is the selection's top left corner, which would be black in phase 0 if the ants were
    // drawn.
    EXPECT_EQ(Px(*withObject, 4, 5), 0x808080u);
}

// An overlay that fills its bounds and counts the blocks it was painted into.
class BoxOverlay : public OverlayObject {
public:
    // Made visible at once, so a test only has to act when it wants an overlay hidden.
    explicit BoxOverlay(const GRect& r) : bounds(r) { SetVisible(true); }
    GRect GetBounds() const override { return bounds; }
    void Draw(const OverlayDrawContext& c) override
    {
        // A plain counter will do, because blocks with overlays are finished on the calling
        // thread.
        ++paints;
        // The context gives the position of the block within the client area, so subtracting it
        // turns screen coordinates into those of the block's own map. A box across a block edge
        // gets coordinates past that map, negative ones in the second block.
        c.map->FillRect(bounds - GPoint(c.x, c.y), Argb(0xFF00FF00));
    }
    GRect bounds;
    int paints = 0;
};

TEST_F(RendererTest, OverlaysArePaintedIntoTheBlocksTheyMeetAlsoOutsideThePicture)
{
    auto picture = RampPicture(10, 10);
    BoxOverlay inside(GRect(2, 2, 4, 4));
    BoxOverlay across(GRect(250, 100, 262, 104)); // two blocks, outside the picture
    BoxOverlay hidden(GRect(0, 0, 5, 5));
    hidden.SetVisible(false);
    OverlayObjectVector list{&inside, &across, &hidden};
    OverlayObjectVectors lists{&list};
    auto out = Draw(*picture, GSize(300, 120), 1.0, 0, 0, &lists);
    EXPECT_EQ(Rgb(Px(*out, 3, 3)), 0x00FF00u);
    EXPECT_EQ(Rgb(Px(*out, 255, 101)), 0x00FF00u);
    EXPECT_EQ(Rgb(Px(*out, 261, 103)), 0x00FF00u);
    // Column 262 is the excluded right side of the box, so the background must be intact there.
    EXPECT_EQ(Px(*out, 262, 103), kBackground);
    // The hidden overlay covers this pixel, so finding the picture here shows it was left out.
    EXPECT_EQ(Px(*out, 0, 0), Rgb(Px(*picture->GetLayer(0)->GetPixMap(), 0, 0)));
    EXPECT_EQ(inside.paints, 1);
    EXPECT_EQ(across.paints, 2);
    EXPECT_EQ(hidden.paints, 0);
    // After rendering, the overlay remembers where it was last drawn.
    EXPECT_EQ(across.GetLastBounds(), across.bounds);
}

TEST_F(RendererTest, BufferHoldsThePictureWithoutOutlineAndRepaintsComeFromIt)
{
    auto picture = RampPicture(30, 30);
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(2, 2, 10, 10), 0));
    // From here on the view composes into this buffer as well as into any target given.
    ASSERT_TRUE(view.SetBufferSize(GSize(40, 40)));
    BoxOverlay box(GRect(20, 20, 22, 22));
    OverlayObjectVector list{&box};
    OverlayObjectVectors lists{&list};
    RenderRequest request;
    request.picture = picture.get();
    request.overlays = &lists;
    request.rect = GRect(0, 0, 40, 40);
    request.clientSize = GSize(40, 40);
    view.Render(request); // buffer only
    const PixMapARGB32& buffer = *view.GetBuffer();
    // (2, 2) is the corner of the selection and (21, 21) lies under the overlay, so both would
    // differ if either had been painted into the buffer.
    EXPECT_EQ(Px(buffer, 2, 2), Rgb(Px(*picture->GetLayer(0)->GetPixMap(), 2, 2)));
    EXPECT_EQ(Px(buffer, 21, 21), Rgb(Px(*picture->GetLayer(0)->GetPixMap(), 21, 21)));
    EXPECT_EQ(box.paints, 0);

    // A change to the picture that is not rendered again does not show in a repaint.
    FillMap(*picture->GetLayer(0)->GetPixMap(), 0xFF000000);
    PixMapARGB32 out(GSize(40, 40));
    FillMap(out, kMarker);
    request.target = &out;
    request.rect = GRect(0, 0, 16, 16);
    // Takes the pixels from the buffer instead of composing the layers again, then draws the
    // outline over them.
    view.RenderSelection(request);
    // (5, 5) is inside the selection and off its border. The buffer still holds the ramp value 100
    // there, although the layer is now black.
    EXPECT_EQ(Px(out, 5, 5), Px(buffer, 5, 5));
    EXPECT_EQ(Px(out, 2, 2) & 0xFFFFFF, ((2 + 2) & 4) ? 0xFFFFFFu : 0u); // the outline on top
    EXPECT_EQ(Px(out, 20, 20), kMarker);                                  // outside the request

    // Scrolling moves the buffer's content.
    const std::uint32_t at = Px(buffer, 10, 12);
    // Content moves by the given amounts, so what was at (10, 12) is found at (7, 14).
    EXPECT_TRUE(view.ScrollBuffer(-3, 2));
    EXPECT_EQ(Px(*view.GetBuffer(), 7, 14), at);
    request.rect = GRect();
    view.RenderSelection(request); // empty: nothing
}

TEST_F(RendererTest, ThumbnailsZoomByTheLargerRatioAndWriteNothingPastThePicture)
{
    struct Case {
        int w, h, boxW, boxH;
        // The part of the box that really gets painted; the rest must keep the marker.
        int drawnW, drawnH;
    };
    const Case cases[] = {
        {400, 200, 32, 16, 32, 16}, // 0.08 both ways
        {400, 200, 32, 20, 32, 20}, // 0.1: 40 x 20, cut at 32
        {77, 77, 20, 20, 19, 19},   // 77 x (20 / 77) truncates to 19
        {300, 100, 32, 10, 32, 10}, // the larger ratio fills the box (the smaller would give 30 x 10)
    };
    for (const Case& c : cases) {
        auto picture = std::make_unique<Picture>(GSize(c.w, c.h));
        FillMap(*picture->GetLayer(0)->GetPixMap(), 0xFF3050A0);
        PixMapARGB32 dest(GSize(50, 40));
        FillMap(dest, kMarker);
        // The box starts at (5, 4) while clipping allows the whole target, so a thumbnail running
        // beyond its own box would be noticed.
        LW::ThumbnailRequest request{picture.get(), nullptr, &dest, GRect(0, 0, 50, 40), 5, 4, c.boxW, c.boxH, -1};
        view.RenderThumbnail(request);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const bool drawn = x >= 5 && y >= 4 && x < 5 + c.drawnW && y < 4 + c.drawnH;
                // Unlike a normal rendering, a thumbnail paints no background around the picture,
                // so the marker must survive there.
                ASSERT_EQ(Px(dest, x, y), drawn ? 0x3050A0u : kMarker)
                    << c.w << "x" << c.h << " into " << c.boxW << "x" << c.boxH << " at " << x << ", " << y;
            }
    }
}

TEST_F(RendererTest, WidePicturesStepInSixtyFourBits)
{
    // 40000 x 8: hpos16 of the right end exceeds 32 bits at zoom 1.
    auto picture = std::make_unique<Picture>(GSize(40000, 8));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40000; ++x)
            SetPx(map, x, y, 0xFF000000u | static_cast<std::uint32_t>(x));
    // 39900 * 65536 is 2614886400, more than a signed 32-bit integer can hold.
    auto out = Draw(*picture, GSize(100, 8), 1.0, 39900, 0);
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ(Px(*out, x, 5), static_cast<std::uint32_t>(39900 + x)) << x;
    auto zoomed = Draw(*picture, GSize(100, 16), 2.0, 79900, 0);
    // The scroll position counts screen pixels, so the last column is (79900 + 99) / 2, picture
    // column 39999.
    EXPECT_EQ(Px(*zoomed, 99, 15), 39999u);
    // The whole picture in a box of its proportions (zoom 1/8): column c averages source
    // columns 8c .. 8c + 4 (the sixth has weight 0), giving 8c + 2 in each byte.
    PixMapARGB32 dest(GSize(5000, 1));
    FillMap(dest, kMarker);
    LW::ThumbnailRequest request{picture.get(), nullptr, &dest, GRect(0, 0, 5000, 1), 0, 0, 5000, 1, -1};
    view.RenderThumbnail(request);
    // The bytes are averaged separately, yet the result is simply 8c + 2, because columns 8c to 8c
    // + 7 share their upper byte and no carry passes between the two.
    for (int c = 0; c < 5000; ++c)
        ASSERT_EQ(Px(dest, c, 0), static_cast<std::uint32_t>(8 * c + 2)) << c;
}

TEST_F(RendererTest, AnyThreadCountGivesTheSameImage)
{
    auto picture = RampPicture(900, 700);
    // Half transparent, so the threads must agree on blended pixels and not only on copied ones.
    AddObject(*picture, GRect(100, 100, 600, 500), 0x80FF4020);
    const GSize client(800, 600);
    // Twelve blocks: with two and three threads the ring of tiles goes round several times; with
    // five and seven the blocks do not share out evenly, so threads put out blocks after others.
    for (double zoom : {0.3, 0.5, 1.0, 2.5}) {
        SetPixelThreadCount(1);
        auto one = Draw(*picture, client, zoom, 11, 7);
        for (int threads : {2, 3, 4, 5, 7, 8}) {
            SetPixelThreadCount(threads);
            auto many = Draw(*picture, client, zoom, 11, 7);
            // Compares all four bytes of each pixel, alpha included, at four bytes a pixel.
            EXPECT_EQ(std::memcmp(one->GetBits(), many->GetBits(), static_cast<std::size_t>(800) * 600 * 4), 0)
                << zoom << " on " << threads << " threads";
        }
    }
}

// Blocks whose finishing only copies the tile are finished and put out by the thread that composed
// them, the others on the calling thread in block order: with the off-screen buffer, the selection
// outline, overlays or display tables, many threads give the image (and buffer) of one, and each
// overlay is painted once per block it meets.
TEST_F(RendererTest, FinishingOnManyThreadsGivesTheImageOfOneWithEveryFinishingStep)
{
    struct Case {
        const char* name;
        bool buffer, selection, overlay, gamma;
    };
    const Case cases[] = {{"plain", false, false, false, false},     {"buffer", true, false, false, false},
                          {"selection", false, true, false, false},  {"overlay", false, false, true, false},
                          {"gamma", false, false, false, true},      {"all", true, true, true, true}};
    const GSize client(800, 600);
    for (const Case& c : cases) {
        // Clears the gamma setting the previous case may have left, as all the cases run in one
        // test with one view.
        ResetProgramSettings();
        // Halved, the picture measures 850 x 650 and covers the client even when scrolled by (20,
        // 10).
        auto picture = RampPicture(1700, 1300);
        AddObject(*picture, GRect(100, 100, 900, 700), 0x80FF4020);
        if (c.selection) {
            // On screen this spans columns 130 to 579 and rows 115 to 439, so the outline passes
            // through several blocks.
            ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(300, 250, 1200, 900), 0));
        }
        if (c.gamma) {
            Config.gamma = DisplayGammaSettings{true, 2.2, 1.0, 0.5};
            SetDisplayGammaSettingsProvider([] { return Config.gamma; });
        } else {
            SetDisplayGammaSettingsProvider({});
        }
        InitDisplayGamma();
        // An empty size switches the buffer off, which is needed because the view keeps the one
        // from an earlier case.
        ASSERT_TRUE(view.SetBufferSize(c.buffer ? client : GSize()));
        BoxOverlay box(GRect(250, 240, 270, 280)); // four blocks
        OverlayObjectVector list{&box};
        OverlayObjectVectors lists{&list};
        SetPixelThreadCount(1);
        const auto one = Draw(*picture, client, 0.5, 20, 10, c.overlay ? &lists : nullptr);
        std::vector<std::uint32_t> oneBuffer;
        // Copied out, since the next rendering writes into the same buffer and would leave nothing
        // to compare with.
        if (c.buffer)
            oneBuffer.assign(view.GetBuffer()->GetBits(), view.GetBuffer()->GetBits() + 800 * 600);
        const int paints = box.paints;
        EXPECT_EQ(paints, c.overlay ? 4 : 0) << c.name;
        for (int threads : {3, 8}) {
            SetPixelThreadCount(threads);
            // Counted afresh for each rendering, so a block painted twice or left out shows as a
            // wrong number.
            box.paints = 0;
            const auto many = Draw(*picture, client, 0.5, 20, 10, c.overlay ? &lists : nullptr);
            EXPECT_EQ(std::memcmp(one->GetBits(), many->GetBits(), std::size_t{800} * 600 * 4), 0)
                << c.name << " on " << threads << " threads";
            if (c.buffer) {
                EXPECT_EQ(std::memcmp(oneBuffer.data(), view.GetBuffer()->GetBits(), std::size_t{800} * 600 * 4), 0)
                    << c.name << " buffer on " << threads << " threads";
            }
            EXPECT_EQ(box.paints, paints) << c.name << " on " << threads << " threads";
        }
    }
}

// The picture as a binary PPM and back.
void WritePpm(const std::string& path, const PixMapARGB32& map)
{
    // Opened as binary so that a pixel byte equal to a newline is written as it stands.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << map.GetWidth() << " " << map.GetHeight() << "\n255\n";
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x) {
            const std::uint32_t p = Px(map, x, y);
            // PPM stores red, green, blue, one byte each; alpha has no place in it and is dropped.
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
}

bool ReadPpm(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // Only the binary form with one byte a sample is taken. A comment line before the numbers
    // makes the reading fail and gives false.
    if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255)
        return false;
    // Exactly one whitespace byte separates the header from the pixels. Leaving it in would shift
    // all samples by one, and skipping more could swallow pixel values.
    in.get();
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // A file shorter than its header promises sets the stream's fail state and so gives false.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())));
}

TEST_F(RendererTest, ReductionsMatchABoxScaleOfAnOutsideTool)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert");
    const int w = 96, h = 64;
    auto picture = std::make_unique<Picture>(GSize(w, h));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(map, x, y, 0xFF000000u | static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                                 static_cast<std::uint32_t>((x * x + y * 3) & 0xFF) << 8 | static_cast<std::uint32_t>((y * 29) & 0xFF));
    // A writable array, because mkdtemp replaces the six X in place with the name it chose.
    char dir[] = "/tmp/lw-view-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string in = std::string(dir) + "/in.ppm";
    WritePpm(in, map);
    for (int n : {2, 4}) {
        const std::string outPath = std::string(dir) + "/out" + std::to_string(n) + ".ppm";
        const std::string command = "/usr/bin/convert " + in + " -scale " + std::to_string(100 / n) + "% " + outPath;
        ASSERT_EQ(std::system(command.c_str()), 0);
        int ow = 0, oh = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(ReadPpm(outPath, ow, oh, rgb));
        // The tool's size is checked first, as the pixel loop below indexes its data by it.
        ASSERT_EQ(ow, w / n);
        ASSERT_EQ(oh, h / n);
        auto ours = Draw(*picture, GSize(ow, oh), 1.0 / n);
        // The last row and column are skipped: the renderer gives the final source column and row
        // no weight, whereas a box scale counts them.
        for (int y = 0; y < oh - 1; ++y)
            for (int x = 0; x < ow - 1; ++x) {
                const std::uint32_t p = Px(*ours, x, y);
                const unsigned char* q = &rgb[(static_cast<std::size_t>(y) * ow + x) * 3];
                // One step of difference is allowed, since the renderer drops the fraction of a
                // mean and a tool that rounds can end up one higher.
                ASSERT_LE(std::abs(static_cast<int>((p >> 16) & 0xFF) - q[0]), 1) << n << " at " << x << ", " << y;
                ASSERT_LE(std::abs(static_cast<int>((p >> 8) & 0xFF) - q[1]), 1) << n << " at " << x << ", " << y;
                ASSERT_LE(std::abs(static_cast<int>(p & 0xFF) - q[2]), 1) << n << " at " << x << ", " << y;
            }
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

} // namespace
