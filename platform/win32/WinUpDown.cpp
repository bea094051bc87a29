// The "msctls_updown32" class: two arrows that step a position within a range, ask UDN_DELTAPOS
// before each step, write the number into a buddy window (UDS_SETBUDDYINT, with thousands
// separators unless UDS_NOTHOUSANDS) and tell the parent with WM_VSCROLL. With UDS_ARROWKEYS the
// buddy's Up and Down keys step too (the buddy is subclassed while it is the buddy).
#include "platform/win32/WinControlInternal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace lwplatform::controls {

namespace {

constexpr UINT_PTR kRepeatTimerWinUpDown = 1;
// Both properties sit on the buddy window: the up-down that owns it, and the window procedure that
// BuddyProc replaced.
constexpr char kBuddyOwnerProp[] = "lw.UpDown.Owner";
constexpr char kBuddyProcProp[] = "lw.UpDown.Proc";

enum Arrow { kNone = 0, kUp = 1, kDown = 2 };

// min may be larger than max, which reverses the arrows; use Low and High wherever an ordered
// range is needed. Code that calls out to other windows holds the state by shared pointer and
// tests alive afterwards, because the control may be destroyed during the call.
struct UpDownState : ControlState {
    int min = 100; // Windows' start range: 100 down to 0, so that the up arrow lowers the number
    int max = 0;
    int pos = 0;
    HWND buddy = nullptr;
    // pressed is the arrow that the mouse button went down on, over the one under the pointer now.
    // The arrow looks held and repeats only while the two are equal.
    Arrow pressed = kNone;
    Arrow over = kNone;
};

using UpDownPtr = std::shared_ptr<UpDownState>;

// std::clamp needs its lower bound first, so the reversed start range 100..0 has to come out as
// 0..100.
int Low(const UpDownState& s)
{
    return std::min(s.min, s.max);
}

int High(const UpDownState& s)
{
    return std::max(s.min, s.max);
}

std::string Format(int value, bool thousands)
{
    // Widened before negating, because -INT_MIN does not fit in an int.
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 has 6 left at index 1 and 3 left at index 4, giving 1,234,567.
        if (thousands && i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// The buddy's number (thousands separators and blanks ignored); false for no number.
bool ReadBuddy(HWND buddy, int* value)
{
    char text[64] = {};
    GetWindowTextA(buddy, text, sizeof text);
    std::string plain;
    for (const char* p = text; *p; ++p)
        if (*p != ',' && *p != ' ')
            plain += *p;
    // Needed because strtoll reports no error for an empty string: it returns 0 with end at the
    // terminator, which would pass the test below as a real zero.
    if (plain.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(plain.c_str(), &end, 10);
    // Refuses overflow, trailing characters as in "12a", and numbers outside int. *value is then
    // left untouched.
    if (errno || !end || *end || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool BuddyInt(HWND window, const UpDownState& s)
{
    return s.buddy && IsWindow(s.buddy) && (StyleOf(window) & UDS_SETBUDDYINT);
}

void WriteBuddy(HWND window, const UpDownState& s)
{
    if (BuddyInt(window, s))
        SetWindowTextA(s.buddy, Format(s.pos, !(StyleOf(window) & UDS_NOTHOUSANDS)).c_str());
}

// Reads the buddy's number into the position (clamped); false when it holds none.
bool TakeBuddyValue(HWND window, UpDownState& s)
{
    int value = 0;
    // Without a buddy that holds the number, the stored position is already the truth, so this
    // counts as success.
    if (!BuddyInt(window, s))
        return true;
    if (!ReadBuddy(s.buddy, &value))
        return false;
    // Only the position is clamped; the buddy keeps the text as typed until the next WriteBuddy.
    s.pos = std::clamp(value, Low(s), High(s));
    return true;
}

// One step of an arrow, in the order the owner relies on: the buddy's number, the step within
// the range, UDN_DELTAPOS (non-zero refuses), the buddy's new text, WM_VSCROLL.
void Step(HWND window, const UpDownPtr& s, bool up)
{
    // The result is ignored on purpose: if the buddy holds no number, the step starts from the
    // last stored position.
    TakeBuddyValue(window, *s);
    // The up arrow moves towards max. With 0..100 up gives +1; with 100..0 the comparison is
    // false, so up gives -1 and down +1.
    const int delta = up == (s->min <= s->max) ? 1 : -1;
    // Computed in 64 bits so that a step from INT_MAX or INT_MIN cannot overflow before the range
    // test.
    const long long next = static_cast<long long>(s->pos) + delta;
    if (next < Low(*s) || next > High(*s))
        return; // the range's end: nothing moves
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = delta;
    // The owner still sees the old position here. It may also destroy the control while handling
    // the notification, hence the alive test before the state is changed.
    if (NotifyParent(window, nm.hdr, UDN_DELTAPOS) || !s->alive)
        return;
    s->pos = static_cast<int>(next);
    WriteBuddy(window, *s);
    // Setting the buddy's text sends messages, and their handlers can destroy the control as well.
    if (!s->alive)
        return;
    if (HWND parent = NotifyTarget(window))
        SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s->pos), reinterpret_cast<LPARAM>(window));
}

// Takes the Up and Down keys for the owning up-down and passes everything else to the buddy's
// former procedure. A key taken this way is swallowed even when the range's end or the owner
// refuses the step.
LRESULT CALLBACK BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before anything else, since WM_NCDESTROY removes the properties below while the message
    // must still reach the old procedure.
    auto old = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcProp));
    HWND owner = static_cast<HWND>(GetPropA(buddy, kBuddyOwnerProp));
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && owner && IsWindowEnabled(owner)) {
        if (auto s = StateOf<UpDownState>(owner); s && (StyleOf(owner) & UDS_ARROWKEYS)) {
            Step(owner, s, wParam == VK_UP);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(buddy, kBuddyOwnerProp);
        RemovePropA(buddy, kBuddyProcProp);
        // The procedure is put back only if ours is still the outermost one; otherwise a later
        // subclass would be cut out.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC)) == BuddyProc && old)
            SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return old ? CallWindowProcA(old, buddy, message, wParam, lParam) : DefWindowProcA(buddy, message, wParam, lParam);
}

void Unsubclass(HWND buddy)
{
    if (!buddy || !IsWindow(buddy) || !GetPropA(buddy, kBuddyProcProp))
        return;
    // With the owner gone BuddyProc no longer steps, even if it has to stay in the chain.
    RemovePropA(buddy, kBuddyOwnerProp);
    // Another subclass on top keeps ours in its chain, which then only passes messages on.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC)) != BuddyProc)
        return;
    auto old = reinterpret_cast<WNDPROC>(RemovePropA(buddy, kBuddyProcProp));
    SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
}

void Subclass(HWND window, HWND buddy)
{
    if (!buddy || !IsWindow(buddy))
        return;
    SetPropA(buddy, kBuddyOwnerProp, window);
    // The stored procedure means BuddyProc is still in the chain, so changing the owner is enough.
    // Hooking again could store a procedure that leads back to BuddyProc, and messages would then
    // go round forever.
    if (GetPropA(buddy, kBuddyProcProp))
        return;
    const LONG_PTR old = SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    SetPropA(buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(old));
}

// UDS_ALIGNRIGHT/UDS_ALIGNLEFT: the up-down takes the buddy's right (left) edge at the buddy's
// height, and the buddy narrows by the up-down's width.
void PlaceBesideBuddy(HWND window, HWND buddy)
{
    const DWORD style = StyleOf(window);
    // Both windows are placed in the same parent's coordinates, so they must be siblings.
    if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent(buddy) != GetParent(window))
        return;
    RECT b{};
    GetWindowRect(buddy, &b);
    HWND parent = GetParent(buddy);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    RECT self{};
    GetWindowRect(window, &self);
    // Capped at the buddy's width so that the buddy never gets a negative one. With a buddy from
    // 100 to 180 and a 16-wide up-down aligned right, the buddy ends at 164 and the up-down covers
    // 164 to 180.
    const int width = std::min<int>(self.right - self.left, std::max<int>(0, b.right - b.left));
    const int height = b.bottom - b.top;
    if (style & UDS_ALIGNRIGHT) {
        SetWindowPos(buddy, nullptr, b.left, b.top, b.right - b.left - width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(window, nullptr, b.right - width, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(buddy, nullptr, b.left + width, b.top, b.right - b.left - width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(window, nullptr, b.left, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Releases the old buddy before hooking the new one and returns the old one. Null, or a handle
// that is no window, just detaches.
HWND SetBuddy(HWND window, UpDownState& s, HWND buddy)
{
    const HWND old = s.buddy;
    Unsubclass(old);
    s.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    Subclass(window, s.buddy);
    PlaceBesideBuddy(window, s.buddy);
    return old;
}

// The upper half is the up arrow and a middle row belongs to the lower: at height 21, rows 0 to 9
// are up and 10 to 20 down. Paint splits the area the same way, so change both together.
Arrow ArrowAt(HWND window, LPARAM lParam)
{
    RECT client{};
    GetClientRect(window, &client);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&client, p))
        return kNone;
    return p.y < client.bottom / 2 ? kUp : kDown;
}

void Paint(HWND window, const UpDownPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const RECT up{0, 0, client.right, client.bottom / 2};
    const RECT down{0, client.bottom / 2, client.right, client.bottom};
    const COLORREF glyph = GetSysColor(Enabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const bool held = s->pressed != kNone && s->pressed == s->over;
    DrawButtonFace(dc, up, held && s->pressed == kUp);
    DrawArrowGlyph(dc, up, 0, glyph);
    DrawButtonFace(dc, down, held && s->pressed == kDown);
    DrawArrowGlyph(dc, down, 1, glyph);
    EndPaint(window, &ps);
}

LRESULT Mouse(HWND window, const UpDownPtr& s, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const Arrow arrow = ArrowAt(window, lParam);
        if (arrow == kNone)
            return 0;
        // Set before Step, which can run other code: a release or lost capture handled meanwhile
        // clears pressed, and the test after Step then starts no timer.
        s->pressed = s->over = arrow;
        // Capture keeps the moves and the release coming here when the pointer leaves the control.
        SetCapture(window);
        Redraw(window);
        Step(window, s, arrow == kUp);
        if (s->alive && s->pressed != kNone)
            StartRepeat(window, kRepeatTimerWinUpDown);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->pressed != kNone && s->over != ArrowAt(window, lParam)) {
            s->over = ArrowAt(window, lParam);
            Redraw(window);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (s->pressed == kNone)
            return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
        // finds nothing pressed and does nothing.
        s->pressed = s->over = kNone;
        StopRepeat(window, kRepeatTimerWinUpDown);
        if (GetCapture() == window)
            ReleaseCapture();
        if (!s->alive)
            return 0;
        Redraw(window);
        if (HWND parent = NotifyTarget(window))
            SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, s->pos), reinterpret_cast<LPARAM>(window));
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT PositionMessage(HWND window, const UpDownPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UDM_SETRANGE:
        // The range is packed as two signed 16-bit halves, max in the low word and min in the
        // high. The cast to short restores the sign: 0xfffb becomes -5.
        s->max = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s->min = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        // Keeps the position inside the new range; the buddy's text is not rewritten here.
        s->pos = std::clamp(s->pos, Low(*s), High(*s));
        return 0;
    case UDM_GETRANGE:
        return MAKELPARAM(s->max, s->min);
    case UDM_SETRANGE32:
        s->min = static_cast<int>(wParam);
        s->max = static_cast<int>(lParam);
        s->pos = std::clamp(s->pos, Low(*s), High(*s));
        return 0;
    case UDM_GETRANGE32:
        // Either pointer may be null when the caller wants only one bound.
        if (auto* min = reinterpret_cast<int*>(wParam))
            *min = s->min;
        if (auto* max = reinterpret_cast<int*>(lParam))
            *max = s->max;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = s->pos;
        const int value = message == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))
                                                : static_cast<int>(lParam);
        s->pos = std::clamp(value, Low(*s), High(*s));
        WriteBuddy(window, *s);
        return old;
    }
    case UDM_GETPOS: {
        const bool ok = TakeBuddyValue(window, *s);
        // The high word is 1 when the buddy's text was no number; the low word then still carries
        // the last stored position.
        return MAKELPARAM(s->pos, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        const bool ok = TakeBuddyValue(window, *s);
        if (auto* error = reinterpret_cast<BOOL*>(lParam))
            *error = ok ? FALSE : TRUE;
        return s->pos;
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(SetBuddy(window, *s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s->buddy);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT UpDownMessage(HWND window, const UpDownPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // Gives the buddy its own procedure back, so that no key press reaches a destroyed
        // up-down.
        SetBuddy(window, *s, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Reported as erased because Paint draws both halves itself.
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP:
        return Mouse(window, s, message, lParam);
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press like a release, but without the
        // SB_ENDSCROLL message.
        if (s->pressed != kNone && reinterpret_cast<HWND>(lParam) != window) {
            s->pressed = s->over = kNone;
            StopRepeat(window, kRepeatTimerWinUpDown);
            Redraw(window);
        }
        return 0;
    case WM_TIMER:
        if (wParam != kRepeatTimerWinUpDown)
            return DefWindowProcA(window, message, wParam, lParam);
        // A tick may still arrive after the press has ended; it only stops the timer.
        if (s->pressed == kNone) {
            StopRepeat(window, kRepeatTimerWinUpDown);
            return 0;
        }
        // While the pointer is off the arrow no step is made, but the repeat goes on, so sliding
        // back resumes the stepping.
        if (s->over == s->pressed)
            Step(window, s, s->pressed == kUp);
        if (s->alive)
            ContinueRepeat(window, kRepeatTimerWinUpDown);
        return 0;
    default:
        return PositionMessage(window, s, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK UpDownWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<UpDownState>(window, message, wParam, lParam, UpDownMessage);
}

} // namespace lwplatform::detail
