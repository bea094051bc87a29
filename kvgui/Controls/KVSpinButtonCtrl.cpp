/*
 * Draws an up-down control's arrows from prepared pictures while the default window procedure goes
 * on changing the value. ApplyTemplate runs the set-up steps that its option bits select, and
 * SetFlags has to come before SetImage: it splits the client area into an upper and a lower half,
 * SetImage cuts pictures to the size of those halves, and HitTest and OnPaint use the same
 * rectangles. The mouse and timer handlers change bits in m_state and repaint; OnPaint chooses the
 * pictures from these bits. Without KVSP_FLAG_OWNERDRAWN the handlers only pass their messages on.
 */
#include "kvgui/Controls/KVSpinButtonCtrl.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CKV_SpinButtonCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CKV_SpinButtonCtrl, CSpinButtonCtrl)
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

namespace {

bool SpinRectIsZero(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Right and bottom edges are outside, so the border between the halves belongs to one of them:
// with halves 0..10 and 10..21, a point at y = 10 is in the lower one only.
bool SpinContains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

CKV_SpinButtonCtrl::CKV_SpinButtonCtrl() = default;

CKV_SpinButtonCtrl::~CKV_SpinButtonCtrl() = default;

bool CKV_SpinButtonCtrl::OwnerDrawn() const
{
    return (m_flags & KVSP_FLAG_OWNERDRAWN) != 0;
}

// Stops with false at a failed subclass or creation and leaves the later steps undone. A picture
// that SetImage refuses does not change the result.
bool CKV_SpinButtonCtrl::ApplyTemplate(CWnd* dialog, int id, const SpinButtonTemplate* t)
{
    if (!dialog || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVSP_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if ((o & KVSP_OPT_CREATE) && !Create(t->style, t->rect, dialog, static_cast<UINT>(id)))
        return false;
    // The move precedes SetFlags, which enlarges the window from where it then stands and measures
    // the halves from the outcome.
    if ((o & KVSP_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVSP_OPT_INIT)
        SetFlags(t->flags, &t->correction);
    if (o & KVSP_OPT_SETDIBS)
        for (int i = 0; i < kImageCount; ++i)
            SetImage(i, t->dibs[i], &t->placements[i], &t->borders[i]);
    return true;
}

// Without a window only the flags are stored and the halves keep their old values.
void CKV_SpinButtonCtrl::SetFlags(DWORD flags, const RECT* correction)
{
    m_flags = flags;
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    if (correction && !SpinRectIsZero(*correction)) {
        RECT r{};
        ::GetWindowRect(self, &r);
        // A child window is positioned in its parent's client coordinates, so the screen rectangle
        // is converted first.
        if (HWND parent = ::GetParent(self))
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        // Each side moves outward by its own amount: a window from 100 to 116 with left 2 and
        // right 3 becomes 98 to 119. The start is the present size, so a second call with the same
        // correction enlarges it again.
        r.left -= correction->left;
        r.top -= correction->top;
        r.right += correction->right;
        r.bottom += correction->bottom;
        ::SetWindowPos(self, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (flags & KVSP_FLAG_NOOVERLAP) {
        if (HWND buddy = GetBuddyHandle()) {
            const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_STYLE));
            RECT mine{};
            RECT theirs{};
            ::GetWindowRect(self, &mine);
            ::GetWindowRect(buddy, &theirs);
            // The buddy's visible part ends where this control begins. A buddy from 100 to 200
            // with this control at 184 on its right keeps a region from 0 to 84; with this control
            // from 100 to 116 on its left, the region runs from 16 to 100.
            if (style & UDS_ALIGNRIGHT)
                theirs.right = std::min(theirs.right, mine.left);
            else if (style & UDS_ALIGNLEFT)
                theirs.left = std::max(theirs.left, mine.right);
            const int width = std::max<LONG>(0, theirs.right - theirs.left);
            RECT buddyWindow{};
            ::GetWindowRect(buddy, &buddyWindow);
            // The region is in the buddy's own coordinates: clipped on the left means it starts
            // further right in the buddy's window.
            const int x = (style & UDS_ALIGNLEFT) ? static_cast<int>(theirs.left - buddyWindow.left) : 0;
            // Once SetWindowRgn has accepted the region it belongs to the system, so it must not
            // be deleted or used here afterwards.
            HRGN region = ::CreateRectRgn(x, 0, x + width, buddyWindow.bottom - buddyWindow.top);
            ::SetWindowRgn(buddy, region, FALSE);
        }
    }
    ::GetClientRect(self, &m_clientRect);
    // With an odd height the lower half gets the extra row: 21 rows are split into 10 and 11.
    const int half = (m_clientRect.bottom - m_clientRect.top) / 2;
    m_upRect = {m_clientRect.left, m_clientRect.top, m_clientRect.right, m_clientRect.top + half};
    m_downRect = {m_clientRect.left, m_clientRect.top + half, m_clientRect.right, m_clientRect.bottom};
}

// False means a bad index or a source outside the bitmap, and the stored rectangle is then
// unchanged. True does not promise a new picture: a null bitmap, an empty source, an empty half or
// a failed copy keeps the old one.
bool CKV_SpinButtonCtrl::SetImage(int index, const CKV_DIB* bitmap, const RECT* source, const RECT* borders)
{
    if (index < 0 || index >= kImageCount)
        return false;
    // A null source falls back on the rectangle last stored for this index.
    RECT wanted = m_sourceRects[index];
    if (source)
        wanted = *source;
    if (!bitmap) {
        m_sourceRects[index] = wanted;
        return true;
    }
    if (wanted.left < 0 || wanted.top < 0 || wanted.right > bitmap->Width() || wanted.bottom > bitmap->AbsHeight())
        return false;
    m_sourceRects[index] = wanted;
    if (wanted.right <= wanted.left || wanted.bottom <= wanted.top)
        return true; // nothing to cut out: the image stays as it was
    // Even indexes belong to the upper half, odd ones to the lower. The picture is requested at
    // the half's present size, and OnPaint later passes only a position, so a resized control
    // needs its pictures set again.
    const RECT& part = (index % 2 == 0) ? m_upRect : m_downRect;
    const int width = part.right - part.left;
    const int height = part.bottom - part.top;
    if (width <= 0 || height <= 0)
        return true;
    auto image = std::make_unique<CKV_DIB>();
    const RECT none{};
    if (!image->CopyRectBordered(bitmap, &wanted, borders ? borders : &none, width, height, 1, nullptr, 1))
        return true;
    m_images[index] = std::move(image);
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return true;
}

int CKV_SpinButtonCtrl::HitTest(const POINT* point) const
{
    POINT p{};
    if (point) {
        p = *point;
    } else {
        ::GetCursorPos(&p);
        ::ScreenToClient(GetSafeHwnd(), &p);
    }
    if (SpinContains(m_upRect, p))
        return 1;
    if (SpinContains(m_downRect, p))
        return 2;
    return 0;
}

// The control keeps ownership; the pointer is good only until SetImage replaces that picture.
const CKV_DIB* CKV_SpinButtonCtrl::GetImage(int index) const
{
    return index >= 0 && index < kImageCount ? m_images[index].get() : nullptr;
}

RECT CKV_SpinButtonCtrl::GetSourceRect(int index) const
{
    return index >= 0 && index < kImageCount ? m_sourceRects[index] : RECT{};
}

// Paints at once instead of waiting for the queue, so a pressed arrow shows before the default
// processing goes on.
void CKV_SpinButtonCtrl::Repaint()
{
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CKV_SpinButtonCtrl::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(WM_NCCALCSIZE, wParam, lParam);
}

LRESULT CKV_SpinButtonCtrl::OnEraseBkgnd(WPARAM wParam, LPARAM lParam)
{
    if (!OwnerDrawn())
        return DefWindowProc(WM_ERASEBKGND, wParam, lParam);
    // Reports the background as erased. OnPaint copies the whole client area from memory, and
    // erasing first would only flicker.
    return 1;
}

LRESULT CKV_SpinButtonCtrl::OnPaint(WPARAM wParam, LPARAM lParam)
{
    if (!OwnerDrawn())
        return DefWindowProc(WM_PAINT, wParam, lParam);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (dc && width > 0 && height > 0) {
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // Pressed wins over highlighted. With kUpPressed and kOverUp both set, the upper half uses
        // picture 2 while the untouched lower half uses picture 1.
        const int up = (m_state & kUpPressed) ? 2 : (m_state & kOverUp) ? 4 : 0;
        const int down = (m_state & kDownPressed) ? 3 : (m_state & kOverDown) ? 5 : 1;
        if (m_images[up])
            m_images[up]->Draw(memory, m_upRect.left, m_upRect.top);
        if (m_images[down])
            m_images[down]->Draw(memory, m_downRect.left, m_downRect.top);
        ::BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }
    ::EndPaint(GetSafeHwnd(), &ps);
    return 0;
}

LRESULT CKV_SpinButtonCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (OwnerDrawn()) {
        // The casts keep the sign: under capture the mouse can be left of or above the window, and
        // 0xFFFE must read as -2.
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int part = HitTest(&p);
        if (part == 1)
            m_state |= kUpPressed;
        else if (part == 2)
            m_state |= kDownPressed;
        ::SetCapture(GetSafeHwnd());
        Repaint();
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CKV_SpinButtonCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (OwnerDrawn()) {
        // Both bits are cleared wherever the button is released, since the mouse may have left the
        // half it pressed.
        m_state &= ~(kUpPressed | kDownPressed);
        if (::GetCapture() == GetSafeHwnd())
            ::ReleaseCapture();
        Repaint();
    }
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CKV_SpinButtonCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    // While the hover timer runs, OnTimer alone looks after the highlight; this handler only
    // starts it.
    if (OwnerDrawn() && !m_hoverTimer) {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int part = HitTest(&p);
        const DWORD bit = part == 1 ? kOverUp : part == 2 ? kOverDown : 0;
        if (bit && !(m_state & bit)) {
            m_state = (m_state & ~(kOverUp | kOverDown)) | bit;
            Repaint();
            m_hoverTimer = SetTimer(kHoverTimer, kHoverPeriod, nullptr);
        } else if (!bit && (m_state & (kOverUp | kOverDown))) {
            // Reached when SetTimer gave no timer, as OnTimer otherwise clears the highlight
            // itself.
            m_state &= ~(kOverUp | kOverDown);
            Repaint();
        }
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

// Polls the cursor, because no mouse move arrives once the mouse has left the window. Other timers
// go to the default handling, which needs them for its auto-repeat.
LRESULT CKV_SpinButtonCtrl::OnTimer(WPARAM wParam, LPARAM lParam)
{
    if (!OwnerDrawn() || wParam != kHoverTimer || !m_hoverTimer)
        return DefWindowProc(WM_TIMER, wParam, lParam);
    const int part = HitTest(nullptr);
    const DWORD bit = part == 1 ? kOverUp : part == 2 ? kOverDown : 0;
    if (!bit) {
        m_state &= ~(kOverUp | kOverDown);
        KillTimer(kHoverTimer);
        m_hoverTimer = 0;
        Repaint();
    } else if (!(m_state & bit)) {
        // Going straight from one arrow to the other swaps the highlight and keeps the timer; a
        // mouse still over the same arrow causes no repaint.
        m_state = (m_state & ~(kOverUp | kOverDown)) | bit;
        Repaint();
    }
    return 0;
}
