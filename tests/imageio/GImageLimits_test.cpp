/*
 * Checks which image sizes are accepted, how declared byte counts are held against a stream, and
 * how thumbnails are scaled and sampled, with tables built around boundary values. A side of zero
 * or less is reported as a bad header, while too many pixels is reported as a lack of memory. The
 * pixel cap is state of the whole process that one test changes, so that test has to restore it
 * before the others can rely on it. The thumbnail tests check the fitted size and the sampling
 * steps separately.
 */
#include "imageio/GImageLimits.h"

#include "imageio/GLayerDesc.h"
#include "imageio/GThumbnail.h"
#include "libs/GCL/GMemStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ImageSizeCheck, Table)
{
    struct Case {
        std::int64_t width;
        std::int64_t height;
        GImageStatus status;
    };
    const std::int64_t cap = static_cast<std::int64_t>(ImageMaxPixels);
    // The cap is 16384 * 16384 = 268435456 pixels and is itself allowed. 65535 x 4096 is
    // 268431360, just 4096 short of it; one more column at 16385 x 16384 goes over.
    const Case cases[] = {
        {1, 1, ImgOk},
        {65535, 4096, ImgOk},
        {16384, 16384, ImgOk},            // exactly the cap
        {16385, 16384, ImgNoMemory},
        {1, cap, ImgOk},
        {cap, 1, ImgOk},
        {1, cap + 1, ImgNoMemory},
        {0x7FFFFFFF, 0x7FFFFFFF, ImgNoMemory},
        {INT64_MAX, INT64_MAX, ImgNoMemory}, // no wrap in the product
        {std::int64_t{1} << 32, std::int64_t{1} << 32, ImgNoMemory}, // product wraps 64-bit to 0
        {0, 10, ImgInvalidHeader},
        {10, 0, ImgInvalidHeader},
        {-1, 10, ImgInvalidHeader},
        {10, -5, ImgInvalidHeader},
        {INT64_MIN, INT64_MIN, ImgInvalidHeader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckImageSize(c.width, c.height), c.status) << c.width << " x " << c.height;
}

TEST(ImageSizeCheck, TotalOverAllLayers)
{
    // The cap applies to the sum of the layers: 16384 * 8192 is 134217728, and two of these make
    // exactly 268435456, which still passes.
    GLayerDescs layers(2);
    layers[0].width = 16384;
    layers[0].height = 8192; // half the cap
    layers[1] = layers[0];
    EXPECT_EQ(CheckLayerSizes(layers), ImgOk);
    // A single extra pixel in a third layer takes the sum over the cap, although each layer on its
    // own would fit.
    layers.push_back(layers[0]);
    layers[2].width = 1;
    layers[2].height = 1;
    EXPECT_EQ(CheckLayerSizes(layers), ImgNoMemory);
    layers.resize(2);
    layers[1].height = 0;
    EXPECT_EQ(CheckLayerSizes(layers), ImgInvalidHeader);
    // An empty list has no bad side and a sum of 0, so it is accepted.
    EXPECT_EQ(CheckLayerSizes(GLayerDescs()), ImgOk);
}

// A fuzzing harness lowers the cap for the whole process (never above the program's own cap), and
// 0 restores it.
TEST(ImageSizeCheck, FuzzingPixelCap)
{
    GLayerDescs layers(2);
    layers[0].width = 10;
    layers[0].height = 6;
    layers[1] = layers[0];
    struct Case {
        std::uint64_t cap;
        std::uint64_t effective;
        GImageStatus tenByTen, layersOfSixty;
    };
    // One 10 x 10 image has 100 pixels and the two 10 x 6 layers have 120 together, so caps of 99,
    // 100 and 120 separate the two checks.
    const Case cases[] = {
        {100, 100, ImgOk, ImgNoMemory},
        {99, 99, ImgNoMemory, ImgNoMemory},
        {120, 120, ImgOk, ImgOk},
        {ImageMaxPixels * 2, ImageMaxPixels, ImgOk, ImgOk},
        {0, ImageMaxPixels, ImgOk, ImgOk},
    };
    for (const Case& c : cases) {
        SetFuzzingPixelCap(c.cap);
        EXPECT_EQ(ImagePixelCap(), c.effective) << c.cap;
        EXPECT_EQ(CheckImageSize(10, 10), c.tenByTen) << c.cap;
        EXPECT_EQ(CheckLayerSizes(layers), c.layersOfSixty) << c.cap;
    }
    // The cap would outlive this test. The loop uses EXPECT, not ASSERT, so a failed row still
    // reaches this reset.
    SetFuzzingPixelCap(0);
    EXPECT_EQ(CheckImageSize(16384, 16384), ImgOk);
}

TEST(ImageSizeCheck, DeclaredBytesAgainstTheStream)
{
    std::vector<std::uint8_t> data(100);
    GMemStream stream(data.data(), 100);
    // From position 40 of 100 bytes, 60 remain. UINT64_MAX added to 40 would wrap to 39 and seem
    // to fit, so that case guards the comparison.
    ASSERT_TRUE(stream.Seek(40, 0));
    EXPECT_TRUE(StreamHolds(stream, 60));
    EXPECT_FALSE(StreamHolds(stream, 61));
    EXPECT_FALSE(StreamHolds(stream, UINT64_MAX));
    // A refused skip must leave the position where it was.
    EXPECT_FALSE(SkipBytes(stream, 61));
    EXPECT_EQ(stream.Tell(), 40);
    EXPECT_TRUE(SkipBytes(stream, 60));
    EXPECT_EQ(stream.Tell(), 100);
    EXPECT_TRUE(SkipBytes(stream, 0));
    EXPECT_FALSE(SkipBytes(stream, 1));
}

TEST(ThumbnailFit, Table)
{
    struct Case {
        std::int64_t width, height, boxWidth, boxHeight;
        int resultWidth, resultHeight;
    };
    // The tighter side sets the scale and the other is rounded down: 101 x 100 in a box of 100 x
    // 100 gives a height of 100 * 100 / 101 = 99.
    const Case cases[] = {
        {50, 40, 100, 100, 50, 40},       // fits: never enlarged
        {100, 100, 100, 100, 100, 100},
        {400, 200, 1, 1, 1, 1},
        {400, 200, 100, 100, 100, 50},
        {200, 400, 100, 100, 50, 100},
        {1000, 1, 100, 100, 100, 1},      // 0 rows become 1
        {1, 100000, 100, 100, 1, 100},
        {150, 90, 100, 100, 100, 60},
        {101, 100, 100, 100, 100, 99},
        // Products beyond 32 bits stay exact in 64-bit arithmetic.
        {2000000000, 1000000000, 2000000, 3000000, 2000000, 1000000},
        {65535, 65535, 0x7FFFFFFF, 3, 3, 3},
    };
    for (const Case& c : cases) {
        std::int32_t w = -1, h = -1;
        FitThumbnail(c.width, c.height, c.boxWidth, c.boxHeight, w, h);
        EXPECT_EQ(w, c.resultWidth) << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(h, c.resultHeight) << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
    }
}

TEST(ThumbnailFit, SamplingSteps)
{
    // 400 x 200 into 100 x 50: every fourth column and row.
    const ThumbnailSampler sampler(400, 200, 100, 50);
    // Steps are fixed-point with 16 fraction bits. Row 49 maps to 49 * 4 = 196, so the last source
    // rows are not sampled.
    EXPECT_EQ(sampler.StepX(), 4 << 16);
    EXPECT_EQ(sampler.StepY(), 4 << 16);
    EXPECT_EQ(sampler.SourceRow(49), 196);
    std::vector<std::uint32_t> row(400);
    for (std::uint32_t i = 0; i < 400; ++i)
        row[i] = i;
    std::vector<std::uint32_t> out(100);
    sampler.SampleRow(row.data(), out.data());
    for (std::uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(out[i], 4 * i);

    // 3 columns into 2: steps of 1.5 pick columns 0 and 1.
    const ThumbnailSampler odd(3, 3, 2, 2);
    // 3 / 2 * 65536 is 98304; position 1 shifted down by 16 bits gives column 1.
    EXPECT_EQ(odd.StepX(), 98304);
    EXPECT_EQ(odd.SourceColumn(1), 1);

    // A 65535-wide source: the step and the positions need more than 32 bits.
    const ThumbnailSampler wide(65535, 1, 1, 1);
    // The value is 4294901760, beyond a signed 32-bit integer, so the operand is widened before
    // the shift.
    EXPECT_EQ(wide.StepX(), std::int64_t{65535} << 16);
    EXPECT_EQ(wide.SourceColumn(0), 0);
}
