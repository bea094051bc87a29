// Layered documents whose bytes cannot fill the layers they declare: only the pixel data of the
// file pays, each channel by its own coding at its densest, and a layer no byte feeds is unfilled.
// Read on both roads: the open as File > Open asks for it (the picture is made only when what the
// bytes leave unfilled stays within UnfilledMaxPixels) and the browser's header and reduced copy.
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Thumbnail.h"
#include "imageio/GImageLimits.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/MemSrv.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/imageio/DeclaredSizeFiles.h"
#include "tests/imageio/FillLine.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using declared::Be16;
using declared::Be32;
using declared::Bytes;

using fillline::FillOpen;
using fillline::OpenFill;

constexpr std::uint64_t kMegabytePsdFill = std::uint64_t{1} << 20;

struct FillChannel {
    std::int16_t id;
    Bytes data; // the compression field and the rows
};

struct FillRecord {
    std::uint32_t width = 1, height = 1;
    std::vector<FillChannel> channels;
};

struct FillPsd {
    std::uint32_t width = 1, height = 1;
    std::uint16_t mode = 3;     // 0 bitmap, 1 grey, 3 RGB
    std::uint16_t channels = 3;
    std::uint16_t depth = 8;
    std::size_t resourceBytes = 0; // one image resource of that many bytes, which holds no pixel
    std::vector<FillRecord> records;
    std::uint16_t compression = 0; // of the merged image
    Bytes merged;
};

Bytes MakeFillPsd(const FillPsd& s)
{
    Bytes b = {'8', 'B', 'P', 'S'};
    Be16(b, 1);
    b.insert(b.end(), 6, 0);
    Be16(b, s.channels);
    Be32(b, s.height);
    Be32(b, s.width);
    Be16(b, s.depth);
    Be16(b, s.mode);
    Be32(b, 0);
    Bytes resources;
    if (s.resourceBytes > 0) {
        resources = {'8', 'B', 'I', 'M'};
        Be16(resources, 1000);
        Be16(resources, 0); // empty name, padded
        Be32(resources, static_cast<std::uint32_t>(s.resourceBytes));
        resources.insert(resources.end(), s.resourceBytes + (s.resourceBytes & 1), 0x5A);
    }
    Be32(b, static_cast<std::uint32_t>(resources.size()));
    b.insert(b.end(), resources.begin(), resources.end());
    if (s.records.empty()) {
        Be32(b, 0);
    } else {
        Bytes info;
        Be16(info, static_cast<unsigned>(s.records.size()));
        for (const FillRecord& r : s.records) {
            for (std::uint32_t v : {0u, 0u, r.height, r.width})
                Be32(info, v);
            Be16(info, static_cast<unsigned>(r.channels.size()));
            for (const FillChannel& c : r.channels) {
                Be16(info, static_cast<std::uint16_t>(c.id));
                Be32(info, static_cast<std::uint32_t>(c.data.size()));
            }
            for (int v : {int{'8'}, int{'B'}, int{'I'}, int{'M'}, int{'n'}, int{'o'}, int{'r'}, int{'m'}, 255, 0, 0, 0})
                info.push_back(static_cast<std::uint8_t>(v));
            Be32(info, 12); // mask and blending ranges empty, no name
            Be32(info, 0);
            Be32(info, 0);
            Be32(info, 0);
        }
        for (const FillRecord& r : s.records)
            for (const FillChannel& c : r.channels)
                info.insert(info.end(), c.data.begin(), c.data.end());
        if (info.size() % 2)
            info.push_back(0);
        Be32(b, static_cast<std::uint32_t>(info.size() + 8));
        Be32(b, static_cast<std::uint32_t>(info.size()));
        b.insert(b.end(), info.begin(), info.end());
        Be32(b, 0); // no global mask
    }
    Be16(b, s.compression);
    b.insert(b.end(), s.merged.begin(), s.merged.end());
    return b;
}

// A channel of the coding given whose data after the compression field is the bytes given.
FillChannel ChannelOfFill(std::int16_t id, std::uint16_t compression, Bytes data)
{
    Bytes b;
    Be16(b, compression);
    b.insert(b.end(), data.begin(), data.end());
    return {id, b};
}

// A layer covering a width x height canvas, fed by the channels given.
FillPsd LayerOfFill(std::uint32_t width, std::uint32_t height, std::vector<FillChannel> channels, std::uint16_t mode = 3)
{
    FillPsd s;
    s.width = width;
    s.height = height;
    s.mode = mode;
    s.channels = mode == 3 ? 3 : 1;
    s.records.push_back({width, height, std::move(channels)});
    return s;
}

// A PackBits channel of a width x height layer whose first `rows` rows are given at the densest
// the decode takes (runs of 128 bytes of 0x40, the row's last stretch below 128 as one literal
// header that ends the row); `lessLast` bytes are taken off the last row given.
FillChannel PackedRowsOfFill(std::uint32_t width, std::uint32_t height, std::uint32_t rows, std::size_t lessLast)
{
    Bytes row;
    for (std::uint32_t x = 0; x + 128 <= width; x += 128)
        row.insert(row.end(), {0x81, 0x40});
    if (width % 128 != 0)
        row.push_back(0x7F);
    Bytes data;
    for (std::uint32_t y = 0; y < height; ++y)
        Be16(data, y < rows ? static_cast<unsigned>(row.size() - (y + 1 == rows ? lessLast : 0)) : 0u);
    for (std::uint32_t y = 0; y < rows; ++y)
        data.insert(data.end(), row.begin(), row.end() - static_cast<std::ptrdiff_t>(y + 1 == rows ? lessLast : 0));
    return ChannelOfFill(0, 1, data);
}

Bytes ZlibOfFill(std::size_t count, std::uint8_t value)
{
    const Bytes plain(count, value);
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

// The browser's reads: the header, then a reduced copy into 160 x 120; the heap each took.
struct FillBrowse {
    bool header = false;
    std::size_t headerHeap = 0;
    std::size_t copyHeap = 0;
};

FillBrowse BrowseFill(const pnmoracle::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    pnmoracle::WriteHostFile(dir.File(name), bytes);
    LoaderSrv service;
    const GFileName file = pnmoracle::WinName(dir.File(name));
    FillBrowse out;
    Thumbnail info;
    {
        const AllocationWatch watch;
        out.header = service.LoadThumbnail(file, info, false, GSize(0, 0), nullptr);
        out.headerHeap = watch.TotalBytes();
    }
    std::vector<std::uint32_t> box(160 * 120);
    Thumbnail copy;
    {
        const AllocationWatch watch;
        service.LoadThumbnail(file, copy, true, GSize(160, 120), box.data());
        out.copyHeap = watch.TotalBytes();
    }
    return out;
}

} // namespace

// The worst members: layers that no byte feeds (no channel, only the channels the read passes
// over), and files whose bytes that pay are image resources. Each is refused as damaged before its
// picture is made, on the open; the browser reads its header and its reduced copy within a few
// megabytes.
TEST(PsdFill, LayersNoByteFeedsAreRefusedBeforeTheirPicture)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<FillRecord> unfed(255, FillRecord{1024, 1024, {}});
    FillPsd manyUnfed;
    manyUnfed.width = manyUnfed.height = 1024;
    manyUnfed.records = unfed;
    FillPsd emptyRows;
    emptyRows.width = 16384;
    emptyRows.height = 2200;
    emptyRows.mode = 0;
    emptyRows.channels = 1;
    emptyRows.depth = 1;
    emptyRows.resourceBytes = 55 << 10;
    emptyRows.compression = 1;
    emptyRows.merged.assign(2 * 2200, 0); // every row empty
    FillPsd rawWithResource = LayerOfFill(8192, 8192, {ChannelOfFill(0, 0, {})});
    rawWithResource.resourceBytes = 58 << 10;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no-channel.psd", MakeFillPsd(LayerOfFill(16384, 16384, {}))},
        {"transparency-only.psd", MakeFillPsd(LayerOfFill(16384, 16384, {ChannelOfFill(3, 0, Bytes(64, 1))}))},
        {"user-mask-only.psd", MakeFillPsd(LayerOfFill(16384, 16384, {ChannelOfFill(-2, 0, Bytes(64, 1))}))},
        {"grey-channel-1.psd", MakeFillPsd(LayerOfFill(16384, 16384, {ChannelOfFill(1, 0, Bytes(64, 1))}, 1))},
        {"255-unfed.psd", MakeFillPsd(manyUnfed)},
        {"empty-rows-and-resource.psd", MakeFillPsd(emptyRows)},
        {"raw-channel-and-resource.psd", MakeFillPsd(rawWithResource)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 60u << 10);
        const FillOpen opened = OpenFill(dir, c.name, c.bytes);
        EXPECT_EQ(opened.result, LoaderSrv::Failed);
        EXPECT_EQ(opened.status, ImgReadWriteError);
        EXPECT_LT(opened.pixelPeak, kMegabytePsdFill);
        EXPECT_LT(opened.heapLargest, kMegabytePsdFill);
        const FillBrowse browsed = BrowseFill(dir, c.name, c.bytes);
        EXPECT_TRUE(browsed.header);
        EXPECT_LT(browsed.headerHeap, c.bytes.size() + kMegabytePsdFill);
        EXPECT_LT(browsed.copyHeap, 4 * kMegabytePsdFill);
    }
}

// Each figure at its line: a file whose bytes fill all but 8,388,608 pixels (4096 x 2048) gets its
// picture, one that leaves a row more (or a pixel more) unfilled is refused before it. A channel
// pays by its own coding: raw a byte a pixel, PackBits two bytes for 128 pixels and one for a
// row's last stretch (behind its row-length table), deflate 1032 pixels a byte; the merged image's
// raw rows a byte a pixel, whatever resources stand before them.
TEST(PsdFill, EachCodingsFigureHoldsAtItsLine)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const auto merged = [](std::size_t bytes, std::size_t resource) {
        FillPsd s;
        s.width = 4096;
        s.height = 2049;
        s.mode = 1;
        s.channels = 1;
        s.resourceBytes = resource;
        s.merged.assign(bytes, 0x40);
        return MakeFillPsd(s);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool made;
    };
    const Case cases[] = {
        {"unfed-2048.psd", MakeFillPsd(LayerOfFill(4096, 2048, {})), true},
        {"unfed-2049.psd", MakeFillPsd(LayerOfFill(4096, 2049, {})), false},
        {"raw-row.psd", MakeFillPsd(LayerOfFill(4096, 2049, {ChannelOfFill(0, 0, Bytes(4096, 0x40))})), true},
        {"raw-row-less-1.psd", MakeFillPsd(LayerOfFill(4096, 2049, {ChannelOfFill(0, 0, Bytes(4095, 0x40))})), false},
        // 4100 x 2047: one row of 32 runs and a literal header leaves 8,388,600 unfilled.
        {"packbits-row.psd", MakeFillPsd(LayerOfFill(4100, 2047, {PackedRowsOfFill(4100, 2047, 1, 0)})), true},
        {"packbits-row-less-1.psd", MakeFillPsd(LayerOfFill(4100, 2047, {PackedRowsOfFill(4100, 2047, 1, 1)})), false},
        {"deflate-4.psd", MakeFillPsd(LayerOfFill(4096, 2049, {ChannelOfFill(0, 2, Bytes(4, 0))})), true},
        {"deflate-3.psd", MakeFillPsd(LayerOfFill(4096, 2049, {ChannelOfFill(0, 3, Bytes(3, 0))})), false},
        // The same 3 bytes raw would have paid for 3,096 pixels at deflate's rate.
        {"raw-3.psd", MakeFillPsd(LayerOfFill(4096, 2049, {ChannelOfFill(0, 0, Bytes(3, 0))})), false},
        {"merged-row.psd", merged(4096, 0), true},
        {"merged-row-less-1.psd", merged(4095, 0), false},
        {"merged-row-less-1-and-resource.psd", merged(4095, 60 << 10), false},
    };
    const std::uint64_t pictureBytes = std::uint64_t{4096} * 2047 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FillOpen opened = OpenFill(dir, c.name, c.bytes);
        if (c.made) {
            EXPECT_GE(opened.pixelPeak, pictureBytes);
            continue;
        }
        EXPECT_EQ(opened.result, LoaderSrv::Failed);
        EXPECT_EQ(opened.status, ImgReadWriteError);
        EXPECT_LT(opened.pixelPeak, kMegabytePsdFill);
    }
}

// Genuine layers keep opening with their pixels: a deflate channel as a real encoder packs a flat
// layer far beyond what a read may leave unfilled, and PackBits rows of the whole layer.
TEST(PsdFill, GenuineDenseLayersOpenWhole)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Bytes deflated = MakeFillPsd(LayerOfFill(4096, 4096, {ChannelOfFill(0, 2, ZlibOfFill(std::size_t{4096} * 4096, 0x40))}));
    ASSERT_LT(deflated.size(), 20u << 10);
    const Bytes packed = MakeFillPsd(LayerOfFill(4100, 4096, {PackedRowsOfFill(4100, 4096, 4096, 0)}));
    for (const Bytes* bytes : {&deflated, &packed}) {
        const FillOpen opened = OpenFill(dir, "dense.psd", *bytes);
        ASSERT_EQ(opened.result, LoaderSrv::Loaded);
        EXPECT_EQ(opened.centre & 0x00FF0000u, 0x00400000u);
    }
}
