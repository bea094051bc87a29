// The "msctls_progress32" class: a bar filled by the position's fraction of the range, smooth
// (PBS_SMOOTH) or in blocks, left to right (bottom to top with PBS_VERTICAL).
#include "platform/win32/WinControlInternal.h"

namespace lwplatform::controls {

namespace {

constexpr int kBlockGap = 2;

struct ProgressState : ControlState {
    int min = 0;
    int max = 100;
    int pos = 0;
};

using ProgressPtr = std::shared_ptr<ProgressState>;

// The filled length along a bar of `length` pixels.
int FilledLength(const ProgressState& s, int length)
{
    const long long range = static_cast<long long>(s.max) - s.min;
    // An empty or reversed range shows an empty bar, and the division below never sees zero.
    if (range <= 0)
        return 0;
    // Multiplied before dividing, in 64 bits so the product does not overflow an int: position 33
    // of 0..100 on 50 pixels gives 1650 / 100 = 16.
    return static_cast<int>((static_cast<long long>(s.pos) - s.min) * length / range);
}

void Paint(HWND window, const ProgressPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    const bool vertical = (StyleOf(window) & PBS_VERTICAL) != 0;
    const int length = vertical ? inside.bottom - inside.top : inside.right - inside.left;
    const int across = vertical ? inside.right - inside.left : inside.bottom - inside.top;
    // A client area one pixel long leaves a length of -1 after the inset, hence the floor at 0.
    const int filled = FilledLength(*s, std::max(0, length));
    HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
    const bool smooth = (StyleOf(window) & PBS_SMOOTH) != 0;
    // Smooth bars are one piece of the full length. Otherwise, 18 pixels across give blocks of 12
    // that start every 14; the minimum of 2 keeps narrow bars visible.
    const int block = smooth ? length : std::max(2, across * 2 / 3);
    for (int at = 0; at < filled; at += block + (smooth ? 0 : kBlockGap)) {
        // The last block is cut at the filled length: 30 filled pixels give 0-12, 14-26 and 28-30.
        const int end = std::min(filled, at + block);
        const RECT piece = vertical ? RECT{inside.left, inside.bottom - end, inside.right, inside.bottom - at}
                                    : RECT{inside.left + at, inside.top, inside.left + end, inside.bottom};
        FillRect(dc, &piece, bar);
    }
    EndPaint(window, &ps);
}

void SetPosition(HWND window, ProgressState& s, long long pos)
{
    // std::clamp needs its bounds in order, and PBM_SETRANGE32 may store min above max.
    const int clamped = static_cast<int>(std::clamp<long long>(pos, std::min(s.min, s.max), std::max(s.min, s.max)));
    if (clamped == s.pos)
        return;
    s.pos = clamped;
    Redraw(window);
}

LRESULT ProgressMessage(HWND window, const ProgressPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so a separate erase would only add flicker.
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case PBM_SETRANGE32: {
        // Each limit keeps only its low 16 bits here: an old maximum of 70000 comes back as 4464.
        const LRESULT old = MAKELPARAM(s->min, s->max);
        s->min = static_cast<int>(wParam);
        s->max = static_cast<int>(lParam);
        SetPosition(window, *s, s->pos);
        // Needed even when the position stays: 50 fills half of 0..100 but a quarter of 0..200.
        Redraw(window);
        return old;
    }
    case PBM_SETPOS: {
        const int old = s->pos;
        SetPosition(window, *s, static_cast<int>(wParam));
        return old;
    }
    case PBM_GETPOS:
        return s->pos;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK ProgressBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<ProgressState>(window, message, wParam, lParam, ProgressMessage);
}

} // namespace lwplatform::detail
