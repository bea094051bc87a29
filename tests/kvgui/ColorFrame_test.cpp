/*
 * Checks CKV_ColorFrame by painting it into memory canvases and comparing single pixels or counts
 * of a colour with expected values. Several tests call DrawFrame on a frame that has no window,
 * while those about regions, clicks, resizing and templates create one under the fixture's parent
 * window. Canvases start out in one background colour, so a pixel that still has it was not
 * painted. Table-driven tests build a new frame for each case, but the region cases share one
 * sibling window and depend on their order.
 */
#include "KVControlTest.h"
#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStaticTemplates.h"

#include <cstring>
#include <functional>

using namespace kvtest;

namespace {

// Three different channel values keep this apart from the near-black 0x010101 and the greys that
// the frames paint.
constexpr COLORREF kFrameBack = RGB(1, 2, 3);

class CaptionCounter : public CKV_ColorFrameListener {
public:
    void OnCaptionClicked(CKV_Sender* s) override
    {
        ++clicks;
        // Keeps the sender's value, which the click test compares with the id 31 it passed to
        // Create.
        lastId = s->value;
    }
    int clicks = 0;
    int lastId = 0;
};

LOGFONTA FrameFont()
{
    LOGFONTA font{};
    // A negative height asks for the character height instead of the cell height, here 11 units.
    font.lfHeight = -11;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    return font;
}

// A picture whose four corner squares (size m) have their own colours, edges green, centre grey.
std::unique_ptr<CKV_DIB> FramePicture(int size, int m)
{
    auto dib = Solid(size, size, RGB(128, 128, 128));
    for (int y = 0; y < size; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < size; ++x) {
            // With size 12 and m 4, columns 0 to 3 are left, 8 to 11 right and 4 to 7 neither;
            // rows split the same way. The corner tests have to come before the edge test, since a
            // corner pixel also satisfies that one.
            const bool left = x < m, right = x >= size - m, top = y < m, bottom = y >= size - m;
            COLORREF c = RGB(128, 128, 128);
            if (top && left)
                c = RGB(255, 0, 0);
            else if (top && right)
                c = RGB(0, 0, 255);
            else if (bottom && right)
                c = RGB(255, 255, 0);
            else if (bottom && left)
                c = RGB(255, 0, 255);
            else if (top || bottom || left || right)
                c = RGB(0, 160, 0);
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    return dib;
}

class ColorFrame : public ControlTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the parent window is made. If the ASSERT fails here,
        // googletest skips the test body, so tests can rely on parent.
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
    }
    ParentWindow parent;
};

// Right and bottom are mostly exclusive: the simple outline of (10, 10, 90, 60) ends at (89, 59)
// and leaves (90, 60) alone. The modeless outline is the exception, with its black line on column
// 90 and row 60. The etched and modeless tops lie a few rows below y = 10, at 16 and from 14 to
// 16.
TEST_F(ColorFrame, OutlinesFollowTheirReferenceDrawings)
{
    struct Probe {
        int x, y;
        COLORREF color;
    };
    struct Case {
        const char* name;
        DWORD flags;
        std::vector<Probe> probes;
    };
    // Area (10, 10, 90, 60) on a 100 x 70 canvas.
    const Case cases[] = {
        {"etched group frame", KVCOLF_FLG_NORMAL | KVCOLF_FLG_NOCAPTION,
         {{30, 16, 0x010101}, {30, 17, RGB(255, 255, 255)}, {30, 15, kFrameBack}, {10, 30, 0x010101},
          {11, 30, RGB(255, 255, 255)}, {30, 58, 0x010101}, {30, 59, RGB(255, 255, 255)}, {30, 40, kFrameBack}}},
        {"modeless outlines", KVCOLF_FLG_MODELESS | KVCOLF_FLG_NOCAPTION,
         {{30, 14, RGB(0xC0, 0xC0, 0xC0)}, {30, 15, RGB(255, 255, 255)}, {30, 16, RGB(0xC0, 0xC0, 0xC0)},
          {30, 60, 0x000000}, {30, 59, RGB(0x80, 0x80, 0x80)}, {90, 30, 0x000000}, {30, 13, kFrameBack}}},
        {"simple outline", KVCOLF_FLG_SIMPLE | KVCOLF_FLG_NOCAPTION,
         {{10, 10, 0x000000}, {89, 59, 0x000000}, {50, 10, 0x000000}, {11, 11, kFrameBack}, {90, 60, kFrameBack}}},
        {"solid background", KVCOLF_FLG_SOLID | KVCOLF_FLG_NOCAPTION,
         {{10, 10, RGB(255, 255, 255)}, {89, 59, RGB(255, 255, 255)}, {90, 60, kFrameBack}}},
        // Edges come only from the style given to the painter: painted by itself, nothing.
        {"edges by themselves", KVCOLF_FLG_EDIT | KVCOLF_FLG_NOCAPTION,
         {{10, 10, kFrameBack}, {50, 30, kFrameBack}, {89, 59, kFrameBack}}},
        {"vertical line", KVCOLF_FLG_AS_LINE | KVCOLF_FLG_NOCAPTION,
         {{10, 30, 0x010101}, {11, 30, RGB(255, 255, 255)}, {12, 30, kFrameBack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_ColorFrame frame;
        frame.SetFlags(c.flags);
        // The line case: a tall, narrow area.
        Canvas canvas(100, 70, kFrameBack);
        // An area two pixels wide holds just the line's dark column 10 and light column 11, so
        // column 12 must stay background.
        if (c.flags & KVCOLF_FLG_AS_LINE)
            frame.DrawFrame(canvas.dc, 10, 10, 12, 60, 0, false);
        else
            frame.DrawFrame(canvas.dc, 10, 10, 90, 60, 0, false);
        for (const Probe& p : c.probes)
            EXPECT_EQ(canvas.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
    }
}

TEST_F(ColorFrame, EdgeRingsFollowTheExtendedStyle)
{
    // Read at run time, so the expected rings follow the system colours in force instead of fixed
    // values.
    const COLORREF light = ::GetSysColor(COLOR_3DLIGHT), high = ::GetSysColor(COLOR_BTNHIGHLIGHT), shadow = ::GetSysColor(COLOR_BTNSHADOW),
                   dark = ::GetSysColor(COLOR_3DDKSHADOW);
    struct Case {
        const char* name;
        DWORD style;
        bool outside;
        // Outer ring top-left, inner ring top-left, outer bottom-right, first untouched inset.
        COLORREF outerTopLeft, innerTopLeft, outerBottomRight;
        // Number of pixels the rings take up on one side. The static edge has a single ring, which
        // is why its innerTopLeft is the background.
        int inset;
    };
    const Case cases[] = {
        {"client edge: two pixels sunken", WS_EX_CLIENTEDGE, false, shadow, dark, high, 2},
        {"static edge", WS_EX_STATICEDGE, false, shadow, kFrameBack, high, 1},
        {"modal frame", WS_EX_DLGMODALFRAME, false, light, high, dark, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKV_ColorFrame frame;
        frame.SetFlags(KVCOLF_FLG_EDIT | KVCOLF_FLG_NOCAPTION);
        Canvas canvas(60, 40, kFrameBack);
        frame.DrawFrame(canvas.dc, 10, 10, 50, 30, c.style, c.outside);
        EXPECT_EQ(canvas.Pixel(10, 10), c.outerTopLeft);
        EXPECT_EQ(canvas.Pixel(11, 11), c.innerTopLeft);
        EXPECT_EQ(canvas.Pixel(49, 29), c.outerBottomRight);
        // Probes one pixel beyond the first untouched one: the client edge with inset 2 is read at
        // (13, 13), the modal frame with inset 3 at (14, 14).
        EXPECT_EQ(canvas.Pixel(10 + c.inset + 1, 10 + c.inset + 1), kFrameBack);
        EXPECT_EQ(canvas.Pixel(9, 9), kFrameBack);
    }
    // Outside: the rings surround the given rectangle.
    CKV_ColorFrame frame;
    frame.SetFlags(KVCOLF_FLG_EDIT | KVCOLF_FLG_NOCAPTION);
    Canvas canvas(60, 40, kFrameBack);
    frame.DrawFrame(canvas.dc, 10, 10, 50, 30, WS_EX_CLIENTEDGE, true);
    // Two rings outside a rectangle that starts at 10 fall on 8 and 9, in the same order from the
    // outside in, and the rectangle's own first pixel stays unpainted.
    EXPECT_EQ(canvas.Pixel(8, 8), shadow);
    EXPECT_EQ(canvas.Pixel(9, 9), dark);
    EXPECT_EQ(canvas.Pixel(10, 10), kFrameBack);
}

TEST_F(ColorFrame, EightPieceFrameStretchedAndKeyed)
{
    auto picture = FramePicture(12, 4);
    CKV_ColorFrame frame;
    frame.SetFlags(KVCOLF_FLG_GRAPHIC | KVCOLF_FLG_NOCAPTION);
    // Margins of 4 match the squares in the 12 pixel picture, so each corner piece has one colour.
    // The caption width then reads 4 although it was never set directly.
    frame.SetGraphics(picture.get(), nullptr, 4, 4, 4, 4);
    EXPECT_EQ(frame.GetCaptionWidth(), 4);
    Canvas canvas(60, 40, kFrameBack);
    frame.DrawFrame(canvas.dc, 0, 0, 50, 30, 0, false);
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(49, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixel(49, 29), RGB(255, 255, 0));
    EXPECT_EQ(canvas.Pixel(0, 29), RGB(255, 0, 255));
    // The corners keep their 4 pixels, so the 4 pixel wide top edge has to cover the 50 - 8 = 42
    // pixels between them.
    EXPECT_EQ(canvas.Pixel(25, 1), RGB(0, 160, 0));  // top edge stretched
    EXPECT_EQ(canvas.Pixel(47, 15), RGB(0, 160, 0)); // right edge
    EXPECT_EQ(canvas.Pixel(25, 15), kFrameBack);     // the inside is left alone
    EXPECT_EQ(canvas.Pixel(50, 30), kFrameBack);

    // Keyed: the pieces unscaled, the key colour (the green edges) left out.
    frame.SetFlags(KVCOLF_FLG_GRAPHIC | KVCOLF_FLG_DRAWTRANSPARENT | KVCOLF_FLG_NOCAPTION);
    // Colour 12 is the transparent key. With the green of the edges as key, the corners still
    // appear but (5, 1) on the top edge shows the canvas.
    frame.SetColor(12, RGB(0, 160, 0), FALSE);
    Canvas keyed(60, 40, kFrameBack);
    frame.DrawFrame(keyed.dc, 0, 0, 50, 30, 0, false);
    EXPECT_EQ(keyed.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(keyed.Pixel(49, 29), RGB(255, 255, 0));
    EXPECT_EQ(keyed.Pixel(5, 1), kFrameBack);
}

TEST_F(ColorFrame, OversizedMarginsAndSmallWindowsLeavePiecesOut)
{
    auto picture = FramePicture(12, 4);
    CKV_ColorFrame frame;
    // Margins larger than the picture: inverted pieces are refused.
    frame.SetGraphics(picture.get(), nullptr, 20, 20, 20, 20);
    // The edge between two margins of 20 would run from 20 to 12 - 20 = -8 in the picture, a
    // negative length, so pieces 4 to 7 stay null.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(frame.GetPiece(i), nullptr) << i;
    // Generic edges on a window smaller than its corners are left out, and drawing survives it.
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 6, 6}, &parent, 30));
    frame.SetFlags(KVCOLF_FLG_GRAPHIC | KVCOLF_FLG_GENERIC | KVCOLF_FLG_NOCAPTION);
    frame.SetGraphics(picture.get(), nullptr, 4, 4, 4, 4);
    EXPECT_NE(frame.GetPiece(0), nullptr);
    // Two corners of 4 need 8 pixels and the window has 6, which leaves -2 for the edges, while
    // corner piece 0 still fits.
    EXPECT_EQ(frame.GetPiece(4), nullptr);
    EXPECT_EQ(frame.GetPiece(5), nullptr);
    Canvas canvas(20, 20, kFrameBack);
    frame.DrawFrame(canvas.dc, 0, 0, 6, 6, 0, false);
    // Nothing is compared after these two calls; they have to return even though the areas are
    // smaller than the corners.
    frame.DrawFrame(canvas.dc, 0, 0, 2, 2, 0, true);
    // Indexes outside the tables change nothing.
    frame.SetColor(13, RGB(1, 1, 1), TRUE);
    // The last valid indexes are 8 for pieces and 12 for colours, so 9 and 13 are the first ones
    // outside.
    frame.SetPiece(9, picture.get(), nullptr, 0, 0, 0);
    EXPECT_EQ(frame.GetColor(13), CLR_INVALID);
    EXPECT_EQ(frame.GetPiece(9), nullptr);
    const RECT negative{0, 0, 4, 4};
    // A negative size must not produce a piece, even with a valid index and source rectangle.
    frame.SetPiece(4, picture.get(), &negative, -3, 2, 0);
    EXPECT_EQ(frame.GetPiece(4), nullptr);
}

TEST_F(ColorFrame, RegionsAreLeftOutOfThePainting)
{
    // The frame at (10, 10) in the dialog: a sibling at (60, 20), 20 x 20, covers (50, 10, 70, 30)
    // of the frame's client area.
    CWnd sibling;
    ASSERT_TRUE(sibling.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 60, 20, 20, 20, parent.GetSafeHwnd(), 50));
    CWnd noWindow;
    struct Probe {
        int x, y;
        bool painted;
    };
    struct Case {
        const char* name;
        // Holds a window, a rectangle and margins that are added to the edges: {10, 10, 30, 30}
        // with {-2, -2, 2, 2} leaves out (8, 8, 32, 32), so 31 is skipped and 32 painted. Once a
        // window object is given, its place counts and the rectangle is ignored, as the painted
        // (5, 5) and (20, 20) show.
        tagsKVCOLFRegions region;
        std::function<void()> prepare;
        std::vector<Probe> probes;
    };
    const RECT none{};
    // The cases run in this order on the same sibling. The window region set in the fourth case
    // stays on it, so a case that needs the sibling's full rectangle has to come earlier.
    const Case cases[] = {
        {"rectangle with margins added", {nullptr, RECT{10, 10, 30, 30}, RECT{-2, -2, 2, 2}}, {},
         {{8, 8, false}, {31, 31, false}, {7, 7, true}, {32, 32, true}, {60, 20, true}}},
        {"visible window", {&sibling, RECT{0, 0, 100, 100}, none}, [&] { sibling.ShowWindow(SW_SHOW); },
         {{50, 10, false}, {69, 29, false}, {49, 20, true}, {70, 20, true}, {5, 5, true}}},
        {"hidden window", {&sibling, none, none}, [&] { sibling.ShowWindow(SW_HIDE); }, {{60, 20, true}}},
        {"window region's bounding box",
         {&sibling, none, RECT{0, 0, 1, 1}},
         [&] {
             sibling.ShowWindow(SW_SHOW);
             // The system owns the region after a successful SetWindowRgn, so it isn't deleted
             // here. Its box (5, 5, 10, 10) moves by the sibling's (50, 10) to (55, 15, 60, 20),
             // and the margins of 1 make that (55, 15, 61, 21): (60, 20) is left out, (61, 21)
             // painted.
             sibling.SetWindowRgn(::CreateRectRgn(5, 5, 10, 10), FALSE);
         },
         {{55, 15, false}, {60, 20, false}, {54, 15, true}, {61, 21, true}}},
        {"window object without a window", {&noWindow, RECT{0, 0, 100, 100}, none}, {}, {{20, 20, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty std::function tests false, so cases written with {} need no preparation.
        if (c.prepare)
            c.prepare();
        CKV_ColorFrame frame;
        ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 110}, &parent, 32));
        frame.SetFlags(KVCOLF_FLG_SOLID | KVCOLF_FLG_NOCAPTION);
        // Colour 11 fills the solid background, so a pixel is either this green or the untouched
        // canvas.
        frame.SetColor(11, RGB(0, 90, 0), FALSE);
        frame.AddRegion(c.region);
        Canvas canvas(200, 100, kFrameBack);
        frame.DrawFrame(canvas.dc, 0, 0, 200, 100, 0, false);
        for (const Probe& p : c.probes)
            EXPECT_EQ(canvas.Pixel(p.x, p.y), p.painted ? RGB(0, 90, 0) : kFrameBack) << p.x << "," << p.y;
        // The records go with the window.
        frame.DestroyWindow();
        EXPECT_EQ(frame.GetRegionCount(), 0);
    }
}

TEST_F(ColorFrame, CaptionPlacementAndClicks)
{
    CKV_ColorFrame frame;
    ASSERT_TRUE(frame.Create("WWWWWWWWWWWWWWWWWWWW", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 110}, &parent,
                             31));
    LOGFONTA font = FrameFont();
    frame.SetFont(&font, RGB(250, 0, 0));
    // Without a frame style only the caption is painted, so the counts below see nothing but text.
    frame.SetFlags(KVCOLF_FLG_NONE);
    // A text offset of (5, 5, -40, -12): a 40 x 12 rectangle at (left + 5, top + 5).
    frame.SetTextOffset(RECT{5, 5, -40, -12});
    frame.SetTextFormat(DT_LEFT | DT_TOP | DT_SINGLELINE);
    Canvas canvas(220, 120, kFrameBack);
    frame.DrawFrame(canvas.dc, 10, 10, 210, 110, 0, false);
    // Twenty wide letters can't fit into 40 pixels. The count for the whole canvas must equal the
    // count inside the rectangle, which proves that the text is clipped there.
    const int inside = canvas.Count(RECT{15, 15, 55, 27}, RGB(250, 0, 0));
    EXPECT_GT(inside, 0);
    EXPECT_EQ(canvas.Count(RGB(250, 0, 0)), inside);

    // The band of captionWidth: the etched frame's caption centred in it.
    frame.SetTextOffset(RECT{});
    frame.SetFlags(KVCOLF_FLG_NORMAL | KVCOLF_FLG_NOTIFY_CAPTIONCLICKED);
    frame.SetCaptionWidth(20);
    ::SetWindowTextA(frame.GetSafeHwnd(), "Cap");
    Canvas band(220, 120, kFrameBack);
    frame.DrawFrame(band.dc, 0, 0, 200, 100, 0, false);
    const int text = band.Count(RECT{0, 0, 200, 20}, RGB(250, 0, 0));
    EXPECT_GT(text, 0);
    // With the left and right 80 of 200 columns free of text, the short caption must lie between
    // 80 and 120, around the middle at 100.
    EXPECT_EQ(band.Count(RECT{0, 0, 80, 20}, RGB(250, 0, 0)), 0);
    EXPECT_EQ(band.Count(RECT{120, 0, 200, 20}, RGB(250, 0, 0)), 0);

    CaptionCounter counter;
    frame.AddListener(&counter);
    struct Click {
        DWORD flags;
        int y;
        int clicks;
    };
    // The band is 20 high, so y = 19 is its last row and y = 20 is already outside. The third
    // click hits the band, but without the notify flag the listener must hear nothing.
    for (const Click c : {Click{KVCOLF_FLG_NOTIFY_CAPTIONCLICKED, 19, 1}, Click{KVCOLF_FLG_NOTIFY_CAPTIONCLICKED, 20, 0},
                          Click{0, 5, 0}}) {
        SCOPED_TRACE(c.y);
        counter.clicks = 0;
        frame.SetFlags(c.flags);
        frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, c.y));
        frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, c.y));
        EXPECT_EQ(counter.clicks, c.clicks);
        // lastId keeps its value from an earlier click, so it says something only when this case
        // reported one.
        if (c.clicks) {
            EXPECT_EQ(counter.lastId, 31);
        }
    }
    // counter is declared after frame and so is destroyed first; removing it keeps the frame from
    // holding a pointer to a dead listener.
    frame.RemoveListener(&counter);
}

TEST_F(ColorFrame, ResizeScalesEachTimeFromTheFirstGraphic)
{
    // Ten columns: the first red, the others blue.
    auto graphic = Solid(10, 10, RGB(0, 0, 255));
    for (int y = 0; y < 10; ++y) {
        // Bytes run blue, green, red, so this turns column 0 from blue to red.
        BYTE* row = graphic->RowPointer(y);
        row[0] = 0;
        row[1] = 0;
        row[2] = 255;
    }
    CKV_ColorFrame frame;
    ASSERT_TRUE(frame.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 32));
    frame.SetFlags(KVCOLF_FLG_RESIZE | KVCOLF_FLG_SOLID);
    frame.SetGraphic(graphic.get(), nullptr, 0);
    ASSERT_NE(frame.GetPiece(8), nullptr);
    // Down to 2 pixels wide loses the red column; back up to 40 must find it again.
    frame.SetWindowPos(nullptr, 0, 0, 2, 10, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_EQ(frame.GetPiece(8)->Width(), 2);
    frame.SetWindowPos(nullptr, 0, 0, 40, 10, SWP_NOZORDER | SWP_NOMOVE);
    // Fetched again after the resize, because a pointer from before may refer to the earlier
    // scaled piece.
    const CKV_DIB* scaled = frame.GetPiece(8);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width(), 40);
    // At 40 columns each of the ten source columns covers about four, so column 0 should be mainly
    // red and column 39 mainly blue. Comparing channels leaves room for blending by the scaler.
    const COLORREF first = scaled->GetPixelColor(0, 5);
    EXPECT_GT(GetRValue(first), GetBValue(first));
    const COLORREF last = scaled->GetPixelColor(39, 5);
    EXPECT_GT(GetBValue(last), GetRValue(last));
}

TEST_F(ColorFrame, ApplyTemplateStopsAtAFailedStep)
{
    CKV_ColorFrame frame;
    ColorFrameTemplate t;
    EXPECT_FALSE(frame.ApplyTemplate(nullptr, 1, &t));
    EXPECT_FALSE(frame.ApplyTemplate(&parent, 1, nullptr));
    t.options = KVCOLF_OPT_SUBCLASS;
    t.flags = KVCOLF_FLG_SIMPLE;
    // The parent has no child with id 77 to subclass, so the call fails and the frame keeps no
    // window and no flags.
    EXPECT_FALSE(frame.ApplyTemplate(&parent, 77, &t));
    EXPECT_EQ(frame.GetFlags(), 0u);
    EXPECT_EQ(frame.GetSafeHwnd(), nullptr);

    // The option bits select which template fields are applied. The flags field still holds
    // KVCOLF_FLG_SIMPLE from above and takes effect now that KVCOLF_OPT_SETFLAGS is given.
    t.options = KVCOLF_OPT_CREATE | KVCOLF_OPT_SETFLAGS | KVCOLF_OPT_FRAMECOLOR | KVCOLF_OPT_CAPTIONWIDTH |
                KVCOLF_OPT_SETTEXT;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = {5, 5, 105, 65};
    t.frameColor = RGB(0, 0, 200);
    t.captionWidth = 14;
    std::strcpy(t.caption, "Group");
    ASSERT_TRUE(frame.ApplyTemplate(&parent, 33, &t));
    EXPECT_EQ(frame.GetFlags(), static_cast<DWORD>(KVCOLF_FLG_SIMPLE));
    // Colour 0 is where the template's frameColor ends up.
    EXPECT_EQ(frame.GetColor(0), RGB(0, 0, 200));
    EXPECT_EQ(frame.GetCaptionWidth(), 14);
    char text[32] = {};
    ::GetWindowTextA(frame.GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "Group");
}

} // namespace
