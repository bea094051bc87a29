// A second process for tests that need two: the running test binary started again on one child
// entry (tests/support/ChildTest.h), told what to do through an environment variable
// ("<variable>=<role> <name>"). The two
// talk over pipes: the child reads the parent's end on fd 50 (closed by the parent when it wants
// the child to finish) and writes its report lines on fd 51. Its stdout and stderr go to /dev/null.
#pragma once

#include "tests/support/ChildTest.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lwtest {

// The child's descriptors: what the parent writes, and where the child reports.
inline constexpr int kChildFromParentFd = 50;
inline constexpr int kChildToParentFd = 51;

class ChildProcess {
public:
    // Runs this binary on the child entry `childTest` ("Suite.Name") with
    // `<envVariable>=<role> <name>` added to the environment.
    ChildProcess(const std::string& envVariable, const std::string& childTest, const std::string& role,
                 const std::string& name)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], kChildFromParentFd);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], kChildToParentFd);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(envVariable + "=" + role + " " + name);
        env.push_back(std::string(kChildTestVariable) + "=" + childTest);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + childTest;
        char* argv[] = {exe.data(), filter.data(), nullptr};
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
    }
    ~ChildProcess()
    {
        Finish();
        if (m_fromChild >= 0)
            close(m_fromChild);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's next report line, without its newline (what was read if the pipe ends first).
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (read(m_fromChild, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Lets the child end normally; its exit status.
    int Finish()
    {
        if (m_toChild >= 0) {
            close(m_toChild);
            m_toChild = -1;
        }
        return Reap();
    }
    // Kills the child. A killed child may leave a private profile folder behind: `profileFolder`
    // (as the child reported it) is removed when it is one of the tests' temporary folders and
    // not the profile the child shares with this process.
    void Kill(const std::string& profileFolder)
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
        Reap();
        const char* own = std::getenv("LW_PROFILE_DIR");
        if (!profileFolder.empty() && profileFolder.rfind("/tmp/lw-test-", 0) == 0 &&
            !(own && profileFolder == own)) {
            std::error_code ec;
            std::filesystem::remove_all(profileFolder, ec);
        }
    }

private:
    int Reap()
    {
        int status = -1;
        if (m_pid > 0) {
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        return status;
    }

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

// In the child: what the parent asked for, from "<role> <name>" in `envVariable`; nothing when the
// variable is not set.
struct ChildJob {
    std::string role;
    std::string name;
};

inline std::optional<ChildJob> ChildJobFrom(const char* envVariable)
{
    const char* job = std::getenv(envVariable);
    if (!job)
        return std::nullopt;
    const std::string text = job;
    return ChildJob{text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1)};
}

// In the child: writes `text` to the parent as it is (the caller ends its lines with '\n').
inline void WriteToParent(const std::string& text)
{
    [[maybe_unused]] ssize_t n = write(kChildToParentFd, text.data(), text.size());
}

// In the child: waits until the parent closes its end of the pipe (or the child is killed).
inline void WaitForParent()
{
    char c;
    while (read(kChildFromParentFd, &c, 1) > 0) {
    }
}

} // namespace lwtest
