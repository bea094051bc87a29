// Metafile reader: Windows metafiles written here record by record (with and without the placeable
// header), their size and box rules, checked against wmf2gd and ImageMagick; enhanced metafiles;
// damaged record streams; and the extension rule of the pool.
#include "imageio/GImageLoaderWMF.h"

#include "PNMOracle.h"
#include "imageio/CxKit.h"
#include "imageio/CxKitFormats.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/ReadWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kWmf2Gd = "/usr/bin/wmf2gd";
constexpr const char* kConvertMetafile = "/usr/bin/convert";

constexpr std::uint32_t kRed = 0x0000FF;   // colour references, 0x00BBGGRR
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

void Put16Metafile(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32Metafile(Bytes& b, std::uint32_t v)
{
    Put16Metafile(b, v & 0xFFFF);
    Put16Metafile(b, v >> 16);
}

// One record of 16-bit parameters.
Bytes Rec(unsigned function, const std::vector<int>& params)
{
    Bytes out;
    Put32Metafile(out, static_cast<std::uint32_t>(3 + params.size()));
    Put16Metafile(out, function);
    for (int p : params)
        Put16Metafile(out, static_cast<std::uint32_t>(p) & 0xFFFF);
    return out;
}

Bytes SetMapMode(int mode) { return Rec(0x0103, {mode}); }
Bytes WindowOrg(int x, int y) { return Rec(0x020B, {y, x}); }
Bytes WindowExt(int x, int y) { return Rec(0x020C, {y, x}); }
Bytes NullPen() { return Rec(0x02FA, {5, 0, 0, 0, 0}); }
Bytes Brush(std::uint32_t colour) { return Rec(0x02FC, {0, int(colour & 0xFFFF), int(colour >> 16), 0}); }
Bytes Select(int slot) { return Rec(0x012D, {slot}); }
Bytes Delete(int slot) { return Rec(0x01F0, {slot}); }
Bytes Rectangle(int l, int t, int r, int b) { return Rec(0x041B, {b, r, t, l}); }
Bytes Ellipse(int l, int t, int r, int b) { return Rec(0x0418, {b, r, t, l}); }

struct Placeable {
    int left = 0, top = 0, right = 100, bottom = 100;
    unsigned inch = 96;
};

// The metafile of the records (an end record is added), with a placeable header when given.
Bytes MakeWmf(const std::vector<Bytes>& records, const Placeable* placeable, bool endRecord = true)
{
    Bytes body;
    std::uint32_t maxRecord = 3;
    for (const Bytes& r : records) {
        body.insert(body.end(), r.begin(), r.end());
        maxRecord = std::max<std::uint32_t>(maxRecord, static_cast<std::uint32_t>(r.size() / 2));
    }
    if (endRecord) {
        const Bytes end = Rec(0, {});
        body.insert(body.end(), end.begin(), end.end());
    }
    Bytes out;
    if (placeable) {
        Put32Metafile(out, 0x9AC6CDD7u);
        Put16Metafile(out, 0);
        for (int v : {placeable->left, placeable->top, placeable->right, placeable->bottom})
            Put16Metafile(out, static_cast<std::uint32_t>(v) & 0xFFFF);
        Put16Metafile(out, placeable->inch);
        Put32Metafile(out, 0);
        std::uint32_t checksum = 0;
        for (std::size_t i = 0; i < 20; i += 2)
            checksum ^= out[i] | std::uint32_t(out[i + 1]) << 8;
        Put16Metafile(out, checksum);
    }
    Put16Metafile(out, 1);
    Put16Metafile(out, 9);
    Put16Metafile(out, 0x0300);
    Put32Metafile(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16Metafile(out, 8); // objects
    Put32Metafile(out, maxRecord);
    Put16Metafile(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A window of w x h units, painted white over its whole extent with no outline, then the shapes.
std::vector<Bytes> Scene(int w, int h, const std::vector<Bytes>& shapes, int orgX = 0, int orgY = 0)
{
    std::vector<Bytes> r = {SetMapMode(8), WindowOrg(orgX, orgY), WindowExt(w, h), NullPen(), Select(0),
                            Brush(kWhite), Select(1), Rectangle(orgX, orgY, orgX + w, orgY + h)};
    r.insert(r.end(), shapes.begin(), shapes.end());
    return r;
}

// An enhanced metafile: header (bounds in pixels, frame at 96 dpi), the records, the end record.
Bytes MakeEmf(int width, int height, const std::vector<Bytes>& records, int frameWidth = 0, int frameHeight = 0)
{
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    Bytes end;
    Put32Metafile(end, 14);
    Put32Metafile(end, 20);
    Put32Metafile(end, 0);
    Put32Metafile(end, 16);
    Put32Metafile(end, 20);
    body.insert(body.end(), end.begin(), end.end());
    Bytes out;
    const std::uint32_t total = static_cast<std::uint32_t>(108 + body.size());
    Put32Metafile(out, 1);
    Put32Metafile(out, 108);
    for (int v : {0, 0, width - 1, height - 1})
        Put32Metafile(out, static_cast<std::uint32_t>(v));
    for (int v : {0, 0, (frameWidth ? frameWidth : width) * 2540 / 96, (frameHeight ? frameHeight : height) * 2540 / 96})
        Put32Metafile(out, static_cast<std::uint32_t>(v));
    Put32Metafile(out, 0x464D4520u);
    Put32Metafile(out, 0x10000);
    Put32Metafile(out, total);
    Put32Metafile(out, static_cast<std::uint32_t>(records.size() + 2));
    Put16Metafile(out, 4);
    Put16Metafile(out, 0);
    for (int i = 0; i < 3; ++i)
        Put32Metafile(out, 0);
    for (int v : {1024, 768, 270, 203, 0, 0, 0, 270000, 203000})
        Put32Metafile(out, static_cast<std::uint32_t>(v));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes EmfRecord(std::uint32_t type, const std::vector<std::uint32_t>& fields)
{
    Bytes out;
    Put32Metafile(out, type);
    Put32Metafile(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields)
        Put32Metafile(out, f);
    return out;
}

std::uint32_t Channels(std::uint32_t v)
{
    return v & 0xFFFFFFu;
}

double MeanDifference(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
    return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

class MetafileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    std::string Write(const Bytes& bytes, const std::string& name = "drawing.wmf")
    {
        const std::string path = m_dir.File(name);
        WriteHostFile(path, bytes);
        return path;
    }

    FileResult Load(const Bytes& bytes, const std::string& name = "drawing.wmf")
    {
        GImageLoaderWMF codec;
        FileResult r = DecodeFile(codec, Write(bytes, name));
        for (auto& v : r.picture.pixels)
            v = Channels(v);
        return r;
    }

    TempDir m_dir;
};

TEST_F(MetafileTest, SizeFollowsThePlaceableBoxOrTheWindow)
{
    struct Case {
        const char* what;
        Placeable box;
        bool placeable;
        int windowW, windowH;
        int width, height;
    };
    const Case cases[] = {
        {"100 units at 96 per inch", {0, 0, 100, 100, 96}, true, 100, 100, 100, 100},
        {"twips", {0, 0, 200, 100, 1440}, true, 200, 100, 13, 7},
        {"box given right to left", {100, 60, 0, 0, 96}, true, 100, 60, 100, 60},
        {"longest side held to 8192", {0, 0, 9000, 90, 96}, true, 9000, 90, 8192, 82},
        {"no placeable header: the window", {}, false, 150, 90, 150, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileResult r = Load(MakeWmf(Scene(c.windowW, c.windowH, {}), c.placeable ? &c.box : nullptr));
        ASSERT_EQ(r.header, ImgOk);
        ASSERT_EQ(r.pixels, ImgOk);
        EXPECT_EQ(r.picture.width, c.width);
        EXPECT_EQ(r.picture.height, c.height);
        EXPECT_EQ(r.xDpi, 96u);
        EXPECT_EQ(r.colorMode, 32);
    }
}

TEST_F(MetafileTest, TheBoxFillsThePictureMarginsIncluded)
{
    // Only a red square in the middle of the window: the margins around it stay white.
    const Placeable box;
    const std::vector<Bytes> records = {SetMapMode(8), WindowOrg(0, 0), WindowExt(100, 100), NullPen(), Select(0),
                                        Brush(kRed), Select(1), Rectangle(20, 20, 80, 80)};
    const FileResult r = Load(MakeWmf(records, &box));
    ASSERT_EQ(r.pixels, ImgOk);
    ASSERT_EQ(r.picture.width, 100);
    EXPECT_EQ(r.picture.At(10, 10), 0xFFFFFFu);
    EXPECT_EQ(r.picture.At(50, 50), 0xFF0000u);
    EXPECT_EQ(r.picture.At(30, 70), 0xFF0000u);
    EXPECT_EQ(r.picture.At(90, 50), 0xFFFFFFu);
}

// A drawing that reaches past its own window is shown whole, as the outside renderers show it:
// the picture, of the box's size, shows the drawing's bounds. (Within the box, the box is shown,
// margins included; far beyond it, the shapes are clipped: the tests above and below.)
TEST_F(MetafileTest, ADrawingPastItsWindowIsNotCut)
{
    const Placeable box;
    // A red triangle from 20 to 120 in a window of 0 to 100: apex (70, 20), base at 120.
    const std::vector<Bytes> records = {SetMapMode(8), WindowOrg(0, 0), WindowExt(100, 100), NullPen(), Select(0),
                                        Brush(kRed), Select(1), Rec(0x0324, {3, 20, 120, 70, 20, 120, 120})};
    const std::string path = Write(MakeWmf(records, &box));
    GImageLoaderWMF codec;
    FileResult r = DecodeFile(codec, path);
    ASSERT_EQ(r.pixels, ImgOk);
    for (auto& v : r.picture.pixels)
        v = Channels(v);
    ASSERT_EQ(r.picture.width, 100);
    ASSERT_EQ(r.picture.height, 100);
    // The triangle fills the picture: its apex at the top's middle, its base along the bottom, the
    // top corners white.
    for (const auto& [x, y] : {std::pair{50, 5}, std::pair{3, 96}, std::pair{96, 96}, std::pair{50, 50}})
        EXPECT_EQ(r.picture.At(x, y), 0xFF0000u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{94, 5}})
        EXPECT_EQ(r.picture.At(x, y), 0xFFFFFFu) << x << "," << y;
    if (lwtest::OutsidePresent(HaveTool(kWmf2Gd), kWmf2Gd) &&
        lwtest::OutsidePresent(HaveTool(kConvertMetafile), kConvertMetafile)) {
        const std::string png = m_dir.File("wmf2gd.png");
        ASSERT_EQ(RunTool({kWmf2Gd, "--maxwidth=100", "--maxheight=100", "--maxpect", "-o", png, path}), 0);
        const Picture theirs = ToolToPnm({kConvertMetafile, png, "ppm:-"}, m_dir);
        ASSERT_EQ(theirs.width, 100);
        ASSERT_EQ(theirs.height, 100);
        EXPECT_LT(MeanDifference(Opaque(r.picture), theirs), 12.0);
    }
}

TEST_F(MetafileTest, WindowOriginsAndUnitsPlaceTheShapes)
{
    struct Case {
        const char* what;
        Placeable box;
        bool placeable;
        int orgX, orgY, w, h;
    };
    const Case cases[] = {
        {"window away from 0", {}, false, 1000, 2000, 200, 100},
        {"placeable box at the window", {1000, 2000, 1200, 2100, 192}, true, 1000, 2000, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> shapes = {Brush(kRed), Select(2), Rectangle(c.orgX + 100, c.orgY, c.orgX + 200, c.orgY + 50)};
        const FileResult r = Load(MakeWmf(Scene(c.w, c.h, shapes, c.orgX, c.orgY), c.placeable ? &c.box : nullptr));
        ASSERT_EQ(r.pixels, ImgOk);
        const int w = r.picture.width, h = r.picture.height;
        EXPECT_EQ(w, c.placeable ? 100 : 200);
        EXPECT_EQ(r.picture.At(w * 3 / 4, h / 4), 0xFF0000u);
        EXPECT_EQ(r.picture.At(w / 4, h / 4), 0xFFFFFFu);
        EXPECT_EQ(r.picture.At(w * 3 / 4, h * 3 / 4), 0xFFFFFFu);
    }
}

TEST_F(MetafileTest, AgreesWithTheOutsideRenderers)
{
    // A polygon at 2 : 1 of the window's units over the white window and a red rectangle.
    const Placeable box{0, 0, 120, 80, 96};
    const std::vector<Bytes> shapes = {Brush(kRed), Select(2), Rectangle(10, 10, 70, 50), Delete(2), Brush(kBlue),
                                       Select(2), Rec(0x0324, {4, 60, 30, 110, 30, 110, 75, 80, 60})};
    const std::string path = Write(MakeWmf(Scene(120, 80, shapes), &box));
    GImageLoaderWMF codec;
    const FileResult ours = DecodeFile(codec, path);
    ASSERT_EQ(ours.pixels, ImgOk);
    const Picture opaque = Opaque(ours.picture);
    ASSERT_EQ(opaque.width, 120);
    ASSERT_EQ(opaque.height, 80);
    EXPECT_EQ(opaque.At(30, 30), 0xFFFF0000u);
    EXPECT_EQ(opaque.At(100, 40), 0xFF0000FFu);
    if (lwtest::OutsidePresent(HaveTool(kWmf2Gd), kWmf2Gd) &&
        lwtest::OutsidePresent(HaveTool(kConvertMetafile), kConvertMetafile)) {
        const std::string png = m_dir.File("wmf2gd.png");
        ASSERT_EQ(RunTool({kWmf2Gd, "--maxwidth=120", "--maxheight=80", "--maxpect", "-o", png, path}), 0);
        const Picture theirs = ToolToPnm({kConvertMetafile, png, "ppm:-"}, m_dir);
        ASSERT_EQ(theirs.width, 120);
        ASSERT_EQ(theirs.height, 80);
        EXPECT_LT(MeanDifference(opaque, theirs), 12.0);
    }
    if (lwtest::OutsidePresent(HaveTool(kConvertMetafile), kConvertMetafile)) {
        const Picture theirs = ToolToPnm({kConvertMetafile, "-density", "96", path, "-depth", "8", "ppm:-"}, m_dir);
        ASSERT_EQ(theirs.width, 120);
        ASSERT_EQ(theirs.height, 80);
        EXPECT_LT(MeanDifference(opaque, theirs), 12.0);
    }
}

TEST_F(MetafileTest, EllipsesAreFilled)
{
    // libwmf's own picture device leaves ellipses empty (wmf2gd shows only their outline).
    const Placeable box{0, 0, 120, 80, 96};
    const std::vector<Bytes> shapes = {Brush(kBlue), Select(2), Ellipse(20, 10, 100, 70)};
    const std::string path = Write(MakeWmf(Scene(120, 80, shapes), &box));
    GImageLoaderWMF codec;
    const FileResult ours = DecodeFile(codec, path);
    ASSERT_EQ(ours.pixels, ImgOk);
    const Picture opaque = Opaque(ours.picture);
    EXPECT_EQ(opaque.At(60, 40), 0xFF0000FFu);
    EXPECT_EQ(opaque.At(25, 15), 0xFFFFFFFFu); // outside, in the corner of its box
    if (lwtest::OutsidePresent(HaveTool(kConvertMetafile), kConvertMetafile)) {
        const Picture theirs = ToolToPnm({kConvertMetafile, "-density", "96", path, "-depth", "8", "ppm:-"}, m_dir);
        ASSERT_EQ(theirs.width, 120);
        EXPECT_LT(MeanDifference(opaque, theirs), 12.0);
    }
}

// A bitmap's header says how many colour entries follow it, whatever its depth, and the drawing
// library makes that many: a count the record cannot hold (a 2 x 2 true-colour bitmap claiming
// 1.7 thousand million entries asked for 5 GB) is refused before drawing; one it holds is drawn.
TEST_F(MetafileTest, ABitmapsColourCountMustLieInItsRecord)
{
    const Placeable box{0, 0, 100, 100, 96};
    const auto stretched = [](int usedLow, int usedHigh, int entries) {
        std::vector<int> params = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 50, 50, 0, 0};
        const std::vector<int> header = {40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, usedLow, usedHigh, 0, 0};
        params.insert(params.end(), header.begin(), header.end());
        params.insert(params.end(), static_cast<std::size_t>(2 * entries), 0); // the colour entries
        params.insert(params.end(), 8, 0); // two rows of two black pixels, padded
        return Rec(0x0F43, params);
    };
    const FileResult held = Load(MakeWmf(Scene(100, 100, {stretched(4, 0, 4)}), &box), "held.wmf");
    ASSERT_EQ(held.pixels, ImgOk);
    EXPECT_EQ(held.picture.At(25, 25) & 0xFFFFFFu, 0u);
    const FileResult lying = Load(MakeWmf(Scene(100, 100, {stretched(0, 0x6548, 0)}), &box), "lying.wmf");
    EXPECT_NE(lying.header, ImgOk);
}

// A flood fill of the plain kind (colour and point) fills as the extended record of a fill up to a
// border of that colour does: the drawing library takes only the extended one, and a plain one
// made it give up the whole file.
TEST_F(MetafileTest, APlainFloodFillFillsAsTheExtendedOne)
{
    const Placeable box{0, 0, 120, 80, 96};
    // A black outline round a white inside, then a blue brush and a flood of the inside up to black.
    const std::vector<Bytes> outline = {Rec(0x02FA, {0, 1, 0, 0, 0}), Select(2), Rectangle(20, 10, 100, 70),
                                        Brush(kBlue), Select(3)};
    std::vector<Bytes> plain = outline, extended = outline;
    plain.push_back(Rec(0x0419, {0, 0, 40, 60}));
    extended.push_back(Rec(0x0548, {0, 0, 0, 40, 60}));
    const FileResult ours = Load(MakeWmf(Scene(120, 80, plain), &box), "plain.wmf");
    const FileResult theirs = Load(MakeWmf(Scene(120, 80, extended), &box), "extended.wmf");
    ASSERT_EQ(ours.pixels, ImgOk);
    ASSERT_EQ(theirs.pixels, ImgOk);
    EXPECT_NE(ours.picture.At(60, 40) & 0xFFFFFFu, 0xFFFFFFu) << "the inside was not flooded";
    EXPECT_EQ(ours.picture.At(10, 5) & 0xFFFFFFu, 0xFFFFFFu) << "the flood left the outline";
    EXPECT_EQ(ours.picture.pixels, theirs.picture.pixels);
}

// A shape record repeating the one just before it is drawn once when drawing it again cannot
// change a pixel (a found file of 169 KB repeated one full-picture ellipse 12,000 times and spent
// the drawing's whole work on it); under a raster operation that changes the pixel again, or with
// a record between the two, it is drawn again.
TEST_F(MetafileTest, AShapeRepeatedAtOnceIsDrawnOnceWhenItCannotChangeThePicture)
{
    const Bytes ellipse = Ellipse(20, 10, 100, 70);
    const auto times = [](const Bytes& record, int n) { return std::vector<Bytes>(static_cast<std::size_t>(n), record); };
    const auto with = [](std::vector<Bytes> a, const std::vector<Bytes>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Bytes> blue = {Brush(kBlue), Select(2)};
    const Bytes xorPen = Rec(0x0104, {7}), orPen = Rec(0x0104, {15});
    const Bytes square = Rectangle(0, 0, 30, 30);
    struct Case {
        const char* what;
        std::vector<Bytes> once, repeated;
        bool drawnAgain;
        bool changesThePicture = false;
    };
    const Case cases[] = {
        {"an ellipse 3000 times", with(blue, {ellipse}), with(blue, times(ellipse, 3000)), false},
        {"a rectangle twice, pixel or pen", with(blue, {orPen, square}), with(blue, {orPen, square, square}), false},
        {"an ellipse twice, exclusive or", with(blue, {xorPen, ellipse}), with(blue, {xorPen, ellipse, ellipse}), true},
        {"ellipse, rectangle, ellipse", with(blue, {ellipse, square}), with(blue, {ellipse, square, ellipse}), true},
        {"the ellipse again in a new brush", with(blue, {ellipse, Brush(kRed), Select(3)}),
         with(blue, {ellipse, Brush(kRed), Select(3), ellipse}), true, true},
    };
    const Placeable box{0, 0, 120, 80, 96};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto draw = [&](const std::vector<Bytes>& shapes, std::uint64_t& drawn) {
            const std::uint64_t before = readwork::Total(readwork::MetafileShapes);
            FileResult r = Load(MakeWmf(Scene(120, 80, shapes), &box));
            drawn = readwork::Total(readwork::MetafileShapes) - before;
            EXPECT_EQ(r.pixels, ImgOk);
            return r.picture;
        };
        std::uint64_t drawnOnce = 0, drawnRepeated = 0;
        const Picture once = draw(c.once, drawnOnce);
        const Picture repeated = draw(c.repeated, drawnRepeated);
        if (c.drawnAgain) {
            EXPECT_GT(drawnRepeated, drawnOnce);
            if (c.changesThePicture) {
                EXPECT_NE(repeated, once);
            }
        } else {
            EXPECT_EQ(drawnRepeated, drawnOnce);
            EXPECT_EQ(repeated, once);
        }
    }
}

// A pen far wider than the picture is drawn no wider than twice the picture's shorter side (the
// drawing library's work grows with the square of the width, a found file took minutes): it
// still covers the picture across wherever the line runs.
TEST_F(MetafileTest, APenWiderThanThePictureStillCoversItAcross)
{
    const Placeable box{0, 0, 400, 10, 96};
    const std::vector<Bytes> shapes = {Rec(0x02FA, {0, 30000, 0, int(kBlue & 0xFFFF), int(kBlue >> 16)}), Select(2),
                                       Rec(0x0214, {5, 100}), Rec(0x0213, {5, 300})};
    const std::string path = Write(MakeWmf(Scene(400, 10, shapes), &box));
    GImageLoaderWMF codec;
    const FileResult ours = DecodeFile(codec, path);
    ASSERT_EQ(ours.pixels, ImgOk);
    const Picture opaque = Opaque(ours.picture);
    for (int y = 0; y < 10; ++y)
        for (int x : {100, 200, 300})
            EXPECT_EQ(opaque.At(x, y), 0xFF0000FFu) << x << "," << y;
}

TEST_F(MetafileTest, ArcsPiesAndChordsAgreeWithImageMagick)
{
    PNMORACLE_REQUIRE(kConvertMetafile);
    // Each shape's box 10..110 x 10..90; start radial towards the right, end towards the top.
    const Placeable box{0, 0, 120, 100, 96};
    const std::vector<Bytes> shapes = {
        Brush(kBlue), Select(2),
        Rec(0x081A, {10, 60, 50, 110, 90, 110, 10, 10}), // pie
        Delete(2), Brush(kRed), Select(2),
        Rec(0x0830, {90, 60, 50, 10, 90, 110, 10, 10}),  // chord
        Rec(0x0817, {10, 10, 90, 110, 90, 110, 10, 10}), // arc
    };
    const std::string path = Write(MakeWmf(Scene(120, 100, shapes), &box));
    GImageLoaderWMF codec;
    const FileResult ours = DecodeFile(codec, path);
    ASSERT_EQ(ours.pixels, ImgOk);
    const Picture theirs = ToolToPnm({kConvertMetafile, "-density", "96", path, "-depth", "8", "ppm:-"}, m_dir);
    ASSERT_EQ(theirs.width, 120);
    EXPECT_LT(MeanDifference(Opaque(ours.picture), theirs), 12.0);
}

TEST_F(MetafileTest, ShapesFarBeyondThePictureAreClippedNotWalked)
{
    // Shapes tens of thousands of pixels across over a 100 x 100 picture: only the visible part
    // is drawn, and what shows is what the whole shape would show.
    const Placeable box{0, 0, 100, 100, 96};
    const std::vector<Bytes> shapes = {
        Brush(kRed), Select(2), Rectangle(-32000, -32000, 32000, 50),
        Delete(2), Brush(kBlue), Select(2), Ellipse(-31950, 50, 32050, 32000),
        Rec(0x0324, {3, -30000, -30000, 30000, -30000, 50, 30}), // a triangle down to (50, 30)
        Rec(0x02FA, {0, 3, 0, 0, 0}), Select(3), // black pen, 3 wide
        Rec(0x0214, {75, -32000}), Rec(0x0213, {75, 32000}), // move to, line to
    };
    const FileResult r = Load(MakeWmf(Scene(100, 100, shapes), &box));
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture.At(50, 10), 0x0000FFu);  // the triangle over the red rectangle
    EXPECT_EQ(r.picture.At(10, 40), 0xFF0000u);  // the rectangle beside the triangle
    EXPECT_EQ(r.picture.At(50, 90), 0x0000FFu);  // inside the huge ellipse
    EXPECT_EQ(r.picture.At(50, 75), 0x000000u);  // the line
}

// A text record drawing the string at (x, y).
Bytes TextOut(int x, int y, const std::string& text)
{
    std::vector<int> params = {static_cast<int>(text.size())};
    for (std::size_t i = 0; i < text.size(); i += 2)
        params.push_back(static_cast<unsigned char>(text[i])
                         | (i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) << 8 : 0));
    params.push_back(y);
    params.push_back(x);
    return Rec(0x0521, params);
}

int DarkPixels(const Picture& p)
{
    int dark = 0;
    for (std::uint32_t v : p.pixels)
        dark += (v & 0xFF) < 128 ? 1 : 0;
    return dark;
}

// The drawing library places each character of a string at the width of those before it,
// measured afresh from the string's start (its work grows with the square of the length): the
// characters are laid out here in one pass with the same measure, and the text comes out exactly
// as the library's own layout draws it: kerned pairs, an opaque background, a turned font, a
// mapping that stretches the units, and text running off the picture's edge.
TEST_F(MetafileTest, TextIsPlacedAsTheDrawingLibraryPlacesIt)
{
    const auto font = [](int height, int angle) {
        return Rec(0x02FB, {height, 0, angle, angle, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
    };
    const std::string kerned = "Kerning: AVA To WAVE, LT Yo";
    struct Case {
        const char* what;
        int mapMode;
        int background; // 1 transparent, 2 opaque
        int angle;      // tenths of a degree
        int x;
    };
    const Case cases[] = {
        {"kerned pairs", 1, 1, 0, 5},
        {"opaque background", 1, 2, 0, 5},
        {"turned by 30 degrees", 1, 1, 300, 5},
        {"stretched units", 8, 1, 0, 5},
        {"running off both edges", 1, 2, 0, -150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> shapes = {Rec(0x0102, {c.background}), Rec(0x0201, {0x00FF, 0x00FF}), font(24, c.angle),
                                           Select(2), TextOut(c.x, 50, kerned), TextOut(c.x, 80, "jumped over the lazy dog, again and again and again")};
        std::vector<Bytes> records = Scene(400, 120, shapes);
        records[0] = SetMapMode(c.mapMode);
        const Placeable box{0, 0, 400, 120, 96};
        const Bytes file = MakeWmf(records, &box);
        const FileResult ours = Load(file);
        cxkit::test::UseLibraryTextLayout(true);
        const FileResult library = Load(file);
        cxkit::test::UseLibraryTextLayout(false);
        ASSERT_EQ(ours.pixels, ImgOk);
        ASSERT_EQ(library.pixels, ImgOk);
        EXPECT_GT(DarkPixels(ours.picture), 400);
        EXPECT_EQ(ours.picture, library.picture);
    }
}

// An opaque background is filled by the drawing library over the whole string's box, or over the
// record's rectangle, walking every pixel of it whether the picture shows it or not (a 3 KB file of
// one long line in a large font took minutes): it is handed on cut to the picture, and the picture
// comes out as the library draws the whole box: a level line far longer than the picture, a line
// turned by 30 degrees, one character with an opaque rectangle far beyond the picture on each side.
// A turned line whose box would cost the library more than a few pictures is cut along its sides:
// those may come out a pixel aside, in no more than two pixels a row.
TEST_F(MetafileTest, AnOpaqueBackgroundIsCutToThePictureAndDrawsTheSame)
{
    const auto font = [](int angle, int height = 24) {
        return Rec(0x02FB, {height, 0, angle, angle, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
    };
    const auto letters = [](int count) {
        std::string line;
        for (int i = 0; i < count; ++i)
            line += static_cast<char>('A' + i % 26);
        return line;
    };
    // One character "W" at (200, 60), its opaque rectangle 2000 units beyond the picture.
    const Bytes opaqueRectangle = Rec(0x0A32, {60, 200, 1, 2, -2000, -2000, 2400, 2120, 'W'});
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        int differing; // pixels at most
    };
    const Case cases[] = {
        {"a level line", {font(0), Select(2), TextOut(-150, 50, letters(300))}, 0},
        {"a line turned by 30 degrees", {font(300), Select(2), TextOut(-150, 100, letters(60))}, 0},
        {"an opaque rectangle", {font(0), Select(2), opaqueRectangle}, 0},
        {"a long line in a larger font turned by 30 degrees", {font(300, 48), Select(2), TextOut(-150, 100, letters(600))},
         2 * 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> shapes = {Rec(0x0102, {2}), Rec(0x0201, {0x00FF, 0x00FF})};
        shapes.insert(shapes.end(), c.records.begin(), c.records.end());
        const Placeable box{0, 0, 400, 120, 96};
        const Bytes file = MakeWmf(Scene(400, 120, shapes), &box);
        const FileResult ours = Load(file);
        cxkit::test::UseLibraryTextLayout(true);
        const FileResult library = Load(file);
        cxkit::test::UseLibraryTextLayout(false);
        ASSERT_EQ(ours.pixels, ImgOk);
        ASSERT_EQ(library.pixels, ImgOk);
        ASSERT_EQ(ours.picture.pixels.size(), library.picture.pixels.size());
        int background = 0, differing = 0;
        for (std::size_t i = 0; i < ours.picture.pixels.size(); ++i) {
            background += ours.picture.pixels[i] == 0xFF00FFu ? 1 : 0;
            differing += ours.picture.pixels[i] != library.picture.pixels[i] ? 1 : 0;
        }
        EXPECT_GT(background, 1000);
        EXPECT_LE(differing, c.differing);
    }
}

// The drawing library measures every string twice (as it scans the records and as it plays them),
// loading the glyph of each character afresh: the widths come here from each glyph's advance,
// loaded once a drawing and summed as the library sums them. Text placed by its width (aligned on
// its end or its centre), its opaque background, kerned pairs, characters without a glyph and
// long repeated strings come out exactly as with the library's own measure; eight lines of 3000
// characters load a glyph for each letter used, not one for every character at each measure.
TEST_F(MetafileTest, StringsAreMeasuredAsTheLibraryMeasuresThemFromGlyphsLoadedOnce)
{
    const Bytes font = Rec(0x02FB, {24, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
    std::string repeated;
    for (int i = 0; i < 300; ++i)
        repeated += static_cast<char>('a' + i % 26);
    const std::string kerned = "Kerning: AVA To WAVE, LT Yo";
    struct Case {
        const char* what;
        int align;      // 0 left, 2 right, 6 centre
        int background; // 1 transparent, 2 opaque
        std::string text;
    };
    const Case cases[] = {
        {"left, kerned", 0, 1, kerned},
        {"right-aligned, kerned", 2, 1, kerned},
        {"centred, opaque background", 6, 2, kerned},
        {"characters without glyphs", 2, 2, std::string("a\x01" "b\xE9\xFF c\x7F d")},
        {"a long repeated string, centred", 6, 1, repeated},
    };
    Picture leftAligned;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> shapes = {Rec(0x012E, {c.align}), Rec(0x0102, {c.background}),
                                           Rec(0x0201, {0x00FF, 0x00FF}), font, Select(2),
                                           TextOut(200, 50, c.text), TextOut(200, 90, c.text + "?")};
        const Placeable box{0, 0, 400, 120, 96};
        const Bytes file = MakeWmf(Scene(400, 120, shapes), &box);
        const FileResult ours = Load(file);
        cxkit::test::UseLibraryStringWidths(true);
        const FileResult library = Load(file);
        cxkit::test::UseLibraryStringWidths(false);
        ASSERT_EQ(ours.pixels, ImgOk);
        ASSERT_EQ(library.pixels, ImgOk);
        EXPECT_GT(DarkPixels(ours.picture), 100);
        EXPECT_EQ(ours.picture, library.picture);
        if (c.align == 0) {
            leftAligned = ours.picture;
        } else if (c.text == kerned) {
            EXPECT_NE(ours.picture, leftAligned) << "the width places the text";
        }
    }

    std::vector<Bytes> shapes = {font, Select(2)};
    for (int line = 0; line < 8; ++line)
        shapes.push_back(TextOut(0, 20 + 12 * line, std::string(3000, 'a') + repeated));
    const Placeable box{0, 0, 400, 120, 96};
    const Bytes file = MakeWmf(Scene(400, 120, shapes), &box);
    const std::uint64_t before = readwork::Total(readwork::MetafileGlyphsMeasured);
    const FileResult ours = Load(file);
    const std::uint64_t measured = readwork::Total(readwork::MetafileGlyphsMeasured) - before;
    ASSERT_EQ(ours.pixels, ImgOk);
    EXPECT_GE(measured, 26u);
    EXPECT_LE(measured, 2u * 26u); // the header read does not draw; one drawing after it
    cxkit::test::UseLibraryStringWidths(true);
    const FileResult library = Load(file);
    cxkit::test::UseLibraryStringWidths(false);
    EXPECT_EQ(ours.picture, library.picture);
}

TEST_F(MetafileTest, TextIsDrawnUnlessItIsFarTooLarge)
{
    // A font of the given height and width in units ("Arial"), then "Hello" at (5, 5).
    const auto withText = [](int height, int width) {
        const Bytes font = Rec(0x02FB, {height, width, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C});
        const Bytes text = Rec(0x0521, {5, 0x6548, 0x6C6C, 0x006F, 5, 5});
        return Scene(120, 60, {font, Select(2), text});
    };
    const auto darkPixels = [](const Picture& p) {
        int dark = 0;
        for (std::uint32_t v : p.pixels)
            dark += (v & 0xFF) < 128 ? 1 : 0;
        return dark;
    };
    const Placeable box{0, 0, 120, 60, 96};
    const FileResult normal = Load(MakeWmf(withText(20, 0), &box));
    ASSERT_EQ(normal.pixels, ImgOk);
    EXPECT_GT(darkPixels(normal.picture), 20);
    // Stretched a hundredfold, or taller than any picture: left out, the rest drawn.
    for (const auto& [height, width] : {std::pair{12, 1000}, std::pair{20000, 0}}) {
        SCOPED_TRACE(height);
        const FileResult large = Load(MakeWmf(withText(height, width), &box));
        ASSERT_EQ(large.pixels, ImgOk);
        EXPECT_EQ(darkPixels(large.picture), 0);
    }
    // A box 582 times wider than tall (the placeable box runs from 16385 to 80 at 48 units an
    // inch over 28 units) squeezes the picture to a strip of 8192 x 14, where the drawing library
    // sized the glyphs of its 12-unit " Aal" font by the horizontal scale, thousands of pixels
    // tall, and crashed: the text is left out, the strip drawn. Twice as wide as tall still shows
    // the text.
    const Bytes strip = {
        0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x50, 0x00, 0x1C, 0x00, 0x30, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x4D, 0x57, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x58, 0x00, 0x00, 0x00,
        0x08, 0x00, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x01, 0x08, 0x00,
        0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0C, 0x02,
        0x3C, 0x00, 0x50, 0x7F, 0x08, 0x00, 0x00, 0x00, 0xFA, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
        0xFC, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01,
        0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1B, 0x04, 0x3C, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x13, 0x00, 0x00, 0x00, 0xFB, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x41, 0x61, 0x6C, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x02, 0x00, 0x09, 0x00,
        0x00, 0x00, 0x21, 0x05, 0x05, 0x00, 0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00, 0x0A, 0x00, 0x0A, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    const FileResult squeezed = Load(strip);
    ASSERT_EQ(squeezed.pixels, ImgOk);
    EXPECT_EQ(squeezed.picture.width, 8192);
    EXPECT_EQ(squeezed.picture.height, 14);
    EXPECT_EQ(darkPixels(squeezed.picture), 0);
    const Placeable wideBox{0, 0, 240, 60, 96};
    const FileResult wide = Load(MakeWmf(withText(20, 0), &wideBox));
    ASSERT_EQ(wide.pixels, ImgOk);
    EXPECT_GT(darkPixels(wide.picture), 0);
}

TEST_F(MetafileTest, DamagedRecordStreamsAreRefused)
{
    const Placeable box;
    const Bytes good = MakeWmf(Scene(100, 100, {}), &box);
    Bytes pastEnd = good;
    pastEnd[22 + 18] = 0xFF; // the first record's size
    Bytes hugeMaxRecord = good;
    hugeMaxRecord[22 + 12] = 0xFF;
    hugeMaxRecord[22 + 15] = 0x7F;
    Placeable noInch = box;
    noInch.inch = 0;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"record past the end", pastEnd},
        {"no end record", MakeWmf(Scene(100, 100, {}), &box, false)},
        {"largest record beyond the file", hugeMaxRecord},
        {"not a metafile", Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", Bytes{}},
        {"no units per inch", MakeWmf(Scene(100, 100, {}), &noInch)},
        {"neither a box nor a window", MakeWmf({Brush(kRed), Select(0)}, nullptr)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImageLoaderWMF codec;
        EXPECT_EQ(DecodeFile(codec, Write(c.bytes)).header, ImgBadSignature);
        EXPECT_FALSE(codec.GetLastError().IsEmpty());
    }
}

TEST_F(MetafileTest, EnhancedMetafiles)
{
    const std::vector<Bytes> records = {EmfRecord(39, {1, 0, kRed, 0}), EmfRecord(37, {1}),
                                        EmfRecord(43, {20, 10, 60, 30})};
    const FileResult r = Load(MakeEmf(80, 40, records), "drawing.emf");
    ASSERT_EQ(r.header, ImgOk);
    ASSERT_EQ(r.pixels, ImgOk);
    EXPECT_EQ(r.picture.width, 80);
    EXPECT_EQ(r.picture.height, 40);
    EXPECT_EQ(r.picture.At(40, 20), 0xFF0000u);
    EXPECT_EQ(r.picture.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(r.picture.At(70, 35), 0xFFFFFFu);

    // The drawing's bounds give the shape (the player stretches them over the picture), the
    // frame the width: a frame 80 wide and 4000 high over a square drawing gives 80 x 80.
    const FileResult framed = Load(MakeEmf(40, 40, records, 80, 4000), "framed.emf");
    ASSERT_EQ(framed.pixels, ImgOk);
    EXPECT_EQ(framed.picture.width, 80);
    EXPECT_EQ(framed.picture.height, 80);

    Bytes cut = MakeEmf(80, 40, records);
    cut[108 + 4] = 0xF0; // the first record runs past the end
    EXPECT_EQ(Load(cut, "cut.emf").header, ImgBadSignature);
    Bytes noEnd = MakeEmf(80, 40, records);
    noEnd.resize(noEnd.size() - 20);
    EXPECT_EQ(Load(noEnd, "noend.emf").header, ImgBadSignature);
}

// An open draws the metafile straight into the picture's layer (where the kit's decoded picture
// held it a second time and the drawing surface a third): the picture is the one the kit draws,
// for a Windows metafile of shapes, a wide pen and opaque text, and an enhanced one of shapes and a
// wide pen. A picture of another size than the layer is refused.
TEST_F(MetafileTest, TheOpenDrawsIntoTheLayerWhatTheKitDraws)
{
    const Placeable box{0, 0, 200, 120, 96};
    const Bytes wmf = MakeWmf(
        Scene(200, 120,
              {Brush(kRed), Select(2), Ellipse(10, 10, 150, 100), Rec(0x02FA, {0, 9, 0, int(kBlue & 0xFFFF), int(kBlue >> 16)}),
               Select(3), Rec(0x0214, {5, 5}), Rec(0x0213, {115, 195}), Rec(0x0102, {2}),
               Rec(0x02FB, {30, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C}), Select(4),
               TextOut(-20, 40, "Opaque text running off the picture, and on")}),
        &box);
    const Bytes emf = MakeEmf(200, 120, {EmfRecord(39, {1, 0, kRed, 0}), EmfRecord(37, {1}),
                                         EmfRecord(95, {2, 0, 0, 0, 0, 0x10000, 9, 0, kBlue, 0, 0}), EmfRecord(37, {2}),
                                         EmfRecord(42, {10, 10, 150, 100}), EmfRecord(43, {120, 60, 190, 110})});
    for (const auto& [file, name] : {std::pair{wmf, "drawing.wmf"}, std::pair{emf, "drawing.emf"}}) {
        SCOPED_TRACE(name);
        const std::string path = Write(file, name);
        GImageLoaderWMF codec;
        const FileResult opened = DecodeFile(codec, path);
        ASSERT_EQ(opened.pixels, ImgOk);
        const std::unique_ptr<CxKitPicture> kit = CxKitPicture::Decode(WinName(path), KitTypeMetafile);
        ASSERT_TRUE(kit && kit->IsValid());
        ASSERT_EQ(kit->GetWidth(), opened.picture.width);
        ASSERT_EQ(kit->GetHeight(), opened.picture.height);
        std::vector<std::uint32_t> drawn = kit->GetPixels();
        for (std::uint32_t& p : drawn)
            p &= 0xFFFFFFu;
        EXPECT_EQ(opened.picture.pixels, drawn);
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), 0xFF0000u), 1000);
    }

    // A layer of another size than the metafile's picture.
    GImage image(nullptr);
    GImageSource source;
    source.fileName = WinName(Write(emf, "other.emf"));
    GImageLoaderWMF codec;
    ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
    GLayerDesc& layer = image.GetLayers()[0];
    layer.width -= 1;
    std::vector<std::uint32_t> pixels(layer.PixelCount(), 0);
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    EXPECT_EQ(codec.ReadPixels(source, image), ImgInvalidHeader);
}

TEST_F(MetafileTest, OnlyTheExtensionsOpenMetafiles)
{
    const Placeable box;
    const Bytes wmf = MakeWmf(Scene(100, 100, {}), &box);
    const Bytes emf = MakeEmf(20, 20, {});
    GImageLoaderPool pool;
    struct Case {
        const char* name;
        const Bytes* bytes;
        GImageStatus status;
    };
    for (const Case& c : {Case{"a.WMF", &wmf, ImgOk}, Case{"drawing.emf", &emf, ImgOk}, Case{"a.dat", &wmf, ImgNoCodec},
                          Case{"noextension", &emf, ImgNoCodec}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GImage> image(pool.NewImage());
        EXPECT_EQ(image->Load(WinName(Write(*c.bytes, c.name))), c.status);
        if (c.status == ImgOk) {
            EXPECT_EQ(image->GetFormat(), ImageFormatWMF);
        }
    }
}

TEST_F(MetafileTest, ReducedCopyOfAHugeDrawingIsDrawnSmall)
{
    // A 4096 x 4096 drawing (the largest a metafile is drawn at): the reduced copy draws it at the
    // copy's size only, while the header still describes the picture's own size.
    const Placeable box{0, 0, 4096, 4096, 96};
    const std::vector<Bytes> shapes = {Brush(kRed), Select(2), Rectangle(0, 0, 2048, 4096)};
    GImageLoaderWMF codec;
    GImage image(nullptr);
    std::vector<std::uint32_t> buffer(32 * 32, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = 32;
    request.boxHeight = 32;
    request.buffer = buffer.data();
    GImageSource source;
    source.fileName = WinName(Write(MakeWmf(Scene(4096, 4096, shapes), &box)));
    ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
    EXPECT_EQ(image.GetLayers()[0].width, 4096u);
    EXPECT_EQ(image.GetLayers()[0].height, 4096u);
    const auto* kit = dynamic_cast<const CxKitPicture*>(image.GetKitPicture());
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetWidth(), 32);
    EXPECT_EQ(kit->GetHeight(), 32);
    EXPECT_EQ(request.resultWidth, 32);
    EXPECT_EQ(request.resultHeight, 32);
    EXPECT_EQ(buffer[16 * 32 + 4], 0x00FF0000u);
    EXPECT_EQ(buffer[16 * 32 + 28], 0x00FFFFFFu);
    // A pixel read of that image cannot take the small drawing for the whole picture.
    GLayerDesc& layer = image.GetLayers()[0];
    std::uint32_t pixel = 0;
    layer.pixels = reinterpret_cast<std::uint8_t*>(&pixel);
    layer.bitsPerPixel = 32;
    EXPECT_EQ(codec.ReadPixels(source, image), ImgInvalidHeader);
}

// A header read takes the size only and draws nothing; the pixel read draws the picture.
TEST_F(MetafileTest, HeaderReadDrawsNothing)
{
    const Placeable box{0, 0, 40, 20, 96};
    const std::vector<Bytes> shapes = {Brush(kRed), Select(2), Rectangle(0, 0, 20, 20)};
    for (const char* name : {"drawing.wmf", "drawing.emf"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = std::string(name).ends_with(".wmf")
                                ? MakeWmf(Scene(40, 20, shapes), &box)
                                : MakeEmf(40, 20, {EmfRecord(39, {1, 0, kRed, 0}), EmfRecord(37, {1}),
                                                   EmfRecord(43, {0, 0, 20, 20})});
        GImageLoaderWMF codec;
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(Write(bytes, name));
        ASSERT_EQ(codec.ReadHeader(source, image, nullptr), ImgOk);
        EXPECT_EQ(image.GetLayers()[0].width, 40u);
        EXPECT_EQ(image.GetLayers()[0].height, 20u);
        const auto* kit = dynamic_cast<const CxKitPicture*>(image.GetKitPicture());
        ASSERT_NE(kit, nullptr);
        EXPECT_FALSE(kit->HoldsPixels());
        std::vector<std::uint32_t> pixels(40 * 20, 0xEEEEEEEEu);
        GLayerDesc& layer = image.GetLayers()[0];
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        layer.bitsPerPixel = 32;
        ASSERT_EQ(codec.ReadPixels(source, image), ImgOk);
        EXPECT_EQ(Channels(pixels[10 * 40 + 10]), 0xFF0000u);
        EXPECT_EQ(Channels(pixels[10 * 40 + 30]), 0xFFFFFFu);
    }
}

// A metafile's size is not bounded by its bytes: a drawing above 16,777,216 pixels once its longest
// side is held to 8192 is refused as too large (status 12, with a message), by the header read and
// the reduced copy alike, where it was once drawn at 8192 x 8192 from a hundred bytes.
TEST_F(MetafileTest, DrawingsAboveTheCapAreRefusedAsTooLarge)
{
    const Placeable huge{0, 0, 30000, 30000, 96};
    const Placeable atCap{0, 0, 4096, 4096, 96};
    const Placeable wide{0, 0, 32000, 600, 96};
    struct Case {
        const char* what;
        Bytes bytes;
        const char* name;
        GImageStatus status;
    };
    const Case cases[] = {
        {"placeable box of 30000 x 30000", MakeWmf(Scene(100, 100, {}), &huge), "a.wmf", ImgNoMemory},
        {"placeable box of 32000 x 600, held to 8192 x 154", MakeWmf(Scene(100, 100, {}), &wide), "a.wmf", ImgOk},
        {"window of 5000 x 4000", MakeWmf(Scene(5000, 4000, {}), nullptr), "a.wmf", ImgNoMemory},
        {"frame of 20000 x 20000", MakeEmf(20, 20, {}, 20000, 20000), "a.emf", ImgNoMemory},
        {"4096 x 4096, at the cap", MakeWmf(Scene(100, 100, {}), &atCap), "a.wmf", ImgOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.bytes, c.name);
        GImageLoaderWMF codec;
        GImage image(nullptr);
        GImageSource source;
        source.fileName = WinName(path);
        EXPECT_EQ(codec.ReadHeader(source, image, nullptr), c.status);
        std::vector<std::uint32_t> box(16 * 16);
        ThumbnailRequest request;
        request.boxWidth = 16;
        request.boxHeight = 16;
        request.buffer = box.data();
        GImageLoaderWMF reducer;
        GImage reduced(nullptr);
        EXPECT_EQ(reducer.ReadHeader(source, reduced, &request), c.status);
        if (c.status != ImgOk) {
            EXPECT_NE(codec.GetLastError().Find("16,777,216"), -1);
        }
    }
}

// One record of 16-bit parameters followed by raw bytes (an embedded bitmap).
Bytes RecWithData(unsigned function, const std::vector<int>& params, const Bytes& data)
{
    Bytes out;
    Put32Metafile(out, static_cast<std::uint32_t>(3 + params.size() + (data.size() + 1) / 2));
    Put16Metafile(out, function);
    for (int p : params)
        Put16Metafile(out, static_cast<std::uint32_t>(p) & 0xFFFF);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

// A bottom-up 24-bit device-independent bitmap of w x h pixels of one colour (0xRRGGBB), its
// header claiming claimW x claimH.
Bytes SolidDib(int w, int h, std::uint32_t colour, int claimW, int claimH)
{
    Bytes out;
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(claimW), static_cast<std::uint32_t>(claimH)})
        Put32Metafile(out, v);
    Put16Metafile(out, 1);
    Put16Metafile(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32Metafile(out, 0);
    const int stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            out.push_back(x < 3 * w ? static_cast<std::uint8_t>(colour >> (8 * (x % 3))) : 0);
    return out;
}

// A stretched bitmap record drawing the bitmap (sw x sh) over the destination rectangle.
Bytes StretchDib(int sw, int sh, int x, int y, int w, int h, const Bytes& dib)
{
    return RecWithData(0x0F43, {0x0020, 0x00CC, 0, sh, sw, 0, 0, h, w, y, x}, dib);
}

// The records are checked before the drawing library sees them: saved states nested or repeated
// deeper than metafiles do (the library's work grows with the square of the depth), object tables
// larger than metafiles use or overfilled or churned, and bitmaps larger than their record (a
// 178-byte record made the library ask for 2.7 GB) are refused with a message; metafiles within
// those bounds draw.
TEST_F(MetafileTest, RecordsBeyondWhatMetafilesUseAreRefused)
{
    const Placeable box{0, 0, 40, 40, 96};
    const auto repeat = [](std::vector<Bytes> records, const std::vector<Bytes>& unit, int times) {
        for (int i = 0; i < times; ++i)
            records.insert(records.end(), unit.begin(), unit.end());
        return records;
    };
    const Bytes save = Rec(0x001E, {});
    const Bytes restore = Rec(0x0127, {-1});
    const Bytes brush = Brush(kBlue);
    const auto withObjects = [](Bytes wmf, unsigned objects) {
        wmf[22 + 10] = static_cast<std::uint8_t>(objects);
        wmf[22 + 11] = static_cast<std::uint8_t>(objects >> 8);
        return wmf;
    };
    const std::vector<Bytes> scene = Scene(40, 40, {});
    // 256 saved states, then back to none one by one; a restore naming the state two back returns
    // one level only in the drawing library, so the depth of a ramp closed by those grows.
    std::vector<Bytes> ramp(256, save);
    ramp.insert(ramp.end(), 256, restore);
    std::vector<Bytes> halfClosedRamp(256, save);
    halfClosedRamp.insert(halfClosedRamp.end(), 128, Rec(0x0127, {-2}));
    // The table of 4096 filled but for its last place, which is then taken and freed 70,000 times.
    std::vector<Bytes> churn = repeat(scene, {brush}, 4093);
    churn = repeat(churn, {brush, Delete(4095)}, 70000);
    struct Case {
        const char* what;
        Bytes bytes;
        bool refused;
    };
    const Case cases[] = {
        {"256 saved states", MakeWmf(repeat(scene, {save}, 256), &box), false},
        {"257 saved states", MakeWmf(repeat(scene, {save}, 257), &box), true},
        {"saves and restores 30,000 times", MakeWmf(repeat(scene, {save, restore}, 30000), &box), false},
        {"256 deep, 200 times over", MakeWmf(repeat(scene, ramp, 200), &box), false},
        {"256 deep, 300 times over", MakeWmf(repeat(scene, ramp, 300), &box), true},
        {"256 deep closed by restores of 2", MakeWmf(repeat(scene, halfClosedRamp, 2), &box), true},
        {"a table of 4096", withObjects(MakeWmf(scene, &box), 4096), false},
        {"a table of 4097", withObjects(MakeWmf(scene, &box), 4097), true},
        {"more objects than the table", withObjects(MakeWmf(repeat(scene, {brush}, 10), &box), 8), true},
        {"objects made and deleted 50,000 times",
         MakeWmf(repeat(scene, {brush, Select(2), Delete(2)}, 50000), &box), false},
        {"a full table churned", withObjects(MakeWmf(churn, &box), 4096), true},
        {"a bitmap inside its record", MakeWmf(repeat(scene, {StretchDib(2, 2, 0, 0, 20, 20, SolidDib(2, 2, 0xFF0000, 2, 2))}, 1), &box), false},
        {"a bitmap claiming 30000 x 30000",
         MakeWmf(repeat(scene, {StretchDib(2, 2, 0, 0, 20, 20, SolidDib(2, 2, 0xFF0000, 30000, 30000))}, 1), &box), true},
        {"a bitmap claiming 2 x 40", MakeWmf(repeat(scene, {StretchDib(2, 2, 0, 0, 20, 20, SolidDib(2, 2, 0xFF0000, 2, 40))}, 1), &box), true},
        {"a pattern brush bitmap beyond its record",
         MakeWmf(repeat(scene, {RecWithData(0x0142, {0, 0}, SolidDib(2, 2, 0xFF0000, 64, 64))}, 1), &box), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GImageLoaderWMF codec;
        const FileResult r = DecodeFile(codec, Write(c.bytes));
        if (c.refused) {
            EXPECT_EQ(r.header, ImgBadSignature);
            EXPECT_FALSE(codec.GetLastError().IsEmpty());
        } else {
            EXPECT_EQ(r.header, ImgOk);
            EXPECT_EQ(r.pixels, ImgOk);
        }
    }
    // The bitmap that fits is drawn where its record puts it (blue, green, red bytes: red).
    const FileResult drawn =
        Load(MakeWmf(repeat(scene, {StretchDib(2, 2, 0, 0, 20, 20, SolidDib(2, 2, 0xFF0000, 2, 2))}, 1), &box));
    ASSERT_EQ(drawn.pixels, ImgOk);
    EXPECT_EQ(drawn.picture.At(10, 10), 0xFF0000u);
    EXPECT_EQ(drawn.picture.At(30, 30), 0xFFFFFFu);
}

TEST_F(MetafileTest, ReducedCopy)
{
    const Placeable box{0, 0, 200, 100, 96};
    const std::vector<Bytes> shapes = {Brush(kRed), Select(2), Rectangle(0, 0, 100, 100)};
    GImageLoaderWMF codec;
    GImage image(nullptr);
    std::vector<std::uint32_t> buffer(20 * 20, 0xEEEEEEEEu);
    ThumbnailRequest request;
    request.boxWidth = 20;
    request.boxHeight = 20;
    request.buffer = buffer.data();
    GImageSource source;
    source.fileName = WinName(Write(MakeWmf(Scene(200, 100, shapes), &box)));
    ASSERT_EQ(codec.ReadHeader(source, image, &request), ImgOk);
    EXPECT_EQ(request.resultWidth, 20);
    EXPECT_EQ(request.resultHeight, 10);
    EXPECT_EQ(buffer[5 * 20 + 2], 0x00FF0000u);
    EXPECT_EQ(buffer[5 * 20 + 17], 0x00FFFFFFu);
    EXPECT_EQ(buffer[10 * 20], 0xEEEEEEEEu);
}

} // namespace
