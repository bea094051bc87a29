// The end of the main window: the settings written as the window stands (bounds only when not
// maximized, news states only with a news panel), nothing written when a picture window refuses,
// and the reply to a template-editor host sent once.
#include "tests/app/MainFormTestSupport.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, while Clang answers through __has_feature. The
// feature tests sit in a nested condition because a preprocessor without __has_feature could not
// parse them on the same line.
#define LW_CLOSE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LW_CLOSE_SANITIZED 1
#endif
#endif
#ifndef LW_CLOSE_SANITIZED
// Defined as 0 rather than left undefined, so that the later conditions can test the value
// directly.
#define LW_CLOSE_SANITIZED 0
#endif
#if LW_CLOSE_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif

#include <malloc.h>

#include <cstdint>
#include <fstream>

#include "app/Config.h"
#include "app/ShellServices.h"
#include "imageio/LoaderSrv.h"
#include "document/EditorPictures.h"
#include "document/ShellServices.h"
#include "libs/GCL/GIniFile.h"

namespace {

// The stored bounds differ from the 1280 x 800 the tests give the window, so the file shows
// whether closing wrote the window's bounds or left the old ones.
constexpr const char* kStoredSettings = "[Form]\nInitMax=0\nLeft=11\nTop=12\nWidth=900\nHeight=700\n"
                                        "[NFC]\nItemStates=7,1;9,2\n";

using MainFormCloseTest = MainFormTest;

// Builds the window from the stored settings at 1280 x 800 with the given state.
TMainForm& BuildFromStored(MainFormCloseTest& test, std::unique_ptr<TMainForm>& form, bool maximized)
{
    // The caller's form owns the window, and the returned reference is valid until that pointer is
    // reset. AfterCreate is checked with EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    form = std::make_unique<TMainForm>(nullptr);
    form->SetBounds(20, 30, 1280, 800);
    EXPECT_TRUE(form->AfterCreate());
    form->Show();
    // Set explicitly after Show, so the state under test does not depend on the InitMax=0 in the
    // stored settings.
    form->SetWindowState(maximized ? SkinForm::StateMaximized : SkinForm::StateNormal);
    PumpMessages();
    (void)test;
    return *form;
}

// The settings file holds the line "key=value".
bool HasLineOfClose(const std::string& ini, const std::string& line)
{
    // The line break in front keeps a longer key ending in the same letters from matching, and the
    // check behind keeps "Left=11" from matching "Left=110". A line at the very start of the file,
    // or one without a line end, is not found.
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
        // Read before the close, as these are the bounds the file is compared with after the
        // window has been hidden.
        const int left = f.Left(), top = f.Top(), width = f.Width(), height = f.Height();
        // Changed in memory after the settings were read, so DefaultSaveFormat=18 in the file
        // shows that the close wrote the live configuration.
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
            // Guards the test itself: had the window ended up 900 wide, a file left untouched
            // would look the same as a written one.
            EXPECT_NE(width, 900);
        }
        // No news panel: its item states are left as they were.
        EXPECT_TRUE(HasLineOfClose(ini, "ItemStates=7,1;9,2")) << ini;
        EXPECT_TRUE(HasLineOfClose(ini, "DefaultSaveFormat=18")) << ini;
        EXPECT_EQ(Counted("ProgramWinMaximized"), maximized ? 1 : 0);
        EXPECT_EQ(Counted("StatusBarEnabled"), 1);
        // The window must be gone before the next pass rewrites the settings file and builds
        // another.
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
    // The modified mark is what makes closing ask about the picture; the hook then answers that
    // question with Cancel.
    picture->SetModified(true);
    int questions = 0;
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest&) {
        ++questions;
        return IDCANCEL;
    });
    // Leaves the configuration different from the file, so that a write during the refused close
    // would show in the comparison at the end.
    Config.defaultSaveFormat = ImageFormatTIFF;
    const std::string before = ReadSettingsFile();

    EXPECT_FALSE(f.CloseWindow());
    // The system's close message asks the windows as well.
    SendMessageA(f.Handle(), WM_CLOSE, 0, 0);
    // One question came from CloseWindow and one from WM_CLOSE, so the first refusal did not stop
    // the second attempt from asking again.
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
    // Opening and activating the frames can send replies of its own; clearing them leaves just
    // what the close sends.
    host.replies.clear();

    EXPECT_TRUE(f.CloseWindow());
    // The second close is the point of the test: the host must not be told again, so the count
    // below stays at one.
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

// Reports each WM_COPYDATA as a line "got code size", so a closing reply with code 3 and no data
// arrives at the parent as "got 3 0". Other messages get the default handling.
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

// The child's side of the talk with the parent: it creates a window, sends "ready" with the
// handle, serves messages until the parent closes its end of the pipe, and finishes with the
// "count" line.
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
        // Messages sent from another process are delivered while this thread looks for messages,
        // so the loop must keep coming back here even when nothing is posted.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Waits at most 5 ms for the pipe, so messages are never held up for long. A read that
        // returns 0 or less means the parent's end is closed; a byte that does arrive is dropped.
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
    // Reading this line blocks until the child has its window, so the handle exists before the
    // picture is tied to it.
    const std::string ready = child.ReadLine();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    // The number starts after the six characters of "ready ".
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
    // Finish ends the child before its lines are counted, so a late second reply would be among
    // them.
    EXPECT_EQ(child.Finish(), 0);
    int closing = 0;
    int others = 0;
    // Stops at the first line that is not a "got" line, normally the child's "count" line.
    for (std::string line = child.ReadLine(); line.rfind("got ", 0) == 0; line = child.ReadLine())
        ++(line == "got 3 0" ? closing : others);
    EXPECT_EQ(closing, 1);
    EXPECT_GE(others, 1) << "the activations reached the host too";
    CloseFrames();
}

} // namespace

// ---- Closed picture windows give their memory back ----

namespace {

// The heap's own blocks and the blocks malloc maps separately are added up, because large buffers
// such as pixels usually come from mmap and would be missing from the first figure. Under a
// sanitizer its allocator replaces malloc and is asked instead.
std::size_t HeapInUseOfClose()
{
#if LW_CLOSE_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The kernel lists one mapping per line, so the number of lines is the number of mappings.
std::size_t MappingsOfClose()
{
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

// A 24-bit bottom-up bitmap file of the size, a gradient so that no two rows are alike.
std::string Bmp24OfClose(int width, int height)
{
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16,
    // while 1200 needs 3600 and gets no padding.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    std::string bytes(54 + stride * static_cast<std::size_t>(height), '\0');
    // Writes the lowest n bytes of v, least significant first, as the bitmap format wants: 54 in 4
    // bytes becomes 54, 0, 0, 0.
    const auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 255);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    // The pixels begin behind the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    // A positive height is what marks the rows as stored from the bottom up.
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3;
            // The channels lie in the file as blue, green, red.
            bytes[at] = static_cast<char>(x & 255);
            bytes[at + 1] = static_cast<char>(y & 255);
            bytes[at + 2] = static_cast<char>((x + y) & 255);
        }
    return bytes;
}

// A picture that counts its destructions.
int g_picturesDestroyedOfClose = 0;
class CountedPictureOfClose : public LW::Picture {
public:
    explicit CountedPictureOfClose(GSize size) : LW::Picture(size) {}
    ~CountedPictureOfClose() override { ++g_picturesDestroyedOfClose; }
};

class MainFormPictureMemoryTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.loaderSrv = [] { return new LoaderSrv(); }; }
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The program's own services, the picture views among them.
        InstallShellServices(core());
        g_picturesDestroyedOfClose = 0;
    }
    void TearDown() override
    {
        // The window goes first, while the services its picture views came from are still
        // installed.
        form.reset();
        UninstallShellServices();
        MainFormTest::TearDown();
    }
};

TEST_F(MainFormPictureMemoryTest, PicturesOpenedAndClosedInCyclesGiveBackTheirMemoryAndMappings)
{
    constexpr int kWidth = 1200, kHeight = 900, kPictures = 6, kCycles = 4;
    std::vector<std::string> files;
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "cycle" + std::to_string(i) + ".bmp";
        WriteHostFile(name, Bmp24OfClose(kWidth, kHeight));
        files.push_back(lwplatform::FromHostPath(HostFile(name)));
    }
    TMainForm& f = BuildShown();

    std::vector<std::size_t> heap, mappings;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (const std::string& file : files)
            ASSERT_NE(f.OpenPictureFile(GString(file.c_str())), nullptr) << file;
        PumpMessages();
        ASSERT_EQ(f.FramePanel->GetFrameCount(), kPictures);
        ASSERT_TRUE(f.FramePanel->CloseAll());
        // A closed window's picture is destroyed when the close's message is handled, so measuring
        // before this pump would count pictures that are about to go.
        PumpMessages();
        ASSERT_EQ(f.FramePanel->GetFrameCount(), 0);
        // The first cycle serves as the baseline, so what the program sets up once and keeps is
        // not taken for a leak.
        heap.push_back(HeapInUseOfClose());
        mappings.push_back(MappingsOfClose());
    }
    // One picture's pixels is far less than what a cycle of windows left behind would hold.
    const std::size_t onePicture = std::size_t(kWidth) * kHeight * 4;
    // The allowance is 1200 x 900 x 4 = 4320000 bytes, while six pictures kept per cycle would
    // hold about six times that. Comparing with the first cycle, not the previous one, lets small
    // losses add up.
    for (int cycle = 1; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        EXPECT_LT(heap[cycle], heap[0] + onePicture) << "first cycle " << heap[0];
#if !LW_CLOSE_SANITIZED
        // The sanitizers keep freed blocks mapped for a while; without them the mappings of the
        // windows and their views go with them.
        EXPECT_LE(mappings[cycle], mappings[0] + 4) << "first cycle " << mappings[0];
#endif
    }
}

TEST_F(MainFormPictureMemoryTest, TheClosedPictureIsDestroyedOnCloseAndAtTheEnd)
{
    TMainForm& f = BuildShown();
    // Closed from the menu: destroyed once the close's message is done.
    ASSERT_NE(f.AddPictureWindow(new CountedPictureOfClose(GSize(64, 48))), nullptr);
    f.FileClose1Execute();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    PumpMessages();
    EXPECT_EQ(g_picturesDestroyedOfClose, 1);

    // Closed just before the program ends, and still open at its end.
    ASSERT_NE(f.AddPictureWindow(new CountedPictureOfClose(GSize(64, 48))), nullptr);
    // No messages are pumped after this close, so its picture is still waiting to be destroyed
    // when the window goes; the count stays at 1 until then.
    ASSERT_TRUE(f.FramePanel->CloseActive());
    ASSERT_NE(f.AddPictureWindow(new CountedPictureOfClose(GSize(64, 48))), nullptr);
    EXPECT_EQ(g_picturesDestroyedOfClose, 1);
    // Destroying the window must take both pictures with it, the one closed but still pending and
    // the one still open, which brings the count from 1 to 3.
    form.reset();
    EXPECT_EQ(g_picturesDestroyedOfClose, 3);
    // A message left over from the pending close must not destroy a picture a second time.
    PumpMessages();
    EXPECT_EQ(g_picturesDestroyedOfClose, 3);
}

} // namespace
