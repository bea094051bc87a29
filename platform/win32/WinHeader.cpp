// The "SysHeader32" class: columns with an index and an order, divider tracking, column drags
// that reorder (unless the owner takes them), clicks, hit tests, bitmaps and images beside the
// captions, and owner-drawn columns.
#include "platform/win32/WinControlInternal.h"

#include <vector>

namespace lwplatform::controls {

namespace {

constexpr int kDivider = 4; // pixels each side of a column's right edge that grab the divider
constexpr int kTextPad = 6;
// Column widths stay within this, and the columns' edges within kMaxEdge, so that adding them up
// never overflows whatever widths a caller gives.
constexpr int kMaxWidth = 32767;
// At the maximum width, 8192 columns still fit below this and the 8193rd is cut short. The limit
// fits a LONG with room to add kDivider.
constexpr long long kMaxEdge = 1 << 28;

// Takes a long long so that callers can pass an unchecked sum: -18 becomes 0 and 40000 becomes
// 32767.
int ClampWidth(long long width)
{
    return static_cast<int>(std::clamp<long long>(width, 0, kMaxWidth));
}

struct Column {
    int width = 0;
    std::string text;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    HBITMAP bitmap = nullptr; // the caller's; drawn, never freed
    int image = -1;
};

// A press on a divider goes to Track, a press on a column's body to Press. Press turns into Drag
// once the pointer has moved far enough under HDS_DRAGDROP.
enum class Mode { None, Press, Track, Drag };

// The order vector is kept a permutation of 0 to Count - 1, so each column has exactly one place.
// With order {2, 0, 1}, column 2 is leftmost. Reordering changes order alone; a column's index
// changes when another is inserted or deleted before it. Code that notifies the owner holds this
// state through a HeaderPtr, since the window may be destroyed during the call, and tests alive
// afterwards.
struct HeaderState : ControlState {
    std::vector<Column> columns; // by index
    std::vector<int> order;      // the index of the column at each place from the left
    Mode mode = Mode::None;
    int item = -1;   // the column pressed, tracked or dragged
    int startX = 0;  // where the press began
    // The width when tracking began; LeftDown sets it for Track alone.
    int startWidth = 0;
    // The latest pointer position, from which Paint works out the drop mark during a drag.
    int pointerX = 0;
    bool inside = false; // a press still over its column
    HIMAGELIST images = nullptr;
};

using HeaderPtr = std::shared_ptr<HeaderState>;

int Count(const HeaderState& s)
{
    return static_cast<int>(s.columns.size());
}

bool ValidIndex(const HeaderState& s, int index)
{
    return index >= 0 && index < Count(s);
}

// The inverse of order: the place of a column from the left, or -1 if the index is not there.
int PlaceOf(const HeaderState& s, int index)
{
    for (std::size_t k = 0; k < s.order.size(); ++k)
        if (s.order[k] == index)
            return static_cast<int>(k);
    return -1;
}

// Adds up the widths of the columns placed before this one; index must be valid. With widths {50,
// 80, 30} and order {2, 0, 1}, column 0 spans 30 to 80 and column 1 spans 80 to 160.
RECT ItemRect(HWND window, const HeaderState& s, int index)
{
    RECT client{};
    GetClientRect(window, &client);
    long long left = 0;
    for (int k = 0; k < PlaceOf(s, index); ++k)
        left = std::min(kMaxEdge, left + s.columns[static_cast<std::size_t>(s.order[static_cast<std::size_t>(k)])].width);
    const long long right = std::min(kMaxEdge, left + s.columns[static_cast<std::size_t>(index)].width);
    return RECT{static_cast<LONG>(left), 0, static_cast<LONG>(right), client.bottom};
}

// Fills in info and returns the column's index, or -1. Outside the client area the flags can
// combine, such as HHT_ABOVE with HHT_TOLEFT; inside it a single flag is set.
int HitTest(HWND window, const HeaderState& s, HDHITTESTINFO& info)
{
    RECT client{};
    GetClientRect(window, &client);
    const POINT p = info.pt;
    info.iItem = -1;
    info.flags = 0;
    if (p.y < 0)
        info.flags |= HHT_ABOVE;
    if (p.y >= client.bottom)
        info.flags |= HHT_BELOW;
    if (p.x < 0)
        info.flags |= HHT_TOLEFT;
    if (p.x >= client.right)
        info.flags |= HHT_TORIGHT;
    if (info.flags)
        return -1;
    // A column 0 pixels wide is reached through the pixels right of its divider; the divider of
    // a visible column spans both sides of its edge; then the columns themselves.
    for (int index : s.order) {
        // This pass comes first because the next one would claim the same pixels. With a visible
        // column ending at 50 and a hidden one after it, x from 50 to 53 opens the hidden column
        // and 46 to 49 resizes the visible one.
        const RECT r = ItemRect(window, s, index);
        if (r.left == r.right && p.x >= r.right && p.x < r.right + kDivider) {
            info.flags = HHT_ONDIVOPEN;
            return info.iItem = index;
        }
    }
    for (int index : s.order) {
        const RECT r = ItemRect(window, s, index);
        // Where the divider zones of narrow columns overlap, the column further left wins, as the
        // loop goes by place.
        if (r.left < r.right && p.x >= r.right - kDivider && p.x < r.right + kDivider) {
            info.flags = HHT_ONDIVIDER;
            return info.iItem = index;
        }
    }
    for (int index : s.order) {
        const RECT r = ItemRect(window, s, index);
        if (p.x >= r.left && p.x < r.right) {
            info.flags = HHT_ONHEADER;
            return info.iItem = index;
        }
    }
    info.flags = HHT_NOWHERE;
    return -1;
}

// For the codes that ask permission, callers treat a nonzero result as a refusal. The owner gets a
// pointer to item, so a caller that reads item afterwards picks up the owner's changes.
LRESULT NotifyHeader(HWND window, UINT code, int index, HDITEMA* item, int button = 0)
{
    NMHEADERA nm{};
    nm.iItem = index;
    nm.iButton = button;
    nm.pitem = item;
    return NotifyParent(window, nm.hdr, code);
}

// Changes a column's width, asking HDN_ITEMCHANGING first; false when refused or the header went
// away.
bool ChangeWidth(HWND window, const HeaderPtr& s, int index, int width)
{
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    // The owner may destroy the header or delete columns while it handles the message, so both are
    // checked again before columns is indexed.
    if (NotifyHeader(window, HDN_ITEMCHANGING, index, &item) != 0 || !s->alive || !ValidIndex(*s, index))
        return false;
    s->columns[static_cast<std::size_t>(index)].width = ClampWidth(width);
    Redraw(window);
    NotifyHeader(window, HDN_ITEMCHANGED, index, &item);
    return s->alive;
}

// Works from the width at the press, not the current one, so live resizing doesn't accumulate.
// Started at 100 with the press at 98, a pointer at 130 gives 132, and one at -20 gives 0.
int TrackedWidth(const HeaderState& s, int x)
{
    return ClampWidth(static_cast<long long>(s.startWidth) + x - s.startX);
}

void EndMode(HWND window, HeaderState& s)
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window; that
    // handler then finds no mode to cancel.
    s.mode = Mode::None;
    s.item = -1;
    if (GetCapture() == window)
        ReleaseCapture();
    Redraw(window);
}

// The place a dragged column lands on: the one under the pointer (the ends beyond).
int DropPlace(HWND window, const HeaderState& s, int x)
{
    // With right edges at 50, 130 and 160, x = 60 gives place 1, x = -10 gives 0 and x = 500 gives
    // 2.
    for (std::size_t k = 0; k < s.order.size(); ++k) {
        const RECT r = ItemRect(window, s, s.order[k]);
        if (x < r.right)
            return static_cast<int>(k);
    }
    return Count(s) - 1;
}

void MoveToPlace(HeaderState& s, int index, int place)
{
    const int from = PlaceOf(s, index);
    if (from < 0)
        return;
    // Removing first makes place the column's final position. Moving column 1 to place 3 in {0, 1,
    // 2, 3} leaves {0, 2, 3} and then gives {0, 2, 3, 1}. A place out of range is clamped to the
    // nearest end.
    s.order.erase(s.order.begin() + from);
    place = std::clamp(place, 0, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + place, index);
}

void LeftDown(HWND window, const HeaderPtr& s, POINT p)
{
    HDHITTESTINFO info{p, 0, -1};
    const int index = HitTest(window, *s, info);
    if (index < 0)
        return;
    if (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = s->columns[static_cast<std::size_t>(index)].width;
        // The owner can refuse the resize here, before a mode is set or the mouse captured.
        if (NotifyHeader(window, HDN_BEGINTRACK, index, &item) != 0 || !s->alive || !ValidIndex(*s, index))
            return;
        s->mode = Mode::Track;
        // Read again rather than taken from item, since the owner may have changed the width
        // during the notification.
        s->startWidth = s->columns[static_cast<std::size_t>(index)].width;
    } else {
        s->mode = Mode::Press;
        s->inside = true;
    }
    s->item = index;
    s->startX = s->pointerX = p.x;
    // Capture keeps the moves and the release coming here when the pointer leaves the header.
    SetCapture(window);
    Redraw(window);
}

void MouseMove(HWND window, const HeaderPtr& s, POINT p)
{
    // Plain hovering ends here, and so does a move whose column no longer exists.
    if (s->mode == Mode::None || !ValidIndex(*s, s->item))
        return;
    s->pointerX = p.x;
    if (s->mode == Mode::Track) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = TrackedWidth(*s, p.x);
        // A nonzero answer stops tracking at once, with no HDN_ENDTRACK.
        if (NotifyHeader(window, HDN_TRACK, s->item, &item) != 0) {
            if (s->alive)
                EndMode(window, *s);
            return;
        }
        // With HDS_FULLDRAG the column follows the pointer, using item.cxy as the owner left it.
        // Otherwise the width stays put until LeftUp.
        if (s->alive && (StyleOf(window) & HDS_FULLDRAG))
            ChangeWidth(window, s, s->item, item.cxy);
        return;
    }
    if (s->mode == Mode::Press) {
        RECT r = ItemRect(window, *s, s->item);
        // Recomputed on each move, so sliding off the column and back makes it look pressed again
        // and lets the click count.
        s->inside = PtInRect(&r, p) != FALSE;
        // Horizontal distance alone decides, and it must exceed SM_CXDRAG, so a slightly shaky
        // click doesn't become a drag.
        const bool far = std::abs(p.x - s->startX) > GetSystemMetrics(SM_CXDRAG);
        if ((StyleOf(window) & HDS_DRAGDROP) && far) {
            if (NotifyHeader(window, HDN_BEGINDRAG, s->item, nullptr) != 0) {
                // The owner takes the drag over.
                if (s->alive)
                    EndMode(window, *s);
                return;
            }
            if (!s->alive)
                return;
            // From here LeftUp reorders instead of sending HDN_ITEMCLICK.
            s->mode = Mode::Drag;
        }
    }
    Redraw(window);
}

void LeftUp(HWND window, const HeaderPtr& s, POINT p)
{
    // Copied out because EndMode resets mode and item. Ending the mode before the notifications
    // means the owner runs with the capture already released.
    const Mode mode = s->mode;
    const int index = s->item;
    const bool inside = s->inside;
    const int width = TrackedWidth(*s, p.x);
    EndMode(window, *s);
    // Also covers a release without a press, where item is -1.
    if (!ValidIndex(*s, index))
        return;
    switch (mode) {
    case Mode::Track: {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = width;
        // The answer is ignored; the owner can still refuse the new width through the
        // HDN_ITEMCHANGING that ChangeWidth sends.
        NotifyHeader(window, HDN_ENDTRACK, index, &item);
        if (s->alive && ValidIndex(*s, index))
            ChangeWidth(window, s, index, width);
        return;
    }
    case Mode::Press:
        // Uses the state from the last mouse move, so releasing off the column gives no click.
        if (inside && (StyleOf(window) & HDS_BUTTONS))
            NotifyHeader(window, HDN_ITEMCLICK, index, nullptr);
        return;
    case Mode::Drag: {
        HDITEMA item{};
        item.mask = HDI_ORDER;
        // The owner may overwrite iOrder to choose another place, which MoveToPlace clamps, or
        // answer nonzero to keep the old order.
        item.iOrder = DropPlace(window, *s, p.x);
        if (NotifyHeader(window, HDN_ENDDRAG, index, &item) != 0 || !s->alive || !ValidIndex(*s, index))
            return;
        MoveToPlace(*s, index, item.iOrder);
        Redraw(window);
        return;
    }
    case Mode::None:
        return;
    }
}

// The owner's answer: FALSE leaves the column to be drawn as any other.
bool DrawOwner(HWND window, const HeaderState& s, HDC dc, int index, const RECT& r)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_HEADER;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.mode == Mode::Press && s.item == index && s.inside) ? ODS_SELECTED : 0u;
    dis.hwndItem = window;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<ULONG_PTR>(s.columns[static_cast<std::size_t>(index)].param);
    HWND parent = NotifyTarget(window);
    return parent && SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)) != FALSE;
}

// The bitmap (HDF_BITMAP) or image (HDF_IMAGE) of a column, left of the caption or right of it
// (HDF_BITMAP_ON_RIGHT); the room it takes leaves the caption's rectangle.
void DrawPicture(HDC dc, const HeaderState& s, const Column& c, RECT& r)
{
    SIZE size{0, 0};
    // An image wins when a column has both an image and a bitmap to show.
    const bool image = (c.format & HDF_IMAGE) && s.images && c.image >= 0;
    BITMAP bm{};
    if (image) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(s.images, &cx, &cy);
        size = SIZE{cx, cy};
    } else if ((c.format & HDF_BITMAP) && c.bitmap && GetObjectA(c.bitmap, sizeof bm, &bm) == sizeof bm) {
        size = SIZE{bm.bmWidth, bm.bmHeight};
    }
    // Width 0 means there is no picture. One wider than the room left is skipped whole, and the
    // caption keeps the full rectangle.
    if (size.cx <= 0 || size.cx > r.right - r.left)
        return;
    const bool right = (c.format & HDF_BITMAP_ON_RIGHT) != 0;
    const int x = right ? r.right - size.cx : r.left;
    // A picture taller than the header gets a negative offset and sticks out about equally above
    // and below.
    const int y = r.top + (r.bottom - r.top - size.cy) / 2;
    if (image) {
        ImageList_Draw(s.images, c.image, dc, x, y, ILD_TRANSPARENT);
    } else {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, c.bitmap);
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
        // The bitmap belongs to the caller and can be selected into one DC at a time, so it is
        // released before the DC goes.
        SelectObject(source, old);
        DeleteDC(source);
    }
    // In a rectangle from 6 to 94, a picture 16 wide on the right starts at 78 and the caption
    // ends at 72; on the left it starts at 6 and the caption begins at 28.
    if (right)
        r.right = x - kTextPad;
    else
        r.left = x + size.cx + kTextPad;
}

void DrawSortArrow(HDC dc, RECT& r, int format)
{
    // Takes its room from the right of the rectangle. With the right edge at 94 the arrow spans 78
    // to 88 and the rest ends at 76. Below 24 pixels the arrow is dropped in favour of the
    // caption.
    if (!(format & (HDF_SORTUP | HDF_SORTDOWN)) || r.right - r.left < 24)
        return;
    RECT arrow{r.right - 16, r.top, r.right - 6, r.bottom};
    DrawArrowGlyph(dc, arrow, (format & HDF_SORTUP) ? 0 : 1, GetSysColor(COLOR_BTNSHADOW));
    r.right -= 18;
}

void DrawColumn(HWND window, const HeaderState& s, HDC dc, int index, RECT r)
{
    const Column& c = s.columns[static_cast<std::size_t>(index)];
    const bool pressed = (s.mode == Mode::Press && s.item == index && s.inside && (StyleOf(window) & HDS_BUTTONS)) ||
                         (s.mode == Mode::Drag && s.item == index);
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // The owner draws over the finished edge and gets the full rectangle, before padding.
    if ((c.format & HDF_OWNERDRAW) && DrawOwner(window, s, dc, index, r))
        return;
    InflateRect(&r, -kTextPad, 0);
    // The arrow, then the picture, each narrow r for what follows, so a picture on the right lands
    // left of the arrow and the caption gets what remains.
    DrawSortArrow(dc, r, c.format);
    DrawPicture(dc, s, c, r);
    const int justify = c.format & HDF_JUSTIFYMASK;
    const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
    // Shifts just the caption, as the arrow and picture are already drawn.
    if (pressed)
        OffsetRect(&r, 1, 1);
    SetTextColor(dc, GetSysColor(Enabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, c.text.c_str(), static_cast<int>(c.text.size()), &r,
              align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void Paint(HWND window, const HeaderPtr& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const int saved = SaveDC(dc);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, FontOf(*s));
    SetBkMode(dc, TRANSPARENT);
    // Iterates a copy because owner drawing sends messages, and a handler that reorders, inserts
    // or deletes columns would invalidate iterators into s->order. The check in the loop covers
    // indexes that have gone since.
    const std::vector<int> order = s->order;
    for (int index : order) {
        if (!s->alive || !ValidIndex(*s, index))
            break;
        const RECT r = ItemRect(window, *s, index);
        if (r.right > r.left)
            DrawColumn(window, *s, dc, index, r);
    }
    if (s->alive && s->mode == Mode::Drag) {
        // Where the dragged column would land.
        const RECT target = ItemRect(window, *s, s->order[static_cast<std::size_t>(DropPlace(window, *s, s->pointerX))]);
        RECT mark{target.left, 0, target.left + 2, client.bottom};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // Puts the original font back into the DC before EndPaint.
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

// Changes just the fields named in the mask. The caller has checked index and, where needed, asked
// the owner.
void ApplyItem(HeaderState& s, int index, const HDITEMA& in)
{
    Column& c = s.columns[static_cast<std::size_t>(index)];
    if (in.mask & HDI_WIDTH)
        c.width = ClampWidth(in.cxy);
    // LPSTR_TEXTCALLBACKA is a marker, not a string, so it must not be read; the old text stays.
    if ((in.mask & HDI_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKA)
        c.text = in.pszText;
    if (in.mask & HDI_FORMAT)
        c.format = in.fmt;
    if (in.mask & HDI_LPARAM)
        c.param = in.lParam;
    if (in.mask & HDI_BITMAP)
        c.bitmap = in.hbm;
    if (in.mask & HDI_IMAGE)
        c.image = in.iImage;
    if (in.mask & HDI_ORDER)
        MoveToPlace(s, index, in.iOrder);
}

LRESULT Insert(HWND window, HeaderState& s, int index, const HDITEMA* in)
{
    if (!in || index < 0)
        return -1;
    // An index past the end appends.
    index = std::min(index, Count(s));
    s.columns.insert(s.columns.begin() + index, Column{});
    // Columns from index on have moved up by one, so order is renumbered before the new entry goes
    // in. Inserting at 1 into {1, 0} gives {2, 0} and then {2, 1, 0}.
    for (int& i : s.order)
        if (i >= index)
            ++i;
    s.order.insert(s.order.begin() + std::min(index, static_cast<int>(s.order.size())), index);
    // Comes after the order entry exists, because HDI_ORDER moves that entry from its default
    // place.
    ApplyItem(s, index, *in);
    Redraw(window);
    return index;
}

LRESULT Delete(HWND window, HeaderState& s, int index)
{
    if (!ValidIndex(s, index))
        return FALSE;
    // Ends a press, track or drag on the column about to go, so item doesn't name its successor.
    if (s.item == index)
        EndMode(window, s);
    s.columns.erase(s.columns.begin() + index);
    // Removed while order still has the old numbers; renumbering first could leave two entries
    // equal to index. Deleting column 0 from {2, 0, 1} gives {2, 1} and then {1, 0}.
    s.order.erase(s.order.begin() + PlaceOf(s, index));
    for (int& i : s.order)
        if (i > index)
            --i;
    Redraw(window);
    return TRUE;
}

LRESULT GetItem(const HeaderState& s, int index, HDITEMA* out)
{
    if (!out || !ValidIndex(s, index))
        return FALSE;
    const Column& c = s.columns[static_cast<std::size_t>(index)];
    if (out->mask & HDI_WIDTH)
        out->cxy = c.width;
    if (out->mask & HDI_TEXT)
        CopyBounded(c.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_FORMAT)
        out->fmt = c.format;
    if (out->mask & HDI_LPARAM)
        out->lParam = c.param;
    if (out->mask & HDI_BITMAP)
        out->hbm = c.bitmap;
    if (out->mask & HDI_IMAGE)
        out->iImage = c.image;
    if (out->mask & HDI_ORDER)
        out->iOrder = PlaceOf(s, index);
    return TRUE;
}

LRESULT SetItem(HWND window, const HeaderPtr& s, int index, const HDITEMA* in)
{
    if (!in || !ValidIndex(*s, index))
        return FALSE;
    // The owner sees a copy, so its edits don't reach the caller's item or the values applied.
    HDITEMA copy = *in;
    if (NotifyHeader(window, HDN_ITEMCHANGING, index, &copy) != 0 || !s->alive || !ValidIndex(*s, index))
        return FALSE;
    ApplyItem(*s, index, *in);
    Redraw(window);
    NotifyHeader(window, HDN_ITEMCHANGED, index, &copy);
    return TRUE;
}

LRESULT SetOrder(HWND window, HeaderState& s, int count, const int* order)
{
    if (!order || count != Count(s))
        return FALSE;
    std::vector<int> next(order, order + count);
    // Sorted, a valid order reads 0, 1, 2 and so on. {0, 0, 2} fails at position 1, which rules
    // out duplicates and indexes out of range before s.order is touched.
    std::vector<int> sorted = next;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < count; ++k)
        if (sorted[static_cast<std::size_t>(k)] != k)
            return FALSE;
    s.order = std::move(next);
    Redraw(window);
    return TRUE;
}

LRESULT ItemMessage(HWND window, const HeaderPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is a column index for most of these messages, a place for HDM_ORDERTOINDEX and an
    // element count for the two order array messages.
    const int index = static_cast<int>(wParam);
    switch (message) {
    case HDM_GETITEMCOUNT:
        return Count(*s);
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw(window);
        // Hands the previous list back to the caller; it is not destroyed here.
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case HDM_INSERTITEMA:
        return Insert(window, *s, index, reinterpret_cast<const HDITEMA*>(lParam));
    case HDM_DELETEITEM:
        return Delete(window, *s, index);
    case HDM_GETITEMA:
        return GetItem(*s, index, reinterpret_cast<HDITEMA*>(lParam));
    case HDM_SETITEMA:
        return SetItem(window, s, index, reinterpret_cast<const HDITEMA*>(lParam));
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        return info ? HitTest(window, *s, *info) : -1;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !ValidIndex(*s, index))
            return FALSE;
        *r = ItemRect(window, *s, index);
        return TRUE;
    }
    case HDM_ORDERTOINDEX:
        return index >= 0 && index < Count(*s) ? s->order[static_cast<std::size_t>(index)] : -1;
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        // The count must match exactly, as the copy below writes one int for each column.
        if (!out || index != Count(*s))
            return FALSE;
        std::copy(s->order.begin(), s->order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY:
        return SetOrder(window, *s, index, reinterpret_cast<const int*>(lParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT HeaderMessage(HWND window, const HeaderPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Meaningful for the mouse messages alone. The macros keep the sign, which matters under
    // capture, when the pointer can be left of or above the header.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would just flicker.
        return 1;
    case WM_ENABLE:
    case WM_SIZE:
        Redraw(window);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as this message, so treating it as a press lets
    // fast clicks each count.
    case WM_LBUTTONDBLCLK:
        LeftDown(window, s, p);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(window, s, p);
        return 0;
    case WM_LBUTTONUP:
        LeftUp(window, s, p);
        return 0;
    case WM_RBUTTONUP:
        NotifySimple(window, NM_RCLICK);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the capture: the action is dropped without a notification or a
        // change of width or order. After EndMode the mode is already None and nothing happens.
        if (reinterpret_cast<HWND>(lParam) != window && s->mode != Mode::None) {
            s->mode = Mode::None;
            s->item = -1;
            Redraw(window);
        }
        return 0;
    case WM_CANCELMODE:
        EndMode(window, *s);
        return 0;
    default:
        return ItemMessage(window, s, message, wParam, lParam);
    }
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlWindowProc<HeaderState>(window, message, wParam, lParam, HeaderMessage);
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform::detail {

LRESULT CALLBACK HeaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lwplatform::controls::Dispatch(window, message, wParam, lParam);
}

} // namespace lwplatform::detail
