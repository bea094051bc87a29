#include "kit/GcFolderBrowser.h"

#include "platform/com/Ole.h"

#include <cstring>

GcFolderBrowser::GcFolderBrowser(HWND owner, const GString& title) : m_owner(owner), m_title(title)
{
    m_info.hwndOwner = m_owner;
    m_info.pidlRoot = nullptr;  // the desktop
    m_info.pszDisplayName = m_displayName;
    m_info.lpszTitle = m_title.c_str();
    m_info.ulFlags = kFlags;
    m_info.lpfn = nullptr;
    m_info.lParam = 0;
    m_info.iImage = 0;
}

GcFolderBrowser::~GcFolderBrowser() = default;

bool GcFolderBrowser::Execute(GFileName& folder)
{
    LPITEMIDLIST list = SHBrowseForFolderA(&m_info);
    if (!list)
        return false;
    char path[MAX_PATH + 1] = {};
    const BOOL havePath = SHGetPathFromIDListA(list, path);
    FreeItemIdList(list);
    path[MAX_PATH] = '\0';
    // A chosen item without a file-system path (possible only if the flags were ignored) is
    // reported as a cancel rather than as an empty folder name.
    if (!havePath || path[0] == '\0')
        return false;
    folder = GFileName(path).WithSeparator();
    return true;
}

void GcFolderBrowser::FreeItemIdList(LPITEMIDLIST list)
{
    CoTaskMemFree(list);
}
