// The folder chooser: the test hook's answers (path, cancel, drive root, bad answers), the id list
// round trip, and the window system's own dialog driven by keys and the mouse.
#include "platform/win32/WinShellDialog.h"

#include "platform/com/Ole.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

struct HookGuard {
    ~HookGuard() { SetFolderDialogHook(nullptr); }
};

// Browses with the usual request of the program: only file-system folders, new dialog style.
struct Browse {
    char displayName[MAX_PATH] = "untouched";
    char path[MAX_PATH] = "untouched";
    bool chosen = false;

    explicit Browse(HWND owner = nullptr, LPCITEMIDLIST root = nullptr, const char* title = "Choose a folder")
    {
        BROWSEINFOA info{};
        info.hwndOwner = owner;
        info.pidlRoot = root;
        info.pszDisplayName = displayName;
        info.lpszTitle = title;
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        LPITEMIDLIST list = SHBrowseForFolderA(&info);
        chosen = list != nullptr;
        if (list) {
            EXPECT_TRUE(SHGetPathFromIDListA(list, path));
            CoTaskMemFree(list);
        }
    }
};

TEST(FolderDialog, HookAnswersAndSeesTheRequest)
{
    HookGuard guard;
    std::vector<FolderDialogRequest> requests;
    std::optional<std::string> answer = std::string("Z:\\tmp\\Photos\\");
    SetFolderDialogHook([&](const FolderDialogRequest& r) {
        requests.push_back(r);
        return answer;
    });
    HWND owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
    {
        Browse b(owner);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].owner, owner);
        EXPECT_EQ(requests[0].title, "Choose a folder");
        EXPECT_EQ(requests[0].flags, 0x41u);
        EXPECT_EQ(requests[0].root, "");
        ASSERT_TRUE(b.chosen);
        EXPECT_STREQ(b.path, "Z:\\tmp\\Photos"); // no trailing backslash below a root
        EXPECT_STREQ(b.displayName, "Photos");
    }

    struct Case {
        const char* name;
        std::optional<std::string> answer;
        bool chosen;
        const char* path;
        const char* displayName;
    };
    const Case cases[] = {
        {"cancel", std::nullopt, false, "untouched", "untouched"},
        {"drive root", std::string("Z:\\"), true, "Z:\\", "Z:\\"},
        {"lower-case drive", std::string("z:\\"), true, "Z:\\", "Z:\\"},
        {"forward slashes and dots", std::string("Z:/tmp/./a/../b"), true, "Z:\\tmp\\b", "b"},
        {"unknown drive", std::string("Q:\\x"), false, "untouched", "untouched"},
        {"empty answer", std::string(), false, "untouched", "untouched"},
        {"longer than MAX_PATH", "Z:\\" + std::string(300, 'a'), false, "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        Browse b;
        EXPECT_EQ(b.chosen, c.chosen) << c.name;
        EXPECT_STREQ(b.path, c.path) << c.name;
        EXPECT_STREQ(b.displayName, c.displayName) << c.name;
    }

    // A root given as an id list reaches the hook as its path.
    answer = std::string("Z:\\tmp");
    LPITEMIDLIST root = MakeFolderIdList("Z:\\tmp");
    ASSERT_NE(root, nullptr);
    requests.clear();
    Browse rooted(nullptr, root, nullptr);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].root, "Z:\\tmp");
    EXPECT_EQ(requests[0].title, "");
    CoTaskMemFree(root);
}

TEST(FolderDialog, ForeignOrBrokenIdListsGiveNoPath)
{
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    EXPECT_STREQ(path, "");
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);

    // An item of another kind, one without terminating zero, one whose size lies.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty list", {0, 0}},
        {"no mark", {8, 0, 'A', 'B', 'C', 'D', 'x', 0, 0, 0}},
        {"no zero", {9, 0, 'L', 'W', 'P', ':', 'Z', ':', '\\', 0, 0}},
        {"size beyond MAX_PATH", {0xFF, 0x7F, 'L', 'W', 'P', ':', 'Z', ':', '\\', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::strcpy(path, "x");
        EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(c.bytes.data()), path)) << c.name;
        EXPECT_STREQ(path, "") << c.name;
    }
    EXPECT_EQ(MakeFolderIdList(""), nullptr);
    EXPECT_EQ(MakeFolderIdList(std::string(MAX_PATH, 'a')), nullptr);
}

class FolderDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_host = std::filesystem::path(profile) / "folders";
        for (const char* name : {"Gamma", "alpha", "Beta", "Beta/inner"})
            std::filesystem::create_directories(m_host / name);
        std::filesystem::create_directories(m_host);
        FILE* f = std::fopen((m_host / "file.txt").c_str(), "wb"); // files are not listed
        if (f)
            std::fclose(f);
        m_base = FromHostPath(m_host.string());
        ASSERT_FALSE(m_base.empty());
        m_savedCurrent = CurrentDirectory();
    }
    void TearDown() override
    {
        test::SetModalIdleHook(nullptr);
        SetCurrentDirectory(m_savedCurrent);
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // Runs the steps one per idle turn of the dialog's loop; after the last the loop is abandoned.
    void Script(std::vector<std::function<void()>> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
        test::SetModalIdleHook([this] {
            if (m_next >= m_steps.size())
                return false;
            m_steps[m_next++]();
            return true;
        });
    }

    std::filesystem::path m_host;
    std::string m_base;
    std::string m_savedCurrent;
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
};

std::function<void()> Key(int vk)
{
    return [vk] { InjectKeyPress(vk); };
}

TEST_F(FolderDialogWindowTest, KeysSelectEnterAndChooseBelowTheRoot)
{
    LPITEMIDLIST root = MakeFolderIdList(m_base);
    ASSERT_NE(root, nullptr);
    // At the root there is no "..": the sub-folders sorted without case: alpha, Beta, Gamma.
    // Down twice selects Beta, Enter enters it, Enter without selection chooses it.
    HWND seen = nullptr;
    char caption[64] = {};
    Script({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN),
            [&] {
                seen = GetFocus();
                GetWindowTextA(seen, caption, sizeof caption);
            },
            Key(VK_RETURN)});
    Browse b(nullptr, root);
    CoTaskMemFree(root);
    ASSERT_TRUE(b.chosen);
    EXPECT_EQ(std::string(b.path), m_base + "\\Beta");
    EXPECT_STREQ(b.displayName, "Beta");
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(caption, "Browse for Folder");
    EXPECT_FALSE(IsWindow(seen)); // gone after the answer
}

TEST_F(FolderDialogWindowTest, UpDownAndCancel)
{
    ASSERT_TRUE(SetCurrentDirectory(m_base));
    // Starting in the current folder: "..", alpha, Beta, Gamma. Select Gamma, enter it, go back
    // up with Backspace and choose the folder with Enter (nothing selected after a move).
    Script({Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN), Key(VK_BACK), Key(VK_RETURN)});
    {
        Browse b;
        ASSERT_TRUE(b.chosen);
        EXPECT_EQ(std::string(b.path), m_base);
    }

    Script({Key(VK_DOWN), Key(VK_ESCAPE)});
    {
        Browse b;
        EXPECT_FALSE(b.chosen);
        EXPECT_STREQ(b.displayName, "untouched");
    }

    // Selecting a sub-folder and pressing OK with the mouse chooses it; Cancel with the mouse
    // cancels.
    auto clickAt = [](int x, int y) {
        return [x, y] {
            POINT p{x, y};
            ClientToScreen(GetFocus(), &p);
            InjectMouseClick(MouseButton::Left, p.x, p.y);
        };
    };
    Script({clickAt(100, 64 + 1 + 18 + 5), clickAt(227, 291)}); // the second line: alpha
    {
        Browse b;
        ASSERT_TRUE(b.chosen);
        EXPECT_EQ(std::string(b.path), m_base + "\\alpha");
    }
    Script({clickAt(312, 291)});
    EXPECT_FALSE(Browse().chosen);

    // A double click on a line enters it.
    Script({[&] {
                POINT p{100, 64 + 1 + 2 * 18 + 5}; // Beta
                ClientToScreen(GetFocus(), &p);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
                test::AdvanceClock(50);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            Key(VK_RETURN)});
    {
        Browse b;
        ASSERT_TRUE(b.chosen);
        EXPECT_EQ(std::string(b.path), m_base + "\\Beta");
    }
}

TEST_F(FolderDialogWindowTest, NobodyToAnswerMeansCancel)
{
    // No display and no test feeding the loop: no window, a cancel, and no wait.
    test::SetModalIdleHook(nullptr);
    Browse b;
    EXPECT_FALSE(b.chosen);
    // The loop abandoned before anyone answered: also a cancel.
    Script({});
    EXPECT_FALSE(Browse().chosen);
}


// The folder the chooser opens in: the one the caller's callback names (by path or id list) when
// it exists and is not the program's folder or inside it; else the current folder under the same
// rule; else a file dialog's start; with a root, the root.
TEST_F(FolderDialogWindowTest, TheCallbackNamesTheStartFolderButNeverTheProgramFolder)
{
    HookGuard guard;
    std::vector<std::string> starts;
    SetFolderDialogHook([&](const FolderDialogRequest& r) -> std::optional<std::string> {
        starts.push_back(r.start);
        return std::nullopt;
    });
    struct Asked {
        std::string path;
        bool asIdList = false;
    };
    auto browseFrom = [&](const Asked* asked, LPCITEMIDLIST root = nullptr) {
        BROWSEINFOA info{};
        info.pidlRoot = root;
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        info.lParam = reinterpret_cast<LPARAM>(asked);
        info.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) -> int {
            const auto* a = reinterpret_cast<const Asked*>(data);
            if (message != BFFM_INITIALIZED || !a)
                return 0;
            if (a->asIdList) {
                LPITEMIDLIST list = MakeFolderIdList(a->path);
                SendMessageA(window, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(list));
                CoTaskMemFree(list);
            } else {
                SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(a->path.c_str()));
            }
            return 0;
        };
        EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
        return starts.empty() ? std::string("none") : starts.back();
    };
    const std::string program = FromHostPath(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    ASSERT_TRUE(SetCurrentDirectory(m_base));
    const Asked beta{m_base + "\\Beta"};
    const Asked betaList{m_base + "\\Beta\\inner", true};
    const Asked missing{m_base + "\\missing"};
    const Asked programFolder{program};
    const Asked insideProgram{program + "\\plugins"};
    EXPECT_EQ(browseFrom(&beta), m_base + "\\Beta");
    EXPECT_EQ(browseFrom(&betaList), m_base + "\\Beta\\inner");
    EXPECT_EQ(browseFrom(&missing), m_base) << "the current folder";
    EXPECT_EQ(browseFrom(&programFolder), m_base);
    EXPECT_EQ(browseFrom(&insideProgram), m_base);
    EXPECT_EQ(browseFrom(nullptr), m_base) << "no answer from the callback";

    // The current folder in the program's folder is passed over too.
    ASSERT_TRUE(SetCurrentDirectory(program));
    const std::string fallback = browseFrom(&programFolder);
    EXPECT_FALSE(IsInProgramFolder(fallback)) << fallback;
    EXPECT_EQ(fallback, FileDialogStartFolder(""));

    // With a root the chooser opens at the root.
    LPITEMIDLIST root = MakeFolderIdList(m_base + "\\Gamma");
    EXPECT_EQ(browseFrom(&beta, root), m_base + "\\Gamma");
    CoTaskMemFree(root);
    EXPECT_EQ(starts.size(), 8u);
}

// The window system's own chooser opens in the asked folder, not the current one: Enter with no
// line selected chooses the folder shown.
TEST_F(FolderDialogWindowTest, TheDialogOpensInTheAskedFolder)
{
    ASSERT_TRUE(SetCurrentDirectory(m_base + "\\Gamma"));
    const std::string asked = m_base + "\\Beta\\inner";
    Script({Key(VK_RETURN)});
    BROWSEINFOA info{};
    char path[MAX_PATH] = {};
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lParam = reinterpret_cast<LPARAM>(asked.c_str());
    info.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) -> int {
        if (message == BFFM_INITIALIZED)
            SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
        return 0;
    };
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    CoTaskMemFree(list);
    EXPECT_EQ(std::string(path), asked);
}

} // namespace

namespace {

// The chooser's callback names its first folder the way callers do on Windows.
int CALLBACK FolderDialogStartCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

std::optional<std::string> BrowseFrom(const std::string& start, LPCITEMIDLIST root = nullptr)
{
    BROWSEINFOA info{};
    info.pidlRoot = root;
    info.lpszTitle = "Start";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &FolderDialogStartCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list)
        return std::nullopt;
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    return std::string(path);
}

} // namespace

TEST_F(FolderDialogWindowTest, TheCallbackNamesTheFolderShownFirst)
{
    ASSERT_TRUE(SetCurrentDirectory(m_base));
    // The hook sees the folder asked for; in place of a folder that does not exist the dialog
    // opens in the current folder.
    {
        HookGuard guard;
        std::vector<std::string> starts;
        SetFolderDialogHook([&](const FolderDialogRequest& r) -> std::optional<std::string> {
            starts.push_back(r.start);
            return std::nullopt;
        });
        BrowseFrom(m_base + "\\Beta\\inner");
        BrowseFrom(m_base + "\\Missing");
        EXPECT_EQ(starts, (std::vector<std::string>{m_base + "\\Beta\\inner", m_base}));
    }
    // The dialog itself opens there: Enter with nothing selected chooses the folder shown.
    Script({Key(VK_RETURN)});
    EXPECT_EQ(BrowseFrom(m_base + "\\Beta\\inner"), m_base + "\\Beta\\inner");
    // Outside the root the start is ignored: the root is shown.
    LPITEMIDLIST root = MakeFolderIdList(m_base + "\\Gamma");
    Script({Key(VK_RETURN)});
    EXPECT_EQ(BrowseFrom(m_base + "\\Beta", root), m_base + "\\Gamma");
    CoTaskMemFree(root);
}
