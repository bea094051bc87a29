// WM_COPYDATA between two processes: the frame on the socket, delivery on the receiver's GUI
// thread, answers, time-outs, a receiver that dies, and the same-user rule.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinUser.h"

#include "tests/platform/WindowTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono;
using Bytes = std::vector<unsigned char>;

constexpr char kChildVariable[] = "LW_REMOTE_CHILD";

// How the child's window answers.
std::string g_role;

// The size and a hash of the bytes, short enough for one report line.
std::string Digest(const void* data, DWORD size)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (DWORD i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return std::to_string(size) + ":" + std::to_string(h);
}

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW && g_role == "show")
        lwtest::WriteToParent("shown " + std::to_string(wParam) + "\n");
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (g_role == "hang") {
        // The first message keeps taking sent messages (as a modal loop would) until a second one
        // is inside the window procedure too; both then hang until the parent ends this process.
        static int handling = 0;
        lwtest::WriteToParent("handling " + std::to_string(data->dwData) + "\n");
        if (++handling == 1) {
            while (handling < 2) {
                MSG msg;
                PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
                pollfd p{lwtest::kChildFromParentFd, POLLIN, 0};
                poll(&p, 1, 5);
            }
        }
        lwtest::WaitForParent();
        return 1;
    }
    if (g_role == "call-back") {
        // Sends to the sender's window while the sender still waits for this answer.
        const char text[] = "back";
        COPYDATASTRUCT back{7, 4, const_cast<char*>(text)};
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutA(reinterpret_cast<HWND>(wParam), WM_COPYDATA, 0,
                                                 reinterpret_cast<LPARAM>(&back), SMTO_BLOCK, 5000, &answer);
        return sent ? static_cast<LRESULT>(answer) + 1 : -1;
    }
    lwtest::WriteToParent("got " + std::to_string(data->dwData) + " " + Digest(data->lpData, data->cbData) + " " +
                          std::to_string(static_cast<unsigned long long>(wParam)) + "\n");
    return static_cast<LRESULT>(data->dwData) * 1000 + data->cbData;
}

// Pumps the queue until the parent closes its end of the pipe.
void PumpUntilParentCloses()
{
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        pollfd p{lwtest::kChildFromParentFd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            char c;
            if (read(lwtest::kChildFromParentFd, &c, 1) <= 0)
                return;
        }
    }
}

std::atomic<int> g_parentCopies{0};
std::string g_parentBytes;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ++g_parentCopies;
    g_parentBytes.assign(static_cast<const char*>(data->lpData), data->cbData);
    return 40;
}

class RemoteMessageTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        g_parentCopies = 0;
        g_parentBytes.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "RemoteParent";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "RemoteParent", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        lwplatform::test::FakePeerUid(-1);
        WindowSystemTest::TearDown();
    }
    HWND window = nullptr;
};

// A child process with a window that answers as `role` says; its handle comes with "ready".
class Receiver {
public:
    explicit Receiver(const std::string& role) : process(kChildVariable, "RemoteChild.Run", role, "-") {}
    HWND Window()
    {
        const std::string line = process.ReadLine();
        if (line.rfind("ready ", 0) != 0)
            return nullptr;
        return lwplatform::WindowFromHandleValue(static_cast<DWORD>(std::stoul(line.substr(6))));
    }
    lwtest::ChildProcess process;
};

LRESULT SendCopy(HWND to, WPARAM from, ULONG_PTR code, const std::string& bytes, UINT timeout, DWORD_PTR* answer)
{
    COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
    return SendMessageTimeoutA(to, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, timeout, answer);
}

} // namespace

LW_CHILD_TEST(RemoteChild, Run)
{
    const auto job = lwtest::ChildJobFrom(kChildVariable);
    ASSERT_TRUE(job);
    g_role = job->role;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "RemoteChild";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "RemoteChild", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_NE(lwplatform::ProcessTagOfWindow(w), 0);
    lwtest::WriteToParent("ready " + std::to_string(lwplatform::WindowHandleValue(w)) + "\n");
    if (g_role == "silent")
        lwtest::WaitForParent();
    else
        PumpUntilParentCloses();
}

TEST_F(RemoteMessageTest, CopyDataReachesAnotherProcessWithItsBytesAndTheAnswerComesBack)
{
    Receiver child("answer");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    ASSERT_NE(lwplatform::ProcessTagOfWindow(target), lwplatform::CurrentProcessTag());

    const struct {
        ULONG_PTR code;
        std::string bytes;
    } cases[] = {
        {11, std::string("a\0b\xff", 4)},
        {100, ""},
        {3, std::string(70000, '\x5a')},
    };
    for (const auto& c : cases) {
        DWORD_PTR answer = 0;
        ASSERT_EQ(SendCopy(target, reinterpret_cast<WPARAM>(window), c.code, c.bytes, 5000, &answer), 1);
        EXPECT_EQ(answer, c.code * 1000 + c.bytes.size());
        const std::string line = child.process.ReadLine();
        const std::string expected = "got " + std::to_string(c.code) + " " + Digest(c.bytes.data(), static_cast<DWORD>(c.bytes.size())) +
                                     " " + std::to_string(lwplatform::WindowHandleValue(window));
        EXPECT_EQ(line, expected) << c.code;
    }
    // The untimed form gives the answer itself.
    COPYDATASTRUCT data{2, 0, nullptr};
    EXPECT_EQ(SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 2000);
    child.process.ReadLine();

    // Only WM_COPYDATA travels, and no more than 1 MiB of it.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(target, WM_USER, 1, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD_PTR answer = 5;
    EXPECT_EQ(SendCopy(target, 0, 1, std::string(lwplatform::kMaxMessageFrameData + 1, 'x'), 5000, &answer), 0);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SendCopy(target, 0, 1, std::string(lwplatform::kMaxMessageFrameData, 'x'), 5000, &answer), 1);
    EXPECT_EQ(answer, 1000u + lwplatform::kMaxMessageFrameData);
    child.process.ReadLine();

    // Once the receiver has ended, its windows answer 0 at once.
    EXPECT_EQ(child.process.Finish(), 0);
    const auto start = steady_clock::now();
    EXPECT_EQ(SendCopy(target, 0, 1, "x", 5000, &answer), 0);
    EXPECT_EQ(SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_LT(steady_clock::now() - start, seconds(4));
}

TEST_F(RemoteMessageTest, AnotherProcesssWindowIsProbedShownAndRaised)
{
    Receiver child("show");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    EXPECT_TRUE(IsWindow(target));
    // ShowWindow answers whether the window was visible before.
    EXPECT_FALSE(ShowWindow(target, SW_SHOW));
    EXPECT_EQ(child.process.ReadLine(), "shown 1");
    EXPECT_TRUE(ShowWindow(target, SW_SHOW));
    EXPECT_TRUE(SetForegroundWindow(target));
    // A handle of this process's tag that names no window is no window anywhere.
    const HWND unknown = lwplatform::WindowFromHandleValue(lwplatform::WindowHandleValue(target) ^ 0x7FFFu);
    EXPECT_FALSE(IsWindow(unknown));

    EXPECT_EQ(child.process.Finish(), 0);
    const auto start = steady_clock::now();
    EXPECT_FALSE(IsWindow(target));
    EXPECT_FALSE(ShowWindow(target, SW_SHOW));
    EXPECT_FALSE(SetForegroundWindow(target));
    EXPECT_LT(steady_clock::now() - start, seconds(4));
}

TEST_F(RemoteMessageTest, MessagesSentToTheSendersWindowsAreDeliveredWhileItWaits)
{
    Receiver child("call-back");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    DWORD_PTR answer = 0;
    ASSERT_EQ(SendCopy(target, reinterpret_cast<WPARAM>(window), 1, "go", 5000, &answer), 1);
    EXPECT_EQ(answer, 41u);
    EXPECT_EQ(g_parentCopies.load(), 1);
    EXPECT_EQ(g_parentBytes, "back");
}

TEST_F(RemoteMessageTest, AReceiverThatNeverAnswersGivesZeroAfterTheTimeOut)
{
    Receiver child("silent");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    DWORD_PTR answer = 9;
    SetLastError(0);
    const auto start = steady_clock::now();
    EXPECT_EQ(SendCopy(target, 0, 1, "late", 300, &answer), 0);
    EXPECT_GE(steady_clock::now() - start, milliseconds(300));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST_F(RemoteMessageTest, AReceiverKilledWhileTheSendWaitsGivesZero)
{
    Receiver child("hang");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    std::atomic<LRESULT> untimed{-1};
    std::atomic<LRESULT> timed{-1};
    std::thread sender([&] {
        COPYDATASTRUCT data{1, 0, nullptr};
        untimed = SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    });
    EXPECT_EQ(child.process.ReadLine(), "handling 1");
    std::thread timedSender([&] {
        DWORD_PTR answer = 3;
        timed = SendCopy(target, 0, 2, "y", 60000, &answer);
    });
    // Both messages are inside the receiver's window procedure when it is killed.
    EXPECT_EQ(child.process.ReadLine(), "handling 2");
    child.process.Kill("");
    sender.join();
    timedSender.join();
    EXPECT_EQ(untimed.load(), 0);
    EXPECT_EQ(timed.load(), 0);
}

// Connects to the socket at `path` from a thread of its own and sends a well-formed WM_COPYDATA
// frame for `window` while this (the GUI) thread pumps: 1 when an answer came back, 0 when the
// connection was closed without one, 2 when it could not be staged. `asOther` runs the thread as
// another user (effective id only; file access stays ours, so that it gets past the folder).
int SendRawCopy(const std::string& path, HWND window, bool asOther = false)
{
    std::atomic<int> outcome{-1};
    std::thread sender([&] {
        if (asOther) {
            if (syscall(SYS_setresuid, -1, 65534, -1) != 0) {
                outcome = 2;
                return;
            }
            syscall(SYS_setfsuid, 0);
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        int result = 2;
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            lwplatform::MessageFrame frame;
            frame.window = lwplatform::WindowHandleValue(window);
            frame.message = WM_COPYDATA;
            frame.data = {'h', 'i'};
            const Bytes bytes = lwplatform::EncodeMessageFrame(frame);
            char answer[12];
            result = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
                             recv(fd, answer, sizeof answer, MSG_WAITALL) == static_cast<ssize_t>(sizeof answer)
                         ? 1
                         : 0;
        }
        if (fd >= 0)
            close(fd);
        if (asOther)
            syscall(SYS_setresuid, -1, 0, -1);
        outcome = result;
    });
    const auto deadline = steady_clock::now() + seconds(30);
    while (outcome.load() < 0 && steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(milliseconds(2));
    }
    sender.join();
    return outcome.load();
}

TEST_F(RemoteMessageTest, TheSocketsAreOursAloneAndAnotherUsersConnectionIsRefused)
{
    const std::string folder = lwplatform::MessageSocketFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // A connection to our own socket with a well-formed message: refused while the check sees
    // another user at the other end, answered once it sees ours.
    const std::string path = folder + "/" + std::to_string(lwplatform::CurrentProcessTag()) + ".sock";
    lwplatform::test::FakePeerUid(static_cast<long long>(geteuid()) + 1);
    EXPECT_EQ(SendRawCopy(path, window), 0);
    EXPECT_EQ(g_parentCopies.load(), 0);
    lwplatform::test::FakePeerUid(-1);
    EXPECT_EQ(SendRawCopy(path, window), 1);
    EXPECT_EQ(g_parentCopies.load(), 1);

    // Run as root, the same with a thread that really is another user.
    if (geteuid() == 0) {
        const int real = SendRawCopy(path, window, true);
        if (real == 2 && lwtest::InContinuousIntegration())
            ADD_FAILURE() << "root cannot take another user id here";
        if (real != 2) {
            EXPECT_EQ(real, 0);
            EXPECT_EQ(g_parentCopies.load(), 1);
        }
    }
}

TEST_F(RemoteMessageTest, TheSenderRefusesAListenerOfAnotherUser)
{
    Receiver child("answer");
    const HWND target = child.Window();
    ASSERT_TRUE(target);
    // The sending end sees another user at the listener: nothing is sent.
    lwplatform::test::FakePeerUid(static_cast<long long>(geteuid()) + 1);
    DWORD_PTR answer = 9;
    SetLastError(0);
    EXPECT_EQ(SendCopy(target, 0, 1, "first", 5000, &answer), 0);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // With the real credentials the next message is the first the receiver gets.
    lwplatform::test::FakePeerUid(-1);
    ASSERT_EQ(SendCopy(target, 0, 2, "second", 5000, &answer), 1);
    EXPECT_EQ(answer, 2006u);
    EXPECT_EQ(child.process.ReadLine(), "got 2 " + Digest("second", 6) + " 0");
}

TEST(MessageFrame, ReaderTakesWholeFramesWithinTheCapOnly)
{
    lwplatform::MessageFrame sent;
    sent.window = 0x12345678u;
    sent.message = WM_COPYDATA;
    sent.wParam = 0x1122334455667788ull;
    sent.dwData = 42;
    sent.data = {1, 2, 3};
    const Bytes good = lwplatform::EncodeMessageFrame(sent);
    ASSERT_EQ(good.size(), lwplatform::kMessageFrameHeaderSize + 3);
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 8), (Bytes{0x78, 0x56, 0x34, 0x12, 0x4A, 0, 0, 0}));

    Bytes overLong(good.begin(), good.begin() + lwplatform::kMessageFrameHeaderSize);
    overLong[24] = 1, overLong[25] = 0, overLong[26] = 0x10, overLong[27] = 0; // 1 MiB + 1
    Bytes lying = good;
    lying[24] = 200; // announces more than follows
    const struct {
        const char* what;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"whole", good, true},
        {"header only", Bytes(good.begin(), good.begin() + 20), false},
        {"data cut short", Bytes(good.begin(), good.end() - 1), false},
        {"over the cap", overLong, false},
        {"lying size", lying, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ASSERT_EQ(write(fds[0], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        close(fds[0]);
        lwplatform::MessageFrame got;
        const bool ok = lwplatform::ReadMessageFrame(fds[1], steady_clock::now() + seconds(2), got);
        close(fds[1]);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok) {
            EXPECT_EQ(got.window, sent.window);
            EXPECT_EQ(got.message, sent.message);
            EXPECT_EQ(got.wParam, sent.wParam);
            EXPECT_EQ(got.dwData, sent.dwData);
            EXPECT_EQ(got.data, sent.data);
        } else {
            EXPECT_LE(got.data.capacity(), lwplatform::kMaxMessageFrameData) << c.what;
        }
    }

    // A sender that stops half way is given up at the deadline.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    ASSERT_EQ(write(fds[0], good.data(), 10), 10);
    lwplatform::MessageFrame got;
    const auto start = steady_clock::now();
    EXPECT_FALSE(lwplatform::ReadMessageFrame(fds[1], start + milliseconds(100), got));
    EXPECT_GE(steady_clock::now() - start, milliseconds(100));
    close(fds[0]);
    close(fds[1]);
}

TEST(MessageFrame, MemoryFollowsTheBytesReceivedNotTheAnnouncedSize)
{
    // Headers announcing the largest frame, each followed by a few bytes before the sender stops:
    // what the reader holds is bounded by what arrived.
    lwplatform::MessageFrame announced;
    announced.message = WM_COPYDATA;
    announced.data.assign(lwplatform::kMaxMessageFrameData, 7);
    const Bytes whole = lwplatform::EncodeMessageFrame(announced);
    ASSERT_EQ(whole.size(), lwplatform::kMessageFrameHeaderSize + lwplatform::kMaxMessageFrameData);
    for (const std::size_t follows : {std::size_t{0}, std::size_t{100}, std::size_t{40000}}) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        const std::size_t n = lwplatform::kMessageFrameHeaderSize + follows;
        ASSERT_EQ(write(fds[0], whole.data(), n), static_cast<ssize_t>(n));
        lwplatform::MessageFrame got;
        EXPECT_FALSE(lwplatform::ReadMessageFrame(fds[1], steady_clock::now() + milliseconds(50), got));
        EXPECT_EQ(got.data.size(), follows);
        EXPECT_LE(got.data.capacity(), 2 * follows + 16384) << follows << " bytes after the header";
        close(fds[0]);
        close(fds[1]);
    }

    // The whole frame still arrives, written by a sender while the reader takes it.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < whole.size();) {
            const ssize_t w = write(fds[0], whole.data() + at, whole.size() - at);
            if (w <= 0)
                break;
            at += static_cast<std::size_t>(w);
        }
    });
    lwplatform::MessageFrame got;
    EXPECT_TRUE(lwplatform::ReadMessageFrame(fds[1], steady_clock::now() + seconds(20), got));
    writer.join();
    EXPECT_EQ(got.data, announced.data);
    close(fds[0]);
    close(fds[1]);
}

// A sender writes its whole frame at once: a header that has not come by its own deadline ends the
// read even when the frame's deadline is far, while the data may follow later within that deadline.
TEST(MessageFrame, TheHeaderHasADeadlineOfItsOwn)
{
    lwplatform::MessageFrame sent;
    sent.message = WM_COPYDATA;
    sent.data = {1, 2, 3, 4};
    const Bytes frame = lwplatform::EncodeMessageFrame(sent);
    for (const std::size_t first : {std::size_t{0}, std::size_t{10}}) {
        SCOPED_TRACE(std::to_string(first) + " bytes of the header sent");
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ASSERT_EQ(write(fds[0], frame.data(), first), static_cast<ssize_t>(first));
        lwplatform::MessageFrame got;
        const auto start = steady_clock::now();
        EXPECT_FALSE(lwplatform::ReadMessageFrame(fds[1], start + milliseconds(100), start + seconds(60), got));
        EXPECT_LT(steady_clock::now() - start, seconds(30)) << "the read waited for the frame's deadline";
        close(fds[0]);
        close(fds[1]);
    }
    // The header in time, the data after the header's deadline: the frame is read.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    ASSERT_EQ(write(fds[0], frame.data(), lwplatform::kMessageFrameHeaderSize),
              static_cast<ssize_t>(lwplatform::kMessageFrameHeaderSize));
    std::thread late([&] {
        std::this_thread::sleep_for(milliseconds(200));
        const std::size_t rest = frame.size() - lwplatform::kMessageFrameHeaderSize;
        EXPECT_EQ(write(fds[0], frame.data() + lwplatform::kMessageFrameHeaderSize, rest), static_cast<ssize_t>(rest));
    });
    lwplatform::MessageFrame got;
    const auto start = steady_clock::now();
    EXPECT_TRUE(lwplatform::ReadMessageFrame(fds[1], start + milliseconds(50), start + seconds(60), got));
    late.join();
    EXPECT_EQ(got.data, sent.data);
    close(fds[0]);
    close(fds[1]);
}

// Connections that never send fill every served slot and more: the receiver closes each once its
// header is late, so they are gone long before a frame's time is out, and a sender behind them
// gets its answer.
TEST_F(RemoteMessageTest, SilentConnectionsAreClosedAndASenderBehindThemIsAnswered)
{
    const std::string path =
        lwplatform::MessageSocketFolder() + "/" + std::to_string(lwplatform::CurrentProcessTag()) + ".sock";
    std::vector<int> silent;
    for (int i = 0; i < 12; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
    }
    EXPECT_EQ(SendRawCopy(path, window), 1);
    EXPECT_EQ(g_parentCopies.load(), 1);
    // Each silent connection was closed by the receiver (it reads the end), well before the ten
    // seconds a frame may take.
    for (const int fd : silent) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 8000), 1);
        char c;
        EXPECT_EQ(recv(fd, &c, 1, MSG_DONTWAIT), 0);
        close(fd);
    }
}

namespace {

// The cap test's window: the first seven messages it is given stay inside its procedure (each
// takes further sent messages meanwhile, as a modal loop would) until message 9 has come; the
// eighth is answered at once. Message 9 notes whether the silent connection was closed by then.
struct RemoteCapState {
    int silentFd = -1;
    int held = 0;
    bool ninthSeen = false;
    bool silentClosedAtNinth = false;
    steady_clock::time_point deadline;
};
RemoteCapState* g_remoteCap = nullptr;

LRESULT CALLBACK RemoteCapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA || !g_remoteCap)
        return DefWindowProcA(window, message, wParam, lParam);
    RemoteCapState& cap = *g_remoteCap;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData == 9) {
        cap.ninthSeen = true;
        pollfd p{cap.silentFd, POLLIN, 0};
        char c;
        cap.silentClosedAtNinth = poll(&p, 1, 0) == 1 && recv(cap.silentFd, &c, 1, MSG_DONTWAIT) == 0;
        return 9;
    }
    if (++cap.held < 8) {
        while (!cap.ninthSeen && steady_clock::now() < cap.deadline) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
    return static_cast<LRESULT>(data->dwData);
}

} // namespace

// At most eight connections are served at once: with seven messages held inside the window
// procedure and one silent connection in the eighth place, a message sent after the silent one waits
// to be accepted until the receiver has closed the silent connection (its header never came).
TEST_F(RemoteMessageTest, ANinthConnectionWaitsUntilOneOfTheEightServedHasEnded)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RemoteCapProc;
    wc.lpszClassName = "RemoteCap";
    RegisterClassA(&wc);
    HWND capWindow = CreateWindowExA(0, "RemoteCap", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(capWindow);
    const std::string path =
        lwplatform::MessageSocketFolder() + "/" + std::to_string(lwplatform::CurrentProcessTag()) + ".sock";
    const auto connectTo = [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const auto sendFrame = [&](int fd, ULONG_PTR code) {
        lwplatform::MessageFrame frame;
        frame.window = lwplatform::WindowHandleValue(capWindow);
        frame.message = WM_COPYDATA;
        frame.dwData = code;
        frame.data = {'c', 'a', 'p'};
        const Bytes bytes = lwplatform::EncodeMessageFrame(frame);
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    };
    // Eight messages, then a connection that sends nothing, then the ninth message: accepted in
    // that order, while this thread takes none of them yet.
    std::vector<int> fds;
    for (ULONG_PTR code = 1; code <= 8; ++code) {
        fds.push_back(connectTo());
        sendFrame(fds.back(), code);
    }
    const int silent = connectTo();
    fds.push_back(connectTo());
    sendFrame(fds.back(), 9);

    RemoteCapState cap;
    cap.silentFd = silent;
    cap.deadline = steady_clock::now() + seconds(30);
    g_remoteCap = &cap;
    while (!cap.ninthSeen && steady_clock::now() < cap.deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(milliseconds(2));
    }
    g_remoteCap = nullptr;
    ASSERT_TRUE(cap.ninthSeen) << "the ninth message never came (" << cap.held << " of the eight were delivered)";
    EXPECT_TRUE(cap.silentClosedAtNinth) << "the ninth connection was served beside eight others";
    EXPECT_EQ(cap.held, 8);
    close(silent);
    for (const int fd : fds)
        close(fd);
    DestroyWindow(capWindow);
}
