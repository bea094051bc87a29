// The tree list's mouse and keyboard handling: selection, hit tests, expansion and check boxes by
// click and key, the rubber band, the hover notification, and moving items by drag and drop.
#include "kvgui/Controls/KVTreeListCtrl.h"

#include "kvgui/Skin/KVFlagVocabulary.h"

#include <algorithm>
#include <vector>

namespace {

// These bits live in TreeElement::state and are the record of the selection that this code reads
// and writes, so a change is one bit set or cleared, followed by a repaint and a TLCN_SELCHANGED.
// An item has a check box when the checked or the unchecked bit is set; with neither, clicks and
// the space bar leave it alone.
constexpr UINT kInputSelected = 0x02;
constexpr UINT kInputExpanded = 0x04;
constexpr UINT kMovable = 0x10;
constexpr UINT kInputChecked = 0x20;
constexpr UINT kInputUnchecked = 0x40;


// The casts to short keep the sign. While the mouse is captured the pointer can be left of or
// above the window, and a low word of 0xFFFB must become -5, not 65531.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

bool KeyHeldTreeListInput(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Walks and selection

TreeElement* CKVTreeListCtrl::NextInTree(TreeElement* e) const
{
    // Steps in preorder: first child, then next sibling, then the next sibling of the nearest
    // ancestor that has one. Collapsed children are visited too, unlike with GetNextVisibleItem.
    // Reaching m_root or null ends the walk.
    if (TreeElement* c = FirstChild(e))
        return c;
    while (e && e != &m_root && !NextSibling(e))
        e = e->parent;
    return (e && e != &m_root) ? NextSibling(e) : nullptr;
}

// Compares addresses only and never reads through the argument, so it may be called with a pointer
// to an element that has already been deleted. The cost is a walk over the whole tree.
bool CKVTreeListCtrl::InTree(TreeElement* element) const
{
    for (const TreeElement* e = FirstChild(const_cast<TreeElement*>(&m_root)); e;
         e = NextInTree(const_cast<TreeElement*>(e)))
        if (e == element)
            return true;
    return false;
}

// Clears the bit on collapsed descendants as well, so no hidden item stays selected. It neither
// repaints nor notifies; the callers do that.
void CKVTreeListCtrl::DeselectAll()
{
    for (TreeElement* e = FirstChild(&m_root); e; e = NextInTree(e))
        e->state &= ~kInputSelected;
}

// Selects the items between two items of the display order, both included, in either order.
void CKVTreeListCtrl::SelectRange(TreeElement* from, TreeElement* to)
{
    // In layout mode 0 the order is that of the shown rows, so children of collapsed items are
    // passed over. In the other modes the step goes to the next sibling, or to that of the nearest
    // ancestor that has one, and does not enter children.
    auto next = [&](TreeElement* e) -> TreeElement* {
        if (m_layoutMode == 0)
            return Element(GetNextVisibleItem(Handle(e)));
        for (; e && e != &m_root; e = e->parent)
            if (TreeElement* n = NextSibling(e))
                return n;
        return nullptr;
    };
    // Which of the two comes first: walk from one; when the other is never met, it is above.
    TreeElement* first = from;
    TreeElement* last = to;
    bool found = false;
    for (TreeElement* e = from; e; e = next(e))
        if (e == to) {
            found = true;
            break;
        }
    // With rows A, B, C and a call from C to A, the walk from C runs off the end without meeting
    // A, so the two are swapped and the loop below marks A, B and C.
    if (!found)
        std::swap(first, last);
    for (TreeElement* e = first; e; e = next(e)) {
        e->state |= kInputSelected;
        if (e == last)
            break;
    }
}

// Applies a click with its modifier keys. The cause is passed on to the owner with
// TLCN_SELCHANGED: 2 comes from the left button, 4 from the right one, while SelectItemEx sends 1
// and the rubber band 8. There is no repaint here, so the mouse handlers call Repaint themselves.
void CKVTreeListCtrl::ClickSelect(HTREEITEM item, UINT keyFlags, int cause)
{
    if (!item || IsSpecial(item))
        return;
    TreeElement* e = Element(item);
    // Both this flag and the anchor below must be read before DeselectAll, which wipes the bits
    // they depend on.
    const bool wasSelected = e->state & kInputSelected;
    const bool multiple = m_style & KVTV_MULTIPLE_SELECTION;
    const bool ctrl = keyFlags & MK_CONTROL;
    TreeElement* anchor = Element(GetNextItem(nullptr, TVGN_CARET));
    // The old selection survives in two cases: a right click (cause 4) on an item that is already
    // selected, so that a group stays together, and a Ctrl click in multiple selection. Otherwise
    // it is cleared, and with Shift in multiple selection the range from the anchor is marked;
    // without an anchor the range is the clicked item alone.
    if ((!wasSelected || cause != 4) && !(multiple && ctrl)) {
        DeselectAll();
        if (multiple && (keyFlags & MK_SHIFT))
            SelectRange(anchor ? anchor : e, e);
    }
    // Uses the state from before the clearing. With KVTV_ALTERNATE_SELECTION a second click on the
    // only selected item therefore leaves nothing selected, although DeselectAll has already
    // removed its bit.
    if (wasSelected && ((m_style & KVTV_ALTERNATE_SELECTION) || ctrl))
        e->state &= ~kInputSelected;
    else
        e->state |= kInputSelected;
    Notify(TLCN_SELCHANGED, cause);
}

// Selection by program or key. Extending only adds the item to the selection and needs
// KVTV_MULTIPLE_SELECTION; without that style the extend argument has no effect and the item
// replaces the selection. Null and special handles are refused by CheckItem before anything
// changes.
BOOL CKVTreeListCtrl::SelectItemEx(HTREEITEM item, BOOL extend)
{
    if (!CheckItem(item))
        return FALSE;
    if (!((m_style & KVTV_MULTIPLE_SELECTION) && extend))
        DeselectAll();
    Element(item)->state |= kInputSelected;
    // The drag list is built from the items as they are now, so this has to follow the change of
    // the selection bits.
    if (!(m_style & KVTV_TVS_DISABLEDRAGDROP))
        RebuildDragList();
    Repaint();
    Notify(TLCN_SELCHANGED, 1);
    return TRUE;
}

BOOL CKVTreeListCtrl::SelectItem(HTREEITEM item) { return SelectItemEx(item, FALSE); }

// ---------------------------------------------------------------------------------------------
// Hit tests

POINT CKVTreeListCtrl::ContentPoint(POINT client) const
{
    // Client to content coordinates: take off the corner of the item area and add the scroll
    // position. With the area at top 30 and the list scrolled by 100, client y 50 becomes content
    // y 120, which can be compared with TreeElement::rect.
    return POINT{client.x - m_rects.item.left + m_scrollPos.x, client.y - m_rects.item.top + m_scrollPos.y};
}

HTREEITEM CKVTreeListCtrl::HitTestPoint(POINT client, bool* missedIcon)
{
    if (missedIcon)
        *missedIcon = false;
    if (!::PtInRect(&m_rects.item, client))
        return nullptr;
    // The rectangles and m_rowOrder read below come from the layout, so it has to be current
    // before the search starts.
    EnsureLayout();
    const POINT p = ContentPoint(client);
    // Modes 0 and 3 can show children, so the walk enters expanded items there. In the other modes
    // only the top level is searched.
    const bool descend = m_layoutMode == 0 || m_layoutMode == 3;
    TreeElement* e = FirstChild(&m_root);
    if (m_layoutMode == 0 && !m_rowOrder.empty()) {
        // Rows stand one below the other: start at the first row that ends below the point.
        const auto from = std::partition_point(m_rowOrder.begin(), m_rowOrder.end(),
                                               [&](const TreeElement* r) { return r->rect.bottom <= p.y; });
        e = from == m_rowOrder.end() ? nullptr : *from;
    }
    while (e) {
        // Rows are ordered from top to bottom, so once a row starts below the point no later one
        // can contain it.
        if (m_layoutMode == 0 && e->rect.top > p.y)
            break;
        RECT cell = e->rect;
        // With this style the margins of an item do not count as part of it. A cell from 0 to 100
        // with a left margin of 8 is hit from x 8 on.
        if (m_exStyle & KVTVX_HITTEST_MARGINS) {
            cell.left += e->margins.left;
            cell.top += e->margins.top;
            cell.right -= e->margins.right;
            cell.bottom -= e->margins.bottom;
        }
        bool hit = ::PtInRect(&cell, p) != FALSE;
        // The owner may veto a geometric hit by writing 2 into the record's result. The search
        // then goes on with the following items as if the point had missed this one.
        if (hit && (m_exStyle & KVTVX_HITTEST_NOTIFY)) {
            TLCNHit record{Handle(e), p.x, p.y, cell, 0};
            Notify(TLCN_HITTEST, reinterpret_cast<LPARAM>(&record));
            if (record.result == 2)
                hit = false;
        }
        if (hit) {
            // The icon is centred across the tile and starts 10 pixels below its top. For a tile
            // 64 wide at the origin with a 32 by 32 icon this gives x 16 to 48 and y 10 to 42; a
            // point elsewhere in the tile still returns the item, but sets missedIcon.
            if (missedIcon && (m_layoutMode == 1 || m_layoutMode == 3)) {
                const int x = e->rect.left + (RectWidth(e->rect) - m_largeIconWidth) / 2;
                const RECT icon{x, e->rect.top + 10, x + m_largeIconWidth, e->rect.top + 10 + m_largeIconHeight};
                *missedIcon = !::PtInRect(&icon, p);
            }
            return Handle(e);
        }
        if (descend && (e->state & kInputExpanded) && e->children.count > 0) {
            e = FirstChild(e);
            continue;
        }
        // No children to enter: go to the next sibling, climbing through the parents until one has
        // a sibling left. Children of a collapsed item are skipped this way, which is the
        // difference from NextInTree.
        while (e && e != &m_root && !NextSibling(e))
            e = e->parent;
        e = (e && e != &m_root) ? NextSibling(e) : nullptr;
    }
    return nullptr;
}

HTREEITEM CKVTreeListCtrl::HitTest(int x, int y, UINT* flags)
{
    bool missed = false;
    HTREEITEM item = HitTestPoint(POINT{x, y}, &missed);
    // The flag says only that an item was hit outside its icon. It is 0 for a point on the icon
    // and also where there is no item, so the returned handle must be looked at as well.
    if (flags)
        *flags = missed ? 1 : 0;
    return item;
}

// Tests only the horizontal position, in content coordinates. The caller must already know that
// the point lies in the item's row.
bool CKVTreeListCtrl::ButtonHit(TreeElement* e, POINT content)
{
    if (!(m_style & KVTV_TVS_HASBUTTONS) || !HasButton(e))
        return false;
    return content.x >= e->rect.left && content.x < e->rect.left + m_buttonWidth;
}

bool CKVTreeListCtrl::CheckBoxHit(TreeElement* e, POINT content)
{
    if (!(m_style & KVTV_CHECKBOXES) || !(e->state & (kInputChecked | kInputUnchecked)))
        return false;
    // The box stands right of the button column whenever the style has buttons, even if this item
    // shows none, so boxes of one level line up. With a button width of 20 it covers x 20 to 39 of
    // the item; without button style, 0 to 19.
    const int left = e->rect.left + ((m_style & KVTV_TVS_HASBUTTONS) ? m_buttonWidth : 0);
    return content.x >= left && content.x < left + m_buttonWidth;
}

void CKVTreeListCtrl::ToggleCheck(TreeElement* e)
{
    // Flipping both bits swaps checked and unchecked: 0x20 becomes 0x40 and back. This relies on
    // exactly one of them being set on entry, and an item with neither would get both. Hence the
    // callers test for a check box first.
    e->state ^= kInputChecked | kInputUnchecked;
    Repaint();
    Notify(TLCN_ITEMCHECKED, reinterpret_cast<LPARAM>(Handle(e)));
}

// ---------------------------------------------------------------------------------------------
// Mouse

LRESULT CKVTreeListCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    // Windows answers one request with a single WM_MOUSELEAVE and then forgets it, so the flag
    // keeps a request pending and OnMouseLeave clears it for the next entry.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    // While a scroll zone is held down, moving the mouse must not change the hot zone, the hover
    // item or a drag.
    if (m_zonePressed)
        return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
    const int zone = ZoneAt(p);
    if (zone != m_hotZone) {
        // Both the zone left and the zone entered change their look. The old rectangle must be
        // fetched before m_hotZone is overwritten.
        const RECT before = ZoneRect(m_hotZone), after = ZoneRect(zone);
        m_hotZone = zone;
        RefreshBackgroundLayer();
        InvalidateRect(&before, FALSE);
        InvalidateRect(&after, FALSE);
    }
    if (!m_buttonDown) {
        if (m_hoverEnabled) {
            TreeElement* under = Element(HitTestPoint(p, nullptr));
            if (under != m_hoverItem) {
                // TLCN_HOVER with 0 takes back a hover. It is sent only when the count had reached
                // the limit; an item that the pointer merely crossed was not announced and needs
                // no end.
                if (m_hoverItem && m_hoverCount >= m_hoverTicks)
                    Notify(TLCN_HOVER, 0);
                m_hoverItem = under;
                m_hoverCount = 0;
                UpdateTickTimers();
            }
        }
    } else if (m_bandActive) {
        // The corner is stored in content coordinates, like the anchor, so the band keeps its hold
        // on the content when the list scrolls during the drag.
        m_bandCorner = ContentPoint(p);
        UpdateBand();
    } else {
        DragOver(p);
    }
    POINT screen = p;
    ClientToScreen(&screen);
    // A non-zero answer of the owner is taken as a cursor handle. The question comes last, so that
    // answer replaces a cursor that DragOver has set.
    if (const LRESULT cursor = Notify(TLCN_CURSORQUERY, reinterpret_cast<LPARAM>(&screen)))
        ::SetCursor(reinterpret_cast<HCURSOR>(cursor));
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnMouseLeave(WPARAM wParam, LPARAM lParam)
{
    // The move that follows the pointer out does not ask for another leave: with the pointer
    // outside, that request would be answered at once, and so on for ever.
    m_trackingLeave = true;
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    // Replays the leave as a move to the real pointer position. Outside the item area the hit test
    // finds nothing, so a running hover ends through the usual path in OnMouseMove.
    OnMouseMove(m_lastKeyFlags, MAKELPARAM(p.x, p.y));
    m_trackingLeave = false;
    return DefWindowProc(WM_MOUSELEAVE, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    ::SetCapture(m_hWnd);
    SetFocus();
    // If the focus did not arrive here, or a scroll zone took the press, the click goes no
    // further: nothing is selected and m_buttonDown stays false, so the matching button release
    // does nothing but give up the capture.
    if (::GetFocus() != m_hWnd || ZonePress())
        return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    HTREEITEM item = HitTestPoint(p, nullptr);
    m_pressedItem = Element(item);
    // The band starts only on empty space inside the item area; a press on an item is left for
    // selection and dragging.
    if ((m_style & KVTV_MULTISELECT_MOUSE) && !item && ::PtInRect(&m_rects.item, p))
        StartBand(p);
    if (item) {
        const POINT content = ContentPoint(p);
        // A click on the button or the check box returns before m_buttonDown is set. It therefore
        // neither selects the item nor can turn into a drag.
        if (ButtonHit(m_pressedItem, content)) {
            Expand(item, TVE_TOGGLE);
            ScrollAfterExpand(item);
            return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
        }
        if (CheckBoxHit(m_pressedItem, content)) {
            // The owner hears of the click before the state is read, so it can call
            // EnableCheckToggle in its handler and decide whether this click toggles.
            Notify(TLCN_BEFORECHECK, 0);
            if (m_checkToggleEnabled)
                ToggleCheck(m_pressedItem);
            return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
        }
        if (!(m_style & KVTV_NO_MOUSE_SEL))
            ClickSelect(item, m_lastKeyFlags, 2);
        // Must follow ClickSelect, so that the list holds the selection the click has produced.
        RebuildDragList();
    }
    m_buttonDown = true;
    m_leftItemArea = false;
    m_dragActive = m_dragPossible;
    UpdateTickTimers();
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_LBUTTONDOWN, item, &screen, 0, 0);
    Repaint();
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // ZoneRelease has to run on every release, which is why it stands first in the condition.
    // Without m_buttonDown the press was handled elsewhere, for example by an expand button.
    if (ZoneRelease() || !m_buttonDown)
        return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    m_buttonDown = false;
    m_dragActive = false;
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    if (m_bandActive) {
        EndBand();
        return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    }
    // Drop reads m_dragItems, so it has to come before the list is emptied below. When items have
    // moved, the release is used up and no TLCN_LBUTTONUP follows.
    if (Drop(p))
        return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    if (::PtInRect(&m_rects.header, p))
        Invalidate(FALSE);
    else
        Repaint();
    m_dragList.count = 0;
    m_dragItems.clear();
    m_dragList.items = nullptr;
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_LBUTTONUP, HitTestPoint(p, nullptr), &screen, 0, 0);
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    HTREEITEM item = HitTestPoint(p, nullptr);
    if (item && (m_layoutMode == 0 || m_layoutMode == 3)) {
        Expand(item, TVE_TOGGLE);
        ScrollAfterExpand(item);
    } else if (!item && ZonePress()) {
        ZoneRelease();
    }
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_LBUTTONDBLCLK, item, &screen, 1, 0);
    return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    SetFocus();
    HTREEITEM item = HitTestPoint(p, nullptr);
    // Cause 4 keeps a group selection when the click falls on one of its members. On empty space
    // ClickSelect returns at once and the selection stays, but the owner is still told, with a
    // null item.
    ClickSelect(item, m_lastKeyFlags, 4);
    RebuildDragList();
    Repaint();
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_RBUTTONDOWN, item, &screen, 0, 0);
    return DefWindowProc(WM_RBUTTONDOWN, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnRButtonUp(WPARAM wParam, LPARAM lParam)
{
    m_lastKeyFlags = static_cast<UINT>(wParam);
    const POINT p = PointOf(lParam);
    m_lastPoint = p;
    Repaint();
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_RBUTTONUP, HitTestPoint(p, nullptr), &screen, 0, 0);
    return DefWindowProc(WM_RBUTTONUP, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnRButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    const POINT p = PointOf(lParam);
    POINT screen = p;
    ClientToScreen(&screen);
    NotifyRecord(TLCN_RBUTTONDBLCLK, HitTestPoint(p, nullptr), &screen, 1, 0);
    return DefWindowProc(WM_RBUTTONDBLCLK, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Rubber band

void CKVTreeListCtrl::StartBand(POINT client)
{
    m_bandActive = true;
    // Anchor and corner start at the same content point, and m_bandDrawn is empty because no frame
    // is on the screen yet.
    m_bandAnchor = m_bandCorner = ContentPoint(client);
    m_bandDrawn = RECT{};
    UpdateTickTimers();
}

void CKVTreeListCtrl::DrawBandFrame(const RECT& frame, const RECT& last)
{
    const bool draw = !::IsRectEmpty(&frame);
    const bool erase = !::IsRectEmpty(&last);
    // Called with two empty rectangles there is nothing to draw or erase, and without a window
    // there is no device context to draw into.
    if (!m_hWnd || (!draw && !erase))
        return;
    HDC dc = ::GetDC(m_hWnd);
    ::IntersectClipRect(dc, m_rects.item.left, m_rects.item.top, m_rects.item.right, m_rects.item.bottom);
    // Inverting draws the frame, and inverting again removes it.
    CDC(dc).DrawDragRect(draw ? &frame : nullptr, SIZE{1, 1}, erase ? &last : nullptr, SIZE{1, 1});
    ::ReleaseDC(m_hWnd, dc);
}

void CKVTreeListCtrl::UpdateBand()
{
    EnsureLayout();
    // One is added on the right and bottom because rectangles exclude those edges. A band whose
    // two corners are both at (10, 10) becomes 10 to 11 and can still touch an item, whereas an
    // empty one would intersect nothing.
    RECT band{std::min(m_bandAnchor.x, m_bandCorner.x), std::min(m_bandAnchor.y, m_bandCorner.y),
              std::max(m_bandAnchor.x, m_bandCorner.x) + 1, std::max(m_bandAnchor.y, m_bandCorner.y) + 1};
    bool changed = false;
    for (TreeElement* e = FirstChild(&m_root); e; e = NextInTree(e)) {
        RECT inside{};
        const bool in = ::IntersectRect(&inside, &e->rect, &band) != FALSE;
        // An item changes only when its selection differs from being touched by the band.
        // Shrinking the band thus deselects items again, and the owner is notified only when
        // something really changed.
        if (in != ((e->state & kInputSelected) != 0)) {
            e->state ^= kInputSelected;
            changed = true;
        }
    }
    RECT frame = band;
    ::OffsetRect(&frame, m_rects.item.left - m_scrollPos.x, m_rects.item.top - m_scrollPos.y);
    if (changed) {
        Notify(TLCN_SELCHANGED, 8);
        Repaint();
        // The repaint removes the inverted frame, so it must be forgotten here. Erasing it again
        // by inversion on the next move would draw it instead.
        m_bandDrawn = RECT{};
        return;
    }
    DrawBandFrame(frame, m_bandDrawn);
    m_bandDrawn = frame;
}

void CKVTreeListCtrl::EndBand()
{
    DrawBandFrame(RECT{}, m_bandDrawn);
    m_bandActive = false;
    m_bandDrawn = RECT{};
    m_bandAnchor = m_bandCorner = POINT{};
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Hover

void CKVTreeListCtrl::SetHoverNotify(BOOL enable, UINT delay)
{
    m_hoverEnabled = enable != FALSE;
    // Rounds down to whole hundreds and adds one, so the count is at least 1: a delay of 0 gives 1
    // tick, 250 gives 3.
    m_hoverTicks = static_cast<int>(delay / 100 + 1);
    m_hoverCount = 0;
    UpdateTickTimers();
}

void CKVTreeListCtrl::HoverTick()
{
    if (!m_hoverEnabled || !m_hoverItem)
        return;
    ++m_hoverCount;
    // Equality sends the notification once per stay. The count keeps rising afterwards, and
    // OnMouseMove recognises an announced hover by it.
    if (m_hoverCount != m_hoverTicks)
        return;
    POINT p{};
    ::GetCursorPos(&p);
    // Another window may cover the list at the pointer without a leave having been handled yet.
    // The hover is then dropped before it is announced.
    if (::WindowFromPoint(p) != m_hWnd) {
        m_hoverItem = nullptr;
        m_hoverCount = 0;
        return;
    }
    // Searched, not read through the handle: the item may have gone.
    if (InTree(m_hoverItem))
        Notify(TLCN_HOVER, reinterpret_cast<LPARAM>(Handle(m_hoverItem)));
}

// ---------------------------------------------------------------------------------------------
// Keyboard

HTREEITEM CKVTreeListCtrl::KeyTarget(WPARAM key, HTREEITEM caret, bool extend)
{
    const bool iconFlow = m_layoutMode == 1;
    const int index = caret ? IndexOfItem(caret) : -1;
    // Both counts are kept at 1 or more because they are used as divisors and steps. An area 200
    // wide with tiles of 64 gives 3 columns.
    const int columns = std::max(1, RectWidth(m_rects.item) / std::max(m_tileWidth, 1));
    const int perColumn = std::max(1, static_cast<int>(GetVisibleCount()));
    // Follows the selected items directly after the given one and returns the last of them, so
    // that repeated Shift presses extend the selection from its end instead of selecting the same
    // neighbour again.
    auto endOfRun = [&](HTREEITEM from) {
        for (HTREEITEM n = GetNextVisibleItem(from); n && (Element(n)->state & kInputSelected); n = GetNextVisibleItem(n))
            from = n;
        return from;
    };
    switch (key) {
    case VK_UP:
        if (!caret)
            return GetRootItem();
        // Tiles flowing in rows: one line up is a full row of indexes back. With 3 columns index 4
        // goes to 1, while index 2 is in the top row and has no target.
        if (iconFlow && m_flow == 1)
            return index >= columns ? ItemAtIndex(index - columns) : nullptr;
        return iconFlow ? GetPrevSiblingItem(caret) : GetPrevVisibleItem(caret);
    case VK_DOWN: {
        if (!caret)
            return GetRootItem();
        HTREEITEM from = extend ? endOfRun(caret) : caret;
        if (iconFlow && m_flow == 1) {
            const int at = IndexOfItem(from) + columns;
            return at < m_root.children.count ? ItemAtIndex(at) : nullptr;
        }
        return iconFlow ? GetNextSiblingItem(from) : GetNextVisibleItem(from);
    }
    case VK_LEFT:
        if (!caret || !iconFlow)
            return GetRootItem();
        if (m_flow == 2)
            return index >= perColumn ? ItemAtIndex(index - perColumn) : nullptr;
        // Left stops at the start of a row instead of wrapping. With 3 columns index 4 goes to 3,
        // and index 3 stays where it is.
        return index % columns != 0 ? ItemAtIndex(index - 1) : nullptr;
    case VK_RIGHT: {
        if (!caret || !iconFlow)
            return GetRootItem();
        if (m_flow == 2)
            return ItemAtIndex(index + perColumn);
        const int from = extend ? IndexOfItem(endOfRun(caret)) : index;
        // The counterpart for the right edge: with 3 columns index 1 goes to 2, but from 2 the
        // next index would be 3, the start of the next row, so there is no target.
        return (from + 1) % columns != 0 ? ItemAtIndex(from + 1) : nullptr;
    }
    case VK_BACK: return caret ? GetParentItem(caret) : nullptr;
    default: return nullptr;
    }
}

void CKVTreeListCtrl::DeleteSelected()
{
    // Deleting an item frees its subtree: an item below another listed one goes with it.
    std::vector<TreeElement*> selected;
    // The handles are collected before the first deletion, since a walk cannot go on from an
    // element that has been freed.
    for (TreeElement* e = FirstChild(&m_root); e; e = NextInTree(e))
        if (e->state & kInputSelected)
            selected.push_back(e);
    // Looks at every ancestor, not just the parent. If A and its grandchild C are selected but B
    // between them is not, only A is deleted and C goes with it.
    auto listedAbove = [&](TreeElement* e) {
        for (TreeElement* p = e->parent; p && p != &m_root; p = p->parent)
            if (p->state & kInputSelected)
                return true;
        return false;
    };
    std::vector<HTREEITEM> doomed;
    for (TreeElement* e : selected)
        if (!listedAbove(e))
            doomed.push_back(Handle(e));
    for (HTREEITEM h : doomed)
        DeleteItem(h);
}

void CKVTreeListCtrl::OnKey(UINT message, WPARAM key, LPARAM flags)
{
    if (m_style & KVTV_KEYBOARDNOTIFICATION) {
        TLCNKey record;
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
        // Down is 1 and up is 2, with 4 added for the system variants: WM_KEYDOWN gives 1,
        // WM_SYSKEYUP gives 6.
        record.flags = (down ? 1u : 2u) | (system ? 4u : 0u);
        record.key = static_cast<UINT>(key);
        record.repeat = LOWORD(flags);
        record.keyFlags = HIWORD(flags);
        Notify(TLCN_KEYEVENT, reinterpret_cast<LPARAM>(&record));
    }
    // The owner hears of releases as well, but the list itself acts on presses only, and only with
    // KVTV_ENABLEKEYBOARD. The two styles are independent of each other.
    if (!(m_style & KVTV_ENABLEKEYBOARD) || (message != WM_KEYDOWN && message != WM_SYSKEYDOWN))
        return;
    HTREEITEM caret = GetNextItem(nullptr, TVGN_CARET);
    const bool extend = (m_style & KVTV_MULTIPLE_SELECTION) && KeyHeldTreeListInput(VK_SHIFT);
    switch (key) {
    case VK_RETURN:
        if (caret) {
            Expand(caret, TVE_TOGGLE);
            ScrollAfterExpand(caret);
        }
        return;
    case VK_SPACE:
        if (caret && (m_style & KVTV_CHECKBOXES) && (Element(caret)->state & (kInputChecked | kInputUnchecked)))
            ToggleCheck(Element(caret));
        return;
    case VK_PRIOR:
    case VK_NEXT: ScrollByPage(key == VK_NEXT, nullptr); return;
    case VK_ADD:
    case VK_SUBTRACT: {
        const int h = caret ? RectHeight(Element(caret)->rect) : FixedRowHeight();
        EnsureLayout();
        // The sum is formed in 64 bits so that a target near the int limit cannot wrap around.
        // With a content height of 100 and a step of 20, a target of 70 still moves and one of 80
        // does not.
        if (key == VK_ADD && m_target.y + static_cast<int64_t>(h) < m_contentHeight)
            SetScrollY(m_target.y + h, true);
        else if (key == VK_SUBTRACT && m_target.y - h >= 0)
            SetScrollY(m_target.y - h, true);
        Repaint();
        return;
    }
    case VK_DELETE:
        if (m_exStyle & KVTVX_NO_KEYBOARD_DELETE)
            return;
        // Rebuilt first so that the owner judges the current selection. It refuses the deletion by
        // setting kDragListCancel in the list's extra field.
        RebuildDragList();
        NotifyGated(TLCN_DELETEREQUEST, reinterpret_cast<LPARAM>(&m_dragList));
        if (!(m_dragList.extra & kDragListCancel))
            DeleteSelected();
        Repaint();
        // The refusal counts for this key press only; left set, it could block the next one.
        m_dragList.extra &= ~kDragListCancel;
        return;
    default: break;
    }
    // A null target means that the key is not a navigation key or that there is nowhere to go. The
    // selection then stays as it is.
    if (HTREEITEM target = KeyTarget(key, caret, extend)) {
        SelectItemEx(target, extend);
        EnsureVisible(target);
    }
}

LRESULT CKVTreeListCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    OnKey(WM_KEYDOWN, wParam, lParam);
    return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    OnKey(WM_KEYUP, wParam, lParam);
    return DefWindowProc(WM_KEYUP, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    OnKey(WM_SYSKEYDOWN, wParam, lParam);
    return DefWindowProc(WM_SYSKEYDOWN, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnSysKeyUp(WPARAM wParam, LPARAM lParam)
{
    OnKey(WM_SYSKEYUP, wParam, lParam);
    return DefWindowProc(WM_SYSKEYUP, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool CKVTreeListCtrl::IsMovable(HTREEITEM item) const
{
    // Null and the special handles are ruled out before the element is read, so callers may pass
    // m_dropPlace or the result of a lookup without testing it.
    return item && !IsSpecial(item) && (Element(item)->state & kMovable);
}

void CKVTreeListCtrl::SetDragCursor(bool marker)
{
    if (m_dragCursor && m_noDropCursor)
        ::SetCursor(marker ? m_dragCursor : m_noDropCursor);
}

void CKVTreeListCtrl::EraseDropMarker()
{
    if (!m_markerDrawn)
        return;
    m_markerDrawn = false;
    if (m_hWnd) {
        InvalidateRect(&m_markerRect, FALSE);
        // Painting at once matters: markers are drawn straight onto the window, and a repaint left
        // pending could wipe out the next one.
        UpdateWindow();
    }
}

void CKVTreeListCtrl::DrawLineMarker(bool vertical, int at)
{
    if (!m_hWnd)
        return;
    const RECT& area = m_rects.item;
    // The rectangle is kept because EraseDropMarker invalidates exactly this strip, two pixels
    // thick, to remove the marker.
    m_markerRect = vertical ? RECT{at, area.top, at + 2, area.bottom} : RECT{area.left, at, area.right, at + 2};
    HDC dc = ::GetDC(m_hWnd);
    // Two dotted lines: every second pixel.
    if (vertical) {
        for (int y = area.top; y < area.bottom; y += 2) {
            ::SetPixel(dc, at, y, m_markerColor);
            ::SetPixel(dc, at + 1, y, m_markerColor);
        }
    } else {
        for (int x = area.left; x < area.right; x += 2) {
            ::SetPixel(dc, x, at, m_markerColor);
            ::SetPixel(dc, x, at + 1, m_markerColor);
        }
    }
    ::ReleaseDC(m_hWnd, dc);
    m_markerDrawn = true;
}

void CKVTreeListCtrl::DragOver(POINT client)
{
    // With KVTVX_INERT_DRAG the item that was pressed gives no feedback while the pointer is still
    // on it.
    const bool feedback = !((m_exStyle & KVTVX_INERT_DRAG) && Element(HitTestPoint(client, nullptr)) == m_pressedItem);
    bool movable = false;
    for (HTREEITEM h : m_dragItems)
        movable = movable || IsMovable(h);
    // Outside the item area, with nothing movable, or with Shift or Ctrl held, no drop place is
    // worked out. The owner gets the screen position and may supply a cursor instead.
    if (!::PtInRect(&m_rects.item, client) || !movable || (m_lastKeyFlags & (MK_SHIFT | MK_CONTROL))) {
        if (m_style & KVTV_TVS_DISABLEDRAGDROP)
            return;
        POINT screen = client;
        ClientToScreen(&screen);
        m_dragList.x = screen.x;
        m_dragList.y = screen.y;
        if (feedback) {
            const LRESULT cursor = NotifyGated(TLCN_DRAGCURSOR, reinterpret_cast<LPARAM>(&m_dragList));
            if (m_style & KVTV_OVERRIDE_DRAGCURSOR) {
                if (cursor)
                    ::SetCursor(reinterpret_cast<HCURSOR>(cursor));
            } else if (m_dragCursor && m_noDropCursor) {
                ::SetCursor(m_notifyMsg != 0 ? m_dragCursor : m_noDropCursor);
            }
        }
        // Remembered for Drop, which sends TLCN_DROPOUTSIDE only after a drag that has come
        // through here.
        m_leftItemArea = true;
        return;
    }
    if (!feedback)
        return;
    EnsureLayout();
    const RECT& area = m_rects.item;
    POINT p{client.x - area.left + m_target.x, client.y - area.top + m_target.y};
    const bool grid = m_style & (KVTV_PASTECURSOR | KVTV_VERTICALDRAGCURSOR);
    if (!grid)
        p.y -= FixedRowHeight() / 2;
    // The old marker has to be gone before a new one is drawn, because m_markerRect holds only
    // one.
    EraseDropMarker();
    if (m_flow == 1 && grid) {
        DrawGridDropMarker(p.x, p.y);
        return;
    }
    const bool rowsFlow = m_flow == 1;
    const int size = rowsFlow ? FixedRowHeight() : m_tileWidth;
    const int coord = rowsFlow ? p.y : p.x;
    // The last pixel of a step still belongs to it: with rows of 20, coordinate 20 gives index 0
    // and 21 gives 1. Zero and negative values give 0, the place before the first item.
    const int index = coord > 0 ? (coord - 1) / size : 0;
    const int rows = m_layoutMode == 0 ? static_cast<int>(RowCountTo(nullptr)) : m_root.children.count;
    HTREEITEM first = GetRootItem();
    TreeElement* last = m_layoutMode == 0 ? m_lastVisible : LastChild(&m_root);
    if (m_layoutMode == 0) {
        last = nullptr;
        // Walks the shown rows to the bottom one, whose lower edge carries the marker for a drop
        // at the end, whether or not it is scrolled into view.
        for (HTREEITEM h = first; h; h = GetNextVisibleItem(h))
            last = Element(h);
    }
    bool marker = false;
    // Turns content positions into client ones. With the area at top 30, a target of 10 and rows
    // of 20, index 2 puts the line at 40 + 20 + 1 = 61.
    const int origin = rowsFlow ? area.top - m_target.y : area.left - m_target.x;
    if (index == 0) {
        m_dropPlace = TVI_FIRST;
        if (IsMovable(first)) {
            DrawLineMarker(!rowsFlow, rowsFlow ? area.top : area.left);
            marker = true;
        }
    } else if (index < rows) {
        m_dropPlace = ItemAtIndex(index);
        if (IsMovable(m_dropPlace)) {
            DrawLineMarker(!rowsFlow, index * size + origin + 1);
            marker = true;
        }
    } else {
        m_dropPlace = TVI_LAST;
        if (last) {
            DrawLineMarker(!rowsFlow, (rowsFlow ? last->rect.bottom : last->rect.right) + origin);
            marker = true;
        }
    }
    SetDragCursor(marker);
}

LRESULT CKVTreeListCtrl::DrawGridDropMarker(int x, int y)
{
    EraseDropMarker();
    EnsureLayout();
    const RECT& area = m_rects.item;
    const int row = FixedRowHeight();
    const int column = x > 0 ? (x - 1) / m_tileWidth : 0;
    const int rowIndex = y > 0 ? (y - 1) / row : 0;
    const int columns = std::max(1, RectWidth(area) / m_tileWidth);
    const int count = m_root.children.count;
    // Rounds up, so a partly filled row counts: 5 items in 3 columns make 2 rows.
    const int gridRows = (count + columns - 1) / columns;
    TreeElement* last = LastChild(&m_root);
    // The right edge of the last tile divided by the tile width is the column after it. With tiles
    // of 64 and the last one ending at 128 this is column 2, so the free cell behind the last tile
    // means a drop at the end.
    const int lastColumn = last ? last->rect.right / m_tileWidth : 0;
    RECT line{};
    bool marker = false;
    if (rowIndex == 0 && column == 0) {
        m_dropPlace = TVI_FIRST;
        if (IsMovable(GetRootItem())) {
            line = RECT{area.left + 1, area.top + 1, area.left + 3, area.top + 1 + row};
            marker = true;
        }
    } else if (last && rowIndex == gridRows - 1 && column == lastColumn) {
        m_dropPlace = TVI_LAST;
        const int lx = area.left + last->rect.right - m_target.x, ly = area.top + last->rect.top - m_target.y;
        line = RECT{lx, ly, lx + 2, ly + row};
        marker = true;
    } else {
        // Points far outside the grid name no item (and their products would not fit an int).
        const int64_t index = static_cast<int64_t>(rowIndex) * columns + column;
        m_dropPlace = index <= count ? ItemAtIndex(static_cast<int>(index)) : nullptr;
        if (IsMovable(m_dropPlace)) {
            const int lx = area.left + column * m_tileWidth - m_target.x + 1;
            const int ly = area.top + rowIndex * row - m_target.y + 1;
            line = RECT{lx, ly, lx + 2, ly + row};
            marker = true;
        }
    }
    // m_dropPlace is already updated at this point, even when no marker is shown. The result is 0
    // without a marker and 1 with one.
    if (!marker || !m_hWnd)
        return 0;
    m_markerRect = line;
    // The owner paints the marker itself. The device context in the record is valid only during
    // the notification, as it is released right after.
    if (m_exStyle & KVTVX_CUSTOM_PASTE_CURSOR) {
        TLCNDraw record;
        HDC dc = ::GetDC(m_hWnd);
        record.dc = dc;
        if (HTREEITEM first = GetSelectedItem())
            GetItemRect(first, &record.area, FALSE);
        record.rect = line;
        record.item = m_dropPlace;
        Notify(TLCN_DRAWDROPMARKER, reinterpret_cast<LPARAM>(&record));
        ::ReleaseDC(m_hWnd, dc);
    } else {
        HDC dc = ::GetDC(m_hWnd);
        CDC target(dc);
        target.FillSolidRect(&line, m_markerColor);
        // Detached so that the wrapper no longer holds the context when it is released by hand on
        // the next line.
        target.Detach();
        ::ReleaseDC(m_hWnd, dc);
    }
    m_markerDrawn = true;
    if (m_dragCursor)
        ::SetCursor(m_dragCursor);
    return 1;
}

bool CKVTreeListCtrl::Drop(POINT client)
{
    bool movable = false;
    for (HTREEITEM h : m_dragItems)
        movable = movable || IsMovable(h);
    EraseDropMarker();
    if (!::PtInRect(&m_rects.item, client) || !movable) {
        // Only a drag that had left the item area is reported as an outside drop; a plain click
        // that ends here is not.
        if (m_leftItemArea && !(m_style & KVTV_TVS_DISABLEDRAGDROP)) {
            POINT screen = client;
            ClientToScreen(&screen);
            m_dragList.x = screen.x;
            m_dragList.y = screen.y;
            NotifyGated(TLCN_DROPOUTSIDE, reinterpret_cast<LPARAM>(&m_dragList));
        }
        return false;
    }
    HTREEITEM target = m_dropPlace;
    if (!target || m_dragItems.empty())
        return false;
    HTREEITEM parent;
    HTREEITEM after;
    // The first and last places are relative to the parent of the first dragged item, not
    // necessarily to the root.
    if (target == TVI_FIRST || target == TVI_LAST) {
        TreeElement* p = Element(m_dragItems.front())->parent;
        parent = (!p || p == &m_root) ? TVI_ROOT : Handle(p);
        after = target;
    } else {
        TreeElement* p = Element(target)->parent;
        parent = (!p || p == &m_root) ? TVI_ROOT : Handle(p);
        // Dropping on an item means in front of it. Insertion works with a predecessor, so the
        // previous sibling is used, or TVI_FIRST when the target is the first child.
        TreeElement* before = PrevSibling(Element(target));
        after = before ? Handle(before) : TVI_FIRST;
    }
    TreeElement* parentElement = ParentElement(parent);
    const bool ordered = m_style & (KVTV_MULTIPLEORDERDRAG | KVTV_PASTECURSOR);
    // A copy, because RebuildDragList and handlers of the notifications may change m_dragItems
    // while the loop runs.
    const std::vector<HTREEITEM> dragged = m_dragItems;
    bool moved = false;
    HTREEITEM firstAfter = nullptr;
    for (HTREEITEM item : dragged) {
        // An owner may have deleted items while being told: only items still in the tree move.
        if (!InTree(Element(item)))
            continue;
        bool accepts;
        if (target == TVI_FIRST)
            accepts = IsMovable(Handle(FirstChild(parentElement)));
        else if (target == TVI_LAST)
            accepts = IsMovable(Handle(LastChild(parentElement)));
        else
            accepts = IsMovable(target);
        const LPARAM value = target == TVI_LAST ? reinterpret_cast<LPARAM>(Handle(LastChild(&m_root)))
                                                : reinterpret_cast<LPARAM>(after);
        NotifyRecord(TLCN_ITEMDROPPING, item, nullptr, reinterpret_cast<LPARAM>(parent), value);
        // Every refusal is decided before the item is unlinked: a refused insertion would lose it.
        // An item may not go into its own subtree, which would detach it in a cycle.
        const bool intoItself = InSubtree(Handle(parentElement), Element(item));
        // An item that is its own target, parent or predecessor cannot be placed relative to
        // itself. The checks come after the notification, so an owner that calls EnableDrop in its
        // handler still stops the move.
        if (item == target || item == parent || item == after || !accepts || !IsMovable(item) || !m_dropEnabled
            || intoItself)
            continue;
        UnlinkItem(item);
        if (!InsertElement(Element(item), parent, after))
            continue;
        moved = true;
        m_dragList.x = m_dragList.y = 0;
        HTREEITEM newAfter = after;
        // The owner is given a real predecessor instead of TVI_LAST, or TVI_FIRST if the item is
        // now the only child.
        if (after == TVI_LAST) {
            TreeElement* prev = PrevSibling(Element(item));
            newAfter = prev ? Handle(prev) : TVI_FIRST;
        }
        if (!firstAfter)
            firstAfter = newAfter;
        if (dragged.size() == 1)
            NotifyRecord(TLCN_ITEMSMOVED, item, nullptr, 0, reinterpret_cast<LPARAM>(newAfter));
        // In ordered mode the next item goes behind the one just placed, so dragging A and B to
        // the front gives A, B. Otherwise each is inserted at the same predecessor, and a drop at
        // the front gives B, A.
        if (ordered) {
            TreeElement* next = NextSibling(Element(item));
            target = next ? Handle(next) : TVI_LAST;
            after = item;
        } else {
            RebuildDragList();
        }
    }
    // A single item was reported inside the loop; several get one summary here, carrying the
    // predecessor of the first that moved.
    if (moved && dragged.size() > 1) {
        m_dragList.value = reinterpret_cast<LPARAM>(firstAfter);
        NotifyGated(TLCN_ITEMSMOVED, reinterpret_cast<LPARAM>(&m_dragList));
    }
    Relayout();
    if (m_hWnd) {
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
    return moved;
}
