// A kit picture drawn over black: every pixel's colour mixed with black by its alpha (rounded),
// the alpha byte cleared, whether the picture is opaque (its colours copied straight) or has a
// pixel of any other alpha.
#include "imageio/CxKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The pixel over black written out: each colour times alpha over 255, rounded; alpha cleared.
std::uint32_t OverBlackKitPicture(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    const auto mix = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return mix(p >> 16 & 255) << 16 | mix(p >> 8 & 255) << 8 | mix(p & 255);
}

} // namespace

TEST(KitPicture, DrawnOverBlackAsEachPixelMixedByItsAlpha)
{
    struct Case {
        const char* what;
        std::uint32_t firstAlpha; // of pixel 0; the others are opaque
    };
    const Case cases[] = {{"opaque", 255}, {"one pixel nearly opaque", 254}, {"one pixel clear", 0}};
    constexpr int kWidth = 7, kHeight = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> pixels(kWidth * kHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A1B2Du + 0x102030u) % 0x1000000u;
        pixels[0] = c.firstAlpha << 24 | 0x80FF40u;
        CxKitPicture picture;
        ASSERT_TRUE(picture.CreateFromPixels(reinterpret_cast<const std::uint8_t*>(pixels.data()), kWidth, kHeight,
                                             kWidth * 4));
        std::vector<std::uint32_t> drawn(pixels.size() + 1, 0xDEADBEEFu);
        picture.DrawOverBlack(reinterpret_cast<std::uint8_t*>(drawn.data()));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(drawn[i], OverBlackKitPicture(pixels[i])) << "pixel " << i;
        EXPECT_EQ(drawn.back(), 0xDEADBEEFu) << "nothing written past the picture";
    }
}
