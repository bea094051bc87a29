// The album tree: a folder tree that lists files besides folders (the album files of the albums
// folder it is rooted at), shows every folder as expandable and every file as a leaf, and keeps
// its first node from being renamed. A node's TreeNodeData tells folders (1) from files (0).
#pragma once

#include "kit/TDirTree.h"

class TAlbumTree : public TDirTree {
public:
    explicit TAlbumTree(TComponent* owner);
    AnsiString ClassName() const override { return "TAlbumTree"; }

    // Allows renaming every node but the tree's first.
    void NodeEditing(TObject* sender, TTreeNode* node, bool& allowEdit);

protected:
    bool AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST parentAbsolute,
                       bool checkDuplicates) override;
};
