/*
 * Turns the system edit control into a field that can hold a stepped and bounded number, with its
 * own frame, background, level strip and scroll bars. ApplyTemplate sets it up, and WindowProc
 * then routes the messages. In value mode, keys, wheel and drags compute a new number, keep it in
 * m_lastValue, write its formatted text through SetTextQuietly and report it through NotifyChange,
 * at once or after a timer. OnNcCalcSize records the space around the client area in m_ncDelta,
 * which the painting and the template's scroll bar placement read. Flags must be set before scroll
 * bars are made, because SetFlags destroys the bars.
 */
#include "kvgui/Controls/KVEdit.h"

#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVStaticTemplates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_DYNCREATE(CKV_Edit, CEdit)

namespace {

// The flag bit that Escape sets in place of KVE_ENTER_PRESSED.
constexpr DWORD kEditEscapePressed = 0x20000;
// The extended flag that makes SetFlags add to the flags instead of replacing them.
constexpr DWORD kEditAddFlags = 0x1;
// Longest text that OnSetText reformats; from 512 characters on, a text goes to the system edit as
// it is.
constexpr std::size_t kEditSetTextLimit = 511;

// The button face as the library read it once, for the like-static background.
COLORREF EditStaticBackground()
{
    // Initialised on the first call and shared by all edits, while the other colours in the
    // constructor are read anew for each object.
    static const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    return face;
}

// A number at the start is enough: "12 dB" gives 12, while "dB 12" and an empty text fail and
// leave value untouched.
bool EditReadNumber(const std::string& text, double* value)
{
    return std::sscanf(text.c_str(), "%lf", value) == 1;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because an empty one matches at each
// position.
void EditReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// Accepts a format only if it holds exactly one floating-point conversion, since the result goes
// to snprintf with a single double. "%.1f dB" passes; "%d", "%s", "%f %f" and plain text give
// "%.2f", because they would read a wrong or absent argument or never show the value.
std::string KVEditSafeFormat(const char* format)
{
    static const std::string fallback = "%.2f";
    if (!format)
        return fallback;
    // Reads at most kFormatCapacity - 1 characters, so the source needs no terminator within that
    // length. If the cut falls inside a conversion, the checks below choose the fallback.
    const std::string f(format, strnlen(format, CKV_Edit::kFormatCapacity - 1));
    int conversions = 0;
    std::size_t i = 0;
    // Consumes the whole run of digits before judging its length, so i stands behind the number.
    // With a limit of two, "%99.2f" passes and "%100.2f" is refused.
    auto digits = [&](int most) {
        int n = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
            ++i;
            ++n;
        }
        return n <= most;
    };
    while (i < f.size()) {
        if (f[i] != '%') {
            ++i;
            continue;
        }
        // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            i += 2;
            continue;
        }
        ++i;
        // strchr would also match a zero byte, but f holds none because strnlen stopped before the
        // first one.
        while (i < f.size() && std::strchr("-+ 0#", f[i]))
            ++i;
        if (!digits(2))
            return fallback;
        if (i < f.size() && f[i] == '.') {
            ++i;
            if (!digits(2))
                return fallback;
        }
        // For printf, "%lf" means the same as "%f". A capital L is refused below, because it would
        // make snprintf expect a long double.
        if (i < f.size() && f[i] == 'l')
            ++i;
        if (i >= f.size() || !std::strchr("fFeEgG", f[i]))
            return fallback;
        ++i;
        ++conversions;
    }
    return conversions == 1 ? f : fallback;
}

// Checks the format on each call, so callers may pass unchecked text or null. The longest number,
// with sign, 309 digits, point and 99 decimals, takes 410 characters and leaves 101 for the text
// around it; snprintf cuts what goes beyond that.
std::string KVEditFormatValue(const char* format, double value)
{
    const std::string safe = KVEditSafeFormat(format);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, safe.c_str(), value);
    return buffer;
}

// The event value does double duty: FanOut gets it together with the guard, and the switch picks
// the callback by it. The enabled argument matters for KVE_EVENT_ENABLE alone.
void CKV_EditListenerAccu::FireEditEvent(uint32_t event, CKV_Sender* sender, bool enabled)
{
    FanOut<CKV_EditListener>(m_guard, event, [&](CKV_EditListener* l) {
        switch (event) {
        case KVE_EVENT_CHANGE:
            l->OnEditChange(sender);
            break;
        case KVE_EVENT_UPDATE:
            l->OnEditUpdate(sender);
            break;
        case KVE_EVENT_SETFOCUS:
            l->OnEditSetFocus(sender);
            break;
        case KVE_EVENT_ENABLE:
            l->OnEditEnable(sender, enabled);
            break;
        case KVE_EVENT_DESTROY:
            l->OnEditDestroy(sender);
            break;
        case KVE_EVENT_KILLFOCUS:
            l->OnEditKillFocus(sender);
            break;
        default:
            break;
        }
    });
}

// Makes no window and ignores the owner. The flags are merely stored here; their effects on the
// key mask, the frame and m_likeStatic come from SetFlags.
CKV_Edit::CKV_Edit(CWnd* /*owner*/, DWORD flags, DWORD xflags)
    : m_flags(flags), m_xflags(xflags), m_staticTextColor(::GetSysColor(COLOR_BTNTEXT)),
      m_staticBkColor(EditStaticBackground()), m_levelColor(::GetSysColor(COLOR_BTNFACE))
{
}

// The bars go first because this object is registered as their listener. OnDestroy may already
// have freed the brushes and the font, but it leaves null handles, so nothing is deleted twice.
CKV_Edit::~CKV_Edit()
{
    DestroyOwnScrollBars(3);
    FreeBrushes();
    if (m_font)
        ::DeleteObject(m_font);
}

// ---------------------------------------------------------------------------------------------
// Set-up

bool CKV_Edit::ApplyTemplate(CWnd* dialog, int id, const EditTemplate* t)
{
    // Each option bit switches on one step, and the order matters: the window first, then flags,
    // frame and look, and the own scroll bars last. False means a null argument or a failed
    // subclassing or creation; a scroll bar that cannot be made does not change the result.
    if (!dialog || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVE_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if ((o & KVE_OPT_CREATE) && !Create(t->style, t->rect, dialog, static_cast<UINT>(id)))
        return false;
    if ((o & KVE_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVE_OPT_NONCLIENTEDGE)
        SetNonClientEdge(t->nonClientEdge);
    if (o & KVE_OPT_INIT) {
        // Step, maximum and minimum travel as the bits of three floats.
        float numbers[3];
        // Copies bytes, so the float bit patterns arrive unchanged; a numeric conversion would
        // yield other values.
        std::memcpy(numbers, t->reserved1, sizeof numbers);
        Init(numbers[0], numbers[1], numbers[2], t->flags, nullptr, t->extendedFlags);
    }
    if (o & KVE_OPT_INITFLAGS)
        SetFlags(t->flags, t->extendedFlags);
    if (o & KVE_OPT_CUSTOMCOLORS)
        SetColors(t->backgroundColor, t->textColor, t->dialogColor);
    if (o & KVE_OPT_COLORFRAME)
        MakeColorFrame(nullptr);
    if (o & KVE_OPT_BACKGROUND)
        SetBackground(1, t->backgroundDib, &t->background.source, &t->background);
    // Has to follow the flags: SetBorderIndent adjusts an existing window only when
    // KVE_BORDER_OWNERDRAWN is already set.
    if (o & (KVE_OPT_BORDERINDENT | KVE_OPT_ACTIVEBORDER))
        SetBorderIndent(t->border.left, t->border.top, t->border.right, t->border.bottom);
    if (o & KVE_OPT_LEVELDISPLAY)
        SetLevelDisplay(t->reserved3[4], t->reserved3[5], static_cast<int>(t->reserved3[6] & 0xFFFF),
                        static_cast<int>(t->reserved3[7] & 0xFFFF));
    if (o & KVE_OPT_FORMATSTRING)
        SetFormatString(t->formatText);
    if (o & KVE_OPT_FONTINDIRECT)
        SetFontIndirect(t->font);
    if ((o & KVE_OPT_SET_DEFAULT_GUI_FONT) && GetSafeHwnd())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    // This step and the next need the painter made earlier by MakeColorFrame. They must come after
    // it, because MakeColorFrame starts with a new painter and would discard these settings.
    if ((o & KVE_OPT_COLORFRAME_FLAGS) && m_colorFrame)
        m_colorFrame->SetFlags(t->frameFlags);
    if ((o & KVE_OPT_COLORFRAME_GRAPHICS) && m_colorFrame)
        m_colorFrame->SetGraphics(t->frameDib, &t->framePlacement, t->frameMargins.left, t->frameMargins.top,
                                  t->frameMargins.right, t->frameMargins.bottom);
    // The remaining steps measure or move a window, so a template applied without one is finished
    // here.
    if (!GetSafeHwnd())
        return true;
    if (o & KVE_OPT_SCROLLBARSIZE) {
        // The frame grows so that the client area loses the given bar sizes.
        RECT window{}, client{};
        GetWindowRect(&window);
        GetClientRect(&client);
        int width = window.right - window.left, height = window.bottom - window.top;
        // Adds the present non-client width less the wanted bar size. A window 200 wide with a 180
        // client area and a bar size of 12 becomes 400 - 180 - 12 = 208. A size of zero leaves
        // that direction alone.
        if (t->scrollBarSize[0])
            width = 2 * width - (client.right - client.left) - t->scrollBarSize[0];
        if (t->scrollBarSize[1])
            height = 2 * height - (client.bottom - client.top) - t->scrollBarSize[1];
        SetWindowPos(nullptr, 0, 0, std::max(0, width), std::max(0, height),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (o & KVE_OPT_HIDESCROLLBARS) {
        // The client area grown by the non-client sizes, cut where the own bars take over.
        RECT client{};
        GetClientRect(&client);
        const bool h = (m_xflags & KVE_XFLG_USEKVSCROLLBARH) != 0, v = (m_xflags & KVE_XFLG_USEKVSCROLLBARV) != 0;
        // With a left delta of 2, a client width of 180 and a right delta of 18, the region ends
        // at 182 when cut and at 200 when whole. The horizontal bar alone keeps the full width,
        // the vertical bar alone the full height; with both bars or neither, both directions are
        // cut. After a successful SetWindowRgn the system owns the region, so it is not deleted
        // here.
        const LONG right = (v || !h) ? m_ncDelta.left + client.right : m_ncDelta.left + client.right + m_ncDelta.right;
        const LONG bottom = (h || !v) ? m_ncDelta.top + client.bottom : m_ncDelta.top + client.bottom + m_ncDelta.bottom;
        ::SetWindowRgn(GetSafeHwnd(), ::CreateRectRgn(0, 0, right, bottom), TRUE);
    }
    // In the dialog's client coordinates, because the own bars are children of the dialog and not
    // of the edit.
    RECT window{}, client{};
    GetWindowRect(&window);
    dialog->ScreenToClient(&window);
    GetClientRect(&client);
    const LONG cw = client.right, ch = client.bottom;
    const RECT& d = m_ncDelta;
    // Makes one bar, kind 0 being horizontal and 1 vertical. Without template data,
    // CreateOwnScrollBar works out the place itself.
    auto ownBar = [&](int kind, const ScrollBarPart& part, const RECT& offset) {
        if (!part.templateData) {
            CreateOwnScrollBar(kind, nullptr);
            return;
        }
        // A copy, since the options, style, flags and rectangle are changed below while the
        // caller's template stays as it is.
        ScrollBarTemplate copy = *part.templateData;
        if (o & KVE_OPT_CREATEKVSCROLLBARS) {
            copy.options = (copy.options & ~static_cast<DWORD>(KVSB_OPT_SUBCLASS)) | KVSB_OPT_CREATE;
            copy.style = part.style;
            copy.flags |= KVSB_FLAG_NOINTERNALUPDATE;
            // Covers the space between client area and window edge. For a window at
            // (10,20)-(210,120) with deltas 2, 2, 18, 18 and a client area of 180 by 80, the
            // horizontal bar gets (10,102)-(210,120) and the vertical one (192,20)-(210,120).
            RECT r = kind == 0 ? RECT{window.left, window.top + d.top + ch, window.left + d.left + d.right + cw,
                                      window.bottom}
                               : RECT{window.left + d.left + cw, window.top, window.right,
                                      window.top + d.top + d.bottom + ch};
            // The offsets work as insets: positive values move all four edges inwards.
            r.left += offset.left;
            r.top += offset.top;
            r.right -= offset.right;
            r.bottom -= offset.bottom;
            copy.rect = r;
        }
        CreateOwnScrollBar(kind, &copy);
    };
    if (o & KVE_OPT_KVSCROLLBARH)
        ownBar(0, t->scrollBarH, t->scrollBarHOffset);
    if (o & KVE_OPT_KVSCROLLBARV)
        ownBar(1, t->scrollBarV, t->scrollBarVOffset);
    return true;
}

// The add bit affects m_flags alone; m_xflags is replaced in either case. KVE_LIKE_STATIC and
// KVE_DONT_HANDLE_UP_DOWN act one way here: later flags without them neither clear m_likeStatic
// nor give the key bits back. Own scroll bars have to be created again after this call.
void CKV_Edit::SetFlags(DWORD flags, DWORD xflags)
{
    m_flags = (xflags & kEditAddFlags) ? (m_flags | flags) : flags;
    m_xflags = xflags;
    // Ends a running drag, so OnMouseMove stops changing the value under the new flags.
    m_dragging = false;
    if (m_flags & KVE_LIKE_STATIC)
        m_likeStatic = true;
    // Clears the two bits that HandleKey tests for the up and down arrows, so those keys go on to
    // the system edit.
    if (m_flags & KVE_DONT_HANDLE_UP_DOWN)
        m_keyMask &= ~0x30u;
    if (m_flags & KVE_BORDER_OWNERDRAWN) {
        MakeColorFrame(nullptr);
        if ((m_xflags & KVE_XFLG_NOBORDERRESIZE) || !GetSafeHwnd()) {
            RecomputeFrame();
        } else {
            RECT r{};
            ::GetWindowRect(GetSafeHwnd(), &r);
            // SetWindowPos expects parent coordinates for a child window, while GetWindowRect
            // gives screen coordinates.
            if (HWND parent = ::GetParent(GetSafeHwnd()))
                ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            // Grows the window by the indent so the client area keeps its size. With 3 on the left
            // and right, a window at x 20 and 100 wide moves to x 17 and becomes 106 wide.
            const RECT& b = m_borderIndent;
            ::SetWindowPos(GetSafeHwnd(), nullptr, r.left - b.left, r.top - b.top,
                           r.right - r.left + b.left + b.right, r.bottom - r.top + b.top + b.bottom,
                           SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    UpdateFrame();
    DestroyOwnScrollBars(3);
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, and OnNcCalcSize then takes up the current
// edge, indent and strip height. Needed after a change to one of them; without a window it does
// nothing.
void CKV_Edit::RecomputeFrame()
{
    if (GetSafeHwnd())
        ::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKV_Edit::MakeColorFrame(const ColorFrameTemplate* t)
{
    // An earlier painter is dropped together with its flags and graphics.
    m_colorFrame = std::make_unique<CKV_ColorFrame>();
    if (t) {
        // Only the look: the painter has no window of its own.
        ColorFrameTemplate copy = *t;
        copy.options &= ~static_cast<DWORD>(KVCOLF_OPT_SUBCLASS | KVCOLF_OPT_CREATE | KVCOLF_OPT_MOVEWINDOW |
                                             KVCOLF_OPT_SETTEXT);
        m_colorFrame->ApplyTemplate(this, 0, &copy);
    } else {
        m_colorFrame->SetFlags(KVCOLF_FLG_EDIT);
    }
}

void CKV_Edit::SetBorderIndent(int left, int top, int right, int bottom)
{
    // The indent is kept even without a window or an owner-drawn border, and OnNcCalcSize applies
    // it later.
    const RECT old = m_borderIndent;
    m_borderIndent = {left, top, right, bottom};
    if (!(m_flags & KVE_BORDER_OWNERDRAWN) || !GetSafeHwnd())
        return;
    // The window keeps its size, so a larger indent takes its room from the client area.
    if (m_xflags & KVE_XFLG_NOBORDERRESIZE) {
        RecomputeFrame();
        return;
    }
    RECT r{};
    ::GetWindowRect(GetSafeHwnd(), &r);
    if (HWND parent = ::GetParent(GetSafeHwnd()))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // Moves the outer edges by the change alone, so the client area stays in place on the screen.
    // Going from 2 to 5 on the left gives dl = 3: the window starts 3 further left and is 3 wider.
    const int dl = left - old.left, dt = top - old.top, dr = right - old.right, db = bottom - old.bottom;
    ::SetWindowPos(GetSafeHwnd(), nullptr, r.left - dl, r.top - dt, r.right - r.left + dl + dr,
                   r.bottom - r.top + dt + db, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CKV_Edit::SetNonClientEdge(const RECT& edge)
{
    // Handed back so that the caller can restore the former edge.
    const RECT old = m_ncEdge;
    m_ncEdge = edge;
    if (!GetSafeHwnd())
        return old;
    const DWORD ex = static_cast<DWORD>(::GetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE));
    // Once these style bits are cleared, a further call recomputes the frame only if the edge
    // differs.
    if (ex & 0x800200u) {
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE, ex & ~0x800200u);
        RecomputeFrame();
    } else if (!::EqualRect(&old, &edge)) {
        RecomputeFrame();
    }
    return old;
}

void CKV_Edit::Init(float step, float maximum, float minimum, DWORD flags, HFONT font, DWORD xflags)
{
    SetFlags(flags, xflags);
    m_step = step;
    m_maximum = maximum;
    m_minimum = minimum;
    // The font stays the caller's: WM_SETFONT does not pass ownership, and m_font is left alone.
    // SetFontIndirect is the way to a font that the edit deletes itself.
    if (font && GetSafeHwnd())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

float CKV_Edit::GetStep() const
{
    // Control is tested first and wins when Shift is held too. With a step of 1 and a divisor of
    // 10, Shift gives 0.1, unless KVE_DONT_HANDLE_SHIFT leaves Shift to the system edit.
    if (::GetKeyState(VK_CONTROL) < 0)
        return m_step * static_cast<float>(m_coarseFactor);
    if (::GetKeyState(VK_SHIFT) < 0 && !(m_flags & KVE_DONT_HANDLE_SHIFT))
        return m_step / static_cast<float>(m_fineDivisor);
    return m_step;
}

void CKV_Edit::SetFormatString(const char* format)
{
    // Stored unchecked and cut to the buffer. KVEditSafeFormat judges it on each use, so null or
    // an empty string shows values with "%.2f".
    std::snprintf(m_format, sizeof m_format, "%s", format ? format : "");
}

void CKV_Edit::SetColors(COLORREF background, COLORREF text, COLORREF staticBackground, COLORREF staticText)
{
    // CLR_INVALID has two meanings here: for the first two colours it is stored and switches that
    // colour off, for the static colours it keeps the present one. The text colour takes effect
    // only together with a valid background, through m_customColors.
    m_bkColor = background;
    m_textColor = text;
    m_customColors = background != CLR_INVALID;
    if (staticBackground != CLR_INVALID)
        m_staticBkColor = staticBackground;
    if (staticText != CLR_INVALID)
        m_staticTextColor = staticText;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CKV_Edit::SetLevelDisplay(COLORREF bar, COLORREF strip, int stripHeight, int barHeight)
{
    m_levelColor = bar;
    m_levelBkColor = strip;
    // Negative heights count as zero. OnNcCalcSize takes the strip height from the client area,
    // hence the new frame computation below.
    m_levelStripHeight = std::max(0, stripHeight);
    m_levelBarHeight = std::max(0, barHeight);
    RecomputeFrame();
}

void CKV_Edit::SetFontIndirect(const LOGFONTA& font)
{
    HFONT made = ::CreateFontIndirectA(&font);
    if (!made)
        return;
    // The window gets the new font before the old one is deleted, so it never holds a dead handle.
    // If no font could be made, the old one stays in use.
    if (GetSafeHwnd())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
}

// ---------------------------------------------------------------------------------------------
// Values

bool CKV_Edit::ValueMode() const
{
    return (m_flags & KVE_FLOAT_EDIT) != 0;
}

bool CKV_Edit::KeysHandled() const
{
    // Wider than value mode: a plain text field with one of the other two flags also has its
    // Enter, Escape, paging and arrow keys go through HandleKey.
    return (m_flags & (KVE_FLOAT_EDIT | KVE_STANDARD_EDIT | KVE_NOTIFY_ENTER)) != 0;
}

double CKV_Edit::Clamp(double value) const
{
    // kNoBound switches a side off. With bounds 0 and 10, 12 becomes 10; with crossed bounds the
    // maximum wins, because it is applied last. A NaN fails both comparisons and passes through.
    if (m_minimum != kNoBound && value < m_minimum)
        value = m_minimum;
    if (m_maximum != kNoBound && value > m_maximum)
        value = m_maximum;
    return value;
}

std::string CKV_Edit::Format(double value) const
{
    return KVEditFormatValue(m_format, value);
}

std::string CKV_Edit::Text() const
{
    if (!GetSafeHwnd())
        return {};
    const int length = ::GetWindowTextLengthA(GetSafeHwnd());
    // One more than the length, because GetWindowTextA also writes a terminator. The reported
    // length may exceed the real one, so the string is cut to the number of characters copied.
    std::string text(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
    const int n = ::GetWindowTextA(GetSafeHwnd(), text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(0, n)));
    return text;
}

void CKV_Edit::SetTextQuietly(const std::string& text)
{
    if (!GetSafeHwnd())
        return;
    // While this count is above zero, OnChildNotify drops the EN_CHANGE that the write causes, so
    // the caller decides whether a change is reported. A count, unlike a flag, survives nested
    // writes.
    ++m_writingText;
    ::SetWindowTextA(GetSafeHwnd(), text.c_str());
    --m_writingText;
}

int CKV_Edit::ControlId() const
{
    return GetSafeHwnd() ? ::GetDlgCtrlID(GetSafeHwnd()) : 0;
}

void CKV_Edit::SetValue(double value, const char* text, bool notify)
{
    // A display text may replace the number, except in a like-static field that has the focus,
    // which shows the formatted value. m_valueText remembers the text, so reading it back yields
    // m_lastValue. The value is stored without clamping.
    if (!(m_likeStatic && m_focused) && text) {
        m_valueText = text;
        SetTextQuietly(text);
    } else {
        SetTextQuietly(Format(value));
    }
    // An unchanged value is not reported, even if the text was written anew.
    if (value == m_lastValue)
        notify = false;
    m_lastValue = value;
    if (notify)
        NotifyChange();
}

std::string CKV_Edit::StepUp(const std::string& text, int mode)
{
    // The start value is clamped before the step, so a text out of range first returns to the
    // nearest bound. With bounds 0 and 10 and a step of 1, "-3" gives 1 and "9.5" gives 10. Mode
    // bit 0x10 takes the coarse step; otherwise GetStep looks at the modifier keys. A text without
    // a number counts as 0.
    const double step = (mode & 0x10) ? GetCoarseStep() : GetStep();
    double value = Clamp(std::atof(text.c_str())) + step;
    if (m_maximum != kNoBound && value > m_maximum)
        value = m_maximum;
    m_lastValue = value;
    return Format(value);
}

std::string CKV_Edit::StepDown(const std::string& text, int mode)
{
    // Mirrors StepUp: with the same bounds and step, "12" gives 9 and "0.4" gives 0. It too stores
    // the result in m_lastValue, so the caller has only the returned text to write.
    const double step = (mode & 0x10) ? GetCoarseStep() : GetStep();
    double value = Clamp(std::atof(text.c_str())) - step;
    if (m_minimum != kNoBound && value < m_minimum)
        value = m_minimum;
    m_lastValue = value;
    return Format(value);
}

void CKV_Edit::Normalize()
{
    // Brings text and m_lastValue back into agreement after free typing: it reads the text, clamps
    // it, and rewrites it where needed.
    if (!ValueMode())
        return;
    const std::string text = Text();
    // The field still shows the display text from SetValue, which stands for m_lastValue; parsing
    // it could replace the value.
    if (!m_valueText.empty() && text == m_valueText)
        return;
    double read = 0;
    bool rewrite = false;
    if (!EditReadNumber(text, &read)) {
        // An unreadable text, including an empty one, gives way to the last value.
        read = m_lastValue;
        rewrite = true;
    }
    const double clamped = Clamp(read);
    if (clamped != read)
        rewrite = true;
    if (clamped != m_lastValue) {
        m_lastValue = clamped;
        // With the format "%.2f", a typed 1.23456 is stored in full and shown as 1.23.
        // KVE_HIGH_PRECISION leaves the typed digits standing as long as they are within the
        // bounds.
        if (!(m_flags & KVE_HIGH_PRECISION))
            rewrite = true;
    }
    if (rewrite)
        SetTextQuietly(Format(m_lastValue));
}

void CKV_Edit::NotifyChange()
{
    if (!(m_flags & KVE_USE_TIMER_FOR_UPDATES) || !GetSafeHwnd()) {
        FireChange();
        return;
    }
    // Setting a timer with the same id again restarts it, so a quick series of changes ends in one
    // report, kUpdatePeriod after the last of them.
    m_updateTimer = SetTimer(kUpdateTimer, kUpdatePeriod, nullptr);
}

void CKV_Edit::FireChange()
{
    // Linked controls hear of the change first, then the listeners, then the parent window.
    // KVE_DISABLE_MESSAGES stops the parent's part alone. The handle is tested after the
    // callbacks, since one of them may have destroyed the window.
    NotifyLinkedControls(this, 0, 0);
    CKV_Sender sender(this, ControlId());
    FireEditEvent(KVE_EVENT_CHANGE, &sender);
    if ((m_flags & KVE_DISABLE_MESSAGES) || !GetSafeHwnd())
        return;
    HWND parent = ::GetParent(GetSafeHwnd());
    if (!parent)
        return;
    // The parent reflects these back; the edit lets them through untouched.
    ++m_firing;
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(ControlId(), EN_CHANGE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
    // The parent gets EN_KILLFOCUS although the focus has not moved.
    if (m_flags & KVE_SEND_KILLFOCUS_ON_CHANGE)
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(ControlId(), EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(GetSafeHwnd()));
    --m_firing;
}

bool CKV_Edit::HandleKey(int key)
{
    // True means the key is used up and WindowProc stops there; false passes it on to the system
    // edit, even if it has already had an effect here. A cleared bit in m_keyMask takes a key out
    // of this handling.
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    auto enterOrEscape = [&](DWORD bit, DWORD flag) {
        if (!(m_keyMask & bit))
            return false;
        // The text is put in order first, and the flag is set before the report, so a callback
        // sees the final value and can tell which key caused it.
        Normalize();
        m_flags |= flag;
        if (!(m_flags & KVE_NOTIFY_ENTER))
            return false;
        // The waiting report is dropped, because NotifyChange below reports or starts the delay
        // afresh.
        if (m_updateTimer) {
            KillTimer(kUpdateTimer);
            m_updateTimer = 0;
        }
        // SetFocus runs OnKillFocus before it returns, with its own normalizing and reporting. A
        // field with KVE_FLG_TEMPEDIT has destroyed its window by then.
        if ((m_flags & KVE_LOSE_FOCUS_ON_ENTER) && GetSafeHwnd())
            if (HWND parent = ::GetParent(GetSafeHwnd()))
                ::SetFocus(parent);
        NotifyChange();
        return true;
    };
    // Page keys pass 0x10 for the coarse step whatever the modifier keys say, and they report even
    // outside value mode, where the text stays as it is.
    auto page = [&](DWORD bit, bool up) {
        if (!(m_keyMask & bit))
            return false;
        if (ValueMode())
            SetTextQuietly(up ? StepUp(Text(), 0x10) : StepDown(Text(), 0x10));
        NotifyChange();
        return true;
    };
    auto bound = [&](DWORD bit, float value) {
        // Without a bound in that direction the key does nothing and goes on.
        if (!(m_keyMask & bit) || !ctrl || !ValueMode() || value == kNoBound)
            return false;
        m_lastValue = value;
        SetTextQuietly(Format(value));
        NotifyChange();
        return true;
    };
    auto arrow = [&](DWORD bit, bool up) {
        if (!(m_keyMask & bit))
            return false;
        if (ValueMode())
            SetTextQuietly(up ? StepUp(Text(), 0x8) : StepDown(Text(), 0x8));
        // The text has already been stepped; returning false skips the report and lets the system
        // edit handle the arrow as well.
        if (m_flags & KVE_NO_NOTIFY_UP_DOWN)
            return false;
        NotifyChange();
        return true;
    };
    switch (key) {
    case VK_RETURN:
        return enterOrEscape(0x1, KVE_ENTER_PRESSED);
    case VK_ESCAPE:
        return enterOrEscape(0x2, kEditEscapePressed);
    case VK_PRIOR:
        return page(0x4, true);
    case VK_NEXT:
        return page(0x8, false);
    // Ctrl+Home jumps to the maximum and Ctrl+End to the minimum. Without Control both keys move
    // the caret as usual.
    case VK_HOME:
        return bound(0x40, m_maximum);
    case VK_END:
        return bound(0x80, m_minimum);
    case VK_UP:
        return arrow(0x10, true);
    case VK_DOWN:
        return arrow(0x20, false);
    default:
        return false;
    }
}

int CKV_Edit::LevelBarWidth(int stripWidth) const
{
    // Equal bounds would divide by zero below.
    if (stripWidth <= 0 || m_maximum == m_minimum)
        return 0;
    // A strip of 200 with bounds 0 and 10 gives the value 2.5 a bar of 500 / 10 = 50, while 25
    // would give 500 and is cut to 200.
    double value = std::atof(Text().c_str());
    // In floating point and clamped before converting: a typed value may be far outside the
    // range (no bound at 100000.0) or not finite.
    double width = std::trunc(static_cast<double>(stripWidth) * (value - m_minimum)) / (m_maximum - m_minimum);
    // Written as a negation so that a NaN also ends here, since it fails each comparison.
    if (!(width > 0))
        return 0;
    width = std::min(width, static_cast<double>(stripWidth));
    return static_cast<int>(width);
}

void CKV_Edit::SetControlValue(float value, unsigned, unsigned)
{
    // Sets the value without a report and without clamping; GetControlValue clamps when it reads
    // the number from the text.
    SetValue(value, nullptr, false);
}

float CKV_Edit::GetControlValue(unsigned, unsigned)
{
    // The text counts before m_lastValue, so digits still being typed are seen before Normalize
    // has run. The display text from SetValue, or a text without a number, gives the last value
    // instead.
    const std::string text = Text();
    if (!m_valueText.empty() && text == m_valueText)
        return static_cast<float>(m_lastValue);
    float read = 0;
    if (std::sscanf(text.c_str(), "%f", &read) != 1)
        read = static_cast<float>(m_lastValue);
    return static_cast<float>(Clamp(read));
}

std::string CKV_Edit::GetEditText() const
{
    // Turns a shown text back into a plain number text where the table allows it. A leading number
    // is reformatted; otherwise the first word is looked up without regard to case, so "Off (0)"
    // finds the entry "Off". Without a table or a match, the text is returned as shown.
    const std::string text = Text();
    if (!m_valueTextTable)
        return text;
    double value = 0;
    if (EditReadNumber(text, &value))
        return KVEditFormatValue(m_valueTextTable->numberFormat.c_str(), value);
    const std::string firstWord = text.substr(0, text.find_first_of(" \t"));
    for (const KVEditValueTextTable::Entry& e : m_valueTextTable->entries)
        if (strcasecmp(firstWord.c_str(), e.text.c_str()) == 0)
            return KVEditFormatValue(m_valueTextTable->numberFormat.c_str(), e.value);
    return text;
}

void CKV_Edit::SetEditText(const char* text)
{
    // The counterpart of GetEditText. With the template "<STR> (<VAL>)", the number format "%.0f"
    // and an entry "Off" for 0, the text "0" is shown as "Off (0)". The comparison is exact, so
    // 0.001 finds no entry and is shown as given.
    std::string shown = text ? text : "";
    double value = 0;
    if (m_valueTextTable && EditReadNumber(shown, &value)) {
        for (const KVEditValueTextTable::Entry& e : m_valueTextTable->entries) {
            if (e.value != value)
                continue;
            std::string display = m_valueTextTable->displayTemplate;
            EditReplaceAll(display, "<VAL>", KVEditFormatValue(m_valueTextTable->numberFormat.c_str(), value));
            EditReplaceAll(display, "<STR>", e.text);
            shown = display;
            break;
        }
    }
    // Written directly and not through SetTextQuietly, so the system edit's EN_CHANGE reaches the
    // listeners.
    if (GetSafeHwnd())
        ::SetWindowTextA(GetSafeHwnd(), shown.c_str());
}

// ---------------------------------------------------------------------------------------------
// Look

void CKV_Edit::UpdateFrame()
{
    // A like-static field shows its frame while the mouse is over it or it has the focus. The
    // frame is computed again only if the runtime bits changed, which spares a redraw on each
    // mouse move.
    if (!m_likeStatic)
        return;
    const DWORD before = m_runtime;
    if ((m_runtime & KVE_RUNTIME_MOUSE_ON_EDIT) || m_focused)
        m_runtime |= KVE_RUNTIME_HAS_EDITFRAME;
    else
        m_runtime &= ~static_cast<DWORD>(KVE_RUNTIME_HAS_EDITFRAME);
    if (before != m_runtime)
        RecomputeFrame();
}

// Keeps one brush per use until its colour changes. The edit remains the owner, because the brush
// is handed to the system for painting and has to outlive the message that asked for it.
HBRUSH CKV_Edit::BrushFor(HBRUSH* brush, COLORREF* madeFor, COLORREF color)
{
    if (*brush && *madeFor == color)
        return *brush;
    if (*brush)
        ::DeleteObject(*brush);
    // A hatch whose lines have the background's colour: a solid brush the system never dithers.
    *brush = ::CreateHatchBrush(HS_CROSS, color);
    *madeFor = color;
    return *brush;
}

bool CKV_Edit::SetBackground(int use, const CKV_DIB* bitmap, const RECT* source, const BitmapPlacement* placement)
{
    if (!bitmap || bitmap->IsEmpty())
        return false;
    const RECT whole{0, 0, bitmap->Width(), bitmap->AbsHeight()};
    RECT part = whole;
    // A null or empty source means the whole bitmap. A source partly outside is cut to the bitmap;
    // one wholly outside is refused.
    if (source && !::IsRectEmpty(source) && !::IntersectRect(&part, source, &whole))
        return false;
    if (placement)
        m_backgroundPlacement = *placement;
    // Other uses stop after checking the bitmap and storing the placement; the present background
    // stays.
    if (use != 1)
        return true;
    auto copy = std::make_unique<CKV_DIB>();
    // The old background is replaced only once the new part has been copied, so a failure here
    // leaves it in use.
    if (!copy->CopyRect(bitmap, &part))
        return false;
    m_backgroundDib = std::move(copy);
    // The cached pattern shows the old bitmap; OnChildNotify builds a new one the next time it is
    // asked for colours.
    if (m_patternBrush) {
        ::DeleteObject(m_patternBrush);
        m_patternBrush = nullptr;
    }
    if (m_patternBitmap) {
        ::DeleteObject(m_patternBitmap);
        m_patternBitmap = nullptr;
    }
    if ((m_flags & KVE_BITMAPSIZE) && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, m_backgroundDib->Width(), m_backgroundDib->AbsHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return true;
}

void CKV_Edit::FreeBrushes()
{
    if (m_patternBrush) {
        ::DeleteObject(m_patternBrush);
        m_patternBrush = nullptr;
    }
    if (m_patternBitmap) {
        ::DeleteObject(m_patternBitmap);
        m_patternBitmap = nullptr;
    }
    for (HBRUSH* brush : {&m_bkBrush, &m_staticBrush})
        if (*brush) {
            ::DeleteObject(*brush);
            *brush = nullptr;
        }
    m_bkBrushColor = m_staticBrushColor = CLR_INVALID;
    // It may point to one of the brushes just deleted.
    m_answeredBrush = nullptr;
}

CKV_ScrollBar* CKV_Edit::GetOwnScrollBar(int kind, bool create)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    std::unique_ptr<CKV_ScrollBar>& bar = kind == 0 ? m_hScrollBar : m_vScrollBar;
    // Makes the object without a window; CreateOwnScrollBar adds that. The edit owns the bar, so
    // the returned pointer is valid until DestroyOwnScrollBars.
    if (!bar && create) {
        bar = std::make_unique<CKV_ScrollBar>();
        bar->AddListenerWithMask(this, 0);
    }
    return bar.get();
}

void CKV_Edit::DestroyOwnScrollBars(int which)
{
    // Kind 0 is the horizontal bar, 1 the vertical one, and 3 means both.
    for (int kind = 0; kind < 2; ++kind) {
        if (which != 3 && which != kind)
            continue;
        std::unique_ptr<CKV_ScrollBar>& bar = kind == 0 ? m_hScrollBar : m_vScrollBar;
        if (bar) {
            // Unregistered before the bar is destroyed, so that its teardown does not call back
            // into the edit.
            bar->RemoveListener(this);
            bar.reset();
        }
    }
}

bool CKV_Edit::CreateOwnScrollBar(int kind, const ScrollBarTemplate* t)
{
    const DWORD bit = kind == 0 ? KVE_XFLG_USEKVSCROLLBARH : KVE_XFLG_USEKVSCROLLBARV;
    HWND self = GetSafeHwnd();
    HWND parentWindow = self ? ::GetParent(self) : nullptr;
    // Needs the flag for this direction and a parent, since the bar becomes a sibling of the edit.
    // ApplyTemplate therefore sets the flags first.
    if (!(m_xflags & bit) || !parentWindow || (kind != 0 && kind != 1))
        return false;
    CKV_ScrollBar* bar = GetOwnScrollBar(kind, true);
    CWnd* dialog = CWnd::FromHandle(parentWindow);
    bool ok = false;
    if (t) {
        ok = bar->ApplyTemplate(dialog, GetFreeDialogItemId(parentWindow), t);
    } else {
        // Beside the client area, inside the window: along the right or the bottom edge.
        RECT window{}, client{};
        ::GetWindowRect(self, &window);
        ::GetClientRect(self, &client);
        ::MapWindowPoints(self, nullptr, reinterpret_cast<POINT*>(&client), 2);
        // Both rectangles are in screen coordinates here, so the strip between client edge and
        // window edge can be taken straight from them before it is mapped to the parent.
        RECT r = kind == 1 ? RECT{client.right, client.top, window.right, client.bottom}
                           : RECT{client.left, client.bottom, client.right, window.bottom};
        ::MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&r), 2);
        ok = bar->Create(WS_CHILD | WS_VISIBLE | (kind == 1 ? SBS_VERT : 0), r, dialog,
                         static_cast<UINT>(GetFreeDialogItemId(parentWindow))) != FALSE;
    }
    if (ok) {
        // Added to the flags that the bar already has. The bar lies over the edit's own window, so
        // it is raised to the top of its siblings to be visible, and then gets its first range and
        // position.
        bar->SetFlags(bar->GetFlags() | KVSB_FLAG_NOINTERNALUPDATE);
        ::SetWindowPos(bar->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SyncOwnScrollBars(kind);
    }
    return ok;
}

void CKV_Edit::SyncOwnScrollBars(int which)
{
    // Copies range, page and position of the system edit into the own bars. It asks for existing
    // bars without creating one, and if the system has no scroll data a bar keeps its state.
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    for (int kind = 0; kind < 2; ++kind) {
        if (which != 3 && which != kind)
            continue;
        CKV_ScrollBar* bar = GetOwnScrollBar(kind, false);
        if (!bar || !bar->GetSafeHwnd())
            continue;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = 0x17;
        if (!::GetScrollInfo(self, kind == 0 ? SB_HORZ : SB_VERT, &info))
            continue;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        bar->SetScrollInfo(&info, true);
    }
}

void CKV_Edit::OnScrollPositionChanged(CKV_Sender* sender, SCROLLINFO* info)
{
    if (!info || !GetSafeHwnd() || !sender)
        return;
    if (m_vScrollBar && sender->sender == static_cast<CScrollBar*>(m_vScrollBar.get()))
        ::SendMessageA(GetSafeHwnd(), EM_LINESCROLL, 0, info->nPos - GetFirstVisibleLine());
    else if (m_hScrollBar && sender->sender == static_cast<CScrollBar*>(m_hScrollBar.get()))
        ::SendMessageA(GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, info->nPos), 0);
}

void CKV_Edit::OnScrollButton(CKV_Sender* sender, SCROLLINFO*, bool less)
{
    if (!GetSafeHwnd() || !sender)
        return;
    // The button scrolls the system edit by one line; the bar then takes its new position from
    // there through SyncOwnScrollBars.
    if (m_vScrollBar && sender->sender == static_cast<CScrollBar*>(m_vScrollBar.get()))
        ::SendMessageA(GetSafeHwnd(), WM_VSCROLL, less ? SB_LINEUP : SB_LINEDOWN, 0);
    else if (m_hScrollBar && sender->sender == static_cast<CScrollBar*>(m_hScrollBar.get()))
        ::SendMessageA(GetSafeHwnd(), WM_HSCROLL, less ? SB_LINELEFT : SB_LINERIGHT, 0);
    SyncOwnScrollBars(3);
}

BOOL CKV_Edit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Handles messages that the parent reflects back. TRUE ends the handling here, FALSE lets the
    // parent go on with the message.
    if (message == WM_COMMAND) {
        const UINT code = HIWORD(wParam);
        if (code == EN_UPDATE)
            SyncOwnScrollBars(3);
        else if (code == EN_HSCROLL)
            SyncOwnScrollBars(0);
        else if (code == EN_VSCROLL)
            SyncOwnScrollBars(1);
        // The edit's own notifications pass to the parent; the system edit's report of a text
        // the edit wrote itself is dropped (the edit reports that change its own way).
        if (m_firing)
            return FALSE;
        if (m_writingText)
            return code == EN_CHANGE ? TRUE : FALSE;
        // A change made by the user. The listeners hear of it at once, without the timer, and
        // KVE_DISABLE_MESSAGES keeps it from the parent.
        if (code == EN_CHANGE) {
            CKV_Sender sender(this, ControlId());
            FireEditEvent(KVE_EVENT_CHANGE, &sender);
            *result = 0;
            return (m_flags & KVE_DISABLE_MESSAGES) ? TRUE : FALSE;
        }
        return FALSE;
    }
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HBRUSH brush = nullptr;
        if (m_customColors && m_textColor != CLR_INVALID)
            ::SetTextColor(dc, m_textColor);
        // The system asks for the colours of a read-only edit with WM_CTLCOLORSTATIC, so both
        // messages come here. A read-only like-static field keeps its static colours even with the
        // focus.
        const bool readOnly = (::GetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE) & ES_READONLY) != 0;
        if (m_likeStatic && (!m_focused || readOnly)) {
            ::SetTextColor(dc, m_staticTextColor);
            if (m_staticBkColor != CLR_INVALID) {
                ::SetBkColor(dc, m_staticBkColor);
                brush = BrushFor(&m_staticBrush, &m_staticBrushColor, m_staticBkColor);
            }
        } else if (m_bkColor != CLR_INVALID) {
            ::SetBkColor(dc, m_bkColor);
            brush = BrushFor(&m_bkBrush, &m_bkBrushColor, m_bkColor);
        }
        if (HasBackground()) {
            // In opaque mode each character cell would be filled with the background colour and
            // hide the picture behind the text.
            if (!brush || (m_xflags & KVE_XFLG_FIXSMEAREDCHARS))
                ::SetBkMode(dc, TRANSPARENT);
            // Built on first need at the present client size and kept until the size or the
            // background changes. An empty client area gets no pattern yet, and the next request
            // tries again.
            if (!m_patternBrush) {
                RECT client{};
                ::GetClientRect(GetSafeHwnd(), &client);
                if (client.right > 0 && client.bottom > 0) {
                    HDC screen = ::GetDC(nullptr);
                    m_patternBitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
                    HDC memory = ::CreateCompatibleDC(screen);
                    HGDIOBJ old = ::SelectObject(memory, m_patternBitmap);
                    m_backgroundDib->StretchDraw(memory, 0, 0, client.right, client.bottom, 0, 0,
                                                 m_backgroundDib->Width(), m_backgroundDib->AbsHeight(), SRCCOPY);
                    ::SelectObject(memory, old);
                    ::DeleteDC(memory);
                    ::ReleaseDC(nullptr, screen);
                    m_patternBrush = ::CreatePatternBrush(m_patternBitmap);
                }
            }
            if (m_patternBrush)
                brush = m_patternBrush;
        }
        m_answeredBrush = brush;
        // Without a brush of its own, the edit leaves the answer to the parent.
        if (!brush)
            return FALSE;
        *result = reinterpret_cast<LRESULT>(brush);
        return TRUE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CKV_Edit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A case that returns has dealt with the message; one that breaks lets the system edit handle
    // it as well.
    switch (message) {
    case WM_LBUTTONDOWN:
        return OnLButtonDown(wParam, lParam);
    case WM_LBUTTONUP:
        return OnLButtonUp(wParam, lParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(wParam, lParam);
    case WM_SETCURSOR:
        // Keeps the cursor as it is during a drag, instead of letting the system edit choose one.
        if (m_dragging)
            return TRUE;
        break;
    case WM_CAPTURECHANGED:
        // OnMouseMove detects the end of hovering through the mouse capture. If another window
        // takes the capture, that move never comes, so the hover state ends here unless the field
        // has the focus.
        if (reinterpret_cast<HWND>(lParam) != GetSafeHwnd() && (m_runtime & KVE_RUNTIME_MOUSE_ON_EDIT) &&
            !m_focused) {
            m_runtime &= ~static_cast<DWORD>(KVE_RUNTIME_MOUSE_ON_EDIT);
            UpdateFrame();
            Invalidate(TRUE);
        }
        break;
    case WM_MOUSEWHEEL:
        if (ValueMode())
            return OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        break;
    case kForwardedWheel: {
        if (!ValueMode())
            return 0;
        if (::GetFocus() != GetSafeHwnd())
            ::SetFocus(GetSafeHwnd());
        // The wheel distance is in the low word here and is read as signed, since turning down
        // gives negative values. The result 1 tells the sender that the wheel was used, and 0 that
        // it was not.
        OnWheel(static_cast<short>(LOWORD(wParam)));
        return 1;
    }
    case WM_KEYDOWN:
        if (KeysHandled() && HandleKey(static_cast<int>(wParam)))
            return 0;
        break;
    case WM_CHAR:
        if ((m_flags & KVE_FLG_TEMPEDIT) && (wParam == '\r' || wParam == '\n')) {
            // Enter closes a temporary edit. Nothing of the object is touched after its window is
            // destroyed.
            DestroyWindow();
            return 0;
        }
        // Typed commas become points, because reading and formatting use a point in the default C
        // locale.
        if (ValueMode() && wParam == ',')
            wParam = '.';
        break;
    case WM_GETDLGCODE: {
        LRESULT code = CEdit::WindowProc(message, wParam, lParam);
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        // Claims Enter and Escape for the edit, which the dialog manager would otherwise use for
        // its default and cancel buttons. HandleKey depends on this to see them in a dialog.
        if (KeysHandled() && msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        return OnSetFocus(wParam, lParam);
    case WM_KILLFOCUS:
        return OnKillFocus(wParam, lParam);
    case WM_TIMER:
        if (wParam == kUpdateTimer)
            return OnTimer(wParam, lParam);
        break;
    case WM_SETTEXT:
        return OnSetText(wParam, lParam);
    case WM_ENABLE: {
        // The system edit goes first, so listeners find the window in its new state.
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        CKV_Sender sender(this, ControlId());
        FireEditEvent(KVE_EVENT_ENABLE, &sender, wParam != 0);
        return r;
    }
    case WM_NCCALCSIZE:
        return OnNcCalcSize(wParam, lParam);
    case WM_SIZE:
        // The pattern is drawn again at the new size.
        if (m_patternBrush) {
            ::DeleteObject(m_patternBrush);
            m_patternBrush = nullptr;
        }
        if (m_patternBitmap) {
            ::DeleteObject(m_patternBitmap);
            m_patternBitmap = nullptr;
        }
        break;
    case WM_ERASEBKGND:
        if ((m_flags & KVE_ERASE_BKGND) && m_bkColor != CLR_INVALID) {
            RECT client{};
            GetClientRect(&client);
            HBRUSH brush = ::CreateSolidBrush(m_bkColor);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            ::DeleteObject(brush);
            return 1;
        }
        break;
    case WM_PAINT:
        // The strip lies outside the client area, so it is drawn on the window's DC. Doing this
        // with each WM_PAINT keeps the bar in step with the text.
        if (m_flags & KVE_LEVELDISPLAY) {
            HDC dc = ::GetWindowDC(GetSafeHwnd());
            DrawLevelStrip(dc);
            ::ReleaseDC(GetSafeHwnd(), dc);
        }
        break;
    case WM_NCPAINT:
        if (m_flags & KVE_BORDER_OWNERDRAWN) {
            PaintNonClient();
            return 0;
        }
        if (m_likeStatic && !(m_runtime & KVE_RUNTIME_HAS_EDITFRAME)) {
            // Like a static: no frame, the ring shows the static background.
            if (m_staticBkColor != CLR_INVALID) {
                HDC dc = ::GetWindowDC(GetSafeHwnd());
                RECT window{};
                ::GetWindowRect(GetSafeHwnd(), &window);
                const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
                HBRUSH brush = ::CreateSolidBrush(m_staticBkColor);
                ::FillRect(dc, &all, brush);
                ::DeleteObject(brush);
                ::ReleaseDC(GetSafeHwnd(), dc);
            }
            return 0;
        }
        break;
    case WM_DESTROY:
        return OnDestroy(wParam, lParam);
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

LRESULT CKV_Edit::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CEdit::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    // A value drag starts only in a writable number field, and only if the window outlived the
    // system edit's handling above.
    if (!ValueMode() || !GetSafeHwnd() || (::GetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE) & ES_READONLY))
        return r;
    if (!(m_xflags & KVE_XFLG_SELECTALLONFOCUS))
        ::SetCapture(GetSafeHwnd());
    m_dragging = true;
    m_focused = 1;
    // While this bit is set, mouse moves also reach the system edit and select text. OnMouseMove
    // clears it once the drag has changed the shown value.
    m_runtime |= KVE_RUNTIME_MOUSE_SELECT;
    // Read as signed, since a captured mouse also reports positions left of or above the client
    // area.
    m_dragStart = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    m_dragStartText = Text();
    if (m_dragStartText == m_valueText) {
        // The display text is not a number to start from, so the drag begins with the stored
        // value.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%f", m_lastValue);
        m_dragStartText = buffer;
    }
    return r;
}

LRESULT CKV_Edit::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CEdit::WindowProc(WM_LBUTTONUP, wParam, lParam);
    if (m_dragging) {
        m_dragging = false;
        // A like-static field needs the capture to notice the mouse leaving, so it is kept while
        // hovering.
        const bool hovering = m_likeStatic && (m_runtime & KVE_RUNTIME_MOUSE_ON_EDIT);
        if (!hovering && ::GetCapture() == GetSafeHwnd())
            ::ReleaseCapture();
        if (m_flags & KVE_NOTIFY_LBUTTONUP)
            NotifyChange();
    }
    return r;
}

LRESULT CKV_Edit::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (m_likeStatic && GetSafeHwnd()) {
        RECT client{};
        GetClientRect(&client);
        const bool inside = p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
        // Taking the capture on entry makes the moves outside arrive too, and the first of those
        // ends the hover state. During a drag the capture stays, wherever the mouse is.
        if (::GetCapture() != GetSafeHwnd()) {
            if (inside) {
                m_runtime |= KVE_RUNTIME_MOUSE_ON_EDIT;
                ::SetCapture(GetSafeHwnd());
                UpdateFrame();
            }
        } else if (!inside && !m_dragging) {
            m_runtime &= ~static_cast<DWORD>(KVE_RUNTIME_MOUSE_ON_EDIT);
            ::ReleaseCapture();
            UpdateFrame();
        }
    }
    if (ValueMode() && m_dragging) {
        // Ten pixels make one step, upwards being positive, and division towards zero gives a dead
        // zone of 9 pixels each way. From y 50 to y 27 makes 2 steps; with a step of 0.5, a start
        // of 1.00 becomes 2.00.
        const int n = (m_dragStart.y - p.y) / 10;
        double start = 0;
        // Counted from the start of the drag and not from the last move, so going back to the
        // starting point restores the value without rounding drift.
        double value = EditReadNumber(m_dragStartText, &start) ? Clamp(start) : m_lastValue;
        value = Clamp(value + static_cast<double>(GetStep()) * n);
        m_lastValue = value;
        const std::string text = Format(value);
        // Steps too small to show in the format change m_lastValue but are not reported.
        if (text != Text()) {
            SetTextQuietly(text);
            m_runtime &= ~static_cast<DWORD>(KVE_RUNTIME_MOUSE_SELECT);
            NotifyChange();
        }
    }
    // Withheld from the system edit, which would otherwise select text while the number is being
    // dragged.
    if (ValueMode() && !(m_runtime & KVE_RUNTIME_MOUSE_SELECT))
        return 0;
    return CEdit::WindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CKV_Edit::OnWheel(int delta)
{
    // The sign alone decides: one step per message, however large the distance.
    if (delta > 0)
        SetTextQuietly(StepUp(Text(), 0x8));
    else if (delta < 0)
        SetTextQuietly(StepDown(Text(), 0x8));
    NotifyChange();
    return 0;
}

LRESULT CKV_Edit::OnSetFocus(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CEdit::WindowProc(WM_SETFOCUS, wParam, lParam);
    CKV_Sender sender(this, ControlId());
    FireEditEvent(KVE_EVENT_SETFOCUS, &sender);
    m_focused = 1;
    m_runtime |= KVE_RUNTIME_MOUSE_ON_EDIT;
    UpdateFrame();
    if (ValueMode()) {
        // Normalize may rewrite the text, which would undo a selection, so the text is selected
        // afterwards.
        Normalize();
        SetSel(0, -1);
        FireEditEvent(KVE_EVENT_UPDATE, &sender);
        NotifyChange();
    }
    if (m_xflags & KVE_XFLG_SELECTALLONFOCUS)
        SetSel(0, -1);
    return r;
}

LRESULT CKV_Edit::OnKillFocus(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CEdit::WindowProc(WM_KILLFOCUS, wParam, lParam);
    m_focused = 0;
    m_runtime &= ~static_cast<DWORD>(KVE_RUNTIME_MOUSE_ON_EDIT);
    UpdateFrame();
    CKV_Sender sender(this, ControlId());
    if (ValueMode()) {
        Normalize();
        SetSel(0, 0);
    }
    // A temporary edit ends here without the update and kill-focus events; its listeners get the
    // destroy event from OnDestroy. Just the local result is used afterwards.
    if (m_flags & KVE_FLG_TEMPEDIT) {
        DestroyWindow();
        return r;
    }
    if (ValueMode()) {
        FireEditEvent(KVE_EVENT_UPDATE, &sender);
        NotifyChange();
    }
    FireEditEvent(KVE_EVENT_KILLFOCUS, &sender);
    return r;
}

LRESULT CKV_Edit::OnTimer(WPARAM, LPARAM)
{
    // The pending change is reported in any mode, and the timer always stops.
    KillTimer(kUpdateTimer);
    // Cleared before the report, so that a new delay started by a callback is not wiped out.
    m_updateTimer = 0;
    FireChange();
    return 0;
}

LRESULT CKV_Edit::OnSetText(WPARAM wParam, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    // Declared out here because lParam may point into it until the system edit has taken the text.
    std::string formatted;
    if (ValueMode() && (m_xflags & KVE_XFLG_FORMATSETTEXT) && text &&
        strnlen(text, kEditSetTextLimit + 1) <= kEditSetTextLimit) {
        double value = 0;
        // A text without a number is set unchanged. The number is formatted but not clamped;
        // Normalize sees to the bounds later.
        if (EditReadNumber(text, &value)) {
            formatted = Format(value);
            lParam = reinterpret_cast<LPARAM>(formatted.c_str());
        }
    }
    const LRESULT r = CEdit::WindowProc(WM_SETTEXT, wParam, lParam);
    SyncOwnScrollBars(3);
    if (ValueMode()) {
        CKV_Sender sender(this, ControlId());
        // Sent for quiet writes too, because SetTextQuietly sets the text through this message.
        FireEditEvent(KVE_EVENT_UPDATE, &sender);
    }
    return r;
}

LRESULT CKV_Edit::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    // Stopped first, so no delayed report arrives for a window being torn down.
    if (m_updateTimer) {
        KillTimer(kUpdateTimer);
        m_updateTimer = 0;
    }
    const LRESULT r = CEdit::WindowProc(WM_DESTROY, wParam, lParam);
    // The window handle is still valid during WM_DESTROY, so the control id can be read. The
    // drawing objects are freed after the callbacks and set to null for the destructor.
    CKV_Sender sender(this, ControlId());
    FireEditEvent(KVE_EVENT_DESTROY, &sender);
    FreeBrushes();
    if (m_font) {
        ::DeleteObject(m_font);
        m_font = nullptr;
    }
    m_colorFrame.reset();
    return r;
}

LRESULT CKV_Edit::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    // Both forms of the message begin with the proposed window rectangle, which is turned into the
    // client rectangle in place.
    RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!client)
        return CEdit::WindowProc(WM_NCCALCSIZE, wParam, lParam);
    const RECT window = *client;
    // The extra edge is taken off before the system edit works out its frame and scroll bars; the
    // indent and the strip come off what it leaves.
    client->left += m_ncEdge.left;
    client->top += m_ncEdge.top;
    client->right -= m_ncEdge.right;
    client->bottom -= m_ncEdge.bottom;
    const LRESULT r = CEdit::WindowProc(WM_NCCALCSIZE, wParam, lParam);
    if (m_flags & KVE_BORDER_OWNERDRAWN) {
        client->left += m_borderIndent.left;
        client->top += m_borderIndent.top;
        client->right -= m_borderIndent.right;
        client->bottom -= m_borderIndent.bottom;
        if (m_flags & KVE_LEVELDISPLAY)
            client->bottom -= m_levelStripHeight;
    }
    // A frame larger than the window leaves an empty client area, never an inverted one.
    client->right = std::max(client->right, client->left);
    client->bottom = std::max(client->bottom, client->top);
    // The distance between window and client area on each side. A window from 0 to 200 with a
    // client area from 5 to 182 gives 5 on the left and 18 on the right.
    m_ncDelta = {client->left - window.left, client->top - window.top, window.right - client->right,
                 window.bottom - client->bottom};
    return r;
}

void CKV_Edit::DrawLevelStrip(HDC dc)
{
    if (!dc || !(m_flags & KVE_LEVELDISPLAY) || !GetSafeHwnd())
        return;
    RECT window{};
    ::GetWindowRect(GetSafeHwnd(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Lies directly below the client area, in window coordinates. With a height of 40, a bottom
    // delta of 8 and a strip height of 5, it runs from 32 to 37.
    const RECT strip{m_ncDelta.left, height - m_ncDelta.bottom, width - m_ncDelta.right,
                     height - m_ncDelta.bottom + m_levelStripHeight};
    if (strip.right <= strip.left || strip.bottom <= strip.top)
        return;
    HBRUSH back = ::CreateSolidBrush(m_levelBkColor);
    ::FillRect(dc, &strip, back);
    ::DeleteObject(back);
    const int bar = LevelBarWidth(strip.right - strip.left);
    if (bar > 0 && m_levelBarHeight > 0) {
        // The bar is aligned to the top of the strip; a smaller bar height leaves strip colour
        // visible below it.
        const RECT filled{strip.left, strip.top, strip.left + bar, strip.top + m_levelBarHeight};
        HBRUSH brush = ::CreateSolidBrush(m_levelColor);
        ::FillRect(dc, &filled, brush);
        ::DeleteObject(brush);
    }
}

void CKV_Edit::PaintNonClient()
{
    HWND self = GetSafeHwnd();
    HDC dc = ::GetWindowDC(self);
    if (!dc)
        return;
    // The client area is cut out of the clip region below, so filling the whole window does not
    // touch the text. SaveDC and RestoreDC enclose that clipping.
    RECT window{};
    ::GetWindowRect(self, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // The ring around the client area in the field's background, then the frame inside the indent.
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, m_ncDelta.left, m_ncDelta.top, width - m_ncDelta.right, height - m_ncDelta.bottom);
    // The field's own background comes first, then the static one for a like-static field, then
    // the system's window colour.
    const COLORREF ground = m_bkColor != CLR_INVALID                    ? m_bkColor
                            : (m_likeStatic && m_staticBkColor != CLR_INVALID) ? m_staticBkColor
                                                                            : ::GetSysColor(COLOR_WINDOW);
    const RECT all{0, 0, width, height};
    HBRUSH brush = ::CreateSolidBrush(ground);
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    // Drawn only while UpdateFrame's frame bit is set, so a like-static field at rest shows just
    // the filled ring.
    if (m_colorFrame && (m_runtime & KVE_RUNTIME_HAS_EDITFRAME)) {
        const DWORD ex = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_EXSTYLE));
        m_colorFrame->DrawFrame(dc, m_borderIndent.left, m_borderIndent.top, width - m_borderIndent.right,
                                height - m_borderIndent.bottom, ex, true);
    }
    ::RestoreDC(dc, saved);
    // Comes last, because the fill above also covers the place of the strip.
    DrawLevelStrip(dc);
    ::ReleaseDC(self, dc);
}
