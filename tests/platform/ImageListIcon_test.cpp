// Image lists and icons: masked adding and drawing, icons taken from a list, Windows' masked icon
// drawing (AND, then XOR) and alpha, the standard icons and the system's small-icon list.
#include "GdiTestSupport.h"

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kRedImageListIcon = 0xFFFF0000u;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

// A 32-bit bitmap (selected into nothing) whose pixels come from a function of (x, y).
template <class F>
HBITMAP MakeBitmap(int width, int height, F pixel)
{
    GdiCanvas canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.at(x, y) = pixel(x, y);
    HBITMAP copy = CreateBitmap(width, height, 1, 32, canvas.bits);
    return copy;
}

// A monochrome mask bitmap: set (white, transparent) where the function says so.
template <class F>
HBITMAP MakeMask(int width, int height, F transparent)
{
    const int stride = ((width + 15) / 16) * 2;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (transparent(x, y))
                bits[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
    return CreateBitmap(width, height, 1, 1, bits.data());
}

bool InSquare(int x, int y)
{
    return x >= 4 && x < 12 && y >= 4 && y < 12;
}

TEST(ImageList, AddMaskedDrawsOnlyThePixelsOtherThanTheMaskColour)
{
    // A red square on magenta.
    HBITMAP bitmap = MakeBitmap(16, 16, [](int x, int y) { return InSquare(x, y) ? kRedImageListIcon : kMagenta; });
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    for (UINT style : {ILD_NORMAL, ILD_TRANSPARENT}) {
        GdiCanvas canvas(20, 20, kGreen);
        ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 2, 2, style));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool red = InSquare(x - 2, y - 2);
                EXPECT_EQ(canvas.at(x, y) & 0xFFFFFF, (red ? kRedImageListIcon : kGreen) & 0xFFFFFF) << style << " " << x << "," << y;
            }
    }
    // A background colour fills the masked pixels with ILD_NORMAL.
    GdiCanvas filled(16, 16, kGreen);
    ASSERT_TRUE(ImageList_DrawEx(list, 0, filled.dc, 0, 0, 0, 0, RGB(0, 0, 255), CLR_NONE, ILD_NORMAL));
    EXPECT_EQ(filled.at(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(filled.at(5, 5) & 0xFFFFFF, 0xFF0000u);
    // Drawing part of a picture.
    GdiCanvas part(16, 16, kGreen);
    ASSERT_TRUE(ImageList_DrawEx(list, 0, part.dc, 0, 0, 6, 6, CLR_NONE, CLR_NONE, ILD_NORMAL));
    EXPECT_EQ(part.at(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(part.at(7, 7) & 0xFFFFFF, kGreen & 0xFFFFFF);

    EXPECT_FALSE(ImageList_Draw(list, 1, filled.dc, 0, 0, ILD_NORMAL));
    DeleteObject(bitmap);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
}

// ILD_SELECTED blends the picture's own pixels half with the highlight colour, or with DrawEx's
// foreground colour; masked pixels keep what lies under them, and CLR_NONE blends nothing.
TEST(ImageList, SelectedDrawingBlendsTowardTheHighlightAndLeavesMaskedPixels)
{
    HBITMAP bitmap = MakeBitmap(16, 16, [](int x, int y) { return InSquare(x, y) ? kRedImageListIcon : kMagenta; });
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    ASSERT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 0, 255)), 0);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const auto half = [](COLORREF with) {
        return static_cast<std::uint32_t>(((255 + GetRValue(with)) / 2) << 16 | (GetGValue(with) / 2) << 8 |
                                          (GetBValue(with) / 2));
    };
    struct Case {
        const char* what;
        bool ex;
        COLORREF foreground;
        std::uint32_t inside;
    };
    const Case cases[] = {
        {"ImageList_Draw", false, CLR_DEFAULT, half(highlight)},
        {"DrawEx with the default", true, CLR_DEFAULT, half(highlight)},
        {"DrawEx with its own colour", true, RGB(0, 0, 200), half(RGB(0, 0, 200))},
        {"DrawEx with no colour", true, CLR_NONE, kRedImageListIcon & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        GdiCanvas canvas(16, 16, kGreen);
        ASSERT_TRUE(c.ex ? ImageList_DrawEx(list, 0, canvas.dc, 0, 0, 0, 0, CLR_NONE, c.foreground, ILD_SELECTED)
                         : ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_SELECTED | ILD_TRANSPARENT));
        EXPECT_EQ(canvas.at(6, 6) & 0xFFFFFF, c.inside) << c.what;
        EXPECT_EQ(canvas.at(1, 1) & 0xFFFFFF, kGreen & 0xFFFFFF) << c.what << ": masked pixels untouched";
    }
    DeleteObject(bitmap);
    ImageList_Destroy(list);
}

TEST(ImageList, PicturesSideBySideWithAMaskAddRemoveAndReplace)
{
    // Two 8 x 8 pictures in one bitmap: red left, blue right; the mask clears each one's left half.
    HBITMAP bitmap = MakeBitmap(16, 8, [](int x, int) { return x < 8 ? kRedImageListIcon : 0xFF0000FFu; });
    HBITMAP mask = MakeMask(16, 8, [](int x, int) { return x % 8 < 4; });
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 2);
    EXPECT_EQ(ImageList_Add(list, bitmap, mask), 0);
    EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), 2);
    EXPECT_EQ(ImageList_GetImageCount(list), 4);

    GdiCanvas canvas(8, 8, kGreen);
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(canvas.at(1, 1) & 0xFFFFFF, kGreen & 0xFFFFFF);
    EXPECT_EQ(canvas.at(6, 1) & 0xFFFFFF, 0x0000FFu);
    // The picture added without a mask is opaque; ILD_MASK shows the mask.
    ASSERT_TRUE(ImageList_Draw(list, 2, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(canvas.at(1, 1) & 0xFFFFFF, 0xFF0000u);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_MASK));
    EXPECT_EQ(canvas.at(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.at(6, 1) & 0xFFFFFF, 0x000000u);

    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL)); // the blue one moved up
    EXPECT_EQ(canvas.at(6, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(ImageList_Remove(list, 3));

    // An icon replaces a picture, scaled to the list's size, or is appended.
    HICON icon = LoadIconA(nullptr, IDI_HAND);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 1, icon), 1);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 3);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 7, icon), -1);
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // A bitmap narrower than one picture adds nothing.
    HBITMAP narrow = MakeBitmap(4, 8, [](int, int) { return kRedImageListIcon; });
    EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
    DeleteObject(narrow);
    DeleteObject(bitmap);
    DeleteObject(mask);
    ImageList_Destroy(list);
}

TEST(ImageList, GetIconAndDrawIconExGiveTheSamePixels)
{
    // Stripes of colours over a mask with holes, and a picture with alpha.
    HBITMAP masked = MakeBitmap(16, 16, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 16 << 16 | y * 16); });
    HBITMAP holes = MakeMask(16, 16, [](int x, int y) { return (x + y) % 3 == 0; });
    HBITMAP alpha = MakeBitmap(16, 16, [](int x, int) { return (static_cast<std::uint32_t>(x * 17) << 24) | 0x00FF8000u; });
    struct Case {
        const char* name;
        UINT flags;
        HBITMAP image;
        HBITMAP mask;
    };
    const Case cases[] = {
        {"24-bit with a mask", ILC_COLOR24 | ILC_MASK, masked, holes},
        {"32-bit with a mask", ILC_COLOR32 | ILC_MASK, masked, holes},
        {"32-bit with alpha", ILC_COLOR32 | ILC_MASK, alpha, nullptr},
    };
    for (const Case& c : cases) {
        HIMAGELIST list = ImageList_Create(16, 16, c.flags, 1, 1);
        ASSERT_EQ(ImageList_Add(list, c.image, c.mask), 0) << c.name;
        HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
        ASSERT_NE(icon, nullptr) << c.name;
        GdiCanvas fromList(16, 16, 0xFF336699u);
        GdiCanvas fromIcon(16, 16, 0xFF336699u);
        ASSERT_TRUE(ImageList_Draw(list, 0, fromList.dc, 0, 0, ILD_NORMAL));
        ASSERT_TRUE(DrawIconEx(fromIcon.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        int differing = 0;
        for (int i = 0; i < 16 * 16; ++i)
            differing += (fromList.bits[i] & 0xFFFFFF) != (fromIcon.bits[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0) << c.name;
        // Something of the picture and something of the background show.
        EXPECT_NE(fromIcon.at(1, 0) & 0xFFFFFF, 0x336699u) << c.name;
        EXPECT_TRUE(DestroyIcon(icon));
        ImageList_Destroy(list);
    }
    DeleteObject(masked);
    DeleteObject(holes);
    DeleteObject(alpha);
}

TEST(Icon, MaskedDrawingAndsTheMaskThenXorsTheColour)
{
    // Column 0: opaque red; 1: transparent black (background stays); 2: transparent white
    // (background inverted); 3: opaque white.
    HBITMAP color = MakeBitmap(4, 1, [](int x, int) {
        const std::uint32_t c[4] = {kRedImageListIcon, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
        return c[x];
    });
    HBITMAP mask = MakeMask(4, 1, [](int x, int) { return x == 1 || x == 2; });
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    struct Case {
        UINT flags;
        std::uint32_t expected[4];
    };
    const std::uint32_t bg = 0x336699;
    const Case cases[] = {
        {DI_NORMAL, {0xFF0000, bg, bg ^ 0xFFFFFF, 0xFFFFFF}},
        {DI_MASK, {0x000000, bg, bg, 0x000000}},
        {DI_IMAGE, {0xFF0000, 0x000000, 0xFFFFFF, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        GdiCanvas canvas(4, 1, 0xFF000000u | bg);
        ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, c.flags));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.at(x, 0) & 0xFFFFFF, c.expected[x]) << c.flags << " " << x;
    }
    // GetIconInfo gives the pictures back; an icon's hot spot is its centre.
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_TRUE(back.fIcon);
    EXPECT_EQ(back.xHotspot, 2u);
    BITMAP b{};
    GetObjectA(back.hbmColor, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 4);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    // A destroyed icon draws nothing; the screen DC borrowed for the try goes back (one left out
    // keeps the screen's image from being dropped for every later test of the process).
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(DrawIconEx(screen, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(Icon, AlphaIconsBlendAndSizesFollowTheCall)
{
    // Alpha 128 white over black gives mid grey.
    HBITMAP color = MakeBitmap(2, 2, [](int x, int) { return x == 0 ? 0x80FFFFFFu : 0xFFFFFFFFu; });
    HBITMAP mask = MakeMask(2, 2, [](int, int) { return false; });
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    GdiCanvas canvas(40, 40, 0xFF000000u);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.at(0, 0) & 0xFF, 0x80u);
    EXPECT_EQ(canvas.at(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.at(2, 0) & 0xFFFFFF, 0u); // its own size: 2 x 2
    // A given size stretches; DrawIcon takes the system icon size.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 10, icon, 8, 8, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.at(7, 17) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(canvas.at(8, 17) & 0xFFFFFF, 0u);
    GdiCanvas big(40, 40, 0xFF000000u);
    ASSERT_TRUE(DrawIcon(big.dc, 0, 0, icon));
    EXPECT_EQ(big.at(GetSystemMetrics(SM_CXICON) - 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(big.at(GetSystemMetrics(SM_CXICON), 0) & 0xFFFFFF, 0u);
    DestroyIcon(icon);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(Icon, StandardIconsLoadAndDraw)
{
    struct Case {
        LPCSTR id;
        const char* name;
    };
    const Case cases[] = {{IDI_APPLICATION, "application"}, {IDI_HAND, "hand"}, {IDI_QUESTION, "question"},
                          {IDI_EXCLAMATION, "exclamation"}, {IDI_ASTERISK, "asterisk"}};
    std::set<HICON> seen;
    for (const Case& c : cases) {
        HICON icon = LoadIconA(nullptr, c.id);
        ASSERT_NE(icon, nullptr) << c.name;
        EXPECT_EQ(LoadIconA(nullptr, c.id), icon) << c.name;
        seen.insert(icon);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << c.name;
        BITMAP b{};
        GetObjectA(info.hbmColor, sizeof b, &b);
        EXPECT_EQ(b.bmWidth, 32) << c.name;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // Shared icons survive DestroyIcon.
        EXPECT_TRUE(DestroyIcon(icon)) << c.name;
        GdiCanvas canvas(32, 32, 0xFF00FF00u);
        EXPECT_TRUE(DrawIcon(canvas.dc, 0, 0, icon)) << c.name;
        EXPECT_EQ(canvas.at(0, 31) & 0xFFFFFF, 0x00FF00u) << c.name << ": a masked corner";
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(LoadIconA(nullptr, IDI_WARNING), LoadIconA(nullptr, IDI_EXCLAMATION));
    // The warning triangle is yellow in the middle, the hand red.
    GdiCanvas warning(32, 32, 0xFF000000u);
    DrawIcon(warning.dc, 0, 0, LoadIconA(nullptr, IDI_WARNING));
    EXPECT_EQ(warning.at(10, 24) & 0xFFFFFF, 0xFFCC00u);
    GdiCanvas hand(32, 32, 0xFF000000u);
    DrawIcon(hand.dc, 0, 0, LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(hand.at(6, 16) & 0xFFFFFF, 0xC80000u);
    // Icons of modules do not exist here.
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x1234)), MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

TEST(ImageList, SystemSmallIconsAreSharedAndFixed)
{
    HIMAGELIST list = lwplatform::SystemSmallIconList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(lwplatform::SystemSmallIconList(), list);
    EXPECT_EQ(ImageList_GetImageCount(list), lwplatform::kSmallIconCount);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Its users cannot destroy or change it.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_AddIcon(list, LoadIconA(nullptr, IDI_HAND)), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), lwplatform::kSmallIconCount);
    // Every icon has transparent and opaque pixels, and no two are alike.
    std::set<std::vector<std::uint32_t>> pictures;
    for (int i = 0; i < lwplatform::kSmallIconCount; ++i) {
        GdiCanvas canvas(16, 16, kMagenta);
        ASSERT_TRUE(ImageList_Draw(list, i, canvas.dc, 0, 0, ILD_TRANSPARENT)) << i;
        int background = 0;
        for (int p = 0; p < 256; ++p)
            background += canvas.bits[p] == kMagenta;
        EXPECT_GT(background, 0) << i;
        EXPECT_LT(background, 200) << i;
        pictures.insert(std::vector<std::uint32_t>(canvas.bits, canvas.bits + 256));
    }
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(lwplatform::kSmallIconCount));
    // The folder is yellow.
    GdiCanvas folder(16, 16, kMagenta);
    ImageList_Draw(list, static_cast<int>(lwplatform::SmallIcon::Folder), folder.dc, 0, 0, ILD_NORMAL);
    const std::uint32_t p = folder.at(8, 9);
    EXPECT_GT((p >> 16) & 0xFF, 0xC0u);
    EXPECT_GT((p >> 8) & 0xFF, 0xA0u);
    EXPECT_LT(p & 0xFF, 0x80u);
}

// The opaque colours of a picture drawn on magenta.
std::set<std::uint32_t> Colours(const std::uint32_t* bits, int count)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < count; ++i)
        if (bits[i] != kMagenta)
            seen.insert(bits[i] & 0xFFFFFF);
    return seen;
}

TEST(ImageList, SystemLargeIconsHaveTheSmallKindsAtTheSameIndexes)
{
    HIMAGELIST large = lwplatform::SystemLargeIconList();
    HIMAGELIST small = lwplatform::SystemSmallIconList();
    ASSERT_NE(large, nullptr);
    EXPECT_NE(large, small);
    EXPECT_EQ(lwplatform::SystemLargeIconList(), large);
    EXPECT_EQ(ImageList_GetImageCount(large), lwplatform::kSmallIconCount);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    EXPECT_FALSE(ImageList_Destroy(large));
    EXPECT_EQ(ImageList_AddIcon(large, LoadIconA(nullptr, IDI_HAND)), -1);
    for (int i = 0; i < lwplatform::kSmallIconCount; ++i) {
        SCOPED_TRACE(i);
        GdiCanvas big(32, 32, kMagenta);
        GdiCanvas little(16, 16, kMagenta);
        ASSERT_TRUE(ImageList_Draw(large, i, big.dc, 0, 0, ILD_TRANSPARENT));
        ASSERT_TRUE(ImageList_Draw(small, i, little.dc, 0, 0, ILD_TRANSPARENT));
        // Masked where the small one is: about four times its transparent pixels.
        int bigBackground = 0;
        int littleBackground = 0;
        for (int p = 0; p < 32 * 32; ++p)
            bigBackground += big.bits[p] == kMagenta;
        for (int p = 0; p < 16 * 16; ++p)
            littleBackground += little.bits[p] == kMagenta;
        EXPECT_NEAR(bigBackground, 4 * littleBackground, 4 * 16);
        // The same drawing: every colour of the small one (the large one's thinner outlines may
        // leave a fill colour showing that the small one covers).
        const std::set<std::uint32_t> bigColours = Colours(big.bits, 32 * 32);
        const std::set<std::uint32_t> littleColours = Colours(little.bits, 16 * 16);
        EXPECT_TRUE(std::includes(bigColours.begin(), bigColours.end(), littleColours.begin(), littleColours.end()));
        EXPECT_LE(bigColours.size(), littleColours.size() + 1);
    }
}

} // namespace
