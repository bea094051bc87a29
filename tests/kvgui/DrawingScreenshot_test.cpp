// A screenshot for review, written into the build folder's "screenshots": nine-part, tiled,
// stretched and keyed placements side by side, the outline of a region cut out of a ragged skin,
// and bitmap-font text over a captured background.
#include "KVSkinFolder.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVTexFontMapper.h"
#include "platform/mfc/CDC.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <QImage>

#include <filesystem>

namespace {

using DrawingScreenshot = SkinFolderTest;

void FillDib(CKV_DIB* dib, int w, int h, COLORREF (*colour)(int, int))
{
    ASSERT_TRUE(dib->Create(w, h, 24, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib->RowPointer(y) + x * 3;
            const COLORREF c = colour(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
}

COLORREF Frame(int x, int y)
{
    const bool border = x < 4 || y < 4 || x >= 20 || y >= 20;
    if (!border)
        return (x / 4 + y / 4) % 2 ? RGB(80, 140, 220) : RGB(240, 240, 250);
    return (x + y) % 6 == 0 ? RGB(255, 0, 255) : RGB(40 + x * 8, 60, 120 + y * 5);
}

COLORREF Ragged(int x, int y)
{
    return x >= (y * 7) % 9 && x < 60 - (y * 5) % 11 ? RGB(60, 120, 60) : RGB(255, 0, 255);
}

TEST_F(DrawingScreenshot, PlacementsRegionAndBitmapFont)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 400;
    info.bmiHeader.biHeight = -140;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::uint32_t* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 400, 140};
    CDC canvas(dc);
    canvas.FillSolidRect(&all, RGB(230, 220, 200));

    CKV_DIB skin;
    FillDib(&skin, 24, 24, Frame);
    BitmapPlacement p;
    p.Init();
    p.source = RECT{0, 0, 24, 24};
    p.borders = RECT{4, 4, 4, 4};
    const DWORD kinds[] = {KVDIB_IMG_TILEX | KVDIB_IMG_TILEY, KVDIB_IMG_TILEX | KVDIB_IMG_TILEY, KVDIB_IMG_STRETCH,
                           KVDIB_IMG_TILEX | KVDIB_IMG_TILEY};
    for (int i = 0; i < 4; ++i) {
        p.left = p.right = p.top = p.bottom = kinds[i];
        p.center = static_cast<WORD>(kinds[i]);
        p.borders = i == 1 ? RECT{0, 0, 0, 0} : RECT{4, 4, 4, 4};
        p.flags = i == 3 ? KVDIB_IMG_FLAG_TRANSPARENT : 0;
        const RECT d{10 + i * 95, 10, 95 + i * 95, 70};
        EXPECT_TRUE(skin.DrawPlaced(dc, &d, &p));
    }

    CKV_DIB ragged;
    FillDib(&ragged, 60, 40, Ragged);
    CRgn region;
    BitmapPlacement whole;
    whole.Init();
    ASSERT_TRUE(CreateRegionFromDIB(&region, RECT{0, 0, 60, 40}, RECT{0, 0, 0, 0}, &ragged, &whole,
                                    RGB(255, 0, 255), 0x141414));
    OffsetRgn(region, 10, 85);
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
    FrameRgn(dc, region, red, 1, 1);
    DeleteObject(red);

    PutBmp("font.bmp", 47, 10, 40, 40, 40);
    Put("font.bmp.description.txt",
        "font\n10\n0\n0\n10\nc. 65 : 8\nc. 66 : 9\nc. 67 : 8\nc. 68 : 8\nc. 69 : 7\nc. 70 : 7\n");
    CKVTexFontMapper font;
    ASSERT_TRUE(font.LoadFont(Path("font").c_str()));
    font.SetTextColor(RGB(0, 0, 0));
    EXPECT_TRUE(font.CaptureBackground(dc, RECT{100, 90, 300, 130}));
    font.SetTransparentMode(KVTFM_SCANBACKGROUND);
    EXPECT_TRUE(font.DrawText(dc, 100, 95, "ABCDEF", -1, 20));

    QImage image(reinterpret_cast<const uchar*>(bits), 400, 140, 400 * 4, QImage::Format_RGB32);
    const auto at = [&](int x, int y) { return static_cast<COLORREF>(image.pixel(x, y) & 0xFFFFFF); };
    const auto rgb = [](COLORREF c) { return (GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)) & 0xFFFFFFu; };
    const COLORREF paper = rgb(RGB(230, 220, 200));
    // Nine-part placements: the corners are the skin's corners, the middle its inside (4..19).
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        const int left = 10 + i * 95;
        EXPECT_EQ(at(left, 10), rgb(Frame(0, 0)));
        EXPECT_EQ(at(left + 1, 10), rgb(Frame(1, 0)));
        EXPECT_EQ(at(left + 84, 69), rgb(Frame(23, 23)));
        EXPECT_EQ(at(left + 4, 14), rgb(Frame(4, 4)));
    }
    // Tiled inside: the checker repeats every 16 pixels from the inside's corner.
    EXPECT_EQ(at(14 + 16 + 5, 14 + 5), rgb(Frame(4 + 5, 4 + 5)));
    // Stretched inside: one 4-pixel square of the skin covers about a fifth of the 77 pixels.
    EXPECT_EQ(at(204 + 10, 14 + 6), rgb(Frame(4, 4)));
    EXPECT_EQ(at(204 + 10 + 19, 14 + 6), rgb(Frame(8, 4)));
    // Tiled whole, no borders: the skin's corner every 24 pixels.
    EXPECT_EQ(at(105, 10), rgb(Frame(0, 0)));
    EXPECT_EQ(at(105 + 24 + 3, 10 + 24 + 2), rgb(Frame(3, 2)));
    // The keyed placement leaves the key colour's pixels to the paper.
    EXPECT_EQ(at(295, 10), paper);
    EXPECT_EQ(at(296, 10), rgb(Frame(1, 0)));
    // The region's outline in red: the top row whole, the ragged left edge of row 1 at x = 7.
    const COLORREF outline = rgb(RGB(200, 30, 30));
    EXPECT_EQ(at(10, 85), outline);
    EXPECT_EQ(at(69, 85), outline);
    EXPECT_EQ(at(17, 86), outline);
    EXPECT_EQ(at(16, 86), paper);
    EXPECT_EQ(at(40, 100), paper) << "only the outline is drawn";
    // The bitmap font's glyphs in the text's row, the captured background around them.
    int ink = 0;
    for (int y = 95; y < 105; ++y)
        for (int x = 100; x < 160; ++x)
            ink += at(x, y) != paper;
    EXPECT_GT(ink, 200);
    EXPECT_EQ(at(250, 120), paper);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/kvgui-placements.png", "PNG"));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
