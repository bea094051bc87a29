// The "msctls_trackbar32" class: a thumb on a channel with ticks and a selection band, moved by
// dragging, channel pages (repeating while held), keys and the mouse wheel. The position moves
// first, then WM_HSCROLL (WM_VSCROLL for TBS_VERT) tells the parent, with the track bar in lParam.
#include "platform/win32/WinControlInternal.h"

#include <cstdlib>

namespace lwplatform::controls {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kThumbAlong = 11; // the thumb's width along the channel
// Half the thumb, 5, plus a margin of 3 gives 8. A thumb centred on the first channel pixel then
// covers 3 to 13 and stays inside the client area.
constexpr int kChannelInset = kThumbAlong / 2 + 3;
constexpr int kTickRoom = 5;
constexpr int kChannelThickness = 6;

// State of one track bar. dragging and paging describe two different mouse presses: a press sets
// one or the other, and both are cleared on release or when the capture is lost.
struct TrackState : ControlState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int lineSize = 1;
    int pageSize = -1; // -1: a fifth of the range
    int ticFreq = 1;
    int selStart = -1;
    int selEnd = -1;
    bool dragging = false;
    int grab = 0;        // pointer minus thumb centre, along the channel
    // Minus one, not 0, means none, and tests are written as >= 0, because scroll codes start at
    // 0.
    int paging = -1;     // TB_PAGEUP or TB_PAGEDOWN while a channel press repeats, else -1
    int pointer = 0;     // the pointer along the channel while paging
    bool keyAction = false;
    bool focused = false;
    int wheelRest = 0;   // the part of a wheel notch not acted on yet
};

using TrackPtr = std::shared_ptr<TrackState>;

bool Vertical(HWND window)
{
    return (StyleOf(window) & TBS_VERT) != 0;
}

// The page in use: the one set, 0 included, or a fifth of the range and at least 1. A range of 0
// to 100 gives 20, and 0 to 3 gives 1. The difference is taken in 64 bits because int limits far
// apart would overflow.
int PageSize(const TrackState& s)
{
    if (s.pageSize >= 0)
        return s.pageSize;
    return std::max(1, static_cast<int>((static_cast<long long>(s.max) - s.min) / 5));
}

// The geometry, in "along" (the channel's direction) and "across" coordinates.
struct Geometry {
    int length = 0;      // the client's length along the channel
    int thickness = 0;   // the client's size across
    int channelStart = 0;
    int channelEnd = 0;  // exclusive
    int thumbTop = 0;    // across
    int thumbBottom = 0; // across, exclusive
    bool ticksBefore = false;
    bool ticksAfter = false;
};

Geometry GeometryOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const DWORD style = StyleOf(window);
    Geometry g;
    const bool vertical = (style & TBS_VERT) != 0;
    g.length = vertical ? client.bottom : client.right;
    g.thickness = vertical ? client.right : client.bottom;
    g.channelStart = kChannelInset;
    // Kept at least one pixel long in a client too small for both insets, so the span used for
    // mapping does not become negative.
    g.channelEnd = std::max(g.channelStart + 1, g.length - kChannelInset);
    const bool ticks = !(style & TBS_NOTICKS);
    g.ticksBefore = ticks && (style & (TBS_TOP | TBS_BOTH));
    // Ticks below or to the right are the default, as TBS_BOTTOM and TBS_RIGHT are 0 and cannot be
    // tested for. TBS_TOP moves them to the other side and TBS_BOTH draws both.
    g.ticksAfter = ticks && (!(style & TBS_TOP) || (style & TBS_BOTH));
    g.thumbTop = 2 + (g.ticksBefore ? kTickRoom : 0);
    // Takes what the ticks leave, but at least 4 pixels. In a client 30 high with ticks below, the
    // thumb runs from 2 to 23.
    g.thumbBottom = std::max(g.thumbTop + 4, g.thickness - 2 - (g.ticksAfter ? kTickRoom : 0));
    return g;
}

// Maps a position to the pixel of the thumb's centre. In a client 200 long the channel is 8 to
// 191: with a range of 0 to 100, position 50 gives 8 + 50 * 183 / 100 = 99. An empty or reversed
// range puts it at the start, which also avoids dividing by zero.
int AlongOfPosition(const Geometry& g, const TrackState& s, int pos)
{
    const long long range = static_cast<long long>(s.max) - s.min;
    if (range <= 0)
        return g.channelStart;
    return g.channelStart + static_cast<int>((static_cast<long long>(pos) - s.min) * (g.channelEnd - 1 - g.channelStart) / range);
}

// The inverse of AlongOfPosition, rounded to the nearest position. Pixel 99 in the same channel is
// 91 along, and (91 * 100 + 91) / 183 gives 50 again. Pixels beyond either end count as that end.
int PositionOfAlong(const Geometry& g, const TrackState& s, int along)
{
    const long long span = g.channelEnd - 1 - g.channelStart;
    if (span <= 0)
        return s.min;
    const long long range = static_cast<long long>(s.max) - s.min;
    const long long rel = std::clamp<long long>(along - g.channelStart, 0, span);
    return static_cast<int>(s.min + (rel * range + span / 2) / span);
}

RECT Oriented(bool vertical, int alongFrom, int acrossFrom, int alongTo, int acrossTo)
{
    return vertical ? RECT{acrossFrom, alongFrom, acrossTo, alongTo} : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
}

RECT ThumbRect(HWND window, const TrackState& s)
{
    const Geometry g = GeometryOf(window);
    const int at = AlongOfPosition(g, s, s.pos);
    // The added 1 makes the rectangle 11 wide, 5 on each side of the centre pixel, since right and
    // bottom edges are exclusive.
    return Oriented(Vertical(window), at - kThumbAlong / 2, g.thumbTop, at + kThumbAlong / 2 + 1, g.thumbBottom);
}

RECT ChannelRect(HWND window)
{
    const Geometry g = GeometryOf(window);
    // Centred on the thumb rather than on the client, so the channel shifts with it when ticks
    // take room on one side.
    const int middle = (g.thumbTop + g.thumbBottom) / 2;
    return Oriented(Vertical(window), g.channelStart - 2, middle - kChannelThickness / 2, g.channelEnd + 2,
                    middle + kChannelThickness / 2);
}

void PaintTicks(HDC dc, HWND window, const TrackState& s, const Geometry& g)
{
    const bool vertical = Vertical(window);
    auto tick = [&](int pos) {
        const int at = AlongOfPosition(g, s, pos);
        if (g.ticksBefore) {
            const RECT r = Oriented(vertical, at, g.thumbTop - 4, at + 1, g.thumbTop - 1);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNTEXT));
        }
        if (g.ticksAfter) {
            const RECT r = Oriented(vertical, at, g.thumbBottom + 1, at + 1, g.thumbBottom + 4);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNTEXT));
        }
    };
    if (!g.ticksBefore && !g.ticksAfter)
        return;
    // The ends get a tick whenever ticks are drawn; those between them need TBS_AUTOTICKS.
    tick(s.min);
    tick(s.max);
    if (!(StyleOf(window) & TBS_AUTOTICKS) || s.ticFreq <= 0)
        return;
    // At most one tick per pixel of the channel.
    const long long count = (static_cast<long long>(s.max) - s.min) / s.ticFreq;
    // With more ticks than pixels they would merge into a bar and take long to draw, so only the
    // ends remain: 0 to 1000 at a frequency of 1 asks for 1000 in a channel of 184.
    if (count > g.channelEnd - g.channelStart)
        return;
    // Counted in 64 bits, because the step past a maximum near the int limit would overflow an int
    // and the loop would not end. The maximum itself is already drawn.
    for (long long p = static_cast<long long>(s.min) + s.ticFreq; p < s.max; p += s.ticFreq)
        tick(static_cast<int>(p));
}

void Paint(HWND window, const TrackPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = ControlColors(window, dc, WM_CTLCOLORSTATIC);
    // The state and window are checked again after ControlColors, before either is used further.
    // EndPaint is called on this way out too, as each BeginPaint needs it.
    if (!s->alive || !IsWindow(window)) {
        EndPaint(window, &ps);
        return;
    }
    FillRect(dc, &client, brush);
    const Geometry g = GeometryOf(window);
    RECT channel = ChannelRect(window);
    // Drawn from back to front: channel, selection band, sunken edge, ticks, then the thumb over
    // them all.
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    // The selection band, while the style asks for it.
    if ((StyleOf(window) & TBS_ENABLESELRANGE) && s->selStart >= 0 && s->selEnd > s->selStart) {
        const int from = AlongOfPosition(g, *s, s->selStart);
        const int to = AlongOfPosition(g, *s, s->selEnd);
        // Inset by 2 pixels across, which leaves room for the sunken edge; to + 1 includes the
        // pixel of the selection's last position.
        const RECT band = Vertical(window) ? RECT{channel.left + 2, from, channel.right - 2, to + 1}
                                           : RECT{from, channel.top + 2, to + 1, channel.bottom - 2};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    PaintTicks(dc, window, *s, g);
    const RECT thumb = ThumbRect(window, *s);
    DrawButtonFace(dc, thumb, s->dragging);
    if (s->focused) {
        RECT focus = client;
        DrawFocusRect(dc, &focus);
    }
    EndPaint(window, &ps);
}

// Moves the thumb (no notification); whether the position changed.
bool MoveTo(HWND window, TrackState& s, long long pos)
{
    // std::clamp needs its lower bound not above the upper one, and the range messages can set a
    // minimum above the maximum; the position is then the minimum. Taking pos in 64 bits lets
    // callers add a line or page without overflow.
    const int clamped = static_cast<int>(std::clamp<long long>(pos, s.min, std::max(s.min, s.max)));
    if (clamped == s.pos)
        return false;
    s.pos = clamped;
    Redraw(window);
    return true;
}

void Notify(HWND window, int code, int pos)
{
    // Only the low 16 bits of pos fit in wParam, so 70000 arrives as 4464; a parent with a larger
    // range reads the position with TBM_GETPOS.
    if (HWND parent = NotifyTarget(window))
        SendMessageA(parent, Vertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(window));
}

// A user's action: the position moves first, then the parent hears of it.
void Act(HWND window, const TrackPtr& s, int code)
{
    long long pos = s->pos;
    switch (code) {
    case TB_LINEUP: pos -= s->lineSize; break;
    case TB_LINEDOWN: pos += s->lineSize; break;
    case TB_PAGEUP: pos -= PageSize(*s); break;
    case TB_PAGEDOWN: pos += PageSize(*s); break;
    case TB_TOP: pos = s->min; break;
    case TB_BOTTOM: pos = s->max; break;
    default: break;
    }
    MoveTo(window, *s, pos);
    // Paints at once, so the thumb is seen in its new place even if the parent takes long over the
    // notification.
    UpdateWindow(window);
    Notify(window, code, 0);
}

int AlongOfPoint(HWND window, LPARAM lParam)
{
    return Vertical(window) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// Whether a repeating page still has the pointer ahead of the thumb.
bool PageAhead(HWND window, const TrackState& s)
{
    const int at = AlongOfPosition(GeometryOf(window), s, s.pos);
    return s.paging == TB_PAGEUP ? s.pointer < at - kThumbAlong / 2 : s.pointer > at + kThumbAlong / 2;
}

LRESULT Mouse(HWND window, const TrackPtr& s, UINT message, LPARAM lParam)
{
    const Geometry g = GeometryOf(window);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != window)
            SetFocus(window);
        // Taking the focus sends messages to other windows, and one of their handlers may have
        // destroyed this control.
        if (!s->alive)
            return 0;
        SetCapture(window);
        const RECT thumb = ThumbRect(window, *s);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&thumb, p)) {
            s->dragging = true;
            // Remembers where on the thumb it was taken, so it does not jump to centre itself
            // under the pointer. Gripped at 102 with the centre at 99, a move to 110 asks for the
            // position at 107.
            s->grab = AlongOfPoint(window, lParam) - AlongOfPosition(g, *s, s->pos);
            Redraw(window);
            return 0;
        }
        s->pointer = AlongOfPoint(window, lParam);
        s->paging = s->pointer < AlongOfPosition(g, *s, s->pos) ? TB_PAGEUP : TB_PAGEDOWN;
        // The first page is done at once, without asking PageAhead. paging is set before it
        // because the repeat timer and PageAhead read it.
        Act(window, s, s->paging);
        if (s->alive)
            StartRepeat(window, kRepeatTimer);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging && GetCapture() == window) {
            // The parent hears of a drag only when the position changes; with a small range, many
            // pixels of movement map to the same one.
            if (MoveTo(window, *s, PositionOfAlong(g, *s, AlongOfPoint(window, lParam) - s->grab))) {
                UpdateWindow(window);
                Notify(window, TB_THUMBTRACK, s->pos);
            }
        } else if (s->paging >= 0) {
            // Only noted here; the next repeat compares it with the thumb.
            s->pointer = AlongOfPoint(window, lParam);
        }
        return 0;
    case WM_LBUTTONUP: {
        // Kept in locals and cleared first, because ReleaseCapture sends WM_CAPTURECHANGED before
        // it returns, and that handler would otherwise treat this release as a press broken off.
        const bool dragging = s->dragging;
        const bool paging = s->paging >= 0;
        s->dragging = false;
        s->paging = -1;
        StopRepeat(window, kRepeatTimer);
        if (GetCapture() == window)
            ReleaseCapture();
        if (!s->alive || (!dragging && !paging))
            return 0;
        Redraw(window);
        if (dragging) {
            // A drag ends with two notifications, the final position and then the end of tracking,
            // while a channel press sends only the second. The parent may destroy the control on
            // the first, hence the check between them.
            Notify(window, TB_THUMBPOSITION, s->pos);
            if (!s->alive)
                return 0;
        }
        Notify(window, TB_ENDTRACK, 0);
        return 0;
    }
    default:
        return 0;
    }
}

// Up and Left lead toward the minimum in both orientations. A key that is not handled gives -1, as
// 0 is TB_LINEUP.
int KeyCodeWinTrackBar(WPARAM key)
{
    switch (key) {
    case VK_LEFT: case VK_UP: return TB_LINEUP;
    case VK_RIGHT: case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
    default: return -1;
    }
}

LRESULT RangeMessage(HWND window, const TrackPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Run after a change of limits: MoveTo brings the position inside the new range, and repaints
    // if that moved it. wParam asks for a repaint in the other case, when only the scale has
    // changed.
    const auto redraw = [&] {
        MoveTo(window, *s, s->pos);
        if (wParam)
            Redraw(window);
    };
    switch (message) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
        // Sets the position without telling the parent.
        MoveTo(window, *s, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // Both limits are signed 16-bit halves of lParam, so a low word of 0xFFF6 means -10. Wider
        // limits need the separate minimum and maximum messages.
        s->min = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s->max = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        redraw();
        return 0;
    case TBM_SETRANGEMIN:
        s->min = static_cast<int>(lParam);
        redraw();
        return 0;
    case TBM_SETRANGEMAX:
        s->max = static_cast<int>(lParam);
        redraw();
        return 0;
    case TBM_SETTICFREQ:
        s->ticFreq = static_cast<int>(wParam);
        Redraw(window);
        return 0;
    case TBM_SETPAGESIZE: {
        // The size in use is returned, so before one has been set the caller gets the computed
        // fifth rather than -1. A negative size is stored as 0, after which pages no longer move
        // the thumb.
        const int old = PageSize(*s);
        s->pageSize = std::max(0, static_cast<int>(lParam));
        return old;
    }
    case TBM_GETPAGESIZE: return PageSize(*s);
    case TBM_SETLINESIZE: {
        const int old = s->lineSize;
        s->lineSize = std::max(0, static_cast<int>(lParam));
        return old;
    }
    case TBM_GETLINESIZE: return s->lineSize;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The messages that change the selection leave the switch by break and share the repaint below,
// which wParam asks for. The queries return directly, and the rest goes on to RangeMessage.
LRESULT SelectionMessage(HWND window, const TrackPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TBM_SETSEL:
        s->selStart = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s->selEnd = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        break;
    case TBM_SETSELSTART:
        s->selStart = static_cast<int>(lParam);
        break;
    case TBM_SETSELEND:
        s->selEnd = static_cast<int>(lParam);
        break;
    case TBM_CLEARSEL:
        s->selStart = s->selEnd = -1;
        break;
    case TBM_GETSELSTART:
        return s->selStart;
    case TBM_GETSELEND:
        return s->selEnd;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            *r = message == TBM_GETTHUMBRECT ? ThumbRect(window, *s) : ChannelRect(window);
        return 0;
    default:
        return RangeMessage(window, s, message, wParam, lParam);
    }
    if (wParam)
        Redraw(window);
    return 0;
}

LRESULT TrackMessage(HWND window, const TrackPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus between its controls.
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_SIZE:
    case WM_ENABLE:
    case WM_STYLECHANGED:
        Redraw(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        Redraw(window);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        return Mouse(window, s, message, lParam);
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the button's release may not arrive here. The press
        // is dropped and the thumb stays where it had got to. After a normal release both flags
        // are already clear and nothing happens.
        if ((s->dragging || s->paging >= 0) && reinterpret_cast<HWND>(lParam) != window) {
            s->dragging = false;
            s->paging = -1;
            StopRepeat(window, kRepeatTimer);
            Redraw(window);
        }
        return 0;
    case WM_TIMER:
        if (wParam != kRepeatTimer)
            return DefWindowProcA(window, message, wParam, lParam);
        if (s->paging < 0) {
            StopRepeat(window, kRepeatTimer);
            return 0;
        }
        if (PageAhead(window, *s))
            Act(window, s, s->paging);
        // The repeat goes on even when the thumb has caught up, so paging resumes if the pointer
        // is moved further along while the button is held.
        if (s->alive)
            ContinueRepeat(window, kRepeatTimer);
        return 0;
    case WM_KEYDOWN: {
        const int code = KeyCodeWinTrackBar(wParam);
        if (code < 0)
            return DefWindowProcA(window, message, wParam, lParam);
        // Set before Act, which may run code that destroys the control. A held key repeats
        // WM_KEYDOWN and moves the thumb each time, but its release sends one end of tracking.
        s->keyAction = true;
        Act(window, s, code);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Each whole notch moves the thumb one line: turned forward toward the start, as the Up
        // key moves it, back toward the end. The parent hears each line, then the end, as after
        // a key.
        s->wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
        bool moved = false;
        while (s->alive && std::abs(s->wheelRest) >= WHEEL_DELTA) {
            const bool forward = s->wheelRest > 0;
            s->wheelRest -= forward ? WHEEL_DELTA : -WHEEL_DELTA;
            Act(window, s, forward ? TB_LINEUP : TB_LINEDOWN);
            moved = true;
        }
        if (moved && s->alive)
            Notify(window, TB_ENDTRACK, 0);
        return 0;
    }
    case WM_KEYUP:
        // The end is sent only if a key press was handled here; a key pressed in another control
        // and released after the focus moved to this one is ignored.
        if (KeyCodeWinTrackBar(wParam) >= 0 && s->keyAction) {
            s->keyAction = false;
            Notify(window, TB_ENDTRACK, 0);
        }
        return 0;
    default:
        return SelectionMessage(window, s, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK TrackBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<TrackState>(window, message, wParam, lParam, TrackMessage);
}

} // namespace lwplatform::detail
