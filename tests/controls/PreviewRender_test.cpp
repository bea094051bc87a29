// The drawing of a preview view without the box: the zoom scale, the checkerboard, the alpha
// weighting through the display tables; and the callback preview image.
#include "ControlsTestSupport.h"

#include "controls/PreviewBoxEx3.h"
#include "controls/PreviewRender.h"

#include <vector>

namespace {

TEST(PreviewRenderTest, ZoomStepsScale)
{
    const std::pair<int, std::int64_t> cases[] = {{0, 4096}, {14, 32768}, {15, 65536}, {16, 131072},
                                                  {30, 1048576}, {-4, 4096}, {99, 1048576}, {5, 65536 / 11}};
    for (auto [zoom, scale] : cases)
        EXPECT_EQ(PreviewScale16(zoom), scale) << zoom;
    EXPECT_DOUBLE_EQ(PreviewScale(13), 1.0 / 3);
}

// w = A x 256 / 255; each channel c + ((table - c) x w >> 8) (an arithmetic shift) over the
// checker grey c.
TEST(PreviewRenderTest, AlphaWeightsTheTableValueOverTheChecker)
{
    TestEnv env;
    struct Case {
        std::uint32_t pixel;
        std::uint32_t shown; // 0x00RRGGBB over a 204 square
    };
    const Case cases[] = {
        {0x00FFFFFFu, 0xCCCCCCu},                 // transparent: the checker
        {0xFF102030u, 0xEF2030u},                 // opaque: the tables exactly (red inverted)
        {0x80000000u, 0xE56666u},                 // w = 128: 204 + ((255 - 204) 128 >> 8) = 229, 204 - 102 = 102
        {0x01FFFFFFu, 0xCBCCCCu},                 // w = 1: 204 + (51 >> 8) = 204; red 204 + (-204 >> 8) = 203
    };
    for (const Case& c : cases) {
        PixMapARGB32 map(GSize(1, 1));
        map.GetBits()[0] = c.pixel;
        PreviewViewParams view;
        view.width = view.height = 1;
        view.tables = env.tables;
        std::uint32_t out = 0xAB000000u;
        RenderPreviewView(view, map, map, nullptr, &out, 1);
        EXPECT_EQ(out, 0xAB000000u | c.shown) << std::hex << c.pixel; // the fourth byte is left
    }
}

// A view larger than the picture: 16-pixel squares, 204 at the view's corner, alternating.
TEST(PreviewRenderTest, CheckerboardAroundThePicture)
{
    PixMapARGB32 map(GSize(2, 2));
    for (int i = 0; i < 4; ++i)
        map.GetBits()[i] = 0xFF000000u;
    PreviewViewParams view;
    view.width = 40;
    view.height = 40;
    view.offsetX = -30;
    view.offsetY = -30;
    std::vector<std::uint32_t> out(40 * 40, 0);
    RenderPreviewView(view, map, map, nullptr, out.data(), 40);
    const auto at = [&](int x, int y) { return out[y * 40 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0xCCCCCCu);
    EXPECT_EQ(at(15, 15), 0xCCCCCCu);
    EXPECT_EQ(at(16, 0), 0xFFFFFFu);
    EXPECT_EQ(at(0, 16), 0xFFFFFFu);
    EXPECT_EQ(at(16, 16), 0xCCCCCCu);
    EXPECT_EQ(at(30, 31), 0u); // the picture
    EXPECT_EQ(at(32, 30), 0xFFFFFFu); // squares (2, 1)
    EXPECT_EQ(at(32, 32), 0xCCCCCCu);
}

// Every view pixel at reduced, unit and magnified zooms, with the picture cut off on either side:
// the table value weighted by A x 256 / 255 over the 16-pixel checker, or the checker outside.
TEST(PreviewRenderTest, EveryPixelIsItsWeightedTableValueAtEveryZoomAndOffset)
{
    const int w = 45, h = 21;
    PixMapARGB32 map(GSize(w, h));
    std::uint32_t seed = 7;
    for (int k = 0; k < w * h; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t pick = seed >> 29;
        const std::uint32_t alpha = pick < 4 ? 255u : pick == 4 ? 0u : (seed >> 3 & 255u);
        map.GetBits()[k] = alpha << 24 | (seed >> 5 & 0xFFFFFFu);
    }
    std::uint8_t tables[768];
    for (int k = 0; k < 256; ++k) {
        tables[k] = static_cast<std::uint8_t>(255 - k);
        tables[256 + k] = static_cast<std::uint8_t>(k * k / 255);
        tables[512 + k] = static_cast<std::uint8_t>(k / 2 + 60);
    }
    struct Case {
        int zoom, offsetX, offsetY;
    };
    const Case cases[] = {{15, 0, 0}, {15, -20, -5}, {15, 30, 10}, {13, -7, 3}, {13, 40, 0}, {17, -3, -9}, {17, 12, 2}};
    const int vw = 70, vh = 30;
    for (const Case& c : cases) {
        PreviewViewParams view;
        view.zoom = c.zoom;
        view.offsetX = c.offsetX;
        view.offsetY = c.offsetY;
        view.width = vw;
        view.height = vh;
        view.tables = tables;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(vw + 3) * vh, 0x5A000000u);
        RenderPreviewView(view, map, map, nullptr, out.data(), vw + 3);
        const std::int64_t s16 = PreviewScale16(c.zoom);
        for (int i = 0; i < vh; ++i)
            for (int j = 0; j < vw + 3; ++j) {
                std::uint32_t want = 0x5A000000u;
                if (j < vw) {
                    const int g = (((j >> 4) + (i >> 4)) & 1) ? 255 : 204;
                    const std::int64_t x = ((c.offsetX * s16) >> 16) + ((j * s16) >> 16);
                    const std::int64_t y = ((c.offsetY * s16) >> 16) + ((i * s16) >> 16);
                    std::uint32_t rgb = static_cast<std::uint32_t>(g) * 0x010101u;
                    if (x >= 0 && x < w && y >= 0 && y < h) {
                        const std::uint32_t p = map.GetBits()[y * w + x];
                        const int a = static_cast<int>((p >> 24) * 256 / 255);
                        rgb = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            const int t = tables[(2 - ch) * 256 + (p >> (8 * ch) & 255)];
                            rgb |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(g + (((t - g) * a) >> 8))) << (8 * ch);
                        }
                    }
                    want |= rgb;
                }
                ASSERT_EQ(out[static_cast<std::size_t>(i) * (vw + 3) + j], want)
                    << "zoom " << c.zoom << " offset " << c.offsetX << ", " << c.offsetY << " at " << j << ", " << i;
            }
    }
}

// An after map smaller than the source is read only where it has pixels.
TEST(PreviewRenderTest, SmallerDrawnMapIsNotOverrun)
{
    PixMapARGB32 source(GSize(8, 8));
    PixMapARGB32 drawn(GSize(2, 2));
    for (int i = 0; i < 64; ++i)
        source.GetBits()[i] = 0xFF000000u;
    for (int i = 0; i < 4; ++i)
        drawn.GetBits()[i] = 0xFF000000u;
    PreviewViewParams view;
    view.width = view.height = 8;
    std::vector<std::uint32_t> out(64, 0);
    RenderPreviewView(view, drawn, source, nullptr, out.data(), 8);
    EXPECT_EQ(out[1 * 8 + 1] & 0xFFFFFFu, 0u);
    EXPECT_EQ(out[5 * 8 + 5] & 0xFFFFFFu, 0xCCCCCCu);
}

// ---- TCallbackPreview ------------------------------------------------------------------------

class CallbackPreviewTest : public ControlsTest {};

TEST_F(CallbackPreviewTest, RowsAreFilledInOrderAndFollowTheSizeOnlyWhileStarted)
{
    TForm* form = Form(300, 200);
    auto* preview = new TCallbackPreview(form);
    preview->SetParent(form);
    preview->SetBounds(0, 0, 30, 20);
    preview->Redraw(); // no row function: nothing happens
    std::vector<int> rows;
    preview->rowFunction = [&](int row, std::uint32_t* pixels) {
        rows.push_back(row);
        for (int x = 0; x < preview->Picture()->Bitmap()->Width(); ++x)
            pixels[x] = 0x00102030u + static_cast<std::uint32_t>(row);
    };
    preview->SetBounds(0, 0, 40, 25); // never started: the bitmap keeps its size
    EXPECT_EQ(preview->Picture()->Bitmap()->Width(), 0);
    EXPECT_TRUE(rows.empty());

    preview->Start();
    EXPECT_EQ(preview->Picture()->Bitmap()->Width(), 40);
    ASSERT_EQ(rows.size(), 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(rows[i], i);
    EXPECT_EQ(BitmapRgb(preview->Picture()->Bitmap(), 39, 24), 0x102030u + 24);

    rows.clear();
    preview->SetBounds(0, 0, 50, 10);
    EXPECT_EQ(preview->Picture()->Bitmap()->Width(), 50);
    EXPECT_EQ(rows.size(), 10u);

    preview->Stop();
    preview->SetBounds(0, 0, 60, 12);
    EXPECT_EQ(preview->Picture()->Bitmap()->Width(), 50);
}

} // namespace
