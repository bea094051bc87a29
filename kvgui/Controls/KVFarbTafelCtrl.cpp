/*
 * Shows a picture on which the user picks two numbers at once with a small cross-hair, x running
 * from left to right and y from bottom to top. Mouse input sets the cursor pixel and UpdateValues
 * turns it into values; SetValues and a double click go the other way through PlaceCursor. Both
 * conversions rely on m_clientRect, which ApplyTemplate and OnSize refresh, and on ranges that are
 * not empty, which the two range setters ensure. Changes made with the mouse reach the parent as a
 * posted message, while SetValues posts nothing.
 */
#include "kvgui/Controls/KVFarbTafelCtrl.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <climits>
#include <cmath>

IMPLEMENT_DYNCREATE(CKV_FarbTafelCtrl, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_FarbTafelCtrl, CBaseCtrl)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_DESTROY, OnDestroy)
END_MESSAGE_MAP()

CKV_FarbTafelCtrl::CKV_FarbTafelCtrl()
{
    MakePen();
}

CKV_FarbTafelCtrl::~CKV_FarbTafelCtrl()
{
    // The window goes first: its WM_DESTROY runs OnDestroy, which deletes the pen and nulls the
    // handle, so the test below does not delete it twice.
    if (GetSafeHwnd())
        DestroyWindow();
    if (m_pen)
        ::DeleteObject(m_pen);
}

void CKV_FarbTafelCtrl::MakePen()
{
    if (m_pen)
        ::DeleteObject(m_pen);
    m_pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

BOOL CKV_FarbTafelCtrl::ApplyTemplate(const FarbTafelTemplate* t)
{
    if (!t)
        return FALSE;
    const bool existed = GetSafeHwnd() != nullptr;
    CWnd* parent = t->parent ? CWnd::FromHandle(t->parent) : nullptr;
    const DWORD o = t->options;
    if ((o & KVFTC_OPTION_CREATE) && !GetSafeHwnd()) {
        if (!CreateEx(t->reserved, "Static", nullptr, t->style, t->rect.left, t->rect.top, t->rect.right - t->rect.left,
                      t->rect.bottom - t->rect.top, t->parent, static_cast<UINT_PTR>(t->id)))
            return FALSE;
    }
    if ((o & KVFTC_OPTION_SUBCLASS) && !existed) {
        if (!parent || !SubclassDlgItem(static_cast<UINT>(t->id), parent))
            return FALSE;
    }
    if ((o & KVFTC_OPTION_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // A created or subclassed window may not have seen a WM_SIZE yet: take its size now.
    if (GetSafeHwnd())
        GetClientRect(&m_clientRect);
    if (o & KVFTC_OPTION_INIT)
        Init(t->backgroundDib, &t->placement, t->flags);
    return TRUE;
}

// The flags must be stored before FitToPicture reads them. The pen is made anew because OnDestroy
// deletes it, so a recreated window needs this call. A rejected picture part is not reported; the
// previous picture then stays.
void CKV_FarbTafelCtrl::Init(CKV_DIB* picture, const RECT* source, DWORD flags)
{
    m_flags = flags;
    MakePen();
    SetPicturePart(picture, source);
    FitToPicture();
}

BOOL CKV_FarbTafelCtrl::SetPicturePart(CKV_DIB* picture, const RECT* source)
{
    // The old rectangle is kept so that a part outside the picture can be undone. Without a source
    // the previous rectangle is tried on the new picture.
    const RECT old = m_sourceRect;
    if (source)
        m_sourceRect = *source;
    // A picture without header counts as -1 by -1, so nothing fits it.
    const int width = picture && !picture->IsEmpty() ? picture->Width() : -1;
    const int height = picture && !picture->IsEmpty() ? picture->AbsHeight() : -1;
    if (m_sourceRect.left < 0 || m_sourceRect.top < 0 || m_sourceRect.right > width || m_sourceRect.bottom > height) {
        m_sourceRect = old;
        return FALSE;
    }
    m_picture.Free();
    return m_picture.CopyRect(picture, &m_sourceRect) ? TRUE : FALSE;
}

void CKV_FarbTafelCtrl::FitToPicture()
{
    if ((m_flags & KVFTC_FLAG_BITMAPSIZE) && !m_picture.IsEmpty() && m_picture.GetBits() && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, m_picture.Width(), m_picture.AbsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CKV_FarbTafelCtrl::SetXRange(int minimum, int maximum)
{
    // PlaceCursor divides by the range, so an empty one is refused and the old range stays. A
    // reversed range is allowed.
    if (minimum == maximum)
        return false;
    m_xMin = minimum;
    m_xMax = maximum;
    return true;
}

bool CKV_FarbTafelCtrl::SetYRange(int minimum, int maximum)
{
    if (minimum == maximum)
        return false;
    m_yMin = minimum;
    m_yMax = maximum;
    return true;
}

void CKV_FarbTafelCtrl::SetValues(int x, int y)
{
    m_xValue = x;
    m_yValue = y;
    PlaceCursor();
}

void CKV_FarbTafelCtrl::Post()
{
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (parent && parent->GetSafeHwnd())
        ::PostMessageA(parent->GetSafeHwnd(), KVFTC_MSG_CHANGED, reinterpret_cast<WPARAM>(this), 0);
}

// Maps the cursor to values by proportion, multiplying before dividing so that the integer
// division loses little. With a range of 0 to 100 and a width of 200, cursor 50 gives 25; y is
// measured from the bottom edge, so at height 100 row 25 gives 75.
void CKV_FarbTafelCtrl::UpdateValues()
{
    const long long w = m_clientRect.right - m_clientRect.left;
    const long long h = m_clientRect.bottom - m_clientRect.top;
    // An empty client area has no place to map: nothing changes.
    if (w == 0 || h == 0)
        return;
    const long long newX = m_xMin + (static_cast<long long>(m_xMax) - m_xMin) * (m_cursorX - m_clientRect.left) / w;
    const long long newY = m_yMin + (static_cast<long long>(m_clientRect.bottom) - m_cursorY) *
                                        (static_cast<long long>(m_yMax) - m_yMin) / h;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    const int x = static_cast<int>(std::clamp<long long>(newX, INT_MIN, INT_MAX));
    const int y = static_cast<int>(std::clamp<long long>(newY, INT_MIN, INT_MAX));
    // The message is only queued here, so the parent's handler runs after the new values are
    // stored below.
    if (x != m_xValue || y != m_yValue)
        Post();
    m_xValue = x;
    m_yValue = y;
}

// The inverse of UpdateValues: value 25 in 0 to 100 on a width of 200 goes to pixel 50. It posts
// nothing and leaves that to its callers.
void CKV_FarbTafelCtrl::PlaceCursor()
{
    const double w = m_clientRect.right - m_clientRect.left;
    const double h = m_clientRect.bottom - m_clientRect.top;
    const double fx = (static_cast<double>(m_xValue) - m_xMin) / (static_cast<double>(m_xMax) - m_xMin);
    const double fy = (static_cast<double>(m_yValue) - m_yMin) / (static_cast<double>(m_yMax) - m_yMin);
    // Values far outside the ranges put the cross-hair far outside; painting clamps it anyway.
    auto toInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    m_cursorX = toInt(m_clientRect.left + std::trunc(fx * w));
    m_cursorY = toInt(m_clientRect.bottom - std::trunc(fy * h));
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CKV_FarbTafelCtrl::PaintTo(HDC dc)
{
    if (!m_picture.IsEmpty())
        m_picture.Draw(dc, 0, 0);
    const RECT& c = m_clientRect;
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    // Clamping needs the non-empty area tested above, since its upper limit would otherwise lie
    // below the lower. m_cursorX and m_cursorY keep their true position.
    const int d = std::clamp(m_cursorX, static_cast<int>(c.left), static_cast<int>(c.right - 1));
    const int e = std::clamp(m_cursorY, static_cast<int>(c.top), static_cast<int>(c.bottom - 1));
    HGDIOBJ old = ::SelectObject(dc, m_pen);
    ::MoveToEx(dc, std::max(static_cast<int>(c.left), d - 2), e, nullptr);
    ::LineTo(dc, std::min(d + 2, static_cast<int>(c.right - 1)), e);
    ::MoveToEx(dc, d, std::max(static_cast<int>(c.top), e - 2), nullptr);
    ::LineTo(dc, d, std::min(e + 2, static_cast<int>(c.bottom - 1)));
    ::SelectObject(dc, old);
}

LRESULT CKV_FarbTafelCtrl::OnLButtonDown(WPARAM, LPARAM lParam)
{
    ::SetCapture(m_hWnd);
    m_cursorX = GET_X_LPARAM(lParam);
    m_cursorY = GET_Y_LPARAM(lParam);
    m_dragging = 1;
    UpdateValues();
    Invalidate(TRUE);
    return 0;
}

LRESULT CKV_FarbTafelCtrl::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (!m_dragging)
        return 0;
    const RECT& c = m_clientRect;
    // During capture the mouse may be outside the window, even at negative coordinates, so the
    // point is held within the client area. The inner max keeps the limits in order for an empty
    // area.
    const int x = std::clamp(GET_X_LPARAM(lParam), static_cast<int>(c.left), std::max(static_cast<int>(c.left), static_cast<int>(c.right - 1)));
    const int y = std::clamp(GET_Y_LPARAM(lParam), static_cast<int>(c.top), std::max(static_cast<int>(c.top), static_cast<int>(c.bottom - 1)));
    if (x == m_cursorX && y == m_cursorY)
        return 0;
    m_cursorX = x;
    m_cursorY = y;
    UpdateValues();
    Invalidate(TRUE);
    return 0;
}

LRESULT CKV_FarbTafelCtrl::OnLButtonUp(WPARAM, LPARAM)
{
    m_dragging = 0;
    // The capture may already belong to another window, which must keep it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    return 0;
}

LRESULT CKV_FarbTafelCtrl::OnLButtonDblClk(WPARAM, LPARAM)
{
    // Posts even if the defaults were already set, unlike UpdateValues, which posts only on a
    // change.
    m_xValue = m_xDefault;
    m_yValue = m_yDefault;
    PlaceCursor();
    Post();
    return 0;
}

LRESULT CKV_FarbTafelCtrl::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintTo(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CKV_FarbTafelCtrl::OnSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SIZE, wParam, lParam);
    GetClientRect(&m_clientRect);
    return result;
}

LRESULT CKV_FarbTafelCtrl::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_DESTROY, wParam, lParam);
    if (m_pen) {
        ::DeleteObject(m_pen);
        m_pen = nullptr;
    }
    return result;
}
