// Shared helpers of the main-window tests: a program folder with its string table, the program's
// skins, a Core with a session service, a recording tool service and a usage log, and the main
// window built on demand (after a test wrote its settings).
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Core.h"
#include "app/MainForm.h"
#include "app/UserLogSrv.h"
#include "document/SessionSrv.h"
#include "libs/GUI/GcButton.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeToolModes.h"

namespace {

class MainFormTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(lwres::RegisterProgramResources());
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return IDOK;
        });
        CoreFactories f;
        f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        f.sessionSrv = [this] { return sessions = new LW::SessionSrv(); };
        f.toolModeSrv = [this] { return tools = new FakeToolModeSrv(); };
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        m_previousCore = TheCore;
        TheCore = m_core.get();
        RemoveTwain();
    }
    void TearDown() override
    {
        form.reset();
        TheCore = m_previousCore;
        m_core.reset();
        lwplatform::SetMessageBoxHook({});
        SetSkinSrv(m_previousSkins);
        RemoveTwain();
        ProgramFolderTest::TearDown();
    }

    // Builds the main window from the settings written so far.
    TMainForm& Build(MainFormFactories factories = {})
    {
        form = std::make_unique<TMainForm>(nullptr, std::move(factories));
        return *form;
    }
    // Builds, completes and shows the main window at 1280 x 800.
    TMainForm& BuildShown(MainFormFactories factories = {})
    {
        WriteSettings("[Form]\nInitMax=0\n");
        TMainForm& built = Build(std::move(factories));
        built.SetBounds(0, 0, 1280, 800);
        EXPECT_TRUE(built.AfterCreate());
        built.Show();
        PumpMessages();
        return built;
    }

    void WriteSettings(const std::string& text) { WriteHostFile("Editor.ini", text); }
    int Counted(const char* name) const { return m_core->GetUserLogSrv()->Get(name); }

    static std::filesystem::path TwainFile()
    {
        return std::filesystem::path(lwplatform::ProfileDriveRoot()) / "windows" / "Twain_32.dll";
    }
    static void PutTwain()
    {
        std::filesystem::create_directories(TwainFile().parent_path());
        std::ofstream(TwainFile()) << "stand-in";
    }
    static void RemoveTwain()
    {
        std::error_code ec;
        std::filesystem::remove(TwainFile(), ec);
    }

    // The default session's record of a control: -1 none, 0 hidden, 1 shown.
    int Recorded(LW::ControlID id) const
    {
        auto* session = dynamic_cast<LW::DefaultSession*>(sessions->GetDefaultSession());
        if (!session)
            return -2;
        const auto& map = session->GetVisibilityMap();
        const auto found = map.find(id);
        return found == map.end() ? -1 : found->second ? 1 : 0;
    }

    // A press and release on a toolbar button, as the mouse gives them.
    static void ClickButton(GcButton* button)
    {
        ASSERT_NE(button, nullptr);
        const GPoint centre(button->GetWidth() / 2, button->GetHeight() / 2);
        button->MouseDown(ssLeft, centre);
        button->MouseUp(TShiftState(), centre);
    }

    std::unique_ptr<TMainForm> form;
    LW::SessionSrv* sessions = nullptr;
    FakeToolModeSrv* tools = nullptr;
    std::vector<std::string> m_messages;

private:
    std::unique_ptr<Core> m_core;
    Core* m_previousCore = nullptr;
    SkinSrv* m_previousSkins = nullptr;
};

} // namespace
