/*
 * Ties menu handles to their CMenu objects. Attach enters a handle in one map and Detach removes
 * it; creating, loading and destroying go through these two, so that the map and m_hMenu change
 * together. TrackPopupMenu separately notes the open menu for its thread, which GetTrackingMenu
 * reads.
 */
#include "platform/mfc/CMenu.h"

#include "platform/mfc/CWnd.h"
#include "platform/mfc/CWinApp.h"

#include <string>
#include <unordered_map>

namespace {

std::unordered_map<HMENU, CMenu*>& MenuMap()
{
    static std::unordered_map<HMENU, CMenu*> map;
    return map;
}

thread_local HMENU t_trackingMenu = nullptr;
thread_local HWND t_trackingWindow = nullptr;

} // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    const auto it = MenuMap().find(menu);
    return it == MenuMap().end() ? nullptr : it->second;
}

HMENU CMenu::GetTrackingMenu(HWND* owner)
{
    if (owner)
        *owner = t_trackingWindow;
    return t_trackingMenu;
}

BOOL CMenu::Attach(HMENU menu)
{
    // Two objects holding one handle would both destroy it, so a handle already in the map is
    // refused.
    if (!menu || m_hMenu || FromHandlePermanent(menu))
        return FALSE;
    MenuMap()[menu] = this;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu && FromHandlePermanent(menu) == this)
        MenuMap().erase(menu);
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu)
        return FALSE;
    HMENU menu = ::CreatePopupMenu();
    if (Attach(menu))
        return TRUE;
    ::DestroyMenu(menu);
    return FALSE;
}

BOOL CMenu::LoadMenu(UINT resourceId)
{
    if (m_hMenu)
        return FALSE;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
    if (Attach(menu))
        return TRUE;
    if (menu)
        ::DestroyMenu(menu);
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    // The map entry goes first: the system may give the same handle value to a later menu, which
    // Attach would then refuse.
    HMENU menu = Detach();
    return menu ? ::DestroyMenu(menu) : FALSE;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // Without a buffer the call answers the length, terminator not counted: 4 for "Open", so the
    // buffer gets 5 bytes and 4 are kept.
    const int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    if (length <= 0) {
        text = "";
        return 0;
    }
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetMenuStringA(m_hMenu, item, buffer.data(), length + 1, flags);
    text = CString(buffer.data(), copied);
    return copied;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect)
{
    // ::TrackPopupMenu handles messages until the menu closes, and a handler may open another menu
    // meanwhile. Restoring the saved pair makes the outer menu the tracked one again.
    const HMENU previousMenu = t_trackingMenu;
    const HWND previousWindow = t_trackingWindow;
    t_trackingMenu = m_hMenu;
    t_trackingWindow = owner ? owner->GetSafeHwnd() : nullptr;
    const BOOL result = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, t_trackingWindow, rect);
    t_trackingMenu = previousMenu;
    t_trackingWindow = previousWindow;
    return result;
}

void CMenu::DrawItem(DRAWITEMSTRUCT*) {}

void CMenu::MeasureItem(MEASUREITEMSTRUCT*) {}
