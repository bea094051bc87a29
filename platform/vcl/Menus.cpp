/*
 * Turns trees of TMenuItem objects into window-system popup menus and leads the system's messages
 * back to the items. TPopupMenu::Popup builds the menu handles through TMenuBuilder and tracks
 * them with the popup-list window as owner; that window's procedure then answers hints, choices,
 * opening sub-menus and owner-drawn entries. Two tables connect handles and numbers to items: the
 * registry maps a command to a living item, and ShownMenus maps a sub-menu handle to the item it
 * was built from. Item destructors remove themselves from both, so a late message finds no item
 * instead of a freed one. One flag keeps a second popup from starting while one is tracked.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

// The shift flags are added on top of the key: 'N' (0x4E) with ssCtrl gives 0x404E.
TShortCut ShortCut(WORD key, TShiftState shift)
{
    // The high byte is where the shift flags go, so a key reaching into it would read back as a
    // different shortcut.
    if (key & 0xFF00)
        return scNone;
    TShortCut result = key;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

TShortCut ShortCutFromMessage(const TWMKey& message)
{
    return ShortCut(message.CharCode, KeyboardStateToShiftState());
}

namespace {

// Null means the key has no fixed name here; ShortCutToText then tries letters, digits, function
// keys and the numeric pad.
const char* KeyName(WORD key)
{
    switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DIVIDE: return "Num /";
    default: return nullptr;
    }
}

} // namespace

// Splits the number back into key and flags: 0x6051 has the key 0x51 ('Q') and the bits 0x2000 and
// 0x4000, which gives "Shift+Ctrl+Q". A function key is counted from VK_F1, so 0x73 becomes 0x73 -
// 0x70 + 1, "F4".
AnsiString ShortCutToText(TShortCut shortCut)
{
    const WORD key = shortCut & 0xFF;
    std::string name;
    if (const char* known = KeyName(key))
        name = known;
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = std::string(1, static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F1 + 23)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        name = "Num " + std::to_string(key - VK_NUMPAD0);
    // A key without a name gives an empty text even when shift flags are set, so no caller shows a
    // bare "Ctrl+".
    if (name.empty())
        return AnsiString();
    std::string prefix;
    if (shortCut & scShift)
        prefix += "Shift+";
    if (shortCut & scCtrl)
        prefix += "Ctrl+";
    if (shortCut & scAlt)
        prefix += "Alt+";
    return AnsiString(prefix + name);
}

// ---------------------------------------------------------------------------------------------
// Items

namespace {

// The living items by command. Commands stay below 0x10000 (WM_COMMAND carries 16 bits) and are
// handed out in turn, so a stale command rarely names a newer item.
struct ItemRegistry {
    std::unordered_map<UINT, TMenuItem*> byCommand;
    // Runs from 1 to 0xFFFE and then starts again at 1; 0 is not handed out, as it stands for "no
    // command".
    UINT next = 1;

    // Tries the numbers in turn, skipping those a living item still holds. The loop is long enough
    // to meet every number once; 0 comes back only when all are taken.
    UINT Register(TMenuItem* item)
    {
        for (UINT tries = 0; tries < 0xFFFF; ++tries) {
            const UINT command = next;
            next = next >= 0xFFFE ? 1 : next + 1;
            if (byCommand.emplace(command, item).second)
                return command;
        }
        return 0;
    }
};

// The registry is never deleted, so an item destroyed while the program exits can still take
// itself out of it.
ItemRegistry& RegistryMenus()
{
    static auto* registry = new ItemRegistry;
    return *registry;
}

// The sub-menus of the popup being shown, each with the item whose sub-items it holds.
std::unordered_map<HMENU, TMenuItem*>& ShownMenus()
{
    static auto* menus = new std::unordered_map<HMENU, TMenuItem*>;
    return *menus;
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner)
{
    m_command = RegistryMenus().Register(this);
}

// The order matters. The item leaves its parent first, so the parent keeps no pointer to it; Clear
// then frees the sub-items while m_items still exists, because each of them calls back into
// Remove. Erasing the handle is what tells InitPopup that an item was freed by its own click.
TMenuItem::~TMenuItem()
{
    MarkDestroying();
    if (m_parent)
        m_parent->Remove(this);
    Clear();
    if (m_handle)
        ShownMenus().erase(m_handle);
    RegistryMenus().byCommand.erase(m_command);
}

// Menu entries carry the command, not a pointer, so a message for an item freed in the meantime
// ends here with null.
TMenuItem* TMenuItem::FindByCommand(UINT command)
{
    auto& byCommand = RegistryMenus().byCommand;
    auto it = byCommand.find(command);
    return it == byCommand.end() ? nullptr : it->second;
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// Searches the direct sub-items only and returns the first match. The wanted text is lowered but
// its "&" are kept, so it must be given as displayed: "save & exit" finds "&Save && Exit", whose
// first "&" is dropped and whose "&&" becomes one.
TMenuItem* TMenuItem::Find(const AnsiString& caption) const
{
    const auto plain = [](const AnsiString& text) {
        std::string out;
        const std::string& s = text.str();
        for (std::size_t i = 0; i < s.size(); ++i) {
            // "&&" stands for one "&"; a single "&" only marks the key.
            if (s[i] == '&' && !(i + 1 < s.size() && s[i + 1] == '&'))
                continue;
            if (s[i] == '&')
                ++i;
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        }
        return out;
    };
    std::string wanted = caption.str();
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (TMenuItem* item : m_items)
        if (plain(item->m_caption) == wanted)
            return item;
    return nullptr;
}

// Unchecking leaves the siblings alone, so a radio group may have no checked item.
void TMenuItem::SetChecked(bool checked)
{
    m_checked = checked;
    if (checked && m_radioItem)
        TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool radio)
{
    m_radioItem = radio;
    if (radio && m_checked)
        TurnSiblingsOff();
}

// A checked radio item that moves to another group takes the check over from that group's items,
// just as when it is checked or made a radio item.
void TMenuItem::SetGroupIndex(BYTE group)
{
    m_groupIndex = group;
    if (m_radioItem && m_checked)
        TurnSiblingsOff();
}

// Writes m_checked directly: going through SetChecked is not needed, since an item being unchecked
// affects no others. Siblings that are not radio items keep their check even with the same group
// number.
void TMenuItem::TurnSiblingsOff()
{
    if (!m_parent)
        return;
    for (TMenuItem* sibling : m_parent->m_items)
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
            sibling->m_checked = false;
}

// Only a root item has m_menu set, so the climb has to reach the top before reading it.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_menu;
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    // A root item belongs to its menu, which frees it, so it can't be moved under another item.
    if (!item || item->m_menu)
        return;
    // Refuses this item itself and everything above it; a cycle would make GetParentMenu and the
    // recursive builders run forever.
    for (const TMenuItem* above = this; above; above = above->m_parent)
        if (above == item)
            return;
    if (item->m_parent) {
        // Removing the item first shifts the later ones down by one. With A, B, C, Insert(2, A)
        // means "before C": the index becomes 1 and the result is B, A, C.
        if (item->m_parent == this && index > IndexOf(item))
            --index;
        item->m_parent->Remove(item);
    }
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_parent = nullptr;
}

// The destructor takes the sub-item out of m_items; an index out of range deletes null, which does
// nothing.
void TMenuItem::Delete(int index)
{
    delete Items(index);
}

void TMenuItem::Clear()
{
    // Ends because each deleted sub-item removes itself from m_items through its destructor; an
    // iterator over the list would be invalidated by that.
    while (!m_items.empty())
        delete m_items.back();
}

void TMenuItem::Click()
{
    // Calls a copy, since the handler may free this item and its OnClick member while it runs.
    const TNotifyEvent handler = OnClick;
    if (handler)
        handler(this);
}

// ---------------------------------------------------------------------------------------------
// Menus

TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(std::make_unique<TMenuItem>(nullptr))
{
    // Marks the root: GetParentMenu reads the menu from here, and Insert refuses to move an item
    // that has it.
    m_items->m_menu = this;
}

TMenu::~TMenu()
{
    MarkDestroying();
    m_items.reset();
}

// Builds window-system menus from item trees.
struct TMenuBuilder {
    // Only entries with a picture are drawn by MeasureEntry and DrawEntry; the system draws the
    // others from their text.
    static bool OwnerDrawn(const TMenuItem* item)
    {
        const TMenu* menu = item->GetParentMenu();
        return menu && menu->Images() && item->ImageIndex() >= 0 && !item->IsLine();
    }

    static std::string EntryText(const TMenuItem* item)
    {
        std::string text = item->Caption().str();
        // The system puts what follows the tab in a column of its own, lined up over all entries
        // of the menu.
        if (item->ShortCut() != scNone)
            text += "\t" + ShortCutToText(item->ShortCut()).str();
        return text;
    }

    // Appends an entry for each visible sub-item of item to menu (a popup entry for an item with
    // sub-items).
    static void Fill(HMENU menu, TMenuItem* item)
    {
        for (TMenuItem* sub : item->m_items) {
            if (!sub->Visible())
                continue;
            if (sub->IsLine()) {
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            const std::string text = EntryText(sub);
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_DATA;
            info.fType = (OwnerDrawn(sub) ? MFT_OWNERDRAW : MFT_STRING) | (sub->RadioItem() ? MFT_RADIOCHECK : 0u);
            info.fState = (sub->Checked() ? MFS_CHECKED : 0u) | (sub->Enabled() ? 0u : MFS_GRAYED);
            info.wID = sub->Command();
            // The command is stored a second time as item data, because measure and draw messages
            // hand over only that, and ShowMenuHint gets a position instead of a command for an
            // entry that opens a sub-menu.
            info.dwItemData = sub->Command();
            info.dwTypeData = const_cast<char*>(text.c_str());
            // An item without sub-items at this moment becomes a plain entry. A handler that fills
            // a sub-menu as it opens therefore needs at least one sub-item already there.
            if (sub->Count() > 0) {
                info.fMask |= MIIM_SUBMENU;
                info.hSubMenu = Build(sub);
            }
            InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
        }
    }

    static HMENU Build(TMenuItem* item)
    {
        HMENU menu = CreatePopupMenu();
        if (!menu)
            return nullptr;
        // Recorded before Fill, so that the item's handle and the table agree for every level
        // built below it.
        item->m_handle = menu;
        ShownMenus()[menu] = item;
        Fill(menu, item);
        return menu;
    }

    // Builds the entries of a shown sub-menu again from its item's sub-items.
    static void Refill(HMENU menu, TMenuItem* item)
    {
        // Only the levels below are forgotten, since the item's own handle is the one being
        // opened. This comes before DeleteMenu, which destroys the sub-menus and leaves their
        // handles free for reuse.
        for (TMenuItem* sub : item->m_items)
            Forget(sub);
        while (GetMenuItemCount(menu) > 0)
            DeleteMenu(menu, 0, MF_BYPOSITION);
        Fill(menu, item);
    }

    // Forgets the sub-menus of a popup that closed.
    static void Forget(TMenuItem* item)
    {
        // Clears only the bookkeeping; destroying the handles is left to DeleteMenu or
        // DestroyMenu. An item that was never built, such as a hidden one, has no handle to erase.
        if (item->m_handle)
            ShownMenus().erase(item->m_handle);
        item->m_handle = nullptr;
        for (TMenuItem* sub : item->m_items)
            Forget(sub);
    }
};

// ---------------------------------------------------------------------------------------------
// The popup-list window

namespace {

constexpr const char* kPopupListClass = "TPopupListWindow";
constexpr int kImageGap = 4;
constexpr int kTextGap = 8;

HWND g_popupList = nullptr;
// True while a popup menu is tracked: one at a time, as the window system allows.
bool g_trackingMenus = false;

TImageList* ImagesOf(const TMenuItem* item)
{
    const TMenu* menu = item->GetParentMenu();
    return menu ? menu->Images() : nullptr;
}

// A stock font, so nobody deletes it. Measuring and drawing both use it, which keeps the widths in
// agreement.
HFONT EntryFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void MeasureEntry(MEASUREITEMSTRUCT& mis)
{
    const TMenuItem* item = TMenuItem::FindByCommand(static_cast<UINT>(mis.itemData));
    TImageList* images = item ? ImagesOf(item) : nullptr;
    if (!images)
        return;
    SIZE caption{0, 0};
    SIZE shortCut{0, 0};
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, EntryFont());
        RECT r{0, 0, 0, 0};
        // Measured with DrawText so that the "&" marking the key adds no width, as it is drawn by
        // the same rule.
        DrawTextA(dc, item->Caption().c_str(), item->Caption().Length(), &r, DT_SINGLELINE | DT_CALCRECT);
        caption = SIZE{r.right - r.left, r.bottom - r.top};
        const AnsiString keys = ShortCutToText(item->ShortCut());
        if (!keys.IsEmpty())
            GetTextExtentPoint32A(dc, keys.c_str(), keys.Length(), &shortCut);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    const int keysWidth = shortCut.cx > 0 ? kTextGap * 2 + shortCut.cx : 0;
    // With a 16-pixel picture, a caption of 40 and a shortcut of 30, this is 4 + 16 + 8 + 40 + (16
    // + 30) + 8 = 122. DrawEntry uses the same gaps, so a change here has to be made there too.
    mis.itemWidth = static_cast<UINT>(kImageGap + images->Width() + kTextGap + caption.cx + keysWidth + kTextGap);
    mis.itemHeight = static_cast<UINT>(std::max<LONG>(images->Height() + 2 * 2, caption.cy + 6));
}

void DrawEntry(const DRAWITEMSTRUCT& dis)
{
    const TMenuItem* item = TMenuItem::FindByCommand(static_cast<UINT>(dis.itemData));
    TImageList* images = item ? ImagesOf(item) : nullptr;
    if (!images)
        return;
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    const bool greyed = (dis.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    TCanvas canvas;
    canvas.SetHandle(dis.hDC);
    const TRect r(dis.rcItem);
    canvas.Brush()->SetColor(selected ? clHighlight : (clSystemColor | COLOR_MENU));
    canvas.FillRect(r);
    const int imageLeft = r.left + kImageGap;
    const int imageTop = r.top + (r.Height() - images->Height()) / 2;
    // The system puts no check mark on an owner-drawn entry, so a frame around the picture shows
    // the check.
    if (item->Checked()) {
        canvas.Brush()->SetColor(clSystemColor | COLOR_BTNSHADOW);
        canvas.FrameRect(TRect(imageLeft - 1, imageTop - 1, imageLeft + images->Width() + 1,
                               imageTop + images->Height() + 1));
    }
    images->Draw(&canvas, imageLeft, imageTop, item->ImageIndex(), !greyed);
    const int colour = greyed ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    HGDIOBJ oldFont = SelectObject(dis.hDC, EntryFont());
    const int oldMode = SetBkMode(dis.hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dis.hDC, GetSysColor(colour));
    // Caption and shortcut share this rectangle, one aligned left and the other right; the width
    // from MeasureEntry keeps them apart.
    RECT text{imageLeft + images->Width() + kTextGap, r.top, r.right - kTextGap, r.bottom};
    DrawTextA(dis.hDC, item->Caption().c_str(), item->Caption().Length(), &text, DT_SINGLELINE | DT_VCENTER);
    const AnsiString keys = ShortCutToText(item->ShortCut());
    if (!keys.IsEmpty())
        DrawTextA(dis.hDC, keys.c_str(), keys.Length(), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    SetTextColor(dis.hDC, oldColour);
    SetBkMode(dis.hDC, oldMode);
    SelectObject(dis.hDC, oldFont);
    // The DC belongs to the system, so the canvas gives it up before its destructor runs.
    canvas.SetHandle(nullptr);
}

// A sub-menu about to open: its item's Click first, then its entries as the items are now.
void InitPopup(HMENU menu)
{
    auto it = ShownMenus().find(menu);
    if (it == ShownMenus().end())
        return;
    TMenuItem* item = it->second;
    item->Click();
    // Looked up again by handle, because after Click the item pointer may be dangling and can only
    // be compared, not used.
    it = ShownMenus().find(menu);
    if (it == ShownMenus().end() || it->second != item)
        return; // the item went with its own click
    TMenuBuilder::Refill(menu, item);
}

// The application's status text for a highlighted entry (entry: the command, or the position of
// an entry that opens a sub-menu); an empty one when the popup closes.
void ShowMenuHint(UINT entry, UINT flags, HMENU menu)
{
    if (!Application)
        return;
    // Flags of 0xFFFF with no menu are the system's sign that the menu has closed.
    if ((flags == 0xFFFF && !menu) || (flags & MF_SEPARATOR)) {
        Application->SetHint(AnsiString());
        return;
    }
    UINT command = entry;
    // Here entry is a position, so the command is read from the item data Fill stored; 0 on
    // failure finds no item and clears the hint.
    if (flags & MF_POPUP) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA;
        command = GetMenuItemInfoA(menu, entry, TRUE, &info) ? static_cast<UINT>(info.dwItemData) : 0;
    }
    const TMenuItem* item = TMenuItem::FindByCommand(command);
    AnsiString hint = item ? GetLongHint(item->Hint()) : AnsiString();
    // The shortcut is added only to a hint that has text: "Open a file" with Ctrl+O becomes "Open
    // a file (Ctrl+O)".
    if (!hint.IsEmpty() && Application->HintShortCuts() && item->ShortCut() != scNone)
        hint = AnsiString(hint.str() + " (" + ShortCutToText(item->ShortCut()).str() + ")");
    Application->SetHint(hint);
}

LRESULT CALLBACK PopupListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MENUSELECT:
        ShowMenuHint(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_COMMAND:
        // Both zero means a menu choice; accelerators and controls set one of them. The choice may
        // arrive after Popup has returned and its handles are forgotten, which is why the lookup
        // goes by command.
        if (HIWORD(wParam) == 0 && lParam == 0) {
            if (TMenuItem* item = TMenuItem::FindByCommand(LOWORD(wParam)))
                item->Click();
            return 0;
        }
        break;
    case WM_INITMENUPOPUP:
        InitPopup(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mis && mis->CtlType == ODT_MENU) {
            MeasureEntry(*mis);
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->CtlType == ODT_MENU) {
            DrawEntry(*dis);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

HWND PopupListWindow()
{
    // The window is made again if it was destroyed since the last popup.
    if (g_popupList && IsWindow(g_popupList))
        return g_popupList;
    WNDCLASSA wc{};
    // Registers the class only once, even when the window has to be made again.
    if (!GetClassInfoA(nullptr, kPopupListClass, &wc)) {
        wc.lpfnWndProc = PopupListProc;
        wc.lpszClassName = kPopupListClass;
        RegisterClassA(&wc);
    }
    g_popupList = CreateWindowExA(WS_EX_TOOLWINDOW, kPopupListClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    return g_popupList;
}

// ---------------------------------------------------------------------------------------------
// Popup menus

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

// Popup holds its own share of this flag and can read it after the menu object is gone.
TPopupMenu::~TPopupMenu()
{
    *m_alive = false;
}

void TPopupMenu::DoPopup()
{
    const TNotifyEvent handler = OnPopup;
    if (handler)
        handler(this);
}

// Returns without showing anything if another popup is tracked or a window or menu can't be made.
// Handlers run both in DoPopup and during tracking, and any of them may free this menu, so members
// are touched afterwards only when the flag still says it lives.
void TPopupMenu::Popup(int x, int y)
{
    if (g_trackingMenus)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    DoPopup();
    if (!*alive || g_trackingMenus)
        return;
    HWND owner = PopupListWindow();
    if (!owner)
        return;
    TMenuItem* root = Items();
    HMENU menu = TMenuBuilder::Build(root);
    if (!menu)
        return;
    g_trackingMenus = true;
    // Blocks until the popup closes, while PopupListProc receives the menu's messages.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    g_trackingMenus = false;
    // Also destroys the sub-menus attached to it. The handle is a local, so this works even if the
    // menu object was freed.
    DestroyMenu(menu);
    // If the menu is gone, the item destructors have already taken their handles out of
    // ShownMenus.
    if (*alive)
        TMenuBuilder::Forget(root);
}
