// Shared helpers of the main-window tests: a program folder with its string table, the program's
// skins, a Core with a session service, a recording tool service and a usage log, and the main
// window built on demand (after a test wrote its settings).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/MainForm.h"
#include "browser/PicBrowser.h"
#include "app/PicFrame.h"
#include "app/PictureView.h"
#include "app/UserLogSrv.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "kit/GcButton.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeToolModes.h"

namespace {

// The picture browser strip as a record of what the main window told it.
class FakePicBrowser : public PicBrowser {
public:
    void AddPicture(LW::Picture* p) override { calls.push_back({"add", p}); }
    void SelectPicture(LW::Picture* p) override { calls.push_back({"select", p}); }
    void RemovePicture(LW::Picture* p) override { calls.push_back({"remove", p}); }
    void UpdatePictureName(LW::Picture* p) override { calls.push_back({"name", p}); }
    int Count(const std::string& what, const LW::Picture* p) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.first == what && call.second == p;
        return n;
    }
    std::vector<std::pair<std::string, LW::Picture*>> calls;
};

// The shell's answers a reply to a host needs: the main window as the sender.
class SenderShell : public LW::PictureShell {
public:
    SenderShell(LW::SessionSrv* sessions, HWND main) : m_sessions(sessions), m_main(main)
    {
        m_previous = LW::GetPictureShell();
        LW::SetPictureShell(this);
    }
    ~SenderShell() override { LW::SetPictureShell(m_previous); }
    LW::SessionSrv* GetSessionSrv() override { return m_sessions; }
    LW::QuestionAnswer AskYesNoCancel(const GString&) override { return LW::QuestionAnswer::Cancel; }
    int NextUntitledNumber() override { return 1; }
    HWND GetMainWindow() override { return m_main; }

private:
    LW::SessionSrv* m_sessions;
    HWND m_main;
    LW::PictureShell* m_previous = nullptr;
};

// A template-editor host window of the test process that records the replies it gets.
class HostWindow {
public:
    struct Reply {
        ULONG_PTR code = 0;
        HWND sender = nullptr;
        DWORD bytes = 0;
    };
    HostWindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "MainFormTestHost";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "MainFormTestHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HostWindow() { DestroyWindow(window); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND window = nullptr;
    std::vector<Reply> replies;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message != WM_COPYDATA || !self)
            return DefWindowProcA(window, message, wParam, lParam);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        self->replies.push_back({data->dwData, reinterpret_cast<HWND>(wParam), data->cbData});
        return 1;
    }
};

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
        AddFactories(f);
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        m_previousCore = TheCore;
        TheCore = m_core.get();
        RemoveTwain();
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        TheCore = m_previousCore;
        m_core.reset();
        lwplatform::SetMessageBoxHook({});
        lwplatform::SetFileDialogHook(nullptr);
        SetSkinSrv(m_previousSkins);
        UseStandInTwain();
        ProgramFolderTest::TearDown();
    }

    // A fixture's further services (the load service, for one).
    virtual void AddFactories(CoreFactories&) {}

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

    // Opens a picture window for the picture (filled with one colour) on the frame panel.
    TPicFrame* OpenFrame(TMainForm& f, LW::Picture* picture, const GRect& bounds)
    {
        if (!m_viewFactory) {
            LW::InstallPictureViewFactory(true);
            m_viewFactory = true;
        }
        picture->GetLayer(0)->GetPixMap()->Fill(GColor(90, 120, 150, 255));
        EXPECT_TRUE(picture->PushDefaultModalSession());
        auto* frame = new TPicFrame(nullptr, picture, f.FramePanel);
        f.FramePanel->AddFrame(frame);
        frame->SetBoundsRect(bounds);
        frame->Show();
        PumpMessages();
        m_frames.push_back(frame);
        return frame;
    }
    // Closes the windows OpenFrame opened that are still open.
    void CloseFrames()
    {
        // Windows the test closed are deleted once closed; the others still stand in the panel.
        TPicFrame::DeleteClosedFrames();
        for (TPicFrame* frame : m_frames)
            if (form && form->FramePanel && std::ranges::count(form->FramePanel->GetFrames(), frame) > 0)
                delete frame;
        m_frames.clear();
        if (m_viewFactory)
            LW::InstallPictureViewFactory(false);
        m_viewFactory = false;
    }
    // Forgets a window closed by the test itself.
    void Forget(TPicFrame* frame) { std::erase(m_frames, frame); }

    void WriteSettings(const std::string& text) { WriteSettingsFile(text); }
    // The open and save dialogs' extra panels, templates of the program's module, for the test's
    // resource module too.
    void UseFileDialogTemplates()
    {
        HMODULE program = GetModuleHandleA(nullptr);
        for (const char* name : {"MYOPENDIALOGEX", "MYSAVEDIALOGEX"}) {
            HRSRC found = FindResourceA(program, name, RT_DIALOG);
            ASSERT_NE(found, nullptr) << name;
            const void* data = LockResource(LoadResource(program, found));
            lwplatform::RegisterResource(m_module, RT_DIALOG, name, 0, data, SizeofResource(program, found),
                                         lwplatform::ResourceData::Copied);
        }
    }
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
    // No scan driver: no file in the Windows folder, and the program folder's stand-in manager
    // switched absent (as on a machine without it).
    static void RemoveTwain()
    {
        std::error_code ec;
        std::filesystem::remove(TwainFile(), ec);
        lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", true);
    }
    // The stand-in manager beside the program, as the built program has it.
    static void UseStandInTwain()
    {
        std::error_code ec;
        std::filesystem::remove(TwainFile(), ec);
        lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", false);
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

    Core& core() { return *m_core; }

    std::unique_ptr<TMainForm> form;
    LW::SessionSrv* sessions = nullptr;
    FakeToolModeSrv* tools = nullptr;
    std::vector<std::string> m_messages;

private:
    std::vector<TPicFrame*> m_frames;
    bool m_viewFactory = false;
    std::unique_ptr<Core> m_core;
    Core* m_previousCore = nullptr;
    SkinSrv* m_previousSkins = nullptr;
};

} // namespace
