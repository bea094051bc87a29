#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <vector>

// The lines of a memo: kept here, shown by the memo.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* memo) : m_memo(memo) {}
    AnsiString ClassName() const override { return "TMemoStrings"; }

    int Count() const override { return static_cast<int>(m_items.size()); }
    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= Count())
            return AnsiString();
        return m_items[static_cast<std::size_t>(index)];
    }
    void Put(int index, const AnsiString& text) override
    {
        if (index < 0 || index >= Count())
            return;
        m_items[static_cast<std::size_t>(index)] = text;
        Changed(false);
    }
    void Insert(int index, const AnsiString& text) override
    {
        index = std::clamp(index, 0, Count());
        m_items.insert(m_items.begin() + index, text);
        Changed(true);
    }
    void Delete(int index) override
    {
        if (index < 0 || index >= Count())
            return;
        m_items.erase(m_items.begin() + index);
        Changed(false);
    }
    void Clear() override
    {
        if (m_items.empty())
            return;
        m_items.clear();
        Changed(false);
    }

protected:
    void SetUpdateState(bool updating) override
    {
        if (!updating && m_pending) {
            m_pending = false;
            m_memo->LinesChanged(m_pendingAdded);
            m_pendingAdded = false;
        }
    }

private:
    void Changed(bool added)
    {
        if (UpdateCount() > 0) {
            m_pending = true;
            m_pendingAdded = m_pendingAdded || added;
            return;
        }
        m_memo->LinesChanged(added);
    }

    TMemo* m_memo;
    std::vector<AnsiString> m_items;
    bool m_pending = false;
    bool m_pendingAdded = false;
};

TMemo::TMemo(TComponent* owner) : TWinControl(owner), m_lines(std::make_unique<TMemoStrings>(this))
{
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo()
{
    MarkDestroying();
}

void TMemo::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
    if (m_borderStyle == bsSingleBorder)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    params.Cursor = LoadCursorA(nullptr, IDC_IBEAM);
    // The window text is the lines themselves (the window system may hand it back as WM_SETTEXT).
    params.Caption = Text();
}

void TMemo::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    RecreateWnd();
}

AnsiString TMemo::Text() const
{
    std::string out;
    const int n = m_lines->Count();
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += "\r\n";
        out += m_lines->Get(i).str();
    }
    return AnsiString(std::move(out));
}

void TMemo::TextChanged()
{
    m_lines->SetText(TControl::Text());
}

int TMemo::LineHeight()
{
    HDC dc = GetDC(HandleAllocated() ? Handle() : nullptr);
    int height = 0;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm))
            height = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(HandleAllocated() ? Handle() : nullptr, dc);
    }
    return std::max(height, 1);
}

int TMemo::VisibleLineCount()
{
    const int usable = ClientHeight() - TextMargin;
    return std::max(usable / LineHeight(), 0);
}

void TMemo::SetTopLine(int line)
{
    const int last = std::max(m_lines->Count() - 1, 0);
    line = std::clamp(line, 0, last);
    if (line == m_topLine)
        return;
    m_topLine = line;
    Invalidate();
}

void TMemo::LinesChanged(bool added)
{
    if (Destroying())
        return;
    if (added) {
        // As an edit control does when text is added at its end: the last line comes into view.
        const int visible = std::max(VisibleLineCount(), 1);
        m_topLine = std::max(m_lines->Count() - visible, 0);
    } else {
        m_topLine = std::clamp(m_topLine, 0, std::max(m_lines->Count() - 1, 0));
    }
    Invalidate();
}

void TMemo::PaintWindow(HDC dc)
{
    RECT rc;
    GetClientRect(Handle(), &rc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    const int height = LineHeight();
    const int count = m_lines->Count();
    int y = TextMargin;
    for (int i = m_topLine; i < count && y < rc.bottom; ++i, y += height) {
        const AnsiString line = m_lines->Get(i);
        TextOutA(dc, TextMargin, y, line.c_str(), line.Length());
    }
}

void TMemo::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETTEXTLENGTH:
        message.Result = Text().Length();
        return;
    case WM_GETTEXT: {
        const AnsiString text = Text();
        char* out = reinterpret_cast<char*>(message.LParam);
        const int room = static_cast<int>(message.WParam);
        if (!out || room <= 0) {
            message.Result = 0;
            return;
        }
        const int n = std::min(room - 1, text.Length());
        std::copy_n(text.c_str(), n, out);
        out[n] = '\0';
        message.Result = n;
        return;
    }
    case WM_SETTEXT:
        SetTextField(AnsiString(reinterpret_cast<const char*>(message.LParam)));
        TextChanged();
        message.Result = TRUE;
        return;
    case WM_GETFONT:
        message.Result = reinterpret_cast<LRESULT>(Font()->Handle());
        return;
    case WM_SETFONT:
        Invalidate();
        message.Result = 0;
        return;
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(message.WParam) / WHEEL_DELTA;
        SetTopLine(m_topLine - notches * 3);
        message.Result = 0;
        return;
    }
    case WM_CHAR:
        if (m_readOnly) {
            message.Result = 0;
            return;
        }
        break;
    case WM_SIZE:
        TWinControl::WndProc(message);
        LinesChanged(false);
        return;
    default:
        break;
    }
    TWinControl::WndProc(message);
}
