// The program's help: the control found through its class registration (placeholder spelled in
// any case, fallback to the system folder), the targets and owners of ShowTopic, and the failures
// that leave help doing nothing.
#include "libs/GCL/GHtmlHelp.h"

#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// COM keeps the path of an in-process server in the default value of this key, which is what
// SetControlPath changes.
constexpr const char* kControlKey = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";

// A null value name addresses the default value, and the size counts the terminating zero. The
// text is stored as given: REG_SZ marks no placeholders for expansion, so replacing %SystemRoot%
// is left to GHtmlHelp.
void SetControlPath(const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kControlKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Host path of the shared library that plays the help control in these tests.
std::string StandInHost()
{
    return lwplatform::ProgramFolderHost() + "/libhhctrl.so";
}

// A copy of the help control at a Windows path (folders made as needed).
void CopyStandInTo(const std::string& windowsPath)
{
    const std::string host = lwplatform::ToHostPath(windowsPath);
    // An empty result means that the Windows path has no place on the host.
    ASSERT_FALSE(host.empty());
    fs::create_directories(fs::path(host).parent_path());
    // Overwriting lets a copy left by an earlier run stand in the way without making this one
    // fail.
    fs::copy_file(StandInHost(), host, fs::copy_options::overwrite_existing);
}

// Looks for the help window by its class and gives null if none is open, so tests can check the
// real window besides the recorded requests.
HWND HelpWindow()
{
    return FindWindowA("LwHtmlHelpWindow", nullptr);
}

// Starts each test with a fresh registry and window system and puts a hook in the place of the
// page viewer. The hook records each request in requests and returns answer, so a test can inspect
// what was asked for and also play a viewer that refuses.
class HtmlHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetRegistry();
        lwplatform::test::ResetWindowSystem();
        // Without the variable the folder is derived from the place of this source file. The path
        // is normalized because tests compare it as text with the requested page.
        const char* source = std::getenv("LW_SOURCE_DIR");
        // The program's own help pages, from the source tree.
        helpFolder = source ? std::string(source) + "/resources/help"
                            : (fs::path(__FILE__).parent_path() / "../../resources/help").lexically_normal().string();
        lwplatform::test::SetHelpFolderHost(helpFolder);
        lwplatform::test::SetHelpPageHook([this](const lwplatform::HelpPageRequest& r) {
            requests.push_back(r);
            return answer;
        });
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HelpOwner";
        RegisterClassA(&wc);
        // Created after the reset of the window system, which would otherwise take the window away
        // again.
        owner = CreateWindowExA(0, "HelpOwner", "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        lwplatform::test::SetHelpPageHook({});
        lwplatform::test::SetHelpFolderHost("");
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetRegistry();
    }

    std::string helpFolder;
    std::vector<lwplatform::HelpPageRequest> requests;
    bool answer = true;
    HWND owner = nullptr;
};

// Relies on the registration that ResetRegistry puts back; no path is set here.
TEST_F(HtmlHelpTest, TheSeededRegistrationFindsTheControlInTheSystemFolder)
{
    GHtmlHelp help;
    ASSERT_TRUE(help.IsLoaded());
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(std::string(help.GetControlPath().c_str()), std::string(system) + "\\hhctrl.ocx");
}

TEST_F(HtmlHelpTest, ShowTopicTargetsTheHelpFileAndItsTopics)
{
    GHtmlHelp help;
    help.SetHelpFile("C:\\Programme\\vm.chm");
    struct Case {
        const char* topic;
        const char* target;
        const char* page;
    };
    // An empty topic targets the help file itself and shows its index page. A named topic is
    // joined with "::/". The page folder follows the file name without its extension, so vm.chm
    // leads to /vm/.
    const Case cases[] = {
        {"", "C:\\Programme\\vm.chm", "/vm/index.htm"},
        {"8949.htm", "C:\\Programme\\vm.chm::/8949.htm", "/vm/8949.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        // Each round must count only its own request.
        requests.clear();
        EXPECT_TRUE(help.ShowTopic(owner, c.topic));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].hostPage, helpFolder + c.page);
        EXPECT_TRUE(fs::exists(requests[0].hostPage));
        EXPECT_EQ(requests[0].owner, owner);
    }
}

TEST_F(HtmlHelpTest, WithoutAnOwnerTheDesktopOwnsTheHelpWindow)
{
    GHtmlHelp help;
    help.SetHelpFile("vm.chm");
    ASSERT_TRUE(help.ShowTopic(nullptr, "8949.htm"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner, GetDesktopWindow());
    HWND window = HelpWindow();
    ASSERT_TRUE(window);
    // The request names the desktop, but a window owned by the desktop reports no owner.
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);

    ASSERT_TRUE(help.ShowTopic(owner, "8949.htm"));
    EXPECT_EQ(requests.back().owner, owner);
    // Looked up again, since the second topic may have been shown in a new window.
    window = HelpWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
}

TEST_F(HtmlHelpTest, ClosingTheHelpClosesItsWindow)
{
    {
        GHtmlHelp help;
        help.SetHelpFile("vm.chm");
        ASSERT_TRUE(help.ShowTopic(owner, ""));
        EXPECT_TRUE(HelpWindow());
    }
    // The destructor of GHtmlHelp at the end of the block closed the window.
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HtmlHelpTest, TopicsThatNameNoPageShowNothing)
{
    GHtmlHelp help;
    help.SetHelpFile("vm.chm");
    // A page that does not exist, two paths that climb out of the help file's folder, and one with
    // an empty part. Resolved as a path, ../vm/8949.htm would reach a real page, so it is refused
    // for its form.
    const char* const topics[] = {"nosuch.htm", "../vm/8949.htm", "..\\..\\etc\\passwd", "sub//8949.htm"};
    for (const char* topic : topics)
        EXPECT_FALSE(help.ShowTopic(owner, topic)) << topic;
    help.SetHelpFile("other.chm");
    EXPECT_FALSE(help.ShowTopic(owner, "8949.htm"));
    // All these topics are turned down before the viewer is asked.
    EXPECT_TRUE(requests.empty());
    // The viewer refusing the page is a failure too.
    answer = false;
    help.SetHelpFile("vm.chm");
    EXPECT_FALSE(help.ShowTopic(owner, "8949.htm"));
    // This time the page exists and the viewer was asked once; its refusal became the result of
    // ShowTopic.
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(HtmlHelpTest, ThePlaceholderIsFoundInAnySpelling)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    CopyStandInTo(std::string(windows) + "\\helpctl\\hhctrl.ocx");
    struct Case {
        const char* value;
        std::string expected;
    };
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    // Both spellings of the placeholder must lead to the same lower-case path, the one under which
    // the copy was made.
    const Case cases[] = {
        {"%SystemRoot%\\HelpCtl\\HHCtrl.ocx", std::string(windows) + "\\helpctl\\hhctrl.ocx"},
        {"%SYSTEMROOT%\\helpctl\\hhctrl.ocx", std::string(windows) + "\\helpctl\\hhctrl.ocx"},
        // Not there even after replacing: the system folder's control.
        {"%SystemRoot%\\missing\\hhctrl.ocx", std::string(system) + "\\hhctrl.ocx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetControlPath(c.value);
        // Created after the value is set, because the control is looked up during construction.
        GHtmlHelp help;
        ASSERT_TRUE(help.IsLoaded());
        EXPECT_EQ(std::string(help.GetControlPath().c_str()), c.expected);
        help.SetHelpFile("vm.chm");
        EXPECT_TRUE(help.ShowTopic(owner, "8949.htm"));
    }
}

TEST_F(HtmlHelpTest, AValueThatExistsAsItStandsIsUsedAsItStands)
{
    const std::string windows = lwplatform::FromHostPath(StandInHost());
    ASSERT_FALSE(windows.empty());
    SetControlPath(windows);
    GHtmlHelp help;
    ASSERT_TRUE(help.IsLoaded());
    // No placeholder and no fallback come into play, so the path must come back letter for letter.
    EXPECT_EQ(std::string(help.GetControlPath().c_str()), windows);
}

TEST_F(HtmlHelpTest, WithoutTheControlHelpDoesNothing)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string garbage = std::string(windows) + "\\broken\\hhctrl.ocx";
    ASSERT_FALSE(lwplatform::ToHostPath(garbage).empty());
    fs::create_directories(fs::path(lwplatform::ToHostPath(garbage)).parent_path());
    // The file exists, so the search for the control succeeds and the failure comes from loading
    // it. Unlike the missing file in the placeholder test, it does not lead to the system folder's
    // control.
    std::ofstream(lwplatform::ToHostPath(garbage)) << "not a library";

    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no registration", [] { RegDeleteKeyA(HKEY_CLASSES_ROOT, kControlKey); }},
        {"no default value",
         [] {
             HKEY key = nullptr;
             RegOpenKeyExA(HKEY_CLASSES_ROOT, kControlKey, 0, KEY_ALL_ACCESS, &key);
             // Deletes just the default value; the key itself stays, which sets this case apart
             // from the one before.
             RegDeleteValueA(key, nullptr);
             RegCloseKey(key);
         }},
        {"not a library", [] { SetControlPath("%SystemRoot%\\Broken\\hhctrl.ocx"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the damage of the previous round, so each case fails for its own reason. It must
        // come before arrange.
        lwplatform::test::ResetRegistry();
        c.arrange();
        GHtmlHelp help;
        EXPECT_FALSE(help.IsLoaded());
        help.SetHelpFile("vm.chm");
        EXPECT_FALSE(help.ShowTopic(owner, "8949.htm"));
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(HtmlHelpTest, AModuleWithoutTheEntryPointIsLetGo)
{
    // Any real shared library of the system without HtmlHelpA.
    std::string library;
    // Systems keep the library in different places; the first path that exists is taken.
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                                  "/lib64/libz.so.1", "/usr/lib/libz.so.1"})
        if (fs::exists(candidate)) {
            library = candidate;
            break;
        }
    LW_REQUIRE_OUTSIDE(!library.empty(), "zlib (a library without the entry point)");
    SetControlPath(lwplatform::FromHostPath(library));
    GHtmlHelp help;
    // The library itself can be loaded, so what makes the help unavailable is the missing entry
    // point.
    EXPECT_FALSE(help.IsLoaded());
    EXPECT_FALSE(help.ShowTopic(owner, ""));
}

} // namespace
