// Small control classes for the dialog tests, answering WM_GETDLGCODE and BM_GETCHECK/BM_SETCHECK
// as the standard classes do: "TestButton" (push, default push, check box and radio button by
// its BS_ style), "TestEdit" (wants characters and arrows), "TestLabel" (a static) and
// "TestGreedy" (wants every key). They paint a face, a frame and their text, and log what they
// receive.
#pragma once

#include "platform/win32/WinDialog.h"
#include "platform/win32/WinGdi.h"

#include <vector>

namespace lwtest {

// The handle serves for comparison and may outlive its window; lParam is not kept, so a test
// cannot check it here.
struct ControlEvent {
    HWND control;
    UINT message;
    WPARAM wParam;
};

// The static inside an inline function is one object for the whole program, so every source file
// that includes this header shares the same log.
inline std::vector<ControlEvent>& ControlEvents()
{
    static std::vector<ControlEvent> events;
    return events;
}

// Runs between BeginPaint and EndPaint, which also marks the window as painted; without that
// WM_PAINT would keep coming.
inline void PaintControl(HWND window, COLORREF face)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    // The control is asked for its own font, which CommonControlMessage answers with the stock GUI
    // font when none was set.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    // The text is inset by 3 pixels left and right, after the frame was drawn along the full
    // rectangle.
    InflateRect(&r, -3, 0);
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

// The font of a control (WM_SETFONT), kept in the window's first extra slot; the check state in
// the second.
inline LRESULT CommonControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    // A result of 0 is a real answer too, so callers must go by *handled and not by the return
    // value.
    switch (message) {
    case WM_SETFONT:
        ControlEvents().push_back({window, message, wParam});
        SetWindowLongPtrA(window, 0, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_GETFONT: {
        const LONG_PTR font = GetWindowLongPtrA(window, 0);
        return font ? font : reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SETFOCUS:
        // Logged and then passed to DefWindowProcA; handled stays true, so the control procedures
        // below never see these messages themselves.
        ControlEvents().push_back({window, message, wParam});
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        *handled = false;
        return 0;
    }
}

inline LRESULT CALLBACK TestButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT common = CommonControlMessage(window, message, wParam, lParam, &handled);
    if (handled)
        return common;
    // The style is read anew for each message because BM_SETSTYLE can change the button's type
    // while the window lives.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD kind = style & BS_TYPEMASK;
    switch (message) {
    case WM_GETDLGCODE:
        if (kind == BS_AUTORADIOBUTTON)
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        // What is left here are the check boxes and the group box; a group box counts as static
        // text, so the dialog manager does not treat it as a button.
        return kind == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
    case BM_GETCHECK:
        return GetWindowLongPtrA(window, 8);
    case BM_SETCHECK:
        SetWindowLongPtrA(window, 8, static_cast<LONG_PTR>(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case BM_SETSTYLE:
        // Swaps the type bits and keeps the rest, so WS_TABSTOP, WS_GROUP and visibility survive a
        // change between push and default push button.
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        return 0;
    case BM_CLICK: {
        ControlEvents().push_back({window, message, wParam});
        HWND parent = GetParent(window);
        if (kind == BS_AUTORADIOBUTTON) {
            // An automatic radio button clears the others of its group.
            for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                    SendMessageA(c, BM_SETCHECK, c == window ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (kind == BS_AUTOCHECKBOX) {
            // A two-state toggle: any value other than 0 in the slot becomes unchecked, 0 becomes
            // checked.
            SendMessageA(window, BM_SETCHECK, GetWindowLongPtrA(window, 8) ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        // The notification comes last: the parent then finds the new check state, and it may
        // destroy this window while answering, so nothing after the call touches it.
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED), reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_PAINT:
        PaintControl(window, GetWindowLongPtrA(window, 8) ? RGB(120, 200, 120) : GetSysColor(COLOR_BTNFACE));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

inline LRESULT CALLBACK TestEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT common = CommonControlMessage(window, message, wParam, lParam, &handled);
    if (handled)
        return common;
    switch (message) {
    case WM_GETDLGCODE:
        // DLGC_HASSETSEL makes the dialog manager select the text with EM_SETSEL when Tab arrives;
        // the case below just logs that message.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case EM_SETSEL:
        ControlEvents().push_back({window, message, wParam});
        return 0;
    case WM_PAINT:
        PaintControl(window, RGB(255, 255, 255));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

inline LRESULT CALLBACK TestLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT common = CommonControlMessage(window, message, wParam, lParam, &handled);
    if (handled)
        return common;
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    if (message == WM_PAINT) {
        PaintControl(window, GetSysColor(COLOR_BTNFACE));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline LRESULT CALLBACK TestGreedyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT common = CommonControlMessage(window, message, wParam, lParam, &handled);
    if (handled)
        return common;
    // With these codes the dialog manager leaves Tab, Enter and the arrows to the control instead
    // of acting on them.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
    if (message == WM_PAINT) {
        PaintControl(window, RGB(230, 230, 255));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the test classes (the registration ends with the window system's reset).
inline void RegisterTestControls()
{
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {
        {"TestButton", TestButtonProc},
        {"TestEdit", TestEditProc},
        {"TestLabel", TestLabelProc},
        {"TestGreedy", TestGreedyProc},
    };
    for (const auto& c : classes) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        // Two pointer-sized slots of 8 bytes: the font at offset 0 and the check state at offset
        // 8. Both start as 0, meaning no font and unchecked.
        wc.cbWndExtra = 16;
        wc.lpszClassName = c.name;
        RegisterClassA(&wc);
    }
    ControlEvents().clear();
}

// Position and size are in dialog units, not pixels; WS_CHILD and WS_VISIBLE are added here, so
// callers pass just the extra styles.
inline lwplatform::DialogItemDescription Item(const char* cls, WORD id, const char* text, DWORD style, short x, short y,
                                              short cx, short cy)
{
    lwplatform::DialogItemDescription item;
    item.className = cls;
    item.id = id;
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

} // namespace lwtest
