// JPEG codec and JPEG memory functions: decoding beside djpeg, encoding beside cjpeg with the same
// settings, reduced copies by DCT scaling and from the embedded EXIF thumbnail, EXIF on save, the
// EXIF block update, and the lossless file transform beside jpegtran.
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/JpegMemory.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/PNMOracle.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace pnmoracle;

namespace {

// Absolute host paths of the outside programs whose results stand as the reference. The tests and
// the JpegEmbedded fixture name the tools they depend on before the first use, through
// PNMORACLE_REQUIRE or LW_REQUIRE_OUTSIDE.
constexpr const char* kDjpeg = "/usr/bin/djpeg";
constexpr const char* kCjpeg = "/usr/bin/cjpeg";
constexpr const char* kJpegtran = "/usr/bin/jpegtran";
constexpr const char* kExiftool = "/usr/bin/exiftool";

// A JPEG made by cjpeg from the picture, with extra options.
Bytes CjpegOf(const Picture& p, const TempDir& dir, std::vector<std::string> options)
{
    // Both in.ppm and made.jpg are overwritten by each call in the same folder. Some tests go on
    // to use made.jpg itself, so it holds the picture of the latest call and an earlier one has to
    // be copied away first.
    WriteHostFile(dir.File("in.ppm"), MakePpm(p));
    std::vector<std::string> args = {kCjpeg};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.File("in.ppm"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns bytes. After a failed run the test is marked failed but carries on with
    // whatever was read.
    EXPECT_EQ(RunTool(args, "", dir.File("made.jpg")), 0);
    return ReadHostFile(dir.File("made.jpg"));
}

// The reference decode. The input goes to dj.jpg, a name of its own, so a made.jpg left by CjpegOf
// in the same folder stays as it was.
Picture DjpegOf(const Bytes& jpeg, const TempDir& dir, std::vector<std::string> options = {})
{
    WriteHostFile(dir.File("dj.jpg"), jpeg);
    std::vector<std::string> args = {kDjpeg};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.File("dj.jpg"));
    return Opaque(ToolToPnm(args, dir));
}

// Position of the first marker of the kind, or npos.
std::size_t FindMarker(const Bytes& b, std::uint8_t marker)
{
    // A plain byte scan that does not step over segments, so a match inside a payload, such as an
    // embedded thumbnail, counts too. Writing the bound as i + 1 < size keeps it right for empty
    // input, where size - 1 would wrap.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    return std::string::npos;
}

// True when a segment of the kind stands between SOI and the first scan.
bool HasSegment(const Bytes& b, std::uint8_t marker)
{
    // Starts behind the two SOI bytes and hops from segment to segment, so markers inside a
    // payload are not seen, unlike in FindMarker. The walk also ends at a byte that is not 0xFF or
    // when fewer than four bytes are left.
    std::size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF && b[pos + 1] != 0xDA) {
        if (b[pos + 1] == marker)
            return true;
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2. A
        // JFIF segment of length 16 at position 2 leads to position 2 + 2 + 16 = 20.
        pos += 2 + ((static_cast<std::size_t>(b[pos + 2]) << 8) | b[pos + 3]);
    }
    return false;
}

// The tail from the first such marker to the end of the data, used to compare streams whose
// leading headers may differ. It is empty when the marker is missing, so two streams that both
// lack it compare equal.
Bytes FromMarker(const Bytes& b, std::uint8_t marker)
{
    const std::size_t at = FindMarker(b, marker);
    return at == std::string::npos ? Bytes() : Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
}

// Saves the picture as one 32-bit layer through the codec's Write into memory and returns the
// bytes written. The status goes back to the caller to check, and exif is handed over by pointer,
// so changes the writer makes to the tags are visible to the caller afterwards.
Bytes EncodeWith(GImageLoader& codec, const Picture& p, GImageStatus& status, ExifTags* exif = nullptr,
                 std::uint32_t dpi = 0)
{
    GImage image(nullptr);
    image.SetExif(exif);
    image.SetResolution(dpi, dpi);
    GLayerDesc layer;
    layer.width = static_cast<std::uint32_t>(p.width);
    layer.height = static_cast<std::uint32_t>(p.height);
    layer.bitsPerPixel = 32;
    // The layer takes a pointer to writable bytes while p is const, so it gets a copy. The copy
    // must stay alive until Write has returned, since the layer holds just the raw pointer.
    std::vector<std::uint32_t> copy = p.pixels;
    layer.pixels = reinterpret_cast<std::uint8_t*>(copy.data());
    image.AddLayer(layer);
    // Room for 16 MiB, far more than the pictures here need, so running out of space plays no
    // part. The unused rest is cut off below at the stream's final position.
    Bytes out(1u << 24);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    GImageSource target;
    target.stream = &stream;
    status = codec.Write(target, image);
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// A smooth picture (JPEG keeps it well) of reproducible colours.
Picture Smooth(int w, int h, unsigned seed = 0)
{
    // Red rises from left to right, green from top to bottom and blue along the diagonal. The
    // max(1, ...) guards the division for a picture one pixel wide or high. A seed shifts red and
    // wraps it at 256: with seed 7 a red of 249 becomes 0, which leaves one sharp edge near the
    // right side.
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[static_cast<std::size_t>(y) * w + x] =
                Rgb((x * 255 / std::max(1, w - 1) + seed) % 256, y * 255 / std::max(1, h - 1), (x + y) * 255 / (w + h));
    return p;
}

// The largest difference in one colour channel over the pixels both pictures have. The shift stops
// before 24, so alpha is not compared, and neither are the dimensions: pictures of different size
// are compared up to the shorter one, and an empty one gives 0.
int MaxDifference(const Picture& a, const Picture& b)
{
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> s) & 255) - static_cast<int>((b.pixels[i] >> s) & 255)));
    return worst;
}

// Names in a host folder, sorted.
std::vector<std::string> HostEntries(const TempDir& dir)
{
    std::vector<std::string> names;
    // File("") names the folder with nothing after it; parent_path drops the trailing separator,
    // leaving the folder itself to iterate over.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(dir.File("")).parent_path()))
        names.push_back(e.path().filename().string());
    // A directory iterator gives entries in no defined order, so they are sorted to let a test
    // compare the list with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

// The file functions under test are given names in Windows form, while the outside tools and the
// host file helpers take the host path, so a test converts just at the call into the tested code.
std::string WindowsName(const std::string& host)
{
    return lwplatform::FromHostPath(host);
}

} // namespace

TEST(JpegDecode, MatchesDjpeg)
{
    PNMORACLE_REQUIRE(kCjpeg);
    PNMORACLE_REQUIRE(kDjpeg);
    TempDir dir;
    // Neither side is a multiple of 8 (37 = 4 * 8 + 5, 29 = 3 * 8 + 5), so the decode also has to
    // cut partly used blocks at the right and bottom edges.
    const Picture p = MakePicture(37, 29, 5);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        // The colour mode the header read must report: 24 for the three colour files and 208 for
        // the grey one.
        std::uint16_t colorMode;
    };
    const Case cases[] = {
        {"baseline 4:2:0", {"-quality", "85"}, 24},
        {"progressive 4:4:4", {"-progressive", "-sample", "1x1"}, 24},
        {"restart markers, optimized", {"-restart", "1", "-optimize"}, 24},
        {"grey", {"-grayscale"}, 208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes jpeg = CjpegOf(p, dir, c.options);
        GImageLoaderJPG codec;
        const Decoded d = Decode(codec, jpeg);
        // ASSERT, since without a header and pixels there is nothing to compare and the loops
        // below index into d.picture.
        ASSERT_EQ(d.headerStatus, ImgOk);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        EXPECT_EQ(Opaque(d.picture), DjpegOf(jpeg, dir));
        // The in-memory decode gives the same colours and keeps the memory's alpha bytes.
        Picture memory{37, 29, std::vector<std::uint32_t>(37 * 29)};
        // Each pixel starts with an alpha byte of its own, i * 13 modulo 256, so pixel 20 gets 260
        // & 255 = 4. A decoder that wrote a constant alpha, or shifted it by a pixel, would be
        // noticed below. The multiplication binds before the mask, and the shift before the final
        // or.
        for (std::size_t i = 0; i < memory.pixels.size(); ++i)
            memory.pixels[i] = static_cast<std::uint32_t>(i * 13 & 255) << 24 | 0x123456u;
        const std::vector<std::uint32_t> before = memory.pixels;
        // Unlike the codec path above, this call is told the dimensions by the caller and writes
        // into memory the caller has already sized for them.
        ASSERT_TRUE(DecodeJpegMemory(jpeg.data(), jpeg.size(), reinterpret_cast<std::uint8_t*>(memory.pixels.data()), 37, 29));
        for (std::size_t i = 0; i < memory.pixels.size(); ++i) {
            ASSERT_EQ(memory.pixels[i] >> 24, before[i] >> 24);
            ASSERT_EQ(memory.pixels[i] & 0x00FFFFFFu, d.picture.pixels[i] & 0x00FFFFFFu);
        }
    }
}

TEST(JpegEncode, SameStreamAsCjpegWithTheSameSettings)
{
    PNMORACLE_REQUIRE(kCjpeg);
    TempDir dir;
    const Picture p = MakePicture(45, 31, 9);
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        GImageLoaderJPG codec;
        codec.GetSaveParams().SetInt("Quality", 75);
        codec.GetSaveParams().SetBool("Progressive", progressive);
        GImageStatus status = 0xFF;
        const Bytes ours = EncodeWith(codec, p, status, nullptr, 300);
        ASSERT_EQ(status, ImgOk);
        // These options repeat the encoder's own settings. Left to its defaults cjpeg would
        // subsample chroma 2x2, and the frame header and scans would no longer match.
        std::vector<std::string> options = {"-quality", "75", "-sample", "1x1", "-dct", "int"};
        if (progressive)
            options.push_back("-progressive");
        const Bytes theirs = CjpegOf(p, dir, options);
        // Tables, frame and scans are byte for byte the same; only the JFIF density differs.
        EXPECT_EQ(FromMarker(ours, 0xDB), FromMarker(theirs, 0xDB));
        // JFIF with 300 dots per inch.
        ASSERT_GE(ours.size(), 20u);
        // Positions follow the JFIF layout: SOI at 0, the APP0 marker at 2, its length at 4, the
        // name at 6, the version at 11, the unit at 13 and the two densities at 14 and 16. Unit 1
        // means dots per inch, and 300 is stored as the bytes 1 and 44 (256 + 44).
        EXPECT_EQ(Bytes(ours.begin() + 2, ours.begin() + 4), (Bytes{0xFF, 0xE0}));
        EXPECT_EQ(ours[13], 1);
        EXPECT_EQ((ours[14] << 8) | ours[15], 300);
        EXPECT_EQ((ours[16] << 8) | ours[17], 300);
        // Reading it back gives the resolution.
        const Decoded back = Decode(codec, ours);
        EXPECT_EQ(back.xDpi, 300u);
        EXPECT_LE(MaxDifference(back.picture, p), 160); // noise picture: only a sanity bound
    }
}

TEST(JpegEncode, Failures)
{
    GImageLoaderJPG codec;
    // One buffer serves for each layer of each case. At four bytes a pixel it also covers the
    // 24-bit layer.
    std::vector<std::uint32_t> pixels(16 * 16, 0);
    struct Case {
        const char* what;
        int layers;
        std::uint16_t bits;
        // Bytes the target stream can take. The first three cases have a full mebibyte, so just
        // the named fault can stop them; in the last, 100 bytes are too few even for the tables of
        // a colour JPEG.
        std::size_t capacity;
        GImageStatus status;
    };
    const Case cases[] = {
        {"two layers", 2, 32, 1u << 20, ImgLayerCount},
        {"no layer", 0, 32, 1u << 20, ImgLayerCount},
        {"24 bits", 1, 24, 1u << 20, ImgNot32Bit},
        {"disk full", 1, 32, 100, ImgLibraryError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImage image(nullptr);
        // With layers at 0 the loop does not run and the image reaches Write without a layer.
        for (int i = 0; i < c.layers; ++i) {
            GLayerDesc layer;
            layer.width = layer.height = 16;
            layer.bitsPerPixel = c.bits;
            layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
            image.AddLayer(layer);
        }
        Bytes out(c.capacity);
        GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
        GImageSource target;
        target.stream = &stream;
        EXPECT_EQ(codec.Write(target, image), c.status);
    }
}

TEST(JpegDecode, DamagedFiles)
{
    PNMORACLE_REQUIRE(kCjpeg);
    TempDir dir;
    const Bytes good = CjpegOf(Smooth(64, 64), dir, {});
    // One codec object does all the reads below, so the cut file also shows that it can still
    // decode after three failed headers.
    GImageLoaderJPG codec;
    // Not JPEG data, or nothing at all: the library's error exit.
    for (const Bytes& bad : {Bytes{}, Bytes{'B', 'M', 0, 0, 0, 0}, Bytes(good.begin(), good.begin() + 2)}) {
        const Decoded d = Decode(codec, bad);
        EXPECT_EQ(d.headerStatus, ImgLibraryError);
    }
    // Cut in the middle of the scan: decodes to the end with the rest filled in.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 2 / 3));
    // A shortened scan is not an error status: both reads report ImgOk. Whether data was missing
    // is told separately, through GetReadDefect.
    const Decoded d = Decode(codec, cut);
    EXPECT_EQ(d.headerStatus, ImgOk);
    EXPECT_EQ(d.pixelStatus, ImgOk);
}

// An arithmetic-coded file cut short: the library would decode every missing block from the end
// marker it is handed (of a noisy picture, into noise); the rows from a little after the end are
// left at the middle level instead, as the missing blocks of a Huffman-coded file are, by the pixel
// read and the reduced copy. The rows before the end are those of the whole file.
TEST(JpegDecode, ArithmeticCodedFileCutShortStopsAtItsEnd)
{
    PNMORACLE_REQUIRE(kCjpeg);
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Narrow and tall, so that a position in the file corresponds closely to a row of the picture.
    Picture p{64, 512, {}};
    // A linear congruential generator with a fixed start gives the same noise in each run. The
    // shift by 8 drops the lowest bits, which repeat after short periods. Noise costs about the
    // same number of bytes in each row, so half of the file holds about half of the rows.
    std::uint32_t state = 12345;
    for (int i = 0; i < 64 * 512; ++i) {
        state = state * 1103515245u + 12345u;
        p.pixels.push_back(0xFF000000u | (state >> 8 & 0xFFFFFFu));
    }
    const Bytes whole = CjpegOf(p, dir, {"-arithmetic", "-quality", "90"});
    ASSERT_GT(whole.size(), 2000u);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    GImageLoaderJPG codec;
    // The whole file is decoded by the same codec as the cut one, so the rows before the cut can
    // be compared exactly although JPEG is lossy.
    const Decoded full = Decode(codec, whole);
    const Decoded part = Decode(codec, cut);
    ASSERT_EQ(full.pixelStatus, ImgOk);
    ASSERT_EQ(part.pixelStatus, ImgOk);
    ASSERT_EQ(part.picture.height, 512);
    // The top 64 rows lie far before the cut at about row 256, so they must not show any effect of
    // it.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(part.picture.At(x, y), full.picture.At(x, y)) << x << "," << y;
    // Half the data holds about the top 256 rows; the rows from 384 on are all middle grey.
    for (int y = 384; y < 512; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(part.picture.At(x, y) & 0xFFFFFFu, 0x808080u) << x << "," << y;

    // Whole files, with and without restart markers (which the decoder meets inside the data), are
    // decoded to their end.
    if (lwtest::OutsidePresent(HaveTool(kDjpeg), kDjpeg)) {
        // Just this part needs djpeg, so it is asked for here and not at the start; without the
        // tool the checks around it still run.
        EXPECT_EQ(Opaque(full.picture), DjpegOf(whole, dir));
        // With "-restart 1" cjpeg puts a restart marker after each row of blocks, so markers that
        // do not end the data occur all through the scan.
        const Bytes restarts = CjpegOf(p, dir, {"-arithmetic", "-quality", "90", "-restart", "1"});
        const Decoded r = Decode(codec, restarts);
        ASSERT_EQ(r.pixelStatus, ImgOk);
        EXPECT_EQ(Opaque(r.picture), DjpegOf(restarts, dir));
    }

    // The box has the picture's shape at a quarter of its size: 64 / 16 = 4 and 512 / 128 = 4. The
    // copy therefore fills it and each of its rows is 16 pixels long. The 0xEE filling lets a
    // pixel that was never written be told from grey.
    std::vector<std::uint32_t> box(16 * 128, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = 16;
    request.boxHeight = 128;
    request.buffer = box.data();
    GMemStream stream(cut.data(), static_cast<std::int32_t>(cut.size()));
    GImageSource source;
    source.stream = &stream;
    GImage image(nullptr);
    // Passing a request makes the header read produce the reduced copy in request.buffer as well;
    // no separate pixel read follows.
    ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
    ASSERT_EQ(request.resultWidth, 16);
    ASSERT_EQ(request.resultHeight, 128);
    // Row 96 of the copy stands for row 96 * 4 = 384 of the picture, the same limit as in the full
    // decode above. The comparison covers the whole pixel, so the alpha byte must be 0.
    for (int j = 96; j < 128; ++j)
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(box[static_cast<std::size_t>(j) * 16 + i], 0x808080u) << i << "," << j;
}

// The pixel read says when a file's data ended early or was corrupt, with the rows that came from
// the file before that; a multi-scan file, read whole before its first row, gives no row count.
// Odd but whole files (bytes after the end marker or before a marker) are not damaged.
TEST(JpegDecode, DataThatEndsEarlyIsReportedWithTheRowsRead)
{
    PNMORACLE_REQUIRE(kCjpeg);
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Picture p{64, 512, {}};
    std::uint32_t state = 777;
    for (int i = 0; i < 64 * 512; ++i) {
        state = state * 1103515245u + 12345u;
        p.pixels.push_back(0xFF000000u | (state >> 8 & 0xFFFFFFu));
    }
    const Bytes baseline = CjpegOf(p, dir, {"-quality", "90"});
    // Half of the file, not of the scan. The headers take up part of that half, so slightly less
    // than half of the rows come with it.
    const auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2)); };
    Bytes trailing = baseline;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0, 1, 2});
    Bytes beforeScan = baseline;
    // Two bytes that belong to no segment stand right before the scan marker. The decoder has to
    // skip them to find the marker, and must not count that as damage.
    beforeScan.insert(beforeScan.begin() + static_cast<std::ptrdiff_t>(FindMarker(baseline, 0xDA)), {0x00, 0x11});
    Bytes corrupt = baseline;
    const std::size_t scan = FindMarker(baseline, 0xDA);
    // Overwrites 64 bytes from the middle of the stretch between the scan marker and the end of
    // the file. With the marker at 600 in a file of 10600 bytes these are positions 5600 to 5663.
    // In coded data 0xFF introduces a marker unless a zero follows, so the run breaks the decode
    // there.
    for (std::size_t i = scan + (baseline.size() - scan) / 2; i < scan + (baseline.size() - scan) / 2 + 64; ++i)
        corrupt[i] = 0xFF;
    const struct {
        const char* name;
        Bytes file;
        bool damaged;
        // The window accepted for rowsRead, looked at for damaged files alone. Half of 512 rows is
        // 256; 200 to 280 leaves room for the headers and for data that ends inside a row of
        // blocks. The progressive file must give exactly 0.
        std::uint32_t minRows, maxRows;
    } cases[] = {
        {"whole", baseline, false, 0, 0},
        {"bytes after the end", trailing, false, 0, 0},
        {"bytes before the scan", beforeScan, false, 0, 0},
        {"baseline cut in half", half(baseline), true, 200, 280},
        {"baseline with a corrupt middle", corrupt, true, 200, 280},
        {"arithmetic cut in half", half(CjpegOf(p, dir, {"-arithmetic", "-quality", "90"})), true, 200, 280},
        {"progressive cut in half", half(CjpegOf(p, dir, {"-progressive", "-quality", "90"})), true, 0, 0},
    };
    GImageLoaderJPG codec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(codec, c.file);
        ASSERT_EQ(d.pixelStatus, ImgOk);
        // The defect belongs to the codec and describes its last pixel read, so it is looked at
        // right after Decode. The status stays ImgOk even for damaged files, which makes this the
        // one place where the damage shows.
        const GImageLoader::ReadDefect& defect = codec.GetReadDefect();
        EXPECT_EQ(defect.damaged, c.damaged);
        if (!c.damaged)
            continue;
        // rows is the full height of the picture and rowsRead the part that came from the file, so
        // a caller can work out how much was filled in.
        EXPECT_EQ(defect.rows, 512u);
        EXPECT_GE(defect.rowsRead, c.minRows);
        EXPECT_LE(defect.rowsRead, c.maxRows);
    }
}

// The pixel read through GImage decodes straight into memory that was never cleared: whatever the
// file holds, every byte comes out as the decode into zeroed memory with alpha set to 255 gives.
TEST(JpegDecode, ReadThroughGImageDefinesEveryPixelOfUnclearedMemory)
{
    PNMORACLE_REQUIRE(kCjpeg);
    const TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Picture p{48, 256, {}};
    std::uint32_t state = 4242;
    for (int i = 0; i < 48 * 256; ++i) {
        state = state * 1103515245u + 12345u;
        p.pixels.push_back(0xFF000000u | (state >> 8 & 0xFFFFFFu));
    }
    const auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2)); };
    const Bytes baseline = CjpegOf(p, dir, {});
    Bytes corrupt = baseline;
    const std::size_t scan = FindMarker(baseline, 0xDA);
    // Breaks the scan from its middle on, while the headers and the first rows stay intact.
    for (std::size_t i = scan + (baseline.size() - scan) / 2; i < scan + (baseline.size() - scan) / 2 + 64; ++i)
        corrupt[i] = 0xFF;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"whole", baseline},
        {"grey", CjpegOf(p, dir, {"-grayscale"})},
        {"baseline cut in half", half(baseline)},
        {"corrupt middle", corrupt},
        {"arithmetic cut in half", half(CjpegOf(p, dir, {"-arithmetic"}))},
        {"progressive cut in half", half(CjpegOf(p, dir, {"-progressive"}))},
    };
    // Images made by the pool can pick a loader by format, which LoadStream and ReadPixelsStream
    // need here. The tests that call a codec directly make do with GImage(nullptr).
    GImageLoaderPool pool{GString()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new codec for each case keeps the expected picture independent of the files decoded
        // before it.
        GImageLoaderJPG bare;
        Decoded expected = Decode(bare, c.file);
        ASSERT_EQ(expected.pixelStatus, ImgOk);
        // Just the alpha byte is changed, for example 0x00808080 to 0xFF808080, which is the form
        // expected from the read through GImage.
        for (std::uint32_t& px : expected.picture.pixels)
            px |= 0xFF000000u;

        std::unique_ptr<GImage> image(pool.NewImage());
        GMemStream stream(c.file.data(), static_cast<std::int32_t>(c.file.size()));
        ASSERT_EQ(image->LoadStream(stream, ImageFormatJPEG), ImgOk);
        // A pattern that stands for uncleared memory. A byte the read leaves out keeps 0xA5 and
        // breaks the comparison, in the colours as well as in alpha.
        std::vector<std::uint32_t> memory(48 * 256, 0xA5A5A5A5u);
        // The order matters: LoadStream creates the layer, then the caller attaches memory for it
        // and sets its depth, and after that the pixel read can fill it. The vector keeps
        // ownership, so it must outlive the read.
        image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
        image->GetLayers()[0].bitsPerPixel = 32;
        // The header read has moved the stream on, and the pixel read needs the file from its
        // start again.
        ASSERT_TRUE(stream.Seek(0, 0));
        ASSERT_EQ(image->ReadPixelsStream(stream), ImgOk);
        // EXPECT_TRUE on the comparison instead of EXPECT_EQ, so a mismatch does not print two
        // lists of 12288 pixels.
        EXPECT_TRUE(memory == expected.picture.pixels);
    }
}

TEST(JpegDecode, PixelReadRefusesAFileOfAnotherSize)
{
    PNMORACLE_REQUIRE(kCjpeg);
    TempDir dir;
    const Bytes small = CjpegOf(Smooth(16, 16), dir, {});
    const Bytes large = CjpegOf(Smooth(32, 16), dir, {});
    GImageLoaderJPG codec;
    GImage image(nullptr);
    GMemStream first(small.data(), static_cast<std::int32_t>(small.size()));
    GImageSource source;
    source.stream = &first;
    // This read fixes the layer at 16 x 16, and the memory below is sized by it.
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    // 256 pixels and 4 spare ones. The second file has 32 * 16 = 512 pixels, so decoding it into
    // this buffer would run past the end.
    std::vector<std::uint32_t> memory(16 * 16 + 4, 0xA5A5A5A5u);
    image.GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image.GetLayers()[0].bitsPerPixel = 32;
    GMemStream second(large.data(), static_cast<std::int32_t>(large.size()));
    // The same source now leads to a different file, as when a file is replaced between the header
    // read and the pixel read.
    source.stream = &second;
    EXPECT_EQ(codec.ReadPixels(source, image), ImgInvalidHeader);
    // The refusal has to come before the first pixel is written, so the filling is still there.
    EXPECT_EQ(memory[0], 0xA5A5A5A5u);
}

TEST(JpegThumbnail, DctScalingAndSampling)
{
    PNMORACLE_REQUIRE(kCjpeg);
    PNMORACLE_REQUIRE(kDjpeg);
    TempDir dir;
    // A reduction decodes fast (the fast transform, chroma not smoothed); a copy at the picture's
    // own scale decodes as the open does, to the same pixels (chroma subsampled 2x2 shows the
    // difference).
    struct Case {
        int w, h, box;
        int rw, rh;
        const char* sample;
        std::vector<std::string> decode; // the tool's options for the same decode
    };
    // The first picture needs a reduction by 40: the decode at 1/8 gives 500 x 125, and sampling
    // brings that to 100 x 25. The 400 x 200 pictures need 4: decoding at 1/2 gives 200 x 100 and
    // sampling does the other half. The last two fit their box, so no reduction takes place.
    const Case cases[] = {
        {4000, 1000, 100, 100, 25, "1x1", {"-scale", "1/8", "-dct", "fast", "-nosmooth"}},
        {400, 200, 100, 100, 50, "1x1", {"-scale", "1/2", "-dct", "fast", "-nosmooth"}},
        {400, 200, 100, 100, 50, "2x2", {"-scale", "1/2", "-dct", "fast", "-nosmooth"}},
        {60, 40, 100, 60, 40, "1x1", {}},
        {61, 43, 61, 61, 43, "2x2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " " + c.sample);
        const Bytes jpeg = CjpegOf(Smooth(c.w, c.h, 7), dir, {"-sample", c.sample});
        GImageLoaderJPG codec;
        Picture thumb;
        ASSERT_EQ(ReducedCopy(codec, jpeg, c.box, c.box, thumb), ImgOk);
        EXPECT_EQ(thumb.width, c.rw);
        EXPECT_EQ(thumb.height, c.rh);
        // An empty option list marks the cases at the picture's own scale. There the copy must
        // also equal the normal decode, once the alpha of that decode is cleared, since a reduced
        // copy carries alpha 0.
        if (c.decode.empty()) {
            GImageLoaderJPG open;
            Decoded full = Decode(open, jpeg);
            ASSERT_EQ(full.pixelStatus, ImgOk);
            for (std::uint32_t& px : full.picture.pixels)
                px &= 0x00FFFFFFu;
            EXPECT_TRUE(thumb == full.picture);
        }
        // The same decode by the library's tool, sampled the same way.
        const Picture reduced = DjpegOf(jpeg, dir, c.decode);
        // The sampler takes one source pixel for each result pixel and does not blend, so the
        // result can be compared exactly. It is built from the size djpeg delivered after scaling,
        // not from the size of the original.
        const ThumbnailSampler sampler(reduced.width, reduced.height, c.rw, c.rh);
        for (int y = 0; y < c.rh; ++y)
            for (int x = 0; x < c.rw; ++x)
                ASSERT_EQ(thumb.At(x, y), reduced.At(static_cast<int>(sampler.SourceColumn(x)), static_cast<int>(sampler.SourceRow(y))) & 0x00FFFFFFu)
                    << x << "," << y;
    }
}

// A main picture of one colour with an embedded thumbnail of another, made by exiftool.
class JpegEmbedded : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveTool(kExiftool), kExiftool);
        LW_REQUIRE_OUTSIDE(HaveTool(kCjpeg), kCjpeg);
        // A 4:3 picture with a thumbnail of the same shape, ready for each test of the fixture.
        // Tests that need other proportions call Made again in the same folder.
        m_file = Made(640, 480, 160, 120);
    }

    // A blue picture of width x height holding a red thumbnail of its own size.
    Bytes Made(int width, int height, int thumbWidth, int thumbHeight)
    {
        // The two plain colours tell which source a reduced copy came from: blue for the main
        // picture, red for the thumbnail.
        Picture blue{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, Rgb(0, 0, 255))};
        Picture red{thumbWidth, thumbHeight,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(thumbWidth) * thumbHeight, Rgb(255, 0, 0))};
        // The thumbnail has to be made first and copied to thumb.jpg, because the second CjpegOf
        // call overwrites made.jpg with the main picture.
        CjpegOf(red, m_dir, {});
        // copy_file fails when the target exists, and Made runs more than once in a folder, so the
        // previous thumbnail is removed first. Removing a missing file is no error.
        std::filesystem::remove(m_dir.File("thumb.jpg"));
        std::filesystem::copy_file(m_dir.File("made.jpg"), m_dir.File("thumb.jpg"));
        CjpegOf(blue, m_dir, {});
        // The "<=" form makes exiftool take the tag's value from the named file.
        // "-overwrite_original" keeps it from leaving a backup copy beside made.jpg.
        EXPECT_EQ(RunTool({kExiftool, "-q", "-overwrite_original", "-Make=Test", "-ExifImageWidth=" + std::to_string(width),
                           "-ExifImageHeight=" + std::to_string(height), "-ThumbnailImage<=" + m_dir.File("thumb.jpg"),
                           m_dir.File("made.jpg")}),
                  0);
        return ReadHostFile(m_dir.File("made.jpg"));
    }

    TempDir m_dir;
    Bytes m_file;
};

// The thumbnail stands in for a reduction only: a picture that fits the box is decoded itself, and
// a thumbnail whose copy would not have the picture's shape is passed over; one a pixel off gives
// a copy of the picture's own size.
TEST_F(JpegEmbedded, ThumbnailOnlyForAReductionOfTheSameShape)
{
    struct Case {
        const char* what;
        int width, height, thumbWidth, thumbHeight, box;
        int rw, rh;
        bool red;
    };
    // In the first case the box asks for 100 x 75 while the square thumbnail would give 100 x 100,
    // so it is passed over. In the last the picture gives 400 * 100 / 600 = 66 rows and the
    // thumbnail 108 * 100 / 160 = 67; one row apart is accepted, and the copy has the 66 rows of
    // the picture.
    const Case cases[] = {
        {"square thumbnail of a 4:3 picture", 640, 480, 160, 160, 100, 100, 75, false},
        {"3:2 thumbnail of a square picture", 100, 100, 160, 107, 100, 100, 100, false},
        {"picture fitting the box, thumbnail larger", 100, 75, 160, 120, 120, 100, 75, false},
        {"a pixel off: the thumbnail, at the picture's size", 600, 400, 160, 108, 100, 100, 66, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Made(c.width, c.height, c.thumbWidth, c.thumbHeight);
        GImageLoaderJPG codec;
        Picture thumb;
        ASSERT_EQ(ReducedCopy(codec, file, c.box, c.box, thumb), ImgOk);
        EXPECT_EQ(thumb.width, c.rw);
        EXPECT_EQ(thumb.height, c.rh);
        // Two opposite corners are looked at, so a copy that covers just part of its area with the
        // right source would be noticed.
        for (const std::uint32_t v : {thumb.At(0, 0), thumb.At(c.rw - 1, c.rh - 1)}) {
            // JPEG does not keep pure colours exactly, so the strong channel is tested against a
            // threshold and not for 255.
            if (c.red)
                EXPECT_GT((v >> 16) & 255, 200u);
            else
                EXPECT_GT(v & 255, 200u);
        }
    }
}

TEST_F(JpegEmbedded, SmallBoxIsServedFromTheThumbnail)
{
    struct Case {
        int box;
        int rw, rh;
        bool red;
    };
    // For a box of 100 the copy is 100 x 75, which the 160 x 120 thumbnail can supply. For 200 it
    // is 200 x 150, larger than the thumbnail, so the main picture has to be decoded.
    const Case cases[] = {{100, 100, 75, true}, {200, 200, 150, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        GImageLoaderJPG codec;
        Picture thumb;
        ASSERT_EQ(ReducedCopy(codec, m_file, c.box, c.box, thumb), ImgOk);
        EXPECT_EQ(thumb.width, c.rw);
        EXPECT_EQ(thumb.height, c.rh);
        const std::uint32_t v = thumb.At(c.rw / 2, c.rh / 2);
        if (c.red)
            EXPECT_GT((v >> 16) & 255, 200u);
        else
            EXPECT_GT(v & 255, 200u);
    }
}

TEST_F(JpegEmbedded, ReadExifFlagKeepsTheRecord)
{
    for (const bool keep : {false, true}) {
        GImageLoaderJPG codec;
        GImage image(nullptr);
        // The flag must be set before the header read, which is where the record is either
        // attached to the image or left out.
        image.SetReadExif(keep);
        GMemStream stream(m_file.data(), static_cast<std::int32_t>(m_file.size()));
        GImageSource source;
        source.stream = &stream;
        ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
        EXPECT_EQ(image.GetExif() != nullptr, keep);
        if (keep) {
            // 0x010F is the Make tag, which the fixture wrote through exiftool, so the record
            // holds this file's own tags.
            EXPECT_NE(image.GetExif()->FindTag(0x010F), nullptr);
            // The test disposes of the record itself; it is a separate object that the header read
            // attached to the image.
            delete image.GetExif();
        }
    }
}

TEST_F(JpegEmbedded, SavingKeepsExifWithNewSizeAndThumbnail)
{
    PNMORACLE_REQUIRE(kDjpeg);
    // Stays alive past the save on purpose: the writer changes these tags, and the checks below
    // look at them as well as at the file.
    ExifTags exif;
    {
        GMemStream stream(m_file.data(), static_cast<std::int32_t>(m_file.size()));
        ASSERT_TRUE(exif.Read(stream));
    }
    // Size and colour both differ from the source of the EXIF data (640 x 480, blue with a red
    // thumbnail), so values or a thumbnail carried over unchanged would show.
    const Picture green{320, 200, std::vector<std::uint32_t>(320 * 200, Rgb(0, 255, 0))};
    GImageLoaderJPG codec;
    GImageStatus status = 0xFF;
    const Bytes saved = EncodeWith(codec, green, status, &exif);
    ASSERT_EQ(status, ImgOk);
    // No JFIF header: the APP1 block follows SOI.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));
    EXPECT_FALSE(HasSegment(saved, 0xE0));
    // 40962 and 40963 are the EXIF pixel width and height. They held 640 and 480 when the record
    // was read and now give the size of the saved picture.
    EXPECT_STREQ(exif.FindTag(40962)->GetValue().c_str(), "320");
    EXPECT_STREQ(exif.FindTag(40963)->GetValue().c_str(), "200");
    // 514 is the thumbnail's length in bytes. Its presence is asserted because the last check of
    // the test dereferences it.
    ASSERT_NE(exif.FindTag(514), nullptr);

    // The written file, read by exiftool: the new size and a green 160 x 100 thumbnail.
    WriteHostFile(m_dir.File("saved.jpg"), saved);
    // "-s3" prints bare values, one to a line, and "-n" keeps them as plain numbers, so the output
    // can be compared as one string. Make comes last and shows that tags the save has no reason to
    // touch survive.
    ASSERT_EQ(RunTool({kExiftool, "-s3", "-n", "-ExifImageWidth", "-ExifImageHeight", "-Make", m_dir.File("saved.jpg")}, "",
                      m_dir.File("tags.txt")),
              0);
    const Bytes tags = ReadHostFile(m_dir.File("tags.txt"));
    EXPECT_EQ(std::string(tags.begin(), tags.end()), "320\n200\nTest\n");
    ASSERT_EQ(RunTool({kExiftool, "-b", "-ThumbnailImage", m_dir.File("saved.jpg")}, "", m_dir.File("t.jpg")), 0);
    const Picture thumb = DjpegOf(ReadHostFile(m_dir.File("t.jpg")), m_dir);
    // 320 x 200 is halved to 160 x 100: the width reaches the limit first.
    EXPECT_EQ(thumb.width, 160);
    EXPECT_EQ(thumb.height, 100);
    EXPECT_GT((thumb.At(80, 50) >> 8) & 255, 200u);
    // The length recorded in the tags in memory must be the number of bytes exiftool extracts from
    // the file.
    EXPECT_EQ(std::to_string(ReadHostFile(m_dir.File("t.jpg")).size()), std::string(exif.FindTag(514)->GetValue().c_str()));
}

// ----- memory codec and EXIF block update

namespace {

// An EXIF block with IFD0 -> Exif IFD (PixelX/YDimension as SHORT) and IFD1 (513/514) with a
// thumbnail JPEG at the end; in either byte order.
Bytes MakeExifBlock(bool be, const Bytes& thumbnail, bool withThumbnailTags = true, std::uint32_t offsetDelta = 0,
                    std::uint32_t padding = 0)
{
    // The TIFF part of the block. Offsets stored in EXIF count from its first byte, so it is built
    // on its own and put behind the eight header bytes at the end.
    Bytes t;
    auto p16 = [&](std::uint32_t v) {
        if (be) { t.push_back(static_cast<std::uint8_t>(v >> 8)); t.push_back(static_cast<std::uint8_t>(v)); }
        else { t.push_back(static_cast<std::uint8_t>(v)); t.push_back(static_cast<std::uint8_t>(v >> 8)); }
    };
    auto p32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            t.push_back(static_cast<std::uint8_t>(be ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    // One directory entry of 12 bytes: tag, type, count and value. A SHORT (type 3) stands in the
    // first two bytes of the value field in either byte order, so the two filling bytes come after
    // it.
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        p16(tag); p16(type); p32(count);
        if (type == 3) { p16(value); p16(0); } else { p32(value); }
    };
    t = {static_cast<std::uint8_t>(be ? 'M' : 'I'), static_cast<std::uint8_t>(be ? 'M' : 'I')};
    p16(42);
    p32(8);
    // A directory takes 2 bytes for its count, 12 for each entry and 4 for the link to the next.
    // IFD0 at 8 with one entry puts the Exif IFD at 8 + 18 = 26, and that one with two entries
    // puts IFD1 at 26 + 30 = 56. Without padding the thumbnail then starts at 56 + 30 = 86.
    const std::uint32_t ifd0 = 8, exifIfd = ifd0 + 2 + 12 + 4, ifd1 = exifIfd + 2 + 24 + 4;
    const std::uint32_t thumbAt = ifd1 + 2 + 24 + 4 + padding;
    // The entries have to be written in exactly the order and number assumed by the offsets above,
    // since nothing corrects them later.
    p16(1); entry(34665, 4, 1, exifIfd); p32(ifd1);
    // 11 and 22 match no picture size used in these tests, so an update that left them alone would
    // be noticed.
    p16(2); entry(40962, 3, 1, 11); entry(40963, 3, 1, 22); p32(0);
    if (withThumbnailTags) {
        // offsetDelta falsifies the recorded position and nothing else; the thumbnail itself stays
        // where it is.
        p16(2); entry(513, 4, 1, thumbAt + offsetDelta); entry(514, 4, 1, static_cast<std::uint32_t>(thumbnail.size())); p32(0);
    } else {
        // Two unrelated entries take the place of 513 and 514, so IFD1 keeps its size and the
        // other offsets stay right.
        p16(2); entry(0x0103, 3, 1, 6); entry(0x0128, 3, 1, 2); p32(0);
    }
    t.insert(t.end(), padding, 0);
    t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    // The length counts its own two bytes and the six of the Exif name, but not the marker, which
    // is not part of the block. A thumbnail of 700 bytes gives 86 + 700 + 8 = 794, stored as 3 and
    // 26. Two bytes hold at most 65535.
    const std::size_t length = t.size() + 8;
    Bytes b = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'E', 'x', 'i', 'f', 0, 0};
    b.reserve(b.size() + t.size());
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

// A block in malloc memory, as the update functions take the pointer by reference or address and
// may put another block in its place. The caller frees whatever pointer it holds after the call
// with std::free.
std::uint8_t* Malloced(const Bytes& b)
{
    auto* p = static_cast<std::uint8_t*>(std::malloc(b.size()));
    std::memcpy(p, b.data(), b.size());
    return p;
}

// Takes the size from the block's own big-endian length, because an update can change it and
// returns the length of the thumbnail, not of the block.
Bytes BlockBytes(const std::uint8_t* block)
{
    const std::size_t length = (static_cast<std::size_t>(block[0]) << 8) | block[1];
    return Bytes(block, block + length);
}

Bytes EncodeSmall(int w, int h)
{
    const Picture p = Smooth(w, h);
    std::size_t length = 0;
    // No EXIF block is passed, so the result is a bare JPEG fit to be embedded as a thumbnail. The
    // returned memory belongs to the caller and is released with std::free.
    std::uint8_t* data = EncodeJpegMemory(reinterpret_cast<const std::uint8_t*>(p.pixels.data()), w, h, JpegOptions{}, nullptr, length);
    Bytes out(data, data + length);
    std::free(data);
    return out;
}

// The embedded thumbnail's size through the reader's own tables.
bool ThumbnailSize(const Bytes& block, int& w, int& h)
{
    ExifTags exif;
    if (!exif.ReadBlock(block.data(), static_cast<std::uint32_t>(block.size())))
        return false;
    const std::int64_t at = exif.GetThumbnailOffset(); // counts from a marker at 0: 10 + offset
    const ExifTag* length = exif.FindThumbnailTag(514);
    if (at <= 0 || !length)
        return false;
    // In a file 10 bytes come before the TIFF part: the marker, the length and the Exif name. The
    // block lacks the marker, so there it is 8. A thumbnail at offset 86 is reported as 96 and
    // starts at byte 94 of the block.
    const std::size_t start = static_cast<std::size_t>(at - 10 + 8);
    return ReadJpegSize(block.data() + start, block.size() - start, w, h);
}

} // namespace

TEST(JpegMemory, EncodedDataHasNoJfifAndCarriesTheBlockFirst)
{
    const Picture p = Smooth(40, 30);
    std::size_t length = 0;
    std::uint8_t* plain = EncodeJpegMemory(reinterpret_cast<const std::uint8_t*>(p.pixels.data()), 40, 30, JpegOptions{}, nullptr, length);
    ASSERT_NE(plain, nullptr);
    const Bytes plainBytes(plain, plain + length);
    std::free(plain);
    EXPECT_FALSE(HasSegment(plainBytes, 0xE0));

    // The embedded thumbnail starts out as 16 x 16, so the 40 x 30 found further down can just
    // come from the picture being encoded.
    std::uint8_t* block = Malloced(MakeExifBlock(false, EncodeSmall(16, 16)));
    // The address of the pointer is passed because the encoder updates the block on the way and
    // may replace it. The block is therefore read after the call and freed separately from the
    // JPEG data.
    std::uint8_t* withExif = EncodeJpegMemory(reinterpret_cast<const std::uint8_t*>(p.pixels.data()), 40, 30, JpegOptions{}, &block, length);
    ASSERT_NE(withExif, nullptr);
    const Bytes exifBytes(withExif, withExif + length);
    std::free(withExif);
    EXPECT_EQ(Bytes(exifBytes.begin(), exifBytes.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));
    const Bytes updated = BlockBytes(block);
    // Behind SOI and the APP1 marker, four bytes in all, the file must hold the updated block byte
    // for byte, its length field included.
    EXPECT_EQ(Bytes(exifBytes.begin() + 4, exifBytes.begin() + 4 + static_cast<std::ptrdiff_t>(updated.size())), updated);
    int w = 0, h = 0;
    ASSERT_TRUE(ThumbnailSize(updated, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    std::free(block);
}

TEST(JpegMemory, RoundTripCopiesAlphaAndGivesTheLength)
{
    Picture p = Smooth(33, 17);
    // Gives neighbouring pixels different alpha values, i * 7 modulo 256. JPEG has no alpha, so
    // they can reach the output just by being copied from the input.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (p.pixels[i] & 0x00FFFFFFu) | (static_cast<std::uint32_t>(i * 7 & 255) << 24);
    std::vector<std::uint32_t> out(p.pixels.size(), 0);
    std::size_t length = 0;
    JpegOptions options;
    options.quality = 95;
    ASSERT_TRUE(JpegRoundTrip(reinterpret_cast<const std::uint8_t*>(p.pixels.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                              33, 17, options, length, nullptr));
    EXPECT_GT(length, 100u);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i] >> 24, p.pixels[i] >> 24);
    // A smooth picture at quality 95 loses little, so the bound is tight; a swap of the red and
    // blue channels would exceed it by far.
    EXPECT_LE(MaxDifference(Picture{33, 17, out}, p), 12);
    // A width of 0 is refused with false instead of being passed on as an empty picture.
    EXPECT_FALSE(JpegRoundTrip(reinterpret_cast<const std::uint8_t*>(p.pixels.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                               0, 17, options, length, nullptr));
}

TEST(JpegMemory, NewThumbnailSizes)
{
    struct Case {
        int w, h, tw, th;
    };
    // The new thumbnail fits into 160 x 120 and keeps the shape. 4000 x 3000 is divided by 25;
    // 3000 x 4000 is limited by its height and gives 90 x 120. 100 x 50 already fits and is not
    // enlarged. For 1000 x 2 the height would be 0.32 and is raised to 1.
    const Case cases[] = {{4000, 3000, 160, 120}, {3000, 4000, 90, 120}, {100, 50, 100, 50}, {1000, 2, 160, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.w) * c.h, 0xFF808080u);
        std::uint8_t* block = Malloced(MakeExifBlock(true, EncodeSmall(8, 8)));
        // The return value is the size of the new thumbnail in bytes, and 0 means that none was
        // put in. The block pointer may have changed, so the result is read through it afterwards.
        const std::uint32_t length = UpdateExifBlock(block, reinterpret_cast<const std::uint8_t*>(pixels.data()), c.w, c.h, 0, true);
        const Bytes updated = BlockBytes(block);
        std::free(block);
        ASSERT_GT(length, 0u);
        int w = 0, h = 0;
        ASSERT_TRUE(ThumbnailSize(updated, w, h));
        EXPECT_EQ(w, c.tw);
        EXPECT_EQ(h, c.th);
        // The dimensions are LONG now, in the block's byte order ("MM"); read back, they are the
        // rules' texts.
        ExifTags exif;
        ASSERT_TRUE(exif.ReadBlock(updated.data(), static_cast<std::uint32_t>(updated.size())));
        EXPECT_EQ(std::string(exif.FindTag(40962)->GetValue().c_str()), std::to_string(c.w) + " pixels");
        EXPECT_EQ(std::string(exif.FindTag(40963)->GetValue().c_str()), std::to_string(c.h) + " pixels");
        EXPECT_EQ(std::string(exif.FindThumbnailTag(514)->GetValue().c_str()), std::to_string(length) + " bytes");
    }
}

TEST(JpegMemory, BlocksThatCannotBeUpdatedStayUnchanged)
{
    const Bytes thumbnail = EncodeSmall(8, 8);
    // Noise: its thumbnail is several kilobytes.
    const std::vector<std::uint32_t> pixels = MakePicture(64, 64, 11).pixels;
    Bytes noTags = MakeExifBlock(false, thumbnail, false);
    Bytes outside = MakeExifBlock(false, thumbnail, true, 5000);
    Bytes badOrder = MakeExifBlock(false, thumbnail);
    // Byte 8 is the first byte of the TIFF part, behind the two length bytes and the six of the
    // Exif name. It turns "II" into "XI", which names no byte order.
    badOrder[8] = 'X';
    // The old thumbnail fits, a new one of the picture would not.
    Bytes big = MakeExifBlock(false, thumbnail, true, 0, 65300 - static_cast<std::uint32_t>(thumbnail.size()));
    struct Case {
        const char* what;
        Bytes block;
        // Tells whether the update gets as far as the dimension entries. They are rewritten before
        // the thumbnail is dealt with, so they change even when that step fails. With an unknown
        // byte order nothing can be read, and the block stays as it was.
        bool dimensionsWritten;
    };
    // The large block is 86 + 65300 + 8 = 65394 bytes long, which leaves 141 up to the limit of
    // 65535. That is far too little for a thumbnail of the noise picture to replace the small one.
    const Case cases[] = {
        // A stray FF D8 in the block is no thumbnail without tags 513 and 514.
        {"no thumbnail tags", noTags, true},
        {"thumbnail beyond the block", outside, true},
        {"unknown byte order", badOrder, false},
        {"new block over 65535 bytes", big, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t* block = Malloced(c.block);
        // Kept to show that a failed update leaves the caller with the same memory and not with a
        // moved copy.
        std::uint8_t* const before = block;
        const std::uint32_t length = UpdateExifBlock(block, reinterpret_cast<const std::uint8_t*>(pixels.data()), 64, 64, 0, true);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(block, before);
        Bytes expected = c.block;
        Bytes got = BlockBytes(block);
        ASSERT_EQ(got.size(), expected.size());
        // Only the dimension entries may have changed.
        ExifTags exif;
        if (c.dimensionsWritten) {
            ASSERT_TRUE(exif.ReadBlock(got.data(), static_cast<std::uint32_t>(got.size())));
            EXPECT_STREQ(exif.FindTag(40962)->GetValue().c_str(), "64 pixels");
        } else {
            EXPECT_EQ(got, expected);
        }
        // The thumbnail bytes at the end are untouched.
        const auto tail = static_cast<std::ptrdiff_t>(thumbnail.size());
        // The thumbnail is the last thing in the block, so it is compared from the end, which
        // works whatever padding stands before it.
        EXPECT_TRUE(std::equal(got.end() - tail, got.end(), expected.end() - tail));
        std::free(block);
    }
}

TEST(JpegMemory, TransformTurnsTheThumbnail)
{
    std::uint8_t* block = Malloced(MakeExifBlock(false, EncodeSmall(32, 16)));
    // Without pixels no new thumbnail can be drawn, so the existing one is turned: 32 x 16 becomes
    // 16 x 32. 480 and 640 are the dimensions of the main picture after the turn.
    const std::uint32_t length = UpdateExifBlock(block, nullptr, 480, 640, JpegTransformRotate90, true);
    EXPECT_GT(length, 0u);
    int w = 0, h = 0;
    ASSERT_TRUE(ThumbnailSize(BlockBytes(block), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 32);
    std::free(block);
    // The length is a variable because the function takes it by reference. Data that is not a JPEG
    // gives a null pointer, so there is nothing to free.
    std::size_t bad = 5;
    const std::uint8_t junk[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(TransformJpegMemory(junk, bad, JpegTransformRotate90), nullptr);
}

// ----- lossless file transform

TEST(JpegTransformFile, SameScanDataAsJpegtran)
{
    PNMORACLE_REQUIRE(kCjpeg);
    PNMORACLE_REQUIRE(kJpegtran);
    TempDir dir;
    struct Case {
        int w, h;
        int code;
        std::vector<std::string> tool;
    };
    // cjpeg's default 2x2 sampling makes units of 16 x 16 pixels. 64 x 48 is 4 by 3 whole units
    // and can be turned without loss, which "-perfect" insists on. 70 x 50 leaves 6 columns and 2
    // rows over; a partial unit cannot be moved to the opposite edge, so "-trim" drops it, and the
    // function must do the same.
    const Case cases[] = {
        {64, 48, JpegTransformRotate90, {"-rotate", "90", "-perfect"}},
        {64, 48, JpegTransformFlipH, {"-flip", "horizontal", "-perfect"}},
        {70, 50, JpegTransformRotate90, {"-rotate", "90", "-trim"}},
        {70, 50, JpegTransformRotate180, {"-rotate", "180", "-trim"}},
        {70, 50, JpegTransformTranspose, {"-transpose", "-trim"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w * 10 + c.code);
        const Bytes original = CjpegOf(Smooth(c.w, c.h, 3), dir, {});
        // The function changes its file in place, so it works on a copy named t.jpg. made.jpg
        // keeps the original for jpegtran.
        WriteHostFile(dir.File("t.jpg"), original);
        ASSERT_TRUE(TransformJpegFile(WindowsName(dir.File("t.jpg")).c_str(), c.code));
        const Bytes ours = ReadHostFile(dir.File("t.jpg"));
        std::vector<std::string> args = {kJpegtran};
        args.insert(args.end(), c.tool.begin(), c.tool.end());
        args.push_back(dir.File("made.jpg"));
        ASSERT_EQ(RunTool(args, "", dir.File("ref.jpg")), 0);
        const Bytes theirs = ReadHostFile(dir.File("ref.jpg"));
        // Compared from the baseline frame header on, which takes in the dimensions and the scan
        // data but not the headers before it, where the two may differ.
        EXPECT_EQ(FromMarker(ours, 0xC0), FromMarker(theirs, 0xC0));
        // Without EXIF the JFIF header stays, right after SOI.
        EXPECT_EQ(Bytes(ours.begin(), ours.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
        // No temporary file is left beside it.
        for (const std::string& name : HostEntries(dir))
            EXPECT_EQ(name.find(".lw-"), std::string::npos) << name;
    }
}

TEST(JpegTransformFile, ExifDimensionsAndThumbnailTurn)
{
    PNMORACLE_REQUIRE(kExiftool);
    PNMORACLE_REQUIRE(kCjpeg);
    TempDir dir;
    // The picture for the thumbnail comes first and is copied away, because the next CjpegOf call
    // overwrites made.jpg.
    CjpegOf(Smooth(160, 96), dir, {});
    std::filesystem::copy_file(dir.File("made.jpg"), dir.File("thumb.jpg"));
    CjpegOf(Smooth(640, 480), dir, {});
    ASSERT_EQ(RunTool({kExiftool, "-q", "-overwrite_original", "-Make=Test", "-Comment=keep me", "-ExifImageWidth=640",
                       "-ExifImageHeight=480", "-ThumbnailImage<=" + dir.File("thumb.jpg"), dir.File("made.jpg")}),
              0);
    ::chmod(dir.File("made.jpg").c_str(), 0640);
    // From here made.jpg is the turned file. The transform writes a replacement, so things outside
    // the JPEG data, such as the permission bits set above, have to be carried over and are
    // checked below.
    ASSERT_TRUE(TransformJpegFile(WindowsName(dir.File("made.jpg")).c_str(), JpegTransformRotate270));
    const Bytes turned = ReadHostFile(dir.File("made.jpg"));
    EXPECT_EQ(Bytes(turned.begin(), turned.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));
    // An EXIF block takes the place of the JFIF header, which the input still had as cjpeg wrote
    // it.
    EXPECT_FALSE(HasSegment(turned, 0xE0));
    struct stat info{};
    ASSERT_EQ(::stat(dir.File("made.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(RunTool({kExiftool, "-s3", "-n", "-ExifImageWidth", "-ExifImageHeight", "-Make", "-Comment", "-ImageWidth",
                       dir.File("made.jpg")}, "", dir.File("tags.txt")), 0);
    const Bytes tags = ReadHostFile(dir.File("tags.txt"));
    // The first two values are the EXIF dimensions, exchanged by the quarter turn. The last is the
    // width from the frame itself, so tags and picture agree. Make and the comment show that other
    // metadata is kept.
    EXPECT_EQ(std::string(tags.begin(), tags.end()), "480\n640\nTest\nkeep me\n480\n");
    ASSERT_EQ(RunTool({kExiftool, "-b", "-ThumbnailImage", dir.File("made.jpg")}, "", dir.File("t.jpg")), 0);
    const Bytes thumb = ReadHostFile(dir.File("t.jpg"));
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJpegSize(thumb.data(), thumb.size(), w, h));
    // 160 x 96 consists of whole units of 16 (10 by 6), so the thumbnail turns to 96 x 160 without
    // losing an edge.
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 160);
}

TEST(JpegTransformFile, FailuresLeaveTheOriginal)
{
    TempDir dir;
    // Made with the library's own encoder, so this test needs no outside tool.
    Bytes damaged = EncodeSmall(64, 64);
    damaged.resize(damaged.size() / 2); // the library warns about the missing end: no replacement
    const Bytes text = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    for (const Bytes& content : {damaged, text}) {
        WriteHostFile(dir.File("a.jpg"), content);
        EXPECT_FALSE(TransformJpegFile(WindowsName(dir.File("a.jpg")).c_str(), JpegTransformRotate90));
        EXPECT_EQ(ReadHostFile(dir.File("a.jpg")), content);
        // The folder must hold the original alone, so a temporary file left by a failed attempt
        // would be noticed.
        EXPECT_EQ(HostEntries(dir), std::vector<std::string>{"a.jpg"});
    }
    EXPECT_FALSE(TransformJpegFile("", JpegTransformRotate90));
    EXPECT_FALSE(TransformJpegFile(WindowsName(dir.File("missing.jpg")).c_str(), JpegTransformRotate90));
    WriteHostFile(dir.File("b.jpg"), EncodeSmall(16, 16));
    // The file itself is whole here, so the refusal comes from the transform code 8 and not from
    // the data.
    EXPECT_FALSE(TransformJpegFile(WindowsName(dir.File("b.jpg")).c_str(), 8));
}

TEST(JpegPool, FileRoundTripThroughGImage)
{
    TempDir dir;
    GImageLoaderPool pool{GString()};
    const Picture p = Smooth(50, 40);
    // One name serves for saving and for both reads, so the test passes through real files and not
    // through a memory stream.
    const GFileName name(WindowsName(dir.File("x.jpg")).c_str());
    {
        // The inner scope ends the saving image and its pixel copy before the file is loaded, so
        // nothing below can come from them.
        std::unique_ptr<GImage> image(pool.NewImage());
        image->SetFormat(ImageFormatJPEG);
        GLayerDesc layer;
        layer.width = 50;
        layer.height = 40;
        layer.bitsPerPixel = 32;
        std::vector<std::uint32_t> copy = p.pixels;
        layer.pixels = reinterpret_cast<std::uint8_t*>(copy.data());
        image->AddLayer(layer);
        ASSERT_EQ(image->Save(name), ImgOk);
    }
    std::unique_ptr<GImage> image(pool.NewImage());
    ASSERT_EQ(image->Load(name), ImgOk);
    EXPECT_EQ(image->GetFormat(), ImageFormatJPEG);
    std::vector<std::uint32_t> memory(50 * 40, 0);
    // Load has read the header and created the layer, but the pixels need memory from the caller
    // first. ReadPixels then goes to the file a second time by name.
    image->GetLayers()[0].pixels = reinterpret_cast<std::uint8_t*>(memory.data());
    image->GetLayers()[0].bitsPerPixel = 32;
    ASSERT_EQ(image->ReadPixels(name), ImgOk);
    EXPECT_LE(MaxDifference(Picture{50, 40, memory}, p), 16);
    // The buffer was filled with zeros, so an alpha of 255 must have been set by the read.
    EXPECT_EQ(memory[0] >> 24, 255u);
}
