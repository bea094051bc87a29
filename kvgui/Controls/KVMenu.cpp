/*
 * Builds popup menus whose entries can be owner-drawn: the menu owns a record for each entry it
 * adds and, in owner-draw mode, passes the record's address to Windows as item data. Source menus
 * are copied entry by entry, and nested popups become child objects with the same flags, pictures
 * and look. Measuring grows one entry size to fit the widest text; drawing finds the record again,
 * paints a headline, normal entry or separator, and then tells the listeners. Colour and font
 * setters pass their values on to the children.
 */
#include "kvgui/Controls/KVMenu.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVDLL.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using SetMenuInfoProc = BOOL (*)(HMENU, LPCMENUINFO);

LOGFONT WithHeight(LOGFONT font, int height)
{
    font.lfHeight = height;
    return font;
}

LOGFONT Bold(LOGFONT font)
{
    font.lfWeight = 700;
    return font;
}

void Fill(CDC* dc, const RECT& r, COLORREF color)
{
    dc->FillSolidRect(&r, color);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    CPen pen(PS_SOLID, 1, color);
    HGDIOBJ old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Item records

CKV_MenuItem::CKV_MenuItem(const char* text, DWORD style, UINT id) : id(id), text(text), style(style) {}

CKV_MenuItem::~CKV_MenuItem() = default;

// The new copy replaces the old picture only once it is complete; a missing, empty or uncopyable
// source returns false and changes nothing.
bool CKV_MenuItem::SetPicture(const CKV_DIB* bitmap)
{
    if (!bitmap || !bitmap->GetHeader())
        return false;
    auto copy = std::make_unique<CKV_DIB>();
    const RECT whole{0, 0, bitmap->Width(), bitmap->AbsHeight()};
    if (!copy->CopyRect(bitmap, &whole))
        return false;
    picture = std::move(copy);
    return true;
}

SIZE CKV_MenuItem::GetPictureSize() const
{
    if (!picture)
        return SIZE{-1, -1};
    return SIZE{picture->Width(), picture->AbsHeight()};
}

bool CKV_MenuItem::DrawPicture(POINT at, CDC* dc) const
{
    if (!dc || !picture)
        return false;
    return picture->Draw(dc->GetSafeHdc(), at.x, at.y) != 0;
}

void CKV_MenuListenerAccu::FireDrawItem(CKV_Sender* sender, CDC* dc, DRAWITEMSTRUCT* item, CKV_MenuItem* record)
{
    FanOut<CKV_MenuListener>(m_guard, 1, [&](auto* l) { l->OnMenuDrawItem(sender, dc, item, record); });
}

// ---------------------------------------------------------------------------------------------
// Construction and content

CKV_Menu::CKV_Menu(HMENU source, DWORD flags) : m_flags(flags)
{
    // Entries are appended to this handle and measured with this font, so both must be ready
    // before the source is copied. The height -11 reaches only the headline and default fonts,
    // since SetFont takes the other two from the look's text heights.
    CreatePopupMenu();
    LOGFONT font{};
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    font.lfHeight = -11;
    font.lfWeight = 400;
    SetFont(&font);
    if (source)
        CopyFromMenuHandle(source);
}

CKV_Menu::~CKV_Menu()
{
    // A sub-menu's handle belongs to the menu it sits in (destroyed with it); a stale handle is
    // only let go.
    if (m_hMenu && (m_nested || !::IsMenu(m_hMenu)))
        Detach();
    // The handle goes first, so that no live menu still refers to the children, records or brush
    // released after it.
    DestroyMenu();
    m_subMenus.clear();
    if (m_brush)
        ::DeleteObject(m_brush);
}

CKV_Menu* CKV_Menu::GetSubMenuObject(int index) const
{
    return index >= 0 && index < GetSubMenuCount() ? m_subMenus[static_cast<size_t>(index)].get() : nullptr;
}

// Records sit behind unique_ptr, so the returned address stays valid as item data while m_items
// grows. Pictures are dealt out by record index: with three of them, index 3 takes 3 % 3 = 0, the
// first picture again.
CKV_MenuItem* CKV_Menu::NewItem(const char* text, DWORD style, UINT id)
{
    auto item = std::make_unique<CKV_MenuItem>(text ? text : "", style, id);
    // Picture mode without pictures gives the entries none.
    if ((m_flags & KVM_FLG_PICTURES) && !m_pictures.empty())
        item->SetPicture(m_pictures[(m_items.size()) % m_pictures.size()].get());
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

CKV_MenuItem* CKV_Menu::ItemOf(ULONG_PTR data) const
{
    // Item data can come with a message from anywhere: only this menu's own records are used.
    for (const auto& item : m_items)
        if (reinterpret_cast<ULONG_PTR>(item.get()) == data)
            return item.get();
    return nullptr;
}

// Replaces flags and pictures, then appends the entries of the resource's first popup to those
// already present. Id 0 stops after the first step and succeeds, which AddSubMenu uses to hand its
// settings to a child.
bool CKV_Menu::LoadMenuResource(UINT resourceId, DWORD flags, const std::vector<CKV_DIB*>* pictures)
{
    m_flags = flags;
    m_pictures.clear();
    if (pictures) {
        for (CKV_DIB* picture : *pictures) {
            if (!picture || !picture->GetHeader())
                continue;
            auto copy = std::make_unique<CKV_DIB>();
            const RECT whole{0, 0, picture->Width(), picture->AbsHeight()};
            if (copy->CopyRect(picture, &whole))
                m_pictures.push_back(std::move(copy));
        }
    }
    if (resourceId == 0)
        return true;
    CMenu loaded;
    if (!loaded.LoadMenu(resourceId))
        return false;
    HMENU first = loaded.GetSubMenuHandle(0);
    if (first)
        CopyEntries(first, false);
    return first != nullptr;
}

void CKV_Menu::CopyItemsFrom(CMenu* source, DWORD flags)
{
    m_flags = flags;
    if (source)
        CopyEntries(source->GetSafeHmenu(), false);
}

void CKV_Menu::CopyFromMenuHandle(HMENU source)
{
    CopyEntries(source, true);
}

// An invalid handle gives a count of -1 and copies nothing. Sub-menus copy their own entries
// through this method with maskStates off.
void CKV_Menu::CopyEntries(HMENU source, bool maskStates)
{
    const int count = ::GetMenuItemCount(source);
    for (int position = 0; position < count; ++position) {
        const UINT at = static_cast<UINT>(position);
        const int length = std::max(::GetMenuStringA(source, at, nullptr, 0, MF_BYPOSITION), 0);
        std::string text(static_cast<size_t>(length) * 2 + 2, '\0');
        ::GetMenuStringA(source, at, text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
        const char* label = text.c_str();
        if (HMENU sub = ::GetSubMenu(source, position)) {
            AddSubMenu(sub, label, 0);
            continue;
        }
        const UINT state = ::GetMenuState(source, at, MF_BYPOSITION);
        const UINT id = ::GetMenuItemID(source, position);
        // Masking lets only bits 1, 2 and 8 of the state through, so 0x88 becomes 8. A separator
        // gets MF_SEPARATOR put back and id 0, by which measuring and drawing recognise it.
        if (!maskStates)
            AppendItem(state, id, label, 0);
        else if (state & MF_SEPARATOR)
            AppendItem((state & 0xB) | MF_SEPARATOR, 0, "", 0);
        else
            AppendItem(state & 0xB, id, label, 0);
    }
}

BOOL CKV_Menu::AppendItem(UINT menuFlags, UINT_PTR id, const char* text, DWORD style)
{
    CKV_MenuItem* item = NewItem(text, style, static_cast<UINT>(id));
    MeasureItemText(item);
    // In owner-draw mode the string argument carries the record's address, which comes back as
    // itemData in measure and draw requests.
    if (m_flags & KVM_FLG_OWNERDRAW)
        return ::AppendMenuA(m_hMenu, menuFlags | MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(item));
    return ::AppendMenuA(m_hMenu, menuFlags, id, text);
}

BOOL CKV_Menu::InsertItem(UINT position, UINT menuFlags, UINT_PTR idOrPopup, const char* text)
{
    // A popup entry's record carries its sub-menu's handle as id, as the menu names the entry,
    // so that it is measured and drawn as an entry and not as a separator.
    UINT id = (menuFlags & MF_BYPOSITION) ? 0u : position;
    if (menuFlags & MF_POPUP)
        id = static_cast<UINT>(idOrPopup);
    CKV_MenuItem* item = NewItem(text, menuFlags, id);
    MeasureItemText(item);
    if (m_flags & KVM_FLG_OWNERDRAW)
        return ::InsertMenuA(m_hMenu, position, menuFlags | MF_OWNERDRAW, idOrPopup, reinterpret_cast<LPCSTR>(item));
    return ::InsertMenuA(m_hMenu, position, menuFlags, idOrPopup, text);
}

// Fills the child before linking it in, and hands down the look last. m_nested is set only once
// the insert has worked: after a failed one the child still owns its popup and destroys it on
// return.
bool CKV_Menu::AddSubMenu(HMENU source, const char* text, DWORD style)
{
    auto measuring = std::make_unique<CKV_MenuItem>(text ? text : "", style, 0u);
    if ((m_flags & KVM_FLG_PICTURES) && !m_pictures.empty())
        measuring->SetPicture(m_pictures[m_items.size() % m_pictures.size()].get());
    MeasureItemText(measuring.get());
    // The record is about to move into the child, so m_widest must not point at it once the child
    // is gone.
    if (m_widest == measuring.get())
        m_widest = nullptr;
    auto child = std::make_unique<CKV_Menu>(nullptr, 1);
    std::vector<CKV_DIB*> pictures;
    for (const auto& picture : m_pictures)
        pictures.push_back(picture.get());
    child->LoadMenuResource(0, m_flags, &pictures);
    child->m_items.push_back(std::move(measuring));
    child->CopyEntries(source, false);
    const UINT position = static_cast<UINT>(std::max(GetMenuItemCount(), 0));
    if (!InsertItem(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(child->m_hMenu), text))
        return false;
    child->m_nested = true;
    child->ApplyLook(m_look, 0x7F);
    m_subMenus.push_back(std::move(child));
    return true;
}

// Entries go before the records their item data points at. DeleteMenu also destroys a popup's
// handle, which the nested child then merely lets go. A failed delete ends the loop, as the count
// would never reach 0.
void CKV_Menu::RemoveAllItems()
{
    while (GetMenuItemCount() > 0)
        if (!DeleteMenu(0, MF_BYPOSITION))
            break;
    m_subMenus.clear();
    m_widest = nullptr;
    m_items.clear();
}

// Reads the text from the record behind the item data. An entry without one, or an unknown item,
// gives 0 and leaves out unchanged.
int CKV_Menu::GetItemText(UINT item, CString& out, UINT flags)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!::GetMenuItemInfoA(m_hMenu, item, (flags & MF_BYPOSITION) != 0, &info))
        return 0;
    const CKV_MenuItem* record = ItemOf(info.dwItemData);
    if (!record)
        return 0;
    out = record->text;
    return out.GetLength();
}

// Returns the full length even when less is copied, so truncation can be detected: "Open" into a
// buffer of 4 stores "Ope" and a terminator and returns 4. A null buffer only asks for the length.
int CKV_Menu::GetItemText(UINT item, char* buffer, int length, UINT flags)
{
    CString text;
    const int full = GetItemText(item, text, flags);
    if (!buffer || length < 1)
        return full;
    const int copied = std::min(full, length - 1);
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return full;
}

// ---------------------------------------------------------------------------------------------
// Look

bool CKV_Menu::ApplyTemplate(const MenuTemplate* t)
{
    if (!t)
        return false;
    KVMenuLook look;
    look.entryWidth = t->entryWidth;
    look.entryHeight = t->entryHeight;
    look.textHeight = t->TextHeight;
    look.selTextHeight = t->SelTextHeight;
    look.textColor = t->TextColor;
    look.selTextColor = t->SelTextColor;
    look.disabledColor = t->disabledColor;
    look.selBkgColor = t->SelBkgColor;
    look.bkgColor = t->BkgColor;
    look.headColor = t->HeadColor;
    look.headTextColor = t->HeadTextColor;
    look.headULColor = t->HeadULColor;
    look.defaultItemColor = t->DefaultItemColor;
    look.selDefaultItemColor = t->SelDefaultItemColor;
    look.font = t->font;
    look.fontSelected = t->fontSelected;
    look.fontHeadline = t->fontHeadline;
    look.fontDefault = t->fontDefault;
    look.margins = t->ItemMargins;
    ApplyLook(look, t->options);
    return true;
}

// The order matters: margins come first because SetFont and SetTextHeights measure the widest
// record with them, and the default item style comes last because SetTextColors and SetFont
// overwrite its colours and font.
void CKV_Menu::ApplyLook(const KVMenuLook& look, DWORD o)
{
    if (o & 0x40)
        SetItemMargins(look.margins);
    if (o & 0x1) {
        SetTextColors(look.textColor, look.selTextColor);
        SetBackgroundColors(look.bkgColor, look.selBkgColor);
    }
    if (o & 0x2)
        SetDisabledColor(look.disabledColor);
    if (o & 0x4)
        SetFont(&look.font);
    if (o & 0x8)
        SetTextHeights(look.textHeight, look.selTextHeight);
    if (o & 0x10)
        SetHeadlineColors(look.headColor, look.headTextColor, look.headULColor);
    if (o & 0x20) {
        SetDefaultItemStyle(&look.fontDefault, look.defaultItemColor, look.selDefaultItemColor);
    }
}

void CKV_Menu::ForEachSubMenu(void (CKV_Menu::*apply)(COLORREF, COLORREF), COLORREF a, COLORREF b)
{
    for (auto& sub : m_subMenus)
        (sub.get()->*apply)(a, b);
}

// Also gives the default item the same colours, so a separate default style has to be set after
// this call.
void CKV_Menu::SetTextColors(COLORREF text, COLORREF selectedText)
{
    m_look.textColor = text;
    m_look.selTextColor = selectedText;
    m_look.defaultItemColor = text;
    m_look.selDefaultItemColor = selectedText;
    ForEachSubMenu(&CKV_Menu::SetTextColors, text, selectedText);
}

void CKV_Menu::SetBackgroundColors(COLORREF background, COLORREF selectedBackground)
{
    m_look.bkgColor = background;
    m_look.selBkgColor = selectedBackground;
    ForEachSubMenu(&CKV_Menu::SetBackgroundColors, background, selectedBackground);
    // Runs after the children, so this menu's brush, applied to sub-menus too, replaces the ones
    // they have just set.
    if (m_flags & KVM_FLG_CUSTOMBKGND)
        SetMenuBackground(background);
}

void CKV_Menu::SetDisabledColor(COLORREF color)
{
    m_look.disabledColor = color;
    for (auto& sub : m_subMenus)
        sub->SetDisabledColor(color);
}

// Derives all four fonts from one description: normal and selected take their heights from the
// look, headline and default keep the given height and turn bold. Cached fonts are dropped for
// Font to recreate, and the widest record is measured again as it may now need more room.
bool CKV_Menu::SetFont(const LOGFONT* font)
{
    if (!font)
        return false;
    m_look.font = WithHeight(*font, -m_look.textHeight);
    m_look.fontSelected = WithHeight(*font, -m_look.selTextHeight);
    m_look.fontHeadline = Bold(*font);
    m_look.fontDefault = Bold(*font);
    for (auto& f : m_fonts)
        f.reset();
    for (auto& sub : m_subMenus)
        sub->SetFont(font);
    if (m_widest)
        MeasureItemText(m_widest);
    return true;
}

// A negative lfHeight asks GDI for character height rather than cell height, so 12 is stored as
// -12. Headline and default fonts keep their heights.
void CKV_Menu::SetTextHeights(int textHeight, int selectedTextHeight)
{
    m_look.textHeight = textHeight;
    m_look.selTextHeight = selectedTextHeight;
    m_look.font.lfHeight = -textHeight;
    m_look.fontSelected.lfHeight = -selectedTextHeight;
    m_fonts[kNormal].reset();
    m_fonts[kSelected].reset();
    for (auto& sub : m_subMenus)
        sub->SetTextHeights(textHeight, selectedTextHeight);
    if (m_widest)
        MeasureItemText(m_widest);
}

void CKV_Menu::SetHeadlineColors(COLORREF background, COLORREF text, COLORREF underline)
{
    m_look.headColor = background;
    m_look.headTextColor = text;
    m_look.headULColor = underline;
    for (auto& sub : m_subMenus)
        sub->SetHeadlineColors(background, text, underline);
}

bool CKV_Menu::SetDefaultItemStyle(const LOGFONT* font, COLORREF color, COLORREF selectedColor)
{
    if (!font)
        return false;
    m_look.fontDefault = *font;
    m_look.defaultItemColor = color;
    m_look.selDefaultItemColor = selectedColor;
    m_fonts[kDefault].reset();
    for (auto& sub : m_subMenus)
        sub->SetDefaultItemStyle(font, color, selectedColor);
    return true;
}

void CKV_Menu::SetMenuBackground(COLORREF color)
{
    if (!m_user32)
        m_user32 = std::make_unique<CKVDLL>("USER32.DLL");
    auto setMenuInfo = reinterpret_cast<SetMenuInfoProc>(m_user32->GetProcAddress("SetMenuInfo"));
    if (!setMenuInfo)
        return;
    HBRUSH brush = ::CreateSolidBrush(color);
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    info.hbrBack = brush;
    // The old brush is deleted only after the menu has taken the new one. On failure the new brush
    // is deleted and the old one stays in use.
    if (!setMenuInfo(m_hMenu, &info)) {
        ::DeleteObject(brush);
        return;
    }
    if (m_brush)
        ::DeleteObject(m_brush);
    m_brush = brush;
}

// ---------------------------------------------------------------------------------------------
// Measuring and drawing

HFONT CKV_Menu::Font(FontKind kind)
{
    // A font is created at its first use and kept until a setter resets its slot. kind indexes
    // both arrays, so descriptions must follow the order of FontKind.
    auto& font = m_fonts[kind];
    if (!font) {
        const LOGFONT* descriptions[] = {&m_look.font, &m_look.fontSelected, &m_look.fontHeadline, &m_look.fontDefault};
        font = std::make_unique<CFont>();
        font->CreateFontIndirect(descriptions[kind]);
    }
    return static_cast<HFONT>(font->GetSafeHandle());
}

// The default is asked for by id, disabled entries included; if it opens a popup, the search goes
// on inside. -1 means there is none, and id 0 is excluded so that separators cannot match.
bool CKV_Menu::IsDefaultItem(const CKV_MenuItem& item) const
{
    const UINT id = ::GetMenuDefaultItem(m_hMenu, FALSE, GMDI_GOINTOPOPUPS | GMDI_USEDISABLED);
    return id != static_cast<UINT>(-1) && item.id != 0 && item.id == id;
}

// Widens the common entry size if this text needs more room; a narrower text changes nothing, so
// the size does not shrink here. With side margins of 4 and a text 120 pixels wide, the width is 4
// + 4 + 120 + 3 = 131, which replaces an entryWidth of 100.
void CKV_Menu::MeasureItemText(CKV_MenuItem* item)
{
    if (!item)
        return;
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetBkMode(dc, TRANSPARENT);
    const FontKind kind = item->IsHeadline() ? kHeadline : IsDefaultItem(*item) ? kDefault : kNormal;
    HGDIOBJ old = ::SelectObject(dc, Font(kind));
    const std::string text = std::string("     ") + item->text.GetString() + "  >";
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    const RECT& m = m_look.margins;
    const int width = m.left + m.right + size.cx + 3;
    if (width <= m_look.entryWidth)
        return;
    m_look.entryWidth = width;
    m_look.entryHeight = m.top + m.bottom + size.cy + 2;
    m_widest = item;
}

// In picture mode the picture sets the size, and a record without one leaves the request
// untouched. Otherwise entries share the common size, clamped at 0 because a negative int would
// become a huge UINT, and id 0 gets a height of 10.
void CKV_Menu::MeasureItem(MEASUREITEMSTRUCT* m)
{
    if (!m)
        return;
    const CKV_MenuItem* item = ItemOf(m->itemData);
    if (m_flags & KVM_FLG_PICTURES) {
        if (!item)
            return;
        const SIZE size = item->GetPictureSize();
        if (size.cx != -1)
            m->itemWidth = static_cast<UINT>(size.cx);
        if (size.cy != -1)
            m->itemHeight = static_cast<UINT>(size.cy);
        return;
    }
    const UINT id = item ? item->id : m->itemID;
    m->itemWidth = static_cast<UINT>(std::max(m_look.entryWidth, 0));
    m->itemHeight = id != 0 ? static_cast<UINT>(std::max(m_look.entryHeight, 0)) : 10u;
}

void CKV_Menu::DrawItem(DRAWITEMSTRUCT* d)
{
    if (!d)
        return;
    CKV_MenuItem* item = ItemOf(d->itemData);
    if (!item)
        return;
    CDC dc(d->hDC);
    const int saved = dc.SaveDC();
    if (item->IsHeadline())
        DrawHeadlineItem(&dc, d, item);
    else if (item->id != 0)
        DrawNormalItem(&dc, d, item);
    else
        DrawSeparator(&dc, d);
    // Restoring first lets the listeners paint over the finished entry with the original settings
    // of the device context.
    dc.RestoreDC(saved);
    CKV_MenuSender sender(this, m_hMenu);
    FireDrawItem(&sender, &dc, d, item);
}

void CKV_Menu::DrawHeadlineItem(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item)
{
    dc->SetBkMode(TRANSPARENT);
    Fill(dc, d->rcItem, m_look.headColor);
    dc->SetTextColor(m_look.headTextColor);
    DrawItemText(dc, d, item, false);
    if (item->style & 4)
        Line(dc, 5, d->rcItem.bottom - 2, d->rcItem.right - 5, d->rcItem.bottom - 2, m_look.headULColor);
}

void CKV_Menu::DrawSeparator(CDC* dc, DRAWITEMSTRUCT* d)
{
    const RECT& r = d->rcItem;
    Fill(dc, r, m_look.bkgColor);
    // The line sits at half height: an entry from 20 to 30 gets y = 25.
    const int y = r.top + (r.bottom - r.top) / 2;
    if (m_flags & KVM_FLG_WINDOWSSTYLE) {
        Line(dc, 4, y, r.right - 4, y, RGB(128, 128, 128));
        Line(dc, 4, y + 1, r.right - 4, y + 1, RGB(255, 255, 255));
        return;
    }
    Line(dc, r.left + 5, y, r.right - 5, y, m_look.textColor);
}

void CKV_Menu::DrawNormalItem(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item)
{
    const bool isDefault = IsDefaultItem(*item);
    dc->SetBkMode(TRANSPARENT);
    const COLORREF normalText = isDefault ? m_look.defaultItemColor : m_look.textColor;
    // A full draw paints the normal look first and, for a selected entry, the selected look over
    // it. ODA_SELECT without ODS_SELECTED means the selection has left, so the normal look is put
    // back.
    if (d->itemAction & ODA_DRAWENTIRE) {
        Fill(dc, d->rcItem, m_look.bkgColor);
        dc->SetTextColor(normalText);
        DrawItemText(dc, d, item, false);
    }
    if (d->itemState & ODS_SELECTED) {
        if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
            dc->SetBkColor(m_look.selBkgColor);
            Fill(dc, d->rcItem, m_look.selBkgColor);
            dc->SetTextColor(isDefault ? m_look.selDefaultItemColor : m_look.selTextColor);
            DrawItemText(dc, d, item, true);
        }
        return;
    }
    if (d->itemAction & ODA_SELECT) {
        Fill(dc, d->rcItem, m_look.bkgColor);
        dc->SetTextColor(normalText);
        DrawItemText(dc, d, item, false);
    }
}

void CKV_Menu::DrawItemText(CDC* dc, DRAWITEMSTRUCT* d, CKV_MenuItem* item, bool selected)
{
    RECT r = d->rcItem;
    r.left += m_look.margins.left;
    r.top += m_look.margins.top;
    r.right -= m_look.margins.right;
    r.bottom -= m_look.margins.bottom;
    dc->SetBkMode(TRANSPARENT);
    // Headline wins over default and default over selected, so a default entry keeps its font
    // while selected.
    FontKind kind = kNormal;
    if (item->IsHeadline())
        kind = kHeadline;
    else if (IsDefaultItem(*item))
        kind = kDefault;
    else if (selected && !(d->itemState & ODS_DISABLED))
        kind = kSelected;
    HGDIOBJ oldFont = dc->SelectObject(Font(kind));
    std::string text = std::string("     ") + item->text.GetString();
    if (item->style & MF_POPUP)
        text += "\t>>";
    if (d->itemState & ODS_CHECKED) {
        COLORREF color = m_look.textColor;
        if (d->itemState & ODS_SELECTED)
            color = m_look.selTextColor;
        if (d->itemState & ODS_DISABLED)
            color = m_look.disabledColor;
        if (item->style & 2)
            color = m_look.headTextColor;
        const int mid = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top) / 2;
        // Seven columns, each 1 pixel wide and 3 high, form the check mark. For an entry from 0 to
        // 20, mid is 10 and the tops run 9, 10, 11, 10, 9, 8, 7: a short stroke down, then a
        // longer one up.
        const int tops[7] = {mid - 1, mid, mid + 1, mid, mid - 1, mid - 2, mid - 3};
        for (int i = 0; i < 7; ++i) {
            const int x = d->rcItem.left + 4 + i;
            Fill(dc, RECT{x, tops[i], x + 1, tops[i] + 3}, color);
        }
    }
    if (!item->IsHeadline() && (d->itemState & ODS_DISABLED))
        dc->SetTextColor(m_look.disabledColor);
    const size_t tab = text.find('\t');
    // Splits at the first tab. In five spaces, "Open", a tab and "Ctrl+O" it is at index 9: the
    // shortcut is drawn right-aligned with two spaces of padding, and text is cut to 9 characters
    // for the last draw. A popup's arrow takes the same path.
    if (tab != std::string::npos) {
        text += "  ";
        const std::string shortcut = text.substr(tab + 1);
        RECT right = r;
        dc->DrawText(shortcut.c_str(), static_cast<int>(shortcut.size()), &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        text.resize(tab);
    }
    if (m_flags & KVM_FLG_PICTURES) {
        const SIZE size = item->GetPictureSize();
        if (size.cx > 0) {
            const int x = r.left + (r.right - r.left - size.cx) / 2;
            // A selected picture goes to a work layer and is then combined with the selection
            // background by XOR. A picture wider than r, say 120 in a width of 100, would start 10
            // pixels left of it and is drawn directly.
            if ((d->itemState & ODS_SELECTED) && size.cx <= r.right - r.left) {
                CKVDCLayer work(dc->GetSafeHdc(), r, true);
                CDC workDC(work.GetHDC());
                item->DrawPicture(POINT{x, r.top}, &workDC);
                dc->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &workDC, r.left, r.top, SRCINVERT);
            } else {
                item->DrawPicture(POINT{x, r.top}, dc);
            }
            r.left += size.cx;
        }
    }
    r.left += 3;
    dc->DrawText(text.c_str(), static_cast<int>(text.size()), &r, DT_VCENTER | DT_SINGLELINE);
    // The cached font must leave the device context, because a later setter may delete it.
    dc->SelectObject(oldFont);
}

// Measure requests name a popup entry by its handle cut to UINT, so ids and sub-menu handles are
// both compared. Own entries come before the children, searched depth first; with duplicate ids
// the first menu found wins.
CKV_Menu* CKV_Menu::FindMenuOfItem(UINT id)
{
    const int count = GetMenuItemCount();
    for (int position = 0; position < count; ++position) {
        HMENU sub = ::GetSubMenu(m_hMenu, position);
        if (::GetMenuItemID(m_hMenu, position) == id || (sub && static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) == id))
            return this;
    }
    for (auto& sub : m_subMenus)
        if (CKV_Menu* found = sub->FindMenuOfItem(id))
            return found;
    return nullptr;
}

// A menu's measure request carries no menu handle, so the holder is searched by item id in the
// tracked popup. The holder itself must measure, since ItemOf knows only its own records. False
// means that no menu or control was found to take the request.
bool CKV_Menu::RouteMeasureItem(CWnd* window, int controlId, MEASUREITEMSTRUCT* item)
{
    if (!window || !item)
        return false;
    if (item->CtlType == ODT_MENU) {
        HWND owner = nullptr;
        HMENU tracked = CMenu::GetTrackingMenu(&owner);
        // No window has a menu bar: only the popup this window tracks is searched.
        auto* menu = owner == window->GetSafeHwnd() ? dynamic_cast<CKV_Menu*>(CMenu::FromHandlePermanent(tracked))
                                                    : nullptr;
        CKV_Menu* holder = menu ? menu->FindMenuOfItem(item->itemID) : nullptr;
        if (!holder)
            return false;
        holder->MeasureItem(item);
        return true;
    }
    // Requests of other types belong to a child control, which gets them back as a reflected
    // message.
    HWND child = ::GetDlgItem(window->GetSafeHwnd(), controlId);
    if (!child)
        return false;
    ::SendMessageA(child, OCM_MEASUREITEM, static_cast<WPARAM>(controlId), reinterpret_cast<LPARAM>(item));
    return true;
}
