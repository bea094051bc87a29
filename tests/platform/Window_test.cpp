// Window tree: creation and destruction sequences, handles, longs, subclassing, geometry, hit
// testing, z-order and the default window procedure.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

namespace {

using WindowTest = WindowSystemTest;

// Answers FALSE before LogProc is reached, so CreateWindowExA gives up at its first message and
// WM_NCCREATE leaves no log entry.
LRESULT CALLBACK RefuseNcCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        return FALSE;
    return LogProc(window, message, wParam, lParam);
}

// Lets WM_NCCREATE pass with TRUE and fails WM_CREATE with -1. Refusing the earlier message as
// well would end creation one step too soon, and the clean-up after WM_CREATE would go untested.
LRESULT CALLBACK RefuseCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Called for the log entry and the default handling. Its result is dropped because the returns
    // below decide the answer.
    LogProc(window, message, wParam, lParam);
    if (message == WM_CREATE)
        return -1;
    return message == WM_NCCREATE ? TRUE : 0;
}

// Procedure that Subclass forwards to. It is null until a test stores what SetWindowLongPtrA
// returned, which must happen before the next message reaches Subclass.
WNDPROC g_original = nullptr;
// Call trace written by both Subclass and Original. It outlives a single send, so the test clears
// it before each step.
std::vector<std::string> g_order;

// Records an entry on each side of the forwarded call, which makes the nesting visible in g_order.
// With wParam 1 it returns 99 and neither the original procedure nor the second entry is reached.
// Messages other than WM_USER + 1 are forwarded without a trace.
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        g_order.push_back("subclass");
        if (wParam == 1)
            return 99; // swallowed
    }
    const LRESULT r = CallWindowProcA(g_original, window, message, wParam, lParam);
    if (message == WM_USER + 1)
        g_order.push_back("after original");
    return r;
}

// The answer 7 differs from the 99 in Subclass, so a sender can tell which procedure replied.
LRESULT CALLBACK Original(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        g_order.push_back("original");
        return 7;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Disowns every point it is asked about, so a hit test has to go on to the window below.
LRESULT CALLBACK TransparentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The exact lists hold only what Followed lets through. WM_GETMINMAXINFO, for one, is filtered out
// and cannot appear in them.
TEST_F(WindowTest, CreationSendsTheWindowsSequence)
{
    // Without WS_VISIBLE no show messages follow, so the list ends at WM_MOVE.
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    ASSERT_TRUE(top);
    EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_FALSE(IsWindowVisible(top));

    Log().clear();
    // The last argument 0 replaces MakeChild's default WS_VISIBLE, which keeps the child's list
    // free of show messages too.
    HWND child = MakeChild(top, 5, 1, 2, 30, 40, 0);
    ASSERT_TRUE(child);
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The parent hears of the new child after it has been created.
    ASSERT_EQ(CountOf(top, WM_PARENTNOTIFY), 1);
    // A null window selects the messages of all windows, so back() proves the notification came
    // after the child's own five.
    EXPECT_EQ(MessagesOf(nullptr).back(), WM_PARENTNOTIFY);
    // The low word carries the event and the high word the child's id, here 5.
    EXPECT_EQ(Log().back().wParam, MAKEWPARAM(WM_CREATE, 5));

    // A visible window is shown after the size and move messages.
    Log().clear();
    HWND shown = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    const auto seq = MessagesOf(shown);
    // Index of the first occurrence. A message that is not in the list yields the list's length,
    // which places it after all the others.
    auto pos = [&](UINT m) { return std::find(seq.begin(), seq.end(), m) - seq.begin(); };
    EXPECT_LT(pos(WM_CREATE), pos(WM_SIZE));
    EXPECT_LT(pos(WM_MOVE), pos(WM_SHOWWINDOW));
    EXPECT_LT(pos(WM_SHOWWINDOW), pos(WM_WINDOWPOSCHANGING));
    EXPECT_LT(pos(WM_WINDOWPOSCHANGING), pos(WM_WINDOWPOSCHANGED));
    EXPECT_TRUE(IsWindowVisible(shown));
    // Showing the popup also activates it, with no separate call.
    EXPECT_EQ(GetActiveWindow(), shown);
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow)
{
    // The same structure serves for both registrations, since a class keeps its own copy of the
    // values given to RegisterClassA.
    WNDCLASSA wc{};
    wc.lpfnWndProc = RefuseNcCreate;
    wc.lpszClassName = "RefuseNc";
    ASSERT_TRUE(RegisterClassA(&wc));
    wc.lpfnWndProc = RefuseCreate;
    wc.lpszClassName = "RefuseCreate";
    ASSERT_TRUE(RegisterClassA(&wc));

    EXPECT_EQ(CreateWindowExA(0, "RefuseNc", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(lwplatform::TopLevelWindows(false).empty());

    Log().clear();
    EXPECT_EQ(CreateWindowExA(0, "RefuseCreate", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(lwplatform::TopLevelWindows(false).empty());
    // WM_CREATE's refusal destroys the window with the usual messages.
    EXPECT_EQ(CountOf(nullptr, WM_DESTROY), 1);
    // The failed call returned null, so the test has no handle to ask for. The counts therefore
    // cover all windows, and the log was cleared just before this attempt.
    EXPECT_EQ(CountOf(nullptr, WM_NCDESTROY), 1);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A child needs a parent.
    EXPECT_EQ(CreateWindowExA(0, kLogClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The tree is top with children a and b, a1 inside a, and a popup owned by top. One DestroyWindow
// call on top has to take down all five.
TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
    HWND a = MakeChild(top, 1, 0, 0, 50, 50);
    HWND b = MakeChild(top, 2, 60, 0, 50, 50);
    HWND a1 = MakeChild(a, 3, 0, 0, 10, 10);
    HWND owned = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, top);
    ASSERT_TRUE(top && a && b && a1 && owned);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
    // This timer and the message posted next leave work pending for two windows that are about to
    // die. The end of the test checks that none of it is delivered.
    SetTimer(a1, 1, 10, nullptr);
    PostMessageA(b, WM_USER, 0, 0);

    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> seq;
    for (const auto& e : Log())
        if (e.message == WM_DESTROY || e.message == WM_NCDESTROY)
            seq.emplace_back(e.window, e.message);
    // WM_DESTROY runs from a parent down to its children, WM_NCDESTROY from the children back up.
    // b precedes a because the newest child is on top of the z-order. The owned popup finishes
    // both messages before top gets its first.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, // owned windows go first
        {top, WM_DESTROY},   {b, WM_DESTROY},       {a, WM_DESTROY},   {a1, WM_DESTROY},
        {b, WM_NCDESTROY},   {a1, WM_NCDESTROY},    {a, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(seq, expected);
    for (HWND h : {top, a, b, a1, owned})
        EXPECT_FALSE(IsWindow(h));
    // Nothing queued for the dead windows arrives, the timer included.
    Log().clear();
    // 100 ms on the manual clock is well past the timer's 10 ms, so a surviving timer would be due
    // when Pump runs.
    lwplatform::test::AdvanceClock(100);
    Pump();
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(DestroyWindow(top));
}

// A handle's value has the process tag in its upper 16 bits and a non-zero number in its lower 16.
// The HWND pointer is that same value widened, so it converts both ways without loss.
TEST_F(WindowTest, HandlesAreThirtyTwoBitValuesNamingTheProcess)
{
    HWND a = MakeTop(WS_POPUP, 0, 0, 10, 10);
    HWND b = MakeTop(WS_POPUP, 0, 0, 10, 10);
    const DWORD va = lwplatform::WindowHandleValue(a);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(a), va);
    EXPECT_EQ(lwplatform::WindowFromHandleValue(va), a);
    EXPECT_EQ(lwplatform::ProcessTagOfWindow(a), lwplatform::CurrentProcessTag());
    EXPECT_EQ(va >> 16, lwplatform::CurrentProcessTag());
    EXPECT_NE(va & 0xFFFF, 0u);
    EXPECT_NE(a, b);
    // A destroyed window's handle is not handed out again at once.
    DestroyWindow(a);
    HWND c = MakeTop(WS_POPUP, 0, 0, 10, 10);
    // If the value were reused at once, code still holding the old handle would reach the new
    // window, and the IsWindow check below would be true for the wrong one.
    EXPECT_NE(c, a);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
    EXPECT_EQ(lwplatform::ProcessTagOfWindow(GetDesktopWindow()), lwplatform::CurrentProcessTag());
    // This value needs more than 32 bits. It must be rejected as it is, not cut to 0x23456789 and
    // looked up.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123456789ull))));
}

TEST_F(WindowTest, WindowLongsAndExtraBytes)
{
    HWND top = MakeTop(WS_OVERLAPPED, 0, 0, 100, 100);
    HWND child = MakeChild(top, 42, 0, 0, 10, 10);
    // Overlapped windows always get a caption.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(top, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);
    // For a child, the menu argument of CreateWindowExA carries the id, so 42 comes back through
    // the long, GetDlgCtrlID and GetDlgItem alike.
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 42);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetDlgItem(top, 42), child);

    // Pointers stored through the 32-bit names keep all their bits on this system.
    int object = 0;
    SetWindowLongA(top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongA(top, GWLP_USERDATA)), &object);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(top, GWL_WNDPROC)), LogProc);

    // Extra bytes: 16 per window, 4 through the LONG form, 8 through the Ptr form.
    EXPECT_EQ(SetWindowLongA(top, 12, 0x11223344), 0);
    // Offset 12 is the last one where a 4-byte value fits: 12 + 4 = 16.
    EXPECT_EQ(GetWindowLongA(top, 12), 0x11223344);
    SetWindowLongPtrA(top, 0, static_cast<LONG_PTR>(0x0102030405060708ll));
    EXPECT_EQ(GetWindowLongPtrA(top, 0), static_cast<LONG_PTR>(0x0102030405060708ll));
    // The 4-byte read at offset 0 sees the low half of the 8-byte value, because the low bytes are
    // stored first.
    EXPECT_EQ(GetWindowLongA(top, 0), 0x05060708);
    struct Case { int index; bool ptr; };
    // Each index misses the valid range: 13 + 4 = 17 and 16 + 4 = 20 run past the 16 extra bytes,
    // 9 + 8 = 17 does so in the Ptr form, and -100 names no field.
    for (const Case c : {Case{13, false}, Case{16, false}, Case{9, true}, Case{-100, false}}) {
        // A returned 0 could also be a stored value, so the error is cleared first and then tells
        // the two apart.
        SetLastError(0);
        EXPECT_EQ(c.ptr ? GetWindowLongPtrA(top, c.index) : GetWindowLongA(top, c.index), 0) << c.index;
        EXPECT_EQ(GetLastError(), 1413u) << c.index;
    }
    // Both values come from RegisterLogClass, which the fixture calls with its default arguments.
    EXPECT_EQ(GetClassLongPtrA(top, GCL_CBWNDEXTRA), 16u);
    EXPECT_EQ(GetClassLongPtrA(top, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS));
}

TEST_F(WindowTest, SubclassedProcedureSeesMessagesFirst)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Original;
    wc.lpszClassName = "Subclassed";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND w = CreateWindowExA(0, "Subclassed", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    // The call returns the procedure it replaces. Subclass needs it for forwarding, so it is
    // stored before any message is sent.
    g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(g_original, Original);
    g_order.clear();
    // The 7 set by Original travels back through Subclass, which returns the forwarded result
    // unchanged.
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 0), 7);
    EXPECT_EQ(g_order, (std::vector<std::string>{"subclass", "original", "after original"}));
    // Posted messages go through the subclass as well.
    g_order.clear();
    // wParam 1 makes Subclass swallow the message, so the trace stops after one entry.
    PostMessageA(w, WM_USER + 1, 1, 0);
    Pump();
    EXPECT_EQ(g_order, (std::vector<std::string>{"subclass"}));
    // Restoring the original procedure ends the subclass.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
    g_order.clear();
    SendMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_order, (std::vector<std::string>{"original"}));
    // The class keeps its procedure.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetClassLongPtrA(w, GCLP_WNDPROC)), Original);
}

// Each row creates a 200 x 150 window at (100, 50) and derives its client area from the frame
// widths. For "overlapped" the client is 200 - 4 - 4 = 192 wide and 150 - 23 - 4 = 123 high, with
// its origin at (104, 73) on screen.
TEST_F(WindowTest, ClientAreaFollowsTheFrameStyles)
{
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
        // Used as four edge widths, not as a rectangle. The top one includes the caption.
        RECT insets; // left, top, right, bottom
    };
    const Case cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, 0, {4, 4 + 19, 4, 4}},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW, {4, 4 + 15, 4, 4}},
        {"dialog frame", WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, {3, 3 + 19, 3, 3}},
        {"border", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
        {"bare popup", WS_POPUP, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HWND w = MakeTop(c.style, 100, 50, 200, 150, c.exStyle);
        ASSERT_TRUE(w) << c.name;
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 200 - c.insets.left - c.insets.right) << c.name;
        EXPECT_EQ(client.bottom, 150 - c.insets.top - c.insets.bottom) << c.name;
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, 100 + c.insets.left) << c.name;
        EXPECT_EQ(origin.y, 50 + c.insets.top) << c.name;
        // AdjustWindowRectEx is the inverse.
        RECT r{0, 0, client.right, client.bottom};
        // Starts from the client size at origin 0. For "overlapped" the result is (-4, -23, 196,
        // 127), which is 200 x 150 again. Only the size is compared because the left and top turn
        // negative. FALSE means no menu bar.
        AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle);
        EXPECT_EQ(r.right - r.left, 200) << c.name;
        EXPECT_EQ(r.bottom - r.top, 150) << c.name;
        DestroyWindow(w);
    }
}

// Three nested windows, two of them with a 1-pixel border. Each level adds its position and its
// border to the children's screen coordinates.
TEST_F(WindowTest, CoordinatesOfNestedChildren)
{
    HWND top = MakeTop(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 200, 300, 300);
    HWND child = MakeChild(top, 1, 10, 20, 100, 100, WS_VISIBLE | WS_BORDER);
    HWND grand = MakeChild(child, 2, 5, 6, 20, 20);
    RECT r;
    GetWindowRect(grand, &r);
    // top client (101, 201) + child (10, 20) + child border 1 + (5, 6)
    EXPECT_EQ(r.left, 101 + 10 + 1 + 5);
    EXPECT_EQ(r.top, 201 + 20 + 1 + 6);
    EXPECT_EQ(r.right - r.left, 20);
    POINT p{3, 4};
    ClientToScreen(grand, &p);
    EXPECT_EQ(p.x, r.left + 3);
    ScreenToClient(grand, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    POINT pts[2] = {{0, 0}, {10, 10}};
    MapWindowPoints(grand, top, pts, 2);
    // Mapping stops at top's client area, so top's own position and border do not count: 10 + 1 +
    // 5 = 16.
    EXPECT_EQ(pts[0].x, 10 + 1 + 5);
    EXPECT_EQ(pts[1].y, 10 + 20 + 1 + 6);
    // Null stands for the screen.
    POINT s{0, 0};
    MapWindowPoints(top, nullptr, &s, 1);
    EXPECT_EQ(s.x, 101);
    // Moving the parent moves the children on screen, not in parent coordinates.
    MoveWindow(top, 0, 0, 300, 300, TRUE);
    GetWindowRect(grand, &r);
    // top's border still adds 1 now that the window sits at 0, giving 17.
    EXPECT_EQ(r.left, 1 + 10 + 1 + 5);
}

// Creation order matters: back comes first, so the later top lies over it wherever the two
// overlap.
TEST_F(WindowTest, HitTestingFindsTheDeepestVisibleEnabledWindow)
{
    HWND back = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 50, 50, 200, 200);
    HWND child = MakeChild(top, 1, 10, 10, 100, 100);
    HWND hidden = MakeChild(child, 2, 0, 0, 50, 50, 0);
    HWND disabled = MakeChild(top, 3, 120, 120, 50, 50, WS_VISIBLE | WS_DISABLED);
    ASSERT_TRUE(back && top && child && hidden && disabled);
    struct Case { POINT p; HWND expected; };
    // Points are on screen. child covers 60 to 160 and its hidden child 60 to 110, so (70, 70)
    // lies in both. The disabled child covers 170 to 220 and so contains (180, 180).
    const Case cases[] = {
        {{70, 70}, child},      // inside the child, over its hidden child
        {{55, 55}, top},        // top's client outside children
        {{180, 180}, top},      // disabled child: the parent gets the point
        {{10, 10}, back},       // only the back window there
        {{500, 500}, nullptr},  // nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFromPoint(c.p), c.expected) << c.p.x << "," << c.p.y;
    // These calls take points in the parent's client coordinates. A point inside the parent but on
    // no child gives the parent itself, and a point outside gives null.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{5, 5}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 5}), nullptr);
    EXPECT_EQ(ChildWindowFromPointEx(child, POINT{1, 1}, CWP_SKIPINVISIBLE), child);
    // With CWP_ALL, hidden children count too, unlike in WindowFromPoint.
    EXPECT_EQ(ChildWindowFromPointEx(child, POINT{1, 1}, CWP_ALL), hidden);

    // A window answering HTTRANSPARENT lets the point through to what lies beneath.
    WNDCLASSA wc{};
    wc.lpfnWndProc = TransparentProc;
    wc.lpszClassName = "Transparent";
    RegisterClassA(&wc);
    // The newest popup is on top and covers (10, 10), so only its answer to WM_NCHITTEST lets back
    // be found there.
    HWND glass = CreateWindowExA(0, "Transparent", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(glass);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), back);
}

TEST_F(WindowTest, WindowRegionShapesHitTesting)
{
    HWND back = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND round = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_EQ(WindowFromPoint(POINT{2, 2}), round);
    // After a successful call the window owns the region, so the test does not delete it. The copy
    // made below stays with the test and is deleted.
    ASSERT_EQ(SetWindowRgn(round, CreateEllipticRgn(0, 0, 100, 100), TRUE), 1);
    EXPECT_EQ(WindowFromPoint(POINT{2, 2}), back);   // the corner is outside the ellipse
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), round);
    // GetWindowRgn fills a region that already exists, so an empty one is made first.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(round, copy), 0);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    DeleteObject(copy);
    // A null region removes the shape, and the whole rectangle takes hits again.
    SetWindowRgn(round, nullptr, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{2, 2}), round);
    // A child's region works in its own window coordinates.
    HWND child = MakeChild(back, 1, 120, 120, 40, 40);
    // The region leaves only the child's lower right quarter, 140 to 160 on screen. (125, 125) is
    // (5, 5) in the child and falls outside, while (150, 150) is (30, 30) and falls inside.
    SetWindowRgn(child, CreateRectRgn(20, 20, 40, 40), FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{125, 125}), back);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), child);
}

TEST_F(WindowTest, DefaultHitTestOfTheFrame)
{
    // 4-pixel sizing frame, 19-pixel caption, close button at the caption's right end.
    HWND w = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    struct Case { int x, y; LRESULT hit; };
    // The window spans x 100 to 400 and y 100 to 300, and points are screen coordinates. (101,
    // 200) lies in the left 4 pixels, (200, 298) in the bottom 4. Where two edges meet, the corner
    // code wins over either edge.
    const Case cases[] = {
        {150, 110, HTCAPTION}, {395, 110, HTCLOSE},     {200, 200, HTCLIENT},
        {101, 200, HTLEFT},    {398, 200, HTRIGHT},     {200, 101, HTTOP},
        {200, 298, HTBOTTOM},  {101, 101, HTTOPLEFT},   {398, 298, HTBOTTOMRIGHT},
        {101, 298, HTBOTTOMLEFT}, {398, 101, HTTOPRIGHT}, {50, 50, HTNOWHERE},
    };
    // The message goes straight to w, so even (50, 50), which is outside the window, gets an
    // answer from its procedure.
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // Without a sizing frame the edges are plain border.
    HWND fixed = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(SendMessageA(fixed, WM_NCHITTEST, 0, MAKELPARAM(1, 50)), HTBORDER);
}

TEST_F(WindowTest, TextThroughMessages)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    char buffer[64];
    GetWindowTextA(w, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "top"); // the creation name, set by WM_NCCREATE
    // Lengths count bytes, not characters: two letters, two characters of two bytes each and a
    // final letter make 7. The literal is split before "e" because that letter would otherwise be
    // read as part of the hex escape.
    ASSERT_TRUE(SetWindowTextA(w, "Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(GetWindowTextLengthA(w), 7);
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC\xC3\x9F" "e");
    // A short buffer is cut at a character boundary and always terminated.
    EXPECT_EQ(GetWindowTextA(w, buffer, 4), 2);
    // Size 4 leaves 3 bytes beside the terminator. The third would be half of a two-byte
    // character, so only 2 are copied. Size 5 has room for the whole character and returns 4.
    EXPECT_STREQ(buffer, "Gr");
    EXPECT_EQ(GetWindowTextA(w, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC");
    EXPECT_EQ(GetWindowTextA(w, buffer, 0), 0);
    // Null text clears the title, the same as an empty string would.
    SetWindowTextA(w, nullptr);
    EXPECT_EQ(GetWindowTextLengthA(w), 0);
}

TEST_F(WindowTest, PropertiesAndClasses)
{
    HWND w = MakeTop(WS_POPUP, 0, 0, 10, 10);
    int a = 0, b = 0;
    EXPECT_TRUE(SetPropA(w, "Owner", &a));
    EXPECT_EQ(GetPropA(w, "OWNER"), &a); // names compare without case
    // A different spelling of the name replaces the existing entry, so only &b is left to be
    // removed.
    SetPropA(w, "owner", &b);
    EXPECT_EQ(GetPropA(w, "Owner"), &b);
    EXPECT_EQ(RemovePropA(w, "Owner"), &b);
    EXPECT_EQ(GetPropA(w, "Owner"), nullptr);

    // Registering the same class twice fails; lookups ignore case.
    WNDCLASSA wc{};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "LOGWINDOW";
    SetLastError(0);
    // The fixture has already registered "LogWindow", which matches this name without regard to
    // case.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), 1410u);
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "logwindow", &info));
    EXPECT_EQ(info.cbWndExtra, 16);
    char name[32];
    // The count leaves out the terminator, and the name keeps the spelling it was registered with.
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 9);
    EXPECT_STREQ(name, "LogWindow");
    // A class with windows stays; without them it goes.
    EXPECT_FALSE(UnregisterClassA(kLogClass, nullptr));
    DestroyWindow(w);
    // Later tests are not affected, since SetUp registers the class again.
    EXPECT_TRUE(UnregisterClassA(kLogClass, nullptr));
    EXPECT_EQ(CreateWindowExA(0, kLogClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // Bad registrations.
    wc.lpszClassName = "";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    wc.lpszClassName = "Negative";
    // The procedure and the name are valid here, so the negative size is the only reason left to
    // refuse.
    wc.cbWndExtra = -4;
    EXPECT_EQ(RegisterClassA(&wc), 0);
}

TEST_F(WindowTest, ZOrderKeepsTopmostWindowsAbove)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND pinned = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, WS_EX_TOPMOST);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // A new window goes on top of the ordinary windows, under the topmost ones.
    EXPECT_EQ(lwplatform::TopLevelWindows(true), (std::vector<HWND>{pinned, b, a}));
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(lwplatform::TopLevelWindows(true), (std::vector<HWND>{pinned, a, b}));
    // HWND_BOTTOM does not take the topmost state away, so pinned still comes first. Only
    // HWND_NOTOPMOST clears it, and the same HWND_BOTTOM call then sends the window to the very
    // end.
    SetWindowPos(pinned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(lwplatform::TopLevelWindows(true).front(), pinned);
    SetWindowPos(pinned, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindowLongA(pinned, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    SetWindowPos(pinned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(lwplatform::TopLevelWindows(true).back(), pinned);

    // An owned window stays above its owner when the owner comes to the top.
    HWND owned = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, b);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(lwplatform::TopLevelWindows(true)[0], a);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // a was above both b and owned before the call, so raising b must have carried owned up with
    // it.
    EXPECT_EQ(lwplatform::TopLevelWindows(true), (std::vector<HWND>{owned, b, a, pinned}));

    // Children: newest on top; GetWindow walks the list.
    HWND c1 = MakeChild(a, 1, 0, 0, 5, 5);
    HWND c2 = MakeChild(a, 2, 0, 0, 5, 5);
    EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDPREV), c2);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), nullptr);
    SetWindowPos(c1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_CHILD), c1);
    // The second argument names the window to be placed behind, so c1 goes directly below c2 and
    // c2 becomes the first child.
    SetWindowPos(c1, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
}

TEST_F(WindowTest, TreeQueries)
{
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND popup = MakeTop(WS_POPUP, 0, 0, 10, 10, 0, top);
    HWND child = MakeChild(top, 1, 0, 0, 10, 10);
    HWND grand = MakeChild(child, 2, 0, 0, 5, 5);
    HWND other = MakeChild(top, 3, 0, 0, 10, 10);
    EXPECT_EQ(GetParent(child), top);
    // A top-level window without an owner has no parent here, although GA_PARENT below reports the
    // desktop.
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetParent(popup), top); // a popup's parent is its owner
    EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    // GA_ROOTOWNER follows owners as well as parents, whereas IsChild below does not count an
    // owned popup as a child.
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), top);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(child, other));
    EXPECT_FALSE(IsChild(top, popup));

    std::vector<HWND> seen;
    // The callback captures nothing, so the vector's address travels through the LPARAM.
    EnumChildWindows(top, [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&seen));
    // Siblings come newest first, and each window is followed directly by its own descendants.
    EXPECT_EQ(seen, (std::vector<HWND>{other, child, grand}));
    seen.clear();
    EnumChildWindows(top, [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        // FALSE ends the enumeration after the first window, hence the size of 1.
        return FALSE;
    }, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.size(), 1u);

    // Re-parenting keeps the coordinates relative to the new parent.
    HWND second = MakeTop(WS_POPUP, 500, 500, 100, 100);
    // Places the child at (7, 8) in its parent. Under second, a frameless popup at (500, 500),
    // that becomes (507, 508) on screen.
    SetWindowPos(child, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(SetParent(child, second), top);
    EXPECT_EQ(GetParent(child), second);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 507);
    EXPECT_EQ(r.top, 508);
    // grand is inside child, which is now inside second, so the call would close the tree into a
    // loop.
    EXPECT_EQ(SetParent(second, grand), nullptr); // a window cannot go under its own descendant
    // MakeTop gives its windows the same title, so only a non-null result is checked, not which
    // window it is.
    EXPECT_TRUE(FindWindowA(kLogClass, "top"));
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
}

TEST_F(WindowTest, EnablingShowingAndClosing)
{
    HWND top = MakeTop(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND child = MakeChild(top, 1, 0, 0, 10, 10);
    Log().clear();
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(EnableWindow(top, FALSE)); // it was enabled
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, FALSE));  // already disabled: no message
    EXPECT_TRUE(EnableWindow(top, TRUE));
    std::vector<LoggedMessage> enables;
    for (const auto& e : Log())
        if (e.message == WM_ENABLE)
            enables.push_back(e);
    // Three calls but two messages: the repeated disable changed nothing.
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(enables[1].wParam, static_cast<WPARAM>(TRUE));

    // A visible child of a hidden parent is not visible.
    EXPECT_FALSE(IsWindowVisible(child));
    Log().clear();
    // ShowWindow returns the earlier visibility, so the first show gives FALSE and the first hide
    // TRUE.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(CountOf(top, WM_SHOWWINDOW), 1);
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_FALSE(ShowWindow(top, SW_HIDE));

    // WM_CLOSE destroys by default.
    SendMessageA(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, SetWindowPosSendsSizeAndMoveOnlyForChanges)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Log().clear();
    // SWP_NOSIZE makes the two zeros after the position count for nothing, so the size stays 100 x
    // 100.
    SetWindowPos(w, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(CountOf(w, WM_MOVE), 1);
    EXPECT_EQ(CountOf(w, WM_SIZE), 0);
    Log().clear();
    // The position equals the current one, so only the size differs and no WM_MOVE is due.
    MoveWindow(w, 10, 10, 120, 80, TRUE);
    EXPECT_EQ(CountOf(w, WM_MOVE), 0);
    ASSERT_EQ(CountOf(w, WM_SIZE), 1);
    for (const auto& e : Log()) {
        if (e.message == WM_SIZE) {
            // WM_SIZE carries the client size, width in the low word and height in the high word.
            // It equals the window size because a bare popup has no frame.
            EXPECT_EQ(e.lParam, MAKELPARAM(120, 80));
        }
    }
    // The window's image must follow the new size as well, not just the rectangle.
    const QImage* image = lwplatform::TopLevelImage(w);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 120);
    EXPECT_EQ(image->height(), 80);
}

// Plain TEST without the fixture, since these helpers work on rectangles alone and need no window.
TEST(RectTest, RectangleHelpers)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    const RECT expected{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&r, &expected));
    RECT far{30, 30, 40, 40};
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    // A failed intersection empties the output, so the result of the earlier call does not linger
    // in r.
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.right, 20);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5})); // right and bottom edges are outside
    RECT top{0, 0, 10, 4};
    // top spans the full width of a, so what remains is still one rectangle, from y 4 to 10.
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_EQ(r.top, 4);
    // Each edge moves outwards, so left becomes 0 - 2 and bottom 10 + 3.
    InflateRect(&a, 2, 3);
    EXPECT_EQ(a.left, -2);
    EXPECT_EQ(a.bottom, 13);
}
