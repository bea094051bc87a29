// The image-processing stand-in's resize against a plain two-dimensional reference written from its
// sampling rules, for each code, both channel counts, both row orders and padded rows.
#include "platform/standins/KelpoIpl/KelpoIpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A picture that owns its pixels together with the header that iplResize reads. The header points
// into the picture's own vector, so pictures are handed on by reference. Rows are padded to a
// multiple of 4 bytes: 5 pixels of 3 channels take 15 bytes, and (15 + 3) & ~3 gives a step of 16.
struct Picture {
    Picture(int w, int h, int ch, bool bottomUp) : width(w), height(h), channels(ch), step((w * ch + 3) & ~3)
    {
        // The fill value reappears in the padding check of the resize test. The vector must have
        // its final size before the header takes its address below.
        bytes.assign(static_cast<std::size_t>(step) * h, 0xEE);
        header.size = 112;
        header.channels = ch;
        header.depth = IPL_DEPTH_8U;
        header.origin = bottomUp ? IPL_ORIGIN_BL : IPL_ORIGIN_TL;
        header.alignment = 4;
        header.width = w;
        header.height = h;
        header.rowStep = step;
        header.imageSize = step * h;
        header.data = bytes.data();
    }
    // Sample c of pixel (x, y), y counted from the top of the picture.
    unsigned char& at(int x, int y, int c)
    {
        // With the bottom row stored first, y = 0 in a picture of height 4 is stored row 3. Tests
        // can thus compare pictures of different row order by the same coordinates.
        const int row = header.origin == IPL_ORIGIN_BL ? height - 1 - y : y;
        return bytes[static_cast<std::size_t>(row) * step + x * channels + c];
    }
    int width, height, channels, step;
    std::vector<unsigned char> bytes;
    IplImageHeader header{};
};

double Cubic(double t)
{
    // The weight depends only on the distance. Halfway between two samples the near ones get
    // 0.5625 each and the far ones -0.0625 each, which adds up to 1.
    t = std::fabs(t);
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    return t < 2 ? ((-0.5 * t + 2.5) * t - 4) * t + 2 : 0;
}

// The source indices and weights that target index i reads along an axis.
std::vector<std::pair<int, double>> Reference(int i, int targetSize, int sourceSize, int code)
{
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    // Pixels are sampled at their centres. Reducing 4 to 2 gives a ratio of 2, and target 0 lands
    // at 0.5, midway between sources 0 and 1.
    const double centre = (i + 0.5) * ratio - 0.5;
    // Indices beyond the edge repeat the edge pixel, so a kernel that reaches outside keeps its
    // full weight.
    const auto clamp = [&](long k) { return static_cast<int>(std::clamp<long>(k, 0, sourceSize - 1)); };
    std::vector<std::pair<int, double>> taps;
    if (code == IPL_INTER_NN) {
        // A tie goes to the higher index: a centre of 0.5 reads source 1.
        taps.push_back({clamp(std::lround(std::floor(centre + 0.5))), 1});
    } else if (code == IPL_INTER_CUBIC) {
        const long base = static_cast<long>(std::floor(centre));
        for (long k = base - 1; k <= base + 2; ++k)
            taps.push_back({clamp(k), Cubic(centre - k)});
    } else if (code == IPL_INTER_SUPER && ratio > 1) {
        // The target pixel covers a stretch of the source, and each source pixel counts by its
        // share. From 17 to 5 the ratio is 3.4, so target 1 covers 3.4 to 6.8: 0.6 of pixel 3, all
        // of 4 and 5, and 0.8 of 6. When enlarging, this code falls through to the linear branch.
        const double from = i * ratio, to = std::min((i + 1) * ratio, static_cast<double>(sourceSize));
        for (long k = static_cast<long>(from); k < to; ++k) {
            const double cover = std::min(to, k + 1.0) - std::max(from, static_cast<double>(k));
            if (cover > 0)
                taps.push_back({clamp(k), cover / (to - from)});
        }
    } else {
        // Here the centre itself is clamped, so a target beyond the outermost source centre takes
        // that pixel alone. At the last pixel the second tap gets weight 0.
        const double c = std::clamp(centre, 0.0, sourceSize - 1.0);
        const long base = static_cast<long>(std::floor(c));
        taps.push_back({clamp(base), 1 - (c - base)});
        taps.push_back({clamp(base + 1), c - base});
    }
    return taps;
}

TEST(ImageResize, EveryCodeFollowsTheReference)
{
    struct Size {
        int fromW, fromH, toW, toH;
    };
    // Enlarging, reducing, both at once, a one-pixel strip, and many source rows per target row.
    const Size sizes[] = {{5, 4, 13, 9}, {17, 11, 5, 3}, {7, 12, 15, 5}, {1, 6, 4, 2}, {9, 40, 4, 3}};
    for (const Size& s : sizes)
        for (int channels : {1, 3})
            for (bool bottomUp : {false, true})
                for (int code = IPL_INTER_NN; code <= IPL_INTER_SUPER; ++code) {
                    Picture from(s.fromW, s.fromH, channels, bottomUp);
                    for (int y = 0; y < s.fromH; ++y)
                        for (int x = 0; x < s.fromW; ++x)
                            for (int c = 0; c < channels; ++c)
                                from.at(x, y, c) = static_cast<unsigned char>((x * 53 + y * 97 + c * 71 + x * y * 13) % 256);
                    // The target has the opposite row order of the source, so a resize that
                    // ignored the origin would come out upside down.
                    Picture to(s.toW, s.toH, channels, !bottomUp);
                    // For each axis the target size comes before the source size.
                    ASSERT_EQ(iplResize(&from.header, &to.header, s.toW, s.fromW, s.toH, s.fromH, code), 0);
                    const std::string what = std::to_string(s.fromW) + "x" + std::to_string(s.fromH) + " to " +
                                             std::to_string(s.toW) + "x" + std::to_string(s.toH) + " code " +
                                             std::to_string(code) + " channels " + std::to_string(channels);
                    for (int y = 0; y < s.toH; ++y)
                        for (int x = 0; x < s.toW; ++x)
                            for (int c = 0; c < channels; ++c) {
                                // The row and column weights are multiplied and the sum is rounded
                                // once at the end, so the reference carries no rounding from an
                                // intermediate picture.
                                double sum = 0;
                                for (auto [row, wr] : Reference(y, s.toH, s.fromH, code))
                                    for (auto [column, wc] : Reference(x, s.toW, s.fromW, code))
                                        sum += wr * wc * from.at(column, row, c);
                                // Cubic weights can be negative, so the sum may leave the range of
                                // a byte and has to be clamped.
                                const long expected = std::clamp(std::lround(sum), 0L, 255L);
                                // Nearest copies exactly; the others may round a tie the other way.
                                ASSERT_LE(std::abs(to.at(x, y, c) - expected), code == IPL_INTER_NN ? 0 : 1)
                                    << what << " at " << x << "," << y << "," << c;
                            }
                    // Row padding is left alone.
                    if (to.step > s.toW * channels) {
                        // This is the last byte of the first stored row. For 13 pixels of 3
                        // channels the row takes 39 of 40 bytes, and this is the one left over.
                        EXPECT_EQ(to.bytes[static_cast<std::size_t>(to.step) - 1], 0xEE) << what;
                    }
                }
}

TEST(ImageResize, FlatPicturesStayFlatAndBadHeadersAreRefused)
{
    for (int code = IPL_INTER_NN; code <= IPL_INTER_SUPER; ++code) {
        Picture from(6, 5, 3, false);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c)
                    from.at(x, y, c) = static_cast<unsigned char>(40 + 100 * c);
        Picture to(23, 2, 3, false);
        ASSERT_EQ(iplResize(&from.header, &to.header, 23, 6, 2, 5, code), 0);
        // The weights of each code add up to 1, so a flat picture must keep its value: channel 2
        // holds 40 + 100 * 2 = 240.
        for (int x = 0; x < 23; ++x)
            EXPECT_EQ(to.at(x, 1, 2), 240) << "code " << code << " x " << x;
    }
    Picture grey(4, 4, 1, false);
    Picture colour(4, 4, 3, false);
    EXPECT_EQ(iplResize(&grey.header, &colour.header, 4, 4, 4, 4, IPL_INTER_LINEAR), -1);
    EXPECT_EQ(iplResize(&colour.header, &colour.header, 0, 4, 4, 4, IPL_INTER_LINEAR), -1);
    Picture narrow(4, 4, 3, false);
    // Four pixels of 3 channels need 12 bytes.
    narrow.header.rowStep = 11; // shorter than a row of pixels
    EXPECT_EQ(iplResize(&colour.header, &narrow.header, 4, 4, 4, 4, IPL_INTER_LINEAR), -1);
}

} // namespace
