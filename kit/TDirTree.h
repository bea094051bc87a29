// TDirTree: a tree of the shell namespace's folders, rooted at the desktop or at a folder the owner
// names. A node's children are filled when it is first expanded; file-system children are sorted
// by name, virtual folders (the computer's drives) keep the shell's order. OnDirChange reports the
// folder the user selects; SelectPath expands the tree down to a path; CreateUniqueFolder and
// CreateUniqueFile make a new entry under a free name ("New (3)", "Album (2).vml").
//
// Paths are in Windows form, folders' with a trailing backslash; comparisons ignore letter case.
#pragma once

#include "libs/GCL/GString.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinShellFolder.h"

#include <functional>
#include <string>

class TImageList;

// The payload of every node but the root: the folder holding the item (a reference held), the
// item's list within it and its absolute list (both freed with the payload), whether the item is a
// folder (1) or a file (0), and its icon indexes in the small system list (closed and open).
struct TreeNodeData {
    IShellFolder* parentFolder = nullptr;
    LPITEMIDLIST relative = nullptr;
    LPITEMIDLIST absolute = nullptr;
    int isFolder = 1;
    int imageIndex = 0;
    int selectedIndex = 0;

    TreeNodeData(IShellFolder* folder, LPCITEMIDLIST relativeList, LPCITEMIDLIST parentAbsolute);
    ~TreeNodeData();
    TreeNodeData(const TreeNodeData&) = delete;
    TreeNodeData& operator=(const TreeNodeData&) = delete;
};

class TDirTree : public TCustomTreeView {
public:
    using TDirChangeEvent = std::function<void(TObject* sender, const std::string& selectedPath)>;

    explicit TDirTree(TComponent* owner);
    ~TDirTree() override;
    AnsiString ClassName() const override { return "TDirTree"; }

    // Reload, then the first node expanded one level.
    void Rebuild();
    void SetRootPath(const std::string& path);
    const std::string& GetRootPath() const { return m_rootPath; }
    void SetDirectory(const std::string& path);
    // The folder last accepted by SetDirectory (with a trailing backslash; empty before).
    const std::string& GetDirectory() const { return m_currentDirectory; }
    void SetSelectedPath(const std::string& path) { m_selectedPath = path; }
    const std::string& GetSelectedPath() const { return m_selectedPath; }
    const std::string& GetDesktopPath() const { return m_desktopPath; }
    void SelectPath(const std::string& path);
    TTreeNode* FindNode(const std::string& path);
    // The node's file-system path, a folder's with a trailing backslash, a file's (a node whose
    // data marks it as a file) without; empty for virtual items.
    std::string GetNodePath(TTreeNode* node) const;
    void RefreshChildren(TTreeNode* node);
    TTreeNode* CreateUniqueFolder(TTreeNode* node, const std::string& name);
    TTreeNode* CreateUniqueFile(TTreeNode* node, const std::string& fileName);

    TDirChangeEvent OnDirChange;

    // A host path as a drive's node shows it, shortened as file managers show paths: the home
    // folder (when it is not the root) as "~", and of a path more than two folders deep only the
    // folder's own name after "/…" ("/home/anna/.local/share/app/c" with home "/home/anna" shows
    // as "~/…/c"; the browser's title names the whole path). Any other text is returned as it
    // stands.
    static std::string ShortHostPath(const std::string& path, std::string home);

    // Item id list helpers over the shell's one walk (ILGetNext, ILGetSize).
    static UINT PidlSize(LPCITEMIDLIST list);
    static LPITEMIDLIST ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second);
    static LPITEMIDLIST CopyPidl(LPCITEMIDLIST list);
    static LPITEMIDLIST NextItem(LPCITEMIDLIST item);

protected:
    // Decides whether an enumerated item gets a node (folders of the file system or its
    // ancestors) and adds it; true when it did.
    virtual bool AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative,
                               LPCITEMIDLIST parentAbsolute, bool checkDuplicates);
    void WndProc(TMessage& message) override;
    // The item's normal display name (a drive as the host folder it stands for); false when the
    // folder cannot give it.
    static bool GetDisplayName(IShellFolder* folder, LPCITEMIDLIST relative, std::string& name);
    // The small system icons of an absolute item (closed and open): computer, drive, folder, or
    // the file's kind.
    static void GetIconIndexes(LPCITEMIDLIST absolute, int& image, int& selected);
    // The attributes asked for that the item has.
    static ULONG GetAttributes(IShellFolder* folder, LPCITEMIDLIST relative, ULONG asked);
    // The folder of a node's item, or null.
    IShellFolder* BindNodeFolder(TTreeNode* node) const;
    // Called once a node's children were filled from its folder (the first node's too): a
    // subclass may add entries of its own there.
    virtual void NodeFilled(TTreeNode* /*node*/) {}
    // The folder (with a trailing backslash) in which new entries for a node of `folder` are made;
    // empty refuses them. The folder itself unless a subclass keeps new entries elsewhere.
    virtual std::string FolderForNewEntries(const std::string& folder) { return folder; }
    // Whether a new entry may not take this path (something is there already).
    virtual bool IsNameTaken(const std::string& path) const;

private:
    void Reload();
    void FillLevel(IShellFolder* folder, LPCITEMIDLIST absolute, TTreeNode* node, bool checkDuplicates);
    void ExpandNode(TTreeNode* node, bool& allow);
    void NodeDeleted(TTreeNode* node);
    void FillNode(TTreeNode* node);
    // The first node of the tree whose path leads to the target: both passes; `select` selects and
    // expands every node on the way.
    TTreeNode* Walk(const std::string& target, bool select, bool& fellBack);
    TTreeNode* CreateUnique(TTreeNode* node, const std::string& stem, const std::string& ext, bool folder);
    void ReportSelection(TTreeNode* node);

    std::string m_selectedPath;
    std::string m_currentDirectory;
    std::string m_desktopPath;
    std::string m_rootPath;
    // The node a left button went down on (its label or icon), until the button comes up.
    TTreeNode* m_pressedNode = nullptr;
    IShellFolder* m_desktop = nullptr;
    TImageList* m_images = nullptr;
};
