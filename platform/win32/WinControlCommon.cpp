// What the standard controls share: their state slot, notifications, colours, fonts, UTF-8
// stepping and the small pieces of drawing (push buttons, check boxes, arrows).
#include "platform/win32/WinControlInternal.h"

#include "platform/win32/WinClock.h"

#include <cctype>

namespace lwplatform::controls {

namespace {

// The slot holds a heap copy of the shared pointer; the pointer to it sits in extra slot 0.
using Holder = StatePtr;

// Null when no state is attached, because the slot then still holds zero. The window class must
// reserve pointer-sized extra bytes at offset 0 for this to work.
Holder* HolderOf(HWND window)
{
    return reinterpret_cast<Holder*>(GetWindowLongPtrA(window, 0));
}

} // namespace

// The answer is a copy of the shared pointer, so a caller holding it keeps the state's memory
// valid even if the slot is detached while a message is being handled.
StatePtr StateSlot(HWND window)
{
    Holder* holder = HolderOf(window);
    return holder ? *holder : nullptr;
}

void AttachStateSlot(HWND window, StatePtr state)
{
    // A holder already in the slot is released first and its state marked dead; overwriting the
    // slot directly would leak it.
    DetachStateSlot(window);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(new Holder(std::move(state))));
}

void DetachStateSlot(HWND window)
{
    Holder* holder = HolderOf(window);
    if (!holder)
        return;
    // The slot is emptied before the holder is deleted, so a lookup made while the state is being
    // destroyed finds null and not a freed pointer.
    SetWindowLongPtrA(window, 0, 0);
    if (*holder)
        (*holder)->alive = false;
    // This drops only the slot's reference. Code still holding a copy can go on reading the state,
    // and sees `alive` false.
    delete holder;
}

// Writes `*result` only when it answers true.
bool HandleCommonMessage(ControlState& state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_SETFONT:
        // Only the handle is kept, so the font stays the sender's and must outlive its use here.
        state.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<DWORD_PTR>(lParam)))
            Redraw(state.self);
        *result = 0;
        return true;
    // Answers the stock font when none was set, so the sender gets the font the control really
    // uses.
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(FontOf(state));
        return true;
    default:
        return false;
    }
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

bool Enabled(HWND window)
{
    return IsWindowEnabled(window) != FALSE;
}

HFONT FontOf(const ControlState& state)
{
    return state.font ? state.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND NotifyTarget(HWND control)
{
    // For a popup window GetParent answers the owner, so without this test a top-level control
    // would notify its owner.
    if (!(StyleOf(control) & WS_CHILD))
        return nullptr;
    return GetParent(control);
}

void NotifyCommand(HWND control, UINT code)
{
    HWND parent = NotifyTarget(control);
    if (!parent)
        return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), static_cast<int>(code)),
                 reinterpret_cast<LPARAM>(control));
}

// The header may be the first member of a larger notification record: the parent gets its address,
// can read the fields after it, and whatever it writes there is back with the caller on return.
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code)
{
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    HWND parent = NotifyTarget(control);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

LRESULT NotifySimple(HWND control, UINT code)
{
    NMHDR header{};
    return NotifyParent(control, header, code);
}

HBRUSH ControlColors(HWND control, HDC dc, UINT message)
{
    HWND parent = NotifyTarget(control);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(control)));
    // A parent that answers null leaves the choice to the default procedure. Either way the brush
    // is not the caller's to delete.
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(control)));
    return brush;
}

void Redraw(HWND control)
{
    InvalidateRect(control, nullptr, TRUE);
}

int CopyBounded(const std::string& text, char* out, int size)
{
    if (!out || size <= 0)
        return 0;
    // One byte is held back for the closing zero. With the three bytes of "aé" and size 3, n
    // starts at 2, inside the é, and CharStart moves it back to 1, so only "a" is copied.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    if (n < text.size())
        n = CharStart(text, n);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

namespace {
bool Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

std::size_t NextChar(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    // The first byte is stepped over whatever it is, so a loop over malformed text still moves
    // forward.
    ++at;
    // At most three continuation bytes belong to one character.
    for (int i = 0; i < 3 && at < text.size() && Continuation(static_cast<unsigned char>(text[at])); ++i)
        ++at;
    return at;
}

std::size_t PrevChar(const std::string& text, std::size_t at)
{
    at = std::min(at, text.size());
    if (at == 0)
        return 0;
    // at - 1 is the last byte of the previous character; in "aé", offset 3 leads to byte 2 and
    // from there back to 1.
    return CharStart(text, at - 1);
}

std::size_t CharStart(const std::string& text, std::size_t at)
{
    at = std::min(at, text.size());
    // The end of the text counts as a boundary and stays put. In malformed text the walk gives up
    // after three bytes.
    for (int i = 0; i < 3 && at > 0 && at < text.size() && Continuation(static_cast<unsigned char>(text[at])); ++i)
        --at;
    return at;
}

std::string Utf8OfChar(unsigned code)
{
    std::string out;
    // Enter (13) and Backspace (8) arrive as WM_CHAR too and give no text here.
    if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // For é, 0xE9, the bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Folds byte by byte, so the length is unchanged and offsets in the result fit the original text.
std::string FoldCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which bytes of 0x80 and up would be where char is signed.
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is the beginning of the other, the shorter sorts first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // An empty prefix matches every text.
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

int LineHeightOf(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The font is taken out of the DC before the DC goes, as the font belongs to the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    // At least 1 even if the metrics could not be read, so the height can be used as a divisor.
    return std::max<int>(1, tm.tmHeight);
}

int TextWidth(HDC dc, const std::string& text)
{
    if (text.empty())
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)), &size);
    return size.cx;
}

bool ShiftDown()
{
    // The high bit means the key is down; the low bit is only the toggle state.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool ControlDown()
{
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

void StartRepeat(HWND window, UINT_PTR id)
{
    SetTimer(window, id, kControlRepeatDelay, nullptr);
}

void ContinueRepeat(HWND window, UINT_PTR id)
{
    // Setting a timer with the same window and id replaces the running one, so this turns the
    // first long delay into the short interval.
    SetTimer(window, id, kControlRepeatInterval, nullptr);
}

void StopRepeat(HWND window, UINT_PTR id)
{
    KillTimer(window, id);
}

void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF colour)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // A triangle of `size` rows (or columns), the widest one 2 * size - 1 pixels.
    const int size = std::max(1, std::min(w, h) / 4 + 1);
    const int cx = r.left + w / 2;
    const int cy = r.top + h / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    for (int i = 0; i < size; ++i) {
        RECT line{};
        switch (direction) {
        // Right and bottom edges are exclusive, hence the + 1. In a 12 by 12 rectangle at 0,0 size
        // is 4, and the rows 4 to 7 are 1, 3, 5 and 7 pixels wide.
        case 0: line = RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}; break;
        case 1: line = RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}; break;
        case 2: line = RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}; break;
        default: line = RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}; break;
        }
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

void DrawButtonFace(HDC dc, const RECT& r, bool pressed)
{
    RECT face = r;
    // System colour brushes belong to the system and are not deleted, unlike the brush made in
    // DrawArrowGlyph.
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }
    DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
}

} // namespace lwplatform::controls

namespace lwplatform {

void DrawPushButton(HDC dc, const RECT& rect, const char* label, UINT look)
{
    RECT r = rect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (look & kPushDefault) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The default frame takes one pixel on each side; the edge, label and focus rectangle are
        // then placed inside it.
        InflateRect(&r, -1, -1);
    }
    const bool pressed = (look & kPushPressed) != 0;
    RECT edge = r;
    DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT text = r;
    if (pressed)
        OffsetRect(&text, 1, 1);
    // With an opaque background the second text pass of a disabled label would paint over the
    // highlight of the first.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Without DT_NOPREFIX an "&" in the label underlines the next character instead of being
    // shown.
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    const char* shown = label ? label : "";
    if (look & kPushDisabled) {
        RECT shadow = text;
        // The highlight copy lies one pixel down and right and is drawn first, so the grey text
        // ends up on top and looks engraved.
        OffsetRect(&shadow, 1, 1);
        const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(dc, shown, -1, &shadow, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextA(dc, shown, -1, &text, format);
        SetTextColor(dc, old);
    } else {
        const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, shown, -1, &text, format);
        SetTextColor(dc, old);
    }
    SetBkMode(dc, oldMode);
    if (look & kPushFocused) {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckBox(HDC dc, int x, int y, bool checked, bool enabled)
{
    const RECT box{x, y, x + kCheckBoxSize, y + kCheckBoxSize};
    HBRUSH inside = CreateSolidBrush(enabled ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &box, inside);
    DeleteObject(inside);
    HBRUSH frame = CreateSolidBrush(RGB(128, 128, 128));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    if (!checked)
        return;
    // A tick of three-pixel-thick strokes: down-right then up-right.
    HPEN pen = CreatePen(PS_SOLID, 1, enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 3; ++i) {
        // LineTo leaves out its end point, so each stroke's last pixel is at x + 9 and the tick
        // covers columns x + 3 to x + 9.
        MoveToEx(dc, x + 3, y + 5 + i, nullptr);
        LineTo(dc, x + 5, y + 7 + i);
        LineTo(dc, x + 10, y + 2 + i);
    }
    // The pen must leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace lwplatform
