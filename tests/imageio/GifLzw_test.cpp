// The GIF reader's LZW decoding, which copies each code's string from where it was given out before:
// streams of the longest strings (a flat picture, the table kept full without a clear code),
// strings found again long after they were first given out, interlaced rows, and data cut short,
// each decoded to exactly the indices that were coded.
#include "imageio/CxKitFormats.h"

#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

using LzwBytes = std::vector<std::uint8_t>;

// The codes of 8-bit indices, coded greedily; a full table is kept (no clear code) unless clearWhenFull.
std::vector<int> CodesOfGifLzw(const LzwBytes& pixels, bool clearWhenFull)
{
    std::map<std::pair<int, std::uint8_t>, int> table;
    std::vector<int> codes = {256};
    int next = 258;
    int w = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const auto found = table.find({w, pixels[i]});
        if (found != table.end()) {
            w = found->second;
            continue;
        }
        codes.push_back(w);
        if (next < 4096) {
            table[{w, pixels[i]}] = next++;
        } else if (clearWhenFull) {
            codes.push_back(256);
            table.clear();
            next = 258;
        }
        w = pixels[i];
    }
    codes.push_back(w);
    codes.push_back(257);
    return codes;
}

// The codes packed as a decoder reads them (its code width grows as its table does), in
// sub-blocks of 255 bytes, as a GIF of width x height with a grey table of 256 entries.
LzwBytes GifOfLzwCodes(int width, int height, const std::vector<int>& codes, bool interlaced)
{
    LzwBytes data;
    std::uint32_t bits = 0;
    int count = 0, size = 9, running = 258, maxCode = 512;
    for (const int code : codes) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += size;
        while (count >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
        if (running < 4097 && ++running > maxCode && size < 12) {
            maxCode <<= 1;
            ++size;
        }
        if (code == 256) {
            size = 9;
            running = 258;
            maxCode = 512;
        }
    }
    if (count > 0)
        data.push_back(static_cast<std::uint8_t>(bits));
    LzwBytes b = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                  static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i)
        b.insert(b.end(), 3, static_cast<std::uint8_t>(i));
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
                       static_cast<std::uint8_t>(interlaced ? 0x40 : 0), 8});
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(255, data.size() - at);
        b.push_back(static_cast<std::uint8_t>(block));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + block));
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// The coded order of an interlaced picture's rows.
std::vector<int> InterlacedRowsOfGifLzw(int height)
{
    std::vector<int> rows;
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

} // namespace

TEST(GifLzw, StringsAreCopiedToExactlyTheCodedIndices)
{
    struct Case {
        const char* what;
        int width, height;
        LzwBytes indices; // picture rows, top to bottom
        bool clearWhenFull, interlaced;
    };
    std::uint32_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // A pattern that repeats over the picture with a little noise: its strings come back long after
    // they were first given out (the table is kept full).
    LzwBytes pattern(400 * 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            pattern[static_cast<std::size_t>(y) * 400 + x] =
                random() % 50 == 0 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>((x * 7 + y * 3) % 50 % 6);
    const Case cases[] = {
        {"flat: the longest strings", 1500, 1000, LzwBytes(1500 * 1000, 9), false, false},
        {"flat, interlaced", 1500, 1000, LzwBytes(1500 * 1000, 9), false, true},
        {"a repeating pattern", 400, 300, pattern, false, false},
        {"a repeating pattern, cleared when full", 400, 300, pattern, true, false},
        {"a repeating pattern, interlaced", 400, 300, pattern, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The indices in the order they are coded.
        LzwBytes coded;
        const std::vector<int> rows = c.interlaced ? InterlacedRowsOfGifLzw(c.height) : [&] {
            std::vector<int> all(static_cast<std::size_t>(c.height));
            for (int y = 0; y < c.height; ++y)
                all[static_cast<std::size_t>(y)] = y;
            return all;
        }();
        for (const int y : rows)
            coded.insert(coded.end(), c.indices.begin() + static_cast<std::ptrdiff_t>(y) * c.width,
                         c.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * c.width);
        const LzwBytes gif = GifOfLzwCodes(c.width, c.height, CodesOfGifLzw(coded, c.clearWhenFull), c.interlaced);
        GMemStream stream(gif.data(), static_cast<std::int32_t>(gif.size()));
        cxkit::DecodedPicture picture;
        GString error;
        ASSERT_TRUE(cxkit::DecodeGif(stream, picture, error, 0)) << error.c_str();
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_TRUE(picture.pixels.empty()) << "the image covers its picture: kept as indices";
        EXPECT_TRUE(picture.indices == c.indices);

        // Cut inside its data: the rows before the cut keep their indices, the others none.
        const LzwBytes cut(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(gif.size() * 2 / 3));
        GMemStream cutStream(cut.data(), static_cast<std::int32_t>(cut.size()));
        cxkit::DecodedPicture part;
        ASSERT_TRUE(cxkit::DecodeGif(cutStream, part, error, 0));
        ASSERT_EQ(part.pixels.size(), c.indices.size());
        std::size_t reached = 0;
        for (const int y : rows) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width);
            if (part.pixels[at] == 0u)
                break;
            ++reached;
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(part.pixels[at + static_cast<std::size_t>(x)], 0xFF000000u | 0x010101u * c.indices[at + static_cast<std::size_t>(x)]);
        }
        EXPECT_GT(reached, 0u);
        EXPECT_LT(reached, rows.size());
    }
}
