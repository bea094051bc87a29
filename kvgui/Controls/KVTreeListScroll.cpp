// The tree list's scrolling: the position and its target, gliding on the performance counter,
// page, line and wheel steps, the scroll zones, automatic scrolling while dragging, bringing an
// item into view and the faders that show and change the position.
#include "kvgui/Controls/KVTreeListCtrl.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "platform/win32/WinClock.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT kTimerAutoScroll = 1;
constexpr UINT kTimerZone = 2;
constexpr UINT kTimerGlide = 3;
constexpr int kZoneFirstDelay = 600;
constexpr int kWheelNotch = 120;
constexpr UINT kVFaderId = 1006;
constexpr UINT kHFaderId = 1007;
constexpr UINT kVBarId = 1003;
constexpr UINT kHBarId = 1004;
constexpr DWORD kFaderStyle = 0x10000120; // visible, plus the fader's own bits
constexpr DWORD kFaderSkinned = 0x400000;


int ClampTo(int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::max(limit, 0))); }

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Position and target

int CKVTreeListCtrl::LimitX()
{
    EnsureLayout();
    return m_contentWidth - RectWidth(m_rects.item);
}

int CKVTreeListCtrl::LimitY()
{
    EnsureLayout();
    return m_contentHeight - RectHeight(m_rects.item);
}

void CKVTreeListCtrl::ResetScroll()
{
    m_scrollPos = m_target = POINT{0, 0};
    MarkScrollPartsStale();
}

void CKVTreeListCtrl::SnapTargets()
{
    if (m_style & KVTV_TVS_HASBUTTONS)
        return;
    EnsureLayout();
    const bool horizontal = m_layoutMode == 0 && m_flow == 2;
    const int areaW = RectWidth(m_rects.item), areaH = RectHeight(m_rects.item);
    const bool descend = m_layoutMode != 1;
    for (TreeElement* e = FirstChild(&m_root); e;) {
        if (horizontal) {
            if (e->rect.right >= m_target.x && e->rect.right <= static_cast<int64_t>(m_target.x) + areaW) {
                m_target.x = e->rect.left;
                return;
            }
        } else if (e->rect.top >= m_target.y && e->rect.top <= static_cast<int64_t>(m_target.y) + areaH) {
            m_target.y = e->rect.top;
            return;
        }
        const bool enter = descend && (e->state & 0x04) && e->children.count > 0
                        && static_cast<int64_t>(e->rect.bottom) - m_target.y < areaH;
        if (enter) {
            e = FirstChild(e);
            continue;
        }
        while (e && e != &m_root && !NextSibling(e))
            e = e->parent;
        e = (e && e != &m_root) ? NextSibling(e) : nullptr;
    }
}

void CKVTreeListCtrl::ApplyScroll(bool horizontal, int value)
{
    value = ClampTo(value, horizontal ? LimitX() : LimitY());
    LONG& current = horizontal ? m_scrollPos.x : m_scrollPos.y;
    if (current == value)
        return;
    current = value;
    if (horizontal && (m_style & KVTV_HEADERCTRL) && GetHeaderCtrl()) {
        const RECT& h = m_rects.header;
        const UINT show = m_headerHidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
        m_header->SetWindowPos(nullptr, h.left - value, h.top, RectWidth(h) + value, RectHeight(h),
                               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | show);
        if (m_hWnd)
            InvalidateRect(&m_rects.header, FALSE);
    }
    if (m_bandActive)
        UpdateBand();
    Repaint();
}

void CKVTreeListCtrl::SetScrollX(int value, bool glide)
{
    m_target.x = ClampTo(value, LimitX());
    SnapTargets();
    if (!glide || !(m_style & KVTV_USE_SMOOTH_SCROLLING)) {
        m_target.x = ClampTo(m_target.x, LimitX());
        ApplyScroll(true, m_target.x);
    }
    MarkScrollPartsStale();
}

void CKVTreeListCtrl::SetScrollY(int value, bool glide)
{
    m_target.y = ClampTo(value, LimitY());
    SnapTargets();
    if (!glide || !(m_style & KVTV_USE_SMOOTH_SCROLLING)) {
        m_target.y = ClampTo(m_target.y, LimitY());
        ApplyScroll(false, m_target.y);
    }
    MarkScrollPartsStale();
}

BOOL CKVTreeListCtrl::SetScrollPosition(POINT point, BOOL repaint)
{
    SetScrollX(point.x, true);
    SetScrollY(point.y, true);
    if (repaint)
        Repaint();
    return TRUE;
}

POINT CKVTreeListCtrl::GetScrollPosition() { return m_target; }

void CKVTreeListCtrl::GlideStep()
{
    const int64_t now = CKVHighPerformanceTimer::Now();
    const double dt = static_cast<double>(now - m_clock.m_lastCount) * m_clock.m_secondsPerTick;
    m_clock.m_lastCount = now;
    auto step = [&](bool horizontal) {
        const LONG current = horizontal ? m_scrollPos.x : m_scrollPos.y;
        const LONG target = horizontal ? m_target.x : m_target.y;
        if (current == target)
            return;
        // The remaining distance covered in 0.15 seconds, at least one pixel, never past the target.
        double delta = (target - current) * 20.0 / 3.0 * dt;
        if (std::abs(delta) < 1.0)
            delta = delta < 0 ? -1.0 : 1.0;
        int64_t next = current + static_cast<int64_t>(delta);
        next = target > current ? std::min<int64_t>(next, target) : std::max<int64_t>(next, target);
        ApplyScroll(horizontal, static_cast<int>(next));
        MarkScrollPartsStale();
    };
    step(true);
    step(false);
}

// ---------------------------------------------------------------------------------------------
// Steps

void CKVTreeListCtrl::RefreshVisible()
{
    EnsureLayout();
    DrawItems(nullptr);
}

void CKVTreeListCtrl::ScrollByPage(bool down, CKV_ScrollBar* bar)
{
    EnsureLayout();
    const int areaH = RectHeight(m_rects.item);
    int64_t next;
    if (m_layoutMode == 1) {
        const int rows = areaH / m_tileHeight;
        next = (static_cast<int64_t>(m_target.y / m_tileHeight) + (down ? rows : -rows)) * m_tileHeight;
    } else {
        RefreshVisible();
        const int64_t goal = static_cast<int64_t>(m_target.y) + (down ? areaH : -areaH);
        HTREEITEM found = nullptr;
        const bool descend = m_layoutMode == 0 || m_layoutMode == 3;
        for (HTREEITEM h = Handle(m_firstVisible); h;
             h = down ? (descend ? GetNextVisibleItem(h) : GetNextSiblingItem(h))
                      : (descend ? GetPrevVisibleItem(h) : GetPrevSiblingItem(h))) {
            const RECT& r = Element(h)->rect;
            if (down ? r.bottom >= goal : r.top <= goal) {
                found = h;
                break;
            }
        }
        const int limit = LimitY();
        if (down) {
            next = found ? Element(found)->rect.top - 1 : (m_vFader ? m_vFader->GetMax() : limit);
            next = std::min<int64_t>(next, limit);
        } else {
            next = found ? Element(found)->rect.bottom - 1 : 0;
        }
    }
    SetScrollY(static_cast<int>(std::clamp<int64_t>(next, INT32_MIN / 2, INT32_MAX / 2)), true);
    if (m_style & KVTV_SCROLL_LINE_BY_LINE)
        m_lastRepaintY = m_target.y;
    if (m_style & KVTV_DYNAMIC_WINCONTROLS) {
        if (bar && bar->m_hWnd)
            bar->SetScrollPos(m_target.y, TRUE);
    } else if (m_vFader) {
        m_vFader->SetPos(std::max(0, m_vFader->GetMax() - static_cast<int>(m_target.y)), true, true);
    }
}

void CKVTreeListCtrl::ScrollLines(bool horizontal, bool forward, int count)
{
    EnsureLayout();
    if (!horizontal) {
        if (m_layoutMode == 1 && m_flow == 2)
            return;
        RefreshVisible();
        int step;
        if (forward) {
            step = m_firstVisible ? RectHeight(m_firstVisible->rect) : FixedRowHeight();
        } else {
            // At a row boundary nothing is cut at the top: the row above is the one to show.
            TreeElement* above = m_firstHidden;
            if (!above && m_firstVisible && m_layoutMode != 1)
                above = Element(GetPrevVisibleItem(Handle(m_firstVisible)));
            step = -(above ? RectHeight(above->rect) : FixedRowHeight());
        }
        if (m_style & KVTV_TVS_HASBUTTONS)
            step = std::clamp(step, -RectHeight(m_rects.item) / 2, RectHeight(m_rects.item) / 2);
        if (count * step != 0)
            SetScrollY(static_cast<int>(m_target.y + static_cast<int64_t>(count) * step), true);
        return;
    }
    if (m_layoutMode == 1 && m_flow == 1)
        return;
    int step;
    CHeadCtrlEx* header = GetHeaderCtrl();
    if (m_layoutMode == 1) {
        step = m_tileWidth;
    } else if ((m_style & KVTV_HEADERCTRL) && header && !(m_exStyle & KVTVX_SCROLL_HORZ_PIXEL_LINE)) {
        const int64_t viewRight = static_cast<int64_t>(m_target.x) + RectWidth(m_rects.header);
        int64_t end = 0, wholeLeft = 0;
        step = 0;
        for (int order = 0; order < header->GetItemCount(); ++order) {
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            header->GetItem(header->OrderToIndex(order), &item);
            end += item.cxy;
            if (forward && end > viewRight) {
                step = static_cast<int>(end - viewRight);
                break;
            }
            if (!forward && end < m_target.x)
                wholeLeft = end;
        }
        if (!forward)
            step = -static_cast<int>(m_target.x - wholeLeft);
    } else {
        step = std::min(RectWidth(m_rects.item) / 2, std::abs(LimitX()) / 2);
        if (!forward)
            step = -step;
    }
    if (count * step != 0)
        SetScrollX(static_cast<int>(m_target.x + static_cast<int64_t>(count) * step), true);
}

void CKVTreeListCtrl::ScrollAfterExpand(HTREEITEM item)
{
    if (!item || IsSpecial(item))
        return;
    EnsureLayout();
    int below = 0;
    for (HTREEITEM h = GetNextVisibleItem(item); h && InSubtree(h, Element(item)); h = GetNextVisibleItem(h))
        ++below;
    const int visible = static_cast<int>(GetVisibleCount());
    const int before = RowCountTo(item);
    const int64_t wanted = static_cast<int64_t>(FixedRowHeight()) * (std::min(below, visible) + before - visible - 1);
    if (m_target.y < wanted)
        SetScrollY(static_cast<int>(std::min<int64_t>(wanted, INT32_MAX / 2)), true);
}

BOOL CKVTreeListCtrl::EnsureVisibleEx(HTREEITEM item, BOOL glide)
{
    if (!CheckItem(item))
        return FALSE;
    for (TreeElement* p = Element(item)->parent; p && p != &m_root; p = p->parent)
        if (!(p->state & 0x04))
            Expand(Handle(p), TVE_EXPAND);
    Recalculate();
    const int margin = (m_style & KVTV_DESIGN_PEXMARA) ? 0 : 3;
    const RECT view{margin, margin, RectWidth(m_rects.item) - margin, RectHeight(m_rects.item) - margin};
    const RECT& r = Element(item)->rect;
    int64_t y = m_target.y;
    // The loops of adding and subtracting one row at a time, counted out.
    if (m_style & KVTV_DESIGN_PEXMARA) {
        const int64_t h = FixedRowHeight();
        if (r.bottom - y > view.bottom)
            y += (FloorDiv(r.bottom - y - view.bottom - 1, h) + 1) * h;
        if (r.top - y < view.top)
            y -= (FloorDiv(view.top - r.top + y - 1, h) + 1) * h;
    } else {
        const int64_t h = std::max(RectHeight(r), 1);
        if (r.bottom - y >= view.bottom)
            y += (FloorDiv(r.bottom - y - view.bottom, h) + 1) * h;
        if (r.top - y <= view.top)
            y -= (FloorDiv(view.top - r.top + y, h) + 1) * h;
    }
    int64_t x = m_target.x;
    if (RectWidth(r) > 0) {
        if (r.right - x > view.right)
            x = r.right - view.right;
        if (r.left - x < view.left)
            x = r.left - view.left;
    }
    const POINT before = m_target;
    SetScrollX(static_cast<int>(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)), glide != FALSE);
    SetScrollY(static_cast<int>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)), glide != FALSE);
    return before.x != m_target.x || before.y != m_target.y;
}

BOOL CKVTreeListCtrl::EnsureVisible(HTREEITEM item) { return EnsureVisibleEx(item, FALSE); }

BOOL CKVTreeListCtrl::SetTopItem(HTREEITEM item)
{
    if (!CheckItem(item))
        return FALSE;
    const int index = IndexOfItem(item);
    if (index < 0)
        return FALSE;
    HTREEITEM h = GetRootItem();
    for (int i = 0; h && i < index; ++i)
        h = GetNextVisibleItem(h);
    if (!h)
        return FALSE;
    EnsureLayout();
    SetScrollY(Element(h)->rect.top, false);
    Repaint();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Zones

RECT CKVTreeListCtrl::ZoneRect(int zone) const
{
    switch (zone) {
    case 2: return m_rects.zoneUp;
    case 4: return m_rects.zoneDown;
    case 8: return m_rects.zoneLeft;
    case 16: return m_rects.zoneRight;
    default: return RECT{};
    }
}

int CKVTreeListCtrl::ZoneAt(POINT client) const
{
    for (int zone : {2, 4, 8, 16}) {
        const RECT r = ZoneRect(zone);
        if (::PtInRect(&r, client))
            return zone;
    }
    return 1;
}

int CKVTreeListCtrl::GetZoneState(BOOL* pressed, RECT* rect)
{
    if (pressed)
        *pressed = m_zonePressed;
    if (rect)
        *rect = ZoneRect(m_hotZone);
    return m_hotZone;
}

void CKVTreeListCtrl::ZoneStep(bool notify)
{
    const int zone = m_hotZone;
    ScrollLines(zone == 8 || zone == 16, zone == 4 || zone == 16, 1);
    if (notify)
        Notify(TLCN_ZONESCROLLED, zone);
}

bool CKVTreeListCtrl::ZonePress()
{
    if (m_hotZone == 1)
        return false;
    m_zonePressed = true;
    m_zoneRepeats = 0;
    ZoneStep(true);
    if (m_hWnd) {
        SetTimer(kTimerZone, kZoneFirstDelay);
        m_zoneTimer = true;
    }
    RefreshBackgroundLayer();
    const RECT r = ZoneRect(m_hotZone);
    if (m_hWnd)
        InvalidateRect(&r, FALSE);
    return true;
}

bool CKVTreeListCtrl::ZoneRelease()
{
    if (!m_zonePressed)
        return false;
    m_zonePressed = false;
    RefreshBackgroundLayer();
    const RECT r = ZoneRect(m_hotZone);
    if (m_hWnd)
        InvalidateRect(&r, FALSE);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wheel and timers

LRESULT CKVTreeListCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    if (m_exStyle & KVTVX_CHECK_MOUSEWHEEL_WINDOW) {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND under = ::WindowFromPoint(p);
        if (under != m_hWnd && !::IsChild(m_hWnd, under))
            return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
    }
    m_wheelRest += static_cast<short>(HIWORD(wParam));
    if (std::abs(m_wheelRest) >= kWheelNotch) {
        const DWORD now = ::timeGetTime();
        const int64_t dt = static_cast<DWORD>(now - m_wheelTime);
        m_wheelTime = now;
        // Quick notches move up to six lines each, slow ones one.
        const int64_t steps = (dt + 40) / (dt + 6) * (m_wheelRest / -kWheelNotch);
        m_wheelRest %= kWheelNotch;
        if (steps != 0)
            ScrollLines(m_flow == 2, steps > 0, static_cast<int>(std::abs(steps)));
    }
    return 0;
}

void CKVTreeListCtrl::AutoScroll()
{
    if (!m_hWnd || !((m_buttonDown && m_dragActive) || m_bandActive))
        return;
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const RECT& area = m_rects.item;
    EnsureLayout();
    if (m_flow == 1) {
        const int row = GetItemHeight();
        int64_t y = m_target.y;
        if (p.y < area.top) {
            y = std::max<int64_t>(0, y - static_cast<int64_t>((area.top - p.y) / 10) * row);
        } else if (p.y > area.bottom) {
            int64_t limit = LimitY();
            if (m_layoutMode == 1)
                limit += RectHeight(area) - static_cast<int64_t>(row) * GetVisibleCount();
            y = std::min<int64_t>(limit, y + static_cast<int64_t>((p.y - area.bottom) / 10) * row);
        }
        if (y != m_target.y)
            SetScrollY(static_cast<int>(y), true);
    } else {
        const int row = FixedRowHeight();
        const int rowsPerColumn = m_layoutMode == 1 ? RectHeight(area) / m_tileHeight : RectHeight(area) / row;
        if (rowsPerColumn <= 0)
            return;
        const int64_t rows = m_root.children.count;
        const int64_t columns = (rows + rowsPerColumn - 1) / rowsPerColumn;
        const int64_t limit = m_tileWidth * columns - RectWidth(area);
        int64_t x = m_target.x;
        if (p.x < area.left)
            x = std::max<int64_t>(0, x - static_cast<int64_t>((area.left - p.x) / 10) * m_tileWidth);
        else if (p.x > area.right)
            x = std::max<int64_t>(x, std::min<int64_t>(limit, x + static_cast<int64_t>((p.x - area.right) / 10) * m_tileWidth));
        if (x != m_target.x)
            SetScrollX(static_cast<int>(x), true);
    }
    Repaint();
}

void CKVTreeListCtrl::MarkScrollPartsStale()
{
    m_scrollPartsStale = true;
    UpdateTickTimers();
}

// Timer 1 (100 ms) runs while the automatic scrolling of a drag or a rubber band may move the list
// or a hover count is under way; timer 3 (30 ms) while the position glides towards its target or
// the scroll parts wait to follow it. Each starts when its work appears and stops on the first tick
// that finds none, so an idle list wakes nobody. Gliding that starts from rest measures its first
// step from the start, as if the timer had been ticking.
void CKVTreeListCtrl::UpdateTickTimers()
{
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    const bool autoWork = (m_buttonDown && m_dragActive) || m_bandActive ||
                          (m_hoverEnabled && m_hoverItem && m_hoverCount < m_hoverTicks);
    const bool glideWork = m_scrollPartsStale || ((m_style & KVTV_USE_SMOOTH_SCROLLING) &&
                                                  (m_scrollPos.x != m_target.x || m_scrollPos.y != m_target.y));
    if (autoWork != m_autoTimerRunning) {
        if (autoWork)
            m_autoTimerRunning = SetTimer(kTimerAutoScroll, 100) != 0;
        else {
            KillTimer(kTimerAutoScroll);
            m_autoTimerRunning = false;
        }
    }
    if (glideWork != m_glideTimerRunning) {
        if (glideWork) {
            m_clock.m_lastCount = CKVHighPerformanceTimer::Now();
            m_glideTimerRunning = SetTimer(kTimerGlide, 30) != 0;
        } else {
            KillTimer(kTimerGlide);
            m_glideTimerRunning = false;
        }
    }
}

LRESULT CKVTreeListCtrl::OnTimer(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case kTimerAutoScroll:
        AutoScroll();
        HoverTick();
        break;
    case kTimerZone:
        if (!m_zonePressed) {
            KillTimer(kTimerZone);
            m_zoneTimer = false;
            m_zoneRepeats = 0;
            break;
        }
        ZoneStep(false);
        ++m_zoneRepeats;
        // 300, 150, 100, 75, 60, 50, 42 ms, then the last period.
        if (m_zoneRepeats < 8)
            SetTimer(kTimerZone, static_cast<UINT>(kZoneFirstDelay / (2 * m_zoneRepeats)));
        break;
    case kTimerGlide:
        if (m_style & KVTV_USE_SMOOTH_SCROLLING)
            GlideStep();
        break;
    default: break;
    }
    if (m_scrollPartsStale)
        UpdateScrollParts();
    UpdateTickTimers();
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Faders

void CKVTreeListCtrl::CreateFaders()
{
    if (!m_hWnd || (m_style & KVTV_DYNAMIC_WINCONTROLS))
        return;
    for (bool horizontal : {false, true}) {
        CKV_Fader*& fader = horizontal ? m_hFader : m_vFader;
        const bool wanted = m_style & (horizontal ? KVTV_HFADER : KVTV_VFADER);
        const RECT& strip = horizontal ? m_rects.hScroll : m_rects.vScroll;
        if (!wanted) {
            if (fader) {
                fader->DestroyWindow();
                delete fader;
                fader = nullptr;
            }
            continue;
        }
        if (!fader) {
            auto made = std::make_unique<CKV_Fader>();
            if (!made->Create("", kFaderStyle, strip, this, horizontal ? kHFaderId : kVFaderId))
                continue;
            made->AddListenerWithMask(static_cast<CKV_FaderListener*>(this), 0);
            fader = made.release();
        }
        BitmapPlacement placement;
        placement.Init();
        placement.type = KVDIB_IMG_STRETCH;
        placement.borders = horizontal ? RECT{10, 0, 10, 0} : RECT{0, 10, 0, 10};
        placement.left = placement.top = placement.right = placement.bottom = KVDIB_IMG_STRETCH;
        placement.center = KVDIB_IMG_STRETCH;
        fader->SetGenericStruct(&placement, false);
        fader->SetGenericStruct(&placement, true);
        DWORD& flags = horizontal ? m_hFaderFlags : m_vFaderFlags;
        flags |= kFaderSkinned;
        const DWORD flags2 = horizontal ? m_hFaderFlags2 : m_vFaderFlags2;
        const int across = horizontal ? RectHeight(strip) : RectWidth(strip);
        const RECT source = RECT{strip.left, strip.top, strip.right, strip.bottom};
        if (!m_backgroundDib || !m_highlightDib)
            fader->Init(horizontal ? kHFaderId : kVFaderId, std::max(LimitY(), 0), 0, 0, this, flags, flags2);
        else
            fader->CreateWithBitmaps(horizontal ? kHFaderId : kVFaderId, std::max(LimitY(), 0), 0, 0, this,
                                     m_backgroundDib.get(), m_highlightDib.get(), flags, source.left, source.top,
                                     source.right, source.bottom, horizontal ? 10 : across, horizontal ? across : 10,
                                     flags2);
        fader->MoveWindow(&strip, TRUE);
        fader->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    MarkScrollPartsStale();
}

void CKVTreeListCtrl::UpdateFader(bool horizontal)
{
    CKV_Fader* fader = horizontal ? m_hFader : m_vFader;
    if (!fader || !fader->m_hWnd)
        return;
    const int content = horizontal ? m_contentWidth : m_contentHeight;
    const int page = horizontal ? RectWidth(m_rects.item) : RectHeight(m_rects.item);
    const int limit = horizontal ? LimitX() : LimitY();
    const int maximum = std::max(0, horizontal ? m_contentWidth : limit);
    fader->SetRange(0, maximum, 0);
    if (m_style & KVTV_DESIGN_PEXMARA)
        fader->HideThumb(content <= page);
    if (!fader->IsDragging())
        fader->SetPos(horizontal ? static_cast<int>(m_target.x) : std::max(0, maximum - static_cast<int>(m_target.y)),
                      false, true);
    RECT client{};
    fader->GetClientRect(&client);
    const int track = horizontal ? RectWidth(client) : RectHeight(client);
    // An empty list has no content: the thumb then fills the track.
    int thumb = 15;
    if (content <= 0)
        thumb = track;
    else if (static_cast<int64_t>(track) * page / content > 14)
        thumb = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(track) * page / content, track));
    if (track > 0)
        fader->SetThumbSizePercent(static_cast<float>(thumb * 100.0 / track));
    fader->SetPageStep(page);
    fader->Invalidate(FALSE);
    UpdateDynamicFader(horizontal, page < content);
}

void CKVTreeListCtrl::UpdateDynamicFader(bool horizontal, bool needed)
{
    if (!(m_exStyle & KVTVX_DYNAMIC_GRAPHICAL_FADERS) || !m_hWnd)
        return;
    // Two unnamed extended bits keep the horizontal and the vertical fader shown.
    const bool wanted = needed || (m_exStyle & (horizontal ? 0x8000u : 0x10000u));
    bool& shown = horizontal ? m_hFaderShown : m_vFaderShown;
    if (wanted == shown)
        return;
    shown = wanted;
    // The window shrinks by a fader that goes and grows back when it is needed.
    m_rects.outer = WindowInParent();
    m_rects.outer.right += m_rects.extra.right;
    m_rects.outer.bottom += m_rects.extra.bottom;
    LONG& extra = horizontal ? m_rects.extra.bottom : m_rects.extra.right;
    if (wanted) {
        extra = 0;
    } else {
        const RECT& strip = horizontal ? m_rects.hScroll : m_rects.vScroll;
        const int64_t size = !::IsRectEmpty(&m_rects.faderExtent)
                                 ? (horizontal ? m_rects.faderExtent.bottom : m_rects.faderExtent.right)
                                 : (horizontal ? RectHeight(m_rects.outer) - strip.top : RectWidth(m_rects.outer) - strip.left);
        extra = static_cast<LONG>(std::clamp<int64_t>(size, 0, horizontal ? RectHeight(m_rects.outer) : RectWidth(m_rects.outer)));
    }
    PlaceParts();
    if (!wanted)
        horizontal ? SetScrollX(0, false) : SetScrollY(0, false);
}

void CKVTreeListCtrl::UpdateScrollParts()
{
    // A dynamic fader that appears or goes changes the layout; the parts then follow it again
    // (a few rounds at most: each fader changes once for a layout).
    for (int round = 0; round < 4; ++round) {
        EnsureLayout();
        m_scrollPartsStale = false;
        if (m_style & KVTV_DYNAMIC_WINCONTROLS) {
            UpdateScrollBars();
            m_scrollPartsStale = false;
            return;
        }
        if (m_style & KVTV_VFADER)
            UpdateFader(false);
        if (m_style & KVTV_HFADER)
            UpdateFader(true);
        if (!m_scrollPartsStale)
            return;
    }
    m_scrollPartsStale = false;
}

void CKVTreeListCtrl::OnFaderPosition(CKV_Sender* sender, int pos, int)
{
    if (!sender)
        return;
    const bool horizontal = m_hFader && sender->sender == static_cast<void*>(m_hFader);
    const bool vertical = m_vFader && sender->sender == static_cast<void*>(m_vFader);
    if (horizontal && m_hFader->IsDragging()) {
        SetScrollX(pos, true);
        GlideStep();
        if (!(m_style & KVTV_USE_SMOOTH_SCROLLING))
            Repaint();
        return;
    }
    if (!vertical || !m_vFader->IsDragging())
        return;
    const int r = m_vFader->GetMax() - pos;
    SetScrollY(r, true);
    if (m_style & KVTV_SCROLL_LINE_BY_LINE) {
        RefreshVisible();
        const int moved = std::abs(m_lastRepaintY - static_cast<int>(m_target.y));
        const bool skip = r < m_target.y
                              ? ((m_firstHidden && moved < RectHeight(m_firstHidden->rect)) || pos == 0)
                              : ((m_firstVisible && moved < RectHeight(m_firstVisible->rect)) || r == 0);
        if (skip)
            return;
        m_lastRepaintY = m_target.y;
    }
    Repaint();
    GlideStep();
}

void CKVTreeListCtrl::OnFaderMouseButton(CKV_Sender*, int phase, int)
{
    if (phase == 1 && m_hWnd)
        SetFocus();
}

bool CKVTreeListCtrl::OnFaderPageRequest(CKV_Sender* sender, int step)
{
    if (!sender || !m_vFader || sender->sender != static_cast<void*>(m_vFader))
        return true;
    ScrollByPage(step < 0, nullptr);
    return false;
}

void CKVTreeListCtrl::OnFaderPage(CKV_Sender* sender, int)
{
    if (sender && m_hFader && sender->sender == static_cast<void*>(m_hFader))
        SetScrollX(m_hFader->GetPos(), true);
}

// ---------------------------------------------------------------------------------------------
// Windows scroll bars

CKV_ScrollBar* CKVTreeListCtrl::GetScrollBarCtrl(int vertical) { return vertical ? m_vBar.get() : m_hBar.get(); }

void CKVTreeListCtrl::EnsureScrollBars()
{
    if (!m_hWnd)
        return;
    const bool wanted = m_style & KVTV_DYNAMIC_WINCONTROLS;
    for (bool vertical : {true, false}) {
        std::unique_ptr<CKV_ScrollBar>& bar = vertical ? m_vBar : m_hBar;
        if (!wanted) {
            if (bar && bar->m_hWnd)
                bar->ShowScrollBar(SW_HIDE);
            continue;
        }
        if (!bar || !bar->m_hWnd) {
            bar = std::make_unique<CKV_ScrollBar>();
            const DWORD style = WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT | SBS_RIGHTALIGN : SBS_HORZ | SBS_BOTTOMALIGN);
            const RECT& r = vertical ? m_rects.vScroll : m_rects.hScroll;
            if (!bar->CreateEx(0, "ScrollBar", "", style, r.left, r.top, RectWidth(r), RectHeight(r), m_hWnd,
                               vertical ? kVBarId : kHBarId)) {
                bar.reset();
                continue;
            }
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, vertical ? 100 : 1500, 0, 0, 0};
            bar->SetScrollInfo(&info, true);
        }
        bar->ShowScrollBar(SW_SHOW);
    }
    MarkScrollPartsStale();
}

void CKVTreeListCtrl::UpdateScrollBars()
{
    if ((m_style & KVTV_VFADER) && m_vBar && m_vBar->m_hWnd) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                        m_contentHeight, static_cast<UINT>(std::max(RectHeight(m_rects.item), 0)),
                        static_cast<int>(m_target.y), 0};
        m_vBar->SetScrollInfo(&info, true);
        if (m_style & KVTV_DYNAMIC_FADER) {
            // Content that fits needs no bar: the item area, the header and the horizontal part
            // reach over its column.
            const bool fits = m_contentHeight < RectHeight(m_rects.item);
            const LONG edge = fits ? m_rects.vScroll.right : m_rects.vScroll.left;
            if (m_rects.item.right != edge) {
                m_rects.item.right = m_rects.header.right = m_rects.hScroll.right = edge;
                m_vBar->ShowScrollBar(fits ? SW_HIDE : SW_SHOW);
                if (GetHeaderCtrl())
                    m_header->MoveWindow(&m_rects.header, TRUE);
                if (m_hBar && m_hBar->m_hWnd)
                    m_hBar->MoveWindow(&m_rects.hScroll, TRUE);
                Relayout();
                Repaint();
            }
        }
    }
    if ((m_style & KVTV_HFADER) && m_hBar && m_hBar->m_hWnd) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, m_contentWidth,
                        static_cast<UINT>(std::max(RectWidth(m_rects.item), 0)), static_cast<int>(m_target.x), 0};
        m_hBar->SetScrollInfo(&info, true);
    }
}

LRESULT CKVTreeListCtrl::OnVScroll(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    if ((m_style & KVTV_DYNAMIC_WINCONTROLS) && m_vBar && from == m_vBar->m_hWnd) {
        RefreshVisible();
        const bool rows = m_layoutMode == 0 || m_layoutMode == 3;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        m_vBar->GetScrollInfo(&info, SIF_ALL);
        int64_t y = m_target.y;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: y -= (rows && m_firstHidden) ? RectHeight(m_firstHidden->rect) : 1; break;
        case SB_LINEDOWN: y += (rows && m_firstVisible) ? RectHeight(m_firstVisible->rect) : 1; break;
        case SB_PAGEUP: ScrollByPage(false, m_vBar.get()); break;
        case SB_PAGEDOWN: ScrollByPage(true, m_vBar.get()); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: y = info.nTrackPos; break;
        case SB_TOP: y = info.nMin; break;
        case SB_BOTTOM: y = info.nMax; break;
        default: break;
        }
        y = std::clamp<int64_t>(y, 0, std::max(LimitY(), 0));
        if (y != m_target.y) {
            SetScrollY(static_cast<int>(y), true);
            m_vBar->SetScrollPos(static_cast<int>(m_target.y), true);
            Repaint();
        }
    }
    return DefWindowProc(WM_VSCROLL, wParam, lParam);
}

LRESULT CKVTreeListCtrl::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    if ((m_style & KVTV_DYNAMIC_WINCONTROLS) && m_hBar && from == m_hBar->m_hWnd) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        m_hBar->GetScrollInfo(&info, SIF_ALL);
        int64_t x = m_target.x;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: --x; break;
        case SB_LINERIGHT: ++x; break;
        case SB_PAGELEFT: x -= info.nPage; break;
        case SB_PAGERIGHT: x += info.nPage; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: x = static_cast<short>(HIWORD(wParam)); break;
        case SB_LEFT: x = info.nMin; break;
        case SB_RIGHT: x = info.nMax; break;
        default: break;
        }
        x = std::clamp<int64_t>(x, info.nMin, std::max(info.nMin, info.nMax));
        m_hBar->SetScrollPos(static_cast<int>(x), true);
        SetScrollX(static_cast<int>(x), true);
        Repaint();
    }
    return DefWindowProc(WM_HSCROLL, wParam, lParam);
}
