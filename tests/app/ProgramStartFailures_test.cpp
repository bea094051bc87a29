// Starts of build/app/lumidarwell that cannot go on: an X server that refuses the connection ends
// the program with the one line and exit code 1 (never the window back end's abort); a missing or
// broken skin file, or a missing or broken picture of one, is named with the folder it was looked for
// in, and the start ends with exit code 1 once the user has closed the box.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// An Xvfb; a locked one lets in only clients holding the cookie of its authority file.
struct LockedDisplay {
    bool locked = true;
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
        std::vector<std::string> extra;
        if (locked) {
            // The server takes every cookie of its file; one is enough to refuse everybody else.
            authority = folder + "/server-auth";
            unlink(authority.c_str());
            const pid_t xauth = lwtest::detail::SpawnWithOutput(
                {"/usr/bin/xauth", "-f", authority, "add", ":0", ".", "0123456789abcdef0123456789abcdef"}, {},
                folder + "/xauth.log");
            if (xauth <= 0 || lwtest::detail::WaitFor(xauth, std::chrono::seconds(20)) != 0)
                return false;
            extra = {"-auth", authority};
        }
        const lwtest::VirtualServer x = lwtest::StartVirtualServer(folder + "/xvfb.log", extra, "1024x768x24");
        server = x.pid;
        display = x.display;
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

// A program folder of its own: a copy of the program beside links to the built program's data
// folders, and a skins folder holding copies of the skin files except the one the test breaks.
std::string CopyProgramStartFailures(const std::string& folder, const std::string& skinFile, const char* content)
{
    namespace fs = std::filesystem;
    const fs::path built = fs::path(ProgramPathStartFailures()).parent_path();
    const fs::path copy = folder;
    fs::remove_all(copy);
    fs::create_directories(copy / "skins" / "wl" / "classic");
    fs::copy_file(built / "lumidarwell", copy / "lumidarwell");
    for (const char* name : {"Install.cfg", "fx", "presets", "help", "Brushes"})
        if (fs::exists(built / name))
            fs::create_symlink(built / name, copy / name);
    for (const auto& entry : fs::directory_iterator(built / "skins" / "wl" / "classic"))
        if (entry.path().filename() != skinFile)
            fs::copy(entry.path(), copy / "skins" / "wl" / "classic" / entry.path().filename(),
                     fs::copy_options::recursive);
    if (content)
        std::ofstream(copy / "skins" / "wl" / "classic" / skinFile) << content;
    return (copy / "lumidarwell").string();
}

TEST(ProgramStart, AMissingOrBrokenSkinFileIsNamedAndTheStartEndsWithExitCode1)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    ASSERT_EQ(access(ProgramPathStartFailures().c_str(), X_OK), 0) << ProgramPathStartFailures();
    const std::string folder = ScratchFolderStartFailures("skin-start");
    LockedDisplay x;
    x.locked = false;
    ASSERT_TRUE(x.Start(folder)) << lwtest::detail::ReadAll(folder + "/xvfb.log");

    const struct {
        const char* file;
        const char* content; // null: missing
        const char* says;
    } cases[] = {
        {"MainTb.skin", nullptr, "is niet gevonden"},
        {"ToolsTb.skin", "<IntValues><Height>3</Height>", "is beschadigd"},
        // The pictures the skin files name: the main toolbar's strip missing, another one not a
        // picture at all.
        {"MainTb.jpg", nullptr, "is niet gevonden"},
        {"ToolsTbButtons.jpg", "not a picture", "is beschadigd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string program = CopyProgramStartFailures(folder + "/program", c.file, c.content);
        const std::string log = folder + "/program.log";
        const pid_t pid =
            lwtest::detail::SpawnWithOutput({program}, {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb"}, log);
        ASSERT_GT(pid, 0);
        // The line comes with the box; Enter typed on the display closes the box.
        int exitCode = -2;
        int status = 0;
        for (int i = 0; i < 240 && exitCode == -2; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (lwtest::detail::ReadAll(log).find("skinbestand") != std::string::npos) {
                const pid_t key = lwtest::detail::SpawnWithOutput({"/usr/bin/xdotool", "key", "Return"},
                                                                  {"DISPLAY=" + x.display}, folder + "/xdotool.log");
                if (key > 0)
                    lwtest::detail::WaitFor(key, std::chrono::seconds(20));
            }
            std::this_thread::sleep_for(250ms);
        }
        if (exitCode == -2)
            exitCode = lwtest::detail::WaitFor(pid, std::chrono::seconds(1));
        const std::string output = lwtest::detail::ReadAll(log);
        EXPECT_EQ(exitCode, 1) << output;
        EXPECT_NE(output.find(std::string("\"") + c.file + "\" " + c.says), std::string::npos) << output;
        // The folder as the user's own system names it.
        EXPECT_NE(output.find("program/skins/wl/classic"), std::string::npos) << output;
        EXPECT_EQ(output.find("libs\\"), std::string::npos) << output;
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
