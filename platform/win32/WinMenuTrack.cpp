// Popup menus tracked by the user: the menu loop on the modal loop, the popup windows of the class
// "#32768" (layout and painting), mouse and keyboard handling, and the test hook.
#include "platform/win32/WinMenuInternal.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

using lwplatform::detail::FindMenu;
using lwplatform::detail::IsDisabled;
using lwplatform::detail::IsSeparator;
using lwplatform::detail::Menu;
using lwplatform::detail::MenuItem;

// Layout of a popup (pixels).
constexpr int kBorder = 3;         // the raised frame and a pixel of space
// The texts begin this far from the entry's left edge. DrawCheck centres the mark at 17 / 2 = 8
// pixels, so its seven columns cover offsets 5 to 11 and stay clear of the label.
constexpr int kCheckColumn = 17;   // the check mark's column left of the texts
constexpr int kShortcutGap = 16;   // between the label column and the shortcut column
constexpr int kArrowColumn = 14;   // the sub-menu arrow's column on the right
constexpr int kRightPad = 4;
constexpr int kSeparatorHeight = 9;

constexpr DWORD kInvalidWindowHandleWinMenuTrack = 1400; // ERROR_INVALID_WINDOW_HANDLE

// One shown popup: a menu, its window and the entries' places.
struct Level {
    // Kept as a handle, not as a Menu pointer: the owner may change or destroy the menu while it
    // handles a message, so users look it up again with FindMenu.
    HMENU menu = nullptr;
    // Becomes null when the window is destroyed while its level is still in the list (WM_DESTROY).
    HWND window = nullptr;
    // Index of the highlighted entry, or -1 for none. Separators are passed over by both the mouse
    // and the keys, while disabled entries can be highlighted.
    int selected = -1;
    // May be shorter than the menu's list of items: LayOut stops early when the owner changes the
    // menu while being asked for a size, and the owner can add entries later. Loops over both
    // therefore check both sizes.
    std::vector<RECT> rects;          // per entry, client coordinates (empty for none)
    std::vector<int> columnOfItem;    // per entry
    std::vector<RECT> columns;        // per column (MFT_MENUBREAK starts one), client coordinates
    std::vector<int> shortcutLeft;    // per column
    std::vector<bool> selectionOnly;  // per entry: the next paint follows a highlight change
};

// State of the one running menu loop. It lives on the stack of TrackPopupMenuEx, and the window
// procedure and the other menu calls reach it through g_tracking. Setting `done` is how the
// handlers ask the loop to end; the windows themselves are closed later, in Finish.
struct Tracking {
    HWND owner = nullptr;
    HMENU menu = nullptr;
    UINT flags = 0;
    // False with TPM_NONOTIFY. It silences what goes through Notify, but not WM_MEASUREITEM and
    // WM_DRAWITEM, which owner-drawn entries cannot do without.
    bool notify = true;
    bool done = false;
    // Set while Finish takes the popups down, so that losing the capture or a window then is not
    // taken for a cancel and the capture is not set again.
    bool finishing = false;
    // Empty means that nothing was chosen, which keeps a cancelled menu distinct from an entry
    // whose command is 0.
    std::optional<UINT> choice;
    // The top popup first, then each open sub-menu after its parent. The levels are allocated
    // singly, so a Level's address stays the same when the vector grows.
    std::vector<std::unique_ptr<Level>> levels;
    POINT pointer{}; // where the mouse was last seen; a move message elsewhere moved it
};

// Non-null just while a TrackingScope exists. TrackPopupMenuEx refuses to start while it is set,
// so it needs to name no more than one menu. g_hookMutex does not cover it.
Tracking* g_tracking = nullptr;

// Guards g_hook alone. The hook is copied under the lock and called after it is released, so a
// hook may itself call SetPopupMenuHook without a deadlock.
std::mutex g_hookMutex;
lwplatform::PopupMenuHandler g_hook;

HFONT MenuFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HFONT BoldMenuFont()
{
    // Created at the first call and then kept, so callers must not delete it. LayOut and
    // DrawTextEntry share it, which makes the measured width of a default entry match the drawn
    // one.
    static HFONT bold = [] {
        LOGFONTA lf{};
        GetObjectA(MenuFont(), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        return CreateFontIndirectA(&lf);
    }();
    return bold;
}

// To be asked again after a message to the owner: its handler can call EndMenu, destroy its window
// or destroy the menu before SendMessageA returns. This looks at the top menu only; a sub-menu
// needs its own FindMenu.
bool Alive(const Tracking& t)
{
    return !t.done && IsWindow(t.owner) && FindMenu(t.menu);
}

// Null also for a popup that is just being closed, since CloseLevelsFrom takes the level off the
// list before destroying the window. The window procedure relies on this to tell a normal close
// from a foreign one.
Level* LevelOfWindow(HWND window)
{
    if (!g_tracking)
        return nullptr;
    for (auto& level : g_tracking->levels)
        if (level->window == window)
            return level.get();
    return nullptr;
}

// Leaves the windows and `choice` as they are, so it can be called from inside a paint or a window
// message. The loop's end condition sees the flag and Finish does the rest.
void Cancel(Tracking& t)
{
    t.done = true;
}

// The label before the first tab and the shortcut text after it.
std::pair<std::string, std::string> SplitText(const std::string& text)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return {text, std::string()};
    // "Open\tCtrl+O" gives "Open" and "Ctrl+O". A second tab would stay in the shortcut part.
    return {text.substr(0, tab), text.substr(tab + 1)};
}

SIZE TextSize(HDC dc, const std::string& text)
{
    RECT r{0, 0, 0, 0};
    // Empty text keeps the zero rectangle, which LayOut reads as "no shortcut column". DT_CALCRECT
    // measures without drawing, in the font selected at that moment.
    if (!text.empty())
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Height of a text entry: the font's height and six pixels of space, so a 13 pixel font gives 19.
// The menu font must be selected into the DC before the call.
int ItemHeight(HDC dc)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight + 6;
}

// The size an owner-drawn entry asks for (WM_MEASUREITEM once, before it is first shown); nullopt
// when the owner changed the menu or ended the loop meanwhile.
std::optional<SIZE> MeasureOwnerDrawn(Tracking& t, HMENU handle, std::size_t index, int defaultHeight)
{
    // A copy, because the owner may change the item list while it answers and a reference would
    // then dangle. The caller must have checked the handle and the index.
    const MenuItem before = FindMenu(handle)->items[index];
    if (before.measured)
        return before.ownerSize;
    // The default height is filled in beforehand, so an owner that sets just the width gets an
    // entry as high as the text entries.
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, before.id, 0, static_cast<UINT>(defaultHeight), before.data};
    SendMessageA(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    Menu* menu = FindMenu(handle);
    // The same index may hold another entry by now; comparing the command keeps the answer from
    // being stored with the wrong one.
    if (!Alive(t) || !menu || index >= menu->items.size() || menu->items[index].id != before.id)
        return std::nullopt;
    MenuItem& item = menu->items[index];
    item.measured = true;
    // The cap keeps a huge unsigned answer from turning negative as a LONG or overflowing the sums
    // in LayOut.
    item.ownerSize = SIZE{static_cast<LONG>(std::min<UINT>(mis.itemWidth, 4096)),
                          static_cast<LONG>(std::min<UINT>(mis.itemHeight, 4096))};
    return item.ownerSize;
}

// Places the entries of a level in columns; the popup's size.
SIZE LayOut(Tracking& t, Level& level)
{
    // Works in two passes: the first measures the entries and collects the widths and heights per
    // column, the second turns these into rectangles. Positions have to wait because one wide
    // entry widens its whole column.
    level.rects.clear();
    level.columnOfItem.clear();
    level.columns.clear();
    level.shortcutLeft.clear();
    // A menu that is gone gets an empty popup of 6 by 6 pixels, just the frame.
    if (!FindMenu(level.menu))
        return SIZE{2 * kBorder, 2 * kBorder};
    // A memory DC is enough for measuring, and the popup's window cannot serve: it is created
    // after its size is known.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    const int textHeight = ItemHeight(dc);
    struct Column {
        int labelWidth = 0;
        int shortcutWidth = 0;
        int ownerWidth = 0;
        int height = 0;
    };
    std::vector<Column> columns(1);
    std::vector<int> heights;
    // The menu is looked up anew in each round because MeasureOwnerDrawn sends a message, after
    // which the menu may be shorter or gone.
    for (std::size_t i = 0; FindMenu(level.menu) && i < FindMenu(level.menu)->items.size(); ++i) {
        const MenuItem item = FindMenu(level.menu)->items[i];
        // A break on the very first entry is ignored, as it would leave an empty column at the
        // left.
        if (i > 0 && (item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)))
            columns.emplace_back();
        int height = textHeight;
        // An owner-drawn separator is measured and drawn by its owner, as other owner-drawn entries.
        if (IsSeparator(item) && !(item.type & MFT_OWNERDRAW)) {
            height = kSeparatorHeight;
        } else if (item.type & MFT_OWNERDRAW) {
            const std::optional<SIZE> size = MeasureOwnerDrawn(t, level.menu, i, textHeight);
            // The entries measured so far still get their places; ShowLevel then checks whether
            // the menu is to go on at all.
            if (!size)
                break;
            columns.back().ownerWidth = std::max<int>(columns.back().ownerWidth, size->cx);
            height = size->cy;
        } else {
            Column& c = columns.back();
            const auto [label, shortcut] = SplitText(item.text);
            // The default entry is drawn bold and so must be measured bold, or its label could run
            // into the shortcut.
            SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
            c.labelWidth = std::max<int>(c.labelWidth, TextSize(dc, label).cx);
            c.shortcutWidth = std::max<int>(c.shortcutWidth, TextSize(dc, shortcut).cx);
        }
        level.columnOfItem.push_back(static_cast<int>(columns.size() - 1));
        heights.push_back(height);
        columns.back().height += height;
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    int x = kBorder;
    int tallest = 0;
    for (const Column& c : columns) {
        const int shortcut = c.shortcutWidth ? kShortcutGap + c.shortcutWidth : 0;
        // With a label of 80 and a shortcut of 40 pixels the width is 17 + 80 + (16 + 40) + 14 + 4
        // = 171. A first column then spans x = 3 to 174 and its shortcuts start at 174 - 14 - 40 =
        // 120. Owner-drawn entries get the check column added but no separate room for the arrow.
        const int width = std::max(kCheckColumn + c.labelWidth + shortcut + kArrowColumn + kRightPad,
                                   kCheckColumn + c.ownerWidth);
        level.columns.push_back(RECT{x, kBorder, x + width, kBorder + c.height});
        level.shortcutLeft.push_back(x + width - kArrowColumn - c.shortcutWidth);
        x += width;
        tallest = std::max(tallest, c.height);
    }
    // Columns fill independently, so each keeps its own next free y. The loop counts `heights`,
    // not the menu's items, since measuring may have stopped early.
    std::vector<int> y(columns.size(), kBorder);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const RECT& col = level.columns[static_cast<std::size_t>(level.columnOfItem[i])];
        int& top = y[static_cast<std::size_t>(level.columnOfItem[i])];
        level.rects.push_back(RECT{col.left, top, col.right, top + heights[i]});
        top += heights[i];
    }
    level.selectionOnly.assign(level.rects.size(), false);
    // `x` already includes the left border, hence one more border across but two down.
    return SIZE{x + kBorder, tallest + 2 * kBorder};
}

RECT WorkArea()
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Keeps one axis of a popup inside the work area: it flips to the other side of `anchor` when
// it does not fit on its own side.
LONG FitAxis(LONG start, LONG size, LONG low, LONG high, LONG flipTo)
{
    // With a range of 0 to 1000, start 950, size 100 and flipTo 950, the popup would end at 1050,
    // so it flips to 850. Without room on the other side either, the next step pushes it back
    // until it ends at `high`.
    if (start + size > high && flipTo - size >= low)
        start = flipTo - size;
    start = std::min(start, high - size);
    // Comes last so that a popup larger than the work area keeps its top or left edge visible and
    // overflows at the far end.
    return std::max(start, low);
}

// First the alignment flags shift the popup relative to the point, then each axis is fitted to the
// work area, flipping around the point. The rectangle to keep clear is handled after that, because
// flipping can move the popup onto it.
POINT PlaceTopPopup(UINT flags, POINT at, SIZE size, const RECT* exclude)
{
    LONG x = at.x;
    LONG y = at.y;
    if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    else if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    const RECT work = WorkArea();
    x = FitAxis(x, size.cx, work.left, work.right, at.x);
    y = FitAxis(y, size.cy, work.top, work.bottom, at.y);
    if (exclude) {
        RECT placed{x, y, x + size.cx, y + size.cy};
        RECT overlap{};
        if (IntersectRect(&overlap, &placed, exclude)) {
            // One axis is enough to clear the rectangle. TPM_VERTICAL puts the popup below it, or
            // above when there is no room; otherwise it goes to the right, or to the left.
            if (flags & TPM_VERTICAL)
                y = FitAxis(exclude->bottom, size.cy, work.top, work.bottom, exclude->top);
            else
                x = FitAxis(exclude->right, size.cx, work.left, work.right, exclude->left);
        }
    }
    return POINT{x, y};
}

// The message is sent, not posted: the owner's handler runs before this returns, so what callers
// know about the menu, its items and the levels has to be checked again afterwards.
void Notify(Tracking& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (t.notify && IsWindow(t.owner))
        SendMessageA(t.owner, message, wParam, lParam);
}

// Does nothing for index -1, so losing the highlight sends no message to the owner.
void NotifySelect(Tracking& t, HMENU menu, int index)
{
    Menu* m = FindMenu(menu);
    if (!m || index < 0 || static_cast<std::size_t>(index) >= m->items.size())
        return;
    const MenuItem& item = m->items[static_cast<std::size_t>(index)];
    // The MFS_ and MFT_ bits kept here have the same values as their MF_ counterparts, so masking
    // is all the conversion needed.
    const UINT flags = MF_HILITE | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                       (item.type & (MF_SEPARATOR | MF_OWNERDRAW)) | (item.subMenu ? MF_POPUP : 0u);
    // WM_MENUSELECT identifies an entry with a sub-menu by its position and other entries by their
    // command.
    const UINT entry = item.subMenu ? static_cast<UINT>(index) : item.id;
    Notify(t, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(entry & 0xFFFF), static_cast<int>(flags & 0xFFFF)),
           reinterpret_cast<LPARAM>(menu));
}

// ---------------------------------------------------------------------------------------------
// Painting.

void DrawCheck(HDC dc, const RECT& r, bool radio, COLORREF color)
{
    const int cx = r.left + kCheckColumn / 2;
    const int cy = (r.top + r.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(color);
    if (radio) {
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
        // The brush must be out of the DC before it is deleted; GDI does not delete an object that
        // is still selected.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    } else {
        // A tick of seven columns, three pixels high each.
        const int tops[7] = {-1, 0, 1, 0, -1, -2, -3};
        // Offsets grow downwards, so the stroke falls for two steps and then rises for four. With
        // cx = 10 and cy = 20 the first bar covers column 7 and rows 19 to 21.
        for (int i = 0; i < 7; ++i) {
            RECT bar{cx - 3 + i, cy + tops[i], cx - 2 + i, cy + tops[i] + 3};
            FillRect(dc, &bar, brush);
        }
    }
    DeleteObject(brush);
}

void DrawArrow(HDC dc, const RECT& r, COLORREF color)
{
    const int x = r.right - kArrowColumn + 4;
    const int cy = (r.top + r.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(color);
    // Four bars, each one pixel wide, with heights 7, 5, 3 and 1, form a triangle pointing right.
    for (int i = 0; i < 4; ++i) {
        RECT bar{x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
        FillRect(dc, &bar, brush);
    }
    DeleteObject(brush);
}

void DrawSeparator(HDC dc, const RECT& r)
{
    // In an entry 9 pixels high the dark line is row 3 and the light one row 4, which together
    // look like a groove.
    const int y = (r.top + r.bottom) / 2 - 1;
    RECT dark{r.left + 1, y, r.right - 1, y + 1};
    RECT light{r.left + 1, y + 1, r.right - 1, y + 2};
    FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

void DrawTextEntry(HDC dc, const Level& level, std::size_t index, const MenuItem& item, bool selected)
{
    const RECT& r = level.rects[index];
    const std::pair<std::string, std::string> texts = SplitText(item.text);
    const std::string& label = texts.first;
    const std::string& shortcut = texts.second;
    const bool grayed = (item.state & MF_GRAYED) != 0;
    // Must be the font that LayOut measured with. It stays selected on return; Paint puts the
    // original one back at the end.
    SelectObject(dc, (item.state & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
    SetBkMode(dc, TRANSPARENT);
    const int column = level.columnOfItem[index];
    RECT labelRect{r.left + kCheckColumn, r.top, r.right, r.bottom};
    // The left edge is shared by the column, so its widest shortcut just fits, and right alignment
    // lines up the ends of the shorter ones.
    RECT shortcutRect{level.shortcutLeft[static_cast<std::size_t>(column)], r.top, r.right - kArrowColumn, r.bottom};
    // Works on copies of the rectangles, because a greyed entry is drawn twice and the shift of
    // the first pass must not carry over to the second.
    auto drawTexts = [&](COLORREF color, int offset) {
        SetTextColor(dc, color);
        RECT a = labelRect;
        RECT b = shortcutRect;
        OffsetRect(&a, offset, offset);
        OffsetRect(&b, offset, offset);
        // Without DT_NOPREFIX a single "&" underlines the letter after it and "&&" shows as one
        // "&", matching how KeyOf reads the label.
        DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &a, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!shortcut.empty())
            DrawTextA(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &b,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    };
    COLORREF color = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (grayed) {
        // Greyed entries are drawn embossed (a light copy below right) unless highlighted.
        if (!selected)
            drawTexts(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
        // Also applies to a highlighted greyed entry, which loses the embossing but keeps the
        // grey. The check mark and the arrow follow the same colour.
        color = GetSysColor(COLOR_GRAYTEXT);
    }
    drawTexts(color, 0);
    if (item.state & MFS_CHECKED)
        DrawCheck(dc, r, (item.type & MFT_RADIOCHECK) != 0, color);
    if (item.subMenu)
        DrawArrow(dc, r, color);
}

void DrawOwnerEntry(Tracking& t, HDC dc, const Level& level, std::size_t index, const MenuItem& item, bool selected)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = item.id;
    // InvalidateEntry marks entries whose highlight changed; those ask the owner for ODA_SELECT,
    // others for a full drawing.
    dis.itemAction = level.selectionOnly[index] ? ODA_SELECT : ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0u) | ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0u) |
                    ((item.state & MF_GRAYED) ? ODS_GRAYED : 0u) | (IsDisabled(item) ? ODS_DISABLED : 0u) |
                    ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0u);
    // For menus this field carries the menu's handle instead of a window.
    dis.hwndItem = reinterpret_cast<HWND>(level.menu);
    dis.hDC = dc;
    dis.rcItem = level.rects[index];
    dis.itemData = item.data;
    // Runs the owner's code in the middle of Paint, which therefore looks up the level and the
    // menu again after this call.
    SendMessageA(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    Level* level = LevelOfWindow(window);
    Menu* menu = level ? FindMenu(level->menu) : nullptr;
    if (!dc || !level || !menu) {
        // BeginPaint is paired with EndPaint even when there is nothing to draw; leaving the
        // window unvalidated would bring WM_PAINT back again and again.
        EndPaint(window, &ps);
        return;
    }
    // A level was found above, so g_tracking cannot be null here.
    Tracking& t = *g_tracking;
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, menu->background ? menu->background : GetSysColorBrush(COLOR_MENU));
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    for (std::size_t i = 1; i < level->columns.size(); ++i) {
        // A bar between columns started with MFT_MENUBARBREAK.
        const RECT& col = level->columns[i];
        RECT bar{col.left - 1, col.top, col.left, col.bottom};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    // Bounded by both lists because the menu may have gained or lost entries since the popup was
    // laid out.
    for (std::size_t i = 0; i < std::min(menu->items.size(), level->rects.size()); ++i) {
        RECT overlap{};
        if (!IntersectRect(&overlap, &level->rects[i], &ps.rcPaint))
            continue;
        // A copy, since the owner can change the list while drawing and the sub-menu and the state
        // are still read after that.
        const MenuItem item = menu->items[i];
        const bool selected = static_cast<int>(i) == level->selected;
        if (IsSeparator(item) && !(item.type & MFT_OWNERDRAW)) {
            DrawSeparator(dc, level->rects[i]);
            continue;
        }
        if (item.type & MFT_OWNERDRAW) {
            DrawOwnerEntry(t, dc, *level, i, item, selected);
            // The owner may have ended the menu or destroyed it, this window included.
            level = LevelOfWindow(window);
            menu = level ? FindMenu(level->menu) : nullptr;
            if (!level || !menu || !Alive(t))
                break;
            // The sub-menu arrow is the menu's own, over what the owner drew.
            if (item.subMenu)
                DrawArrow(dc, level->rects[i],
                          GetSysColor(selected                      ? COLOR_HIGHLIGHTTEXT
                                      : (item.state & MF_GRAYED) != 0 ? COLOR_GRAYTEXT
                                                                      : COLOR_MENUTEXT));
            continue;
        }
        // Entries without the highlight need no fill of their own: the whole client area was
        // filled above.
        if (selected) {
            FillRect(dc, &level->rects[i], GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        DrawTextEntry(dc, *level, i, item, selected);
    }
    // Cleared so that a later paint for another reason, such as an uncovered window, asks
    // owner-drawn entries for a full drawing. The level is null here if the popup went away while
    // the owner was drawing.
    if (level)
        std::fill(level->selectionOnly.begin(), level->selectionOnly.end(), false);
    if (IsWindow(window))
        SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Levels.

void InvalidateEntry(Level& level, int index)
{
    // Accepts -1, so callers can pass the old and the new highlight without checking for "none".
    if (index < 0 || static_cast<std::size_t>(index) >= level.rects.size() || !IsWindow(level.window))
        return;
    level.selectionOnly[static_cast<std::size_t>(index)] = true;
    // No erasing is requested because Paint fills the background itself.
    InvalidateRect(level.window, &level.rects[static_cast<std::size_t>(index)], FALSE);
}

void CloseLevelsFrom(Tracking& t, std::size_t first)
{
    // Closes the deepest popup first, so a sub-menu goes before its parent.
    while (t.levels.size() > first) {
        std::unique_ptr<Level> level = std::move(t.levels.back());
        // Must come before DestroyWindow. WM_DESTROY then finds no level for the window and does
        // not cancel the menu, which would otherwise end whenever a sub-menu closes.
        t.levels.pop_back();
        if (IsWindow(level->window))
            DestroyWindow(level->window);
    }
    // Skipped while finishing, or the capture that Finish has just released would be taken again
    // as the levels go.
    if (!t.levels.empty() && !t.finishing) {
        // The capture stays with a popup of the menu.
        HWND top = t.levels.front()->window;
        if (IsWindow(top) && GetCapture() != top)
            SetCapture(top);
    }
}

// Shows a level's popup window at the point (the top popup) or beside its parent entry.
bool ShowLevel(Tracking& t, HMENU menu, std::optional<POINT> at, const RECT* exclude, const RECT* parentEntry)
{
    auto level = std::make_unique<Level>();
    level->menu = menu;
    const SIZE size = LayOut(t, *level);
    // LayOut may have asked the owner for sizes, and the menu can have ended in the meantime. No
    // window exists yet, so there is nothing to undo.
    if (!Alive(t))
        return false;
    POINT place{};
    if (at) {
        place = PlaceTopPopup(t.flags, *at, size, exclude);
    } else {
        const RECT work = WorkArea();
        // The sub-menu overlaps its parent entry by the border. For an entry from x = 100 to 200
        // it starts at 197, or ends at 103 when the right side has no room.
        place.x = FitAxis(parentEntry->right - kBorder, size.cx, work.left, work.right, parentEntry->left + kBorder);
        // Starting one border higher puts the first entry of the sub-menu level with the entry
        // that opened it.
        place.y = FitAxis(parentEntry->top - kBorder, size.cy, work.top, work.bottom, parentEntry->bottom + kBorder);
    }
    // WS_EX_NOACTIVATE, with SW_SHOWNOACTIVATE below, leaves the activation with the owner. Keys
    // reach the menu through the loop's filter, not through focus on the popup.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP,
                                  place.x, place.y, size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
    if (!window)
        return false;
    level->window = window;
    // The level has to be in the list before the window is shown, because Paint finds it through
    // LevelOfWindow and would otherwise draw nothing.
    t.levels.push_back(std::move(level));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Paints at once instead of waiting for the queue. Owner-drawn entries call the owner during
    // this, hence the checks around it.
    if (IsWindow(window))
        UpdateWindow(window);
    // On false the level may still be in the list; CloseLevelsFrom removes it, at the latest from
    // Finish.
    return Alive(t) && IsWindow(window);
}

// Opens the sub-menu of an entry of a level as the next level.
bool OpenSubMenu(Tracking& t, std::size_t levelIndex, int index, bool selectFirst)
{
    // Sub-menus already open at this depth go first, so that the new popup lands directly after
    // its parent in the list.
    CloseLevelsFrom(t, levelIndex + 1);
    Level& level = *t.levels[levelIndex];
    Menu* menu = FindMenu(level.menu);
    if (!menu || index < 0 || static_cast<std::size_t>(index) >= menu->items.size())
        return false;
    const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
    // Taken out now because `item` may dangle once the owner has handled WM_INITMENUPOPUP.
    const HMENU sub = item.subMenu;
    if (!FindMenu(sub) || IsDisabled(item))
        return false;
    // Gives the owner the chance to fill or grey the sub-menu, so it has to precede the layout in
    // ShowLevel. The low word is the entry's position; FALSE says it is not a window menu.
    Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(index, FALSE));
    if (!Alive(t) || t.levels.size() <= levelIndex || !FindMenu(sub))
        return false;
    RECT entry = t.levels[levelIndex]->rects[static_cast<std::size_t>(index)];
    // Converts the entry to screen coordinates, which ShowLevel needs for placing. The RECT is
    // passed as its two corner points.
    MapWindowPoints(t.levels[levelIndex]->window, nullptr, reinterpret_cast<POINT*>(&entry), 2);
    if (!ShowLevel(t, sub, std::nullopt, nullptr, &entry))
        return false;
    // Used when the sub-menu is opened by a key, so that the arrow keys and Enter have an entry to
    // work from. A sub-menu opened by the mouse starts without a highlight.
    if (selectFirst) {
        Level& opened = *t.levels.back();
        Menu* m = FindMenu(opened.menu);
        for (std::size_t i = 0; m && i < m->items.size(); ++i)
            if (!IsSeparator(m->items[i])) {
                opened.selected = static_cast<int>(i);
                InvalidateEntry(opened, opened.selected);
                NotifySelect(t, opened.menu, opened.selected);
                break;
            }
    }
    return true;
}

// Highlights an entry of a level (-1: none), closing deeper levels and opening the entry's
// sub-menu when asked.
void Select(Tracking& t, std::size_t levelIndex, int index, bool openSubMenu)
{
    if (levelIndex >= t.levels.size())
        return;
    Level& level = *t.levels[levelIndex];
    const bool changed = level.selected != index;
    if (changed && t.levels.size() > levelIndex + 1)
        CloseLevelsFrom(t, levelIndex + 1);
    if (changed) {
        // The old entry is invalidated before `selected` changes and the new one after it; both
        // need a repaint.
        InvalidateEntry(level, level.selected);
        level.selected = index;
        InvalidateEntry(level, index);
        NotifySelect(t, level.menu, index);
        if (!Alive(t) || levelIndex >= t.levels.size())
            return;
    }
    // A deeper level still open at this point belongs to this very entry, as a change of highlight
    // has closed the others. Opening it again would make it flicker as the mouse moves within the
    // entry.
    if (!openSubMenu || index < 0 || t.levels.size() > levelIndex + 1)
        return;
    Menu* menu = FindMenu(t.levels[levelIndex]->menu);
    if (menu && static_cast<std::size_t>(index) < menu->items.size() && menu->items[static_cast<std::size_t>(index)].subMenu)
        OpenSubMenu(t, levelIndex, index, false);
}

// Needs a valid level index. Separators and disabled entries leave the menu open, and an entry
// with a sub-menu opens it instead of ending the loop.
void Choose(Tracking& t, std::size_t levelIndex, int index)
{
    Menu* menu = FindMenu(t.levels[levelIndex]->menu);
    if (!menu || index < 0 || static_cast<std::size_t>(index) >= menu->items.size())
        return;
    const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
    if (IsSeparator(item) || IsDisabled(item))
        return;
    if (item.subMenu) {
        Select(t, levelIndex, index, true);
        return;
    }
    // Just recorded here. TrackPopupMenuEx reports the command after the popups are closed and the
    // owner has been told that the loop is over.
    t.choice = item.id;
    t.done = true;
}

// The level and entry under a screen point (-1 for no entry); nullopt outside every popup.
std::optional<std::pair<std::size_t, int>> HitTest(const Tracking& t, POINT screen)
{
    // The deepest popup is tried first because it lies over the edge of its parent, and the
    // overlapping strip belongs to the one on top.
    for (std::size_t l = t.levels.size(); l-- > 0;) {
        const Level& level = *t.levels[l];
        RECT frame{};
        if (!GetWindowRect(level.window, &frame) || !PtInRect(&frame, screen))
            continue;
        // Subtracting the window's corner gives client coordinates, since a plain WS_POPUP window
        // has no frame of its own; the border is painted inside the client area.
        const POINT p{screen.x - frame.left, screen.y - frame.top};
        Menu* menu = FindMenu(level.menu);
        for (std::size_t i = 0; menu && i < level.rects.size() && i < menu->items.size(); ++i)
            if (PtInRect(&level.rects[i], p))
                return std::make_pair(l, IsSeparator(menu->items[i]) ? -1 : static_cast<int>(i));
        return std::make_pair(l, -1);
    }
    return std::nullopt;
}

void OnMouseMove(Tracking& t, POINT screen)
{
    // Only a mouse that moves takes the highlight from the keys: a move message at the point where
    // the menu last saw the pointer changes nothing (on Windows such messages come whenever
    // windows change under a still pointer).
    if (screen.x == t.pointer.x && screen.y == t.pointer.y)
        return;
    t.pointer = screen;
    const auto hit = HitTest(t, screen);
    if (hit && hit->second >= 0) {
        // Hovering opens a sub-menu immediately, without a delay.
        Select(t, hit->first, hit->second, true);
        return;
    }
    // Off the entries: the deepest level loses its highlight unless it opened a sub-menu.
    const std::size_t deepest = hit ? hit->first : t.levels.size() - 1;
    // The mouse is over a parent popup but on none of its entries. The highlight stays because it
    // shows which entry the open sub-menu belongs to.
    if (t.levels.size() > deepest + 1)
        return;
    Select(t, deepest, -1, false);
}

// The left button chooses in each case, the right one with TPM_RIGHTBUTTON. The release of the
// middle button is ignored.
bool TracksButton(const Tracking& t, UINT message)
{
    if (message == WM_LBUTTONUP || message == WM_NCLBUTTONUP)
        return true;
    return (t.flags & TPM_RIGHTBUTTON) && (message == WM_RBUTTONUP || message == WM_NCRBUTTONUP);
}

void OnButtonDown(Tracking& t, POINT screen)
{
    // Remembered so that a move message at the same point after the press is not taken for a
    // movement.
    t.pointer = screen;
    const auto hit = HitTest(t, screen);
    if (!hit) {
        Cancel(t); // a press outside the popups
        return;
    }
    if (hit->second >= 0)
        Select(t, hit->first, hit->second, true);
}

void OnButtonUp(Tracking& t, POINT screen, UINT message)
{
    const auto hit = HitTest(t, screen);
    // A release outside the popups is ignored rather than cancelling, so letting go of the button
    // that brought up the menu does not close it.
    if (!hit || hit->second < 0 || !TracksButton(t, message))
        return;
    Choose(t, hit->first, hit->second);
}

// The entry's key: the letter after the first single "&" of its label, lower-cased.
unsigned KeyOf(const MenuItem& item)
{
    const std::string label = SplitText(item.text).first;
    // Stops one short of the end, so a trailing "&" gives no key. In "Save && &Quit" the pair is
    // skipped as a literal "&" and the result is 'q'.
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast to unsigned char is required: tolower is undefined for the negative values that
        // a signed char can hold.
        return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(label[i + 1])));
    }
    // Stands for "no key"; OnCharacter rejects character 0, so it cannot match a key press.
    return 0;
}

void MoveSelection(Tracking& t, int step)
{
    const std::size_t levelIndex = t.levels.size() - 1;
    Level& level = *t.levels[levelIndex];
    Menu* menu = FindMenu(level.menu);
    if (!menu || menu->items.empty())
        return;
    const int n = static_cast<int>(menu->items.size());
    // Without a highlight the start lies just outside the list, so Down reaches entry 0 and Up the
    // last one.
    int index = level.selected < 0 ? (step > 0 ? -1 : n) : level.selected;
    // At most one full round, so a menu made up of separators ends the search without a change.
    for (int tries = 0; tries < n; ++tries) {
        // Adding n before the second remainder keeps the result from going negative: with n = 5,
        // going up from 0 gives (-1 + 5) % 5 = 4.
        index = ((index + step) % n + n) % n;
        if (!IsSeparator(menu->items[static_cast<std::size_t>(index)])) {
            Select(t, levelIndex, index, false);
            return;
        }
    }
}

// Keys act on the deepest popup. FilterInput has made sure that there is at least one level; on an
// empty list the index below would wrap around.
void OnKey(Tracking& t, MSG& msg)
{
    const std::size_t deepest = t.levels.size() - 1;
    Level& level = *t.levels[deepest];
    switch (msg.wParam) {
    case VK_ESCAPE:
        // Escape goes back one level at a time and ends the menu at the top one. The parent's
        // highlight stays on the entry whose sub-menu was closed.
        if (t.levels.size() > 1)
            CloseLevelsFrom(t, deepest);
        else
            Cancel(t);
        return;
    case VK_MENU:
    case VK_F10:
        Cancel(t);
        return;
    case VK_UP:
        MoveSelection(t, -1);
        return;
    case VK_DOWN:
        MoveSelection(t, 1);
        return;
    case VK_RIGHT: {
        Menu* menu = FindMenu(level.menu);
        if (menu && level.selected >= 0 && menu->items[static_cast<std::size_t>(level.selected)].subMenu)
            OpenSubMenu(t, deepest, level.selected, true);
        return;
    }
    case VK_LEFT:
        if (t.levels.size() > 1)
            CloseLevelsFrom(t, deepest);
        return;
    case VK_RETURN: {
        Menu* menu = FindMenu(level.menu);
        // Enter with nothing highlighted ends the menu without a choice.
        if (!menu || level.selected < 0) {
            Cancel(t);
            return;
        }
        if (menu->items[static_cast<std::size_t>(level.selected)].subMenu)
            OpenSubMenu(t, deepest, level.selected, true);
        else
            Choose(t, deepest, level.selected);
        return;
    }
    // The resulting WM_CHAR or WM_SYSCHAR arrives later as a message of its own and reaches
    // OnCharacter through FilterInput.
    default:
        // Letters become characters for the entries' keys.
        TranslateMessage(&msg);
        return;
    }
}

void OnCharacter(Tracking& t, WPARAM character)
{
    // Entry keys work for ASCII only; this also keeps the argument of tolower in its valid range.
    if (character == 0 || character > 0x7F)
        return;
    const unsigned wanted = static_cast<unsigned>(std::tolower(static_cast<int>(character)));
    const std::size_t deepest = t.levels.size() - 1;
    Level& level = *t.levels[deepest];
    Menu* menu = FindMenu(level.menu);
    if (!menu)
        return;
    // Filled in rising order of position, which the upper_bound below depends on.
    std::vector<int> matches;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (!IsSeparator(menu->items[i]) && KeyOf(menu->items[i]) == wanted)
            matches.push_back(static_cast<int>(i));
    if (matches.empty())
        return;
    if (matches.size() > 1) {
        // Several entries share the key: each press highlights the next of them.
        auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
        // With matches 1, 4 and 6, a highlight on 4 moves to 6 and one on 6 wraps to 1. Nothing is
        // chosen, so Enter has to confirm.
        Select(t, deepest, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    const int index = matches.front();
    const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
    if (item.subMenu) {
        Select(t, deepest, index, false);
        if (Alive(t))
            OpenSubMenu(t, deepest, index, true);
        return;
    }
    // The highlight comes first so that the owner gets WM_MENUSELECT before the choice. A disabled
    // entry is highlighted too, but Choose then refuses it and the menu stays open.
    Select(t, deepest, index, false);
    if (Alive(t))
        Choose(t, deepest, index);
}

// The menu loop's filter: every mouse and key message belongs to the menu while it is open.
bool FilterInput(Tracking& t, MSG& msg)
{
    // The handlers below take the last level as `levels.size() - 1` and need the list not to be
    // empty.
    if (t.done || t.levels.empty())
        return false;
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // `msg.pt` is in screen coordinates, so it does not matter which window the message was
        // addressed to.
        OnMouseMove(t, msg.pt);
        return true;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
        OnButtonDown(t, msg.pt);
        return true;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_NCLBUTTONUP: case WM_NCRBUTTONUP: case WM_NCMBUTTONUP:
        OnButtonUp(t, msg.pt, msg.message);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKey(t, msg);
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        OnCharacter(t, msg.wParam);
        return true;
    // Nothing to do for these, but they count as handled so that the windows behind the menu do
    // not react to them.
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The hook.

std::vector<lwplatform::PopupMenuEntry> EntriesOf(HMENU handle, int depth)
{
    std::vector<lwplatform::PopupMenuEntry> entries;
    Menu* menu = FindMenu(handle);
    // The depth limit ends the recursion if a menu contains itself, directly or through a
    // sub-menu.
    if (!menu || depth > 32)
        return entries;
    for (const MenuItem& item : menu->items) {
        lwplatform::PopupMenuEntry e;
        // Separators and popup entries cannot be chosen as commands, so the hook sees 0 for them.
        e.id = item.subMenu || IsSeparator(item) ? 0 : item.id;
        e.text = item.text;
        e.type = item.type;
        e.state = item.state;
        e.subMenu = FindMenu(item.subMenu) ? item.subMenu : nullptr;
        e.subEntries = EntriesOf(e.subMenu, depth + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

// The way to the entry with the command: the positions of the popup entries, then the entry's.
bool PathTo(HMENU handle, UINT id, std::vector<std::pair<HMENU, int>>& path, int depth)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 32)
        return false;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // Added before descending and removed again on failure, so `path` is unchanged when the
        // search returns false. A command at position 1 of the sub-menu at position 3 gives (menu,
        // 3), (sub-menu, 1). With duplicate commands the first one in this order wins.
        path.emplace_back(handle, static_cast<int>(i));
        if (item.subMenu ? PathTo(item.subMenu, id, path, depth + 1) : (!IsSeparator(item) && item.id == id))
            return true;
        path.pop_back();
    }
    return false;
}

// Delivers the hook's command as a person's choice would be: the sub-menus on the way opened
// (WM_INITMENUPOPUP), the entry highlighted (WM_MENUSELECT) and chosen. A missing or disabled
// entry cancels.
void AnswerFromHook(Tracking& t, UINT id)
{
    std::vector<std::pair<HMENU, int>> path;
    // Command 0 and unknown commands leave `choice` empty, which the caller treats as a cancelled
    // menu.
    if (id == 0 || !PathTo(t.menu, id, path, 0))
        return;
    // Covers the popup entries on the way and leaves out the last element, the command itself.
    // WM_INITMENUPOPUP for the top menu has already been sent by TrackPopupMenuEx.
    for (std::size_t step = 0; step + 1 < path.size(); ++step) {
        Menu* menu = FindMenu(path[step].first);
        const MenuItem& item = menu->items[static_cast<std::size_t>(path[step].second)];
        if (IsDisabled(item))
            return;
        Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.subMenu), MAKELPARAM(path[step].second, FALSE));
        if (!Alive(t))
            return;
    }
    Menu* menu = FindMenu(path.back().first);
    const std::size_t index = static_cast<std::size_t>(path.back().second);
    // The path was found before the owner handled the messages above, and these may have changed
    // the menu; the entry must still be there, with the same command, and enabled.
    if (!menu || index >= menu->items.size() || menu->items[index].id != id || IsDisabled(menu->items[index]) ||
        menu->items[index].subMenu)
        return;
    NotifySelect(t, path.back().first, static_cast<int>(index));
    if (Alive(t))
        t.choice = id;
}

void Finish(Tracking& t)
{
    // Set first, because releasing the capture and destroying the popups send messages to the
    // window procedure, which reads this flag.
    t.finishing = true;
    t.done = true;
    // Released only if it is still the menu's own, so that a capture another window has taken
    // meanwhile is left alone.
    const bool hadCapture = !t.levels.empty() && GetCapture() == t.levels.front()->window;
    if (hadCapture)
        ReleaseCapture();
    CloseLevelsFrom(t, 0);
    // Flags of 0xFFFF with no menu handle tell the owner that the menu has closed. Like
    // WM_EXITMENULOOP, this is also sent when no popup was shown, which balances WM_ENTERMENULOOP.
    Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(t, WM_EXITMENULOOP, TRUE, 0);
}

// Publishes the stack object for as long as it lives. Clearing the pointer in the destructor also
// covers an exception, for example one thrown by the hook, after which the pointer would dangle.
struct TrackingScope {
    explicit TrackingScope(Tracking& t) { g_tracking = &t; }
    ~TrackingScope() { g_tracking = nullptr; }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

LRESULT CALLBACK PopupMenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    // Reports the background as erased; Paint covers the whole client area, so erasing first would
    // just flicker.
    case WM_ERASEBKGND:
        return 1;
    // A click on a popup must not take the activation away from the owner.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(MenuFont());
    case WM_CANCELMODE:
        if (LevelOfWindow(window))
            EndMenu();
        return 0;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the menu ends, as on Windows.
        if (g_tracking && !g_tracking->finishing && LevelOfWindow(window) &&
            (!lParam || !LevelOfWindow(reinterpret_cast<HWND>(lParam))))
            Cancel(*g_tracking);
        return 0;
    case WM_DESTROY:
        // Finding a level here means that the window is being destroyed by something other than
        // CloseLevelsFrom, for instance together with its owner. The handle is cleared so it is
        // not used again, and the menu ends.
        if (Level* level = LevelOfWindow(window)) {
            level->window = nullptr;
            if (!g_tracking->finishing)
                Cancel(*g_tracking);
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Lets other window code end the menu of one owner. False when no menu runs for this window or
// when it is already ending.
bool CancelMenuOf(HWND owner)
{
    if (!g_tracking || g_tracking->owner != owner || g_tracking->done)
        return false;
    Cancel(*g_tracking);
    return true;
}

} // namespace lwplatform::detail

namespace lwplatform {

PopupMenuHandler SetPopupMenuHook(PopupMenuHandler hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    // The previous hook is handed back so that the caller can restore it later.
    return std::exchange(g_hook, std::move(hook));
}

} // namespace lwplatform

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params)
{
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(kInvalidWindowHandleWinMenuTrack);
        return FALSE;
    }
    // Menus do not nest: an owner that tries to show another one from a handler of the running
    // menu gets this error.
    if (g_tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    Tracking t;
    t.owner = owner;
    t.menu = menu;
    t.flags = flags;
    t.notify = !(flags & TPM_NONOTIFY);
    // Taken before the popup appears, so a move message caused by its showing up under a resting
    // mouse does not count as a movement.
    GetCursorPos(&t.pointer);
    // Set up before the first notification, so that EndMenu already works from the owner's
    // WM_ENTERMENULOOP handler.
    TrackingScope scope(t);

    Notify(t, WM_ENTERMENULOOP, TRUE, 0);
    if (Alive(t))
        Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    lwplatform::PopupMenuHandler hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        // Copied so that the hook runs without the lock and stays valid even if it is replaced
        // during the call.
        hook = g_hook;
    }
    UINT answer = lwplatform::kShowPopupMenu;
    if (hook && Alive(t)) {
        lwplatform::PopupMenuRequest request;
        request.owner = owner;
        request.menu = menu;
        request.point = POINT{x, y};
        request.flags = flags;
        // Collected after WM_INITMENUPOPUP, so entries that the owner adds or greys at the last
        // moment are included. Sub-menus are listed as they stand, before their own
        // WM_INITMENUPOPUP.
        request.entries = EntriesOf(menu, 0);
        answer = hook(request);
    }
    // An answer other than kShowPopupMenu is taken as a command, and no window is shown.
    if (answer != lwplatform::kShowPopupMenu) {
        if (Alive(t))
            AnswerFromHook(t, answer);
    } else if (Alive(t) && lwplatform::ModalWindowCanBeAnswered()) {
        const RECT* exclude = params && params->cbSize >= sizeof(TPMPARAMS) ? &params->rcExclude : nullptr;
        if (ShowLevel(t, menu, POINT{x, y}, exclude, nullptr)) {
            // With the capture, presses outside the popups reach this loop as well, which is how
            // OnButtonDown can end the menu.
            SetCapture(t.levels.front()->window);
            lwplatform::ModalLoopOptions options;
            options.watchWindow = owner;
            options.filter = [&t](MSG& msg) { return FilterInput(t, msg); };
            // The lambdas refer to `t` on this stack frame, which works because the loop runs to
            // its end inside this call.
            lwplatform::RunModalLoop([&t] { return t.done || !Alive(t) || t.levels.empty(); }, options);
        }
    }
    const std::optional<UINT> choice = t.choice;
    Finish(t);
    // Asked after Finish, since the owner may destroy itself while handling the closing messages.
    const bool ownerAlive = IsWindow(owner);
    // The command is the return value here and no WM_COMMAND follows. 0 stands for a cancelled
    // menu, so a command of 0 cannot be told apart from it.
    if (flags & TPM_RETURNCMD)
        return choice && ownerAlive ? static_cast<BOOL>(*choice) : 0;
    // Posted so that the command runs after this function has returned, with no menu active; its
    // handler can then open another one. WM_COMMAND carries 16 bits, so command 0x12345 would
    // arrive as 0x2345.
    if (choice && ownerAlive)
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(*choice & 0xFFFF), 0), 0);
    // TRUE also for a menu that was cancelled or not shown; without TPM_RETURNCMD the result does
    // not say whether something was chosen.
    return TRUE;
}

// The reserved argument and the rectangle are ignored.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Returns before the popups are gone: the loop ends once control is back in it. FALSE when no menu
// is running or it is already ending.
BOOL EndMenu()
{
    if (!g_tracking || g_tracking->done)
        return FALSE;
    Cancel(*g_tracking);
    return TRUE;
}

// Answers for menus with a popup on screen at the moment, in screen coordinates; the window
// argument is not used. For other menus or positions it returns FALSE and leaves `rect` untouched.
BOOL GetMenuItemRect(HWND, HMENU menu, UINT position, LPRECT rect)
{
    if (!g_tracking || !rect)
        return FALSE;
    for (const auto& level : g_tracking->levels) {
        if (level->menu != menu || position >= level->rects.size() || !IsWindow(level->window))
            continue;
        *rect = level->rects[position];
        MapWindowPoints(level->window, nullptr, reinterpret_cast<POINT*>(rect), 2);
        return TRUE;
    }
    return FALSE;
}
