// The album tree over a temporary albums folder: album files as leaves, every folder expandable,
// the folder flag and icons of each node's data, and renaming refused for the first node only.
#include "browser/AlbumTree.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class AlbumTreeTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        char name[] = "/tmp/lw-albumtree-XXXXXX";
        host = mkdtemp(name);
        windows = lwplatform::FromHostPath(host) + "\\";
        std::filesystem::create_directories(host + "/Trips/empty");
        std::filesystem::create_directories(host + "/Family");
        for (const char* file : {"Holiday.vml", "Trips/Alps.vml"})
            std::ofstream(host + "/" + file) << "";
        tree = std::make_unique<TAlbumTree>(nullptr);
        tree->SetParent(Form(300, 400));
        tree->SetBounds(0, 0, 300, 400);
        tree->SetRootPath(windows);
    }
    void TearDown() override
    {
        tree.reset();
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    static TTreeNode* Child(TTreeNode* node, const char* name)
    {
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == name)
                return child;
        return nullptr;
    }
    std::string host, windows;
    std::unique_ptr<TAlbumTree> tree;
};

TEST_F(AlbumTreeTest, ListsAlbumFilesAsLeavesAndFoldersAsExpandable)
{
    TTreeNode* root = tree->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    root->Expand(false);
    struct Case {
        const char* name;
        int isFolder;
        bool expandable;
        int image;
    } const cases[] = {
        {"Family", 1, true, static_cast<int>(lwplatform::SmallIcon::Folder)},
        {"Trips", 1, true, static_cast<int>(lwplatform::SmallIcon::Folder)},
        {"Holiday.vml", 0, false, static_cast<int>(lwplatform::SmallIcon::OtherFile)},
    };
    for (const Case& c : cases) {
        TTreeNode* node = Child(root, c.name);
        ASSERT_NE(node, nullptr) << c.name;
        auto* data = static_cast<TreeNodeData*>(node->Data());
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->isFolder, c.isFolder) << c.name;
        EXPECT_EQ(node->HasChildren(), c.expandable) << c.name << ": a folder without sub-folders is expandable too";
        EXPECT_EQ(node->ImageIndex(), c.image) << c.name;
        EXPECT_EQ(data->imageIndex, c.image) << c.name;
    }
    TTreeNode* trips = Child(root, "Trips");
    trips->Expand(false);
    EXPECT_NE(Child(trips, "Alps.vml"), nullptr);
    EXPECT_NE(Child(trips, "empty"), nullptr);
    char path[MAX_PATH] = "";
    ASSERT_TRUE(SHGetPathFromIDListA(static_cast<TreeNodeData*>(Child(trips, "Alps.vml")->Data())->absolute, path));
    EXPECT_EQ(std::string(path), windows + "Trips\\Alps.vml");
}

TEST_F(AlbumTreeTest, TheFirstNodeCannotBeRenamed)
{
    TTreeNode* root = tree->Items()->GetFirstNode();
    root->Expand(false);
    bool allow = true;
    tree->OnEditing(tree.get(), root, allow);
    EXPECT_FALSE(allow);
    for (const char* name : {"Family", "Holiday.vml"}) {
        allow = false;
        tree->OnEditing(tree.get(), Child(root, name), allow);
        EXPECT_TRUE(allow) << name;
    }
}

} // namespace
