// Shared fixture of the standard-control tests: a visible top-level parent that records the
// notifications its controls send (WM_COMMAND, WM_NOTIFY, WM_HSCROLL/WM_VSCROLL, WM_DRAWITEM,
// WM_CTLCOLOR…) and may answer them through a handler, control makers, injected clicks at
// client points, and pixels read back from the composed image.
#pragma once

#include "WindowTestSupport.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinModal.h"
#include "tests/support/IdleScript.h"

#include <QImage>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Gives tests a live parent window that logs what its child controls tell it, plus the means to
// drive those controls and inspect their pixels. SetUp registers and creates the parent; from then
// on NoteParentProc appends a note for each notification it knows, then offers the message to the
// handler before the default procedure. The log and the handler sit in function-local statics
// because a plain window procedure has no fixture pointer, so SetUp and TearDown both reset them.
// Injected input is addressed in screen coordinates, and pixel reads subtract the top-level
// window's origin from the same coordinates.
struct Note {
    UINT message;
    HWND from;
    UINT code;   // WM_COMMAND: the notification code; WM_NOTIFY: NMHDR::code; scroll: the action
    int value;   // scroll: the position of the high word; WM_DRAWITEM: itemState
    WPARAM wParam;
    // For WM_NOTIFY and WM_DRAWITEM this points at the sender's structure, which need not outlive
    // the send; a test that looks later relies on the fields copied above.
    LPARAM lParam;
};

// The unnamed namespace gives each test source that includes this header its own list, and
// maybe_unused keeps sources that skip a helper free of warnings.
[[maybe_unused]] std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

// Answers a message of the parent instead of its default handling (nullopt: not handled).
using ParentHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
[[maybe_unused]] ParentHandler& Handler()
{
    static ParentHandler handler;
    return handler;
}

[[maybe_unused]] bool IsCtlColor(UINT m)
{
    // The WM_CTLCOLOR messages are numbered consecutively from 0x0132 to 0x0138, so a range test
    // covers them.
    return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC;
}

[[maybe_unused]] LRESULT CALLBACK NoteParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        Notes().push_back({message, reinterpret_cast<HWND>(lParam), HIWORD(wParam), 0, wParam, lParam});
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Notes().push_back({message, header->hwndFrom, header->code, 0, wParam, lParam});
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // HIWORD yields an unsigned word; the cast to short keeps negative positions, so 0xFFFB is
        // recorded as -5.
        Notes().push_back({message, reinterpret_cast<HWND>(lParam), LOWORD(wParam),
                           static_cast<short>(HIWORD(wParam)), wParam, lParam});
        break;
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Notes().push_back({message, dis->hwndItem, dis->CtlType, static_cast<int>(dis->itemState), wParam, lParam});
        break;
    }
    default:
        // These carry no notification code, so they are stored with code 0, and a count of them
        // has to ask for code 0.
        if (IsCtlColor(message))
            Notes().push_back({message, reinterpret_cast<HWND>(lParam), 0, 0, wParam, lParam});
        break;
    }
    // The note is already stored here, so it stays even when the handler answers the message or
    // destroys the sender. An answer of 0 still counts as handled, because the optional is then
    // engaged; only nullopt goes on to DefWindowProcA.
    if (Handler())
        if (auto answer = Handler()(window, message, wParam, lParam))
            return *answer;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The codes of the notes of one kind (from one control when given).
[[maybe_unused]] std::vector<UINT> Codes(UINT message, HWND from = nullptr)
{
    std::vector<UINT> out;
    for (const Note& n : Notes())
        if (n.message == message && (!from || n.from == from))
            out.push_back(n.code);
    return out;
}

[[maybe_unused]] int CountCode(UINT message, UINT code, HWND from = nullptr)
{
    int count = 0;
    for (const Note& n : Notes())
        if (n.message == message && n.code == code && (!from || n.from == from))
            ++count;
    return count;
}

using lwtest::IdleScript;

class ControlTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        Notes().clear();
        Handler() = nullptr;
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = NoteParentProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "NoteParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "NoteParent", "parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 420,
                                 320, nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(parent);
        Pump();
        // Creating and activating the parent can already leave notes; clearing again lets a test
        // count from zero.
        Notes().clear();
    }
    void TearDown() override
    {
        // The handler goes first: it may capture locals of the finished test, and messages can
        // still arrive while the base class tears down.
        Handler() = nullptr;
        Notes().clear();
        WindowSystemTest::TearDown();
    }

    HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id = 100,
              DWORD exStyle = 0, HWND in = nullptr) const
    {
        // For a child window the menu argument carries the control id, which later comes back in
        // WM_COMMAND and NMHDR::idFrom.
        return CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, in ? in : parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    static POINT ScreenOf(HWND control, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(control, &p);
        return p;
    }

    // Delivers the click before returning, whereas Press, Release and MoveTo only inject, so their
    // callers pump when they need the effect.
    static void Click(HWND control, int x, int y)
    {
        const POINT p = ScreenOf(control, x, y);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
        Pump();
    }
    static void Press(HWND control, int x, int y)
    {
        const POINT p = ScreenOf(control, x, y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    }
    static void Release(HWND control, int x, int y)
    {
        const POINT p = ScreenOf(control, x, y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
    }
    static void MoveTo(HWND control, int x, int y)
    {
        const POINT p = ScreenOf(control, x, y);
        lwplatform::InjectMouseMove(p.x, p.y);
    }
    static void Key(int vk, bool shift = false, bool control = false)
    {
        // Modifiers go down before the key and come up after it in reverse order, so the key press
        // falls inside both.
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, true);
        lwplatform::InjectKeyPress(vk);
        if (control)
            lwplatform::InjectKey(VK_CONTROL, false);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        Pump();
    }
    static void Type(const char* text)
    {
        lwplatform::InjectText(text);
        Pump();
    }

    // A pixel of a window's client area as composed (after painting what waits).
    static QRgb Pixel(HWND window, int x, int y)
    {
        lwplatform::PaintPendingWindows();
        const POINT p = ScreenOf(window, x, y);
        HWND top = GetAncestor(window, GA_ROOT);
        RECT frame{};
        GetWindowRect(top, &frame);
        const QImage* image = lwplatform::TopLevelImage(top);
        // A point outside the image gives 0, the same value as a black pixel once alpha is masked
        // off.
        if (!image || p.x - frame.left < 0 || p.y - frame.top < 0 || p.x - frame.left >= image->width() ||
            p.y - frame.top >= image->height())
            return 0;
        return image->pixel(p.x - frame.left, p.y - frame.top) & 0xFFFFFFu;
    }
    // Counts the pixels of a colour in a client rectangle of a window.
    static int CountPixels(HWND window, const RECT& r, QRgb colour)
    {
        lwplatform::PaintPendingWindows();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Pixel(window, x, y) == (colour & 0xFFFFFFu);
        return n;
    }
    // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the channels are
    // repacked: RGB(255, 236, 150) is 0x96ECFF as a COLORREF and 0xFFEC96 here.
    static QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFFu; }
    static QRgb SysRgb(int index) { return Rgb(GetSysColor(index)); }

    static std::string TextOf(HWND window)
    {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    HWND parent = nullptr;
};

} // namespace
