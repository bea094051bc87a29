// Shared fixture of the skinned-control tests: the window system reset around each test on the
// manual clock, the library started, a logging parent window (optionally a composing skinned
// dialog), solid skin pictures, an offscreen canvas whose pixels can be read, and a pump that
// offers messages to the framework's objects first, as the program's message loop does.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kvtest {

// One received message as ParentWindow stored it, kept in order of arrival.
struct Logged {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level popup window (client origin = window origin) that logs what it receives.
class ParentWindow : public CWnd {
public:
    // Needs no owner window. WS_CLIPCHILDREN keeps the parent's own painting off the controls
    // inside it.
    bool Make(int x, int y, int width, int height)
    {
        return CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                        0) != FALSE;
    }
    // Logs before answering, so 0x9000 is recorded too, although it returns queryDropAnswer and
    // never reaches CWnd. The other logged messages still get their normal handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || (message >= 0x9000 && message <= 0x9FFF) || message == WM_LBUTTONDOWN ||
            message == WM_KEYDOWN || message == WM_KEYUP)
            log.push_back({message, wParam, lParam});
        if (message == 0x9000)
            return queryDropAnswer;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // A negative code counts every message of that number. Otherwise the high word of wParam must
    // match, which is where WM_COMMAND carries its notification code; 0 is therefore a real
    // filter, not "any".
    int Count(UINT message, int code = -1) const
    {
        int n = 0;
        for (const Logged& l : log)
            if (l.message == message && (code < 0 || HIWORD(l.wParam) == static_cast<WORD>(code)))
                ++n;
        return n;
    }
    std::vector<Logged> log;
    LRESULT queryDropAnswer = 77;
};

// The composing dialog: a back buffer over its client area that controls blit into.
class ComposingDialog : public ParentWindow, public IKV_BeautyDialogMemDCDrawingHelper {
public:
    // Call it after Make, since the size and the device context come from the live window.
    void MakeBackBuffer()
    {
        RECT client{};
        GetClientRect(&client);
        HDC dc = ::GetDC(m_hWnd);
        backBuffer.Create(dc, client, 255, false);
        ::ReleaseDC(m_hWnd, dc);
        CDC buffer(backBuffer.GetHDC());
        buffer.FillSolidRect(&client, kBackground);
    }
    void BlitControl(IMemoryDCDrawer* control) override
    {
        // Counted before the early return, so calls made with blitting off or without a control
        // are included.
        ++blits;
        if (!blitting || !control)
            return;
        control->DrawToLayer();
        // Cleared before the RedrawWindow below, which paints at once, so the flag is already down
        // when the control is painted.
        control->SetDirty(false);
        // A drawer that is not a window, or is hidden, has its layer drawn but nothing copied to
        // the back buffer.
        auto* window = dynamic_cast<CWnd*>(control);
        if (!window || !window->IsWindowVisible())
            return;
        RECT r{};
        window->GetWindowRect(&r);
        // The back buffer uses client coordinates: with the dialog at (100, 100), a control at
        // screen (110, 120) is copied to (10, 20).
        ScreenToClient(&r);
        if (backBuffer.GetHDC())
            ::BitBlt(backBuffer.GetHDC(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                     control->GetLayer()->GetHDC(), 0, 0, SRCCOPY);
        window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    void RepaintBackgroundFor(IMemoryDCDrawer*) override
    {
        // Whichever control asks, the whole client area is filled, which also wipes what other
        // controls had blitted there.
        ++backgroundRepaints;
        RECT client{};
        GetClientRect(&client);
        CDC buffer(backBuffer.GetHDC());
        buffer.FillSolidRect(&client, kBackground);
    }
    bool UsesControlBlitting() override { return blitting; }

    // Differs from the default Canvas fill, so painted background can be told from untouched
    // canvas.
    static constexpr COLORREF kBackground = RGB(10, 20, 30);
    CKVDCLayer backBuffer;
    bool blitting = true;
    int blits = 0;
    int backgroundRepaints = 0;
};

// A 24-bit picture of one colour.
inline std::unique_ptr<CKV_DIB> Solid(int width, int height, COLORREF color)
{
    auto dib = std::make_unique<CKV_DIB>();
    dib->Create(width, height, 24, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red: RGB(255, 128, 0) becomes the bytes 0, 128, 255.
            // Going through RowPointer for each row keeps row padding out of the arithmetic.
            row[x * 3] = GetBValue(color);
            row[x * 3 + 1] = GetGValue(color);
            row[x * 3 + 2] = GetRValue(color);
        }
    }
    return dib;
}

// An offscreen 32-bit drawing surface.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(1, 2, 3)) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first, so Pixel can index with y * width; 32-bit rows
        // have no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = ::SelectObject(m_dc, m_bitmap);
        dc.Attach(m_dc);
        const RECT all{0, 0, width, height};
        dc.FillSolidRect(&all, fill);
    }
    ~Canvas()
    {
        // The wrapper lets go of the handle first, because the handle is deleted here. The old
        // object is then selected back, since a bitmap must not be deleted while it is selected
        // into a device context.
        dc.Detach();
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    // A copy would release the same bitmap and device context a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF Pixel(int x, int y) const
    {
        // The bitmap holds red in bits 16 to 23, while COLORREF holds it in the low byte: 0x010203
        // becomes RGB(1, 2, 3). The position is not checked and must lie on the canvas.
        const std::uint32_t v = m_bits[y * m_width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // The right and bottom edges are excluded, and the rectangle must lie within the canvas.
    int Count(const RECT& r, COLORREF color) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Pixel(x, y) == color;
        return n;
    }
    int Count(COLORREF color) const { return Count(RECT{0, 0, m_width, m_height}, color); }
    // Ignores the top byte, which carries no colour. Both canvases must have the same size, as
    // only this one's dimensions are used.
    bool SameAs(const Canvas& other) const
    {
        for (int i = 0; i < m_width * m_height; ++i)
            if ((m_bits[i] & 0xFFFFFF) != (other.m_bits[i] & 0xFFFFFF))
                return false;
        return true;
    }
    const std::uint32_t* Bits() const { return m_bits; }

    CDC dc;

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    std::uint32_t* m_bits = nullptr;
};

// Dispatches everything waiting, offering each message to the framework's objects first.
inline int Pump()
{
    CWinApp* app = AfxGetApp();
    MSG msg;
    int n = 0;
    // The limit ends the loop when handlers keep producing new messages.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && n < 10000) {
        ++n;
        // A message taken here is not dispatched, but it is included in the returned count.
        if (app && app->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return n;
}

// Advances the manual clock in steps of a millisecond, pumping after each.
inline void Advance(int milliseconds)
{
    // Small steps let timers run between clock changes: Advance(30) pumps 30 times, so a 10 ms
    // timer can be served at each of its three due times. Advance(0) does not pump.
    for (int i = 0; i < milliseconds; ++i) {
        lwplatform::test::AdvanceClock(1);
        Pump();
    }
}

class ControlTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first, so that the library starts on a
    // freshly reset window system and the manual clock.
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        library = std::make_unique<CKVGUIUtils>();
    }
    void TearDown() override
    {
        // Released before the resets, so the library shuts down while the window system it used is
        // still in place.
        library.reset();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
    }

    // Held by pointer so that its life fits between the resets; a plain member would be built
    // before SetUp and destroyed after TearDown.
    std::unique_ptr<CKVGUIUtils> library;
    CWinApp app{"kvgui-test"};
};

} // namespace kvtest
