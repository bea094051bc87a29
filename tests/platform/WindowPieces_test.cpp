// Window-system pieces: WM_GETMINMAXINFO bounding frame drags, SetWindowPos and maximizing;
// ScrollWindowEx copying the composed pixels with its uncovered region; ClipCursor confining the
// pointer; layered-window attributes; and top-level windows presented opaque whatever alpha their
// composed image holds, by the presented-image function and by the screen back end.
#include "GdiTestSupport.h"
#include "ResourceTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace {

// ---------------------------------------------------------------------------------------------
// WM_GETMINMAXINFO.

std::optional<MINMAXINFO> g_limits;

// While limits are set, they replace the whole structure, including the defaults the system filled
// in before sending the message. With none set the message goes on to DefWindowProcA and those
// defaults stand. The limits are a global because a window procedure has no access to the fixture.
LRESULT CALLBACK LimitedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETMINMAXINFO && g_limits) {
        *reinterpret_cast<MINMAXINFO*>(lParam) = *g_limits;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The windows of these tests answer WM_GETMINMAXINFO from g_limits. A test that wants the system's
// defaults empties it before making its window.
class MinMaxTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = LimitedProc;
        // A system colour number plus one stands for its brush in a window class.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "Limited";
        RegisterClassA(&wc);
        MINMAXINFO limits{};
        // All four pairs differ, so a mix-up between tracking limits, maximized size and maximized
        // place would show. The 300 by 250 that Make uses by default lies between the two tracking
        // limits.
        limits.ptMinTrackSize = POINT{200, 150};
        limits.ptMaxTrackSize = POINT{500, 400};
        limits.ptMaxSize = POINT{450, 380};
        limits.ptMaxPosition = POINT{10, 20};
        g_limits = limits;
    }
    void TearDown() override
    {
        // The limits are global and would otherwise reach into the tests that follow.
        g_limits.reset();
        WindowSystemTest::TearDown();
    }
    // The window starts at (100, 100), so with the default size its bottom-right corner is at
    // (400, 350); the first drag takes hold two pixels inside that.
    static HWND Make(DWORD style, int cx = 300, int cy = 250)
    {
        return CreateWindowExA(0, "Limited", "limited", style, 100, 100, cx, cy, nullptr, nullptr, nullptr, nullptr);
    }
    // Measures the whole window with its frame, which is what the tracking limits apply to.
    static SIZE SizeOf(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    // Presses on a frame point, moves and releases there.
    static void Drag(POINT from, POINT to)
    {
        // The press is pumped before the pointer moves, so that the drag is already under way when
        // the move arrives.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
        Pump();
        lwplatform::InjectMouseMove(to.x, to.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y);
        Pump();
    }
};

TEST_F(MinMaxTest, FrameDragsStayWithinTheTrackingLimits)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    // The bottom-right corner far out, then far in.
    Drag(POINT{398, 348}, POINT{900, 900});
    RECT r{};
    GetWindowRect(w, &r);
    // Pulling the bottom-right corner must leave the top-left one in place. The pointer travels
    // 502 pixels to the right, which would make the window 802 wide; the limit holds it at 500.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    // From (598, 498) to (120, 120) the width would shrink by 478 to 22, so the minimum of 200 by
    // 150 takes over.
    Drag(POINT{r.right - 2, r.bottom - 2}, POINT{120, 120});
    EXPECT_EQ(SizeOf(w).cx, 200);
    EXPECT_EQ(SizeOf(w).cy, 150);
    // The left edge dragged past the minimum: the right edge stays put.
    GetWindowRect(w, &r);
    // The window is 200 wide by now, its minimum. Moving the left edge 149 pixels to the right
    // would leave 51, so the width has to be held without pushing the right edge along.
    Drag(POINT{r.left + 1, r.top + 80}, POINT{r.left + 150, r.top + 80});
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right, r.right);
    EXPECT_EQ(after.right - after.left, 200);
}

TEST_F(MinMaxTest, SetWindowPosAndMaximizeUseTheAnswer)
{
    HWND sizable = Make(WS_OVERLAPPEDWINDOW);
    // SWP_NOMOVE makes the call ignore the position passed, so only the size is put to the limits.
    ASSERT_TRUE(SetWindowPos(sizable, nullptr, 0, 0, 1000, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(SizeOf(sizable).cx, 500);
    EXPECT_EQ(SizeOf(sizable).cy, 400);
    SetWindowPos(sizable, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(SizeOf(sizable).cx, 200);
    // A popup without a sizing frame is not limited.
    HWND popup = Make(WS_POPUP);
    // The popup's procedure gives the same answer to WM_GETMINMAXINFO, so the size of 1000 shows
    // that the limits are not applied to this style.
    SetWindowPos(popup, nullptr, 0, 0, 1000, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(SizeOf(popup).cx, 1000);
    // Maximizing takes the maximized size and place.
    ShowWindow(sizable, SW_MAXIMIZE);
    RECT r{};
    GetWindowRect(sizable, &r);
    // The maximized place and size come from their own two fields. The width of 450 is neither of
    // the tracking limits, so it cannot be the result of clamping.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 450);
    EXPECT_EQ(r.bottom - r.top, 380);
    EXPECT_TRUE(IsZoomed(sizable));
}

TEST_F(MinMaxTest, DefaultsChangeNoSize)
{
    // Done before the window is made, so that its creation too sees the default answer.
    g_limits.reset();
    // No minimum: a tiny overlapped window keeps its size; the virtual screen bounds the maximum.
    HWND tiny = Make(WS_OVERLAPPEDWINDOW, 10, 10);
    EXPECT_EQ(SizeOf(tiny).cx, 10);
    SetWindowPos(tiny, nullptr, 0, 0, 3, 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(SizeOf(tiny).cx, 3);
    EXPECT_EQ(SizeOf(tiny).cy, 4);
    SetWindowPos(tiny, nullptr, 0, 0, 5000, 5000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The default maximum lets the frame reach past the virtual screen by four pixels on each
    // side, hence the allowance of 8.
    EXPECT_LE(SizeOf(tiny).cx, GetSystemMetrics(SM_CXVIRTUALSCREEN) + 8);
    EXPECT_GE(SizeOf(tiny).cx, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    // Maximized, the frame lies just outside the work area.
    ShowWindow(tiny, SW_MAXIMIZE);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    POINT client{0, 0};
    ClientToScreen(tiny, &client);
    RECT r{};
    GetWindowRect(tiny, &r);
    // The same frame of four pixels: maximized, the window is pushed out by that much so that the
    // frame lies beyond the edges of the work area.
    EXPECT_EQ(r.left, work.left - 4);
    EXPECT_EQ(r.right, work.right + 4);
    EXPECT_EQ(r.bottom, work.bottom + 4);
}

// ---------------------------------------------------------------------------------------------
// ScrollWindowEx.

// A popup whose client area is painted with a pattern that tells every pixel apart.
LRESULT CALLBACK PatternProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Red is twice the column and green four times the row, at most 198 and 236, so neither wraps
    // and no two pixels of the 100 by 60 window match. Pixel (30, 20), for example, is (60, 80,
    // 77).
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x)
                SetPixelV(dc, x, y, RGB(x * 2, y * 4, 77));
        EndPaint(window, &ps);
        return 0;
    }
    // Tells the system that the background is already erased, so the class's missing brush does
    // not matter and no erasing touches the pattern.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test scrolls one popup of 100 by 60 at (50, 50). It has no frame, so client and window
// coordinates coincide, and a screen position is the client position plus 50.
class ScrollTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PatternProc;
        wc.lpszClassName = "Pattern";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "Pattern", "", WS_POPUP | WS_VISIBLE, 50, 50, 100, 60, nullptr, nullptr, nullptr, nullptr);
        lwplatform::PaintPendingWindows();
        // Painted first, then copied, because the composed image goes on changing with the window
        // while the copy must not.
        before = lwplatform::TopLevelImage(window)->copy();
    }
    // Repeats the formula of PatternProc; the two have to stay the same.
    static QRgb Original(int x, int y) { return qRgb(x * 2, y * 4, 77); }
    // The alpha byte is forced to full, so that only colours are compared, whatever alpha the
    // composed image holds.
    QRgb Now(int x, int y) const { return lwplatform::TopLevelImage(window)->pixel(x, y) | 0xFF000000u; }
    // Asks without erasing, so that looking at the update region does not alter the window. The
    // rectangle is empty when nothing is waiting to be painted.
    RECT Pending() const
    {
        RECT r{};
        GetUpdateRect(window, &r, FALSE);
        return r;
    }

    HWND window = nullptr;
    QImage before;
};

TEST_F(ScrollTest, PixelsMoveAndTheUncoveredStripIsReported)
{
    // Makes sure the pattern really is on the window; without it the comparisons after the scroll
    // would mean nothing.
    ASSERT_EQ(before.pixel(30, 20) | 0xFF000000u, Original(30, 20));
    // The call fills a region that exists already, so an empty one is made for it here, and the
    // test deletes it when done.
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT strip{};
    // Moving 10 to the right and 5 up uncovers the left 10 columns and the bottom 5 rows. Together
    // they form an L, which takes more than one rectangle, hence COMPLEXREGION.
    EXPECT_EQ(ScrollWindowEx(window, 10, -5, nullptr, nullptr, uncovered, &strip, 0), COMPLEXREGION);
    // Only pixels that have a source inside the window are compared: (10, 0) now shows what was at
    // (0, 5).
    for (int y = 0; y < 55; ++y)
        for (int x = 10; x < 100; ++x)
            ASSERT_EQ(Now(x, y), Original(x - 10, y + 5)) << x << "," << y;
    // Uncovered: the left strip and the bottom strip; nothing was invalidated.
    RECT box{};
    GetRgnBox(uncovered, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 60);
    EXPECT_TRUE(PtInRegion(uncovered, 5, 30));
    EXPECT_TRUE(PtInRegion(uncovered, 50, 57));
    // Lies within the bounding box but shows a moved pixel, so the region must be the L itself and
    // not its box.
    EXPECT_FALSE(PtInRegion(uncovered, 50, 30));
    EXPECT_TRUE(EqualRect(&strip, &box));
    const RECT none = Pending();
    EXPECT_TRUE(IsRectEmpty(&none));
    DeleteObject(uncovered);

    // With SW_INVALIDATE the strip joins the update region.
    lwplatform::PaintPendingWindows();
    // Scrolling straight down uncovers only the top 7 rows, a single rectangle, so the result is
    // SIMPLEREGION this time.
    EXPECT_EQ(ScrollWindowEx(window, 0, 7, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE), SIMPLEREGION);
    RECT pending = Pending();
    const RECT expected{0, 0, 100, 7};
    EXPECT_TRUE(EqualRect(&pending, &expected));
}

TEST_F(ScrollTest, ScrollAndClipRectanglesLimitTheCopy)
{
    // Only the band x 20..80 scrolls; the clip keeps rows 0..29.
    const RECT scroll{20, 0, 80, 60};
    const RECT clip{0, 0, 100, 30};
    RECT strip{};
    ScrollWindowEx(window, 0, 10, &scroll, &clip, nullptr, &strip, SW_INVALIDATE);
    // Row 20 takes its pixel from row 10, as both lie inside the scroll and the clip rectangle.
    EXPECT_EQ(Now(50, 20), Original(50, 10));
    EXPECT_EQ(Now(10, 20), Original(10, 20)) << "outside the scroll rectangle";
    // Column 50 is in the scrolled band, but row 40 is below the clip and keeps its own pixel.
    EXPECT_EQ(Now(50, 40), Original(50, 40)) << "outside the clip rectangle";
    // As wide as the band and as high as the distance scrolled; columns outside the band are not
    // reported.
    const RECT expected{20, 0, 80, 10};
    EXPECT_TRUE(EqualRect(&strip, &expected));
    RECT pending = Pending();
    EXPECT_TRUE(EqualRect(&pending, &expected));
}

// With a scroll rectangle, SW_SCROLLCHILDREN moves the children inside it, found in the window's
// own client coordinates wherever the window stands.
TEST_F(ScrollTest, AScrollRectangleMovesTheChildrenInsideIt)
{
    // In client coordinates this child lies within the area scrolled below, but its screen
    // position of (70, 70) does not. Mixing up the two would leave it where it is.
    HWND inside = MakeChild(window, 1, 20, 20, 10, 10);
    HWND outside = MakeChild(window, 2, 70, 30, 10, 10);
    lwplatform::PaintPendingWindows();
    const RECT area{0, 0, 50, 50};
    ScrollWindowEx(window, 5, 3, &area, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    RECT r{};
    GetWindowRect(inside, &r);
    // The window's origin at 50, plus the child's 20, plus the 5 scrolled; the row below works the
    // same way with 3.
    EXPECT_EQ(r.left, 50 + 25);
    EXPECT_EQ(r.top, 50 + 23);
    GetWindowRect(outside, &r);
    EXPECT_EQ(r.left, 50 + 70) << "a child outside the scroll rectangle stays";
}

TEST_F(ScrollTest, PendingUpdatesAndChildrenMoveWithTheContents)
{
    const RECT dirty{50, 0, 60, 60};
    // A column strip that is still waiting to be painted when the scroll happens. It has to travel
    // along, since the outdated pixels it stands for have moved 10 to the right.
    InvalidateRect(window, &dirty, FALSE);
    // No flags are given, so the strip uncovered at the left is not added and the moved strip
    // alone is pending.
    ScrollWindowEx(window, 10, 0, nullptr, nullptr, nullptr, nullptr, 0);
    RECT pending = Pending();
    const RECT moved{60, 0, 70, 60};
    EXPECT_TRUE(EqualRect(&pending, &moved));

    HWND child = MakeChild(window, 1, 20, 20, 10, 10);
    lwplatform::PaintPendingWindows();
    ScrollWindowEx(window, 5, 3, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 50 + 25);
    EXPECT_EQ(r.top, 50 + 23);
    // The same move once more without the flag, so the child keeps the place it got from the call
    // before.
    ScrollWindowEx(window, 5, 3, nullptr, nullptr, nullptr, nullptr, 0);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 50 + 25) << "without SW_SCROLLCHILDREN the child stays";
    // ScrollWindow moves the children without a scroll rectangle and invalidates the strip.
    lwplatform::PaintPendingWindows();
    // Everything pending was painted just before, so the update rectangle read below is the work
    // of this call alone. Moving 4 to the left takes the child from 25 to 21 and uncovers columns
    // 96 to 99.
    ASSERT_TRUE(ScrollWindow(window, -4, 0, nullptr, nullptr));
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 50 + 21);
    pending = Pending();
    EXPECT_EQ(pending.left, 96);
    EXPECT_EQ(pending.right, 100);
}

// ---------------------------------------------------------------------------------------------
// ClipCursor.

using ClipCursorTest = WindowSystemTest;

TEST_F(ClipCursorTest, PositionsStayInsideTheRectangle)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 50, 50, 300, 300);
    Pump();
    // Right and bottom are exclusive, as in any RECT, so 199 is the largest position the pointer
    // can take either way.
    const RECT clip{100, 100, 200, 200};
    ASSERT_TRUE(ClipCursor(&clip));
    Pump();
    RECT got{};
    ASSERT_TRUE(GetClipCursor(&got));
    EXPECT_TRUE(EqualRect(&got, &clip));
    // Dropped so that only the moves injected below are counted afterwards.
    Log().clear();
    struct Case {
        POINT injected;
        POINT confined;
    };
    // Each coordinate is confined by itself: (50, 300) is left of the rectangle and below it and
    // becomes (100, 199). (200, 200) lies just on the excluded edge and moves in by one.
    const Case cases[] = {{{50, 300}, {100, 199}}, {{150, 150}, {150, 150}}, {{250, 20}, {199, 100}}, {{200, 200}, {199, 199}}};
    for (const Case& c : cases) {
        lwplatform::InjectMouseMove(c.injected.x, c.injected.y);
        POINT at{};
        GetCursorPos(&at);
        EXPECT_EQ(at.x, c.confined.x);
        EXPECT_EQ(at.y, c.confined.y);
        Pump(); // each move taken before the next (moves waiting together make one)
    }
    std::vector<POINT> moves;
    for (const auto& e : Log())
        if (e.window == w && e.message == WM_MOUSEMOVE)
            moves.push_back(POINT{GET_X_LPARAM(e.lParam), GET_Y_LPARAM(e.lParam)});
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(moves.size(), std::size(cases));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // The message carries client coordinates: the first confined position, 100, is 50 in a
        // window standing at 50.
        EXPECT_EQ(moves[i].x, cases[i].confined.x - 50) << i;
        EXPECT_EQ(moves[i].y, cases[i].confined.y - 50) << i;
    }
    // A new rectangle pulls the cursor inside at once; null frees it.
    const RECT smaller{10, 10, 20, 20};
    ClipCursor(&smaller);
    POINT at{};
    GetCursorPos(&at);
    // The pointer was at (199, 199) after the last case, so it goes to the nearest corner of the
    // new rectangle without any mouse move.
    EXPECT_EQ(at.x, 19);
    EXPECT_EQ(at.y, 19);
    ASSERT_TRUE(ClipCursor(nullptr));
    lwplatform::InjectMouseMove(600, 500);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 600);
    GetClipCursor(&got);
    // With no clip set, the rectangle told is that of the whole virtual screen.
    EXPECT_EQ(got.right, GetSystemMetrics(SM_CXVIRTUALSCREEN));
}

// ---------------------------------------------------------------------------------------------
// Layered and opaque windows.

struct LayeredSwitch {
    // Runs also when an ASSERT leaves the test early, so the function is not missing for the tests
    // after it.
    ~LayeredSwitch() { lwplatform::SetOptionalFunctionAvailable("SetLayeredWindowAttributes", true); }
};

// A top-level window whose client area is magenta with a red square (10..29, 10..29).
LRESULT CALLBACK KeyedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The fill of 200 by 200 is larger than the windows of these tests and is cut to their client
    // area. Everything outside the red square is therefore magenta, the colour the tests use as
    // key.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT all{0, 0, 200, 200};
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, magenta);
        DeleteObject(magenta);
        RECT square{10, 10, 30, 30};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &square, red);
        DeleteObject(red);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Copies a 32-bit DIB with alpha 0 (colour 0x336699) into the window's client area.
void BlitAlphaZero(HWND window)
{
    // The top byte of the fill is the alpha, here 0. GDI copies it along with the colour, which is
    // how an image drawn with plain GDI calls ends up holding transparent pixels.
    GdiCanvas source(40, 40, 0x00336699u);
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 40, 40, source.dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

// The windows are popups of 60 by 60 without a frame, so a pixel of the window's image has the
// same coordinates as in KeyedProc: (20, 20) is red, (50, 50) magenta.
class LayeredTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = KeyedProc;
        wc.lpszClassName = "Keyed";
        RegisterClassA(&wc);
    }
    static HWND Make(DWORD exStyle, int x = 100)
    {
        HWND w = CreateWindowExA(exStyle, "Keyed", "", WS_POPUP | WS_VISIBLE, x, 100, 60, 60, nullptr, nullptr, nullptr, nullptr);
        // Painted at once, so that a test can read or overwrite pixels without a later first paint
        // covering them.
        lwplatform::PaintPendingWindows();
        return w;
    }
};

TEST_F(LayeredTest, AttributesAreRecordedAndSwitchable)
{
    LayeredSwitch restore;
    HWND layered = Make(WS_EX_LAYERED);
    HWND plain = Make(0, 300);
    // The three values start at something other than what is set below, so matches later must come
    // from the call.
    COLORREF key = 1;
    BYTE alpha = 1;
    DWORD flags = 1;
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags)) << "nothing set yet";
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA)) << "not layered";
    HWND child = MakeChild(layered, 1, 0, 0, 5, 5);
    // A child of a layered window is not layered itself, so the attributes are refused.
    EXPECT_FALSE(SetLayeredWindowAttributes(child, 0, 128, LWA_ALPHA));
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, RGB(255, 0, 255), 200, LWA_ALPHA | LWA_COLORKEY));
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(255, 0, 255));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
    // Stands for a system that lacks the function. Setting and reading both fail from here on,
    // although attributes were stored before.
    lwplatform::SetOptionalFunctionAvailable("SetLayeredWindowAttributes", false);
    EXPECT_FALSE(SetLayeredWindowAttributes(layered, 0, 10, LWA_ALPHA));
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    // Switched off, the window is presented opaque.
    EXPECT_EQ(qAlpha(lwplatform::PresentedTopLevelImage(layered).pixel(40, 40)), 255);
}

TEST_F(LayeredTest, PresentedImagesAreOpaqueUnlessLayered)
{
    struct Case {
        const char* name;
        DWORD exStyle;
        DWORD flags;
        int magentaAlpha; // at a magenta pixel
        int redAlpha;     // at a red pixel
    };
    // The colour key makes matching pixels fully transparent and wins over the alpha, which
    // applies to the remaining ones: with both set, magenta has alpha 0 and red 128. Without
    // WS_EX_LAYERED everything is 255.
    const Case cases[] = {
        {"plain", 0, 0, 255, 255},
        {"layered, alpha 128", WS_EX_LAYERED, LWA_ALPHA, 128, 128},
        {"layered, colour key", WS_EX_LAYERED, LWA_COLORKEY, 0, 255},
        {"layered, both", WS_EX_LAYERED, LWA_COLORKEY | LWA_ALPHA, 0, 128},
    };
    for (const Case& c : cases) {
        HWND w = Make(c.exStyle);
        // A window that is not layered refuses attributes, so the plain case skips the call.
        if (c.flags) {
            ASSERT_TRUE(SetLayeredWindowAttributes(w, RGB(255, 0, 255), 128, c.flags)) << c.name;
        }
        const QImage shown = lwplatform::PresentedTopLevelImage(w);
        ASSERT_EQ(shown.size(), QSize(60, 60)) << c.name;
        EXPECT_EQ(shown.format(), QImage::Format_ARGB32) << c.name;
        EXPECT_EQ(qAlpha(shown.pixel(50, 50)), c.magentaAlpha) << c.name;
        EXPECT_EQ(qAlpha(shown.pixel(20, 20)), c.redAlpha) << c.name;
        // The colour must not be multiplied by the alpha: at 128 the red would otherwise come out
        // at about half.
        EXPECT_EQ(shown.pixel(20, 20) & 0xFFFFFFu, 0xFF0000u) << c.name << ": colours unchanged";
        // Every pixel follows the rule, not just the two looked at.
        int off = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // The pixel's colour decides which alpha is expected. This works even where the
                // alpha is 0, because keyed pixels keep their colour in the image.
                const bool magenta = (shown.pixel(x, y) & 0xFFFFFFu) == 0xFF00FFu;
                off += qAlpha(shown.pixel(x, y)) != (magenta ? c.magentaAlpha : c.redAlpha);
            }
        EXPECT_EQ(off, 0) << c.name;
        DestroyWindow(w);
    }
    // A part of the image.
    HWND w = Make(0);
    // Right and bottom are exclusive: 10 to 20 and 10 to 25 give 10 by 15 pixels.
    const RECT part{10, 10, 20, 25};
    EXPECT_EQ(lwplatform::PresentedTopLevelImage(w, &part).size(), QSize(10, 15));
    // Only top-level windows have an image to present, so a child gets a null one.
    EXPECT_TRUE(lwplatform::PresentedTopLevelImage(MakeChild(w, 1, 0, 0, 5, 5)).isNull());
}

TEST_F(LayeredTest, AlphaZeroPixelsArePresentedWithTheirColours)
{
    HWND w = Make(0);
    BlitAlphaZero(w);
    // The composed image holds alpha 0 where the DIB was copied in …
    const QImage* composed = lwplatform::TopLevelImage(w);
    // The condition the test depends on: if the copy had left a full alpha, the check of the
    // presented image would prove nothing.
    ASSERT_EQ(qAlpha(composed->pixel(5, 5)), 0);
    // … and the window is presented with the DIB's colours, opaque.
    const QImage shown = lwplatform::PresentedTopLevelImage(w);
    EXPECT_EQ(shown.pixel(5, 5), 0xFF336699u);
    // Outside the 40 by 40 copy the painted magenta is still there, opaque as well.
    EXPECT_EQ(shown.pixel(50, 50), 0xFFFF00FFu);
}

// What the screen writes into its store's image: the window's colours, opaque, black outside the
// window's region, only within the part asked for; nothing into an image of another size or depth.
TEST_F(LayeredTest, OpaquePresentWritesThePartWithItsColoursAndBlackOutsideTheRegion)
{
    HWND w = Make(0);
    // The region leaves out the window's right 20 columns.
    ASSERT_TRUE(SetWindowRgn(w, CreateRectRgn(0, 0, 40, 60), TRUE));
    // Paints what the new region may have invalidated before the copy is made, since a later paint
    // would cover the copied pixels. The region is not deleted, because SetWindowRgn takes it
    // over.
    lwplatform::PaintPendingWindows();
    BlitAlphaZero(w);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage target(60, 60, format);
        target.fill(0x12345678u);
        // Reads the 32 bits as they are stored. QImage::pixel would convert them, and would report
        // full alpha for RGB32 whatever was written.
        const auto raw = [&target](int x, int y) { return reinterpret_cast<const quint32*>(target.constScanLine(y))[x]; };
        // Read back and not assumed, because filling may store the value differently from one
        // format to the other.
        const quint32 before = raw(5, 55);
        ASSERT_TRUE(lwplatform::PresentTopLevelOpaque(w, QRect(0, 0, 60, 50), target));
        EXPECT_EQ(raw(5, 5), 0xFF336699u) << "an alpha-zero pixel keeps its colour";
        EXPECT_EQ(raw(35, 45), 0xFFFF00FFu);
        // Column 45 is past the region's edge at 40, although the part asked for covers it.
        EXPECT_EQ(raw(45, 5), 0xFF000000u) << "outside the region";
        // The part has 50 rows, so row 55 must still hold the fill.
        EXPECT_EQ(raw(5, 55), before) << "below the part: untouched";
    }
    QImage small(30, 30, QImage::Format_RGB32);
    small.fill(0u);
    // The target has to match the window's size of 60 by 60; a part that would fit into the
    // smaller image does not help.
    EXPECT_FALSE(lwplatform::PresentTopLevelOpaque(w, QRect(0, 0, 30, 30), small));
    QImage grey(60, 60, QImage::Format_Grayscale8);
    EXPECT_FALSE(lwplatform::PresentTopLevelOpaque(w, QRect(0, 0, 60, 60), grey));
    EXPECT_FALSE(lwplatform::PresentTopLevelOpaque(MakeChild(w, 1, 0, 0, 5, 5), QRect(0, 0, 5, 5), small));
    // The fill was zero, and pixel() reports RGB32 with full alpha, so this is the fill still in
    // place.
    EXPECT_EQ(small.pixel(0, 0), 0xFF000000u) << "nothing written";
}

// A part that starts off a four-pixel step and ends between steps is written to its last column
// and not one further, in every row of it.
TEST_F(LayeredTest, OpaquePresentWritesAnUnevenPartToItsEdges)
{
    HWND w = Make(0);
    lwplatform::PaintPendingWindows();
    BlitAlphaZero(w);
    QImage target(60, 60, QImage::Format_RGB32);
    // The widths 33, 1, 3 and 58 all leave a remainder when divided by four, and the starts 3, 57
    // and 1 are off a multiple of four. The third part ends at the image's bottom-right corner,
    // where going one column too far would leave the row.
    for (const QRect part : {QRect(3, 2, 33, 7), QRect(0, 0, 1, 1), QRect(57, 40, 3, 20), QRect(1, 50, 58, 2)}) {
        // Filled anew for each part, so that pixels written for the one before do not pass for
        // this one's.
        target.fill(0x12345678u);
        const quint32 untouched = reinterpret_cast<const quint32*>(target.constScanLine(0))[0];
        ASSERT_TRUE(lwplatform::PresentTopLevelOpaque(w, part, target));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const quint32 raw = reinterpret_cast<const quint32*>(target.constScanLine(y))[x];
                // The expected value is the composed pixel with its alpha forced to full, taken
                // from the window itself, so copied, red and magenta pixels are all covered by one
                // rule.
                const quint32 window =
                    reinterpret_cast<const quint32*>(lwplatform::TopLevelImage(w)->constScanLine(y))[x] | 0xFF000000u;
                ASSERT_EQ(raw, part.contains(x, y) ? window : untouched)
                    << "part " << part.x() << "," << part.y() << " " << part.width() << "x" << part.height()
                    << " at " << x << "," << y;
            }
    }
}

// The screen back end on the offscreen platform.
class ScreenPresentTest : public LayeredTest {
protected:
    // The window system has to be up before the screen back end starts on it; the teardown goes
    // the other way round.
    void SetUp() override
    {
        LayeredTest::SetUp();
        ASSERT_TRUE(lwplatform::StartScreen());
    }
    void TearDown() override
    {
        lwplatform::StopScreen();
        LayeredTest::TearDown();
    }
    // Gives what the platform shows for the window, or a null image if it has no screen window;
    // the size checks in the tests catch that case.
    static QImage Grab(HWND w)
    {
        QWindow* q = lwplatform::ScreenWindowOf(w);
        if (!q)
            return QImage();
        // A platform window can be shown only once it is exposed, which takes some rounds of
        // events. The limit of 20 keeps a window that is never exposed from hanging the test.
        for (int i = 0; i < 20 && !q->isExposed(); ++i)
            lwplatform::ProcessScreenEvents();
        // Painting comes first and the events after it, so that the new pixels have been handed to
        // the surface when it is grabbed.
        lwplatform::PaintPendingWindows();
        lwplatform::ProcessScreenEvents();
        return q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(ScreenPresentTest, BackEndShowsAlphaZeroPixelsWithTheirColours)
{
    HWND w = Make(0);
    BlitAlphaZero(w);
    const QImage grabbed = Grab(w);
    ASSERT_EQ(grabbed.size(), QSize(60, 60));
    // Inside the copied square. The surface must get the colour itself, although the composed
    // image holds alpha 0 there.
    EXPECT_EQ(grabbed.pixel(5, 5), 0xFF336699u) << "not black";
    EXPECT_EQ(grabbed.pixel(50, 50), 0xFFFF00FFu);
}

TEST_F(ScreenPresentTest, BackEndAppliesLayeredAttributes)
{
    HWND w = Make(WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(w, RGB(255, 0, 255), 128, LWA_COLORKEY | LWA_ALPHA));
    const QImage grabbed = Grab(w);
    QWindow* q = lwplatform::ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // The key cuts the magenta pixels out of the window's shape; the alpha is its opacity.
    EXPECT_TRUE(q->mask().contains(QPoint(20, 20)));
    EXPECT_FALSE(q->mask().contains(QPoint(50, 50)));
    // 128 of 255 is about 0.502. Compared with a tolerance, as the value goes through floating
    // point.
    EXPECT_NEAR(q->opacity(), 128 / 255.0, 1e-3);
    // The pixels themselves reach the surface with their colours.
    ASSERT_EQ(grabbed.size(), QSize(60, 60));
    EXPECT_EQ(grabbed.pixel(20, 20), 0xFFFF0000u);
    // The keyed pixel is still magenta on the surface: only the mask hides it, and the pixels are
    // not changed for key or alpha.
    EXPECT_EQ(grabbed.pixel(50, 50), 0xFFFF00FFu);
    // Without the key the shape is whole again.
    ASSERT_TRUE(SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA));
    // In Qt an empty mask means that the window has no special shape, not that nothing is visible.
    // Dropping LWA_COLORKEY must therefore clear the mask and not fill it.
    EXPECT_TRUE(q->mask().isEmpty());
    EXPECT_NEAR(q->opacity(), 1.0, 1e-3);
}

TEST_F(ScreenPresentTest, LoadedCursorsAreMadeFromTheirPixels)
{
    HWND w = Make(0);
    lwtest::TestModule m;
    // Opaque blue throughout, so any pixel can stand for the whole picture.
    std::vector<std::uint32_t> colors(32 * 32, 0xFF0000FFu);
    // The hot spot of (3, 4) has two different values, so a swap of its coordinates would be
    // noticed below.
    ASSERT_TRUE(m.Add(RT_GROUP_CURSOR, "DRAG", lwtest::CursorFile(32, 32, 3, 4, colors, std::vector<bool>(32 * 32, false))));
    HCURSOR cursor = LoadCursorA(m.Handle(), "DRAG");
    ASSERT_NE(cursor, nullptr);
    HCURSOR previous = SetCursor(cursor);
    QWindow* q = lwplatform::ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // A cursor from a module has no standard shape to map to, so it has to arrive as a bitmap with
    // its own hot spot and pixels.
    EXPECT_EQ(q->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(q->cursor().hotSpot(), QPoint(3, 4));
    EXPECT_EQ(q->cursor().pixmap().toImage().pixel(10, 10), 0xFF0000FFu);
    // Put back before the cursor is destroyed, so that the window does not go on showing one that
    // is gone.
    SetCursor(previous);
    EXPECT_NE(q->cursor().shape(), Qt::BitmapCursor);
    DestroyCursor(cursor);
}

} // namespace
