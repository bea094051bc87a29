// The tree list's geometry, layout in the tree, icon and mixed modes, and painting through one
// memory bitmap per WM_PAINT.
#include "kvgui/Controls/KVTreeListCtrl.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set on top of a kind given to SetRect, this bit asks for the layout to be applied at once;
// SetRect masks it off before it looks the kind up.
constexpr UINT kHighBit = 0x80000000u;
// Includes the terminator that DrawTreeRow forces into the last byte, so a column shows at most
// 1023 characters.
constexpr int kCallbackBuffer = 1024;
// Measuring and drawing share the word break, centring and no-prefix flags; if they differed, the
// height measured for a selected label would not match the text drawn. Without DT_NOPREFIX an
// ampersand in a label would turn into an underline.
constexpr UINT kTileMeasure = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
constexpr UINT kTileDraw = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// Sizes callers and owners set are kept within this, and running positions within kMaxPosition,
// so that no sum of them overflows.
constexpr int kMaxSize = 0xFFFF;
constexpr int64_t kMaxPosition = INT32_MAX / 4;

// The value is limited while it still has 64 bits and narrowed afterwards, so an oversized sum
// ends at the limit instead of wrapping round. `low` must not exceed `high`.
int Clamp(int64_t v, int64_t low, int64_t high) { return static_cast<int>(std::clamp(v, low, high)); }
int Position(int64_t v) { return Clamp(v, -kMaxPosition, kMaxPosition); }


int TextWidth(HDC dc, const std::string& text)
{
    // Zeroed so that a failed measurement counts as width 0, which the fitting helpers below take
    // as text that fits.
    SIZE s{};
    ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
    return s.cx;
}

// The start of the last UTF-8 character of the text's first `size` (> 0) bytes.
size_t LastCharStart(const std::string& text, size_t size)
{
    // With `size` 0 this subtraction would wrap round, hence the precondition. Callers pass lines
    // with at least one character.
    size_t i = size - 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For the two bytes C3 A9 the walk
    // starts at A9, sees a continuation and stops at index 0, so a cut never splits the character.
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

size_t LastCharStart(const std::string& text) { return LastCharStart(text, text.size()); }

// Of `count` shortenings of a label, each no wider than the one before, the first whose text
// (state(i)) fits the width, else the last: found with a logarithmic number of measurements, as
// measuring every shortening in turn costs the square of the label's length.
template <class State>
size_t FirstFitting(HDC dc, int maxWidth, size_t count, State state)
{
    // Binary search, with `count` at least 1. With five states of which the fourth is the first to
    // fit, index 2 is too wide, index 3 fits, and 3 is returned. The last state is returned
    // without having been measured, so a caller that must know whether it fits has to measure
    // again, as WrapLabel does.
    size_t low = 0, high = count - 1;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (TextWidth(dc, state(mid)) <= maxWidth)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Moves words from the end of the line to the front of `next` until it fits or one word is left
// (a word ends at each space after the first character).
void FitWords(HDC dc, int maxWidth, std::string& line, std::string& next)
{
    // Collects the possible line ends from long to short: for "ab cd ef" they are 8, 5 and 2. A
    // space at index 0 is left out, since ending the line there would leave it empty.
    std::vector<size_t> ends{line.size()};
    for (size_t space = line.rfind(' '); space != std::string::npos && space > 0; space = line.rfind(' ', space - 1))
        ends.push_back(space);
    const size_t keep = FirstFitting(dc, maxWidth, ends.size(), [&](size_t i) { return line.substr(0, ends[i]); });
    // Walks the removed words from right to left and puts each in front, which keeps their order:
    // for "ab cd ef" with `keep` 2, `next` is first "ef" and then "cd ef". Must run before the
    // line is shortened, because it still reads the removed part.
    for (size_t i = 1; i <= keep; ++i)
        next = line.substr(ends[i] + 1, ends[i - 1] - ends[i] - 1) + (next.empty() ? "" : " " + next);
    line.resize(ends[keep]);
}

// Moves characters from the end of a line without spaces to the front of `next` until it fits;
// a lone character stays.
void CutToFit(HDC dc, int maxWidth, std::string& line, std::string& next)
{
    // The possible cuts are the starts of characters, from the end backwards. Stopping before
    // index 0 is what keeps the first character in the line, so that WrapLabel makes progress even
    // when the width is smaller than one character.
    std::vector<size_t> ends{line.size()};
    for (size_t last = LastCharStart(line); last > 0; last = LastCharStart(line, last))
        ends.push_back(last);
    const size_t keep = FirstFitting(dc, maxWidth, ends.size(), [&](size_t i) { return line.substr(0, ends[i]); });
    next = line.substr(ends[keep]) + next;
    line.resize(ends[keep]);
}

// Shortens a line without spaces behind "..": at least two characters go, then one more at a
// time until it fits or only ".." is left.
void EllipsisToFit(HDC dc, int maxWidth, std::string& line)
{
    // "abcdef" gives the bases 4, 3, 2, 1 and 0, so the first attempt is "abcd..". A line of one
    // or two characters has base 0 at once and becomes "..". The line must not be empty.
    size_t base = LastCharStart(line);
    if (base > 0)
        base = LastCharStart(line, base);
    std::vector<size_t> bases{base};
    while (bases.back() > 0)
        bases.push_back(LastCharStart(line, bases.back()));
    const size_t keep =
        FirstFitting(dc, maxWidth, bases.size(), [&](size_t i) { return line.substr(0, bases[i]) + ".."; });
    line = line.substr(0, bases[keep]) + "..";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles

RECT* CKVTreeListCtrl::RectOfKind(UINT kind)
{
    // The result points into m_rects, so SetRect writes through it. Numbers without a case give
    // null, which SetRect ignores and GetRect answers with FALSE.
    switch (kind) {
    case 1: return &m_rects.outer;
    case 3: return &m_rects.item;
    case 4: return &m_rects.vScroll;
    case 5: return &m_rects.hScroll;
    case 6: return &m_rects.header;
    case 7: return &m_rects.zoneUp;
    case 8: return &m_rects.zoneDown;
    case 9: return &m_rects.zoneLeft;
    case 16: return &m_rects.zoneRight;
    case 17: return &m_rects.foregroundClip;
    case 18: return &m_rects.faderExtent;
    case 19: return &m_rects.extra;
    default: return nullptr;
    }
}

// Kinds 1 and 18 are stored as given; the others are converted to offsets from the outer
// rectangle's top left corner. With outer at 100,50 an item area given at 110,60 is stored as
// 10,10. The outer rectangle therefore has to be set before the parts inside it. GetRect hands out
// the stored form.
void CKVTreeListCtrl::SetRect(UINT kind, const RECT* rect)
{
    const UINT k = kind & ~kHighBit;
    // Kind 19 can be read but not set here: its right and bottom are used by ApplyLayout and
    // PlaceParts as amounts to add to and take from the window size, not as a position.
    RECT* target = k == 19 ? nullptr : RectOfKind(k);
    if (target && rect) {
        RECT r = *rect;
        if (k != 1 && k != 18)
            ::OffsetRect(&r, -m_rects.outer.left, -m_rects.outer.top);
        *target = r;
        // The region was made for the old clip rectangle. Dropping it makes PaintForeground build
        // a new one at the next paint.
        if (k == 17 && m_foregroundRegion) {
            ::DeleteObject(m_foregroundRegion);
            m_foregroundRegion = nullptr;
        }
        Relayout();
    }
    // While PlaceParts is moving the window, a request to apply the layout is ignored, so a
    // SetRect made in response to that move cannot start the placing again from inside itself.
    if ((kind & kHighBit) && !m_movingSelf)
        ApplyLayout();
}

BOOL CKVTreeListCtrl::GetRect(UINT kind, RECT* rect)
{
    RECT* source = RectOfKind(kind);
    if (!source || !rect)
        return FALSE;
    *rect = *source;
    return TRUE;
}

void CKVTreeListCtrl::LoadBackgrounds()
{
    // An empty path leaves the picture as it is, so one handed in through SetBackgroundBitmap
    // survives the next PlaceParts.
    auto load = [&](const std::string& path, std::unique_ptr<CKV_DIB>& dib, COLORREF fill) {
        if (path.empty())
            return;
        dib = std::make_unique<CKV_DIB>();
        if (dib->Load(path.c_str()))
            return;
        // A picture that cannot be loaded is replaced by a plain one of the outer size.
        if (!dib->Create(RectWidth(m_rects.outer), RectHeight(m_rects.outer), 24, 0)) {
            dib.reset();
            return;
        }
        for (int y = 0; y < dib->AbsHeight(); ++y) {
            BYTE* row = dib->RowPointer(y);
            // Three bytes per pixel in the order blue, green, red, as 24-bit DIB rows store them.
            // This relies on the bit depth of 24 passed to Create above.
            for (int x = 0; x < dib->Width(); ++x) {
                row[x * 3] = GetBValue(fill);
                row[x * 3 + 1] = GetGValue(fill);
                row[x * 3 + 2] = GetRValue(fill);
            }
        }
    };
    load(m_backgroundPath, m_backgroundDib, 0);
    // A COLORREF keeps blue in its high byte, so this fill is red 200, green 100, blue 50. It
    // appears only if the highlight picture has a path but cannot be loaded.
    load(m_highlightPath, m_highlightDib, 0x3264C8);
}

// MapWindowPoints treats the rectangle as two points, hence the count of 2. Without a parent the
// result stays in screen coordinates.
RECT CKVTreeListCtrl::WindowInParent() const
{
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    if (HWND parent = ::GetParent(m_hWnd))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CKVTreeListCtrl::ApplyLayout()
{
    // With dynamic faders the window is the outer rectangle less the size of the hidden faders,
    // which lie beyond its right and bottom edges.
    if ((m_exStyle & KVTVX_DYNAMIC_GRAPHICAL_FADERS) && m_hWnd) {
        m_rects.outer = WindowInParent();
        m_rects.outer.right += m_rects.extra.right;
        m_rects.outer.bottom += m_rects.extra.bottom;
    }
    PlaceParts();
}

// With dynamic faders the window is moved twice: first to the full outer size, so that header,
// faders and bars are placed in the complete area, then back to the visible size. Relayout comes
// first, as the item geometry depends on the rectangles being applied.
void CKVTreeListCtrl::PlaceParts()
{
    const bool dynamic = (m_exStyle & KVTVX_DYNAMIC_GRAPHICAL_FADERS) && m_hWnd;
    Relayout();
    if (dynamic) {
        // OnSize returns early while this is set, so the control's own moves send no TLCN_RESIZED
        // and do not discard the foreground region.
        m_movingSelf = true;
        SetWindowPos(nullptr, m_rects.outer.left, m_rects.outer.top, RectWidth(m_rects.outer), RectHeight(m_rects.outer),
                     SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
        m_movingSelf = false;
    } else if (m_hWnd) {
        MoveWindow(&m_rects.outer, TRUE);
    }
    LoadBackgrounds();
    if ((m_style & KVTV_HEADERCTRL) && GetHeaderCtrl())
        m_header->MoveWindow(&m_rects.header, TRUE);
    if ((m_style & (KVTV_VFADER | KVTV_HFADER)) || m_vFader || m_hFader)
        CreateFaders();
    if (m_vBar && m_vBar->m_hWnd)
        m_vBar->MoveWindow(&m_rects.vScroll, TRUE);
    if (m_hBar && m_hBar->m_hWnd)
        m_hBar->MoveWindow(&m_rects.hScroll, TRUE);
    RefreshBackgroundLayer();
    if (dynamic) {
        // Undoes the addition made in ApplyLayout: a visible width of 300 with 16 extra gives an
        // outer width of 316, and 316 less 16 sets the window to 300 again. If the two did not
        // cancel out, the window would grow or shrink with every call.
        m_movingSelf = true;
        SetWindowPos(nullptr, m_rects.outer.left, m_rects.outer.top, RectWidth(m_rects.outer) - m_rects.extra.right,
                     RectHeight(m_rects.outer) - m_rects.extra.bottom, SWP_NOACTIVATE | SWP_NOZORDER);
        m_movingSelf = false;
    }
}

BOOL CKVTreeListCtrl::SetBackgroundBitmap(const BITMAPINFO* info, const void* bits, int which)
{
    if (!info || !bits) {
        ReportError(E_POINTER);
        return FALSE;
    }
    auto dib = std::make_unique<CKV_DIB>();
    const LONG height = info->bmiHeader.biHeight;
    const int absHeight = height < 0 ? -height : height;
    if (height == INT32_MIN || !dib->CreateFromBits(info->bmiHeader.biWidth, absHeight, info, bits))
        return FALSE;
    // The outer rectangle keeps its top left corner and takes the picture's size, whichever of the
    // two pictures is being set. ApplyLayout has to follow, since the parts are placed from that
    // rectangle.
    m_rects.outer.right = m_rects.outer.left + dib->Width();
    m_rects.outer.bottom = m_rects.outer.top + dib->AbsHeight();
    (which == 0 ? m_backgroundDib : m_highlightDib) = std::move(dib);
    ApplyLayout();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Layout

int CKVTreeListCtrl::FixedRowHeight()
{
    // -1 stands for an automatic height, made of the font height without its sign plus 3: a font
    // height of -13 gives 16. The absolute value is taken in 64 bits because the smallest int has
    // no positive counterpart.
    int64_t h = m_itemHeight != -1 ? m_itemHeight : std::abs(static_cast<int64_t>(m_fontHeight)) + 3;
    if (m_itemHeight == -1 && (m_style & KVTV_DESIGN_PEXMARA))
        h = std::max<int64_t>(h, m_tileHeight);
    // The lower limit of 1 matters to GetVisibleCount, which divides by this value.
    return Clamp(h, 1, kMaxSize);
}

int CKVTreeListCtrl::GetItemHeight() { return FixedRowHeight(); }

// Returns the height that was in effect, not the stored setting. If the height was automatic,
// passing the result back later fixes it at that number; -1 has to be passed to make it automatic
// again.
int CKVTreeListCtrl::SetItemHeight(int height)
{
    const int old = FixedRowHeight();
    m_itemHeight = height;
    Relayout();
    Repaint();
    return old & 0xFFFF;
}

int CKVTreeListCtrl::RowHeightOf(TreeElement* e)
{
    if (e && (m_style & KVTV_VARIABLEITEMHEIGHT)) {
        // -1 means the owner has not been asked since the last reset. The answer is cached as
        // given and limited at each use, so the cache may hold a value outside 1 to kMaxSize.
        if (e->cachedHeight != -1)
            return Clamp(e->cachedHeight, 1, kMaxSize);
        TLCNSize size;
        size.item = Handle(e);
        // A result other than 0 means the owner gives no size. Nothing is cached then, so the
        // owner is asked again when the height is next needed.
        if (Notify(TLCN_ITEMSIZE, reinterpret_cast<LPARAM>(&size)) != 0)
            return FixedRowHeight();
        e->cachedWidth = size.width;
        e->cachedHeight = size.height;
        // An owner answering no height (or none at all) must not stall the layout.
        return Clamp(size.height, 1, kMaxSize);
    }
    switch (m_layoutMode) {
    case 1: return m_tileHeight;
    // In the mixed mode a top item with children is a heading of row height, while one without
    // children takes the height of a tile.
    case 3: return (!e || e->children.count > 0) ? FixedRowHeight() : m_tileHeight;
    default: return FixedRowHeight();
    }
}

// Returns the width from the item's indented left edge, at least as far as the right edge of the
// item area. With an indent of 20, level 2, an area 300 wide and content 180 wide the result is
// 260; added to the left edge of 40 this reaches 300.
int CKVTreeListCtrl::ItemWidthOf(TreeElement* e, int level)
{
    int w;
    if (m_style & KVTV_HEADERCTRL) {
        CHeadCtrlEx* h = GetHeaderCtrl();
        w = h ? h->GetTotalWidth() : 0;
    } else if (e->cachedWidth != -1) {
        w = e->cachedWidth;
    } else {
        SIZE text{};
        // The measuring DC exists only while Recalculate runs; at other times the label counts as
        // having no width.
        if (m_measureDC)
            ::GetTextExtentPoint32A(m_measureDC, e->text, static_cast<int>(std::strlen(e->text)), &text);
        w = text.cx + m_indent * level + 5;
        // Button, checkbox and image are added under the same conditions under which DrawTreeRow
        // moves to the right, so a change to the conditions there belongs here too.
        if (m_style & (KVTV_TVS_HASBUTTONS | KVTV_TVS_HASLINES))
            w += m_buttonWidth;
        if ((m_style & KVTV_CHECKBOXES) && (e->state & 0x60))
            w += m_buttonWidth;
        const bool selected = e->state & 0x02;
        if (!selected && e->image >= 0 && m_normalImages)
            w += m_smallIconWidth + 1;
        if (selected && e->selectedImage >= 0 && m_selectedImages)
            w += m_smallIconWidth + 1;
    }
    return Position(std::max<int64_t>(w, RectWidth(m_rects.item)) - static_cast<int64_t>(m_indent) * level);
}

// Walks the tree in display order without recursion: down into expanded items (state 0x04) with
// children, otherwise on to the next sibling, climbing through the parents where there is none.
// The rectangles are in content coordinates, without scrolling. Items below a collapsed one are
// not visited and keep the rectangle of an earlier layout.
void CKVTreeListCtrl::LayoutTree()
{
    int64_t y = 0;
    int widest = 0;
    TreeElement* e = FirstChild(&m_root);
    int level = 0;
    m_rowOrder.clear();
    while (e) {
        m_rowOrder.push_back(e);
        const int left = Position(static_cast<int64_t>(m_indent) * level);
        // The height has to be fetched before the width: with variable heights the owner's answer
        // also fills cachedWidth, which ItemWidthOf reads on the next line.
        const int h = RowHeightOf(e);
        e->rect = RECT{left, Position(y), Position(static_cast<int64_t>(left) + ItemWidthOf(e, level)), Position(y + h)};
        // Rows beyond the limit pile up there with no height instead of wrapping to negative
        // positions.
        y = std::min<int64_t>(y + h, kMaxPosition);
        widest = std::max(widest, static_cast<int>(e->rect.right));
        if ((e->state & 0x04) && e->children.count > 0) {
            e = FirstChild(e);
            ++level;
            continue;
        }
        // After the last item the climb reaches the root, which ends the walk. The root is tested
        // before its siblings are looked for, as it is not an item itself.
        while (e && e != &m_root && !NextSibling(e)) {
            e = e->parent;
            --level;
        }
        e = (e && e != &m_root) ? NextSibling(e) : nullptr;
    }
    m_contentWidth = widest;
    m_contentHeight = Position(y);
}

namespace {

// Places tiles one after the other, wrapping before a tile that would not fit.
struct TileFlow {
    int flow, tileW, tileH, areaW, areaH;
    int64_t x = 0, y = 0;
    int placed = 0;
    RECT bounds{};

    bool Place(RECT& r)
    {
        // The first tile stays at 0,0 even when it is larger than the area. After that a wrap
        // happens before a tile that would stick out: with tiles 100 wide in an area of 250 the
        // third would end at 300 and so starts the next line. An area narrower than a tile gives a
        // single column.
        if (placed > 0) {
            if (flow == 1) {
                x += tileW;
                if (areaW < x + tileW) {
                    x = 0;
                    y += tileH;
                }
            } else {
                y += tileH;
                if (areaH < y + tileH) {
                    y = 0;
                    x += tileW;
                }
            }
        }
        x = std::min<int64_t>(x, kMaxPosition);
        y = std::min<int64_t>(y, kMaxPosition);
        r = RECT{Position(x), Position(y), Position(x + tileW), Position(y + tileH)};
        ::UnionRect(&bounds, &bounds, &r);
        ++placed;
        return true;
    }
};

} // namespace

void CKVTreeListCtrl::LayoutIcons()
{
    // SetFlow stores its argument unchecked, so a wrong value is noticed here. The content size
    // becomes 0 and the items keep their former rectangles.
    if (m_flow != 1 && m_flow != 2) {
        ReportError(E_INVALIDARG);
        m_contentWidth = m_contentHeight = 0;
        return;
    }
    TileFlow tiles{m_flow, m_tileWidth, m_tileHeight, RectWidth(m_rects.item), RectHeight(m_rects.item)};
    for (TreeElement* e = FirstChild(&m_root); e; e = NextSibling(e))
        tiles.Place(e->rect);
    m_contentWidth = RectWidth(tiles.bounds);
    m_contentHeight = RectHeight(tiles.bounds);
}

void CKVTreeListCtrl::LayoutMixed()
{
    int64_t y = 0;
    int widest = 0;
    for (TreeElement* e = FirstChild(&m_root); e; e = NextSibling(e)) {
        const int h = RowHeightOf(e);
        e->rect = RECT{0, Position(y), ItemWidthOf(e, 0), Position(y + h)};
        y = std::min<int64_t>(y + h, kMaxPosition);
        widest = std::max(widest, static_cast<int>(e->rect.right));
        if (!(e->state & 0x04) || e->children.count == 0)
            continue;
        // Flow 1 does not look at the area height, so 0 will do. The tiles are placed from 0 and
        // then moved down by `y`, which at this point is the lower edge of the heading.
        TileFlow tiles{1, m_tileWidth, m_tileHeight, RectWidth(m_rects.item), 0};
        for (TreeElement* c = FirstChild(e); c; c = NextSibling(c)) {
            tiles.Place(c->rect);
            c->rect.top = Position(c->rect.top + y);
            c->rect.bottom = Position(c->rect.bottom + y);
        }
        widest = std::max(widest, static_cast<int>(tiles.bounds.right));
        // tiles.y is the top of the last line of tiles, so one tile height is added. Below a
        // heading of 20, five tiles of 100 by 80 in a width of 250 take three lines: tiles.y is
        // 160 and the next item starts at 20 + 160 + 80 = 260.
        y = std::min<int64_t>(y + tiles.y + m_tileHeight, kMaxPosition);
    }
    m_contentWidth = widest;
    m_contentHeight = Position(y);
}

void CKVTreeListCtrl::Recalculate()
{
    // Sizes below one pixel would divide by zero or stall the walks.
    m_tileWidth = Clamp(m_tileWidth, 1, kMaxSize);
    m_tileHeight = Clamp(m_tileHeight, 1, kMaxSize);
    // One memory DC with the item font measures every label of this layout.
    m_measureDC = ::CreateCompatibleDC(nullptr);
    // This is the font Paint selects as well; measuring with another one would give widths that do
    // not match the drawn labels.
    HGDIOBJ oldFont = ::SelectObject(m_measureDC, m_font ? static_cast<HFONT>(*m_font) : nullptr);
    switch (m_layoutMode) {
    case 0: LayoutTree(); break;
    case 1: LayoutIcons(); break;
    case 3: LayoutMixed(); break;
    default: break;
    }
    ::SelectObject(m_measureDC, oldFont);
    ::DeleteDC(m_measureDC);
    m_measureDC = nullptr;
    m_layoutValid = true;
    MarkScrollPartsStale();
    // Without a DC the walk draws nothing but finds m_firstVisible, m_firstHidden and
    // m_lastVisible anew for the changed rectangles. GetVisibleCount depends on them in the mixed
    // mode.
    DrawItems(nullptr);
}

void CKVTreeListCtrl::EnsureLayout()
{
    if (!m_layoutValid)
        Recalculate();
}

// Any number is accepted and the previous mode returned. For a mode other than 0, 1 and 3
// Recalculate places nothing, and DrawItems reports an error when it is asked to paint.
int CKVTreeListCtrl::SetLayoutModeEx(int mode, BOOL force)
{
    const int old = m_layoutMode;
    m_layoutMode = mode;
    if (old != mode || force) {
        Relayout();
        ResetScroll();
        Repaint();
        NotifyGated(TLCN_LAYOUTMODE, 0);
    }
    return old;
}

SIZE CKVTreeListCtrl::SetTileSize(int width, int height)
{
    const SIZE old{m_tileWidth, m_tileHeight};
    m_tileWidth = Clamp(width, 1, kMaxSize);
    m_tileHeight = Clamp(height, 1, kMaxSize);
    // Compares with the limited values, so asking for 0 while the size is already 1 counts as no
    // change and sends no notification.
    if (old.cx != m_tileWidth || old.cy != m_tileHeight) {
        Notify(TLCN_SIZES, 4);
        Relayout();
        Repaint();
    }
    return old;
}

SIZE CKVTreeListCtrl::SetTileSize(SIZE size) { return SetTileSize(size.cx, size.cy); }

SIZE CKVTreeListCtrl::SetIconSize(BOOL large, int width, int height)
{
    int& w = large ? m_largeIconWidth : m_smallIconWidth;
    int& h = large ? m_largeIconHeight : m_smallIconHeight;
    const SIZE old{w, h};
    // Icons may have size 0, unlike tiles, whose height is used as a divisor and whose size moves
    // the layout forward. `w` and `h` refer to the members of the chosen icon size, so these lines
    // change the control.
    w = Clamp(width, 0, kMaxSize);
    h = Clamp(height, 0, kMaxSize);
    if (old.cx != width || old.cy != height) {
        Notify(TLCN_SIZES, large ? 1 : 2);
        Relayout();
        Repaint();
    }
    return old;
}

int CKVTreeListCtrl::SetFlow(int flow)
{
    const int old = m_flow;
    m_flow = flow;
    if (old != flow) {
        Relayout();
        Repaint();
        ResetScroll();
        Notify(TLCN_SIZES, 8);
    }
    return old;
}

UINT CKVTreeListCtrl::GetVisibleCount()
{
    EnsureLayout();
    const int areaH = RectHeight(m_rects.item);
    switch (m_layoutMode) {
    // Counts rows that fit completely: an area of 205 with rows of 20 gives 10. The icon mode
    // likewise counts lines of tiles, not the tiles in them.
    case 0: return static_cast<UINT>(std::max(areaH, 0) / FixedRowHeight());
    case 1: return static_cast<UINT>(std::max(areaH, 0) / m_tileHeight);
    // Counts from the first visible item until the area is full, so a last row that fits only in
    // part is included. With a heading of 20, lines of 80 and an area of 150 the sum goes 20, 100,
    // 180, which makes three rows if there are tiles enough.
    case 3: {
        if (areaH <= 0 || !m_firstVisible)
            return 0;
        int sum = 0;
        UINT rows = 0;
        for (TreeElement* e = m_firstVisible; e && sum < areaH; e = NextSibling(e)) {
            sum += RectHeight(e->rect);
            ++rows;
            if (!(e->state & 0x04))
                continue;
            LONG lastTop = INT32_MIN;
            for (TreeElement* c = FirstChild(e); c && sum < areaH; c = NextSibling(c)) {
                // Tiles of one line share their top edge, so a tile with the same top as the one
                // before adds no row. INT32_MIN is a top the layout never produces, which makes
                // the first tile count.
                if (c->rect.top == lastTop)
                    continue;
                lastTop = c->rect.top;
                sum += RectHeight(c->rect);
                ++rows;
            }
        }
        return rows;
    }
    default: return 0;
    }
}

SIZE CKVTreeListCtrl::GetContentSize()
{
    EnsureLayout();
    return SIZE{m_contentWidth, m_contentHeight};
}

// Takes a rectangle with the wanted size of the item area and turns it into the outer rectangle
// needed for it. With outer 300 and item area 280 wide, a wanted 350 gives 370. The position
// passed in is ignored; the outer top left corner is kept.
void CKVTreeListCtrl::CalcWindowRect(RECT* rect)
{
    if (!rect)
        return;
    const int w = RectWidth(*rect), h = RectHeight(*rect);
    rect->left = m_rects.outer.left;
    rect->top = m_rects.outer.top;
    rect->right = m_rects.outer.right + (w - RectWidth(m_rects.item));
    rect->bottom = m_rects.outer.bottom + (h - RectHeight(m_rects.item));
}

// Gives content coordinates, as the layout wrote them. GetItemRect subtracts the scroll position,
// and window coordinates need the item area's origin added on top, as InvalidateItem does. For an
// item below a collapsed one this is the rectangle of the last layout that placed it.
BOOL CKVTreeListCtrl::GetItemCellRect(HTREEITEM item, RECT* rect)
{
    if (!item || IsSpecial(item) || !rect) {
        ReportError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    *rect = Element(item)->rect;
    return TRUE;
}

BOOL CKVTreeListCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL)
{
    if (!GetItemCellRect(item, rect))
        return FALSE;
    ::OffsetRect(rect, -m_scrollPos.x, -m_scrollPos.y);
    return TRUE;
}

BOOL CKVTreeListCtrl::SetItemMargins(HTREEITEM item, const RECT* margins)
{
    if (!item || IsSpecial(item) || !margins) {
        ReportError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    TreeElement* e = Element(item);
    const RECT& m = *margins;
    // The sums are made in 64 bits so that two huge margins cannot wrap round and pass. A cell 100
    // wide accepts 60 and 40 but refuses 60 and 41, and a refusal leaves the old margins in place.
    if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0 ||
        static_cast<int64_t>(m.left) + m.right > RectWidth(e->rect) ||
        static_cast<int64_t>(m.top) + m.bottom > RectHeight(e->rect))
        return FALSE;
    e->margins = m;
    return TRUE;
}

BOOL CKVTreeListCtrl::SetItemVisiblePart(HTREEITEM item, const RECT* rect)
{
    if (!item || IsSpecial(item) || !rect) {
        ReportError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    TreeElement* e = Element(item);
    // `rect` is in window coordinates, so the cell is brought there before the two are
    // intersected. A cell from 10 to 110 and a part from 30 to 90 give left and right margins of
    // 20 each.
    RECT cell = e->rect;
    ::OffsetRect(&cell, m_rects.item.left - m_scrollPos.x, m_rects.item.top - m_scrollPos.y);
    RECT inside{};
    if (!::IntersectRect(&inside, &cell, rect)) {
        // Without any overlap the left and top margins take up the whole cell, so that no visible
        // part remains.
        e->margins = RECT{RectWidth(cell), RectHeight(cell), 0, 0};
        return TRUE;
    }
    e->margins = RECT{inside.left - cell.left, inside.top - cell.top, cell.right - inside.right,
                      cell.bottom - inside.bottom};
    return TRUE;
}

// A null or special handle resets the whole tree, collapsed branches included. The height alone is
// enough: finding -1, RowHeightOf asks the owner again, and an answer replaces the cached width as
// well.
void CKVTreeListCtrl::ResetItemSizes(HTREEITEM item)
{
    if (item && !IsSpecial(item)) {
        Element(item)->cachedHeight = -1;
    } else {
        for (TreeElement* e = FirstChild(&m_root); e;) {
            e->cachedHeight = -1;
            if (TreeElement* c = FirstChild(e)) {
                e = c;
                continue;
            }
            while (e && e != &m_root && !NextSibling(e))
                e = e->parent;
            e = (e && e != &m_root) ? NextSibling(e) : nullptr;
        }
    }
    Relayout();
}

// Only sets the mark; PaintBackdrop rebuilds the layer at the next paint, so several calls in a
// row cost one rebuild.
void CKVTreeListCtrl::RefreshBackgroundLayer() { m_bgLayerStale = true; }

void CKVTreeListCtrl::InvalidateItem(HTREEITEM item)
{
    if (!m_hWnd)
        return;
    if (!item || IsSpecial(item)) {
        Repaint();
        return;
    }
    EnsureLayout();
    RECT r = Element(item)->rect;
    ::OffsetRect(&r, m_rects.item.left - m_scrollPos.x, m_rects.item.top - m_scrollPos.y);
    // A tree row paints outside its own cell too, from the lines left of the indent to the header
    // columns, so the strip is widened to the full item area.
    if (m_layoutMode == 0) {
        r.left = m_rects.item.left;
        r.right = m_rects.item.right;
    }
    InvalidateRect(&r, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Header

void CKVTreeListCtrl::CreateHeader()
{
    if (GetHeaderCtrl() || !m_hWnd)
        return;
    m_header = std::make_unique<CHeadCtrlEx>();
    constexpr DWORD kHeaderStyle = WS_CHILD | 0x100000C7u; // visible, full drag, drag and drop, hot track, buttons, top
    if (!m_header->Create(kHeaderStyle, m_rects.header, this, kHeaderId)) {
        // A header whose window could not be created is not kept, which lets a later call try
        // again.
        m_header.reset();
        return;
    }
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    item.cxy = 200;
    // HDITEMA takes a pointer to writable text, hence the local array instead of a literal.
    char title[] = "Hierarchie";
    item.pszText = title;
    item.fmt = HDF_STRING | HDF_CENTER;
    m_header->InsertItem(0, &item);
}

void CKVTreeListCtrl::DestroyHeader()
{
    // The window is destroyed while the object wrapping it still exists; the object goes
    // afterwards.
    if (m_header && m_header->m_hWnd)
        m_header->DestroyWindow();
    m_header.reset();
}

BOOL CKVTreeListCtrl::InsertColumn(int position, LPARAM columnKey)
{
    CHeadCtrlEx* h = GetHeaderCtrl();
    if (!(m_style & KVTV_HEADERCTRL) || !h)
        return FALSE;
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    item.cxy = 100;
    char empty[] = "";
    item.pszText = empty;
    item.fmt = HDF_STRING | HDF_CENTER;
    // DrawTreeRow hands this key to the text callback as decimal text, so it, not the position,
    // tells the owner which column is wanted. That stays true when the user drags columns into
    // another order.
    item.lParam = columnKey;
    h->InsertItem(position, &item);
    Relayout();
    return TRUE;
}

// Adds up the widths of the first `columns` columns in display order, which OrderToIndex
// translates to header indexes. With widths 200 and 100 and the header at 0, the argument 2 gives
// 300. Arguments outside 1 to 50 give 0, not the header's left edge.
int CKVTreeListCtrl::GetColumnStart(int columns)
{
    CHeadCtrlEx* h = GetHeaderCtrl();
    if (!h || columns <= 0 || columns > 50)
        return 0;
    int x = m_rects.header.left;
    for (int order = 0; order < columns && order < h->GetItemCount(); ++order) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        h->GetItem(h->OrderToIndex(order), &item);
        x += item.cxy;
    }
    return x;
}

// ---------------------------------------------------------------------------------------------
// Window messages

LRESULT CKVTreeListCtrl::OnCreate(WPARAM wParam, LPARAM lParam)
{
    // The default handling goes first, and its -1 is passed on, which makes the creation of the
    // window fail.
    if (DefWindowProc(WM_CREATE, wParam, lParam) == -1)
        return -1;
    GetClientRect(&m_rects.outer);
    if (m_style & KVTV_HEADERCTRL)
        CreateHeader();
    EnsureScrollBars();
    UpdateTickTimers();
    return 0;
}

LRESULT CKVTreeListCtrl::OnSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_SIZE, wParam, lParam);
    // PlaceParts is changing the size itself and takes care of the layers and parts, so nothing
    // more is to be done.
    if (m_movingSelf)
        return r;
    if (m_exStyle & KVTVX_CUT_LOWER_RIGHT_CORNER) {
        RECT client{};
        GetClientRect(&client);
        HRGN all = ::CreateRectRgnIndirect(&client);
        // The corner is as wide as the vertical bar and as high as the horizontal one: a client
        // area of 300 by 200 with bars of 16 loses the square from 284,184 to 300,200.
        HRGN corner = ::CreateRectRgn(client.right - RectWidth(m_rects.vScroll), client.bottom - RectHeight(m_rects.hScroll),
                                      client.right, client.bottom);
        ::CombineRgn(all, all, corner, RGN_DIFF);
        ::DeleteObject(corner);
        // From here on the system owns the region, so `all` must not be deleted here, unlike
        // `corner`.
        SetWindowRgn(all, TRUE);
    }
    Notify(TLCN_RESIZED, 0);
    RefreshBackgroundLayer();
    // The next paint builds the region again; with custom clipping that means the owner is asked
    // anew for the changed size.
    if (m_foregroundRegion) {
        ::DeleteObject(m_foregroundRegion);
        m_foregroundRegion = nullptr;
    }
    return r;
}

LRESULT CKVTreeListCtrl::OnPaint(WPARAM, LPARAM)
{
    // Sent before BeginPaint and the layout, so changes the owner makes to items in response are
    // still taken up by this paint.
    Notify(TLCN_PAINTBEGIN, 0);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    EnsureLayout();
    // Recalculate only marks the scroll parts as stale. They are brought up to date here, once the
    // content size is known and before anything is drawn.
    if (m_scrollPartsStale)
        UpdateScrollParts();
    Paint(dc, ps.rcPaint);
    // The notifications sent during Paint may have led the owner to change items, so the layout is
    // made valid again before TLCN_POSTPAINT lets it ask for rectangles.
    EnsureLayout();
    if (m_exStyle & KVTVX_NOTIFY_POSTPAINT)
        Notify(TLCN_POSTPAINT, 0);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// Draws the whole control into a foreign DC. Unlike OnPaint it sends neither the begin nor the
// post-paint notification and leaves stale scroll parts alone.
void CKVTreeListCtrl::PaintTo(HDC dc)
{
    EnsureLayout();
    Paint(dc, RECT{0, 0, RectWidth(m_rects.outer), RectHeight(m_rects.outer)});
}

void CKVTreeListCtrl::Paint(HDC target, const RECT& update)
{
    const int w = std::max(RectWidth(m_rects.outer), 1), h = std::max(RectHeight(m_rects.outer), 1);
    const RECT whole{0, 0, w, h};
    // The memory bitmap is kept from one paint to the next while the size stays.
    if (!m_paintBitmap || m_paintSize.cx != w || m_paintSize.cy != h) {
        if (m_paintBitmap)
            ::DeleteObject(m_paintBitmap);
        // Made from the target, not from the memory DC: a new memory DC holds a monochrome bitmap,
        // and a bitmap compatible with it would have no colours.
        m_paintBitmap = ::CreateCompatibleBitmap(target, w, h);
        m_paintSize = SIZE{w, h};
    }
    HDC mem = ::CreateCompatibleDC(target);
    HBITMAP bitmap = m_paintBitmap;
    // If the bitmap could not be created, the member stays null and the next paint tries again.
    if (!mem || !bitmap) {
        if (mem)
            ::DeleteDC(mem);
        return;
    }
    // The former objects are kept and selected back at the end. GDI objects must not be deleted
    // while a DC still holds them, and the kept bitmap can be selected into only one DC at a time.
    HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_bkColor);
    HBRUSH brush = ::CreateSolidBrush(m_bkColor);
    HGDIOBJ oldPen = ::SelectObject(mem, pen);
    HGDIOBJ oldBrush = ::SelectObject(mem, brush);
    HGDIOBJ oldFont = ::SelectObject(mem, m_font ? static_cast<HFONT>(*m_font) : nullptr);
    ::IntersectClipRect(mem, update.left, update.top, update.right, update.bottom);
    {
        CDC dc(mem);
        PaintBackground(&dc);
        PaintForeground(&dc);
        // Detached so that the wrapper, on leaving this block, does not take the DC with it; the
        // copy below still needs it.
        dc.Detach();
    }
    ::SelectClipRgn(mem, nullptr);
    // Only the part painted anew is copied (the rest of the target is clipped away in any case).
    RECT shown{};
    // The update rectangle may reach beyond the bitmap, so the copy is limited to their common
    // part.
    if (::IntersectRect(&shown, &update, &whole))
        ::BitBlt(target, shown.left, shown.top, RectWidth(shown), RectHeight(shown), mem, shown.left, shown.top, SRCCOPY);
    ::SelectObject(mem, oldFont);
    ::SelectObject(mem, oldBrush);
    ::SelectObject(mem, oldPen);
    ::SelectObject(mem, oldBitmap);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
    ::DeleteDC(mem);
}

void CKVTreeListCtrl::PaintBackground(CDC* dc)
{
    PaintBackdrop(dc);
    PaintZones(dc);
}

void CKVTreeListCtrl::PaintZones(CDC* dc)
{
    const DWORD cornerStyle = KVTV_DYNAMIC_WINCONTROLS | KVTV_VFADER | KVTV_HFADER | KVTV_DYNAMIC_FADER;
    // The comparison with the whole mask requires all four styles to be set, not just one of them.
    // The corner filled is where the columns of the vertical bar meet the rows of the horizontal
    // one, an area neither bar covers.
    if ((m_style & cornerStyle) == cornerStyle && !(m_exStyle & KVTVX_CUSTOM_WINCONTROLS) && m_vBar && m_hBar &&
        m_vBar->IsWindowVisible() && m_hBar->IsWindowVisible()) {
        const RECT corner{m_rects.vScroll.left, m_rects.hScroll.top, m_rects.vScroll.right, m_rects.hScroll.bottom};
        dc->FillSolidRect(&corner, ::GetSysColor(COLOR_BTNFACE));
    }
    // Zone 1 stands for no highlight, so nothing is painted over the backdrop.
    if (m_hotZone == 1)
        return;
    const RECT zone = ZoneRect(m_hotZone);
    if (::IsRectEmpty(&zone))
        return;
    const int saved = dc->SaveDC();
    ::IntersectClipRect(*dc, zone.left, zone.top, zone.right, zone.bottom);
    if (m_style & KVTV_OWNERDRAW_BG) {
        TLCNDraw record;
        record.dc = *dc;
        record.area = RECT{0, 0, RectWidth(m_rects.outer), RectHeight(m_rects.outer)};
        record.rect = zone;
        record.flags = TLDRAW_HIGHLIGHT;
        Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
    } else if (m_zonePressed && m_highlightDib) {
        // The highlight picture's rows count from the bottom of the outer rectangle.
        m_highlightDib->StretchDraw(*dc, zone.left, zone.top, RectWidth(zone), RectHeight(zone), zone.left,
                                    RectHeight(m_rects.outer) - zone.bottom, RectWidth(zone), RectHeight(zone), SRCCOPY);
    }
    dc->RestoreDC(saved);
}

void CKVTreeListCtrl::PaintBackdrop(CDC* dc)
{
    const RECT area{0, 0, RectWidth(m_rects.outer), RectHeight(m_rects.outer)};
    auto draw = [&](HDC target) {
        if (m_style & KVTV_OWNERDRAW_BG) {
            TLCNDraw record;
            record.dc = target;
            // The owner first draws the full area, then gets one further call for each zone that
            // is not empty. `area` stays the full area throughout, while `rect` names the part to
            // draw.
            record.area = record.rect = area;
            record.flags = TLDRAW_NORMAL;
            Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
            // The scroll zones, each in its own look (the owner asks GetZoneState which is hot).
            for (const RECT* zone : {&m_rects.zoneUp, &m_rects.zoneDown, &m_rects.zoneLeft, &m_rects.zoneRight}) {
                if (::IsRectEmpty(zone))
                    continue;
                record.rect = *zone;
                Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
            }
        } else if (m_backgroundDib) {
            m_backgroundDib->DrawPart(target, 0, 0, RectWidth(area), RectHeight(area), 0, 0);
        }
    };
    if (!(m_style & KVTV_USE_CACHED_BG_LAYER)) {
        draw(*dc);
        return;
    }
    // With the cached layer the owner draws only when the layer is rebuilt. A background that has
    // changed stays unseen until RefreshBackgroundLayer is called; the hot zone is unaffected, as
    // PaintZones draws it on every paint.
    if (!m_bgLayer || m_bgLayerStale) {
        m_bgLayer = std::make_unique<CKVDCLayer>();
        m_bgLayer->Create(*dc, area, 255, false);
        // If the layer has no DC, drawing is skipped here and the copy below as well.
        if (m_bgLayer->GetHDC())
            draw(m_bgLayer->GetHDC());
        m_bgLayerStale = false;
    }
    // The cached background is copied where the paint may draw, not over the whole area.
    RECT box{};
    if (::GetClipBox(*dc, &box) == NULLREGION || !::IntersectRect(&box, &box, &area) || !m_bgLayer->GetHDC())
        return;
    ::BitBlt(*dc, box.left, box.top, RectWidth(box), RectHeight(box), m_bgLayer->GetHDC(), box.left, box.top, SRCCOPY);
}

void CKVTreeListCtrl::PaintForeground(CDC* dc)
{
    const int saved = dc->SaveDC();
    if (m_exStyle & KVTVX_USE_FOREGROUND_CLIPPING) {
        if (!m_foregroundRegion) {
            if (m_exStyle & KVTVX_CUSTOM_FOREGROUND_CLIPPING) {
                // The owner fills this region through its handle. The control keeps and deletes
                // it, so the owner must not. Left empty, it clips away the whole foreground,
                // because it is combined with RGN_AND.
                m_foregroundRegion = ::CreateRectRgn(0, 0, 0, 0);
                Notify(TLCN_FOREGROUNDREGION, reinterpret_cast<LPARAM>(m_foregroundRegion));
            } else {
                const RECT& r = m_rects.foregroundClip;
                m_foregroundRegion =
                    ::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, m_cornerSize.cx, m_cornerSize.cy);
            }
        }
        if (m_foregroundRegion)
            ::ExtSelectClipRgn(*dc, m_foregroundRegion, RGN_AND);
    }
    if (m_exStyle & KVTVX_USE_BACKGROUNDCOLOR)
        dc->FillSolidRect(&m_rects.item, m_bkColor);
    CHeadCtrlEx* header = GetHeaderCtrl();
    if ((m_style & KVTV_HEADERCTRL) && header && ::RectVisible(*dc, &m_rects.header)) {
        const int inner = dc->SaveDC();
        dc->IntersectClipRect(&m_rects.header);
        // The header follows horizontal scrolling only, so its top stays fixed. It is painted
        // through the memory bitmap like the items.
        if (!m_headerHidden)
            header->PaintInto(dc, m_rects.header.left - m_scrollPos.x, m_rects.header.top);
        // Clip rectangles can only be narrowed, so the header's clip has to be lifted before the
        // item area is set as the next one.
        dc->RestoreDC(inner);
    }
    dc->IntersectClipRect(&m_rects.item);
    ::SetBkMode(*dc, TRANSPARENT);
    DrawItems(dc);
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------
// Item walks and item drawing

void CKVTreeListCtrl::ClearVisibleBookkeeping()
{
    m_firstVisible = m_firstHidden = m_lastVisible = nullptr;
}

void CKVTreeListCtrl::DrawItems(CDC* dc)
{
    ClearVisibleBookkeeping();
    // Starts at -1 so that the first visited item gets 0 and counts as an even row. In the tree
    // that is the top row; the other modes walk backwards and count from the last item.
    m_rowCounter = -1;
    switch (m_layoutMode) {
    case 0: {
        int level = 0;
        for (TreeElement* e = FirstChild(&m_root); e;) {
            // An item without state 0x01 is skipped together with its children and does not
            // advance the row counter, so the alternation of rows stays regular.
            const bool shown = e->state & 0x01;
            if (shown) {
                ++m_rowCounter;
                // Levels are capped at 254 because 255 marks the time when no walk is running; it
                // is set at the end of this function.
                m_drawLevel = static_cast<BYTE>(std::min(level, 254));
                VisitForDrawing(dc, e, level, false);
            }
            if (shown && (e->state & 0x04) && e->children.count > 0) {
                e = FirstChild(e);
                ++level;
                continue;
            }
            while (e && e != &m_root && !NextSibling(e)) {
                e = e->parent;
                --level;
            }
            e = (e && e != &m_root) ? NextSibling(e) : nullptr;
        }
        break;
    }
    case 1:
        m_drawLevel = 0;
        // Going from last to first means that, where cells overlap, the earlier item is painted
        // over the later one. VisitForDrawing also relies on the order for items with equal tops.
        for (TreeElement* e = LastChild(&m_root); e; e = PrevSibling(e)) {
            ++m_rowCounter;
            VisitForDrawing(dc, e, 0, true);
        }
        break;
    case 3:
        for (TreeElement* e = LastChild(&m_root); e; e = PrevSibling(e)) {
            ++m_rowCounter;
            m_drawLevel = 0;
            VisitForDrawing(dc, e, 0, false);
            if (!(e->state & 0x04))
                continue;
            m_drawLevel = 1;
            for (TreeElement* c = LastChild(e); c; c = PrevSibling(c)) {
                ++m_rowCounter;
                VisitForDrawing(dc, c, 1, true);
            }
        }
        break;
    default:
        // Recalculate calls without a DC, so an unknown mode is reported when painting and not at
        // every layout.
        if (dc)
            ReportError(E_FAIL);
        break;
    }
    m_rowCounter = -1;
    m_drawLevel = 255;
}

void CKVTreeListCtrl::VisitForDrawing(CDC* dc, TreeElement* e, int level, bool tile)
{
    const RECT& area = m_rects.item;
    RECT cell = e->rect;
    ::OffsetRect(&cell, area.left - m_scrollPos.x, area.top - m_scrollPos.y);
    // Cells outside the area leave before the bookkeeping below. Rows are tested vertically only,
    // since they span the width of the area; tiles are tested in both directions.
    if (cell.bottom <= area.top || cell.top >= area.bottom)
        return;
    if (tile && (cell.right <= area.left || cell.left >= area.right))
        return;
    // A cell cut off at the top becomes m_firstHidden instead of m_firstVisible. With rows of 20
    // scrolled by 30, row 1 lies from -10 to 10 and is the hidden one, and row 2, at 10, is the
    // first visible. On equal tops the item visited later wins, which in the backward walk is the
    // one nearer the start of the list.
    if (cell.top < area.top) {
        m_firstHidden = e;
    } else if (!m_firstVisible || m_firstVisible->rect.top >= e->rect.top) {
        m_firstVisible = e;
    }
    if (!m_lastVisible || m_lastVisible->rect.top <= e->rect.top)
        m_lastVisible = e;
    if (!dc)
        return;
    TLCNDraw record;
    record.dc = *dc;
    record.item = Handle(e);
    record.flags = (e->state & 0x02) ? TLDRAW_SELECTED : TLDRAW_NORMAL;
    record.flags |= (m_rowCounter & 1) ? TLDRAW_ODD_ROW : TLDRAW_EVEN_ROW;
    if (tile) {
        record.flags |= TLDRAW_ICONCELL;
        // Centres the icon in the cell: an icon of 32 in a cell of 100 starts 34 from the left.
        // The record describes the icon, not the whole tile.
        const int x = cell.left + (RectWidth(cell) - m_largeIconWidth) / 2;
        record.rect = RECT{x, cell.top, x + m_largeIconWidth, cell.top + m_largeIconHeight};
    } else {
        // Starts at the scrolled left edge of the area, not at the indented cell, so the owner
        // receives the full row.
        record.rect = RECT{area.left - m_scrollPos.x, cell.top, cell.right, cell.bottom};
    }
    if (m_exStyle & KVTVX_CUT_ITEMS) {
        if (cell.right > area.right)
            record.flags |= TLDRAW_CUT_RIGHT;
        if (cell.bottom > area.bottom)
            record.flags |= TLDRAW_CUT_BOTTOM;
    }
    if (!::RectVisible(*dc, &record.rect))
        return;
    if (m_style & KVTV_OWNERDRAW_FG) {
        // The owner draws the entire item; neither DrawTile nor DrawTreeRow runs afterwards.
        Notify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&record));
        return;
    }
    if (tile)
        DrawTile(dc, e, cell);
    else
        DrawTreeRow(dc, e, cell, level);
}

bool CKVTreeListCtrl::HasButton(TreeElement* e)
{
    // With this style children may not be inserted until the item is expanded, so their number
    // says nothing and the owner is asked each time the row is drawn.
    if (m_style & KVTV_DYNAMIC_EXPAND)
        return Notify(TLCN_HASCHILDREN, reinterpret_cast<LPARAM>(Handle(e))) != 0;
    return e->children.count > 0;
}

void CKVTreeListCtrl::DrawImage(CDC* dc, CImageList* list, int index, int x, int y, int cx, int cy)
{
    if (!dc || !list) {
        ReportError(E_POINTER);
        return;
    }
    // ExtractIcon makes a new icon that belongs to the caller, so it is destroyed after drawing;
    // otherwise every paint would use up another handle.
    HICON icon = list->ExtractIcon(index);
    if (!icon)
        return;
    ::DrawIconEx(*dc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(icon);
}

// `x` starts at the indented cell and moves right past each part that is drawn, so the order of
// the blocks decides the columns. Lines come before the button, which therefore covers them.
void CKVTreeListCtrl::DrawTreeRow(CDC* dc, TreeElement* e, const RECT& cell, int level)
{
    const RECT& area = m_rects.item;
    const int h = RectHeight(cell);
    const bool selected = e->state & 0x02;
    int x = cell.left;
    const int y = cell.top;
    if ((m_style & KVTV_SELECTWHOLEITEM) && selected) {
        const RECT fill{x, y, std::min(cell.right, area.right), std::min(cell.bottom, area.bottom)};
        dc->FillSolidRect(&fill, m_selectionBkColor);
    }
    if (m_style & KVTV_TVS_HASLINES) {
        auto vline = [&](int lx, int y0, int y1) {
            // Dots are set on odd rows only, wherever the line starts. A row from 20 to 40 ends
            // with a dot at 39 and the next begins at 41, so the pattern continues across rows.
            for (int py = y0 | 1; py < y1; py += 2)
                ::SetPixelV(*dc, lx, py, m_lineColor);
        };
        const int mid = y + h / 2 + 1;
        // The line runs to the end of the row if a sibling follows, otherwise to the middle, where
        // it meets the horizontal stub and forms a corner.
        vline(x + 10, y, NextSibling(e) ? y + h : mid);
        for (int px = x + 10; px < x + 17; px += 2)
            ::SetPixelV(*dc, px, mid, m_lineColor);
        TreeElement* ancestor = e->parent;
        // Each ancestor that still has a sibling below needs its line carried through this row.
        // With `x` at 40 and an indent of 20, the parent's line is at 30 and the grandparent's at
        // 10, the same columns they use in their own rows.
        for (int v = 1; v <= level && ancestor && ancestor != &m_root; ++v, ancestor = ancestor->parent)
            if (NextSibling(ancestor))
                vline(x - v * m_indent + 10, y, y + h);
    }
    // Image 2 is the expanded and 1 the collapsed state. The image of 16 is centred in the row:
    // for a row from 20 to 40 it lies from 22 to 38.
    if ((m_style & KVTV_TVS_HASBUTTONS) && HasButton(e))
        DrawImage(dc, m_stateImages, (e->state & 0x04) ? 2 : 1, x + 2, y + h / 2 - 8, 16, 16);
    // Buttons and lines share one column, so the width is added once even if both styles are set.
    if (m_style & (KVTV_TVS_HASBUTTONS | KVTV_TVS_HASLINES))
        x += m_buttonWidth;
    if ((m_style & KVTV_CHECKBOXES) && (e->state & 0x60)) {
        DrawImage(dc, m_stateImages, (e->state & 0x20) ? 3 : 4, x + 2, y + h / 2 - 8, 16, 16);
        x += m_buttonWidth;
    }
    bool imageDrawn = false;
    if (!selected && e->image >= 0 && m_normalImages) {
        DrawImage(dc, m_normalImages, e->image, x, y, m_smallIconWidth, m_smallIconHeight);
        imageDrawn = true;
    } else if (selected && e->selectedImage >= 0 && m_selectedImages) {
        DrawImage(dc, m_selectedImages, e->selectedImage, x, y, m_smallIconWidth, m_smallIconHeight);
        imageDrawn = true;
    }
    if (imageDrawn)
        x += m_smallIconWidth + 1 + ((m_style & KVTV_DESIGN_PEXMARA) ? 4 : 0);
    const COLORREF text = (e->state & 0x100) ? m_inactiveTextColor : m_textColor;
    if (selected && (m_style & KVTV_DESIGN_PEXMARA)) {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (selected) {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_selectionBkColor);
        dc->SetTextColor((e->state & 0x100) ? m_inactiveTextColor : m_bkColor);
    } else {
        // Over a picture the text must not bring its own background; without one the opaque mode
        // fills it with the control's colour.
        dc->SetBkMode(m_backgroundDib ? TRANSPARENT : OPAQUE);
        dc->SetBkColor(m_bkColor);
        dc->SetTextColor(text);
    }
    CHeadCtrlEx* header = (m_style & KVTV_HEADERCTRL) ? GetHeaderCtrl() : nullptr;
    // With two or more columns the label ends where the third column in display order would start,
    // so it covers the first two. The callback supplies text from the third on.
    int right = area.right;
    if (header && header->GetItemCount() >= 2)
        right = GetColumnStart(2) - m_scrollPos.x;
    RECT label{x, y, right, y + h};
    dc->DrawText(e->text, -1, &label, m_drawTextFormat);
    if (!header || !m_textCallback || !e->data || header->GetItemCount() <= 2)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(selected ? m_bkColor : text);
    std::vector<char> buffer(kCallbackBuffer);
    const int count = header->GetItemCount();
    for (int order = 2; order < count; ++order) {
        HDITEMA item{};
        item.mask = HDI_LPARAM;
        header->GetItem(header->OrderToIndex(order), &item);
        char key[24];
        std::snprintf(key, sizeof key, "%ld", static_cast<long>(item.lParam));
        // The buffer is reused for all columns. Clearing it keeps the former column's text from
        // showing again if the callback writes nothing.
        buffer[0] = 0;
        UINT format = DT_NOPREFIX;
        m_textCallback(e->data, buffer.data(), kCallbackBuffer, key, &format);
        buffer[kCallbackBuffer - 1] = 0;
        // Ends 8 pixels before the next column so that neighbouring texts do not touch.
        RECT column{GetColumnStart(order) - m_scrollPos.x, y, GetColumnStart(order + 1) - m_scrollPos.x - 8, y + h};
        dc->DrawText(buffer.data(), -1, &column, format);
    }
}

void CKVTreeListCtrl::DrawTile(CDC* dc, TreeElement* e, const RECT& cell)
{
    const bool selected = e->state & 0x02;
    const bool design = m_style & KVTV_DESIGN_PEXMARA;
    const int iconX = cell.left + (RectWidth(cell) - m_largeIconWidth) / 2;
    const int iconY = cell.top + (design ? 10 : 0);
    const int index = selected ? e->selectedImage : e->image;
    if (index >= 0 && m_normalImages)
        DrawImage(dc, m_normalImages, index, iconX, iconY, m_largeIconWidth, m_largeIconHeight);
    RECT label{cell.left, iconY + m_largeIconHeight + 2, cell.right, cell.bottom};
    if (selected) {
        if (design) {
            dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
            dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc->SetBkColor(m_selectionBkColor);
            dc->SetTextColor((e->state & 0x100) ? m_inactiveTextColor : m_bkColor);
        }
        dc->SetBkMode(OPAQUE);
        // The selected label is wrapped to the tile width against a height of 1000, so hardly any
        // label loses lines, and too wide words continue on the next line instead of ending in
        // dots.
        const std::string text = WrapLabel(*dc, RECT{0, 0, m_tileWidth, 1000}, e->text, true);
        // DT_CALCRECT overwrites the rectangle it is given, so a copy is measured and `label`
        // stays intact for drawing.
        RECT measured = label;
        dc->DrawText(text.c_str(), -1, &measured, kTileMeasure);
        if (design) {
            const RECT fill{label.left, measured.top, label.left + m_tileWidth, measured.bottom};
            dc->FillSolidRect(&fill, ::GetSysColor(COLOR_HIGHLIGHT));
        }
        dc->DrawText(text.c_str(), -1, &label, kTileDraw);
        return;
    }
    dc->SetTextColor((e->state & 0x100) ? m_inactiveTextColor : m_textColor);
    dc->SetBkColor(m_bkColor);
    dc->SetBkMode(m_backgroundDib ? TRANSPARENT : OPAQUE);
    // Narrowed before wrapping, so lines are broken for the width in which they are drawn: a tile
    // of 100 leaves 94.
    label.left += 3;
    label.right -= 3;
    const std::string text = WrapLabel(*dc, label, e->text, false);
    dc->DrawText(text.c_str(), -1, &label, kTileDraw);
}

// ---------------------------------------------------------------------------------------------
// Label wrapping

std::string CKVTreeListCtrl::WrapLabel(HDC dc, const RECT& rect, const char* text, bool cutting)
{
    const int maxWidth = RectWidth(rect);
    std::vector<std::string> out;
    std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string carry = line;
        // Each round produces one line and carries the remainder on. With room for "ab cd", the
        // text "ab cd ef" gives "ab cd" and then "ef". The loop ends because every line takes at
        // least one character.
        while (true) {
            const size_t first = carry.find_first_not_of(' ');
            if (first == std::string::npos)
                break;
            std::string candidate = carry.substr(first);
            std::string next;
            FitWords(dc, maxWidth, candidate, next);
            // FitWords stops at a single word without telling whether it fits, so the width is
            // measured once more.
            if (TextWidth(dc, candidate) > maxWidth) {
                // One word that is too wide is cut, or shrinks behind ".." and loses its rest.
                if (cutting)
                    CutToFit(dc, maxWidth, candidate, next);
                else
                    EllipsisToFit(dc, maxWidth, candidate);
            }
            out.push_back(candidate);
            carry = next;
        }
        if (end == all.size())
            break;
    }
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    // At least 1, so that the height test below still counts lines if the font metrics could not
    // be read.
    const int64_t lineHeight = std::max<int64_t>(tm.tmHeight, 1);
    auto stripDots = [](std::string& s) {
        while (!s.empty() && s.back() == '.')
            s.pop_back();
    };
    while (out.size() >= 2 && static_cast<int64_t>(out.size()) * lineHeight > RectHeight(rect)) {
        if (out.size() > 2) {
            // Removes the line before the last, so the beginning and the end of the label survive.
            // Lines A, B, C, D with room for three become A, "B..", "..D"; with room for two, A
            // turns into "A.." and "..D" stays.
            out.erase(out.end() - 2);
            std::string& before = out[out.size() - 2];
            // The line may already end in dots from an earlier round or from EllipsisToFit;
            // removing them first keeps the mark at two dots.
            stripDots(before);
            before += "..";
            if (out.back().rfind("..", 0) != 0)
                out.back() = ".." + out.back();
        } else {
            // With two lines left the second goes entirely. A single line is kept even if the
            // rectangle is too low for it.
            stripDots(out[0]);
            out[0] += "..";
            out.pop_back();
        }
    }
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            joined += '\n';
        joined += out[i];
    }
    return joined;
}
