/*
 * Gives a scroll bar a skinned face: the native window stays hidden but keeps range, page and
 * position, while sibling windows (two buttons, a fader and two decorations) are shown in its
 * place. ApplyTemplate sets the flags first and makes the parts afterwards, since SetFlags
 * destroys existing ones. Events of the parts come back through the listener methods, which either
 * send scroll messages to the owner or move the fader, and then tell the bar's own listeners. A
 * vertical fader counts from the bottom up, so positions are converted as maximum minus value in
 * both directions.
 */
#include "kvgui/Controls/KVScrollBar.h"

#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include <algorithm>

namespace {

// Includes the tracking position, which GetScrollInfo fills from the fader.
constexpr UINT kScrollInfoMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// The window's rectangle in its parent's client coordinates.
RECT InParent(const CWnd* window)
{
    RECT r{};
    window->GetWindowRect(&r);
    ScreenToParent(window->GetSafeHwnd(), &r);
    return r;
}

void MoveTo(CWnd* window, int x, int y)
{
    window->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// a - b and a + b kept within the int range (scroll positions and ranges may be any int).
int Difference(int a, int b)
{
    // Computed in 64 bits first, because int overflow is undefined: Difference(0, INT32_MIN) gives
    // 2147483647 and not a wrapped value.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) - b, INT32_MIN, INT32_MAX));
}

int Sum(int a, int b)
{
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT32_MIN, INT32_MAX));
}

bool HasWindow(const CWnd* window)
{
    return window && window->GetSafeHwnd();
}

// A copy of the part's template (the type's defaults for none), set to create a fresh window or
// to subclass the dialog item.
template <class T>
T PartTemplate(const SubControlSpec& spec, bool create, DWORD createBits, DWORD subclassBit)
{
    // A template of another type fails the cast and is treated like a missing one.
    const T* given = dynamic_cast<const T*>(spec.templateData);
    T copy = given ? *given : T{};
    if (create) {
        // Both bits have to change together, or the part would be created and also looked up as a
        // dialog item.
        copy.options = (copy.options | createBits) & ~subclassBit;
        copy.style = spec.style;
        copy.rect = RECT{static_cast<LONG>(spec.further[0]), static_cast<LONG>(spec.further[1]),
                         static_cast<LONG>(spec.further[2]), static_cast<LONG>(spec.further[3])};
    } else {
        copy.options = (copy.options | subclassBit) & ~(createBits & 0x2);
    }
    return copy;
}

} // namespace

void CKV_ScrollBarListenerAccu::FirePositionChanged(CKV_Sender* s, SCROLLINFO* info)
{
    FanOut<CKV_ScrollBarListener>(m_guard, 0x2, [&](CKV_ScrollBarListener* l) { l->OnScrollPositionChanged(s, info); });
}

void CKV_ScrollBarListenerAccu::FireButton(CKV_Sender* s, SCROLLINFO* info, bool less)
{
    FanOut<CKV_ScrollBarListener>(m_guard, 0x1, [&](CKV_ScrollBarListener* l) { l->OnScrollButton(s, info, less); });
}

IMPLEMENT_DYNCREATE(CKV_ScrollBar, CScrollBar)

BEGIN_MESSAGE_MAP(CKV_ScrollBar, CScrollBar)
ON_MESSAGE(WM_MOVE, OnMove)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
END_MESSAGE_MAP()

CKV_ScrollBar::~CKV_ScrollBar()
{
    // The parts hold this object as their listener, so they go while it is still whole.
    DestroyParts(kAllParts);
}

// ---------------------------------------------------------------------------------------------
// Set-up and parts

bool CKV_ScrollBar::ApplyTemplate(CWnd* dialog, int id, const ScrollBarTemplate* t)
{
    if (!dialog || !t)
        return false;
    const DWORD o = t->options;
    // Runs before the flags are set, because SetFlags changes the window's style and needs the
    // handle.
    if ((o & KVSB_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if ((o & KVSB_OPT_CREATE) && !Create(t->style, t->rect, dialog, static_cast<UINT>(id)))
        return false;
    if ((o & KVSB_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, RectWidth(t->rect), RectHeight(t->rect),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // Must precede MakeParts: in skinned mode SetFlags destroys all parts and records the position
    // from which OnMove measures.
    if (o & KVSB_OPT_INIT)
        SetFlags(t->flags);
    // Parts that cannot be made do not turn the result into a failure; the bar works with those it
    // has.
    if (Skinned() && GetSafeHwnd())
        MakeParts(dialog, *t);
    return true;
}

void CKV_ScrollBar::MakeParts(CWnd* dialog, const ScrollBarTemplate& t)
{
    const DWORD o = t.options;
    const bool create = o & KVSB_OPT_CREATEKVCONTROLS;
    const bool vertical = Vertical();
    // The native window is hidden but keeps its rectangle, and the parts are laid out against it.
    const RECT R = InParent(this);
    // A part to be created gets an unused dialog id; otherwise the reserved field names the
    // existing dialog item to subclass.
    auto idOf = [&](const SubControlSpec& spec) {
        return create ? GetFreeDialogItemId(dialog->GetSafeHwnd()) : static_cast<int>(spec.reserved);
    };
    // Makes one button, or returns null and empties its slot on failure. The layout below then
    // treats the button as absent and lets the fader reach to that end of the bar.
    auto makeButton = [&](int kind, const SubControlSpec& spec) -> CKV_UniButton* {
        UniButtonTemplate copy = PartTemplate<UniButtonTemplate>(spec, create, KVB_OPT_CREATE | KVB_OPT_STYLEEX,
                                                                 KVB_OPT_SUBCLASS);
        copy.styleEx = create ? spec.exStyle : copy.styleEx;
        auto* button = static_cast<CKV_UniButton*>(CreatePart(kind, true));
        // Applying a template can succeed without producing a window, so the handle is tested as
        // well.
        if (!button->ApplyTemplate(dialog, idOf(spec), &copy) || !button->GetSafeHwnd()) {
            DestroyParts(kind);
            return nullptr;
        }
        PlaceAbove(button);
        return button;
    };
    if (o & KVSB_OPT_BUTTONLESS) {
        const SubControlSpec& spec = t.parts[0];
        if (CKV_UniButton* less = makeButton(kLessButton, spec))
            MoveTo(less, R.left + spec.offset.left, R.top + spec.offset.top);
    }
    if (o & KVSB_OPT_BUTTONMORE) {
        const SubControlSpec& spec = t.parts[1];
        if (CKV_UniButton* more = makeButton(kMoreButton, spec)) {
            // The button's size is known only once its window exists, so it is placed afterwards,
            // against the far end. In a vertical bar {100,20,117,220} a button 17 high goes to y =
            // 220 - 17 = 203.
            const RECT b = InParent(more);
            const int x = vertical ? R.left : R.right - RectWidth(b);
            const int y = vertical ? R.bottom - RectHeight(b) : R.top;
            MoveTo(more, x + spec.offset.left, y + spec.offset.top);
        }
    }
    if (o & KVSB_OPT_FADERSCROLL) {
        const SubControlSpec& spec = t.parts[2];
        // Starts as the whole bar and is cut back by the buttons as they now lie, their offsets
        // included. With buttons 17 high at both ends of {100,20,117,220}, the fader gets
        // {100,37,117,203}, which is 166 high.
        RECT f = R;
        if (HasWindow(m_lessButton.get())) {
            const RECT b = InParent(m_lessButton.get());
            f.left = vertical ? b.left : b.right;
            f.top = vertical ? b.bottom : b.top;
        }
        if (HasWindow(m_moreButton.get())) {
            const RECT b = InParent(m_moreButton.get());
            if (vertical) {
                f.right = b.right;
                f.bottom = b.top;
            } else {
                f.right = b.left;
                f.top = b.top;
            }
        }
        // When the buttons leave no room, no fader is made and its pointer stays null, which is
        // why the event methods test it.
        if ((vertical ? RectHeight(f) : RectWidth(f)) >= 1) {
            f.left += spec.offset.left;
            f.top += spec.offset.top;
            f.right += spec.offset.right;
            f.bottom += spec.offset.bottom;
            FaderTemplate copy = PartTemplate<FaderTemplate>(spec, create, KVF_OPT_CREATE | KVF_OPT_STYLEEX,
                                                             KVF_OPT_SUBCLASS);
            // A subclassed fader already has a place of its own; this bit makes it take the
            // computed one.
            copy.options |= KVF_OPT_MOVEWINDOW;
            if (create) {
                // The fader and decoration templates carry the extended style in their reserved
                // field, unlike the button template, which has a field for it.
                copy.reserved = spec.exStyle;
                copy.flags |= KVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK;
                copy.values[1] = 100;
                copy.values[2] = 50;
                copy.values[3] = 50;
            }
            if (m_flags & KVSB_FLAG_NO_KVCONTROL_MESSAGES)
                copy.flags |= KVF_DISABLE_MESSAGES;
            // Replaces the rectangle that PartTemplate took from the specification.
            copy.rect = f;
            auto* fader = static_cast<CKV_Fader*>(CreatePart(kFader, true));
            if (fader->ApplyTemplate(dialog, idOf(spec), &copy) && fader->GetSafeHwnd())
                PlaceAbove(fader);
            else
                DestroyParts(kFader);
        }
    }
    if (!(o & KVSB_OPT_STATICLESS))
        return;
    for (int kind : {kLessStatic, kMoreStatic}) {
        const SubControlSpec& spec = t.parts[kind - 1];
        StaticTemplate copy = PartTemplate<StaticTemplate>(spec, create, KVS_OPT_CREATE | 0x4, KVS_OPT_SUBCLASS);
        if (create)
            copy.reserved = spec.exStyle;
        auto* decoration = static_cast<CKV_Static*>(CreatePart(kind, true));
        if (!decoration->ApplyTemplate(dialog, idOf(spec), &copy) || !decoration->GetSafeHwnd()) {
            DestroyParts(kind);
            continue;
        }
        PlaceAbove(decoration);
        CKV_UniButton* button = kind == kLessStatic ? m_lessButton.get() : m_moreButton.get();
        // Without its button a decoration stays where its own template put it.
        if (!HasWindow(button))
            continue;
        const RECT b = InParent(button);
        const RECT s = InParent(decoration);
        int x = 0, y = 0;
        // The decorations lie outside the buttons. In a vertical bar whose first button starts at
        // y = 20, a decoration 10 high goes to y = 10; the other one starts at the lower edge of
        // the second button.
        if (kind == kLessStatic) {
            x = vertical ? b.left : b.left - RectWidth(s);
            y = vertical ? b.top - RectHeight(s) : b.top;
        } else {
            x = vertical ? b.left : b.right;
            y = vertical ? b.bottom : b.top;
        }
        MoveTo(decoration, x + spec.offset.left, y + spec.offset.top);
    }
}

// Each call slips the part in between the bar and the sibling above it, so parts placed later lie
// beneath those placed earlier.
void CKV_ScrollBar::PlaceAbove(CWnd* part)
{
    // Directly above the bar: after the sibling that precedes the bar, or first of all.
    HWND before = ::GetWindow(m_hWnd, GW_HWNDPREV);
    ::SetWindowPos(part->GetSafeHwnd(), before ? before : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Gives the parts a common base pointer so that loops can treat them alike; null for a part not
// made and for a kind that names no single part.
CWnd* CKV_ScrollBar::Part(int kind) const
{
    switch (kind) {
    case kLessButton:
        return m_lessButton.get();
    case kMoreButton:
        return m_moreButton.get();
    case kFader:
        return m_fader.get();
    case kLessStatic:
        return m_lessStatic.get();
    case kMoreStatic:
        return m_moreStatic.get();
    default:
        return nullptr;
    }
}

CWnd* CKV_ScrollBar::CreatePart(int kind, bool create)
{
    // An existing part is returned as it is, so its listener is not registered a second time. With
    // create false this is only a lookup.
    if (CWnd* existing = Part(kind); existing || !create)
        return existing;
    switch (kind) {
    case kLessButton:
    case kMoreButton: {
        auto& slot = kind == kLessButton ? m_lessButton : m_moreButton;
        slot = std::make_unique<CKV_UniButton>();
        // Both buttons report to the same object; OnButtonEvent tells them apart by the sender's
        // address.
        slot->AddListener(static_cast<CKV_UniButtonListener*>(this));
        return slot.get();
    }
    case kFader:
        m_fader = std::make_unique<CKV_Fader>();
        m_fader->AddListener(static_cast<CKV_FaderListener*>(this));
        return m_fader.get();
    case kLessStatic:
        m_lessStatic = std::make_unique<CKV_Static>();
        return m_lessStatic.get();
    case kMoreStatic:
        m_moreStatic = std::make_unique<CKV_Static>();
        return m_moreStatic.get();
    default:
        return nullptr;
    }
}

void CKV_ScrollBar::DestroyParts(int kind)
{
    if (kind == kAllParts || kind == kLessButton)
        m_lessButton.reset();
    if (kind == kAllParts || kind == kMoreButton)
        m_moreButton.reset();
    if (kind == kAllParts || kind == kFader)
        m_fader.reset();
    if (kind == kAllParts || kind == kLessStatic)
        m_lessStatic.reset();
    if (kind == kAllParts || kind == kMoreStatic)
        m_moreStatic.reset();
}

void CKV_ScrollBar::SetFlags(DWORD flags)
{
    m_flags = flags;
    // Without a window only the flags are stored; the style and the parts wait for a call made
    // once it exists.
    if (!GetSafeHwnd())
        return;
    const LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    // Both writes start from the style read above, so with both flags set the later, vertical one
    // wins; with neither the style stays unchanged.
    if (flags & KVSB_FLAG_HORIZONTAL)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(SBS_VERT));
    if (flags & KVSB_FLAG_VERTICAL)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, style | static_cast<LONG_PTR>(SBS_VERT));
    if (!Skinned())
        return;
    // ShowScrollBar stores SW_HIDE and returns the command it replaced; the assignment puts that
    // one back, so hiding here leaves the remembered command unchanged.
    m_showCommand = ShowScrollBar(SW_HIDE);
    DestroyParts(kAllParts);
    // The starting point for the first WM_MOVE; with stale values OnMove would shift the parts by
    // the wrong distance.
    const RECT r = InParent(this);
    m_lastX = r.left;
    m_lastY = r.top;
}

// ---------------------------------------------------------------------------------------------
// Scroll information

int CKV_ScrollBar::SetScrollInfo(SCROLLINFO* info, bool redraw)
{
    if (!info)
        return 0;
    // The caller's structure is modified: its size field is set here whatever it held.
    info->cbSize = sizeof(SCROLLINFO);
    const int result = ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    if (!Skinned() || !m_fader)
        return result;
    // Read back in full because the caller's mask may have covered only some fields, while the
    // fader needs range, page and position together.
    SCROLLINFO si{sizeof(SCROLLINFO), kScrollInfoMask, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_CTL, &si);
    // The last reachable position: for 0 to 99 with a page of 10 it is 90. A page larger than the
    // range would push it below the minimum, so the next lines raise it to the minimum and keep it
    // an int.
    const long long top = static_cast<long long>(si.nMax) - si.nPage + 1;
    const int minimum = si.nMin;
    const int maximum = static_cast<int>(std::clamp<long long>(std::max<long long>(top, si.nMin), INT32_MIN, INT32_MAX));
    // The third argument is the middle of the range, 45 for 0 to 90, worked out in 64 bits because
    // the range may span nearly all ints.
    m_fader->SetRange(minimum, maximum, static_cast<int>(minimum + (static_cast<long long>(maximum) - minimum) / 2));
    // For a vertical bar position 20 of 90 becomes fader value 70, as the fader has its maximum at
    // the top.
    m_fader->SetPos(Vertical() ? Difference(maximum, si.nPos) : si.nPos, false, false);
    const long long span = static_cast<long long>(si.nMax) - si.nMin + 1;
    // The span counts both ends, so a page of 10 in 0 to 99 gives a thumb of 10 percent. The test
    // for zero guards the division, and without a page the thumb keeps its size.
    if (si.nPage != 0 && span != 0) {
        SetThumbSize(static_cast<float>(si.nPage * 100.0 / static_cast<double>(span)));
        m_fader->SetPageStep(static_cast<int>(std::min<UINT>(si.nPage, INT32_MAX)));
    }
    return result;
}

int CKV_ScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask)
{
    if (!info)
        return 0;
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    const int result = ::GetScrollInfo(m_hWnd, SB_CTL, info);
    // The tracking position is taken from the fader whatever the mask asks for, so a caller sees
    // where the thumb is now, converted back to scroll direction.
    if (Skinned() && m_fader)
        info->nTrackPos = Vertical() ? Difference(m_fader->GetMax(), m_fader->GetPos()) : m_fader->GetPos();
    return result;
}

int CKV_ScrollBar::SetScrollPos(int position, bool)
{
    if (!Skinned() || !m_fader)
        return ::SetScrollPos(m_hWnd, SB_CTL, position, TRUE);
    // Read before the fader moves, because OnFaderPosition writes the new position into the native
    // bar.
    const int previous = ::GetScrollPos(m_hWnd, SB_CTL);
    m_fader->SetPos(Vertical() ? Difference(m_fader->GetMax(), position) : position, true, false);
    return previous;
}

int CKV_ScrollBar::ShowScrollBar(int command)
{
    if (!Skinned())
        return ShowWindow(command);
    // In skinned mode the native window stays hidden whatever the command; only the parts obey it.
    // The result is then the previous command, not that of ShowWindow.
    ShowWindow(SW_HIDE);
    const int previous = std::exchange(m_showCommand, command);
    m_partsVisible = false;
    for (int kind = kLessButton; kind <= kMoreStatic; ++kind) {
        CWnd* part = Part(kind);
        if (!HasWindow(part))
            continue;
        part->ShowWindow(command);
        // One visible part is enough. A part inside a hidden parent counts as invisible, as the
        // system's test includes the ancestors.
        m_partsVisible = m_partsVisible || part->CWnd::IsWindowVisible();
    }
    return previous;
}

bool CKV_ScrollBar::IsWindowVisible() const
{
    // The native window is hidden in skinned mode and cannot answer, so the result of the last
    // ShowScrollBar call is used.
    return Skinned() ? m_partsVisible : CWnd::IsWindowVisible() != FALSE;
}

POINT CKV_ScrollBar::SetLineSteps(POINT steps)
{
    // The steps count only where OnButtonEvent moves the fader itself; an owner that gets line
    // messages chooses its own distance.
    const POINT previous{m_lineStepH, m_lineStepV};
    m_lineStepH = steps.x;
    m_lineStepV = steps.y;
    return previous;
}

void CKV_ScrollBar::SetThumbSize(float percent)
{
    if (!Skinned() || !m_fader)
        return;
    m_fader->SetThumbSizePercent(percent);
    if (m_flags & KVSB_FLAG_DYNAMICHIDE) {
        for (int kind = kLessButton; kind <= kMoreStatic; ++kind) {
            CWnd* part = Part(kind);
            if (!HasWindow(part))
                continue;
            const bool faderVisible = HasWindow(m_fader.get()) && m_fader->CWnd::IsWindowVisible();
            if (percent >= 100.0f && faderVisible)
                part->ShowWindow(SW_HIDE);
            else if (percent < 100.0f && !faderVisible)
                part->ShowWindow(SW_SHOW);
        }
    }
    if (HasWindow(m_fader.get()))
        m_fader->Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Events of the parts

HWND CKV_ScrollBar::Owner() const
{
    // An owner that was set explicitly comes first, as long as its window still exists. A child
    // window has no GW_OWNER window, so the search then ends at the parent.
    if (m_hWndOwner && ::IsWindow(m_hWndOwner))
        return m_hWndOwner;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    return owner ? owner : ::GetParent(m_hWnd);
}

void CKV_ScrollBar::SendScroll(WORD code, int position)
{
    if (m_flags & KVSB_FLAG_NO_MESSAGES)
        return;
    // The message has only 16 bits for the position: 70000 arrives as 4464. A receiver with larger
    // ranges has to read the scroll information instead.
    const UINT message = Vertical() ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageA(Owner(), message, MAKEWPARAM(code, static_cast<WORD>(position & 0xFFFF)),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CKV_ScrollBar::OnButtonEvent(CKV_Sender* sender)
{
    // The extra pointer test keeps a sender with a null address from matching a button that does
    // not exist.
    const bool less = sender && sender->sender == static_cast<void*>(m_lessButton.get()) && m_lessButton;
    const bool more = sender && sender->sender == static_cast<void*>(m_moreButton.get()) && m_moreButton;
    if (!less && !more)
        return;
    // With this flag the owner decides: it gets line messages and has to set the new position
    // itself. Without it the bar moves its fader directly.
    const bool messages = m_flags & KVSB_FLAG_NOINTERNALUPDATE;
    CKV_Fader* f = m_fader.get();
    const int p = f ? f->GetPos() : 0;
    // Up means a higher fader value here. With a range of 0 to 90 and a step of 1, the first
    // button takes the fader from 70 to 71, so the scroll position goes from 20 to 19. At the top
    // end, value 90, no line-up message is sent.
    if (Vertical()) {
        if (messages) {
            if (less && (!f || p < f->GetMax()))
                SendScroll(SB_LINEUP);
            if (more && (!f || p > f->GetMin()))
                SendScroll(SB_LINEDOWN);
        } else if (f) {
            // Sum and Difference stop at the int limits, so a large step cannot wrap round to the
            // other end.
            f->SetPos(less ? Sum(p, m_lineStepV) : Difference(p, m_lineStepV), true, false);
        }
    } else {
        if (messages) {
            if (less)
                SendScroll(SB_LINELEFT);
            if (more && (!f || p < f->GetMax()))
                SendScroll(SB_LINERIGHT);
        } else if (f) {
            f->SetPos(less ? Difference(p, m_lineStepH) : Sum(p, m_lineStepH), true, false);
        }
    }
    // Collected after the messages and the fader's move, so listeners see their effect;
    // SendMessage returns only when the owner has handled the message.
    SCROLLINFO info{};
    GetScrollInfo(&info, kScrollInfoMask);
    // The bar is named by its CScrollBar part. With several base classes the address depends on
    // the cast, so a listener comparing addresses must use the same one.
    CKV_Sender self(static_cast<CScrollBar*>(this), GetDlgCtrlID());
    FireButton(&self, &info, less);
}

void CKV_ScrollBar::OnFaderPosition(CKV_Sender*, int pos, int)
{
    const int max = m_fader ? m_fader->GetMax() : 0;
    // Turns the fader's value back into a scroll position: 70 of 90 in a vertical bar is position
    // 20.
    const int position = Vertical() ? Difference(max, pos) : pos;
    // The owner is told before the native position changes, so while handling the message it still
    // finds the old position there; the listeners called at the end find the new one.
    SendScroll(SB_THUMBPOSITION, position);
    ::SetScrollPos(m_hWnd, SB_CTL, position, TRUE);
    SCROLLINFO info{};
    GetScrollInfo(&info, kScrollInfoMask);
    CKV_Sender self(static_cast<CScrollBar*>(this), GetDlgCtrlID());
    FirePositionChanged(&self, &info);
}

bool CKV_ScrollBar::OnFaderPageRequest(CKV_Sender*, int step)
{
    // True means that no message was sent, false that the owner was asked to scroll a page. Both
    // the flag for owner updates and permission to send messages are needed for the latter.
    if (!(m_flags & KVSB_FLAG_NOINTERNALUPDATE) || (m_flags & KVSB_FLAG_NO_MESSAGES))
        return true;
    CKV_Fader* f = m_fader.get();
    const int p = f ? f->GetPos() : 0;
    WORD code = 0;
    bool send = false;
    // A positive step leads towards the top in a vertical bar and to the right in a horizontal
    // one. A vertical fader already at the end in question causes no message; without a fader the
    // message is sent.
    if (Vertical()) {
        code = step > 0 ? SB_PAGEUP : SB_PAGEDOWN;
        send = step > 0 ? (!f || p < f->GetMax()) : (!f || p > f->GetMin());
    } else {
        code = step < 0 ? SB_PAGELEFT : SB_PAGERIGHT;
        send = step < 0 || !f || p < f->GetMax();
    }
    if (!send)
        return true;
    SendScroll(code);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CKV_ScrollBar::OnMove(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_MOVE, wParam, lParam);
    // Read as signed values, since a bar can lie left of or above its parent's origin.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (Skinned()) {
        for (int kind = kLessButton; kind <= kMoreStatic; ++kind) {
            CWnd* part = Part(kind);
            if (!HasWindow(part))
                continue;
            const RECT r = InParent(part);
            // The parts are siblings and do not move along by themselves. Each gets the distance
            // the bar moved, so its offset is kept: a bar going from x = 100 to 130 shifts every
            // part by 30.
            MoveTo(part, r.left + x - m_lastX, r.top + y - m_lastY);
        }
    }
    // Recorded in plain mode as well, so the next move is measured from the true position.
    m_lastX = x;
    m_lastY = y;
    return result;
}

LRESULT CKV_ScrollBar::OnSize(WPARAM wParam, LPARAM lParam)
{
    // The layout needs both buttons and the fader; if one is missing, the parts keep their sizes
    // and places.
    if (Skinned() && HasWindow(m_lessButton.get()) && HasWindow(m_moreButton.get()) && HasWindow(m_fader.get())) {
        RECT c{};
        GetClientRect(&c);
        const RECT s = InParent(this);
        const RECT less = InParent(m_lessButton.get()), more = InParent(m_moreButton.get());
        const RECT fader = InParent(m_fader.get());
        // Sets the same percentage again after the fader's length has changed; a negative value is
        // not passed back.
        auto refreshThumb = [&] {
            const float percent = m_fader->GetThumbSizePercent();
            if (percent >= 0.0f)
                m_fader->SetThumbSizePercent(percent);
        };
        // A bar shorter than its two buttons leaves the fader no room (size 0).
        if (m_flags & KVSB_FLAG_HORIZONTAL) {
            // The first button and the fader's start stay put; the fader takes what the buttons
            // leave. A bar 200 wide with buttons of 17 gives 166, one of 30 gives -4 and so 0.
            const int width = std::max(0, RectWidth(c) - RectWidth(less) - RectWidth(more));
            m_fader->SetWindowPos(nullptr, 0, 0, width, RectHeight(fader), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            MoveTo(m_moreButton.get(), s.left + RectWidth(c) - RectWidth(more), more.top);
            refreshThumb();
        }
        if (m_flags & KVSB_FLAG_VERTICAL) {
            const int height = std::max(0, RectHeight(c) - RectHeight(less) - RectHeight(more));
            m_fader->SetWindowPos(nullptr, 0, 0, RectWidth(fader), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The second button follows the bar's far end; only its coordinate along the bar
            // changes.
            MoveTo(m_moreButton.get(), more.left, s.top + RectHeight(c) - RectHeight(more));
            refreshThumb();
        }
    }
    return DefWindowProc(WM_SIZE, wParam, lParam);
}
