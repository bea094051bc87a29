/*
 * Shows the shell's folders as a tree whose levels are read only when a node is opened or a path
 * is searched. The first node is the root and has no payload; every node added below it owns a
 * TreeNodeData with its parent folder and id lists, and a null payload is how the rest of the code
 * recognises the root. Opening runs from ExpandNode through FillNode and BindNodeFolder to
 * FillLevel, which hands each shell item to AddFolderItem. A path given by the program goes
 * through SelectPath and Walk, a click or key through WndProc and ReportSelection; both store
 * m_selectedPath and then call OnDirChange. Paths of folders are kept with a trailing backslash,
 * and comparisons rely on that.
 */
#include "kit/TDirTree.h"

#include "platform/vcl/ImgList.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellItems.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Bounds the numbered names CreateUnique tries, so that its loop ends even if each candidate is
// taken.
constexpr int kMaxUniqueTries = 100000;

// An empty path stays empty, so callers can still test the result for "no path". "C:\a" becomes
// "C:\a\", and a path that already ends in a backslash is unchanged.
std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::string Lower(std::string text)
{
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Ignores letter case but not a trailing backslash: both sides must be in the same form, or "C:\a"
// and "C:\a\" count as different.
bool SamePath(const std::string& a, const std::string& b)
{
    return Lower(a) == Lower(b);
}

// A folder's path (with its trailing backslash) that the path starts with; a file's path leads
// nowhere (a file "x" does not lead to a folder "xy").
bool IsLeadingPart(const std::string& part, const std::string& path)
{
    // The backslash makes the match end at a whole component: "C:\Win\" does not lead to
    // "C:\Windows\", but "C:\" does. A path also leads to itself, so Walk tests for equality
    // first.
    return !part.empty() && part.back() == '\\' && part.size() <= path.size() &&
           Lower(path.substr(0, part.size())) == Lower(part);
}

bool IsFolder(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out before that bit is tested.
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Null for the root node as well as for a null node; callers use it to tell the root from the
// rest.
TreeNodeData* DataOf(TTreeNode* node)
{
    return node ? static_cast<TreeNodeData*>(node->Data()) : nullptr;
}

// GetAttributesOf takes the wanted bits in the same variable in which it returns the ones the item
// has. A failed call gives 0, so an item that cannot be queried looks like one with none of the
// attributes.
ULONG AttributesOf(IShellFolder* folder, LPCITEMIDLIST relative, ULONG asked)
{
    ULONG attributes = asked;
    LPCITEMIDLIST lists[1] = {relative};
    return folder->GetAttributesOf(1, lists, &attributes) == S_OK ? attributes : 0;
}

int IconOf(const std::string& path, bool open)
{
    using lwplatform::SmallIcon;
    // No path means an item outside the file system, which is shown as the computer.
    if (path.empty())
        return static_cast<int>(SmallIcon::Computer);
    // Three characters are a drive's root, such as "C:\".
    if (path.size() == 3)
        return static_cast<int>(SmallIcon::Drive);
    return static_cast<int>(open ? SmallIcon::OpenFolder : SmallIcon::Folder);
}

} // namespace

// ---- Payload and list helpers -----------------------------------------------------------------

TreeNodeData::TreeNodeData(IShellFolder* folder, LPCITEMIDLIST relativeList, LPCITEMIDLIST parentAbsolute)
    : parentFolder(folder), relative(ILClone(relativeList)), absolute(ILCombine(parentAbsolute, relativeList))
{
    // The node outlives the fill that created it, so it holds its own reference to the folder; the
    // destructor gives it back. Both id lists are likewise the node's own copies.
    if (parentFolder)
        parentFolder->AddRef();
}

TreeNodeData::~TreeNodeData()
{
    if (parentFolder)
        parentFolder->Release();
    ILFree(relative);
    ILFree(absolute);
}

UINT TDirTree::PidlSize(LPCITEMIDLIST list)
{
    return ILGetSize(list);
}

// The result is a new list, which the caller frees with ILFree.
LPITEMIDLIST TDirTree::ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    return ILCombine(first, second);
}

LPITEMIDLIST TDirTree::CopyPidl(LPCITEMIDLIST list)
{
    return ILClone(list);
}

// Points into the given list and is not a copy: it must not be freed and is valid only as long as
// that list.
LPITEMIDLIST TDirTree::NextItem(LPCITEMIDLIST item)
{
    return ILGetNext(item);
}

// ---- Construction and filling -----------------------------------------------------------------

TDirTree::TDirTree(TComponent* owner) : TCustomTreeView(owner)
{
    LPITEMIDLIST desktopDirectory = nullptr;
    // The desktop's directory stands in as the root node's path when no root path is set, and is
    // where SelectPath goes when a folder cannot be found in the tree. It stays empty if the shell
    // does not name one.
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &desktopDirectory) == S_OK)
        m_desktopPath = WithBackslash(lwplatform::PathOfIdList(desktopDirectory));
    ILFree(desktopDirectory);
    m_images = new TImageList(16, 16, nullptr);
    // The handle belongs to the system's icon list; sharing keeps the deletion of m_images from
    // destroying it.
    m_images->SetShareImages(true);
    m_images->SetHandle(lwplatform::SystemSmallIconList());
    SetImages(m_images);
    OnExpanding = [this](TObject*, TTreeNode* node, bool& allow) { ExpandNode(node, allow); };
    OnDeletion = [this](TObject*, TTreeNode* node) { NodeDeleted(node); };
    // Without automatic sorting the nodes stay in the order the shell lists them; ExpandNode sorts
    // a level itself where that is wanted.
    SetSortType(stNone);
    SetHideSelection(false);
    SetShowRoot(false);
    // This reference is released in the destructor. No node exists yet: the tree stays empty until
    // Rebuild or Reload runs.
    SHGetDesktopFolder(&m_desktop);
}

TDirTree::~TDirTree()
{
    OnExpanding = nullptr;
    // OnDeletion is still set here, because NodeDeleted is what frees each node's payload. The
    // payloads also release their folders before the desktop folder goes.
    Items()->Clear();
    // The tree lets go of the image list before it is deleted; m_images was created without an
    // owner, so nothing else frees it.
    SetImages(nullptr);
    delete m_images;
    if (m_desktop)
        m_desktop->Release();
}

void TDirTree::Rebuild()
{
    Reload();
    if (TTreeNode* first = Items()->GetFirstNode())
        first->Expand(false);
}

void TDirTree::Reload()
{
    Items()->BeginUpdate();
    // Selection and drop target are dropped first, so that neither refers to a node that Clear
    // deletes.
    SetSelected(nullptr);
    SetDropTarget(nullptr);
    Items()->Clear();
    FillLevel(m_desktop, nullptr, nullptr, false);
    Items()->EndUpdate();
}

// Works in two ways. With a node, it adds the folder's items below it, and absolute is that
// folder's own id list. With a null node, it first creates the root node from m_rootPath (or the
// desktop when that is empty) and replaces folder and absolute by the root's own.
void TDirTree::FillLevel(IShellFolder* folder, LPCITEMIDLIST absolute, TTreeNode* node, bool checkDuplicates)
{
    if (!folder)
        return;
    IShellFolder* bound = nullptr;
    LPITEMIDLIST rootList = nullptr;
    if (!node) {
        if (m_rootPath.empty()) {
            SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &rootList);
        } else if (m_desktop->ParseDisplayName(nullptr, nullptr, m_rootPath.c_str(), nullptr, &rootList, nullptr) !=
                       S_OK ||
                   m_desktop->BindToObject(rootList, nullptr, &bound) != S_OK) {
            // A root path the shell cannot parse or open leaves the tree without any node.
            ILFree(rootList);
            return;
        }
        if (bound)
            folder = bound;
        std::string name;
        GetDisplayName(m_desktop, rootList, name);
        // The null payload marks this node as the root.
        node = Items()->AddObject(nullptr, name.c_str(), nullptr);
        const int icon = m_rootPath.empty() ? static_cast<int>(lwplatform::SmallIcon::Desktop) : IconOf(m_rootPath, false);
        node->SetImageIndex(icon);
        node->SetSelectedIndex(icon);
        absolute = rootList;
    }
    IEnumIDList* items = nullptr;
    // Files are listed too; AddFolderItem turns away what does not belong in the tree.
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items) == S_OK) {
        LPITEMIDLIST item = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            AddFolderItem(node, folder, item, absolute, checkDuplicates);
            // Can be freed at once, since the node's payload holds copies.
            ILFree(item);
        }
        items->Release();
    }
    NodeFilled(node);
    if (bound)
        bound->Release();
    // For a root node, absolute points to this list, so it must live until the loop is done.
    ILFree(rootList);
}

// Returns true only if a node was added; an item that is filtered out, has no name or is a
// duplicate gives false.
bool TDirTree::AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative,
                             LPCITEMIDLIST parentAbsolute, bool checkDuplicates)
{
    const ULONG attributes =
        AttributesOf(folder, relative, SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
    // An item must be a folder and either lie in the file system or contain parts of it. The
    // second case lets in the computer, which has no path of its own but holds the drives.
    if (!(attributes & SFGAO_FOLDER) || !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    std::string name;
    if (!GetDisplayName(folder, relative, name))
        return false;
    // Duplicates are judged by the label shown, with exact letters, not by path.
    if (checkDuplicates) {
        for (TTreeNode* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == name.c_str())
                return false;
    }
    auto* data = new TreeNodeData(folder, relative, parentAbsolute);
    data->isFolder = 1;
    GetIconIndexes(data->absolute, data->imageIndex, data->selectedIndex);
    TTreeNode* node = Items()->AddChildObject(parent, name.c_str(), data);
    // Lets the node show its expand button although its children are read only when it is opened.
    node->SetHasChildren(attributes & SFGAO_HASSUBFOLDER);
    node->SetImageIndex(data->imageIndex);
    node->SetSelectedIndex(data->selectedIndex);
    return true;
}

bool TDirTree::GetDisplayName(IShellFolder* folder, LPCITEMIDLIST relative, std::string& name)
{
    char text[MAX_PATH] = "";
    if (!folder || folder->GetDisplayNameOf(relative, SHGDN_NORMAL, text, sizeof text) != S_OK)
        return false;
    name = text;
    // A drive is labelled with the host folder it stands for ("/" for the host's root), the form
    // the user finds in his own file manager, shortened to fit the tree; the node keeps its
    // Windows-form path, and the browser's title shows the folder's whole host path.
    char path[MAX_PATH] = "";
    // Both the label ("C:") and the parsing name (exactly "C:\") must look like a drive, so a
    // folder that merely has a two-character label keeps it.
    if (name.size() == 2 && name[1] == ':' &&
        folder->GetDisplayNameOf(relative, SHGDN_FORPARSING, path, sizeof path) == S_OK &&
        std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\' && path[3] == '\0') {
        const std::string host = lwplatform::DisplayPath(path);
        // Without a host path that starts at the root, the label stays "C:".
        if (!host.empty() && host[0] == '/')
            name = ShortHostPath(host, lwplatform::HostHomeFolder());
    }
    return true;
}

// With home "/home/u": "/home/u" gives "~", "/home/u/docs" gives "~/docs", and "/home/u/a/b/c"
// leaves the elements a, b, c, which is more than two, so it becomes "~/…/c". "/mnt/data" has two
// elements and stays whole. A path that does not start with a slash is returned as it is.
std::string TDirTree::ShortHostPath(const std::string& path, std::string home)
{
    if (path.empty() || path[0] != '/')
        return path;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::string lead;
    std::string_view rest = path;
    // The character after the home part must be a slash or the end, otherwise "/home/u2" would be
    // shown as "~2". A home of "/" is not used, as each path would begin with it.
    if (home.size() > 1 && home[0] == '/' && path.compare(0, home.size(), home) == 0 &&
        (path.size() == home.size() || path[home.size()] == '/')) {
        lead = "~";
        rest.remove_prefix(home.size());
    }
    std::vector<std::string_view> elements;
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos)
            end = rest.size();
        // Doubled and trailing slashes give empty pieces, which are skipped.
        if (end > start)
            elements.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // More than two folders deep: the folder's own name after an ellipsis (a drive's node sits two
    // levels into the tree, where a longer label would run past the tree's edge).
    std::string shown = lead;
    if (elements.size() > 2) {
        shown += "/\xE2\x80\xA6"; // "/…"
        elements.erase(elements.begin(), elements.end() - 1);
    }
    for (const std::string_view element : elements)
        (shown += '/') += element;
    // Nothing is left only for a path made of slashes alone, which is the host's root.
    return shown.empty() ? std::string("/") : shown;
}

void TDirTree::GetIconIndexes(LPCITEMIDLIST absolute, int& image, int& selected)
{
    const std::string path = lwplatform::PathOfIdList(absolute);
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    // Only an existing file asks the shell for its icon. Folders, drives and items without a path
    // take the fixed icons of IconOf, with a separate open-folder icon for the selected state.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SHFILEINFOA info{};
        image = selected = SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)
                               ? info.iIcon
                               : static_cast<int>(lwplatform::SmallIcon::OtherFile);
        return;
    }
    image = IconOf(path, false);
    selected = IconOf(path, true);
}

ULONG TDirTree::GetAttributes(IShellFolder* folder, LPCITEMIDLIST relative, ULONG asked)
{
    return folder ? AttributesOf(folder, relative, asked) : 0;
}

// The caller must release the folder it gets; null means the node cannot be opened. For the
// desktop the reference is added here so that this holds in each case.
IShellFolder* TDirTree::BindNodeFolder(TTreeNode* node) const
{
    IShellFolder* folder = nullptr;
    if (TreeNodeData* data = DataOf(node)) {
        data->parentFolder->BindToObject(data->relative, nullptr, &folder);
        return folder;
    }
    if (!node || node->Parent() || !m_desktop)
        return nullptr;
    if (m_rootPath.empty()) {
        m_desktop->AddRef();
        return m_desktop;
    }
    LPITEMIDLIST list = nullptr;
    if (m_desktop->ParseDisplayName(nullptr, nullptr, m_rootPath.c_str(), nullptr, &list, nullptr) == S_OK)
        m_desktop->BindToObject(list, nullptr, &folder);
    ILFree(list);
    return folder;
}

void TDirTree::FillNode(TTreeNode* node)
{
    // A node that has children is left alone, so callers may call this freely; to read a folder
    // again, its children must be deleted first, as RefreshChildren does.
    if (!node || node->Count() > 0)
        return;
    IShellFolder* folder = BindNodeFolder(node);
    if (!folder)
        return;
    LPITEMIDLIST absolute = nullptr;
    // In each case the list is a fresh one, a clone for ordinary nodes, so the single ILFree below
    // fits all of them.
    if (TreeNodeData* data = DataOf(node))
        absolute = ILClone(data->absolute);
    else if (m_rootPath.empty())
        SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &absolute);
    else
        m_desktop->ParseDisplayName(nullptr, nullptr, m_rootPath.c_str(), nullptr, &absolute, nullptr);
    FillLevel(folder, absolute, node, false);
    ILFree(absolute);
    folder->Release();
}

void TDirTree::ExpandNode(TTreeNode* node, bool&)
{
    if (!node || node->Count() > 0)
        return;
    const std::string path = GetNodePath(node);
    // Reset before filling, so that a folder that turns out to have nothing to show loses its
    // expand button.
    node->SetHasChildren(false);
    FillNode(node);
    // Nodes without a path, such as the computer, keep the shell's order.
    if (!path.empty())
        node->AlphaSort(false);
}

void TDirTree::NodeDeleted(TTreeNode* node)
{
    // WndProc compares this pointer when the button comes up; a deleted node must not be left in
    // it.
    if (node == m_pressedNode)
        m_pressedNode = nullptr;
    delete DataOf(node);
    // With the pointer cleared, a second notification for the same node finds nothing to free.
    if (node)
        node->SetData(nullptr);
}

// A folder's path ends in a backslash. Items outside the file system give an empty string, and the
// root gives m_rootPath or, without one, the desktop's directory.
std::string TDirTree::GetNodePath(TTreeNode* node) const
{
    if (TreeNodeData* data = DataOf(node)) {
        if (!(AttributesOf(data->parentFolder, data->relative, SFGAO_FILESYSTEM) & SFGAO_FILESYSTEM))
            return std::string();
        const std::string path = lwplatform::PathOfIdList(data->absolute);
        return data->isFolder ? WithBackslash(path) : path;
    }
    if (node && node == Items()->GetFirstNode())
        return m_rootPath.empty() ? m_desktopPath : m_rootPath;
    return std::string();
}

bool TDirTree::IsNameTaken(const std::string& path) const
{
    return Exists(path);
}

// ---- Paths ------------------------------------------------------------------------------------

void TDirTree::SetRootPath(const std::string& path)
{
    const std::string root = WithBackslash(path);
    // An empty path is valid and puts the desktop back as root; a path that is not an existing
    // folder is ignored and the tree stays as it is.
    if (root == m_rootPath || (!root.empty() && !IsFolder(root)))
        return;
    m_rootPath = root;
    Rebuild();
}

void TDirTree::SetDirectory(const std::string& path)
{
    const std::string directory = WithBackslash(path);
    if (directory.empty() || directory == m_currentDirectory || !IsFolder(directory))
        return;
    // Stored before the selection, so an OnDirChange handler that sets the same directory again
    // returns at once.
    m_currentDirectory = directory;
    SelectPath(directory);
}

// The target must end in a backslash. With select, each node on the way is selected and opened;
// without it, levels are only filled. For "C:\a\b\" under the desktop, the first pass may find no
// child leading there, as the computer has no path; the second starts at the computer and goes
// through "C:\" and "C:\a\". fellBack tells the caller that the search was given up.
TTreeNode* TDirTree::Walk(const std::string& target, bool select, bool& fellBack)
{
    fellBack = false;
    TTreeNode* root = Items()->GetFirstNode();
    if (!root)
        return nullptr;
    const auto visit = [&](TTreeNode* node) {
        if (select) {
            SetSelected(node);
            node->Expand(false);
        } else {
            bool allow = true;
            // Fills and sorts the children without opening the node.
            ExpandNode(node, allow);
        }
    };
    // One pass down from a node: at each level the child whose path is the target ends the walk,
    // one whose path leads to it (one component or a special folder spanning several) is entered.
    const auto pass = [&](TTreeNode* current) -> TTreeNode* {
        while (current) {
            FillNode(current);
            TTreeNode* next = nullptr;
            for (TTreeNode* child = current->GetFirstChild(); child; child = child->GetNextSibling()) {
                if (!DataOf(child)) {
                    fellBack = true;
                    return nullptr;
                }
                const std::string path = GetNodePath(child);
                if (SamePath(WithBackslash(path), target)) {
                    visit(child);
                    return child;
                }
                if (IsLeadingPart(path, target)) {
                    visit(child);
                    next = child;
                    // The first child that leads on is taken and its siblings are not tried; if
                    // that branch ends without the target, the pass returns null.
                    break;
                }
            }
            current = next;
        }
        return nullptr;
    };
    if (TTreeNode* found = pass(root))
        return found;
    if (fellBack)
        return nullptr;
    // Second pass: through the first child of the root (the computer and its drives).
    TTreeNode* first = root->GetFirstChild();
    if (!first) {
        FillNode(root);
        first = root->GetFirstChild();
    }
    if (!first)
        return nullptr;
    // Without select this is not needed, because the pass fills the node itself.
    if (select)
        visit(first);
    TTreeNode* found = pass(first);
    if (!found)
        fellBack = true;
    return found;
}

void TDirTree::SelectPath(const std::string& path)
{
    if (path.size() < 2 || !IsFolder(path))
        return;
    const std::string target = WithBackslash(path);
    Items()->BeginUpdate();
    TTreeNode* first = Items()->GetFirstNode();
    // Closes all the branches, so that afterwards only those on the way to the target are open.
    if (first && first->Expanded())
        first->Collapse(true);
    bool fellBack = false;
    // Walk compares children only, so the root folder itself has to be recognised here.
    if (first && !m_rootPath.empty() && SamePath(m_rootPath, target)) {
        SetSelected(first);
        first->Expand(false);
    } else {
        Walk(target, true, fellBack);
    }
    Items()->EndUpdate();
    // The comparison ends the recursion: if the desktop's directory cannot be found either, it is
    // not tried again. The update is already closed, so the nested call has its own pair.
    if (fellBack && !SamePath(target, m_desktopPath)) {
        SelectPath(m_desktopPath);
        return;
    }
    // Reports only a change, unlike ReportSelection. The path is stored before the handler runs,
    // so a nested call with the same path does not report twice.
    if (m_selectedPath != target) {
        m_selectedPath = target;
        if (OnDirChange)
            OnDirChange(this, m_selectedPath);
    }
}

// Leaves the selection alone but may add nodes, since levels on the way are read. The root node is
// not found this way, because only children are compared.
TTreeNode* TDirTree::FindNode(const std::string& path)
{
    bool fellBack = false;
    return Walk(WithBackslash(path), false, fellBack);
}

void TDirTree::RefreshChildren(TTreeNode* node)
{
    if (!node)
        return;
    // For the root the whole tree is rebuilt, so the node passed in no longer exists afterwards
    // and the caller must fetch the root again.
    if (!DataOf(node)) {
        Rebuild();
        return;
    }
    // Climbs from the selected node; if the way up passes a child of this node, the selection lies
    // in the branch about to be deleted and moves to the node itself. A selection elsewhere is
    // kept.
    for (TTreeNode* selected = Selected(); selected; selected = selected->Parent()) {
        if (selected->Parent() == node) {
            SetSelected(node);
            break;
        }
    }
    for (TTreeNode* target = DropTarget(); target; target = target->Parent()) {
        if (target->Parent() == node) {
            SetDropTarget(nullptr);
            break;
        }
    }
    node->DeleteChildren();
    // Reads the folder again only because the children are gone: FillNode skips a node that has
    // some.
    FillNode(node);
}

// ---- New entries ------------------------------------------------------------------------------

TTreeNode* TDirTree::CreateUniqueFolder(TTreeNode* node, const std::string& name)
{
    return CreateUnique(node, name, std::string(), true);
}

TTreeNode* TDirTree::CreateUniqueFile(TTreeNode* node, const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // The number goes before the last dot: "a.tar.gz" is followed by "a.tar (2).gz". A name
    // without a dot, or with its only dot in front, is all stem: ".cfg" is followed by ".cfg (2)".
    if (dot == std::string::npos || dot == 0)
        return CreateUnique(node, fileName, std::string(), false);
    return CreateUnique(node, fileName.substr(0, dot), fileName.substr(dot), false);
}

TTreeNode* TDirTree::CreateUnique(TTreeNode* node, const std::string& stem, const std::string& ext, bool folder)
{
    if (!node)
        return nullptr;
    std::string parentPath;
    if (TreeNodeData* data = DataOf(node)) {
        // An entry cannot be made inside something that is not a folder, so the parent is used;
        // the climb ends at the root at the latest, as it has no payload.
        if (!(AttributesOf(data->parentFolder, data->relative, SFGAO_FOLDER) & SFGAO_FOLDER))
            return CreateUnique(node->Parent(), stem, ext, folder);
        parentPath = lwplatform::PathOfIdList(data->absolute);
    } else {
        parentPath = m_rootPath.empty() ? m_desktopPath : m_rootPath;
    }
    // FolderForNewEntries may name another folder than the node's own; its answer is brought to
    // the backslash form because names are appended directly.
    parentPath = WithBackslash(FolderForNewEntries(WithBackslash(parentPath)));
    if (parentPath.size() < 2)
        return nullptr;
    std::string candidate;
    for (int n = 1; n <= kMaxUniqueTries; ++n) {
        // The first try has no number, the next ones count from 2: "New", "New (2)", "New (3)".
        candidate = parentPath + stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ext;
        if (IsNameTaken(candidate))
            continue;
        if (folder) {
            CreateDirectoryA(candidate.c_str(), nullptr);
            break;
        }
        // Made exclusively: a file that appeared under the name since the check is never emptied;
        // the next number is tried instead.
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            break;
        }
        // For errors other than a taken name, another number would not help, so the attempt ends
        // with the tree unchanged.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return nullptr;
    }
    // Must be read before the refresh, which deletes the root node and leaves the pointer invalid.
    const bool isRoot = !DataOf(node);
    RefreshChildren(node);
    TTreeNode* parent = isRoot ? Items()->GetFirstNode() : node;
    if (!parent)
        return nullptr;
    TTreeNode* found = nullptr;
    // GetNodePath ends folder paths with a backslash, so the new folder's path needs one to match.
    const std::string made = folder ? WithBackslash(candidate) : candidate;
    for (TTreeNode* child = parent->GetFirstChild(); child && !found; child = child->GetNextSibling())
        if (SamePath(GetNodePath(child), made))
            found = child;
    parent->Expand(false);
    return found;
}

// ---- User selection ---------------------------------------------------------------------------

namespace {

bool MovesTreeHighlight(WPARAM key)
{
    switch (key) {
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reports even when the path is the same as before, and with an empty path for a node outside the
// file system.
void TDirTree::ReportSelection(TTreeNode* node)
{
    m_selectedPath = GetNodePath(node);
    if (OnDirChange)
        OnDirChange(this, m_selectedPath);
}

void TDirTree::WndProc(TMessage& message)
{
    if (message.Msg == WM_LBUTTONDOWN) {
        // The tree control itself selects the pressed item when the button comes up; selecting it
        // here already would make the press one on the selected item, which starts a label edit.
        const int x = static_cast<short>(message.LParam & 0xFFFF), y = static_cast<short>((message.LParam >> 16) & 0xFFFF);
        // Only a press on a label or icon is remembered; one on an expand button or empty space
        // leaves null, so its release reports nothing.
        m_pressedNode = (GetHitTestInfoAt(x, y) & (htOnLabel | htOnIcon)) ? GetNodeAt(x, y) : nullptr;
    } else if (message.Msg == WM_LBUTTONUP) {
        // The remembered node is taken out before the tree handles the message, so each press
        // reports at most once. The copy is used only if it equals the selected node, which shows
        // that it still exists.
        TTreeNode* pressed = std::exchange(m_pressedNode, nullptr);
        TCustomTreeView::WndProc(message);
        // A click on a label or icon reports its node once the tree has selected it (again on a
        // click on the node already selected: the owner shows its folder anew).
        if (pressed && Selected() == pressed)
            ReportSelection(pressed);
        return;
    } else if (message.Msg == WM_KEYUP && MovesTreeHighlight(message.WParam)) {
        // Every key that moves the highlight reports where it went, once the key comes up (a held
        // key's repeats walk the tree without showing each folder on the way).
        TTreeNode* node = Selected();
        if (!node)
            return;
        ReportSelection(node);
    }
    TCustomTreeView::WndProc(message);
}
