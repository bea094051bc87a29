// Dialog utilities: free ids, alignment, rescaling, the locale font, the font check and window
// regions cut out of skin pictures.
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWinApp.h"
#include "platform/standins/ZFN/ZFN.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Shared fixture: every test gets a freshly reset window system, and the helpers build bare Static
// windows so that positions can be checked without any dialog class.
class DialogUtilitiesTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs without a GUI
    // application.
    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
        lwplatform::test::ResetWindowSystem();
    }
    // Runs even when an assertion ends a test early, so a locale, screen depth, font switch or
    // resource handle set halfway through cannot leak into the next test.
    void TearDown() override
    {
        lwplatform::SetSystemDefaultLCIDForTesting(0);
        lwplatform::SetSixteenBitScreenForTesting(false);
        ZfnSetFontsAvailableForTesting(true);
        AfxSetResourceHandle(nullptr);
        lwplatform::test::ResetWindowSystem();
    }
    // A popup has no parent, so x and y are screen coordinates.
    static HWND Top(int x, int y, int w, int h)
    {
        return CreateWindowExA(0, "Static", "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    // For a WS_CHILD window the menu parameter carries the control id; the detour through INT_PTR
    // widens the int to pointer size before the cast.
    static HWND Child(HWND parent, int id, int x, int y, int w, int h, DWORD style = 0)
    {
        return CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // Gives a child's rectangle in its parent's client coordinates. GetWindowRect answers in
    // screen coordinates, and the count of 2 makes MapWindowPoints convert the RECT as its two
    // corner points.
    static RECT InParent(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(DialogUtilitiesTest, FreeIdsSkipUsedOnes)
{
    HWND dialog = Top(0, 0, 100, 100);
    // A null dialog yields 0, while a dialog without children yields the first candidate, 101.
    EXPECT_EQ(FindFreeDialogItemId(nullptr), 0);
    EXPECT_EQ(FindFreeDialogItemId(dialog), 101);
    Child(dialog, 101, 0, 0, 5, 5);
    Child(dialog, 102, 0, 0, 5, 5);
    EXPECT_EQ(FindFreeDialogItemId(dialog), 103);
    // Asking does not reserve an id: with 101 and 102 taken, both functions answer 103.
    EXPECT_EQ(GetFreeDialogItemId(dialog), 103);
}

TEST_F(DialogUtilitiesTest, WindowsAlignBySidesAndRecords)
{
    // The parent stands away from the screen origin, so mixing up screen and client coordinates
    // would change the results below.
    HWND parent = Top(100, 50, 400, 300);
    HWND reference = Child(parent, 1, 10, 20, 50, 30);
    HWND window = Child(parent, 2, 0, 0, 40, 16);
    const POINT offset{4, 0};
    // The reference spans x from 10 to 60. The window's left edge goes to that right edge plus the
    // offset, 60 + 4 = 64, and its width of 40 stays.
    AlignWindowToWindow(window, reference, KVGUI_RIGHT, KVGUI_LEFT, false, &offset, 0);
    RECT r = InParent(window);
    EXPECT_EQ(r.left, 64);
    EXPECT_EQ(r.right - r.left, 40);
    // The reference's bottom is 20 + 30 = 50, and a null offset adds nothing.
    AlignWindowToWindow(window, reference, KVGUI_BOTTOM, KVGUI_TOP, false, nullptr, 0);
    EXPECT_EQ(InParent(window).top, 50);

    struct Case {
        // Anchors and values are both given in the order left, top, right, bottom; values are
        // pixels, or per cent where the anchor is a percentage.
        AlignAnchors anchors;
        UINT flags;
        AlignValues values;
        RECT expected;
    };
    const RECT reference201{0, 0, 201, 100};
    // Each case starts from a rectangle 20 wide and 10 high at (10,10). A right anchor of 30 puts
    // the left edge at 201 - 30 = 171 and the right edge at 191; with KVGUI_SIZEX the right edge
    // stays at 30, so the result is inverted and not normalised. Centring gives (201 - 20) / 2 =
    // 90 and (100 - 10) / 2 = 45.
    const Case cases[] = {
        // 50 % of 201 is 100 with the single-precision percentage factor.
        {{{KVGUI_PERCENT_WIDTH, 0, KVGUI_PERCENT_WIDTH, 0}}, 0, {{0, 0, 50, 0}}, RECT{0, 10, 100, 20}},
        {{{KVGUI_PERCENT_WIDTH, 0, 0, 0}}, 0, {{50, 0, 0, 0}}, RECT{100, 10, 30, 20}},
        // A plain anchor moves the opposite edge too, unless the axis is sized.
        {{{KVGUI_RIGHT, 0, 0, 0}}, 0, {{30, 0, 0, 0}}, RECT{171, 10, 191, 20}},
        {{{KVGUI_RIGHT, 0, 0, 0}}, KVGUI_SIZEX, {{30, 0, 0, 0}}, RECT{171, 10, 30, 20}},
        {{{0, KVGUI_BOTTOM, 0, 0}}, 0, {{0, 5, 0, 0}}, RECT{10, 95, 30, 105}},
        // A percentage tie ignores the side ties.
        {{{KVGUI_PERCENT_WIDTH, KVGUI_BOTTOM, 0, 0}}, 0, {{10, 5, 0, 0}}, RECT{20, 10, 30, 20}},
        {{{0, 0, 0, 0}}, KVGUI_CENTERX | KVGUI_CENTERY, {{0, 0, 0, 0}}, RECT{90, 45, 110, 55}},
    };
    for (const Case& c : cases) {
        // The rectangle is changed in place, so each case needs a new one.
        RECT rect{10, 10, 30, 20};
        ComputeAlignedRect(&rect, reference201, c.anchors, c.flags, c.values, nullptr);
        EXPECT_TRUE(EqualRect(&rect, &c.expected))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }

    // The values are distances from the client's right and bottom edges to the window's left and
    // top: 400 - 45 = 355 and 300 - 20 = 280.
    const AlignAnchors anchors{{KVGUI_RIGHT, KVGUI_BOTTOM, 0, 0}};
    const AlignValues values{{45, 20, 0, 0}};
    EXPECT_TRUE(AlignWindowInClient(window, parent, anchors, 0, values, 0, nullptr));
    r = InParent(window);
    EXPECT_EQ(r.left, 355);
    EXPECT_EQ(r.top, 280);
    EXPECT_FALSE(AlignWindowToControl(window, nullptr, anchors, 0, values, 0, nullptr));
}

// Builds a template in dialog units with two statics, id 10 plain and id 11 with SS_REALSIZEIMAGE.
// Only the font face varies, so any difference in pixel size between two such dialogs comes from
// the font.
std::vector<BYTE> ScaleDialog(const char* face)
{
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | DS_SETFONT;
    d.cx = 200;
    d.cy = 100;
    d.pointSize = 8;
    d.face = face;
    lwplatform::DialogItemDescription edit;
    edit.className = "Static";
    edit.id = 10;
    edit.x = 20;
    edit.y = 16;
    edit.cx = 40;
    edit.cy = 16;
    d.items.push_back(edit);
    // Copied from the first item, so both share their x position and size and differ in id, style
    // and y.
    lwplatform::DialogItemDescription image = edit;
    image.id = 11;
    image.style = SS_REALSIZEIMAGE;
    image.y = 40;
    d.items.push_back(image);
    return lwplatform::BuildDialogTemplate(d);
}

// Returning FALSE leaves each message to the default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

TEST_F(DialogUtilitiesTest, DialogsOfOtherUnitsAreRescaledToTheDesignedOnes)
{
    const auto designed = ScaleDialog("MS Sans Serif");
    HWND plain = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(designed.data()), nullptr,
                                            PlainDialogProc, 0);
    ASSERT_NE(plain, nullptr);
    const RECT before = InParent(GetDlgItem(plain, 10));
    // With this face the dialog already has the designed units: the call still reports success,
    // but moves nothing.
    EXPECT_TRUE(NormalizeDialogScale(plain));
    const RECT after = InParent(GetDlgItem(plain, 10));
    EXPECT_TRUE(EqualRect(&before, &after));

    const auto measured = ScaleDialog("Courier New");
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(measured.data()), nullptr,
                                             PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // MapDialogRect multiplies x by the base width over 4 and y by the base height over 8. The
    // designed 6 by 13 units turn 10000 into 15000 and 16250. Large inputs keep rounding out of
    // the factors.
    RECT mapped{1000, 1000, 10000, 10000};
    MapDialogRect(dialog, &mapped);
    ASSERT_FALSE(mapped.right == 15000 && mapped.bottom == 16250) << "the test needs a measured font";
    // Factors from this font's pixels to the designed ones. A base width of 7, for example, would
    // map 10000 to 17500 and give 15000 / 17500, about 0.857.
    const double fx = 15000.0 / mapped.right;
    const double fy = 16250.0 / mapped.bottom;
    // Both rectangles must be read before the rescaling, since the expected values are computed
    // from them.
    const RECT text = InParent(GetDlgItem(dialog, 10));
    const RECT image = InParent(GetDlgItem(dialog, 11));
    EXPECT_TRUE(NormalizeDialogScale(dialog));
    const RECT scaledText = InParent(GetDlgItem(dialog, 10));
    // The expected edges are truncated towards zero, not rounded, and each edge is scaled on its
    // own.
    EXPECT_EQ(scaledText.left, static_cast<int>(text.left * fx));
    EXPECT_EQ(scaledText.bottom, static_cast<int>(text.bottom * fy));
    const RECT movedImage = InParent(GetDlgItem(dialog, 11));
    EXPECT_EQ(movedImage.top, static_cast<int>(image.top * fy));
    EXPECT_EQ(movedImage.right - movedImage.left, image.right - image.left) << "a real-size image is only moved";
    EXPECT_FALSE(NormalizeDialogScale(nullptr));
}

TEST_F(DialogUtilitiesTest, EastAsianLocalesGetTheLocaleDialogFont)
{
    HINSTANCE module = lwplatform::CreateResourceModule("KVNFCHost.dll");
    const auto bytes = ScaleDialog("MS Sans Serif");
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(101), 0, bytes.data(), bytes.size()));
    const BYTE init[] = {1, 2, 3, 4};
    // The init data is registered under the same id as the template, because the loader is
    // expected to return both from one name.
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_DLGINIT, MAKEINTRESOURCEA(101), 0, init, sizeof init));
    AfxSetResourceHandle(module);
    struct Case {
        LCID locale;
        bool switched;
    };
    const Case cases[] = {{0x0407, false}, {0x0411, true}, {0x0804, true}, {0x0412, true}, {0x0409, false}};
    for (const Case& c : cases) {
        lwplatform::SetSystemDefaultLCIDForTesting(c.locale);
        // The name is both input and output: a switched template clears it and fills the handle
        // instead, otherwise it stays set. It is therefore set anew for each locale.
        const char* name = MAKEINTRESOURCEA(101);
        HGLOBAL handle = nullptr;
        void* data = nullptr;
        DWORD size = 0;
        EXPECT_EQ(LoadLocaleDialogTemplate(&name, &handle, nullptr, &data, &size), c.switched) << c.locale;
        if (!c.switched) {
            EXPECT_NE(name, nullptr);
            continue;
        }
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(size, sizeof init);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(static_cast<const BYTE*>(data)[2], 3);
        lwplatform::DialogDescription read;
        ASSERT_TRUE(lwplatform::ReadDialogTemplate(GlobalLock(handle), GlobalSize(handle), read));
        GlobalUnlock(handle);
        // The face changes from the template's MS Sans Serif while the point size of 8 is kept.
        EXPECT_EQ(read.face, "Tahoma");
        EXPECT_EQ(read.pointSize, 8);
        // After a switch the caller holds the global memory and has to free it.
        GlobalFree(handle);
    }
    GetLocaleDialogFont().mode = -1;
    const char* name = MAKEINTRESOURCEA(101);
    HGLOBAL handle = nullptr;
    EXPECT_FALSE(LoadDialogTemplateForLocale(&name, &handle, nullptr, nullptr, nullptr));
    // TearDown does not restore this mode, so the test puts it back itself.
    GetLocaleDialogFont().mode = 0;
    lwplatform::DestroyResourceModule(module);
}

TEST_F(DialogUtilitiesTest, OnlyTheFontLibrarysOwnFacesDependOnItsAvailability)
{
    EXPECT_TRUE(IsFontUsable("Oskiv Corpid"));
    ZfnSetFontsAvailableForTesting(false);
    EXPECT_FALSE(IsFontUsable("Oskiv Corpid"));
    // The face name is compared without regard to case.
    EXPECT_FALSE(IsFontUsable("oskiv corpid"));
    EXPECT_TRUE(IsFontUsable("Tahoma"));
    // A null name counts as usable even while the library's fonts are unavailable.
    EXPECT_TRUE(IsFontUsable(nullptr));
}

// A ragged skin: magenta outside a shape whose rows start and end at different columns.
bool Opaque(int x, int y)
{
    // Row 6, for example, is opaque from column 1 to column 33, and row 10 has a one-pixel hole at
    // column 20.
    return x >= (y % 5) && x < 40 - (y % 7) && !(x == 20 && y == 10);
}

// Returns void because ASSERT_TRUE needs that; a failed Create ends this function but not the
// calling test. Pixels are stored as blue, green, red, so the COLORREF is taken apart byte by
// byte.
void FillDib(CKV_DIB* dib, int w, int h, const std::function<COLORREF(int, int)>& colour)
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

TEST_F(DialogUtilitiesTest, RegionsFromSkinsFollowTheOpaquePixels)
{
    CKVGUIUtils library;
    CKV_DIB skin;
    // The surround is 5, 4 and 3 away from the key in red, green and blue: within the tolerance of
    // 0x14 (20) per channel, but never an exact match.
    FillDib(&skin, 40, 30, [](int x, int y) { return Opaque(x, y) ? RGB(30, 60, 90) : RGB(250, 4, 252); });
    BitmapPlacement placement;
    placement.Init();
    struct Case {
        RECT insets;
        DWORD tolerance;
        std::function<bool(int, int)> inside;
    };
    // Insets split off an inner part that belongs to the region whatever its pixels are. On 40 by
    // 30, insets of 6, 4, 8 and 3 make it columns 6 to 31 and rows 4 to 26.
    const Case cases[] = {
        {RECT{0, 0, 0, 0}, 0x141414, Opaque},
        {RECT{0, 0, 0, 0}, 0, [](int, int) { return true; }}, // nothing is exactly magenta
        {RECT{6, 4, 8, 3}, 0x141414,
         [](int x, int y) { return (x >= 6 && x < 32 && y >= 4 && y < 27) || Opaque(x, y); }},
        // Insets clamped to the rectangle: the top strip is all of it and the inner part is empty.
        {RECT{-5, 100, 0, 0}, 0x141414, Opaque},
    };
    for (const Case& c : cases) {
        CRgn region;
        ASSERT_TRUE(CreateRegionFromDIB(&region, RECT{0, 0, 40, 30}, c.insets, &skin, &placement,
                                        RGB(255, 0, 255), c.tolerance));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(PtInRegion(region, x, y) != FALSE, c.inside(x, y))
                    << x << "," << y << " insets " << c.insets.left << " tolerance " << c.tolerance;
    }

    CKV_DIB magenta;
    FillDib(&magenta, 20, 20, [](int, int) { return RGB(255, 0, 255); });
    CRgn empty;
    // A picture entirely in the key colour is no failure: the call succeeds with an empty region.
    ASSERT_TRUE(CreateRegionFromDIB(&empty, RECT{0, 0, 20, 20}, RECT{0, 0, 0, 0}, &magenta, &placement,
                                    RGB(255, 0, 255), 0));
    RECT box{};
    EXPECT_EQ(empty.GetRgnBox(&box), NULLREGION);
    CRgn inner;
    // All scanned strips are transparent here, so just the inner part remains: right edge 20 - 4 =
    // 16, bottom edge 20 - 5 = 15.
    ASSERT_TRUE(CreateRegionFromDIB(&inner, RECT{0, 0, 20, 20}, RECT{2, 3, 4, 5}, &magenta, &placement,
                                    RGB(255, 0, 255), 0));
    CRgn expected;
    expected.CreateRectRgn(2, 3, 16, 15);
    EXPECT_TRUE(EqualRgn(inner, expected));
    EXPECT_FALSE(CreateRegionFromDIB(nullptr, RECT{0, 0, 20, 20}, RECT{}, &magenta, &placement, 0, 0));

    // Scans are clipped to the picture and to the layer.
    CRgn clipped;
    // The key is black, so each magenta pixel counts as opaque and the box shows how far the scan
    // reached.
    EXPECT_TRUE(AddRegionFromDIB(&clipped, &magenta, RECT{-100, -100, 100000, 100000}, RGB(0, 0, 0), 0, true));
    clipped.GetRgnBox(&box);
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{0, 0, 20, 20}));
}

// A larger ragged skin with holes, single-pixel runs, an empty row and a full row.
bool RaggedWithHoles(int x, int y)
{
    if (y == 7)
        return false;
    if (y == 8)
        return true;
    // The terms give ragged row ends, gaps three columns wide that shift from row to row, and
    // one-pixel holes at multiples of 23 in every third row.
    return x >= (y * 7) % 13 && x < 97 - (y * 5) % 11 && (x + 3 * y) % 17 > 2 && !(x % 23 == 0 && y % 3 == 1);
}

// The skin scanned in place (at the origin) and the skin drawn and read back (elsewhere) give the
// same region, which for a whole scan is the union of the opaque runs added one by one.
TEST_F(DialogUtilitiesTest, SkinRegionsEqualTheUnionOfTheirRuns)
{
    CKVGUIUtils library;
    const int w = 97, h = 61;
    CKV_DIB skin;
    // The key's colours spread over the tolerance, and opaque colours just outside it in each channel.
    FillDib(&skin, w, h, [](int x, int y) {
        // Red and blue run from 235 to 255 and green from 0 to 20, so each channel reaches exactly
        // 20 from the key and still has to match.
        if (!RaggedWithHoles(x, y))
            return RGB(235 + x % 21, y % 21, 235 + (x + y) % 21);
        // The first three colours miss the tolerance in a single channel by one, 21 instead of 20,
        // so a test that skipped a channel would drop them.
        switch ((x + y) % 5) {
        case 0: return RGB(234, 5, 250);
        case 1: return RGB(250, 21, 250);
        case 2: return RGB(250, 5, 234);
        default: return RGB(x, y, 90);
        }
    });
    BitmapPlacement placement;
    placement.Init();

    CRgn runs;
    // CombineRgn needs an existing destination region, so the union starts as an empty one.
    runs.CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (RaggedWithHoles(x, y)) {
                int end = x;
                while (end < w && RaggedWithHoles(end, y))
                    ++end;
                CRgn run;
                run.CreateRectRgn(x, y, end, y + 1);
                CombineRgn(runs, runs, run, RGN_OR);
                // The loop's own increment then skips column end, which is transparent or past the
                // row.
                x = end;
            }

    for (const RECT& insets : {RECT{0, 0, 0, 0}, RECT{6, 4, 8, 3}}) {
        const auto inside = [&](int x, int y) {
            const bool innerPart = x >= insets.left && x < w - insets.right && y >= insets.top && y < h - insets.bottom;
            // Zero insets mean a scan of the whole picture, although the inner part's formula
            // would then cover all of it; the left inset tells the two apart.
            return (insets.left && innerPart) || RaggedWithHoles(x, y);
        };
        CRgn inPlace, drawn;
        ASSERT_TRUE(CreateRegionFromDIB(&inPlace, RECT{0, 0, w, h}, insets, &skin, &placement, RGB(255, 0, 255),
                                        0x141414));
        ASSERT_TRUE(CreateRegionFromDIB(&drawn, RECT{7, 5, w + 7, h + 5}, insets, &skin, &placement,
                                        RGB(255, 0, 255), 0x141414));
        // Moved back to the origin, since EqualRgn compares positions as well as shapes.
        OffsetRgn(drawn, -7, -5);
        EXPECT_TRUE(EqualRgn(inPlace, drawn)) << "insets " << insets.left;
        // With insets the inner part fills holes, so the union of runs matches only the whole
        // scan.
        if (!insets.left) {
            EXPECT_TRUE(EqualRgn(inPlace, runs));
        }
        // Starts one pixel before the picture and ends one after it, to show that nothing outside
        // belongs to the region.
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= w; ++x)
                ASSERT_EQ(PtInRegion(inPlace, x, y) != FALSE, x >= 0 && y >= 0 && x < w && y < h && inside(x, y))
                    << x << "," << y << " insets " << insets.left;
    }
}

TEST_F(DialogUtilitiesTest, SixteenBitScreensGiveTheSameRegionAtTheSkinsTolerance)
{
    CKVGUIUtils library;
    CKV_DIB skin;
    // The surround is the exact key, so at zero tolerance any difference between the cases comes
    // from the screen depth. Sixteen bits turn 255 into 248, which is 7 off and well within 20.
    FillDib(&skin, 40, 30, [](int x, int y) { return Opaque(x, y) ? RGB(30, 60, 90) : RGB(255, 0, 255); });
    BitmapPlacement placement;
    placement.Init();
    struct Case {
        bool sixteenBit;
        RECT insets;
        DWORD tolerance;
        std::function<bool(int, int)> inside;
    };
    const auto framed = [](int x, int y) { return (x >= 6 && x < 32 && y >= 4 && y < 27) || Opaque(x, y); };
    const Case cases[] = {
        {false, RECT{0, 0, 0, 0}, 0x141414, Opaque},
        {true, RECT{0, 0, 0, 0}, 0x141414, Opaque},
        {false, RECT{6, 4, 8, 3}, 0x141414, framed},
        {true, RECT{6, 4, 8, 3}, 0x141414, framed},
        {false, RECT{0, 0, 0, 0}, 0, Opaque},
        // A 16-bit screen reads magenta as 0xF800F8, which no zero tolerance takes for the key.
        {true, RECT{0, 0, 0, 0}, 0, [](int, int) { return true; }},
    };
    for (const Case& c : cases) {
        lwplatform::SetSixteenBitScreenForTesting(c.sixteenBit);
        CRgn region;
        ASSERT_TRUE(CreateRegionFromDIB(&region, RECT{0, 0, 40, 30}, c.insets, &skin, &placement,
                                        RGB(255, 0, 255), c.tolerance));
        // The depth matters only while the region is built, so it is switched back before the
        // points are checked.
        lwplatform::SetSixteenBitScreenForTesting(false);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(PtInRegion(region, x, y) != FALSE, c.inside(x, y))
                    << x << "," << y << " 16-bit " << c.sixteenBit << " insets " << c.insets.left << " tolerance "
                    << c.tolerance;
    }
}

TEST_F(DialogUtilitiesTest, SiblingsInsideAWindowAreExcludedFromItsClip)
{
    HWND parent = Top(0, 0, 200, 200);
    // A hidden window's DC has an empty visible region, so PtVisible would fail everywhere without
    // this.
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    HWND window = Child(parent, 1, 10, 10, 100, 100);
    // Lies wholly inside the window: at 10 to 20 in the window's own coordinates, which is why
    // (15,15) is clipped away.
    Child(parent, 2, 20, 20, 10, 10);
    Child(parent, 3, 100, 100, 50, 50); // reaches outside: kept
    HDC dc = GetDC(window);
    EXPECT_TRUE(ExcludeSiblingsFromClip(dc, window));
    EXPECT_FALSE(PtVisible(dc, 15, 15));
    EXPECT_TRUE(PtVisible(dc, 5, 5));
    // The third child covers this point, as it starts at (90,90) in window coordinates, but it
    // extends past the window's edge and so is not excluded.
    EXPECT_TRUE(PtVisible(dc, 95, 95));
    ReleaseDC(window, dc);
    EXPECT_FALSE(ExcludeSiblingsFromClip(nullptr, window));
}

} // namespace
