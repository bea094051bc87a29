// Resources by type, name and language: lookups (names without case, numbers, "#123", named
// types), the language order of FindResourceA, the data as registered, bitmap resources checked
// against their size, and cursor resources loaded from a module.
#include "ResourceTestSupport.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using lwtest::Bytes;
using lwtest::TestModule;

namespace {

// Each test fills its own TestModule with bytes under a type, a name and a language, then reads
// them back through the Win32 calls and compares. DataOf is the common way back for plain data: it
// takes a found handle through LoadResource and LockResource and cuts the text at SizeofResource,
// with "<null>" for a failed lock so that it differs from an empty resource. Bitmaps and cursors
// are built as byte images, registered, loaded into handles and judged pixel by pixel through
// PixelOfBitmap. The system's resource language is state outside the modules, so the test that
// changes it holds a LanguageGuard.
std::string DataOf(HINSTANCE module, HRSRC found)
{
    const auto* p = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return p ? std::string(p, SizeofResource(module, found)) : std::string("<null>");
}

// The destructor also runs when an ASSERT leaves the test early, so later tests start from US
// English (0x0409) whatever language was set last.
struct LanguageGuard {
    ~LanguageGuard() { lwplatform::test::SetSystemResourceLanguage(0x0409); }
};

TEST(ResourceLookup, ByTypeNameAndNumber)
{
    TestModule m;
    // 1031 is 0x0407, German. The lookups below name no language and still find it, as no other
    // language competes for this name.
    ASSERT_TRUE(m.Add(RT_RCDATA, "SKIN_MAIN", Bytes{'s', 'k', 'i', 'n'}, 1031));
    ASSERT_TRUE(m.Add(RT_RCDATA, MAKEINTRESOURCEA(123), Bytes{'o', 'n', 'e'}));
    ASSERT_TRUE(m.Add("XMLTEMPLATE", "Picker", Bytes{'<', 'a', '/', '>'}));
    // The text "#45" counts as the number 45 from registration on; the table below finds this
    // entry with MAKEINTRESOURCEA(45).
    ASSERT_TRUE(m.Add(LW_RESOURCE_TYPE(777), "#45", Bytes{'n'}));

    struct Case {
        const char* what;
        LPCSTR name;
        LPCSTR type;
        const char* data; // null: not found
        DWORD error;
    };
    const Case cases[] = {
        {"name as registered", "SKIN_MAIN", RT_RCDATA, "skin", 0},
        {"name in other case", "skin_Main", RT_RCDATA, "skin", 0},
        {"number", MAKEINTRESOURCEA(123), RT_RCDATA, "one", 0},
        {"number as #text", "#123", RT_RCDATA, "one", 0},
        {"named type without case", "picker", "xmltemplate", "<a/>", 0},
        {"#text registered, found by number", MAKEINTRESOURCEA(45), LW_RESOURCE_TYPE(777), "n", 0},
        {"#text that is no number", "#12x", RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing name", "SKIN_OTHER", RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing number", MAKEINTRESOURCEA(124), RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"type with no resource", "SKIN_MAIN", RT_BITMAP, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Three rows in a row expect the same error, so a code left over from the row before could
        // pass for a new one if it were not cleared.
        SetLastError(0);
        HRSRC found = FindResourceA(m.Handle(), c.name, c.type);
        if (!c.data) {
            EXPECT_EQ(found, nullptr) << c.what;
            EXPECT_EQ(GetLastError(), c.error) << c.what;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(DataOf(m.Handle(), found), c.data) << c.what;
    }
    // Registering the same type, name and language twice keeps the first.
    EXPECT_FALSE(m.Add(RT_RCDATA, "skin_main", Bytes{'x'}, 1031));
    // The refused entry differed from the first in letter case only, and had the same language
    // 1031, so it counts as a duplicate; the old bytes must still be there.
    EXPECT_EQ(DataOf(m.Handle(), FindResourceA(m.Handle(), "SKIN_MAIN", RT_RCDATA)), "skin");
    // A handle belongs to its module only, and a gone resource's handle names no newer one.
    HRSRC gone = nullptr;
    {
        // The inner scope ends this module before the next one is created, which leaves gone as a
        // handle to a resource that no longer exists.
        TestModule before;
        ASSERT_TRUE(before.Add(RT_RCDATA, "X", Bytes{'1'}));
        gone = FindResourceA(before.Handle(), "X", RT_RCDATA);
    }
    TestModule after;
    // Type, name and size equal those of the gone resource, so only the identity of the handle can
    // tell the two apart.
    ASSERT_TRUE(after.Add(RT_RCDATA, "X", Bytes{'2'}));
    EXPECT_NE(FindResourceA(after.Handle(), "X", RT_RCDATA), gone);
    EXPECT_EQ(SizeofResource(after.Handle(), gone), 0u);
    TestModule other;
    // Here both modules are alive and the handle is valid in m; asking through the wrong module
    // gives size 0 and no data.
    EXPECT_EQ(SizeofResource(other.Handle(), FindResourceA(m.Handle(), "SKIN_MAIN", RT_RCDATA)), 0u);
    EXPECT_EQ(LoadResource(other.Handle(), FindResourceA(m.Handle(), "SKIN_MAIN", RT_RCDATA)), nullptr);
}

TEST(ResourceLookup, LanguagesFindResourceOrderAndExactLanguage)
{
    LanguageGuard guard;
    TestModule german;
    ASSERT_TRUE(german.Add(RT_RCDATA, "JPG_SKIN", Bytes{'d', 'e'}, 1031));
    // A German resource is found without a language, and with German only.
    EXPECT_EQ(DataOf(german.Handle(), FindResourceA(german.Handle(), "JPG_SKIN", RT_RCDATA)), "de");
    EXPECT_NE(FindResourceExA(german.Handle(), RT_RCDATA, "JPG_SKIN", 1031), nullptr);
    // 0x0807 shares the primary language 7 with 1031 (0x0407) but not the sublanguage.
    // FindResourceExA accepts no such near match, nor does it fall back from neutral or US
    // English.
    for (LANGID other : {LANGID{0}, LANGID{0x0409}, LANGID{0x0807}}) {
        SetLastError(0);
        EXPECT_EQ(FindResourceExA(german.Handle(), RT_RCDATA, "JPG_SKIN", other), nullptr) << other;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND) << other;
    }

    // Neutral first, then the system's language, then its primary language, then any.
    TestModule m;
    // German is registered first, so "us" from the first lookup shows that the system's language
    // decides and not the order of registration.
    ASSERT_TRUE(m.Add(RT_RCDATA, "T", Bytes{'d', 'e'}, 1031));
    ASSERT_TRUE(m.Add(RT_RCDATA, "T", Bytes{'u', 's'}, 0x0409));
    ASSERT_TRUE(m.Add(RT_RCDATA, "T", Bytes{'n', 'l'}, 0x0413));
    EXPECT_EQ(DataOf(m.Handle(), FindResourceA(m.Handle(), "T", RT_RCDATA)), "us");
    lwplatform::test::SetSystemResourceLanguage(0x0413);
    EXPECT_EQ(DataOf(m.Handle(), FindResourceA(m.Handle(), "T", RT_RCDATA)), "nl");
    lwplatform::test::SetSystemResourceLanguage(0x0807); // Swiss German: the primary language matches
    // No entry has 0x0807 itself. Its low ten bits give 7, as do those of 1031, whereas 0x0409
    // gives 9 and 0x0413 gives 0x13, so German is chosen.
    EXPECT_EQ(DataOf(m.Handle(), FindResourceA(m.Handle(), "T", RT_RCDATA)), "de");
    // This language id is 0x0400, not 0: the primary language alone makes it neutral. It now wins
    // although the German entry still matches the system's primary language.
    ASSERT_TRUE(m.Add(RT_RCDATA, "T", Bytes{'x', 'x'}, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)));
    EXPECT_EQ(DataOf(m.Handle(), FindResourceA(m.Handle(), "T", RT_RCDATA)), "xx");
}

TEST(ResourceLookup, DataIsReferencedOrCopiedAndMayBeEmpty)
{
    TestModule m;
    static const unsigned char kCompiledIn[] = {'<', 'd', 'l', 'g', '/', '>'};
    // Without a ResourceData argument the module keeps the caller's pointer, as the address check
    // below shows. Such bytes must outlive the module, hence the static array.
    ASSERT_TRUE(lwplatform::RegisterResource(m.Handle(), RT_RCDATA, "REF", 0, kCompiledIn, sizeof kCompiledIn));
    HRSRC ref = FindResourceA(m.Handle(), "REF", RT_RCDATA);
    EXPECT_EQ(LockResource(LoadResource(m.Handle(), ref)), kCompiledIn);
    EXPECT_EQ(SizeofResource(m.Handle(), ref), sizeof kCompiledIn);

    const Bytes bytes{1, 2, 3};
    ASSERT_TRUE(m.Add(RT_RCDATA, "COPY", bytes));
    HRSRC copy = FindResourceA(m.Handle(), "COPY", RT_RCDATA);
    const void* copied = LockResource(LoadResource(m.Handle(), copy));
    // Add copies: the address differs while the contents agree, so the caller's Bytes need not
    // stay alive.
    EXPECT_NE(copied, bytes.data());
    EXPECT_EQ(std::memcmp(copied, bytes.data(), bytes.size()), 0);
    const unsigned char* start = nullptr;
    std::size_t size = 0;
    // The address asked for lies one byte inside the block. The answer is still the whole block,
    // its start and all 3 bytes, not the 2 that remain.
    ASSERT_TRUE(lwplatform::FindResourceBlock(static_cast<const unsigned char*>(copied) + 1, &start, &size));
    EXPECT_EQ(start, copied);
    EXPECT_EQ(size, 3u);

    ASSERT_TRUE(m.Add(RT_RCDATA, "EMPTY", Bytes{}));
    HRSRC empty = FindResourceA(m.Handle(), "EMPTY", RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(m.Handle(), empty), 0u);
    // An empty resource locks to a non-null address, which keeps it apart from a missing one, and
    // FindResourceBlock knows that address as a block of size 0.
    const void* none = LockResource(LoadResource(m.Handle(), empty));
    EXPECT_NE(none, nullptr);
    ASSERT_TRUE(lwplatform::FindResourceBlock(none, &start, &size));
    EXPECT_EQ(size, 0u);

    EXPECT_FALSE(lwplatform::RegisterResource(m.Handle(), RT_RCDATA, nullptr, 0, bytes.data(), 3));
    EXPECT_FALSE(lwplatform::RegisterResource(m.Handle(), RT_RCDATA, "NODATA", 0, nullptr, 3));
    // FALSE is how FreeResource reports success.
    EXPECT_FALSE(FreeResource(LoadResource(m.Handle(), copy)));
}

COLORREF PixelOfBitmap(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    // The old object goes back in before the DC is deleted, so the bitmap is no longer selected
    // anywhere and the caller can delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(ResourceLookup, LoadBitmapGivesTheFilePixels)
{
    TestModule m;
    // 3 x 2 pixels: red, green, blue over white, black, grey.
    const Bytes dib = lwtest::PackedDib24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080});
    ASSERT_TRUE(m.Add(RT_BITMAP, "TRACK", dib));
    HBITMAP bitmap = LoadBitmapA(m.Handle(), "track");
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    const COLORREF expected[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                  RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)};
    // The index runs along the rows from the top: i = 4 gives x = 1, y = 1, the black pixel. A
    // picture loaded upside down would fail at i = 0.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PixelOfBitmap(bitmap, i % 3, i / 3), expected[i]) << i;
    DeleteObject(bitmap);
    EXPECT_EQ(LoadBitmapA(m.Handle(), "OTHER"), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, "TRACK"), nullptr);
}

// LoadImageA maps the three greys of 3-D bitmaps to the system colours with LR_LOADMAP3DCOLORS,
// in the pixels of a 24-bit bitmap and in the colour table of an 8-bit one; other colours, and
// everything without the flag, stay as stored.
TEST(ResourceLookup, LoadImageMapsTheThreeDGreys)
{
    TestModule m;
    // 0x818181 is one step away from the grey 0x808080 and must stay as it is, so the mapping has
    // to compare exactly and not by nearness.
    const std::vector<std::uint32_t> colors{0x808080, 0xC0C0C0, 0xDFDFDF, 0x123456, 0x818181, 0xFFFFFF};
    ASSERT_TRUE(m.Add(RT_BITMAP, "DEEP", lwtest::PackedDib24(6, 1, colors)));
    // The same six colours again as an 8-bit bitmap: header, a colour table of six entries, then
    // one row of indices 0 to 5.
    Bytes paletted;
    lwtest::PutInfoHeader(paletted, 6, 1, 8, 6);
    for (std::uint32_t c : colors)
        lwtest::Put32(paletted, c); // RGBQUAD: blue, green, red, 0
    for (unsigned char i = 0; i < 6; ++i)
        paletted.push_back(i);
    // Rows of a DIB take a multiple of four bytes, so the 6 index bytes need 2 more to make 8.
    paletted.insert(paletted.end(), 2, 0); // the row's padding
    ASSERT_TRUE(m.Add(RT_BITMAP, MAKEINTRESOURCEA(7), paletted));
    // The first three are asked from GetSysColor, so the test holds whatever the system colours
    // are.
    const COLORREF mapped[6] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DLIGHT),
                                RGB(0x12, 0x34, 0x56), RGB(0x81, 0x81, 0x81), RGB(255, 255, 255)};
    for (LPCSTR name : {static_cast<LPCSTR>("DEEP"), static_cast<LPCSTR>(MAKEINTRESOURCEA(7))}) {
        // LR_DEFAULTCOLOR is 0, which lets the check below choose between the mapped and the
        // stored colour by the flag value itself.
        for (UINT flags : {LR_DEFAULTCOLOR, LR_LOADMAP3DCOLORS}) {
            auto bitmap = static_cast<HBITMAP>(LoadImageA(m.Handle(), name, IMAGE_BITMAP, 0, 0, flags));
            ASSERT_NE(bitmap, nullptr) << flags;
            for (int x = 0; x < 6; ++x) {
                const std::uint32_t c = colors[static_cast<std::size_t>(x)];
                // The test colours have red in the high byte, a COLORREF has it in the low one:
                // 0x123456 becomes 0x563412.
                const COLORREF stored = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                EXPECT_EQ(PixelOfBitmap(bitmap, x, 0), flags ? mapped[x] : stored) << flags << " " << x;
            }
            EXPECT_TRUE(DeleteObject(bitmap));
        }
    }
    SetLastError(0);
    // The stored bitmap is 6 x 1. A request for 12 x 2 would need scaling and is refused as an
    // invalid parameter.
    EXPECT_EQ(LoadImageA(m.Handle(), "DEEP", IMAGE_BITMAP, 12, 2, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadImageA(m.Handle(), "DEEP", 1u, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageA(m.Handle(), "MISSING", IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS), nullptr);
}

TEST(ResourceLookup, BitmapWhoseHeaderClaimsMoreThanItHoldsIsRefused)
{
    TestModule m;
    // Each row is 5 * 3 = 15 bytes, padded to 16, so the four rows take 64 bytes after the header.
    const Bytes dib = lwtest::PackedDib24(5, 4, std::vector<std::uint32_t>(20, 0x123456));
    // Every shorter resource lacks pixels its header claims; reads stay within it (ASan).
    for (std::size_t n = 0; n < dib.size(); ++n) {
        // Every length gets a name of its own, since a repeated name would be refused by Add.
        const std::string name = "CUT" + std::to_string(n);
        ASSERT_TRUE(m.Add(RT_BITMAP, name.c_str(), Bytes(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(n))));
        SetLastError(0);
        EXPECT_EQ(LoadBitmapA(m.Handle(), name.c_str()), nullptr) << n;
        // The name exists, even for n = 0 with no bytes at all, so the error has to speak of the
        // data and not of the name.
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND) << n;
    }
    // A header that claims a taller picture than the pixels that follow.
    Bytes taller = dib;
    // Byte 8 is the low byte of the height in the info header, after the header size and the
    // width. Setting it to 40 claims 40 * 16 = 640 bytes of pixels where 64 follow.
    taller[8] = 40;
    ASSERT_TRUE(m.Add(RT_BITMAP, "TALLER", taller));
    EXPECT_EQ(LoadBitmapA(m.Handle(), "TALLER"), nullptr);
    // The uncut bytes do load, so the refusals above come from the cuts and not from a bitmap that
    // is wrong in itself.
    ASSERT_TRUE(m.Add(RT_BITMAP, "WHOLE", dib));
    HBITMAP whole = LoadBitmapA(m.Handle(), "WHOLE");
    EXPECT_NE(whole, nullptr);
    DeleteObject(whole);
}

// A 32 x 32 cursor: an opaque red square at (8..15, 8..15) on transparent black, hot spot (9, 11).
Bytes RedSquareCursor()
{
    std::vector<std::uint32_t> colors(32 * 32, 0);
    // True in the mask means transparent. Clearing it inside the square only leaves those 64
    // pixels opaque.
    std::vector<bool> mask(32 * 32, true);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x) {
            colors[static_cast<std::size_t>(y * 32 + x)] = 0xFFFF0000u;
            mask[static_cast<std::size_t>(y * 32 + x)] = false;
        }
    return lwtest::CursorFile(32, 32, 9, 11, colors, mask);
}

TEST(ResourceLookup, CursorResourcesLoadFromTheirModule)
{
    TestModule m;
    ASSERT_TRUE(m.Add(RT_GROUP_CURSOR, MAKEINTRESOURCEA(103), RedSquareCursor()));
    // The bytes announce a cursor file with one image of 32 x 32 and stop there, inside the
    // 16-byte directory entry.
    ASSERT_TRUE(m.Add(RT_GROUP_CURSOR, "BROKEN", Bytes{0, 0, 2, 0, 1, 0, 32, 32}));
    HCURSOR cursor = LoadCursorA(m.Handle(), MAKEINTRESOURCEA(103));
    ASSERT_NE(cursor, nullptr);
    // Loading again shares the cursor.
    EXPECT_EQ(LoadCursorA(m.Handle(), "#103"), cursor);
    EXPECT_EQ(LoadCursorA(m.Handle(), "BROKEN"), nullptr);
    EXPECT_EQ(LoadCursorA(m.Handle(), MAKEINTRESOURCEA(104)), nullptr);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cursor), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 9u);
    EXPECT_EQ(info.yHotspot, 11u);
    EXPECT_EQ(PixelOfBitmap(info.hbmColor, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(PixelOfBitmap(info.hbmMask, 10, 10), RGB(0, 0, 0));   // opaque
    EXPECT_EQ(PixelOfBitmap(info.hbmMask, 2, 2), RGB(255, 255, 255)); // transparent
    // GetIconInfo hands out bitmaps that belong to the caller; deleting them leaves the cursor
    // itself intact.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    HCURSOR previous = SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    // Puts the former cursor back so that the one under test is not the current cursor when it is
    // destroyed.
    SetCursor(previous);

    EXPECT_TRUE(DestroyCursor(cursor));
    // A second DestroyCursor on the same handle has to fail, as the first one has ended it.
    EXPECT_FALSE(DestroyCursor(cursor));
    HCURSOR again = LoadCursorA(m.Handle(), MAKEINTRESOURCEA(103));
    EXPECT_NE(again, nullptr);
    // The shared cursor was destroyed, so loading has to build a new one instead of handing out
    // the dead handle.
    EXPECT_NE(again, cursor);
    EXPECT_TRUE(DestroyCursor(again));
    // The standard cursors stay.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

// A 32 x 32 monochrome cursor: rows 0..9 opaque black, 10..19 opaque white, 20..25 inverting,
// the rest transparent; hot spot (16, 1).
Bytes MonochromeCursor()
{
    Bytes image;
    // The height is 64 for a 32-row cursor because the XOR rows and the AND rows are stored as one
    // picture, one above the other.
    lwtest::PutInfoHeader(image, 32, 64, 1, 2);
    lwtest::Put32(image, 0x000000); // palette: black, white
    lwtest::Put32(image, 0xFFFFFF);
    // A row is 32 bits, 4 bytes, and needs no padding. The two bits of a pixel combine: AND 0 with
    // XOR 0 is black, AND 0 with XOR 1 is white, AND 1 with XOR 1 inverts, AND 1 with XOR 0 leaves
    // the background. XOR is set for rows 10 to 25, AND from row 20 on.
    for (int y = 31; y >= 0; --y) // XOR rows, bottom-up
        for (int b = 0; b < 4; ++b)
            image.push_back((y >= 10 && y < 26) ? 0xFF : 0x00);
    for (int y = 31; y >= 0; --y) // AND rows
        for (int b = 0; b < 4; ++b)
            image.push_back(y < 20 ? 0x00 : 0xFF);
    Bytes file;
    // The file header is three words: reserved 0, type 2 for cursors, and the number of images.
    lwtest::Put16(file, 0);
    lwtest::Put16(file, 2);
    lwtest::Put16(file, 1);
    for (unsigned char c : {32, 32, 2, 0})
        file.push_back(c);
    // In a cursor's directory entry these two words are the hot spot, x then y.
    lwtest::Put16(file, 16);
    lwtest::Put16(file, 1);
    lwtest::Put32(file, static_cast<std::uint32_t>(image.size()));
    // The image starts right after the 6-byte header and the one 16-byte entry: 6 + 16 = 22.
    lwtest::Put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(ResourceLookup, MonochromeCursorsDrawWithTheirMask)
{
    TestModule m;
    ASSERT_TRUE(m.Add(RT_GROUP_CURSOR, "MONO", MonochromeCursor()));
    HCURSOR cursor = LoadCursorA(m.Handle(), "MONO");
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cursor), &info));
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.yHotspot, 1u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Drawn over grey: black, white, inverted grey, then the grey left alone.
    HDC dc = CreateCompatibleDC(nullptr);
    // The target has 32 bits per pixel so that the grey and its inverse keep their exact values.
    HBITMAP target = CreateBitmap(32, 32, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 32, 32};
    HBRUSH grey = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(cursor), 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 15), RGB(255, 255, 255));
    // Row 22 inverts what lies below it: 0x40 xor 0xFF is 0xBF.
    EXPECT_EQ(GetPixel(dc, 5, 22), RGB(0xBF, 0xBF, 0xBF));
    EXPECT_EQ(GetPixel(dc, 5, 28), RGB(0x40, 0x40, 0x40));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyCursor(cursor);
}

TEST(ResourceLookup, TruncatedCursorFilesAreRefused)
{
    TestModule m;
    const Bytes file = RedSquareCursor();
    // The cuts fall in the header, the directory entry, the image header and the pixels in turn;
    // only the full length, which the loop leaves out, makes a whole file.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const std::string name = "CUT" + std::to_string(n);
        ASSERT_TRUE(m.Add(RT_GROUP_CURSOR, name.c_str(), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n))));
        EXPECT_EQ(LoadCursorA(m.Handle(), name.c_str()), nullptr) << n;
    }
}

} // namespace
