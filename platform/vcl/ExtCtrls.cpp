/*
 * Implements a timer, a bevelled panel, a group of radio buttons and the graphic controls that
 * paint on their parent. A setter that changes the look stores the value and asks for a repaint or
 * a new layout, and Paint later draws from the stored fields. Objects a control owns (item list,
 * brush, pen, picture) report back through OnChange, which the destructors unhook before the
 * members go. The timers share one map from system identifier to object, which is how a tick finds
 * its timer.
 */
#include "platform/vcl/ExtCtrls.h"

#include <map>

namespace {

// The running timers by their window-system identifier (timers belong to the GUI thread).
std::map<UINT_PTR, TTimer*>& Timers()
{
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    // m_enabled and m_interval start as true and 1000, so a new timer runs before its owner has
    // set anything.
    UpdateTimer();
}

TTimer::~TTimer()
{
    MarkDestroying();
    // With m_enabled false, UpdateTimer removes the system timer and the map entry and starts no
    // new one, so TimerProc can no longer reach this object.
    m_enabled = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    UpdateTimer();
}

// Stops the running timer, if there is one, and starts a fresh one from the current fields. The
// wait begins anew: a change 900 ms into an interval puts the next tick a whole interval away. If
// SetTimer fails, m_id stays 0 and nothing enters the map.
void TTimer::UpdateTimer()
{
    if (m_id) {
        KillTimer(nullptr, m_id);
        Timers().erase(m_id);
        m_id = 0;
    }
    if (!m_enabled || m_interval == 0)
        return;
    m_id = SetTimer(nullptr, 0, m_interval, TimerProc);
    if (m_id)
        Timers()[m_id] = this;
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // The callback is given an identifier but no object, so the map leads back to the timer. A
    // tick whose identifier has been erased is dropped.
    const auto it = Timers().find(id);
    if (it != Timers().end())
        it->second->Timer();
}

void TTimer::Timer()
{
    if (!OnTimer)
        return;
    // Through a copy: the handler may free the timer.
    const TNotifyEvent handler = OnTimer;
    handler(this);
}

// ---------------------------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

TCustomPanel::~TCustomPanel()
{
    MarkDestroying();
}

void TCustomPanel::SetBevelInner(TBevelCut cut)
{
    m_bevelInner = cut;
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut cut)
{
    m_bevelOuter = cut;
    Invalidate();
}

void TCustomPanel::TextChanged()
{
    TCustomControl::TextChanged();
    Invalidate();
}

void TCustomPanel::Paint()
{
    TCanvas* canvas = Canvas();
    RECT rect{0, 0, ClientWidth(), ClientHeight()};
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(rect.left, rect.top, rect.right, rect.bottom));
    // rect is captured by reference and shrinks as bevels are drawn, so the inner one lands inside
    // the outer one and the caption gets what is left. A 185 by 41 panel with a raised outer bevel
    // leaves (1, 1, 184, 40); bvNone leaves rect as it is.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvLowered)
            DrawEdge(canvas->Handle(), &rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        else if (cut == bvRaised)
            DrawEdge(canvas->Handle(), &rect, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        else if (cut == bvSpace)
            InflateRect(&rect, -1, -1);
    };
    bevel(m_bevelOuter);
    bevel(m_bevelInner);
    const AnsiString caption = Caption();
    if (caption.IsEmpty())
        return;
    canvas->Brush()->SetStyle(bsClear);
    // The caption is centred on the whole client area, not on the shrunken rect. One wider than
    // the panel gets a negative x and so loses its two ends rather than just its tail.
    const int x = (ClientWidth() - canvas->TextWidth(caption)) / 2;
    const int y = (ClientHeight() - canvas->TextHeight(caption)) / 2;
    canvas->TextRect(TRect(rect.left, rect.top, rect.right, rect.bottom), x, y, caption);
}

void TCustomPanel::WndProc(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        // Opaque: Paint covers the whole panel.
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TRadioGroup::TRadioGroup(TComponent* owner) : TCustomGroupBox(owner), m_items(std::make_unique<TStringList>())
{
    m_items->OnChange = [this](TObject*) { UpdateButtons(); };
}

TRadioGroup::~TRadioGroup()
{
    MarkDestroying();
    // The members are destroyed after this body, so a change the list reports from here on must
    // not reach the group.
    m_items->OnChange = nullptr;
}

TRadioButton* TRadioGroup::Buttons(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index outside the items means no selection: 5 with three items becomes -1. If nothing was
    // checked before, that equals the current value and no Click follows.
    if (index < -1 || index >= m_items->Count())
        index = -1;
    if (index == m_itemIndex)
        return;
    const std::shared_ptr<const bool> alive = AliveToken();
    m_itemIndex = index;
    // While this is set, ButtonClicked ignores clicks raised by SetChecked; otherwise they would
    // call SetItemIndex again from inside the loop.
    m_updating = true;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetChecked(static_cast<int>(i) == index);
    m_updating = false;
    if (*alive)
        Click();
}

void TRadioGroup::SetColumns(int columns)
{
    // ArrangeButtons divides by m_columns, so it must stay at least 1.
    m_columns = std::clamp(columns, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::ButtonClicked(int index)
{
    if (!m_updating)
        SetItemIndex(index);
}

void TRadioGroup::UpdateButtons()
{
    if (Destroying())
        return;
    const int count = m_items->Count();
    // Buttons are added and removed at the end, so the index captured in a button's OnClick stays
    // its place in m_buttons. The captions are then rewritten for the whole list, which covers
    // items inserted or deleted in the middle.
    while (static_cast<int>(m_buttons.size()) > count) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    while (static_cast<int>(m_buttons.size()) < count) {
        auto* button = new TRadioButton(this);
        const int index = static_cast<int>(m_buttons.size());
        button->OnClick = [this, index](TObject*) { ButtonClicked(index); };
        button->SetParent(this);
        m_buttons.push_back(button);
    }
    for (int i = 0; i < count; ++i)
        m_buttons[static_cast<std::size_t>(i)]->SetCaption(m_items->Get(i));
    // The checked position has gone, so the selection drops to none, without a Click.
    if (m_itemIndex >= count)
        m_itemIndex = -1;
    ArrangeButtons();
}

void TRadioGroup::Resize()
{
    TCustomGroupBox::Resize();
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons()
{
    if (m_buttons.empty())
        return;
    const int count = static_cast<int>(m_buttons.size());
    // Rows are rounded up and filled column by column: five items in two columns give (5 + 2 - 1)
    // / 2 = 3 rows, with items 0 to 2 in the first column and 3 and 4 in the second. There is at
    // least one button here, so rows is at least 1 and can be divided by.
    const int rows = (count + m_columns - 1) / m_columns;
    const int top = std::abs(Font()->Height()) + 4;
    const int cellWidth = std::max((Width() - 16) / m_columns, 1);
    const int cellHeight = std::max((Height() - top - 4) / rows, 1);
    // A button is at most 17 high and centred in its cell: in a cell of 28 it starts (28 - 17) / 2
    // = 5 below the cell's top.
    const int buttonHeight = std::min(17, cellHeight);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        m_buttons[static_cast<std::size_t>(i)]->SetBounds(8 + column * cellWidth,
                                                          top + row * cellHeight + (cellHeight - buttonHeight) / 2,
                                                          cellWidth, buttonHeight);
    }
}

// ---------------------------------------------------------------------------------------------
TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* canvas = Canvas();
    const TColor first = m_style == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = m_style == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width();
    const int h = Height();
    // LineTo leaves out its end point, so lines across the full control end at w or h: with a
    // width of 50 they run from 0 to 50 and fill pixels 0 to 49.
    auto line = [canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas->Pen()->SetColor(color);
        canvas->Pen()->SetWidth(1);
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    // A box: top and left in the first colour, bottom and right in the second.
    auto box = [&](int left, int top, int right, int bottom, TColor topLeft, TColor bottomRight) {
        line(topLeft, left, bottom, left, top);
        line(topLeft, left, top, right, top);
        line(bottomRight, right, top, right, bottom);
        // Running to left - 1 covers the bottom-left corner pixel, which the first line has
        // already painted in the other colour.
        line(bottomRight, right, bottom, left - 1, bottom);
    };
    switch (m_shape) {
    case bsBox:
        box(0, 0, w - 1, h - 1, first, second);
        break;
    case bsFrame:
        // Two boxes one pixel apart, one in each colour, give the etched look.
        box(0, 0, w - 2, h - 2, first, first);
        box(1, 1, w - 1, h - 1, second, second);
        break;
    case bsTopLine:
        line(first, 0, 0, w, 0);
        line(second, 0, 1, w, 1);
        break;
    case bsBottomLine:
        line(first, 0, h - 2, w, h - 2);
        line(second, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(first, 0, 0, 0, h);
        line(second, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(first, w - 2, 0, w - 2, h);
        line(second, w - 1, 0, w - 1, h);
        break;
    case bsSpacer:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), m_brush(std::make_unique<TBrush>()), m_pen(std::make_unique<TPen>())
{
    SetBounds(0, 0, 65, 65);
    // Callers change the brush and pen directly through Brush() and Pen(), so the repaint has to
    // be asked for by the objects' own OnChange.
    m_brush->OnChange = [this](TObject*) { Invalidate(); };
    m_pen->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape()
{
    MarkDestroying();
    m_brush->OnChange = nullptr;
    m_pen->OnChange = nullptr;
}

void TShape::SetShape(TShapeType shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas* canvas = Canvas();
    canvas->Pen()->Assign(*m_pen);
    canvas->Brush()->Assign(*m_brush);
    // The outline lies inside the control whatever the pen's width.
    const int inset = m_pen->Width() / 2;
    // A pen of 3 in a control 65 wide gives x = 1 and w = 63. The outline then runs along pixels 1
    // and 63, and its thickness reaches 0 and 64, the control's edges.
    int x = inset;
    int y = inset;
    int w = Width() - m_pen->Width() + 1;
    int h = Height() - m_pen->Width() + 1;
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        // The largest square that fits, centred: 100 by 65 with a pen of 1 gives a side of 65 and
        // x = 17.
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    switch (m_shape) {
    case stRectangle:
    case stSquare:
        canvas->Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
    case stEllipse:
    case stCircle: {
        // These figures are drawn straight on the DC with the shape's own pen and brush. The old
        // objects go back afterwards, so the DC does not keep handles that belong to m_pen and
        // m_brush.
        HGDIOBJ oldPen = SelectObject(dc, m_pen->Handle());
        HGDIOBJ oldBrush = SelectObject(dc, m_brush->Handle());
        if (m_shape == stEllipse || m_shape == stCircle)
            Ellipse(dc, x, y, x + w, y + h);
        else
            RoundRect(dc, x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
TPicture::TPicture() : m_bitmap(std::make_unique<TBitmap>())
{
    m_bitmap->OnChange = [this](TObject*) {
        if (OnChange) {
            // Copied first, since the handler may replace OnChange while it runs.
            const TNotifyEvent handler = OnChange;
            handler(this);
        }
    };
}

TPicture::~TPicture()
{
    m_bitmap->OnChange = nullptr;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    m_picture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage()
{
    MarkDestroying();
    m_picture->OnChange = nullptr;
}

TCanvas* TImage::Canvas()
{
    TBitmap* bitmap = m_picture->Bitmap();
    // Drawing needs pixels to land on, so an empty picture first gets the control's present size.
    // Once it has a size, later changes to the control's size leave it alone here.
    if (bitmap->Empty())
        bitmap->SetSize(Width(), Height());
    return bitmap->Canvas();
}

void TImage::SetStretch(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    Invalidate();
}

void TImage::PictureChanged()
{
    if (Destroying())
        return;
    Invalidate();
    if (m_incrementalDisplay)
        Update();
}

void TImage::Paint()
{
    TBitmap* bitmap = m_picture->Bitmap();
    if (bitmap->Empty())
        return;
    // TImage::Canvas is the picture's own bitmap and hides the inherited method; without the
    // qualifier the picture would be drawn onto itself.
    TCanvas* canvas = TGraphicControl::Canvas();
    if (m_stretch)
        canvas->StretchDraw(TRect(0, 0, Width(), Height()), bitmap);
    else
        canvas->Draw(0, 0, bitmap);
}

// ---------------------------------------------------------------------------------------------
TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    if (!OnPaint)
        return;
    HDC dc = Canvas()->Handle();
    // The saved state undoes what the handler sets on the DC. RestoreDC is skipped when the
    // handler freed the box, and when SaveDC failed and gave 0.
    const int saved = dc ? SaveDC(dc) : 0;
    const auto alive = AliveToken();
    const TNotifyEvent handler = OnPaint;
    handler(this);
    if (*alive && saved)
        RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------------------------
TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 5, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(TRect(0, 0, Width(), Height()));
}

TControl* TSplitter::FindControl() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    // The control that touches the splitter on the side it is aligned to.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        // The edges must meet exactly: a left-aligned control at 0 with a width of 120 matches a
        // splitter at 120. The first match in the parent's order wins.
        const bool touches = Align() == alLeft     ? c->Left() + c->Width() == Left()
                             : Align() == alRight  ? c->Left() == Left() + Width()
                             : Align() == alTop    ? c->Top() + c->Height() == Top()
                             : Align() == alBottom ? c->Top() == Top() + Height()
                                                   : false;
        if (touches)
            return c;
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    m_control = FindControl();
    if (!m_control)
        return;
    // The control may be freed during the drag, so its token is kept and MouseMove tests it before
    // using the pointer.
    m_controlAlive = m_control->AliveToken();
    m_startSize = Horizontal() ? m_control->Height() : m_control->Width();
    // Kept in screen coordinates, because the splitter itself moves as the control is resized and
    // its client coordinates move along.
    m_startPoint = ClientToScreen(TPoint(x, y));
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_control || !m_controlAlive || !*m_controlAlive)
        return;
    const TPoint at = ClientToScreen(TPoint(x, y));
    int delta = Horizontal() ? at.y - m_startPoint.y : at.x - m_startPoint.x;
    // A control on the far side grows as the splitter moves towards the near side.
    if (Align() == alRight || Align() == alBottom)
        delta = -delta;
    // Counted from the size at the press, not from the last step, so reaching the minimum on the
    // way loses nothing. A right-aligned control of 200 with the mouse moved 30 to the left gets a
    // delta of 30 and becomes 230.
    const int size = std::max(SaturatedSum(m_startSize, delta), m_minSize);
    if (Horizontal())
        m_control->SetHeight(size);
    else
        m_control->SetWidth(size);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The drag is ended before the base method and OnMoved run, as either may free the splitter.
    // OnMoved needs a left release after a press that found a control.
    const bool dragging = m_control != nullptr && button == mbLeft;
    if (dragging)
        m_control = nullptr;
    m_controlAlive.reset();
    const auto alive = AliveToken();
    TGraphicControl::MouseUp(button, shift, x, y);
    if (dragging && *alive && OnMoved) {
        const TNotifyEvent handler = OnMoved;
        handler(this);
    }
}
