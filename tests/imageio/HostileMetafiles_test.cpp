// The costliest members of the metafile families whose drawing once cost far beyond their bytes,
// made here (tests/support/HostileMetafiles.h), each read on the program's two roads: as File >
// Open reads it (the load service's full read into a picture) and as the browser shows it (the
// file's descriptor: its facts, then a thumbnail). On both, the drawing's work stays within what the
// bytes buy (the work counters against the bounds), the shapes whose work lies beyond it are left
// out while those within it are drawn, and the read allocates no more than the picture itself and
// a little.
#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "imageio/CxKitMetafile.h"
#include "imageio/FileDesc.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "platform/win32/WinMetafile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/support/HostileMetafiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hm = hostilemetafiles;
using loadertest::FakeShell;
using pnmoracle::TempDir;

namespace {

// What one read did: its work by the counters, its allocations, and what it gave.
struct RoadOfHostileMetafiles {
    bool read = false;
    std::uint64_t shapes = 0, leftOut = 0, pixels = 0, steps = 0, laidOut = 0;
    std::size_t allocated = 0;
    std::uint32_t width = 0, height = 0; // the picture drawn
    std::uint32_t centre = 0;            // its pixel at the middle (0x00RRGGBB)
};

class CountsOfHostileMetafiles {
public:
    CountsOfHostileMetafiles()
    {
        for (int k = 0; k < readwork::KindCount; ++k)
            m_before[k] = readwork::Total(static_cast<readwork::Kind>(k));
    }
    void Into(RoadOfHostileMetafiles& road) const
    {
        road.shapes = Delta(readwork::MetafileShapes);
        road.leftOut = Delta(readwork::MetafileShapesLeftOut);
        road.pixels = Delta(readwork::MetafilePixels);
        road.steps = Delta(readwork::MetafileRasterSteps);
        road.laidOut = Delta(readwork::MetafileCharactersLaidOut);
    }

private:
    std::uint64_t Delta(readwork::Kind kind) const { return readwork::Total(kind) - m_before[kind]; }
    std::uint64_t m_before[readwork::KindCount] = {};
};

// File > Open: the load service's full read.
RoadOfHostileMetafiles OpenHostileMetafile(LoaderSrv& service, const std::string& host)
{
    RoadOfHostileMetafiles road;
    const CountsOfHostileMetafiles counts;
    std::unique_ptr<LW::Picture> picture;
    {
        const AllocationWatch watch;
        road.read = service.Load(GFileName(lwplatform::FromHostPath(host).c_str()), picture, 0, false, false, nullptr)
                    == LoaderSrv::Loaded;
        road.allocated = watch.TotalBytes();
    }
    counts.Into(road);
    if (road.read && picture) {
        const LW::Layer* background = picture->GetBackground();
        road.width = static_cast<std::uint32_t>(background->GetWidth());
        road.height = static_cast<std::uint32_t>(background->GetHeight());
        const GColor c =
            background->GetPixMap()->GetPixelColor(GPoint(background->GetWidth() / 2, background->GetHeight() / 2));
        road.centre = std::uint32_t{c.red} >> 8 << 16 | std::uint32_t{c.green} >> 8 << 8 | std::uint32_t{c.blue} >> 8;
    }
    return road;
}

// The browser: the file's descriptor reads its facts, then draws its thumbnail into 160 x 120.
RoadOfHostileMetafiles BrowseHostileMetafile(const std::string& host)
{
    RoadOfHostileMetafiles road;
    const CountsOfHostileMetafiles counts;
    LPITEMIDLIST absolute = ILCreateFromPathA(lwplatform::FromHostPath(host).c_str());
    if (!absolute)
        return road;
    FileDesc desc(nullptr, nullptr, absolute);
    {
        const AllocationWatch watch;
        desc.LoadInfo();
        road.read = desc.MakeThumbnail(160, 120);
        road.allocated = watch.TotalBytes();
    }
    counts.Into(road);
    const Thumbnail* thumbnail = desc.GetThumbnail();
    road.read = road.read && thumbnail && thumbnail->previewWidth > 0;
    if (thumbnail) {
        road.width = static_cast<std::uint32_t>(thumbnail->previewWidth);
        road.height = static_cast<std::uint32_t>(thumbnail->previewHeight);
    }
    return road;
}

// This test's own bounds of a drawing's work, in its own numbers, so that a budget of the drawing
// made looser fails it: the pixels the shapes cover, 64 times the picture and once more for every
// 16 KB of the file, at most 2^26 (a Windows metafile's shapes never held below 2^23 nor allowed
// beyond 2^25); the rasterizer's steps, a step for every pixel of the picture (at least 2^20) and
// 64 for every byte, at most 2^25.
std::uint64_t DrawnBoundOfHostileMetafiles(std::uint64_t fileBytes, std::uint64_t pixels)
{
    return std::min<std::uint64_t>((64 + fileBytes / 16384) * pixels, std::uint64_t{1} << 26);
}

std::uint64_t StepBoundOfHostileMetafiles(std::uint64_t fileBytes, std::uint64_t pixels)
{
    return std::min<std::uint64_t>(std::max<std::uint64_t>(pixels, std::uint64_t{1} << 20) + 64 * fileBytes,
                                   std::uint64_t{1} << 25);
}

// The middle of an opened picture not checked.
constexpr std::uint32_t kAnyCentreHostileMetafiles = 0xFFFFFFFFu;

struct FamilyOfHostileMetafiles {
    const char* what;
    const char* name;
    hm::Bytes file;
    bool enhanced;
    bool shapesLeftOut;   // the costly shape lies beyond the work its bytes buy (on the open road)
    std::uint32_t centre; // the picture's middle pixel once opened (0x00RRGGBB), or kAnyCentreHostileMetafiles
};

class HostileMetafiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.Ok());
        SetCurrentLoaderSrv(&service);
    }
    void TearDown() override { SetCurrentLoaderSrv(nullptr); }

    // Reads the family's file on both roads and checks each.
    void ReadOnBothRoads(const FamilyOfHostileMetafiles& family)
    {
        SCOPED_TRACE(family.what);
        const std::string host = dir.File(family.name);
        pnmoracle::WriteHostFile(host, family.file);
        for (const bool open : {true, false}) {
            SCOPED_TRACE(open ? "File > Open" : "browser");
            const RoadOfHostileMetafiles road = open ? OpenHostileMetafile(service, host) : BrowseHostileMetafile(host);
            ASSERT_TRUE(road.read);
            const std::uint64_t pictureBytes = std::uint64_t{road.width} * road.height * 4;
            const std::uint64_t pixels = std::uint64_t{road.width} * road.height;
            // The work: within what the bytes buy (a Windows metafile's shapes never fewer than
            // the least every drawing may spend), the rasterizer's steps alike.
            const std::uint64_t drawn = DrawnBoundOfHostileMetafiles(family.file.size(), pixels);
            const std::uint64_t shapeBound =
                family.enhanced ? drawn : std::clamp(drawn, std::uint64_t{1} << 23, std::uint64_t{1} << 25);
            EXPECT_LE(road.pixels, shapeBound);
            EXPECT_LE(road.steps, StepBoundOfHostileMetafiles(family.file.size(), pixels));
            EXPECT_LE(road.laidOut, 2 * (std::uint64_t{road.width} + road.height));
            if (open) {
                EXPECT_EQ(road.leftOut > 0, family.shapesLeftOut);
                if (family.centre != kAnyCentreHostileMetafiles) {
                    EXPECT_EQ(road.centre, family.centre);
                }
            }
            // The memory: the picture (opened), a few copies of the file's bytes and a few
            // megabytes, however large the drawing's shapes; never the picture again in a drawing
            // surface or a decoded copy.
            EXPECT_LE(road.allocated, (open ? pictureBytes : 0) + 8 * family.file.size() + (std::uint64_t{8} << 20));
        }
    }

    TempDir dir;
    FakeShell shell;
    LoaderSrv service;
};

} // namespace

// Text on the default opaque background: one line of 3,000 letters in a font 2,000 units high over
// 8192 x 2048 (3 KB), whose background box runs some three million pixels beyond the picture. The
// drawing library walked all of it (minutes to open); the background is drawn where it shows, as
// a line of 3,000 spaces on red shows.
TEST_F(HostileMetafiles, OpaqueTextOfTheLargestFontAndLongestString)
{
    hm::Bytes spaces(3000, ' ');
    lwtest::PutLe16(spaces, 0);
    lwtest::PutLe16(spaces, 0);
    const hm::Bytes onRed = hm::Wmf(8192, 2048, {hm::WmfRecord(0x0201, {0x00FF, 0}),
                                         hm::WmfRecord(0x02FB, {2000, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}),
                                         hm::WmfSelect(0), hm::WmfRecord(0x0521, {3000}, spaces)});
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"3,000 letters", "text.wmf", hm::WmfOpaqueText(8192, 2048, 2000, 3000), false, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"3,000 spaces on red", "red.wmf", onRed, false, false, 0xFF0000u},
         })
        ReadOnBothRoads(family);
}

// Polygons of 4096 x 4096 whose vertices zig-zag between the top and bottom rows: every edge
// crosses every row, and the rasterizer's work grows with the square of edges and rows (50
// vertices took 23 s to open, 150 minutes). Within the work the bytes buy, a few zig-zags are still
// drawn.
TEST_F(HostileMetafiles, ZigZagPolygonsOfTheMostVertices)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"enhanced, 15,000 vertices", "zigzag.emf", hm::EmfZigZagPolygon(4096, 15000), true, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"enhanced, 50 vertices", "zigzag50.emf", hm::EmfZigZagPolygon(4096, 50), true, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"enhanced, a triangle", "zigzag3.emf", hm::EmfZigZagPolygon(4096, 3), true, false,
                                      0x000000u},
             FamilyOfHostileMetafiles{"Windows, 15,000 vertices", "zigzag.wmf", hm::WmfZigZagPolygon(4096, 15000), false,
                                      true, 0xFFFFFFu},
             FamilyOfHostileMetafiles{"Windows, 16 vertices", "zigzag16.wmf", hm::WmfZigZagPolygon(4096, 16), false, false,
                                      kAnyCentreHostileMetafiles},
         })
        ReadOnBothRoads(family);
}

// Lines zig-zagging alike under a pen 300 pixels wide: the enhanced metafile's rasterizer fills
// the pen's outline (its work as the polygon's), the Windows metafile's library stamps a brush of
// the pen's size at every pixel of the line (one line of 4096 pixels took 3 s, 30 of them 84 s; a
// line of 2000 pixels under a pen the mapping stretches to 5656 x 141 pixels, 22 s).
TEST_F(HostileMetafiles, PolylinesUnderAWidePen)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"enhanced, 15,000 points", "pen.emf", hm::EmfWidePolyline(4096, 300, 15000), true, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"enhanced, 3 points", "pen3.emf", hm::EmfWidePolyline(4096, 300, 3), true, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"Windows, 15,000 points", "pen.wmf", hm::WmfWidePolyline(4096, 300, 15000), false,
                                      true, 0xFFFFFFu},
             FamilyOfHostileMetafiles{"Windows, 2 points", "pen2.wmf", hm::WmfWidePolyline(4096, 300, 2), false, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"Windows, a pen stretched by the mapping", "stretched.wmf",
                                      hm::WmfStretchedPenLine(), false, true, kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"Windows, 2 points under a 30-pixel pen", "pen30.wmf", hm::WmfWidePolyline(4096, 30, 2),
                                      false, false, 0x000000u},
         })
        ReadOnBothRoads(family);
}

// Lines zig-zagging alike under a pen one pixel wide, solid or dotted: the rasterizer fills the
// outline of even a thin stroke, and a step over it costs more than one over a fill's (6 points
// took 0.3 s of CPU to draw where the fills the same work buys take 0.15 s); a dotted line's
// outline is thousands of dots, each stepped over in every pass. Both are charged so: a few
// zig-zags are drawn, 6 are not (the middle of the picture, which the third line crosses, stays
// white).
TEST_F(HostileMetafiles, ThinAndDottedPolylinesAcrossThePicture)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"6 points, solid", "thin6.emf", hm::EmfWidePolyline(4096, 1, 6), true, true, 0xFFFFFFu},
             FamilyOfHostileMetafiles{"4 points, solid", "thin4.emf", hm::EmfWidePolyline(4096, 1, 4), true, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"6 points under a 5-pixel pen", "pen5.emf", hm::EmfWidePolyline(4096, 5, 6), true, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"6 points, dotted", "dotted6.emf", hm::EmfWidePolyline(4096, 1, 6, 2), true, true,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"2 points, dotted", "dotted2.emf", hm::EmfWidePolyline(4096, 1, 2, 2), true, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"15,000 points, dotted", "dotted.emf", hm::EmfWidePolyline(4096, 1, 15000, 2), true,
                                      true, 0xFFFFFFu},
         })
        ReadOnBothRoads(family);
}

// A Bezier curve of 15,001 points zig-zagging alike (60 KB).
TEST_F(HostileMetafiles, TheLongestBezierCurve)
{
    ReadOnBothRoads({"15,001 points", "bezier.emf", hm::EmfLongBezier(4096, 15001), true, true, 0xFFFFFFu});
}

// Clipping records before one rectangle over the whole picture: 2,500 in 60 KB, and 100,000
// (2.4 MB) of an enhanced metafile, which took 4 to 5.5 s to open.
TEST_F(HostileMetafiles, ManyClippingRecords)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"enhanced, 2,500", "clips.emf", hm::EmfClipRecords(4096, 2500), true, false, kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"enhanced, 100,000", "clips100k.emf", hm::EmfClipRecords(4096, 100000), true, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"Windows, 2,500", "clips.wmf", hm::WmfClipRecords(4096, 2500), false, false, kAnyCentreHostileMetafiles},
         })
        ReadOnBothRoads(family);
}

// Enhanced metafile text: the drawing library turns every glyph into its outline and fills it, and
// a line's glyphs into one outline whose work grows with the square of their number (100 lines of
// 200 letters 63 pixels high took 15 s to open, one line of letters 2,000 pixels high a second).
// Lines are drawn in pieces of a few letters, and glyphs are paid for from the drawing work the
// bytes buy at several times their pixels: on both roads the first letters are drawn and the rest
// left out, and the read allocates the picture (opened) and a little.
TEST_F(HostileMetafiles, EnhancedTextOfLongLinesAndLargeGlyphs)
{
    struct TextCase {
        const char* what;
        const char* name;
        hm::Bytes file;
        double side; // the glyphs' size in the opened picture
    };
    for (const TextCase& c : {
             TextCase{"100 lines of 200 letters 63 pixels high", "lines.emf", hm::EmfTextLines(8192, 2048, 63, 200, 100), 63},
             TextCase{"a line of 3,000 letters 2,000 pixels high", "large.emf", hm::EmfTextLines(8192, 2048, 2000, 3000, 1),
                      2000},
             // Letters that join their neighbours are drawn whole, each paying for those before it.
             TextCase{"100 lines of 200 Arabic letters 63 pixels high", "arabic.emf",
                      hm::EmfTextLines(8192, 2048, 63, 200, 100, u'\u0627'), 63},
         }) {
        SCOPED_TRACE(c.what);
        const std::string host = dir.File(c.name);
        pnmoracle::WriteHostFile(host, c.file);
        for (const bool open : {true, false}) {
            SCOPED_TRACE(open ? "File > Open" : "browser");
            const RoadOfHostileMetafiles road = open ? OpenHostileMetafile(service, host) : BrowseHostileMetafile(host);
            ASSERT_TRUE(road.read);
            const lwplatform::EnhMetaFilePlay play = lwplatform::LastEnhMetaFilePlay();
            const double budget =
                static_cast<double>(DrawnBoundOfHostileMetafiles(c.file.size(), std::uint64_t{road.width} * road.height));
            const std::uint64_t drawn = play.characters - play.charactersOffPicture;
            EXPECT_GT(drawn, 0u) << "the first letters are drawn";
            EXPECT_GT(play.charactersLeftOut + play.charactersOffPicture, 0u);
            EXPECT_LE(play.glyphPixels, budget);
            if (open) {
                // Each glyph costs several times its size squared: a few large glyphs, or a few
                // thousand small ones.
                EXPECT_LE(static_cast<double>(drawn) * c.side * c.side * 4, budget);
                // Lines of many Latin letters are drawn in pieces of at most two, Arabic ones whole.
                if (c.name == std::string("arabic.emf")) {
                    EXPECT_EQ(play.textPieces, 0u);
                } else if (drawn > 2 * play.records) {
                    EXPECT_GE(2 * play.textPieces, drawn);
                }
            }
            const std::uint64_t pictureBytes = open ? std::uint64_t{road.width} * road.height * 4 : 0;
            EXPECT_LE(road.allocated, pictureBytes + 8 * c.file.size() + (std::uint64_t{16} << 20));
        }
    }
}

// Bitmaps of 2 x 2 pixels stretched over the whole picture (the drawing library smooths each pixel
// of the picture from four of the bitmap's, some 20 ns a pixel): 600 of them in 60 KB took 1.3 s
// of CPU to open. A stretched bitmap's pixels cost several times a copied one's, so one or two of
// them are drawn at 4096 x 4096 and the rest left out.
TEST_F(HostileMetafiles, BitmapsStretchedOverThePicture)
{
    const hm::Bytes file = hm::EmfStretchedBitmaps(4096, 480);
    ReadOnBothRoads({"480 bitmaps", "stretched.emf", file, true, true, kAnyCentreHostileMetafiles});
    const RoadOfHostileMetafiles road = OpenHostileMetafile(service, dir.File("stretched.emf"));
    ASSERT_TRUE(road.read);
    EXPECT_GE(road.shapes, 1u) << "the first bitmap is drawn";
    EXPECT_LE(road.shapes * 4096 * 4096 * 4, DrawnBoundOfHostileMetafiles(file.size(), 4096 * 4096));
}

// Windows metafile bitmaps stretched over the whole picture: the drawing library smoothed every
// pixel of the destination from four of the bitmap's through its general reading of a pixel, some
// 50 ns a pixel (one 2 x 2 bitmap over 4096 x 4096, 158 bytes, took 1.7 s to open). They are drawn
// straight into the picture's pixels, their work the pixels they show in: a bitmap of a pixel
// fills the picture with its colour, and of 700 in 59 KB the first are drawn and the rest left out.
TEST_F(HostileMetafiles, WindowsBitmapsStretchedOverThePicture)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"a bitmap of a pixel", "pixel.wmf", hm::WmfStretchedBitmaps(4096, 1, 1), false, false,
                                      0xE00000u},
             FamilyOfHostileMetafiles{"a bitmap of 2 x 2", "two.wmf", hm::WmfStretchedBitmaps(4096, 1, 2), false, false,
                                      kAnyCentreHostileMetafiles},
             FamilyOfHostileMetafiles{"700 bitmaps of 2 x 2", "many.wmf", hm::WmfStretchedBitmaps(4096, 700, 2), false, true,
                                      kAnyCentreHostileMetafiles},
         })
        ReadOnBothRoads(family);
    const RoadOfHostileMetafiles road = OpenHostileMetafile(service, dir.File("many.wmf"));
    ASSERT_TRUE(road.read);
    EXPECT_GE(road.shapes, 1u) << "the first bitmap is drawn";
}

// A pattern brush of 400 x 400 pixels under 2,000 rectangles of a few pixels (49 KB): the drawing
// library made the brush's tile afresh from the bitmap, pixel by pixel, for every rectangle (5 to
// 10 s on either road). The tile is made once: every rectangle is drawn, and the work is the tile
// and the rectangles' pixels, not a tile for each. Triangles, which the library still fills, pay
// for the tile it makes for each: the first are drawn, the rest left out.
TEST_F(HostileMetafiles, ALargePatternUnderManySmallShapes)
{
    const hm::Bytes file = hm::WmfPatternShapes(4096, 400, 2000);
    ReadOnBothRoads({"2,000 rectangles", "pattern.wmf", file, false, false, 0xFFFFFFu});
    ReadOnBothRoads({"2,000 triangles", "triangles.wmf", hm::WmfPatternShapes(4096, 400, 2000, true), false, true,
                     0xFFFFFFu});
    const RoadOfHostileMetafiles road = OpenHostileMetafile(service, dir.File("pattern.wmf"));
    ASSERT_TRUE(road.read);
    EXPECT_EQ(road.shapes, 2000u);
    // The tile once and each rectangle's few thousand pixels with its outline: far fewer than a
    // tile for every rectangle (320 million).
    EXPECT_LE(road.pixels, std::uint64_t{400} * 400 + 2000 * 4000);
}

// Compressed bitmaps the drawing library clears whole before it decodes their runs: a bitmap to the
// device takes its size from its record's scan lines (148 bytes stating 65535 lines from line 65535
// had it clear 4 GB, 4 s on either road), and a few kilobytes of runs may state a bitmap of
// hundreds of megabytes. Beyond what the file's bytes can fill such a file is refused at once on
// both roads; a real bitmap of runs is drawn.
TEST_F(HostileMetafiles, CompressedBitmapsBeyondWhatTheirBytesFill)
{
    for (const int lines : {65535, 20000}) {
        SCOPED_TRACE(lines);
        const std::string host = dir.File("lines.wmf");
        pnmoracle::WriteHostFile(host, hm::WmfBitmapOfStatedLines(lines));
        for (const bool open : {true, false}) {
            SCOPED_TRACE(open ? "File > Open" : "browser");
            const RoadOfHostileMetafiles road = open ? OpenHostileMetafile(service, host) : BrowseHostileMetafile(host);
            EXPECT_FALSE(road.read);
            EXPECT_LE(road.allocated, std::uint64_t{8} << 20);
        }
    }
    ReadOnBothRoads({"a real bitmap of runs", "runs.wmf", hm::WmfRunsBitmap(2000), false, false, kAnyCentreHostileMetafiles});
}

namespace {

// The library's pictures' bytes made on this thread while the reads run.
class LibraryPicturesOfHostileMetafiles {
public:
    std::uint64_t Bytes() const { return cxkit::test::LibraryPictureBytes() - m_before; }

private:
    std::uint64_t m_before = cxkit::test::LibraryPictureBytes();
};

// The opened picture's pixels (0xAARRGGBB), or none when the open failed.
std::vector<std::uint32_t> OpenedPixelsOfHostileMetafile(LoaderSrv& service, const std::string& host)
{
    std::unique_ptr<LW::Picture> picture;
    if (service.Load(GFileName(lwplatform::FromHostPath(host).c_str()), picture, 0, false, false, nullptr)
            != LoaderSrv::Loaded
        || !picture)
        return {};
    const LW::Layer* background = picture->GetBackground();
    const std::uint32_t* bits = background->GetPixMap()->GetBits();
    return std::vector<std::uint32_t>(bits, bits + std::size_t(background->GetWidth()) * background->GetHeight());
}

} // namespace

// A Windows metafile of the largest box and nothing, or little, to draw: the drawing library drew
// into a picture of its own, filled white pixel by pixel and copied into the layer (0.4 to 0.9 s and
// the picture twice for a 110-byte file). It draws into the picture's own pixels, filled at once;
// many strings of two large turned letters on the opaque background fill their boxes there row by
// row. On both roads nothing beyond a pixel a drawing goes to a picture of the library's own, as it
// did before (the road's whole picture again).
TEST_F(HostileMetafiles, TheLargestBoxDrawnIntoThePicturesOwnPixels)
{
    for (const FamilyOfHostileMetafiles& family : {
             FamilyOfHostileMetafiles{"8192 x 2048, empty", "empty-wide.wmf", hm::WmfEmptyBox(8192, 2048), false, false,
                                      0xFFFFFFu},
             FamilyOfHostileMetafiles{"4096 x 4096, empty", "empty.wmf", hm::WmfEmptyBox(4096, 4096), false, false, 0xFFFFFFu},
             FamilyOfHostileMetafiles{"4,000 strings turned by 45 degrees", "turned.wmf",
                                      hm::WmfManyTurnedTexts(8192, 2048, 2000, 450, 4000), false, true,
                                      kAnyCentreHostileMetafiles},
         }) {
        const LibraryPicturesOfHostileMetafiles library;
        ReadOnBothRoads(family);
        EXPECT_LE(library.Bytes(), 2u * 4u) << family.what;
    }
    // As the library drew them: its own picture of the whole box on each road.
    const std::string host = dir.File("empty-again.wmf");
    pnmoracle::WriteHostFile(host, hm::WmfEmptyBox(4096, 4096));
    cxkit::test::UseLibraryPicture(true);
    const LibraryPicturesOfHostileMetafiles library;
    const RoadOfHostileMetafiles open = OpenHostileMetafile(service, host);
    const std::uint64_t opened = library.Bytes();
    const RoadOfHostileMetafiles browsed = BrowseHostileMetafile(host);
    cxkit::test::UseLibraryPicture(false);
    ASSERT_TRUE(open.read && browsed.read);
    EXPECT_GE(opened, std::uint64_t{4096} * 4096 * 4);
    EXPECT_GE(library.Bytes() - opened, std::uint64_t{browsed.width} * browsed.height * 4);
}

// What a metafile draws into the picture's own pixels, its opaque text backgrounds filled there, is
// what the drawing library draws into its own picture and fills itself, to the pixel: strings level
// and turned (by 30, 45 and 90 degrees) on coloured backgrounds, inside and beyond the picture and
// within a clipping rectangle, a character in an opaque rectangle beyond the picture, shapes and
// rectangles under pens and brushes, solid and hatched (of a style it does not know too), within a
// clipping rectangle and beyond the picture, flood fills to a border and over a surface (one
// from outside the picture), bitmaps of every depth stretched up and down, cropped, mirrored, of a
// pixel, a row or a column, partly or not at all opaque, by every bitmap record, and rectangles
// filled with bitmap patterns.
TEST_F(HostileMetafiles, ThePicturesOwnPixelsHoldWhatTheLibrarysPictureHolds)
{
    const auto font = [](int height, int angle) {
        return hm::WmfRecord(0x02FB, {height, 0, angle, angle, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
    };
    const auto textOut = [](int x, int y, const std::string& text) {
        hm::Bytes data(text.begin(), text.end());
        if (data.size() % 2)
            data.push_back(0);
        lwtest::PutLe16(data, static_cast<std::uint32_t>(y) & 0xFFFF);
        lwtest::PutLe16(data, static_cast<std::uint32_t>(x) & 0xFFFF);
        return hm::WmfRecord(0x0521, {static_cast<int>(text.size())}, data);
    };
    const hm::Bytes background = hm::WmfRecord(0x0201, {0x80FF, 0x0020}); // a pink background colour
    const hm::Bytes textColour = hm::WmfRecord(0x0209, {0x0080, 0x0000});
    const hm::Bytes clip = hm::WmfRecord(0x0416, {260, 700, 40, 90}); // intersecting 90,40 - 700,260
    const hm::Bytes opaqueRectangle = hm::WmfRecord(0x0A32, {150, 300, 1, 2, -3000, -3000, 4000, 3300, 'W'});
    const std::string line = "The quick brown fox jumps over the lazy dog, WAVE To AVA";
    // A bitmap of w x h pixels of the depth, its pixels' values varied (of 32 bits: their opacity
    // too, some none and some partial), with as many colours in its table as the depth takes.
    const auto bitmap = [](int bits, int w, int h, bool topDown) {
        std::vector<std::uint32_t> colours;
        for (int i = 0; bits <= 8 && i < (1 << bits); ++i)
            colours.push_back(static_cast<std::uint32_t>(i * 0x3B1D67 + 0x102030) & 0xFFFFFF);
        hm::Bytes rows;
        for (int y = 0; y < h; ++y) {
            hm::Bytes row;
            std::uint32_t bitsLeft = 0, acc = 0;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = static_cast<std::uint32_t>(x * 7 + y * 13 + x * y);
                if (bits < 8) {
                    acc = acc << bits | (v & ((1u << bits) - 1));
                    bitsLeft += static_cast<std::uint32_t>(bits);
                    if (bitsLeft == 8) {
                        row.push_back(static_cast<std::uint8_t>(acc));
                        acc = bitsLeft = 0;
                    }
                } else {
                    for (int b = 0; b < bits / 8; ++b)
                        row.push_back(static_cast<std::uint8_t>(b == 3 ? (x % 3 == 0 ? 0 : x % 3 == 1 ? 0x80 : 0xFF)
                                                                       : v * (40 + 50 * b) + 17 * b));
                }
            }
            if (bitsLeft)
                row.push_back(static_cast<std::uint8_t>(acc << (8 - bitsLeft)));
            while (row.size() % 4)
                row.push_back(0);
            rows.insert(rows.end(), row.begin(), row.end());
        }
        return hm::WmfDib(w, h, bits, topDown, colours, rows);
    };
    const auto stretch = [](int x, int y, int w, int h, int sx, int sy, int sw, int sh, const hm::Bytes& dib) {
        return hm::WmfStretchDib(x, y, w, h, sx, sy, sw, sh, dib);
    };
    std::vector<hm::Bytes> depths;
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        for (const bool topDown : {false, true}) {
            const int i = static_cast<int>(depths.size());
            depths.push_back(stretch(i % 4 * 210 - 40, i / 4 * 110 - 20, 230, 130, 0, 0, 5, 4, bitmap(bits, 5, 4, topDown)));
        }
    }
    // An old-style bitmap of 8 x 2 pixels of 1 bit for the block transfers that take one.
    hm::Bytes bitmap16;
    for (const int v : {0, 8, 2, 2, 1, 1})
        lwtest::PutLe16(bitmap16, static_cast<std::uint32_t>(v) | (v == 1 ? 0x100u : 0u));
    bitmap16.resize(10);
    for (const std::uint8_t row : {0xA5, 0x00, 0x3C, 0x00})
        bitmap16.push_back(row);
    hm::Bytes pattern8;
    for (int y = 0; y < 8; ++y)
        for (int b = 0; b < 4; ++b)
            pattern8.push_back(b == 0 ? static_cast<std::uint8_t>(0x81 >> (y % 4) | 0x18) : 0);
    const hm::Bytes patternBrush = hm::WmfRecord(0x0142, {0, 0}, hm::WmfDib(8, 8, 1, false, {0x00FF40, 0x4000C0}, pattern8));
    const hm::Bytes oddPatternBrush = hm::WmfRecord(0x0142, {0, 0}, bitmap(24, 5, 3, false));
    struct Case {
        const char* what;
        std::vector<hm::Bytes> records;
    };
    const Case cases[] = {
        {"level strings", {background, textColour, font(40, 0), hm::WmfSelect(0), textOut(-50, 20, line), textOut(300, 260, line)}},
        {"strings turned by 30, 45 and 90 degrees",
         {background, font(36, 300), hm::WmfSelect(0), textOut(-40, 120, line), font(36, 450), hm::WmfSelect(1),
          textOut(200, 290, line), font(50, 900), hm::WmfSelect(2), textOut(500, 299, line)}},
        {"within a clipping rectangle", {background, clip, font(60, 150), hm::WmfSelect(0), textOut(0, 100, line)}},
        {"a character in an opaque rectangle beyond the picture",
         {background, font(120, 0), hm::WmfSelect(0), opaqueRectangle}},
        {"shapes",
         {hm::WmfRecord(0x02FC, {2, 0x00FF, 0x0040, 3}), hm::WmfSelect(0), hm::WmfBlackPen(7), hm::WmfSelect(1),
          hm::WmfPoly(0x0324, {{10, 10}, {700, 40}, {300, 280}, {-50, 200}}), hm::WmfRecord(0x0418, {290, 780, 100, 400}),
          hm::WmfRecord(0x0817, {0, 700, 300, 600, 250, 750, 10, 450}),
          hm::WmfPoly(0x0325, {{0, 299}, {799, 0}, {400, 150}}), hm::WmfRecord(0x041B, {280, 700, 180, 420}),
          hm::WmfRecord(0x02FC, {0, 0x8000, 0x0080, 0}), hm::WmfSelect(2), hm::WmfRecord(0x041B, {120, 300, -30, -20}),
          hm::WmfRecord(0x02FA, {5, 1, 1, 0, 0}), hm::WmfSelect(3), hm::WmfRecord(0x02FC, {2, 0x00FF, 0, 9}),
          hm::WmfSelect(4), hm::WmfRecord(0x041B, {295, 790, 200, 600}), hm::WmfRecord(0x0416, {150, 700, 20, 500}),
          hm::WmfRecord(0x041B, {300, 800, 0, 450})}},
        {"flood fills to a border and over a surface",
         {hm::WmfRecord(0x02FA, {0, 3, 3, 0x00FF, 0}), hm::WmfSelect(0), hm::WmfRecord(0x0418, {250, 500, 50, 100}),
          hm::WmfPoly(0x0325, {{0, 150}, {799, 160}}), hm::WmfRecord(0x0548, {0, 0x00FF, 0, 150, 300}),
          hm::WmfRecord(0x0548, {1, 0, 0x00FF, 5, 5}), hm::WmfRecord(0x0548, {1, 0xFF00, 0, 290, 790}),
          hm::WmfRecord(0x0548, {1, 0xFF00, 0, -40, 900})}},
        {"bitmaps of every depth stretched up, bottom-up and top-down", depths},
        {"bitmaps shrunk, cropped, mirrored and beyond the picture",
         {stretch(10, 10, 13, 9, 0, 0, 40, 30, bitmap(24, 40, 30, false)),
          stretch(40, 20, 300, 200, 3, 2, 10, 7, bitmap(8, 40, 30, true)),
          stretch(500, 150, -120, 60, 0, 0, 6, 6, bitmap(4, 6, 6, false)),
          stretch(380, 280, 90, -70, 1, 1, 4, 4, bitmap(16, 6, 6, false)),
          stretch(-300, -200, 1600, 700, 0, 0, 3, 3, bitmap(1, 3, 3, false))}},
        {"bitmaps of a pixel, a row and a column",
         {stretch(0, 0, 400, 150, 0, 0, 1, 1, bitmap(24, 1, 1, false)), stretch(420, 0, 370, 290, 0, 0, 1, 5, bitmap(8, 1, 5, false)),
          stretch(0, 160, 410, 130, 0, 0, 5, 1, bitmap(24, 5, 1, false)), stretch(600, 10, 190, 40, 2, 0, 4, 1, bitmap(24, 5, 1, true))}},
        {"bitmaps partly and not at all opaque over shapes",
         {hm::WmfRecord(0x02FC, {0, 0x40C0, 0x0080, 0}), hm::WmfSelect(0), hm::WmfRecord(0x041B, {250, 700, 30, 100}),
          stretch(50, 10, 700, 280, 0, 0, 6, 5, bitmap(32, 6, 5, false)), stretch(300, 100, 3, 3, 0, 0, 6, 5, bitmap(32, 6, 5, true))}},
        {"bitmaps by every record within a clipping rectangle",
         {clip, hm::WmfRecord(0x0B41, {0x0020, 0x00CC, 4, 5, 0, 0, 200, 300, 10, 20}, bitmap(24, 5, 4, false)),
          hm::WmfRecord(0x0D33, {0, 0, 0, 0, 0, 4, 5, 150, 400}, bitmap(8, 5, 4, false)),
          hm::WmfRecord(0x0940, {0x0020, 0x00CC, 0, 0, 4, 5, 100, 600}, bitmap(32, 5, 4, false)),
          hm::WmfRecord(0x0B23, {0x0020, 0x00CC, 2, 8, 0, 0, 120, 160, 160, 450}, bitmap16),
          stretch(0, 0, 800, 300, 0, 0, 5, 4, bitmap(4, 5, 4, true))}},
        {"rectangles filled with bitmap patterns",
         {patternBrush, hm::WmfSelect(0), hm::WmfRecord(0x041B, {200, 300, 10, 10}), hm::WmfRecord(0x041B, {350, 900, 150, -50}),
          hm::WmfBlackPen(3), hm::WmfSelect(1), oddPatternBrush, hm::WmfSelect(2), hm::WmfRecord(0x041B, {280, 780, 40, 320}),
          hm::WmfPoly(0x0324, {{400, 10}, {790, 60}, {500, 290}}), clip, hm::WmfRecord(0x041B, {290, 790, 0, 0}),
          patternBrush, hm::WmfSelect(3), hm::WmfRecord(0x041B, {299, 799, 5, 5})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string host = dir.File("same.wmf");
        pnmoracle::WriteHostFile(host, hm::Wmf(800, 300, c.records));
        const std::vector<std::uint32_t> ours = OpenedPixelsOfHostileMetafile(service, host);
        cxkit::test::UseLibraryPicture(true);
        const std::vector<std::uint32_t> library = OpenedPixelsOfHostileMetafile(service, host);
        cxkit::test::UseLibraryPicture(false);
        ASSERT_EQ(ours.size(), std::size_t{800} * 300);
        // Something drawn, in more than one colour.
        EXPECT_LT(std::count(ours.begin(), ours.end(), ours.front()), 800 * 300 - 1000);
        EXPECT_TRUE(ours == library);
    }
}
