// Enhanced metafiles: which byte streams make a metafile, its header, and playing it into a DC.
#include "platform/win32/WinMetafile.h"

#include "GdiTestSupport.h"
#include "tests/support/HostileMetafiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <emf2svg.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Every metafile the platform plays reaches the drawing library through this function of the test
// program, which takes the library's place (the program's definition comes first when the platform's
// metafile module binds its call). It hands the library a copy of the bytes that ends where an
// inaccessible page begins, so that a read past the bytes present ends the test in every build,
// not only where the address sanitizer watches the heap.
namespace {

using Emf2SvgOfMetafileTest = int (*)(char*, size_t, char**, size_t*, generatorOptions*);

const char* g_guardOfMetafileTest = nullptr;

void ReadPastEndOfMetafileTest(int, siginfo_t* info, void*)
{
    const char* at = static_cast<const char*>(info->si_addr);
    const long page = sysconf(_SC_PAGESIZE);
    static const char pastEnd[] = "the drawing library read past the end of the metafile's bytes\n";
    static const char elsewhere[] = "the drawing library crashed while playing a metafile\n";
    const bool beyond = g_guardOfMetafileTest && at >= g_guardOfMetafileTest && at < g_guardOfMetafileTest + page;
    [[maybe_unused]] ssize_t n = beyond ? write(2, pastEnd, sizeof pastEnd - 1) : write(2, elsewhere, sizeof elsewhere - 1);
    _exit(3);
}

} // namespace

namespace {

// This test's own bounds of a drawing's work, in its own numbers, so that a budget of the drawing
// made looser fails it: the pixels the shapes cover, 64 times the picture and once more for every
// 16 KB of the file, at most 2^26; the rasterizer's steps, a step for every pixel of the picture
// (at least 2^20) and 64 for every byte, at most 2^25.
double DrawnBoundWinMetafile(std::uint64_t fileBytes, std::uint64_t pixels)
{
    return static_cast<double>(std::min<std::uint64_t>((64 + fileBytes / 16384) * pixels, std::uint64_t{1} << 26));
}

double StepBoundWinMetafile(std::uint64_t fileBytes, std::uint64_t pixels)
{
    return static_cast<double>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(pixels, std::uint64_t{1} << 20) + 64 * fileBytes, std::uint64_t{1} << 25));
}

} // namespace

extern "C" int emf2svg(char* contents, size_t length, char** out, size_t* outLength, generatorOptions* options)
{
    // The library is the platform's metafile module's own (loaded beside it, out of the process's
    // global names), found by its file name; the test program exports this function, so the module
    // binds to it.
    static const auto library = [] {
        void* next = dlsym(RTLD_NEXT, "emf2svg");
        if (!next) {
            if (void* loaded = dlopen("libemf2svg.so.1", RTLD_LAZY | RTLD_NOLOAD))
                next = dlsym(loaded, "emf2svg");
        }
        return reinterpret_cast<Emf2SvgOfMetafileTest>(next);
    }();
    if (!library)
        return 0;
    // One metafile at a time: the signal handlers and the guard are the process's.
    static std::mutex one;
    const std::lock_guard<std::mutex> lock(one);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = (length + page - 1) / page * page;
    void* mapped = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return 0;
    char* guard = static_cast<char*>(mapped) + span;
    mprotect(guard, page, PROT_NONE);
    char* bytes = guard - length;
    std::memcpy(bytes, contents, length);
    struct sigaction caught{}, previousSegv{}, previousBus{};
    caught.sa_sigaction = ReadPastEndOfMetafileTest;
    caught.sa_flags = SA_SIGINFO;
    g_guardOfMetafileTest = guard;
    sigaction(SIGSEGV, &caught, &previousSegv);
    sigaction(SIGBUS, &caught, &previousBus);
    const int converted = library(bytes, length, out, outLength, options);
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
    g_guardOfMetafileTest = nullptr;
    munmap(mapped, span + page);
    return converted;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Record(std::uint32_t type, const std::vector<std::uint32_t>& fields)
{
    Bytes out;
    Put32(out, type);
    Put32(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields)
        Put32(out, f);
    return out;
}

// Header of a 40 x 20 pixel drawing (frame at 96 dpi), a red brush, a rectangle, the end record.
Bytes RedRectangle()
{
    Bytes out = Record(EMR_HEADER, {0, 0, 39, 19, 0, 0, 1058, 529, ENHMETA_SIGNATURE, 0x10000, 0, 4, 2, 0, 0,
                                     0, 1024, 768, 270, 203});
    for (const Bytes& r : {Record(39, {1, 0, 0x0000FF, 0}), Record(37, {1}), Record(43, {10, 5, 30, 15}),
                           Record(EMR_EOF, {0, 16, 20})})
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(WinMetafile, WhichBytesMakeAMetafile)
{
    const Bytes good = RedRectangle();
    Bytes badSignature = good;
    badSignature[40] = 'X';
    Bytes oddLength = good;
    oddLength[88 + 4] = 13; // the brush record's length is not a multiple of 4
    Bytes pastEnd = good;
    pastEnd[88 + 5] = 0x10;
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    struct Case {
        const char* what;
        Bytes bytes;
        bool made;
    };
    const Case cases[] = {
        {"sound", good, true},
        {"bytes after the end record are ignored", trailing, true},
        {"no signature", badSignature, false},
        {"record length not a multiple of 4", oddLength, false},
        {"record past the end", pastEnd, false},
        {"no end record", Bytes(good.begin(), good.end() - 20), false},
        {"short header", Bytes(good.begin(), good.begin() + 60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data());
        EXPECT_EQ(mf != nullptr, c.made);
        if (mf) {
            EXPECT_TRUE(DeleteEnhMetaFile(mf));
            EXPECT_FALSE(DeleteEnhMetaFile(mf));
        }
    }
}

TEST(WinMetafile, HeaderAndPlaying)
{
    const Bytes bytes = RedRectangle();
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(GetEnhMetaFileHeader(mf, 0, nullptr), 88u);
    ENHMETAHEADER header{};
    ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof header, &header), sizeof header);
    EXPECT_EQ(header.rclBounds.right, 39);
    EXPECT_EQ(header.rclFrame.right, 1058);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(header.szlDevice.cx, 1024);

    // Played into the right half of an 80 x 20 white canvas.
    GdiCanvas canvas(80, 20, 0xFFFFFFFFu);
    const RECT target{40, 0, 80, 20};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
    EXPECT_EQ(canvas.at(60, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(canvas.at(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.at(42, 2) & 0xFFFFFFu, 0xFFFFFFu);

    const RECT empty{10, 10, 10, 20};
    EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, mf, &empty));
    EXPECT_FALSE(PlayEnhMetaFile(nullptr, mf, &target));
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
    EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, mf, &target));
    EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof header, &header), 0u);
}


// A header whose description names text beyond its record, or beyond the bytes present, still
// plays: the drawing library never reads where the fields point (the sanitizers see to that).
TEST(WinMetafile, AHeaderTextBeyondItsRecordIsNotRead)
{
    const Bytes good = RedRectangle();
    const auto size = static_cast<std::uint32_t>(good.size());
    const struct {
        std::uint32_t count, offset;
    } cases[] = {{0, size}, {10, size - 2}, {1, 80}, {100, 88}, {0xFFFFFFFFu, 88}, {0xFFFFFFFFu, 0xFFFFFFF0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " characters at " + std::to_string(c.offset));
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[60 + i] = static_cast<std::uint8_t>(c.count >> (8 * i));
            bytes[64 + i] = static_cast<std::uint8_t>(c.offset >> (8 * i));
        }
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(mf, nullptr);
        GdiCanvas canvas(40, 20, 0xFFFFFFFFu);
        const RECT target{0, 0, 40, 20};
        EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
        EXPECT_EQ(canvas.at(20, 10) & 0xFFFFFFu, 0xFF0000u);
        DeleteEnhMetaFile(mf);
    }
}


// A found file: a header record of 108 bytes whose (empty) description starts where the file ends.
TEST(WinMetafile, AFoundHeaderWhoseTextStartsAtTheEndOfTheFileIsNotRead)
{
    const Bytes bytes = {
        0x01, 0x00, 0x00, 0x00, 0x6c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x78, 0x00, 0x00, 0x00, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x44, 0x08, 0x00, 0x00, 0x22, 0x04, 0x00, 0x00, 0x20, 0x45, 0x4d, 0x46, 0x00, 0x00, 0x01, 0x00,
        0xbc, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xbc, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x0e, 0x01, 0x00, 0x00, 0xcb, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xb0, 0x1e, 0x04, 0x00, 0xf8, 0x4e, 0x03, 0x00, 0x27, 0x00, 0x00, 0x00,
        0x18, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x2b, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00,
        0x3c, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
    };
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    GdiCanvas canvas(40, 20, 0xFFFFFFFFu);
    const RECT target{0, 0, 40, 20};
    // The drawing library reads no byte past the file (the program's stand-in for the library ends
    // the test if it does), and the file's red rectangle is drawn.
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            red += (canvas.at(x, y) & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
    EXPECT_GT(red, 20);
    EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(canvas.at(39, 19) & 0xFFFFFFu, 0xFFFFFFu);
    DeleteEnhMetaFile(mf);
}

} // namespace

namespace {

// A 100 x 100 pixel drawing of the records after a red brush, and the end record.
Bytes RedDrawing(const std::vector<Bytes>& shapes)
{
    Bytes body;
    for (const Bytes& r : {Record(39, {1, 0, 0x0000FF, 0}), Record(37, {1})})
        body.insert(body.end(), r.begin(), r.end());
    for (const Bytes& r : shapes)
        body.insert(body.end(), r.begin(), r.end());
    const Bytes end = Record(EMR_EOF, {0, 16, 20});
    body.insert(body.end(), end.begin(), end.end());
    Bytes out = Record(EMR_HEADER, {0, 0, 99, 99, 0, 0, 2646, 2646, ENHMETA_SIGNATURE, 0x10000,
                                    static_cast<std::uint32_t>(88 + body.size()),
                                    static_cast<std::uint32_t>(shapes.size() + 4), 2, 0, 0, 0, 1024, 768, 270, 203});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// 2,000 squares of 2 x 2 pixels side by side, 50 a row: little to draw for many records.
std::vector<Bytes> SmallSquaresWinMetafile()
{
    std::vector<Bytes> squares;
    for (std::uint32_t i = 0; i < 2000; ++i)
        squares.push_back(Record(43, {i % 50 * 2, i / 50 * 2, i % 50 * 2 + 1, i / 50 * 2 + 1}));
    return squares;
}

// A drawing played in the work-bound tests, and whether all of its records are drawn.
struct BoundCaseWinMetafile {
    const char* what;
    Bytes bytes;
    bool whole;
};

} // namespace

// A metafile's drawing is bounded by its bytes: of 5,000 ellipses over the whole picture only a
// run from the start is drawn, its measured pixels within the bound, and the picture shows them;
// 2,000 small squares are all drawn, measured about once (a first run spending little of the work
// is followed by all the records, not by runs four times as long each).
TEST(WinMetafile, DrawingWorkIsBoundedByTheBytes)
{
    const std::vector<Bytes> ellipses(5000, Record(42, {0, 0, 99, 99}));
    const std::vector<Bytes> squares = SmallSquaresWinMetafile();
    const BoundCaseWinMetafile cases[] = {{"5,000 ellipses", RedDrawing(ellipses), false},
                                          {"2,000 squares", RedDrawing(squares), true}};
    for (const BoundCaseWinMetafile& c : cases) {
        SCOPED_TRACE(c.what);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data());
        ASSERT_NE(mf, nullptr);
        GdiCanvas canvas(100, 100, 0xFFFFFFFFu);
        const RECT target{0, 0, 100, 100};
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
        DeleteEnhMetaFile(mf);
        const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
        EXPECT_EQ(play.records, (c.whole ? squares.size() : ellipses.size()) + 2);
        EXPECT_LE(play.pixels, DrawnBoundWinMetafile(c.bytes.size(), 100 * 100));
        if (c.whole) {
            EXPECT_EQ(play.recordsDrawn, play.records);
            // Measured about once: a first run of 64, then all of them (a square's fill and its
            // outline are two outlines).
            EXPECT_LE(play.outlinesMeasured, 2 * (64 + play.records));
        } else {
            EXPECT_EQ(canvas.at(50, 50) & 0xFFFFFFu, 0xFF0000u);
            EXPECT_GT(play.recordsDrawn, 60u);
            EXPECT_LT(play.recordsDrawn, play.records / 4);
        }
    }
}

// A run of records measured past the work the bytes buy stops being worked out once it passes
// it, and nothing else changes: the same records are drawn, measured as covering the same pixels,
// into the same picture as when every run is measured whole; for a file far beyond the bound, the
// run measured after the one drawn (four times as long) is worked out only as far as the bound,
// which leaves fewer than half the outlines to work out.
TEST(WinMetafile, MeasuringStopsAtTheWorkBoundWithoutChangingTheDrawing)
{
    std::vector<Bytes> mixed;
    for (std::uint32_t i = 0; i < 3000; ++i)
        mixed.push_back(i % 2 ? Record(42, {i % 40, i % 30, 99 - i % 20, 99 - i % 10})
                              : Record(43, {i % 90, i % 70, i % 90 + 10, i % 70 + 30}));
    const BoundCaseWinMetafile cases[] = {
        {"5,000 ellipses", RedDrawing(std::vector<Bytes>(5000, Record(42, {0, 0, 99, 99}))), false},
        {"3,000 ellipses and rectangles", RedDrawing(mixed), false},
        {"2,000 squares", RedDrawing(SmallSquaresWinMetafile()), true}};
    for (const BoundCaseWinMetafile& c : cases) {
        SCOPED_TRACE(c.what);
        lwplatform::EnhMetaFilePlay plays[2];
        std::vector<std::uint32_t> pictures[2];
        for (int whole = 0; whole < 2; ++whole) {
            HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data());
            ASSERT_NE(mf, nullptr);
            GdiCanvas canvas(100, 100, 0xFFFFFFFFu);
            const RECT target{0, 0, 100, 100};
            lwplatform::test::MeasureEnhMetaFileWhole(whole == 1);
            const BOOL played = PlayEnhMetaFile(canvas.dc, mf, &target);
            lwplatform::test::MeasureEnhMetaFileWhole(false);
            DeleteEnhMetaFile(mf);
            ASSERT_TRUE(played);
            plays[whole] = lwplatform::LastEnhMetaFilePlay();
            pictures[whole].assign(canvas.bits, canvas.bits + 100 * 100);
        }
        EXPECT_EQ(plays[0].records, plays[1].records);
        EXPECT_EQ(plays[0].recordsDrawn, plays[1].recordsDrawn);
        EXPECT_EQ(plays[0].pixels, plays[1].pixels);
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_EQ(plays[0].recordsDrawn == plays[0].records, c.whole);
        if (c.whole) {
            EXPECT_EQ(plays[0].outlinesMeasured, plays[1].outlinesMeasured);
        } else {
            EXPECT_GT(plays[0].recordsDrawn, 10u);
            EXPECT_LT(2 * plays[0].outlinesMeasured, plays[1].outlinesMeasured);
            EXPECT_GE(plays[1].outlinesMeasured, 4 * plays[0].recordsDrawn);
        }
    }
}

namespace {

// A text record (the wide form) of text at (4, y), its count given apart from the text it holds;
// its advances (8 each) follow the string.
Bytes WideText(const std::u16string& text, std::uint32_t count, std::uint32_t y)
{
    const auto held = static_cast<std::uint32_t>(text.size());
    const std::uint32_t dxAt = 76 + (2 * held + 3) / 4 * 4;
    std::vector<std::uint32_t> fields = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, 4, y, count, 76, 0, 0, 0,
                                         0xFFFFFFFFu, 0xFFFFFFFFu, dxAt};
    for (std::size_t i = 0; i < text.size(); i += 2)
        fields.push_back(text[i] | (i + 1 < text.size() ? std::uint32_t{text[i + 1]} << 16 : 0u));
    fields.insert(fields.end(), held, 8);
    return Record(84, fields);
}

} // namespace

// The text drawn is bounded by the characters its records really hold and by what the picture can
// show: a count beyond the record is cut to the characters the record holds (from its string to
// its end), a long string to what one line across the picture shows; the text is still drawn.
TEST(WinMetafile, TextIsBoundedByTheRecordsAndThePicture)
{
    const std::u16string ten(10, u'W');
    const std::u16string thousand(1000, u'W');
    // 100 x 100 pixels: a line crosses 200 of them, two characters to a pixel.
    constexpr std::uint64_t kLine = 400;
    struct Case {
        const char* what;
        Bytes record;
        std::uint64_t count, kept;
    };
    const Case cases[] = {
        {"a short string as it is", WideText(ten, 10, 40), 10, 10},
        {"a count beyond the record", WideText(ten, 100000, 40), 100000, (20 + 40) / 2},
        {"a count of the whole file", WideText(ten, 0xFFFFFFFFu, 40), 0xFFFFFFFFu, (20 + 40) / 2},
        {"a string longer than a line", WideText(thousand, 1000, 40), 1000, kLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = RedDrawing({c.record});
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(mf, nullptr);
        GdiCanvas canvas(100, 100, 0xFFFFFFFFu);
        const RECT target{0, 0, 100, 100};
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
        DeleteEnhMetaFile(mf);
        const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
        EXPECT_EQ(play.characters, c.kept);
        EXPECT_EQ(play.charactersLeftOut, c.count - c.kept);
        EXPECT_EQ(play.recordsDrawn, play.records);
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                dark += (canvas.at(x, y) & 0xFFu) < 0x80 ? 1 : 0;
        EXPECT_GT(dark, 0) << "the text is drawn";
    }
}

namespace {

// A font record (the wide form) of a face at height pixels, its lines turned by escapement tenths
// of a degree, into handle 2.
Bytes WideFont(std::int32_t height, std::int32_t escapement, const std::u16string& face)
{
    std::vector<std::uint32_t> fields = {2, static_cast<std::uint32_t>(height), 0, static_cast<std::uint32_t>(escapement),
                                         static_cast<std::uint32_t>(escapement), 400, 0, 0};
    std::u16string name = face;
    name.resize(32, u'\0');
    for (std::size_t i = 0; i < name.size(); i += 2)
        fields.push_back(name[i] | std::uint32_t{name[i + 1]} << 16);
    return Record(82, fields);
}

// A text record (the wide form) of text at (x, y), without advances.
Bytes WideTextAt(const std::u16string& text, std::uint32_t x, std::uint32_t y)
{
    const auto held = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint32_t> fields = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, x, y, held, 76, 0, 0, 0,
                                         0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    for (std::size_t i = 0; i < text.size(); i += 2)
        fields.push_back(text[i] | (i + 1 < text.size() ? std::uint32_t{text[i + 1]} << 16 : 0u));
    return Record(84, fields);
}

std::u16string Sentences(std::size_t characters)
{
    const std::u16string sentence = u"The quick brown fox jumps over the lazy dog, iiii llll .... WWWW. ";
    std::u16string out;
    while (out.size() < characters)
        out += sentence;
    out.resize(characters);
    return out;
}

} // namespace

// Characters whose places on their lines lie beyond the picture are not drawn, and the picture is
// the same to the pixel as the one drawn with every character: lines leaving the picture to the
// right, to the left (text aligned at its right end), slanting across it, in small and large faces;
// a line within the picture is drawn whole.
TEST(WinMetafile, TextBeyondThePictureIsCutWithoutChangingThePicture)
{
    const std::u16string longLine = Sentences(3000);
    constexpr std::uint32_t kAlignRight = 2;
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        bool cut;
    };
    const Case cases[] = {
        {"a 10-pixel fixed face", {WideFont(-10, 0, u"Courier New"), Record(37, {2}), WideTextAt(longLine, 4, 40)}, true},
        {"a 30-pixel face", {WideFont(-30, 0, u"Arial"), Record(37, {2}), WideTextAt(longLine, 4, 60)}, true},
        {"a 6-pixel face", {WideFont(-6, 0, u"Arial"), Record(37, {2}), WideTextAt(longLine, 4, 60)}, true},
        {"aligned at its right end",
         {WideFont(-14, 0, u"Arial"), Record(37, {2}), Record(22, {kAlignRight}), WideTextAt(longLine, 96, 50)},
         true},
        {"slanting at 45 degrees", {WideFont(-16, 450, u"Arial"), Record(37, {2}), WideTextAt(longLine, 4, 90)}, true},
        {"a line within the picture", {WideFont(-12, 0, u"Arial"), Record(37, {2}), WideTextAt(u"Wiggly", 4, 50)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = RedDrawing(c.records);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(mf, nullptr);
        const RECT target{0, 0, 100, 100};
        GdiCanvas whole(100, 100, 0xFFFFFFFFu);
        lwplatform::test::DrawEnhMetaFileTextUncut(true);
        ASSERT_TRUE(PlayEnhMetaFile(whole.dc, mf, &target));
        lwplatform::test::DrawEnhMetaFileTextUncut(false);
        EXPECT_EQ(lwplatform::LastEnhMetaFilePlay().charactersOffPicture, 0u);
        GdiCanvas cut(100, 100, 0xFFFFFFFFu);
        ASSERT_TRUE(PlayEnhMetaFile(cut.dc, mf, &target));
        DeleteEnhMetaFile(mf);
        const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
        if (c.cut) {
            EXPECT_GT(play.charactersOffPicture, play.characters / 2) << "most of the line lies beyond the picture";
        } else {
            EXPECT_EQ(play.charactersOffPicture, 0u);
        }
        int dark = 0, differ = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                dark += (whole.at(x, y) & 0xFFu) < 0x80 ? 1 : 0;
                differ += whole.at(x, y) != cut.at(x, y) ? 1 : 0;
            }
        EXPECT_GT(dark, 0) << "the text is drawn";
        EXPECT_EQ(differ, 0);
    }
}

// Glyphs are paid for by their pixels: many short strings in a face as tall as the picture (each
// glyph outlined and filled whole) are drawn only up to the drawing work the bytes buy, the rest
// of their characters left out; the same strings in a small face are all drawn.
TEST(WinMetafile, LargeGlyphsAreBoundedByTheirPixels)
{
    struct Case {
        const char* what;
        std::int32_t fontHeight;
        bool cut;
    };
    const Case cases[] = {
        {"a face as tall as the picture", -95, true},
        {"a 5-pixel face", -5, false},
    };
    constexpr int kStrings = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> records = {WideFont(c.fontHeight, 0, u"Arial"), Record(37, {2})};
        for (int i = 0; i < kStrings; ++i)
            records.push_back(WideTextAt(u"WM", 2, 2));
        const Bytes bytes = RedDrawing(records);
        HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(mf, nullptr);
        const RECT target{0, 0, 100, 100};
        GdiCanvas canvas(100, 100, 0xFFFFFFFFu);
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
        DeleteEnhMetaFile(mf);
        const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
        EXPECT_EQ(play.characters, 2u * kStrings);
        if (c.cut) {
            // A glyph of this face covers some 8,000 pixels of the picture (its size squared).
            EXPECT_GT(play.charactersOffPicture, 0u);
            EXPECT_LE(static_cast<double>((play.characters - play.charactersOffPicture) * 8000),
                      DrawnBoundWinMetafile(bytes.size(), 100 * 100));
        } else {
            EXPECT_EQ(play.charactersOffPicture, 0u);
        }
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                dark += (canvas.at(x, y) & 0xFFu) < 0x80 ? 1 : 0;
        EXPECT_GT(dark, 0) << "the first strings are drawn";
    }
}

namespace {

// The picture of a metafile played into a white 32-bit section of width x height, and what the
// play did.
struct PlayedWinMetafile {
    bool played = false;
    std::vector<std::uint32_t> pixels;
    lwplatform::EnhMetaFilePlay play;
};

PlayedWinMetafile PlayIntoSectionWinMetafile(const Bytes& bytes, int width, int height)
{
    PlayedWinMetafile out;
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!mf)
        return out;
    GdiCanvas canvas(width, height, 0xFFFFFFFFu);
    const RECT target{0, 0, width, height};
    out.played = PlayEnhMetaFile(canvas.dc, mf, &target) != FALSE;
    out.play = lwplatform::LastEnhMetaFilePlay();
    DeleteEnhMetaFile(mf);
    out.pixels.assign(canvas.bits, canvas.bits + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& p : out.pixels)
        p &= 0xFFFFFFu;
    return out;
}

} // namespace

// The rasterizer of the drawing's antialiased outlines walks every edge crossing a band of rows in
// each of its passes, and needs more passes the more cells the outline leaves: outlines whose
// edges cross every row again and again (a polygon zig-zagging from the top to the bottom row, a
// line zig-zagging so under a wide pen, a Bezier curve so) cost the square of their edges and
// rows (50 zig-zags over 4096 rows took 23 s). Their steps are counted before the drawing, and a
// drawing beyond the steps its bytes buy is left out from that record on; drawings whose outlines
// each cross the rows a few times (a triangle and an ellipse over the whole picture, 200 small
// wavy lines, 400 small squares) are drawn whole, as before.
TEST(WinMetafile, TheRasterizersStepsAreBoundedByTheBytes)
{
    using namespace hostilemetafiles;
    const int side = 400;
    std::vector<Bytes> sound = EmfBlackPen(1);
    for (std::uint32_t line = 0; line < 200; ++line) {
        std::vector<std::pair<int, int>> wave;
        for (int i = 0; i < 20; ++i)
            wave.emplace_back(static_cast<int>(line % 20) * 20 + i, static_cast<int>(line / 20) * 40 + (i % 4) * 5);
        sound.push_back(EmfPoly16(87, side, wave));
    }
    const std::vector<Bytes> brush = EmfBlackBrush();
    sound.insert(sound.end(), brush.begin(), brush.end());
    sound.push_back(EmfRecord(42, {0, 0, side - 1, side - 1}));
    for (std::uint32_t i = 0; i < 400; ++i)
        sound.push_back(EmfRecord(43, {i % 20 * 20, i / 20 * 20, i % 20 * 20 + 3, i / 20 * 20 + 3}));
    struct Case {
        const char* what;
        Bytes bytes;
        bool whole;
    };
    const Case cases[] = {
        {"a zig-zag polygon of 200 vertices", EmfZigZagPolygon(side, 200), false},
        {"a zig-zag line of 200 points under a 40-pixel pen", EmfWidePolyline(side, 40, 200), false},
        {"a zig-zag Bezier curve of 301 points", EmfLongBezier(side, 301), false},
        {"a triangle over the whole picture", EmfZigZagPolygon(side, 3), true},
        {"an ellipse, 200 wavy lines and 400 squares", Emf(side, sound), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayedWinMetafile played = PlayIntoSectionWinMetafile(c.bytes, side, side);
        const lwplatform::EnhMetaFilePlay& play = played.play;
        EXPECT_GT(play.records, 0u);
        EXPECT_LE(play.rasterSteps, StepBoundWinMetafile(c.bytes.size(), std::uint64_t{side} * side));
        if (c.whole) {
            EXPECT_TRUE(played.played);
            EXPECT_EQ(play.recordsDrawn, play.records);
            EXPECT_GT(play.rasterSteps, 0);
        } else {
            EXPECT_LT(play.recordsDrawn, play.records);
        }
    }
    // Within the bound, a zig-zag of twice the vertices costs far more than twice the steps.
    const PlayedWinMetafile four = PlayIntoSectionWinMetafile(EmfZigZagPolygon(side, 4), side, side);
    const PlayedWinMetafile eight = PlayIntoSectionWinMetafile(EmfZigZagPolygon(side, 8), side, side);
    ASSERT_EQ(eight.play.recordsDrawn, eight.play.records);
    EXPECT_GT(eight.play.rasterSteps, 2.5 * four.play.rasterSteps);
}

// A pen whose width maps to less than a pixel draws lines one pixel wide, as a cosmetic pen does,
// not a faint line of its fraction of a pixel (which the drawing library outlined ever more finely
// the thinner the pen: thousands of small ellipses under the default pen of a drawing scaled far
// down took seconds). A pen of a few pixels keeps its width.
TEST(WinMetafile, PensThinnerThanAPixelDrawOnePixelWide)
{
    using namespace hostilemetafiles;
    // Drawings of 4000 units played into 400 x 400 pixels: a unit is a tenth of a pixel.
    const auto line = [](int pen) {
        std::vector<Bytes> records = EmfBlackPen(pen);
        records.push_back(EmfPoly16(87, 4000, {{200, 2005}, {3800, 2005}}));
        return Emf(4000, records);
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint64_t thinStrokes;
        int darkRows; // black rows across the line in its middle
    };
    const Case cases[] = {
        {"a pen of a fifth of a pixel", line(2), 1, 1},
        {"a pen of half a pixel", line(5), 1, 1},
        {"a pen of three pixels", line(30), 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayedWinMetafile played = PlayIntoSectionWinMetafile(c.bytes, 400, 400);
        ASSERT_TRUE(played.played);
        EXPECT_EQ(played.play.thinStrokes, c.thinStrokes);
        int dark = 0;
        for (int y = 190; y < 210; ++y)
            dark += (played.pixels[static_cast<std::size_t>(y) * 400 + 200] & 0xFF) < 0x40 ? 1 : 0;
        EXPECT_EQ(dark, c.darkRows);
    }
    // 300 ellipses of a pixel under the default pen (a tenth of a pixel): each stroke is drawn one
    // pixel wide, and all of them are drawn.
    std::vector<Bytes> small = EmfBlackBrush();
    for (std::uint32_t i = 0; i < 300; ++i)
        small.push_back(EmfRecord(42, {i % 20 * 200, i / 20 * 200, i % 20 * 200 + 9, i / 20 * 200 + 9}));
    const PlayedWinMetafile ellipses = PlayIntoSectionWinMetafile(Emf(4000, small), 400, 400);
    ASSERT_TRUE(ellipses.played);
    EXPECT_EQ(ellipses.play.recordsDrawn, ellipses.play.records);
    EXPECT_EQ(ellipses.play.thinStrokes, 300u);
    EXPECT_LT(ellipses.pixels[0] & 0xFF, 0x40u);
}

// Played straight into a picture's pixels, a metafile comes out as played into a section selected
// into a memory DC: shapes, a wide pen, text.
TEST(WinMetafile, PlayingIntoPixelsDrawsAsIntoASection)
{
    using namespace hostilemetafiles;
    std::vector<Bytes> records = EmfBlackBrush();
    const std::vector<Bytes> pen = EmfBlackPen(7);
    records.insert(records.end(), pen.begin(), pen.end());
    records.push_back(EmfRecord(42, {10, 10, 150, 90}));
    records.push_back(EmfPoly16(87, 200, {{5, 95}, {100, 5}, {195, 95}}));
    Bytes font;
    Put32(font, 82);
    Put32(font, 8 + 4 + 92);
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(-20), 0u, 0u, 0u, 400u, 0u, 0u})
        Put32(font, v);
    for (int i = 0; i < 32; ++i) {
        font.push_back(i < 5 ? static_cast<std::uint8_t>("Arial"[i]) : 0);
        font.push_back(0);
    }
    records.push_back(font);
    records.push_back(EmfRecord(37, {3}));
    Bytes text = EmfRecord(84, {0, 0, 199, 99, 1, 0, 0, 20, 60, 4, 76, 0, 0, 0, 0, 0, 0, 84});
    for (char c : {'A', 'g', 'y', 'w'}) {
        text.push_back(static_cast<std::uint8_t>(c));
        text.push_back(0);
    }
    for (int i = 0; i < 4; ++i)
        Put32(text, 12);
    for (int i = 0; i < 4; ++i)
        text[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text.size() >> (8 * i));
    records.push_back(text);
    const Bytes bytes = Emf(200, records);
    const PlayedWinMetafile section = PlayIntoSectionWinMetafile(bytes, 200, 100);
    ASSERT_TRUE(section.played);
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(mf, nullptr);
    std::vector<std::uint32_t> pixels(200 * 100, 0xFFFFFFFFu);
    EXPECT_TRUE(lwplatform::PlayEnhMetaFileIntoPixels(mf, pixels.data(), 200, 100));
    EXPECT_EQ(lwplatform::LastEnhMetaFilePlay().recordsDrawn, section.play.recordsDrawn);
    DeleteEnhMetaFile(mf);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    int dark = 0;
    for (std::uint32_t p : pixels)
        dark += (p & 0xFF) < 128 ? 1 : 0;
    EXPECT_GT(dark, 1000);
    EXPECT_EQ(pixels, section.pixels);
}

// Clipping records that the next one replaces clip nothing (the converter gives each such record
// a clipping path of its own rectangle alone): they are left out before it sees them (100,000 of
// them took seconds), and the picture is the one drawn from the last of each run.
TEST(WinMetafile, ClippingRecordsTheNextOneReplacesAreLeftOut)
{
    using namespace hostilemetafiles;
    const auto clipped = [](int runs, int perRun) {
        std::vector<Bytes> records = EmfBlackBrush();
        for (int run = 0; run < runs; ++run) {
            for (int i = perRun - 1; i >= 0; --i) {
                const std::uint32_t at = static_cast<std::uint32_t>(run * 20 + i * 3);
                records.push_back(i % 2 ? EmfRecord(29, {at, at, at + 30, at + 30})
                                        : EmfRecord(30, {at, at, at + 60, at + 80}));
            }
            records.push_back(EmfRecord(43, {0, 0, 99, 99}));
        }
        return Emf(100, records);
    };
    const PlayedWinMetafile many = PlayIntoSectionWinMetafile(clipped(3, 1000), 100, 100);
    const PlayedWinMetafile last = PlayIntoSectionWinMetafile(clipped(3, 1), 100, 100);
    ASSERT_TRUE(many.played);
    ASSERT_TRUE(last.played);
    EXPECT_EQ(many.play.records, last.play.records);
    EXPECT_EQ(many.play.recordsDrawn, many.play.records);
    EXPECT_EQ(many.pixels, last.pixels);
    EXPECT_EQ(std::count(last.pixels.begin(), last.pixels.end(), 0u), 100 * 100);
}

// The converter's end of fontconfig after a font lookup reaches the window system's definition,
// which keeps fontconfig for Qt's fonts: an ended fontconfig stops the process on its check that no
// cache is in use, or leaves Qt's fonts with freed caches. Qt's text still draws after the call.
TEST(WinMetafile, TheConverterCannotEndFontconfigUnderQtsFonts)
{
    void* fini = dlsym(RTLD_DEFAULT, "FcFini");
    ASSERT_NE(fini, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(fini, &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    EXPECT_NE(std::string(info.dli_fname).find("liblwplatform.so"), std::string::npos)
        << "FcFini comes from " << info.dli_fname;
    reinterpret_cast<void (*)()>(fini)();
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Hi", 2, &size));
    EXPECT_GT(size.cx, 0);
    DeleteDC(dc);
}
