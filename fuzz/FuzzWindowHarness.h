// Shared set-up of the fuzz targets that make windows from outside data (dialog templates, menu
// and cursor resources): a headless window system on the manual clock (its standard controls make
// what templates name), a parent window for dialogs, and the dialog keys sent through
// IsDialogMessageA.
#pragma once

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Dialogs measure their fonts, which starts Qt's font database on fontconfig.
#include "FuzzFontconfigLeaks.h"
#include "FuzzWarmUp.h"

namespace lwfuzz {

// Makes the window system ready once; the parent window that dialogs are made in.
inline HWND FuzzParent()
{
    static const HWND parent = [] {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseManualClock();
        return CreateWindowExA(0, "Static", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                               nullptr, nullptr);
    }();
    return parent;
}

// The one-time set-up of these targets, for their LLVMFuzzerInitialize: the window system and the
// parent, the fonts, and a few standard controls made, painted and destroyed.
inline void WarmUpWindows()
{
    const HWND parent = FuzzParent();
    WarmUpText();
    for (const char* kind : {"Button", "Edit", "Static", "ListBox", "ComboBox"}) {
        HWND control = CreateWindowExA(0, kind, "Ag", WS_CHILD | WS_VISIBLE, 0, 0, 48, 20, parent, nullptr, nullptr,
                                       nullptr);
        if (control) {
            UpdateWindow(control);
            DestroyWindow(control);
        }
    }
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&msg);
}

inline INT_PTR CALLBACK FuzzDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // A dialog that ends itself on its commands, as real ones do.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        EndDialog(dialog, LOWORD(wParam));
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Dispatches what waits in the queue (bounded).
inline void Drain()
{
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&msg);
}

// The dialog keys through the keyboard interface, to whichever control holds the focus.
inline void PressDialogKeys(HWND dialog)
{
    static const WPARAM keys[] = {VK_TAB, VK_DOWN, VK_RIGHT, VK_UP, VK_RETURN, 'A', VK_ESCAPE};
    for (WPARAM key : keys) {
        if (!IsWindow(dialog))
            return;
        HWND focus = GetFocus();
        MSG msg{focus && IsChild(dialog, focus) ? focus : dialog, WM_KEYDOWN, key, 1, 0, {0, 0}};
        IsDialogMessageA(dialog, &msg);
        if (!IsWindow(dialog))
            return;
        MSG character{msg.hwnd, WM_CHAR, 'a', 1, 0, {0, 0}};
        if (IsWindow(character.hwnd))
            IsDialogMessageA(dialog, &character);
        Drain();
    }
}

// Clicks at a few points of the parent (and so of the controls the dialog put there), each
// followed by what it queued.
inline void ClickAround(HWND dialog)
{
    static const POINT points[] = {{6, 6}, {30, 14}, {52, 40}, {20, 56}};
    for (const POINT& p : points) {
        if (!IsWindow(dialog))
            return;
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
        Drain();
    }
}

// A copy of a template whose dialog is made a child window (so no top-level image of the size a
// template may claim is allocated), in exactly as many bytes as the input.
inline std::vector<std::uint8_t> AsChildDialog(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> copy(data, data + size);
    if (size >= 4) {
        std::uint32_t style = 0;
        std::memcpy(&style, copy.data(), 4);
        if (style != 0xFFFF0001u) // the extended form's signature stays as it is
            style = (style | WS_CHILD) & ~WS_POPUP;
        std::memcpy(copy.data(), &style, 4);
    }
    return copy;
}

} // namespace lwfuzz
