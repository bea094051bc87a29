// The bitmap font: description parsing, glyph cuts, scaled widths and glyph colouring.
#include "KVSkinFolder.h"

#include "kvgui/Skin/KVTexFontMapper.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <climits>

#include <functional>

namespace {

// Checks a bitmap font from its text description to the painted pixels. The fixture writes a
// picture and its description into the skin folder, and CKVTexFontMapper loads the pair by their
// shared base name, cuts the picture into glyphs in code order and draws text from them at a
// requested height. The pictures encode a column or a glyph half as a colour, so one pixel read
// reveals a wrong cut or colouring. Glyphs, widths and drawing need a successful load first; after
// a failed one, drawing is refused.
class TexFontTest : public SkinFolderTest {
protected:
    void SetUp() override
    {
        SkinFolderTest::SetUp();
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    }
    // A 24-bit BMP whose pixel (x, y from the top) is colour(x, y).
    void PutPicture(const std::string& name, int width, int height,
                    const std::function<COLORREF(int, int)>& colour) const
    {
        // BMP rows are padded to a multiple of four bytes: 47 columns take 141 bytes and are
        // stored as 144.
        const int rowBytes = (width * 3 + 3) & ~3;
        // The headers take 14 + 40 = 54 bytes. The zero fill also supplies the header fields not
        // written below, such as "no compression", and the row padding.
        std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(rowBytes * height), 0);
        auto le32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        le32(2, static_cast<std::uint32_t>(file.size()));
        le32(10, 54);
        le32(14, 40);
        le32(18, static_cast<std::uint32_t>(width));
        // A positive height means that the rows are stored from the bottom up, which the pixel
        // loop has to follow.
        le32(22, static_cast<std::uint32_t>(height));
        // Planes and bit count are 16-bit fields. Writing the low byte is enough because the high
        // byte is already zero.
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Flips the rows: with a height of 10, row 0 from the top goes to stored row 9.
                std::uint8_t* p = &file[54 + static_cast<std::size_t>((height - 1 - y) * rowBytes + x * 3)];
                const COLORREF c = colour(x, y);
                // BMP pixels are stored as blue, green, red.
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        std::ofstream(HostPath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Codes 65 to 70 with widths 8, 9, 8, 8, 7, 7: 47 columns, 10 rows.
    void PutFont(const std::string& name, const std::function<COLORREF(int, int)>& colour) const
    {
        PutPicture(name + ".bmp", 47, 10, colour);
        // The extra line for code 300 must be ignored: the glyph test still finds 70 as the last
        // code and a width of 0 for 300.
        Put(name + ".bmp.description.txt",
            "test font\n10\n0x10\n010\n10\n"
            "c. 65 : 8\nc. 66 : 9\nc. 67 : 8\nc. 68 : 8\nc. 69 : 7\nc. 70 : 7\nc. 300 : 4\n");
    }
};

TEST(TexFontDescription, ParsesHeadersAndLinesAndRefusesMalformedOnes)
{
    struct Case {
        const char* text;
        bool ok;
        int first;
        int last;
    };
    // The header's four numbers may stand on one line or on several, and lines may end in CRLF. In
    // the second case code 300 is skipped, so first and last are both 66. Numbers too large for an
    // int do not fail the parse.
    const Case cases[] = {
        {"t\n1\n2\n3\n4\nx. 65 : 8\nx. 66 : 9\n", true, 65, 66},
        {"t\n1 2 3 4\nx. 300 : 8\nx. 66 : 9\r\n", true, 66, 66},
        {"t\n1\n2\n3\nx. 65 : 8\n", false, 0, 0},          // a header number missing
        {"t\n1\n2\n3\n4\nx. 0 : 8\n", false, 0, 0},        // code 0
        {"t\n1\n2\n3\n4\nx. 65 8\n", false, 0, 0},         // no colon
        {"t\n1\n2\n3\n4\nx.\n", false, 0, 0},              // the code reads as 0
        {"no line end", false, 0, 0},
        {"t\n99999999999999999999\n2\n3\n4\nx. 65 : 99999999999999999999\n", true, 65, 65},
    };
    for (const Case& c : cases) {
        TexFontDescription d;
        EXPECT_EQ(ParseTexFontDescription(c.text, &d), c.ok) << c.text;
        // After a refusal the contents of the description are not looked at.
        if (!c.ok)
            continue;
        EXPECT_EQ(d.first, c.first) << c.text;
        EXPECT_EQ(d.last, c.last) << c.text;
    }
    // Oversized numbers are held at INT_MAX, in the header as well as in the widths.
    TexFontDescription big;
    ASSERT_TRUE(ParseTexFontDescription("t\n99999999999999999999\n2\n3\n4\nx. 65 : 99999999999999999999\n", &big));
    EXPECT_EQ(big.header[0], INT_MAX);
    EXPECT_EQ(big.widths[65], INT_MAX);
}

TEST_F(TexFontTest, GlyphsAreCutInCodeOrder)
{
    // The blue value is the column times 5. The last column, 46, gives 230 and still fits in a
    // byte, so every column has its own colour.
    PutFont("font", [](int x, int) { return RGB(0, 0, x * 5); });
    CKVTexFontMapper font;
    ASSERT_TRUE(font.LoadFont(Path("font").c_str()));
    EXPECT_EQ(font.GetFirstCode(), 65);
    EXPECT_EQ(font.GetLastCode(), 70);
    EXPECT_EQ(font.GetGlyphHeight(), 10);
    // Running sums of the widths: 0, 0 + 8 = 8, 8 + 9 = 17, and so on.
    const int starts[] = {0, 8, 17, 25, 33, 40};
    const int widths[] = {8, 9, 8, 8, 7, 7};
    for (int i = 0; i < 6; ++i) {
        const CKV_DIB* glyph = font.GetGlyph(65 + i);
        ASSERT_EQ(glyph->Width(), widths[i]);
        // The glyph's first column tells where it was cut: code 67 starts at column 17, so its
        // blue value is 85.
        EXPECT_EQ(glyph->GetPixelColor(0, 3), RGB(0, 0, starts[i] * 5)) << 65 + i;
    }
    EXPECT_EQ(font.GetWidth(300), 0);
}

TEST_F(TexFontTest, LoadingFailsOnMissingOrDamagedParts)
{
    struct Case {
        const char* what;
        std::function<void()> put;
    };
    const Case cases[] = {
        {"no picture", [&] { Put("f.bmp.description.txt", "t\n1\n2\n3\n4\nc. 65 : 8\n"); }},
        {"no description", [&] { PutPicture("f.bmp", 8, 4, [](int, int) { return RGB(0, 0, 0); }); }},
        {"a code without width",
         [&] {
             PutPicture("f.bmp", 16, 4, [](int, int) { return RGB(0, 0, 0); });
             // Code 66 lies between the first and the last code but has no width. The 16 columns
             // would hold both listed glyphs, so the gap is the only defect.
             Put("f.bmp.description.txt", "t\n1\n2\n3\n4\nc. 65 : 8\nc. 67 : 8\n");
         }},
        {"glyphs beyond the picture",
         [&] {
             // The two widths add up to 16 columns and the picture has 10.
             PutPicture("f.bmp", 10, 4, [](int, int) { return RGB(0, 0, 0); });
             Put("f.bmp.description.txt", "t\n1\n2\n3\n4\nc. 65 : 8\nc. 66 : 8\n");
         }},
        {"not a picture",
         [&] {
             Put("f.bmp", "not a picture");
             Put("f.bmp.description.txt", "t\n1\n2\n3\n4\nc. 65 : 8\n");
         }},
    };
    for (const Case& c : cases) {
        // All cases use the same file names. Without this, the description left by the first case
        // would complete the picture of the second, and that load would succeed.
        DeleteFileA(Path("f.bmp").c_str());
        DeleteFileA(Path("f.bmp.description.txt").c_str());
        c.put();
        CKVTexFontMapper font;
        EXPECT_FALSE(font.LoadFont(Path("f").c_str())) << c.what;
        EXPECT_FALSE(font.IsLoaded()) << c.what;
        // An unloaded font refuses to draw, so the null DC is never needed.
        EXPECT_FALSE(font.DrawText(nullptr, 0, 0, "A", 1, 10)) << c.what;
    }
}

class CanvasTexFontMapper {
public:
    CanvasTexFontMapper(int w, int h, COLORREF fill) : m_dc(CreateCompatibleDC(nullptr))
    {
        // The bitmap is made from the screen DC, because a fresh memory DC holds a monochrome
        // bitmap and one compatible with it would have no colours.
        HDC screen = GetDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        const RECT all{0, 0, w, h};
        SetBkColor(m_dc, fill);
        // With ETO_OPAQUE and no characters, this call only fills the rectangle with the
        // background colour.
        ExtTextOutA(m_dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    }
    ~CanvasTexFontMapper()
    {
        // The old bitmap goes back first, since GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

TEST_F(TexFontTest, TextIsScaledColouredAndSkipsUnknownCharacters)
{
    // Each glyph: its left half black, its right half white.
    const int starts[] = {0, 8, 17, 25, 33, 40, 47};
    PutFont("font", [&](int x, int) {
        int i = 0;
        // The closing 47 in starts ends this search for the last column, 46.
        while (x >= starts[i + 1])
            ++i;
        // The half is an integer division: a glyph 9 wide gets 4 black and 5 white columns.
        return x - starts[i] < (starts[i + 1] - starts[i]) / 2 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    });
    CKVTexFontMapper font;
    ASSERT_TRUE(font.LoadFont(Path("font").c_str()));
    font.SetTextColor(RGB(200, 0, 0));
    font.SetBackgroundColor(RGB(0, 150, 0));
    const COLORREF marker = RGB(1, 2, 3);
    struct Case {
        const char* text;
        int height;
        int width;
    };
    // Half height: 8 -> 4, 9 -> 4.5 -> 5 (halves away from zero), 7 -> 3.5 -> 4.
    const Case cases[] = {{"AB", 10, 17}, {"AB", 5, 9}, {"AzB\xE2\x82\xAC", 5, 9}, {"EF", 5, 8}};
    for (const Case& c : cases) {
        CanvasTexFontMapper canvas(60, 20, marker);
        // A length of -1 draws up to the terminator. "z" and the euro sign have no glyph and take
        // no room, so that text is as wide as "AB".
        EXPECT_TRUE(font.DrawText(canvas.dc(), 2, 3, c.text, -1, c.height));
        // The last column of the text must be painted and the one after it untouched, which fixes
        // the width exactly. "AB" at height 5 covers 4 + 5 = 9 columns, 2 to 10, and column 11
        // keeps the marker.
        EXPECT_NE(GetPixel(canvas.dc(), 2 + c.width - 1, 3), marker) << c.text << " " << c.height;
        EXPECT_EQ(GetPixel(canvas.dc(), 2 + c.width, 3), marker) << c.text << " " << c.height;
        EXPECT_EQ(GetPixel(canvas.dc(), 2, 3 + c.height), marker);
    }
    CanvasTexFontMapper canvas(60, 20, marker);
    ASSERT_TRUE(font.DrawText(canvas.dc(), 0, 0, "A", 1, 10));
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 5), RGB(200, 0, 0)) << "black takes the text colour";
    EXPECT_EQ(GetPixel(canvas.dc(), 6, 5), RGB(0, 150, 0)) << "white shows the background";
    // A height of zero or less is refused.
    EXPECT_FALSE(font.DrawText(canvas.dc(), 0, 0, "A", 1, 0));
    EXPECT_FALSE(font.DrawText(canvas.dc(), 0, 0, "A", 1, -3));
}

} // namespace
