// Starts of build/app/lumidarwell that cannot go on: an X server that refuses the connection ends
// the program with the one line and exit code 1 (never the window back end's abort).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/Startup.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using namespace std::chrono_literals;

std::string ProgramPathStartFailures()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/../app/lumidarwell";
}

std::string ScratchFolderStartFailures(const std::string& name)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string folder = std::string(profile ? profile : "/tmp") + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

// An Xvfb that lets in only clients holding the cookie of its authority file.
struct LockedDisplay {
    pid_t server = -1;
    std::string display;
    std::string authority;

    ~LockedDisplay()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            lwtest::detail::WaitFor(server, std::chrono::seconds(10));
        }
    }

    bool Start(const std::string& folder)
    {
        authority = folder + "/server-auth";
        int number = 120 + static_cast<int>(getpid() % 200);
        for (int attempt = 0; attempt < 3 && server < 0; ++attempt, ++number) {
            for (; number < 500; ++number) {
                const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
                const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
                if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0)
                    break;
            }
            display = ":" + std::to_string(number);
            unlink(authority.c_str());
            const pid_t xauth = lwtest::detail::SpawnWithOutput(
                {"/usr/bin/xauth", "-f", authority, "add", display, ".", "0123456789abcdef0123456789abcdef"}, {},
                folder + "/xauth.log");
            if (xauth <= 0 || lwtest::detail::WaitFor(xauth, std::chrono::seconds(20)) != 0)
                return false;
            const pid_t pid = lwtest::detail::SpawnWithOutput(
                {"/usr/bin/Xvfb", display, "-auth", authority, "-nolisten", "tcp"}, {}, folder + "/xvfb.log");
            if (pid <= 0)
                continue;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            int status = 0;
            bool exited = false;
            for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i) {
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    exited = true;
                    break;
                }
                std::this_thread::sleep_for(20ms);
            }
            if (!exited && access(socket.c_str(), F_OK) == 0) {
                server = pid;
            } else if (!exited) {
                kill(pid, SIGTERM);
                lwtest::detail::WaitFor(pid, std::chrono::seconds(5));
            }
        }
        return server > 0;
    }
};

TEST(ProgramStart, ADisplayThatRefusesTheConnectionGivesTheOneLineAndExitCode1)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xauth", X_OK) == 0, "/usr/bin/xauth");
    const std::string program = ProgramPathStartFailures();
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    const std::string folder = ScratchFolderStartFailures("refusing-display");
    LockedDisplay x;
    ASSERT_TRUE(x.Start(folder)) << lwtest::detail::ReadAll(folder + "/xvfb.log");

    // No authority at all, and the platform left to the program or named.
    for (const char* platform : {"", "xcb"}) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + platform);
        const std::string log = folder + "/program.log";
        const pid_t pid = lwtest::detail::SpawnWithOutput(
            {program}, {"DISPLAY=" + x.display, "XAUTHORITY=" + folder + "/none", std::string("QT_QPA_PLATFORM=") + platform},
            log);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(lwtest::detail::WaitFor(pid, std::chrono::seconds(60)), 1);
        EXPECT_EQ(lwtest::detail::ReadAll(log), std::string(kNoDisplayMessage) + "\n");
    }
}

TEST(DisplayAccepts, AServerThatTakesTheConnectionButNeverAnswersCountsAsRefusing)
{
    // Listens where display :N's server would and never answers the connection's set-up.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int number = 5900 + static_cast<int>(getpid() % 1000);
    for (; number < 7000; ++number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            break;
    }
    ASSERT_EQ(::listen(listener, 4), 0);
    const std::string display = ":" + std::to_string(number);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DisplayAccepts(display.c_str(), 300ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // The attempt still waiting ends when the server goes.
    ::close(listener);
}

} // namespace
