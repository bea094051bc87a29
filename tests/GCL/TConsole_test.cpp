// The debug console: its form as designed, the numbered line prefixes, and (under a virtual X
// server) the console as a real window on a display with its frame and printed lines.
#include "libs/GCL/TConsole.h"

#include "libs/GCL/GString.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/ChildTest.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; Spawn copies the list for the child process.
extern char** environ;

using namespace lwplatform;

namespace {

// The window system and the clock serve the whole process, so they are reset on both sides of a
// test: it sees no windows of an earlier one and does not leave its manual clock to a later one.
// Consoles made in a test body are destroyed before TearDown runs.
class TConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::UseManualClock();
    }
    void TearDown() override
    {
        test::ResetWindowSystem();
        test::UseRealClock();
    }
};

// Copies the memo's lines, oldest first, so the result stays valid when the console prints more.
std::vector<std::string> Lines(const TConsole& console)
{
    std::vector<std::string> out;
    TStrings* lines = console.Out()->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        out.push_back(lines->Get(i).str());
    return out;
}

} // namespace

TEST_F(TConsoleTest, FormAndMemoAsDesigned)
{
    TComponent owner(nullptr);
    auto* console = new TConsole(&owner);
    EXPECT_EQ(console->Owner(), &owner);
    EXPECT_EQ(console->Name(), "Console");
    EXPECT_FALSE(console->Visible()) << "made hidden";
    EXPECT_EQ(console->BorderStyle(), bsToolWindow);
    EXPECT_EQ(console->FormStyle(), fsStayOnTop);
    EXPECT_FALSE(console->Scaled());
    EXPECT_EQ(console->Font()->Name(), "MS Sans Serif");
    // A negative height gives the character height without internal leading. At 96 dots per inch,
    // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    EXPECT_EQ(console->Font()->Height(), -11);
    EXPECT_EQ(console->LineCounter(), 0);

    TMemo* out = console->Out();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(console->FindComponent("Out"), out);
    EXPECT_EQ(out->Parent(), console);
    EXPECT_EQ(out->Align(), alClient);
    EXPECT_TRUE(out->ReadOnly());
    EXPECT_EQ(out->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(out->Font()->Height(), -11);

    // The window: a hidden tool window that stays on top, client 601 x 153 at 5, 801.
    HWND h = console->Handle();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsWindowVisible(h));
    const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
    // WS_CAPTION consists of two bits, so the masked value is compared with the whole constant; a
    // test for nonzero would pass on a plain border.
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_EQ(style & WS_THICKFRAME, 0u);
    EXPECT_NE(ex & WS_EX_TOOLWINDOW, 0u);
    EXPECT_NE(ex & WS_EX_TOPMOST, 0u);
    RECT client{};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 601);
    EXPECT_EQ(client.bottom, 153);
    RECT window{};
    GetWindowRect(h, &window);
    EXPECT_EQ(window.left, 5);
    EXPECT_EQ(window.top, 801);
    // The memo fills the client area.
    RECT memo{};
    GetWindowRect(out->Handle(), &memo);
    // GetWindowRect answers in screen coordinates, which the null source window stands for. The
    // rectangle is converted as two points, its top left and bottom right corners.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&memo), 2);
    EXPECT_EQ(memo.left, 0);
    EXPECT_EQ(memo.top, 0);
    EXPECT_EQ(memo.right, 601);
    EXPECT_EQ(memo.bottom, 153);

    console->Show();
    EXPECT_TRUE(IsWindowVisible(h));
    console->Hide();
    EXPECT_FALSE(IsWindowVisible(h));
    // The owner deletes the console with its window.
}

TEST_F(TConsoleTest, LinesAreNumberedInLowerCaseHex)
{
    TConsole console(nullptr);
    console.Print("first");
    // The GString form continues the count that the plain string form began.
    console.Print(GString("second"));
    EXPECT_EQ(Lines(console), (std::vector<std::string>{"[0000] first", "[0001] second"}));
    EXPECT_EQ(console.LineCounter(), 2);

    // The seventeenth line, through real prints.
    for (int i = 2; i < 16; ++i)
        console.Print("");
    console.Print("seventeenth");
    EXPECT_EQ(Lines(console).back(), "[0010] seventeenth");
    EXPECT_EQ(Lines(console)[15], "[000f] ") << "an empty text leaves the prefix with its blank";

    struct Case {
        std::int32_t counter;
        const char* line;
    };
    const Case cases[] = {
        {0xabc, "[0abc] x"},
        {0xffff, "[ffff] x"},  // line 65536: still four digits
        {0x10000, "[10000] x"}, // line 65537: five digits from here on
        {0x7fffffff, "[7fffffff] x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Print uses the counter as it stands and then adds one, so the value set here is the
        // number shown.
        console.SetLineCounterForTesting(c.counter);
        console.Print("x");
        EXPECT_EQ(Lines(console).back(), c.line);
    }
    // The counter never overflows into undefined behaviour: past the largest value it wraps.
    EXPECT_EQ(console.LineCounter(), static_cast<std::int32_t>(0x80000000u));
    // The counter is now the smallest 32-bit integer, yet the prefix shows its bit pattern in
    // eight digits, with no minus sign.
    console.Print("x");
    EXPECT_EQ(Lines(console).back(), "[80000000] x");
    // Setting the counter removes no lines: 2 + 14 + 1 from the first part, 4 from the table and
    // the last one make 22.
    EXPECT_EQ(console.Out()->Lines()->Count(), 22);
}

// ---------------------------------------------------------------------------------------------
// On a display. The parent test starts a virtual X server and runs the child test in a process of
// its own (the Qt platform is fixed per process); the child does nothing in an ordinary run.

namespace {

// Must match the suite and test name given to LW_CHILD_TEST below, as it serves both as the filter
// and as the value of the child's variable.
const char kChildTest[] = "TConsoleDisplayChild.GrabbedWindowShowsFrameAndLines";

// Starts args[0], which must be a path because PATH is not searched, with both output streams sent
// to one file. Returns the process id, or -1 if the start failed; the caller has to wait for the
// process to clear it away.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const char* output)
{
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const characters. They point into the caller's strings,
    // and the list must end with a null pointer.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        // Names are compared up to and including the equals sign, so DISPLAY=:5 replaces
        // DISPLAY=:0 but leaves DISPLAYS=1 alone. Each extra entry therefore needs an equals sign.
        for (const std::string& x : extraEnv)
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            envStore.push_back(entry);
    }
    for (const std::string& x : extraEnv)
        envStore.push_back(x);
    // The pointers are taken only once envStore is complete, since a further push_back could move
    // the strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order they were added: descriptor 1 is opened on the file first and then
    // copied to 2, so both share one file position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn returns an error number, and the id is not specified on failure, so it is set
    // back to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a process up to the time limit; -1 when it had to be killed.
int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    // The steady clock ignores changes to the system time, so the limit holds even if that is
    // adjusted.
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // With WNOHANG the call returns 0 at once while the process is still running, which leaves
        // the loop free to check the time.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // A process ended by a signal has no exit code and also gives -1, so a crash cannot pass
        // for success.
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // Collects the killed process, which would otherwise remain as a zombie. SIGKILL cannot be
    // caught, so this blocking wait comes to an end.
    waitpid(pid, &status, 0);
    return -1;
}

// A file that cannot be opened gives an empty string, which suits its use in failure messages.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(TConsoleDisplay, ConsoleAppearsOnAnXDisplayWithFrameAndLines)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "/usr/bin/Xvfb");
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string dir = profile ? profile : "/tmp";

    const std::string serverLog = dir + "/xvfb.log";
    lwtest::VirtualServer server = lwtest::StartVirtualServer(serverLog);
    ASSERT_TRUE(server.Running()) << "Xvfb did not start: " << ReadAll(serverLog);

    char self[4096] = {};
    // readlink adds no terminating zero; the cleared buffer and the byte held back supply it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string childLog = dir + "/console-child.log";
    // Runs this same test binary with a filter for the one child test. The first two variables
    // point Qt at the virtual server, and the third names the child test that is to run.
    const pid_t child = Spawn({self, std::string("--gtest_filter=") + kChildTest},
                              {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + server.display,
                               std::string(lwtest::kChildTestVariable) + "=" + kChildTest},
                              childLog.c_str());
    // The child has two waits of up to 20 seconds each, so 90 seconds leave it time to report its
    // own failure first.
    const int rc = child > 0 ? WaitFor(child, std::chrono::seconds(90)) : -1;
    lwtest::StopVirtualServer(server);
    const std::string output = ReadAll(childLog);
    EXPECT_EQ(rc, 0) << output;
    // An exit code of 0 is not enough, because a run whose only test was skipped also ends with 0.
    // The log has to show one passed test and no skip.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

LW_CHILD_TEST(TConsoleDisplayChild, GrabbedWindowShowsFrameAndLines)
{
    ASSERT_TRUE(StartScreen());
    ASSERT_TRUE(ScreenIsDisplay()) << "platform " << QGuiApplication::platformName().toStdString();
    // The display's screen answers the screen queries now.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);

    TConsole console(nullptr);
    console.Print("first line on the console");
    console.Print("second line on the console");
    console.Print("third line on the console");
    console.Show();
    HWND h = console.Handle();

    // The window becomes exposed only through events from the server, so each turn handles
    // application messages, pending paints and Qt events before looking again. The lookup is
    // repeated because there may be no window in the early turns.
    QWindow* window = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        PaintPendingWindows();
        ProcessScreenEvents();
        window = ScreenWindowOf(h);
        if (window && window->isExposed())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isExposed());
    RECT r{};
    GetWindowRect(h, &r);
    // RECT holds the right and bottom edges while QRect takes width and height, hence the
    // subtractions.
    EXPECT_EQ(window->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    // The frame is part of the composed image, so the Qt window itself must ask for none.
    EXPECT_EQ(window->flags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(window->flags() & Qt::WindowStaysOnTopHint, Qt::WindowStaysOnTopHint);

    // The display shows the composed image (frame, caption and memo) once the server has drawn
    // the first paint: read the window's pixels back until they match or the deadline passes.
    const QImage* composed = TopLevelImage(h);
    ASSERT_NE(composed, nullptr);
    // Sizes must agree before pixels are compared, as one pair of loops indexes both images. The
    // mask drops the alpha byte, and more than 95 percent must be equal: for 600 x 200 pixels,
    // over 114000 of 120000.
    const auto matching = [composed](const QImage& shown) {
        if (shown.size() != composed->size())
            return false;
        long same = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) == (composed->pixel(x, y) & 0xFFFFFF))
                    ++same;
        return same > static_cast<long>(shown.width()) * shown.height() * 95 / 100;
    };
    QImage shown;
    const auto paintDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        ProcessScreenEvents();
        shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (matching(shown))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < paintDeadline);
    // The pixel reads below rely on the grabbed image having the full window size, so a mismatch
    // ends the test here.
    ASSERT_EQ(shown.size(), composed->size());
    EXPECT_TRUE(matching(shown));

    // The frame: the caption bar above the client area is not the memo's white.
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // Turns screen positions into positions within the grabbed image, whose top left corner is
    // that of the window.
    const int clientTop = origin.y - r.top;
    const int clientLeft = origin.x - r.left;
    ASSERT_GT(clientTop, 10);
    int captionPixels = 0;
    // Walks along one row halfway up the area above the client: with clientTop at 22, that is row
    // 11.
    for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, clientTop / 2) & 0xFFFFFF) != 0xFFFFFF)
            ++captionPixels;
    EXPECT_GT(captionPixels, shown.width() / 2) << "caption bar drawn";

    // The printed lines: three separate bands of dark rows in the memo, background between them.
    std::vector<bool> inkRow;
    // Starting 3 pixels inside keeps the memo's edges from counting as text.
    for (int y = clientTop + 3; y < shown.height() - 3; ++y) {
        bool ink = false;
        // The scan of a row stops at its first dark pixel; dark means that red, green and blue are
        // all below 100.
        for (int x = clientLeft + 3; x < clientLeft + 300 && !ink; ++x) {
            const QRgb p = shown.pixel(x, y);
            ink = qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
        }
        inkRow.push_back(ink);
    }
    int bands = 0;
    // A band is counted where it begins, at a dark row with no dark row before it: light, dark,
    // dark, light, dark gives 2. Tall letters in each text join its rows, so the dot of an i does
    // not count by itself.
    for (std::size_t i = 0; i < inkRow.size(); ++i)
        if (inkRow[i] && (i == 0 || !inkRow[i - 1]))
            ++bands;
    EXPECT_EQ(bands, 3);
    StopScreen();
}
