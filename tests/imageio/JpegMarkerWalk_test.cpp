// The one walk over a JPEG stream's markers: what it counts of the scans' data (stuffed bytes and
// restart markers two bytes each, fill bytes none), where it stops, and that bytes held in memory
// and the same bytes read from a stream give the same walk.
#include "imageio/JpegWork.h"

#include "libs/GCL/GMemStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using WalkBytes = std::vector<std::uint8_t>;

WalkBytes Concat(std::initializer_list<WalkBytes> parts)
{
    WalkBytes out;
    for (const WalkBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const WalkBytes kSoiWalk = {0xFF, 0xD8};
const WalkBytes kEoiWalk = {0xFF, 0xD9};
// A baseline frame of 16 x 8, one component, and a scan header of it.
const WalkBytes kFrameWalk = {0xFF, 0xC0, 0x00, 0x0B, 8, 0x00, 0x08, 0x00, 0x10, 1, 1, 0x11, 0};
const WalkBytes kScanWalk = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};

struct WalkSummary {
    std::vector<std::uint8_t> codes;
    std::uint64_t entropy = 0;
    std::uint64_t restarts = 0;
    int scans = 0;
    bool cut = false;
    std::uint64_t extraneous = 0;
};

WalkSummary Walk(jpegwork::ByteSource& source)
{
    WalkSummary out;
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    while (walk.Next(marker)) {
        out.codes.push_back(marker.code);
        out.extraneous += marker.extraneous;
    }
    out.entropy = walk.EntropyBytes();
    out.restarts = walk.Restarts();
    out.scans = walk.Scans();
    out.cut = walk.Cut();
    return out;
}

} // namespace

// Each case walked from memory and from a stream (which skips segments by seeking): the same
// markers, scans and data; the data counted as the decoder reads it.
TEST(JpegMarkerWalk, CountsTheScansDataAsTheDecoderReadsIt)
{
    struct Case {
        const char* what;
        WalkBytes bytes;
        std::vector<std::uint8_t> codes;
        std::uint64_t entropy;
        std::uint64_t restarts;
        bool cut;
    };
    const WalkBytes fill(60000, 0xFF);
    const Case cases[] = {
        {"plain scan", Concat({kSoiWalk, kFrameWalk, kScanWalk, WalkBytes(100, 0x12), kEoiWalk}), {0xD8, 0xC0, 0xDA, 0xD9}, 100, 0, false},
        // 60,000 fill bytes before a stuffed byte are padding: the stuffed byte is two bytes of data.
        {"fill before a stuffed byte", Concat({kSoiWalk, kFrameWalk, kScanWalk, {0x12}, fill, {0x00, 0x34}, kEoiWalk}),
         {0xD8, 0xC0, 0xDA, 0xD9}, 4, 0, false},
        {"fill before a restart marker",
         Concat({kSoiWalk, kFrameWalk, kScanWalk, {0x12}, fill, {0xD0, 0x34}, {0xFF, 0xFF}, kEoiWalk}),
         {0xD8, 0xC0, 0xDA, 0xD9}, 4, 1, false},
        {"two scans and a table between",
         Concat({kSoiWalk, kFrameWalk, kScanWalk, {1, 2, 3}, {0xFF, 0xC4, 0x00, 0x04, 9, 9}, kScanWalk, {4, 5}, kEoiWalk}),
         {0xD8, 0xC0, 0xDA, 0xC4, 0xDA, 0xD9}, 5, 0, false},
        // A segment past the end, or with a length below 2, ends the walk.
        {"segment past the end", Concat({kSoiWalk, {0xFF, 0xE1, 0x40, 0x00, 1, 2, 3}}), {0xD8}, 0, 0, true},
        {"length of 1", Concat({kSoiWalk, {0xFF, 0xE1, 0x00, 0x01}, kFrameWalk}), {0xD8}, 0, 0, true},
        // Data that ends inside a scan: what came is counted, the walk ends without its end marker.
        {"scan cut short", Concat({kSoiWalk, kFrameWalk, kScanWalk, WalkBytes(10, 0x55), {0xFF}}), {0xD8, 0xC0, 0xDA}, 10, 0, false},
        // Nothing after the end marker is walked.
        {"after the end", Concat({kSoiWalk, kEoiWalk, kScanWalk, {1, 2}}), {0xD8, 0xD9}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jpegwork::MemorySource memory(c.bytes.data(), c.bytes.size());
        const WalkSummary held = Walk(memory);
        GMemStream stream(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        jpegwork::StreamSource streamed(stream);
        const WalkSummary read = Walk(streamed);
        for (const WalkSummary* w : {&held, &read}) {
            EXPECT_EQ(w->codes, c.codes);
            EXPECT_EQ(w->entropy, c.entropy);
            EXPECT_EQ(w->restarts, c.restarts);
            EXPECT_EQ(w->cut, c.cut);
        }
    }
    // The TIFF road's shape of a stream counts the same data as the walk.
    const WalkBytes padded = Concat({kSoiWalk, kFrameWalk, kScanWalk, {0x12}, fill, {0x00, 0x34}, kEoiWalk});
    const jpegwork::StreamShape shape = jpegwork::ShapeOf(padded.data(), padded.size(), false);
    EXPECT_TRUE(shape.frame);
    EXPECT_EQ(shape.scans, 1);
    EXPECT_EQ(shape.entropyBytes, 4u);
    EXPECT_EQ(shape.blocks, 2u);
}

// Bytes that belong to no marker are counted before the marker that follows them, and a segment's
// body is read on request, across the stream's buffers.
TEST(JpegMarkerWalk, TellsStrayBytesAndReadsBodies)
{
    WalkBytes app = {0xFF, 0xE1, 0x9C, 0x42}; // 40,000 bytes of body
    for (int i = 0; i < 40000; ++i)
        app.push_back(static_cast<std::uint8_t>(i * 7));
    const WalkBytes bytes = Concat({kSoiWalk, {0x00, 0x11, 0x22}, app, kFrameWalk, kEoiWalk});
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    jpegwork::StreamSource source(stream);
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    ASSERT_TRUE(walk.Next(marker));
    EXPECT_EQ(marker.code, 0xD8);
    ASSERT_TRUE(walk.Next(marker));
    EXPECT_EQ(marker.code, 0xE1);
    EXPECT_EQ(marker.extraneous, 3u);
    EXPECT_EQ(marker.at, 5u);
    ASSERT_EQ(marker.bodyLength, 40000u);
    const std::uint8_t* body = walk.Body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body[0], 0);
    EXPECT_EQ(body[39999], static_cast<std::uint8_t>(39999 * 7));
    ASSERT_TRUE(walk.Next(marker));
    EXPECT_EQ(marker.code, 0xC0);
    EXPECT_EQ(marker.extraneous, 0u);
    EXPECT_EQ(marker.at, 5u + 4 + 40000);
}
