#include "browser/AlbumTree.h"

TAlbumTree::TAlbumTree(TComponent* owner) : TDirTree(owner)
{
    OnEditing = [this](TObject* sender, TTreeNode* node, bool& allowEdit) { NodeEditing(sender, node, allowEdit); };
}

void TAlbumTree::NodeEditing(TObject*, TTreeNode* node, bool& allowEdit)
{
    allowEdit = node != Items()->GetFirstNode();
}

bool TAlbumTree::AddFolderItem(TTreeNode* parent, IShellFolder* folder, LPCITEMIDLIST relative,
                               LPCITEMIDLIST parentAbsolute, bool checkDuplicates)
{
    const ULONG attributes = GetAttributes(folder, relative, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
    if (!(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
        return false;
    if (!(attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM)))
        return false;
    std::string name;
    if (!GetDisplayName(folder, relative, name))
        return false;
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
    node->SetHasChildren(isFolder);
    node->SetImageIndex(data->imageIndex);
    node->SetSelectedIndex(data->selectedIndex);
    return true;
}
