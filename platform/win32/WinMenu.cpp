// Menus: handles never reused, entries, states, the default entry, menu information and menus
// read from the standard menu template.
#include "platform/win32/WinMenuInternal.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinResource.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

using lwplatform::detail::Menu;
using lwplatform::detail::MenuItem;
using lwplatform::detail::FindMenu;

// Keeps the menus in one process-wide table from handle to menu object, which the calls here look
// up, read and change. A handle is a number, not a pointer, so a stale one is simply not found,
// and Valid then sets ERROR_INVALID_MENU_HANDLE. Calls that address an entry mostly go through
// Locate, and a search by command may land in a sub-menu rather than in the menu the caller named.
// New entries are built apart by ItemOfFlags or ApplyRecord, and InsertAt places them only once
// they are accepted. Entries link sub-menus by handle, so an entry can outlast its sub-menu and
// readers check the link with FindMenu. Templates are turned into menus through the same public
// calls.
struct RegistryWinMenu {
    std::unordered_map<ULONG_PTR, std::unique_ptr<Menu>> menus;
    // The first handle lies above every 16-bit value, so a popup entry's id, taken from its
    // handle, does not start out among the command words of a template (at most 0xFFFF). Zero is
    // never a handle, so a lookup of null finds nothing.
    ULONG_PTR next = 0x10000; // handles count up and are never given out twice
};

RegistryWinMenu& RWinMenu()
{
    // Allocated once and never deleted, so menu calls made while static objects are being
    // destroyed still find the table.
    static auto* registry = new RegistryWinMenu;
    return *registry;
}

HMENU NewMenu(bool popup)
{
    RegistryWinMenu& r = RWinMenu();
    const ULONG_PTR value = r.next++;
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    // The table owns the menu through a pointer, so a Menu* stays valid while other menus are
    // added; only destroying that menu ends it.
    r.menus.emplace(value, std::move(menu));
    return reinterpret_cast<HMENU>(value);
}

// Lookup for the public calls: unlike FindMenu it records the error, so internal walks that expect
// stale links use FindMenu and leave the caller's last error alone.
Menu* Valid(HMENU menu)
{
    Menu* m = FindMenu(menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// An entry found by position or by command (through the sub-menus, a popup entry's own command
// after its sub-menu's entries).
struct Found {
    Menu* menu = nullptr;
    HMENU handle = nullptr;
    // An index rather than a reference, because inserting into or erasing from the entries moves
    // them. The position holds only until the menu's entries change.
    std::size_t index = 0;
    MenuItem& item() const { return menu->items[index]; }
};

// Searches depth first and returns the first match together with the menu that really holds it. A
// stale sub-menu handle counts as an empty sub-menu, and the depth limit bounds the recursion.
std::optional<Found> ByCommand(HMENU handle, UINT id, int depth)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 64)
        return std::nullopt;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.subMenu)
            if (auto inner = ByCommand(item.subMenu, id, depth + 1))
                return inner;
        // Separators are passed over because they commonly carry id 0, and a search for command 0
        // would otherwise stop at one.
        if (item.id == id && !lwplatform::detail::IsSeparator(item))
            return Found{menu, handle, i};
    }
    return std::nullopt;
}

// Finds the entry a call means. A position counts only within the named menu, while a command is
// also searched in its sub-menus. A bad handle sets the last error; a missing entry gives an empty
// result without setting it.
std::optional<Found> Locate(HMENU handle, UINT item, UINT flags)
{
    Menu* menu = Valid(handle);
    if (!menu)
        return std::nullopt;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return std::nullopt;
        return Found{menu, handle, item};
    }
    return ByCommand(handle, item, 0);
}

// True when `inner` is `outer` or one of its sub-menus (a menu may not hold itself).
bool Contains(HMENU outer, HMENU inner, int depth)
{
    if (outer == inner)
        return true;
    Menu* menu = FindMenu(outer);
    if (!menu || depth > 64)
        return false;
    for (const MenuItem& item : menu->items)
        if (item.subMenu && Contains(item.subMenu, inner, depth + 1))
            return true;
    return false;
}

// Takes a menu out of the table, then does the same for its sub-menus. A handle already gone is
// passed over, so a sub-menu destroyed earlier, or linked from two entries, does no harm.
void Destroy(HMENU handle, int depth)
{
    RegistryWinMenu& r = RWinMenu();
    auto it = r.menus.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == r.menus.end() || depth > 64)
        return;
    // The menu is moved out and its table entry erased before the recursion, so the entries being
    // walked stay alive while the table changes, and a link back to this handle finds nothing.
    std::unique_ptr<Menu> menu = std::move(it->second);
    r.menus.erase(it);
    for (const MenuItem& item : menu->items)
        if (item.subMenu)
            Destroy(item.subMenu, depth + 1);
}

// The entry the legacy calls describe with their flags and argument.
bool ItemOfFlags(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text, MenuItem& item)
{
    item = MenuItem{};
    // Type and state bits are picked out separately, because flags also carries bits that belong
    // to the call, such as MF_BYPOSITION and MF_POPUP, which must not be stored in the entry.
    item.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_BITMAP | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(newItem);
        // The sub-menu must exist and must not contain the target menu. Appending A to B when A
        // already holds B is refused, since it would close a loop.
        if (!FindMenu(sub) || Contains(sub, menu, 0)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        item.subMenu = sub;
    }
    // For a popup entry this is the low 32 bits of the sub-menu's handle, which is how such an
    // entry is found by command.
    item.id = static_cast<UINT>(newItem);
    // An owner-drawn entry keeps the text argument as a plain value for the owner and never reads
    // it as a string, so it need not point at text.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text)
        item.text = text;
    return true;
}

// Places a finished entry. By position, anything past the end is cut back to the end: position 9
// in a menu of 3 entries appends. By command, the entry goes before the one found, in whichever
// menu holds that one.
bool InsertAt(HMENU handle, UINT position, UINT flags, MenuItem item)
{
    Menu* menu = Valid(handle);
    if (!menu)
        return false;
    if (flags & MF_BYPOSITION) {
        const std::size_t at = std::min<std::size_t>(position, menu->items.size());
        menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return true;
    }
    // Without MF_BYPOSITION this value means append, so it is tested before the search and cannot
    // be taken for a command.
    if (position == 0xFFFFFFFFu) {
        menu->items.push_back(std::move(item));
        return true;
    }
    auto found = ByCommand(handle, position, 0);
    if (!found)
        return false;
    found->menu->items.insert(found->menu->items.begin() + static_cast<std::ptrdiff_t>(found->index), std::move(item));
    return true;
}

// Copies text into a caller's buffer of `size` bytes, never cutting a UTF-8 sequence.
std::size_t CopyText(const std::string& text, LPSTR out, std::size_t size)
{
    if (!out || size == 0)
        return 0;
    std::size_t n = std::min(text.size(), size - 1);
    // text[n] is the first byte left out; if it continues a sequence, the cut moves back to that
    // sequence's start. With "a" and a two-byte letter in a buffer of 3, n starts at 2, text[2] is
    // a continuation byte, and only "a" is copied.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

bool HasString(UINT type)
{
    return !(type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
}

// The smallest record accepted: everything before hbmpItem. Callers that use the shorter record
// without that last field still work, and no code here reads it.
constexpr UINT kRecordSize = offsetof(MENUITEMINFOA, hbmpItem);

// Applies the fields of a record to an entry; false for a sub-menu handle that is no menu.
bool ApplyRecord(HMENU menu, const MENUITEMINFOA& info, MenuItem& item)
{
    // The sub-menu is checked before anything is written, so a refused record leaves the entry as
    // it was. A null handle is accepted and unlinks the sub-menu without destroying it.
    if (info.fMask & MIIM_SUBMENU) {
        if (info.hSubMenu && (!FindMenu(info.hSubMenu) || Contains(info.hSubMenu, menu, 0))) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        item.subMenu = info.hSubMenu;
        // Without an id of its own a popup entry takes the one ItemOfFlags would give it, its
        // handle's value, so both ways of inserting can be searched alike.
        if (item.subMenu && !(info.fMask & MIIM_ID))
            item.id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(item.subMenu));
    }
    if (info.fMask & (MIIM_FTYPE | MIIM_TYPE))
        item.type = info.fType & ~(MF_POPUP | MF_STRING);
    // MIIM_TYPE sets type and text together, but the text only when the new type has one; for
    // other types dwTypeData is not read as a string. A null pointer gives an empty text.
    if ((info.fMask & MIIM_STRING) || ((info.fMask & MIIM_TYPE) && HasString(info.fType)))
        item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE)
        item.state = info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (info.fMask & MIIM_ID)
        item.id = info.wID;
    if (info.fMask & MIIM_DATA)
        item.data = info.dwItemData;
    // Cleared by every accepted record, even one that changes only the state.
    item.measured = false;
    return true;
}

// Finds the first entry marked as default and lets it decide; later entries are not tried. If it
// opens a sub-menu without a default of its own, the popup entry itself is the answer. With
// byPosition, an answer from a sub-menu is the position inside that sub-menu.
UINT DefaultOf(HMENU handle, UINT byPosition, UINT flags, int depth)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 64)
        return 0xFFFFFFFFu;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (!(item.state & MFS_DEFAULT))
            continue;
        // A disabled default ends the search with "none" instead of passing on to another entry.
        if (lwplatform::detail::IsDisabled(item) && !(flags & GMDI_USEDISABLED))
            return 0xFFFFFFFFu;
        if (item.subMenu && (flags & GMDI_GOINTOPOPUPS)) {
            const UINT inner = DefaultOf(item.subMenu, byPosition, flags, depth + 1);
            if (inner != 0xFFFFFFFFu)
                return inner;
        }
        return byPosition ? static_cast<UINT>(i) : item.id;
    }
    return 0xFFFFFFFFu;
}

// Copies only the fields named in the mask, so the others keep their values. The same record is
// passed down unchanged, so the sub-menus of sub-menus are reached too.
void ApplyInfo(HMENU handle, const MENUINFO& info, int depth)
{
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 64)
        return;
    if (info.fMask & MIM_BACKGROUND)
        menu->background = info.hbrBack;
    if (info.fMask & MIM_STYLE)
        menu->style = info.dwStyle;
    if (info.fMask & MIM_MAXHEIGHT)
        menu->maxHeight = info.cyMax;
    if (info.fMask & MIM_HELPID)
        menu->helpId = info.dwContextHelpID;
    if (info.fMask & MIM_MENUDATA)
        menu->menuData = info.dwMenuData;
    if (!(info.fMask & MIM_APPLYTOSUBMENUS))
        return;
    for (const MenuItem& item : menu->items)
        if (item.subMenu)
            ApplyInfo(item.subMenu, info, depth + 1);
}

// ---------------------------------------------------------------------------------------------
// The standard menu template, read no further than its block.
class TemplateReader {
public:
    TemplateReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Word(WORD& v)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap, whereas adding to m_pos could
        // when the limit is the largest size_t.
        if (m_size - m_pos < 2)
            return false;
        v = lw::LoadLE16(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    // Collects the code units up to the zero and converts them in one go, so that surrogate pairs
    // become one character. If the block ends before the zero, it fails and leaves out untouched.
    bool String(std::string& out)
    {
        std::u16string text;
        for (WORD c = 0;;) {
            if (!Word(c))
                return false;
            if (!c)
                break;
            text.push_back(static_cast<char16_t>(c));
        }
        out = QString::fromStdU16String(text).toStdString();
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (m_size - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

constexpr int kMaxTemplateDepth = 32;

// Reads the entries of one level into the menu, up to the entry with MF_END.
bool ReadLevel(TemplateReader& in, HMENU menu, int depth)
{
    if (depth > kMaxTemplateDepth)
        return false;
    for (;;) {
        WORD options = 0;
        WORD id = 0;
        std::string text;
        if (!in.Word(options))
            return false;
        const bool popup = (options & MF_POPUP) != 0;
        // Popup entries have no command word; reading one here would swallow the first letter of
        // their text.
        if (!popup && !in.Word(id))
            return false;
        if (!in.String(text))
            return false;
        // MF_END has the same bit as MF_HILITE, so it is left out here; otherwise the last entry
        // of each level would be stored as highlighted.
        UINT flags = options & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK |
                                MF_OWNERDRAW | MF_HELP);
        if (popup) {
            HMENU sub = CreatePopupMenu();
            if (!AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
                // The failed append did not take ownership, so the new sub-menu is destroyed here.
                // Once appended, it goes with its parent.
                DestroyMenu(sub);
                return false;
            }
            if (!ReadLevel(in, sub, depth + 1))
                return false;
        } else {
            // An entry without command and text is a separator, as the resource compiler writes it.
            if (id == 0 && text.empty())
                flags |= MF_SEPARATOR;
            // An owner-drawn entry would keep the pointer itself, and text ends with this pass of
            // the loop, so null is given instead.
            if (!AppendMenuA(menu, flags, id, (flags & MF_OWNERDRAW) ? nullptr : text.c_str()))
                return false;
        }
        if (options & MF_END)
            return true;
    }
}

// How many bytes may be read from data on. In a resource it is what remains of the block: 100
// bytes with data 20 bytes in leave 80. Memory that belongs to neither a resource nor a global
// block has no known length, so the limit is the largest value and the template's own end marks
// stop the reading.
std::size_t TemplateLimitWinMenu(const void* data)
{
    const unsigned char* start = nullptr;
    std::size_t size = 0;
    if (lwplatform::FindResourceBlock(data, &start, &size))
        return size - static_cast<std::size_t>(static_cast<const unsigned char*>(data) - start);
    // The lookup is only a question, so the caller's last error is put back whatever GlobalHandle
    // sets.
    const DWORD error = GetLastError();
    HGLOBAL block = GlobalHandle(data);
    SetLastError(error);
    if (block)
        return GlobalSize(block);
    return std::numeric_limits<std::size_t>::max();
}

} // namespace

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

Menu* FindMenu(HMENU menu)
{
    auto& menus = RWinMenu().menus;
    auto it = menus.find(reinterpret_cast<ULONG_PTR>(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

bool IsSeparator(const MenuItem& item)
{
    return (item.type & MFT_SEPARATOR) != 0;
}

bool IsDisabled(const MenuItem& item)
{
    return (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
}

} // namespace lwplatform::detail

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    if (!Valid(menu))
        return FALSE;
    Destroy(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return FindMenu(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text)
{
    MenuItem item;
    if (!Valid(menu) || !ItemOfFlags(menu, flags, newItem, text, item))
        return FALSE;
    // The largest position is cut back to the end by InsertAt, which makes this an append whatever
    // flags the caller gave.
    return InsertAt(menu, 0xFFFFFFFFu, MF_BYPOSITION, std::move(item)) ? TRUE : FALSE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text)
{
    MenuItem item;
    if (!Valid(menu) || !ItemOfFlags(menu, flags, newItem, text, item))
        return FALSE;
    return InsertAt(menu, position, flags, std::move(item)) ? TRUE : FALSE;
}

BOOL InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info || info->cbSize < kRecordSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuItem item;
    if (!Valid(menu) || !ApplyRecord(menu, *info, item))
        return FALSE;
    return InsertAt(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, std::move(item)) ? TRUE : FALSE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA info)
{
    if (!info || info->cbSize < kRecordSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto found = Locate(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!found)
        return FALSE;
    const MenuItem& item = found->item();
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = item.type;
    if (info->fMask & MIIM_STATE)
        info->fState = item.state;
    if (info->fMask & MIIM_ID)
        info->wID = item.id;
    // A sub-menu may have been destroyed directly while the entry kept its handle; such an entry
    // answers null.
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = FindMenu(item.subMenu) ? item.subMenu : nullptr;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = item.data;
    if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && HasString(item.type))) {
        // With no buffer, cch becomes the full length in bytes without the zero; otherwise the
        // bytes copied. "Open" with cch 3 gives "Op" and cch 2.
        if (!info->dwTypeData || info->cch == 0)
            info->cch = static_cast<UINT>(item.text.size());
        else
            info->cch = static_cast<UINT>(CopyText(item.text, info->dwTypeData, info->cch));
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info || info->cbSize < kRecordSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto found = Locate(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!found)
        return FALSE;
    // The record is applied to a copy, which replaces the entry only when accepted. The loop check
    // uses the menu that really holds the entry, which may be a sub-menu of the one named.
    MenuItem item = found->item();
    if (!ApplyRecord(found->handle, *info, item))
        return FALSE;
    found->item() = std::move(item);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    auto found = Locate(menu, position, flags);
    if (!found)
        return FALSE;
    // Read before the erase, which destroys the entry. The entry goes first, so the menu never
    // shows a link to a sub-menu already destroyed.
    const HMENU sub = found->item().subMenu;
    found->menu->items.erase(found->menu->items.begin() + static_cast<std::ptrdiff_t>(found->index));
    if (sub)
        Destroy(sub, 0);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    auto found = Locate(menu, position, flags);
    if (!found)
        return FALSE;
    found->menu->items.erase(found->menu->items.begin() + static_cast<std::ptrdiff_t>(found->index));
    return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    // One argument carries both the way to find the entry (MF_BYPOSITION) and its new state. The
    // previous state is at most 3, so -1 cannot be mistaken for one.
    auto found = Locate(menu, item, enable);
    if (!found)
        return -1;
    MenuItem& entry = found->item();
    const UINT previous = entry.state & (MF_GRAYED | MF_DISABLED);
    entry.state = (entry.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    auto found = Locate(menu, item, check);
    if (!found)
        return 0xFFFFFFFFu;
    MenuItem& entry = found->item();
    const DWORD previous = entry.state & MF_CHECKED;
    entry.state = (entry.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    const UINT by = flags & MF_BYPOSITION;
    auto from = Locate(menu, first, by);
    auto to = Locate(menu, last, by);
    // Nothing is changed until the range and the chosen entry have proved to lie in one menu, in
    // order. Commands may all lie in the same sub-menu.
    if (!from || !to || from->menu != to->menu || from->index > to->index)
        return FALSE;
    auto checked = Locate(menu, check, by);
    if (!checked || checked->menu != from->menu || checked->index < from->index || checked->index > to->index)
        return FALSE;
    for (std::size_t i = from->index; i <= to->index; ++i) {
        MenuItem& entry = from->menu->items[i];
        if (lwplatform::detail::IsSeparator(entry))
            continue;
        // Only the check is removed; MFT_RADIOCHECK stays on entries chosen before.
        entry.state &= ~MFS_CHECKED;
    }
    MenuItem& entry = checked->item();
    entry.type |= MFT_RADIOCHECK;
    entry.state |= MFS_CHECKED;
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    Menu* m = Valid(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    Menu* m = Valid(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return 0xFFFFFFFFu;
    const MenuItem& item = m->items[static_cast<std::size_t>(position)];
    // A popup entry does have an id, its handle's value, but it is not a command, so it is not
    // given out here.
    return item.subMenu ? 0xFFFFFFFFu : item.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    Menu* m = Valid(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return nullptr;
    const HMENU sub = m->items[static_cast<std::size_t>(position)].subMenu;
    return FindMenu(sub) ? sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    auto found = Locate(menu, item, flags);
    if (!found)
        return 0xFFFFFFFFu;
    const MenuItem& entry = found->item();
    if (Menu* sub = FindMenu(entry.subMenu)) {
        // The count is held to 255 to fit one byte, and the flags are cut to the low byte so they
        // cannot spill into it. A grayed popup entry with 3 sub-entries answers 0x311. If the
        // sub-menu is gone, the plain flags are returned.
        const UINT count = static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF));
        return (count << 8) | ((entry.state | entry.type | MF_POPUP) & 0xFF);
    }
    return entry.state | entry.type;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags)
{
    // Emptied before the lookup, so a caller who ignores the result still finds a valid string
    // when there is no such entry.
    if (text && maxCount > 0)
        text[0] = '\0';
    auto found = Locate(menu, item, flags);
    if (!found)
        return 0;
    const std::string& s = found->item().text;
    if (!text || maxCount <= 0)
        return static_cast<int>(s.size());
    return static_cast<int>(CopyText(s, text, static_cast<std::size_t>(maxCount)));
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags)
{
    if (!Valid(menu))
        return 0xFFFFFFFFu;
    return DefaultOf(menu, byPosition, flags, 0);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    Menu* m = Valid(menu);
    if (!m)
        return FALSE;
    // The entry is chosen first, in this menu only and not in sub-menus, so a missing one leaves
    // the old default in place. The second loop then sets one mark and clears the others; with
    // nothing chosen it clears them all.
    std::optional<std::size_t> chosen;
    if (item != 0xFFFFFFFFu) {
        for (std::size_t i = 0; i < m->items.size() && !chosen; ++i)
            if (byPosition ? i == item : m->items[i].id == item)
                chosen = i;
        if (!chosen)
            return FALSE;
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        UINT& state = m->items[i].state;
        state = chosen && *chosen == i ? (state | MFS_DEFAULT) : (state & ~MFS_DEFAULT);
    }
    return TRUE;
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info)
{
    if (!lwplatform::IsOptionalFunctionAvailable("SetMenuInfo"))
        return FALSE;
    if (!info || info->cbSize < 28 || !Valid(menu)) {
        SetLastError(info ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ApplyInfo(menu, *info, 0);
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info)
{
    // Asks under the name of SetMenuInfo on purpose or not, the two functions are switched on and
    // off together.
    if (!lwplatform::IsOptionalFunctionAvailable("SetMenuInfo"))
        return FALSE;
    Menu* m = Valid(menu);
    if (!m || !info || info->cbSize < 28)
        return FALSE;
    if (info->fMask & MIM_BACKGROUND)
        info->hbrBack = m->background;
    if (info->fMask & MIM_STYLE)
        info->dwStyle = m->style;
    if (info->fMask & MIM_MAXHEIGHT)
        info->cyMax = m->maxHeight;
    if (info->fMask & MIM_HELPID)
        info->dwContextHelpID = m->helpId;
    if (info->fMask & MIM_MENUDATA)
        info->dwMenuData = m->menuData;
    return TRUE;
}

HMENU LoadMenuIndirectA(LPCMENUTEMPLATEA menuTemplate)
{
    if (!menuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    TemplateReader in(static_cast<const unsigned char*>(menuTemplate), TemplateLimitWinMenu(menuTemplate));
    WORD version = 0;
    WORD offset = 0;
    // Only the standard form (version 0) exists here.
    if (!in.Word(version) || !in.Word(offset) || version != 0 || !in.Skip(offset)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMENU menu = CreateMenu();
    if (!ReadLevel(in, menu, 0)) {
        DestroyMenu(menu);
        // Set last, so that it replaces whatever error a failed append left behind.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    HRSRC found = FindResourceA(instance, name, RT_MENU);
    if (!found)
        return nullptr;
    // A resource that yields a null pointer is refused by LoadMenuIndirectA as an invalid
    // parameter, so it needs no test here.
    return LoadMenuIndirectA(LockResource(LoadResource(instance, found)));
}
