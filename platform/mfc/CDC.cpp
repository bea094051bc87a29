/*
 * Implements the handle ownership behind the drawing classes. GDI objects delete what they hold
 * when replaced or destroyed, whereas a CDC deletes its handle only if CreateCompatibleDC made it.
 * The paint, client and window DCs acquire in the constructor and release in the destructor, with
 * the call that matches.
 */
#include "platform/mfc/CDC.h"


#include "platform/mfc/CWnd.h"

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    const BOOL deleted = ::DeleteObject(m_hObject);
    // The handle is forgotten even if the platform refused to delete it, so a second call returns
    // FALSE.
    m_hObject = nullptr;
    return deleted;
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    DeleteObject();
    m_hObject = object;
    return object != nullptr;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    // A null `font` still drops the font held so far.
    return Attach(font ? ::CreateFontIndirectA(font) : nullptr);
}

BOOL CDC::Attach(HDC dc)
{
    m_hDC = dc;
    return dc != nullptr;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CDC::~CDC()
{
    DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* other)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(other ? other->m_hDC : nullptr);
    m_ownsDC = m_hDC != nullptr;
    return m_ownsDC;
}

BOOL CDC::DeleteDC()
{
    if (!m_ownsDC || !m_hDC)
        return FALSE;
    // The flag is cleared first because Detach only empties the handle.
    m_ownsDC = false;
    return ::DeleteDC(Detach());
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    const COLORREF previous = ::SetBkColor(m_hDC, color);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->GetSafeHwnd() : nullptr)
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC)
        ::EndPaint(m_hWnd, &m_ps);
    // The base destructor runs next and must not find a handle that is already given back.
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->GetSafeHwnd() : nullptr)
{
    // Without a window this is the DC of the whole screen.
    m_hDC = ::GetDC(m_hWnd);
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->GetSafeHwnd() : nullptr)
{
    m_hDC = ::GetWindowDC(m_hWnd);
}

CWindowDC::~CWindowDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

namespace {

// Inverts a frame of the given thickness inside `r` as bars that never overlap, so each pixel is
// inverted exactly once. A frame as thick as half the rectangle fills it.
void InvertFrame(HDC dc, const RECT& r, SIZE size)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || size.cx <= 0 || size.cy <= 0)
        return;
    // Doubling in 64 bits cannot overflow. With w = 10 and cx = 5 the side bars would meet, so one
    // fill replaces the four bars.
    if (2 * static_cast<long long>(size.cx) >= w || 2 * static_cast<long long>(size.cy) >= h) {
        ::PatBlt(dc, r.left, r.top, w, h, DSTINVERT);
        return;
    }
    // For a 100 by 50 rectangle and a 2 by 3 frame, the top and bottom bars are 100 by 3 and the
    // side bars 2 by 44, which leaves the corners to the former.
    const int cx = size.cx;
    const int cy = size.cy;
    ::PatBlt(dc, r.left, r.top, w, cy, DSTINVERT);
    ::PatBlt(dc, r.left, r.bottom - cy, w, cy, DSTINVERT);
    ::PatBlt(dc, r.left, r.top + cy, cx, h - 2 * cy, DSTINVERT);
    ::PatBlt(dc, r.right - cx, r.top + cy, cx, h - 2 * cy, DSTINVERT);
}

} // namespace

void CDC::DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE sizeLast)
{
    if (!m_hDC)
        return;
    if (last)
        InvertFrame(m_hDC, *last, sizeLast);
    if (rect)
        InvertFrame(m_hDC, *rect, size);
}
