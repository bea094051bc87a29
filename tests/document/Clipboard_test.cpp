/*
 * Tests copying a picture's active layer to the system clipboard and pasting it back, through a
 * private layer record and through ordinary bitmaps. The fixture creates a window, a clipboard
 * object bound to it and a patterned picture; tests copy, read the raw block, and compare bytes or
 * pasted pixels. The record is a 160-byte header followed by the pixels and, for a deformed
 * object, by its source pixels. Further tests alter sizes and lengths in good blocks to show that
 * the readers refuse what does not fit. Blocks accepted by the clipboard belong to it, whereas
 * pasted objects belong to the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "document/Clipboard.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GClipboardFormat.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"

namespace {

using LW::Clipboard;
using LW::Object;
using LW::Picture;

// A pixel value that tells its own position, with alpha fixed at 0x80 so that a forced opaque
// alpha is noticeable. PatternAt(150, 70) is 0x809646DC: 0x96 is 150, 0x46 is 70 and 0xDC is their
// sum.
std::uint32_t PatternAt(int x, int y)
{
    return 0x80000000u | (std::uint32_t(x & 0xFF) << 16) | (std::uint32_t(y & 0xFF) << 8) | std::uint32_t((x + y) & 0xFF);
}

// Treats the pixels as packed rows with no padding, so the index is y times the width plus x.
void FillPatternClipboard(PixMapARGB32& map)
{
    std::uint32_t* bits = map.GetBits();
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            bits[y * map.GetWidth() + x] = PatternAt(x, y);
}

std::uint32_t PixelAt(const LW::Layer& layer, int x, int y)
{
    return layer.GetPixMap()->GetBits()[y * layer.GetWidth() + x];
}

// The bytes of the clipboard's block in the format.
std::vector<unsigned char> BlockBytes(UINT format)
{
    // Stays empty if the clipboard cannot be opened or lacks the format, so callers check the size
    // before they read fields.
    std::vector<unsigned char> bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    // The handle still belongs to the clipboard: its bytes are copied while it is open, and it is
    // unlocked but not freed.
    if (HGLOBAL block = static_cast<HGLOBAL>(GetClipboardData(format))) {
        const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
        bytes.assign(p, p + GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The four
// bytes must lie within the vector, and they are read in the machine's byte order.
std::int32_t IntAt(const std::vector<unsigned char>& b, std::size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Counterpart of IntAt, used to falsify single header fields; it overwrites four existing bytes
// and does not extend the vector.
void PutInt(std::vector<unsigned char>& b, std::size_t offset, std::int32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

// Gives each test a cleared clipboard, an owner window and a 100 by 80 picture whose background
// carries the position pattern.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clipboard outlives a single test, so it is reset here as well as in TearDown to keep
        // one test's data from reaching the next.
        lwplatform::test::ResetClipboard();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ClipboardOwner";
        // SetUp runs before every test, so the class may be registered already; the result is
        // therefore not checked.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "ClipboardOwner", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        clipboard = std::make_unique<Clipboard>(window);
        picture = std::make_unique<Picture>(GSize(100, 80));
        FillPatternClipboard(*picture->GetBackground()->GetPixMap());
    }
    void TearDown() override
    {
        // Goes before the window it was given, as its destructor may still have to clear contents
        // placed under that window. The reset afterwards removes whatever other data a test left.
        clipboard.reset();
        DestroyWindow(window);
        lwplatform::test::ResetClipboard();
    }
    // Inserts the object and makes it active so that Copy takes it instead of the background. The
    // tests use the returned pointer while the picture lives and do not delete it.
    Object* AddActiveObject(const GPoint& pos, const GSize& size)
    {
        auto* obj = new Object(pos, size, picture.get());
        FillPatternClipboard(*obj->GetPixMap());
        EXPECT_TRUE(picture->InsertLayer(obj, -1));
        EXPECT_TRUE(picture->SetActiveIndex(obj->GetIndex()));
        return obj;
    }
    // Returns the bytes of the private layer format, not those of the bitmap that Copy places
    // beside it.
    std::vector<unsigned char> CopiedRecord()
    {
        EXPECT_TRUE(clipboard->Copy(picture.get()));
        return BlockBytes(GetClipboardFormatNumber(GCF_LAYER));
    }

    HWND window = nullptr;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Picture> picture;
};

TEST_F(ClipboardTest, CopiedObjectPastesWithItsSizeModeTransparencyAndPixels)
{
    Object* obj = AddActiveObject(GPoint(7, 9), GSize(200, 100));
    obj->SetMixOp(5);
    obj->SetMixTransp(30);
    // Index 3 is pixel (3, 0). Its alpha is 0 but its colour is not, which separates the two
    // formats: the record keeps the hidden colour, the bitmap shows white.
    obj->GetPixMap()->GetBits()[3] = 0x00123456u; // fully transparent

    const std::vector<unsigned char> record = CopiedRecord();
    // 160 header bytes plus 80000 pixel bytes. The checks below fix the header: width at 0, height
    // at 4, transparency at 8, mode at 12, name from 16 and the deformation flag at 80.
    ASSERT_EQ(record.size(), 160u + 200 * 100 * 4);
    EXPECT_EQ(IntAt(record, 0), 200);
    EXPECT_EQ(IntAt(record, 4), 100);
    EXPECT_EQ(IntAt(record, 8), 30);
    EXPECT_EQ(IntAt(record, 12), 5);
    EXPECT_EQ(IntAt(record, 80), 0);
    EXPECT_EQ(std::memcmp(record.data() + 16, obj->GetName().c_str(), obj->GetName().GetLength()), 0);
    // This range holds the source size and the corners of a deformed object, so it has to be zero
    // for a plain one.
    for (std::size_t i = 84; i < 160; ++i)
        ASSERT_EQ(record[i], 0) << "unused header byte " << i;
    EXPECT_EQ(clipboard->GetImageSize(), GSize(200, 100));
    EXPECT_FALSE(clipboard->IsEmpty());

    std::unique_ptr<Object> pasted(clipboard->Paste(picture.get()));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetSize(), GSize(200, 100));
    // The object was copied from (7, 9), but a paste starts at the origin.
    EXPECT_EQ(pasted->GetPosition(), GPoint(0, 0));
    EXPECT_EQ(pasted->GetMixOp(), 5);
    EXPECT_EQ(pasted->GetMixTransp(), 30);
    EXPECT_NE(pasted->GetName(), obj->GetName());
    EXPECT_EQ(PixelAt(*pasted, 3, 0), 0x00123456u);
    EXPECT_EQ(PixelAt(*pasted, 150, 70), PatternAt(150, 70));

    // The bitmap for other programs: transparent pixels white, the rest as shown.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The bitmap handle has to be read before CloseClipboard, as it belongs to the clipboard.
    std::unique_ptr<Object> plain(Clipboard::ReadBitmap(picture.get(), static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))));
    CloseClipboard();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetSize(), GSize(200, 100));
    EXPECT_EQ(PixelAt(*plain, 3, 0), 0xFFFFFFFFu);
    // The pattern's alpha of 0x80 is replaced by full alpha, so 0x80040004 arrives as 0xFF040004.
    EXPECT_EQ(PixelAt(*plain, 4, 0), 0xFF000000u | PatternAt(4, 0));
}

TEST_F(ClipboardTest, SelectedBackgroundIsCopiedWithinTheSelectionBoundsAlphaScaled)
{
    GColor opaque;
    opaque.SetARGB(0xFF102030u);
    picture->GetBackground()->GetPixMap()->FillRect(GRect(0, 0, 100, 80), opaque);
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(10, 20, 60, 50), 0));
    Selection* selection = picture->GetSelection();
    // Picture pixel (11, 21) is pixel (1, 1) of the copy, because the selection starts at (10,
    // 20). Its coverage is lowered to about half.
    selection->GetBits()[21 * selection->GetWidth() + 11] = 128;

    const std::vector<unsigned char> record = CopiedRecord();
    ASSERT_EQ(IntAt(record, 0), 50);
    ASSERT_EQ(IntAt(record, 4), 30);
    // Pixels start behind the 160-byte header, in rows of 50, the width of the selection.
    auto pixel = [&](int x, int y) { return static_cast<std::uint32_t>(IntAt(record, 160 + (y * 50 + x) * 4)); };
    EXPECT_EQ(pixel(0, 0), 0xFF102030u) << "a fully selected opaque pixel stays opaque";
    // Alpha 255 times coverage 128 divided by 255 is 128, giving 0x80102030: the alpha is scaled
    // and the colour is left alone.
    EXPECT_EQ(pixel(1, 1), (255u * 128 / 255) << 24 | 0x102030u);

    ASSERT_TRUE(picture->ClearSelectionDirect());
    // With the selection gone the same call copies the whole 100 by 80 background.
    const std::vector<unsigned char> whole = CopiedRecord();
    EXPECT_EQ(IntAt(whole, 0), 100);
    EXPECT_EQ(IntAt(whole, 4), 80);
}

TEST_F(ClipboardTest, DeformedObjectKeepsSourceAndCornersRelativeToItself)
{
    Object* obj = AddActiveObject(GPoint(30, 40), GSize(20, 10));
    auto* source = new PixMapARGB32(GSize(8, 6));
    FillPatternClipboard(*source);
    obj->SetDeformedSource(source);
    DeformQuad quad;
    // Gives the quad its source size of 8 by 6, which it still reports after SetCorners has moved
    // the corners.
    quad.InitFromRect(GRect(0, 0, 8, 6));
    quad.SetCorners(0, P2D(31, 41), P2D(49, 40), P2D(50, 50), P2D(30, 49.5));
    obj->SetDeformation(quad);

    const std::vector<unsigned char> record = CopiedRecord();
    // The header, 800 bytes for the visible 20 by 10 pixels, then 192 bytes for the 8 by 6 source.
    ASSERT_EQ(record.size(), 160u + 20 * 10 * 4 + 8 * 6 * 4);
    std::unique_ptr<Object> pasted(clipboard->Paste(picture.get()));
    ASSERT_TRUE(pasted);
    ASSERT_TRUE(pasted->GetDeformedSource());
    EXPECT_EQ(pasted->GetDeformedSource()->GetSize(), GSize(8, 6));
    EXPECT_EQ(pasted->GetDeformedSource()->GetBits()[7], PatternAt(7, 0));
    const DeformQuad& q = pasted->GetDeformation();
    EXPECT_EQ(q.GetWidth(), 8);
    EXPECT_EQ(q.GetHeight(), 6);
    // Corner (31, 41) less the object's position (30, 40) is (1, 1), and in the same way 49.5
    // becomes 9.5. A pasted object can thus stand elsewhere without its corners pointing at the
    // old place.
    EXPECT_EQ(q.GetCorner(0).x, 1);
    EXPECT_EQ(q.GetCorner(0).y, 1);
    EXPECT_EQ(q.GetCorner(3).y, 9.5);
}

TEST_F(ClipboardTest, TruncatedOrLyingRecordsAreRefused)
{
    AddActiveObject(GPoint(0, 0), GSize(4, 3));
    const std::vector<unsigned char> good = CopiedRecord();
    std::vector<unsigned char> deformedGood = good;
    // Turns the plain 4 by 3 record into a deformed one: the flag at 80, a 2 by 2 source size at
    // 84 and 88, and 16 more bytes for its pixels.
    PutInt(deformedGood, 80, 1);
    PutInt(deformedGood, 84, 2);
    PutInt(deformedGood, 88, 2);
    deformedGood.resize(good.size() + 2 * 2 * 4);
    std::unique_ptr<Object> accepted(Clipboard::ReadLayer(picture.get(), deformedGood.data(), deformedGood.size()));
    ASSERT_TRUE(accepted) << "the lying cases below differ from an accepted record in one field";

    struct Case {
        const char* what;
        std::size_t offset;
        std::int32_t value;
        std::size_t cut; // bytes removed from the end
        bool deformed;
    };
    // Rows with offset 0 and value 4 rewrite the true width, so the cut alone is tested. In the
    // wrapping row 4 times 0x40000001 times 4 bytes leaves 16 in 32 bits, which would seem to fit,
    // so the size must be computed wider. The 3 by 2 source needs 24 bytes where 16 are present.
    const Case cases[] = {
        {"truncated pixels", 0, 4, 1, false},
        {"header only", 0, 4, good.size() - 160, false},
        {"short header", 0, 4, good.size() - 100, false},
        {"negative width", 0, -4, 0, false},
        {"zero height", 4, 0, 0, false},
        {"product past the block", 0, 0x40000000, 0, false},
        {"32-bit product wraps", 4, 0x40000001, 0, false},
        {"deformed source past the block", 84, 3, 0, true},
        {"deformed source negative", 88, -2, 0, true},
        {"deformed source truncated", 0, 4, 1, true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.deformed ? deformedGood : good;
        PutInt(bytes, c.offset, c.value);
        bytes.resize(bytes.size() - c.cut);
        std::unique_ptr<Object> obj(Clipboard::ReadLayer(picture.get(), bytes.data(), bytes.size()));
        EXPECT_FALSE(obj) << c.what;
    }
    const struct {
        std::int32_t mode, transparency;
        int expectedMode, expectedTransparency;
    } clamped[] = {{19, 101, 18, 100}, {-1, -5, 0, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 18, 100}, {18, 100, 18, 100}};
    // Mode and transparency do not affect the block size, so values out of range are held to 0..18
    // and 0..100 and the record is still accepted.
    for (const auto& c : clamped) {
        std::vector<unsigned char> bytes = good;
        PutInt(bytes, 12, c.mode);
        PutInt(bytes, 8, c.transparency);
        std::unique_ptr<Object> obj(Clipboard::ReadLayer(picture.get(), bytes.data(), bytes.size()));
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->GetMixOp(), c.expectedMode) << c.mode;
        EXPECT_EQ(obj->GetMixTransp(), c.expectedTransparency) << c.transparency;
    }
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<unsigned char> bytes = deformedGood;
        // The corner coordinates are doubles from byte 96 on; this replaces the sixth, bytes 136
        // to 143. NaN and infinity are refused, not clamped.
        std::memcpy(bytes.data() + 96 + 5 * 8, &bad, 8);
        std::unique_ptr<Object> obj(Clipboard::ReadLayer(picture.get(), bytes.data(), bytes.size()));
        EXPECT_FALSE(obj) << "non-finite corner";
    }
}

TEST_F(ClipboardTest, AnotherProgramsBitmapPastesOpaque)
{
    Object source(GPoint(0, 0), GSize(5, 4), nullptr);
    FillPatternClipboard(*source.GetPixMap());
    HGLOBAL dib = Clipboard::WriteDib(source);
    ASSERT_TRUE(dib);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Empties the clipboard first, so that the DIB is the sole format and Paste cannot find a
    // layer record.
    EmptyClipboard();
    // On success the clipboard takes over the block, which is why it is not freed here.
    ASSERT_TRUE(SetClipboardData(CF_DIB, dib));
    CloseClipboard();

    EXPECT_EQ(clipboard->GetImageSize(), GSize(5, 4));
    std::unique_ptr<Object> pasted(clipboard->Paste(picture.get()));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetSize(), GSize(5, 4));
    // The alpha of a foreign bitmap is not used: 0x80040307 comes back as 0xFF040307.
    EXPECT_EQ(PixelAt(*pasted, 4, 3), 0xFF000000u | PatternAt(4, 3));
}

TEST_F(ClipboardTest, DibReaderChecksTheHeaderAgainstTheBlock)
{
    Object source(GPoint(0, 0), GSize(3, 2), nullptr);
    FillPatternClipboard(*source.GetPixMap());
    HGLOBAL dib = Clipboard::WriteDib(source);
    ASSERT_TRUE(dib);
    // The block is locked once for each end of the range, so two unlocks follow. It was not handed
    // to the clipboard and is therefore freed here.
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(GlobalLock(dib)),
                                     static_cast<unsigned char*>(GlobalLock(dib)) + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalUnlock(dib);
    GlobalFree(dib);
    ASSERT_EQ(bytes.size(), 40u + 3 * 2 * 4);
    // A negative height is how a DIB states that its first row is the top one.
    EXPECT_EQ(IntAt(bytes, 8), -2) << "rows top-down";
    std::unique_ptr<Object> read(Clipboard::ReadDib(picture.get(), bytes.data(), bytes.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(PixelAt(*read, 2, 1), 0xFF000000u | PatternAt(2, 1));

    const struct {
        const char* what;
        std::size_t offset;
        std::int32_t value;
        std::size_t cut;
    } cases[] = {
        {"truncated rows", 0, 40, 1},
        {"taller than the block", 8, -3, 0},
        {"most negative height", 8, std::numeric_limits<std::int32_t>::min(), 0},
        {"header size past the block", 0, 4000, 0},
    };
    // The block is 64 bytes, 40 of header and 24 of pixels. Height -3 would need 36 pixel bytes,
    // and the most negative height has no positive counterpart in 32 bits, so it cannot simply be
    // negated.
    for (const auto& c : cases) {
        std::vector<unsigned char> lying = bytes;
        PutInt(lying, c.offset, c.value);
        lying.resize(lying.size() - c.cut);
        std::unique_ptr<Object> obj(Clipboard::ReadDib(picture.get(), lying.data(), lying.size()));
        EXPECT_FALSE(obj) << c.what;
        // The same bytes then go through the clipboard itself: IsEmpty has to agree with the
        // reader and not offer a paste that would fail.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, lying.size());
        std::memcpy(GlobalLock(block), lying.data(), lying.size());
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        ASSERT_TRUE(SetClipboardData(CF_DIB, block));
        CloseClipboard();
        EXPECT_TRUE(clipboard->IsEmpty()) << c.what;
    }
}

TEST_F(ClipboardTest, EndingClearsOnlyWhatTheProgramPlaced)
{
    AddActiveObject(GPoint(0, 0), GSize(4, 3));
    ASSERT_TRUE(clipboard->Copy(picture.get()));
    // Destroying the object runs the clean-up under test; no format may remain, the bitmap
    // included.
    clipboard.reset();
    EXPECT_EQ(CountClipboardFormats(), 0);

    // Data without an owner window of this program stand for another program's.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(text), "hi", 3);
    GlobalUnlock(text);
    ASSERT_TRUE(SetClipboardData(CF_TEXT, text));
    CloseClipboard();
    // A temporary that is destroyed at the end of this statement, so its destructor runs while the
    // other data are on the clipboard and must leave them there.
    Clipboard{window};
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, SetTextPlacesTheCharactersWithTheirTerminator)
{
    ASSERT_TRUE(clipboard->SetText("10,20,110,220"));
    const std::vector<unsigned char> bytes = BlockBytes(CF_TEXT);
    // Thirteen characters and the terminating zero.
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "10,20,110,220");
    EXPECT_FALSE(IsClipboardFormatAvailable(GetClipboardFormatNumber(GCF_LAYER)));
}

} // namespace
