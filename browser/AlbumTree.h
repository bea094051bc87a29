// The album tree: a folder tree that lists files besides folders (the album files of the albums
// folder it is rooted at), shows every folder as expandable and every file as a leaf, and keeps
// its first node from being renamed. A node's TreeNodeData tells folders (1) from files (0).
//
// The root is the user's own albums folder. Beside it the tree may show a folder of default albums
// (those the program ships, and those an older version kept beside the program): at every level
// the entries of the matching defaults folder appear too, unless the user's folder holds an entry
// of the same name, which hides the default. Defaults are read only: they cannot be renamed, and
// new entries asked for under a default folder are made in the matching folder of the user's.
#pragma once

#include "kit/TDirTree.h"

#include <string>

class TAlbumTree : public TDirTree {
public:
    explicit TAlbumTree(TComponent* owner);
    AnsiString ClassName() const override { return "TAlbumTree"; }

    // The folder of default albums (Windows form; empty for none). The tree is filled again.
    void SetDefaultsPath(const std::string& path);
    const std::string& GetDefaultsPath() const { return m_defaultsPath; }
    // Whether the path lies below the defaults folder (a default album or folder).
    bool IsDefaultPath(const std::string& path) const;
    // The path below whichever root folder holds it (the user's or the defaults); empty for the
    // roots themselves and for paths outside both.
    std::string RelativePath(const std::string& path) const;
    // The path of the same entry in the user's folder: a default's place there, any other path
    // as it is.
    std::string UserPathOf(const std::string& path) const;

    // Allows renaming every node but the tree's first and the defaults.
    void NodeEditing(TObject* sender, TTreeNode* node, bool& allowEdit);

protected:
    bool AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST parentAbsolute,
                       bool checkDuplicates) override;
    void NodeFilled(TTreeNode* node) override;
    std::string FolderForNewEntries(const std::string& folder) override;
    bool IsNameTaken(const std::string& path) const override;

private:
    // Adds the entries of the folder at `path` to the node: those whose name the node has already
    // are skipped, or, with `replace`, take the place of the node's entry of that name. True when
    // anything was added.
    bool MergeFolder(TTreeNode* node, const std::string& path, bool replace);

    std::string m_defaultsPath;
};
