/*
 * Draws a row of tabs over a set of sheets and shows one sheet at a time in the area below them.
 * Sheets join and leave through InsertPage and RemovePage, which keep m_pages, the sheet's back
 * pointer m_pageControl and m_activePage in step. LayoutTabs turns captions, pictures and the
 * client width into m_tabRects and m_rows; hit testing, painting and the sheet's bounds are worked
 * out from these. A left click runs CanChange, SetActivePage and Change in that order. Event
 * handlers may destroy the control, so the code checks an alive token after calling them and
 * before using members again.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>

namespace {

constexpr int kTabMargin = 2;  // between the control's edge and the first tab
constexpr int kTabPadding = 6; // each side of a tab's contents
constexpr int kImageGapPageControl = 4;   // between a tab's picture and its caption
constexpr int kSheetInset = 4; // between the page frame and the sheet

// The size of a caption drawn with its "&" marks, in a font.
SIZE CaptionSize(TFont* font, const AnsiString& text)
{
    SIZE size{0, 0};
    HDC dc = GetDC(nullptr);
    if (!dc)
        return size;
    HGDIOBJ old = SelectObject(dc, font->Handle());
    RECT r{0, 0, 0, 0};
    // An empty text is measured as one space, so the height of a line still comes out; the width
    // is then put back to 0 below.
    DrawTextA(dc, text.IsEmpty() ? " " : text.c_str(), text.IsEmpty() ? 1 : text.Length(), &r,
              DT_SINGLELINE | DT_CALCRECT);
    size = SIZE{text.IsEmpty() ? 0 : r.right - r.left, r.bottom - r.top};
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

} // namespace

// ---------------------------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner)
{
    // A sheet starts hidden and is shown when SetActivePage picks it.
    SetVisibleField(false);
    SetParentColor(true);
}

TTabSheet::~TTabSheet()
{
    MarkDestroying();
    // RemovePage takes the sheet out of the page list, so the page control is not left with a
    // pointer to a freed sheet.
    if (m_pageControl)
        m_pageControl->RemovePage(this);
}

// Leaves the old page control before joining the new one, so a sheet is listed by one at a time.
// RemovePage does not touch the parent: InsertPage sets the new one, and only a sheet left without
// a page control has its parent cleared here.
void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    if (pageControl == m_pageControl)
        return;
    if (m_pageControl)
        m_pageControl->RemovePage(this);
    if (pageControl)
        pageControl->InsertPage(this);
    else
        SetParent(nullptr);
}

int TTabSheet::PageIndex() const
{
    if (!m_pageControl)
        return -1;
    const auto& pages = m_pageControl->m_pages;
    // A sheet that is not in the list would give the page count, not -1; FindNextPage tests for
    // that value too.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible)
{
    if (visible == m_tabVisible)
        return;
    // Stored before the call, because TabVisibilityChanged and the layout read the new state back
    // through TabVisible.
    m_tabVisible = visible;
    if (m_pageControl)
        m_pageControl->TabVisibilityChanged(this);
}

void TTabSheet::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    if (m_pageControl) {
        m_pageControl->LayoutTabs();
        m_pageControl->Invalidate();
    }
}

void TTabSheet::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(TRect(0, 0, ClientWidth(), ClientHeight()));
}

void TTabSheet::TextChanged()
{
    TCustomControl::TextChanged();
    if (m_pageControl) {
        m_pageControl->LayoutTabs();
        // A longer caption can push tabs onto another row in multi-line mode, which lowers the top
        // of the sheet area.
        m_pageControl->PlaceActivePage();
        m_pageControl->Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

TPageControl::~TPageControl()
{
    MarkDestroying();
    // The sheets are child controls, freed by the window control after this: they must not come
    // back to a page list that is gone.
    for (TTabSheet* sheet : m_pages)
        sheet->m_pageControl = nullptr;
    m_pages.clear();
    m_activePage = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

// Adds the sheet as the last page and makes it active when no page is active yet. The back pointer
// must be set before SetActivePage, which ignores a sheet that belongs to another page control.
// The sheet is hidden first, so it stays out of sight unless it becomes the active one.
void TPageControl::InsertPage(TTabSheet* sheet)
{
    m_pages.push_back(sheet);
    sheet->m_pageControl = this;
    sheet->SetVisible(false);
    sheet->SetParent(this);
    LayoutTabs();
    if (!m_activePage && sheet->TabVisible())
        SetActivePage(sheet);
    PlaceActivePage();
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* sheet)
{
    // The successor is looked up while the sheet is still listed, because the search starts from
    // its index. With pages A, B, C and B active, removing B picks C; removing an active C wraps
    // round to A.
    TTabSheet* next = sheet == m_activePage ? FindNextPage(sheet, true) : m_activePage;
    // FindNextPage comes back to the sheet itself when no other tab is visible; that means no
    // successor.
    if (next == sheet)
        next = nullptr;
    // Cleared before SetActivePage, so the leaving sheet is not treated as the old page there: it
    // is not hidden and gets no OnHide.
    if (sheet == m_activePage)
        m_activePage = nullptr;
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), sheet), m_pages.end());
    sheet->m_pageControl = nullptr;
    LayoutTabs();
    if (next != m_activePage && !Destroying())
        SetActivePage(next);
    PlaceActivePage();
    Invalidate();
}

// Keeps the active page among the visible tabs. Hiding the active tab moves on to the next visible
// one, or to no page when none is left; showing a tab while no page is active selects it.
void TPageControl::TabVisibilityChanged(TTabSheet* sheet)
{
    LayoutTabs();
    if (sheet == m_activePage && !sheet->TabVisible())
        SetActivePage(FindNextPage(sheet, true));
    else if (!m_activePage && sheet->TabVisible())
        SetActivePage(sheet);
    PlaceActivePage();
    Invalidate();
}

// Walks the pages cyclically from the current one and returns the first with a visible tab. The
// current page is accepted only at the last step, after a full round, so it is returned only when
// it is the sole visible one.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward) const
{
    const int count = PageCount();
    if (count == 0)
        return nullptr;
    const int at = current ? current->PageIndex() : -1;
    int start = at;
    // Without a valid start, the first step lands on the first page going forward (count - 1 plus
    // 1 wraps to 0) and on the last page going backward.
    if (at < 0 || at >= count)
        start = forward ? count - 1 : 0;
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count: going back
        // from 0 among 3 pages, (-1 % 3 + 3) % 3 gives 2.
        const int index = ((forward ? start + step : start - step) % count + count) % count;
        TTabSheet* sheet = m_pages[static_cast<std::size_t>(index)];
        if (sheet->TabVisible() && (sheet != current || step == count))
            return sheet;
    }
    return nullptr;
}

// Switches the shown sheet: the new one is placed and made visible, the old one is hidden, then
// OnHide and OnShow are fired. It neither asks CanChange nor fires Change; MouseDown does that
// around it. Null leaves no page active.
void TPageControl::SetActivePage(TTabSheet* sheet)
{
    if (sheet && sheet->m_pageControl != this)
        return;
    if (sheet == m_activePage)
        return;
    const std::shared_ptr<const bool> alive = AliveToken();
    TTabSheet* old = m_activePage;
    m_activePage = sheet;
    if (sheet) {
        PlaceActivePage();
        sheet->SetVisible(true);
    }
    if (old) {
        old->SetVisible(false);
        // The handler is copied, so it stays intact while it runs even if it replaces OnHide or
        // frees the sheet.
        const TNotifyEvent onHide = old->OnHide;
        if (onHide)
            onHide(old);
        if (!*alive)
            return;
    }
    // An OnHide handler may have activated another page; OnShow is then not fired for this one.
    if (sheet && sheet == m_activePage) {
        const TNotifyEvent onShow = sheet->OnShow;
        if (onShow)
            onShow(sheet);
        if (!*alive)
            return;
    }
    Invalidate();
}

void TPageControl::SetMultiLine(bool multiLine)
{
    if (multiLine == m_multiLine)
        return;
    m_multiLine = multiLine;
    LayoutTabs();
    PlaceActivePage();
    Invalidate();
}

void TPageControl::SetTabWidth(int width)
{
    // 0 means that each tab takes its width from its contents; negative widths count as 0.
    width = std::max(width, 0);
    if (width == m_tabWidth)
        return;
    m_tabWidth = width;
    LayoutTabs();
    PlaceActivePage();
    Invalidate();
}

void TPageControl::SetImages(TImageList* images)
{
    m_images = images;
    LayoutTabs();
    PlaceActivePage();
    Invalidate();
}

int TPageControl::TabHeight()
{
    // "Ag" reaches both above and below the letters' middle, so tabs get the same height whatever
    // their captions. A line of 13 gives 19; with pictures 16 high the result is 22.
    int height = CaptionSize(Font(), "Ag").cy + kTabPadding;
    if (m_images)
        height = std::max(height, m_images->Height() + kTabPadding);
    return height;
}

// A fixed width wins over the contents. Otherwise a caption 40 wide with a picture 16 wide gives
// 40 + 12 + 16 + 4 = 72; the gap is left out when there is no caption.
int TPageControl::TabWidthOf(TTabSheet* sheet)
{
    if (m_tabWidth > 0)
        return m_tabWidth;
    int width = CaptionSize(Font(), sheet->Caption()).cx + 2 * kTabPadding;
    if (m_images && sheet->ImageIndex() >= 0)
        width += m_images->Width() + (sheet->Caption().IsEmpty() ? 0 : kImageGapPageControl);
    return width;
}

// Fills m_tabRects with one rectangle per page, at the same index as in m_pages; hidden tabs keep
// an empty one so the indexes still match. m_rows is at least 1, even without a visible tab.
void TPageControl::LayoutTabs()
{
    m_tabRects.assign(m_pages.size(), TRect());
    const int height = TabHeight();
    const int right = ClientWidth() - kTabMargin;
    int x = kTabMargin;
    int row = 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i]->TabVisible())
            continue;
        const int width = TabWidthOf(m_pages[i]);
        // A tab that is first in its row never wraps, so one wider than the control does not leave
        // an empty row. With a client width of 100 and tabs 40 wide, two fit (2 to 82) and the
        // third starts row 1 at x 2.
        if (m_multiLine && x > kTabMargin && x + width > right) {
            ++row;
            x = kTabMargin;
        }
        const int top = kTabMargin + row * height;
        m_tabRects[i] = TRect(x, top, x + width, top + height);
        x += width;
    }
    m_rows = row + 1;
}

int TPageControl::RowCount()
{
    LayoutTabs();
    return m_rows;
}

TRect TPageControl::TabRect(TTabSheet* sheet)
{
    LayoutTabs();
    const int index = sheet ? sheet->PageIndex() : -1;
    if (!sheet || sheet->m_pageControl != this || index < 0)
        return TRect();
    return m_tabRects[static_cast<std::size_t>(index)];
}

TTabSheet* TPageControl::PageAt(int x, int y)
{
    LayoutTabs();
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_tabRects[i].Contains(TPoint(x, y)))
            return m_pages[i];
    return nullptr;
}

// The sheet area starts below the tab rows: one row 19 high gives 2 + 19 + 4 = 25 as its top. In a
// control too small for it, the maximums hold width and height at 0 instead of turning the
// rectangle inside out.
TRect TPageControl::DisplayRect()
{
    LayoutTabs();
    const int top = kTabMargin + m_rows * TabHeight();
    return TRect(kSheetInset, top + kSheetInset, std::max(kSheetInset, ClientWidth() - kSheetInset),
                 std::max(top + kSheetInset, ClientHeight() - kSheetInset));
}

// Only the active sheet is sized; the others get their bounds when SetActivePage brings them up.
void TPageControl::PlaceActivePage()
{
    if (!m_activePage)
        return;
    const TRect r = DisplayRect();
    m_activePage->SetBounds(r.left, r.top, r.Width(), r.Height());
}

void TPageControl::Resize()
{
    TCustomControl::Resize();
    LayoutTabs();
    PlaceActivePage();
    Invalidate();
}

void TPageControl::DrawTab(TTabSheet* sheet, const TRect& rect)
{
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
    RECT edge = rect;
    // The bottom edge is left out, so the tab stays open towards the page.
    DrawEdge(canvas->Handle(), &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    const AnsiString caption = sheet->Caption();
    const bool picture = m_images && sheet->ImageIndex() >= 0;
    int contentWidth = CaptionSize(Font(), caption).cx;
    if (picture)
        contentWidth += m_images->Width() + (caption.IsEmpty() ? 0 : kImageGapPageControl);
    // Centres picture and caption, but keeps them at least 3 pixels from the left edge: contents
    // 60 wide in a tab 72 wide start 6 in.
    int x = rect.left + std::max(kTabPadding / 2, (rect.Width() - contentWidth) / 2);
    if (picture) {
        m_images->Draw(canvas, x, rect.top + (rect.Height() - m_images->Height()) / 2, sheet->ImageIndex(),
                       sheet->Enabled());
        x += m_images->Width() + kImageGapPageControl;
    }
    if (caption.IsEmpty())
        return;
    HDC dc = canvas->Handle();
    // The device context belongs to the canvas, so font, mode and colour are put back after the
    // text.
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, ColorToRGB(sheet->Enabled() ? Font()->Color() : clSystemColor | COLOR_GRAYTEXT));
    RECT text{x, rect.top, rect.right - kTabPadding / 2, rect.bottom};
    DrawTextA(dc, caption.c_str(), caption.Length(), &text, DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void TPageControl::Paint()
{
    LayoutTabs();
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(0, 0, ClientWidth(), ClientHeight()));
    const int tabsBottom = kTabMargin + m_rows * TabHeight();
    RECT frame{0, tabsBottom, ClientWidth(), ClientHeight()};
    DrawEdge(canvas->Handle(), &frame, EDGE_RAISED, BF_RECT);
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] != m_activePage && !m_tabRects[i].IsEmpty())
            DrawTab(m_pages[i], m_tabRects[i]);
    // The active tab stands out and joins its page.
    const int active = ActivePageIndex();
    if (active >= 0 && !m_tabRects[static_cast<std::size_t>(active)].IsEmpty()) {
        TRect r = m_tabRects[static_cast<std::size_t>(active)];
        // Drawn last and 2 pixels larger on three sides, the active tab covers its neighbours'
        // edges. With a single row, the extra pixel at the bottom covers the top line of the page
        // frame.
        r = TRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 1);
        DrawTab(m_activePage, r);
    }
}

bool TPageControl::CanChange()
{
    // The change is allowed unless an OnChanging handler clears the flag.
    bool allow = true;
    const TTabChangingEvent handler = OnChanging;
    if (handler)
        handler(this, allow);
    return allow;
}

void TPageControl::Change()
{
    const TNotifyEvent handler = OnChange;
    if (handler)
        handler(this);
}

// Only a left press on another enabled page's tab switches. A refused change still passes the
// press on to the base class; a control destroyed by a handler returns at once.
void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const std::shared_ptr<const bool> alive = AliveToken();
    TTabSheet* sheet = button == mbLeft ? PageAt(x, y) : nullptr;
    if (sheet && sheet != m_activePage && sheet->Enabled()) {
        const bool allowed = CanChange();
        if (!*alive)
            return;
        if (allowed) {
            SetActivePage(sheet);
            if (!*alive)
                return;
            Change();
            if (!*alive)
                return;
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}
