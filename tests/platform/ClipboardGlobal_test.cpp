// Global memory blocks, registered clipboard formats, the clipboard with its owner rules and
// stand-in formats, dropped file lists, and the exchange with other programs through the desktop
// clipboard (text, images, file lists, the layer format).
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClipboardInternal.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns an unlocked block holding exactly these bytes, or null when the allocation fails. The
// caller owns it until the clipboard accepts it. Empty input skips the copy, because a movable
// block of size zero cannot be locked.
HGLOBAL BlockWith(const std::string& bytes, UINT flags = GMEM_MOVEABLE)
{
    HGLOBAL block = GlobalAlloc(flags, bytes.size());
    if (block && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// Copies the whole block by its size and not up to a NUL, so expected texts below spell out their
// terminators. The copy stays usable after the block is freed. A block that cannot be locked gives
// an empty string.
std::string BytesOf(HANDLE handle)
{
    auto block = static_cast<HGLOBAL>(handle);
    const SIZE_T size = GlobalSize(block);
    const void* p = GlobalLock(block);
    std::string out = p ? std::string(static_cast<const char*>(p), size) : std::string();
    GlobalUnlock(block);
    return out;
}

// A 32-bit top-down DIB section with a few known pixels (0xAARRGGBB values).
HBITMAP SmallBitmap(int w, int h, std::uint32_t fill)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height makes the rows run from the top, so the first pixel in memory is the top
    // left one. The caller owns the bitmap until it deletes it or the clipboard takes it.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i)
        px[i] = fill;
    px[0] = 0xFF102030u; // top-left pixel differs, to see the row order
    return bitmap;
}

// ---------------------------------------------------------------------------------------------

TEST(GlobalMemory, FixedAndMovableBlocksLockAndReportTheirSize)
{
    // Counted first and compared at the end, so blocks that other tests left do not matter.
    const int before = lwplatform::GlobalBlockCount();
    HGLOBAL fixed = GlobalAlloc(GPTR, 24);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed)); // a fixed block's handle is its address
    EXPECT_EQ(GlobalSize(fixed), 24u);
    EXPECT_EQ(static_cast<const char*>(GlobalLock(fixed))[23], 0); // zero-initialised
    // A fixed block keeps no lock count, so unlocking reports nothing left locked even after the
    // two GlobalLock calls above.
    EXPECT_FALSE(GlobalUnlock(fixed));

    HGLOBAL movable = GlobalAlloc(GHND, 10);
    ASSERT_TRUE(movable);
    void* p = GlobalLock(movable);
    ASSERT_TRUE(p);
    EXPECT_NE(p, static_cast<void*>(movable));
    // A second lock gives the same address and raises the count to two, which takes two calls of
    // GlobalUnlock to undo.
    EXPECT_EQ(GlobalLock(movable), p);
    EXPECT_EQ(GlobalFlags(movable) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(movable));
    // GlobalUnlock returns FALSE both when the count reaches zero and when the block was not
    // locked; only the last error tells them apart. The odd value set here proves that the call
    // itself writes ERROR_SUCCESS.
    SetLastError(1234);
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    // The address still leads back to its handle although the lock count is zero again.
    EXPECT_EQ(GlobalHandle(p), movable);

    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(movable), nullptr);
    EXPECT_EQ(lwplatform::GlobalBlockCount(), before);
}

TEST(GlobalMemory, UnknownHandlesAndAbsurdSizesAreRefused)
{
    int local = 0;
    // The address of a local variable is a valid pointer but not a block, so the functions have to
    // look the handle up before they use it.
    auto* bogus = reinterpret_cast<HGLOBAL>(&local);
    EXPECT_EQ(GlobalSize(bogus), 0u);
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    // GlobalFree reports failure by returning the handle, and success by returning null.
    EXPECT_EQ(GlobalFree(bogus), bogus);
    EXPECT_EQ(GlobalFlags(bogus), GMEM_INVALID_HANDLE);
    // One terabyte (2 to the power of 40 bytes) has to give null. The next call asks for only 4
    // bytes, so there the flags are what is refused.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 40), nullptr);
    EXPECT_EQ(GlobalAlloc(0x80000000u, 4), nullptr);
    // A freed block is unknown afterwards.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    GlobalFree(block);
    EXPECT_EQ(GlobalSize(block), 0u);
}

TEST(GlobalMemory, EmptyMovableBlocksAreDiscarded)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_TRUE(block);
    // The handle is valid but has no memory behind it, so a null lock here does not mean an
    // unknown handle.
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_TRUE(GlobalFlags(block) & GMEM_DISCARDED);
    GlobalFree(block);
}

TEST(GlobalMemory, ReAllocKeepsMovableHandlesAndMovesFixedOnlyWhenAllowed)
{
    HGLOBAL movable = BlockWith("abcd");
    // Growing from 4 to 8 bytes keeps the handle and the contents, and GMEM_ZEROINIT clears just
    // the four new bytes.
    ASSERT_EQ(GlobalReAlloc(movable, 8, GMEM_ZEROINIT), movable);
    EXPECT_EQ(BytesOf(movable), std::string("abcd\0\0\0\0", 8));
    // A locked movable block does not grow.
    GlobalLock(movable);
    // Growing could move the memory away from the pointer the lock gave out, so the call fails and
    // leaves the block at its 8 bytes.
    EXPECT_EQ(GlobalReAlloc(movable, 64, 0), nullptr);
    EXPECT_EQ(GlobalSize(movable), 8u);
    GlobalUnlock(movable);
    GlobalFree(movable);

    HGLOBAL fixed = BlockWith("xyz", GMEM_FIXED);
    EXPECT_EQ(GlobalReAlloc(fixed, 100, 0), nullptr); // would have to move
    EXPECT_EQ(GlobalReAlloc(fixed, 2, 0), fixed);     // shrinks in place
    // GMEM_MOVEABLE allows the block to change its address, which for a fixed block is its handle.
    // Only the returned handle may be used from here on.
    HGLOBAL moved = GlobalReAlloc(fixed, 100, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_TRUE(moved);
    EXPECT_EQ(GlobalSize(moved), 100u);
    // The block was cut to two bytes before it grew, so the third byte is a fresh zero and no
    // longer the 'z'.
    EXPECT_EQ(BytesOf(moved).substr(0, 3), std::string("xy\0", 3));
    GlobalFree(moved);
}

// ---------------------------------------------------------------------------------------------

TEST(ClipboardFormats, RegisteredNamesShareANumberWithoutRegardToCase)
{
    const UINT a = RegisterClipboardFormatA("Lumidarwell Layer 1.0");
    const UINT b = RegisterClipboardFormatA("LUMIDARWELL layer 1.0");
    const UINT c = RegisterClipboardFormatA("Another Test Format");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones such as
    // CF_TEXT.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);

    char name[64];
    EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 21);
    // The name keeps the spelling of its first registration; the upper case one only found the
    // same number.
    EXPECT_STREQ(name, "Lumidarwell Layer 1.0");
    // A buffer of 6 takes 5 characters and the NUL, and the result counts the characters without
    // the NUL.
    EXPECT_EQ(GetClipboardFormatNameA(a, name, 6), 5);
    EXPECT_STREQ(name, "Lumid");
    // Predefined formats have no registered name, so the result is 0.
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(lwplatform::MimeTypeOfFormat(a), "application/x-lumidarwell-layer-1.0");
    EXPECT_EQ(lwplatform::MimeTypeOfFormat(c), "");
}

// The clipboard is shared by the whole process. Clearing it on both sides keeps a test from seeing
// what an earlier one placed, and from leaving it open for the next.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { lwplatform::test::ResetClipboard(); }
    void TearDown() override { lwplatform::test::ResetClipboard(); }
};

TEST_F(ClipboardTest, DataNeedTheClipboardOpenAndBelongToIt)
{
    HGLOBAL text = BlockWith(std::string("hello\0", 6));
    // A refused block still belongs to the test, which is why the same one can be placed further
    // down.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    // The count is taken while the first block is alive, so it includes that block; the two
    // comparisons below depend on this.
    const int blocks = lwplatform::GlobalBlockCount();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    // Replacing a format frees the block it held.
    HGLOBAL text2 = BlockWith(std::string("second\0", 7));
    EXPECT_EQ(SetClipboardData(CF_TEXT, text2), text2);
    // The second block added one and the replaced first block took one away, so the count is back
    // where it was.
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    // Handles that are not global blocks are refused, so the clipboard never frees them.
    int local = 0;
    EXPECT_EQ(SetClipboardData(CF_TEXT, &local), nullptr);
    EXPECT_EQ(SetClipboardData(0, text2), nullptr);
    ASSERT_TRUE(CloseClipboard());

    // Availability can be asked while the clipboard is closed, but reading the data needs it open.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard and is only copied from, not freed.
    EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("second\0", 7));
    ASSERT_TRUE(EmptyClipboard());
    // Emptying freed the second block too. The starting count included the first, so the result is
    // one lower.
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks - 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
}

TEST_F(ClipboardTest, OnlyOneWindowHasItOpen)
{
    // No windows are created: the two made-up handles only have to differ, as they serve to tell
    // one opener from the other.
    auto* a = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10001));
    auto* b = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10002));
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, DibAndBitmapStandInForEachOther)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard takes over the bitmap, so the test does not delete it.
    ASSERT_TRUE(SetClipboardData(CF_BITMAP, SmallBitmap(3, 2, 0x80FF0000u)));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

    ASSERT_TRUE(OpenClipboard(nullptr));
    auto dib = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    ASSERT_TRUE(dib);
    const std::string bytes = BytesOf(dib);
    // A 40-byte header and 3 * 2 pixels of 4 bytes make 64 bytes, with no colour table between
    // them.
    ASSERT_EQ(bytes.size(), 40u + 3 * 2 * 4);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2); // bottom-up
    EXPECT_EQ(h.biBitCount, 32);
    std::uint32_t firstOfTopRow = 0;
    // In a bottom-up DIB the top row comes last. With rows of 3 * 4 = 12 bytes it starts at 40 +
    // 12 = 52, and the bottom row starts at 40.
    std::memcpy(&firstOfTopRow, bytes.data() + 40 + 3 * 4, 4);
    EXPECT_EQ(firstOfTopRow, 0xFF102030u);
    std::uint32_t other = 0;
    std::memcpy(&other, bytes.data() + 40, 4);
    EXPECT_EQ(other, 0x80FF0000u); // alpha kept

    // A DIB placed alone gives a bitmap of its size.
    EmptyClipboard();
    // The bytes were copied out earlier, so they outlive the block that emptying the clipboard
    // freed.
    ASSERT_TRUE(SetClipboardData(CF_DIB, BlockWith(bytes)));
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_TRUE(bitmap);
    const QImage image = lwplatform::ImageOfBitmap(bitmap);
    EXPECT_EQ(image.size(), QSize(3, 2));
    // The distinct pixel is at the top left again, so the conversion back to a bitmap turned the
    // rows the right way up.
    EXPECT_EQ(image.pixel(0, 0), 0xFF102030u);
    CloseClipboard();
}

TEST(DibReading, HeadersThatDoNotFitTheirBlockAreRefused)
{
    HBITMAP bitmap = SmallBitmap(4, 4, 0xFF000000u);
    // The conversion makes a block of its own: the bitmap is deleted and the block freed
    // separately.
    HGLOBAL dib = lwplatform::DibFromBitmap(bitmap);
    DeleteObject(bitmap);
    ASSERT_TRUE(dib);
    const std::string good = BytesOf(dib);
    GlobalFree(dib);
    // The unchanged bytes have to be accepted first, otherwise the refusals below would prove
    // nothing about the changes made.
    HBITMAP ok = lwplatform::BitmapFromDib(good.data(), good.size());
    EXPECT_TRUE(ok);
    DeleteObject(ok);

    // Returns a copy of the good DIB with four header bytes replaced. Offset 0 is the header size,
    // 4 the width, 8 the height, and 12 the plane count together with the bit count.
    auto patched = [&](int offset, std::uint32_t value) {
        std::string b = good;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The good DIB has 40 + 4 * 4 * 4 = 104 bytes. A width of 5000 would need 80000 bytes of
    // pixels. The false height gives 16 * 0x7FFFFFFF, which does not fit in 32 bits, so a size
    // computed that narrowly would wrap. In the last row 1 is the plane count and 7 the bit count
    // in the upper half.
    const Case cases[] = {
        {"one byte short", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 40)},
        {"shorter than a header", good.substr(0, 39)},
        {"width lies", patched(4, 5000)},
        {"height lies", patched(8, 0x7FFFFFFF)},
        {"negative width", patched(4, 0xFFFFFFFFu)},
        {"header size lies", patched(0, 0x7FFFFFFF)},
        {"unknown bit count", patched(12, 1 | (7u << 16))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lwplatform::BitmapFromDib(c.bytes.data(), c.bytes.size()), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(FileDrops, ListsRoundTripAndAreReadWithinTheirBlock)
{
    const std::vector<std::string> paths{"Z:\\tmp\\a.jpg", "C:\\pictures\\b c.png"};
    HGLOBAL drop = lwplatform::MakeFileDrop(paths, POINT{5, 7});
    ASSERT_TRUE(drop);
    // The index 0xFFFFFFFF asks for the number of files, and a null buffer for a name's length
    // without its NUL.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), paths[1].size());
    char name[MAX_PATH];
    EXPECT_EQ(DragQueryFileA(drop, 0, name, sizeof name), paths[0].size());
    EXPECT_STREQ(name, "Z:\\tmp\\a.jpg");
    // Four bytes hold three characters and the NUL, and the result is the number copied, not the
    // full length.
    EXPECT_EQ(DragQueryFileA(drop, 0, name, 4), 3u);
    EXPECT_STREQ(name, "Z:\\");
    EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof name), 0u);
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 7);
    // The bytes are copied before DragFinish frees the block, as the parser checks below work on
    // them.
    const std::string bytes = BytesOf(drop);
    DragFinish(drop);

    std::vector<std::string> names;
    // A name cut short by the end of the block is dropped.
    ASSERT_TRUE(lwplatform::ParseFileDrop(bytes.data(), bytes.size() - 3, &names));
    // The three missing bytes are the list's closing NUL, the second name's NUL and its last
    // letter. That name no longer ends inside the block, while the first is still complete.
    EXPECT_EQ(names, std::vector<std::string>{paths[0]});
    // A first-name offset beyond the block, or a header that does not fit, is refused.
    std::string lying = bytes;
    // This is the low byte of the offset to the first name. It becomes 127, while the block has
    // only 20 + 13 + 20 + 1 = 54 bytes.
    lying[0] = '\x7F';
    EXPECT_FALSE(lwplatform::ParseFileDrop(lying.data(), lying.size(), &names));
    // 19 bytes are one fewer than the header needs.
    EXPECT_FALSE(lwplatform::ParseFileDrop(bytes.data(), 19, &names));

    // Wide names are read as UTF-16.
    std::string wide(20, '\0');
    // Builds the 20-byte header by hand: the names start at offset 20, and the field at offset 16
    // marks them as wide.
    wide[0] = 20;
    wide[16] = 1;
    for (char16_t c : std::u16string(u"Z:\\\u00e9.png"))
        wide += std::string{char(c & 0xFF), char(c >> 8)};
    // Two zero code units of two bytes each: one ends the name, the other the list.
    wide += std::string(4, '\0');
    ASSERT_TRUE(lwplatform::ParseFileDrop(wide.data(), wide.size(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"Z:\\\xC3\xA9.png"});
}

TEST(FileDrops, UriListsBecomeWindowsPathsAndBack)
{
    const std::vector<std::string> paths = lwplatform::WindowsPathsFromUriList(
        "# comment\r\nfile:///tmp/a%20b.jpg\r\nhttp://example.invalid/x.png\r\nfile:///home/u/c.png\n\nnot a url\n");
    // Comments, blank lines, web addresses and lines that are no URL are skipped, with CRLF and
    // bare LF both ending a line. "%20" becomes a space, and the Unix root appears as drive Z:.
    EXPECT_EQ(paths, (std::vector<std::string>{"Z:\\tmp\\a b.jpg", "Z:\\home\\u\\c.png"}));
    EXPECT_EQ(lwplatform::UriListFromWindowsPaths({"Z:\\tmp\\a b.jpg"}), "file:///tmp/a%20b.jpg\r\n");
}

// Another X client's answer to TARGETS: whole 32-bit atoms only, None and repeats left out; the
// types by Qt's names for the string atoms and PIXMAP, by the server's names for the others (an
// atom it gives no name is left out), each once. An owner may list one atom many times: its name is
// asked for once, and the types stay one each.
TEST(ForeignClipboardTargets, AnswersBecomeTypesEachOnce)
{
    // Packs the atoms as 32-bit values in the machine's byte order, followed by `extra` stray
    // bytes that do not make up a whole atom when fewer than four.
    const auto answer = [](std::vector<std::uint32_t> atoms, std::size_t extra) {
        std::string bytes(atoms.size() * 4, '\0');
        if (!atoms.empty())
            std::memcpy(bytes.data(), atoms.data(), bytes.size());
        return bytes + std::string(extra, '\x7F');
    };
    using lwplatform::detail::AtomsOfTargetsX11;
    EXPECT_EQ(AtomsOfTargetsX11(""), std::vector<std::uint32_t>{});
    EXPECT_EQ(AtomsOfTargetsX11(std::string(3, '\x01')), std::vector<std::uint32_t>{});
    // The 0, the second 500 and the second 31 drop out, the three stray bytes are ignored, and the
    // rest keep the order of their first appearance.
    EXPECT_EQ(AtomsOfTargetsX11(answer({500, 0, 31, 500, 600, 31}, 3)), (std::vector<std::uint32_t>{500, 31, 600}));
    std::vector<std::uint32_t> repeated(200000, 700);
    // The one different atom sits in the middle of the repeats, so stopping early or skipping the
    // whole run would lose it.
    repeated[100000] = 701;
    EXPECT_EQ(AtomsOfTargetsX11(answer(repeated, 0)), (std::vector<std::uint32_t>{700, 701}));

    lwplatform::detail::KnownAtomsX11 known;
    known.string = 31;
    known.pixmap = 20;
    known.utf8 = 300;
    known.text = 301;
    using lwplatform::detail::TypesOfAtomsX11;
    // names[i] belongs to atoms[i]. In the last row 501 has no name and is left out, while 31
    // still becomes text/plain, since the known atoms do not need a name from the server. In the
    // first row three string atoms give a single type.
    const struct {
        const char* what;
        std::vector<std::uint32_t> atoms;
        std::vector<std::string> names;
        std::vector<std::string> types;
    } cases[] = {
        {"string atoms and PIXMAP by Qt's names",
         {31, 300, 301, 20},
         {"STRING", "UTF8_STRING", "TEXT", "PIXMAP"},
         {"text/plain", "image/ppm"}},
        {"others by their names, each once",
         {400, 401, 402, 403},
         {"image/png", "TARGETS", "image/png", "text/x-moz-url"},
         {"image/png", "TARGETS", "text/uri-list"}},
        {"unnamed atoms and None left out", {0, 400, 401, 402}, {"None", "", "image/bmp"}, {"image/bmp"}},
        {"fewer names than atoms", {500, 501, 31}, {"text/html"}, {"text/html", "text/plain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TypesOfAtomsX11(c.atoms, c.names, known), c.types);
    }

    // Many atoms, many of them named alike.
    std::vector<std::uint32_t> many;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        many.push_back(1000 + i);
        // The remainder gives each name to two atoms, i and i + 50000, so half of the types are
        // repeats and the order is set by the first half.
        names.push_back("application/x-type-" + std::to_string(i % 50000));
    }
    const std::vector<std::string> types = TypesOfAtomsX11(many, names, known);
    // Stops the test before front() and back() could be called on an empty list.
    ASSERT_EQ(types.size(), 50000u);
    EXPECT_EQ(types.front(), "application/x-type-0");
    EXPECT_EQ(types.back(), "application/x-type-49999");
}

// ---------------------------------------------------------------------------------------------
// Other programs, seen through the desktop clipboard.

class DesktopClipboardTest : public ClipboardTest {
protected:
    void SetUp() override
    {
        // Qt's clipboard needs a running application object, so this comes before the reset and
        // before any use of Desktop().
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
        ClipboardTest::SetUp();
    }
    static QClipboard* Desktop() { return QGuiApplication::clipboard(); }
};

TEST_F(DesktopClipboardTest, WhatTheProgramPlacesIsPublishedInTheDesktopTypes)
{
    const UINT layer = RegisterClipboardFormatA("Lumidarwell Layer 1.0");
    // The length is given because the record holds NUL bytes, at which a plain literal would end.
    const std::string record("\x02\0\0\0\x01\0\0\0rest", 12);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The literal is split before the "e", which would otherwise be read as one more hex digit of
    // \x9F. The bytes after the NUL must not be published.
    SetClipboardData(CF_TEXT, BlockWith(std::string("gr\xC3\xBC\xC3\x9F" "e\0junk", 12)));
    SetClipboardData(layer, BlockWith(record));
    SetClipboardData(CF_BITMAP, SmallBitmap(2, 2, 0xFF00FF00u));
    SetClipboardData(CF_HDROP, lwplatform::MakeFileDrop({"Z:\\tmp\\x.jpg", "Z:\\tmp\\y z.png"}));
    ASSERT_TRUE(CloseClipboard());

    // Read only after CloseClipboard, so that all four formats are there together.
    const QMimeData* mime = Desktop()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QString::fromUtf8("gr\xC3\xBC\xC3\x9F" "e")); // up to the NUL
    // A layer record is published with all its bytes, unlike text, which ends at the NUL.
    EXPECT_EQ(mime->data("application/x-lumidarwell-layer-1.0"), QByteArray(record.data(), 12));
    ASSERT_TRUE(mime->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(mime->imageData()).size(), QSize(2, 2));
    EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile("/tmp/x.jpg"), QUrl::fromLocalFile("/tmp/y z.png")}));
    // File managers paste copied files from their own type: "copy", then the same URLs.
    EXPECT_EQ(mime->data("x-special/gnome-copied-files"), QByteArray("copy\nfile:///tmp/x.jpg\nfile:///tmp/y%20z.png"));
    // Our own publication reads back from our own data.
    EXPECT_TRUE(IsClipboardFormatAvailable(layer));
    // The clipboard was opened without a window, so it has no owner window although the data are
    // the program's own.
    EXPECT_TRUE(GetClipboardOwner() == nullptr);
}

TEST_F(DesktopClipboardTest, AnotherProgramsDataAreConvertedWhenRead)
{
    const UINT layer = RegisterClipboardFormatA("Lumidarwell Layer 1.0");
    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8("caf\xC3\xA9"));
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(0xFF336699u);
    mime->setImageData(image);
    mime->setUrls({QUrl::fromLocalFile("/tmp/one.png"), QUrl("https://example.invalid/two.png")});
    mime->setData("application/x-lumidarwell-layer-1.0", QByteArray("LAYER", 5));
    // Qt takes over the QMimeData here, so it is not deleted by the test.
    Desktop()->setMimeData(mime);

    for (UINT f : {CF_TEXT, CF_DIB, CF_BITMAP, CF_HDROP, layer})
        EXPECT_TRUE(IsClipboardFormatAvailable(f)) << f;
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The other program's text has no terminator; reading it as CF_TEXT adds one: "caf", two bytes
    // for the accented letter and the NUL make 6.
    EXPECT_EQ(BytesOf(GetClipboardData(CF_TEXT)), std::string("caf\xC3\xA9\0", 6));
    EXPECT_EQ(BytesOf(GetClipboardData(layer)), "LAYER");
    const std::string dib = BytesOf(GetClipboardData(CF_DIB));
    // 40 bytes of header and 5 * 3 pixels of 4 bytes: 100 in all.
    ASSERT_EQ(dib.size(), 40u + 5 * 3 * 4);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(lwplatform::ImageOfBitmap(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))).size(), QSize(5, 3));
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 1u); // the web address is skipped
    char name[MAX_PATH];
    DragQueryFileA(drop, 0, name, sizeof name);
    EXPECT_STREQ(name, "Z:\\tmp\\one.png");

    // Emptying takes the clipboard from the other program: its data are gone for everyone, and
    // nothing of ours is left on the desktop clipboard either.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(layer));
    const QMimeData* after = Desktop()->mimeData();
    // Qt may hand back no object at all or one without formats; both mean an empty clipboard.
    EXPECT_TRUE(!after || after->formats().isEmpty());
}

TEST_F(DesktopClipboardTest, ALayerFromAnotherStartOfTheProgramIsForeignData)
{
    // Another start publishes with a token of its own: it is not mistaken for ours.
    const UINT layer = RegisterClipboardFormatA("Lumidarwell Layer 1.0");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The program's own record goes in first, so a reader that took the foreign data for its own
    // would return "mine".
    SetClipboardData(layer, BlockWith("mine"));
    CloseClipboard();
    auto* mime = new QMimeData;
    mime->setData("application/x-lumidarwell-layer-1.0", QByteArray("theirs"));
    // This entry marks who published the data. It is present but holds another value, so the mere
    // presence of a token must not count as a match.
    mime->setData("application/x-lumidarwell-clipboard-token", QByteArray("1:2:3"));
    Desktop()->setMimeData(mime);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(BytesOf(GetClipboardData(layer)), "theirs");
    CloseClipboard();
}

} // namespace
