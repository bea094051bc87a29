// Skin bitmaps: loading BMP and JPEG files (pixels compared with netpbm's and libjpeg's tools),
// refusing damaged files, cutting, copying, scaling and nine-part scaling, drawing, and the
// shared bitmap list.
#include "KVSkinFolder.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinResource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Pixels run top row first, three bytes each in red, green, blue order, without row padding. The
// default state, 0 by 0 with no bytes, is what a failed read returns.
struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    // Does no range check, so x and y must lie inside the picture. In a picture 13 wide, pixel (2,
    // 1) starts at byte 3 * (13 + 2) = 45.
    COLORREF At(int x, int y) const
    {
        const std::uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
        return RGB(p[0], p[1], p[2]);
    }
};

// Reads a binary PPM and reports failure by value: a missing, truncated or differently encoded
// file gives an empty Ppm, which then fails the size checks in ExpectPixels.
Ppm ReadPpm(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Taking it with get()
    // matters, because skipping whitespace freely could also swallow pixel bytes that happen to
    // look like blanks or newlines.
    in.get();
    ppm.rgb.resize(static_cast<std::size_t>(3 * ppm.width * ppm.height));
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
    // A short read sets the stream's fail state, so this one test covers a file that can't be
    // opened as well as one that ends early.
    if (magic != "P6" || maxValue != 255 || !in)
        ppm = Ppm{};
    return ppm;
}

// Gives back the status from std::system, 0 meaning success. For a pipeline that is the status of
// its last command.
int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// A 32-bit top-down DIB section selected into a memory DC, filled with one colour.
class CanvasKVDIB {
public:
    // Builds the section, selects it into its own DC and paints it through m_bits directly, so the
    // starting colour doesn't depend on any drawing call.
    CanvasKVDIB(int width, int height, COLORREF fill) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        // The negative height makes the rows top-down, so row y starts at m_bits[y * m_width]. At
        // 32 bits a pixel there is no row padding to allow for.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = CreateCompatibleDC(nullptr);
        // The pixel memory handed back in m_bits belongs to the bitmap and is valid only until the
        // bitmap is deleted.
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        // A stored pixel has red in bits 16 to 23, while a COLORREF has red in its low byte, so
        // the channels must be swapped: RGB(1, 2, 3) is 0x00030201 as a COLORREF and 0xFF010203
        // here.
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = 0xFF000000u | (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    }
    ~CanvasKVDIB()
    {
        // The DC's first bitmap goes back in before the deletes, because a bitmap must not be
        // deleted while it is selected into a DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    // Undoes the constructor's channel swap and drops the top byte, so the result compares
    // directly with RGB values.
    COLORREF At(int x, int y) const
    {
        const std::uint32_t p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Compares all four bytes of each pixel, the top one included. The length comes from this
    // canvas alone, so both canvases must have the same size.
    bool SamePixels(const CanvasKVDIB& other) const
    {
        return std::memcmp(m_bits, other.m_bits, static_cast<std::size_t>(m_width * m_height * 4)) == 0;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Points into the DIB section's memory; it is never freed by itself.
    std::uint32_t* m_bits = nullptr;
};

// A 24-bit picture filled by a function of (x, y).
template <class F>
void Fill(CKV_DIB* dib, int width, int height, F colour)
{
    // A fatal assertion leaves only the function it stands in, which must return void. If Create
    // fails, the calling test goes on with an unfilled picture.
    ASSERT_TRUE(dib->Create(width, height, 24, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            // Asking for the pointer of every row leaves the stored row order and the padding to
            // RowPointer. Row 0 is the top one, matching the y of GetPixelColor.
            std::uint8_t* p = dib->RowPointer(y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
}

// Gives each test a fresh src.ppm, 13 x 7 pixels. The odd width makes rows need padding at every
// depth below 32 bits: 39 bytes become 40 at 24 bits, 26 become 28 at 16 bits, 13 become 16 at 8
// bits.
class DibFileTest : public SkinFolderTest {
protected:
    void SetUp() override
    {
        SkinFolderTest::SetUp();
        ASSERT_EQ(Shell("/usr/bin/convert -size 13x7 gradient:red-blue -swirl 90 -depth 8 '" + HostPath("src.ppm") + "'"), 0);
    }
    // Writes src.ppm with ImageMagick's arguments into name.
    void Convert(const std::string& arguments, const std::string& name)
    {
        // The opening quote of the path follows the arguments directly, so they must end either in
        // a format prefix such as BMP3: or in a space. "-compress none" comes first, which lets a
        // later -compress in the arguments override it.
        ASSERT_EQ(Shell("/usr/bin/convert '" + HostPath("src.ppm") + "' -compress none " + arguments + "'" +
                      HostPath(name) + "' 2>/dev/null"),
                  0);
    }
    // src.ppm as a 16-bit BMP: 5-5-5 without masks, or 5-6-5 with bit-field masks.
    void Put16BitBmp(const std::string& name, bool sixGreenBits)
    {
        const Ppm source = ReadPpm(HostPath("src.ppm"));
        // Rounds the row up to a multiple of four bytes: 13 pixels take 26 bytes, and (26 + 3) &
        // ~3 is 28.
        const int rowBytes = (source.width * 2 + 3) & ~3;
        // The pixels start after the 14-byte file header and the 40-byte info header, at 54. Three
        // 4-byte masks push them to 66.
        const std::uint32_t offset = sixGreenBits ? 66 : 54;
        std::vector<std::uint8_t> file(offset + static_cast<std::size_t>(rowBytes * source.height), 0);
        // Stores a value low byte first whatever the host's byte order: 0x07E0 in four bytes
        // becomes E0 07 00 00.
        auto le = [&](std::size_t at, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        le(2, static_cast<std::uint32_t>(file.size()), 4);
        le(10, offset, 4);
        le(14, 40, 4);
        le(18, static_cast<std::uint32_t>(source.width), 4);
        le(22, static_cast<std::uint32_t>(source.height), 4);
        le(26, 1, 2);
        le(28, 16, 2);
        // Compression 3 is BI_BITFIELDS: the masks for red, green and blue follow the header.
        // Without it the field stays 0 and 16-bit pixels mean 5-5-5.
        if (sixGreenBits) {
            le(30, 3, 4);
            le(54, 0xF800, 4);
            le(58, 0x07E0, 4);
            le(62, 0x001F, 4);
        }
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                const COLORREF c = source.At(x, y);
                // The low bits of each channel are cut off, not rounded: red 255 becomes 31 and
                // lands in 0xF800 with the six-bit green layout, or in 0x7C00 with 5-5-5. The
                // expected pixels have to be cut the same way.
                const std::uint32_t pixel = sixGreenBits
                    ? ((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3)
                    : ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
                // A positive height means the bottom row is stored first, so of seven rows y = 6
                // goes to the start of the pixel data. The padding bytes keep the zeros the vector
                // began with.
                le(offset + static_cast<std::size_t>((source.height - 1 - y) * rowBytes + 2 * x), pixel, 2);
            }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before a test loads it.
        std::ofstream(HostPath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Every pixel of the picture's 24-bit conversion equals the reference.
    void ExpectPixels(CKV_DIB& dib, const Ppm& reference, const std::string& what)
    {
        // The sizes are checked fatally before any pixel, because reference.At reads without a
        // range check.
        ASSERT_EQ(dib.Width(), reference.width) << what;
        ASSERT_EQ(dib.AbsHeight(), reference.height) << what;
        // Converts the caller's picture in place, so a test has to check the loaded bit depth
        // before calling this.
        ASSERT_TRUE(dib.ConvertBitDepth(24)) << what;
        // Mismatches are counted and reported once per picture instead of once per pixel.
        int differences = 0;
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x)
                differences += dib.GetPixelColor(x, y) != reference.At(x, y);
        EXPECT_EQ(differences, 0) << what;
    }
};

TEST_F(DibFileTest, BmpFilesOfEveryDepthLoadToThePixelsBmptopnmGives)
{
    struct Case {
        const char* arguments;
        const char* file;
        int bitCount;
        int keptBits[3]; // of red, green and blue: a 16-bit pixel's channel fills the byte's high bits
    } const cases[] = {
        {"-type TrueColor BMP3:", "t24.bmp", 24, {8, 8, 8}},
        {"-type Palette BMP3:", "t8.bmp", 8, {8, 8, 8}},
        {"-colors 16 -type Palette BMP3:", "t4.bmp", 4, {8, 8, 8}},
        {"-monochrome BMP3:", "t1.bmp", 1, {8, 8, 8}},
        {"", "t555.bmp", 16, {5, 5, 5}},
        {"", "t565.bmp", 16, {5, 6, 5}},
        {"-alpha set -define bmp3:alpha=true BMP3:", "t32.bmp", 32, {8, 8, 8}},
        {"-type Palette BMP2:", "core8.bmp", 8, {8, 8, 8}},
        {"-colors 16 -type Palette BMP2:", "core4.bmp", 4, {8, 8, 8}},
        {"-type TrueColor BMP2:", "core24.bmp", 24, {8, 8, 8}},
    };
    for (const Case& c : cases) {
        // The 16-bit cases don't use their arguments; the kept green bits choose between the 5-5-5
        // and the 5-6-5 file.
        if (c.bitCount == 16)
            Put16BitBmp(c.file, c.keptBits[1] == 6);
        else
            Convert(c.arguments, c.file);
        // 16-bit files are ours, compared with the values written into them (netpbm misreads
        // bit-field masks); the others are compared with bmptopnm's reading.
        if (c.bitCount == 16)
            ASSERT_EQ(Shell("cp '" + HostPath("src.ppm") + "' '" + HostPath("ref.ppm") + "'"), 0);
        else
            ASSERT_EQ(Shell("bmptopnm '" + HostPath(c.file) + "' 2>/dev/null | ppmtoppm > '" + HostPath("ref.ppm") + "'"), 0);
        CKV_DIB dib;
        ASSERT_TRUE(dib.Load(Path(c.file).c_str())) << c.file;
        EXPECT_EQ(dib.BitCount(), c.bitCount) << c.file;
        EXPECT_STREQ(dib.GetName(), Path(c.file).c_str());
        // The BMP2 header has no field for the number of colours, so an 8-bit file of that kind is
        // taken to have the full 256.
        if (std::string(c.file) == "core8.bmp") {
            EXPECT_EQ(dib.ColorsUsed(), 256);
        }
        Ppm reference = ReadPpm(HostPath("ref.ppm"));
        // Cuts the reference to the bits the file could hold. i % 3 picks the channel, as the
        // bytes run red, green, blue. With five bits kept 255 becomes 248, with six it becomes
        // 252, and with eight nothing changes.
        for (std::size_t i = 0; i < reference.rgb.size(); ++i) {
            const int dropped = 8 - c.keptBits[i % 3];
            reference.rgb[i] = static_cast<std::uint8_t>((reference.rgb[i] >> dropped) << dropped);
        }
        ExpectPixels(dib, reference, c.file);
    }
}

TEST_F(DibFileTest, JpegFilesLoadToThePixelsDjpegGivesWhateverTheExtensionsCase)
{
    Convert("-quality 85 ", "pic.jpg");
    ASSERT_EQ(Shell("cp '" + HostPath("pic.jpg") + "' '" + HostPath("UPPER.JPG") + "'"), 0);
    // libjpeg's own tool decodes the same file, so the pixels must match exactly despite the lossy
    // format.
    ASSERT_EQ(Shell("djpeg '" + HostPath("pic.jpg") + "' > '" + HostPath("ref.ppm") + "'"), 0);
    const Ppm reference = ReadPpm(HostPath("ref.ppm"));
    for (const char* file : {"pic.jpg", "UPPER.JPG"}) {
        CKV_DIB dib;
        ASSERT_TRUE(dib.Load(Path(file).c_str())) << file;
        EXPECT_EQ(dib.BitCount(), 24);
        EXPECT_GT(dib.Height(), 0);
        ExpectPixels(dib, reference, file);
    }
    // These hold the very bytes that loaded above, so the refusal comes from the name: only a jpg
    // extension, in either case, leads to the JPEG reader.
    for (const char* file : {"pic.jpeg", "pic.png", "pic"}) {
        ASSERT_EQ(Shell("cp '" + HostPath("pic.jpg") + "' '" + HostPath(file) + "'"), 0);
        CKV_DIB dib;
        EXPECT_FALSE(dib.Load(Path(file).c_str())) << file;
    }
    // Starts with the marker bytes of a real JPEG and has an accepted extension, so it is the
    // content that fails.
    Put("broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    CKV_DIB broken;
    // The picture is filled first to show what a failed JPEG load does to it. A refused BMP
    // behaves differently and leaves the picture empty.
    ASSERT_TRUE(broken.Create(2, 2, 24, 0));
    EXPECT_FALSE(broken.Load(Path("broken.jpg").c_str()));
    EXPECT_EQ(broken.Width(), 2); // left unchanged
}

TEST_F(DibFileTest, DamagedOrUnsupportedBmpFilesAreRefused)
{
    Convert("-type TrueColor BMP3:", "good.bmp");
    Convert("BMP:", "v5.bmp");
    Convert("-type Palette -compress RLE BMP3:", "rle.bmp");
    Convert("-type Palette BMP3:", "pal.bmp");
    std::ifstream in(HostPath("good.bmp"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream inPal(HostPath("pal.bmp"), std::ios::binary);
    const std::string pal((std::istreambuf_iterator<char>(inPal)), std::istreambuf_iterator<char>());
    // Takes the bytes by value, so each damaged file starts from an intact original. The value is
    // written low byte first, as BMP fields are.
    auto patched = [](std::string bytes, std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    std::ifstream inV5(HostPath("v5.bmp"), std::ios::binary);
    const std::string v5((std::istreambuf_iterator<char>(inV5)), std::istreambuf_iterator<char>());
    // Offset 14 holds the info header's size, and 108 is the size of a version 4 header.
    Put("v4.bmp", patched(v5, 14, 108, 4));
    // The header is intact, but the last ten bytes of the pixels are gone.
    Put("truncated.bmp", good.substr(0, good.size() - 10));
    // The reverse case: every byte is there, but the size field at offset 2 claims ten fewer.
    Put("shortdeclared.bmp", patched(good, 2, static_cast<std::uint32_t>(good.size() - 10), 4));
    Put("bits2.bmp", patched(good, 28, 2, 2));
    // Offset 46 counts the colours in the table; 8-bit pixels can address 256 at most.
    Put("colors300.bmp", patched(pal, 46, 300, 4));
    // Two patches at once: the depth becomes 4 bits, which allows 16 colours, and the table claims
    // 17.
    Put("colors17of4.bmp", patched(patched(pal, 28, 4, 2), 46, 17, 4));
    Put("notbm.bmp", "XY" + good.substr(2));
    // Twenty bytes are the whole file header and only six bytes of the info header.
    Put("headeronly.bmp", good.substr(0, 20));
    Put("zerowidth.bmp", patched(good, 18, 0, 4));
    for (const char* file : {"v4.bmp", "v5.bmp", "rle.bmp", "truncated.bmp", "shortdeclared.bmp", "bits2.bmp", "colors300.bmp",
                             "colors17of4.bmp", "notbm.bmp", "headeronly.bmp", "zerowidth.bmp", "missing.bmp"}) {
        CKV_DIB dib;
        // Starts with a 3 x 3 picture so that the check for emptiness proves the failed load
        // dropped the old contents.
        ASSERT_TRUE(dib.Create(3, 3, 24, 0));
        EXPECT_FALSE(dib.Load(Path(file).c_str())) << file;
        EXPECT_TRUE(dib.IsEmpty()) << file;
    }
    // The unpatched file loads, so the refusals of its patched copies come from the patches.
    CKV_DIB dib;
    EXPECT_TRUE(dib.Load(Path("good.bmp").c_str()));
}

TEST_F(DibFileTest, ASixteenBitBmpDrawsLikeItsTwentyFourBitConversion)
{
    EXPECT_TRUE(lwplatform::EnsureGuiApplication());
    for (bool sixGreenBits : {false, true}) {
        Put16BitBmp("t16.bmp", sixGreenBits);
        CKV_DIB sixteen, converted;
        ASSERT_TRUE(sixteen.Load(Path("t16.bmp").c_str()));
        // The file is loaded twice because ConvertBitDepth changes the picture it is called on.
        ASSERT_TRUE(converted.Load(Path("t16.bmp").c_str()));
        ASSERT_TRUE(converted.ConvertBitDepth(24));
        // Both canvases start in the same colour, so pixels outside the 13 x 7 picture agree as
        // well. Drawn at (2, 1), it covers columns 2 to 14 and rows 1 to 7.
        CanvasKVDIB a(20, 10, RGB(1, 2, 3)), b(20, 10, RGB(1, 2, 3));
        EXPECT_TRUE(sixteen.Draw(a.dc(), 2, 1));
        EXPECT_TRUE(converted.Draw(b.dc(), 2, 1));
        EXPECT_TRUE(a.SamePixels(b)) << sixGreenBits;
        // Two canvases on which nothing was drawn would also be equal; this makes sure the picture
        // arrived.
        EXPECT_NE(a.At(2, 1), RGB(1, 2, 3));
    }
}

TEST(Dib, PixelColoursByDepth)
{
    CKV_DIB rgb, grey, wide;
    ASSERT_TRUE(rgb.Create(2, 2, 24, 0));
    rgb.RowPointer(0)[2] = 255; // pixel (0, 0): blue 0, green 0, red 255
    EXPECT_EQ(rgb.GetPixelColor(0, 0), 0x0000FFu);
    // Positions outside the picture give magenta, not an error: x = 2 is one past the last column
    // of a picture 2 wide.
    EXPECT_EQ(rgb.GetPixelColor(2, 0), 0xFF00FFu);
    EXPECT_EQ(rgb.GetPixelColor(0, -1), 0xFF00FFu);
    // No colour table is set here, yet index 77 reads as grey 77: a new 8-bit picture with 256
    // colours starts with a grey ramp.
    ASSERT_TRUE(grey.Create(2, 2, 8, 256));
    grey.RowPointer(1)[1] = 77;
    EXPECT_EQ(grey.GetPixelColor(1, 1), RGB(77, 77, 77));
    ASSERT_TRUE(wide.Create(2, 2, 32, 0));
    // GetPixelColor answers magenta for a 32-bit picture even at a valid position, which is why
    // tests convert to 24 bits before they compare pixels.
    EXPECT_EQ(wide.GetPixelColor(0, 0), 0xFF00FFu);
    EXPECT_EQ(RUNTIME_CLASS(CKV_DIB), CRuntimeClass::FromName("CKV_DIB"));
    // CreateObject hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CKV_DIB)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_NE(dynamic_cast<CKV_DIB*>(made.get()), nullptr);
}

TEST(Dib, CopyRectCutsInsideThePictureOnly)
{
    CKV_DIB source;
    // Each colour encodes its own position, so a pixel of the cut tells where it came from.
    Fill(&source, 6, 4, [](int x, int y) { return RGB(x * 10, y * 10, 1); });
    CKV_DIB cut;
    // Right and bottom are exclusive: the cut is 5 - 2 = 3 wide and 3 - 1 = 2 high, and its pixel
    // (2, 1) comes from (4, 2).
    const RECT inside{2, 1, 5, 3};
    ASSERT_TRUE(cut.CopyRect(&source, &inside));
    EXPECT_EQ(cut.Width(), 3);
    EXPECT_EQ(cut.AbsHeight(), 2);
    EXPECT_EQ(cut.GetPixelColor(0, 0), RGB(20, 10, 1));
    EXPECT_EQ(cut.GetPixelColor(2, 1), RGB(40, 20, 1));
    // In turn: one column too wide, one row too high, no width at all, and a left edge before the
    // picture. Such rectangles are refused, not clipped.
    for (const RECT& bad : {RECT{0, 0, 7, 4}, RECT{0, 0, 6, 5}, RECT{3, 0, 3, 2}, RECT{-1, 0, 2, 2}}) {
        CKV_DIB none;
        EXPECT_FALSE(none.CopyRect(&source, &bad));
    }
    CKV_DIB none;
    EXPECT_FALSE(none.CopyRect(nullptr, &inside));
}

TEST(Dib, CopyToWrapsPositionsIntoTheTargetAndClips)
{
    CKV_DIB tile;
    Fill(&tile, 2, 2, [](int, int) { return RGB(200, 0, 0); });
    // The target is 10 x 8, and a position wraps by those sizes: x 13 becomes 3, -1 becomes 9 and
    // -23 becomes 7, while y -1 becomes 7. What then sticks out is clipped, not wrapped: from row
    // 7 only one of the tile's two rows fits, and rows is the count CopyTo returns.
    struct Case {
        int x, y;
        int expectedX, expectedY;
        int rows;
    } const cases[] = {{13, 0, 3, 0, 2}, {-1, -1, 9, 7, 1}, {-23, 4, 7, 4, 2}, {9, 7, 9, 7, 1}};
    for (const Case& c : cases) {
        CKV_DIB target;
        ASSERT_TRUE(target.Create(10, 8, 24, 0));
        EXPECT_EQ(tile.CopyTo(&target, c.x, c.y), c.rows) << c.x << "," << c.y;
        EXPECT_EQ(target.GetPixelColor(c.expectedX, c.expectedY), RGB(200, 0, 0)) << c.x << "," << c.y;
        // The pixel just left of the tile must still be black, which pins the exact starting
        // column.
        if (c.expectedX > 0) {
            EXPECT_EQ(target.GetPixelColor(c.expectedX - 1, c.expectedY), 0u);
        }
    }
    CKV_DIB empty;
    EXPECT_EQ(tile.CopyTo(&empty, 0, 0), 0);
    EXPECT_EQ(tile.CopyTo(nullptr, 0, 0), 0);
    // A grey picture copied into a colour one is converted on the way.
    CKV_DIB grey;
    ASSERT_TRUE(grey.Create(1, 1, 8, 256));
    grey.RowPointer(0)[0] = 90;
    CKV_DIB colour;
    ASSERT_TRUE(colour.Create(2, 2, 24, 0));
    EXPECT_EQ(grey.CopyTo(&colour, 1, 1), 1);
    EXPECT_EQ(colour.GetPixelColor(1, 1), RGB(90, 90, 90));
}

TEST(Dib, ScalingRepeatingAndNinePartScaling)
{
    CKV_DIB pattern;
    Fill(&pattern, 2, 1, [](int x, int) { return x ? RGB(0, 0, 255) : RGB(255, 0, 0); });
    const RECT whole{0, 0, 2, 1};

    CKV_DIB repeated;
    // With flags 2 and 4 together the source is tiled in both directions: five columns alternate
    // red and blue, and the single source row fills all three target rows.
    ASSERT_TRUE(repeated.CopyRectScaled(&pattern, &whole, 5, 3, 2 | 4, 0));
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(repeated.GetPixelColor(x, y), x % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x << "," << y;

    CKV_DIB nearest;
    // Flag 1 stretches, and a last argument of 0 takes the nearest pixel without mixing: target
    // columns 0 and 1 come from source column 0, columns 2 and 3 from column 1.
    ASSERT_TRUE(nearest.CopyRectScaled(&pattern, &whole, 4, 2, 1, 0));
    EXPECT_EQ(nearest.GetPixelColor(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(nearest.GetPixelColor(2, 0), RGB(0, 0, 255));

    CKV_DIB checker;
    Fill(&checker, 4, 4, [](int x, int y) { return (x + y) % 2 ? RGB(200, 200, 200) : RGB(0, 0, 0); });
    const RECT all{0, 0, 4, 4};
    CKV_DIB averaged;
    // A last argument of 3 averages. Each target pixel covers a 2 x 2 block with two pixels of 0
    // and two of 200, which makes 100.
    ASSERT_TRUE(averaged.CopyRectScaled(&checker, &all, 2, 2, 1, 3));
    EXPECT_EQ(averaged.GetPixelColor(1, 1), RGB(100, 100, 100));

    CKV_DIB unscaled;
    // Without flags the source keeps its own size in the top left corner and the rest of the new
    // picture stays black.
    ASSERT_TRUE(unscaled.CopyRectScaled(&pattern, &whole, 3, 2, 0, 0));
    EXPECT_EQ(unscaled.GetPixelColor(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(unscaled.GetPixelColor(2, 0), 0u);
    EXPECT_EQ(unscaled.GetPixelColor(0, 1), 0u);

    // Nine parts: corners stay, edges and centre stretch.
    CKV_DIB frame;
    Fill(&frame, 6, 6, [](int x, int y) {
        const bool left = x < 2, right = x >= 4, top = y < 2, bottom = y >= 4;
        // Corners must be tested first, since a corner pixel also meets the edge conditions below.
        // Each corner has its own colour, so a mix-up of corners would show.
        if ((left || right) && (top || bottom))
            return RGB(left ? 10 : 20, top ? 10 : 20, 0);
        if (left || right)
            return RGB(0, 100, 0);
        if (top || bottom)
            return RGB(0, 0, 100);
        return RGB(50, 50, 50);
    });
    const RECT frameRect{0, 0, 6, 6};
    const RECT borders{2, 2, 2, 2};
    CKV_DIB nine;
    // The borders keep their 2 pixels, so the 2 x 2 centre grows to 11 - 4 = 7 by 9 - 4 = 5. The
    // pixels checked below are the four corners, one point on the left edge, one on the top edge
    // and one in the centre.
    ASSERT_TRUE(nine.CopyRectBordered(&frame, &frameRect, &borders, 11, 9, 1, nullptr, 0));
    EXPECT_EQ(nine.GetPixelColor(0, 0), RGB(10, 10, 0));
    EXPECT_EQ(nine.GetPixelColor(10, 0), RGB(20, 10, 0));
    EXPECT_EQ(nine.GetPixelColor(10, 8), RGB(20, 20, 0));
    EXPECT_EQ(nine.GetPixelColor(0, 8), RGB(10, 20, 0));
    EXPECT_EQ(nine.GetPixelColor(0, 4), RGB(0, 100, 0));
    EXPECT_EQ(nine.GetPixelColor(5, 0), RGB(0, 0, 100));
    EXPECT_EQ(nine.GetPixelColor(5, 4), RGB(50, 50, 50));

    // All borders zero: the same as a plain scaled copy.
    const RECT none{0, 0, 0, 0};
    CKV_DIB bordered, scaled;
    // Going from 4 x 4 to 7 x 5 is no whole-number ratio, so a difference in rounding between the
    // two ways would show in some pixel.
    ASSERT_TRUE(bordered.CopyRectBordered(&checker, &all, &none, 7, 5, 1, nullptr, 2));
    ASSERT_TRUE(scaled.CopyRectScaled(&checker, &all, 7, 5, 1, 2));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(bordered.GetPixelColor(x, y), scaled.GetPixelColor(x, y));
}

TEST(Dib, DepthConversions)
{
    CKV_DIB dib;
    Fill(&dib, 3, 1, [](int x, int) { return RGB(30 * x, 60, 90); });
    ASSERT_TRUE(dib.ConvertBitDepth(8));
    EXPECT_EQ(dib.BitCount(), 8);
    // Grey is the plain mean of the channels: (60 + 60 + 90) / 3 = 70.
    EXPECT_EQ(dib.GetPixelColor(2, 0), RGB(70, 70, 70));
    EXPECT_FALSE(dib.ConvertBitDepth(16));
    CKV_DIB empty;
    EXPECT_FALSE(empty.ConvertBitDepth(24));
}

// Stands in for the real placement drawing: it draws nothing, reports success and keeps copies of
// what it was given, since the references need not outlive the call.
class RecordingPlacement : public IKVPlacementDrawing {
public:
    bool DrawPlaced(HDC, const RECT& destination, const CKV_DIB&, const BitmapPlacement& placement) override
    {
        ++calls;
        lastDestination = destination;
        lastPlacement = placement;
        return true;
    }
    int calls = 0;
    RECT lastDestination{};
    BitmapPlacement lastPlacement{};
};

TEST(Dib, DrawingPaths)
{
    EXPECT_TRUE(lwplatform::EnsureGuiApplication());
    CKV_DIB dib;
    const COLORREF magenta = RGB(255, 0, 255);
    // The middle column is magenta, the colour the skipping ways of drawing leave out; the other
    // pixels encode their position.
    Fill(&dib, 3, 2, [&](int x, int y) { return x == 1 ? magenta : RGB(10 + x, 20 + y, 30); });

    CanvasKVDIB plain(8, 6, RGB(1, 1, 1));
    EXPECT_TRUE(dib.Draw(plain.dc(), 1, 1));
    EXPECT_EQ(plain.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(plain.At(2, 1), magenta);
    EXPECT_EQ(plain.At(3, 2), RGB(12, 21, 30));

    CanvasKVDIB skipping(8, 6, RGB(1, 1, 1));
    EXPECT_TRUE(dib.DrawSkippingMagenta(skipping.dc(), 0, 0));
    EXPECT_EQ(skipping.At(1, 0), RGB(1, 1, 1));
    EXPECT_EQ(skipping.At(2, 1), RGB(12, 21, 30));

    CanvasKVDIB keyed(8, 6, RGB(1, 1, 1));
    // Source rows count from the bottom: the part's bottom row (the picture's row 1) goes to y 0.
    EXPECT_TRUE(dib.DrawPartKeyed(keyed.dc(), 0, 0, 0, 0, -1, 1, magenta));
    EXPECT_EQ(keyed.At(0, 0), RGB(10, 21, 30));
    EXPECT_EQ(keyed.At(1, 0), RGB(1, 1, 1));
    // Two columns from column 2 would end at 4, past the picture's width of 3, so the call is
    // refused.
    EXPECT_FALSE(dib.DrawPartKeyed(keyed.dc(), 0, 0, 2, 0, 2, 1, magenta));

    for (bool perPixel : {true, false}) {
        CanvasKVDIB colorKey(8, 6, RGB(1, 1, 1));
        // Each round draws from its own copy, so nothing the drawing does to the picture can reach
        // dib or the other round.
        CKV_DIB copy;
        const RECT whole{0, 0, 3, 2};
        ASSERT_TRUE(copy.CopyRect(&dib, &whole));
        EXPECT_TRUE(copy.DrawWithColorKey(colorKey.dc(), 0, 0, magenta, 0, perPixel));
        EXPECT_EQ(colorKey.At(1, 0), RGB(1, 1, 1)) << perPixel;
        EXPECT_EQ(colorKey.At(0, 0), RGB(10, 20, 30)) << perPixel;
    }

    CanvasKVDIB grey(8, 6, RGB(1, 1, 1));
    EXPECT_TRUE(dib.DrawGrey(grey.dc(), 0, 0));
    EXPECT_EQ(grey.At(0, 0), RGB(20, 20, 20));

    CanvasKVDIB opaque(8, 6, RGB(1, 1, 1));
    // At the full 255 the result is the source colour itself. Canvas pixel (4, 4) is the picture's
    // (2, 1), as the picture starts at (2, 3).
    EXPECT_TRUE(dib.DrawSkippingColor(opaque.dc(), 2, 3, magenta, 255));
    EXPECT_EQ(opaque.At(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(opaque.At(3, 3), RGB(1, 1, 1));
    EXPECT_EQ(opaque.At(4, 4), RGB(12, 21, 30));
    CanvasKVDIB half(8, 6, RGB(100, 100, 100));
    EXPECT_TRUE(dib.DrawSkippingColor(half.dc(), 0, 0, magenta, 128));
    // The weights are 128 and 127 but the divisor is 256, and the result is rounded down: red is
    // (1280 + 12700) / 256 = 54, green 59 and blue 64.
    EXPECT_EQ(half.At(0, 0), RGB((128 * 10 + 127 * 100) / 256, (128 * 20 + 127 * 100) / 256, (128 * 30 + 127 * 100) / 256));
    EXPECT_EQ(half.At(1, 0), RGB(100, 100, 100));
}

// A greyed picture drawn in one call sets the very pixels the pixel-by-pixel drawing sets (each the
// mean of its three colours): on 32-bit targets wholly or partly outside them, clipped, with the
// viewport moved, from pictures of widths with padded rows and without; and (drawn pixel by pixel)
// scaled or into a 1-bit target.
TEST(Dib, GreyDrawingSetsThePixelsOfThePixelByPixelDrawing)
{
    EXPECT_TRUE(lwplatform::EnsureGuiApplication());
    struct Case {
        const char* what;
        int bits; // of the target bitmap
        int width, height; // of the picture
        POINT at;
        bool clipped;
        POINT viewport;
        bool scaled;
    };
    // A width of 8 gives 24 bytes a row and no padding; 5 gives 15, padded to 16. At (-2, 7) the
    // two left columns fall outside the 16 x 12 target, while the last row just fits.
    const Case cases[] = {
        {"32 bits", 32, 5, 4, {2, 1}, false, {0, 0}, false},
        {"rows without padding", 32, 8, 3, {0, 0}, false, {0, 0}, false},
        {"partly outside", 32, 6, 5, {-2, 7}, false, {0, 0}, false},
        {"clipped", 32, 9, 6, {1, 1}, true, {0, 0}, false},
        {"viewport moved", 32, 5, 4, {1, 2}, false, {3, -1}, false},
        {"scaled", 32, 5, 4, {1, 1}, false, {0, 0}, true},
        {"1 bit", 1, 6, 4, {1, 1}, false, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKV_DIB dib;
        ASSERT_TRUE(dib.Create(c.width, c.height, 24, 0));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint8_t* p = dib.RowPointer(y) + 3 * x;
                // The casts wrap large values modulo 256, so 37 * 8 = 296 becomes 40. Each channel
                // follows its own formula, which makes a grey that misses a channel visible.
                p[0] = static_cast<std::uint8_t>(37 * x + 11 * y);
                p[1] = static_cast<std::uint8_t>(200 - 23 * y + 5 * x);
                p[2] = static_cast<std::uint8_t>(x * y * 17 + 90);
            }
        // The same target twice: one drawn by DrawGrey, one by the pixels set one by one.
        HDC dcs[2] = {};
        HBITMAP bitmaps[2] = {};
        HGDIOBJ olds[2] = {};
        for (int i = 0; i < 2; ++i) {
            dcs[i] = CreateCompatibleDC(nullptr);
            bitmaps[i] = CreateBitmap(16, 12, 1, static_cast<UINT>(c.bits), nullptr);
            ASSERT_NE(bitmaps[i], nullptr);
            olds[i] = SelectObject(dcs[i], bitmaps[i]);
            // A new bitmap's contents are undefined, so all of it is painted white. This must come
            // before the clipping and the viewport change, which would leave parts unpainted.
            const RECT all{0, 0, 16, 12};
            FillRect(dcs[i], &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            if (c.clipped)
                IntersectClipRect(dcs[i], 3, 2, 7, 5);
            SetViewportOrgEx(dcs[i], c.viewport.x, c.viewport.y, nullptr);
            if (c.scaled) {
                // The mode has to be set before the extents, because GDI ignores extent changes in
                // the fixed mapping modes. One logical unit then spans two device pixels, so
                // logical (1, 1) is device (2, 2).
                SetMapMode(dcs[i], MM_ANISOTROPIC);
                SetWindowExtEx(dcs[i], 1, 1, nullptr);
                SetViewportExtEx(dcs[i], 2, 2, nullptr);
            }
        }
        EXPECT_TRUE(dib.DrawGrey(dcs[0], c.at.x, c.at.y));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = dib.RowPointer(y) + 3 * x;
                const int g = (p[0] + p[1] + p[2]) / 3;
                SetPixel(dcs[1], c.at.x + x, c.at.y + y, RGB(g, g, g));
            }
        int differing = 0, grey = 0;
        for (int i = 0; i < 2; ++i) {
            // Brings back plain device coordinates, so that the loop below reads the same 16 x 12
            // grid whatever mapping the case drew with.
            SetMapMode(dcs[i], MM_TEXT);
            SetViewportOrgEx(dcs[i], 0, 0, nullptr);
        }
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF drawn = GetPixel(dcs[0], x, y);
                differing += drawn != GetPixel(dcs[1], x, y);
                grey += drawn != RGB(255, 255, 255);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(grey, 0);
        for (int i = 0; i < 2; ++i) {
            SelectObject(dcs[i], olds[i]);
            DeleteObject(bitmaps[i]);
            DeleteDC(dcs[i]);
        }
    }
}

TEST(Dib, PlacedDrawingGoesDirectOrThroughThePlacementDrawing)
{
    EXPECT_TRUE(lwplatform::EnsureGuiApplication());
    CKV_DIB dib;
    // With a picture of nothing but magenta, any drawing that skips this colour must leave the
    // canvas untouched.
    Fill(&dib, 3, 2, [](int, int) { return RGB(255, 0, 255); });
    RecordingPlacement recorder;
    SetKVPlacementDrawing(&recorder);
    BitmapPlacement placement;
    placement.Init();
    placement.flags = KVDIB_IMG_FLAG_TRANSPARENT;
    CanvasKVDIB canvas(8, 6, RGB(1, 1, 1));
    // This rectangle is 3 x 2, the picture's own size, so no scaling is needed and the picture
    // draws itself without calling the recorder.
    const RECT same{2, 2, 5, 4};
    EXPECT_TRUE(dib.DrawPlaced(canvas.dc(), &same, &placement));
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(canvas.At(2, 2), RGB(1, 1, 1)); // drawn skipping magenta
    // At 6 x 4 the picture must be scaled, and that goes to the registered drawing. The unset
    // source rectangle arrives as the whole picture and a ROP of 0 arrives as SRCCOPY.
    const RECT larger{0, 0, 6, 4};
    placement.ROP = 0;
    EXPECT_TRUE(dib.DrawPlaced(canvas.dc(), &larger, &placement));
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.lastPlacement.source.right, 3);
    EXPECT_EQ(recorder.lastPlacement.ROP, SRCCOPY);
    // The second entry is the one that arrives as the top flags, 2. Of the centre flags 0x10002
    // only the 2 arrives, and a colour of 0xFFFFFFFF is replaced by magenta.
    const DWORD sides[4] = {1, 2, 4, 0};
    const RECT source{0, 0, 3, 2};
    const RECT borders{1, 0, 1, 0};
    EXPECT_TRUE(dib.DrawPlacedParts(canvas.dc(), &larger, &source, &borders, 0x10002, sides, nullptr, 0xFFFFFFFFu));
    ASSERT_EQ(recorder.calls, 2);
    EXPECT_EQ(recorder.lastPlacement.center, 2);
    EXPECT_EQ(recorder.lastPlacement.top, 2u);
    EXPECT_EQ(recorder.lastPlacement.transparency, RGB(255, 0, 255));
    EXPECT_FALSE(dib.DrawPlaced(nullptr, &larger, &placement));
    // The recorder is a local variable, so the registration must end before it is destroyed.
    SetKVPlacementDrawing(nullptr);
}

TEST_F(DibFileTest, TheSharedListLoadsEachPathOnceAndFreesItWithItsLastUser)
{
    PutBmp("a.bmp", 2, 2);
    CKV_DIBList list;
    CKV_DIB* first = list.Acquire(Path("a.bmp").c_str());
    ASSERT_NE(first, nullptr);
    CKV_DIB* second = list.Acquire(Path("a.bmp").c_str());
    EXPECT_EQ(first, second);
    // The list compares paths with regard to case, so the other spelling gets its own entry and
    // its own picture, although the same file is found.
    CKV_DIB* otherCase = list.Acquire(Path("A.BMP").c_str());
    ASSERT_NE(otherCase, nullptr);
    EXPECT_NE(otherCase, first);
    EXPECT_EQ(list.GetCount(), 2);
    // Release sets the caller's pointer to null. The entry stays in the list because second still
    // counts as a user.
    EXPECT_TRUE(list.Release(&first));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Release(&second));
    EXPECT_EQ(list.GetCount(), 1);
    // The pointer became null with its release, and releasing null is refused. The same holds for
    // a picture the list never handed out.
    EXPECT_FALSE(list.Release(&second));
    CKV_DIB stranger;
    CKV_DIB* strangerPointer = &stranger;
    EXPECT_FALSE(list.Release(&strangerPointer));
    EXPECT_EQ(list.Acquire(Path("missing.bmp").c_str()), nullptr);
    // With true as the second argument the picture stays in the list after its last user: the
    // count is 2, this one and the one under the other spelling.
    CKV_DIB* kept = list.Acquire(Path("a.bmp").c_str(), true);
    EXPECT_TRUE(list.Release(&kept));
    EXPECT_EQ(list.GetCount(), 2);
}

} // namespace

namespace {

TEST(Dib, BitmapResourcesLoadFromTheChosenModule)
{
    // An 8-bit 3 x 2 packed DIB with a two-colour table, rows padded to 4 bytes.
    std::vector<std::uint8_t> g_resource(40 + 8 + 2 * 4, 0);
    auto le32 = [](std::uint8_t* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le32(&g_resource[0], 40);
    le32(&g_resource[4], 3);
    le32(&g_resource[8], 2);
    // Planes at 12 and bit count at 14 are 16-bit fields; their high bytes are already zero.
    g_resource[12] = 1;
    g_resource[14] = 8;
    le32(&g_resource[32], 2);
    // The table starts at 40 and its entries are four bytes in the order blue, green, red, unused,
    // so red of entry 1 is at 40 + 4 + 2.
    g_resource[40 + 4 + 2] = 200; // colour 1: red 200
    g_resource[48 + 2] = 1; // the bottom row is stored first: pixel (2, 1)
    HINSTANCE module = lwplatform::CreateResourceModule("C:\\Skins\\skin.dll");
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_BITMAP, "SKIN_BUTTON", 0, g_resource.data(), g_resource.size(),
                                             lwplatform::ResourceData::Copied));
    // One byte short of its last row.
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_BITMAP, "SHORT", 0, g_resource.data(), g_resource.size() - 1,
                                             lwplatform::ResourceData::Copied));
    CKV_DIB dib;
    EXPECT_FALSE(dib.LoadFromResource("SKIN_BUTTON")); // the program's module has none
    // The choice of module holds for all later resource loads, so it is reset at the end, before
    // the module is destroyed.
    SetKVResourceModule(module);
    ASSERT_TRUE(dib.LoadFromResource("SKIN_BUTTON"));
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.ColorsUsed(), 2);
    EXPECT_EQ(dib.GetPixelColor(2, 1), RGB(200, 0, 0));
    EXPECT_EQ(dib.GetPixelColor(2, 0), RGB(0, 0, 0));
    EXPECT_FALSE(dib.LoadFromResource("OTHER"));
    // Registered with 55 bytes where header, table and rows need 56, so the load fails instead of
    // reading past the data.
    EXPECT_FALSE(dib.LoadFromResource("SHORT"));
    EXPECT_FALSE(dib.LoadFromResource(nullptr));
    SetKVResourceModule(nullptr);
    lwplatform::DestroyResourceModule(module);
}

} // namespace

namespace {

TEST(Dib, DeviceBitmapsAreCopiedWithAllTheirScanLines)
{
    // Rows top-down, 32 bits a pixel: B, G, R, A.
    const std::uint32_t pixels[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    CKV_DIB dib;
    ASSERT_TRUE(dib.CopyFromBitmap(bitmap));
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.AbsHeight(), 2);
    // Brings the copy to a depth that GetPixelColor reads, whatever depth the bitmap came in.
    ASSERT_TRUE(dib.ConvertBitDepth(24));
    EXPECT_EQ(dib.GetPixelColor(0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(dib.GetPixelColor(2, 1), RGB(0x01, 0x02, 0x03));
    DeleteObject(bitmap);
    CKV_DIB none;
    EXPECT_FALSE(none.CopyFromBitmap(nullptr));
    EXPECT_TRUE(none.IsEmpty());
}

} // namespace
