// Where the news panel meets the main window's commands: the preferences switching the news centre
// on and off after OK (one panel, made once, placed right of the buttons, after the other settings
// took effect), and the panel's update request running the program's update hand-off with the
// stand-in updater.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "app/GcNFC.h"
#include "app/PrefsDialog.h"
#include "kit/GcPanel.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinUser.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/NewsPanelTestSupport.h"

namespace {

// The image browser's refresh, recording what the earlier steps after OK had done by then.
struct ObservingBrowser : TForm, ImageBrowserPort {
    explicit ObservingBrowser(TComponent* owner) : TForm(owner) {}
    void SelectFolder(const GFileName&) override {}
    void SearchButtonClick() override {}
    void UpdateItemClick() override
    {
        ++updates;
        if (observe)
            observe();
    }
    int updates = 0;
    std::function<void()> observe;
};

class MainFormNewsPrefsTest : public NewsHostTest {
protected:
    void TearDown() override
    {
        unsetenv("LW_UPDATER_ANSWER");
        NewsHostTest::TearDown();
    }

    // Runs the preferences with the news centre box set as given, and OK.
    static void AcceptPrefsWithNewsCentre(TMainForm& f, bool on, const char* recentCount = nullptr)
    {
        ModalStep step([&] {
            auto* dialog = dynamic_cast<TPrefsDialog*>(TWinControl::FindControl(GetActiveWindow()));
            ASSERT_NE(dialog, nullptr);
            dialog->NewsCenterBox->SetChecked(on);
            if (recentCount)
                TypeInto(dialog->RecentFilesEdit, recentCount);
            ClickLeft(*dialog->GetOkButton(), GPoint(10, 10));
        });
        f.PrefsItemClick();
        PumpMessages();
    }

    static int CountOf(const std::vector<std::string>& calls, const char* name)
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }


    // Serves the queue on the real clock (the updater's process and its watch timer) until the
    // condition holds.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(MainFormNewsPrefsTest, ThePreferencesMakeTheNewsPanelOnceThenHideAndShowIt)
{
    PlaceStandIn();
    NewsHostScript& script = Script();
    std::string settings = "[Form]\nInitMax=0\n[Misc]\nShowNewsCenter=0\n[RecentFiles]\nRecentFilesNumber=10\n";
    for (int i = 1; i <= 10; ++i)
        settings += "File" + std::to_string(i) + "=C:\\pictures\\p" + std::to_string(i) + ".jpg\n";
    WriteSettings(settings);
    ObservingBrowser* browser = nullptr;
    MainFormFactories factories;
    factories.fileBrowser = [&](TComponent* owner) { return browser = new ObservingBrowser(owner); };
    TMainForm& f = Build(std::move(factories));
    f.SetBounds(0, 0, 1280, 800);
    ASSERT_TRUE(f.AfterCreate());
    f.Show();
    PumpMessages();
    ASSERT_EQ(f.NewsPanel, nullptr);
    f.SearchImageItemClick();
    ASSERT_NE(browser, nullptr);

    // Switched on: the panel is made after the other settings took effect, and only then.
    bool panelBeforeBrowser = true;
    int recentItemsAtBrowser = -1;
    browser->observe = [&] {
        panelBeforeBrowser = f.NewsPanel != nullptr;
        recentItemsAtBrowser = f.FindMenuItem("MRUFilesMI")->Count();
    };
    AcceptPrefsWithNewsCentre(f, true, "4");
    EXPECT_EQ(browser->updates, 1);
    EXPECT_EQ(recentItemsAtBrowser, 4) << "the recent files are trimmed before the browser refreshes";
    EXPECT_FALSE(panelBeforeBrowser) << "the news panel comes last";
    ASSERT_NE(f.NewsPanel, nullptr);
    GcNFC* made = f.NewsPanel;
    EXPECT_TRUE(made->HasHost());
    EXPECT_TRUE(made->IsVisible());
    EXPECT_TRUE(IsWindowVisible(made->GetHost()->Handle())) << "made after the window was shown";
    EXPECT_EQ(CountOf(script.calls, "InstantiateNFCHost"), 1);
    EXPECT_EQ(CountOf(script.calls, "Create"), 1);
    ExpectPlacedRightOfTheButtons(f);

    // Switched off: the same panel hidden, its host kept.
    browser->observe = {};
    AcceptPrefsWithNewsCentre(f, false);
    EXPECT_EQ(f.NewsPanel, made);
    EXPECT_FALSE(made->IsVisible());
    EXPECT_FALSE(IsWindowVisible(made->GetHost()->Handle()));
    EXPECT_FALSE(script.hostDeleted);
    EXPECT_EQ(CountOf(script.calls, "Close"), 0);

    // On again: shown, never made twice.
    AcceptPrefsWithNewsCentre(f, true);
    EXPECT_EQ(f.NewsPanel, made);
    EXPECT_TRUE(made->IsVisible());
    EXPECT_TRUE(IsWindowVisible(made->GetHost()->Handle()));
    EXPECT_EQ(CountOf(script.calls, "InstantiateNFCHost"), 1);
    EXPECT_EQ(CountOf(script.calls, "Create"), 1);
    ExpectPlacedRightOfTheButtons(f);

    // The main window takes the host down exactly once.
    form.reset();
    EXPECT_TRUE(script.hostDeleted);
    EXPECT_EQ(CountOf(script.calls, "DeleteNFCHost"), 1);
    EXPECT_EQ(CountOf(script.calls, "Close"), 1);
}

// The news panel's update request ("CMD_AUTOUPDATE") starts the updater with the main window
// disabled; the window is enabled again when the updater cancels or ends without an answer.
TEST_F(MainFormNewsPrefsTest, TheNewsPanelsUpdateRequestRunsTheHandOff)
{
    lwplatform::test::UseRealClock();
    PlaceStandIn();
    NewsHostScript& script = Script();
    TMainForm& f = BuildShown();
    ASSERT_NE(f.NewsPanel, nullptr);
    ASSERT_NE(script.listener, nullptr);
    for (const char* answer : {"101", "none"}) {
        SCOPED_TRACE(answer);
        setenv("LW_UPDATER_ANSWER", answer, 1);
        NewsItemAction request{};
        request.category = kNewsCategoryUpdate;
        request.action = kNewsActionCommand;
        std::snprintf(request.text, sizeof request.text, "%s", "CMD_AUTOUPDATE");
        EXPECT_EQ(script.listener->OnItemAction(&request), 0);

        ASSERT_NE(TheCore->updateData, nullptr) << "the hand-off began";
        EXPECT_FALSE(IsWindowEnabled(f.Handle()));
        ASSERT_NE(TheCore->updateData->host, nullptr);
        EXPECT_EQ(TheCore->updateData->host->GetWindowHandle(), f.Handle());
        ASSERT_TRUE(PumpUntil([&] { return TheCore->updateData == nullptr; }));
        EXPECT_TRUE(IsWindowEnabled(f.Handle()));
        EXPECT_TRUE(f.IsVisible()) << "a cancelled update leaves the program open";
    }
}

} // namespace
