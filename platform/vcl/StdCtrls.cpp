/*
 * Implements the standard controls in two ways. Labels, check boxes and group boxes paint
 * themselves on a canvas; edits, memos, radio buttons, scroll bars, combo boxes, list boxes and
 * static texts wrap a Windows window class. For the wrapped ones, CreateParams turns fields into
 * window styles, CreateWnd sends the remaining state into the new window, and WndProc turns the
 * notifications that come back into Change, Click or scrolling. State the user can alter in the
 * window is read from it while it exists and from the fields otherwise, so it must be saved before
 * the window is recreated.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------------------------
TLabel::TLabel(TComponent* owner) : TCustomControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

TLabel::~TLabel()
{
    MarkDestroying();
}

void TLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    AdjustBounds();
}

void TLabel::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Invalidate();
}

void TLabel::TextChanged()
{
    TCustomControl::TextChanged();
    AdjustBounds();
}

void TLabel::FontChanged()
{
    TCustomControl::FontChanged();
    AdjustBounds();
}

void TLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    AdjustBounds();
    Invalidate();
}

// Shared by AdjustBounds and Paint, so the text is measured with the same wrapping and prefix
// rules it is drawn with.
UINT TLabel::TextFlags() const
{
    UINT flags = m_alignment == taRightJustify ? DT_RIGHT : m_alignment == taCenter ? DT_CENTER : DT_LEFT;
    if (m_wordWrap)
        flags |= DT_WORDBREAK;
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    return flags;
}

// Fits the label to its caption. With word wrap the width is kept and only the height follows the
// text; without it both follow. Does nothing while automatic sizing is off.
void TLabel::AdjustBounds()
{
    if (!m_autoSize || Destroying())
        return;
    // Measured on a screen DC, so a label without a window sizes itself too.
    HDC dc = GetDC(nullptr);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    const AnsiString text = Caption();
    // When wrapping, DrawTextA breaks lines at this width and extends the rectangle downwards; the
    // minimum of 1 gives it a usable width for a label that has none.
    RECT rect{0, 0, m_wordWrap ? std::max(Width(), 1) : 0, 0};
    if (text.IsEmpty()) {
        // An empty caption still keeps the height of one line.
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        rect.bottom = tm.tmHeight;
    } else {
        DrawTextA(dc, text.c_str(), text.Length(), &rect, TextFlags() | DT_CALCRECT);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    SetBounds(Left(), Top(), m_wordWrap ? Width() : rect.right - rect.left, rect.bottom - rect.top);
}

void TLabel::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect client(0, 0, ClientWidth(), ClientHeight());
    // Transparency is imitated, as the label has a window of its own. The type test picks parents
    // that paint themselves; for other parents, filling with the parent's colour has to do.
    if (m_transparent && dynamic_cast<TCustomControl*>(Parent()) && Parent()->HandleAllocated()) {
        // A parent that paints itself paints its picture of this area into the label's DC.
        HDC dc = canvas->Handle();
        POINT origin{0, 0};
        // The parent draws in its own coordinates. For a label at (10, 20) the origin moves by
        // (-10, -20), so the parent's point (10, 20) lands on the label's top left corner.
        OffsetViewportOrgEx(dc, -Left(), -Top(), &origin);
        SendMessageA(Parent()->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        // Put back so that the caption below is drawn in the label's own coordinates.
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    } else if (m_transparent && Parent()) {
        canvas->Brush()->SetColor(Parent()->Color());
        canvas->FillRect(client);
    } else {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
    }
    const AnsiString text = Caption();
    HDC dc = canvas->Handle();
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Enabled() ? Font()->Color() : clGray));
    RECT rect{0, 0, client.right, client.bottom};
    DrawTextA(dc, text.c_str(), text.Length(), &rect, TextFlags());
    SelectObject(dc, oldFont);
}

void TLabel::WndProc(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        // Paint draws the whole label.
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TCheckBox::TCheckBox(TComponent* owner) : TCustomControl(owner)
{
    // The box toggles itself on a click (and then fires OnClick), so the plain click event is off.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    SetParentColor(true);
    SetBounds(0, 0, 97, 17);
}

TCheckBox::~TCheckBox()
{
    MarkDestroying();
}

// A change made by code counts as a click too. The new state is stored first, so a click handler
// reads it; setting the same state fires nothing.
void TCheckBox::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Invalidate();
    Click();
}

void TCheckBox::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect client(0, 0, ClientWidth(), ClientHeight());
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);

    const AnsiString text = Caption();
    const int lineHeight = canvas->TextHeight(text.IsEmpty() ? AnsiString("X") : text);
    // With word wrap the box lines up with the first text line: a box 4 pixels shorter than the
    // line starts 2 down. Otherwise it is centred in the control's height.
    const int top = m_wordWrap ? std::max(0, (lineHeight - BoxSize) / 2) : (client.Height() - BoxSize) / 2;
    // Ties the size used for the layout to the size that DrawCheckBox draws.
    static_assert(BoxSize == lwplatform::kCheckBoxSize);
    lwplatform::DrawCheckBox(canvas->Handle(), 0, top, m_checked, Enabled());

    if (text.IsEmpty())
        return;
    canvas->Brush()->SetStyle(bsClear);
    if (!Enabled())
        canvas->Font()->SetColor(clGray);
    if (m_wordWrap) {
        RECT lines{CaptionLeft, 0, client.right, client.bottom};
        // DrawTextA writes straight to the device context, so colour and background mode are set
        // on it by hand.
        SetTextColor(canvas->Handle(), ColorToRGB(canvas->Font()->Color()));
        SetBkMode(canvas->Handle(), TRANSPARENT);
        DrawTextA(canvas->Handle(), text.c_str(), text.Length(), &lines, DT_WORDBREAK | DT_NOPREFIX);
        return;
    }
    canvas->TextRect(TRect(CaptionLeft, 0, client.right, client.bottom), CaptionLeft,
                     (client.Height() - lineHeight) / 2, text);
}

void TCheckBox::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    Invalidate();
}

void TCheckBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // A non-zero result tells Windows that the background is done; Paint fills the whole
        // client area itself, and erasing it before would flicker.
        message.Result = 1;
        return;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press lets two
    // fast clicks toggle twice.
    case WM_LBUTTONDBLCLK:
        m_pressed = true;
        if (HandleAllocated() && GetFocus() != Handle())
            SetFocus();
        break;
    case WM_LBUTTONUP: {
        const bool pressed = m_pressed;
        m_pressed = false;
        // The coordinates are signed: releasing to the left of or above the control gives negative
        // values, and the press is dropped.
        const int x = GET_X_LPARAM(message.LParam);
        const int y = GET_Y_LPARAM(message.LParam);
        // As with other controls, the click comes before the release's OnMouseUp.
        if (pressed && x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight())
            Toggle();
        TCustomControl::WndProc(message);
        return;
    }
    // Losing the mouse or the keyboard halfway abandons the press, so a later release does not
    // toggle.
    case WM_CANCELMODE:
    case WM_KILLFOCUS:
        m_pressed = false;
        m_spaceDown = false;
        break;
    case WM_KEYDOWN:
        if (message.WParam == VK_SPACE) {
            m_spaceDown = true;
            message.Result = 0;
            return;
        }
        break;
    case WM_KEYUP:
        if (message.WParam == VK_SPACE) {
            // Only a space pressed in this control counts, not one pressed elsewhere and released
            // here. Repeated key-down messages just set the flag again, so holding the key toggles
            // once.
            const bool down = m_spaceDown;
            m_spaceDown = false;
            if (down)
                Toggle();
            message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

TCustomEdit::~TCustomEdit()
{
    MarkDestroying();
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "Edit";
    params.Style |= ES_AUTOHSCROLL;
    if (TabStop())
        params.Style |= WS_TABSTOP;
    if (m_readOnly)
        params.Style |= ES_READONLY;
    if (m_borderStyle == bsSingleBorder)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    // A length of 0 leaves the class's own maximum in force.
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength), 0);
    // The new window starts with a modified flag of its own; this gives it the stored one.
    SendMessageA(Handle(), EM_SETMODIFY, m_modified ? TRUE : FALSE, 0);
}

// Typing sets the flag inside the window, so m_modified can be out of date while the window exists
// and serves only without one.
bool TCustomEdit::Modified() const
{
    TCustomEdit* self = const_cast<TCustomEdit*>(this);
    if (self->HandleAllocated())
        return SendMessageA(self->Handle(), EM_GETMODIFY, 0, 0) != 0;
    return m_modified;
}

void TCustomEdit::SetModified(bool modified)
{
    m_modified = modified;
    if (HandleAllocated())
        SendMessageA(Handle(), EM_SETMODIFY, modified ? TRUE : FALSE, 0);
}

void TCustomEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The message changes the live window; the field serves CreateParams the next time a window is
    // made.
    if (HandleAllocated())
        SendMessageA(Handle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

void TCustomEdit::SetMaxLength(int length)
{
    m_maxLength = std::max(length, 0);
    if (HandleAllocated())
        SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // Fetched from the old window before it goes, so that CreateWnd can hand it to the new one.
    m_modified = Modified();
    RecreateWnd();
}

int TCustomEdit::SelStart()
{
    DWORD start = 0;
    if (HandleAllocated())
        SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int start)
{
    if (Handle())
        SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start);
}

int TCustomEdit::SelLength()
{
    DWORD start = 0;
    DWORD end = 0;
    if (HandleAllocated())
        SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The end is the position after the last selected character: 3 and 7 make a length of 4.
    // Without a window the result is 0.
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int length)
{
    const int start = SelStart();
    // The start of the selection is kept and its end moves; a negative length counts as 0.
    if (Handle())
        SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + std::max(length, 0));
}

void TCustomEdit::SelectAll()
{
    // For the edit class, 0 and -1 select the whole text.
    if (Handle())
        SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::TextChanged()
{
    TWinControl::TextChanged();
    // The class reports WM_SETTEXT itself on a single line; without a window, or on several
    // lines, the control does.
    if (!HandleAllocated() || MultiLine())
        Change();
}

// Tells the control through CM_CHANGED first and fires OnChange after it. Either may destroy the
// control, hence the token between them and the copy of the handler.
void TCustomEdit::Change()
{
    const std::shared_ptr<const bool> alive = AliveToken();
    Perform(CM_CHANGED, 0, 0);
    if (!*alive || !OnChange)
        return;
    const TNotifyEvent handler = OnChange;
    handler(this);
}

void TCustomEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == EN_CHANGE)
            Change();
        message.Result = 0;
        return;
    case WM_SETFOCUS: {
        // The user entering the field (Tab, a mnemonic, the form moving its keyboard here) selects
        // its text; the focus coming back to it with its window (after another program had the
        // keyboard, a child window closed, a menu ended) finds caret and selection as they were.
        HWND from = reinterpret_cast<HWND>(message.WParam);
        // Decided before the base class runs, because handlers called from there may move the
        // focus again. Coming back from another program there is no window of ours in "from", so
        // the selection is kept; tabbing in from a neighbour has the same root window and selects
        // all.
        const bool returning = m_focusLeftWindow && !(from && HandleAllocated() &&
                                                     GetAncestor(from, GA_ROOT) == GetAncestor(Handle(), GA_ROOT));
        m_focusLeftWindow = false;
        const std::shared_ptr<const bool> alive = AliveToken();
        TWinControl::WndProc(message);
        // A negative key state means that the left button is down: the field was entered by a
        // click, which should set the caret where it landed. The window is tested again because a
        // handler may have destroyed it.
        if (*alive && !returning && m_autoSelect && !MultiLine() && GetKeyState(VK_LBUTTON) >= 0 &&
            HandleAllocated())
            SelectAll();
        return;
    }
    case WM_KILLFOCUS: {
        // The keyboard leaves the field's shown window altogether (for no window or another
        // top-level window): when it comes back here, the field is not entered anew. A window
        // being hidden shows its fields afresh next time.
        HWND to = reinterpret_cast<HWND>(message.WParam);
        HWND root = HandleAllocated() ? GetAncestor(Handle(), GA_ROOT) : nullptr;
        m_focusLeftWindow = root && IsWindowVisible(root) && !(to && GetAncestor(to, GA_ROOT) == root);
        break;
    }
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
namespace {

// The lines of a memo's text: split at each "\r\n" (a trailing one ends an empty last line); an
// empty text has no lines.
std::vector<AnsiString> SplitLines(const std::string& text)
{
    // "a\r\nb\r\n" gives "a", "b" and an empty line. A lone "\n" does not end a line.
    std::vector<AnsiString> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// The reverse of SplitLines, with one exception: a single empty line becomes an empty text, which
// splits into no lines at all.
AnsiString JoinLines(const std::vector<AnsiString>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i].str();
    }
    return AnsiString(std::move(out));
}

} // namespace

// The lines of a memo: its window text, read and written through the memo. Between BeginUpdate and
// EndUpdate the changes gather in a copy and reach the text at once.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* memo) : m_memo(memo) {}
    AnsiString ClassName() const override { return "TMemoStrings"; }

    // Each access works on a fresh vector, either split from the memo's text or copied from the
    // cache, so a loop over many lines costs a full pass per line.
    int Count() const override { return static_cast<int>(Lines().size()); }
    AnsiString Get(int index) const override
    {
        const std::vector<AnsiString> lines = Lines();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            return AnsiString();
        return lines[static_cast<std::size_t>(index)];
    }
    void Put(int index, const AnsiString& text) override
    {
        std::vector<AnsiString> lines = Lines();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            return;
        lines[static_cast<std::size_t>(index)] = text;
        Store(lines);
    }
    void Insert(int index, const AnsiString& text) override
    {
        std::vector<AnsiString> lines = Lines();
        index = std::clamp(index, 0, static_cast<int>(lines.size()));
        if (!m_caching && index == static_cast<int>(lines.size()) && m_memo->HandleAllocated()) {
            // At the end, through the class: the caret follows and the new last line comes in view.
            HWND window = m_memo->Handle();
            // The break goes before the new line, since the text does not end with one: adding "c"
            // to "a\r\nb" appends "\r\nc". The first line of an empty memo needs none.
            const AnsiString added = lines.empty() ? text : AnsiString("\r\n") + text;
            const int length = GetWindowTextLengthA(window);
            // An empty selection at the very end makes the replacement below an append.
            SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(length), length);
            SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
            return;
        }
        // Any other place, or an open update, goes through a changed copy of all the lines.
        lines.insert(lines.begin() + index, text);
        Store(lines);
    }
    void Delete(int index) override
    {
        std::vector<AnsiString> lines = Lines();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            return;
        lines.erase(lines.begin() + index);
        Store(lines);
    }
    void Clear() override { Store({}); }

protected:
    void SetUpdateState(bool updating) override
    {
        if (updating) {
            m_cache = SplitLines(m_memo->Text().str());
            m_caching = true;
            return;
        }
        // Switched off before the text is set, so a change handler that reads the lines during
        // SetText gets the memo's text and not the cache.
        m_caching = false;
        m_memo->SetText(JoinLines(m_cache));
        m_cache.clear();
    }

private:
    std::vector<AnsiString> Lines() const { return m_caching ? m_cache : SplitLines(m_memo->Text().str()); }
    void Store(const std::vector<AnsiString>& lines)
    {
        if (m_caching)
            m_cache = lines;
        else
            m_memo->SetText(JoinLines(lines));
    }

    // Not owned: the memo owns this object through its m_lines.
    TMemo* m_memo;
    std::vector<AnsiString> m_cache;
    bool m_caching = false;
};

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), m_lines(std::make_unique<TMemoStrings>(this))
{
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo()
{
    MarkDestroying();
}

void TMemo::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    // Lines wrap at the width: no sideways scrolling.
    params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (m_wantReturns)
        params.Style |= ES_WANTRETURN;
    if (m_scrollBars == ssVertical || m_scrollBars == ssBoth)
        params.Style |= WS_VSCROLL;
    if (m_scrollBars == ssHorizontal || m_scrollBars == ssBoth)
        params.Style |= WS_HSCROLL;
    params.Cursor = LoadCursorA(nullptr, IDC_IBEAM);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars)
{
    if (scrollBars == m_scrollBars)
        return;
    m_scrollBars = scrollBars;
    // The flag lives in the window, so it is read before the window is recreated and set on the
    // new one.
    const bool modified = Modified();
    RecreateWnd();
    SetModified(modified);
}

void TMemo::KeyPress(char& key)
{
    TCustomEdit::KeyPress(key);
    // Clearing the key after the base class has seen it keeps the return out of the text.
    if (key == '\r' && !m_wantReturns)
        key = 0;
}

int TMemo::TopLine()
{
    if (!HandleAllocated())
        return 0;
    return static_cast<int>(SendMessageA(Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
}

void TMemo::SetTopLine(int line)
{
    if (Handle())
        SendMessageA(Handle(), EM_LINESCROLL, 0, line - TopLine());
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
    // At least 1, because VisibleLineCount divides by it.
    return std::max(height, 1);
}

int TMemo::VisibleLineCount()
{
    // The class keeps one pixel free above and below the lines.
    const int usable = ClientHeight() - 2;
    // Only whole lines count: a client height of 89 leaves 87, which holds 6 lines of 13.
    return std::max(usable / LineHeight(), 0);
}

// ---------------------------------------------------------------------------------------------
TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner)
{
    // The button reports its clicks through BN_CLICKED.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    SetParentColor(true);
    SetBounds(0, 0, 113, 17);
}

TRadioButton::~TRadioButton()
{
    MarkDestroying();
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "Button";
    // The plain style does not check itself on a click, unlike the automatic one. SetChecked sets
    // the mark and clears the siblings, so the fields and the window agree.
    params.Style |= BS_RADIOBUTTON;
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TRadioButton::CreateWnd()
{
    TWinControl::CreateWnd();
    if (HandleAllocated())
        SendMessageA(Handle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Checking one button unchecks the other radio buttons of the same parent, then fires the click.
// Unchecking returns before the loop, so the calls on the siblings do not recurse and fire no
// clicks.
void TRadioButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    // The tab stop follows the checked button, so the Tab key enters the group there.
    SetTabStop(checked);
    if (HandleAllocated())
        SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!checked)
        return;
    if (Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* sibling = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
            if (sibling && sibling != this)
                sibling->SetChecked(false);
        }
    }
    Click();
}

void TRadioButton::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        // A click on a button that is already checked ends in SetChecked's early return and fires
        // nothing.
        if (HIWORD(message.WParam) == BN_CLICKED)
            SetChecked(true);
        message.Result = 0;
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
}

TScrollBar::~TScrollBar()
{
    MarkDestroying();
}

void TScrollBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "ScrollBar";
    params.Style |= m_kind == sbVertical ? SBS_VERT : SBS_HORZ;
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TScrollBar::CreateWnd()
{
    TWinControl::CreateWnd();
    SendInfo();
}

void TScrollBar::SendInfo()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // Range, page and position go in one call, so the window does not clamp one of them against an
    // outdated other.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = m_min;
    info.nMax = m_max;
    info.nPage = static_cast<UINT>(std::max(m_pageSize, 0));
    info.nPos = m_position;
    SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
}

void TScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Width and height change places with the direction: a bar of 121 by 17 becomes 17 by 121.
    SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

void TScrollBar::SetPageSize(int value)
{
    // A page is at most the number of values in the range: 0 to 100 allows up to 101. SetParams
    // then clamps the position again.
    m_pageSize = std::clamp(value, 0, m_max - m_min + 1);
    SetParams(m_position, m_min, m_max);
    SendInfo();
}

// Sets position and range together. A maximum below the minimum is raised to it, and the position
// is clamped to the new range. OnChange fires only if the position really changed, and last, when
// fields and window are up to date.
void TScrollBar::SetParams(int position, int minimum, int maximum)
{
    m_min = minimum;
    m_max = std::max(maximum, minimum);
    position = std::clamp(position, m_min, Highest());
    const bool changed = position != m_position;
    m_position = position;
    SendInfo();
    if (changed && OnChange) {
        const TNotifyEvent handler = OnChange;
        handler(this);
    }
}

void TScrollBar::DoScroll(TMessage& message)
{
    const int code = LOWORD(message.WParam);
    // Keeps codes outside the known scroll codes from being cast to TScrollCode below.
    if (code > SB_ENDSCROLL)
        return;
    int position = m_position;
    switch (code) {
    case SB_LINEUP: position -= m_smallChange; break;
    case SB_LINEDOWN: position += m_smallChange; break;
    case SB_PAGEUP: position -= m_largeChange; break;
    case SB_PAGEDOWN: position += m_largeChange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // The scroll info gives the full 32-bit position; the message's 16 bits are only the
        // fallback.
        position = GetScrollInfo(Handle(), SB_CTL, &info) ? info.nTrackPos : HIWORD(message.WParam);
        break;
    }
    case SB_TOP: position = m_min; break;
    case SB_BOTTOM: position = Highest(); break;
    // The end of a scroll leaves the position alone, but OnScroll still hears of it.
    default: break;
    }
    position = std::clamp(position, m_min, Highest());
    const std::shared_ptr<const bool> alive = AliveToken();
    // While OnScroll runs, m_position still holds the old value; the new one is stored afterwards,
    // if the bar still exists.
    if (OnScroll) {
        const TScrollEvent handler = OnScroll;
        handler(this, static_cast<TScrollCode>(code), position);
        if (!*alive)
            return;
    }
    SetPosition(position);
}

void TScrollBar::WndProc(TMessage& message)
{
    if (message.Msg == CN_HSCROLL || message.Msg == CN_VSCROLL) {
        message.Result = 0;
        DoScroll(message);
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
// The items of a combo box or list box: kept here and repeated into the window while it exists,
// through the window class's insert, delete and reset messages. The class's selection and item
// height messages are sent through here too, for both controls.
class TWindowStrings : public TStrings {
public:
    // Combo boxes and list boxes use different message numbers for the same operations; each
    // control passes its own set.
    struct Messages {
        UINT insert;
        UINT erase;
        UINT reset;
        UINT getCurSel;
        UINT setCurSel;
        UINT getItemHeight;
        UINT setItemHeight;
    };
    TWindowStrings(TWinControl* control, Messages messages, std::function<bool()> sorted)
        : m_control(control), m_messages(messages), m_sorted(std::move(sorted))
    {
    }
    AnsiString ClassName() const override { return "TWindowStrings"; }

    int Count() const override { return static_cast<int>(m_items.size()); }
    AnsiString Get(int index) const override
    {
        return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)] : AnsiString();
    }
    // Appends, or in a sorted list finds the place by a search that ignores case: "Banana" goes to
    // index 1 between "apple" and "Cherry". An item equal to existing ones goes after them.
    // Returns the index used.
    int Add(const AnsiString& text) override
    {
        int index = Count();
        if (m_sorted()) {
            const std::string key = Lower(text.str());
            index = static_cast<int>(std::upper_bound(m_items.begin(), m_items.end(), key,
                                                      [](const std::string& k, const AnsiString& item) {
                                                          return k < Lower(item.str());
                                                      }) -
                                     m_items.begin());
        }
        Insert(index, text);
        return index;
    }
    // Puts the item where it is told, without regard to sorting. The index is clamped, so one too
    // large appends. The list and the window change together to keep their indexes equal.
    void Insert(int index, const AnsiString& text) override
    {
        index = std::clamp(index, 0, Count());
        m_items.insert(m_items.begin() + index, text);
        Send(m_messages.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Delete(int index) override
    {
        if (index < 0 || index >= Count())
            return;
        m_items.erase(m_items.begin() + index);
        Send(m_messages.erase, static_cast<WPARAM>(index), 0);
    }
    void Clear() override
    {
        m_items.clear();
        Send(m_messages.reset, 0, 0);
    }
    // Copies the items into a window that has just been created; it must be empty, as the items
    // are inserted from index 0 up.
    void Fill() const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            Send(m_messages.insert, i, reinterpret_cast<LPARAM>(m_items[i].c_str()));
    }
    // The items present take their sorted places.
    void Resort()
    {
        // Add searches m_items, so the list has to start empty and grow in order. The sorted flag
        // must already be set, or the items would come back in their old order.
        std::vector<AnsiString> items;
        items.swap(m_items);
        Send(m_messages.reset, 0, 0);
        for (const AnsiString& item : items)
            Add(item);
    }

    // A message to the window while it exists (0 without one).
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        HWND window = Window();
        return window ? SendMessageA(window, message, wParam, lParam) : 0;
    }
    int CurSel() const { return static_cast<int>(Send(m_messages.getCurSel, 0, 0)); }
    void SetCurSel(int index) const { Send(m_messages.setCurSel, static_cast<WPARAM>(index), 0); }
    int ItemHeight() const { return static_cast<int>(Send(m_messages.getItemHeight, 0, 0)); }
    // 0 leaves the class's height.
    void SetItemHeight(int height) const
    {
        if (height > 0)
            Send(m_messages.setItemHeight, 0, height);
    }

private:
    static std::string Lower(std::string text)
    {
        // Only the letters A to Z are folded; other bytes are compared as they are.
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    HWND Window() const { return m_control->HandleAllocated() ? m_control->Handle() : nullptr; }

    TWinControl* m_control;
    Messages m_messages;
    // Asks the control for its current flag on each Add, so there is no second copy to keep in
    // step.
    std::function<bool()> m_sorted;
    std::vector<AnsiString> m_items;
};

namespace {

TWindowStrings& WindowStrings(const std::unique_ptr<TStrings>& items)
{
    // The cast holds because both controls create their m_items as TWindowStrings.
    return static_cast<TWindowStrings&>(*items);
}

} // namespace

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner),
      m_items(std::make_unique<TWindowStrings>(this, TWindowStrings::Messages{CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCURSEL,
                                                                                 CB_SETCURSEL, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT},
                                               [this] { return m_sorted; }))
{
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox()
{
    MarkDestroying();
}

void TCustomComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "ComboBox";
    // The class's own sort style is not used: TWindowStrings does the sorting, and the window
    // takes the items at the indexes it is given.
    params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | (m_style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TCustomComboBox::CreateWnd()
{
    // Taken before the window is filled, since selecting no item clears the edit field.
    const AnsiString text = TControl::Text();
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    TWindowStrings& items = WindowStrings(m_items);
    // The items must be in the window before the selection can be set.
    items.Fill();
    items.Send(CB_SETMINVISIBLE, static_cast<WPARAM>(m_dropDownCount), 0);
    items.SetItemHeight(m_itemHeight);
    items.SetCurSel(m_itemIndex);
    // Without a selected item, the text typed into an editable combo box is put back.
    if (m_itemIndex < 0 && m_style == csDropDown)
        SetWindowTextA(Handle(), text.c_str());
}

void TCustomComboBox::DestroyWnd()
{
    // The selection is known only to the window while it exists, so it is saved before the window
    // goes.
    m_itemIndex = ItemIndex();
    TWinControl::DestroyWnd();
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == m_style)
        return;
    m_itemIndex = ItemIndex();
    m_style = style;
    RecreateWnd();
}

int TCustomComboBox::ItemIndex() const
{
    // The class answers -1 when nothing is selected, the same value the field uses.
    return HandleAllocated() ? WindowStrings(m_items).CurSel() : m_itemIndex;
}

void TCustomComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= m_items->Count())
        index = -1;
    m_itemIndex = index;
    if (HandleAllocated())
        WindowStrings(m_items).SetCurSel(index);
    else
        SetTextField(index >= 0 ? m_items->Get(index) : AnsiString());
}

void TCustomComboBox::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (!sorted)
        return;
    // The items present take their sorted places.
    const int selected = ItemIndex();
    // Sorting moves the items, so the selection is followed by its text and not by its index.
    // Among equal texts, the one IndexOf finds is selected.
    const AnsiString current = selected >= 0 ? m_items->Get(selected) : AnsiString();
    WindowStrings(m_items).Resort();
    if (selected >= 0)
        SetItemIndex(m_items->IndexOf(current));
}

void TCustomComboBox::SetDropDownCount(int count)
{
    m_dropDownCount = std::clamp(count, 1, 30);
    WindowStrings(m_items).Send(CB_SETMINVISIBLE, static_cast<WPARAM>(m_dropDownCount), 0);
}

void TCustomComboBox::SetItemHeight(int height)
{
    m_itemHeight = std::max(height, 0);
    // A height of 0 is stored but not sent, so the present window keeps its height.
    WindowStrings(m_items).SetItemHeight(m_itemHeight);
}

void TCustomComboBox::Change()
{
    if (!OnChange)
        return;
    const TNotifyEvent handler = OnChange;
    handler(this);
}

void TCustomComboBox::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        message.Result = 0;
        const UINT code = HIWORD(message.WParam);
        // The class sends the selection notice for the user's choices, not for a selection set by
        // message, so SetItemIndex does not fire OnChange this way.
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)
            Change();
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 185, 105);
}

TCustomGroupBox::~TCustomGroupBox()
{
    MarkDestroying();
}

void TCustomGroupBox::TextChanged()
{
    TCustomControl::TextChanged();
    Invalidate();
}

void TCustomGroupBox::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect client(0, 0, ClientWidth(), ClientHeight());
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    const AnsiString caption = Caption();
    const int textHeight = canvas->TextHeight(caption.IsEmpty() ? AnsiString("0") : caption);
    // The etched frame runs through the middle of the caption line.
    RECT frame{0, textHeight / 2, client.right, client.bottom};
    DrawEdge(canvas->Handle(), &frame, EDGE_ETCHED, BF_RECT);
    if (caption.IsEmpty())
        return;
    const int width = canvas->TextWidth(caption);
    canvas->Brush()->SetColor(Color());
    // Clears the frame behind the caption with 2 pixels to spare on each side: a caption 40 wide
    // covers 8 to 48, and 6 to 50 is cleared.
    canvas->FillRect(TRect(6, 0, 8 + width + 2, textHeight));
    canvas->Brush()->SetStyle(bsClear);
    if (!Enabled())
        canvas->Font()->SetColor(clGray);
    canvas->TextRect(TRect(8, 0, 8 + width, textHeight), 8, 0, caption);
}

// ---------------------------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner),
      m_items(std::make_unique<TWindowStrings>(this, TWindowStrings::Messages{LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCURSEL,
                                                                                 LB_SETCURSEL, LB_GETITEMHEIGHT, LB_SETITEMHEIGHT},
                                               [this] { return m_sorted; }))
{
    // Clicks are the class's selection changes, not the mouse messages.
    SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox()
{
    MarkDestroying();
}

LRESULT TCustomListBox::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return WindowStrings(m_items).Send(message, wParam, lParam);
}

void TCustomListBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "ListBox";
    // Without LBS_NOTIFY the list box would not report selection changes and double clicks.
    // Sorting is left to TWindowStrings here too.
    params.Style |= WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (m_multiSelect)
        params.Style |= m_extendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (TabStop())
        params.Style |= WS_TABSTOP;
}

void TCustomListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!HandleAllocated())
        return;
    TWindowStrings& items = WindowStrings(m_items);
    items.Fill();
    items.SetItemHeight(m_itemHeight);
    // A list with multiple selection gets each item's state back, then its caret; one with single
    // selection gets just the selected index. Both need the items filled in first.
    if (m_multiSelect) {
        for (std::size_t i = 0; i < m_selected.size(); ++i)
            if (m_selected[i])
                Send(LB_SETSEL, TRUE, static_cast<LPARAM>(i));
        if (m_itemIndex >= 0)
            Send(LB_SETCARETINDEX, static_cast<WPARAM>(m_itemIndex), FALSE);
    } else if (m_itemIndex >= 0) {
        items.SetCurSel(m_itemIndex);
    }
}

// Saves the selection for the next CreateWnd. It has to run before the base class destroys the
// window, because ItemIndex and Selected ask the window while it exists.
void TCustomListBox::DestroyWnd()
{
    if (HandleAllocated()) {
        m_itemIndex = ItemIndex();
        m_selected.assign(static_cast<std::size_t>(m_items->Count()), false);
        for (int i = 0; i < m_items->Count(); ++i)
            m_selected[static_cast<std::size_t>(i)] = Selected(i);
    }
    TWinControl::DestroyWnd();
}

int TCustomListBox::ItemIndex() const
{
    if (!HandleAllocated())
        return m_itemIndex;
    // With multiple selection this is the item that has the caret, which need not be selected.
    return m_multiSelect ? static_cast<int>(Send(LB_GETCARETINDEX, 0, 0)) : WindowStrings(m_items).CurSel();
}

void TCustomListBox::SetItemIndex(int index)
{
    if (index < -1 || index >= m_items->Count())
        index = -1;
    m_itemIndex = index;
    if (!HandleAllocated())
        return;
    if (m_multiSelect)
        Send(LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    else
        WindowStrings(m_items).SetCurSel(index);
}

void TCustomListBox::SetMultiSelect(bool multiSelect)
{
    if (multiSelect == m_multiSelect)
        return;
    m_multiSelect = multiSelect;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool extended)
{
    if (extended == m_extendedSelect)
        return;
    m_extendedSelect = extended;
    RecreateWnd();
}

bool TCustomListBox::Selected(int index) const
{
    if (index < 0 || index >= m_items->Count())
        return false;
    if (!HandleAllocated()) {
        if (!m_multiSelect)
            return index == m_itemIndex;
        // Items added since the states were saved lie beyond the end of m_selected and count as
        // not selected.
        return static_cast<std::size_t>(index) < m_selected.size() && m_selected[static_cast<std::size_t>(index)];
    }
    if (!m_multiSelect)
        return WindowStrings(m_items).CurSel() == index;
    // The message answers above 0 for a selected item, 0 for others and -1 on failure; the
    // comparison treats failure as not selected.
    return Send(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void TCustomListBox::SetSelected(int index, bool selected)
{
    if (index < 0 || index >= m_items->Count())
        return;
    // With single selection, deselecting an item has an effect only if it is the selected one;
    // other calls must not clear the selection.
    if (!m_multiSelect) {
        if (selected)
            SetItemIndex(index);
        else if (ItemIndex() == index)
            SetItemIndex(-1);
        return;
    }
    if (!HandleAllocated()) {
        // The saved states may be fewer than the items, so the list is extended before the write.
        m_selected.resize(static_cast<std::size_t>(m_items->Count()), false);
        m_selected[static_cast<std::size_t>(index)] = selected;
        return;
    }
    Send(LB_SETSEL, selected ? TRUE : FALSE, index);
}

int TCustomListBox::SelCount() const
{
    // A count has no meaning with single selection; -1 marks that.
    if (!m_multiSelect)
        return -1;
    if (!HandleAllocated())
        return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
    return static_cast<int>(Send(LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    // Turning sorting off leaves the items in their present order.
    if (sorted)
        WindowStrings(m_items).Resort();
}

int TCustomListBox::ItemHeight() const
{
    return HandleAllocated() ? WindowStrings(m_items).ItemHeight() : m_itemHeight;
}

void TCustomListBox::SetItemHeight(int height)
{
    m_itemHeight = std::max(height, 0);
    WindowStrings(m_items).SetItemHeight(m_itemHeight);
}

void TCustomListBox::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        message.Result = 0;
        const UINT code = HIWORD(message.WParam);
        // The window class works out which presses select an item, by mouse or keyboard, so a
        // click event here means a changed selection.
        if (code == LBN_SELCHANGE)
            Click();
        else if (code == LBN_DBLCLK)
            DblClick();
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
TStaticText::TStaticText(TComponent* owner) : TWinControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
}

TStaticText::~TStaticText()
{
    MarkDestroying();
}

// Alignment, prefix handling and border are window styles here, which is why their setters
// recreate the window.
void TStaticText::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "Static";
    params.Style |= m_alignment == taCenter ? SS_CENTER : m_alignment == taRightJustify ? SS_RIGHT : SS_LEFT;
    if (!m_showAccelChar)
        params.Style |= SS_NOPREFIX;
    if (m_borderStyle == sbsSingle)
        params.Style |= WS_BORDER;
    else if (m_borderStyle == sbsSunken)
        params.Style |= SS_SUNKEN;
}

void TStaticText::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    AdjustBounds();
}

void TStaticText::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    RecreateWnd();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    RecreateWnd();
    // The border adds to the size AdjustBounds computes, so the control is fitted again.
    AdjustBounds();
}

void TStaticText::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    RecreateWnd();
    // With prefixes on, an "&" mark takes no width of its own, so the measured text changes.
    AdjustBounds();
}

void TStaticText::TextChanged()
{
    TWinControl::TextChanged();
    AdjustBounds();
}

void TStaticText::FontChanged()
{
    TWinControl::FontChanged();
    AdjustBounds();
}

// Sizes the control to its single-line caption plus a frame. A caption of 50 by 13 in a border
// becomes 54 by 17.
void TStaticText::AdjustBounds()
{
    if (!m_autoSize || Destroying())
        return;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    const AnsiString text = Caption();
    RECT rect{0, 0, 0, 0};
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // An empty caption leaves the rectangle at zero; the font's height below still gives the
    // control one line.
    if (!text.IsEmpty())
        DrawTextA(dc, text.c_str(), text.Length(), &rect, DT_CALCRECT | DT_SINGLELINE | (m_showAccelChar ? 0u : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // 2 pixels on each side, for both kinds of border.
    const int frame = m_borderStyle == sbsNone ? 0 : 2;
    SetBounds(Left(), Top(), rect.right + 2 * frame, std::max<int>(rect.bottom, tm.tmHeight) + 2 * frame);
}
