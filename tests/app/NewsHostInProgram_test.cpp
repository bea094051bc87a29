// The news host in the program folder's KVNFCHost, as the program's news panel meets it: the items
// of the feed named by Install.cfg with their stored states, the LED it shows in the panel, and the
// news centre's update button answered with whether something is new.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GcNFC.h"
#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinInput.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"
#include "tests/app/NewsPanelTestSupport.h"
#include "tests/support/ProgramFolder.h"

namespace {

// The LED's tips colour (the service's category 2), dim and lit.
constexpr COLORREF kTipsDim = RGB(18, 90, 28);
constexpr COLORREF kTipsLit = RGB(40, 200, 60);

std::string NewsInProgramFeed(int items)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news>";
    for (int id = 1; id <= items; ++id)
        xml += "<item id=\"" + std::to_string(id) + "\" category=\"2\" link=\"1\"><start utc=\"2020-01-" +
               std::to_string(20 - id) + "T00:00:00Z\"/><end utc=\"2999-01-01T00:00:00Z\"/><title>Item " +
               std::to_string(id) + "</title><description>d</description><target>https://example.invalid/</target>"
               "<button></button></item>";
    return xml + "</news>";
}

class NewsHostInProgramTest : public NewsHostTest {
protected:
    // The library as the build wrote it into the program folder, copied into this test's own, and
    // a feed of `items` items named by its Install.cfg.
    void PlaceProgramLibrary(int items)
    {
        const std::filesystem::path built =
            std::filesystem::path(lwtest::BuiltProgramFolderHost()) / "libKVNFCHost.so";
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::filesystem::copy_file(built, HostFile("libKVNFCHost.so"),
                                   std::filesystem::copy_options::overwrite_existing);
        PutFeed(items);
        WriteHostFile("Install.cfg", "[Web]\nNewsFeedURL=file:" + lwplatform::FromHostPath(HostFile("news.xml")) +
                                         "\n[Install]\nInstallDate=1/1/2020\n");
    }
    void PutFeed(int items) { WriteHostFile("news.xml", NewsInProgramFeed(items)); }
    // The main window, shown, from the settings written before.
    TMainForm& Shown()
    {
        TMainForm& f = Build();
        f.SetBounds(0, 0, 1280, 800);
        EXPECT_TRUE(f.AfterCreate());
        f.Show();
        PumpMessages();
        return f;
    }
    // The LED's light, read from the main window's image.
    static COLORREF Light(TMainForm& f)
    {
        PaintNow();
        return ComponentPixel(*f.NewsPanel, GPoint(10, 9));
    }
    // The news centre's window (dropped down from the LED), found by its delete button.
    static HWND NewsCentre()
    {
        HWND found = nullptr;
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if (GetDlgItem(child, 1009) && GetDlgItem(child, 1003)) {
                        *reinterpret_cast<HWND*>(param) = child;
                        return FALSE;
                    }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static void ClickWindow(HWND window)
    {
        RECT r{};
        GetClientRect(window, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(window, WM_LBUTTONUP, 0, at);
    }
};

// One program start for all (the news service stand-in stays loaded from one test to the next,
// which the window system's reset between tests would leave without its window).
TEST_F(NewsHostInProgramTest, TheNewsPanelShowsTheFeedsItemsKeepsTheirStatesAndAnswersTheUpdateButton)
{
    PlaceProgramLibrary(3);
    WriteSettings("[Form]\nInitMax=0\n[NFC]\nItemStates=2,1;9,3\n");
    TMainForm& f = Shown();
    ASSERT_NE(f.NewsPanel, nullptr);
    ASSERT_TRUE(f.NewsPanel->HasHost());
    // Three items; the stored state of item 2 was taken; the mark of item 9, not in the feed now,
    // is kept after the feed's items for a feed that brings it back.
    EXPECT_EQ(std::string(f.NewsPanel->GetItemStates().c_str()), "1,0;2,1;3,0;9,3");
    const COLORREF light = Light(f);
    EXPECT_TRUE(light == kTipsDim || light == kTipsLit) << std::hex << light;

    // The news centre's update button: news updated when a new item came, then nothing new; the
    // marks stay with the items.
    HWND led = GetDlgItem(GetWindow(f.NewsPanel->GetHost()->Handle(), GW_CHILD), 1007);
    ASSERT_TRUE(led);
    const struct {
        int items;
        int message;
    } cases[] = {{4, 50395}, {4, 50396}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        PutFeed(c.items);
        m_messages.clear();
        ClickWindow(led);
        PumpMessages();
        HWND centre = NewsCentre();
        ASSERT_TRUE(centre);
        ClickWindow(GetDlgItem(centre, 1003));
        PumpMessages();
        EXPECT_EQ(m_messages, std::vector<std::string>{LoadGStr(c.message).c_str()});
    }
    EXPECT_EQ(std::string(f.NewsPanel->GetItemStates().c_str()), "1,0;2,1;3,0;4,0;9,3");

    // Help while the news centre shows: F1 (the keyboard stays in the main window, which the
    // drop-down does not take it from) and the centre's help button open the news centre's page
    // beside the drop-down; without it, F1 in the main window is the contents.
    std::vector<lwplatform::HelpPageRequest> pages;
    lwplatform::test::SetHelpPageHook([&](const lwplatform::HelpPageRequest& r) {
        pages.push_back(r);
        return true;
    });
    ClickWindow(led);
    PumpMessages();
    HWND centre = NewsCentre();
    ASSERT_TRUE(centre);
    const HWND dropDown = GetAncestor(centre, GA_ROOT);
    ASSERT_EQ(f.NewsPanel->ShownNewsCentre(), dropDown) << "the news centre is not known as shown";
    EXPECT_EQ(f.NewsPanel->ShownNewsCentre(), dropDown) << "the news centre still shows when F1 is pressed";
    lwplatform::InjectKeyPress(VK_F1);
    PumpMessages();
    EXPECT_EQ(pages.size(), 1u) << "F1";
    ClickWindow(GetDlgItem(centre, 1004));
    PumpMessages();
    ASSERT_EQ(pages.size(), 2u) << "F1 and the help button";
    for (const lwplatform::HelpPageRequest& asked : pages) {
        EXPECT_TRUE(asked.target.ends_with("vm.chm::/8949.htm")) << asked.target << " beside " << asked.beside;
        EXPECT_EQ(asked.beside, dropDown);
    }
    ShowWindow(dropDown, SW_HIDE);
    PumpMessages();
    pages.clear();
    lwplatform::InjectKeyPress(VK_F1);
    PumpMessages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].target.ends_with("vm.chm")) << pages[0].target;
    lwplatform::test::SetHelpPageHook({});
}

} // namespace
