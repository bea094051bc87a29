// Shared state of the window system's own source files (not for use outside platform/win32).
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lwplatform::detail {

struct WindowClass {
    std::string name;
    std::string key; // lower-case name
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    std::vector<BYTE> extra;
    bool system = false;
    // A dialog class: its window slots DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER hold pointer-sized
    // values whichever form of SetWindowLong writes them.
    bool dialog = false;
};

// The scroll information of one scroll bar: a frame bar of a window (WinScrollBar.cpp) or the
// "ScrollBar" control.
struct ScrollData {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;      // the thumb's place while it is dragged
    bool tracking = false;
    UINT disabledArrows = 0; // ESB_ bits
    bool known = false;      // a frame bar set or shown at least once
    int pressedPart = 0;     // the part held down (drawn pressed), 0 for none
    int thickness = 0;       // frame bars: width across the bar, 0 for the system metric
    int arrowLength = 0;     // frame bars: the arrows' length along the bar, 0 for the system metric
};

struct Window {
    DWORD handle = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;            // the desktop for top-level windows; null for the desktop
    HWND owner = nullptr;             // top-level windows only
    std::vector<HWND> children;       // z-order, topmost first
    RECT rect{};                      // window rectangle in the parent's client coordinates
    RECT client{};                    // client rectangle in the same coordinates
    LONG_PTR id = 0;                  // child windows: the control id; others: the menu
    std::string text;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    std::map<std::string, HANDLE> props;
    HRGN region = nullptr;            // window region (window coordinates), owned
    // Painting.
    QRegion update;                   // client coordinates
    bool frameDirty = false;          // the non-client area waits for WM_NCPAINT
    bool eraseNeeded = false;
    bool internalPaint = false;
    bool painting = false;
    std::unique_ptr<QImage> image;    // top-level windows: the composed image
    std::vector<std::unique_ptr<QImage>> retiredImages; // replaced while a DC still drew into them
    // Life.
    bool created = false;             // WM_NCCREATE accepted
    bool destroying = false;
    DWORD threadId = 0;
    bool messageOnly = false;          // parent HWND_MESSAGE: never shown, not enumerated
    bool closePressed = false;         // the caption's close button is held down
    DWORD contextHelpId = 0;           // SetWindowContextHelpId
    bool minimized = false;
    bool maximized = false;
    // Layered-window attributes (SetLayeredWindowAttributes).
    bool layeredSet = false;
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    // Frame scroll bars (SB_HORZ, SB_VERT); shown while the style has WS_HSCROLL/WS_VSCROLL.
    ScrollData scrollBars[2];
};

using WindowPtr = std::shared_ptr<Window>;

// The table (locked: other threads may ask whether a window exists).
std::recursive_mutex& TableMutex();
WindowPtr Find(HWND window);
HWND Handle(const Window& w);
HWND Desktop();
bool IsDesktop(HWND window);
bool IsTopLevel(const Window& w);
// The top-level window of a window (itself for a top-level; null for the desktop or junk).
HWND TopLevelOf(HWND window);
// Window rectangle / client rectangle in screen coordinates.
RECT ScreenRect(const Window& w);
RECT ScreenClient(const Window& w);
// Offset of the window's top-left / client top-left within its top-level window's rectangle.
POINT OffsetInTopLevel(const Window& w);
POINT ClientOffsetInTopLevel(const Window& w);
// Visible on screen: the window and all its ancestors have WS_VISIBLE.
bool IsReallyVisible(HWND window);
// Windows in painting order (top-level windows bottom to top, each followed by its children).
std::vector<HWND> AllWindowsPreOrder();
void EnsureGuiThread();
bool OnGuiThread();

// The procedure of the popup-menu class "#32768" (WinMenuTrack.cpp).
LRESULT CALLBACK PopupMenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The answer of WM_GETMINMAXINFO for the window (sent to it; the defaults: no minimum, the virtual
// screen as the maximum, the work area with the frame outside it when maximized).
MINMAXINFO QueryMinMaxInfo(HWND window);
// Keeps a size within the tracking limits of the answer.
SIZE ClampToTrackSize(const MINMAXINFO& info, SIZE size);
// Moves a screen point into the ClipCursor rectangle while one is set (WinCursor.cpp).
void ConfineToCursorClip(POINT& point);
// Ends the menu tracked for this owner window (WM_CANCELMODE); false when none is (WinMenuTrack.cpp).
bool CancelMenuOf(HWND owner);

// Calls the window procedure; 0 for a missing window.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages and timers.
void RemoveMessagesFor(HWND window);
void KillTimersFor(HWND window);
void WakeQueue();
void QueueInput(const MSG& msg);

// Painting.
// The first window (in painting order) waiting for WM_PAINT that passes the filter, or null. The
// windows are walked only when one may wait: after NoteWindowNeedsPaint, until a walk finds none.
HWND FindPaintWindow(HWND filter);
// To be called (from any thread) after giving a window an update region, a dirty frame or an
// internal paint.
void NoteWindowNeedsPaint();
bool MatchesWindowFilter(HWND window, HWND filter);
void ResizeImage(Window& w);
void InvalidateAll(HWND window, bool erase, bool frame, bool children);
bool NeedsPaint(const Window& w);
void NotifyRepainted(HWND topLevel, const RECT& dirtyInWindow);
QRegion VisibleRegionInTopLevel(const Window& w, bool clientOnly, bool clipChildren);

// The deepest visible, enabled window under a screen point and its hit-test code (sent
// WM_NCHITTEST; HTTRANSPARENT windows are passed through). Null when no window is there.
HWND HitTest(POINT screen, int* hitCode);
int DefaultMetric(int index);
// A system metric as the window system answers it (the host's, else the headless defaults),
// whatever screen back end is installed.
int Metric(int index);
// Puts the window system's screen back end in place of the foundation's default one (a test may
// have restored the default); a back end someone else installed stays.
void EnsureScreenBackend();

// Input.
// Starts moving or sizing a window from its non-client area with the mouse (ends on button up).
void BeginInternalMoveSize(HWND window, int hitTest, POINT screen);
void ForgetWindowInInput(HWND window);
// WM_MOUSEHOVER of TrackMouseEvent(TME_HOVER) when its time has come (timer priority).
bool TakeHoverMessage(MSG* out, HWND filter, UINT low, UINT high, bool remove);
// The clock time the pending hover falls due, or UINT64_MAX.
std::uint64_t NextHoverDue();
void ApplyKeyStateOfMessage(const MSG& msg);
void FocusLostWindow(HWND window);

// Activation and the display's keyboard focus.
// Whether a top-level window can be made active now: it exists, is shown and enabled, is no
// message-only window and no window that never takes the activation (WS_EX_NOACTIVATE).
bool CanBeActive(HWND window);
// The window an activation of `window` makes active, as the system does for a window the user
// switches to: the window owned by it (at any depth) that was active last, or the window itself;
// for a window that a modal window holds disabled, the window active last that can be, which is
// that modal window or one it owns. Null when none can be.
HWND WindowToActivateFor(HWND window);
// The window that takes the activation from `leaving`, a top-level window being hidden or
// destroyed: its owner when that can be active, else the window active most recently before it
// (the main window, a dialog under it), else the topmost window that can be; never one `leaving`
// owns. Null when none can.
HWND NextActiveWindow(HWND leaving);
// The display took the keyboard from the program (another program's window or the desktop has it
// now): a tracked menu ends, the mouse capture is cancelled and the active window is deactivated,
// as on the system when the user switches to another program. The active window and the focus in
// it are remembered for ActivateForDisplay.
void DeactivateForDisplay();
// The display gave the keyboard to `window`, a top-level window of the program. With the program
// active this changes nothing unless `window` can be active itself and is not the active one or
// one of its owners (a window manager activated it); `window` disabled by a modal window leaves
// that one active and asks the display to give it the keyboard. With the program inactive the
// window WindowToActivateFor names becomes active; when that is the window that was active when
// the program lost the keyboard, the focus it had inside it comes back too.
void ActivateForDisplay(HWND window);
// Where keyboard input read now goes: the focus; with no focus the active window, else the
// topmost window that can be active, which take it as system keys (`system` set). Null when no
// window of the program can take it.
HWND KeyboardTarget(bool* system);

// Non-client geometry of a window with this style (insets of the client area).
RECT FrameInsets(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style, DWORD exStyle);
// Captions and frame colours, drawn by DefWindowProc on WM_NCPAINT.
void DrawFrame(HWND window, bool active);

// Frame scroll bars (WinScrollBar.cpp). The room the shown bars take right of and below the
// client area (it follows WS_VSCROLL/WS_HSCROLL and the bars' own widths).
SIZE ScrollBarRoom(const Window& w);
// The frame insets with the shown scroll bars' room: what the default WM_NCCALCSIZE takes.
RECT NonClientInsets(const Window& w);
// HTVSCROLL/HTHSCROLL when a screen point lies on a shown frame bar, else HTNOWHERE.
int FrameScrollBarHit(HWND window, POINT screen);
// Draws the shown frame bars into a DC of the whole window.
void DrawFrameScrollBars(HWND window, HDC windowDC);
// Tracks a press on a frame bar (WM_NCLBUTTONDOWN with HTVSCROLL/HTHSCROLL) until the release.
void TrackFrameScrollBar(HWND window, int hitTest, POINT screen);

// The window procedures of the standard control classes (WinButton.cpp and its neighbours).
LRESULT CALLBACK ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RichEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DateTimeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DateCalendarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StatusBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrackBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ToolTipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace lwplatform::detail
