// Painting: invalidations coalesce into one WM_PAINT, validation, erasing with the class brush,
// children painting into their part of the top-level window's composed image, clipping, the
// frame drawn by the window system, the notifications a screen host receives, and the images of
// windows and of the screen made only when pixels are needed.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinCapture.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPaint.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using PaintTest = WindowSystemTest;

struct PaintRecordPaint {
    HWND window;
    RECT rcPaint;
    BOOL fErase;
};
std::vector<PaintRecordPaint> g_paints;
COLORREF g_fill = RGB(255, 0, 0);

// Records each paint and fills the whole client with g_fill (clipped to the update region).
LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        g_paints.push_back({window, ps.rcPaint, ps.fErase});
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(g_fill);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    return LogProc(window, message, wParam, lParam);
}

// Paints nothing and leaves erasing to the default procedure.
LRESULT CALLBACK QuietPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        g_paints.push_back({window, ps.rcPaint, ps.fErase});
        EndPaint(window, &ps);
        return 0;
    }
    return LogProc(window, message, wParam, lParam);
}

// A window that draws its own frame, as the skinned forms do: none of the frame styles, a band
// of 10 pixels at the top and 2 on the other sides kept out of the client area by WM_NCCALCSIZE.
std::vector<HWND> g_ncPaints;
LRESULT CALLBACK OwnFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCALCSIZE) {
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        r->left += 2;
        r->top += 10;
        r->right -= 2;
        r->bottom -= 2;
        return 0;
    }
    if (message == WM_NCPAINT) {
        g_ncPaints.push_back(window);
        return 0;
    }
    return QuietPaintProc(window, message, wParam, lParam);
}

void RegisterPaintClasses()
{
    WNDCLASSA own{};
    own.lpfnWndProc = OwnFrameProc;
    own.lpszClassName = "OwnFrame";
    RegisterClassA(&own);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = "Painter";
    RegisterClassA(&wc);
    wc.lpfnWndProc = QuietPaintProc;
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    wc.lpszClassName = "Quiet";
    RegisterClassA(&wc);
}

HWND Make(const char* cls, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, DWORD exStyle = 0)
{
    return CreateWindowExA(exStyle, cls, "paint", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

// The composed pixel at (x, y) of a top-level window as a COLORREF (bytes B, G, R, A).
COLORREF PixelAt(HWND top, int x, int y)
{
    const QImage* image = lwplatform::TopLevelImage(top);
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return 0xFFFFFFFFu;
    const uchar* p = image->constScanLine(y) + x * 4;
    return RGB(p[2], p[1], p[0]);
}

int PaintsOf(HWND window)
{
    int n = 0;
    for (const auto& p : g_paints)
        if (p.window == window)
            ++n;
    return n;
}

class RecordingHost : public lwplatform::WindowHost {
public:
    std::vector<std::string> events;
    void TopLevelShown(HWND, const RECT& r) override { events.push_back("shown " + std::to_string(r.left)); }
    void TopLevelHidden(HWND) override { events.push_back("hidden"); }
    void TopLevelMoved(HWND, const RECT& r) override
    {
        events.push_back("moved " + std::to_string(r.left) + "," + std::to_string(r.right - r.left));
    }
    void TopLevelRepainted(HWND, const RECT& r) override
    {
        events.push_back("repainted");
        repainted.push_back(r);
    }
    void TopLevelDestroyed(HWND) override { events.push_back("destroyed"); }
    std::vector<RECT> repainted;
    // The pixels the repainted rectangles cover, each counted once.
    int RepaintedArea() const
    {
        QRegion all;
        for (const RECT& r : repainted)
            all += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        int area = 0;
        for (const QRect& piece : all)
            area += piece.width() * piece.height();
        return area;
    }
};

class PaintFixture : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        RegisterPaintClasses();
        g_paints.clear();
        g_fill = RGB(255, 0, 0);
    }
};

} // namespace

TEST_F(PaintFixture, InvalidationsCoalesceIntoOnePaintOverTheirUnion)
{
    HWND w = Make("Painter", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    Pump();
    g_paints.clear();
    const RECT a{10, 10, 20, 20}, b{50, 60, 70, 90}, c{15, 5, 30, 12};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    InvalidateRect(w, &c, TRUE);
    HRGN rgn = CreateRectRgn(100, 100, 110, 105);
    InvalidateRgn(w, rgn, FALSE);
    DeleteObject(rgn);
    Pump();
    ASSERT_EQ(PaintsOf(w), 1);
    const RECT& r = g_paints[0].rcPaint;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 105);
    // Nothing left to paint.
    Pump();
    EXPECT_EQ(PaintsOf(w), 1);
    // Only the invalid parts were painted: (40, 40) lies in the union's box but in no part.
    g_fill = RGB(0, 255, 0);
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    Pump();
    EXPECT_EQ(PixelAt(w, 12, 12), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(w, 55, 70), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(w, 40, 40), RGB(255, 0, 0));
    // Out-of-client invalidation is clipped away.
    const RECT outside{300, 300, 400, 400};
    InvalidateRect(w, &outside, FALSE);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintFixture, ValidationCancelsThePaint)
{
    HWND w = Make("Painter", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    g_paints.clear();
    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, nullptr);
    Pump();
    EXPECT_EQ(PaintsOf(w), 0);
    // Validating part leaves the rest.
    const RECT all{0, 0, 100, 100}, left{0, 0, 50, 100};
    InvalidateRect(w, &all, FALSE);
    ValidateRect(w, &left);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, 50);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(rgn, 60, 10));
    EXPECT_FALSE(PtInRegion(rgn, 10, 10));
    DeleteObject(rgn);
    Pump();
    ASSERT_EQ(PaintsOf(w), 1);
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    // A hidden window collects no update region.
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
}

TEST_F(PaintFixture, EraseUsesTheClassBrushInsideBeginPaint)
{
    HWND w = Make("Quiet", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
    Pump();
    ASSERT_GE(PaintsOf(w), 1);
    EXPECT_FALSE(g_paints.back().fErase); // the default procedure erased it
    EXPECT_EQ(PixelAt(w, 30, 20), RGB(0, 0, 255));
    // Without erase no WM_ERASEBKGND comes.
    Log().clear();
    InvalidateRect(w, nullptr, FALSE);
    Pump();
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 0);
    InvalidateRect(w, nullptr, TRUE);
    Pump();
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 1);
    // A class without a brush leaves erasing to the painter: fErase says so.
    HWND bare = CreateWindowExA(0, kLogClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetClassLongPtrA(bare, GCLP_HBRBACKGROUND, 0);
    InvalidateRect(bare, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(bare, &ps);
    EXPECT_TRUE(ps.fErase);
    EndPaint(bare, &ps);
}

TEST_F(PaintFixture, ChildrenPaintIntoTheirPartOfTheTopLevelImage)
{
    // Border of 1 around the top-level's client; the child sits at (10, 20) in it.
    g_fill = RGB(255, 0, 0);
    HWND top = Make("Quiet", WS_POPUP | WS_BORDER | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 200, 150);
    HWND child = Make("Painter", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top);
    ASSERT_TRUE(top && child);
    Pump();
    EXPECT_EQ(PaintsOf(child), 1);
    // Child pixels: window offset 1 + 10, 1 + 20.
    EXPECT_EQ(PixelAt(top, 11, 21), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(top, 11 + 29, 21 + 39), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(top, 11 + 30, 21), RGB(0, 0, 255)); // just right of the child: parent brush
    EXPECT_EQ(PixelAt(top, 10, 21), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(top, 0, 0), RGB(0, 0, 0));          // the border
    // The parent erasing again does not paint over a clipped child.
    InvalidateRect(top, nullptr, TRUE);
    RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    EXPECT_EQ(PixelAt(top, 20, 30), RGB(255, 0, 0));
    // Moving the child repaints the place it left with the parent's background.
    g_paints.clear();
    MoveWindow(child, 100, 20, 30, 40, TRUE);
    Pump();
    EXPECT_EQ(PixelAt(top, 20, 30), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(top, 110, 30), RGB(255, 0, 0));
    EXPECT_EQ(PaintsOf(child), 1);
}

TEST_F(PaintFixture, SiblingsAboveClipTheOnesBelow)
{
    HWND top = Make("Quiet", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
    g_fill = RGB(255, 0, 0);
    HWND lower = Make("Painter", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 50, 50, top);
    Pump();
    g_fill = RGB(0, 255, 0);
    HWND upper = Make("Painter", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 25, 25, 50, 50, top);
    Pump();
    ASSERT_TRUE(lower && upper);
    // Repainting the lower sibling leaves the overlap to the upper one.
    g_fill = RGB(255, 255, 0);
    InvalidateRect(lower, nullptr, FALSE);
    Pump();
    EXPECT_EQ(PixelAt(top, 10, 10), RGB(255, 255, 0));
    EXPECT_EQ(PixelAt(top, 30, 30), RGB(0, 255, 0));
}

TEST_F(PaintFixture, ASiblingLeavingAWindowsOwnFrameHasTheFrameRepainted)
{
    HWND top = Make("Quiet", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
    HWND lower = Make("OwnFrame", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 200, 0, 150, 100, top);
    HWND upper = Make("OwnFrame", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 300, 100, top);
    for (HWND w : {lower, upper})
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Pump();
    RECT client{};
    GetClientRect(lower, &client);
    ASSERT_EQ(client.bottom, 100 - 12) << "the frame is the window's own";
    // The upper window, in order: shrunk off the lower one's title band, grown back over it,
    // moved down off it, then placed inside the lower one's client area and moved away again.
    const struct {
        const char* what;
        RECT to;
        bool framePainted;
    } cases[] = {
        {"shrunk off the frame", {0, 0, 180, 100}, true},
        {"grown back over it", {0, 0, 300, 100}, false},
        {"moved off it", {0, 150, 300, 250}, true},
        {"put over the client area alone", {230, 40, 260, 60}, false},
        {"moved off the client area", {0, 150, 30, 170}, false},
    };
    for (const auto& c : cases) {
        g_ncPaints.clear();
        g_paints.clear();
        SetWindowPos(upper, nullptr, c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        EXPECT_EQ(std::count(g_ncPaints.begin(), g_ncPaints.end(), lower), c.framePainted ? 1 : 0) << c.what;
    }
    EXPECT_EQ(PaintsOf(lower), 1) << "the uncovered client area is painted";
}

TEST_F(PaintFixture, UpdateWindowPaintsAtOnceAndOnlyWhenNeeded)
{
    HWND w = Make("Painter", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    UpdateWindow(w);
    EXPECT_EQ(PaintsOf(w), 1);
    UpdateWindow(w);
    EXPECT_EQ(PaintsOf(w), 1);
    InvalidateRect(w, nullptr, FALSE);
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW);
    EXPECT_EQ(PaintsOf(w), 2);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(PaintsOf(w), 3);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintFixture, TheFrameAndCaptionAreDrawnByTheWindowSystem)
{
    HWND w = Make("Quiet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
    HWND tool = Make("Quiet", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 300, 0, 150, 80, nullptr, WS_EX_TOOLWINDOW);
    Pump();
    ASSERT_EQ(GetActiveWindow(), tool);
    // Caption band: active caption colour for the active window, inactive for the other.
    EXPECT_EQ(PixelAt(tool, 40, 3 + 3), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(PixelAt(w, 60, 4 + 3), GetSysColor(COLOR_INACTIVECAPTION));
    // Activating the other window swaps the colours.
    SetActiveWindow(w);
    Pump();
    EXPECT_EQ(PixelAt(w, 60, 4 + 3), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(PixelAt(tool, 40, 3 + 3), GetSysColor(COLOR_INACTIVECAPTION));
    // The client is the class brush; the frame is not.
    EXPECT_EQ(PixelAt(w, 100, 60), RGB(0, 0, 255));
    EXPECT_NE(PixelAt(w, 1, 60), RGB(0, 0, 255));
    // The caption text leaves ink that is not the caption colour.
    SetWindowTextA(w, "Console");
    Pump();
    int ink = 0;
    for (int x = 4; x < 80; ++x)
        for (int y = 5; y < 21; ++y)
            if (PixelAt(w, x, y) != GetSysColor(COLOR_ACTIVECAPTION))
                ++ink;
    EXPECT_GT(ink, 10);
}

TEST_F(PaintFixture, TheHostHearsOfShowingMovingPaintingAndDestroying)
{
    RecordingHost host;
    lwplatform::WindowHost* previous = lwplatform::SetWindowHost(&host);
    HWND w = Make("Painter", WS_POPUP, 10, 10, 50, 50);
    EXPECT_TRUE(host.events.empty());
    ShowWindow(w, SW_SHOW);
    Pump();
    MoveWindow(w, 20, 10, 60, 50, TRUE);
    Pump();
    ShowWindow(w, SW_HIDE);
    DestroyWindow(w);
    lwplatform::SetWindowHost(previous);
    auto has = [&](const std::string& e) { return std::find(host.events.begin(), host.events.end(), e) != host.events.end(); };
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.front(), "shown 10");
    EXPECT_TRUE(has("repainted"));
    EXPECT_TRUE(has("moved 20,60"));
    EXPECT_TRUE(has("hidden"));
    EXPECT_EQ(host.events.back(), "destroyed");
    // Children are not reported.
    HWND top = Make("Painter", WS_POPUP, 0, 0, 50, 50);
    RecordingHost second;
    lwplatform::SetWindowHost(&second);
    Make("Painter", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    EXPECT_TRUE(second.events.empty());
    lwplatform::SetWindowHost(previous);
    EXPECT_EQ(lwplatform::TopLevelImage(GetWindow(top, GW_CHILD)), nullptr);
}

TEST_F(PaintFixture, WindowDcsDrawWithTheWindowOrigin)
{
    HWND top = Make("Quiet", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    HDC dc = GetDC(top);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), top);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    SetPixel(dc, 500, 500, RGB(1, 2, 3)); // clipped away, no crash
    EXPECT_EQ(ReleaseDC(top, dc), 1);
    EXPECT_EQ(PixelAt(top, 1, 1), RGB(1, 2, 3)); // client (0, 0) is inside the border
    HDC wdc = GetWindowDC(top);
    SetPixel(wdc, 0, 0, RGB(4, 5, 6));
    ReleaseDC(top, wdc);
    EXPECT_EQ(PixelAt(top, 0, 0), RGB(4, 5, 6));
    EXPECT_EQ(ReleaseDC(top, wdc), 0); // already released
    // The screen DC exists for measuring and compatible bitmaps.
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    ReleaseDC(nullptr, screen);
}

// A released DC sends the screen what it could draw in: a window DC limited to a large window's
// frame sends the frame's pieces, not the window its bounding rectangle covers; a DC of a whole
// window, or one limited to many pieces, sends its bounding rectangle.
TEST_F(PaintFixture, AReleasedDcSendsTheScreenOnlyWhatItCouldDrawIn)
{
    HWND top = Make("Quiet", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    Pump();
    RecordingHost host;
    lwplatform::WindowHost* previous = lwplatform::SetWindowHost(&host);
    struct Case {
        const char* what;
        std::function<HRGN()> region; // null: GetWindowDC
        int area;
        COLORREF middle; // (200, 150) after the fill: drawn only where the DC could draw
    };
    const auto ring = [] {
        HRGN frame = CreateRectRgn(0, 0, 400, 300);
        HRGN inside = CreateRectRgn(4, 30, 396, 296);
        CombineRgn(frame, frame, inside, RGN_DIFF);
        DeleteObject(inside);
        return frame;
    };
    // Twenty separate 2 x 2 dots down the diagonal: too many pieces to send apart.
    const auto dots = [] {
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < 20; ++i) {
            HRGN dot = CreateRectRgn(i * 10, i * 10, i * 10 + 2, i * 10 + 2);
            CombineRgn(all, all, dot, RGN_OR);
            DeleteObject(dot);
        }
        return all;
    };
    const COLORREF blue = RGB(0, 0, 255); // the class's background
    const COLORREF green = RGB(0, 128, 0);
    const Case cases[] = {
        {"frame ring", ring, 400 * 300 - 392 * 266, blue},
        {"one bar", [] { return CreateRectRgn(10, 5, 300, 25); }, 290 * 20, blue},
        {"many pieces", dots, 192 * 192, blue},
        {"whole window", nullptr, 400 * 300, green},
    };
    for (const Case& c : cases) {
        host.repainted.clear();
        HRGN region = c.region ? c.region() : nullptr;
        HDC dc = region ? GetDCEx(top, region, DCX_WINDOW | DCX_INTERSECTRGN) : GetWindowDC(top);
        ASSERT_TRUE(dc) << c.what;
        RECT all{0, 0, 400, 300};
        HBRUSH brush = CreateSolidBrush(green);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(top, dc);
        if (region)
            DeleteObject(region);
        EXPECT_EQ(host.RepaintedArea(), c.area) << c.what;
        EXPECT_EQ(PixelAt(top, 200, 150), c.middle) << c.what;
    }
    lwplatform::SetWindowHost(previous);
}

// An area invalidated with its children reaches a grandchild under it: the area is carried into
// each child's own client coordinates, whatever the place of the window it was given to.
TEST_F(PaintFixture, AnAreaInvalidatedWithChildrenReachesTheGrandchildUnderIt)
{
    HWND top = Make("Quiet", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
    HWND middle = Make("Quiet", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 50, 40, 120, 120, top);
    HWND inner = Make("Painter", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, middle);
    ASSERT_TRUE(top && middle && inner);
    Pump();
    const struct {
        HWND window;
        RECT area;
        int innerPaints;
    } cases[] = {
        {middle, RECT{10, 10, 20, 20}, 1}, // over the grandchild
        {middle, RECT{60, 60, 80, 80}, 0}, // beside it
        {top, RECT{65, 55, 70, 60}, 1},    // over it, from the top-level window
        {top, RECT{5, 5, 40, 40}, 0},      // where the middle window's offset would put it
    };
    for (const auto& c : cases) {
        g_paints.clear();
        RedrawWindow(c.window, &c.area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        Pump();
        EXPECT_EQ(PaintsOf(inner), c.innerPaints) << c.area.left << "," << c.area.top;
    }
}

// A hidden window laid out many times before it is shown only records its sizes: measuring and
// drawing through its DC (nothing of it is on the screen) make no image either. Shown, it gets one
// image at its last size, painted all over.
TEST_F(PaintFixture, AHiddenWindowMakesNoImageUntilShownAndThenPaintsAtItsLastSize)
{
    HWND w = Make("Painter", WS_POPUP, 10, 10, 40, 30);
    ASSERT_TRUE(w);
    const int before = lwplatform::test::TopLevelImagesMade();
    for (int i = 1; i <= 40; ++i)
        SetWindowPos(w, nullptr, 0, 0, 40 + 9 * (i % 7) + i, 30 + 5 * (i % 5) + i, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(w, 20, 20, 260, 190, TRUE);
    HDC dc = GetDC(w);
    ASSERT_TRUE(dc);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Layout", 6, &extent));
    EXPECT_GT(extent.cx, 0);
    RECT all{0, 0, 260, 190};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    Pump();
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before);

    ShowWindow(w, SW_SHOWNA);
    Pump();
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before + 1);
    const QImage* image = lwplatform::TopLevelImage(w);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(260, 190));
    for (const QPoint p : {QPoint(0, 0), QPoint(259, 0), QPoint(0, 189), QPoint(259, 189), QPoint(130, 95)})
        EXPECT_EQ(PixelAt(w, p.x(), p.y()), RGB(255, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before + 1);

    // Shown, a new size is a new image at once.
    MoveWindow(w, 20, 20, 300, 120, TRUE);
    Pump();
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before + 2);
    EXPECT_EQ(lwplatform::TopLevelImage(w)->size(), QSize(300, 120));
    EXPECT_EQ(PixelAt(w, 299, 119), RGB(255, 0, 0));
}

// A window resized while hidden can still be captured: through its DC or as its composed image,
// it gives what was painted where that still fits, at its present size. Shown, it is painted anew.
TEST_F(PaintFixture, AWindowResizedWhileHiddenIsCapturedAtItsPresentSize)
{
    HWND w = Make("Painter", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    ASSERT_TRUE(w);
    Pump();
    ShowWindow(w, SW_HIDE);
    const int before = lwplatform::test::TopLevelImagesMade();
    for (const SIZE size : {SIZE{60, 50}, SIZE{200, 40}, SIZE{150, 120}})
        SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 150, 120);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ReleaseDC(nullptr, screen);
    HDC dc = GetWindowDC(w);
    EXPECT_TRUE(BitBlt(memory, 0, 0, 150, 120, dc, 0, 0, SRCCOPY));
    ReleaseDC(w, dc);
    EXPECT_EQ(GetPixel(memory, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory, 120, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, 10, 100), RGB(255, 255, 255));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);

    const QImage* image = lwplatform::TopLevelImage(w);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(150, 120));
    EXPECT_EQ(PixelAt(w, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(w, 149, 119), RGB(255, 255, 255));
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before + 1);

    g_fill = RGB(0, 0, 255);
    ShowWindow(w, SW_SHOWNA);
    Pump();
    EXPECT_EQ(PixelAt(w, 10, 10), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(w, 149, 119), RGB(0, 0, 255));
    EXPECT_EQ(lwplatform::test::TopLevelImagesMade(), before + 1);
}

// Text measured through the screen DC gives what an information context or a memory DC gives,
// and no screen-sized image is made for it; nor for the questions asked of it.
TEST_F(PaintFixture, TextMeasuredThroughTheScreenDcMakesNoScreenImage)
{
    ASSERT_TRUE(lwplatform::test::DropScreenImage());
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HDC screen = GetDC(nullptr);
    HDC info = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ASSERT_TRUE(font && screen && info && memory);
    EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), GetDeviceCaps(info, BITSPIXEL));
    const HDC others[] = {info, memory};
    for (HDC dc : {screen, info, memory})
        SelectObject(dc, font);
    const char* const texts[] = {"", "W", "Layout of the brush panel", "Tab\tstop", "Zoom 100 %\r\nFit"};
    for (const char* text : texts) {
        const int length = static_cast<int>(std::strlen(text));
        SIZE onScreen{};
        ASSERT_TRUE(GetTextExtentPoint32A(screen, text, length, &onScreen));
        RECT wrapped{0, 0, 60, 0};
        DrawTextA(screen, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        int fit = -1;
        SIZE fitted{};
        GetTextExtentExPointA(screen, text, length, 50, &fit, nullptr, &fitted);
        for (HDC other : others) {
            SIZE expected{};
            GetTextExtentPoint32A(other, text, length, &expected);
            EXPECT_EQ(onScreen.cx, expected.cx) << text;
            EXPECT_EQ(onScreen.cy, expected.cy) << text;
            RECT expectedWrap{0, 0, 60, 0};
            DrawTextA(other, text, -1, &expectedWrap, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            EXPECT_TRUE(EqualRect(&wrapped, &expectedWrap)) << text;
            int expectedFit = -1;
            GetTextExtentExPointA(other, text, length, 50, &expectedFit, nullptr, &expected);
            EXPECT_EQ(fit, expectedFit) << text;
        }
    }
    TEXTMETRICA onScreen{}, expected{};
    EXPECT_TRUE(GetTextMetricsA(screen, &onScreen));
    EXPECT_TRUE(GetTextMetricsA(info, &expected));
    EXPECT_EQ(onScreen.tmHeight, expected.tmHeight);
    EXPECT_EQ(onScreen.tmAveCharWidth, expected.tmAveCharWidth);
    EXPECT_FALSE(lwplatform::test::ScreenImageMade());
    ReleaseDC(nullptr, screen);
    DeleteDC(info);
    DeleteDC(memory);
    DeleteObject(font);
    EXPECT_FALSE(lwplatform::test::ScreenImageMade());
}

// Drawing into the screen DC makes its image at the first drawing; later screen DCs draw into the
// same one. A blit from the screen DC reads the display where there is one, without the image.
TEST_F(PaintFixture, DrawingIntoTheScreenDcMakesItsImageOnFirstUse)
{
    ASSERT_TRUE(lwplatform::test::DropScreenImage());
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(lwplatform::test::DropScreenImage()); // not while a screen DC is out
    EXPECT_FALSE(lwplatform::test::ScreenImageMade());
    EXPECT_EQ(SetPixel(screen, 5, 6, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_TRUE(lwplatform::test::ScreenImageMade());
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    const RECT box{20, 20, 30, 25};
    EXPECT_NE(FillRect(screen, &box, brush), 0);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(screen, 5, 6), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(screen, 29, 24), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(screen, 30, 24), RGB(0, 0, 0));
    ReleaseDC(nullptr, screen);
    HDC again = GetDC(nullptr);
    EXPECT_EQ(GetPixel(again, 5, 6), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(again, 25, 22), RGB(200, 100, 50));
    ReleaseDC(nullptr, again);

    auto display = std::make_shared<lwplatform::test::FakeScreen>();
    display->width = 8;
    display->height = 8;
    display->pixels.assign(64, 0xFF336699u);
    const auto previous = lwplatform::test::SetFakeScreen(display);
    ASSERT_TRUE(lwplatform::test::DropScreenImage());
    HDC read = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(read);
    HBITMAP bitmap = CreateCompatibleBitmap(read, 4, 4);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(memory, 0, 0, 4, 4, read, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(0x33, 0x66, 0x99));
    EXPECT_FALSE(lwplatform::test::ScreenImageMade());
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, read);
    lwplatform::test::SetFakeScreen(previous);
}

// A window DC kept while its window takes another size draws into the image the window has then:
// what it drew before the resize is kept where it still fits, and what it draws after is not lost
// in the image the window had when the DC was taken. On the screen or hidden meanwhile, drawn
// through before or not.
TEST_F(PaintFixture, ADcKeptAcrossAResizeDrawsIntoTheWindowsPresentImage)
{
    struct Case {
        const char* name;
        bool drawnBefore;
        bool hiddenForTheResize;
    };
    const Case cases[] = {
        {"drawn through, then resized on the screen", true, false},
        {"taken, then resized on the screen before any drawing", false, false},
        {"drawn through, then hidden, resized and shown again", true, true},
        {"taken, then hidden, resized and shown again", false, true},
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    for (const Case& c : cases) {
        HWND w = Make("Quiet", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
        ASSERT_TRUE(w) << c.name;
        Pump();
        HDC dc = GetWindowDC(w);
        ASSERT_TRUE(dc) << c.name;
        const RECT before{10, 10, 20, 20};
        if (c.drawnBefore)
            FillRect(dc, &before, red);
        if (c.hiddenForTheResize)
            ShowWindow(w, SW_HIDE);
        SetWindowPos(w, nullptr, 0, 0, 200, 160, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.hiddenForTheResize) {
            ShowWindow(w, SW_SHOWNA);
            // The screen reads the window as soon as it shows, before anything paints it.
            const QImage* shown = lwplatform::TopLevelImage(w);
            ASSERT_TRUE(shown) << c.name;
            EXPECT_EQ(shown->size(), QSize(200, 160)) << c.name;
        }
        const RECT after{30, 30, 40, 40};
        FillRect(dc, &after, green);
        ReleaseDC(w, dc);

        const QImage* image = lwplatform::TopLevelImage(w);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->size(), QSize(200, 160)) << c.name;
        EXPECT_EQ(PixelAt(w, 35, 35), RGB(0, 255, 0)) << c.name;
        EXPECT_EQ(PixelAt(w, 15, 15), c.drawnBefore ? RGB(255, 0, 0) : RGB(0, 0, 255)) << c.name;
        EXPECT_EQ(PixelAt(w, 150, 120), RGB(255, 255, 255)) << c.name; // not painted yet
        DestroyWindow(w);
        Pump();
    }
    DeleteObject(red);
    DeleteObject(green);
}

// Looking at the queue walks the windows for a paint only after something may need one: a program
// with many windows at rest pays nothing per look. Each way a window comes to need a paint is still
// seen, also when a look filtered for another window found it first.
TEST_F(PaintFixture, LooksAtTheQueueWalkTheWindowsOnlyAfterSomethingNeedsAPaint)
{
    HWND top = Make("Painter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    HWND other = Make("Painter", WS_POPUP | WS_VISIBLE, 420, 0, 100, 100);
    std::vector<HWND> children;
    for (int i = 0; i < 100; ++i)
        children.push_back(Make("Painter", WS_CHILD | WS_VISIBLE, (i % 10) * 30, (i / 10) * 20, 28, 18, top));
    Pump();
    MSG msg;
    const int walks = lwplatform::test::PaintWalks();
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_LE(lwplatform::test::PaintWalks() - walks, 1) << "walks while nothing needs a paint";

    // An invalidated child.
    InvalidateRect(children[57], nullptr, FALSE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, children[57]);
    Pump();
    // A child waiting while a look filtered for another window finds nothing for that one.
    InvalidateRect(children[3], nullptr, FALSE);
    EXPECT_FALSE(PeekMessageA(&msg, other, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, children[3]);
    Pump();
    // A frame changed without a redraw.
    SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_FRAMECHANGED);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, top);
    Pump();
    // A hidden window shown again.
    ShowWindow(other, SW_HIDE);
    Pump();
    ShowWindow(other, SW_SHOW);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, other);
    Pump();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}
