/*
 * Wraps a tree-list control in a view whose rows are objects of the program: a tree item's data
 * points to its CKV_KVTLCViewItem and the row's item field holds the handle back, so the two links
 * must be kept in step. Create makes the control, SetViewMode picks its layout, and UpdateLayout
 * hands it the rectangles in m_parts, which are kept in the parent's client coordinates. Columns
 * live in three strings that SaveHeader fills before a header goes away and BuildHeader reads when
 * one appears. Until Create succeeds m_tree is null, and a mode or columns set by then are just
 * stored. MeasureItem, DrawItem and DrawBackground supply sizes and painting from the rows, font
 * and colours held here.
 */
#include "kvgui/Controls/KVTLCView.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVHeadCtrl.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Controls/KVTLCBaseListbox.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVTLCViewTemplate.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Controls/KVTreeListCtrl.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// While this is 0, SendRowMessage and PostRowMessage do nothing, so it has to be set before rows
// can notify their window.
UINT g_kvtlcRowMessage = 0;

namespace {

// State bits as the tree control keeps them per item, read with GetItemState and changed with
// ModifyItemState, whose second argument sets bits and whose third clears them.
constexpr UINT kSelected = 0x02;
constexpr UINT kExpanded = 0x04;
// Checked and unchecked are two separate bits. SetChecked sets one and clears the other in the
// same call, so an item with neither bit has not been given a check state yet.
constexpr UINT kChecked = 0x20;
constexpr UINT kUnchecked = 0x40;
constexpr UINT kInactive = 0x100;


LOGFONTA DefaultFont()
{
    LOGFONTA lf{};
    // A negative height asks GDI for a character height rather than a cell height. SetFont stores
    // its absolute value, here 16, as m_fontHeight, on which the vertical text layout of a row
    // depends.
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// "r,g,b" or "r,g,b,a" (a of 0 or missing means opaque); missing components count as 0.
COLORREF ParseColour(const char* text, bool withAlpha)
{
    // Each component is clamped to 0..255, so "300,0,-5" gives 255, 0, 0. With alpha wanted,
    // "10,20,30" gives 0xFF1E140A: opaque, with red in the low byte. Without it the top byte stays
    // 0, which FillSelection takes as "draw nothing".
    int v[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < 4 && *p; ++i) {
        v[i] = std::clamp(std::atoi(p), 0, 255);
        p = std::strchr(p, ',');
        if (!p)
            break;
        ++p;
    }
    const int alpha = withAlpha ? (v[3] == 0 ? 255 : v[3]) : 0;
    return RGB(v[0], v[1], v[2]) | (static_cast<COLORREF>(alpha) << 24);
}

// Empty entries are kept because BuildHeader pairs the lists by position: "a,,b" gives three
// parts, the middle one empty, and "a," gives two. An empty text gives no parts at all.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// The quoted titles "\"a\",\"b\"", each up to 255 characters.
std::vector<std::string> SplitTitles(const std::string& text)
{
    std::vector<std::string> titles;
    size_t at = 0;
    // Only the quotes delimit a title, so a comma inside one does not split it: "\"Name\",\"Size,
    // KB\"" gives Name and Size, KB. An opening quote without a closing one ends the scan, and the
    // titles found so far are returned.
    while ((at = text.find('"', at)) != std::string::npos) {
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            break;
        titles.push_back(text.substr(at + 1, std::min<size_t>(end - at - 1, 255)));
        at = end + 1;
    }
    return titles;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

CKV_KVTLCViewItem::~CKV_KVTLCViewItem() { delete[] comment; }
CString& CKV_KVTLCViewItem::GetText(CString& out) { return out = text; }
// Changes the row's own copy only. The item's text in the control is passed once, when LinkRow
// first inserts the row, and nothing is repainted here, so call RefreshRow to show the new text.
// MeasureItem and EditLabel read the text field directly, while drawing goes through GetText.
void CKV_KVTLCViewItem::SetText(const char* value) { text = CString(value); }
// A result of 0 makes DrawListRow fall back to the view's m_textFormat; this default is not 0, so
// it takes precedence over the view's setting.
UINT CKV_KVTLCViewItem::GetTextFormat() { return DT_END_ELLIPSIS; }
CString& CKV_KVTLCViewItem::GetComment(CString& out) { return out = CString(comment); }
// On false the list drawing keeps the text at the icon's place. MeasureItem reserves the width
// from GetIconSize either way.
bool CKV_KVTLCViewItem::DrawIcon(CDC*, int, int, int, int, int, RECT*) { return false; }
int CKV_KVTLCViewItem::DrawOverlay(CDC*, int, int, int, int, int) { return 0; }
bool CKV_KVTLCViewItem::IsSelectable() { return true; }
// The height also sets the measured row height: MeasureItem adds 1 to it, so 16 gives 17, the same
// as the item height Create sets.
SIZE& CKV_KVTLCViewItem::GetIconSize(SIZE& out) { return out = SIZE{16, 16}; }
// False means the column has no text, and DrawColumn then draws nothing and returns 0.
bool CKV_KVTLCViewItem::GetColumnText(int, char*, int) { return false; }
UINT CKV_KVTLCViewItem::GetColumnFormat(int) { return 0; }
bool CKV_KVTLCViewItem::IsExpandable() { return true; }
bool CKV_KVTLCViewItem::HasStateIcon() { return true; }
int CKV_KVTLCViewItem::Reserved1(int) { return 0; }
bool CKV_KVTLCViewItem::Reserved2() { return true; }

// Draws one column's text and returns 1, or returns 0 when there is nothing to draw or an argument
// is null. The caller's rectangle is narrowed by 3 pixels on both sides as the text margin, and it
// stays narrowed after the call.
int CKV_KVTLCViewItem::DrawColumn(CDC* dc, RECT* rect, int column)
{
    const UINT format = GetColumnFormat(column);
    char buffer[260] = {};
    if (!dc || !rect || !GetColumnText(column, buffer, sizeof buffer) || !buffer[0])
        return 0;
    // Ends the text whatever GetColumnText wrote, since DrawTextA with a length of -1 reads up to
    // the terminator.
    buffer[sizeof buffer - 1] = 0;
    rect->left += 3;
    rect->right -= 3;
    ::DrawTextA(*dc, buffer, -1, rect, format | DT_NOPREFIX);
    return 1;
}

// Waits until the window has handled the message, so the handler runs before the caller goes on.
// PostRowMessage queues it and returns at once; pointers passed that way must still be valid when
// the message is handled.
void CKV_KVTLCViewItem::SendRowMessage(WPARAM wParam, LPARAM lParam)
{
    if (notifyWindow && g_kvtlcRowMessage)
        ::SendMessageA(notifyWindow, g_kvtlcRowMessage, wParam, lParam);
}

void CKV_KVTLCViewItem::PostRowMessage(WPARAM wParam, LPARAM lParam)
{
    if (notifyWindow && g_kvtlcRowMessage)
        ::PostMessageA(notifyWindow, g_kvtlcRowMessage, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Construction and set-up

CKV_KVTLCView::CKV_KVTLCView()
{
    // The position in this array is the colour's index, and its flag is 1 shifted by that index,
    // so the order must match the one in ApplyTemplate and the fixed indexes in the drawing code.
    // Values are COLORREFs with blue high and red low: 0x9B3700 is blue 0x9B, green 0x37, red 0.
    // CLR_INVALID marks a colour that is not set.
    const COLORREF defaults[kColours] = {0xFFFFFF, 0x9B3700, 0x525252, 0, 0, 0xEFEFEF, 0x787878,
                                         0xC8C8C8, 0x787878, CLR_INVALID, 0xFFFFFF, 0xFFFFFF, 0, CLR_INVALID};
    std::copy(defaults, defaults + kColours, m_colours);
    m_font = std::make_unique<CFont>();
    // Measuring and drawing select m_font without a null check, so a font must exist from the
    // start.
    const LOGFONTA lf = DefaultFont();
    m_font->CreateFontIndirect(&lf);
}

CKV_KVTLCView::~CKV_KVTLCView() { Detach(); }

// Takes the button images for a closed and an open row out of one source bitmap. Buttons are all
// or nothing: if either part is missing or cannot be copied, both are dropped and the button and
// line styles are removed, so drawing never has an image for one state only.
void CKV_KVTLCView::SetExpandBitmap(CKV_DIB* source, const RECT* closed, const RECT* opened)
{
    const RECT* parts[2] = {closed, opened};
    int made = 0;
    for (int i = 0; i < 2; ++i) {
        m_expandButtons[i].reset();
        if (!source || !parts[i])
            continue;
        auto dib = std::make_unique<CKV_DIB>();
        if (dib->CopyRect(source, parts[i])) {
            m_expandButtons[i] = std::move(dib);
            ++made;
        }
    }
    constexpr DWORD kButtons = KVTV_TVS_HASBUTTONS | KVTV_TVS_HASLINES | KVTV_TVS_LINESATROOT | KVTV_DYNAMIC_EXPAND;
    if (made < 2) {
        m_expandButtons[0].reset();
        m_expandButtons[1].reset();
        m_style &= ~kButtons;
    } else {
        m_style |= kButtons;
        // The button is drawn at the left of the indent step that precedes the icon, so the step
        // is widened to the button's width plus 2. With an indent of 10 and a button 13 wide it
        // becomes 15; a larger indent is kept.
        m_indent = std::max(m_indent, m_expandButtons[0]->Width() + 2);
    }
    // Before the control exists only the view's own style and indent change.
    if (!m_tree)
        return;
    m_tree->SetStyle(made < 2 ? (m_tree->GetStyle() & ~kButtons) : (m_tree->GetStyle() | kButtons));
    m_tree->SetIndent(static_cast<UINT>(m_indent));
}

namespace {
// Needs exactly one flag: a combination of two, or 0, matches no single bit and gives -1, which
// GetColour turns into CLR_INVALID. SetColour, by contrast, accepts several flags and gives them
// all the same colour.
int IndexOfColour(UINT flag)
{
    for (int i = 0; i < CKV_KVTLCView::kColours; ++i)
        if (flag == (1u << i))
            return i;
    return -1;
}
} // namespace

COLORREF CKV_KVTLCView::GetColour(UINT flag) const
{
    const int i = IndexOfColour(flag);
    return i < 0 ? CLR_INVALID : m_colours[i];
}

void CKV_KVTLCView::SetColour(UINT flags, COLORREF colour)
{
    for (int i = 0; i < kColours; ++i)
        if (flags & (1u << i))
            m_colours[i] = colour;
    // The control paints its empty area itself, so it needs its own copy of the background colour.
    // The other colours are read from m_colours at drawing time and need a repaint to show.
    if ((flags & kBackground) && m_tree)
        m_tree->SetBkColor(colour);
}

// Safe to call repeatedly: without a control it just returns 1. The columns are saved first
// because SaveHeader reads the live header window, which goes with the control; a later Create can
// then rebuild the same columns.
int CKV_KVTLCView::Detach()
{
    if (!m_tree)
        return 1;
    SaveHeader();
    m_header = nullptr;
    DestroyTreeListCtrl(m_tree);
    m_tree = nullptr;
    m_parent = nullptr;
    m_parts.view = RECT{};
    m_caretItem = nullptr;
    return 1;
}

// Returns 0 on success and 1 if no usable control could be made, in which case m_tree stays null.
// The three unnamed arguments are ignored. Colours come from the given section of the ini file, or
// from the system when there is no reader, file or section.
int CKV_KVTLCView::Create(CWnd* parent, int left, int top, int right, int bottom, int, int, int,
                          const char* section, const char* file)
{
    m_parent = parent;
    m_parts.view = RECT{left, top, right, bottom};
    m_style = kCreateStyle;
    RECT inner = m_parts.view;
    ::InflateRect(&inner, -2, -2);
    // Default places for the parts, with a border of 2, a header of 18 and scroll bars of 16
    // pixels. For a view of 0,0,200,100 the inner area is 2,2,198,98, the header 2,2,181,20, the
    // vertical bar 182,2,198,82, the horizontal bar 2,82,182,98 and the list 3,20,180,80.
    m_parts.header = RECT{inner.left, inner.top, inner.right - 17, inner.top + 18};
    m_parts.vScroll = RECT{inner.right - 16, inner.top, inner.right, inner.bottom - 16};
    m_parts.hScroll = RECT{inner.left, inner.bottom - 16, inner.right - 16, inner.bottom};
    m_parts.list = RECT{inner.left + 1, m_parts.header.bottom, inner.right - 18, inner.bottom - 18};
    m_style |= KVTV_VFADER | KVTV_HFADER | KVTV_HEADERCTRL;
    m_itemHeight = 17;
    m_cellWidth = m_cellHeight = 92;
    // Flag 0x1 says that headerLineColor is set and 0x2 that headerTextColor is set, the same
    // meaning ApplyTemplate gives them.
    m_appearance.flags = 0x1 | 0x2;
    m_appearance.headerLineColor = m_appearance.headerTextColor = m_colours[0];

    CKVIniFileReader* ini = (file && section) ? GetIniFileReader(file, false) : nullptr;
    if (ini) {
        struct Key {
            const char* name;
            UINT flag;
            bool alpha;
        };
        // Text and background colours must come first in this table, because the fallbacks for the
        // selection colours further down read the values just loaded for them. Only the two
        // selection backgrounds keep an alpha.
        const Key keys[] = {{"TextCol", kText, false},           {"BkgCol", kBackground, false},
                            {"CmtCol", kComment, false},         {"SelBkgCol", kSelectedBkg, true},
                            {"SelPassiveBkgCol", kPassive, true}, {"LineCol", kLine, false},
                            {"SelTxtCol", kSelectedText, false}};
        for (const Key& k : keys) {
            char value[64] = {};
            if (ini->GetString(section, k.name, nullptr, value, sizeof value) > 0) {
                SetColour(k.flag, ParseColour(value, k.alpha));
                continue;
            }
            // A selected row without its own colours: no background, text in the background colour.
            if (k.flag == kSelectedBkg)
                SetColour(kSelectedBkg, m_colours[0] & 0xFFFFFF);
            else if (k.flag == kSelectedText)
                SetColour(kSelectedText, m_colours[1]);
        }
    } else {
        SetColour(kText, ::GetSysColor(COLOR_WINDOWTEXT));
        SetColour(kBackground, ::GetSysColor(COLOR_WINDOW));
        SetColour(kComment, ::GetSysColor(COLOR_GRAYTEXT));
        // The system colours carry no alpha, so the top byte is set to 255; otherwise the
        // selection bar would not be drawn.
        SetColour(kSelectedBkg, ::GetSysColor(COLOR_HIGHLIGHT) | 0xFF000000u);
        SetColour(kPassive, ::GetSysColor(COLOR_GRAYTEXT) | 0xFF000000u);
        SetColour(kSelectedText, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    }

    const RECT r = m_parts.view;
    CKVTreeListBase* base = CreateTreeListCtrl(parent, &r, nullptr, nullptr, static_cast<UINT>(-1), 0, 0, 0);
    // The view needs this exact interface version. A control that does not offer it is destroyed
    // again at once instead of being used through the wrong interface.
    m_tree = dynamic_cast<CKVTreeListBaseV1_14*>(base);
    if (!m_tree) {
        if (base)
            DestroyTreeListCtrl(base);
        ::MessageBoxA(parent ? parent->m_hWnd : nullptr, "Incompatible DLL Version! KVTLC not instantiated.",
                      nullptr, MB_OK);
        return 1;
    }
    // Mode 3 is entered for a moment because only modes 2 and 3 have the header, and the header
    // must exist for its skin and text settings below. The wanted mode is kept aside and set again
    // at the end; SaveHeader carries the columns across that second switch.
    const int mode = m_viewMode;
    SetViewMode(3);
    m_tree->SetIndent(static_cast<UINT>(m_indent));
    m_tree->SetItemHeight(m_itemHeight);
    // The colours were set while m_tree was still null, so SetColour could not pass the background
    // on.
    m_tree->SetBkColor(m_colours[1]);
    const LOGFONTA lf = DefaultFont();
    SetFont(&lf);
    if (CHeadCtrlEx* h = m_tree->GetHeaderCtrl()) {
        h->SetSkin(nullptr, nullptr, 3, 3, 1);
        h->SetTextShadow(FALSE);
        h->SetFillRight(TRUE);
        h->SetTextFormat(0x8024);
    }
    SetViewMode(mode);
    return 0;
}

// The new font is made before the old one is released, so a font that cannot be created, or a null
// argument, leaves the current one in use.
void CKV_KVTLCView::SetFont(const LOGFONTA* font)
{
    if (!font)
        return;
    auto made = std::make_unique<CFont>();
    if (!made->CreateFontIndirect(font))
        return;
    m_font = std::move(made);
    m_fontHeight = std::abs(font->lfHeight);
    if (m_tree)
        m_tree->SetFontIndirect(font);
}

void CKV_KVTLCView::SetIndent(int pixels)
{
    m_indent = pixels;
    // The control takes an unsigned indent, so a negative value, which would turn into a huge one,
    // is sent as 0.
    if (m_tree)
        m_tree->SetIndent(static_cast<UINT>(std::max(pixels, 0)));
}

// Sizes below 1 are raised to 1. Without a control they are stored, and SetViewMode passes them on
// when mode 4 is entered.
void CKV_KVTLCView::SetCellSize(int width, int height)
{
    m_cellWidth = std::max(width, 1);
    m_cellHeight = std::max(height, 1);
    if (!m_tree)
        return;
    // Read before the resize, since the new cell size changes which item comes first on screen.
    HTREEITEM firstVisible = m_tree->GetFirstVisibleItem();
    m_tree->SetTileSize(m_cellWidth, m_cellHeight);
    m_tree->SetIconSize(TRUE, m_cellWidth, m_cellHeight);
    // Ends with last on the final item of the visible order, or null in an empty list.
    HTREEITEM last = m_tree->GetRootItem();
    for (HTREEITEM h = last; h; h = m_tree->GetNextVisibleItem(h))
        last = h;
    // The control can delete items by itself, so the stored handle is looked up before it is
    // passed on.
    if (m_caretItem && !InList(m_caretItem))
        m_caretItem = nullptr;
    // The order matters, because a later call can scroll away from an earlier one: the caret comes
    // last and therefore wins, and without a caret the former first item does.
    for (HTREEITEM h : {m_tree->GetRootItem(), last, firstVisible, m_caretItem})
        if (h)
            m_tree->EnsureVisible(h);
}

SIZE CKV_KVTLCView::SetMinimumSize(int width, int height)
{
    const SIZE old{m_minWidth, m_minHeight};
    m_minWidth = width;
    m_minHeight = height;
    return old;
}

// Selected rows use colour 3 while active and colour 5 while passive, so just those rows need a
// repaint when the state changes.
void CKV_KVTLCView::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    for (CKV_KVTLCViewItem* row = GetFirstSelectedRow(); row; row = GetNextSelectedRow(row))
        RefreshRow(row);
}

// Holds back only the repaints asked for through RefreshRow; other methods still invalidate
// directly. Turning it on again repaints everything, because row changes made in between were not
// recorded.
void CKV_KVTLCView::SetRedraw(bool redraw)
{
    m_redraw = redraw;
    if (redraw && m_tree)
        m_tree->InvalidateItem(nullptr);
}

void CKV_KVTLCView::SetNotifyTarget(UINT message, CWnd* window)
{
    if (m_tree)
        m_tree->SetNotify(message, window);
}

void CKV_KVTLCView::SetSortMark(int column, UINT mark, int stateForAll)
{
    if (m_header) {
        m_header->SetColumnState(column, mark, stateForAll);
        return;
    }
    // With no header yet, the mark waits here and BuildHeader applies it once. A second call
    // before that replaces the first.
    m_pendingSortColumn = column;
    m_pendingSortMark = mark;
    m_pendingSortAll = stateForAll;
}

// Applies only the groups whose bits are set in the mask and leaves the rest of the view as it
// was. Returns 1 without a template or control, otherwise 0. Some groups depend on order, such as
// the buttons, which come before the indent.
int CKV_KVTLCView::ApplyTemplate(const KVTLCViewTemplate* t)
{
    if (!t || !m_tree)
        return 1;
    // Header colours and font of an earlier template are switched off here, even if this template
    // brings none of its own.
    m_appearance.flags = 0;
    const DWORD mask = t->mask;
    if (mask & 0x1) {
        // Starts from the control's present style, not from m_style. A flag that is both added and
        // removed ends up removed.
        m_style = (m_tree->GetStyle() | t->flagsToAdd) & ~t->flagsToRemove;
        m_tree->SetStyle(m_style);
    }
    if (mask & 0x400)
        m_tree->SetExStyle((m_tree->GetExStyle() | t->extendedFlagsToAdd) & ~t->extendedFlagsToRemove);
    if (mask & 0x1000) {
        m_tree->SetFaderFlags(TRUE, TRUE, t->faderFlags[0], t->faderFlags[1]);
        m_tree->SetFaderFlags(TRUE, FALSE, t->faderFlags[2], t->faderFlags[3]);
        m_tree->SetFaderFlags(FALSE, TRUE, t->faderFlags[4], t->faderFlags[5]);
        m_tree->SetFaderFlags(FALSE, FALSE, t->faderFlags[6], t->faderFlags[7]);
    }
    if (mask & 0x2) {
        // The order is that of the colour indexes: entry i is stored under flag 1 << i.
        // CLR_INVALID in the template means "leave this colour alone", so a template cannot reset
        // a colour to unset.
        const COLORREF colours[kColours] = {t->textColor,          t->backgroundColor,      t->cmtColor,
                                            t->selectedBkgColor,   t->selectedTextColor,    t->selectedPassiveColor,
                                            t->lineColor,          t->frameColor,           t->frameShadowColor,
                                            t->selectedTextBkgColor, t->dotFrameColor,      t->alternativeTextColor,
                                            t->alternativeBkgColor, t->inactiveTextColor};
        for (int i = 0; i < kColours; ++i)
            if (colours[i] != CLR_INVALID)
                SetColour(1u << i, colours[i]);
    }
    if (mask & 0x4)
        SetFont(&t->font);
    if (mask & 0x8) {
        // Copies the wanted part into a bitmap owned by the view, so the template's bitmaps are
        // not referred to afterwards. A missing source or failed copy gives null, and the old
        // bitmap is dropped in that case too.
        auto cut = [&](CKV_DIB* source) -> std::unique_ptr<CKV_DIB> {
            if (!source)
                return nullptr;
            auto dib = std::make_unique<CKV_DIB>();
            if (!dib->CopyRect(source, &t->placement))
                return nullptr;
            return dib;
        };
        m_standardDib = cut(t->standardDib);
        m_pressedDib = cut(t->pressedDib);
        m_hiliteDib = cut(t->hiliteDib);
        // Without a placement in the template the one from an earlier template stays in force.
        if (t->framePlacement)
            m_backgroundPlacement = std::make_unique<BitmapPlacement>(*t->framePlacement);
    }
    if (mask & 0x40)
        SetMinimumSize(t->minimumMainSize[0], t->minimumMainSize[1]);
    if (mask & 0x20) {
        // Template rectangles are relative to the control's window, while m_parts is relative to
        // the parent's client area, so the window's position there is added. With the window at
        // 10,20 a header at 0,0,100,18 is stored as 10,20,110,38.
        RECT window{};
        m_tree->GetWindowRect(&window);
        if (m_parent)
            m_parent->ScreenToClient(&window);
        // Targets and sources are paired by position, so both arrays must keep the same order. An
        // empty source keeps the rectangle the part had before.
        RECT* targets[] = {&m_parts.view,     &m_parts.list,      &m_parts.header,     &m_parts.vScroll,
                           &m_parts.faderUp,  &m_parts.faderDown, &m_parts.hScroll,    &m_parts.faderLeft,
                           &m_parts.faderRight, &m_parts.foregroundClip};
        const RECT* sources[] = {&t->view,     &t->parts[kTreeList], &t->parts[kHeadCtrl], &t->parts[kVScroll],
                                 &t->parts[kFaderUp], &t->parts[kFaderDown], &t->parts[kHScroll],
                                 &t->parts[kFaderLeft], &t->parts[kFaderRight], &t->parts[kForegroundClip]};
        for (int i = 0; i < 10; ++i)
            if (!::IsRectEmpty(sources[i])) {
                *targets[i] = *sources[i];
                ::OffsetRect(targets[i], window.left, window.top);
            }
        // Only the size changes. It is set before UpdateLayout, which then passes the new parts to
        // the control.
        m_tree->SetWindowPos(nullptr, 0, 0, RectWidth(m_parts.view), RectHeight(m_parts.view),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        UpdateLayout();
    }
    if ((mask & 0x80) && m_tree->GetHeaderCtrl() && t->headerDib) {
        CKV_DIB cut;
        if (cut.CopyRect(t->headerDib, &t->headerPlacement)) {
            CHeadCtrlEx* h = m_tree->GetHeaderCtrl();
            h->SetSkin(cut.GetHeader(), cut.GetBits(), t->headerBorders.left, t->headerBorders.right,
                       t->headerStates);
            h->SetTextFormat(t->headerTextFlags);
            h->SetFillRight(TRUE);
            // A negative state number leaves the header's own setting.
            if (t->headerMouseOverState >= 0)
                h->SetHotState(t->headerMouseOverState);
            if (t->headerPressedState >= 0)
                h->SetPressedState(t->headerPressedState);
        }
    }
    if (mask & 0x100) {
        if (t->headerTextColor != CLR_INVALID) {
            m_appearance.flags |= 0x2;
            m_appearance.headerTextColor = t->headerTextColor;
        }
        if (t->headerDividerColor != CLR_INVALID) {
            m_appearance.flags |= 0x1;
            m_appearance.headerLineColor = t->headerDividerColor;
        }
    }
    if (mask & 0x200) {
        m_appearance.flags |= 0x100;
        m_appearance.headerFont = t->headerFont;
        // This also passes on the header colours stored just above. When the template has no
        // header font, they reach the control the next time BuildHeader or SetViewMode sets the
        // appearance.
        if (m_style & KVTV_HEADERCTRL)
            m_tree->SetAppearance(&m_appearance);
    }
    // This may widen the indent to fit the buttons; an indent given by the same template is
    // applied later and overrides it.
    if (mask & 0x10)
        SetExpandBitmap(t->parentButtonsDib, &t->placementParentClosed, &t->placementParentOpened);
    if (mask & 0x800) {
        ApplyScrollBarTemplate(m_tree->GetScrollBarCtrl(0), t->dynamicHScroll);
        ApplyScrollBarTemplate(m_tree->GetScrollBarCtrl(1), t->dynamicVScroll);
    }
    if (mask & 0x2000)
        m_tree->SetCornerSize(SIZE{t->foregroundCorners[0], t->foregroundCorners[1]});
    if (mask & 0x4000)
        SetCellSize(t->bigIconSize[0], t->bigIconSize[1]);
    if (mask & 0x8000) {
        m_itemHeight = t->itemHeight;
        m_tree->SetItemHeight(t->itemHeight);
    }
    if (mask & 0x10000)
        SetIndent(t->childIndent);
    return 0;
}

void CKV_KVTLCView::ApplyScrollBarTemplate(CKV_ScrollBar* bar, const ScrollBarTemplate* t)
{
    // A bar that is missing or has no window yet is skipped, since its control ID is needed below.
    // The flags are changed in a copy, so the caller's template stays as it was.
    if (!bar || !bar->GetSafeHwnd() || !t)
        return;
    // The control made and placed the bar: the template gives its flags and parts, not a window.
    ScrollBarTemplate look = *t;
    look.options &= ~static_cast<DWORD>(KVSB_OPT_SUBCLASS | KVSB_OPT_CREATE | KVSB_OPT_MOVEWINDOW);
    bar->ApplyTemplate(m_tree, bar->GetDlgCtrlID(), &look);
}

// ---------------------------------------------------------------------------------------------
// Modes, layout and header

void CKV_KVTLCView::ApplyStyle(DWORD style, DWORD exStyle)
{
    // Reads m_tree without a check, so callers must have tested it first.
    m_tree->SetStyle(style);
    m_tree->SetExStyle(exStyle);
}

// Switches the layout; a mode outside 0..8 counts as 0. Modes 2 and 3 show the header, modes 1, 3
// and 8 allow rows of different height, and 4 to 6 arrange items in cells. Without a control the
// mode is just remembered for Create and 0 is returned; otherwise the result is that of the
// repaint request.
BOOL CKV_KVTLCView::SetViewMode(int mode)
{
    if (mode < 0 || mode > 8)
        mode = 0;
    const int previous = m_viewMode;
    m_viewMode = mode;
    if (!m_tree)
        return 0;
    // Must run before the pointer is cleared and the style changes, as it reads order, widths and
    // titles from the live header.
    SaveHeader();
    m_header = nullptr;
    const DWORD exStyle = m_tree->GetExStyle();
    // With this extended style set, smooth scrolling is left as m_style has it; otherwise it is on
    // in mode 6 and off in the other modes.
    const bool manualSmooth = exStyle & KVTVX_SET_SMOOTH_SCROLLING_MANUALLY;
    // The changes for the mode go into a local copy. m_style keeps the general style, so leaving a
    // mode needs no undoing.
    DWORD style = m_style;
    if (mode != 2 && mode != 3)
        style &= ~static_cast<DWORD>(KVTV_HEADERCTRL);
    else
        style |= KVTV_HEADERCTRL;
    if (mode != 6 && !manualSmooth)
        style &= ~static_cast<DWORD>(KVTV_USE_SMOOTH_SCROLLING);
    const DWORD ex = exStyle & ~0x8000u;
    switch (mode) {
    case 0:
    case 1:
        if (mode == 1)
            style |= KVTV_VARIABLEITEMHEIGHT;
        m_tree->SetFlow(1);
        ApplyStyle(style, ex);
        m_tree->SetLayoutMode(0);
        break;
    case 2:
    case 3:
        if (mode == 3)
            style |= KVTV_VARIABLEITEMHEIGHT;
        m_tree->SetFlow(1);
        m_tree->SetLayoutMode(0);
        ApplyStyle(style, ex);
        // Fetched after ApplyStyle has turned the header style on. BuildHeader does nothing while
        // m_header is null, so this line has to come before it.
        m_header = m_tree->GetHeaderCtrl();
        m_tree->SetAppearance(&m_appearance);
        BuildHeader();
        break;
    case 4:
        m_tree->SetFlow(1);
        ApplyStyle(style, ex);
        m_tree->SetLayoutModeEx(1, previous == 5);
        m_tree->SetTileSize(m_cellWidth, m_cellHeight);
        m_tree->SetIconSize(TRUE, m_cellWidth, m_cellHeight);
        break;
    case 5:
        ApplyStyle(style, ex);
        m_tree->SetLayoutModeEx(1, previous == 4);
        m_tree->SetFlow(2);
        break;
    case 6:
        if (!manualSmooth)
            style |= KVTV_USE_SMOOTH_SCROLLING;
        m_tree->SetStyle(style);
        // Mode 6 is the one mode that sets this extended bit; the others pass the style with the
        // bit taken out.
        m_tree->SetExStyle(exStyle | 0x8000u);
        m_tree->SetLayoutModeEx(1, previous != 4 && previous != 6);
        m_tree->SetFlow(2);
        break;
    case 7:
    case 8:
        style |= KVTV_VFADER;
        if (mode == 8)
            style |= KVTV_VARIABLEITEMHEIGHT;
        ApplyStyle(style, ex);
        m_tree->SetLayoutModeEx(3, previous != mode);
        m_tree->SetFlow(1);
        break;
    default: break;
    }
    UpdateLayout();
    return m_tree->m_hWnd ? ::InvalidateRect(m_tree->m_hWnd, nullptr, TRUE) : FALSE;
}

// Brings m_parts in line with where the window now is and sends the rectangles to the control,
// leaving out those of parts whose style is off. Call it after any change to m_parts, the style or
// the window position.
void CKV_KVTLCView::UpdateLayout()
{
    if (!m_tree || !m_tree->m_hWnd)
        return;
    RECT window{};
    m_tree->GetWindowRect(&window);
    if (m_parent)
        m_parent->ScreenToClient(&window);
    // If the window was moved since the last call, the parts move along: a view stored at x 10
    // whose window is now at 30 shifts every part by 20. Sizes are not touched; FitToClient does
    // that.
    const int dx = window.left - m_parts.view.left, dy = window.top - m_parts.view.top;
    if (dx || dy)
        for (RECT* r : {&m_parts.view, &m_parts.list, &m_parts.vScroll, &m_parts.hScroll, &m_parts.header,
                        &m_parts.faderUp, &m_parts.faderDown, &m_parts.faderLeft, &m_parts.faderRight,
                        &m_parts.foregroundClip})
            ::OffsetRect(r, dx, dy);
    const DWORD style = m_tree->GetStyle();
    m_tree->SetRect(1, &m_parts.view);
    RECT list = m_parts.list;
    if (style & KVTV_HEADERCTRL)
        m_tree->SetRect(6, &m_parts.header);
    else
        list.top -= RectHeight(m_parts.header);
    if (m_tree->GetExStyle() & KVTVX_USE_FOREGROUND_CLIPPING)
        m_tree->SetRect(17, &m_parts.foregroundClip);
    if (style & KVTV_VFADER) {
        m_tree->SetRect(4, &m_parts.vScroll);
        m_tree->SetRect(7, &m_parts.faderUp);
        m_tree->SetRect(8, &m_parts.faderDown);
    }
    if (style & KVTV_HFADER) {
        m_tree->SetRect(5, &m_parts.hScroll);
        m_tree->SetRect(9, &m_parts.faderLeft);
        m_tree->SetRect(16, &m_parts.faderRight);
    }
    // The same list area relative to the view's corner, taken after the header adjustment.
    // GetItemRect and DrawListRow use it.
    m_listClient = list;
    ::OffsetRect(&m_listClient, -m_parts.view.left, -m_parts.view.top);
    m_tree->SetRect(0x80000003, &list);
}

// Fits the parts to a changed client size by adding the difference to the present view size: a
// client 300 wide and a view 200 wide give 100 to spread. If the result would be below the minimum
// or leave a part too small, nothing changes and the old layout stays.
void CKV_KVTLCView::FitToClient()
{
    if (!m_tree || !m_tree->m_hWnd)
        return;
    RECT client{};
    m_tree->GetClientRect(&client);
    const int w = RectWidth(client), h = RectHeight(client);
    // A minimum of 0 means no limit in that direction.
    if ((m_minWidth && w < m_minWidth) || (m_minHeight && h < m_minHeight))
        return;
    const int dw = w - RectWidth(m_parts.view), dh = h - RectHeight(m_parts.view);
    const DWORD style = m_tree->GetStyle();
    // A part that would shrink to 5 pixels or less counts as too small. All parts are tested
    // before one is changed, so a refused size cannot leave the layout half adjusted.
    auto tooSmall = [](const RECT& r, int growW, int growH) {
        return RectWidth(r) + growW <= 5 || RectHeight(r) + growH <= 5;
    };
    if (((style & KVTV_VFADER) && tooSmall(m_parts.vScroll, 0, dh))
        || ((style & KVTV_HFADER) && tooSmall(m_parts.hScroll, dw, 0)) || tooSmall(m_parts.header, dw, 0)
        || tooSmall(m_parts.list, dw, dh))
        return;
    // View, list and clip area stretch both ways. The header and horizontal bar grow in width, the
    // vertical bar in height, and the bars and faders otherwise move with the edge they sit on.
    for (RECT* r : {&m_parts.view, &m_parts.list, &m_parts.foregroundClip}) {
        r->right += dw;
        r->bottom += dh;
    }
    m_parts.header.right += dw;
    m_parts.hScroll.right += dw;
    ::OffsetRect(&m_parts.hScroll, 0, dh);
    m_parts.vScroll.bottom += dh;
    ::OffsetRect(&m_parts.vScroll, dw, 0);
    ::OffsetRect(&m_parts.faderUp, dw, 0);
    ::OffsetRect(&m_parts.faderLeft, 0, dh);
    ::OffsetRect(&m_parts.faderDown, dw, dh);
    ::OffsetRect(&m_parts.faderRight, dw, dh);
    UpdateLayout();
    m_tree->InvalidateRect(nullptr, TRUE);
}

// Null counts as an empty list. In a mode without a header the strings are just kept, and the
// columns appear when mode 2 or 3 is set.
void CKV_KVTLCView::SetColumns(const char* keys, const char* widths, const char* titles)
{
    m_columnKeys = keys ? keys : "";
    m_columnWidths = widths ? widths : "";
    m_columnTitles = titles ? titles : "";
    BuildHeader();
}

// Gives the strings as last set or saved. Widths or an order the user has changed since then
// appear after the next SaveHeader, for example on a mode change.
void CKV_KVTLCView::GetColumns(std::string* keys, std::string* widths, std::string* titles) const
{
    if (keys)
        *keys = m_columnKeys;
    if (widths)
        *widths = m_columnWidths;
    if (titles)
        *titles = m_columnTitles;
}

void CKV_KVTLCView::BuildHeader()
{
    if (!m_tree || !m_header)
        return;
    m_tree->SetAppearance(&m_appearance);
    while (m_header->GetItemCount() > 0)
        m_header->DeleteItem(0);
    const std::vector<std::string> keys = SplitList(m_columnKeys), widths = SplitList(m_columnWidths);
    const std::vector<std::string> titles = SplitTitles(m_columnTitles);
    // The three lists are parallel, and the shortest decides: keys "1,2,3" with widths "100,60"
    // and two titles make two columns.
    const size_t n = std::min({keys.size(), widths.size(), titles.size()});
    for (size_t i = 0; i < n; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
        item.cxy = std::atoi(widths[i].c_str());
        // The header structure needs a writable char pointer, so the title is copied; the copy
        // lives until InsertItem has returned.
        std::string title = titles[i];
        item.pszText = title.data();
        item.fmt = HDF_STRING | HDF_LEFT;
        // The key travels in lParam, so a column can still be identified after it has been moved
        // or others have been deleted.
        item.lParam = std::atoi(keys[i].c_str());
        m_header->InsertItem(static_cast<int>(i), &item);
    }
    m_header->InvalidateInParent();
    if (m_pendingSortColumn >= 0) {
        m_header->SetColumnState(m_pendingSortColumn, m_pendingSortMark, m_pendingSortAll);
        // A negative column means that no mark is waiting, so a later rebuild does not apply the
        // old one again.
        m_pendingSortColumn = -1;
    }
    m_tree->SetIndent(m_tree->GetIndent());
}

// Writes the live header back into the three strings in the form BuildHeader reads. Without a
// header window the strings keep their values, so calling it in other modes loses nothing.
void CKV_KVTLCView::SaveHeader()
{
    if (!m_header || !m_header->m_hWnd)
        return;
    std::string keys, widths, titles;
    const int count = m_header->GetItemCount();
    for (int order = 0; order < count; ++order) {
        char text[256] = {};
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // Reads by display order rather than index, so columns the user has dragged come back in
        // their new places. Key 2 "Name" 120 wide, shown before key 3 "Size" 60 wide, gives "2,3",
        // "120,60" and "\"Name\",\"Size\"".
        m_header->GetItem(m_header->OrderToIndex(order), &item);
        char number[32];
        std::snprintf(number, sizeof number, "%s%i", order ? "," : "", static_cast<int>(item.lParam));
        keys += number;
        std::snprintf(number, sizeof number, "%s%i", order ? "," : "", item.cxy);
        widths += number;
        titles += std::string(order ? ",\"" : "\"") + text + "\"";
    }
    m_columnKeys = keys;
    m_columnWidths = widths;
    m_columnTitles = titles;
}

BOOL CKV_KVTLCView::InsertColumn(int position, const HDITEMA* item)
{
    if (!m_header || !item)
        return FALSE;
    // InsertItem takes a non-const structure, so it gets a copy and the caller's stays untouched.
    // The column enters the stored strings with the next SaveHeader.
    HDITEMA copy = *item;
    m_header->InsertItem(position, &copy);
    m_tree->SetIndent(m_tree->GetIndent());
    m_tree->InvalidateRect(nullptr, FALSE);
    return TRUE;
}

BOOL CKV_KVTLCView::DeleteColumn(int position)
{
    if (!m_header)
        return FALSE;
    m_header->DeleteItem(position);
    m_tree->SetIndent(m_tree->GetIndent());
    m_tree->InvalidateRect(nullptr, FALSE);
    return TRUE;
}

int CKV_KVTLCView::GetColumnCount() { return m_header ? m_header->GetItemCount() : 0; }

// Uses the same part numbers as the SetRect calls in UpdateLayout and gives parent client
// coordinates. An unknown number gives an empty rectangle.
RECT CKV_KVTLCView::GetPartRect(int part) const
{
    switch (part) {
    case 1: return m_parts.view;
    case 3: return m_parts.list;
    case 4: return m_parts.vScroll;
    case 5: return m_parts.hScroll;
    case 6: return m_parts.header;
    case 7: return m_parts.faderUp;
    case 8: return m_parts.faderDown;
    case 9: return m_parts.faderLeft;
    case 16: return m_parts.faderRight;
    case 17: return m_parts.foregroundClip;
    default: return RECT{};
    }
}

// Returns the number of the part under a screen point, 2 for the rest of the view including the
// list, 0 outside it and -1 without a control. The order decides where parts overlap: faders are
// tested before the scroll bars and header they may lie on.
int CKV_KVTLCView::HitTestPart(POINT screen)
{
    if (!m_tree || !m_tree->m_hWnd)
        return -1;
    POINT p = screen;
    m_tree->ScreenToClient(&p);
    // The point is relative to the control here, while m_parts is relative to the parent, so the
    // view's corner is added.
    p.x += m_parts.view.left;
    p.y += m_parts.view.top;
    if (::PtInRect(&m_parts.faderRight, p))
        return 16;
    if (::PtInRect(&m_parts.faderLeft, p))
        return 9;
    if (::PtInRect(&m_parts.faderDown, p))
        return 8;
    if (::PtInRect(&m_parts.faderUp, p))
        return 7;
    if ((m_viewMode == 2 || m_viewMode == 3) && ::PtInRect(&m_parts.header, p))
        return 6;
    if (::PtInRect(&m_parts.hScroll, p))
        return 5;
    if (::PtInRect(&m_parts.vScroll, p))
        return 4;
    return ::PtInRect(&m_parts.view, p) ? 2 : 0;
}

// ---------------------------------------------------------------------------------------------
// Rows

CKV_KVTLCViewItem* CKV_KVTLCView::RowOf(HTREEITEM item)
{
    // Special handles such as TVI_ROOT are not pointers to an element and must not be read. Any
    // other handle is read directly, so it has to belong to a living item; check a stored one with
    // InList first.
    if (!m_tree || !item || CKVTreeListCtrl::IsSpecial(item))
        return nullptr;
    const LPARAM data = CKVTreeListCtrl::Element(item)->data;
    return reinterpret_cast<CKV_KVTLCViewItem*>(data);
}

bool CKV_KVTLCView::LinkRow(CKV_KVTLCViewItem* row, HTREEITEM parent, HTREEITEM after)
{
    if (!m_tree || !row)
        return false;
    if (row->item) {
        // A row that is in the list moves: refused moves keep it where it was.
        auto* tree = static_cast<CKVTreeListCtrl*>(m_tree);
        TreeElement* e = CKVTreeListCtrl::Element(row->item);
        // Walks up from the new parent: if the row itself is met, it would become its own
        // descendant, which would cut the branch off from the root.
        for (HTREEITEM p = parent; p && !CKVTreeListCtrl::IsSpecial(p); p = tree->GetParentItem(p))
            if (p == row->item)
                return false;
        if (after == row->item)
            return false;
        // An element without a parent, such as one taken out by RemoveRow with keep, is already
        // unlinked. The same element is then put in its new place, so the handle in row->item
        // stays valid.
        if (e->parent)
            m_tree->UnlinkItem(row->item);
        return m_tree->InsertElement(e, parent, after) != nullptr;
    }
    // The row's address becomes the item data that RowOf reads back, so the object must live at
    // least as long as its item.
    row->item = m_tree->InsertItem(row->text.GetString(), reinterpret_cast<LPARAM>(row), parent, after);
    if (row->item && m_viewMode == 5)
        m_tree->SetLayoutModeEx(1, TRUE);
    return row->item != nullptr;
}

bool CKV_KVTLCView::AppendRow(CKV_KVTLCViewItem* row) { return LinkRow(row, TVI_ROOT, TVI_LAST); }

// A before row that is null or not in the list means "append". The control inserts after an item,
// not before one, so the previous sibling is looked up, and TVI_FIRST stands in when there is
// none.
bool CKV_KVTLCView::InsertRow(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, CKV_KVTLCViewItem* before)
{
    if (!m_tree)
        return false;
    HTREEITEM after = TVI_LAST;
    if (before && before->item) {
        HTREEITEM prev = m_tree->GetPrevSiblingItem(before->item);
        after = prev ? prev : TVI_FIRST;
    }
    return LinkRow(row, ParentItemOf(parent), after);
}

bool CKV_KVTLCView::InsertRowAt(CKV_KVTLCViewItem* row, CKV_KVTLCViewItem* parent, int position)
{
    if (!m_tree)
        return false;
    HTREEITEM after = TVI_FIRST;
    if (position > 0)
        if (CKV_KVTLCViewItem* at = GetRowAt(position - 1))
            after = at->item;
    HTREEITEM p = ParentItemOf(parent);
    // The position names an item of the whole list; only one under the parent can be an anchor.
    if (after != TVI_FIRST && m_tree->GetParentItem(after) != (p == TVI_ROOT ? nullptr : p))
        after = TVI_LAST;
    return LinkRow(row, p, after);
}

// Takes the row out of the list without deleting the object. With keep the item is only unlinked
// and row->item stays set, so LinkRow can put it back; otherwise the item is deleted and the field
// cleared, and a later insert makes a new one.
bool CKV_KVTLCView::RemoveRow(CKV_KVTLCViewItem* row, bool keep)
{
    if (!m_tree || !row || !row->item)
        return false;
    if (keep)
        return m_tree->UnlinkItem(row->item) != FALSE;
    // Has to come before the deletion, because ForgetItem walks up through living items.
    ForgetItem(row->item);
    const BOOL done = m_tree->DeleteItem(row->item);
    row->item = nullptr;
    return done != FALSE;
}

// Clears the caret if it is on the item or anywhere below it, since deleting the item takes its
// subtree along.
void CKV_KVTLCView::ForgetItem(HTREEITEM item)
{
    if (!item || !m_caretItem)
        return;
    auto* tree = static_cast<CKVTreeListCtrl*>(m_tree);
    for (HTREEITEM h = m_caretItem; h; h = tree->GetParentItem(h))
        if (h == item) {
            m_caretItem = nullptr;
            return;
        }
}

// Deletes an item and its subtree together with their row objects, children first.
void CKV_KVTLCView::DeleteItemWithRows(HTREEITEM item)
{
    // The first child is asked for anew each time, because the call has just deleted the previous
    // one.
    while (HTREEITEM child = m_tree->GetChildItem(item))
        DeleteItemWithRows(child);
    // The row pointer is stored in the item, so it is fetched before the item goes. The owner is
    // told while the row still exists, and the object is freed last, when no item refers to it any
    // more.
    CKV_KVTLCViewItem* row = RowOf(item);
    ForgetItem(item);
    if (m_owner && row)
        m_owner->ForgetRow(row);
    m_tree->DeleteItem(item);
    delete row;
}

// Frees the row object in either case: a row in the list goes through its item and takes the rows
// below it along, while a row not in the list has only itself to delete.
void CKV_KVTLCView::DeleteRow(CKV_KVTLCViewItem* row)
{
    if (!row)
        return;
    if (m_tree && row->item) {
        DeleteItemWithRows(row->item);
        return;
    }
    if (m_owner)
        m_owner->ForgetRow(row);
    delete row;
}

// Empties a row but keeps the row itself. A row whose IsExpandable is false is left alone.
void CKV_KVTLCView::DeleteChildRows(CKV_KVTLCViewItem* row)
{
    if (!m_tree || !row || !row->item || !row->IsExpandable())
        return;
    while (HTREEITEM child = m_tree->GetChildItem(row->item))
        DeleteItemWithRows(child);
    m_tree->InvalidateItem(nullptr);
}

void CKV_KVTLCView::DeleteAllRows()
{
    if (!m_tree)
        return;
    while (HTREEITEM h = m_tree->GetRootItem())
        DeleteItemWithRows(h);
    m_caretItem = nullptr;
    m_tree->DeleteAllItems();
    if (m_viewMode == 5)
        m_tree->SetLayoutModeEx(1, TRUE);
}

void CKV_KVTLCView::ClearItems()
{
    if (!m_tree)
        return;
    // The rows stay the owner's; they forget their items.
    for (CKV_KVTLCViewItem* row = GetRowAt(0); row; row = GetNextRow(row))
        row->item = nullptr;
    m_caretItem = nullptr;
    m_tree->DeleteAllItems();
}

void CKV_KVTLCView::DeleteSelectedRows()
{
    if (!m_tree)
        return;
    // Rows below a selected row go with it: collect first, then skip those.
    std::vector<CKV_KVTLCViewItem*> doomed;
    auto* tree = static_cast<CKVTreeListCtrl*>(m_tree);
    CKV_KVTLCViewItem* last = nullptr;
    for (CKV_KVTLCViewItem* row = GetRowAt(0); row; row = GetNextRow(row)) {
        if (!IsItemSelected(row))
            continue;
        bool above = false;
        // Looks for a selected ancestor. Such a row is deleted with that ancestor, and deleting it
        // a second time would use a freed object.
        for (HTREEITEM p = tree->GetParentItem(row->item); p && !above; p = tree->GetParentItem(p))
            above = (tree->GetItemState(p) & kSelected) != 0;
        if (!above)
            doomed.push_back(row);
        // Remembers the last selected row even if it was skipped, so the search for the next row
        // starts behind the whole selection.
        last = row;
    }
    if (doomed.empty())
        return;
    // The row after the last deleted one and its children.
    CKV_KVTLCViewItem* next = nullptr;
    // With A holding A1, followed by B, and A selected, the search meets A1 first, finds it inside
    // A and goes on to B. This must be settled before the deletion, while the rows can still be
    // walked.
    for (CKV_KVTLCViewItem* row = GetNextRow(last); row; row = GetNextRow(row)) {
        bool inside = false;
        for (CKV_KVTLCViewItem* d : doomed)
            for (HTREEITEM p = row->item; p && !inside; p = tree->GetParentItem(p))
                inside = p == d->item;
        if (!inside) {
            next = row;
            break;
        }
    }
    for (CKV_KVTLCViewItem* row : doomed)
        DeleteRow(row);
    // When nothing follows the deleted rows, the first row of the list is selected; in an emptied
    // list nothing is.
    if (!next)
        next = GetFirstChildRow(nullptr);
    if (next) {
        SelectRow(next->item, true, false);
        m_tree->EnsureVisible(next->item);
    }
}

CKV_KVTLCViewItem* CKV_KVTLCView::GetFirstChildRow(CKV_KVTLCViewItem* row)
{
    if (!m_tree)
        return nullptr;
    if (row && !row->item)
        return nullptr;
    return RowOf(m_tree->GetChildItem(row ? row->item : TVI_ROOT));
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetNextSiblingRow(CKV_KVTLCViewItem* row)
{
    return (m_tree && row && row->item) ? RowOf(m_tree->GetNextSiblingItem(row->item)) : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetPrevSiblingRow(CKV_KVTLCViewItem* row)
{
    return (m_tree && row && row->item) ? RowOf(m_tree->GetPrevSiblingItem(row->item)) : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetParentRow(CKV_KVTLCViewItem* row)
{
    return (m_tree && row && row->item) ? RowOf(m_tree->GetParentItem(row->item)) : nullptr;
}
// Steps through the whole tree, parents before children, whether rows are expanded or not: first
// child, else the next sibling of the item or of its nearest ancestor that has one. With A holding
// A1 and A2, followed by B, the order is A, A1, A2, B, then null.
HTREEITEM CKV_KVTLCView::NextInList(HTREEITEM item)
{
    if (HTREEITEM child = m_tree->GetChildItem(item))
        return child;
    for (HTREEITEM h = item; h; h = m_tree->GetParentItem(h))
        if (HTREEITEM next = m_tree->GetNextSiblingItem(h))
            return next;
    return nullptr;
}

CKV_KVTLCViewItem* CKV_KVTLCView::GetNextRow(CKV_KVTLCViewItem* row)
{
    if (!m_tree || !row || !row->item)
        return nullptr;
    return RowOf(NextInList(row->item));
}
// The reverse of GetNextRow. The row before is the last descendant of the previous sibling, or the
// parent if there is no such sibling: with A holding A1 and A2, the row before B is A2 and the one
// before A1 is A.
CKV_KVTLCViewItem* CKV_KVTLCView::GetPrevRow(CKV_KVTLCViewItem* row)
{
    if (!m_tree || !row || !row->item)
        return nullptr;
    HTREEITEM prev = m_tree->GetPrevSiblingItem(row->item);
    if (!prev)
        return RowOf(m_tree->GetParentItem(row->item));
    for (HTREEITEM c = m_tree->GetChildItem(prev); c; c = m_tree->GetChildItem(prev)) {
        prev = c;
        while (HTREEITEM n = m_tree->GetNextSiblingItem(prev))
            prev = n;
    }
    return RowOf(prev);
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetNextVisibleRow(CKV_KVTLCViewItem* row)
{
    return (m_tree && row && row->item) ? RowOf(m_tree->GetNextVisibleItem(row->item)) : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetPrevVisibleRow(CKV_KVTLCViewItem* row)
{
    return (m_tree && row && row->item) ? RowOf(m_tree->GetPrevVisibleItem(row->item)) : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetFirstVisibleRow()
{
    return m_tree ? RowOf(m_tree->GetFirstVisibleItem()) : nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetFirstSelectedRow()
{
    if (!m_tree)
        return nullptr;
    for (CKV_KVTLCViewItem* row = GetRowAt(0); row; row = GetNextRow(row))
        if (IsItemSelected(row))
            return row;
    return nullptr;
}
CKV_KVTLCViewItem* CKV_KVTLCView::GetNextSelectedRow(CKV_KVTLCViewItem* row)
{
    for (CKV_KVTLCViewItem* r = GetNextRow(row); r; r = GetNextRow(r))
        if (IsItemSelected(r))
            return r;
    return nullptr;
}
// Compares handles without reading through the one given, so it also works for an item that no
// longer exists. It may walk the whole list.
bool CKV_KVTLCView::InList(HTREEITEM item)
{
    for (HTREEITEM h = m_tree->GetRootItem(); h; h = NextInList(h))
        if (h == item)
            return true;
    return false;
}

CKV_KVTLCViewItem* CKV_KVTLCView::GetCaretRow()
{
    if (!m_tree)
        return nullptr;
    // The control may have deleted the caret's item itself (its Delete key): searched, not read.
    if (m_caretItem && !InList(m_caretItem))
        m_caretItem = nullptr;
    CKV_KVTLCViewItem* caret = RowOf(m_caretItem);
    // A caret on a row that is no longer selected does not count: the first selected row takes its
    // place and is stored as the new caret, or null if nothing is selected.
    if (caret && IsItemSelected(caret))
        return caret;
    caret = GetFirstSelectedRow();
    m_caretItem = caret ? caret->item : nullptr;
    return caret;
}
// Follows the control's visible order, unlike GetNextRow, so rows that order leaves out are not
// returned.
CKV_KVTLCViewItem* CKV_KVTLCView::GetLastRow()
{
    if (!m_tree)
        return nullptr;
    HTREEITEM last = nullptr;
    for (HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextVisibleItem(h))
        last = h;
    return RowOf(last);
}
// Counts in GetNextRow's order, children included, and walks from the first row each time. For
// loops over many rows, step with GetNextRow instead. An index past the end gives null.
CKV_KVTLCViewItem* CKV_KVTLCView::GetRowAt(int index)
{
    if (!m_tree || index < 0)
        return nullptr;
    CKV_KVTLCViewItem* row = RowOf(m_tree->GetRootItem());
    for (int i = 0; row && i < index; ++i)
        row = GetNextRow(row);
    return row;
}
CKV_KVTLCViewItem* CKV_KVTLCView::HitTestRow(int x, int y)
{
    return m_tree ? RowOf(m_tree->HitTest(x, y, nullptr)) : nullptr;
}
int CKV_KVTLCView::GetRowIndex(CKV_KVTLCViewItem* target)
{
    int index = 0;
    for (CKV_KVTLCViewItem* row = GetRowAt(0); row; row = GetNextRow(row), ++index)
        if (row == target)
            return index;
    return -1;
}
// Turns "not found" into 0, which cannot be told apart from the first row; use GetRowIndex where
// that matters.
int CKV_KVTLCView::GetRowOrdinal(CKV_KVTLCViewItem* row) { return std::max(GetRowIndex(row), 0); }
int CKV_KVTLCView::GetSelectedIndex()
{
    CKV_KVTLCViewItem* caret = GetCaretRow();
    return caret ? GetRowOrdinal(caret) : -1;
}

bool CKV_KVTLCView::IsItemSelected(CKV_KVTLCViewItem* row)
{
    return m_tree && row && row->item && (m_tree->GetItemState(row->item) & kSelected);
}
bool CKV_KVTLCView::IsChecked(CKV_KVTLCViewItem* row)
{
    return m_tree && row && row->item && (m_tree->GetItemState(row->item) & kChecked);
}
void CKV_KVTLCView::SetChecked(CKV_KVTLCViewItem* row, bool checked)
{
    if (m_tree && row && row->item)
        m_tree->ModifyItemState(row->item, checked ? kChecked : kUnchecked, checked ? kUnchecked : kChecked);
}
bool CKV_KVTLCView::IsInactive(CKV_KVTLCViewItem* row)
{
    return m_tree && row && row->item && (m_tree->GetItemState(row->item) & kInactive);
}
void CKV_KVTLCView::SetInactive(CKV_KVTLCViewItem* row, bool inactive)
{
    if (m_tree && row && row->item)
        m_tree->ModifyItemState(row->item, inactive ? kInactive : 0, inactive ? 0 : kInactive);
}
bool CKV_KVTLCView::HasChildren(CKV_KVTLCViewItem* row)
{
    return m_tree && row && row->item && m_tree->ItemHasChildren(row->item);
}
bool CKV_KVTLCView::IsExpanded(CKV_KVTLCViewItem* row)
{
    return HasChildren(row) && (m_tree->GetItemState(row->item) & kExpanded);
}
// A null row stands for the root. A row that is not in the list is ignored.
void CKV_KVTLCView::ExpandRow(CKV_KVTLCViewItem* row, bool expand)
{
    if (m_tree && (!row || row->item))
        m_tree->Expand(row ? row->item : TVI_ROOT, expand ? TVE_EXPAND : TVE_COLLAPSE);
}

// A null item clears the selection and the caret. With extend, and if the control allows multiple
// selection, just this item's state changes; otherwise selecting goes through the control's
// SelectItemEx. Either way m_caretItem is updated here, so select through this method rather than
// by changing the state directly.
void CKV_KVTLCView::SelectRow(HTREEITEM item, bool select, bool extend)
{
    if (!m_tree)
        return;
    auto* tree = static_cast<CKVTreeListCtrl*>(m_tree);
    if (!item) {
        for (HTREEITEM h = m_tree->GetRootItem(); h; h = NextInList(h))
            m_tree->ModifyItemState(h, 0, kSelected);
        m_caretItem = nullptr;
        return;
    }
    if ((m_tree->GetStyle() & KVTV_MULTIPLE_SELECTION) && extend) {
        m_tree->ModifyItemState(item, select ? kSelected : 0, select ? 0 : kSelected);
    } else if (select) {
        tree->SelectItemEx(item, FALSE);
    } else {
        m_tree->ModifyItemState(item, 0, kSelected);
    }
    if (select) {
        m_caretItem = item;
    } else if (item == m_caretItem) {
        // The caret may not stay on a deselected row, so it moves to the first one still selected.
        CKV_KVTLCViewItem* first = GetFirstSelectedRow();
        m_caretItem = first ? first->item : nullptr;
    }
}

void CKV_KVTLCView::SelectAllRows(bool select)
{
    if (!m_tree)
        return;
    // Only with this style are rows below the top level included; otherwise just the top-level
    // rows change.
    const bool deep = m_tree->GetStyle() & KVTV_OWNERDRAW_FG;
    for (HTREEITEM h = m_tree->GetRootItem(); h; h = m_tree->GetNextSiblingItem(h)) {
        m_tree->ModifyItemState(h, select ? kSelected : 0, select ? 0 : kSelected);
        if (!deep)
            continue;
        const HTREEITEM end = m_tree->GetNextSiblingItem(h);
        // Covers the subtree of h and stops at its next sibling. The child test is needed because
        // NextInList would leave a childless item for that sibling at once. For the last top-level
        // item end is null and the walk stops at the end of the list.
        for (HTREEITEM d = m_tree->GetChildItem(h) ? NextInList(h) : nullptr; d && d != end; d = NextInList(d))
            m_tree->ModifyItemState(d, select ? kSelected : 0, select ? 0 : kSelected);
    }
    m_caretItem = select ? m_tree->GetRootItem() : nullptr;
}

bool CKV_KVTLCView::GetItemRect(CKV_KVTLCViewItem* row, RECT* rect)
{
    if (!m_tree || !row || !row->item || !rect || !m_tree->GetItemRect(row->item, rect, FALSE))
        return false;
    ::OffsetRect(rect, m_listClient.left, m_listClient.top);
    return true;
}

void CKV_KVTLCView::RefreshRow(CKV_KVTLCViewItem* row)
{
    if (m_tree && m_redraw)
        m_tree->InvalidateItem(row ? row->item : nullptr);
}

int CKV_KVTLCView::EditLabel(CKV_KVTLCViewItem* row)
{
    if (!m_tree || !row || !row->item)
        return 0;
    // The order counts: the selection is cleared, the row scrolled into view and then painted at
    // once by UpdateWindow, because drawing refreshes row->textRect, which places the edit box
    // below.
    SelectRow(nullptr, false, false);
    m_tree->EnsureVisible(row->item);
    m_tree->UpdateWindow();
    RECT r{};
    GetItemRect(row, &r);
    if (m_viewMode != 4) {
        HDC dc = ::GetDC(m_tree->m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, static_cast<HFONT>(*m_font));
        SIZE size{};
        ::GetTextExtentPoint32A(dc, row->text.GetString(), row->text.GetLength(), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_tree->m_hWnd, dc);
        // Outside mode 4 the box starts where the text was drawn and is as wide as the text plus 5
        // pixels.
        r.left = row->textRect.left;
        r.bottom = r.top + 20;
        r.right = r.left + size.cx + 5;
    }
    if (m_viewMode == 4 || m_viewMode == 6)
        r.top = row->textRect.top;
    return m_tree->EditLabel(row->item, row->text.GetString(), &r) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Caret steps

HTREEITEM CKV_KVTLCView::NextVisible(HTREEITEM item, bool backwards)
{
    return backwards ? m_tree->GetPrevVisibleItem(item) : m_tree->GetNextVisibleItem(item);
}

// Gives the number of items a line step passes, at least 1. A list 300 wide with cells of 92 gives
// 3. In mode 5 the step is a column, so height counts: 200 high with rows of 17 gives 11.
int CKV_KVTLCView::ItemsPerLine()
{
    // A row height or cell width of 0 from a template moves by one item.
    if (m_viewMode == 5)
        return std::max(1, RectHeight(m_parts.list) / std::max(m_tree->GetItemHeight(), 1));
    return std::max(1, RectWidth(m_parts.list) / std::max(m_cellWidth, 1));
}

// Moves the caret by one visible item. Without extend, or with selectableOnly, the target becomes
// the only selection. With extend the selected range grows or shrinks at the caret's end. At the
// end of the list nothing changes.
void CKV_KVTLCView::StepCaret(bool backwards, bool extend, bool selectableOnly)
{
    if (!m_tree)
        return;
    HTREEITEM from = m_tree->GetSelectedItem();
    // The range is taken to have the caret at one end. If that is not the first selected item, the
    // step starts from the last one: with items 2 to 5 selected and the caret on 5, it starts at
    // 5.
    if (from && m_tree->GetSelectedCount() > 1 && from != m_caretItem) {
        for (HTREEITEM h = from; h; h = m_tree->GetNextSelectedItem(h))
            from = h;
    }
    if (!from)
        from = m_tree->GetFirstVisibleItem();
    if (!from)
        return;
    HTREEITEM to = NextVisible(from, backwards);
    while (to && selectableOnly && RowOf(to) && !RowOf(to)->IsSelectable())
        to = NextVisible(to, backwards);
    if (!to)
        return;
    if (!extend || selectableOnly) {
        // A target that is already selected means the caret is moving back into the range, so the
        // item it leaves is deselected. From 2..5 with the caret on 5, a step back gives 2..4, and
        // a step forward gives 2..6.
        SelectRow(to, true, false);
    } else if (m_tree->GetItemState(to) & kSelected) {
        m_tree->ModifyItemState(from, 0, kSelected);
    } else {
        m_tree->ModifyItemState(to, kSelected, 0);
    }
    m_caretItem = to;
    // In modes 0 to 3 the item after the target is shown as well, if there is one, so that the
    // next step's row is already in view.
    HTREEITEM show = to;
    if (m_viewMode <= 3)
        if (HTREEITEM ahead = NextVisible(to, backwards))
            show = ahead;
    m_tree->EnsureVisible(show);
}

void CKV_KVTLCView::StepCaretLine(bool backwards, bool extend, bool selectableOnly)
{
    if (!m_tree)
        return;
    // Only modes 4 to 6 put several items on a line; elsewhere a line step is a single step.
    if (m_viewMode < 4 || m_viewMode > 6) {
        StepCaret(backwards, extend, selectableOnly);
        return;
    }
    HTREEITEM from = m_caretItem ? m_caretItem : m_tree->GetSelectedItem();
    if (!from)
        from = m_tree->GetRootItem();
    if (!from)
        return;
    HTREEITEM to = from;
    std::vector<HTREEITEM> passed;
    // Near the end of the list fewer steps may be possible; the caret then stops at the last item
    // reached. With extend every item passed is selected, and unlike in StepCaret none is
    // deselected.
    for (int i = ItemsPerLine(); i > 0; --i) {
        HTREEITEM n = NextVisible(to, backwards);
        if (!n)
            break;
        to = n;
        passed.push_back(n);
    }
    if (to == from)
        return;
    if (extend) {
        for (HTREEITEM h : passed)
            m_tree->ModifyItemState(h, kSelected, 0);
    } else {
        SelectRow(to, true, false);
    }
    m_caretItem = to;
    m_tree->EnsureVisible(to);
}

// ---------------------------------------------------------------------------------------------
// Measuring and drawing

HRESULT CKV_KVTLCView::MeasureItem(TLCNSize* size)
{
    CKV_KVTLCViewItem* row = size ? RowOf(size->item) : nullptr;
    if (!row)
        return E_FAIL;
    SIZE icon{};
    row->GetIconSize(icon);
    int depth = 0;
    // Counts the ancestors, so a top-level row has depth 0. With a 16 pixel icon, an indent of 20,
    // depth 2 and text 40 wide, the width is 16 + 3 + 40 + 40 = 99 and the height 17.
    for (HTREEITEM p = m_tree->GetParentItem(size->item); p; p = m_tree->GetParentItem(p))
        ++depth;
    int width = icon.cx + 3 + m_indent * depth;
    // Without a window there is no device context to measure with, and the width leaves the text
    // out.
    if (m_tree->m_hWnd) {
        HDC dc = ::GetDC(m_tree->m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, static_cast<HFONT>(*m_font));
        SIZE text{};
        ::GetTextExtentPoint32A(dc, row->text.GetString(), row->text.GetLength(), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_tree->m_hWnd, dc);
        width += text.cx;
    }
    size->width = width;
    size->height = icon.cy + 1;
    return 0;
}

// The top byte of the colour is its alpha: 255 fills solid, 0 draws nothing and values between are
// blended over what is already there.
void CKV_KVTLCView::FillSelection(CDC* dc, const RECT& r, COLORREF colour)
{
    const BYTE alpha = static_cast<BYTE>(colour >> 24);
    const COLORREF rgb = colour & 0xFFFFFF;
    if (alpha == 255) {
        dc->FillSolidRect(&r, rgb);
        return;
    }
    AlphaBlendProc blend = GetAlphaBlendProc();
    if (!blend || alpha == 0 || ::IsRectEmpty(&r)) {
        // Without blending the colour is drawn solid; an alpha of 0 draws nothing.
        if (!blend && alpha)
            dc->FillSolidRect(&r, rgb);
        return;
    }
    // GDI blends from another device context, so the plain colour is painted into a bitmap of the
    // same size first. The blend uses one alpha for the whole area: 128 gives about half colour
    // and half background.
    HDC mem = ::CreateCompatibleDC(*dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(*dc, RectWidth(r), RectHeight(r));
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    const RECT all{0, 0, RectWidth(r), RectHeight(r)};
    CDC layer(mem);
    layer.FillSolidRect(&all, rgb);
    // The wrapper gives the handle back, because mem is still used for the blend and is deleted at
    // the end.
    layer.Detach();
    BLENDFUNCTION f{AC_SRC_OVER, 0, alpha, 0};
    blend(*dc, r.left, r.top, RectWidth(r), RectHeight(r), mem, 0, 0, RectWidth(r), RectHeight(r), f);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

// The first match wins: selected, then inactive if that colour is set, then the alternative colour
// on odd rows, then the normal text colour.
COLORREF CKV_KVTLCView::TextColourOf(CKV_KVTLCViewItem* row, UINT flags) const
{
    if (flags & TLDRAW_SELECTED)
        return m_colours[4];
    const bool inactive = m_tree && row->item && (m_tree->GetItemState(row->item) & kInactive);
    if (inactive && m_colours[13] != CLR_INVALID)
        return m_colours[13];
    if (m_tree && (m_tree->GetExStyle() & KVTVX_ALTERNATING_ITEMBACKGROUND) && (flags & TLDRAW_ODD_ROW))
        return m_colours[11];
    return m_colours[0];
}

void CKV_KVTLCView::DrawListRow(CDC* dc, RECT r, UINT flags, CKV_KVTLCViewItem* row, RECT* drawn)
{
    // Extends the row to the right edge of the list at least, so the selection bar and row
    // background do not end with the text.
    r.right = std::max(r.right, static_cast<LONG>(m_listClient.right));
    const bool selected = flags & TLDRAW_SELECTED;
    RECT fill = r;
    fill.left -= 1;
    if (selected) {
        FillSelection(dc, fill, m_active ? m_colours[3] : m_colours[5]);
        ::UnionRect(drawn, drawn, &fill);
        const COLORREF back = m_colours[4] & 0xFFFFFF;
        ::SetBkColor(*dc, back);
        ::SetBkMode(*dc, (m_colours[4] >> 24) == 255 ? OPAQUE : TRANSPARENT);
    } else {
        ::SetBkMode(*dc, TRANSPARENT);
        if ((m_tree->GetExStyle() & KVTVX_ALTERNATING_ITEMBACKGROUND) && (flags & TLDRAW_ODD_ROW))
            FillSelection(dc, fill, m_colours[12]);
    }
    ::SetTextColor(*dc, TextColourOf(row, flags));
    // Tree part.
    const DWORD style = m_tree->GetStyle();
    // Lines at the root need an extra step to the left of top-level rows, so these count as depth
    // 1 when that style is on.
    int depth = (style & KVTV_TVS_LINESATROOT) ? 1 : 0;
    for (HTREEITEM p = m_tree->GetParentItem(row->item); p; p = m_tree->GetParentItem(p))
        ++depth;
    int x = r.left + depth * m_indent;
    const int middle = (r.top + r.bottom) / 2;
    if (style & KVTV_TVS_HASLINES) {
        HTREEITEM level = row->item;
        // Level 0 is the row itself, higher levels are its ancestors, one indent further left
        // each. With left 0, indent 20 and depth 2, x is 40 and the lines run at 30 and 10. A line
        // spans the row if a sibling follows at that level; otherwise the row's own stops at the
        // middle and an ancestor's is left out.
        for (int i = 0; level && i < depth; ++i, level = m_tree->GetParentItem(level)) {
            const int lx = x - m_indent / 2 - i * m_indent;
            const bool more = m_tree->GetNextSiblingItem(level) != nullptr;
            const int bottom = more ? r.bottom : (i == 0 ? middle : r.top);
            for (int y = r.top; y < bottom; y += 2)
                ::SetPixel(*dc, lx, y, m_colours[6]);
        }
        for (int lx = x - m_indent / 2; lx < x; lx += 2)
            ::SetPixel(*dc, lx, middle, m_colours[6]);
    }
    if ((style & KVTV_TVS_HASBUTTONS) && row->IsExpandable() && m_tree->ItemHasChildren(row->item)) {
        const CKV_DIB* button = m_expandButtons[(m_tree->GetItemState(row->item) & kExpanded) ? 1 : 0].get();
        if (button) {
            const int w = button->Width(), h = button->AbsHeight();
            // Centred on the row's middle: a button 9 high around 50 covers 46 to 55.
            const RECT b{x - m_indent, middle - h / 2, x - m_indent + w, middle - h / 2 + h};
            const_cast<CKV_DIB*>(button)->DrawPartKeyed(*dc, b.left, b.top, 0, 0, w, h, 0xFF00FF);
            ::UnionRect(drawn, drawn, &b);
        }
    }
    RECT icon{};
    if (row->DrawIcon(dc, x, r.top, r.right, r.bottom - 1, 0, &icon)) {
        ::UnionRect(drawn, drawn, &icon);
        x += RectWidth(icon) + 3;
    }
    CString text;
    row->GetText(text);
    if (!text.IsEmpty()) {
        UINT format = row->GetTextFormat();
        if (!format)
            format = m_textFormat;
        format |= DT_NOPREFIX;
        RECT t{x, r.top, r.right, r.bottom};
        if (m_header && m_header->GetItemCount() > 1) {
            RECT column{};
            m_header->GetItemRect(1, &column);
            // With more than one column the text ends 3 pixels before the right edge of header
            // item 1. The header position does not include scrolling, so the scroll offset is
            // taken off.
            t.right = column.right - 3 - m_tree->GetScrollPosition().x;
        }
        const bool caret = row->item == m_caretItem && selected && m_active;
        CString comment;
        row->GetComment(comment);
        // A row of at least three and a half font heights has room for a comment: 56 pixels for a
        // font of 16. The text then goes to the top and the comment starts 24 pixels below it. In
        // lower rows the text is centred and the comment is not drawn.
        if (RectHeight(r) * 2 >= m_fontHeight * 7) {
            t.bottom = t.top + m_fontHeight + 2;
        } else {
            t.top = (r.top + r.bottom - m_fontHeight) / 2 - 1;
            t.bottom = t.top + m_fontHeight + 2;
        }
        // DT_CALCRECT only measures. The result limits textRect to the text really shown, on which
        // the caret frame, the hit area and EditLabel rely.
        RECT measured = t;
        ::DrawTextA(*dc, text.GetString(), -1, &measured, format | DT_CALCRECT | DT_SINGLELINE);
        if (caret && !(format & (DT_CENTER | DT_RIGHT)))
            t.right = std::min(t.right, measured.right + 3);
        ::DrawTextA(*dc, text.GetString(), -1, &t, format | DT_SINGLELINE);
        row->textRect = RECT{t.left, t.top, std::min(t.right, measured.right), t.bottom};
        ::UnionRect(drawn, drawn, &row->textRect);
        if (RectHeight(r) * 2 >= m_fontHeight * 7 && !comment.IsEmpty()) {
            RECT c{x, r.top + m_fontHeight * 3 / 2, r.right, r.bottom};
            ::SetTextColor(*dc, m_colours[2]);
            ::DrawTextA(*dc, comment.GetString(), -1, &c, DT_NOPREFIX | DT_NOCLIP);
            ::UnionRect(drawn, drawn, &c);
        }
        if (caret && m_colours[10] != CLR_INVALID) {
            const RECT& f = row->textRect;
            for (int fx = f.left; fx < f.right + 3; fx += 2) {
                ::SetPixel(*dc, fx, f.top, m_colours[10]);
                ::SetPixel(*dc, fx, f.bottom - 1, m_colours[10]);
            }
            for (int fy = f.top; fy < f.bottom; fy += 2) {
                ::SetPixel(*dc, f.left, fy, m_colours[10]);
                ::SetPixel(*dc, f.right + 2, fy, m_colours[10]);
            }
        }
        // Columns that would start left of the drawn text are skipped below, so they cannot cover
        // it.
        x = std::max(x, static_cast<int>(row->textRect.right));
    }
    if ((m_viewMode == 2 || m_viewMode == 3) && m_header && m_owner) {
        RECT band = r;
        if (RectHeight(r) < 2 * m_fontHeight) {
            band.top = (r.top + r.bottom - m_fontHeight) / 2;
            band.bottom = band.top + m_fontHeight;
        }
        // Goes by display order and starts at 2, as the row's own icon and text take the place
        // before that. The owner gets the column's key from lParam, not its position, so dragged
        // columns still show their own data.
        for (int order = 2; order < m_header->GetItemCount(); ++order) {
            const int index = m_header->OrderToIndex(order);
            RECT column{};
            m_header->GetItemRect(index, &column);
            ::OffsetRect(&column, -m_tree->GetScrollPosition().x, 0);
            if (column.left < x)
                continue;
            HDITEMA item{};
            item.mask = HDI_LPARAM;
            m_header->GetItem(index, &item);
            RECT cell{std::max(column.left, static_cast<LONG>(x)), band.top, column.right, band.bottom};
            m_owner->DrawRowColumn(dc, &cell, static_cast<int>(item.lParam), row);
        }
    }
    // Comes last so that the overlay lies on top of everything else in the row.
    row->DrawOverlay(dc, r.left, r.top, r.right, r.bottom, m_viewMode);
}

void CKV_KVTLCView::DrawIconCell(CDC* dc, const RECT& r, UINT flags, CKV_KVTLCViewItem* row, RECT* drawn)
{
    const bool selected = flags & TLDRAW_SELECTED;
    CString text;
    row->GetText(text);
    if (m_viewMode == 5) {
        int x = r.left;
        RECT icon{};
        if (row->DrawIcon(dc, x, r.top, r.right, r.bottom - 1, 0, &icon))
            x += RectWidth(icon) + 3;
        RECT t{x, r.top, r.right, r.bottom};
        ::DrawTextA(*dc, text.GetString(), -1, &t, DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
        if (selected)
            FillSelection(dc, t, m_active ? m_colours[3] : m_colours[5]);
        ::SetBkMode(*dc, TRANSPARENT);
        ::SetTextColor(*dc, TextColourOf(row, flags));
        ::DrawTextA(*dc, text.GetString(), -1, &t, DT_NOPREFIX | DT_SINGLELINE);
        row->textRect = t;
        ::UnionRect(drawn, drawn, &t);
        return;
    }
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    SIZE size{};
    row->GetIconSize(size);
    // The icon is centred in the cell and the text starts 2 pixels below it: in a cell of 92 by 92
    // a 16 pixel icon lies at 38..54 and the text area begins at 56.
    RECT icon{cx - size.cx / 2, cy - size.cy / 2, cx + size.cx / 2, cy + size.cy / 2};
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    RECT t{r.left + 2, icon.bottom + 2, r.right - 2, r.bottom};
    ::DrawTextA(*dc, text.GetString(), -1, &t, format | DT_CALCRECT);
    ::InflateRect(&t, 2, 2);
    if (selected)
        FillSelection(dc, m_colours[9] == CLR_INVALID ? r : t, m_active ? m_colours[3] : m_colours[5]);
    RECT drawnIcon{};
    if (row->DrawIcon(dc, icon.left, icon.top, icon.right, icon.bottom, 0, &drawnIcon))
        ::UnionRect(drawn, drawn, &drawnIcon);
    ::SetBkMode(*dc, TRANSPARENT);
    ::SetTextColor(*dc, TextColourOf(row, flags));
    RECT inner = t;
    ::InflateRect(&inner, -2, -2);
    ::DrawTextA(*dc, text.GetString(), -1, &inner, format);
    row->textRect = inner;
    ::UnionRect(drawn, drawn, &t);
}

// Draws one row as a cell or as a list line, depending on the mode; in mode 7 the flags decide.
// Returns E_FAIL if an argument or the control is missing, and in mode 8.
HRESULT CKV_KVTLCView::DrawItem(CDC* dc, const RECT* rect, UINT flags, CKV_KVTLCViewItem* row)
{
    if (!dc || !rect || !row || !m_tree || m_viewMode == 8)
        return E_FAIL;
    if (flags & TLDRAW_CUT_BOTTOM)
        return 0;
    // Both drawing methods change text colour and background mode without resetting them;
    // RestoreDC undoes that.
    const int saved = dc->SaveDC();
    HGDIOBJ oldFont = ::SelectObject(*dc, static_cast<HFONT>(*m_font));
    // Starts empty and collects what was drawn. UnionRect ignores an empty rectangle, so the first
    // part added sets the area.
    RECT drawn{};
    const bool icons = m_viewMode == 4 || m_viewMode == 5 || m_viewMode == 6 || (m_viewMode == 7 && (flags & 0x8));
    if (icons)
        DrawIconCell(dc, *rect, flags, row, &drawn);
    else
        DrawListRow(dc, *rect, flags, row, &drawn);
    ::SelectObject(*dc, oldFont);
    dc->RestoreDC(saved);
    if (m_tree->GetExStyle() & KVTVX_HITTEST_MARGINS)
        m_tree->SetItemVisiblePart(row->item, &drawn);
    return 0;
}

// Paints one background area with the view's bitmap, or with the background colour and a sunken
// edge if there is none. If the area is the control's current zone, the pressed or highlighted
// bitmap is used instead, as far as it exists.
HRESULT CKV_KVTLCView::DrawBackground(TLCNDraw* record)
{
    if (!record || !m_tree)
        return E_FAIL;
    BOOL pressed = FALSE;
    RECT zone{};
    const int hot = m_tree->GetZoneState(&pressed, &zone);
    CKV_DIB* dib = (record->flags & TLDRAW_HIGHLIGHT) ? m_pressedDib.get() : m_standardDib.get();
    if (hot != 1 && ::EqualRect(&zone, &record->rect)) {
        CKV_DIB* look = pressed ? m_pressedDib.get() : m_hiliteDib.get();
        if (look)
            dib = look;
    }
    CDC dc(record->dc);
    const int saved = dc.SaveDC();
    // The bitmap is placed by record->area but may only show inside record->rect. Pieces painted
    // separately therefore fit together without visible joints.
    dc.IntersectClipRect(&record->rect);
    if (!dib) {
        RECT r = record->rect;
        dc.FillSolidRect(&r, m_colours[1] & 0xFFFFFF);
        ::DrawEdge(record->dc, &r, EDGE_SUNKEN, BF_RECT);
    } else if (m_backgroundPlacement) {
        dib->DrawPlaced(record->dc, &record->area, m_backgroundPlacement.get());
    } else {
        dib->DrawPart(record->dc, record->area.left, record->area.top, dib->Width(), dib->AbsHeight(), 0, 0);
    }
    dc.RestoreDC(saved);
    // The device context belongs to the caller, so the wrapper lets go of it before it is
    // destroyed.
    dc.Detach();
    return 0;
}
