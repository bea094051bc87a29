// Scroll bars: the frame bars of windows with WS_VSCROLL/WS_HSCROLL and the "ScrollBar" control,
// one layout, one drawing and one tracking loop; the scroll-bar calls.
#include "platform/win32/WinControlInternal.h"

#include "platform/win32/WinModal.h"

#include <climits>

namespace lwplatform::controls {

namespace {

using detail::Find;
using detail::Metric;
using detail::Window;
using detail::WindowPtr;

// Shortest thumb, along the bar. With 0..9999 and page 10 on a track of 168, the proportional
// length is 168 * 10 / 10000 = 0, which this raises to 8.
constexpr int kMinThumb = 8;
// The widest a window's frame bar may be made (FlatSB_SetScrollProp).
constexpr int kMaxFlatBarSize = 0x7FFF;

// 64-bit because the span of two int limits can exceed an int. The lower bound wins when lo > hi.
long long Clamp64(long long v, long long lo, long long hi)
{
    return std::max(lo, std::min(v, hi));
}

int Along(const POINT& p, bool vertical)
{
    return vertical ? p.y : p.x;
}

} // namespace

// The highest position at which the last page still ends at max: 0..99 with page 10 gives 99 - 9 =
// 90. Page 0 and page 1 both give max itself, and the result does not fall below min.
int MaxScrollPos(const ScrollData& d)
{
    const long long page = d.page > 0 ? static_cast<long long>(d.page) - 1 : 0;
    return static_cast<int>(std::max<long long>(d.min, static_cast<long long>(d.max) - page));
}

// False when the whole range fits on one page. For 0..99, page 99 still scrolls (to position 1),
// while page 100 does not.
bool Scrollable(const ScrollData& d)
{
    if (d.max <= d.min)
        return false;
    return static_cast<long long>(d.page) <= static_cast<long long>(d.max) - d.min;
}

// Takes over the fields chosen by fMask, then brings the record back to its rules: min <= max,
// page at most range + 1, pos within min..MaxScrollPos. Returns whether range, page or position
// changed, which callers use to decide on a redraw.
bool ApplyScrollInfo(ScrollData& d, const SCROLLINFO& info)
{
    const ScrollData before = d;
    if (info.fMask & SIF_RANGE) {
        d.min = info.nMin;
        // A maximum below the minimum collapses the range to the single value nMin.
        d.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        d.page = info.nPage;
    // The page never exceeds the range plus one.
    const long long range = static_cast<long long>(d.max) - d.min + 1;
    // The cast cannot lose anything: it runs when the range is smaller than a UINT value.
    if (static_cast<long long>(d.page) > range)
        d.page = static_cast<UINT>(range);
    if (info.fMask & SIF_POS)
        d.pos = info.nPos;
    // Done even without SIF_POS, after range and page are final, since a smaller range or larger
    // page may push the old position out: 95 in 0..99 becomes 90 once the page is 10.
    d.pos = static_cast<int>(Clamp64(d.pos, d.min, MaxScrollPos(d)));
    // During a thumb drag trackPos belongs to the tracker, so a program that sets the bar while
    // handling SB_THUMBTRACK does not pull the thumb from under the pointer.
    if (!d.tracking)
        d.trackPos = d.pos;
    return before.min != d.min || before.max != d.max || before.page != d.page || before.pos != d.pos;
}

void ReadScrollInfo(const ScrollData& d, SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = d.min;
        info.nMax = d.max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = d.page;
    if (info.fMask & SIF_POS)
        info.nPos = d.pos;
    // Outside a drag the track position reads as the plain position.
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = d.tracking ? d.trackPos : d.pos;
}

// Splits the bar into arrows, track and thumb, in the coordinates of `whole`; drawing passes
// client or window coordinates, tracking screen coordinates. Example: a vertical bar from 0 to 200
// with arrows of 16 has its track at 16..184. With 0..99, page 10 and pos 45 the thumb is 168 * 10
// / 100 = 16 long and starts at 16 + 45 * 152 / 90 = 92.
ScrollLayout LayOutScrollBar(const RECT& whole, bool vertical, const ScrollData& d, bool enabled)
{
    ScrollLayout l;
    l.vertical = vertical;
    l.whole = whole;
    const int start = vertical ? whole.top : whole.left;
    const int length = std::max(0, vertical ? whole.bottom - whole.top : whole.right - whole.left);
    int arrow = d.arrowLength > 0 ? d.arrowLength : Metric(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    // A bar too short for both arrows gives each half: length 20 with arrows of 16 leaves 10 each
    // and no track.
    if (2 * arrow > length)
        arrow = length / 2;
    auto span = [&](int from, int to) {
        return vertical ? RECT{whole.left, from, whole.right, to} : RECT{from, whole.top, to, whole.bottom};
    };
    l.arrowUp = span(start, start + arrow);
    l.arrowDown = span(start + length - arrow, start + length);
    l.trackStart = start + arrow;
    l.trackLength = std::max(0, length - 2 * arrow);
    l.track = span(l.trackStart, l.trackStart + l.trackLength);
    // hasThumb also stands for "usable": without it the arrows are drawn grey and
    // ScrollTracker::Run refuses a press.
    l.hasThumb = enabled && Scrollable(d) && d.disabledArrows != ESB_DISABLE_BOTH;
    if (!l.hasThumb)
        return l;
    const long long range = static_cast<long long>(d.max) - d.min + 1;
    // Without a page there is no proportion to show, so the thumb takes the system's size.
    long long thumb = d.page ? static_cast<long long>(l.trackLength) * d.page / range
                             : Metric(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    thumb = std::max<long long>(thumb, kMinThumb);
    // Not even the shortest thumb fits the track, so the bar counts as unusable.
    if (thumb > l.trackLength) {
        l.hasThumb = false;
        return l;
    }
    l.thumbLength = static_cast<int>(thumb);
    const long long spanPos = static_cast<long long>(MaxScrollPos(d)) - d.min;
    // While dragging, the thumb is drawn at the tracked position, although pos stays as it was
    // until the program sets it.
    const long long pos = d.tracking ? d.trackPos : d.pos;
    const long long free = l.trackLength - l.thumbLength;
    // A span of 0 would divide by zero; the thumb then sits at the start of the track.
    const long long offset = spanPos > 0 ? Clamp64((pos - d.min) * free / spanPos, 0, free) : 0;
    const int thumbStart = l.trackStart + static_cast<int>(offset);
    l.thumb = span(thumbStart, thumbStart + l.thumbLength);
    return l;
}

// The arrows are reported even on a bar without a thumb, so a caller has to look at hasThumb as
// well. The rest of the track splits at the thumb's leading edge into page up and page down.
ScrollPart ScrollPartAt(const ScrollLayout& l, POINT p)
{
    if (!PtInRect(&l.whole, p))
        return kPartNone;
    if (PtInRect(&l.arrowUp, p))
        return kPartArrowUp;
    if (PtInRect(&l.arrowDown, p))
        return kPartArrowDown;
    if (!l.hasThumb)
        return kPartNone;
    if (PtInRect(&l.thumb, p))
        return kPartThumb;
    const int at = Along(p, l.vertical);
    const int thumbStart = l.vertical ? l.thumb.top : l.thumb.left;
    return at < thumbStart ? kPartPageUp : kPartPageDown;
}

// The inverse of the thumb placement in LayOutScrollBar, for a leading edge in the layout's
// coordinates. An edge outside the track is clamped, so a pointer dragged past the end gives the
// first or last position.
int PositionOfThumb(const ScrollLayout& l, const ScrollData& d, int thumbStart)
{
    const long long free = l.trackLength - l.thumbLength;
    if (free <= 0)
        return d.min;
    const long long rel = Clamp64(thumbStart - l.trackStart, 0, free);
    const long long spanPos = static_cast<long long>(MaxScrollPos(d)) - d.min;
    // Adding free / 2 rounds to the nearest position. With 152 free pixels and 90 positions, 76
    // pixels into the track gives (6840 + 76) / 152 = 45, and 77 pixels gives 46.
    return static_cast<int>(d.min + (rel * spanPos + free / 2) / free);
}

// Paints the bar's full area, so no background has to be erased first. A null `track` brush means
// the system's scroll-bar colour.
void DrawScrollBar(HDC dc, const ScrollLayout& l, const ScrollData& d, bool enabled, HBRUSH track)
{
    const bool usable = l.hasThumb;
    const bool upEnabled = usable && !(d.disabledArrows & ESB_DISABLE_LTUP);
    const bool downEnabled = usable && !(d.disabledArrows & ESB_DISABLE_RTDN);
    const COLORREF on = GetSysColor(COLOR_BTNTEXT);
    const COLORREF off = GetSysColor(COLOR_GRAYTEXT);
    DrawButtonFace(dc, l.arrowUp, d.pressedPart == kPartArrowUp);
    DrawArrowGlyph(dc, l.arrowUp, l.vertical ? 0 : 2, enabled && upEnabled ? on : off);
    DrawButtonFace(dc, l.arrowDown, d.pressedPart == kPartArrowDown);
    DrawArrowGlyph(dc, l.arrowDown, l.vertical ? 1 : 3, enabled && downEnabled ? on : off);
    FillRect(dc, &l.track, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
    if (!l.hasThumb)
        return;
    // The held page area runs from the arrow to the thumb. It shrinks as the thumb approaches and
    // is empty once the thumb touches that end.
    RECT pressed{};
    if (d.pressedPart == kPartPageUp)
        pressed = l.vertical ? RECT{l.track.left, l.track.top, l.track.right, l.thumb.top}
                             : RECT{l.track.left, l.track.top, l.thumb.left, l.track.bottom};
    if (d.pressedPart == kPartPageDown)
        pressed = l.vertical ? RECT{l.track.left, l.thumb.bottom, l.track.right, l.track.bottom}
                             : RECT{l.thumb.right, l.track.top, l.track.right, l.track.bottom};
    if (!IsRectEmpty(&pressed))
        FillRect(dc, &pressed, GetSysColorBrush(COLOR_3DDKSHADOW));
    DrawButtonFace(dc, l.thumb, false);
}

namespace {

// ---------------------------------------------------------------------------------------------
// The "ScrollBar" control's state.
struct ScrollBarState : ControlState {
    // Same record as a frame bar keeps in its Window, so layout, drawing and tracking are shared.
    ScrollData data;
    bool keyAction = false; // a key sent a code: SB_ENDSCROLL follows at its release
};

bool IsVerticalControl(HWND control)
{
    // Horizontal is the absence of this bit; SBS_HORZ is 0.
    return (StyleOf(control) & SBS_VERT) != 0;
}

// The width across a frame bar: its own (FlatSB_SetScrollProp) or the system's.
int FrameBarThickness(const Window& w, int bar)
{
    // 0 means no own width was set; writing 0 through FlatSB_SetScrollProp therefore brings the
    // system's width back.
    const int own = w.scrollBars[bar].thickness;
    return own > 0 ? own : Metric(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
}

// Frame bars: the bar's rectangle in window coordinates (empty when the bar is not shown).
RECT FrameBarRect(const Window& w, int bar)
{
    // The bars lie just outside the client area, at its right and bottom. This relies on the
    // client rectangle having been reduced by ScrollBarRoom. A client area ending at x = 184 with
    // a bar 17 wide puts the vertical bar at 184..201.
    const RECT c{w.client.left - w.rect.left, w.client.top - w.rect.top, w.client.right - w.rect.left,
                 w.client.bottom - w.rect.top};
    if (bar == SB_VERT && (w.style & WS_VSCROLL))
        return RECT{c.right, c.top, c.right + FrameBarThickness(w, SB_VERT), c.bottom};
    if (bar == SB_HORZ && (w.style & WS_HSCROLL))
        return RECT{c.left, c.bottom, c.right, c.bottom + FrameBarThickness(w, SB_HORZ)};
    return RECT{0, 0, 0, 0};
}

// Null for an unknown window and for SB_CTL or SB_BOTH. The pointer leads into the window's
// record, so look it up again after sending messages, whose handlers may destroy the window.
ScrollData* FrameData(HWND window, int bar)
{
    WindowPtr w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &w->scrollBars[bar];
}

void DrawFrameBar(HWND window, HDC dc, int bar)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    const RECT r = FrameBarRect(*w, bar);
    if (IsRectEmpty(&r))
        return;
    const ScrollData& d = w->scrollBars[bar];
    const bool enabled = !(w->style & WS_DISABLED);
    DrawScrollBar(dc, LayOutScrollBar(r, bar == SB_VERT, d, enabled), d, enabled, nullptr);
}

// Draws straight into the window DC, without waiting for a paint message, so a dragged thumb
// follows at once.
void RepaintFrameBar(HWND window, int bar)
{
    if (!IsWindowVisible(window))
        return;
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    DrawFrameBar(window, dc, bar);
    ReleaseDC(window, dc);
}

// Shows or hides frame bars by their style bits; the client area follows.
void SetFrameBarsShown(HWND window, DWORD bits, bool show)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    const DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    // Showing a bar marks it as known and hiding leaves the mark, so GetScrollInfo still answers
    // for a bar that was shown once. This happens before the early return because the style bit
    // may be set already.
    if (bits & WS_VSCROLL)
        w->scrollBars[SB_VERT].known = w->scrollBars[SB_VERT].known || show;
    if (bits & WS_HSCROLL)
        w->scrollBars[SB_HORZ].known = w->scrollBars[SB_HORZ].known || show;
    if (style == w->style)
        return;
    w->style = style;
    // SWP_FRAMECHANGED has the client area worked out again with or without the bar's room. This
    // sends messages, so callers should not rely on the window afterwards.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Null is refused here too, so callers may pass on a program's pointer unchecked.
bool ValidInfoSize(const SCROLLINFO* info)
{
    // The record without its last field (nTrackPos) is accepted too.
    return info && (info->cbSize == sizeof(SCROLLINFO) || info->cbSize == sizeof(SCROLLINFO) - sizeof(int));
}

// ---------------------------------------------------------------------------------------------
// Tracking a press on a bar.
class ScrollTracker {
public:
    // Holds the control's state or the window's record by shared pointer, so the memory outlives a
    // window destroyed by a scroll handler. Whether it may still be used is asked through Data().
    explicit ScrollTracker(const ScrollTarget& target) : m_target(target)
    {
        if (target.bar == SB_CTL)
            m_control = StateOf<ScrollBarState>(target.window);
        else
            m_window = Find(target.window);
    }

    // Runs one press from button down to release: finds the part, takes the capture, sends the
    // first step or starts a thumb drag, then loops and cleans up. It returns after the release,
    // the loss of the capture or the end of the window.
    void Run(POINT screen)
    {
        ScrollData* d = Data();
        if (!d)
            return;
        const ScrollLayout layout = Layout();
        m_part = ScrollPartAt(layout, screen);
        if (m_part == kPartNone || !layout.hasThumb)
            return;
        if ((m_part == kPartArrowUp && (d->disabledArrows & ESB_DISABLE_LTUP)) ||
            (m_part == kPartArrowDown && (d->disabledArrows & ESB_DISABLE_RTDN)))
            return;
        // Brings moves outside the bar here as well; losing the capture ends the loop.
        SetCapture(m_target.window);
        d->pressedPart = m_part;
        if (m_part == kPartThumb) {
            const int thumbStart = layout.vertical ? layout.thumb.top : layout.thumb.left;
            // Distance from the thumb's leading edge to the pointer, so the thumb does not jump on
            // the press. Pressed at 100 on a thumb starting at 92 it is 8; moving to 110 asks for
            // an edge at 102.
            m_grab = Along(screen, layout.vertical) - thumbStart;
            d->tracking = true;
            // Set before the repaint, as the layout reads trackPos once tracking is on.
            d->trackPos = d->pos;
            Repaint();
        } else {
            Repaint();
            // The first step goes out at the press itself; the repeats come from the timer after a
            // longer first delay.
            Send(CodeOfPart(), 0);
            // The handler may have destroyed the window; there is then no state left to reset.
            if (!Alive())
                return;
            // A timer without a window: its WM_TIMER has a null hwnd and is recognised in Filter
            // by its id.
            m_timer = SetTimer(nullptr, 0, kControlRepeatDelay, nullptr);
        }
        m_pointer = screen;
        Loop();
        Finish();
    }

private:
    // The bar's record, or null once the window is gone. Comparing the record and not just the
    // handle also catches a handle now used by another window. Methods here ask again after each
    // message sent in mid-work.
    ScrollData* Data() const
    {
        if (m_target.bar == SB_CTL)
            return m_control && m_control->alive ? &m_control->data : nullptr;
        if (!m_window || Find(m_target.window) != m_window)
            return nullptr;
        return &m_window->scrollBars[m_target.bar];
    }
    bool Alive() const { return Data() != nullptr; }

    bool Vertical() const
    {
        return m_target.bar == SB_CTL ? IsVerticalControl(m_target.window) : m_target.bar == SB_VERT;
    }

    // The bar's rectangle in screen coordinates.
    RECT ScreenRect() const
    {
        if (m_target.bar == SB_CTL) {
            RECT r{};
            GetClientRect(m_target.window, &r);
            MapWindowPoints(m_target.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
            return r;
        }
        RECT r = FrameBarRect(*m_window, m_target.bar);
        RECT frame{};
        GetWindowRect(m_target.window, &frame);
        OffsetRect(&r, frame.left, frame.top);
        return r;
    }

    // Needs a living bar: callers check Data() first. It is worked out afresh for each use because
    // handlers may change the range, page, position or window size.
    ScrollLayout Layout() const
    {
        const ScrollData* d = Data();
        return LayOutScrollBar(ScreenRect(), Vertical(), *d, Enabled(m_target.window));
    }

    // The line and page codes have the same values for left/right as for up/down, so one table
    // serves both directions. A thumb press does not come here, as it starts no timer.
    int CodeOfPart() const
    {
        switch (m_part) {
        case kPartArrowUp: return SB_LINEUP;
        case kPartArrowDown: return SB_LINEDOWN;
        case kPartPageUp: return SB_PAGEUP;
        default: return SB_PAGEDOWN;
        }
    }

    // Frame bars report to their own window with lParam 0, controls to their notify target with
    // the control's handle in lParam.
    void Send(int code, int position) const
    {
        const UINT message = Vertical() ? WM_VSCROLL : WM_HSCROLL;
        // The message has room for 16 bits of position: 70000 arrives as 4464. A handler gets the
        // full value from GetScrollInfo with SIF_TRACKPOS, which is why trackPos is set before
        // sending.
        const WPARAM wParam = MAKEWPARAM(code, position);
        if (m_target.bar != SB_CTL) {
            SendMessageA(m_target.window, message, wParam, 0);
            return;
        }
        if (HWND parent = NotifyTarget(m_target.window))
            SendMessageA(parent, message, wParam, reinterpret_cast<LPARAM>(m_target.window));
    }

    void Repaint() const
    {
        if (m_target.bar != SB_CTL) {
            RepaintFrameBar(m_target.window, m_target.bar);
            return;
        }
        // UpdateWindow forces the paint now; otherwise the control would show the change only when
        // its queue is empty.
        InvalidateRect(m_target.window, nullptr, FALSE);
        UpdateWindow(m_target.window);
    }

    void Loop()
    {
        ModalLoopOptions options;
        options.watchWindow = m_target.window;
        options.filter = [this](MSG& msg) { return Filter(msg); };
        // Ends on the button's release, the end of the bar or the capture passing to another
        // window.
        RunModalLoop([this] { return m_released || !Alive() || GetCapture() != m_target.window; }, options);
    }

    // True means the message was used up here and is not dispatched.
    bool Filter(MSG& msg)
    {
        // The last test keeps a timer message with id 0 from matching while no timer runs.
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == m_timer && m_timer) {
            OnTimer();
            return true;
        }
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            // The release carries a position too, so the drag ends where the button came up even
            // without a last move message.
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)
                OnMove(msg.pt);
            if (msg.message == WM_LBUTTONUP)
                m_released = true;
            return true;
        }
        // Keys wait while the bar is held.
        return msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    }

    // One repeat of a held arrow or page area. With the pointer off the part nothing is sent, but
    // the timer goes on, so returning to the part resumes the steps.
    void OnTimer()
    {
        ScrollData* d = Data();
        if (!d)
            return;
        // Repeats only while the pointer stays on the part held (a page stops under the thumb).
        if (ScrollPartAt(Layout(), m_pointer) == m_part) {
            Send(CodeOfPart(), 0);
            if (!Alive())
                return;
        }
        // Same id, new period: the first tick came after the delay, the following ones come at the
        // shorter interval.
        m_timer = SetTimer(nullptr, m_timer, kControlRepeatInterval, nullptr);
    }

    // For arrows and page areas this changes just the pressed look; the steps come from OnTimer.
    // For the thumb it turns the pointer into a position and reports it.
    void OnMove(POINT screen)
    {
        m_pointer = screen;
        ScrollData* d = Data();
        if (!d)
            return;
        const ScrollLayout layout = Layout();
        if (m_part != kPartThumb) {
            const int shown = ScrollPartAt(layout, screen) == m_part ? m_part : kPartNone;
            if (shown != d->pressedPart) {
                d->pressedPart = shown;
                Repaint();
            }
            return;
        }
        const int position = PositionOfThumb(layout, *d, Along(screen, layout.vertical) - m_grab);
        // Several pixels may map to one position; the program hears of it once.
        if (position == d->trackPos)
            return;
        d->trackPos = position;
        Repaint();
        Send(SB_THUMBTRACK, position);
    }

    // The order matters: timer and capture are given up first, SB_THUMBPOSITION goes out while
    // tracking is still on so that its handler can read trackPos, then the state is reset and
    // SB_ENDSCROLL comes last.
    void Finish()
    {
        if (m_timer)
            KillTimer(nullptr, m_timer);
        if (GetCapture() == m_target.window)
            ReleaseCapture();
        ScrollData* d = Data();
        if (!d)
            return;
        if (m_part == kPartThumb) {
            Send(SB_THUMBPOSITION, d->trackPos);
            // The SB_THUMBPOSITION handler may have destroyed the window.
            d = Data();
            if (!d)
                return;
        }
        d->tracking = false;
        // The thumb returns to pos: if the program did not set the new position while handling the
        // messages, it springs back to where the drag began.
        d->trackPos = d->pos;
        d->pressedPart = kPartNone;
        Repaint();
        Send(SB_ENDSCROLL, 0);
    }

    ScrollTarget m_target;
    // Set for SB_CTL; otherwise m_window is set instead.
    std::shared_ptr<ScrollBarState> m_control;
    WindowPtr m_window;
    int m_part = kPartNone;
    int m_grab = 0;
    // Last known pointer in screen coordinates, kept for OnTimer, which gets no position of its
    // own.
    POINT m_pointer{0, 0};
    UINT_PTR m_timer = 0;
    bool m_released = false;
};

// ---------------------------------------------------------------------------------------------
// The control.
void PaintControl(HWND window, ScrollBarState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = ControlColors(window, dc, WM_CTLCOLORSCROLLBAR);
    // Asking for the colours can run the program's code, which may destroy the control. Drawing is
    // then skipped, while EndPaint still pairs with BeginPaint.
    if (s.alive && IsWindow(window)) {
        const bool enabled = Enabled(window);
        DrawScrollBar(dc, LayOutScrollBar(client, IsVerticalControl(window), s.data, enabled), s.data, enabled, brush);
    }
    EndPaint(window, &ps);
}

// Gives -1 for a key that does not scroll. Callers must test for negative, not for zero, as
// SB_LINEUP is 0.
int KeyCode(WPARAM key)
{
    switch (key) {
    case VK_UP: case VK_LEFT: return SB_LINEUP;
    case VK_DOWN: case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return -1;
    }
}

// Reports the code and leaves the position alone; the program moves the thumb by setting it.
void SendControlCode(HWND window, int code)
{
    if (HWND parent = NotifyTarget(window))
        SendMessageA(parent, IsVerticalControl(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0),
                     reinterpret_cast<LPARAM>(window));
}

// Returns the position after clamping, which may differ from the one asked for; a bad record
// changes nothing and gives 0.
LRESULT SetControlInfo(HWND window, ScrollBarState& s, const SCROLLINFO* info, bool redraw)
{
    if (!ValidInfoSize(info))
        return 0;
    if (ApplyScrollInfo(s.data, *info) && redraw)
        Redraw(window);
    return s.data.pos;
}

LRESULT ControlMessage(HWND window, ScrollBarState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SBM_SETSCROLLINFO:
        return SetControlInfo(window, s, reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!ValidInfoSize(info))
            return FALSE;
        ReadScrollInfo(s.data, *info);
        return TRUE;
    }
    case SBM_SETPOS: {
        // Read before the change, as the message answers with the previous position. The new one
        // is clamped like any other: 95 in 0..99 with page 10 is stored as 90.
        const int old = s.data.pos;
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        SetControlInfo(window, s, &info, lParam != 0);
        return old;
    }
    case SBM_GETPOS:
        return s.data.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = s.data.pos;
        SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        SetControlInfo(window, s, &info, message == SBM_SETRANGEREDRAW);
        return old;
    }
    // Either pointer may be null and is then skipped.
    case SBM_GETRANGE:
        if (auto* min = reinterpret_cast<int*>(wParam))
            *min = s.data.min;
        if (auto* max = reinterpret_cast<int*>(lParam))
            *max = s.data.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        // FALSE reports that nothing changed, and saves the redraw.
        if (s.data.disabledArrows == (wParam & ESB_DISABLE_BOTH))
            return FALSE;
        s.data.disabledArrows = static_cast<UINT>(wParam & ESB_DISABLE_BOTH);
        Redraw(window);
        return TRUE;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

// Blocks in its own message loop until the press is over. The window may be gone when it returns.
void TrackScrollBar(const ScrollTarget& target, POINT screen)
{
    ScrollTracker tracker(target);
    tracker.Run(screen);
}

} // namespace lwplatform::controls

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

using namespace lwplatform::controls;

// Room the bars take from the client area: width for the vertical bar, height for the horizontal
// one. It uses the same style bits and thickness as FrameBarRect, so the room kept free matches
// the bar drawn.
SIZE ScrollBarRoom(const Window& w)
{
    return SIZE{(w.style & WS_VSCROLL) ? FrameBarThickness(w, SB_VERT) : 0,
                (w.style & WS_HSCROLL) ? FrameBarThickness(w, SB_HORZ) : 0};
}

RECT NonClientInsets(const Window& w)
{
    RECT in = FrameInsets(w.style, w.exStyle);
    const SIZE room = ScrollBarRoom(w);
    in.right += room.cx;
    in.bottom += room.cy;
    return in;
}

// Hit test in window coordinates, as FrameBarRect gives them. The corner between two bars belongs
// to neither and gives HTNOWHERE.
int FrameScrollBarHit(HWND window, POINT screen)
{
    WindowPtr w = Find(window);
    if (!w)
        return HTNOWHERE;
    const POINT at{screen.x - ScreenRect(*w).left, screen.y - ScreenRect(*w).top};
    for (int bar : {SB_VERT, SB_HORZ}) {
        const RECT r = FrameBarRect(*w, bar);
        if (PtInRect(&r, at))
            return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
    }
    return HTNOWHERE;
}

void DrawFrameScrollBars(HWND window, HDC windowDC)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    DrawFrameBar(window, windowDC, SB_VERT);
    DrawFrameBar(window, windowDC, SB_HORZ);
    // The corner between two bars.
    const RECT v = FrameBarRect(*w, SB_VERT);
    const RECT h = FrameBarRect(*w, SB_HORZ);
    if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
        const RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// The hit test must be HTVSCROLL or HTHSCROLL; anything but HTVSCROLL is tracked as the horizontal
// bar.
void TrackFrameScrollBar(HWND window, int hitTest, POINT screen)
{
    if (!IsWindowEnabled(window))
        return;
    TrackScrollBar(ScrollTarget{window, hitTest == HTVSCROLL ? SB_VERT : SB_HORZ}, screen);
}

// The shared pointer keeps the state in memory through nested loops and handlers, even when the
// control is destroyed meanwhile.
static LRESULT ScrollBarMessage(HWND window, const std::shared_ptr<ScrollBarState>& s, UINT message,
                                WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as done: painting covers the whole control, and erasing before it
        // would flicker.
        return 1;
    case WM_PAINT:
        PaintControl(window, *s);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // A double click counts as a press, so quick clicking on an arrow loses no step.
    case WM_LBUTTONDBLCLK: {
        if (StyleOf(window) & WS_TABSTOP)
            SetFocus(window);
        // Taking the focus sends messages, and a handler may have destroyed the control.
        if (!s->alive)
            return 0;
        // Signed client coordinates, turned into the screen coordinates the tracker works in.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        TrackScrollBar(ScrollTarget{window, SB_CTL}, p);
        return 0;
    }
    case WM_KEYDOWN: {
        const int code = KeyCode(wParam);
        if (code < 0)
            return DefWindowProcA(window, message, wParam, lParam);
        // A held key sends its code at each repeat, but SB_ENDSCROLL once, at the release. A
        // release whose press went to another window sends nothing.
        s->keyAction = true;
        SendControlCode(window, code);
        return 0;
    }
    case WM_KEYUP:
        if (KeyCode(wParam) >= 0 && s->keyAction) {
            s->keyAction = false;
            SendControlCode(window, SB_ENDSCROLL);
        }
        return 0;
    default:
        return ControlMessage(window, *s, message, wParam, lParam);
    }
}

LRESULT CALLBACK ScrollBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<ScrollBarState>(window, message, wParam, lParam, ScrollBarMessage);
}

} // namespace lwplatform::detail

// ---------------------------------------------------------------------------------------------
// The calls.
using namespace lwplatform::controls;

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    ScrollData* d = FrameData(window, bar);
    if (!d || !ValidInfoSize(info))
        return 0;
    // The record is updated even when the bar is hidden, so a bar shown later has the right range.
    const bool changed = ApplyScrollInfo(*d, *info);
    d->known = true;
    // Copied now, because showing or hiding the bar sends messages and the record may not outlast
    // them.
    const int position = d->pos;
    // A bar that cannot scroll hides itself unless it is kept (disabled); it shows itself again
    // when there is something to scroll.
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    const bool shown = (GetWindowLongA(window, GWL_STYLE) & bit) != 0;
    const bool sized = (info->fMask & (SIF_RANGE | SIF_PAGE)) != 0;
    // Only a call that sets range or page may show or hide the bar; a pure position change leaves
    // it as it is. For 0..99, page 100 hides it unless SIF_DISABLENOSCROLL is given, and page 10
    // shows it.
    const bool wanted = sized ? Scrollable(*d) || (info->fMask & SIF_DISABLENOSCROLL) : shown;
    if (wanted != shown) {
        SetFrameBarsShown(window, bit, wanted);
        return position;
    }
    if (changed && redraw)
        RepaintFrameBar(window, bar);
    return position;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (bar == SB_CTL)
        return SendMessageA(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    ScrollData* d = FrameData(window, bar);
    if (!d || !ValidInfoSize(info))
        return FALSE;
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    // A bar neither set nor shown before has nothing to report. One hidden later still answers.
    if (!d->known && !(GetWindowLongA(window, GWL_STYLE) & bit))
        return FALSE;
    ReadScrollInfo(*d, *info);
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    // Gives 0 for a missing bar as well, so a return of 0 does not tell failure from position 0.
    const int old = GetScrollPos(window, bar);
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND window, int bar)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(window, SBM_GETPOS, 0, 0));
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    if (bar == SB_CTL) {
        // The message answers with the old position, which says nothing about success, so the
        // window is checked beforehand.
        if (!IsWindow(window))
            return FALSE;
        SendMessageA(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
        return TRUE;
    }
    if (!FrameData(window, bar))
        return FALSE;
    SCROLLINFO info{sizeof info, SIF_RANGE, minimum, maximum, 0, 0, 0};
    // Setting a range may also show or hide the bar: 0..0 hides it, and the page set earlier is
    // kept.
    SetScrollInfo(window, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum)
{
    if (bar == SB_CTL) {
        if (!IsWindow(window))
            return FALSE;
        SendMessageA(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
        return TRUE;
    }
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    const BOOL known = GetScrollInfo(window, bar, &info);
    // On failure the outputs are zeroed rather than left as they were.
    if (minimum)
        *minimum = known ? info.nMin : 0;
    if (maximum)
        *maximum = known ? info.nMax : 0;
    return known;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show)
{
    // ShowWindow tells the earlier visibility, not success, hence the comma and TRUE.
    if (bar == SB_CTL)
        return IsWindow(window) ? (ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE) : FALSE;
    if (!lwplatform::detail::Find(window))
        return FALSE;
    const DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
    if (!bits)
        return FALSE;
    // Hiding keeps range, page and position, so they are there when the bar is shown again.
    SetFrameBarsShown(window, bits, show != FALSE);
    return TRUE;
}

// Returns TRUE when at least one bar changed; asking for the state it already has gives FALSE.
// Disabling both arrows also takes the thumb away (see LayOutScrollBar).
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows)
{
    if (bar == SB_CTL)
        return SendMessageA(window, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && static_cast<int>(bar) != b)
            continue;
        ScrollData* d = FrameData(window, b);
        if (!d || d->disabledArrows == (arrows & ESB_DISABLE_BOTH))
            continue;
        d->disabledArrows = arrows & ESB_DISABLE_BOTH;
        changed = true;
        RepaintFrameBar(window, b);
    }
    return changed ? TRUE : FALSE;
}

BOOL InitializeFlatSB(HWND window)
{
    return IsWindow(window) ? TRUE : FALSE;
}

LONG UninitializeFlatSB(HWND window)
{
    // The failure value has its top bit set and so is negative as a LONG.
    return IsWindow(window) ? 0 : static_cast<LONG>(0x80004005u);
}

BOOL FlatSB_EnableScrollBar(HWND window, int bar, UINT arrows)
{
    // SB_CTL has to be stopped here, because EnableScrollBar would send it on as a control
    // message.
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)
        return FALSE;
    return EnableScrollBar(window, static_cast<UINT>(bar), arrows);
}

BOOL FlatSB_SetScrollProp(HWND window, UINT index, INT_PTR value, BOOL redraw)
{
    // 0 is allowed and brings the system's size back.
    if (value < 0 || value > kMaxFlatBarSize)
        return FALSE;
    int* field = nullptr;
    {
        // Lookup and write happen under one lock, so the record cannot leave the table in between.
        // The lock ends with the block, before SetWindowPos sends messages.
        std::lock_guard<std::recursive_mutex> lock(lwplatform::detail::TableMutex());
        lwplatform::detail::WindowPtr w = lwplatform::detail::Find(window);
        if (!w)
            return FALSE;
        // For the vertical bar the CX value is the thickness and CY the arrow length; for the
        // horizontal bar it is the other way round.
        switch (index) {
        case WSB_PROP_CXVSCROLL: field = &w->scrollBars[SB_VERT].thickness; break;
        case WSB_PROP_CYVSCROLL: field = &w->scrollBars[SB_VERT].arrowLength; break;
        case WSB_PROP_CYHSCROLL: field = &w->scrollBars[SB_HORZ].thickness; break;
        case WSB_PROP_CXHSCROLL: field = &w->scrollBars[SB_HORZ].arrowLength; break;
        default: return FALSE;
        }
        *field = static_cast<int>(value);
    }
    // The client area gives the bars their new room.
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    if (!redraw)
        flags |= SWP_NOREDRAW;
    SetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
    return TRUE;
}
