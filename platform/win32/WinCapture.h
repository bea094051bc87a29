// Reading the screen, global hot keys and windows of other programs, as a screen capture needs them.
//
// Screen: BitBlt with the screen DC (GetDC of no window) as its source reads the primary screen as
// the user sees it: through Qt's screen grab on a real display, or from a test screen set with
// lwplatform::test::SetFakeScreen. Where the screen cannot be read in full (a Wayland session,
// where only the X clients would show), that BitBlt fails. Without a display and without a test
// screen the screen DC is the window system's own desktop, as for measuring and compatible bitmaps.
//
// Foreground: GetForegroundWindow gives the program's active top-level window; when it has none,
// the window the window manager names active (or the test screen's foreground window) as a handle
// of an outside window, which answers GetWindowRect (its frame), GetClientRect and ClientToScreen
// (its inner part). None gives null.
//
// Hot keys: RegisterHotKey grabs the key on the display for the whole desktop; each press posts
// WM_HOTKEY (wParam the id, lParam the modifiers in the low word and the key in the high word) to
// the window. It fails where no grab is possible: the key held by another program, a Wayland
// session, no display. Registering the same window and id again replaces the earlier key; the keys
// of a destroyed window are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinTypes.h"

#define MOD_ALT 0x0001u
#define MOD_CONTROL 0x0002u
#define MOD_SHIFT 0x0004u
#define MOD_WIN 0x0008u
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409u
#define ERROR_HOTKEY_NOT_REGISTERED 1419u

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);
// A cursor's picture and hot spot (ICONINFO with fIcon false), and drawing it with its mask, for
// the loaded cursors and for the standard ones (IDC_*), which are drawn here as 32 x 32 pictures
// of their shapes: the arrow (hot spot at its tip), the I-beam and the cross (hot spot at the
// centre); the other standard shapes draw as the arrow.
BOOL GetIconInfo(HCURSOR cursor, PICONINFO info);
BOOL DrawIcon(HDC dc, int x, int y, HCURSOR cursor);
// One input queue serves every window here: attaching always succeeds and changes nothing.
BOOL AttachThreadInput(DWORD attachThread, DWORD toThread, BOOL attach);

namespace lwplatform {

// The cursor the display shows where the mouse is over no window of the program (the X server's
// current cursor picture with its hot spot), as a cursor handle valid until the next call; null
// without a display that can tell.
HCURSOR OutsideCursor();

// True when the screen DC reads the screen the user sees (a display, or a test screen).
bool ScreenReadsDisplay();

namespace test {

// A screen for tests: pixels 0xAARRGGBB, rows top down; an outside foreground window (screen
// coordinates) used when the program has no active window; a refused read makes every screen
// BitBlt fail.
struct FakeScreen {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool readable = true;
    bool hasForeground = false;
    RECT foregroundFrame{};
    RECT foregroundClient{};
};

// Sets the test screen (null removes it); returns the previous one.
std::shared_ptr<const FakeScreen> SetFakeScreen(std::shared_ptr<const FakeScreen> screen);

struct HotKeyRegistration {
    HWND window = nullptr;
    int id = 0;
    UINT modifiers = 0;
    UINT key = 0;
};

// When set, the hook decides each registration instead of the display (true: the grab succeeds)
// and the registrations are kept for RegisteredHotKeys and FireHotKey. Returns the previous hook.
using HotKeyHook = std::function<bool(const HotKeyRegistration&)>;
HotKeyHook SetHotKeyHook(HotKeyHook hook);
// The live registrations, in the order they were made.
std::vector<HotKeyRegistration> RegisteredHotKeys();
// Posts WM_HOTKEY as a press of the key would; false when no registration holds it.
bool FireHotKey(UINT modifiers, UINT key);

} // namespace test
} // namespace lwplatform
