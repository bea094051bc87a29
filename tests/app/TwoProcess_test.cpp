// The real program in two processes, headless, from a copy of its program folder: a second start
// hands its file to the first and ends, a killed first instance leaves the next start to run as
// the first, a template-editor host in another process gets its replies while its own command
// still waits, and a start without a display says so and leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ProductVersion.h"
#include "app/IPCInfo.h"
#include "document/CommandProtocol.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellFolder.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
namespace P = LW::Protocol;
using namespace std::chrono_literals;

const std::string kInstanceName = "Oskiv " + std::to_string(LW_VERSION_MAJOR);

std::string BuiltProgramFolder()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/../app";
}

// A 1 x 1 picture.
std::string Bmp()
{
    const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                   1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 10, 20, 30, 0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dir = "/tmp/lw-two-process-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_root = dir;
        m_program = m_root + "/program";
        std::error_code removed;
        fs::remove_all(ProgramUserFolder(), removed);
        const std::string built = BuiltProgramFolder();
        ASSERT_TRUE(fs::exists(built + "/lumidarwell")) << built;
        fs::create_directories(m_program);
        for (const auto& entry : fs::directory_iterator(built)) {
            const std::string name = entry.path().filename();
            if (name == "CMakeFiles" || name == "libapp.a" || name.ends_with(".ini") || name.ends_with(".cmake"))
                continue;
            fs::copy(entry.path(), m_program + "/" + name, fs::copy_options::recursive);
        }
        std::ofstream(m_root + "/a.bmp", std::ios::binary) << Bmp();
        // Under LeakSanitizer: fontconfig keeps its configuration to the end, as the tests' own
        // suppressions say.
        std::ofstream(m_root + "/lsan.supp") << "leak:libfontconfig.so\n";
    }
    // The program's per-user folder (settings and usage counts) in the profile it shares with the
    // test, as a host path; emptied around each test so that every test starts as a first run.
    static std::string ProgramUserFolder()
    {
        char config[MAX_PATH] = {};
        if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, config) != S_OK)
            return std::string();
        return lwplatform::ToHostPath(std::string(config) + "\\lumidarwell");
    }
    void TearDown() override
    {
        for (pid_t pid : m_started)
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        std::error_code ec;
        fs::remove_all(m_root, ec);
        fs::remove_all(ProgramUserFolder(), ec);
    }

    pid_t Start(const std::vector<std::string>& arguments, std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"})
    {
        env.push_back("LSAN_OPTIONS=suppressions=" + m_root + "/lsan.supp");
        std::vector<std::string> args{m_program + "/lumidarwell"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const pid_t pid =
            lwtest::detail::SpawnWithOutput(args, env, m_root + "/out" + std::to_string(m_started.size()) + ".txt");
        m_started.push_back(pid);
        return pid;
    }
    std::string Output(std::size_t start) const
    {
        return lwtest::detail::ReadAll(m_root + "/out" + std::to_string(start) + ".txt");
    }

    // The main window the running instance stored, once it is a live window; null after the limit.
    // A block this test created itself is let go again at once.
    static HWND RunningWindow(std::chrono::milliseconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            {
                IPCInfo block(GString(kInstanceName.c_str()));
                const HWND window = block.IsCreated() ? nullptr : block.GetHwnd();
                if (window && IsWindow(window))
                    return window;
            }
            std::this_thread::sleep_for(50ms);
        }
        return nullptr;
    }

    static LRESULT SendCommand(HWND window, const P::Command& command)
    {
        const auto payload = P::EncodeCommand(command);
        COPYDATASTRUCT data{command.number, payload ? static_cast<DWORD>(payload->size()) : 0,
                            payload && !payload->empty() ? const_cast<unsigned char*>(payload->data()) : nullptr};
        return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    // "Update finished" with no update running: refused, the program goes on.
    static LRESULT SendFinished(HWND window)
    {
        P::Command finished;
        finished.number = P::kUpdateFinished;
        return SendCommand(window, finished);
    }

    // The running instance opened the file: its settings list it as the newest recent file (the
    // list is written as it changes). Polled up to the limit.
    bool OpenedByTheRunningInstance(const std::string& hostPath, std::chrono::milliseconds limit = 20s) const
    {
        // The settings lie in the per-user folder of the profile the program shares with the test;
        // nothing is written beside the program.
        const std::string line = "File1=" + lwplatform::FromHostPath(hostPath);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (lwtest::detail::ReadAll(ProgramUserFolder() + "/lumidarwell.ini").find(line) != std::string::npos) {
                EXPECT_FALSE(fs::exists(m_program + "/lumidarwell.ini")) << "nothing is written beside the program";
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    static bool StillRuns(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

    std::string m_root;
    std::string m_program;
    std::vector<pid_t> m_started;
};

TEST_F(TwoProcessTest, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    const pid_t first = Start({});
    const HWND window = RunningWindow();
    ASSERT_NE(window, nullptr) << Output(0);
    // A relative name names the caller's file; here the absolute one stands for it.
    const pid_t second = Start({m_root + "/a.bmp"});
    EXPECT_EQ(lwtest::detail::WaitFor(second, 30s), 0) << Output(1);
    // Without arguments a start only raises the running window.
    const pid_t third = Start({});
    EXPECT_EQ(lwtest::detail::WaitFor(third, 30s), 0) << Output(2);
    EXPECT_TRUE(OpenedByTheRunningInstance(m_root + "/a.bmp")) << Output(0);
    // No update hand-off runs: its "finished" is refused and the first instance stays.
    EXPECT_EQ(SendFinished(window), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(StillRuns(first)) << Output(0);
}

TEST_F(TwoProcessTest, AKilledFirstInstanceLeavesTheNextStartToRunAsTheFirst)
{
    const pid_t first = Start({});
    const HWND stale = RunningWindow();
    ASSERT_NE(stale, nullptr) << Output(0);
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_FALSE(IsWindow(stale));

    const pid_t next = Start({m_root + "/a.bmp"});
    const HWND window = RunningWindow();
    ASSERT_NE(window, nullptr) << Output(1);
    EXPECT_NE(window, stale);
    EXPECT_TRUE(OpenedByTheRunningInstance(m_root + "/a.bmp")) << Output(1);
    EXPECT_TRUE(StillRuns(next)) << Output(1);
}

// The host's window: records the replies, each with whether the host's own command still waited.
struct HostRecord {
    std::vector<std::pair<ULONG_PTR, std::string>> replies;
    bool waiting = false;
    std::vector<bool> whileWaiting;
};
HostRecord* g_host = nullptr;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_host) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto reply = P::DecodeReply(data->dwData, data->lpData, data->cbData);
        g_host->replies.emplace_back(data->dwData, reply ? reply->path : std::string("?"));
        g_host->whileWaiting.push_back(g_host->waiting);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(TwoProcessTest, ATemplateEditorHostGetsItsRepliesWhileItsCommandWaits)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "TwoProcessHost";
    RegisterClassA(&wc);
    const HWND host = CreateWindowExA(0, "TwoProcessHost", "host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    HostRecord record;
    g_host = &record;

    const pid_t program = Start({});
    const HWND window = RunningWindow();
    ASSERT_NE(window, nullptr) << Output(0);
    P::Command command;
    command.number = P::kTemplateEditor;
    command.hostWindow = lwplatform::WindowHandleValue(host);
    command.rectangle = GRect(0, 0, 1, 1);
    const struct {
        std::string path;
        ULONG_PTR reply;
    } cases[] = {{lwplatform::FromHostPath(m_root + "/a.bmp"), P::kReplyActivated},
                 {lwplatform::FromHostPath(m_root + "/gone.bmp"), P::kReplyLoadFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        record = {};
        command.path = c.path;
        record.waiting = true;
        EXPECT_EQ(SendCommand(window, command), 1);
        record.waiting = false;
        ASSERT_FALSE(record.replies.empty());
        EXPECT_EQ(record.replies.back().first, c.reply);
        EXPECT_EQ(record.replies.back().second, c.path);
        EXPECT_TRUE(record.whileWaiting.back());
    }
    g_host = nullptr;
    EXPECT_TRUE(StillRuns(program)) << Output(0);
    DestroyWindow(host);
}

TEST_F(TwoProcessTest, NamesAnotherUserTookAreNotTrustedAndTheFirstStartRunsAsTheFirst)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's names need root to stage";
    // The programs run in a profile of their own, whose names in the shared-memory folder another
    // user has taken: the user's guard and the folder of the user's objects.
    const std::string profile = m_root + "/profile";
    fs::create_directories(profile);
    const std::string saved = std::getenv("LW_PROFILE_DIR");
    setenv("LW_PROFILE_DIR", profile.c_str(), 1);
    const std::string scope = lwplatform::NamedObjectScope();
    setenv("LW_PROFILE_DIR", saved.c_str(), 1);
    const std::string uid = std::to_string(geteuid());
    const std::string folder = "/dev/shm/lumidarwell-" + uid + "." + scope;
    const std::string guard = "/dev/shm/lumidarwell." + uid + "." + scope + ".guard";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    std::ofstream(guard) << "";
    ASSERT_EQ(chown(guard.c_str(), 65534, 65534), 0);
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "LW_PROFILE_DIR=" + profile};

    // The first start says in one line what it found and runs as the first instance.
    const pid_t first = Start({}, env);
    const std::string said = "lumidarwell: " + folder + " is a folder of user 65534";
    for (int i = 0; i < 400 && Output(0).find(said) == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(Output(0).find(said), std::string::npos) << Output(0);
    // A second start hands its file to it and ends.
    const pid_t second = Start({m_root + "/a.bmp"}, env);
    EXPECT_EQ(lwtest::detail::WaitFor(second, 20s), 0) << Output(1);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance runs on: " << Output(0);
    // Nothing went into the other user's folder; the objects are in a private one of the profile.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_directory(profile + "/run/lumidarwell-" + uid + "." + scope));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    rmdir(folder.c_str());
    unlink(guard.c_str());
}

TEST_F(TwoProcessTest, WithoutADisplayTheProgramSaysSoAndLeavesNoBlock)
{
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
        unsetenv(name);
    }
    const pid_t program = Start({}, {});
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(lwtest::detail::WaitFor(program, 10s), 1);
    const std::string output = Output(0);
    EXPECT_NE(output.find("needs a graphical desktop"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    IPCInfo block(GString(kInstanceName.c_str()));
    EXPECT_TRUE(block.IsCreated());
}

} // namespace
