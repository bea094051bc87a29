/*
 * Paints the columns of a header control from a stacked skin picture, in a raised flat look, or
 * with two plain border lines. SetSkin prepares the look, SetColumnState stores a state per
 * column, and the mouse handlers record which column is hot or pressed. PaintInto walks the
 * columns in display order and hands each visible one to DrawItem, which asks BandOf for the
 * picture band, draws the background and puts the title on top. State changes invalidate the
 * parent's area, since the drawing happens in the parent's paint.
 */
#include "kvgui/Controls/KVHeadCtrl.h"

#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The arrow starts 2 pixels after the title and is 8 wide, so 10 pixels are kept free for it.
constexpr UINT kSortArrowGap = 10;

LOGFONTA HeaderLogFont()
{
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FF_SWISS;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

} // namespace

BEGIN_MESSAGE_MAP(CHeadCtrlEx, CHeaderCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
END_MESSAGE_MAP()

CHeadCtrlEx::CHeadCtrlEx() : m_font(std::make_unique<CFont>())
{
    const LOGFONTA lf = HeaderLogFont();
    m_font->CreateFontIndirect(&lf);
}

CHeadCtrlEx::~CHeadCtrlEx() = default;

// Takes ownership: the previous font is deleted, and the new one must come from new and must not
// be deleted by the caller.
BOOL CHeadCtrlEx::SetHeaderFont(CFont* font)
{
    if (!font)
        return FALSE;
    m_font.reset(font);
    return TRUE;
}

int CHeadCtrlEx::GetTotalWidth() const
{
    if (!m_hWnd)
        return 0;
    const int count = GetItemCount();
    int total = 0;
    for (int i = 0; i < count; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        if (GetItem(i, &item))
            total += item.cxy;
    }
    return std::max(count, 0) ? total : 0;
}

// If loading or the conversion to 24 bits fails, SetSkin is not reached and the current look
// stays.
void CHeadCtrlEx::LoadSkin(LPCSTR resourceName, int leftWidth, int rightWidth, int stateCount)
{
    CKV_DIB dib;
    if (!dib.LoadFromResource(resourceName) || !dib.ConvertBitDepth(24))
        return;
    SetSkin(dib.GetHeader(), dib.GetBits(), leftWidth, rightWidth, stateCount);
}

void CHeadCtrlEx::SetSkin(const BITMAPINFO* info, const void* bits, int leftWidth, int rightWidth, int stateCount)
{
    if (stateCount <= 0)
        return;
    // Without a picture the flat values apply: 2-pixel edges and three states, of which 1 and 2
    // carry a sort arrow.
    if (!info || !bits) {
        m_flat = 1;
        m_leftWidth = m_rightWidth = 2;
        m_stateCount = 3;
        return;
    }
    const int width = info->bmiHeader.biWidth;
    // Negative caps would read left of the picture; caps as wide as it leave no middle.
    if (leftWidth < 0 || rightWidth < 0 || static_cast<int64_t>(leftWidth) + rightWidth >= width)
        return;
    // A top-down bitmap has a negative height. The 64-bit type is needed because the magnitude of
    // the lowest int does not fit an int; the check below refuses it.
    const int64_t height = std::llabs(static_cast<int64_t>(info->bmiHeader.biHeight));
    // Built aside and moved in only on success, so a failure leaves the old picture together with
    // its matching cap widths and state count.
    auto skin = std::make_unique<CKV_DIB>();
    if (height > INT32_MAX || !skin->CreateFromBits(width, static_cast<int>(height), info, bits))
        return;
    m_skin = std::move(skin);
    m_flat = 0;
    m_leftWidth = leftWidth;
    m_rightWidth = rightWidth;
    m_stateCount = stateCount;
}

// A stateForAll of 0 or more first resets every stored state, then the one column gets its own.
// With three columns, (1, 2, 0) gives 0, 2, 0; a negative stateForAll leaves the other columns
// alone.
void CHeadCtrlEx::SetColumnState(int column, UINT state, int stateForAll)
{
    const int count = m_hWnd ? GetItemCount() : 0;
    if (column < 0 || column >= count)
        return;
    // The list only grows here, and new entries start in state 0. The index below relies on this.
    if (m_columnStates.size() < static_cast<size_t>(count))
        m_columnStates.resize(static_cast<size_t>(count), 0);
    if (stateForAll >= 0) {
        std::fill(m_columnStates.begin(), m_columnStates.end(), static_cast<UINT>(stateForAll));
        InvalidateInParent();
    }
    if (m_columnStates[static_cast<size_t>(column)] != state) {
        m_columnStates[static_cast<size_t>(column)] = state;
        InvalidateInParent();
    }
}

// Later rules override earlier ones: the stored state, then the hot look, then the pressed look.
// The hot look is suppressed while any column is pressed, and a look of -1 means the stored state
// stays.
int CHeadCtrlEx::BandOf(int column) const
{
    const int last = std::max(m_stateCount - 1, 0);
    int band = 0;
    // Compared as unsigned, so a huge state cannot turn negative; with three states a stored 7
    // becomes band 2.
    if (column >= 0 && static_cast<size_t>(column) < m_columnStates.size())
        band = static_cast<int>(std::min<UINT>(m_columnStates[static_cast<size_t>(column)], static_cast<UINT>(last)));
    // Bands from the skin's template are limited like the column states.
    if (m_pressedColumn == -1 && column == m_hotColumn && m_hotState != -1)
        band = std::clamp(m_hotState, 0, last);
    if (column == m_pressedColumn && m_pressedColumn != -1 && m_pressedState != -1)
        band = std::clamp(m_pressedState, 0, last);
    return band;
}

void CHeadCtrlEx::DrawColumnBackground(CDC* dc, const RECT* rect, int band)
{
    const int w = rect->right - rect->left;
    const int h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0)
        return;
    if (m_skin && !m_skin->IsEmpty()) {
        const int absHeight = m_skin->AbsHeight();
        // Rows left over when the height is not a multiple of the state count are not used.
        const int bandHeight = absHeight / std::max(m_stateCount, 1);
        if (bandHeight <= 0)
            return;
        band = std::clamp(band, 0, std::max(m_stateCount - 1, 0));
        // Source rows of a bottom-up bitmap count from its lower edge, while band 0 is the top
        // one. With height 60 and three states, band 0 starts at row 40 and band 2 at row 0.
        const int ySrc = absHeight - bandHeight * (band + 1);
        const int sw = m_skin->Width();
        const BITMAPINFO* info = m_skin->GetHeader();
        const BYTE* bits = m_skin->GetBits();
        ::SetStretchBltMode(*dc, COLORONCOLOR);
        auto part = [&](int x, int width, int xSrc, int srcWidth) {
            if (width > 0 && srcWidth > 0)
                ::StretchDIBits(*dc, x, rect->top, width, h, xSrc, ySrc, srcWidth, bandHeight, bits, info,
                                DIB_RGB_COLORS, SRCCOPY);
        };
        // The caps keep their width and only the middle is stretched. For a column 100 wide, caps
        // of 5 and 7 and a picture 20 wide, 8 source columns fill 88 pixels.
        if (m_leftWidth + m_rightWidth < w) {
            part(rect->left, m_leftWidth, 0, m_leftWidth);
            part(rect->right - m_rightWidth, m_rightWidth, sw - m_rightWidth, m_rightWidth);
            part(rect->left + m_leftWidth, w - m_leftWidth - m_rightWidth, m_leftWidth,
                 sw - m_leftWidth - m_rightWidth);
            return;
        }
        // Too narrow for both caps, so they share the width in proportion and show their outer
        // pixels: width 6 with caps 4 and 8 gives 2 and 4. The divisor cannot be 0, because two
        // empty caps always take the branch above.
        const int leftPart = static_cast<int>(static_cast<int64_t>(w) * m_leftWidth / (m_leftWidth + m_rightWidth));
        const int rightPart = w - leftPart;
        part(rect->left, leftPart, 0, leftPart);
        part(rect->left + leftPart, rightPart, sw - rightPart, rightPart);
        return;
    }
    if (m_flat) {
        RECT r = *rect;
        dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
        ::DrawEdge(*dc, &r, EDGE_RAISED, BF_RECT);
        return;
    }
    // The plain look draws just two one-pixel lines and leaves the rest of the background as it
    // is. The bottom line comes second and so owns the shared corner.
    const RECT right{rect->right - 1, rect->top, rect->right, rect->bottom};
    dc->FillSolidRect(&right, borderColor);
    const RECT bottom{rect->left, rect->bottom - 1, rect->right, rect->bottom};
    dc->FillSolidRect(&bottom, bottomLineColor);
}

void CHeadCtrlEx::DrawSortArrow(CDC* dc, const RECT& title, const RECT& textRect, int band)
{
    // Here title is the area left for the text and textRect the measured text. The arrow follows a
    // short title, while a long one stops it at the area's edge, inside the reserved gap.
    const int x = std::min(textRect.right, title.right) + 2;
    const int cy = (title.top + title.bottom) / 2;
    POINT points[3];
    // Band 1 points down and the other points up, as y grows downward: with cy 10 the tip is at 12
    // or at 8.
    if (band == 1) {
        points[0] = {x, cy - 2};
        points[1] = {x + 8, cy - 2};
        points[2] = {x + 4, cy + 2};
    } else {
        points[0] = {x, cy + 2};
        points[1] = {x + 8, cy + 2};
        points[2] = {x + 4, cy - 2};
    }
    CBrush brush;
    brush.CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = dc->SelectObject(&brush);
    HGDIOBJ oldPen = dc->SelectObject(&pen);
    ::Polygon(*dc, points, 3);
    // The old objects go back before the local brush and pen are destroyed, since GDI objects must
    // not be deleted while selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CHeadCtrlEx::DrawItem(DRAWITEMSTRUCT* item)
{
    const int column = static_cast<int>(item->itemID);
    if (static_cast<int>(item->itemID) < 0 || column >= GetItemCount())
        return;
    char title[257] = {};
    HDITEMA hd{};
    hd.mask = HDI_TEXT;
    hd.pszText = title;
    // One less than the buffer, so the last byte stays 0 and the title is always terminated.
    hd.cchTextMax = 256;
    GetItem(column, &hd);
    const int band = BandOf(column);
    // The device context is borrowed from the caller, so both later exits detach it before the
    // wrapper is destroyed.
    CDC dc(item->hDC);
    RECT r = item->rcItem;
    DrawColumnBackground(&dc, &r, band);
    if (r.right - r.left <= 10) {
        dc.Detach();
        return;
    }
    const bool arrow = m_flat && (band == 1 || band == 2);
    // In the flat look a column from 0 to 100 with an arrow leaves the title 2 to 88.
    RECT text{r.left + m_leftWidth, r.top, r.right - m_rightWidth - (arrow ? static_cast<int>(kSortArrowGap) : 0),
              r.bottom};
    HGDIOBJ oldFont = dc.SelectObject(m_font.get());
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // Drawn first and one pixel down and right, so that the title covers it.
    if (shadow) {
        RECT s = text;
        ::OffsetRect(&s, 1, 1);
        dc.SetTextColor(shadowColor);
        dc.DrawText(title, -1, &s, m_textFormat);
    }
    dc.SetTextColor(textColor);
    dc.DrawText(title, -1, &text, m_textFormat);
    if (arrow) {
        // DT_CALCRECT draws nothing and changes the rectangle it is given, hence the copy: the
        // arrow needs the original area too.
        RECT measured = text;
        dc.DrawText(title, -1, &measured, m_textFormat | DT_CALCRECT);
        DrawSortArrow(&dc, text, measured, band);
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.Detach();
}

void CHeadCtrlEx::PaintInto(CDC* dc, int xOffset, int yOffset)
{
    // The hot column is otherwise updated only by mouse moves over the header, so a cursor that
    // has left the window is noticed here.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(&window);
    if (!::PtInRect(&window, cursor))
        m_hotColumn = -1;
    const int count = GetItemCount();
    int rightmost = 0;
    for (int order = 0; order < count; ++order) {
        // Display order and column index can differ once columns have been rearranged.
        const int index = OrderToIndex(order);
        RECT r{};
        if (!GetItemRect(index, &r))
            continue;
        // Taken before the offset and the visibility test: it stays in header coordinates and
        // counts clipped columns as well.
        rightmost = std::max(rightmost, static_cast<int>(r.right));
        ::OffsetRect(&r, xOffset, yOffset);
        if (!::RectVisible(*dc, &r))
            continue;
        DRAWITEMSTRUCT di{};
        di.CtlType = 4; // header
        di.CtlID = static_cast<UINT>(GetDlgCtrlID());
        di.itemID = static_cast<UINT>(index);
        di.itemAction = ODA_DRAWENTIRE;
        di.hwndItem = m_hWnd;
        di.hDC = *dc;
        di.rcItem = r;
        DrawItem(&di);
    }
    RECT client{};
    GetClientRect(&client);
    if (m_fillRight && rightmost < client.right) {
        RECT rest{rightmost + xOffset, yOffset, client.right + xOffset, client.bottom + yOffset};
        DrawColumnBackground(dc, &rest, 0);
    }
}

void CHeadCtrlEx::InvalidateInParent()
{
    CWnd* parent = GetParent();
    if (!parent || !m_hWnd)
        return;
    RECT r{};
    GetWindowRect(&r);
    parent->ScreenToClient(&r);
    parent->InvalidateRect(&r, TRUE);
}

LRESULT CHeadCtrlEx::OnPaint(WPARAM, LPARAM)
{
    InvalidateInParent();
    ::ValidateRect(m_hWnd, nullptr);
    return 0;
}

LRESULT CHeadCtrlEx::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    HDHITTESTINFO hit{};
    hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HitTest(&hit);
    // A divider that opens a zero-width column belongs to no visible column, so nothing becomes
    // hot there.
    m_hotColumn = (hit.flags & HHT_ONDIVOPEN) ? -1 : hit.iItem;
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CHeadCtrlEx::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    // Relies on the last mouse move for the column, and is set before the default handling so that
    // painting during it sees the press.
    m_pressedColumn = m_hotColumn;
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CHeadCtrlEx::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    // Cleared only after the default handling, for the same reason.
    m_pressedColumn = -1;
    return r;
}

LRESULT CHeadCtrlEx::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_KEYDOWN, wParam, lParam);
    return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

// A right-button release goes to the parent in the parent's own client coordinates and its result
// is returned; the header handles it only when it has no parent.
LRESULT CHeadCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RBUTTONUP) {
        CWnd* parent = GetParent();
        if (parent) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(&p);
            parent->ScreenToClient(&p);
            return parent->SendMessage(WM_RBUTTONUP, wParam, MAKELPARAM(p.x, p.y));
        }
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}
