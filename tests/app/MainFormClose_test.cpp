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
        const std::string ini = ReadSettingsFile();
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
    const std::string before = ReadSettingsFile();

    EXPECT_FALSE(f.CloseWindow());
    // The system's close message asks the windows as well.
    SendMessageA(f.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_EQ(f.FramePanel->FindFrame(picture), frame);
    EXPECT_EQ(ReadSettingsFile(), before);
}

TEST_F(MainFormCloseTest, ATemplateEditorHostIsToldOnceThatTheProgramEnds)
{
    HostWindow host;

    WriteSettings(kStoredSettings);
    TMainForm& f = BuildFromStored(*this, form, false);
    SenderShell shell(sessions, f.Handle());
    auto* editor = new LW::TemplateEditorPicture(GSize(80, 60));
    editor->SetHostWindow(host.window);
    OpenFrame(f, editor, GRect(5, 5, 205, 160));
    // A plain picture beside it has no host.
    OpenFrame(f, new LW::Picture(GSize(30, 30)), GRect(40, 40, 200, 200));
    host.replies.clear();

    EXPECT_TRUE(f.CloseWindow());
    EXPECT_TRUE(f.CloseWindow());
    ASSERT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(host.replies[0].code, 3u);
    EXPECT_EQ(host.replies[0].sender, f.Handle());
    EXPECT_EQ(host.replies[0].bytes, 0u);
    CloseFrames();
}

} // namespace

// ---- A host in another process ----

#include <poll.h>

#include "tests/support/ChildProcess.h"

namespace {

constexpr char kHostVariableOfClose[] = "LW_CLOSE_HOST_CHILD";
int g_closeHostCopies = 0;

LRESULT CALLBACK ChildHostProcOfClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ++g_closeHostCopies;
    lwtest::WriteToParent("got " + std::to_string(data->dwData) + " " + std::to_string(data->cbData) + "\n");
    return 1;
}

} // namespace

LW_CHILD_TEST(MainFormCloseHostChild, Run)
{
    ASSERT_TRUE(lwtest::ChildJobFrom(kHostVariableOfClose));
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChildHostProcOfClose;
    wc.lpszClassName = "CloseHostChild";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "CloseHostChild", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    lwtest::WriteToParent("ready " + std::to_string(lwplatform::WindowHandleValue(w)) + "\n");
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        pollfd p{lwtest::kChildFromParentFd, POLLIN, 0};
        char c;
        if (poll(&p, 1, 5) > 0 && read(lwtest::kChildFromParentFd, &c, 1) <= 0)
            break;
    }
    lwtest::WriteToParent("count " + std::to_string(g_closeHostCopies) + "\n");
}

namespace {

TEST_F(MainFormCloseTest, AHostInAnotherProcessGetsTheReplyOnce)
{
    lwtest::ChildProcess child(kHostVariableOfClose, "MainFormCloseHostChild.Run", "host", "-");
    const std::string ready = child.ReadLine();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    HWND host = lwplatform::WindowFromHandleValue(static_cast<DWORD>(std::stoul(ready.substr(6))));
    ASSERT_NE(host, nullptr);

    WriteSettings(kStoredSettings);
    TMainForm& f = BuildFromStored(*this, form, false);
    SenderShell shell(sessions, f.Handle());
    auto* editor = new LW::TemplateEditorPicture(GSize(80, 60));
    editor->SetHostWindow(host);
    OpenFrame(f, editor, GRect(5, 5, 205, 160));

    EXPECT_TRUE(f.CloseWindow());
    EXPECT_TRUE(f.CloseWindow());
    EXPECT_EQ(child.Finish(), 0);
    int closing = 0;
    int others = 0;
    for (std::string line = child.ReadLine(); line.rfind("got ", 0) == 0; line = child.ReadLine())
        ++(line == "got 3 0" ? closing : others);
    EXPECT_EQ(closing, 1);
    EXPECT_GE(others, 1) << "the activations reached the host too";
    CloseFrames();
}

} // namespace
