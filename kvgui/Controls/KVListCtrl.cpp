/*
 * Draws the rows of a report list and its column header into one shared memory layer, and keeps
 * separate scroll bars in step with the position the list view itself holds. Item changes, input
 * and draw requests lead to RedrawVisible, which sends the visible rows through DrawItem to
 * DrawRow and then reports the finished layer to the listeners. Scroll messages and bar
 * notifications end in ApplyVPos or ApplyHPos, while UpdateScrollState copies ranges and positions
 * back to the bars and fits the window beside them. The flags m_redrawing, m_updating and
 * m_skipScroll keep these paths from re-entering one another. The window must exist before
 * SetLayerMode can make the layer.
 */
#include "kvgui/Controls/KVListCtrl.h"

#include "kvgui/Skin/KVSkinExtent.h"
#include "platform/mfc/CDC.h"

#include <algorithm>
#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CKV_HeaderCtrl, CHeaderCtrl)
IMPLEMENT_DYNCREATE(CKV_ListCtrl, CListCtrl)

namespace {

// Stretches the whole picture over `area` of the device context, drawing only inside `part`, so
// that any part of the area comes out exactly as in one stretch over all of it.
void ListCtrlStretchPart(HDC dc, const CKV_DIB& dib, const RECT& area, const RECT& part)
{
    if (dib.IsEmpty() || area.right <= area.left || area.bottom <= area.top)
        return;
    RECT inside{};
    if (!::IntersectRect(&inside, &part, &area))
        return;
    // The clip region belongs to the saved state. Without the restore, later drawing into the same
    // context would stay clipped to this part.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
    dib.StretchDraw(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, dib.Width(),
                    dib.AbsHeight(), SRCCOPY);
    ::RestoreDC(dc, saved);
}

void ListCtrlFill(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void ListCtrlText(HDC dc, const std::string& text, RECT r, COLORREF color, HFONT font)
{
    // A null font leaves the context's current font in use, and oldFont stays null so that nothing
    // is put back at the end.
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, color);
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

// A text shift beyond any window's size only moves the text out of its cell: shifts are kept
// within that, so that shifted rectangles stay representable.
int ListCtrlShift(int shift)
{
    constexpr int kListCtrlMaxShift = 1 << 15;
    // A shift of 100000 becomes 32768, for example, which can be added to ordinary window
    // coordinates without overflowing them.
    return std::clamp(shift, -kListCtrlMaxShift, kListCtrlMaxShift);
}

// Copying an empty picture counts as success: it clears the target, which is how a background is
// removed.
bool ListCtrlCopyDib(CKV_DIB& target, const CKV_DIB& source)
{
    if (source.IsEmpty()) {
        target.Free();
        return true;
    }
    const RECT all{0, 0, source.Width(), source.AbsHeight()};
    return target.CopyRect(&source, &all) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The header

BEGIN_MESSAGE_MAP(CKV_HeaderCtrl, CHeaderCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CKV_HeaderCtrl::CKV_HeaderCtrl() = default;

CKV_HeaderCtrl::~CKV_HeaderCtrl()
{
    // The font is made on the first owner-drawn paint, so it is still null for a header that was
    // never painted that way.
    if (m_font)
        ::DeleteObject(m_font);
}

void CKV_HeaderCtrl::SetScrollOffset(int offset)
{
    // The offset must be stored before the redraw: RDW_UPDATENOW paints inside the call, and
    // PaintColumns reads the new value there.
    m_scrollOffset = offset;
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKV_HeaderCtrl::SetOwnerDrawn(bool ownerDrawn, CKVDCLayer* layer)
{
    // The layer is borrowed, not owned: it has to stay alive while the header is owner-drawn.
    // Nothing is repainted here; the callers invalidate.
    m_ownerDrawn = ownerDrawn;
    m_layer = layer;
}

bool CKV_HeaderCtrl::SetBackground(const CKV_DIB& dib)
{
    return ListCtrlCopyDib(m_backgroundDib, dib);
}

void CKV_HeaderCtrl::SetTextOffset(int x, int y)
{
    m_textOffsetX = ListCtrlShift(x);
    m_textOffsetY = ListCtrlShift(y);
}

LRESULT CKV_HeaderCtrl::OnEraseBkgnd(WPARAM, LPARAM)
{
    // The system never erases this header: its background is the layer's.
    if (!Painting())
        return 0;
    RECT client{};
    GetClientRect(&client);
    // The header's client origin is used as the layer's origin, so the header fills the top of the
    // layer. The rows' background starts below it, at HeaderHeight().
    ListCtrlStretchPart(m_layer->GetHDC(), m_backgroundDib, client, client);
    return 1;
}

LRESULT CKV_HeaderCtrl::OnPaint(WPARAM wParam, LPARAM lParam)
{
    // Without a valid layer the header paints itself in the normal way.
    if (!Painting())
        return DefWindowProc(WM_PAINT, wParam, lParam);
    // The paint context itself is not drawn on. BeginPaint is needed to validate the update
    // region, or WM_PAINT would keep coming, and it sends WM_ERASEBKGND when an erase is pending,
    // so the background reaches the layer before the column texts.
    PAINTSTRUCT ps{};
    ::BeginPaint(m_hWnd, &ps);
    PaintColumns(m_layer->GetHDC());
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// Draws dividers and texts and measures the columns on the way. The measured width is what
// GetTotalWidth returns, so it is known only after an owner-drawn paint.
void CKV_HeaderCtrl::PaintColumns(HDC dc)
{
    if (!m_font)
        m_font = ::CreateFontA(14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    const int count = GetItemCount();
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_color);
    HBRUSH brush = ::CreateSolidBrush(m_color);
    int total = 0;
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_ORDER | HDI_WIDTH;
        item.pszText = text;
        // The buffer limits a column title to 255 characters and the terminator; a longer one is
        // cut.
        item.cchTextMax = sizeof text;
        if (!GetItem(i, &item))
            continue;
        RECT r{};
        GetItemRect(i, &r);
        total += r.right - r.left;
        // Dividers: 2 pixels at the left edge of every column but the first shown, and at the
        // right edge of the last column.
        if (item.iOrder != 0) {
            // The scroll offset is negative once the list has moved right: a column at 100 with an
            // offset of -30 gets its divider at 70 to 72.
            const RECT left{r.left + m_scrollOffset, r.top + 3, r.left + m_scrollOffset + 2, r.bottom};
            ::FillRect(dc, &left, brush);
            if (i == count - 1) {
                const RECT right{r.right + m_scrollOffset, r.top + 3, r.right + m_scrollOffset + 2, r.bottom};
                ::FillRect(dc, &right, brush);
            }
        }
        RECT textRect = r;
        ::OffsetRect(&textRect, m_scrollOffset + m_textOffsetX, m_textOffsetY);
        ListCtrlText(dc, text, textRect, m_color, m_font);
    }
    // Stored once the sum is complete. Until the first such paint it is 0, which gives OnHScroll a
    // maximum of 0 and so no room to scroll.
    m_totalWidth = total;
    ::DeleteObject(brush);
    ::DeleteObject(pen);
}

// ---------------------------------------------------------------------------------------------
// The list

void CKV_ListCtrlListenerAccu::FireLayerReady(CKV_Sender* s, CKVDCLayer* layer)
{
    FanOut<CKV_ListCtrlListener>(m_guard, 0x1, [&](CKV_ListCtrlListener* l) { l->OnListLayerReady(s, layer); });
}

// Draw requests and notifications go to the list's parent. The OCM_ and reflected entries take
// them when they are sent back to the list, so the list answers for its own drawing.
BEGIN_MESSAGE_MAP(CKV_ListCtrl, CListCtrl)
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(OCM_DRAWITEM, OnDrawItem)
ON_MESSAGE(LVM_DELETEITEM, OnDeleteItem)
ON_MESSAGE(LVM_DELETEALLITEMS, OnDeleteAllItems)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT(LVN_INSERTITEM, OnItemsChanged)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnItemsChanged)
ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, OnItemsChanged)
// NM_CLICK: the list's own work, then the parent hears it too (the entry answers unhandled).
{OCM_NOTIFY, static_cast<UINT>(NM_CLICK), 0, 0xFFFF,
 [](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) { return static_cast<ThisClass*>(w)->OnClickThenParent(lp, r); }},
END_MESSAGE_MAP()

CKV_ListCtrl::CKV_ListCtrl() = default;

CKV_ListCtrl::~CKV_ListCtrl()
{
    // The window goes first, while the members are still alive, because destroying it can still
    // send messages to the handlers of this class.
    if (GetSafeHwnd())
        DestroyWindow();
    // Passing two nulls stops listening to the bars and deletes those that the mode bits do not
    // mark as not owned.
    SetOwnScrollBars(nullptr, nullptr);
    if (m_font)
        ::DeleteObject(m_font);
}

bool CKV_ListCtrl::OnClickThenParent(LPARAM lParam, LRESULT* result)
{
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    // iItem is -1 for a click beside the rows; the focus then stays where it was.
    if (click && click->iItem >= 0)
        SetItemState(click->iItem, LVIS_FOCUSED, LVIS_FOCUSED);
    // This comes before the redraw because it may resize the window, and RedrawVisible works out
    // the visible rows from the size.
    UpdateScrollState(false);
    RedrawVisible();
    *result = 0;
    return false;
}

// Replaces both bars at once. A pointer equal to the current one is kept, so one bar can be
// exchanged by passing the other again.
void CKV_ListCtrl::SetOwnScrollBars(CKV_ScrollBar* vertical, CKV_ScrollBar* horizontal)
{
    if (m_vScrollBar != vertical && m_vScrollBar) {
        m_vScrollBar->RemoveListener(this);
        // The ownership bits are read when a bar is replaced, not when it is handed in, so at this
        // point they must still describe the old bar.
        if (!(m_modeFlags & kVBarNotOwned))
            delete m_vScrollBar;
    }
    if (m_hScrollBar != horizontal && m_hScrollBar) {
        m_hScrollBar->RemoveListener(this);
        if (!(m_modeFlags & kHBarNotOwned))
            delete m_hScrollBar;
    }
    m_vScrollBar = vertical;
    m_hScrollBar = horizontal;
    if (m_vScrollBar)
        m_vScrollBar->AddListenerWithMask(this, 0x2);
    if (m_hScrollBar)
        m_hScrollBar->AddListenerWithMask(this, 0x2);
}

bool CKV_ListCtrl::SetLayerMode(bool on)
{
    // The wish is recorded even without a window, but then no layer exists and switching on
    // reports failure. Call it again once the window is there; until then Drawing() stays false
    // for lack of a valid layer.
    m_layerMode = on;
    if (!GetSafeHwnd())
        return !on;
    if (!on) {
        // The rows go back to the list's own drawing when the layer mode made them owner-drawn.
        if (m_addedOwnerDraw)
            ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() & ~LVS_OWNERDRAWFIXED));
        m_addedOwnerDraw = false;
        Invalidate();
        return true;
    }
    // m_addedOwnerDraw is set only when the style was missing, so switching off does not strip a
    // style the window was created with. A second call with true finds the style present and
    // leaves the flag as it is.
    if (!(GetStyle() & LVS_OWNERDRAWFIXED)) {
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() | LVS_OWNERDRAWFIXED));
        m_addedOwnerDraw = true;
    }
    // The layer covers the client area, or the full rectangle when that is larger, up to the
    // extent of the dialogs' own back buffers (what the screen shows).
    const SIZE limit = SkinExtentLimit();
    RECT r{};
    GetClientRect(&r);
    // The wider type keeps the difference of two extreme rectangle edges from overflowing.
    long long width = r.right, height = r.bottom;
    if (m_fullRect.right > m_fullRect.left && m_fullRect.bottom > m_fullRect.top) {
        // Each dimension is chosen by itself: a client area of 300 by 200 and a full rectangle of
        // 320 by 180 give a layer of 320 by 200.
        width = std::max<long long>(width, static_cast<long long>(m_fullRect.right) - m_fullRect.left);
        height = std::max<long long>(height, static_cast<long long>(m_fullRect.bottom) - m_fullRect.top);
    }
    if (width <= 0 || height <= 0)
        return false;
    width = std::min<long long>(width, limit.cx);
    height = std::min<long long>(height, limit.cy);
    HDC dc = ::GetDC(m_hWnd);
    m_layer.Create(dc, RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, 255, false);
    ::ReleaseDC(m_hWnd, dc);
    // The header holds the address of the member, so making the layer anew later does not leave it
    // with a stale pointer.
    m_header.SetOwnerDrawn(m_headerOwnerDrawn, &m_layer);
    Invalidate();
    return m_layer.IsValid();
}

bool CKV_ListCtrl::SetHeaderOwnerDrawn(bool ownerDrawn)
{
    m_headerOwnerDrawn = ownerDrawn;
    // The header window is subclassed once; later calls just switch the drawing. After a failure
    // m_headerOwnerDrawn keeps the wish, which is why the drawing paths also test the header's
    // window handle.
    if (!m_header.GetSafeHwnd()) {
        HWND header = GetSafeHwnd() ? GetHeaderCtrl() : nullptr;
        if (!header || !m_header.SubclassWindow(header))
            return false;
    }
    m_header.SetOwnerDrawn(ownerDrawn, &m_layer);
    m_header.Invalidate();
    return true;
}

// These colours serve OnCustomDraw, where the control paints the rows. Rows drawn into the layer
// use those of SetRowColors instead.
void CKV_ListCtrl::SetSelectedColors(COLORREF text, COLORREF background)
{
    m_selectedTextColor = text;
    m_selectedBkColor = background;
}

// The highlight colour has two uses in DrawRow: it fills a selected row, and it is the text colour
// of the previous current row when that row gets its background back.
void CKV_ListCtrl::SetRowColors(COLORREF highlight, COLORREF text)
{
    m_rowHighlightColor = highlight;
    m_rowTextColor = text;
}

void CKV_ListCtrl::SetTextOffset(int x, int y)
{
    m_textOffsetX = ListCtrlShift(x);
    m_textOffsetY = ListCtrlShift(y);
}

bool CKV_ListCtrl::SetBackground(const CKV_DIB& dib)
{
    // The stretched copy is checked against area and stretch mode, not against the picture, so it
    // has to be dropped here or the old picture would go on being drawn.
    m_stretchedBackground.Release();
    return ListCtrlCopyDib(m_backgroundDib, dib);
}

bool CKV_ListCtrl::SetRowFont(const LOGFONTA& font)
{
    // The new font is made first, so a failure leaves the old one in use.
    HFONT made = ::CreateFontIndirectA(&font);
    if (!made)
        return false;
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
    return true;
}

bool CKV_ListCtrl::IsRowSelected(int row) const
{
    return (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void CKV_ListCtrl::SetRowSelected(int row, bool selected)
{
    // The mask limits the change to the selection bit; focus and other states of the row are left
    // alone.
    SetItemState(row, selected ? LVIS_SELECTED : 0u, LVIS_SELECTED);
}

int CKV_ListCtrl::RowHeight() const
{
    RECT r{};
    // The first row stands for the others, since rows of a report list share one height.
    if (GetItemCount() > 0 && GetItemRect(0, &r, LVIR_BOUNDS) && r.bottom > r.top)
        return r.bottom - r.top;
    // An empty list yields 1 rather than 0, so callers can multiply and divide by the result.
    return 1;
}

int CKV_ListCtrl::HeaderHeight() const
{
    HWND header = GetSafeHwnd() ? GetHeaderCtrl() : nullptr;
    // The style bit is read instead of the effective visibility, so a header inside a hidden
    // parent still counts with its height. A hidden header gives 0, and the rows' area then starts
    // at the top.
    if (!header || !(::GetWindowLongPtrA(header, GWL_STYLE) & WS_VISIBLE))
        return 0;
    RECT r{};
    ::GetWindowRect(header, &r);
    return r.bottom - r.top;
}

int CKV_ListCtrl::FirstSelected() const
{
    // Gives -1 when nothing is selected, the same value m_lastSelection starts with.
    return GetNextItem(-1, LVNI_SELECTED);
}

// The list's vertical position in the own bar's units (rows, or pixels).
int CKV_ListCtrl::VerticalPos() const
{
    // A report list keeps its vertical position in rows. Position 7 with rows 18 pixels high is
    // returned as 7 in row steps and as 126 in pixels.
    const int rows = ::GetScrollPos(m_hWnd, SB_VERT);
    return m_rowsAsSteps ? rows : rows * RowHeight();
}

void CKV_ListCtrl::RaiseLayerReady()
{
    // The count is cleared before the listeners are called; RedrawVisible takes a zero after its
    // loop as the sign that the report has gone out.
    m_drawnRows = 0;
    CKV_Sender sender(this, GetDlgCtrlID());
    FireLayerReady(&sender, &m_layer);
}

// Paints the part of the background that lies inside the given rectangle and below the header.
// With no picture, or no overlap, the layer keeps what it held.
void CKV_ListCtrl::DrawBackgroundPart(HDC dc, const RECT& part)
{
    const RECT& layer = m_layer.GetRect();
    const RECT area{0, HeaderHeight(), layer.right, layer.bottom};
    if (m_backgroundDib.IsEmpty() || area.right <= area.left || area.bottom <= area.top)
        return;
    RECT inside{};
    if (!::IntersectRect(&inside, &part, &area))
        return;
    // The picture is stretched over the whole area once, as the target would stretch it, and each
    // row copies its part: drawing the rows costs their pixels, not one stretch of the area each.
    const int mode = ::GetStretchBltMode(dc);
    // The copy is reused until the area or the stretch mode changes, for example when the layer
    // gets a new size or the header is hidden.
    if (!m_stretchedBackground.IsValid() || !::EqualRect(&m_stretchedArea, &area) || m_stretchedMode != mode) {
        m_stretchedBackground.Create(dc, area, 255, false);
        if (!m_stretchedBackground.GetHDC()) {
            // Releasing the failed copy makes the next call try again instead of using a layer
            // without a context.
            m_stretchedBackground.Release();
            return;
        }
        HDC stretched = m_stretchedBackground.GetHDC();
        ::SetStretchBltMode(stretched, mode);
        // Drawn at the area's own left and top, so the copy is addressed in the list's client
        // coordinates, like the parts taken from it.
        m_backgroundDib.StretchDraw(stretched, area.left, area.top, area.right - area.left, area.bottom - area.top, 0,
                                    0, m_backgroundDib.Width(), m_backgroundDib.AbsHeight(), SRCCOPY);
        m_stretchedArea = area;
        m_stretchedMode = mode;
    }
    m_stretchedBackground.BlitRect(dc, inside);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CKV_ListCtrl::RedrawVisible()
{
    // m_redrawing blocks a nested redraw, and it also tells DrawItem that a row comes from this
    // loop and not from the system.
    if (!Drawing() || m_redrawing)
        return;
    m_redrawing = true;
    const int count = GetItemCount();
    const int top = GetTopIndex();
    // GetCountPerPage counts fully visible rows, so leaving out a -1 takes in the partly visible
    // one at the bottom. With top 5 and a page of 10, a list of 100 rows draws 5 to 15, and a list
    // of 12 rows draws 5 to 11.
    const int last = std::min(count - 1, top + GetCountPerPage());
    // An empty list has last = -1 and top = 0, which makes 0 rows.
    m_rowsToDraw = std::max(0, last - top + 1);
    m_drawnRows = 0;
    for (int row = top; row <= last && row >= 0; ++row) {
        RECT bounds{};
        if (!GetItemRect(row, &bounds, LVIR_BOUNDS))
            continue;
        // Built like a system draw request, so that rows from this loop take the same way through
        // DrawItem.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(row);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) ? ODS_FOCUS : 0u;
        dis.hwndItem = m_hWnd;
        dis.hDC = m_layer.GetHDC();
        dis.rcItem = bounds;
        DrawItem(&dis);
    }
    // No row was drawn (an empty list or an empty page): the layer holds the background.
    if (m_rowsToDraw == 0 || m_drawnRows != 0) {
        // A count still above zero means that some rows had no rectangle and DrawItem never
        // reached its goal: 10 of 11, say. After a full pass RaiseLayerReady has set it back to 0,
        // so the report is not sent twice.
        if (m_headerOwnerDrawn && m_header.GetSafeHwnd())
            m_header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RaiseLayerReady();
    }
    m_rowsToDraw = 0;
    // Remembered so that OnKeyDown can tell whether a key changed the selection.
    m_lastSelection = FirstSelected();
    m_redrawing = false;
}

// Serves two callers. A request from the system is turned into a redraw of the visible rows, while
// a call from RedrawVisible draws its one row and counts it.
void CKV_ListCtrl::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || !Drawing())
        return;
    if (!m_redrawing) {
        // When one paint asks for 11 rows, the first request redraws them together and the other
        // 10 return here. Outside a paint, a request leads to a redraw of its own.
        if (!m_inPaint || !m_paintRedrawn) {
            m_paintRedrawn = m_inPaint;
            RedrawVisible();
        }
        return;
    }
    const int row = static_cast<int>(item->itemID);
    RECT client{};
    GetClientRect(&client);
    client.top = HeaderHeight();
    RECT meet{};
    if (::IntersectRect(&meet, &item->rcItem, &client))
        DrawRow(m_layer.GetHDC(), row, item->rcItem);
    // A row outside the client area is not drawn but still counted, or the total would not be
    // reached. The header is painted before the report because listeners may copy the layer at
    // once.
    if (++m_drawnRows >= m_rowsToDraw) {
        if (m_headerOwnerDrawn && m_header.GetSafeHwnd())
            m_header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RaiseLayerReady();
    }
}

// Draws one row cell by cell and, when the selection has moved to it, also repaints the row that
// was current before.
void CKV_ListCtrl::DrawRow(HDC dc, int row, const RECT& bounds)
{
    HWND header = GetHeaderCtrl();
    const int columns = header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    std::vector<int> order(static_cast<std::size_t>(std::max(columns, 0)));
    if (columns > 0)
        GetColumnOrderArray(order.data(), columns);
    // Left edge of each column (by index) in the row.
    std::vector<int> lefts(order.size()), widths(order.size());
    // Columns are laid out in shown order but stored by index. With order 2, 0, 1 and widths 50,
    // 60, 70 for indexes 0, 1, 2, starting at 0, column 2 stands at 0, column 0 at 70 and column 1
    // at 120.
    int x = bounds.left;
    for (int shown : order) {
        // Guards the two vectors against an index outside the columns.
        if (shown < 0 || shown >= columns)
            continue;
        const int width = GetColumnWidth(shown);
        lefts[static_cast<std::size_t>(shown)] = x;
        widths[static_cast<std::size_t>(shown)] = width;
        x += width;
    }
    const bool selected = IsRowSelected(row);
    const bool newlySelected = selected && row != m_currentRow;
    const int previous = m_currentRow;
    RECT previousBounds{};
    // The old current row may have been deleted or never set, so its index is checked before its
    // rectangle is asked for.
    const bool previousShown = newlySelected && previous >= 0 && previous < GetItemCount() &&
                               GetItemRect(previous, &previousBounds, LVIR_BOUNDS);
    RECT client{};
    GetClientRect(&client);
    client.top = HeaderHeight();
    for (int c = 0; c < columns; ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_SUBITEM;
        // A column's index and the subitem it shows can differ; the index is the fallback when the
        // column cannot be read.
        const int subItem = GetColumn(c, &column) ? column.iSubItem : c;
        const RECT cell{lefts[static_cast<std::size_t>(c)], bounds.top,
                        lefts[static_cast<std::size_t>(c)] + widths[static_cast<std::size_t>(c)], bounds.bottom};
        const std::string text = GetItemText(row, subItem).GetString();
        if (selected) {
            // The current row, and a row just selected, in the highlight with shifted text.
            ListCtrlFill(dc, cell, m_rowHighlightColor);
            RECT shifted = cell;
            ::OffsetRect(&shifted, m_textOffsetX, m_textOffsetY);
            ListCtrlText(dc, text, shifted, m_rowTextColor, m_font);
        } else {
            // The text is drawn transparently, so the background has to cover the previous text
            // first.
            DrawBackgroundPart(dc, cell);
            ListCtrlText(dc, text, cell, kUnselectedTextColor, m_font);
        }
        if (previousShown) {
            // The row that was current gives its highlight back to the background.
            const RECT old{cell.left, previousBounds.top, cell.right, previousBounds.bottom};
            RECT meet{};
            if (::IntersectRect(&meet, &old, &client)) {
                DrawBackgroundPart(dc, old);
                ListCtrlText(dc, GetItemText(previous, subItem).GetString(), old, m_rowHighlightColor, m_font);
            }
        }
    }
    // Drawing an unselected row leaves m_currentRow alone, so it goes on naming the last selected
    // row after the selection is cleared.
    if (newlySelected)
        m_currentRow = row;
}

LRESULT CKV_ListCtrl::OnPaint(WPARAM wParam, LPARAM lParam)
{
    // Only the outermost paint sets and clears the flags; a nested one must not allow a second
    // redraw.
    const bool outer = !m_inPaint;
    if (outer) {
        m_inPaint = true;
        m_paintRedrawn = false;
    }
    // The control asks for its rows inside this call, which is why m_inPaint has to be set around
    // it.
    const LRESULT result = DefWindowProc(WM_PAINT, wParam, lParam);
    if (outer)
        m_inPaint = false;
    return result;
}

LRESULT CKV_ListCtrl::OnDrawItem(WPARAM, LPARAM lParam)
{
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CKV_ListCtrl::OnEraseBkgnd(WPARAM wParam, LPARAM lParam)
{
    if (!(m_modeFlags & kCustomColors) || !Drawing())
        return DefWindowProc(WM_ERASEBKGND, wParam, lParam);
    const RECT& layer = m_layer.GetRect();
    const RECT below{0, HeaderHeight(), layer.right, layer.bottom};
    DrawBackgroundPart(m_layer.GetHDC(), below);
    if (m_headerOwnerDrawn && m_header.GetSafeHwnd())
        m_header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // An empty list has no rows to ask for, so the report that would follow the last row is made
    // here.
    if (GetItemCount() == 0)
        RaiseLayerReady();
    return 1;
}

void CKV_ListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    *result = CDRF_DODEFAULT;
    if (!(m_modeFlags & kCustomColors) || !header)
        return;
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        // Without this answer the control would not send the stage for single rows.
        break;
    case CDDS_ITEMPREPAINT:
        if (IsRowSelected(static_cast<int>(draw->nmcd.dwItemSpec))) {
            // The row is painted in these colours instead of the system's selection.
            draw->clrText = m_selectedTextColor;
            draw->clrTextBk = m_selectedBkColor;
            // With the bit left set, the control would use the system's selection colours over the
            // two just given.
            draw->nmcd.uItemState &= ~CDIS_SELECTED;
        }
        *result = CDRF_NOTIFYPOSTPAINT;
        break;
    case CDDS_ITEMPOSTPAINT:
        // Puts back the bit cleared before the row was painted. This stage arrives because the
        // item stage asked for it.
        if (IsRowSelected(static_cast<int>(draw->nmcd.dwItemSpec)))
            draw->nmcd.uItemState |= CDIS_SELECTED;
        break;
    default:
        break;
    }
}

void CKV_ListCtrl::OnItemsChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The current row keeps naming the same row while others come and go.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // With row 5 current, deleting row 2 makes it 4, deleting row 5 makes it -1, inserting at 5
    // makes it 6, and inserting at 7 changes nothing.
    if (header->code == LVN_DELETEALLITEMS)
        m_currentRow = -1;
    else if (header->code == LVN_DELETEITEM && change->iItem == m_currentRow)
        m_currentRow = -1;
    else if (header->code == LVN_DELETEITEM && change->iItem >= 0 && change->iItem < m_currentRow)
        --m_currentRow;
    else if (header->code == LVN_INSERTITEM && change->iItem >= 0 && change->iItem <= m_currentRow)
        ++m_currentRow;
    // A deletion is announced before the row goes: the list is measured after the deleting
    // message instead.
    if (header->code != LVN_INSERTITEM)
        return;
    UpdateScrollState(false);
    RedrawVisible();
}

LRESULT CKV_ListCtrl::OnDeleteItem(WPARAM wParam, LPARAM lParam)
{
    // The deletion notice arrives inside this call, so m_currentRow is already adjusted when the
    // rows are redrawn.
    const LRESULT result = DefWindowProc(LVM_DELETEITEM, wParam, lParam);
    UpdateScrollState(false);
    RedrawVisible();
    return result;
}

LRESULT CKV_ListCtrl::OnDeleteAllItems(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(LVM_DELETEALLITEMS, wParam, lParam);
    // With no rows left, the bars keep their ranges, but a list with a full rectangle gets its
    // whole place back.
    UpdateScrollState(false);
    RedrawVisible();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Input and scrolling

LRESULT CKV_ListCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The list view scrolls first; the bars and the layer then follow the position it has reached.
    const LRESULT result = DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
    UpdateScrollState(false);
    RedrawVisible();
    return result;
}

LRESULT CKV_ListCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_KEYDOWN, wParam, lParam);
    const int position = VerticalPos();
    const int selection = FirstSelected();
    // Keys that move neither the position nor the selection cost no redraw.
    if (position != m_lastVPos || selection != m_lastSelection) {
        // The own bar's answer to the new state comes back as a scroll message: skipped.
        m_skipScroll = true;
        RedrawVisible();
        UpdateScrollState(false);
        // Cleared even if no scroll message came, or the next real one would be skipped.
        m_skipScroll = false;
        m_lastVPos = position;
        m_lastSelection = selection;
    }
    return result;
}

// The position a scroll code asks for, from the last position, in the bar's units.
int CKV_ListCtrl::ScrollTarget(UINT code, int position, int last, int page, int line, int maximum) const
{
    // Codes that ask for no movement, such as the end of a scroll, return the last position
    // unchanged.
    int p = last;
    switch (code) {
    case SB_LINEUP: p = last - line; break;
    case SB_LINEDOWN: p = last + line; break;
    // A page counts as at least 1, so paging still moves when the bar reports no page size.
    case SB_PAGEUP: p = last - std::max(1, page); break;
    case SB_PAGEDOWN: p = last + std::max(1, page); break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = maximum; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: p = position; break;
    default: return last;
    }
    // From 95 with a page of 10 and a maximum of 97, a page down asks for 105 and gets 97. The
    // inner max keeps the upper bound from falling below 0, which clamp does not allow.
    return std::clamp(p, 0, std::max(0, maximum));
}

LRESULT CKV_ListCtrl::OnVScroll(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_VSCROLL, wParam, lParam);
    // Messages caused by the list's own updates end here, and m_skipScroll is used up by the first
    // one.
    if (m_skipScroll || m_updating) {
        m_skipScroll = false;
        return result;
    }
    HWND own = m_vScrollBar ? m_vScrollBar->GetSafeHwnd() : nullptr;
    // A scroll message names its bar control in lParam, which separates the own bar from the
    // list's built-in scrolling.
    if (own && reinterpret_cast<HWND>(lParam) == own) {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        ::GetScrollInfo(own, SB_CTL, &info);
        const int line = m_rowsAsSteps ? 1 : RowHeight();
        // The highest position is where the last page begins: a range up to 99 with a page of 10
        // ends at 90, and without a page size at 99.
        const int maximum = static_cast<int>(info.nMax) - std::max(0, static_cast<int>(info.nPage) - 1);
        ApplyVPos(ScrollTarget(LOWORD(wParam), HIWORD(wParam), m_lastVPos, static_cast<int>(info.nPage), line, maximum));
    } else {
        // The list scrolled itself: the rows and the own bar follow.
        ApplyVPos(VerticalPos());
    }
    return result;
}

// Moves the list to a position in the bar's units, redraws the rows and then sets the bar.
void CKV_ListCtrl::ApplyVPos(int p)
{
    // Both must agree before the call is skipped, since the list may have moved away from the
    // remembered position.
    if (p == m_lastVPos && VerticalPos() == p)
        return;
    const int height = RowHeight();
    // Pixel positions are rounded down to whole rows: 130 with a height of 18 gives row 7.
    const int targetTop = m_rowsAsSteps ? p : p / std::max(1, height);
    const int rows = targetTop - GetTopIndex();
    // Scroll takes a distance in pixels, so the difference in rows is multiplied by the height.
    if (rows != 0)
        Scroll(0, rows * height);
    m_lastVPos = p;
    RedrawVisible();
    if (m_vScrollBar && m_vScrollBar->GetSafeHwnd()) {
        // Setting the bar may notify this list again; the flag makes the handlers ignore that.
        m_updating = true;
        m_vScrollBar->SetScrollPos(p, true);
        m_updating = false;
    }
}

LRESULT CKV_ListCtrl::OnHScroll(WPARAM wParam, LPARAM)
{
    // Never passed on: the list moves only by whole units, with the header.
    if (m_updating)
        return 0;
    const int total = m_header.GetSafeHwnd() ? m_header.GetTotalWidth() : 0;
    RECT client{};
    GetClientRect(&client);
    // Rounded up so that the last pixels can be reached: a width of 455 in a client area of 300
    // leaves 155 pixels, which makes 16 units.
    const int maximum = std::max(0, (total - static_cast<int>(client.right) + kHScrollUnit - 1) / kHScrollUnit);
    const int page = std::max(1, static_cast<int>(client.right) / kHScrollUnit);
    ApplyHPos(ScrollTarget(LOWORD(wParam), HIWORD(wParam), m_lastHPos, page, 1, maximum));
    return 0;
}

void CKV_ListCtrl::ApplyHPos(int p)
{
    // Horizontal movement depends on the owner-drawn header, because that is what measures the
    // total width.
    if (p == m_lastHPos || !m_headerOwnerDrawn || !m_header.GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    // No move to the right when the columns already fit; the way back to the left stays open.
    if (p > m_lastHPos && m_header.GetTotalWidth() <= client.right)
        return;
    // The move is relative: from unit 3 to unit 7 it is 40 pixels.
    Scroll((p - m_lastHPos) * kHScrollUnit, 0);
    m_lastHPos = p;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The header window stands where the list put it; its paint offset follows it exactly.
    RECT header{};
    m_header.GetWindowRect(&header);
    ScreenToClient(&header);
    m_header.SetScrollOffset(header.left);
    if (m_hScrollBar && m_hScrollBar->GetSafeHwnd()) {
        m_updating = true;
        m_hScrollBar->SetScrollPos(p, true);
        m_updating = false;
    }
    // The header has just been repainted at its new offset, after the list's own redraw, so the
    // listeners are told about the layer in its final state.
    RaiseLayerReady();
}

void CKV_ListCtrl::OnScrollPositionChanged(CKV_Sender* sender, SCROLLINFO* info)
{
    // Changes the list is making to the bars itself come back here with m_updating set and are
    // dropped.
    if (!info || !sender || m_updating)
        return;
    if (m_vScrollBar && sender->sender == static_cast<CScrollBar*>(m_vScrollBar))
        ApplyVPos(info->nPos);
    else if (m_hScrollBar && sender->sender == static_cast<CScrollBar*>(m_hScrollBar))
        ApplyHPos(info->nPos);
}

// Copies the list's scroll state to the own bars, then chooses between the full width and a
// narrower list with the vertical bar beside it. It may resize the window, so callers that draw do
// so afterwards, except OnKeyDown, which redraws first.
void CKV_ListCtrl::UpdateScrollState(bool force)
{
    if (force)
        m_noUpdate = false;
    if (m_noUpdate || m_updating || !GetSafeHwnd())
        return;
    m_updating = true;
    const int count = GetItemCount();
    const int height = RowHeight();
    // An empty list leaves the bars' ranges and the remembered positions as they are; the
    // placement below still runs.
    if (count > 0) {
        if (m_vScrollBar)
            m_vScrollBar->SetLineSteps(POINT{1, m_rowsAsSteps ? 1 : height});
        if (m_hScrollBar)
            m_hScrollBar->SetLineSteps(POINT{1, 1});
        // The list's own information in the own bars' units.
        SCROLLINFO v{sizeof v, 0x17, 0, 0, 0, 0, 0};
        ::GetScrollInfo(m_hWnd, SB_VERT, &v);
        if (!m_rowsAsSteps) {
            // The maximum is inclusive, hence the +1 and -1: 50 rows of 18 pixels turn 49 into
            // 899, while a page of 10 becomes 180 and position 7 becomes 126.
            v.nMax = (v.nMax + 1) * height - 1;
            v.nPage *= static_cast<UINT>(height);
            v.nPos *= height;
            v.nTrackPos *= height;
        }
        if (m_vScrollBar && m_vScrollBar->GetSafeHwnd() && v.nMax > v.nMin) {
            v.fMask = 0x17;
            m_vScrollBar->SetScrollInfo(&v, true);
        }
        // Taken from the list even without an own bar, so that later steps start from the real
        // position.
        m_lastVPos = v.nPos;
        SCROLLINFO h{sizeof h, 0x17, 0, 0, 0, 0, 0};
        ::GetScrollInfo(m_hWnd, SB_HORZ, &h);
        // Also inclusive, and rounded up: a maximum of 455 means 456 pixels, which need 46 units,
        // numbered 0 to 45.
        h.nMax = (h.nMax + kHScrollUnit) / kHScrollUnit - 1;
        h.nPage /= kHScrollUnit;
        h.nPos /= kHScrollUnit;
        h.nTrackPos /= kHScrollUnit;
        if (m_hScrollBar && m_hScrollBar->GetSafeHwnd() && h.nMax > h.nMin) {
            h.fMask = 0x17;
            m_hScrollBar->SetScrollInfo(&h, true);
        }
        m_lastHPos = h.nPos;
    }
    const bool both = m_vScrollBar && m_vScrollBar->GetSafeHwnd() && m_hScrollBar && m_hScrollBar->GetSafeHwnd();
    if (both)
        m_hScrollBar->ShowScrollBar(SW_HIDE);
    // An empty rectangle means that no place was set, and the window is then neither moved nor
    // resized.
    const bool placed = m_fullRect.right > m_fullRect.left && m_fullRect.bottom > m_fullRect.top;
    if (placed) {
        const int room = (m_fullRect.bottom - m_fullRect.top) - (m_headerOwnerDrawn ? HeaderHeight() : 0);
        // With 200 pixels of height and an owner-drawn header of 20, ten rows of 18 just fit into
        // the 180 left and an eleventh does not.
        const bool fit = static_cast<long long>(count) * height <= room;
        if (!fit && both) {
            RECT bar{};
            m_vScrollBar->GetWindowRect(&bar);
            const int width = bar.right - bar.left;
            RECT narrow = m_fullRect;
            // List and bar share the full rectangle: 300 pixels with a bar of 16 leave 284 for the
            // list, and the bar takes the right edge over the whole height, header included.
            narrow.right -= width;
            MoveWindow(&narrow);
            m_vScrollBar->SetWindowPos(nullptr, m_fullRect.right - width, m_fullRect.top, width,
                                       m_fullRect.bottom - m_fullRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
            m_vScrollBar->ShowScrollBar(SW_SHOW);
        } else if (fit) {
            MoveWindow(&m_fullRect);
            if (m_vScrollBar && m_vScrollBar->GetSafeHwnd())
                m_vScrollBar->ShowScrollBar(SW_HIDE);
        }
    }
    m_updating = false;
}
