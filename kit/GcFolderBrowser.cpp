/*
 * Runs the shell's folder dialog and turns the chosen item into a path. The constructor fills the
 * browse structure once, with pointers into this object, so the object must stay in place while
 * the dialog is open. Execute settles the start folder, the callback preselects it, and the
 * returned item list is converted and freed.
 */
#include "kit/GcFolderBrowser.h"

#include "platform/com/Ole.h"

#include <cstring>
#include <utility>

GcFolderBrowser::GcFolderBrowser(HWND owner, const GString& title) : m_owner(owner), m_title(title)
{
    m_info.hwndOwner = m_owner;
    m_info.pidlRoot = nullptr;  // the desktop
    m_info.pszDisplayName = m_displayName;
    m_info.lpszTitle = m_title.c_str();
    m_info.ulFlags = kFlags;
    m_info.lpfn = &GcFolderBrowser::StartCallback;
    m_info.lParam = reinterpret_cast<LPARAM>(this);
    m_info.iImage = 0;
}

GcFolderBrowser::~GcFolderBrowser() = default;

namespace {

GcFolderBrowser::WorkFolderSource& WorkFolderSourceOfBrowser()
{
    static GcFolderBrowser::WorkFolderSource source;
    return source;
}

} // namespace

void GcFolderBrowser::SetWorkFolderSource(WorkFolderSource source)
{
    WorkFolderSourceOfBrowser() = std::move(source);
}

GFileName GcFolderBrowser::StartFolder() const
{
    if (!m_start.IsEmpty() && m_start.DirExists())
        return m_start;
    if (const WorkFolderSource& source = WorkFolderSourceOfBrowser()) {
        const GFileName work = source();
        if (!work.IsEmpty() && work.DirExists())
            return work;
    }
    return GFileName();
}

int CALLBACK GcFolderBrowser::StartCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    auto* browser = reinterpret_cast<GcFolderBrowser*>(data);
    // TRUE tells the shell that the last argument is a path string and not an item list.
    if (message == BFFM_INITIALIZED && browser && !browser->m_startAsked.IsEmpty())
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(browser->m_startAsked.c_str()));
    return 0;
}

bool GcFolderBrowser::Execute(GFileName& folder)
{
    // Kept in a member because the callback reads it while the next call is still running.
    m_startAsked = StartFolder();
    LPITEMIDLIST list = SHBrowseForFolderA(&m_info);
    if (!list)
        return false;
    char path[MAX_PATH + 1] = {};
    const BOOL havePath = SHGetPathFromIDListA(list, path);
    // Freed before the result is tested, so both exits below release it.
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
    // The shell allocates item lists with the COM task allocator, so delete or free would be wrong
    // here.
    CoTaskMemFree(list);
}
