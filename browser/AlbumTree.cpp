/*
 * Shows two folders as one tree, the user's albums folder and a folder of defaults, and decides to
 * which of them an entry belongs. A path is placed by comparing its start with both roots, and the
 * part below its root leads to the same place under the other one. NodeFilled uses this to have
 * MergeFolder read the matching folder of the other side through the Windows shell and add its
 * entries, the user's winning where a name occurs twice. Both root paths must end in a backslash,
 * since relative parts are appended to them directly.
 */
#include "browser/AlbumTree.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellItems.h"

#include <string_view>

namespace {

std::string AlbumTreeWithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// Whether the path lies within the folder (with its trailing backslash), the folder itself
// included.
bool AlbumTreeIsWithin(const std::string& path, const std::string& folder)
{
    // An empty folder would be the start of any path, so with no defaults folder set nothing
    // counts as lying in it.
    if (folder.empty())
        return false;
    const std::string p = AlbumTreeWithBackslash(path);
    return p.size() >= folder.size() && lwplatform::EqualsNoCase(std::string_view(p).substr(0, folder.size()), folder);
}

// The node's display name matches the name without regard to case.
TTreeNode* AlbumTreeChildNamed(TTreeNode* node, const std::string& name)
{
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (lwplatform::EqualsNoCase(child->Text().c_str(), name))
            return child;
    return nullptr;
}

bool AlbumTreeExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes the folder and every missing folder above it; true when it exists afterwards.
bool AlbumTreeMakeFolders(const std::string& folder)
{
    const std::string target = AlbumTreeWithBackslash(folder);
    // The search starts behind "C:\", so the drive itself is not created. For C:\a\b the parts are
    // C:\a and then C:\a\b: parents come first, because CreateDirectoryA makes one level only.
    for (std::size_t at = target.find('\\', 3); at != std::string::npos; at = target.find('\\', at + 1)) {
        const std::string part = target.substr(0, at);
        if (!AlbumTreeExists(part))
            CreateDirectoryA(part.c_str(), nullptr);
    }
    // The results of the single calls are not looked at; this last query decides, so a folder that
    // was there before counts as success too.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TAlbumTree::TAlbumTree(TComponent* owner) : TDirTree(owner)
{
    OnEditing = [this](TObject* sender, TTreeNode* node, bool& allowEdit) { NodeEditing(sender, node, allowEdit); };
}

void TAlbumTree::SetDefaultsPath(const std::string& path)
{
    const std::string defaults = AlbumTreeWithBackslash(path);
    if (lwplatform::EqualsNoCase(defaults, m_defaultsPath))
        return;
    m_defaultsPath = defaults;
    // Without a root there is no tree to fill again yet.
    if (!GetRootPath().empty())
        Rebuild();
}

bool TAlbumTree::IsDefaultPath(const std::string& path) const
{
    // The user's folder may lie inside the defaults folder only by a set-up mistake; the user's
    // own entries are never defaults.
    return !path.empty() && AlbumTreeIsWithin(path, m_defaultsPath) && !AlbumTreeIsWithin(path, GetRootPath());
}

std::string TAlbumTree::RelativePath(const std::string& path) const
{
    for (const std::string* root : {&GetRootPath(), &m_defaultsPath})
        if (AlbumTreeIsWithin(path, *root))
            return path.size() > root->size() ? path.substr(root->size()) : std::string();
    return std::string();
}

std::string TAlbumTree::UserPathOf(const std::string& path) const
{
    if (!IsDefaultPath(path))
        return path;
    return GetRootPath() + RelativePath(path);
}

void TAlbumTree::NodeEditing(TObject*, TTreeNode* node, bool& allowEdit)
{
    allowEdit = node != Items()->GetFirstNode() && !IsDefaultPath(GetNodePath(node));
}

bool TAlbumTree::AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative,
                               LPCITEMIDLIST parentAbsolute, bool checkDuplicates)
{
    const ULONG attributes = GetAttributes(folder, relative, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
    if (!(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    // An item that gets here without SFGAO_FILESYSTEM is only an ancestor of file system items,
    // and it is kept only when it is a folder.
    if (!(attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM)))
        return false;
    std::string name;
    if (!GetDisplayName(folder, relative, name))
        return false;
    // This comparison minds letter case. MergeFolder passes false, as it has already looked the
    // name up without regard to case.
    if (checkDuplicates) {
        for (TTreeNode* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == name.c_str())
                return false;
    }
    const bool isFolder = (attributes & SFGAO_FOLDER) != 0;
    auto* data = new TreeNodeData(folder, relative, parentAbsolute);
    data->isFolder = isFolder ? 1 : 0;
    GetIconIndexes(data->absolute, data->imageIndex, data->selectedIndex);
    TTreeNode* node = Items()->AddChildObject(parent, name.c_str(), data);
    // A folder is marked as expandable without looking whether it holds anything.
    node->SetHasChildren(isFolder);
    node->SetImageIndex(data->imageIndex);
    node->SetSelectedIndex(data->selectedIndex);
    return true;
}

void TAlbumTree::NodeFilled(TTreeNode* node)
{
    if (!node || m_defaultsPath.empty())
        return;
    const std::string path = GetNodePath(node);
    if (path.empty())
        return;
    bool added = false;
    if (IsDefaultPath(path)) {
        // A default folder: the user's folder of the same place wins over its entries.
        added = MergeFolder(node, GetRootPath() + RelativePath(path), true);
    } else if (AlbumTreeIsWithin(path, GetRootPath())) {
        // In a user's folder the defaults only fill in names that are still free.
        added = MergeFolder(node, m_defaultsPath + RelativePath(path), false);
    }
    // Merged entries were added after the node's own, so the children are sorted again.
    if (added)
        node->AlphaSort(false);
}

bool TAlbumTree::MergeFolder(TTreeNode* node, const std::string& path, bool replace)
{
    const std::string folderPath = AlbumTreeWithBackslash(path);
    const DWORD attributes = GetFileAttributesA(folderPath.c_str());
    // A folder may have no counterpart on the other side; that is a normal case and adds nothing.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK || !desktop)
        return false;
    bool added = false;
    LPITEMIDLIST absolute = nullptr;
    IShellFolder* folder = nullptr;
    if (desktop->ParseDisplayName(nullptr, nullptr, folderPath.c_str(), nullptr, &absolute, nullptr) == S_OK &&
        desktop->BindToObject(absolute, nullptr, &folder) == S_OK && folder) {
        IEnumIDList* items = nullptr;
        if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) == S_OK && items) {
            LPITEMIDLIST item = nullptr;
            ULONG fetched = 0;
            while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
                std::string name;
                if (GetDisplayName(folder, item, name)) {
                    // With `replace` the node's entry goes first, which frees its name for the
                    // item read here. Without it the entry stays and the lookup below passes the
                    // item over.
                    if (TTreeNode* existing = AlbumTreeChildNamed(node, name)) {
                        if (replace)
                            existing->Delete();
                    }
                    if (!AlbumTreeChildNamed(node, name) && AddFolderItem(node, folder, item, absolute, false))
                        added = true;
                }
                // The enumerator hands each item list over to its caller, so it is freed in every
                // round, whether or not a node was made from it.
                ILFree(item);
            }
            items->Release();
        }
        folder->Release();
    }
    // Still null when the path could not be parsed, which ILFree accepts.
    ILFree(absolute);
    desktop->Release();
    return added;
}

std::string TAlbumTree::FolderForNewEntries(const std::string& folder)
{
    if (!IsDefaultPath(folder))
        return folder;
    const std::string mine = AlbumTreeWithBackslash(UserPathOf(folder));
    // An empty result tells the caller that the folders could not be made.
    return AlbumTreeMakeFolders(mine) ? mine : std::string();
}

bool TAlbumTree::IsNameTaken(const std::string& path) const
{
    if (TDirTree::IsNameTaken(path))
        return true;
    // A new entry of the user's never hides a default of the same name.
    const std::string relative = RelativePath(path);
    return !relative.empty() && !m_defaultsPath.empty() && AlbumTreeExists(m_defaultsPath + relative);
}
