// The shared row destinations of the stream codecs: a reduced copy made by a decoder of whole rows
// and by one that takes the sampled columns only are the same copy, and a full read gets every
// column.
#include "imageio/CodecIo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kWidth = 37;
constexpr std::int64_t kHeight = 23;

std::uint32_t PixelAt(std::int64_t x, std::int64_t y)
{
    // Opaque alpha over y and x in separate bytes: both sizes are below 256, so each position has
    // its own value, e.g. x 5, y 3 gives 0xFF000305.
    return 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
}

// A decoder of whole rows (the two-argument form).
struct WholeRows {
    template <class Target, class Done>
    GImageStatus operator()(Target target, Done done) const
    {
        for (std::int64_t y = 0; y < kHeight; ++y) {
            // A null row is one the caller does not want; its pixels are skipped but done is still
            // called for it.
            if (std::uint8_t* row = target(y))
                for (std::int64_t x = 0; x < kWidth; ++x)
                    codecio::StorePixel(row + 4 * x, PixelAt(x, y));
            done(y);
        }
        return ImgOk;
    }
};

// A decoder that writes only the slots its column set takes (the three-argument form).
struct SampledRows {
    template <class Target, class Done, class Columns>
    GImageStatus operator()(Target target, Done done, const Columns& columns) const
    {
        for (std::int64_t y = 0; y < kHeight; ++y) {
            // Here the row is indexed by slot, not by source column, and a negative slot means the
            // column is not taken.
            if (std::uint8_t* row = target(y))
                for (std::int64_t x = 0; x < kWidth; ++x)
                    if (const std::int64_t slot = columns.SlotOf(x); slot >= 0)
                        codecio::StorePixel(row + 4 * slot, PixelAt(x, y));
            done(y);
        }
        return ImgOk;
    }
};

template <class Decode>
std::vector<std::uint32_t> Copy(int boxWidth, int boxHeight, ThumbnailRequest& request)
{
    // Four spare pixels past the box hold a marker no source pixel equals, so the loop below
    // catches a write beyond the end.
    std::vector<std::uint32_t> box(static_cast<std::size_t>(boxWidth) * boxHeight + 4, 0xEEEEEEEEu);
    request.boxWidth = boxWidth;
    request.boxHeight = boxHeight;
    request.buffer = box.data();
    EXPECT_EQ(codecio::DecodeThumbnail(kWidth, kHeight, request, Decode{}), ImgOk);
    for (std::size_t i = static_cast<std::size_t>(boxWidth) * boxHeight; i < box.size(); ++i)
        EXPECT_EQ(box[i], 0xEEEEEEEEu);
    return box;
}

} // namespace

TEST(CodecIo, BothDecoderFormsMakeTheSampledCopy)
{
    for (const auto& [boxWidth, boxHeight] : {std::pair{10, 10}, std::pair{37, 23}, std::pair{1, 1}, std::pair{50, 3}}) {
        SCOPED_TRACE(std::to_string(boxWidth) + "x" + std::to_string(boxHeight));
        ThumbnailRequest whole, sampled;
        const std::vector<std::uint32_t> a = Copy<WholeRows>(boxWidth, boxHeight, whole);
        const std::vector<std::uint32_t> b = Copy<SampledRows>(boxWidth, boxHeight, sampled);
        // The loops below index both buffers by these sizes, so a mismatch must stop the test.
        ASSERT_EQ(whole.resultWidth, sampled.resultWidth);
        ASSERT_EQ(whole.resultHeight, sampled.resultHeight);
        const ThumbnailSampler sampler(kWidth, kHeight, whole.resultWidth, whole.resultHeight);
        for (std::int32_t j = 0; j < whole.resultHeight; ++j) {
            for (std::int32_t i = 0; i < whole.resultWidth; ++i) {
                // Rows are boxWidth apart even when the result is narrower: in a box 50 wide,
                // column 2 of row 1 is at 52.
                const std::size_t at = static_cast<std::size_t>(j) * boxWidth + i;
                EXPECT_EQ(a[at], PixelAt(sampler.SourceColumn(i), sampler.SourceRow(j))) << i << "," << j;
                EXPECT_EQ(b[at], a[at]) << i << "," << j;
            }
        }
    }
}

TEST(CodecIo, OutputColumnInvertsTheSampling)
{
    for (const auto& [width, result] : {std::pair{37, 10}, std::pair{1000000, 16}, std::pair{5, 5}, std::pair{7, 1}}) {
        const ThumbnailSampler sampler(width, 1, result, 1);
        std::int32_t found = 0;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t slot = sampler.OutputColumn(x);
            if (slot < 0)
                continue;
            // Since each slot leads back to its own x, no two columns can share one; the count
            // below then shows that no output column was missed.
            EXPECT_EQ(sampler.SourceColumn(slot), x);
            ++found;
        }
        EXPECT_EQ(found, result) << width;
        EXPECT_EQ(sampler.OutputColumn(-1), -1);
        EXPECT_EQ(sampler.OutputColumn(width), -1);
    }
}

TEST(CodecIo, FullReadTakesEveryColumn)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * kHeight), 0u);
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    for (int form = 0; form < 2; ++form) {
        // Cleared so the second form cannot pass on pixels left by the first; zero never matches
        // PixelAt, whose alpha is set.
        std::fill(pixels.begin(), pixels.end(), 0u);
        const GImageStatus status = form == 0 ? codecio::DecodeIntoLayer(layer, nullptr, kWidth, kHeight, WholeRows{})
                                              : codecio::DecodeIntoLayer(layer, nullptr, kWidth, kHeight, SampledRows{});
        ASSERT_EQ(status, ImgOk);
        for (std::int64_t y = 0; y < kHeight; ++y)
            for (std::int64_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * kWidth + x)], PixelAt(x, y)) << form;
    }
}
