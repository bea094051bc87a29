// Drawing a gradient into a device context: each column's colour through the display tables,
// transparent parts over a checkerboard of 8-pixel squares counted from the bottom row, one drawing
// bitmap for equal sizes, and nothing for an empty rectangle. Read back from a memory DC.
#include "tools/Gradients.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win32/WinGdi.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/GradientTestSupport.h"

namespace {

constexpr std::uint32_t kGradientUntouched = 0x12345678u;

// A memory DC on a top-down 32-bit section of w × h filled with kGradientUntouched.
class GradientDrawTarget {
public:
    GradientDrawTarget(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        for (int i = 0; i < w * h; ++i)
            bits[i] = kGradientUntouched;
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~GradientDrawTarget()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // B, G, R, A bytes as one little-endian word.
    std::uint32_t At(int x, int y) const { return bits[y * width + x]; }
    QImage Image() const
    {
        return QImage(reinterpret_cast<const uchar*>(bits), width, height, width * 4, QImage::Format_ARGB32).copy();
    }

    int width;
    int height;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

using GradientTables = std::array<std::uint8_t, 768>;

GradientTables GradientIdentityTables()
{
    GradientTables t{};
    for (int i = 0; i < 768; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return t;
}

// The pixel the drawing rules give for column i and row j (counted from the bottom), without the
// alpha byte: the colour through the tables, mixed with the checker value by its transparency.
std::uint32_t ExpectedGradientPixel(const Gradient* g, int w, int i, int j, const GradientTables& t)
{
    const std::uint32_t c = Gradients::ColorAt(g, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(i));
    const unsigned a = c >> 24;
    const unsigned k = (((i & 8) != 0) != ((j & 8) != 0)) ? 255 : 136;
    const unsigned v[3] = {t[c & 0xFF], t[256 + ((c >> 8) & 0xFF)], t[512 + ((c >> 16) & 0xFF)]};
    unsigned out[3];
    for (int n = 0; n < 3; ++n)
        out[n] = a == 0 ? v[n] : (v[n] * (255 - a) + k * a) / 255;
    return (out[0] << 16) | (out[1] << 8) | out[2];
}

// Compares every pixel of the rectangle with the rules and checks that nothing around it changed.
void ExpectGradientDrawnAsTheRulesSay(const GradientDrawTarget& target, const Gradient* g, const RECT& r, const GradientTables& t)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    int wrong = 0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const std::uint32_t got = target.At(x, y);
            const std::uint32_t want =
                inside ? ExpectedGradientPixel(g, w, x - r.left, h - 1 - (y - r.top), t) : kGradientUntouched;
            if ((inside ? (got & 0xFFFFFF) : got) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0);
}

class GradientDraw : public ::testing::Test {
protected:
    Gradients library{nullptr};
};

TEST_F(GradientDraw, TheDefaultGradientLiesOverACheckerboardCountedFromTheBottom)
{
    library.Add(Gradients::NewDefault());
    GradientDrawTarget target(80, 40);
    const RECT r{10, 5, 74, 35};
    const GradientTables identity = GradientIdentityTables();
    EXPECT_NE(library.Draw(0, target.dc, r.left, r.top, r.right, r.bottom, identity.data()), 0);
    ExpectGradientDrawnAsTheRulesSay(target, library.GetGradient(0), r, identity);
    // A fully transparent gradient shows the checker alone; the bottom row is row 0, dark where
    // column and row lie in squares of the same parity.
    library.Add(MakeTestGradient("Transparent", {{0, 0x8000, 0xFF000000u, 0}, {0xFFFF, 0x8000, 0xFF000000u, 0}}));
    GradientDrawTarget checker(80, 40);
    EXPECT_NE(library.Draw(1, checker.dc, r.left, r.top, r.right, r.bottom, identity.data()), 0);
    const struct {
        int x, y;
        std::uint32_t value;
    } squares[] = {{10, 34, 0x888888u}, {17, 27, 0x888888u}, {18, 34, 0xFFFFFFu}, {10, 26, 0xFFFFFFu},
                   {18, 26, 0x888888u}, {26, 18, 0x888888u}, {73, 5, 0x888888u}, {73, 13, 0xFFFFFFu}};
    for (const auto& sq : squares)
        EXPECT_EQ(checker.At(sq.x, sq.y) & 0xFFFFFF, sq.value) << sq.x << ", " << sq.y;
    // A null table draws the colours as they are.
    GradientDrawTarget plain(80, 40);
    EXPECT_NE(library.Draw(0, plain.dc, r.left, r.top, r.right, r.bottom, nullptr), 0);
    ExpectGradientDrawnAsTheRulesSay(plain, library.GetGradient(0), r, identity);
}

TEST_F(GradientDraw, EveryChannelGoesThroughItsDisplayTable)
{
    // Opaque red to blue, and green half transparent over the checker.
    library.Add(MakeTestGradient("a", {{0, 0x8000, 0x000000FFu, 0}, {0xFFFF, 0x8000, 0x00FF0000u, 0}}));
    library.Add(MakeTestGradient("b", {{0, 0x8000, 0x8000FF00u, 0}, {0xFFFF, 0x8000, 0x80204060u, 0}}));
    GradientTables t{};
    for (int i = 0; i < 256; ++i) {
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);           // red inverted
        t[static_cast<std::size_t>(256 + i)] = static_cast<std::uint8_t>(i / 2);       // green halved
        t[static_cast<std::size_t>(512 + i)] = static_cast<std::uint8_t>(i < 128 ? 0 : 255); // blue stepped
    }
    for (int index = 0; index < 2; ++index) {
        GradientDrawTarget target(50, 30);
        const RECT r{0, 0, 50, 30};
        EXPECT_NE(library.Draw(index, target.dc, r.left, r.top, r.right, r.bottom, t.data()), 0);
        ExpectGradientDrawnAsTheRulesSay(target, library.GetGradient(index), r, t);
    }
    GradientDrawTarget target(50, 30);
    library.Draw(0, target.dc, 0, 0, 50, 30, t.data());
    EXPECT_EQ(target.At(0, 0) & 0xFFFFFF, 0x000000u); // red 255 inverted, blue 0 stepped down
    // Almost blue: red near 0 inverted to near 255, blue stepped up.
    EXPECT_GE((target.At(49, 0) >> 16) & 0xFF, 0xF0u);
    EXPECT_EQ(target.At(49, 0) & 0xFFFF, 0x00FFu);
}

TEST_F(GradientDraw, OneDrawingBitmapServesEqualSizes)
{
    library.Add(Gradients::NewDefault());
    GradientDrawTarget target(120, 30);
    library.Draw(0, target.dc, 0, 0, 100, 20, nullptr);
    library.Draw(0, target.dc, 10, 5, 110, 25, nullptr);
    EXPECT_EQ(library.GetDrawingBitmapsMade(), 1);
    library.Draw(0, target.dc, 0, 0, 101, 20, nullptr);
    EXPECT_EQ(library.GetDrawingBitmapsMade(), 2);
    // A copy of the library has its own cache.
    const Gradients copy(&library);
    EXPECT_EQ(copy.GetDrawingBitmapsMade(), 0);
}

TEST_F(GradientDraw, NoGradientOrNoAreaDrawsNothing)
{
    library.Add(Gradients::NewDefault());
    GradientDrawTarget target(40, 40);
    const struct {
        int index;
        RECT r;
    } cases[] = {
        {1, {0, 0, 20, 20}},   // no gradient at the index
        {0, {10, 10, 10, 20}}, // empty
        {0, {10, 10, 20, 10}},
        {0, {12, 12, 10, 20}}, // inverted: a grid cell smaller than its margins
        {0, {10, 12, 20, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.Draw(c.index, target.dc, c.r.left, c.r.top, c.r.right, c.r.bottom, nullptr), 0);
    EXPECT_EQ(library.GetDrawingBitmapsMade(), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(target.At(x, y), kGradientUntouched);
    EXPECT_EQ(Gradients(nullptr).Draw(0, target.dc, 0, 0, 10, 10, nullptr), 0);
}

TEST_F(GradientDraw, TheDefaultGradientOverItsCheckerboardAsAPicture)
{
    library.Add(Gradients::NewDefault());
    GradientDrawTarget target(256, 48);
    const GradientTables identity = GradientIdentityTables();
    ASSERT_NE(library.Draw(0, target.dc, 0, 0, 256, 48, identity.data()), 0);
    ExpectGradientDrawnAsTheRulesSay(target, library.GetGradient(0), RECT{0, 0, 256, 48}, identity);
    EXPECT_TRUE(lwtest::SaveScreenshot(target.Image(), "GradientDefault.png"));
}

} // namespace
