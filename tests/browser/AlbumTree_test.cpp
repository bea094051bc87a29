// The album tree over a temporary albums folder: album files as leaves, every folder expandable,
// the folder flag and icons of each node's data, renaming refused for the first node and the
// defaults, album paths without a trailing backslash, a click that selects without editing, and
// the defaults folder shown beside the user's own albums.
#include "browser/AlbumTree.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(AlbumTreeTest, AnAlbumsPathHasNoTrailingBackslashAndAClickSelectsItWithoutEditing)
{
    std::vector<std::string> reported;
    tree->OnDirChange = [&](TObject*, const std::string& path) { reported.push_back(path); };
    TTreeNode* root = tree->Items()->GetFirstNode();
    root->Expand(false);
    PaintNow();
    TTreeNode* holiday = Child(root, "Holiday.vml");
    ASSERT_NE(holiday, nullptr);
    EXPECT_EQ(tree->GetNodePath(holiday), windows + "Holiday.vml");
    EXPECT_EQ(tree->GetNodePath(Child(root, "Family")), windows + "Family\\");
    EXPECT_EQ(tree->FindNode(windows + "Holiday.vml"), holiday) << "an album is found by its path";

    // A single click on the album's label (another node selected before): selected and reported,
    // and no label edit starts once the double-click time has passed.
    tree->SetSelected(root);
    const TRect label = holiday->DisplayRect(true);
    POINT p{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    ClientToScreen(tree->Handle(), &p);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    SeparateClicks();
    SeparateClicks();
    EXPECT_EQ(tree->Selected(), holiday);
    EXPECT_EQ(reported, std::vector<std::string>{windows + "Holiday.vml"});
    EXPECT_EQ(tree->GetSelectedPath(), windows + "Holiday.vml");
    EXPECT_FALSE(tree->IsEditing()) << "a click on a node not selected before starts no rename";

    // A second click on the album now selected edits its label, as a tree does.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    SeparateClicks();
    EXPECT_TRUE(tree->IsEditing());
    holiday->EndEdit(true);
}

class AlbumTreeDefaultsTest : public AlbumTreeTest {
protected:
    void SetUp() override
    {
        AlbumTreeTest::SetUp();
        char name[] = "/tmp/lw-albumdefaults-XXXXXX";
        defaultsHost = mkdtemp(name);
        defaults = lwplatform::FromHostPath(defaultsHost) + "\\";
        // Defaults: one album that the user's folder also has (the user's wins), one of its own,
        // a folder of its own and one the user has too.
        std::filesystem::create_directories(defaultsHost + "/Samples");
        std::filesystem::create_directories(defaultsHost + "/Trips");
        for (const char* file : {"Holiday.vml", "Shipped.vml", "Samples/Flowers.vml", "Trips/Coast.vml"})
            std::ofstream(defaultsHost + "/" + file) << "";
        tree->SetDefaultsPath(defaults);
    }
    void TearDown() override
    {
        AlbumTreeTest::TearDown();
        std::filesystem::remove_all(defaultsHost);
    }
    std::string PathOf(TTreeNode* node) { return node ? tree->GetNodePath(node) : std::string("(none)"); }
    std::string defaultsHost, defaults;
};

TEST_F(AlbumTreeDefaultsTest, DefaultsShowBesideTheUsersAlbumsAndTheUsersOwnWin)
{
    TTreeNode* root = tree->Items()->GetFirstNode();
    root->Expand(false);
    const struct {
        const char* name;
        std::string path;
        bool isDefault;
    } top[] = {
        {"Family", windows + "Family\\", false},
        {"Holiday.vml", windows + "Holiday.vml", false},
        {"Samples", defaults + "Samples\\", true},
        {"Shipped.vml", defaults + "Shipped.vml", true},
        {"Trips", windows + "Trips\\", false},
    };
    int count = 0;
    for (TTreeNode* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        ++count;
    EXPECT_EQ(count, 5) << "each name once";
    for (const auto& t : top) {
        TTreeNode* node = Child(root, t.name);
        ASSERT_NE(node, nullptr) << t.name;
        EXPECT_EQ(PathOf(node), t.path) << t.name;
        EXPECT_EQ(tree->IsDefaultPath(t.path), t.isDefault) << t.name;
        bool allow = !t.isDefault;
        tree->OnEditing(tree.get(), node, allow);
        EXPECT_EQ(allow, !t.isDefault) << t.name << ": defaults are read only";
    }
    // A folder of the user's shows the defaults of the same place too; a default folder its own.
    TTreeNode* trips = Child(root, "Trips");
    trips->Expand(false);
    EXPECT_EQ(PathOf(Child(trips, "Alps.vml")), windows + "Trips\\Alps.vml");
    EXPECT_EQ(PathOf(Child(trips, "Coast.vml")), defaults + "Trips\\Coast.vml");
    TTreeNode* samples = Child(root, "Samples");
    samples->Expand(false);
    EXPECT_EQ(PathOf(Child(samples, "Flowers.vml")), defaults + "Samples\\Flowers.vml");
    EXPECT_EQ(tree->RelativePath(defaults + "Samples\\Flowers.vml"), "Samples\\Flowers.vml");
    EXPECT_EQ(tree->RelativePath(windows + "Trips\\Alps.vml"), "Trips\\Alps.vml");
    EXPECT_EQ(tree->UserPathOf(defaults + "Samples\\Flowers.vml"), windows + "Samples\\Flowers.vml");
}

TEST_F(AlbumTreeDefaultsTest, NewEntriesGoIntoTheUsersFolderAndNeverHideADefault)
{
    TTreeNode* root = tree->Items()->GetFirstNode();
    root->Expand(false);
    // A new album at the top: "Shipped.vml" is a default's name, so the next free one is taken.
    TTreeNode* made = tree->CreateUniqueFile(root, "Shipped.vml");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PathOf(made), windows + "Shipped (2).vml");
    EXPECT_TRUE(std::filesystem::exists(host + "/Shipped (2).vml"));
    EXPECT_NE(Child(tree->Items()->GetFirstNode(), "Shipped.vml"), nullptr) << "the default stays in sight";

    // Under a default folder: made in the user's folder of the same place, shown there.
    root = tree->Items()->GetFirstNode();
    TTreeNode* samples = Child(root, "Samples");
    ASSERT_NE(samples, nullptr);
    samples->Expand(false);
    TTreeNode* album = tree->CreateUniqueFile(samples, "Nieuw album.vml");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(PathOf(album), windows + "Samples\\Nieuw album.vml");
    EXPECT_TRUE(std::filesystem::exists(host + "/Samples/Nieuw album.vml"));
    EXPECT_NE(Child(samples, "Flowers.vml"), nullptr) << "the folder's defaults stay listed";
    TTreeNode* folder = tree->CreateUniqueFolder(samples, "Nieuwe directory");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(host + "/Samples/Nieuwe directory"));

    // Nothing was written into the defaults folder.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(defaultsHost))
        files.push_back(std::filesystem::relative(entry.path(), defaultsHost).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Holiday.vml", "Samples", "Samples/Flowers.vml", "Shipped.vml", "Trips",
                                               "Trips/Coast.vml"}));
}

} // namespace
