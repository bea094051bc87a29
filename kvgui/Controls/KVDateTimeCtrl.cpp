/*
 * Skins a system date-time picker: ApplyTemplate creates or subclasses the window, then Init lays
 * a button over the arrow and subclasses the picker's up-down child. Presses of the button come
 * back through the listener interface and are sent to the picker as mouse messages on its arrow.
 * One background bitmap serves both the client area and the extra edge, so the sizing, erasing and
 * frame painting in WindowProc all depend on the same m_ncEdge.
 */
#include "kvgui/Controls/KVDateTimeCtrl.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CKV_DateTimeCtrl, CDateTimeCtrl)

bool CKV_DateTimeCtrlListenerAccu::FireCustomButton(CKV_Sender* s, CKV_UniButton* button, const UniButtonTemplate* t)
{
    return FanOutFirstTrue<CKV_DateTimeCtrlListener>(
        m_guard, 0x1, [&](CKV_DateTimeCtrlListener* l) { return l->OnDateTimeCustomButton(s, button, t); });
}

bool CKV_DateTimeCtrlListenerAccu::FireCustomSpin(CKV_Sender* s, CKV_SpinButtonCtrl* spin, const SpinButtonTemplate* t)
{
    return FanOutFirstTrue<CKV_DateTimeCtrlListener>(
        m_guard, 0x2, [&](CKV_DateTimeCtrlListener* l) { return l->OnDateTimeCustomSpin(s, spin, t); });
}

CKV_DateTimeCtrl::CKV_DateTimeCtrl()
{
    m_button.AddListenerWithMask(this, 0);
}

CKV_DateTimeCtrl::~CKV_DateTimeCtrl()
{
    // m_button is destroyed after this body has run, so the listener pointer is taken out first;
    // otherwise the button could call into a half-destroyed object.
    m_button.RemoveListener(this);
    if (m_font)
        ::DeleteObject(m_font);
}

// False only for a null template or when the window cannot be created or subclassed; what the
// later steps answer is not passed on.
bool CKV_DateTimeCtrl::ApplyTemplate(const DateTimeTemplate* t)
{
    if (!t)
        return false;
    const DWORD o = t->options;
    CWnd* parent = t->parent ? CWnd::FromHandle(t->parent) : nullptr;
    if ((o & KVDTC_OPTION_CREATE) && !GetSafeHwnd()) {
        if (!CreateEx(t->reserved, DATETIMEPICK_CLASSA, "", t->style, t->rect.left, t->rect.top,
                      t->rect.right - t->rect.left, t->rect.bottom - t->rect.top, t->parent,
                      static_cast<UINT_PTR>(t->id)))
            return false;
    }
    // Skipped when the create step has just made a window, so a template with both options creates
    // and does not subclass.
    if ((o & KVDTC_OPTION_SUBCLASS) && !GetSafeHwnd()) {
        if (!parent || !SubclassDlgItem(static_cast<UINT>(t->id), parent))
            return false;
    }
    if ((o & KVDTC_OPTION_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // The size and the edge are settled before Init, because the drop button is placed from the
    // client area they leave.
    if (o & KVDTC_OPTION_NONCLIENTEDGE)
        SetNonClientEdge(t->nonclientedge);
    if (o & KVDTC_OPTION_INIT)
        Init(t->flags, t->dropdownTemplate, t->spinTemplate);
    if (o & KVDTC_OPTION_SETFONT)
        SetFontIndirect(t->font, false);
    if (o & KVDTC_OPTION_BACKGROUND)
        SetBackground(t->backgroundDib, t->background);
    return true;
}

bool CKV_DateTimeCtrl::Init(DWORD flags, const UniButtonTemplate* button, const SpinButtonTemplate* spin)
{
    m_flags = flags;
    if (flags & KVDTC_FLAG_CUSTOMDROPDOWN)
        MakeDropButton(button);
    if (flags & KVDTC_FLAG_CUSTOMSPIN)
        MakeSpin(spin);
    return true;
}

RECT CKV_DateTimeCtrl::ArrowArea() const
{
    RECT client{};
    if (GetSafeHwnd())
        ::GetClientRect(GetSafeHwnd(), &client);
    // With a client width of 120 and a scroll bar width of 17, the strip runs from x = 103 to 120.
    return RECT{client.right - ::GetSystemMetrics(SM_CXVSCROLL), client.top, client.right, client.bottom};
}

void CKV_DateTimeCtrl::MakeDropButton(const UniButtonTemplate* t)
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    const RECT area = ArrowArea();
    DWORD style = WS_CHILD | WS_VISIBLE | 0x100;
    if (!::IsWindowEnabled(self))
        style |= WS_DISABLED;
    // A repeated call keeps the existing button window and only applies the look again.
    if (!m_button.GetSafeHwnd() && !m_button.Create("", style, area, this, kButtonId))
        return;
    CKV_Sender sender(this, ::GetDlgCtrlID(self));
    if (!FireCustomButton(&sender, &m_button, t) && t) {
        // The button stays where the arrow is: the template gives its look.
        UniButtonTemplate copy = *t;
        copy.options &= ~static_cast<DWORD>(KVB_OPT_CREATE | KVB_OPT_SUBCLASS | KVB_OPT_MOVEWINDOW);
        m_button.ApplyTemplate(this, kButtonId, &copy);
    }
    // Keeps the picker's own painting from drawing over the button.
    const LONG_PTR own = ::GetWindowLongPtrA(self, GWL_STYLE);
    ::SetWindowLongPtrA(self, GWL_STYLE, own | WS_CLIPCHILDREN);
}

// False when the picker has no window or no child besides the drop button, or when subclassing
// fails. A spin that is already attached is kept and only gets the template again.
bool CKV_DateTimeCtrl::MakeSpin(const SpinButtonTemplate* t)
{
    HWND self = GetSafeHwnd();
    HWND child = self ? ::GetWindow(self, GW_CHILD) : nullptr;
    // The drop button may be the first child; the picker's own up-down control is the other one.
    if (child && child == m_button.GetSafeHwnd())
        child = ::GetWindow(child, GW_HWNDNEXT);
    if (!child)
        return false;
    if (!m_spin.GetSafeHwnd() && !m_spin.SubclassWindow(child))
        return false;
    CKV_Sender sender(this, ::GetDlgCtrlID(self));
    if (!FireCustomSpin(&sender, &m_spin, t) && t) {
        SpinButtonTemplate copy = *t;
        copy.options &= ~static_cast<DWORD>(KVSP_OPT_CREATE | KVSP_OPT_SUBCLASS);
        m_spin.ApplyTemplate(this, ::GetDlgCtrlID(child), &copy);
    }
    return true;
}

// Answers the previous edge. Without a window the new value is only stored.
RECT CKV_DateTimeCtrl::SetNonClientEdge(const RECT& edge)
{
    const RECT old = m_ncEdge;
    m_ncEdge = edge;
    HWND self = GetSafeHwnd();
    if (!self)
        return old;
    const DWORD ex = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_EXSTYLE));
    // The system's client edge would take its own border in addition to m_ncEdge, so the style is
    // removed.
    const bool removeEdge = (ex & WS_EX_CLIENTEDGE) != 0;
    if (removeEdge)
        ::SetWindowLongPtrA(self, GWL_EXSTYLE, ex & ~static_cast<DWORD>(WS_EX_CLIENTEDGE));
    // A window keeps its old frame until SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE,
    // where the new edge is applied.
    if (removeEdge || !::EqualRect(&old, &edge))
        ::SetWindowPos(self, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return old;
}

void CKV_DateTimeCtrl::SetFontIndirect(const LOGFONTA& font, bool redraw)
{
    HFONT made = ::CreateFontIndirectA(&font);
    if (!made)
        return;
    if (GetSafeHwnd())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), redraw ? TRUE : FALSE);
    // WM_SETFONT hands over the handle without copying the font, so the old one may go only after
    // the control has received its successor. m_font stays owned here until the next change or the
    // destructor.
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
}

bool CKV_DateTimeCtrl::SetBackground(const CKV_DIB* bitmap, const BitmapPlacement& placement)
{
    // A null or empty bitmap leaves the previous background and placement in place.
    if (!bitmap || bitmap->IsEmpty())
        return false;
    m_backgroundPlacement = placement;
    RECT source = placement.source;
    // An empty or inverted source rectangle stands for the whole bitmap.
    if (source.right <= source.left || source.bottom <= source.top)
        source = {0, 0, bitmap->Width(), bitmap->AbsHeight()};
    m_backgroundDib.Free();
    return m_backgroundDib.CopyRect(bitmap, &source) != 0;
}

void CKV_DateTimeCtrl::Forward(UINT message, UINT flags, POINT point)
{
    if (!GetSafeHwnd())
        return;
    const RECT area = ArrowArea();
    // The point is taken as relative to the button, which starts at the corner of the arrow strip:
    // with the strip at x = 103, (5, 8) becomes (108, 8) in the picker.
    SendMessage(message, flags, MAKELPARAM(point.x + area.left, point.y + area.top));
}

void CKV_DateTimeCtrl::OnButtonPressed(CKV_Sender*, UINT flags, POINT point)
{
    Forward(WM_LBUTTONDOWN, flags, point);
}

void CKV_DateTimeCtrl::OnButtonReleased(CKV_Sender*, UINT flags, POINT point)
{
    Forward(WM_LBUTTONUP, flags, point);
}

BOOL CKV_DateTimeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Default colours, no brush of its own.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)
        return FALSE;
    return CDateTimeCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CKV_DateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ENABLE: {
        const LRESULT r = CDateTimeCtrl::WindowProc(message, wParam, lParam);
        // WM_ENABLE goes only to the window being enabled or disabled, not to its children, so the
        // button has to be switched here.
        if ((m_flags & KVDTC_FLAG_CUSTOMDROPDOWN) && m_button.GetSafeHwnd())
            m_button.EnableWindow(wParam != 0);
        return r;
    }
    case WM_ERASEBKGND:
        if (HasBackground()) {
            RECT client{};
            GetClientRect(&client);
            HDC memory = ::CreateCompatibleDC(reinterpret_cast<HDC>(wParam));
            HBITMAP bitmap = ::CreateCompatibleBitmap(reinterpret_cast<HDC>(wParam), m_backgroundDib.Width(),
                                                      m_backgroundDib.AbsHeight());
            HGDIOBJ old = ::SelectObject(memory, bitmap);
            // DrawImagePlacement takes its source as a device context, hence the detour through a
            // memory bitmap.
            m_backgroundDib.Draw(memory, 0, 0);
            BitmapPlacement placement = m_backgroundPlacement;
            // Only the inner part belongs to the client area; the rim is drawn by WM_NCPAINT. A
            // 200 by 30 bitmap with edges of 4 gives the source (4, 4, 196, 26).
            placement.source = {m_ncEdge.left, m_ncEdge.top, m_backgroundDib.Width() - m_ncEdge.right,
                                m_backgroundDib.AbsHeight() - m_ncEdge.bottom};
            DrawImagePlacement(reinterpret_cast<HDC>(wParam), client, memory, placement);
            ::SelectObject(memory, old);
            ::DeleteObject(bitmap);
            ::DeleteDC(memory);
            // Nonzero reports the background as erased; going on to the base class could paint
            // over the picture.
            return 1;
        }
        break;
    case WM_NCCALCSIZE: {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it is a single RECT. Either is shrunk in place before the
        // base class sees it.
        RECT* client =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (client) {
            client->left += m_ncEdge.left;
            client->top += m_ncEdge.top;
            // The clamp turns an oversized edge into an empty client area instead of an inverted
            // one: left 10 and right 12 with edges of 4 give left 14 and right max(14, 8) = 14.
            client->right = std::max(client->left, client->right - m_ncEdge.right);
            client->bottom = std::max(client->top, client->bottom - m_ncEdge.bottom);
        }
        break;
    }
    case WM_NCPAINT:
        if (HasBackground() && !::IsRectEmpty(&m_ncEdge)) {
            HWND self = GetSafeHwnd();
            HDC dc = ::GetWindowDC(self);
            RECT window{};
            ::GetWindowRect(self, &window);
            // A window DC has its origin at the window's corner, so sizes are needed, not screen
            // coordinates. The clipping below leaves only the rim, and the picture stretched over
            // the whole window does not touch the client area.
            const int width = window.right - window.left, height = window.bottom - window.top;
            const int saved = ::SaveDC(dc);
            ::ExcludeClipRect(dc, m_ncEdge.left, m_ncEdge.top, width - m_ncEdge.right, height - m_ncEdge.bottom);
            m_backgroundDib.StretchDraw(dc, 0, 0, width, height, 0, 0, m_backgroundDib.Width(),
                                        m_backgroundDib.AbsHeight(), SRCCOPY);
            ::RestoreDC(dc, saved);
            ::ReleaseDC(self, dc);
        }
        break;
    default:
        break;
    }
    return CDateTimeCtrl::WindowProc(message, wParam, lParam);
}
