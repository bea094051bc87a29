/*
 * Scrolls child controls by moving them: the scroll position of each bar is already contained in
 * the children's Left and Top. UpdateBars works out the ranges from the children, shows or hides
 * the window's bars and sends both positions through ScrollTo, which clamps them and shifts the
 * children. Scroll messages and ScrollInView end in ScrollTo as well. m_updating holds off a
 * nested UpdateBars while bars or children are being changed.
 */
#include "platform/vcl/Forms.h"

#include "platform/win32/WinControls.h"

#include <algorithm>
#include <utility>

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner),
      m_horz(std::make_unique<TControlScrollBar>(this, SB_HORZ)),
      m_vert(std::make_unique<TControlScrollBar>(this, SB_VERT))
{
    m_horz->m_onChange = [this] { UpdateBars(); };
    m_vert->m_onChange = [this] { UpdateBars(); };
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox()
{
    MarkDestroying();
}

void TScrollBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "TScrollBox";
    params.Style |= WS_CLIPCHILDREN;
    if (m_borderStyle != bsNone)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    // The flat scroll bar properties set by ApplyBarSizes take effect only on a window initialized
    // for them, so this comes first.
    InitializeFlatSB(Handle());
    ApplyBarSizes();
    UpdateBars();
}

void TScrollBox::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // The edge is a window style given in CreateParams, so the window has to be made again.
    RecreateWnd();
}

void TScrollBox::SetAutoScroll(bool autoScroll)
{
    m_autoScroll = autoScroll;
    UpdateBars();
}

void TScrollBox::ApplyBarSizes()
{
    if (!HandleAllocated())
        return;
    FlatSB_SetScrollProp(Handle(), WSB_PROP_CXVSCROLL, m_vert->m_size, FALSE);
    FlatSB_SetScrollProp(Handle(), WSB_PROP_CYVSCROLL, m_vert->m_buttonSize, FALSE);
    FlatSB_SetScrollProp(Handle(), WSB_PROP_CYHSCROLL, m_horz->m_size, FALSE);
    FlatSB_SetScrollProp(Handle(), WSB_PROP_CXHSCROLL, m_horz->m_buttonSize, TRUE);
}

// The room the bar scrolls over: the client size across it.
int TScrollBox::Extent(const TControlScrollBar* bar) const
{
    return bar == m_horz.get() ? ClientWidth() : ClientHeight();
}

int TScrollBox::MaxPosition(const TControlScrollBar* bar) const
{
    return std::max(bar->m_range - Extent(bar), 0);
}

// Showing or hiding a bar resizes the client area and comes back here through Resize; the flag
// stops that recursion. Without automatic scrolling, the ranges stay as they were set.
void TScrollBox::UpdateBars()
{
    if (m_updating || Destroying())
        return;
    m_updating = true;
    if (m_autoScroll) {
        // The ranges reach the children's far edges, wherever the scroll has moved them.
        int right = 0;
        int bottom = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* c = Controls(i);
            if (!c->Visible())
                continue;
            // Adding the position undoes the scroll: a child at Left -30, 100 wide, with the box
            // scrolled by 50, reaches 120 in unscrolled terms.
            right = std::max(right, SaturatedSum(SaturatedSum(c->Left(), c->Width()), m_horz->m_position));
            bottom = std::max(bottom, SaturatedSum(SaturatedSum(c->Top(), c->Height()), m_vert->m_position));
        }
        m_horz->m_range = right;
        m_vert->m_range = bottom;
    }
    if (HandleAllocated()) {
        ApplyBarSizes();
        // Showing one bar narrows the client area across the other: twice settles both.
        for (int pass = 0; pass < 2; ++pass) {
            for (TControlScrollBar* bar : {m_horz.get(), m_vert.get()}) {
                const bool show = bar->m_visible && bar->m_range > Extent(bar);
                ShowScrollBar(Handle(), bar->m_bar, show ? TRUE : FALSE);
                if (!show)
                    continue;
                SCROLLINFO info{};
                info.cbSize = sizeof info;
                info.fMask = SIF_RANGE | SIF_PAGE;
                info.nMin = 0;
                // The maximum is inclusive. A range of 300 with a page of 100 gives 0 to 299 and a
                // last thumb position of 200, the same as MaxPosition.
                info.nMax = bar->m_range - 1;
                info.nPage = static_cast<UINT>(Extent(bar));
                SetScrollInfo(Handle(), bar->m_bar, &info, TRUE);
            }
        }
    }
    m_updating = false;
    // Ranges and client size may have shrunk, so both positions are clamped again and the children
    // follow.
    for (TControlScrollBar* bar : {m_horz.get(), m_vert.get()})
        ScrollTo(bar, bar->m_position);
}

// Moves one bar to a position and the children by the opposite amount: going from 50 to 80 shifts
// them by -30. A bar that is not shown goes back to 0, so its children return to their unscrolled
// places.
void TScrollBox::ScrollTo(TControlScrollBar* bar, int position)
{
    const bool shown = bar->m_visible && bar->m_range > Extent(bar);
    position = shown ? std::clamp(position, 0, MaxPosition(bar)) : 0;
    const int delta = bar->m_position - position;
    bar->m_position = position;
    if (HandleAllocated() && shown)
        SetScrollPos(Handle(), bar->m_bar, position, TRUE);
    if (delta == 0)
        return;
    const bool horizontal = bar == m_horz.get();
    // m_position is already new while some children are still at their old places; a range
    // computed now would mix the two. The former value is restored, as the caller may hold the
    // flag itself.
    const bool wasUpdating = std::exchange(m_updating, true);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (horizontal)
            c->SetBounds(SaturatedSum(c->Left(), delta), c->Top(), c->Width(), c->Height());
        else
            c->SetBounds(c->Left(), SaturatedSum(c->Top(), delta), c->Width(), c->Height());
    }
    m_updating = wasUpdating;
    Invalidate();
}

// Scrolls just far enough to show a direct child. With a client width of 200, a child at 150 that
// is 80 wide scrolls by 30. The near edge is tested first, so it wins for a child cut off on both
// sides.
void TScrollBox::ScrollInView(TControl* control)
{
    if (!control || control->Parent() != this)
        return;
    if (control->Left() < 0)
        ScrollTo(m_horz.get(), m_horz->m_position + control->Left());
    else if (control->Left() + control->Width() > ClientWidth())
        ScrollTo(m_horz.get(), m_horz->m_position + control->Left() + control->Width() - ClientWidth());
    if (control->Top() < 0)
        ScrollTo(m_vert.get(), m_vert->m_position + control->Top());
    else if (control->Top() + control->Height() > ClientHeight())
        ScrollTo(m_vert.get(), m_vert->m_position + control->Top() + control->Height() - ClientHeight());
}

void TScrollBox::ScrollMessage(TControlScrollBar* bar, WPARAM wParam)
{

    const int code = LOWORD(wParam);
    const int page = std::max(Extent(bar), 1);
    int position = bar->m_position;
    switch (code) {
    case SB_LINEUP: position -= bar->m_increment; break;
    case SB_LINEDOWN: position += bar->m_increment; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = MaxPosition(bar); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Without tracking, the contents stay put during the drag and move once, when the thumb is
        // released.
        if (code == SB_THUMBTRACK && !bar->m_tracking)
            return;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The message itself carries only 16 bits of the position; the scroll info gives all 32.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(Handle(), bar->m_bar, &info);
        position = info.nTrackPos;
        break;
    }
    default: return;
    }
    ScrollTo(bar, position);
}

void TScrollBox::Resize()
{
    UpdateBars();
    TWinControl::Resize();
}

void TScrollBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A message from a scroll bar control carries its window handle here and goes on to the
        // base class.
        if (message.LParam == 0) { // the frame bars'
            ScrollMessage(message.Msg == WM_HSCROLL ? m_horz.get() : m_vert.get(), message.WParam);
            message.Result = 0;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        if (!Focused() && HandleAllocated())
            SetFocus();
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}
