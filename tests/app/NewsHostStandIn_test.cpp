// The news host in the program folder's KVNFCHost, as the program's news panel meets it: its items
// with their stored states, the indicator it shows in the panel, and its answer to an update.
#include <filesystem>
#include <string>

#include "app/GcNFC.h"
#include "libs/GCL/GResource.h"
#include "tests/app/NewsPanelTestSupport.h"
#include "tests/support/ProgramFolder.h"

namespace {

constexpr COLORREF kUnreadLight = RGB(40, 180, 60);
constexpr COLORREF kAllReadLight = RGB(150, 150, 150);

class NewsHostStandInTest : public NewsHostTest {
protected:
    // The library as the build wrote it into the program folder, copied into this test's own.
    void PlaceProgramLibrary()
    {
        const std::filesystem::path built =
            std::filesystem::path(lwtest::BuiltProgramFolderHost()) / "libKVNFCHost.so";
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::filesystem::copy_file(built, HostFile("libKVNFCHost.so"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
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
    // The light's centre, read from the main window's image.
    static COLORREF Light(TMainForm& f)
    {
        PaintNow();
        return ComponentPixel(*f.NewsPanel, GPoint(7, 8));
    }
};

TEST_F(NewsHostStandInTest, TheMainWindowsNewsPanelShowsTheHostsItemsAndKeepsTheirStates)
{
    PlaceProgramLibrary();
    WriteSettings("[Form]\nInitMax=0\n[NFC]\nItemStates=2,1;9,3\n");
    TMainForm& f = Shown();
    ASSERT_NE(f.NewsPanel, nullptr);
    ASSERT_TRUE(f.NewsPanel->HasHost());
    // Three items; the stored state of item 2 was taken, the one of an unknown item ignored.
    EXPECT_EQ(std::string(f.NewsPanel->GetItemStates().c_str()), "1,0;2,1;3,0");
    EXPECT_EQ(Light(f), kUnreadLight);

    // Read or deleted, none is new any more.
    ASSERT_TRUE(f.NewsPanel->SetItemStates("1,1;3,2"));
    EXPECT_EQ(std::string(f.NewsPanel->GetItemStates().c_str()), "1,1;2,1;3,2");
    EXPECT_EQ(Light(f), kAllReadLight);
}

TEST_F(NewsHostStandInTest, AnUpdateAskedForByTheUserReportsWhetherSomethingIsNew)
{
    PlaceProgramLibrary();
    WriteSettings("[Form]\nInitMax=0\n");
    TMainForm& f = Shown();
    ASSERT_NE(f.NewsPanel, nullptr);
    ASSERT_TRUE(f.NewsPanel->HasHost());
    // The panel's messages: news updated, nothing new.
    const struct {
        const char* states;
        int message;
    } cases[] = {
        {"1,0", 50395},
        {"1,1;2,1;3,1", 50396},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        ASSERT_TRUE(f.NewsPanel->SetItemStates(c.states));
        m_messages.clear();
        NewsItemAction update{};
        update.action = kNewsActionUpdate;
        f.NewsPanel->OnItemAction(&update);
        EXPECT_EQ(m_messages, std::vector<std::string>{LoadGStr(c.message).c_str()});
    }
}

} // namespace
