// The sidecar corrections on the 24-bit working bitmap: the curve tables, the palettes, levels,
// white balance, red-eye removal and the blur and sharpen kernels (against a direct convolution);
// the same corrections straight on 32-bit pixels, byte for byte, and the passes they take.
#include "imageio/Bitmap24.h"
#include "imageio/JpxCorrections.h"
#include "imageio/ReadWork.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinGlobal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using PixelsJpxCorrections = std::vector<std::uint32_t>; // 0x00RRGGBB: bytes blue, green, red, 0

std::uint32_t RgbJpxCorrections(unsigned r, unsigned g, unsigned b)
{
    return (r << 16) | (g << 8) | b;
}

PixelsJpxCorrections Noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    PixelsJpxCorrections p(static_cast<std::size_t>(width) * height);
    for (std::uint32_t& v : p)
        v = random() & 0xFFFFFFu;
    return p;
}

// Runs one correction on the pixels through the buffer path.
template <class F>
PixelsJpxCorrections Corrected(PixelsJpxCorrections pixels, int width, int height, F correction)
{
    Bitmap24 bitmap(width, height, pixels.data());
    correction(bitmap);
    bitmap.WriteTo(pixels.data());
    return pixels;
}

void ExpectIdentity(const JpxTable table, const char* what)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i) << what << " at " << i;
}

} // namespace

TEST(Bitmap24, BlockLayoutAndBothPathsKeepTheBytes)
{
    const int before = lwplatform::GlobalBlockCount();
    {
        const PixelsJpxCorrections pixels = Noise(5, 3, 1);
        Bitmap24 fromBuffer(5, 3, pixels.data());
        EXPECT_EQ(fromBuffer.GetStride(), 16u);
        EXPECT_EQ(lwplatform::GlobalBlockCount(), before + 1);
        // Bottom-up: the picture's last row comes first.
        EXPECT_EQ(fromBuffer.Row(0)[0], pixels[10] & 0xFF);
        EXPECT_EQ(fromBuffer.Row(2)[5], (pixels[1] >> 16) & 0xFF);
        PixelsJpxCorrections back(pixels.size(), 0xFFFFFFFFu);
        Bitmap24(fromBuffer).WriteTo(back.data());
        EXPECT_EQ(back, pixels) << "the fourth byte becomes 0";

        PixMapARGB32 map(pixels.data(), 5, 3);
        Bitmap24 fromMap(map);
        PixMapARGB32 out(GSize(5, 3));
        fromMap.WriteTo(out);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(out.GetBits()[i], pixels[i] | 0xFF000000u) << "same bytes, alpha 255";
        Bitmap24 empty(-4, 2, nullptr);
        EXPECT_EQ(empty.GetWidth(), 0);
    }
    EXPECT_EQ(lwplatform::GlobalBlockCount(), before);
}

TEST(JpxTables, CurvesAndTheirIdentities)
{
    JpxTable L;
    GammaTable(0, L);
    ExpectIdentity(L, "gamma 0");
    ContrastTable(0, L);
    ExpectIdentity(L, "contrast 0");
    BrightnessTable(0, L);
    ExpectIdentity(L, "brightness 0");

    BrightnessTable(16384, L);
    EXPECT_EQ(L[0], 128);
    EXPECT_EQ(L[255], 255);
    BrightnessTable(-16384, L);
    EXPECT_EQ(L[100], 50);

    struct Curve {
        const char* what;
        void (*make)(int, JpxTable);
        int amount;
        int below64; // -1 darker at 64, +1 lighter
        int above192;
    };
    const Curve curves[] = {
        {"gamma up", GammaTable, 16384, +1, +1},     {"gamma down", GammaTable, -16384, -1, -1},
        {"contrast up", ContrastTable, 16384, -1, +1}, {"contrast down", ContrastTable, -16384, +1, -1},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.what);
        c.make(c.amount, L);
        EXPECT_EQ(L[0], 0);
        EXPECT_GE(L[255], 250);
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(L[i], L[i - 1]) << "monotone at " << i;
        EXPECT_EQ(L[64] > 64 ? 1 : -1, c.below64);
        EXPECT_EQ(L[192] > 192 ? 1 : -1, c.above192);
    }

    // Amounts beyond the 16-bit range act as its bounds instead of wrapping the tables.
    JpxTable clamped;
    for (auto make : {GammaTable, ContrastTable, BrightnessTable}) {
        make(2000000000, L);
        make(32767, clamped);
        EXPECT_EQ(0, std::memcmp(L, clamped, 256));
        make(-2000000000, L);
        make(-32768, clamped);
        EXPECT_EQ(0, std::memcmp(L, clamped, 256));
    }
}

TEST(JpxTables, LevelBounds)
{
    JpxTable L;
    ASSERT_TRUE(LevelTable(10, 200, L));
    EXPECT_EQ(L[5], 0);
    EXPECT_EQ(L[10], 0);
    EXPECT_EQ(L[105], 95 * 255 / 190);
    EXPECT_EQ(L[199], 189 * 255 / 190);
    EXPECT_EQ(L[200], 255);
    ASSERT_TRUE(LevelTable(0, 256, L));
    EXPECT_EQ(L[255], 254);
    for (auto [min, max] : {std::pair{200, 10}, {5, 5}, {-1, 100}, {0, 257}, {INT32_MIN, INT32_MAX}}) {
        std::memset(L, 7, sizeof L);
        EXPECT_FALSE(LevelTable(min, max, L)) << min << ".." << max;
        EXPECT_EQ(L[0], 7) << "a refused table is left alone";
    }
}

// PixelsJpxCorrections through the buffer path with c0 = blue: the colour each correction is meant for.
TEST(JpxCorrections, PalettesAndWhiteBalanceByColour)
{
    // Black and white: pure red gives the luma 76, pure blue 28, pure green 149.
    const PixelsJpxCorrections grey = Corrected({RgbJpxCorrections(255, 0, 0), RgbJpxCorrections(0, 0, 255), RgbJpxCorrections(0, 255, 0)}, 3, 1, ApplyBlackAndWhite);
    EXPECT_EQ(grey, (PixelsJpxCorrections{RgbJpxCorrections(76, 76, 76), RgbJpxCorrections(28, 28, 28), RgbJpxCorrections(149, 149, 149)}));

    // Sepia: black stays black, white becomes the strip's light end; brighter stays brighter.
    ASSERT_NE(SepiaStrip(), nullptr);
    const PixelsJpxCorrections sepia = Corrected({RgbJpxCorrections(0, 0, 0), RgbJpxCorrections(255, 255, 255), RgbJpxCorrections(80, 80, 80), RgbJpxCorrections(160, 160, 160)}, 4, 1,
                                   [](Bitmap24& b) { EXPECT_TRUE(ApplySepia(b)); });
    EXPECT_EQ(sepia[0], 0u);
    const std::uint8_t* strip = SepiaStrip();
    EXPECT_EQ(sepia[1], RgbJpxCorrections(strip[2 * 3 + 2], strip[2 * 3 + 1], strip[2 * 3]));
    EXPECT_GT(sepia[1] >> 16 & 0xFF, 230u);
    for (int shift : {0, 8, 16})
        EXPECT_LT(sepia[2] >> shift & 0xFF, sepia[3] >> shift & 0xFF);
    EXPECT_GT(sepia[3] >> 16 & 0xFF, sepia[3] & 0xFF) << "red above blue: a brownish tone";

    // White balance: the target colour itself becomes neutral grey (avg of its channels).
    const PixelsJpxCorrections balanced = Corrected({RgbJpxCorrections(200, 100, 50), RgbJpxCorrections(255, 255, 255)}, 2, 1,
                                      [](Bitmap24& b) { ApplyWhiteBalance(b, 0xC86432); });
    EXPECT_EQ(balanced[0], RgbJpxCorrections(116, 116, 116));
    // A white target changes nothing; a target with a channel of 0 counts that channel as 1.
    const PixelsJpxCorrections noise = Noise(4, 4, 9);
    EXPECT_EQ(Corrected(noise, 4, 4, [](Bitmap24& b) { ApplyWhiteBalance(b, 0xFFFFFF); }), noise);
    const PixelsJpxCorrections zero = Corrected({RgbJpxCorrections(10, 20, 1), RgbJpxCorrections(10, 20, 0)}, 2, 1,
                                  [](Bitmap24& b) { ApplyWhiteBalance(b, 0xFFFF00); });
    EXPECT_EQ(zero[0] & 0xFF, 170u);
    EXPECT_EQ(zero[1] & 0xFF, 0u);
}

TEST(JpxCorrections, LevelsPerChannelAndForAll)
{
    const PixelsJpxCorrections in = {RgbJpxCorrections(100, 100, 100), RgbJpxCorrections(20, 220, 250)};
    JpxValues v;
    v.useAutoLevel = true;
    v.blueMin = 50;
    v.blueMax = 150;  // blue 100 -> 127
    v.redMin = 0;
    v.redMax = 200;   // red 100 -> 127
    v.greenMin = 300; // refused: green stays
    PixelsJpxCorrections out = Corrected(in, 2, 1, [&](Bitmap24& b) { ApplyLevels(b, v); });
    EXPECT_EQ(out[0], RgbJpxCorrections(127, 100, 127));
    EXPECT_EQ(out[1], RgbJpxCorrections(25, 220, 255));

    v.useAutoLevel = false;
    v.useAutoContrast = true; // the blue bounds for every channel
    out = Corrected(in, 2, 1, [&](Bitmap24& b) { ApplyLevels(b, v); });
    EXPECT_EQ(out[0], RgbJpxCorrections(127, 127, 127));
    EXPECT_EQ(out[1], RgbJpxCorrections(0, 255, 255));
    v.blueMin = 0;
    v.blueMax = 255;
    EXPECT_EQ(Corrected(in, 2, 1, [&](Bitmap24& b) { ApplyLevels(b, v); }), in);
}

TEST(JpxCorrections, RedEyeInsideItsRectangleOnly)
{
    const int W = 21, H = 15;
    PixelsJpxCorrections red(static_cast<std::size_t>(W) * H, RgbJpxCorrections(220, 40, 30));
    // Rectangle columns 4..16, rows 3..11: the centre is column 10 and bottom-up row
    // (2H - 11 - 3) / 2 = 8, which is picture row 6. There red falls to m + 0.2 (red - m).
    PixelsJpxCorrections out = Corrected(red, W, H, [](Bitmap24& b) { RemoveRedEye(b, {4, 3, 16, 11}); });
    EXPECT_EQ(out[6 * W + 10], RgbJpxCorrections(68, 30, 30));
    EXPECT_LT(out[7 * W + 10] >> 16 & 0xFF, 220u);
    EXPECT_EQ(out[0], red[0]);
    EXPECT_EQ(out[3 * W + 4], red[0]) << "the rectangle's corner lies outside the ellipse";
    EXPECT_EQ(out[7 * W + 16], red[0]) << "the right column is not reached";

    struct Refused {
        const char* what;
        JpxRect rect;
    };
    const Refused refused[] = {{"touches the right edge", {4, 3, W, 11}},
                               {"touches the bottom edge", {4, 3, 16, H}},
                               {"negative", {-2, 3, 16, 11}},
                               {"one column wide", {4, 3, 5, 11}},
                               {"huge", {0, 0, INT32_MAX, INT32_MAX}}};
    for (const Refused& r : refused)
        EXPECT_EQ(Corrected(red, W, H, [&](Bitmap24& b) { RemoveRedEye(b, r.rect); }), red) << r.what;
}

namespace {

// The kernel of an amount as the corrections define it, applied cell by cell.
PixelsJpxCorrections DirectConvolution(const PixelsJpxCorrections& in, int W, int H, int amount)
{
    std::vector<float> kernel;
    int n = 3;
    if (amount > 0) {
        const float q = static_cast<float>(amount / 32768.0);
        kernel.assign(9, -q);
        kernel[4] = 1 + 8 * q;
    } else {
        const double a = std::abs(amount) / 32768.0;
        const int f = static_cast<int>(3 * a);
        n = 3 + 2 * f;
        const double q = 4 * a - std::floor(4 * a);
        const double norm = (n - 2) * (n - 2) + (4 * n - 4) * q;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool ring = x == 0 || y == 0 || x == n - 1 || y == n - 1;
                kernel.push_back(static_cast<float>((ring ? q : 1.0) / norm));
            }
    }
    PixelsJpxCorrections out(in.size());
    const int r = n / 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 24; c += 8) {
                float sum = 0;
                for (int ky = -r; ky <= r; ++ky)
                    for (int kx = -r; kx <= r; ++kx) {
                        if (x + kx < 0 || x + kx >= W || y + ky < 0 || y + ky >= H)
                            continue;
                        sum += kernel[(ky + r) * n + kx + r] *
                               static_cast<float>(in[(y + ky) * W + x + kx] >> c & 0xFF);
                    }
                const std::uint32_t v = sum <= 0 ? 0 : sum >= 255 ? 255 : static_cast<std::uint32_t>(sum);
                out[y * W + x] |= v << c;
            }
    return out;
}

} // namespace

TEST(JpxCorrections, BlurAndSharpenKernels)
{
    const int W = 23, H = 17;
    const PixelsJpxCorrections noise = Noise(W, H, 4);
    for (int amount : {-32768, -30000, -20000, -11000, -5000, -1, 1, 9000, 32767}) {
        SCOPED_TRACE(amount);
        const PixelsJpxCorrections ours = Corrected(noise, W, H, [&](Bitmap24& b) { ApplyBlurSharpen(b, amount); });
        const PixelsJpxCorrections direct = DirectConvolution(noise, W, H, amount);
        // The sums are formed in another order: a channel may differ by one.
        for (std::size_t i = 0; i < ours.size(); ++i)
            for (int c = 0; c < 24; c += 8)
                ASSERT_LE(std::abs(int(ours[i] >> c & 0xFF) - int(direct[i] >> c & 0xFF)), 1) << i;
    }
    EXPECT_EQ(Corrected(noise, W, H, [](Bitmap24& b) { ApplyBlurSharpen(b, 0); }), noise);
    // Beyond the range the amount is clamped first.
    EXPECT_EQ(Corrected(noise, W, H, [](Bitmap24& b) { ApplyBlurSharpen(b, INT32_MIN); }),
              Corrected(noise, W, H, [](Bitmap24& b) { ApplyBlurSharpen(b, -32768); }));

    // Blur -32768: a 9 x 9 kernel whose outer ring weighs 0 (4 x 1 has no fraction): the inner
    // 7 x 7 cells share the point, so it reaches three pixels, not four.
    PixelsJpxCorrections point(21 * 21, 0);
    point[10 * 21 + 10] = RgbJpxCorrections(255, 255, 255);
    const PixelsJpxCorrections blurred = Corrected(point, 21, 21, [](Bitmap24& b) { ApplyBlurSharpen(b, -32768); });
    EXPECT_EQ(blurred[10 * 21 + 13], RgbJpxCorrections(5, 5, 5));
    EXPECT_EQ(blurred[10 * 21 + 14], 0u);
    // Blur -30000: 7 x 7 with a ring of 0.66, so the ring reaches three pixels too, more faintly.
    const PixelsJpxCorrections ring = Corrected(point, 21, 21, [](Bitmap24& b) { ApplyBlurSharpen(b, -30000); });
    EXPECT_NE(ring[10 * 21 + 13], 0u);
    EXPECT_LT(ring[10 * 21 + 13] & 0xFF, ring[10 * 21 + 12] & 0xFF);
    // Sharpen 32767: centre close to 9, the others close to -1.
    point[10 * 21 + 10] = RgbJpxCorrections(20, 20, 20);
    const PixelsJpxCorrections sharp = Corrected(point, 21, 21, [](Bitmap24& b) { ApplyBlurSharpen(b, 32767); });
    EXPECT_EQ(sharp[10 * 21 + 10] & 0xFF, 179u);
    EXPECT_EQ(sharp[10 * 21 + 11], 0u);
}

TEST(JpxCorrections, ColourCorrectionBySector)
{
    const PixelsJpxCorrections grey = {RgbJpxCorrections(128, 128, 128)};
    struct Case {
        int angle;
        int lifted[3]; // c0 (blue), c1 (green), c2 (red): 1 when the channel gets lighter
    };
    const Case cases[] = {
        {10000, {1, 0, 1}}, {30000, {1, 1, 0}}, {-30000, {1, 1, 0}}, {-10000, {0, 1, 1}}, {-21845, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::uint32_t out = Corrected(grey, 1, 1, [&](Bitmap24& b) { ApplyColorCorrection(b, 16384, c.angle); })[0];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((out >> (8 * k) & 0xFF) > 128 ? 1 : 0, c.lifted[k]) << "channel " << k;
    }
}

TEST(JpxCorrections, DefaultValuesChangeNothing)
{
    const PixelsJpxCorrections noise = Noise(31, 9, 2);
    JpxValues v;
    EXPECT_EQ(Corrected(noise, 31, 9, [&](Bitmap24& b) { RunJpxCorrections(v, b); }), noise);
    // Switched on but neutral: white target, full level bounds, blur 0.
    v.doWhiteBalance = true;
    v.useAutoLevel = true;
    v.doBlurSharpen = true;
    v.useColorPalette = true; // palette mode 0
    EXPECT_EQ(Corrected(noise, 31, 9, [&](Bitmap24& b) { RunJpxCorrections(v, b); }), noise);
}

namespace {

// Random pixels, the fourth byte random too.
PixelsJpxCorrections NoiseWithAlpha(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    PixelsJpxCorrections p(static_cast<std::size_t>(width) * height);
    for (std::uint32_t& v : p)
        v = static_cast<std::uint32_t>(random());
    return p;
}

// The corrections through the working bitmap, written back as a pixel map (fourth byte 255) or a
// buffer (0) is written.
PixelsJpxCorrections ThroughTheBitmap(const JpxValues& v, PixelsJpxCorrections pixels, int width, int height,
                                      std::uint8_t fourth)
{
    Bitmap24 bitmap(width, height, pixels.data());
    RunJpxCorrections(v, bitmap);
    bitmap.WriteTo(pixels.data());
    for (std::uint32_t& p : pixels)
        p |= static_cast<std::uint32_t>(fourth) << 24;
    return pixels;
}

PixelsJpxCorrections Straight(const JpxValues& v, PixelsJpxCorrections pixels, int width, int height,
                              std::uint8_t fourth)
{
    RunJpxCorrections(v, pixels.data(), width, height, fourth);
    return pixels;
}

// Red-eye removal as defined: every pixel of the rectangle, the root taken for each, picture rows
// counted from the bottom.
PixelsJpxCorrections RedEyeByDefinition(PixelsJpxCorrections pixels, int W, int H, const JpxRect& rc)
{
    const long long l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (!(0 <= l && l < r && r < W && 0 <= t && t < b && b < H))
        return pixels;
    const long long cx = (l + r) / 2, cy = (2LL * H - b - t) / 2;
    const double A = static_cast<double>((cx - l) * (cx - l));
    const double B = static_cast<double>((cy + t - H) * (cy + t - H));
    if (A == 0 || B == 0)
        return pixels;
    for (long long i = H - b; i <= H - t - 1; ++i)
        for (long long x = l; x < r; ++x) {
            const double d = std::sqrt(static_cast<double>((x - cx) * (x - cx)) / A +
                                       static_cast<double>((i - cy) * (i - cy)) / B);
            if (!(d < 1.0))
                continue;
            std::uint32_t& px = pixels[static_cast<std::size_t>(H - 1 - i) * W + x];
            const int p0 = px & 0xFF, p1 = px >> 8 & 0xFF, p2 = px >> 16 & 0xFF;
            const double m = std::min({p0, p1, p2});
            const int c0 = static_cast<int>((m + 0.4 * (p0 - m)) * (1 - d) + d * p0);
            const int c2 = static_cast<int>((m + 0.2 * (p2 - m)) * (1 - d) + d * p2);
            const int c1 = static_cast<int>((m + 0.5 * (c0 - m)) * (1 - d) + d * p1);
            px = (px & 0xFF000000u) | static_cast<std::uint32_t>(c2 << 16 | c1 << 8 | c0);
        }
    return pixels;
}

std::uint64_t SidecarPixelsSoFar()
{
    return readwork::Total(readwork::SidecarPixels);
}

} // namespace

// The corrections straight on 32-bit pixels give the bytes of the working bitmap's round trip,
// each correction alone and several together, on pixels of any alpha and widths that are not a
// multiple of the vectors' widths.
TEST(JpxCorrections, StraightOnPixelsAsThroughTheWorkingBitmap)
{
    struct Case {
        const char* what;
        std::function<void(JpxValues&)> set;
    };
    const Case cases[] = {
        {"defaults", [](JpxValues&) {}},
        {"curves",
         [](JpxValues& v) {
             v.gamma = 5000;
             v.contrast = -9000;
             v.brightness = 3000;
             v.colorCorrectionAngle = 30000;
             v.colorCorrectionStrength = -12000;
         }},
        {"gamma and contrast 1", [](JpxValues& v) { v.gamma = v.contrast = 1; }},
        {"black and white, levels per channel",
         [](JpxValues& v) {
             v.useColorPalette = true;
             v.paletteMode = 1;
             v.useAutoLevel = true;
             v.redMin = 20;
             v.greenMax = 180;
         }},
        {"sepia, levels for all, white balance",
         [](JpxValues& v) {
             v.useColorPalette = true;
             v.paletteMode = 2;
             v.useAutoContrast = true;
             v.blueMin = 30;
             v.doWhiteBalance = true;
             v.whiteBalanceTarget = 0xC86432;
         }},
        {"blur 9 x 9", [](JpxValues& v) { v.doBlurSharpen = true, v.blurSharpenAmount = -32768; }},
        {"blur 7 x 7 with a ring", [](JpxValues& v) { v.doBlurSharpen = true, v.blurSharpenAmount = -30000; }},
        {"blur 3 x 3", [](JpxValues& v) { v.doBlurSharpen = true, v.blurSharpenAmount = -1; }},
        {"sharpen", [](JpxValues& v) { v.doBlurSharpen = true, v.blurSharpenAmount = 32767; }},
        {"blur between tables",
         [](JpxValues& v) {
             v.doBlurSharpen = true;
             v.blurSharpenAmount = -11000;
             v.useColorPalette = true;
             v.paletteMode = 1;
             v.doWhiteBalance = true;
             v.whiteBalanceTarget = 0xA0B0C0;
             v.gamma = 2000;
         }},
        {"red eyes",
         [](JpxValues& v) { v.redEyes = {{0, 0, 5, 3}, {2, 1, 30, 20}, {1, 1, 6, 4}, {10, 2, 36, 8}}; }},
    };
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {5, 1}, {1, 7}, {37, 23}, {70, 9}};
    for (const Case& c : cases) {
        JpxValues v;
        c.set(v);
        for (const Size& size : sizes)
            for (const std::uint8_t fourth : {std::uint8_t{255}, std::uint8_t{0}}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << size.w << " x " << size.h << ", fourth "
                                                << int(fourth));
                const PixelsJpxCorrections in = NoiseWithAlpha(size.w, size.h, static_cast<unsigned>(size.w + size.h));
                ASSERT_EQ(Straight(v, in, size.w, size.h, fourth), ThroughTheBitmap(v, in, size.w, size.h, fourth));
            }
    }
}

// Red-eye removal gives the bytes of its definition on either path, for ellipses of every shape,
// at the picture's edges, and for rectangles that change nothing.
TEST(JpxCorrections, RedEyeAsDefinedOnBothPaths)
{
    const int W = 61, H = 47;
    const PixelsJpxCorrections in = NoiseWithAlpha(W, H, 5);
    std::vector<JpxRect> rects = {{0, 0, W - 1, H - 1}, {3, 2, 5, 40}, {0, 0, 2, 2},  {20, 10, 60, 11},
                                  {0, 30, 60, 46},      {1, 1, 2, 9},  {7, 7, 7, 9}, {40, 3, 59, 44}};
    std::mt19937 random(11);
    for (int k = 0; k < 40; ++k) {
        const int l = static_cast<int>(random() % W), t = static_cast<int>(random() % H);
        rects.push_back({l, t, l + static_cast<int>(random() % (W - l)), t + static_cast<int>(random() % (H - t))});
    }
    for (const JpxRect& rect : rects) {
        SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom);
        const PixelsJpxCorrections expected = RedEyeByDefinition(in, W, H, rect);
        PixelsJpxCorrections bitmap = Corrected(in, W, H, [&](Bitmap24& b) { RemoveRedEye(b, rect); });
        for (std::size_t i = 0; i < bitmap.size(); ++i)
            ASSERT_EQ(bitmap[i], expected[i] & 0xFFFFFFu) << i;
        JpxValues v;
        v.redEyes = {rect};
        PixelsJpxCorrections straight = in;
        RunJpxCorrections(v, straight.data(), W, H, 255);
        for (std::size_t i = 0; i < straight.size(); ++i)
            ASSERT_EQ(straight[i], expected[i] | 0xFF000000u) << i;
    }
}

// The passes over the pixels: values that change nothing cost none but the one that sets the
// fourth byte, the tables around a blur take a pass each, and red eyes cover the picture at most
// kRedEyeCoverage times however many rectangles there are, a rectangle past that left out while
// later smaller ones still apply.
TEST(JpxCorrections, PassesOverThePixelsStayFew)
{
    const int W = 64, H = 40;
    const std::uint64_t area = W * H;
    const PixelsJpxCorrections in = NoiseWithAlpha(W, H, 3);
    auto passes = [&](const JpxValues& v) {
        PixelsJpxCorrections pixels = in;
        const std::uint64_t before = SidecarPixelsSoFar();
        RunJpxCorrections(v, pixels.data(), W, H, 255);
        return SidecarPixelsSoFar() - before;
    };
    JpxValues v;
    EXPECT_EQ(passes(v), area) << "defaults";
    v.doWhiteBalance = v.useAutoLevel = v.doBlurSharpen = v.useColorPalette = true; // all neutral
    EXPECT_EQ(passes(v), area) << "switched on but neutral";
    v.gamma = 4000;
    v.contrast = 3000;
    v.brightness = -2000;
    v.colorCorrectionAngle = 100;
    v.colorCorrectionStrength = 5000;
    v.redMin = 10;
    v.whiteBalanceTarget = 0x808080;
    v.paletteMode = 2;
    EXPECT_EQ(passes(v), area) << "palette and every table in one pass";
    v.blurSharpenAmount = -32768;
    EXPECT_EQ(passes(v), 3 * area) << "before the blur, the blur, after it";

    JpxValues eyes;
    const JpxRect whole{0, 0, W - 1, H - 1};
    const JpxRect small{10, 10, 20, 16};
    eyes.redEyes.assign(256, whole);
    EXPECT_LE(passes(eyes), (kRedEyeCoverage + 1) * area + 256 + W + H);
    // Past the bound: the second whole rectangle is left out, the small one after it applies.
    eyes.redEyes = {whole, whole, small};
    JpxValues kept;
    kept.redEyes = {whole, small};
    PixelsJpxCorrections a = in, b = in;
    RunJpxCorrections(eyes, a.data(), W, H, 255);
    RunJpxCorrections(kept, b.data(), W, H, 255);
    EXPECT_EQ(a, b);
    kept.redEyes = {whole};
    RunJpxCorrections(kept, b.data(), W, H, 255);
    EXPECT_NE(a, b) << "the small rectangle applied";
}
