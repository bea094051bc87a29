// Shared helpers of the news panel tests: the news host stand-in put into the test's program folder
// as the news host library, its script reached through the loaded library, and a listener that
// counts the panel's requests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/GcNFC.h"
#include "kit/GcPanel.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinProcess.h"
#include "tests/app/MainFormTestSupport.h"
#include "tests/standins/NewsHost/NewsHostStandIn.h"

namespace {

class CountingNewsListener : public NFCListener {
public:
    void OnHelp() override { ++helps; }
    void OnAutoUpdate() override { ++updates; }
    int helps = 0;
    int updates = 0;
};

class NewsHostTest : public MainFormTest {
protected:
    void TearDown() override
    {
        if (m_own)
            FreeLibrary(m_own);
        m_own = nullptr;
        lwplatform::SetShellExecuteHook({});
        MainFormTest::TearDown();
    }

    // Puts the stand-in ("", "NoInstantiate" or "NoDelete") into the program folder as the news
    // host library.
    void PlaceStandIn(const std::string& variant = "")
    {
        const std::filesystem::path built =
            std::filesystem::path(lwplatform::ProgramFolderHost()) / "standins" / ("libNewsHostStandIn" + variant + ".so");
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::filesystem::copy_file(built, HostFile("libKVNFCHost.so"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    GString LibraryPath() const { return m_folder + GcNFC::kLibraryName; }
    // Loads the placed library once more, so that its script outlives the panel, and answers the
    // script.
    NewsHostScript& Script()
    {
        if (!m_own)
            m_own = LoadLibraryA(LibraryPath().c_str());
        EXPECT_NE(m_own, nullptr);
        auto proc = reinterpret_cast<NewsHostScriptProc>(GetProcAddress(m_own, "NewsHostStandInScript"));
        EXPECT_NE(proc, nullptr);
        return *proc();
    }
    // The news panel is the toolbar container's news component, right of its buttons.
    static void ExpectPlacedRightOfTheButtons(TMainForm& f)
    {
        GcMainToolBarPanel* bar = f.MainToolBarPanel;
        ASSERT_NE(f.NewsPanel, nullptr);
        EXPECT_EQ(bar->GetNewsComponent(), f.NewsPanel);
        int buttons = 0;
        for (GcComponent* child : bar->GetChildren())
            if (child != f.NewsPanel)
                buttons += child->GetWidth();
        EXPECT_EQ(f.NewsPanel->GetLeft(), std::max(buttons, bar->GetWidth() - 91));
        EXPECT_EQ(f.NewsPanel->GetTop(), 8);
    }
    // Whether the library is loaded at all (the test's own load included).
    bool LibraryLoaded() const { return lwplatform::LoadedLibraryHandle(LibraryPath().c_str()) != nullptr; }

    HMODULE m_own = nullptr;
};

} // namespace
