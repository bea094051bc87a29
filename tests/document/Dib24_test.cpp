// The DIB row helpers: row order flips, padding is skipped and kept, the fourth byte is chosen.
#include "document/Dib24.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Dib24, RowsFlipAndPaddingIsSkipped)
{
    for (int width : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(width);
        const int height = 3;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        // The odd factor keeps these at most 60 values distinct even where they wrap at 256, so a
        // byte taken from the wrong place shows.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::size_t stride = Dib24Stride(width);
        ASSERT_EQ(stride % 4, 0u);
        // The padding equals width % 4, because 3 * width + width % 4 is a multiple of 4: width 5
        // needs 15 bytes and 1 more. Widths 1 to 5 meet each padding from 0 to 3.
        ASSERT_EQ(stride - static_cast<std::size_t>(width) * 3, static_cast<std::size_t>(width % 4));
        std::vector<std::uint8_t> dib(stride * height, 0xEE);
        CopyRgb32ToDib24(pixels.data(), dib.data(), width, height);
        // Bottom-up: the picture's first row is the DIB's last; padding bytes untouched.
        EXPECT_EQ(dib[(height - 1) * stride + 0], pixels[0]);
        EXPECT_EQ(dib[(height - 1) * stride + 2], pixels[2]);
        EXPECT_EQ(dib[0], pixels[static_cast<std::size_t>(height - 1) * width * 4]);
        for (int y = 0; y < height; ++y)
            for (std::size_t p = static_cast<std::size_t>(width) * 3; p < stride; ++p)
                EXPECT_EQ(dib[y * stride + p], 0xEE);

        for (const std::uint8_t fourth : {std::uint8_t{0}, std::uint8_t{255}}) {
            // A DIB row has no fourth byte, so the way back must write the caller's value there.
            // The 0x11 would reveal a byte left unwritten.
            std::vector<std::uint8_t> back(pixels.size(), 0x11);
            CopyDib24ToRgb32(dib.data(), back.data(), width, height, fourth);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                EXPECT_EQ(back[i], i % 4 == 3 ? fourth : pixels[i]) << i;
        }
    }
}
