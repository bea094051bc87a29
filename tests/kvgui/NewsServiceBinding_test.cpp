// How the synchroniser binds the news service's library: the first one loads it from the program
// folder, a later one takes the library already loaded without a second load. Checked in a fresh
// process (the other tests of this binary load the library themselves).
#include "kvgui/News/KVNewsFeedSynchronizer.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinResource.h"
#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; the parent copies it to build the child's
// environment.
extern char** environ;

namespace {

// Serves as the test filter and as the variable's value, so it must match the suite and name given
// to LW_CHILD_TEST below.
constexpr char kBindingChild[] = "NewsServiceBindingChild.LoadsOnceThenBindsTheLoadedLibrary";

TEST(NewsServiceBinding, LoadsOnceThenBindsTheLoadedLibrary)
{
    char self[4096] = {};
    // readlink writes no terminator, so the last byte of the zeroed array is kept out of its
    // reach.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string filter = std::string("--gtest_filter=") + kBindingChild;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(lwtest::kChildTestVariable) + "=" + kBindingChild);
    std::vector<char*> envp;
    // Pointers are taken only once env has its last entry: a later push_back could move the
    // strings and leave them dangling.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{self, const_cast<char*>(filter.c_str()), nullptr};
    const std::string log = "/tmp/news-service-binding.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Stdout goes to the log first and stderr is then duplicated from it, so both end in one file;
    // in the other order stderr would keep the parent's target.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // The blocking wait reaps the killed child and stores its signal in status, so
            // WIFEXITED is false below and the test fails with the log.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // A filter that matches no test can also exit with 0, so the summary must show that one test
    // ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

LW_CHILD_TEST(NewsServiceBindingChild, LoadsOnceThenBindsTheLoadedLibrary)
{
    ASSERT_EQ(GetModuleHandleA(kOFALibraryName), nullptr) << "a fresh process";
    {
        CKV_NewsFeedCollectionSynchronizer first;
        EXPECT_TRUE(first.HasService());
        HMODULE loaded = GetModuleHandleA(kOFALibraryName);
        ASSERT_NE(loaded, nullptr) << "the first synchroniser loaded the library";
        CKV_NewsFeedCollectionSynchronizer second;
        EXPECT_TRUE(second.HasService());
        EXPECT_EQ(GetModuleHandleA(kOFALibraryName), loaded);
    }
    // One load counted: one free unloads it.
    HMODULE loaded = GetModuleHandleA(kOFALibraryName);
    // GetModuleHandleA adds no reference, so this single free has only the loads made by the
    // synchronisers to undo.
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(GetModuleHandleA(kOFALibraryName), nullptr) << "the second synchroniser loaded it again";
}

} // namespace
