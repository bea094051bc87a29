// Screen capture's platform side. Headless: the screen DC reads the test screen (and stays the
// window system's desktop without one), a refused read fails the blit, the test screen's foreground
// window answers as an outside window, and hot keys are recorded, replaced and fired through the
// hook. On a real display (a virtual X server started by the test): the screen read equals
// ImageMagick's grab of the root window, another client's window named active is the foreground
// window with its frame and inner area, a hot key fires on injected keys, and a key held by another
// client cannot be registered, and over no window of ours the server's cursor is the one shown.
#include "tests/support/XCaptureClient.h"
#include "XClientSupport.h"

#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/win32/WinCapture.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// X keysyms of the keys the display test presses.
constexpr unsigned long kKeyControlLCapture = 0xFFE3;
constexpr unsigned long kKeyF9Capture = 0xFFC6;
constexpr unsigned long kKeyF8Capture = 0xFFC5;

// A 32-bit top-down DIB section with its memory DC.
struct CaptureTarget {
    // The destructor puts back what SelectObject returned here, so this has to stay untouched
    // while the target lives.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Points into the pixel memory of the DIB section. It belongs to the bitmap and is gone once
    // the bitmap is deleted, so it is not freed separately.
    std::uint32_t* bits = nullptr;
    int width = 0;
    // Only the width is kept, because At() needs it as the row stride. At 32 bits a pixel the rows
    // carry no padding, so the stride in pixels equals the width.
    CaptureTarget(int w, int h) : width(w)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the DIB top-down: row 0 comes first in memory, and At() can
        // index y * width + x without flipping.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    // The old bitmap goes back into the DC first, since GDI does not delete a bitmap that is still
    // selected.
    ~CaptureTarget()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Gives the pixel as 0xRRGGBB, which is the reverse byte order of a COLORREF from RGB(). The
    // coordinates are not checked, so callers stay inside the size given to the constructor.
    std::uint32_t At(int x, int y) const
    {
        // GDI may batch drawing calls, so they are flushed before the memory is read directly.
        GdiFlush();
        return bits[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu;
    }
};

// Copies a screen rectangle into the target; the blit's answer.
bool ReadScreen(CaptureTarget& target, const RECT& r)
{
    HDC screen = GetDC(nullptr);
    // The rectangle's right and bottom are exclusive, and the copy lands at the target's top left
    // corner: {150, 60, 190, 90} copies 40 by 30 pixels, with screen pixel (150, 60) arriving at
    // (0, 0).
    const BOOL ok = BitBlt(target.dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return ok != FALSE;
}

// A window procedure has no parameter for a test's own data, so both procedures here append to
// this one list and the tests read it. It outlives a single test, which is why both fixtures clear
// it in SetUp.
std::vector<MSG>& HotKeysSeenCapture()
{
    static std::vector<MSG> seen;
    return seen;
}

// Records the hot key messages that reach the window and leaves the rest to the default procedure.
// Only the four values a window procedure receives are filled in; the time and point of the MSG
// stay zero.
LRESULT CALLBACK HotKeyProcCapture(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY) {
        MSG m{};
        m.hwnd = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        HotKeysSeenCapture().push_back(m);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window is created without WS_VISIBLE, so it stays hidden until a test shows it. The
// registration's answer is not looked at; the caller sees a failure as a null window.
HWND MakeHotKeyWindowCapture()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = HotKeyProcCapture;
    wc.lpszClassName = "CaptureHotKeyWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "CaptureHotKeyWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches what is already queued and returns as soon as the queue is empty, without waiting. A
// hot key test calls it between firing the key and looking at the list.
void PumpCaptureHeadless()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Each test starts from a reset window system with no recorded hot keys, and leaves neither a test
// screen nor a hook behind for the next one.
class CaptureHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        HotKeysSeenCapture().clear();
    }
    void TearDown() override
    {
        lwplatform::test::SetFakeScreen(nullptr);
        // The hot key test's hook refers to a local variable of the test body, which no longer
        // exists here, so the hook must be dropped before anything can register a key again.
        lwplatform::test::SetHotKeyHook({});
        lwplatform::test::ResetWindowSystem();
    }
    // Builds a screen whose pixel colours are computed from their own coordinates, so a test can
    // tell from a copied pixel where it was read.
    static std::shared_ptr<lwplatform::test::FakeScreen> Screen(int w, int h)
    {
        auto s = std::make_shared<lwplatform::test::FakeScreen>();
        s->width = w;
        s->height = h;
        // Row by row, so pixel (x, y) ends up at index y * w + x.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s->pixels.push_back(lwtest::OutsidePatternColor(x, y));
        return s;
    }
};

} // namespace

TEST_F(CaptureHeadlessTest, ScreenDcReadsTheTestScreenAndFailsWhereItCannot)
{
    CaptureTarget target(40, 30);
    // Without a test screen and a display the screen DC is the desktop, as before: the blit works.
    EXPECT_TRUE(ReadScreen(target, RECT{0, 0, 40, 30}));
    lwplatform::test::SetFakeScreen(Screen(200, 100));
    EXPECT_TRUE(lwplatform::ScreenReadsDisplay());
    // The last pixel copied is (189, 89), at (39, 29) in the target, because right and bottom are
    // exclusive.
    ASSERT_TRUE(ReadScreen(target, RECT{150, 60, 190, 90}));
    EXPECT_EQ(target.At(0, 0), lwtest::OutsidePatternColor(150, 60));
    EXPECT_EQ(target.At(39, 29), lwtest::OutsidePatternColor(189, 89));
    // Beyond the screen's edge nothing is read: the target keeps its pixels there.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 40, 30};
    FillRect(target.dc, &all, white);
    DeleteObject(white);
    // The screen is 200 wide, so of the 40 columns from 180 on just the first 20 exist. Target
    // column 19 is screen column 199; column 20 would be 200 and keeps the white filled in above.
    ASSERT_TRUE(ReadScreen(target, RECT{180, 0, 220, 30}));
    EXPECT_EQ(target.At(19, 5), lwtest::OutsidePatternColor(199, 5));
    EXPECT_EQ(target.At(20, 5), 0xFFFFFFu);
    // A stretched read goes through the same source.
    HDC screen = GetDC(nullptr);
    // Source and destination are both 20 by 15, so nothing is scaled and the pixel can be compared
    // exactly.
    EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 20, 15, screen, 10, 10, 20, 15, SRCCOPY));
    EXPECT_EQ(target.At(0, 0), lwtest::OutsidePatternColor(10, 10));
    // A screen that cannot be read fails the blit instead of giving black.
    auto refused = Screen(200, 100);
    refused->readable = false;
    lwplatform::test::SetFakeScreen(refused);
    // The DC was obtained while the readable screen was still set, so this also shows that the
    // blit asks the screen current at the time of the call.
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 10, 10, screen, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(target.dc, 0, 0, 10, 10, screen, 0, 0, 10, 10, SRCCOPY));
    ReleaseDC(nullptr, screen);
}

TEST_F(CaptureHeadlessTest, ForegroundFallsBackToTheOutsideWindow)
{
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    auto s = Screen(300, 200);
    s->hasForeground = true;
    s->foregroundFrame = RECT{10, 20, 110, 140};
    // Both rectangles are in screen coordinates. GetClientRect moves the inner one to the origin:
    // 106 - 14 = 92 wide and 136 - 44 = 92 high. ClientToScreen adds its corner, so (1, 2) becomes
    // (15, 46).
    s->foregroundClient = RECT{14, 44, 106, 136};
    lwplatform::test::SetFakeScreen(s);
    HWND outside = GetForegroundWindow();
    ASSERT_NE(outside, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(outside, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 140);
    ASSERT_TRUE(GetClientRect(outside, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 92);
    EXPECT_EQ(r.bottom, 92);
    POINT p{1, 2};
    ASSERT_TRUE(ClientToScreen(outside, &p));
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 46);
    // The program's own active window comes first.
    HWND own = MakeHotKeyWindowCapture();
    // The test screen still reports its outside window here, so the answer below shows which of
    // the two wins.
    ShowWindow(own, SW_SHOW);
    SetActiveWindow(own);
    EXPECT_EQ(GetForegroundWindow(), own);
    DestroyWindow(own);
    // With no foreground window on the screen there is none.
    lwplatform::test::SetFakeScreen(Screen(300, 200));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // The handle from before no longer answers once the screen has no foreground window.
    EXPECT_FALSE(GetWindowRect(outside, &r));
}

TEST_F(CaptureHeadlessTest, HotKeysAreRecordedReplacedRefusedAndFired)
{
    HWND window = MakeHotKeyWindowCapture();
    // No display and no hook: no grab is possible.
    EXPECT_FALSE(RegisterHotKey(window, 1, MOD_CONTROL, VK_F9));
    bool grant = true;
    // The hook decides whether a grab is granted. It reads the variable by reference, so changing
    // grant later changes the answer without setting a new hook.
    lwplatform::test::SetHotKeyHook([&](const lwplatform::test::HotKeyRegistration&) { return grant; });
    ASSERT_TRUE(RegisterHotKey(window, 1, MOD_CONTROL, VK_F9));
    ASSERT_TRUE(RegisterHotKey(window, 1, MOD_ALT, VK_F1));
    auto keys = lwplatform::test::RegisteredHotKeys();
    ASSERT_EQ(keys.size(), 1u) << "the same window and id: the earlier key is replaced";
    EXPECT_EQ(keys[0].modifiers, static_cast<UINT>(MOD_ALT));
    // The replaced combination must be gone from firing as well as from the list.
    EXPECT_FALSE(lwplatform::test::FireHotKey(MOD_CONTROL, VK_F9));
    ASSERT_TRUE(lwplatform::test::FireHotKey(MOD_ALT, VK_F1));
    PumpCaptureHeadless();
    ASSERT_EQ(HotKeysSeenCapture().size(), 1u);
    EXPECT_EQ(HotKeysSeenCapture()[0].wParam, 1u);
    // As in Win32, wParam carries the id given at registration, and lParam has the modifiers in
    // the low word and the virtual key in the high word.
    EXPECT_EQ(HotKeysSeenCapture()[0].lParam, MAKELPARAM(MOD_ALT, VK_F1));
    grant = false;
    EXPECT_FALSE(RegisterHotKey(window, 2, MOD_ALT, VK_F2));
    // A refused registration leaves no entry behind: the one key is still id 1.
    EXPECT_EQ(lwplatform::test::RegisteredHotKeys().size(), 1u);
    EXPECT_TRUE(UnregisterHotKey(window, 1));
    EXPECT_FALSE(UnregisterHotKey(window, 1));
    EXPECT_TRUE(lwplatform::test::RegisteredHotKeys().empty());
    EXPECT_FALSE(RegisterHotKey(nullptr, 3, 0, VK_F3));
    DestroyWindow(window);
}

TEST_F(CaptureHeadlessTest, StandardAndLoadedCursorsAnswerWithTheirHotSpots)
{
    struct Row {
        LPCSTR id;
        LONG hotX, hotY;
    };
    const Row rows[] = {{IDC_ARROW, 0, 0}, {IDC_IBEAM, 16, 16}, {IDC_CROSS, 16, 16}};
    for (const Row& row : rows) {
        HCURSOR cursor = LoadCursorA(nullptr, row.id);
        ASSERT_NE(cursor, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(static_cast<LONG>(info.xHotspot), row.hotX);
        EXPECT_EQ(static_cast<LONG>(info.yHotspot), row.hotY);
        // GetIconInfo hands out bitmaps that the caller owns, so both are deleted in each round.
        // The cursor itself is a shared standard one and is not destroyed.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        // Drawn with its mask: some pixels change, the corner far from the shape does not.
        CaptureTarget target(40, 40);
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        RECT all{0, 0, 40, 40};
        FillRect(target.dc, &all, grey);
        DeleteObject(grey);
        ASSERT_TRUE(DrawIcon(target.dc, 0, 0, cursor));
        int changed = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                changed += target.At(x, y) != 0x808080u;
        // A loose lower bound: the test asks for a visible shape, not for an exact drawing.
        EXPECT_GT(changed, 10);
        EXPECT_EQ(target.At(31, 0), 0x808080u);
    }
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(12345)), nullptr));
}

// ---------------------------------------------------------------------------------------------
// On the X server.

namespace {

// Pumps until the condition holds or the time is up; the condition's last answer.
bool PumpUntilCapture(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the clock, so one that already holds returns without pumping.
    // It is asked once more at the end, so it runs at least twice on success and must bear being
    // repeated.
    while (!condition() && std::chrono::steady_clock::now() < end)
        lwtest::PumpDisplay(std::chrono::milliseconds(20));
    return condition();
}

// Paints a 96 by 64 pattern of 8-pixel squares whose colour follows from their position, and
// records hot keys as the headless procedure does, so one window class serves the display tests.
LRESULT CALLBACK PatternProcCapture(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        for (int y = 0; y < 64; y += 8)
            for (int x = 0; x < 96; x += 8) {
                // The masks wrap values beyond a byte: in the last column, x = 88 gives 264, which
                // becomes 8. The square at (8, 16) gets red 24, green 64 and blue 48.
                HBRUSH b = CreateSolidBrush(RGB((x * 3) & 0xFF, (y * 4) & 0xFF, ((x + y) * 2) & 0xFF));
                RECT r{x, y, x + 8, y + 8};
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
        // BeginPaint and EndPaint mark the area as painted; without them WM_PAINT would keep
        // coming back.
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_HOTKEY) {
        MSG m{};
        m.hwnd = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        HotKeysSeenCapture().push_back(m);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// For tests that need a running X server; CaptureDisplay below starts one and runs them by this
// fixture's name. A failed ASSERT in SetUp skips the test body, but TearDown still runs.
class CaptureDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseRealClock();
        ASSERT_TRUE(lwplatform::StartScreen());
        ASSERT_TRUE(lwplatform::ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PatternProcCapture;
        wc.lpszClassName = "CapturePattern";
        RegisterClassA(&wc);
        HotKeysSeenCapture().clear();
    }
    void TearDown() override
    {
        // The windows go first, while the screen they are shown on is still running.
        lwplatform::test::ResetWindowSystem();
        lwplatform::StopScreen();
    }
};

} // namespace

LW_CHILD_TEST_F(CaptureDisplayChild, WholeScreenEqualsTheRootWindowGrabbedByImageMagick)
{
    HWND window = CreateWindowExA(0, "CapturePattern", "", WS_POPUP | WS_VISIBLE, 200, 150, 96, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The window reaches the X server asynchronously, so reading before it is exposed could miss
    // the pattern.
    ASSERT_NE(lwtest::WaitExposed(window), nullptr);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 1024);
    CaptureTarget ours(w, h);
    ASSERT_TRUE(ReadScreen(ours, RECT{0, 0, w, h}));
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string file = std::string(profile ? profile : "/tmp") + "/capture-root.ppm";
    const std::string command = "/usr/bin/import -window root " + file;
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage theirs(QString::fromStdString(file));
    // The image is already loaded into memory, and removing the file before the checks means a
    // failing one leaves nothing behind.
    std::filesystem::remove(file);
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(theirs.width(), w);
    ASSERT_EQ(theirs.height(), h);
    // Differences are counted and checked once, so a mismatch gives one number instead of up to
    // 1,310,720 failures. The mask drops the alpha byte that QImage::pixel puts on top.
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differing += ours.At(x, y) != (theirs.pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(differing, 0);
    // Our window's pattern is in it.
    EXPECT_EQ(ours.At(200 + 8, 150 + 16), (24u << 16) | (64u << 8) | 48u);
}

LW_CHILD_TEST_F(CaptureDisplayChild, AnotherClientsActiveWindowIsTheForegroundWithFrameAndInnerArea)
{
    // Left, right, top and bottom, in that order. Around the 160 by 90 area at (300, 200) the
    // frame becomes 300 - 4 = 296, 200 - 20 = 180, 300 + 160 + 6 = 466 and 200 + 90 + 5 = 295.
    const int extents[4] = {4, 6, 20, 5};
    lwtest::XCaptureClient* client = lwtest::OpenPatternWindow(300, 200, 160, 90, extents);
    ASSERT_NE(client, nullptr);
    // News of another client's window arrives as X events, so the answer changes only after
    // pumping. The same holds for its closing at the end.
    ASSERT_TRUE(PumpUntilCapture([] { return GetForegroundWindow() != nullptr; }));
    HWND foreground = GetForegroundWindow();
    ASSERT_NE(foreground, nullptr);
    RECT frame{}, client_{};
    ASSERT_TRUE(GetWindowRect(foreground, &frame));
    EXPECT_EQ(frame.left, 296);
    EXPECT_EQ(frame.top, 180);
    EXPECT_EQ(frame.right, 466);
    EXPECT_EQ(frame.bottom, 295);
    ASSERT_TRUE(GetClientRect(foreground, &client_));
    EXPECT_EQ(client_.right, 160);
    EXPECT_EQ(client_.bottom, 90);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(foreground, &origin));
    EXPECT_EQ(origin.x, 300);
    EXPECT_EQ(origin.y, 200);
    CaptureTarget inner(160, 90);
    // Reads exactly the inner area, so a wrong origin would shift the pattern and show up as
    // differing pixels.
    ASSERT_TRUE(ReadScreen(inner, RECT{origin.x, origin.y, origin.x + 160, origin.y + 90}));
    int differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            differing += inner.At(x, y) != lwtest::OutsidePatternColor(x, y);
    EXPECT_EQ(differing, 0);
    lwtest::CloseXCaptureClient(client);
    EXPECT_TRUE(PumpUntilCapture([] { return GetForegroundWindow() == nullptr; }));
}

LW_CHILD_TEST_F(CaptureDisplayChild, HotKeyFiresOnInjectedKeysAndAKeyHeldElsewhereIsRefused)
{
    // The window stays hidden; a hot key does not need a visible or focused one.
    HWND window = CreateWindowExA(0, "CapturePattern", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterHotKey(window, 0xA000, MOD_CONTROL, VK_F9));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyControlLCapture, true));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF9Capture, true));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF9Capture, false));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyControlLCapture, false));
    ASSERT_TRUE(PumpUntilCapture([] { return !HotKeysSeenCapture().empty(); }));
    EXPECT_EQ(HotKeysSeenCapture()[0].hwnd, window);
    EXPECT_EQ(HotKeysSeenCapture()[0].wParam, 0xA000u);
    // F9 alone is not the key: once Ctrl+F8 typed after it has fired its own hot key, F9 has
    // fired none.
    ASSERT_TRUE(RegisterHotKey(window, 0xA001, MOD_CONTROL, VK_F8));
    // Waiting for nothing to happen would need a guessed delay. Instead Ctrl+F8 follows as a
    // marker: keys are handled in order, so when its message is here, one from F9 alone would have
    // come before it and the count would be 3 instead of 2.
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF9Capture, true));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF9Capture, false));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyControlLCapture, true));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF8Capture, true));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyF8Capture, false));
    ASSERT_TRUE(lwtest::FakeXKey(kKeyControlLCapture, false));
    // back() needs a non-empty list, which the first hot key above has ensured.
    ASSERT_TRUE(PumpUntilCapture([] { return HotKeysSeenCapture().back().wParam == 0xA001u; }));
    ASSERT_EQ(HotKeysSeenCapture().size(), 2u);
    EXPECT_TRUE(UnregisterHotKey(window, 0xA001));
    // Released, the key is free for another client.
    ASSERT_TRUE(UnregisterHotKey(window, 0xA000));
    // The X server grants a key combination to one client at a time, so this grab depends on our
    // own having been released just before.
    lwtest::XCaptureClient* holder = lwtest::HoldControlKeyGrab(kKeyF9Capture);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(RegisterHotKey(window, 0xA000, MOD_CONTROL, VK_F9));
    lwtest::CloseXCaptureClient(holder);
    // With the other client gone its grab is gone too, so the same registration succeeds again.
    EXPECT_TRUE(RegisterHotKey(window, 0xA000, MOD_CONTROL, VK_F9));
    EXPECT_TRUE(UnregisterHotKey(window, 0xA000));
}

LW_CHILD_TEST_F(CaptureDisplayChild, OverNoWindowOfOursTheServersCursorIsTheOneShown)
{
    ASSERT_TRUE(lwtest::FakeXClick(640, 500)); // the pointer over the bare root window
    HCURSOR cursor = nullptr;
    // The condition also stores the cursor, so after success the variable holds the answer of the
    // last call.
    ASSERT_TRUE(PumpUntilCapture([&] { return (cursor = lwplatform::OutsideCursor()) != nullptr; }));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    BITMAP colour{};
    ASSERT_NE(GetObjectA(info.hbmColor, sizeof colour, &colour), 0);
    // The cursor's shape depends on the server, so the test checks what holds for any shape: the
    // hot spot lies inside the image, and drawing it changes something.
    EXPECT_LT(static_cast<LONG>(info.xHotspot), colour.bmWidth);
    EXPECT_LT(static_cast<LONG>(info.yHotspot), colour.bmHeight);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    CaptureTarget target(64, 64);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT all{0, 0, 64, 64};
    FillRect(target.dc, &all, grey);
    DeleteObject(grey);
    ASSERT_TRUE(DrawIcon(target.dc, 0, 0, cursor));
    int changed = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            changed += target.At(x, y) != 0x808080u;
    EXPECT_GT(changed, 0);
}

// The one test here that an ordinary run needs for the display part: it checks that the outside
// tools exist, runs the four child tests on a virtual display and judges them by exit code and
// output.
TEST(CaptureDisplay, ScreenReadForegroundAndHotKeysOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/import", X_OK) == 0, "ImageMagick's import");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string savedBus = bus ? bus : "";
    // The child run inherits this environment, so it does not reach the user's session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("CaptureDisplayChild.*", "capture-display");
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // A filter that matches no test also exits with 0, so the number of passed tests is checked
    // too. It has to be raised when a test is added to CaptureDisplayChild.
    EXPECT_NE(run.output.find("[  PASSED  ] 4 tests"), std::string::npos) << run.output;
}
