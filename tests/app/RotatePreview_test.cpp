// The free-rotation preview drawn row by row into plain buffers: placement, frame, layers, the
// crop outline and previews too small to hold a picture.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/RotatePreview.h"
#include "document/Blend.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kBackgroundRotatePreview = 0xEBECEE;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kHighlight = 0xFFFFFF;

// Every pixel tells where it lies: red = x, green = y, blue 7, opaque.
std::unique_ptr<LW::Picture> PositionPictureRotatePreview(int w, int h)
{
    auto picture = std::make_unique<LW::Picture>(GSize(w, h));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8 | 7;
    return picture;
}

RotatePreviewState StateFor(const LW::Picture* picture, double degrees, bool crop = false)
{
    RotatePreviewState state;
    state.picture = picture;
    state.angle = degrees * kPi / 180;
    state.background = kBackgroundRotatePreview;
    state.shadow = kShadow;
    state.highlight = kHighlight;
    state.crop = crop;
    return state;
}

// The whole preview, drawn as the preview control draws it.
std::vector<std::uint32_t> Draw(RotatePreviewState& state, int pw, int ph)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pw) * ph, 0xDEADBEEF);
    for (int r = 0; r < ph; ++r) {
        if (r == 0)
            RotatePreviewLayout(state, pw, ph);
        RotatePreviewRow(state, r, pw, pixels.data() + static_cast<std::size_t>(r) * pw);
    }
    return pixels;
}

struct UV {
    double u;
    double v;
};

UV Inverse(const RotatePreviewState& s, double x, double y)
{
    const double det = s.e1x * s.e2y - s.e1y * s.e2x;
    const double px = x - s.ax, py = y - s.ay;
    return {(px * s.e2y - py * s.e2x) / det, (s.e1x * py - s.e1y * px) / det};
}

TEST(RotatePreviewTest, AnUprightPictureIsCentredAtItsOwnSize)
{
    const auto picture = PositionPictureRotatePreview(40, 30);
    RotatePreviewState state = StateFor(picture.get(), 0);
    const int pw = 100, ph = 80;
    const auto pixels = Draw(state, pw, ph);
    EXPECT_EQ(state.left, 30);
    EXPECT_EQ(state.right, 70);
    EXPECT_EQ(state.top, 25);
    EXPECT_EQ(state.bottom, 55);
    // Inside the rectangle each preview pixel shows the picture pixel under it, not enlarged.
    for (int r = state.top + 1; r < state.bottom; ++r)
        for (int c = state.left + 1; c < state.right; ++c) {
            const std::uint32_t expected = static_cast<std::uint32_t>(c - 30) << 16 | static_cast<std::uint32_t>(r - 25) << 8 | 7;
            ASSERT_EQ(pixels[r * pw + c], expected) << c << "," << r;
        }
}

TEST(RotatePreviewTest, ALargePictureIsReducedToFitInsideTheFrame)
{
    const auto picture = PositionPictureRotatePreview(400, 100);
    RotatePreviewState state = StateFor(picture.get(), 0);
    const auto pixels = Draw(state, 102, 60);
    // Scale 4: 100 x 25 pixels between the frame columns 0 and 101.
    EXPECT_EQ(state.left, 1);
    EXPECT_EQ(state.right, 101);
    // 25 rows placed from 17.5: rows 17 to 42.
    EXPECT_EQ(state.top, 17);
    EXPECT_EQ(state.bottom, 43);
    // Column 51 lies at picture x = 200.
    const std::uint32_t sample = pixels[(state.top + 10) * 102 + 51];
    EXPECT_EQ(sample >> 16, 200u);
}

TEST(RotatePreviewTest, TheFrameIsShadowAboveAndLeftAndHighlightBelowAndRight)
{
    const auto picture = PositionPictureRotatePreview(20, 10);
    RotatePreviewState state = StateFor(picture.get(), 0);
    const int pw = 40, ph = 30;
    const auto pixels = Draw(state, pw, ph);
    const auto at = [&](int c, int r) { return pixels[r * pw + c]; };
    for (int c = 0; c < pw; ++c) {
        const bool topFrame = c >= state.left - 1 && c <= state.right - 1;
        const bool bottomFrame = c >= state.left && c <= state.right;
        EXPECT_EQ(at(c, state.top - 1), topFrame ? kShadow : kBackgroundRotatePreview) << c;
        EXPECT_EQ(at(c, state.bottom), bottomFrame ? kHighlight : kBackgroundRotatePreview) << c;
        EXPECT_EQ(at(c, state.top - 2), kBackgroundRotatePreview) << c;
        EXPECT_EQ(at(c, state.bottom + 1), kBackgroundRotatePreview) << c;
    }
    for (int r = state.top; r < state.bottom; ++r) {
        EXPECT_EQ(at(state.left - 1, r), kShadow) << r;
        EXPECT_EQ(at(state.right, r), kHighlight) << r;
        EXPECT_EQ(at(state.left - 2, r), kBackgroundRotatePreview) << r;
        EXPECT_EQ(at(state.right + 1, r), kBackgroundRotatePreview) << r;
    }
}

TEST(RotatePreviewTest, PointsOutsideTheTurnedPictureAreBlackAndPixelsPassTheGammaTables)
{
    const auto picture = PositionPictureRotatePreview(60, 60);
    std::vector<std::uint8_t> tables(768);
    for (int i = 0; i < 256; ++i) {
        tables[i] = static_cast<std::uint8_t>(255 - i); // red inverted
        tables[256 + i] = static_cast<std::uint8_t>(i);
        tables[512 + i] = static_cast<std::uint8_t>(i / 2);
    }
    RotatePreviewState state = StateFor(picture.get(), 30);
    state.gammaTables = tables.data();
    const int pw = 120, ph = 120;
    const auto pixels = Draw(state, pw, ph);
    // The bounding box's corner lies outside a picture turned by 30 degrees: black, and black
    // passes the tables as red 255 here.
    EXPECT_EQ(pixels[(state.top + 1) * pw + state.left + 1], 0xFF0000u);
    // The centre shows the picture's centre pixel through the tables.
    const std::uint32_t centre = pixels[60 * pw + 60];
    const UV uv = Inverse(state, 60, 60);
    const auto sx = static_cast<std::uint32_t>(uv.u * 60), sy = static_cast<std::uint32_t>(uv.v * 60);
    EXPECT_EQ(centre, (255 - sx) << 16 | sy << 8 | 3u);
}

TEST(RotatePreviewTest, HiddenLayersAreSkippedAndVisibleOnesMixedOverTheBackground)
{
    auto picture = PositionPictureRotatePreview(40, 40);
    auto* object = new LW::Object(GPoint(10, 10), GSize(20, 20), picture.get());
    object->GetPixMap()->FillRect(GRect(0, 0, 20, 20), GColor(0, 0, 255, 255));
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    const int pw = 60, ph = 60;
    const int at = 30 * pw + 30; // picture (20, 20): inside the object
    {
        RotatePreviewState state = StateFor(picture.get(), 0);
        EXPECT_EQ(Draw(state, pw, ph)[at], 0x0000FFu);
    }
    object->SetVisible(false);
    {
        RotatePreviewState state = StateFor(picture.get(), 0);
        EXPECT_EQ(Draw(state, pw, ph)[at], 20u << 16 | 20u << 8 | 7u);
    }
    // Half transparency mixes with the blend engine.
    object->SetVisible(true);
    object->SetMixTransp(50);
    RotatePreviewState state = StateFor(picture.get(), 0);
    const std::uint32_t mixed = Draw(state, pw, ph)[at];
    EXPECT_EQ(mixed, BlendPixelRGB(0xFF000000u | 20u << 16 | 20u << 8 | 7u, 0xFF0000FFu, BlendNormal, 50));
}

// The crop outline at 45 degrees: every corner maps back inside the picture and the rectangle
// touches the turned edges within a preview pixel; the dashes invert 4 pixels in 8.
TEST(RotatePreviewTest, TheCropOutlineLiesInsideTheTurnedPictureAndTouchesItsEdges)
{
    const auto picture = PositionPictureRotatePreview(80, 60);
    RotatePreviewState state = StateFor(picture.get(), 45, true);
    const int pw = 150, ph = 140;
    const auto pixels = Draw(state, pw, ph);
    const double e1 = std::hypot(state.e1x, state.e1y);
    const double e2 = std::hypot(state.e2x, state.e2y);
    double touching = 1e9;
    for (int x : {state.cropLeft, state.cropRight})
        for (int y : {state.cropTop, state.cropBottom}) {
            const UV uv = Inverse(state, x, y);
            EXPECT_GE(uv.u, -1 / e1) << x << "," << y;
            EXPECT_LE(uv.u, 1 + 1 / e1) << x << "," << y;
            EXPECT_GE(uv.v, -1 / e2) << x << "," << y;
            EXPECT_LE(uv.v, 1 + 1 / e2) << x << "," << y;
            // The distance to the nearest edge in preview pixels.
            const double nearest = std::min({uv.u * e1, (1 - uv.u) * e1, uv.v * e2, (1 - uv.v) * e2});
            touching = std::min(touching, std::abs(nearest));
        }
    EXPECT_LE(touching, 1.5);
    // Without the outline the same rows show the plain picture; with it the dashes are inverted.
    RotatePreviewState plain = StateFor(picture.get(), 45, false);
    const auto without = Draw(plain, pw, ph);
    int inverted = 0;
    // (The corners lie on both a row and a column of the outline.)
    for (int c = state.cropLeft + 1; c < state.cropRight; ++c) {
        const int i = state.cropTop * pw + c;
        const bool dash = (c & 4) != 0;
        EXPECT_EQ(pixels[i], dash ? (without[i] ^ 0xFFFFFFu) : without[i]) << c;
        inverted += dash;
    }
    EXPECT_GT(inverted, 0);
    for (int r = state.cropTop + 1; r < state.cropBottom; ++r) {
        const int i = r * pw + state.cropLeft;
        EXPECT_EQ(pixels[i], (r & 4) ? (without[i] ^ 0xFFFFFFu) : without[i]) << r;
    }
    // A disabled crop box shows no outline.
    state.cropEnabled = false;
    EXPECT_EQ(Draw(state, pw, ph), without);
}

// Previews of 0 to 3 pixels either way: no picture in those of 2 or fewer, nothing written past
// a row, and no outline outside the image rectangle.
TEST(RotatePreviewTest, TinyPreviewsShowBackgroundAndStayInsideTheirRows)
{
    const auto picture = PositionPictureRotatePreview(300, 200);
    for (int pw = 0; pw <= 3; ++pw)
        for (int ph = 0; ph <= 3; ++ph)
            for (double degrees : {0.0, 30.0, 45.0}) {
                RotatePreviewState state = StateFor(picture.get(), degrees, true);
                constexpr int kGuard = 8;
                std::vector<std::uint32_t> rows(static_cast<std::size_t>(ph) * (pw + kGuard), 0xDEADBEEF);
                for (int r = 0; r < ph; ++r) {
                    if (r == 0)
                        RotatePreviewLayout(state, pw, ph);
                    RotatePreviewRow(state, r, pw, rows.data() + static_cast<std::size_t>(r) * (pw + kGuard));
                }
                for (int r = 0; r < ph; ++r) {
                    for (int c = 0; c < pw + kGuard; ++c) {
                        const std::uint32_t value = rows[static_cast<std::size_t>(r) * (pw + kGuard) + c];
                        if (c >= pw) {
                            ASSERT_EQ(value, 0xDEADBEEFu) << pw << "x" << ph << " " << c << "," << r;
                        } else if (pw <= 2 || ph <= 2) {
                            ASSERT_EQ(value, kBackgroundRotatePreview) << pw << "x" << ph << " " << c << "," << r;
                        }
                    }
                }
            }
}

TEST(RotatePreviewTest, WithoutAPictureOnlyTheBackgroundShows)
{
    RotatePreviewState state = StateFor(nullptr, 20, true);
    const auto pixels = Draw(state, 30, 20);
    for (std::uint32_t value : pixels)
        ASSERT_EQ(value, kBackgroundRotatePreview);
}

} // namespace
