// The reading of multi-scan JPEG files is bounded by the bytes they hold: a small file of hundreds
// of scans without data (written here from a genuine progressive file: its first scan, then the
// header of its second scan repeated) is cut after a few passes over its blocks, for a reduced copy
// and for an open; its reduced copy and its open take no more coefficient memory than its bytes
// justify; while
// genuine progressive files, flat ones included, read every scan and decode as djpeg does. A read
// refused before its first row leaves the layer as it was, and a refusal for working memory is
// told before the picture's memory is taken.
#include "document/Picture.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/MemSrv.h"
#include "tests/imageio/AllocationWatch.h"
#include "libs/GCL/GMemStream.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LW_JPEG_SCANS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LW_JPEG_SCANS_SANITIZED 1
#endif
#endif
#ifndef LW_JPEG_SCANS_SANITIZED
#define LW_JPEG_SCANS_SANITIZED 0
#endif

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kDjpegScans = "/usr/bin/djpeg";

enum class Content { Noise, Flat };

// A progressive JPEG of libjpeg's standard scan script (Huffman tables optimized, or arithmetic
// coding) of w x h pixels of one, three or four (CMYK) components; a baseline one when progressive
// is false.
Bytes ProgressiveJpeg(int w, int h, int components, Content content, bool arithmetic, bool progressive = true)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(components));
    std::uint32_t state = 1234;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            state = state * 1103515245u + 12345u;
            row[i] = content == Content::Flat ? static_cast<JSAMPLE>(90 + 40 * (i % static_cast<std::size_t>(components))) : static_cast<JSAMPLE>(state >> 24);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// The markers of a JPEG file in order: where each starts and where its segment (with the entropy
// data after a scan header) ends.
struct MarkerAt {
    std::uint8_t marker;
    std::size_t start;
    std::size_t headerEnd;
    std::size_t end;
};

std::vector<MarkerAt> Markers(const Bytes& b)
{
    std::vector<MarkerAt> found;
    std::size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        MarkerAt m{b[pos + 1], pos, 0, 0};
        if (m.marker == 0xD9) {
            m.headerEnd = m.end = pos + 2;
            found.push_back(m);
            break;
        }
        m.headerEnd = pos + 2 + ((static_cast<std::size_t>(b[pos + 2]) << 8) | b[pos + 3]);
        m.end = m.headerEnd;
        if (m.marker == 0xDA) {
            // Entropy data runs to the next marker that is neither a stuffed byte nor a restart.
            while (m.end + 1 < b.size()
                   && !(b[m.end] == 0xFF && b[m.end + 1] != 0 && (b[m.end + 1] < 0xD0 || b[m.end + 1] > 0xD7)))
                ++m.end;
        }
        found.push_back(m);
        pos = m.end;
    }
    return found;
}

std::size_t CountScans(const Bytes& b)
{
    std::size_t scans = 0;
    for (const MarkerAt& m : Markers(b))
        scans += m.marker == 0xDA ? 1 : 0;
    return scans;
}

// The frame header of the file claims side x side pixels (its segments stay where they are).
void ClaimSide(Bytes& file, int side)
{
    for (const MarkerAt& m : Markers(file)) {
        if (m.marker != 0xC0 && m.marker != 0xC2 && m.marker != 0xCA)
            continue;
        for (std::size_t at : {m.start + 5, m.start + 7}) {
            file[at] = static_cast<std::uint8_t>(side >> 8);
            file[at + 1] = static_cast<std::uint8_t>(side);
        }
    }
}

// The file's first scan with its data, then emptyScans copies of its second scan's header (and the
// tables before it) without data; the frame header claims side x side pixels when side is above 0.
Bytes WithEmptyScans(const Bytes& genuine, int emptyScans, int side = 0)
{
    const std::vector<MarkerAt> markers = Markers(genuine);
    std::size_t first = markers.size(), second = markers.size();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].marker != 0xDA)
            continue;
        if (first == markers.size())
            first = i;
        else if (second == markers.size())
            second = i;
    }
    EXPECT_LT(second, markers.size()) << "no second scan";
    if (second >= markers.size())
        return {};
    Bytes out(genuine.begin(), genuine.begin() + static_cast<std::ptrdiff_t>(markers[second].start));
    const Bytes header(genuine.begin() + static_cast<std::ptrdiff_t>(markers[second].start),
                       genuine.begin() + static_cast<std::ptrdiff_t>(markers[second].headerEnd));
    for (int k = 0; k < emptyScans; ++k)
        out.insert(out.end(), header.begin(), header.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    if (side > 0)
        ClaimSide(out, side);
    return out;
}

struct ReadResult {
    GImageStatus status = 0xFF;
    JPGLoader::ScanReading reading;
    bool damaged = false;
    Picture picture;
};

// A reduced copy into a 16 x 12 box.
ReadResult CopyOf(const Bytes& file)
{
    GImageLoaderJPG codec;
    ReadResult r;
    r.status = ReducedCopy(codec, file, 16, 12, r.picture);
    r.reading = codec.GetScanReading();
    return r;
}

// The header and pixel reads of an open.
ReadResult OpenOf(const Bytes& file)
{
    GImageLoaderJPG codec;
    ReadResult r;
    const Decoded d = Decode(codec, file);
    r.status = d.headerStatus == ImgOk ? d.pixelStatus : d.headerStatus;
    r.reading = codec.GetScanReading();
    r.damaged = codec.GetReadDefect().damaged;
    r.picture = d.picture;
    return r;
}

} // namespace

// Hundreds of scans without data (a few kilobytes for a picture of 2048 x 2048 or 1024 x 1024 in
// three components) were each a pass over every block: the reading is cut after at most three
// passes, and the copy and the open still give the picture, the open reported as damaged.
TEST(JpegScanWork, EmptyScansAreCutByTheBytesPresent)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"grey, Huffman, one scan with data and 499 without",
         WithEmptyScans(ProgressiveJpeg(64, 64, 1, Content::Noise, false), 499, 2048)},
        {"grey, arithmetic, 499 without", WithEmptyScans(ProgressiveJpeg(64, 64, 1, Content::Noise, true), 499, 2048)},
        {"colour, Huffman, 59 without", WithEmptyScans(ProgressiveJpeg(32, 32, 3, Content::Noise, false), 59, 1024)},
        {"colour, arithmetic, 59 without", WithEmptyScans(ProgressiveJpeg(32, 32, 3, Content::Noise, true), 59, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.file.size(), 8192u);
        for (const bool open : {false, true}) {
            SCOPED_TRACE(open ? "open" : "reduced copy");
            const ReadResult r = open ? OpenOf(c.file) : CopyOf(c.file);
            ASSERT_EQ(r.status, ImgOk);
            EXPECT_TRUE(r.reading.cut);
            ASSERT_GT(r.reading.rowsPerScan, 0u);
            // Each scan reads every row: three scans' rows at most of the hundreds the file has.
            EXPECT_LE(r.reading.rows, 3u * r.reading.rowsPerScan) << r.reading.scans << " scans";
            EXPECT_LT(r.reading.scans, 5);
            if (open) {
                EXPECT_TRUE(r.damaged);
                EXPECT_EQ(r.picture.width, r.picture.height);
            } else {
                EXPECT_EQ(r.picture.width, 12);
            }
        }
    }
}

// Genuine progressive files read every scan uncut and decode as djpeg does, flat pictures (the most
// blocks a byte a genuine file passes over) as well as noise, Huffman-coded and arithmetic-coded.
TEST(JpegScanWork, GenuineProgressiveFilesReadEveryScan)
{
    PNMORACLE_REQUIRE(kDjpegScans);
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"flat grey 2048 x 2048, Huffman", ProgressiveJpeg(2048, 2048, 1, Content::Flat, false)},
        {"flat colour 1536 x 1024, Huffman", ProgressiveJpeg(1536, 1024, 3, Content::Flat, false)},
        {"noise colour 300 x 200, Huffman", ProgressiveJpeg(300, 200, 3, Content::Noise, false)},
        {"noise grey 300 x 200, arithmetic", ProgressiveJpeg(300, 200, 1, Content::Noise, true)},
        {"noise colour 300 x 200, arithmetic", ProgressiveJpeg(300, 200, 3, Content::Noise, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = OpenOf(c.file);
        ASSERT_EQ(r.status, ImgOk);
        EXPECT_FALSE(r.reading.cut);
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(static_cast<std::size_t>(r.reading.scans), CountScans(c.file));
        WriteHostFile(dir.File("genuine.jpg"), c.file);
        EXPECT_TRUE(Opaque(r.picture) == Opaque(ToolToPnm({kDjpegScans, dir.File("genuine.jpg")}, dir)));

        const ReadResult copy = CopyOf(c.file);
        ASSERT_EQ(copy.status, ImgOk);
        EXPECT_FALSE(copy.reading.cut);
        EXPECT_EQ(copy.reading.scans, r.reading.scans);
    }
}

// A multi-scan file holds all its blocks' coefficients while it is read (128 bytes a block): a
// reduced copy or an open may take 1 KB of them for each byte of the file, at least 16 MB. A 2 KB
// file claiming 11000 x 11000 grey pixels (242 MB of coefficients) gets no reduced copy (out of
// memory), and one claiming 3072 x 3072 (19 MB) opens as damaged at once, its layer untouched; a
// flat genuine picture of 17 MB of coefficients in 34 KB gets both.
TEST(JpegScanWork, CoefficientMemoryFollowsTheBytes)
{
    const Bytes small = ProgressiveJpeg(64, 64, 1, Content::Noise, false);
    const Bytes lying = WithEmptyScans(small, 100, 11000);
    ASSERT_LT(lying.size(), 4096u);
    const ReadResult refused = CopyOf(lying);
    EXPECT_EQ(refused.status, ImgNoMemory);
    EXPECT_EQ(refused.picture.width, 0);
    EXPECT_EQ(refused.reading.rows, 0u);

    const Bytes lyingOpen = WithEmptyScans(small, 100, 3072);
    GImageLoaderJPG codec;
    GImage image(nullptr);
    GMemStream stream(lyingOpen.data(), static_cast<std::int32_t>(lyingOpen.size()));
    GImageSource source;
    source.stream = &stream;
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> layer(3072 * 3072, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(layer.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    ASSERT_TRUE(stream.Seek(0, 0));
    EXPECT_EQ(codec.ReadPixels(source, image), ImgLibraryError);
    EXPECT_EQ(codec.GetScanReading().rows, 0u);
    EXPECT_EQ(layer.front(), 0xA5A5A5A5u);
    EXPECT_EQ(layer.back(), 0xA5A5A5A5u);

    const Bytes flat = ProgressiveJpeg(2944, 2944, 1, Content::Flat, false);
    ASSERT_LT(flat.size(), 40000u);
    const ReadResult copy = CopyOf(flat);
    EXPECT_EQ(copy.status, ImgOk);
    EXPECT_EQ(copy.picture.width, 12);
    EXPECT_FALSE(copy.reading.cut);
    const ReadResult open = OpenOf(flat);
    EXPECT_EQ(open.status, ImgOk);
    EXPECT_FALSE(open.damaged);
    EXPECT_EQ(open.picture.At(1000, 2000), 0xFF5A5A5Au);
}

// A pixel read refused before its first row (here for its 501 scans, each a pass over a picture
// of one block) leaves the layer's memory as it was, through the codec and through GImage, which
// does not clear the memory of a codec that defines every pixel itself.
TEST(JpegScanWork, RefusedReadLeavesTheLayer)
{
    const Bytes file = WithEmptyScans(ProgressiveJpeg(8, 8, 1, Content::Noise, false), 500);
    ASSERT_EQ(CountScans(file), 501u);

    GImageLoaderJPG codec;
    GImage image(nullptr);
    GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
    GImageSource source;
    source.stream = &stream;
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    std::vector<std::uint32_t> memory(8 * 8, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    ASSERT_TRUE(stream.Seek(0, 0));
    EXPECT_EQ(codec.ReadPixels(source, image), ImgLibraryError);
    EXPECT_EQ(memory, std::vector<std::uint32_t>(8 * 8, 0xA5A5A5A5u));

    GImageLoaderPool pool{GString()};
    std::unique_ptr<GImage> pooled(pool.NewImage());
    GMemStream again(file.data(), static_cast<std::int32_t>(file.size()));
    ASSERT_EQ(pooled->LoadStream(again, ImageFormatJPEG), ImgOk);
    pooled->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    pooled->GetLayers()[0].bitsPerPixel = 32;
    ASSERT_TRUE(again.Seek(0, 0));
    EXPECT_EQ(pooled->ReadPixelsStream(again), ImgLibraryError);
    EXPECT_EQ(memory, std::vector<std::uint32_t>(8 * 8, 0xA5A5A5A5u));
}

namespace {

// The file with count times 64 KB of filler bytes at the start of its first scan's data: bytes of
// entropy-coded data, which pay for coefficient memory (segments outside the scans pay for none).
// Only for reads that take the memory without reading a scan.
Bytes WithScanFiller(const Bytes& file, int count)
{
    std::size_t firstScanData = 0;
    for (const MarkerAt& m : Markers(file)) {
        if (m.marker == 0xDA && firstScanData == 0)
            firstScanData = m.headerEnd;
    }
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(firstScanData));
    out.insert(out.end(), static_cast<std::size_t>(count) << 16, 'c');
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(firstScanData), file.end());
    return out;
}

// The header read of the file, then the codec's answer whether its pixel read would be refused.
GImageStatus CheckedPixelRead(GImageLoaderJPG& codec, GImage& image, GMemStream& stream)
{
    GImageSource source;
    source.stream = &stream;
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return 0xFF;
    if (!stream.Seek(0, 0))
        return 0xFE;
    return codec.CheckPixelRead(source, image);
}

} // namespace

// Before the memory of a picture is taken, the codec tells whether the pixel read would refuse the
// file for its working memory, with the status that read gives: a multi-scan file whose blocks'
// coefficients pass what its bytes justify (damaged) or the limit of any picture (out of memory).
// The answer takes the library's own decision, without reading a scan: a genuine progressive file
// cut after its first scan header passes, as do single-scan files of any claimed size. Where the
// picture's memory can be had, the pixel read gives the status told.
TEST(JpegScanWork, PixelReadRefusalIsToldBeforeThePicture)
{
    const Bytes grey = ProgressiveJpeg(64, 64, 1, Content::Noise, false);
    Bytes cmyk = ProgressiveJpeg(64, 64, 4, Content::Noise, false);
    ClaimSide(cmyk, 16383);
    Bytes baseline = ProgressiveJpeg(64, 64, 1, Content::Noise, false, false);
    ClaimSide(baseline, 11000);
    const Bytes flat = ProgressiveJpeg(2048, 2048, 1, Content::Flat, false);
    std::size_t firstScanData = 0;
    for (const MarkerAt& m : Markers(flat)) {
        if (m.marker == 0xDA && firstScanData == 0)
            firstScanData = m.headerEnd;
    }
    ASSERT_GT(firstScanData, 0u);
    const Bytes flatHeaderOnly(flat.begin(), flat.begin() + static_cast<std::ptrdiff_t>(firstScanData));
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus told;
        bool readable; // small enough for the pixel read to be tried here
    };
    const Case cases[] = {
        {"grey 11000 x 11000 of 499 empty scans in 5 KB", WithEmptyScans(grey, 499, 11000), ImgLibraryError, false},
        {"grey 3072 x 3072 of 100 empty scans", WithEmptyScans(grey, 100, 3072), ImgLibraryError, true},
        {"CMYK 16383 x 16383 in 10 KB", cmyk, ImgLibraryError, false},
        {"CMYK 16383 x 16383 of 2 MB of scan data", WithScanFiller(cmyk, 33), ImgNoMemory, false},
        {"baseline grey claiming 11000 x 11000", baseline, ImgOk, false},
        {"genuine flat grey 2048 x 2048", flat, ImgOk, true},
        {"genuine colour noise, arithmetic", ProgressiveJpeg(300, 200, 3, Content::Noise, true), ImgOk, true},
        {"genuine flat grey cut after its first scan header", flatHeaderOnly, ImgOk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImageLoaderJPG codec;
        GImage image(nullptr);
        GMemStream stream(c.file.data(), static_cast<std::int32_t>(c.file.size()));
        EXPECT_EQ(CheckedPixelRead(codec, image, stream), c.told);
        // The answer reads no scan and leaves the stream where it was.
        EXPECT_EQ(stream.Tell(), 0);
        EXPECT_EQ(codec.GetScanReading().scans, 0);
        if (!c.readable)
            continue;
        GLayerDesc& layer = image.GetLayers()[0];
        std::vector<std::uint32_t> memory(static_cast<std::size_t>(layer.width) * layer.height, 0xA5A5A5A5u);
        layer.pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        layer.bitsPerPixel = 32;
        GImageSource source;
        source.stream = &stream;
        EXPECT_EQ(codec.ReadPixels(source, image), c.told);
    }
}

// An open of a file whose pixel read would be refused for its working memory is refused before the
// picture is made (11000 x 11000 pixels and their selection mask, over 600 MB, were taken and
// cleared first), with the status and report the refused read gave, so the user is told the file
// is damaged, or too large; a genuine progressive picture still opens.
TEST(JpegScanWork, RefusedOpenTakesNoPictureMemory)
{
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Bytes cmyk = ProgressiveJpeg(64, 64, 4, Content::Noise, false);
    ClaimSide(cmyk, 16383);
    struct Case {
        const char* file;
        Bytes bytes;
        std::uint8_t result;
        GImageStatus status;
    };
    const Case cases[] = {
        {"empty-scans.jpg", WithEmptyScans(ProgressiveJpeg(64, 64, 1, Content::Noise, false), 499, 11000),
         LoaderSrv::Failed, ImgLibraryError},
        {"cmyk.jpg", cmyk, LoaderSrv::Failed, ImgLibraryError},
        {"cmyk-scan-data.jpg", WithScanFiller(cmyk, 33), LoaderSrv::Failed, ImgNoMemory},
        {"genuine.jpg", ProgressiveJpeg(1536, 1024, 3, Content::Flat, false), LoaderSrv::Loaded, ImgOk},
    };
    LoaderSrv service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteHostFile(dir.File(c.file), c.bytes);
        // Pixel memory comes from the memory service, other memory from the heap: both are watched.
        MemSrv pixelMemory;
        MemSrv* const previous = MemSrv::SetInstance(&pixelMemory);
        std::unique_ptr<LW::Picture> picture;
        std::size_t largest = 0;
        std::uint8_t result = 0xFF;
        {
            AllocationWatch watch;
            result = service.Load(WinName(dir.File(c.file)), picture, 0, false, false, nullptr);
            largest = watch.LargestBytes();
        }
        const std::uint64_t peakPixelBytes = pixelMemory.GetPeakBytes();
        // The picture's memory goes back to the service that gave it.
        const bool made = picture != nullptr;
        picture.reset();
        MemSrv::SetInstance(previous);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(service.GetLastLoadReport().status, c.status);
        EXPECT_TRUE(service.GetLastLoadReport().headerRead);
        if (c.result == LoaderSrv::Loaded) {
            ASSERT_TRUE(made);
            EXPECT_GE(peakPixelBytes, std::uint64_t{1536} * 1024 * 4);
        } else {
            EXPECT_FALSE(made);
            EXPECT_LT(peakPixelBytes, std::uint64_t{1} << 20);
            EXPECT_LT(largest, std::size_t{1} << 20);
        }
    }
}

namespace {

// In a child process of a death test: holds the process to 256 MB more address space than it has,
// then ends with the codec's answer for the file's pixel read (100 and 101: the limit not set).
[[noreturn]] void CheckUnderHeldAddressSpace(const Bytes& file)
{
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        std::_Exit(100);
    std::fclose(statm);
    const rlim_t held = static_cast<rlim_t>(pages) * 4096 + (rlim_t{256} << 20);
    const rlimit limit{held, held};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(101);
    GImageLoaderJPG codec;
    GImage image(nullptr);
    GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
    std::_Exit(CheckedPixelRead(codec, image, stream));
}

} // namespace

// Memory the system does not give the library is out of memory, told before the picture as the
// pixel read would tell it, so the user hears the picture is too large rather than that the file is
// damaged: here a 600 KB CMYK file claiming 8000 x 8000 pixels, whose 512 MB of coefficients its
// bytes justify, in a process held to 256 MB more address space than it has.
TEST(JpegScanWork, MemoryTheSystemRefusesIsOutOfMemory)
{
    if (LW_JPEG_SCANS_SANITIZED)
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
    Bytes cmyk = ProgressiveJpeg(64, 64, 4, Content::Noise, false);
    ClaimSide(cmyk, 8000);
    const Bytes file = WithScanFiller(cmyk, 9);
    EXPECT_EXIT(CheckUnderHeldAddressSpace(file), ::testing::ExitedWithCode(ImgNoMemory), "");
}
