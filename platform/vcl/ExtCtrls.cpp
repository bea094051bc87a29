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
    UpdateTimer();
}

TTimer::~TTimer()
{
    MarkDestroying();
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
    if (index < -1 || index >= m_items->Count())
        index = -1;
    if (index == m_itemIndex)
        return;
    const std::shared_ptr<const bool> alive = AliveToken();
    m_itemIndex = index;
    m_updating = true;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetChecked(static_cast<int>(i) == index);
    m_updating = false;
    if (*alive)
        Click();
}

void TRadioGroup::SetColumns(int columns)
{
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
    const int rows = (count + m_columns - 1) / m_columns;
    const int top = std::abs(Font()->Height()) + 4;
    const int cellWidth = std::max((Width() - 16) / m_columns, 1);
    const int cellHeight = std::max((Height() - top - 4) / rows, 1);
    const int buttonHeight = std::min(17, cellHeight);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        m_buttons[static_cast<std::size_t>(i)]->SetBounds(8 + column * cellWidth,
                                                          top + row * cellHeight + (cellHeight - buttonHeight) / 2,
                                                          cellWidth, buttonHeight);
    }
}
