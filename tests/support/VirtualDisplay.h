// Runs helper tests of the running test binary on a virtual X server (Xvfb): the server is started
// on a display number it picks itself, the binary is started again on child entries (ChildTest.h) with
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
#include <poll.h>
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

// Starts args[0] with the environment and extra variables, its standard output and error into the
// file `output`; `passFd`, when given, is handed to the process as its descriptor `asFd`.
inline pid_t SpawnWithOutput(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                             const std::string& output, int passFd = -1, int asFd = -1)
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
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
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

// Starts Xvfb with `extraArgs`, its output in `serverLog`, and waits until it serves. The server
// picks its display number itself (-displayfd): it takes the first number whose socket it can bind,
// which no other starter can take at the same moment, and writes that number to a pipe once clients
// can connect. Choosing a "free" number here instead loses to starters beside it, who see the same
// numbers free. The server's pid stays -1 when none came up within the bound.
inline VirtualServer StartVirtualServer(const std::string& serverLog, const std::vector<std::string>& extraArgs = {},
                                        const std::string& screen = "1280x1024x24")
{
    VirtualServer server;
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return server;
    // The write end goes to the server as a descriptor of its own, without close-on-exec.
    const int serverFd = fds[1] == 3 ? 4 : 3;
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(serverFd), "-screen", "0",
                                     screen, "-nolisten", "tcp"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const pid_t pid = detail::SpawnWithOutput(args, {}, serverLog, fds[1], serverFd);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return server;
    }
    std::string answer;
    bool exited = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.find('\n') == std::string::npos && !exited && std::chrono::steady_clock::now() < end) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 50) > 0) {
            char chunk[32];
            const ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n > 0)
                answer.append(chunk, static_cast<std::size_t>(n));
        }
        int status = 0;
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    close(fds[0]);
    const std::size_t digit = answer.find_first_of("0123456789");
    if (exited || answer.find('\n') == std::string::npos || digit == std::string::npos) {
        if (!exited) {
            kill(pid, SIGTERM);
            detail::WaitFor(pid, std::chrono::seconds(5));
        }
        return server;
    }
    server.pid = pid;
    server.number = static_cast<int>(std::strtol(answer.c_str() + digit, nullptr, 10));
    server.display = ":" + std::to_string(server.number);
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
    // The child asks no desktop message bus for anything (the test machine has none to answer):
    // an active window makes the toolkit look for the accessibility bus there otherwise.
    const pid_t child = n > 0 ? detail::SpawnWithOutput({self, "--gtest_filter=" + childTests},
                                                        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display,
                                                         "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                                         std::string(kChildTestVariable) + "=" + childTests},
                                                        childLog)
                              : -1;
    run.exitCode = child > 0 ? detail::WaitFor(child, std::chrono::seconds(90)) : -1;
    StopVirtualServer(server);
    run.output = detail::ReadAll(childLog);
    return run;
}

} // namespace lwtest
