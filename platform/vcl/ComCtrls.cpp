/*
 * Wraps the Windows status bar, progress bar, track bar and up-down controls, and paints a tool
 * bar's background and edges itself. The wrappers keep their settings in members, so these can be
 * set before a window exists; CreateWnd then sends the stored state. Settings that are window
 * styles are read in CreateParams, so changing one calls RecreateWnd. Notifications reach WndProc
 * as CN_ messages and lead to the event handlers, which are copied before the call because a
 * handler may replace itself while it runs.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/win32/WinControls.h"

#include <algorithm>
#include <vector>

void TStatusPanel::SetWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_owner->m_bar->SendParts();
}

void TStatusPanel::SetStyle(TStatusPanelStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_owner->m_bar->SendPanelText(*this);
}

void TStatusPanel::SetText(const AnsiString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_owner->m_bar->SendPanelText(*this);
}

TStatusPanels::~TStatusPanels() = default;

TStatusPanel* TStatusPanels::Add()
{
    // Count() is read before the panel joins the list, so the first panel gets index 0. The list
    // holds pointers, so the returned address stays valid while the list grows, until Clear.
    m_panels.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(this, Count())));
    m_bar->SendParts();
    return m_panels.back().get();
}

TStatusPanel* TStatusPanels::Items(int index) const
{
    return index >= 0 && index < Count() ? m_panels[static_cast<std::size_t>(index)].get() : nullptr;
}

void TStatusPanels::Clear()
{
    m_panels.clear();
    m_bar->SendParts();
}

// ---------------------------------------------------------------------------------------------
TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), m_panels(std::make_unique<TStatusPanels>(this)), m_canvas(std::make_unique<TControlCanvas>(this))
{
    SetBounds(0, 0, 19, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar()
{
    // The base destructor would set the flag only after this class's members are gone, so it is
    // set here while they still exist.
    MarkDestroying();
    m_canvas->FreeHandle();
}

TCanvas* TStatusBar::Canvas() const
{
    return m_canvas.get();
}

void TStatusBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "msctls_statusbar32";
    // The control's alignment places it, not the class.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE;
}

void TStatusBar::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    SendMessageA(Handle(), SB_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    SendMessageA(Handle(), SB_SIMPLE, m_simplePanel ? TRUE : FALSE, 0);
    // Parts come before texts, because a text is addressed to a part by its index.
    SendParts();
    for (int i = 0; i < m_panels->Count(); ++i)
        SendPanelText(*m_panels->Items(i));
    SendText();
}

void TStatusBar::ColorChanged()
{
    if (HandleAllocated())
        SendMessageA(Handle(), SB_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    TWinControl::ColorChanged();
}

void TStatusBar::SetSimplePanel(bool simple)
{
    if (simple == m_simplePanel)
        return;
    m_simplePanel = simple;
    if (HandleAllocated())
        SendMessageA(Handle(), SB_SIMPLE, simple ? TRUE : FALSE, 0);
    SendText();
}

void TStatusBar::SetSimpleText(const AnsiString& text)
{
    if (text == m_simpleText)
        return;
    m_simpleText = text;
    SendText();
}

// In simple mode the text goes to the special simple part, and without panels to part 0. With
// panels in normal mode nothing is sent, as it would overwrite the first panel's text.
void TStatusBar::SendText()
{
    if (!HandleAllocated())
        return;
    if (m_simplePanel)
        SendMessageA(Handle(), SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(m_simpleText.c_str()));
    else if (m_panels->Count() == 0)
        SendMessageA(Handle(), SB_SETTEXT, 0, reinterpret_cast<LPARAM>(m_simpleText.c_str()));
}

void TStatusBar::SendParts()
{
    if (!HandleAllocated() || m_panels->Count() == 0)
        return;
    std::vector<int> edges;
    int edge = 0;
    for (int i = 0; i < m_panels->Count(); ++i) {
        // An edge is the sum of the widths so far, and a negative width counts as 0. Widths 50,
        // 100 and 30 give the edges 50, 150 and 180.
        edge = SaturatedSum(edge, std::max(m_panels->Items(i)->Width(), 0));
        edges.push_back(edge);
    }
    // The edge -1 stretches the last part to the right end of the bar, whatever its panel's width:
    // the example is sent as 50, 150, -1.
    edges.back() = -1;
    // The class keeps the parts' texts across new edges.
    SendMessageA(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void TStatusBar::SendPanelText(const TStatusPanel& panel)
{
    if (!HandleAllocated())
        return;
    if (panel.Style() == psOwnerDraw) {
        // The part's data is the panel's index, which comes back as the drawing's itemData.
        SendMessageA(Handle(), SB_SETTEXT, static_cast<WPARAM>(panel.Index()) | SBT_OWNERDRAW, panel.Index());
        return;
    }
    SendMessageA(Handle(), SB_SETTEXT, static_cast<WPARAM>(panel.Index()), reinterpret_cast<LPARAM>(panel.Text().c_str()));
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect)
{
    if (OnDrawPanel) {
        const TDrawPanelEvent handler = OnDrawPanel;
        handler(this, panel, rect);
        return;
    }
    m_canvas->Brush()->SetColor(Color());
    m_canvas->FillRect(rect);
}

void TStatusBar::WndProc(TMessage& message)
{
    if (message.Msg != CN_DRAWITEM) {
        TWinControl::WndProc(message);
        return;
    }
    message.Result = TRUE;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    TStatusPanel* panel = item ? m_panels->Items(static_cast<int>(item->itemID)) : nullptr;
    if (!panel)
        return;
    // The canvas borrows this device context for one drawing. The state is saved before the canvas
    // can change it, and the canvas lets go of the context before the state is restored.
    const int saved = SaveDC(item->hDC);
    m_canvas->FreeHandle();
    m_canvas->SetHandle(item->hDC);
    const auto alive = AliveToken();
    DrawPanel(panel, TRect(item->rcItem));
    // The handler may have deleted the bar, and m_canvas with it. The token outlives the bar, so
    // it is checked before a member is used again.
    if (!*alive)
        return;
    m_canvas->SetHandle(nullptr);
    RestoreDC(item->hDC, saved);
}

// ---------------------------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 16);
}

TProgressBar::~TProgressBar()
{
    MarkDestroying();
}

void TProgressBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "msctls_progress32";
    if (m_smooth)
        params.Style |= PBS_SMOOTH;
}

void TProgressBar::CreateWnd()
{
    TWinControl::CreateWnd();
    SendRange();
}

void TProgressBar::SendRange()
{
    if (!HandleAllocated())
        return;
    // The range goes first, since the control limits a position to the range it has at that
    // moment.
    SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
    SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::SetMin(int value)
{
    m_min = value;
    m_position = std::max(m_position, m_min);
    SendRange();
}

void TProgressBar::SetMax(int value)
{
    m_max = value;
    // If the maximum lies below the minimum, the minimum serves as the upper limit: with minimum
    // 10 and position 40, SetMax(5) gives position 10.
    m_position = std::min(m_position, std::max(m_max, m_min));
    SendRange();
}

void TProgressBar::SetPosition(int value)
{
    // std::clamp needs a lower bound that does not exceed the upper one, which the inner max
    // ensures.
    m_position = std::clamp(value, m_min, std::max(m_max, m_min));
    if (HandleAllocated())
        SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::SetSmooth(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    RecreateWnd();
}

// ---------------------------------------------------------------------------------------------
TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

TTrackBar::~TTrackBar()
{
    MarkDestroying();
}

void TTrackBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "msctls_trackbar32";
    params.Style |= TBS_ENABLESELRANGE;
    params.Style |= m_orientation == trVertical ? TBS_VERT : TBS_HORZ;
    if (m_tickStyle == tsAuto)
        params.Style |= TBS_AUTOTICKS;
    else if (m_tickStyle == tsNone)
        params.Style |= TBS_NOTICKS;
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TTrackBar::CreateWnd()
{
    TWinControl::CreateWnd();
    SendAll();
}

void TTrackBar::SendAll()
{
    if (!HandleAllocated())
        return;
    HWND h = Handle();
    // The range and selection messages pass FALSE to put off the redraw; TBM_SETPOS comes last
    // with TRUE, when the range is already in place.
    SendMessageA(h, TBM_SETRANGEMIN, FALSE, m_min);
    SendMessageA(h, TBM_SETRANGEMAX, FALSE, m_max);
    SendMessageA(h, TBM_SETTICFREQ, static_cast<WPARAM>(m_frequency), 0);
    SendMessageA(h, TBM_SETPAGESIZE, 0, m_pageSize);
    SendMessageA(h, TBM_SETLINESIZE, 0, m_lineSize);
    SendMessageA(h, TBM_SETSELSTART, FALSE, m_selStart);
    SendMessageA(h, TBM_SETSELEND, FALSE, m_selEnd);
    SendMessageA(h, TBM_SETPOS, TRUE, m_position);
}

void TTrackBar::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it, so that SetPosition can clamp: SetRange(10, 5)
    // gives the range 10 to 10.
    m_max = std::max(maximum, minimum);
    SendAll();
    // Pulls the stored position into the new range and reports the change: position 8 in the range
    // 0 to 5 becomes 5 and OnChange runs. A position still inside causes no event.
    SetPosition(m_position);
}

void TTrackBar::SetMin(int value)
{
    // The value just set wins: on the range 0 to 10, SetMin(20) moves the maximum to 20 as well,
    // and SetMax(-5) would move the minimum to -5.
    SetRange(value, std::max(m_max, value));
}

void TTrackBar::SetMax(int value)
{
    SetRange(std::min(m_min, value), value);
}

void TTrackBar::SetPosition(int value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_position)
        return;
    // Stored before the handler runs, so a handler that sets the same value again stops at the
    // comparison above.
    m_position = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETPOS, TRUE, value);
    Changed();
}

void TTrackBar::SetFrequency(int value)
{
    m_frequency = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(value), 0);
}

void TTrackBar::SetPageSize(int value)
{
    m_pageSize = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETPAGESIZE, 0, value);
}

void TTrackBar::SetLineSize(int value)
{
    m_lineSize = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETLINESIZE, 0, value);
}

void TTrackBar::SetTickStyle(TTickStyle style)
{
    if (style == m_tickStyle)
        return;
    m_tickStyle = style;
    RecreateWnd();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    // The frame turns with the bar.
    SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

void TTrackBar::SetSelStart(int value)
{
    m_selStart = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETSELSTART, TRUE, value);
}

void TTrackBar::SetSelEnd(int value)
{
    m_selEnd = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TBM_SETSELEND, TRUE, value);
}

void TTrackBar::Changed()
{
    if (!OnChange)
        return;
    const TNotifyEvent handler = OnChange;
    // No member is used after this call, since the handler may delete the bar.
    handler(this);
}

void TTrackBar::WndProc(TMessage& message)
{
    if (message.Msg == CN_HSCROLL || message.Msg == CN_VSCROLL) {
        message.Result = 0;
        // The control is asked, because only the thumb notifications carry the position in the
        // message. Several notifications can report the same position; the comparison below drops
        // the repeats.
        const int position = static_cast<int>(SendMessageA(Handle(), TBM_GETPOS, 0, 0));
        if (position == m_position)
            return;
        m_position = position;
        Changed();
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TUpDown::TUpDown(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 17, 25);
}

TUpDown::~TUpDown()
{
    MarkDestroying();
}

void TUpDown::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "msctls_updown32";
    params.Style |= UDS_SETBUDDYINT;
    if (m_arrowKeys)
        params.Style |= UDS_ARROWKEYS;
    if (!m_thousands)
        params.Style |= UDS_NOTHOUSANDS;
}

void TUpDown::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    // Range before position, because the control limits the position to its current range.
    SendMessageA(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
    SendMessageA(Handle(), UDM_SETPOS32, 0, m_position);
    BindBuddy();
}

void TUpDown::BindBuddy()
{
    if (!HandleAllocated())
        return;
    TWinControl* buddy = Associate();
    HWND buddyWindow = buddy ? buddy->Handle() : nullptr;
    SendMessageA(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddyWindow), 0);
    // With UDS_SETBUDDYINT the control writes its position into the buddy when the position is
    // set, so it is sent again after binding to fill in the buddy's text.
    if (buddyWindow)
        SendMessageA(Handle(), UDM_SETPOS32, 0, m_position);
}

void TUpDown::SetAssociate(TWinControl* control)
{
    m_associate = control;
    // The pointer alone cannot show that the control was deleted elsewhere, so its token is kept
    // beside it.
    m_associateAlive = control ? control->AliveToken() : nullptr;
    if (control)
        control->SetText(AnsiString(std::to_string(m_position)));
    BindBuddy();
}

void TUpDown::SetMin(int value)
{
    m_min = value;
    if (HandleAllocated())
        SendMessageA(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
}

void TUpDown::SetMax(int value)
{
    m_max = value;
    if (HandleAllocated())
        SendMessageA(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
}

// Refreshes m_position from the control, which takes the buddy's text into account. If the control
// reports failure, for instance because that text is not a number, the last known position stands.
int TUpDown::Position()
{
    if (HandleAllocated()) {
        BOOL failed = FALSE;
        const int position = static_cast<int>(SendMessageA(Handle(), UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
        if (!failed)
            m_position = position;
    }
    return m_position;
}

void TUpDown::SetPosition(int value)
{
    // The minimum may be greater than the maximum, which reverses the arrows, so the ends are
    // sorted for clamp. With minimum 10 and maximum 0, the value 15 becomes 10.
    m_position = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
    if (HandleAllocated()) {
        SendMessageA(Handle(), UDM_SETPOS32, 0, m_position);
        return;
    }
    // Without a window there is no control to update the buddy, so its text is written here.
    if (TWinControl* buddy = Associate())
        buddy->SetText(AnsiString(std::to_string(m_position)));
}

void TUpDown::SetArrowKeys(bool arrowKeys)
{
    if (arrowKeys == m_arrowKeys)
        return;
    m_arrowKeys = arrowKeys;
    RecreateWnd();
}

void TUpDown::SetThousands(bool thousands)
{
    if (thousands == m_thousands)
        return;
    m_thousands = thousands;
    RecreateWnd();
}

// Asks the two events in turn. OnChangingEx is asked only if the first handler allowed the change
// and did not delete the control. The answer is a local, so it can be returned even after a
// deletion.
bool TUpDown::CanChange(short newValue, TUpDownDirection direction)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    bool allow = true;
    if (OnChanging) {
        const TUDChangingEvent handler = OnChanging;
        handler(this, allow);
    }
    if (*alive && allow && OnChangingEx) {
        const TUDChangingEventEx handler = OnChangingEx;
        handler(this, allow, newValue, direction);
    }
    return allow;
}

void TUpDown::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        message.Result = 0;
        if (header->code != UDN_DELTAPOS)
            return;
        const auto* nm = reinterpret_cast<const NMUPDOWN*>(message.LParam);
        // The notification comes before the change: position 5 with a delta of -1 gives 4 and
        // updDown. A result of 1 refuses the step, 0 lets it happen.
        const int next = nm->iPos + nm->iDelta;
        const TUpDownDirection direction = nm->iDelta > 0 ? updUp : nm->iDelta < 0 ? updDown : updNone;
        message.Result = CanChange(static_cast<short>(next), direction) ? 0 : 1;
        return;
    }
    case CN_HSCROLL:
    case CN_VSCROLL: {
        message.Result = 0;
        if (LOWORD(message.WParam) != SB_THUMBPOSITION)
            return;
        // Must be read before Position(), which overwrites m_position. Going from 4 to 5 reports
        // btNext, and so does an unchanged position.
        const int previous = m_position;
        const int position = Position();
        if (OnClick) {
            const TUDClickEvent handler = OnClick;
            handler(this, position >= previous ? btNext : btPrev);
        }
        return;
    }
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

TToolBar::~TToolBar()
{
    MarkDestroying();
}

void TToolBar::SetEdgeBorders(TEdgeBorders borders)
{
    // The edges are drawn in Paint and are not window styles, so a repaint is enough here and in
    // the edge style setters.
    m_edgeBorders = borders;
    Invalidate();
}

void TToolBar::SetEdgeInner(TEdgeStyle style)
{
    m_edgeInner = style;
    Invalidate();
}

void TToolBar::SetEdgeOuter(TEdgeStyle style)
{
    m_edgeOuter = style;
    Invalidate();
}

void TToolBar::SetBorderWidth(int width)
{
    m_borderWidth = std::max(width, 0);
    Invalidate();
}

void TToolBar::Paint()
{
    TCanvas* canvas = Canvas();
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(r));
    // The outer and inner flags combine: a raised outer with a lowered inner edge gives a bump,
    // the reverse an etched line. A style that is neither raised nor lowered adds no flag.
    UINT edge = 0;
    if (m_edgeOuter == esRaised)
        edge |= BDR_RAISEDOUTER;
    else if (m_edgeOuter == esLowered)
        edge |= BDR_SUNKENOUTER;
    if (m_edgeInner == esRaised)
        edge |= BDR_RAISEDINNER;
    else if (m_edgeInner == esLowered)
        edge |= BDR_SUNKENINNER;
    UINT sides = 0;
    if (m_edgeBorders & ebLeft)
        sides |= BF_LEFT;
    if (m_edgeBorders & ebTop)
        sides |= BF_TOP;
    if (m_edgeBorders & ebRight)
        sides |= BF_RIGHT;
    if (m_edgeBorders & ebBottom)
        sides |= BF_BOTTOM;
    // Drawn only when there is both an edge style and a side to put it on, and after the fill,
    // which would otherwise cover it.
    if (edge && sides)
        DrawEdge(canvas->Handle(), &r, edge, sides);
}
