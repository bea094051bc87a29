// The "Edit" class: single- and multi-line text entry with selection, clipboard, scrolling and
// the frame's scroll bars. Text is UTF-8 and positions are byte offsets on whole characters; a
// line break is CR LF (a lone LF read from outside also ends a line).
//
// Widths are the sum of the characters' advances in the control's font (measured once per
// character and kept), so that layout, caret, selection and hit testing agree.
#include "platform/win32/WinControlInternal.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"

#include <cctype>
#include <unordered_map>
#include <vector>

namespace lwplatform::controls {

namespace {

// The limit counts bytes, not characters. ReplaceSelection applies it to typing, pasting and
// EM_REPLACESEL; SetText and WM_CREATE take a text of any length.
constexpr std::size_t kDefaultLimit = 30000;
// EM_LIMITTEXT with 0 sets this value, and greater requests are cut down to it.
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;
constexpr int kWheelLines = 3;

// A line of the layout: its text runs from start to end; the next line starts at next (after a
// line break, or at end for a line wrapped at a word).
struct LineSpan {
    // Offsets are bytes into EditState::text. "ab\r\ncd" gives {0, 2, 4} and {4, 6, 6}: the break
    // lies between end and next and belongs to neither line's text.
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// The text is the source and lines is derived from it, so LayOut must run after a change of text,
// size, style or font before caret, painting or hit testing index lines. An edit goes through
// ReplaceSelection: new text, LayOut, ShowCaret, Refresh, then the notifications. Handlers hold
// the state by shared_ptr because a notification can end the window while the handler still runs;
// they test alive afterwards.
struct EditState : ControlState {
    // Anchor and caret must stay within this text and on whole characters. Code that replaces it
    // sets both anew.
    std::string text;
    std::size_t anchor = 0; // the fixed end of the selection
    std::size_t caret = 0;  // the moving end, where the caret is
    bool modified = false;
    std::size_t limit = kDefaultLimit;
    int xOffset = 0;   // pixels scrolled to the left
    int firstLine = 0; // the top line shown (multi-line)
    // Refresh compares these two with firstLine and xOffset, so EN_UPDATE for scrolling goes out
    // once per change of position.
    int toldFirstLine = 0; // the scroll position the last EN_UPDATE told of
    int toldX = 0;
    bool focused = false;
    bool dragging = false;
    // -1 means no column is remembered. LineMove fills it in on the first vertical move; edits and
    // other caret moves reset it.
    int preferredX = -1; // the column Up and Down keep
    // Starts with one empty line, and LayOut leaves at least one, so lines[0] exists even before
    // the first layout.
    std::vector<LineSpan> lines{LineSpan{}};
    int lineHeight = 13;
    // The font that widths and lineHeight were measured with. ForgetWidthsOnFontChange drops both
    // when the control's font differs.
    HFONT measuredFont = nullptr;
    // Keyed by code point. Tabs stay out of it, since their advance depends on where they start.
    std::unordered_map<unsigned, int> widths;
    // "RichEdit20A": the same engine; notifications by the event mask, its own background.
    bool rich = false;
    // ENM_ bits, consulted by Tell for a rich edit. It starts at 0, so EN_CHANGE, EN_UPDATE and
    // the scroll notices stay off until EM_SETEVENTMASK.
    DWORD eventMask = 0;
    bool systemBackground = true;
    COLORREF background = 0;
    // Stored and handed back by the two URL messages; layout and painting do not consult it.
    bool autoUrlDetect = false;
};

using EditPtr = std::shared_ptr<EditState>;

bool Multi(HWND window)
{
    return (StyleOf(window) & ES_MULTILINE) != 0;
}

bool ReadOnly(HWND window)
{
    return (StyleOf(window) & ES_READONLY) != 0;
}

std::size_t SelMin(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

std::size_t SelMax(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

// The client area inside the margins, used alike for wrapping, scrolling, hit testing and
// painting. A tiny window gives an empty rectangle, not a negative one: with a client width of 3,
// left is 2 and right would be 1, so right becomes 2. Callers that divide by or page with the
// width still raise it to 1.
RECT FormatRect(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    r.left += kMarginX;
    r.right -= kMarginX;
    r.top += kMarginY;
    r.bottom -= kMarginY;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Characters and widths.

// The code point at a byte offset (a stray byte counts as itself).
unsigned CodeAt(const std::string& text, std::size_t at, std::size_t* length)
{
    // The offset must lie before the end of the text, since the byte there is read
    // unconditionally.
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = NextChar(text, at) - at;
    *length = n;
    if (c < 0x80 || n == 1)
        return c;
    // The shift strips the lead byte's length bits: for three bytes 0xFF >> 4 leaves 0x0F. E2 82
    // AC gives 2, then 0x82, then 0x20AC, each further byte adding six bits.
    unsigned code = c & (0xFFu >> (n + 1));
    for (std::size_t i = 1; i < n; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return code;
}

// LayOut calls this first. The measuring functions use measuredFont and not the control's current
// font, so a new font has no effect until the next layout.
void ForgetWidthsOnFontChange(EditState& s)
{
    const HFONT font = FontOf(s);
    if (font == s.measuredFont)
        return;
    s.measuredFont = font;
    s.widths.clear();
    s.lineHeight = LineHeightOf(font);
}

int WidthOfChar(EditState& s, const std::string& text, std::size_t at, std::size_t* length)
{
    const unsigned code = CodeAt(text, at, length);
    auto it = s.widths.find(code);
    if (it != s.widths.end())
        return it->second;
    // A character not yet known is measured in a memory DC of its own, so that layout works
    // outside WM_PAINT. The old font goes back in before the DC is deleted, because a DC must not
    // be deleted with the control's font still selected.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s.measuredFont);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data() + at, static_cast<int>(*length), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    s.widths.emplace(code, size.cx);
    return size.cx;
}

int TabStop(EditState& s)
{
    std::size_t n = 0;
    // Eight times the width of "x". The lower bound of 1 keeps Advance from dividing by zero when
    // the font yields no width.
    return std::max(1, 8 * WidthOfChar(s, std::string("x"), 0, &n));
}

// The advance of the character at `at` when it starts at x (tabs go to the next stop).
int Advance(EditState& s, std::size_t at, int x, std::size_t* length)
{
    if (s.text[at] == '\t') {
        *length = 1;
        const int stop = TabStop(s);
        // With stops at 48, a tab at x = 50 advances 46 to reach 96. One that starts exactly on a
        // stop, at 48, takes the whole 48, so a tab never has zero width.
        return (x / stop + 1) * stop - x;
    }
    return WidthOfChar(s, s.text, at, length);
}

// x of a byte offset within its line, from the line's start.
int XInLine(EditState& s, const LineSpan& line, std::size_t offset)
{
    // The sum must start at the line's beginning, because a tab's advance depends on the x reached
    // so far. Offsets past the line's end, such as those inside its break, give the full width.
    int x = 0;
    for (std::size_t at = line.start; at < std::min(offset, line.end);) {
        std::size_t n = 1;
        x += Advance(s, at, x, &n);
        at += n;
    }
    return x;
}

// The offset in a line nearest to x.
std::size_t OffsetAtX(EditState& s, const LineSpan& line, int x)
{
    int left = 0;
    for (std::size_t at = line.start; at < line.end;) {
        std::size_t n = 1;
        const int w = Advance(s, at, left, &n);
        // The boundary lies at the middle of the character. For a width of 7 the half is 4, so x =
        // 3 lands before the character and x = 4 after it. An x left of the line gives its start.
        if (x < left + (w + 1) / 2)
            return at;
        left += w;
        at += n;
    }
    return line.end;
}

int LineWidth(EditState& s, const LineSpan& line)
{
    return XInLine(s, line, line.end);
}

// ---------------------------------------------------------------------------------------------
// Layout.

// The length of a line break at `at` (CR LF, or a lone LF), 0 for none.
std::size_t BreakAt(const std::string& text, std::size_t at)
{
    // A CR without an LF is no break and stays in the line as a character. NextPosition relies on
    // 0 for "no break here".
    if (at < text.size() && text[at] == '\n')
        return 1;
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n')
        return 2;
    return 0;
}

// Wraps the hard line [start, end) at words into lines no wider than `width`.
void WrapLine(EditState& s, std::size_t start, std::size_t end, std::size_t next, int width)
{
    // Pieces split at a word have next equal to end, as no character is dropped between them; the
    // last piece carries the hard line's own next. An empty hard line still yields one span.
    std::size_t lineStart = start;
    int x = 0;
    std::size_t afterSpace = std::string::npos; // where a break after the last space would start
    for (std::size_t at = start; at < end;) {
        std::size_t n = 1;
        const int w = Advance(s, at, x, &n);
        // The test at > lineStart lets a character wider than the line stand alone on it. Without
        // it the cut would fall on the line's own start and the loop would never advance.
        if (x + w > width && at > lineStart) {
            // Breaks after the last space, or before the current character when the line has none.
            // With characters 10 wide and a width of 50, "ab cd ef" overflows at the second space
            // and is cut at offset 3, giving "ab " and "cd ef".
            const std::size_t cut = afterSpace != std::string::npos && afterSpace > lineStart ? afterSpace : at;
            s.lines.push_back(LineSpan{lineStart, cut, cut});
            lineStart = cut;
            afterSpace = std::string::npos;
            x = 0;
            // Goes back to the cut, so that the characters after the space are measured again from
            // x = 0; a tab among them may now have another width.
            at = cut;
            continue;
        }
        x += w;
        at += n;
        if (s.text[at - n] == ' ')
            afterSpace = at;
    }
    s.lines.push_back(LineSpan{lineStart, end, next});
}

// Rebuilds lines from the whole text. It leaves caret and scroll position alone, so callers follow
// it with ShowCaret or ClampFirstLine where the line count may have shrunk.
void LayOut(HWND window, EditState& s)
{
    ForgetWidthsOnFontChange(s);
    s.lines.clear();
    if (!Multi(window)) {
        // A single line is one span over the whole text, whatever its width; sideways scrolling
        // shows the rest.
        s.lines.push_back(LineSpan{0, s.text.size(), s.text.size()});
        return;
    }
    // A multi-line control either wraps or scrolls sideways: ES_AUTOHSCROLL turns wrapping off.
    const bool wrap = !(StyleOf(window) & ES_AUTOHSCROLL);
    const RECT format = FormatRect(window);
    const int width = std::max<int>(1, format.right - format.left);
    std::size_t start = 0;
    for (;;) {
        std::size_t at = start;
        std::size_t br = 0;
        // When the scan reaches the end of the text br is 0, which ends the outer loop. "ab\r\n"
        // gives {0, 2, 4} and then the empty line {4, 4, 4}.
        while (at < s.text.size() && (br = BreakAt(s.text, at)) == 0)
            ++at;
        if (wrap)
            WrapLine(s, start, at, at + br, width);
        else
            s.lines.push_back(LineSpan{start, at, at + br});
        if (br == 0)
            return;
        start = at + br; // a break at the very end leaves an empty last line
    }
}

// The line that holds an offset (an offset where a wrapped line ends belongs to the next line).
int LineOf(const EditState& s, std::size_t offset)
{
    // Binary search for the last line that starts at or before the offset; starts ascend and the
    // first is 0, so a result exists. An offset inside a line break falls to the line that the
    // break ends.
    int lo = 0;
    int hi = static_cast<int>(s.lines.size()) - 1;
    while (lo < hi) {
        // Rounds up. With lo = 0 and hi = 1 rounding down would choose 0 again, and lo = mid would
        // loop forever.
        const int mid = (lo + hi + 1) / 2;
        if (s.lines[static_cast<std::size_t>(mid)].start <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Counts whole lines: a height of 30 with lines of 13 gives 2. It is at least 1, so that page keys
// and page scrolling move in a very low window.
int VisibleLines(HWND window, const EditState& s)
{
    const RECT f = FormatRect(window);
    return std::max(1, static_cast<int>((f.bottom - f.top) / std::max(1, s.lineHeight)));
}

// ---------------------------------------------------------------------------------------------
// Scrolling.

void UpdateScrollBars(HWND window, EditState& s)
{
    const DWORD style = StyleOf(window);
    if (!Multi(window))
        return;
    if (style & WS_VSCROLL) {
        // The range ends at the last line's index and the page is the visible lines, so the
        // greatest scroll position matches ClampFirstLine: 100 lines with 10 visible give 99 - 10
        // + 1 = 90. SIF_DISABLENOSCROLL greys the bar instead of hiding it, which would change the
        // client width and with it the wrapping.
        SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0,
                        std::max(0, static_cast<int>(s.lines.size()) - 1),
                        static_cast<UINT>(VisibleLines(window, s)), s.firstLine, 0};
        SetScrollInfo(window, SB_VERT, &info, TRUE);
    }
    if (style & WS_HSCROLL) {
        // Measures each line of the text, on each refresh of a control with a horizontal bar. The
        // width cache keeps this to look-ups for characters seen before.
        int widest = 0;
        for (const LineSpan& l : s.lines)
            widest = std::max(widest, LineWidth(s, l));
        const RECT f = FormatRect(window);
        SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, widest,
                        static_cast<UINT>(std::max<LONG>(1, f.right - f.left)), s.xOffset, 0};
        SetScrollInfo(window, SB_HORZ, &info, TRUE);
    }
}

void ClampFirstLine(HWND window, EditState& s)
{
    // The last page stays full: firstLine stops where the last line reaches the bottom. A text
    // shorter than the window always starts at 0.
    const int last = std::max(0, static_cast<int>(s.lines.size()) - VisibleLines(window, s));
    s.firstLine = std::clamp(s.firstLine, 0, last);
}

// Scrolls so that the caret is in view (sideways only with ES_AUTOHSCROLL or on a single line).
void ShowCaret(HWND window, EditState& s)
{
    // Needs an up-to-date layout, since the caret's line is looked up in lines. It changes the
    // scroll position only; callers run Refresh to update bars and picture.
    const int line = LineOf(s, s.caret);
    if (Multi(window)) {
        const int visible = VisibleLines(window, s);
        if (line < s.firstLine)
            s.firstLine = line;
        else if (line >= s.firstLine + visible)
            s.firstLine = line - visible + 1;
        ClampFirstLine(window, s);
    }
    const bool sideways = !Multi(window) || (StyleOf(window) & ES_AUTOHSCROLL);
    if (!sideways) {
        s.xOffset = 0;
        return;
    }
    const RECT f = FormatRect(window);
    const int width = std::max<int>(1, f.right - f.left);
    const int x = XInLine(s, s.lines[static_cast<std::size_t>(line)], s.caret);
    // Sideways it jumps a quarter of the width further than needed, so that typing does not scroll
    // at each character. With a width of 100 and the caret at 250 the offset becomes 175 and the
    // caret shows at 75.
    if (x - s.xOffset >= width)
        s.xOffset = x - width + width / 4;
    else if (x < s.xOffset)
        s.xOffset = std::max(0, x - width / 4);
    if (!Multi(window)) {
        // A single line never leaves room beyond its end while it has hidden text on the left.
        const int whole = LineWidth(s, s.lines[0]);
        // The extra 1 keeps a pixel for the caret after the last character. A text 150 wide in a
        // width of 100 scrolls to 51 at most, where the caret at 150 shows in the last column, 99.
        s.xOffset = std::max(0, std::min(s.xOffset, whole - width + 1));
        if (x - s.xOffset >= width)
            s.xOffset = x - width + 1;
    }
}

// A notification to the parent. A rich edit sends EN_CHANGE, EN_UPDATE and the scroll notices only
// while its event mask asks for them.
void Tell(HWND window, const EditState& s, UINT code)
{
    // Codes that need no mask bit go through for a rich edit too, as needs stays 0. An ordinary
    // edit skips the test.
    if (s.rich) {
        const DWORD needs = code == EN_CHANGE ? ENM_CHANGE
                          : code == EN_UPDATE ? ENM_UPDATE
                          : (code == EN_HSCROLL || code == EN_VSCROLL) ? ENM_SCROLL
                                                                       : 0;
        if (needs && !(s.eventMask & needs))
            return;
    }
    NotifyCommand(window, code);
}

// EN_UPDATE before the repaint that follows a change of the scroll position (a mirror of the
// scroll information never lags).
void Refresh(HWND window, EditState& s)
{
    // The bars are set first, so that a parent reading them in its EN_UPDATE handler sees the new
    // position. The told values are stored before the call, so a refresh caused by that handler
    // does not announce the same position again.
    UpdateScrollBars(window, s);
    if (s.firstLine != s.toldFirstLine || s.xOffset != s.toldX) {
        s.toldFirstLine = s.firstLine;
        s.toldX = s.xOffset;
        Tell(window, s, EN_UPDATE);
    }
    Redraw(window);
}

// ---------------------------------------------------------------------------------------------
// Changes of the text.

// Moves an offset onto a whole character and out of the middle of a CR LF.
std::size_t Snap(const EditState& s, std::size_t at)
{
    // In "a\r\nb" offset 2 lies between CR and LF and becomes 1. Offsets beyond the text become
    // its end, which is a valid caret position.
    at = CharStart(s.text, std::min(at, s.text.size()));
    if (at > 0 && at < s.text.size() && s.text[at] == '\n' && s.text[at - 1] == '\r')
        --at;
    return at;
}

// One caret step to the right; CR LF counts as one step, so the caret never stops inside a break.
// PrevPosition is its counterpart to the left.
std::size_t NextPosition(const EditState& s, std::size_t at)
{
    if (const std::size_t br = BreakAt(s.text, at))
        return at + br;
    return NextChar(s.text, at);
}

std::size_t PrevPosition(const EditState& s, std::size_t at)
{
    if (at >= 2 && s.text[at - 1] == '\n' && s.text[at - 2] == '\r')
        return at - 2;
    return PrevChar(s.text, at);
}

// The text cut to what a single line takes: up to its first line break.
std::string FirstLine(const std::string& text)
{
    // Cuts at a CR alone as well, unlike BreakAt, so a single line never holds either character.
    const std::size_t br = text.find_first_of("\r\n");
    return br == std::string::npos ? text : text.substr(0, br);
}

// Cuts an insertion to the room the limit leaves, at a whole character.
std::string FitToLimit(const EditState& s, std::size_t replaced, const std::string& insert, bool* cut)
{
    // Room is what remains once the replaced bytes are gone: limit 10, text 8 and 2 replaced leave
    // 4. The comparison guards the unsigned subtraction, as the text may already be longer than
    // the limit after SetText or a lowered limit.
    const std::size_t kept = s.text.size() - replaced;
    const std::size_t room = s.limit > kept ? s.limit - kept : 0;
    *cut = insert.size() > room;
    if (!*cut)
        return insert;
    std::size_t n = CharStart(insert, room);
    if (n > 0 && insert[n - 1] == '\r')
        --n; // never half a line break
    return insert.substr(0, n);
}

// EN_UPDATE, then EN_CHANGE, after a change of the text.
void NotifyChange(HWND window, const EditPtr& s)
{
    // Tested before each of the two, since the parent may destroy the control while it handles the
    // first. Callers touch nothing of the control after this.
    if (s->alive)
        Tell(window, *s, EN_UPDATE);
    if (s->alive)
        Tell(window, *s, EN_CHANGE);
}

// Replaces the selection with text as the user would (the limit applies and beeps when it cuts;
// a single line without ES_AUTOHSCROLL takes no text beyond its width). False when nothing changed.
bool ReplaceSelection(HWND window, const EditPtr& s, std::string insert, bool user)
{
    // The one way by which typing, pasting, cutting, deleting and EM_REPLACESEL change the text.
    // With user false the width test is skipped and the modified flag stays as it was. An empty
    // insertion deletes the selection.
    if (!Multi(window))
        insert = FirstLine(insert);
    const std::size_t from = SelMin(*s);
    const std::size_t to = SelMax(*s);
    bool cut = false;
    insert = FitToLimit(*s, to - from, insert, &cut);
    // A cut insertion is not refused: the part that fits still goes in after the beep and
    // EN_MAXTEXT. The parent may destroy the control in that notification, hence the test of
    // alive.
    if (cut) {
        MessageBeep(0);
        NotifyCommand(window, EN_MAXTEXT);
        if (!s->alive)
            return false;
    }
    if (insert.empty() && from == to)
        return false;
    // The result is built in a copy, so that the width test can still refuse it and leave text and
    // selection untouched.
    std::string changed = s->text;
    changed.replace(from, to - from, insert);
    if (user && !Multi(window) && !(StyleOf(window) & ES_AUTOHSCROLL)) {
        // LineWidth measures s->text, so the candidate is swapped in for the measurement and the
        // old text put back before the decision.
        const std::string old = std::exchange(s->text, changed);
        const LineSpan whole{0, changed.size(), changed.size()};
        const RECT f = FormatRect(window);
        const bool fits = LineWidth(*s, whole) <= f.right - f.left;
        s->text = old;
        if (!fits) {
            MessageBeep(0);
            return false;
        }
    }
    s->text = std::move(changed);
    // The caret ends behind the inserted text with nothing selected: 2 bytes inserted at 3 leave
    // it at 5.
    s->caret = s->anchor = from + insert.size();
    if (user)
        s->modified = true;
    s->preferredX = -1;
    // The order matters: ShowCaret looks up the caret in the new lines, and Refresh shows the
    // position it chose. The notifications come last, when text, layout and bars agree for a
    // parent that queries the control.
    LayOut(window, *s);
    ShowCaret(window, *s);
    Refresh(window, *s);
    NotifyChange(window, s);
    return true;
}

bool DeleteRange(HWND window, const EditPtr& s, std::size_t from, std::size_t to)
{
    // Makes the range the selection and replaces it with nothing, so deletion shares the
    // notifications and the modified flag. An empty insertion always fits the limit.
    s->anchor = from;
    s->caret = to;
    return ReplaceSelection(window, s, std::string(), true);
}

void SetText(HWND window, const EditPtr& s, const char* text)
{
    // A null pointer counts as an empty text. Unlike ReplaceSelection this ignores the length
    // limit, clears the modified flag and returns caret and scroll position to the start, even
    // when the text is the same.
    std::string value = text ? text : "";
    if (!Multi(window))
        value = FirstLine(value);
    // Compared before the move, because value is empty or unspecified afterwards.
    const bool same = value == s->text;
    s->text = std::move(value);
    s->anchor = s->caret = 0;
    s->modified = false;
    s->xOffset = 0;
    s->firstLine = 0;
    s->preferredX = -1;
    LayOut(window, *s);
    Refresh(window, *s);
    // A single line tells its parent; a multi-line edit does not, as on Windows.
    if (!same && !Multi(window))
        NotifyChange(window, s);
}

// ---------------------------------------------------------------------------------------------
// Clipboard.

void CopySelection(HWND window, const EditState& s)
{
    // With nothing selected the clipboard keeps what it has.
    if (SelMin(s) == SelMax(s))
        return;
    const std::string part = s.text.substr(SelMin(s), SelMax(s) - SelMin(s));
    // The clipboard takes a moveable block, and CF_TEXT ends with a zero, hence the extra byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, part.size() + 1);
    if (!block)
        return;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, part.data(), part.size());
    bytes[part.size()] = '\0';
    GlobalUnlock(block);
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return;
    }
    // Emptying makes this window the clipboard's owner and must come before the new data. Once
    // SetClipboardData succeeds the block belongs to the clipboard; until then each failing path
    // frees it here.
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

// The clipboard's text, read within its block and up to its first zero.
std::string ClipboardText(HWND window)
{
    std::string text;
    if (!OpenClipboard(window))
        return text;
    // The handle stays the clipboard's property: it is locked, copied and unlocked, but not freed.
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        HGLOBAL block = static_cast<HGLOBAL>(data);
        const std::size_t size = GlobalSize(block);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            const void* zero = std::memchr(bytes, '\0', size);
            text.assign(bytes, zero ? static_cast<const char*>(zero) : bytes + size);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

void Cut(HWND window, const EditPtr& s)
{
    if (ReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    CopySelection(window, *s);
    if (s->alive && SelMin(*s) != SelMax(*s))
        ReplaceSelection(window, s, std::string(), true);
}

void Paste(HWND window, const EditPtr& s)
{
    if (ReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    // The text is copied and the clipboard closed before the edit, so a parent may open the
    // clipboard itself while it handles EN_CHANGE.
    const std::string text = ClipboardText(window);
    if (s->alive && !text.empty())
        ReplaceSelection(window, s, text, true);
}

void Clear(HWND window, const EditPtr& s)
{
    if (ReadOnly(window)) {
        MessageBeep(0);
        return;
    }
    if (SelMin(*s) != SelMax(*s))
        ReplaceSelection(window, s, std::string(), true);
}

// ---------------------------------------------------------------------------------------------
// Caret movement.

bool IsWordChar(char c)
{
    // Words are split at white space alone, so punctuation counts as part of a word. The cast is
    // needed because isspace is undefined for negative values, which bytes of multi-byte
    // characters have where char is signed.
    return !std::isspace(static_cast<unsigned char>(c));
}

// Skips the space to the left, then the word before it: in "one two" offset 7 goes to 4, and 4
// goes to 0. Line breaks are white space, so the search crosses lines.
std::size_t PrevWord(const EditState& s, std::size_t at)
{
    while (at > 0 && !IsWordChar(s.text[at - 1]))
        at = PrevPosition(s, at);
    while (at > 0 && IsWordChar(s.text[at - 1]))
        at = PrevPosition(s, at);
    return at;
}

// Skips the rest of the word and then the space after it, so it stops at the start of the next
// word: in "one two" 0 goes to 4.
std::size_t NextWord(const EditState& s, std::size_t at)
{
    while (at < s.text.size() && IsWordChar(s.text[at]))
        at = NextPosition(s, at);
    while (at < s.text.size() && !IsWordChar(s.text[at]))
        at = NextPosition(s, at);
    return at;
}

// With extend the anchor stays, which grows or shrinks the selection; otherwise both ends meet at
// the new place. Vertical moves must pass keepColumn, or the column LineMove has just stored would
// be lost.
void MoveCaret(HWND window, EditState& s, std::size_t to, bool extend, bool keepColumn = false)
{
    s.caret = Snap(s, to);
    if (!extend)
        s.anchor = s.caret;
    if (!keepColumn)
        s.preferredX = -1;
    ShowCaret(window, s);
    Refresh(window, s);
}

// The offset a line away (Up, Down, PgUp, PgDn), keeping the column.
std::size_t LineMove(EditState& s, int lines)
{
    const int line = LineOf(s, s.caret);
    if (s.preferredX < 0)
        s.preferredX = XInLine(s, s.lines[static_cast<std::size_t>(line)], s.caret);
    const int target = std::clamp(line + lines, 0, static_cast<int>(s.lines.size()) - 1);
    return OffsetAtX(s, s.lines[static_cast<std::size_t>(target)], s.preferredX);
}

// The offset under a client point.
std::size_t OffsetAtPoint(HWND window, EditState& s, POINT p)
{
    const RECT f = FormatRect(window);
    int line = 0;
    if (Multi(window)) {
        // The -1 is set by hand because integer division truncates towards zero: 5 pixels above
        // the top would give row 0. Rows outside the view let a drag scroll, since MoveCaret then
        // brings the chosen line into view.
        const int row = p.y < f.top ? -1 : (p.y - f.top) / std::max(1, s.lineHeight);
        line = std::clamp(s.firstLine + row, 0, static_cast<int>(s.lines.size()) - 1);
    }
    return OffsetAtX(s, s.lines[static_cast<std::size_t>(line)], p.x - f.left + s.xOffset);
}

void SelectWordAt(HWND window, EditState& s, std::size_t at)
{
    const LineSpan& line = s.lines[static_cast<std::size_t>(LineOf(s, at))];
    std::size_t from = at;
    std::size_t to = at;
    // At the end of a line the character before the point decides. The selection then covers the
    // neighbours of the same kind within the line, so a double click on a gap selects the run of
    // spaces.
    const bool word = at < line.end ? IsWordChar(s.text[at]) : (at > line.start && IsWordChar(s.text[at - 1]));
    while (from > line.start && IsWordChar(s.text[from - 1]) == word)
        from = PrevChar(s.text, from);
    while (to < line.end && IsWordChar(s.text[to]) == word)
        to = NextChar(s.text, to);
    // The anchor is set first; MoveCaret with extend then moves just the other end and repaints.
    s.anchor = from;
    MoveCaret(window, s, to, true);
}

// Answers true when the key was used; false passes it on to DefWindowProcA.
bool KeyDown(HWND window, const EditPtr& s, WPARAM key)
{
    const bool shift = ShiftDown();
    const bool control = ControlDown();
    const bool multi = Multi(window);
    const bool selection = SelMin(*s) != SelMax(*s);
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        const bool left = key == VK_LEFT;
        std::size_t to = 0;
        // Without Shift an arrow first drops a selection, moving to its left or right edge instead
        // of one step from the caret, with Ctrl as well.
        if (!shift && selection)
            to = left ? SelMin(*s) : SelMax(*s);
        else if (control)
            to = left ? PrevWord(*s, s->caret) : NextWord(*s, s->caret);
        else
            to = left ? PrevPosition(*s, s->caret) : NextPosition(*s, s->caret);
        MoveCaret(window, *s, to, shift);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        // A single line has nowhere to go up or down, so the keys act as Left and Right, with
        // Shift and Ctrl meaning the same as there.
        if (!multi)
            return KeyDown(window, s, key == VK_UP ? VK_LEFT : VK_RIGHT);
        MoveCaret(window, *s, LineMove(*s, key == VK_UP ? -1 : 1), shift, true);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        if (!multi)
            return false;
        MoveCaret(window, *s, LineMove(*s, (key == VK_PRIOR ? -1 : 1) * VisibleLines(window, *s)), shift, true);
        return true;
    case VK_HOME:
    case VK_END: {
        // The layout line, so in wrapped text Home goes to the start of the wrapped piece and not
        // of the paragraph.
        const LineSpan& line = s->lines[static_cast<std::size_t>(LineOf(*s, s->caret))];
        const bool whole = control || !multi;
        const std::size_t to = key == VK_HOME ? (whole ? 0 : line.start) : (whole ? s->text.size() : line.end);
        MoveCaret(window, *s, to, shift);
        return true;
    }
    case VK_DELETE:
        // Shift+Delete cuts. It comes before the read-only test because Cut has its own.
        if (shift) {
            Cut(window, s);
            return true;
        }
        if (ReadOnly(window)) {
            MessageBeep(0);
            return true;
        }
        // Without a selection the next caret step is deleted, which takes a CR LF as a whole. At
        // the end of the text nothing happens, but the key still counts as used.
        if (selection)
            ReplaceSelection(window, s, std::string(), true);
        else if (s->caret < s->text.size())
            DeleteRange(window, s, s->caret, NextPosition(*s, s->caret));
        return true;
    // Ctrl+Insert copies and Shift+Insert pastes; Insert alone is swallowed, as there is no
    // overwrite mode.
    case VK_INSERT:
        if (control)
            CopySelection(window, *s);
        else if (shift)
            Paste(window, s);
        return true;
    default:
        return false;
    }
}

// The combo box whose field this edit is, or null.
HWND ComboOfField(HWND window)
{
    // Both the control's id and the parent's class must match, so an ordinary edit that happens to
    // use the same id keeps its keys. The 16 bytes may truncate a long class name, but a truncated
    // one has 15 characters and cannot equal "ComboBox".
    HWND parent = GetParent(window);
    if (!parent || GetDlgCtrlID(window) != IDC_COMBOEDIT)
        return nullptr;
    char name[16] = {};
    GetClassNameA(parent, name, sizeof name);
    return CompareNoCase(name, "ComboBox") == 0 ? parent : nullptr;
}

// Keys of a drop-down combo box's field go to the combo box.
bool KeyForComboBox(HWND window, WPARAM key, UINT message)
{
    HWND parent = ComboOfField(window);
    if (!parent)
        return false;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool wanted = key == VK_F4 || ((key == VK_UP || key == VK_DOWN) && (alt || message == WM_KEYDOWN)) ||
                        key == VK_ESCAPE || key == VK_RETURN || key == VK_PRIOR || key == VK_NEXT;
    if (!wanted)
        return false;
    // Returns true whatever the combo box answers, so these keys never reach KeyDown in such a
    // field; Left, Right, Home and End still do.
    SendMessageA(parent, message, key, 0);
    return true;
}

void Char(HWND window, const EditPtr& s, WPARAM code)
{
    // The clipboard and select-all keys arrive as control characters. They are handled before the
    // read-only test so that copying and selecting work in a read-only control; Cut and Paste
    // refuse by themselves.
    switch (code) {
    case 0x03: // Ctrl+C
        CopySelection(window, *s);
        return;
    case 0x18: // Ctrl+X
        Cut(window, s);
        return;
    case 0x16: // Ctrl+V
        Paste(window, s);
        return;
    case 0x01: // Ctrl+A
        s->anchor = 0;
        MoveCaret(window, *s, s->text.size(), true);
        return;
    default:
        break;
    }
    if (ReadOnly(window)) {
        // Other control codes are dropped without a beep in a read-only control.
        if (code >= 0x20 || code == 0x08)
            MessageBeep(0);
        return;
    }
    if (code == 0x08) {
        if (SelMin(*s) != SelMax(*s))
            ReplaceSelection(window, s, std::string(), true);
        else if (s->caret > 0)
            DeleteRange(window, s, PrevPosition(*s, s->caret), s->caret);
        return;
    }
    // Either code stores CR LF, the form the rest of the control expects. A single line swallows
    // Enter and Tab.
    if (code == '\r' || code == '\n') {
        if (Multi(window))
            ReplaceSelection(window, s, "\r\n", true);
        return;
    }
    if (code == '\t') {
        if (Multi(window))
            ReplaceSelection(window, s, "\t", true);
        return;
    }
    const std::string typed = Utf8OfChar(static_cast<unsigned>(code));
    if (!typed.empty())
        ReplaceSelection(window, s, typed, true);
}

// ---------------------------------------------------------------------------------------------
// Painting.

// Draws a line from x = left; characters wholly outside clipLeft … clipRight are skipped.
void PaintLine(HDC dc, EditState& s, const LineSpan& line, int left, int y, int clipLeft, int clipRight,
               bool showSelection, COLORREF text)
{
    // A hidden selection becomes the empty range 0 to 0, which no offset falls into.
    const std::size_t selFrom = showSelection ? SelMin(s) : 0;
    const std::size_t selTo = showSelection ? SelMax(s) : 0;
    // Characters are drawn each at its own advance, in runs of one call: the characters between
    // tabs that share the selection state. A run's advances go to ExtTextOutA (the width on a
    // character's first byte).
    std::vector<int> advances;
    // Offset, x and selection state of the run being gathered; they have meaning only while
    // advances is not empty.
    std::size_t runStart = 0;
    int runX = 0;
    bool runSelected = false;
    auto flush = [&]() {
        if (advances.empty())
            return;
        // The highlight is filled before the text, which is drawn with a transparent background
        // and does not paint its own.
        if (runSelected) {
            int width = 0;
            for (const int a : advances)
                width += a;
            const RECT back{left + runX, y, left + runX + width, y + s.lineHeight};
            FillRect(dc, &back, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, runSelected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        ExtTextOutA(dc, left + runX, y, 0, nullptr, s.text.data() + runStart, static_cast<UINT>(advances.size()),
                    advances.data());
        advances.clear();
    };
    int x = 0;
    // Characters left of the clip area are still measured, since x and the tab stops depend on
    // them. To the right the loop can stop outright.
    for (std::size_t at = line.start; at < line.end && left + x < clipRight;) {
        std::size_t n = 1;
        const int w = Advance(s, at, x, &n);
        if (left + x + w > clipLeft) {
            const bool selected = at >= selFrom && at < selTo;
            if (s.text[at] == '\t') {
                // A tab ends the run before it and is never handed to ExtTextOutA; a selected one
                // is shown by its filled rectangle. This also keeps each run contiguous in the
                // text, as its drawing call requires.
                flush();
                if (selected) {
                    const RECT back{left + x, y, left + x + w, y + s.lineHeight};
                    FillRect(dc, &back, GetSysColorBrush(COLOR_HIGHLIGHT));
                }
            } else {
                if (!advances.empty() && selected != runSelected)
                    flush();
                if (advances.empty()) {
                    runStart = at;
                    runX = x;
                    runSelected = selected;
                }
                advances.push_back(w);
                // ExtTextOutA takes one advance per byte, so further bytes of a character get 0.
                // An "a" 7 wide followed by a two-byte character 8 wide gives {7, 8, 0}, and the
                // vector's size is the run's byte count.
                advances.insert(advances.end(), n - 1, 0);
            }
        }
        x += w;
        at += n;
    }
    flush();
}

void Paint(HWND window, const EditPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const bool enabled = Enabled(window);
    // Saved so that font, colours and clipping can be undone together; each way out after this
    // restores the DC before EndPaint.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(*s));
    if (s->rich) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // A rich edit fills its own background and does not ask the parent for colours. This brush
        // is created here and deleted here, while the one from ControlColors is not deleted.
        HBRUSH own = CreateSolidBrush(s->systemBackground ? GetSysColor(COLOR_WINDOW) : s->background);
        FillRect(dc, &client, own);
        DeleteObject(own);
    } else {
        // Read-only and disabled fields ask for the static control's colours. The parent's code
        // may run here, so the window is tested before drawing goes on.
        HBRUSH brush = ControlColors(window, dc, (ReadOnly(window) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        if (!s->alive || !IsWindow(window)) {
            RestoreDC(dc, saved);
            EndPaint(window, &ps);
            return;
        }
        FillRect(dc, &client, brush);
    }
    // Read back from the DC after the colour request, which is how a text colour set by the parent
    // takes effect. Disabled text is grey regardless.
    const COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    const RECT f = FormatRect(window);
    IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
    const bool showSelection = s->focused || (StyleOf(window) & ES_NOHIDESEL);
    const int first = Multi(window) ? s->firstLine : 0;
    // One row more than the whole lines that fit, for the part of a line at the bottom. The clip
    // rectangle keeps it out of the margin.
    const int rows = Multi(window) ? VisibleLines(window, *s) + 1 : 1;
    for (int i = 0; i < rows && first + i < static_cast<int>(s->lines.size()); ++i) {
        const LineSpan& line = s->lines[static_cast<std::size_t>(first + i)];
        PaintLine(dc, *s, line, f.left - s->xOffset, f.top + i * s->lineHeight, f.left, f.right, showSelection, text);
    }
    // The caret is part of the picture, a column one pixel wide in the text colour. Moving it or
    // changing the focus therefore needs a repaint.
    if (s->focused) {
        const int line = LineOf(*s, s->caret);
        const int row = line - first;
        if (row >= 0 && row < rows) {
            const int x = f.left - s->xOffset + XInLine(*s, s->lines[static_cast<std::size_t>(line)], s->caret);
            const RECT caret{x, f.top + row * s->lineHeight, x + 1, f.top + (row + 1) * s->lineHeight};
            HBRUSH ink = CreateSolidBrush(text);
            FillRect(dc, &caret, ink);
            DeleteObject(ink);
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Messages.

void ScrollLines(HWND window, EditState& s, int lines)
{
    s.firstLine += lines;
    ClampFirstLine(window, s);
    Refresh(window, s);
}

void VerticalScroll(HWND window, EditState& s, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollLines(window, s, -1); break;
    case SB_LINEDOWN: ScrollLines(window, s, 1); break;
    case SB_PAGEUP: ScrollLines(window, s, -VisibleLines(window, s)); break;
    case SB_PAGEDOWN: ScrollLines(window, s, VisibleLines(window, s)); break;
    case SB_TOP: ScrollLines(window, s, -s.firstLine); break;
    // Overshoots on purpose; ClampFirstLine brings it back to the last full page.
    case SB_BOTTOM: ScrollLines(window, s, static_cast<int>(s.lines.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The position is read from the scroll bar because the message carries just 16 bits of it.
        // ScrollLines takes a distance, hence the subtraction of firstLine.
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, SB_VERT, &info);
        ScrollLines(window, s, info.nTrackPos - s.firstLine);
        break;
    }
    default: break;
    }
}

void HorizontalScroll(HWND window, EditState& s, WPARAM wParam)
{
    const RECT f = FormatRect(window);
    const int page = std::max<int>(1, f.right - f.left);
    int x = s.xOffset;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window, SB_HORZ, &info);
        x = info.nTrackPos;
        break;
    }
    default: break;
    }
    int widest = 0;
    for (const LineSpan& l : s.lines)
        widest = std::max(widest, LineWidth(s, l));
    // Matches the range set in UpdateScrollBars: its maximum less the page plus 1. That last pixel
    // is the caret's room behind the widest line.
    s.xOffset = std::clamp(x, 0, std::max(0, widest - page + 1));
    Refresh(window, s);
}

LRESULT GetSelection(const EditState& s, WPARAM wParam, LPARAM lParam)
{
    const std::size_t from = SelMin(s);
    const std::size_t to = SelMax(s);
    // Either pointer may be null; those given receive the full 32-bit offsets.
    if (auto* start = reinterpret_cast<DWORD*>(wParam))
        *start = static_cast<DWORD>(from);
    if (auto* end = reinterpret_cast<DWORD*>(lParam))
        *end = static_cast<DWORD>(to);
    // The packed result has 16 bits for each end, so larger offsets answer -1 and the caller must
    // use the pointers. A selection from 3 to 10 returns 0x000A0003.
    if (from > 0xFFFF || to > 0xFFFF)
        return -1;
    return MAKELPARAM(static_cast<int>(from), static_cast<int>(to));
}

void SetSelection(HWND window, EditState& s, WPARAM wParam, LPARAM lParam)
{
    // Cast through int so that -1 is recognised whether or not the caller widened it to 64 bits.
    const auto start = static_cast<long long>(static_cast<int>(wParam));
    const auto end = static_cast<long long>(static_cast<int>(lParam));
    // A negative start drops the selection and leaves the caret where it is.
    if (start < 0) {
        s.anchor = s.caret;
        Refresh(window, s);
        return;
    }
    const std::size_t size = s.text.size();
    // A negative end means the end of the text, so (0, -1) selects everything. The caret goes to
    // end and the anchor to start, so a start behind the end puts the caret at the lower offset.
    const std::size_t to = end < 0 ? size : static_cast<std::size_t>(std::min<long long>(end, static_cast<long long>(size)));
    s.anchor = Snap(s, static_cast<std::size_t>(std::min<long long>(start, static_cast<long long>(size))));
    s.caret = Snap(s, to);
    s.preferredX = -1;
    // A multi-line control does not scroll here; the caller sends EM_SCROLLCARET to bring the
    // caret into view.
    if (!Multi(window))
        ShowCaret(window, s);
    Refresh(window, s);
}

// EM_GETLINE: the buffer's first WORD is its size; the copy is cut at a whole character and ends
// with a zero when there is room for one.
LRESULT GetLine(const EditState& s, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char*>(lParam);
    const int line = static_cast<int>(wParam);
    if (!buffer || line < 0 || line >= static_cast<int>(s.lines.size()))
        return 0;
    WORD size = 0;
    // Read before the copy overwrites it, and by memcpy because a char buffer need not be aligned
    // for a WORD.
    std::memcpy(&size, buffer, sizeof size);
    const LineSpan& span = s.lines[static_cast<std::size_t>(line)];
    const std::string text = s.text.substr(span.start, span.end - span.start);
    // With a size of 2 and a line of "h" plus a two-byte character, n falls inside that character
    // and goes back to 1: "h" and a zero are written and 1 is returned. The line break is not part
    // of the copy.
    std::size_t n = std::min<std::size_t>(text.size(), size);
    if (n < text.size())
        n = CharStart(text, n);
    std::memcpy(buffer, text.data(), n);
    if (n < size)
        buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

void SetFocusState(HWND window, const EditPtr& s, bool focused)
{
    s->focused = focused;
    if (!focused)
        s->dragging = false;
    // The focus decides whether the caret, and without ES_NOHIDESEL the selection, is drawn. Focus
    // notices bypass Tell, so a rich edit sends them whatever its mask.
    Redraw(window);
    NotifyCommand(window, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

LRESULT Mouse(HWND window, const EditPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        // SetFocus runs the focus handlers of both windows and the parent's, which may destroy
        // this control; alive is tested before the state is used further.
        if (GetFocus() != window)
            SetFocus(window);
        if (!s->alive)
            return 0;
        // Shift extends from the existing anchor. The capture lets the drag go on outside the
        // window, where OffsetAtPoint picks the line to scroll to.
        MoveCaret(window, *s, OffsetAtPoint(window, *s, p), (wParam & MK_SHIFT) != 0);
        s->dragging = true;
        SetCapture(window);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != window)
            SetFocus(window);
        if (s->alive)
            SelectWordAt(window, *s, OffsetAtPoint(window, *s, p));
        return 0;
    case WM_MOUSEMOVE:
        if (s->dragging && GetCapture() == window)
            MoveCaret(window, *s, OffsetAtPoint(window, *s, p), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            // Cleared before the release, which sends WM_CAPTURECHANGED to this window.
            s->dragging = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    default:
        return 0;
    }
}

UINT DialogCode(HWND window, LPARAM lParam)
{
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // The dialog passes the message it is about to handle, or null when it asks for the general
    // wishes; then the plain flags are the answer.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (!msg || msg->message != WM_KEYDOWN)
        return code;
    // Without ES_WANTRETURN Enter stays with the dialog and its default button.
    if (msg->wParam == VK_RETURN && Multi(window) && (StyleOf(window) & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
    // The field of a dropped combo box keeps Enter and Esc for the list.
    if ((msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        if (HWND combo = ComboOfField(window); combo && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0))
            code |= DLGC_WANTMESSAGE;
    return code;
}

// The messages only a rich edit answers.
LRESULT RichMessage(HWND window, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_SETBKGNDCOLOR: {
        // The answer is the colour shown until now, so it is worked out before the fields change.
        const COLORREF previous = s.systemBackground ? GetSysColor(COLOR_WINDOW) : s.background;
        // A non-zero wParam selects the system window colour, and lParam's colour is then stored
        // but not shown.
        s.systemBackground = wParam != 0;
        s.background = static_cast<COLORREF>(lParam) & 0x00FFFFFFu;
        Redraw(window);
        return static_cast<LRESULT>(previous);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(s.eventMask);
    case EM_SETEVENTMASK: {
        const DWORD previous = s.eventMask;
        s.eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(previous);
    }
    case EM_AUTOURLDETECT:
        s.autoUrlDetect = wParam != 0;
        return 0;
    case EM_GETAUTOURLDETECT:
        return s.autoUrlDetect ? TRUE : FALSE;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// State is passed as shared_ptr to handlers that may notify the parent and must test alive
// afterwards; handlers given a plain reference rely on the pointer held here.
LRESULT EditMessage(HWND window, const EditPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A window name may be a resource number in place of a pointer; such a value must not be
        // read as a string. The first text sends no EN_CHANGE.
        std::string text = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "";
        s->text = Multi(window) ? text : FirstLine(text);
        LayOut(window, *s);
        UpdateScrollBars(window, *s);
        return 0;
    }
    case WM_GETDLGCODE:
        return DialogCode(window, lParam);
    case WM_ERASEBKGND:
        // Claims the background as erased, since Paint fills the whole client area itself; erasing
        // here as well would flicker.
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
        // Size and style decide wrapping and even the number of lines, so the layout comes first
        // and the old scroll position is then fitted to it.
        LayOut(window, *s);
        ClampFirstLine(window, *s);
        ShowCaret(window, *s);
        Refresh(window, *s);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_SETTEXT:
        SetText(window, s, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
        // Limited before the cast, so that a huge wParam does not turn into a negative size.
        return CopyBounded(s->text, reinterpret_cast<char*>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s->text.size());
    case WM_SETFOCUS:
        SetFocusState(window, s, true);
        return 0;
    case WM_KILLFOCUS:
        SetFocusState(window, s, false);
        // A combo box's field tells the combo box, which closes its list unless it gains the focus.
        if (HWND combo = s->alive ? ComboOfField(window) : nullptr)
            SendMessageA(combo, WM_KILLFOCUS, wParam, 0);
        return 0;
    case WM_CAPTURECHANGED:
        s->dragging = false;
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        return Mouse(window, s, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A combo box's field offers its keys to the combo box before its own handling. System
        // keys go no further here than DefWindowProcA.
        if (KeyForComboBox(window, wParam, message))
            return 0;
        if (message == WM_KEYDOWN && KeyDown(window, s, wParam))
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
        Char(window, s, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        if (!Multi(window))
            return DefWindowProcA(window, message, wParam, lParam);
        // A notch away from the user has a delta of 120: -120 / 120 * 3 scrolls 3 lines up.
        ScrollLines(window, *s, -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelLines);
        if (s->alive)
            Tell(window, *s, EN_VSCROLL);
        return 0;
    case WM_VSCROLL:
        if (Multi(window))
            VerticalScroll(window, *s, wParam);
        // SB_ENDSCROLL moves nothing and closes a series of scroll requests, so it is not
        // announced.
        if (s->alive && LOWORD(wParam) != SB_ENDSCROLL)
            Tell(window, *s, EN_VSCROLL);
        return 0;
    case WM_HSCROLL:
        HorizontalScroll(window, *s, wParam);
        if (s->alive && LOWORD(wParam) != SB_ENDSCROLL)
            Tell(window, *s, EN_HSCROLL);
        return 0;
    case WM_COPY:
        CopySelection(window, *s);
        return 0;
    case WM_CUT:
        Cut(window, s);
        return 0;
    case WM_PASTE:
        Paste(window, s);
        return 0;
    case WM_CLEAR:
        Clear(window, s);
        return 0;
    case EM_GETSEL:
        return GetSelection(*s, wParam, lParam);
    case EM_SETSEL:
        SetSelection(window, *s, wParam, lParam);
        return 0;
    case EM_REPLACESEL:
        // A null pointer deletes the selection. The false makes this a change by the program: it
        // leaves the modified flag alone and may exceed a single line's width, though not the
        // length limit.
        ReplaceSelection(window, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", false);
        return 0;
    case EM_GETMODIFY:
        return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
        // Affects later insertions; a text already longer is kept.
        s->limit = wParam == 0 ? kMaxLimit : std::min<std::size_t>(wParam, kMaxLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(window);
        // The style bit is the one place this state is kept; ReadOnly reads it afresh for each key
        // or command.
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        Redraw(window);
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(s->lines.size());
    case EM_GETFIRSTVISIBLELINE:
        if (Multi(window))
            return s->firstLine;
        // For a single line the answer is the offset of the character at the left edge, not a line
        // number.
        return static_cast<LRESULT>(OffsetAtX(*s, s->lines[0], s->xOffset));
    case EM_LINEINDEX: {
        // A negative line asks for the one holding the caret; a line past the last answers -1.
        const int line = static_cast<int>(wParam) < 0 ? LineOf(*s, s->caret) : static_cast<int>(wParam);
        if (line >= static_cast<int>(s->lines.size()))
            return -1;
        return static_cast<LRESULT>(s->lines[static_cast<std::size_t>(line)].start);
    }
    case EM_LINELENGTH: {
        // The parameter is a byte offset, not a line number. Offsets past the end count as the
        // end, and a negative one means the caret's line. The length leaves out the line break.
        const int at = static_cast<int>(wParam);
        const LineSpan& line = s->lines[static_cast<std::size_t>(
            LineOf(*s, at < 0 ? s->caret : std::min(static_cast<std::size_t>(at), s->text.size())))];
        return static_cast<LRESULT>(line.end - line.start);
    }
    case EM_LINEFROMCHAR: {
        const int at = static_cast<int>(wParam);
        // Here a negative offset means the line where the selection starts, which can differ from
        // the caret's line.
        return LineOf(*s, at < 0 ? SelMin(*s) : std::min(static_cast<std::size_t>(at), s->text.size()));
    }
    case EM_GETLINE:
        return GetLine(*s, wParam, lParam);
    case EM_LINESCROLL:
        if (!Multi(window))
            return FALSE;
        ScrollLines(window, *s, static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLLCARET:
        ShowCaret(window, *s);
        Refresh(window, *s);
        return TRUE;
    default:
        return s->rich ? RichMessage(window, *s, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

namespace {

// Both window classes share EditState and EditMessage. The first callback records the class in
// rich, which Tell, Paint and the default branch of EditMessage consult. The second lays the text
// out again, where LayOut discards widths of a former font, and then restores the view of the
// caret.
LRESULT EditOrRichProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool rich)
{
    return ControlWindowProc<EditState>(
        window, message, wParam, lParam, EditMessage, [rich](HWND, EditState& s, LPARAM) { s.rich = rich; },
        [](HWND w, const std::shared_ptr<EditState>& s, WPARAM, LPARAM) {
            LayOut(w, *s);
            ShowCaret(w, *s);
            Refresh(w, *s);
        });
}

} // namespace

LRESULT CALLBACK EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return EditOrRichProc(window, message, wParam, lParam, false);
}

LRESULT CALLBACK RichEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return EditOrRichProc(window, message, wParam, lParam, true);
}

} // namespace lwplatform::detail
