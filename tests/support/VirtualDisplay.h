// Runs helper tests of the running test binary on a virtual X server (Xvfb): the server is started
// on a display number nobody uses, the binary is started again on child entries (ChildTest.h) with
// QT_QPA_PLATFORM=xcb and that DISPLAY set (the Qt platform is fixed per process), and its output
// is collected.
#pragma once

#include "tests/support/ChildTest.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lwtest {

struct DisplayRun {
    bool started = false; // Xvfb came up
    int exitCode = -1;    // the helper process's exit code (-1: killed or not started)
    std::string output;   // its standard output and error
    std::string serverLog;
};

namespace detail {

inline pid_t SpawnWithOutput(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                             const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The process's exit code, waiting up to the limit; -1 when it had to be killed.
inline int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace detail

inline bool HaveVirtualDisplay()
{
    return access("/usr/bin/Xvfb", X_OK) == 0;
}

// A virtual X server of this process: its process and its display name (":N").
struct VirtualServer {
    pid_t pid = -1;
    std::string display;
    int number = -1;
    bool Running() const { return pid > 0; }
};

// Starts Xvfb with `extraArgs` on a display number nobody uses, from `firstNumber` on, its output in
// `serverLog`, and waits until it serves: its socket is there and the display's lock file names
// this very server (the socket alone may be another starter's, who took the same free number at
// the same moment; the server that lost ends and the next free number is tried). The server's pid
// stays -1 when none came up.
inline VirtualServer StartVirtualServer(const std::string& serverLog, const std::vector<std::string>& extraArgs = {},
                                        const std::string& screen = "1280x1024x24", int firstNumber = 90)
{
    VirtualServer server;
    int number = firstNumber + static_cast<int>(getpid() % 100);
    for (int attempt = 0; attempt < 5 && server.pid < 0; ++attempt, ++number) {
        for (; number < 1000; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0)
                break;
        }
        const std::string display = ":" + std::to_string(number);
        std::vector<std::string> args = {"/usr/bin/Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        const pid_t pid = detail::SpawnWithOutput(args, {}, serverLog);
        if (pid <= 0)
            continue;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const auto ours = [&] {
            const std::string text = detail::ReadAll(lock);
            const std::size_t digit = text.find_first_of("0123456789");
            return access(socket.c_str(), F_OK) == 0 && digit != std::string::npos &&
                   std::strtol(text.c_str() + digit, nullptr, 10) == pid;
        };
        bool exited = false;
        int status = 0;
        for (int i = 0; i < 500 && !ours(); ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited && ours()) {
            server.pid = pid;
            server.display = display;
            server.number = number;
        } else if (!exited) {
            kill(pid, SIGTERM);
            detail::WaitFor(pid, std::chrono::seconds(5));
        }
    }
    return server;
}

// Ends a server StartVirtualServer started (killing it when it does not end in time).
inline void StopVirtualServer(VirtualServer& server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    detail::WaitFor(server.pid, std::chrono::seconds(10));
    server.pid = -1;
}

// Runs the child entries `childTests` ("Suite.Name" or "Suite.*") on a fresh virtual display.
inline DisplayRun RunOnVirtualDisplay(const std::string& childTests, const std::string& name)
{
    DisplayRun run;
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string dir = profile ? profile : "/tmp";
    const std::string serverLog = dir + "/" + name + "-xvfb.log";
    VirtualServer server = StartVirtualServer(serverLog);
    const std::string display = server.display;
    run.serverLog = detail::ReadAll(serverLog);
    if (!server.Running())
        return run;
    run.started = true;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string childLog = dir + "/" + name + "-child.log";
    const pid_t child = n > 0 ? detail::SpawnWithOutput({self, "--gtest_filter=" + childTests},
                                                        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display,
                                                         std::string(kChildTestVariable) + "=" + childTests},
                                                        childLog)
                              : -1;
    run.exitCode = child > 0 ? detail::WaitFor(child, std::chrono::seconds(90)) : -1;
    StopVirtualServer(server);
    run.output = detail::ReadAll(childLog);
    return run;
}

} // namespace lwtest
