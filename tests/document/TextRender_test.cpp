/*
 * Checks how a text object lays out its characters, sizes its layer for a shadow, renders colour,
 * shadow and bevel into a 32-bit map, and behaves when a render is too large. Layout tests feed in
 * characters with fixed sizes, so their expected positions are exact; render tests measure a real
 * font or call DrawShadow and DrawBevel directly on a small mask. The bevel is also compared byte
 * for byte with a slow second implementation kept here. Thread count and render pixel limit are
 * set outside the objects, so tests that change them put them back to 0.
 */
#include "document/TextObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeEffect.h"
#include "TextChain.h"
#include "document/DeformQuad.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GMemStream.h"

namespace {

using LW::TextObject;
using LW::TextStyle;
using LW::TextTag;

// Supplies two ways to get an object: Laid, whose character sizes come from the test, and Real,
// whose sizes come from the font. Exact coordinates can be expected only from the first.
class TextRenderTest : public ::testing::Test {
protected:
    static std::unique_ptr<TextObject> Laid(std::initializer_list<TagSpec> specs, const TextStyle& style)
    {
        auto object = std::make_unique<TextObject>(&style, "", "Arial", 12, GPoint(0, 0), nullptr);
        // The empty text is replaced by a chain with preset sizes. The holder returned by
        // MakeChain is a temporary that ends with this statement, so tests read tags back through
        // the object and not through the chain.
        object->SetTags(MakeChain(specs).get());
        return object;
    }
    static std::unique_ptr<TextObject> Real(const char* text, const TextStyle& style)
    {
        // With an empty text this also serves as a mere carrier of a style, for tests that call
        // DrawShadow or DrawBevel on maps of their own.
        return std::make_unique<TextObject>(&style, text, "Arial", 40, GPoint(0, 0), nullptr);
    }
    static std::uint32_t Pixel(const PixMapARGB32& map, int x, int y)
    {
        // Rows lie one after another without padding, so the index is y * width + x. There is no
        // bounds check; callers stay inside the map.
        return map.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x];
    }
    // A w x h channel with the rectangle r set to value.
    static std::unique_ptr<PixChannel> Mask(int w, int h, const GRect& r, unsigned char value = 255)
    {
        auto mask = std::make_unique<PixChannel>(GSize(w, h));
        // Cleared first, so that samples outside r are zero whatever the constructor leaves there.
        mask->Fill(0);
        mask->FillRect(r, value);
        return mask;
    }

    ProgramStrings strings;
};

// A line break counts in its line's width and height like a character. Each line is shifted by its
// slack against the widest line, and each character's top is the line bottom minus its own height.
TEST_F(TextRenderTest, LinesAreAlignedWithinTheWidestAndCharactersStandOnTheirLineBottom)
{
    // Line 0: 90 + break 10 = 100 wide; line 1: 50 + break 10 = 60 wide, 24 tall (the break 12).
    struct Case {
        unsigned char alignment;
        int offset; // of line 1
    };
    const Case cases[] = {{1, 0}, {2, 20}, {3, 40}, {0, 0}, {9, 0}};
    for (const Case& c : cases) {
        TextStyle style;
        style.alignment = c.alignment;
        auto object = Laid({{'a', 90, 20}, {'\n', 10, 16}, {'B', 30, 24}, {'c', 20, 12}, {'\n', 10, 12}}, style);
        ASSERT_EQ(object->GetLines().size(), 2u);
        EXPECT_EQ(object->GetLines()[0]->width, 100);
        EXPECT_EQ(object->GetLines()[0]->height, 20);
        EXPECT_EQ(object->GetLines()[1]->width, 60);
        EXPECT_EQ(object->GetLines()[1]->height, 24);
        EXPECT_EQ(object->GetSize(), GSize(100, 44));
        const GPoint expected[] = {GPoint(0, 0), GPoint(90, 4), GPoint(c.offset, 20), GPoint(c.offset + 30, 32),
                                   GPoint(c.offset + 50, 32)};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(TagAt(*object, i)->pos, expected[i]) << int(c.alignment) << " tag " << i;
            EXPECT_EQ(TagAt(*object, i)->line, i < 2 ? 0 : 1);
        }
    }
    // One line: centring moves nothing.
    TextStyle centre;
    centre.alignment = 2;
    auto single = Laid({{'a', 33, 20}, {'\n', 7, 20}}, centre);
    EXPECT_EQ(TagAt(*single, 0)->pos, GPoint(0, 0));
}

TEST_F(TextRenderTest, ASmallerCharacterAfterALargerOneStandsLower)
{
    auto object = Real("Ab", TextStyle());
    object->HandleKey(37, 0x01); // select b
    // The new size applies to the selection, which leaves the first character at its old size; the
    // check below makes sure that the two heights really differ.
    object->SetIntAttribute(LW::taFontSize, 20);
    const TextTag* big = TagAt(*object, 0);
    const TextTag* small = TagAt(*object, 1);
    ASSERT_GT(big->size.cy, small->size.cy);
    EXPECT_GT(small->pos.y, big->pos.y);
    // Different tops with equal bottoms: the two share the bottom of the line and not its top.
    EXPECT_EQ(small->pos.y + small->size.cy, big->pos.y + big->size.cy);
}

// The layer grows by the offset along each axis plus the margin on both sides. The text itself
// shifts only when the shadow falls to the left or upwards, because the layer must then begin
// before the text.
TEST_F(TextRenderTest, TheShadowGrowsTheLayerByItsOffsetAndMargins)
{
    struct Case {
        int distance;
        int direction;
        int softness;
        int margin;
        int shiftX;
        int shiftY;
        GSize size; // text 40 x 20
    };
    // For distance 10 at 135 degrees, 10 * sin 45 is 7.07, cut to 7. Softness 8 gives margin 6, so
    // the size is 40 + 7 + 12 = 59 by 20 + 7 + 12 = 39. In these cases the margin is three
    // quarters of the softness, rounded down.
    const Case cases[] = {
        {10, 0, 0, 0, 0, 10, GSize(40, 30)},     // straight up: the text moves down
        {10, 90, 0, 0, 0, 0, GSize(50, 20)},     // to the right
        {10, 180, 1, 0, 0, 0, GSize(40, 30)},    // down; softness 1 gives no margin
        {10, 270, 0, 0, 10, 0, GSize(50, 20)},   // to the left: the text moves right
        {10, 135, 8, 6, 0, 0, GSize(59, 39)},    // 7 right and 7 down, margin 6 all round
        {10, 315, 8, 6, 7, 7, GSize(59, 39)},    // 7 left and 7 up
        {-10, 0, 0, 0, 0, 0, GSize(40, 30)},     // a negative distance turns the shadow round
        {0, 45, 100, 75, 0, 0, GSize(190, 170)}, // softness only
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.shadowOn = 1;
        style.shadowDistance = c.distance;
        style.shadowDirection = c.direction;
        style.shadowSoftness = c.softness;
        auto object = Laid({{'a', 30, 20}, {'\n', 10, 20}}, style);
        EXPECT_EQ(object->GetMargin(), c.margin) << c.direction;
        EXPECT_EQ(object->GetShiftX(), c.shiftX) << c.direction;
        EXPECT_EQ(object->GetShiftY(), c.shiftY) << c.direction;
        EXPECT_EQ(object->GetSize(), c.size) << c.direction;
    }
    // Off: none of it.
    TextStyle off;
    // Distance and softness are set but shadowOn is not, so neither may reach the margin or the
    // size.
    off.shadowDistance = 10;
    off.shadowSoftness = 8;
    auto plain = Laid({{'a', 30, 20}, {'\n', 10, 20}}, off);
    EXPECT_EQ(plain->GetMargin(), 0);
    EXPECT_EQ(plain->GetSize(), GSize(40, 20));
}

TEST_F(TextRenderTest, FlatTextTakesTheTextColourWhereverItHasInk)
{
    TextStyle style;
    // The three channels differ, so a swap of any two of them would show in the comparison below.
    style.textColor = 0x00C01080;
    auto object = Real("Ag", style);
    const PixMapARGB32& map = *object->GetPixMap();
    int ink = 0;
    int edges = 0;
    for (int y = 0; y < map.GetHeight(); ++y) {
        for (int x = 0; x < map.GetWidth(); ++x) {
            const std::uint32_t p = Pixel(map, x, y);
            if ((p >> 24) == 0)
                continue;
            ++ink;
            // The comparison adds 0 or 1, which counts the partly covered pixels.
            edges += (p >> 24) < 255;
            // No dark fringe: anti-aliased edges keep the colour and only lose alpha.
            ASSERT_EQ(p & 0x00FFFFFFu, 0x00C01080u) << x << "," << y;
        }
    }
    EXPECT_GT(ink, 100);
    // Without any partly covered pixel the colour check above would say nothing about edges.
    EXPECT_GT(edges, 0);
}

TEST_F(TextRenderTest, ARenderResetsTheDeformation)
{
    auto object = Real("A", TextStyle());
    DeformQuad plain;
    plain.InitFromRect(object->GetRect());
    DeformQuad bent = plain;
    bent.SetCorner(2, P2D(90, 80));
    object->SetDeformation(bent);
    // Makes sure the bent quad was taken; otherwise the final check would pass without a reset.
    ASSERT_TRUE(object->GetDeformation().Differs(plain));
    object->SetAlignment(3);
    // The render may change the layer's rectangle, so the plain quad is built again from the
    // current one before the comparison.
    plain.InitFromRect(object->GetRect());
    EXPECT_FALSE(object->GetDeformation().Differs(plain));
}

// Rebuilds the expected shadow from a plain render of the same text and compares it wherever the
// text does not cover it. Where there is ink only the opacity of full pixels is checked, since the
// bevel changes their colour.
TEST_F(TextRenderTest, ARenderedShadowHasTheOffsetAndSoftnessOfTheStyle)
{
    // The flat render without shadow gives the coverage mask as its alpha.
    TextStyle plain;
    auto reference = Real("Hi", plain);
    const PixMapARGB32& flat = *reference->GetPixMap();
    const int W0 = flat.GetWidth();
    const int H0 = flat.GetHeight();

    TextStyle style;
    style.shadowOn = 1;
    style.shadowDistance = 10;
    style.shadowDirection = 90;
    style.shadowSoftness = 8;
    style.shadowColor = 0x00204060;
    style.bevelOn = 1;
    style.bevelWidth = 4;
    style.bevelDepth = 50;
    style.bevelGloss = 100;
    style.textColor = 0x00FF8000;
    auto object = Real("Hi", style);
    const PixMapARGB32& map = *object->GetPixMap();
    ASSERT_EQ(object->GetMargin(), 6);
    // The shadow falls 10 to the right, and the margin of 6 on both sides adds 12. The height gets
    // no offset, only the margins.
    ASSERT_EQ(map.GetWidth(), W0 + 10 + 12);
    ASSERT_EQ(map.GetHeight(), H0 + 12);

    // The shadow: the mask 10 to the right of the text, inside the margin, softened with radius 8.
    PixChannel shadow(map.GetSize());
    shadow.Fill(0);
    for (int y = 0; y < H0; ++y)
        for (int x = 0; x < W0; ++x)
            shadow.GetBits()[static_cast<std::size_t>(y + 6) * map.GetWidth() + x + 16] =
                static_cast<unsigned char>(Pixel(flat, x, y) >> 24);
    ASSERT_TRUE(shadow.Soften(8, false));
    int shadowOnly = 0;
    for (int y = 0; y < map.GetHeight(); ++y) {
        for (int x = 0; x < map.GetWidth(); ++x) {
            // The text starts at (6, 6), since a shadow to the right does not shift it further.
            // Any pixel with ink is skipped, even a faint one, because text and shadow mix there.
            const bool inText = x >= 6 && y >= 6 && x < 6 + W0 && y < 6 + H0 && (Pixel(flat, x - 6, y - 6) >> 24) != 0;
            if (inText)
                continue;
            const std::uint32_t p = Pixel(map, x, y);
            const unsigned char expected = shadow.GetBits()[static_cast<std::size_t>(y) * map.GetWidth() + x];
            ASSERT_EQ(p >> 24, expected) << x << "," << y;
            // This holds for pixels with zero alpha too: the shadow colour fills the map and the
            // mask decides only the alpha.
            ASSERT_EQ(p & 0x00FFFFFFu, 0x00204060u) << x << "," << y;
            shadowOnly += expected != 0;
        }
    }
    // Guards against a pass in which the expected shadow was empty everywhere.
    EXPECT_GT(shadowOnly, 100);
    // The bevelled text lies over it: fully inked pixels are opaque.
    for (int y = 0; y < H0; ++y) {
        for (int x = 0; x < W0; ++x) {
            if ((Pixel(flat, x, y) >> 24) == 255) {
                ASSERT_EQ(Pixel(map, x + 6, y + 6) >> 24, 255u);
            }
        }
    }
}

TEST_F(TextRenderTest, DrawShadowPlacesTheMaskAndScalesItsAlpha)
{
    struct Case {
        int transparency;
        unsigned expectedAlpha; // of a full sample
    };
    // Transparency is held to 0 to 99: -20 acts like 0, and 150 like 99, which still leaves an
    // alpha of 1 and not 0.
    const Case cases[] = {{0, 255}, {50, 127}, {99, 1}, {-20, 255}, {150, 1}};
    for (const Case& c : cases) {
        TextStyle style;
        style.shadowColor = 0x00123456;
        style.shadowTransparency = c.transparency;
        auto object = Real("", style);
        PixMapARGB32 map(GSize(12, 10));
        // Starts from junk in every byte, so the test fails if DrawShadow leaves any pixel
        // unwritten, including those outside the mask.
        std::memset(map.GetBits(), 0xAB, static_cast<std::size_t>(map.GetByteSize()));
        auto mask = Mask(4, 3, GRect(0, 0, 4, 3));
        object->DrawShadow(map, *mask, 5, 6);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                // The 4 x 3 mask placed at (5, 6) covers columns 5 to 8 and rows 6 to 8.
                const bool inside = x >= 5 && x < 9 && y >= 6 && y < 9;
                ASSERT_EQ(Pixel(map, x, y), (inside ? c.expectedAlpha << 24 : 0u) | 0x00123456u)
                    << c.transparency << " " << x << "," << y;
            }
        }
    }
}

// gloss[j] of the bevel's highlight curve.
int Gloss(int j, int gloss, int metal)
{
    // A raised sine: with metal 0 it climbs from 0 at j = 0 to 255 at j = 255. Metal 128 makes mu
    // 2, so the curve peaks in the middle and returns to 0 at the end. Gloss sets the exponent: 90
    // gives 1, 0 gives 10 and so a narrow highlight, and large values a broad one.
    const double pi = 3.14159265358979323846;
    const double mu = 1 + metal / 128.0;
    const double s = (std::sin(pi * j * mu / 255 - pi / 2) + 1) * 0.5;
    return static_cast<int>(255 * std::pow(s, 1 / ((gloss + 10) * 0.01)));
}

// Inclination 90 leaves the light no sideways part, so the direction of 123 must not matter, and
// neither depth nor profile shows where the surface is flat.
TEST_F(TextRenderTest, ABevelLitStraightFromAboveBrightensFlatInsidesByTheGlossPeak)
{
    struct Case {
        int gloss;
        int metal;
    };
    for (const Case& c : {Case{100, 0}, Case{0, 0}, Case{1000, 0}, Case{100, 128}, Case{300, 255}}) {
        TextStyle style;
        style.bevelInclination = 90;
        style.bevelWidth = 4;
        style.bevelDepth = 60;
        style.bevelGloss = c.gloss;
        style.bevelMetal = c.metal;
        style.bevelProfile = 3;
        style.bevelDirection = 123;
        auto object = Real("", style);
        PixMapARGB32 map(GSize(40, 40));
        std::memset(map.GetBits(), 0, static_cast<std::size_t>(map.GetByteSize()));
        auto mask = Mask(30, 30, GRect(0, 0, 30, 30));
        // Colour red 10, green 120, blue 250, red in the lowest byte.
        object->DrawBevel(map, *mask, 5, 5, 0x00FA780A);
        // No slope and no sideways light give a brightness of 255. Scaled, that is 255 * 255 / 129
        // = 504, and 504 - 256 = 248 is the index into the gloss curve.
        const int R = Gloss(248, c.gloss, c.metal);
        // DrawBevel takes red in the lowest byte while the map keeps it in bits 16 to 23, so the
        // outer channels change places. Most cases saturate to white; gloss 100 with metal 128
        // gives R = 2 and so 12, 122, 252.
        const std::uint32_t expected = 0xFF000000u | static_cast<std::uint32_t>(std::clamp(10 + R, 0, 255)) << 16 |
                                       static_cast<std::uint32_t>(std::clamp(120 + R, 0, 255)) << 8 |
                                       static_cast<std::uint32_t>(std::clamp(250 + R, 0, 255));
        // Deep inside: every distance 255, so no slope.
        for (int y = 15; y < 25; ++y)
            for (int x = 15; x < 25; ++x)
                ASSERT_EQ(Pixel(map, x, y), expected) << c.gloss << " " << c.metal << " " << x << "," << y;
        // Outside the mask nothing changes.
        EXPECT_EQ(Pixel(map, 2, 20), 0u);
        EXPECT_EQ(Pixel(map, 36, 20), 0u);
    }
}

// The bevel written plainly from its stated arithmetic: the whole window of columns for every
// distance sample and the 5 x 5 sum for every blurred one.
void ReferenceBevel(PixMapARGB32& map, const PixChannel& mask, int x, int y, std::uint32_t colour,
                    const TextStyle& style)
{
    // One row of 32 heights for each profile, indexed by bevelProfile without a check. The
    // function clamps no style value, so callers must pass a profile of 0 to 6, a width of at
    // least 1 and a depth below 141.
    static const int profiles[7][32] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152, 160, 168, 176, 184, 192,
         200, 208, 216, 224, 232, 240, 248},
        {0, 24, 46, 70, 92, 116, 140, 162, 186, 210, 232, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 232, 210,
         186, 162, 140, 116, 92, 70, 46, 24, 0},
        {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255, 240, 224, 208, 192, 176, 160, 144,
         128, 112, 96, 80, 64, 48, 32, 16},
        {0, 13, 26, 39, 51, 64, 76, 89, 101, 112, 124, 135, 146, 156, 166, 176, 185, 193, 202, 209, 216, 223, 229, 234,
         239, 243, 247, 250, 252, 254, 255, 255},
        {0, 1, 3, 6, 10, 16, 23, 31, 40, 49, 60, 71, 83, 96, 108, 121, 134, 147, 159, 172, 184, 195, 206, 215, 224, 232,
         239, 245, 249, 252, 254, 255},
        {0, 0, 1, 1, 2, 3, 5, 7, 9, 11, 14, 17, 20, 24, 27, 32, 37, 42, 47, 54, 60, 67, 75, 84, 94, 104, 116, 130, 146,
         165, 191, 255},
        {0, 90, 125, 151, 171, 188, 201, 213, 223, 231, 238, 244, 248, 252, 254, 255, 255, 254, 252, 248, 244, 238, 231,
         223, 213, 201, 188, 171, 151, 125, 90, 0},
    };
    const double pi = 3.14159265358979323846;
    const int W = map.GetWidth();
    const int H = map.GetHeight();
    const int* P = profiles[style.bevelProfile];
    const int r0 = style.bevelWidth;
    int height[256];
    // Stretches the 32 heights to 256 distances by linear interpolation. Distance 12 is 1.5
    // samples, so profile 1 gives (24 + 46) / 2 = 35. From 248 on both neighbours are the last
    // sample, which keeps the index inside the row.
    for (int d = 0; d < 256; ++d) {
        const double f = d / 8.0;
        const int g = static_cast<int>(f);
        const int g1 = std::min(g + 1, 31);
        const double t = f - g;
        height[d] = static_cast<int>(P[g] * (1 - t) + P[g1] * t);
    }
    // A greater depth makes k smaller and the slopes steeper, as height differences are divided by
    // it. Depth 100 gives 0.205; 141 would give zero.
    const double k = (141 - style.bevelDepth) * 0.005;
    // Lift runs from 0 to 255 as the light rises. At inclination 30 it is 85, which leaves 170 * k
    // as the sideways part; at 90 nothing is left.
    const double lift = style.bevelInclination * 255.0 / 90;
    const double b = style.bevelDirection * pi / 180;
    const double lx = std::sin(b) * k * (255 - lift);
    const double ly = -std::cos(b) * k * (255 - lift);
    int gloss[256];
    for (int j = 0; j < 256; ++j)
        gloss[j] = Gloss(j, style.bevelGloss, style.bevelMetal);

    // Reads outside the mask give 0, so ink that touches the mask's border has an edge there.
    auto m = [&](int c, int r) {
        return c < 0 || r < 0 || c >= mask.GetWidth() || r >= mask.GetHeight()
                   ? 0
                   : mask.GetBits()[static_cast<std::size_t>(r) * mask.GetWidth() + c];
    };
    // Distance in rows from cy to the nearest empty sample of column c, looking at most r0 rows up
    // and down. It is 0 when the sample itself is empty or the column is out of range, and 255
    // when no gap is near.
    auto v = [&](int c, int cy) {
        if (c < 0 || c > W - 1 || m(c, std::clamp(cy, 0, H - 1)) == 0)
            return 0;
        int up = 255;
        for (int i = cy - 1; i >= cy - r0; --i) {
            if (i < 0 || i >= H) {
                // Running off the top counts as meeting a gap at row -1: from row 2 the distance
                // is 3.
                up = i < 0 ? cy + 1 : std::abs(cy - H - 1);
                break;
            }
            if (m(c, i) == 0) {
                up = cy - i;
                break;
            }
        }
        int down = 255;
        for (int i = cy + 1; i <= cy + r0; ++i) {
            if (i < 0 || i >= H) {
                down = i < 0 ? std::abs(cy) : std::abs(cy - H - 1);
                break;
            }
            if (m(c, i) == 0) {
                down = i - cy;
                break;
            }
        }
        return std::min(up, down);
    };
    // Positions run from -2 to W + 2, which is W + 5 columns. The slope reads one column past the
    // map and the blur reaches two further; storing at position + 2 keeps the index from going
    // negative.
    const int BW = W + 5;
    const int BH = H + 5;
    std::vector<int> D(static_cast<std::size_t>(BW) * BH, 0);
    for (int yp = -2; yp <= H + 2; ++yp) {
        for (int xp = -2; xp <= W + 2; ++xp) {
            const int cx = xp - x;
            const int cy = yp - y;
            // Squared distance to the nearest gap: each column in reach offers its sideways
            // distance squared plus its vertical one squared. A column 4 away with a gap 3 rows
            // off gives 16 + 9 = 25.
            int q = 65535;
            for (int c = cx - r0; c <= cx + r0; ++c) {
                const int vc = v(c, cy);
                q = std::min(q, (c - cx) * (c - cx) + vc * vc);
            }
            // Scales the distance so that the bevel width becomes 255. With q = 25 and width 7 it
            // is 5 * 255 / 7 = 182. Anything farther than the width is flat and gets 255.
            D[static_cast<std::size_t>(yp + 2) * BW + (xp + 2)] =
                q > r0 * r0 ? 255 : static_cast<int>(std::sqrt(q) * 255) / r0;
        }
    }
    std::vector<int> B(D.size(), 0);
    for (int r = 0; r < BH; ++r) {
        for (int c = 0; c < BW; ++c) {
            // The sum is divided by 25 even where the window leaves the grid. Shading reads
            // positions 0 to W and 0 to H, whose windows lie wholly inside, so the short sums at
            // the rim reach no pixel.
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (r + dy >= 0 && r + dy < BH && c + dx >= 0 && c + dx < BW)
                        sum += D[static_cast<std::size_t>(r + dy) * BW + (c + dx)];
            B[static_cast<std::size_t>(r) * BW + c] = sum / 25;
        }
    }
    auto Bat = [&](int xp, int yp) { return B[static_cast<std::size_t>(yp + 2) * BW + (xp + 2)]; };
    // Ordered so that the index is also the byte position in the map's pixels, with blue lowest.
    const int channel[3] = {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                            static_cast<int>(colour & 0xFF)}; // blue, green, red
    for (int yp = 0; yp < H; ++yp) {
        for (int xp = 0; xp < W; ++xp) {
            const int cover = m(xp - x, yp - y);
            if (cover == 0)
                continue;
            const int h0 = height[Bat(xp, yp)];
            // Slope towards the right neighbour plus the light's sideways part. With light from
            // the right lx is positive, and a surface that falls to the right has a negative
            // slope, so the two cancel and the pixel becomes bright.
            const double u = (height[Bat(xp + 1, yp)] - h0) / k + lx;
            const double w = (height[Bat(xp, yp + 1)] - h0) / k + ly;
            const int o = std::max(static_cast<int>(255 - std::sqrt(u * u + w * w) * 0.525 / k), 0);
            // Puts neutral light at 129: that gives 255 and so R = 0. A brightness of 64 gives 126
            // and darkens by 129, while values above neutral go through the gloss curve and
            // brighten.
            int q = o * 255 / 129;
            if (q > 255)
                q = gloss[std::min(q, 511) - 256] + 255;
            const int R = q - 255;
            std::uint32_t& p = map.GetBits()[static_cast<std::size_t>(yp) * W + xp];
            // Full cover gives w1 = w2 = 256, so nothing below shows through. Cover 40 gives 40 -
            // 6 = 34, still mostly the lit colour: faint edges stay faint through their alpha and
            // not through their colour.
            const int w1 = cover * 256 / 255;
            const int w2 = cover * w1 / 255;
            const int mix = w1 - w2;
            std::uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int lit = std::clamp(channel[ch] + R, 0, 255);
                const int old = static_cast<int>((p >> (8 * ch)) & 0xFF);
                out |= static_cast<std::uint32_t>((lit * (256 - mix) + old * mix) >> 8) << (8 * ch);
            }
            const int A = static_cast<int>(p >> 24);
            // The cover is laid over the old alpha, so the result never falls below the cover or
            // exceeds 255.
            p = out | static_cast<std::uint32_t>(A * (255 - cover) / 255 + cover) << 24;
        }
    }
}

TEST_F(TextRenderTest, TheBevelMatchesItsPlainReferenceAtEveryThreadCount)
{
    // A mask with anti-aliased strokes, holes, thin lines and ink up to its edges.
    const int W = 61;
    const int H = 47;
    PixChannel mask(GSize(W, H));
    std::uint32_t seed = 7;
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            // Unsigned arithmetic wraps, so the fixed seed gives the same mask on every run. The
            // top three bits are taken below because the low bits of such a generator repeat
            // quickly.
            seed = seed * 1664525u + 1013904223u;
            const bool blob = ((c / 9) + (r / 7)) % 3 != 0 || c % 13 == 0;
            const int noise = static_cast<int>(seed >> 29);
            // About one blob sample in eight is partly covered with 90, and about one gap sample
            // in eight becomes a faint speck of 40. Specks count as ink for the distances.
            mask.GetBits()[static_cast<std::size_t>(r) * W + c] =
                static_cast<unsigned char>(blob ? (noise == 0 ? 90 : 255) : (noise == 7 ? 40 : 0));
        }
    }
    std::vector<std::uint32_t> under(static_cast<std::size_t>(W) * H);
    // Varied pixels with alpha below 128, so that mixing with what lies below is tested and not
    // only drawing on an empty map.
    for (std::size_t i = 0; i < under.size(); ++i)
        under[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x7FFFFFFFu;

    struct Case {
        int profile, width, direction, inclination, depth, gloss, metal;
        GPoint at;
    };
    // Values stay within what the reference accepts unclamped. The negative positions push part of
    // the mask off the map.
    const Case cases[] = {
        {0, 1, 0, 0, 1, 0, 0, GPoint(0, 0)},        {1, 4, 45, 30, 60, 100, 0, GPoint(0, 0)},
        {2, 7, 200, 15, 100, 1000, 255, GPoint(3, 2)}, {3, 16, 300, 60, 30, 300, 40, GPoint(-4, 5)},
        {6, 32, 90, 89, 80, 50, 128, GPoint(0, 0)},  {5, 13, 135, 0, 20, 700, 10, GPoint(10, -3)},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.bevelProfile = c.profile;
        style.bevelWidth = c.width;
        style.bevelDirection = c.direction;
        style.bevelInclination = c.inclination;
        style.bevelDepth = c.depth;
        style.bevelGloss = c.gloss;
        style.bevelMetal = c.metal;
        auto object = Real("", style);
        PixMapARGB32 expected(under.data(), W, H);
        ReferenceBevel(expected, mask, c.at.x, c.at.y, 0x00305070, style);
        for (int threads : {1, 3, 8}) {
            SetPixelThreadCount(threads);
            // Each thread count starts from a new map, because the bevel mixes with the pixels
            // already there and a second pass over the same ones would differ.
            PixMapARGB32 ours(under.data(), W, H);
            object->DrawBevel(ours, mask, c.at.x, c.at.y, 0x00305070);
            EXPECT_EQ(std::memcmp(ours.GetBits(), expected.GetBits(), under.size() * 4), 0)
                << "profile " << c.profile << " width " << c.width << " threads " << threads;
        }
        // A mismatch above does not end the test, so this reset is still reached.
        SetPixelThreadCount(0);
    }
}

// The bevel direction names the side the light comes from, whereas the shadow direction names the
// side the shadow falls on.
TEST_F(TextRenderTest, ABevelIsBrighterOnTheSideTheLightComesFrom)
{
    struct Case {
        int direction;
        GPoint lit;
        GPoint dark;
    };
    // Light from the right (90), left (270), top (0) and bottom (180) of a 30 x 30 square at (5, 5).
    const Case cases[] = {{90, GPoint(33, 20), GPoint(6, 20)},
                          {270, GPoint(6, 20), GPoint(33, 20)},
                          {0, GPoint(20, 6), GPoint(20, 33)},
                          {180, GPoint(20, 33), GPoint(20, 6)}};
    for (const Case& c : cases) {
        TextStyle style;
        style.bevelInclination = 30;
        style.bevelWidth = 6;
        style.bevelDepth = 60;
        style.bevelGloss = 100;
        style.bevelDirection = c.direction;
        auto object = Real("", style);
        PixMapARGB32 map(GSize(40, 40));
        std::memset(map.GetBits(), 0, static_cast<std::size_t>(map.GetByteSize()));
        auto mask = Mask(30, 30, GRect(0, 0, 30, 30));
        // Middle grey leaves room to brighten and to darken, and with equal channels any one byte
        // will do for the comparison.
        object->DrawBevel(map, *mask, 5, 5, 0x00808080);
        const int lit = static_cast<int>(Pixel(map, c.lit.x, c.lit.y) & 0xFF);
        const int dark = static_cast<int>(Pixel(map, c.dark.x, c.dark.y) & 0xFF);
        EXPECT_GT(lit, dark + 40) << c.direction;
    }
}

TEST_F(TextRenderTest, PartlyCoveredBevelPixelsMixInAQuarterOfWhatLiesBelow)
{
    TextStyle style;
    style.bevelInclination = 90;
    style.bevelWidth = 1;
    auto object = Real("", style);
    PixMapARGB32 map(GSize(30, 30));
    for (int i = 0; i < 30 * 30; ++i)
        map.GetBits()[i] = 0x80FFFFFFu; // half-transparent white
    // A full square with a half-covered column inside it, far from its edges.
    auto mask = Mask(30, 30, GRect(2, 2, 28, 28));
    mask->FillRect(GRect(15, 2, 16, 28), 128);
    // With black as the colour, each channel of a fully covered pixel is the light itself, which
    // lets the test read it from the map.
    object->DrawBevel(map, *mask, 0, 0, 0x00000000);
    // Full cover: the lit colour alone. The half-covered column counts as covered for the
    // distances, so it gets the same light, and mixes: w1 = 128, w2 = 64, so 64/256 of the white
    // below stays; its alpha becomes A (255 - m) / 255 + m.
    const std::uint32_t full = Pixel(map, 8, 15);
    EXPECT_EQ(full >> 24, 255u);
    const std::uint32_t lit = full & 0xFF;
    EXPECT_GT(lit, 200u);
    EXPECT_EQ(full & 0x00FFFFFFu, lit * 0x010101u);
    const std::uint32_t half = Pixel(map, 15, 15);
    // 128 * 127 / 255 is 63, and with 128 added the alpha is 191.
    EXPECT_EQ(half >> 24, static_cast<std::uint32_t>(0x80 * 127 / 255 + 128));
    EXPECT_EQ(half & 0x00FFFFFFu, ((lit * 192 + 255 * 64) >> 8) * 0x010101u);
    // Outside the mask nothing changes.
    EXPECT_EQ(Pixel(map, 0, 0), 0x80FFFFFFu);
}

TEST_F(TextRenderTest, AStyleFullOfOutOfRangeValuesStillRenders)
{
    const int extremes[] = {INT_MIN, -1000, -1, 0, 1, 7, 127, 128, 1001, 100000, INT_MAX};
    for (int v : extremes) {
        TextStyle style;
        // The cast keeps the low eight bits, so -1000 becomes 24 and -1 becomes 255: still out of
        // range, but not the same number as in the other fields.
        style.alignment = static_cast<std::uint8_t>(v);
        style.textColor = v;
        style.shadowOn = 1;
        style.shadowDistance = std::clamp(v, -150, 150); // the size, not the arithmetic, is the limit
        style.shadowDirection = v;
        style.shadowTransparency = v;
        style.shadowColor = v;
        style.shadowSoftness = std::clamp(v, INT_MIN, 130); // above the soften's largest radius
        style.bevelOn = 1;
        style.bevelProfile = v;
        style.bevelDirection = v;
        style.bevelWidth = v;
        style.bevelInclination = v;
        style.bevelDepth = v;
        style.bevelGloss = v;
        style.bevelMetal = v;
        auto object = Real("Ab", style);
        EXPECT_GE(object->GetWidth(), 1) << v;
        EXPECT_GE(object->GetMargin(), 0) << v;
    }
    // Distances far beyond any map take the out-of-memory path.
    TextStyle far;
    far.shadowOn = 1;
    // The sine of 270 degrees is -1, so the offset would be 2147483648, one more than an int can
    // hold.
    far.shadowDistance = INT_MIN;
    far.shadowDirection = 270;
    auto object = Real("A", TextStyle());
    const PixMapARGB32* before = object->GetPixMap();
    EXPECT_THROW(object->SetStyle(&far), GExNoMemory);
    // The same map pointer after the throw shows that the failed render did not replace the old
    // pixels.
    EXPECT_EQ(object->GetPixMap(), before);
}

TEST_F(TextRenderTest, FontSizesOutOfAnyRangeStillMeasure)
{
    // The limit is static and shared by all text objects. The destructor clears it on every way
    // out, including the early return of a failed ASSERT.
    struct LimitGuard {
        ~LimitGuard() { TextObject::SetRenderPixelLimit(0); }
    } guard;
    // Glyphs of the largest font would make a render of many megapixels: only measure here.
    TextObject::SetRenderPixelLimit(1 << 16);
    for (int size : {INT_MIN, -1610612736, -100000, -1, 0, 1, 100000, INT_MAX}) {
        auto object = Real("Ab", TextStyle());
        object->HandleKey(36, 0x01);
        try {
            object->SetIntAttribute(LW::taFontSize, size);
        } catch (const GExNoMemory&) {
        }
        for (const TextTag* t = object->GetFirstTag(); t; t = t->next) {
            // A width of zero is allowed, but a height of zero is not.
            EXPECT_GE(t->size.cx, 0) << size;
            EXPECT_GT(t->size.cy, 0) << size;
        }
    }
}

TEST_F(TextRenderTest, ATextWiderThanTheGlyphBitmapKeepsTheOldMap)
{
    auto object = Real("A", TextStyle());
    const PixMapARGB32* before = object->GetPixMap();
    const GSize size = object->GetSize();
    const int marginBefore = object->GetMargin();
    // 400 characters of 100 pixels: 40000 wide.
    ChainPtr chain = MakeChain({{'W', 100, 20}, {'\n', 5, 20}});
    // Inserts 399 more characters between the first one and the break, 400 in all. The old
    // successor is reached through chain->next, so that link is changed last.
    for (int i = 0; i < 399; ++i) {
        auto* t = new TextTag('W');
        t->size = GSize(100, 20);
        t->next = chain->next;
        t->prev = chain.get();
        chain->next->prev = t;
        chain->next = t;
    }
    EXPECT_THROW(object->SetTags(chain.get()), GExNoMemory);
    // Size and margin must stay with the old map; new values beside old pixels would describe a
    // layer that does not exist.
    EXPECT_EQ(object->GetPixMap(), before);
    EXPECT_EQ(object->GetSize(), size);
    EXPECT_EQ(object->GetMargin(), marginBefore);

    // A record of such a text is still read whole; the layer shows the stored pixels.
    std::vector<std::uint8_t> bytes(1 << 20);
    {
        GMemStream out(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_TRUE(object->Write(out));
        // Cuts the buffer to what was written, so that reading cannot run on into the unused rest.
        // Shrinking does not move the storage, so the stream's pointer stays good.
        bytes.resize(static_cast<std::size_t>(out.Tell()));
    }
    TextObject copy;
    GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(copy.Read(in));
    // 400 characters and the break: the new tags were kept although their render threw, while the
    // size below is still that of the old pixels.
    EXPECT_EQ(TextOf(copy).size(), 401u);
    EXPECT_EQ(copy.GetSize(), size);
}

TEST_F(TextRenderTest, TheRenderLimitSendsLargerRendersDownTheOutOfMemoryPath)
{
    struct LimitGuard {
        ~LimitGuard() { TextObject::SetRenderPixelLimit(0); }
    } guard;
    auto object = Laid({{'a', 30, 20}, {'\n', 10, 20}}, TextStyle());
    TextStyle shadow;
    shadow.shadowOn = 1;
    shadow.shadowDistance = 20;
    shadow.shadowDirection = 90;
    // Exactly the 800 pixels of the plain text. With the shadow 20 to the right the layer needs 60
    // x 20 = 1200, which is over the limit.
    TextObject::SetRenderPixelLimit(40 * 20);
    const PixMapARGB32* before = object->GetPixMap();
    EXPECT_THROW(object->SetStyle(&shadow), GExNoMemory);
    EXPECT_EQ(object->GetPixMap(), before);
    EXPECT_EQ(object->GetSize(), GSize(40, 20));
    // The record is taken; the pixels follow at the next render that fits.
    EXPECT_TRUE(object->GetStyle() == shadow);
    // A render of exactly the limit passes. Changing the alignment moves nothing in a single line,
    // but it starts the render that picks up the style kept from before.
    TextObject::SetRenderPixelLimit(60 * 20);
    object->SetAlignment(2);
    EXPECT_EQ(object->GetSize(), GSize(60, 20));
}

} // namespace
