// The folder tree on a temporary folder tree: lazy filling and sorting, selecting a path, the
// desktop root with the computer's drives, and new folders and files under free names (an existing
// file is never emptied).
#include "kit/TDirTree.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An environment variable set for one test and restored after it.
class ScopedDirTreeVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals. The old value is copied before setenv, which may invalidate what getenv returned.
    ScopedDirTreeVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedDirTreeVariable()
    {
        // An empty optional means the variable was not set, which differs from set to an empty
        // text. Such a variable is removed again instead of being left empty.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    ScopedDirTreeVariable(const ScopedDirTreeVariable&) = delete;
    ScopedDirTreeVariable& operator=(const ScopedDirTreeVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class DirTreeTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // mkdtemp writes the chosen letters over the X's, so the name must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/lw-dirtree-XXXXXX";
        host = mkdtemp(name);
        // The path ends in a backslash, so the tests append names directly, as in windows + "c".
        windows = lwplatform::FromHostPath(host) + "\\";
        // Parents are made on the way, so "a/Zeta" also creates "a". The mixed letter case serves
        // the sorting test, and "New" with "New (2)" occupy the first two names for the new
        // folder.
        for (const char* folder : {"b", "a/Zeta", "a/m/deep", "a/B", "c", "New", "New (2)"})
            std::filesystem::create_directories(host + "/" + folder);
        std::ofstream(host + "/a/Album.vml") << "keep me";
    }
    void TearDown() override
    {
        // The tree goes first, while its folders and the form that is its parent still exist.
        tree.reset();
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    // Makes a fresh tree and drops the one before, so an earlier reference becomes invalid. The
    // tree has no root yet: the test chooses one with SetRootPath or Rebuild, and the handler is
    // already in place to record reports from then on.
    TDirTree& Tree()
    {
        tree = std::make_unique<TDirTree>(nullptr);
        tree->SetParent(Form(300, 400));
        tree->SetBounds(0, 0, 300, 400);
        tree->OnDirChange = [this](TObject*, const std::string& path) { changes.push_back(path); };
        return *tree;
    }
    // Lists only nodes that exist already and expands nothing, so a folder not yet filled gives an
    // empty list.
    static std::vector<std::string> Children(TTreeNode* node)
    {
        std::vector<std::string> names;
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            names.push_back(child->Text().c_str());
        return names;
    }
    static TTreeNode* Child(TTreeNode* node, const char* name)
    {
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == name)
                return child;
        return nullptr;
    }
    std::string host;
    std::string windows;
    std::unique_ptr<TDirTree> tree;
    std::vector<std::string> changes;
};

TEST_F(DirTreeTest, FillsLazilyAndSortsFileSystemChildren)
{
    TDirTree& t = Tree();
    t.SetRootPath(windows);
    TTreeNode* root = t.Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(t.GetNodePath(root), windows);
    TTreeNode* a = Child(root, "a");
    ASSERT_NE(a, nullptr);
    // The folder has no child nodes yet but is marked as having some, so it can be expanded.
    // Setting the root fills only the level below the root.
    EXPECT_EQ(a->Count(), 0) << "children come with the first expansion";
    EXPECT_TRUE(a->HasChildren());
    a->Expand(false);
    // Sorting ignores letter case: by byte values "Zeta" would come before "m". Album.vml lies in
    // the same folder and must not appear.
    EXPECT_EQ(Children(a), (std::vector<std::string>{"B", "m", "Zeta"})) << "folders only, sorted by name";
    EXPECT_EQ(t.GetNodePath(Child(a, "m")), windows + "a\\m\\");
    TTreeNode* leaf = Child(a, "Zeta");
    EXPECT_FALSE(leaf->HasChildren());
    leaf->Expand(false);
    EXPECT_EQ(leaf->Count(), 0);
    EXPECT_FALSE(leaf->HasChildren());
    // Filling and expanding are no change of directory, so the handler stays quiet.
    EXPECT_TRUE(changes.empty());
}

TEST_F(DirTreeTest, SelectPathExpandsTheWayAndReportsOnce)
{
    TDirTree& t = Tree();
    t.SetRootPath(windows);
    // The folders on disk are "a" and "m"; the capitals test that the way is found regardless of
    // letter case.
    std::string request = windows + "A\\M\\deep";
    t.SelectPath(request);
    ASSERT_NE(t.Selected(), nullptr);
    EXPECT_EQ(t.Selected()->Text(), "deep");
    EXPECT_TRUE(Child(t.Items()->GetFirstNode(), "a")->Expanded());
    EXPECT_EQ(t.GetSelectedPath(), request + "\\") << "the request's letter case, a trailing backslash";
    // One report for the target, none for the folders expanded on the way.
    EXPECT_EQ(changes, std::vector<std::string>{request + "\\"});
    t.SetDirectory(windows + "c");
    // A trailing backslash makes no other directory, so this call adds no report. The two counted
    // are "deep" and the first "c".
    t.SetDirectory(windows + "c\\");
    EXPECT_EQ(changes.size(), 2u) << "the current directory again does nothing";
    t.SelectPath(windows + "missing");
    EXPECT_EQ(changes.size(), 2u);
    // The root has its own folder "b", so the result must be the "B" inside "a", found despite the
    // small letter.
    EXPECT_EQ(t.FindNode(windows + "a\\b"), Child(Child(t.Items()->GetFirstNode(), "a"), "B"));
    EXPECT_EQ(t.FindNode(windows + "a\\nothing"), nullptr);
}

TEST_F(DirTreeTest, DesktopRootReachesOtherFoldersThroughTheComputer)
{
    // The user's home and the program's folder of drive C: in it, where a user has them.
    const std::string home = host + "/home/anna";
    const std::string profile = home + "/.local/share/lumidarwell";
    std::filesystem::create_directories(profile + "/c");
    // Both variables are set before the tree is made, so the drives and their labels depend on the
    // temporary folders and not on the user running the test.
    const ScopedDirTreeVariable homeVariable("HOME", home);
    const ScopedDirTreeVariable profileVariable("LW_PROFILE_DIR", profile);
    TDirTree& t = Tree();
    t.Rebuild();
    TTreeNode* root = t.Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), lwplatform::DesktopDisplayName);
    EXPECT_EQ(t.GetNodePath(root), t.GetDesktopPath());
    TTreeNode* computer = root->GetFirstChild();
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->Text(), lwplatform::ComputerDisplayName);
    // The computer is no folder and has an empty path; its drives carry the paths.
    EXPECT_EQ(t.GetNodePath(computer), "");
    // Nothing has been expanded by the test, so the search itself has to fill the levels from the
    // drive down to "m".
    TTreeNode* found = t.FindNode(windows + "a\\m");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(t.GetNodePath(found), windows + "a\\m\\");
    // The drives in drive order, each labelled with its host folder as a file manager shows it
    // (C: in the home folder, shortened) while its node keeps the Windows-form path the tree
    // selects and reports.
    std::vector<std::string> paths;
    for (TTreeNode* drive = computer->GetFirstChild(); drive; drive = drive->GetNextSibling())
        paths.push_back(t.GetNodePath(drive));
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\", "Z:\\"}));
    // Drive C: stands for /home/anna/.local/share/lumidarwell/c below the temporary folder. The
    // home part becomes "~", and of the four names left only the last is shown. Drive Z: is the
    // host's root.
    EXPECT_EQ(Children(computer), (std::vector<std::string>{"~/\u2026/c", "/"}));
    TTreeNode* hostRoot = t.FindNode("Z:\\");
    ASSERT_NE(hostRoot, nullptr);
    EXPECT_EQ(hostRoot->Text(), "/");
    t.SelectPath("Z:\\");
    EXPECT_EQ(t.Selected(), hostRoot);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "Z:\\") << "the drive is reported in its Windows form";
    t.SelectPath("C:\\");
    EXPECT_EQ(t.Selected(), computer->GetFirstChild());
    EXPECT_EQ(changes.back(), "C:\\");
    // A tree rooted at a drive shows the same label on its root.
    t.SetRootPath("Z:\\");
    ASSERT_NE(t.Items()->GetFirstNode(), nullptr);
    EXPECT_EQ(t.Items()->GetFirstNode()->Text(), "/");
    EXPECT_EQ(t.GetNodePath(t.Items()->GetFirstNode()), "Z:\\");
}

TEST(DirTreeLabels, HostPathsShortenAsAFileManagerShowsThem)
{
    const std::string home = "/home/anna";
    // Up to two names after "~" or "/" are shown in full; from three on only the last stays,
    // behind an ellipsis. So /srv/a is kept and /srv/a/b becomes "/…/b". The home part counts as
    // no name, which is why "~/a/b" is not shortened.
    const struct {
        std::string path;
        std::string home;
        std::string shown;
    } cases[] = {
        {"/", home, "/"},
        {"/home/anna", home, "~"},
        {"/home/anna/foto", home, "~/foto"},
        {"/home/anna/a/b", "/home/anna/", "~/a/b"},
        {"/home/anna/a/b/c", home, "~/\u2026/c"},
        {"/home/anna/.local/share/lumidarwell/c", home, "~/\u2026/c"},
        // Only the home folder itself, not a name that begins alike.
        {"/home/annabel", home, "/home/annabel"},
        {"/tmp/run-1/program/profile/c", home, "/\u2026/c"},
        {"/srv/a", home, "/srv/a"},
        {"/srv/a/b", home, "/\u2026/b"},
        // No home, or the root as home, gives no "~".
        {"/home/anna", "", "/home/anna"},
        {"/data/x", "/", "/data/x"},
        // A text that is no host path stands as it is.
        {"C:\\", home, "C:\\"},
        {"", home, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDirTree::ShortHostPath(c.path, c.home), c.shown) << c.path << " with home " << c.home;
}

TEST_F(DirTreeTest, NewFoldersAndFilesTakeFreeNames)
{
    TDirTree& t = Tree();
    t.SetRootPath(windows);
    TTreeNode* root = t.Items()->GetFirstNode();
    TTreeNode* made = t.CreateUniqueFolder(root, "New");
    ASSERT_NE(made, nullptr);
    // "New" and "New (2)" exist from the set-up, so the count goes on to 3.
    EXPECT_EQ(made->Text(), "New (3)");
    EXPECT_TRUE(std::filesystem::is_directory(host + "/New (3)"));

    TTreeNode* a = Child(t.Items()->GetFirstNode(), "a");
    ASSERT_NE(a, nullptr);
    // Null is no failure here: the file is made but has no node. The checks on the disk below tell
    // whether it worked, and the number goes before the extension.
    EXPECT_EQ(t.CreateUniqueFile(a, "Album.vml"), nullptr) << "the folder tree lists no files";
    EXPECT_TRUE(std::filesystem::is_regular_file(host + "/a/Album (2).vml"));
    EXPECT_EQ(std::filesystem::file_size(host + "/a/Album (2).vml"), 0u);
    std::ifstream kept(host + "/a/Album.vml");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "keep me") << "an existing file is never emptied";
    // With "Album.vml" and "Album (2).vml" taken, this second call makes number 3. It must not
    // hand back the folder's node in place of the file's.
    EXPECT_NE(t.CreateUniqueFile(a, "Album.vml"), a);
    EXPECT_TRUE(std::filesystem::exists(host + "/a/Album (3).vml"));
}

TEST_F(DirTreeTest, RootPathAndRefresh)
{
    TDirTree& t = Tree();
    t.SetRootPath(windows);
    // This path exists but names a file, so the earlier root has to stay.
    t.SetRootPath(windows + "a\\Album.vml");
    EXPECT_EQ(t.GetRootPath(), windows) << "a path that is no folder is ignored";
    TTreeNode* root = t.Items()->GetFirstNode();
    // The root level keeps the shell's order: compared as a set.
    std::vector<std::string> top = Children(root);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"New", "New (2)", "a", "b", "c"}));
    std::filesystem::create_directories(host + "/d");
    TTreeNode* c = Child(root, "c");
    t.SetSelected(c);
    t.RefreshChildren(root);
    // The root is fetched again instead of trusting a node pointer from before the refresh.
    root = t.Items()->GetFirstNode();
    EXPECT_NE(Child(root, "d"), nullptr) << "the new folder appears";
    t.SetRootPath(windows + "a");
    EXPECT_EQ(t.Items()->GetFirstNode()->Text(), "a");
    top = Children(t.Items()->GetFirstNode());
    std::sort(top.begin(), top.end());
    // std::sort goes by byte values and puts capitals first, hence "Zeta" before "m", unlike the
    // tree's own order.
    EXPECT_EQ(top, (std::vector<std::string>{"B", "Zeta", "m"}));
}

TEST_F(DirTreeTest, ClickOnALabelReportsItsFolder)
{
    TDirTree& t = Tree();
    t.SetRootPath(windows);
    PaintNow();
    TTreeNode* b = Child(t.Items()->GetFirstNode(), "b");
    ASSERT_NE(b, nullptr);
    // With true the rectangle covers the label's text and not the whole row, so its centre is sure
    // to hit the label.
    const TRect label = b->DisplayRect(true);
    POINT p{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    // DisplayRect gives client coordinates, while the injected click needs a place on the screen.
    ClientToScreen(t.Handle(), &p);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(t.Selected(), b);
    EXPECT_EQ(changes, std::vector<std::string>{windows + "b\\"});
    // An arrow key released with a node selected reports it again.
    t.SetFocus();
    lwplatform::InjectKeyPress(VK_DOWN);
    PumpMessages();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], t.GetNodePath(t.Selected()));
    // So does every other key that moves the highlight: End to the last row, Home to the first,
    // the page keys.
    std::vector<TTreeNode*> reached;
    for (const WORD key : {VK_END, VK_HOME, VK_NEXT, VK_PRIOR}) {
        const std::size_t before = changes.size();
        lwplatform::InjectKeyPress(key);
        PumpMessages();
        // Exactly one report for each key press, not one for the press and another for the
        // release.
        ASSERT_EQ(changes.size(), before + 1) << "key " << key;
        EXPECT_EQ(changes.back(), t.GetNodePath(t.Selected())) << "key " << key;
        reached.push_back(t.Selected());
    }
    // The reports alone would also pass if the highlight never moved; two different rows prove
    // that the keys work. The ASSERT in the loop makes sure both entries exist.
    EXPECT_NE(reached[0], reached[1]) << "End and Home went to the same row";
}

} // namespace
