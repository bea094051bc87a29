// The end of the main window: the settings written as the window stands (bounds only when not
// maximized, news states only with a news panel), nothing written when a picture window refuses,
// and the reply to a template-editor host sent once.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "document/EditorPictures.h"
#include "document/ShellServices.h"
#include "libs/GCL/GIniFile.h"

namespace {

constexpr const char* kStoredSettings = "[Form]\nInitMax=0\nLeft=11\nTop=12\nWidth=900\nHeight=700\n"
                                        "[NFC]\nItemStates=7,1;9,2\n";

using MainFormCloseTest = MainFormTest;

// Builds the window from the stored settings at 1280 x 800 with the given state.
TMainForm& BuildFromStored(MainFormCloseTest& test, std::unique_ptr<TMainForm>& form, bool maximized)
{
    form = std::make_unique<TMainForm>(nullptr);
    form->SetBounds(20, 30, 1280, 800);
    EXPECT_TRUE(form->AfterCreate());
    form->Show();
    form->SetWindowState(maximized ? SkinForm::StateMaximized : SkinForm::StateNormal);
    PumpMessages();
    (void)test;
    return *form;
}

// The settings file holds the line "key=value".
bool HasLineOfClose(const std::string& ini, const std::string& line)
{
    const std::size_t at = ini.find("\n" + line);
    const std::size_t end = at + 1 + line.size();
    return at != std::string::npos && end < ini.size() && (ini[end] == '\r' || ini[end] == '\n');
}

TEST_F(MainFormCloseTest, TheSettingsAreWrittenAsTheWindowStands)
{
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximized: the stored bounds stay" : "normal: the window's bounds");
        WriteSettings(kStoredSettings);
        TMainForm& f = BuildFromStored(*this, form, maximized);
        const int left = f.Left(), top = f.Top(), width = f.Width(), height = f.Height();
        Config.defaultSaveFormat = ImageFormatTIFF;
        EXPECT_TRUE(f.CloseWindow());
        EXPECT_FALSE(IsWindowVisible(f.Handle()));
        const std::string ini = ReadHostFile("Editor.ini");
        const std::vector<std::string> lines =
            maximized ? std::vector<std::string>{"InitMax=1", "Left=11", "Top=12", "Width=900", "Height=700"}
                      : std::vector<std::string>{"InitMax=0", "Left=" + std::to_string(left),
                                                 "Top=" + std::to_string(top), "Width=" + std::to_string(width),
                                                 "Height=" + std::to_string(height)};
        for (const std::string& line : lines)
            EXPECT_TRUE(HasLineOfClose(ini, line)) << line << "\n" << ini;
        if (!maximized) {
            EXPECT_NE(width, 900);
        }
        // No news panel: its item states are left as they were.
        EXPECT_TRUE(HasLineOfClose(ini, "ItemStates=7,1;9,2")) << ini;
        EXPECT_TRUE(HasLineOfClose(ini, "DefaultSaveFormat=18")) << ini;
        EXPECT_EQ(Counted("ProgramWinMaximized"), maximized ? 1 : 0);
        EXPECT_EQ(Counted("StatusBarEnabled"), 1);
        form.reset();
    }
}

TEST_F(MainFormCloseTest, APictureWindowThatRefusesKeepsTheProgramAndWritesNothing)
{
    WriteSettings(kStoredSettings);
    TMainForm& f = BuildFromStored(*this, form, false);
    auto* picture = new LW::Picture(GSize(50, 40));
    picture->SetFileName("C:\\fotos\\urlaub.jpg");
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    picture->SetModified(true);
    int questions = 0;
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest&) {
        ++questions;
        return IDCANCEL;
    });
    Config.defaultSaveFormat = ImageFormatTIFF;
    const std::string before = ReadHostFile("Editor.ini");

    EXPECT_FALSE(f.CloseWindow());
    // The system's close message asks the windows as well.
    SendMessageA(f.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_EQ(f.FramePanel->FindFrame(picture), frame);
    EXPECT_EQ(ReadHostFile("Editor.ini"), before);
}

// The shell's answers the host reply needs: the main window as the sender.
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

struct HostReplies {
    int closing = 0;
    int other = 0;
    HWND sender = nullptr;
    DWORD bytes = 1;
};
HostReplies g_hostReplies;

LRESULT CALLBACK TemplateHostProcOfClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData == 3) {
        ++g_hostReplies.closing;
        g_hostReplies.sender = reinterpret_cast<HWND>(wParam);
        g_hostReplies.bytes = data->cbData;
    } else {
        ++g_hostReplies.other;
    }
    return 1;
}

TEST_F(MainFormCloseTest, ATemplateEditorHostIsToldOnceThatTheProgramEnds)
{
    g_hostReplies = HostReplies{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = TemplateHostProcOfClose;
    wc.lpszClassName = "CloseTemplateHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "CloseTemplateHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    WriteSettings(kStoredSettings);
    TMainForm& f = BuildFromStored(*this, form, false);
    SenderShell shell(sessions, f.Handle());
    auto* editor = new LW::TemplateEditorPicture(GSize(80, 60));
    editor->SetHostWindow(host);
    OpenFrame(f, editor, GRect(5, 5, 205, 160));
    // A plain picture beside it has no host.
    OpenFrame(f, new LW::Picture(GSize(30, 30)), GRect(40, 40, 200, 200));
    g_hostReplies.other = 0;

    EXPECT_TRUE(f.CloseWindow());
    EXPECT_TRUE(f.CloseWindow());
    EXPECT_EQ(g_hostReplies.closing, 1);
    EXPECT_EQ(g_hostReplies.sender, f.Handle());
    EXPECT_EQ(g_hostReplies.bytes, 0u);
    CloseFrames();
    DestroyWindow(host);
}

} // namespace
