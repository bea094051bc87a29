// The program's end: the host's states taken, the host closed and deleted, and the library
// unloaded, then the process's end; checked in a process of its own (the other tests keep the
// library loaded).
#include "tests/newshost/NewsHostTest.h"
#include "tests/support/ChildTest.h"

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent test starts its own executable again with a filter for the child test, then judges it
// by exit status and printed output. The child's exit is part of the check, so a crash while its
// process winds down fails the parent even after the child's own expectations held.
extern char** environ;

namespace {

using namespace newshosttest;

class NewsHostUnloadChild : public NewsHostFixture {};

LW_CHILD_TEST_F(NewsHostUnloadChild, TheLibraryUnloadsAfterTheHostEnded)
{
    FeedEntry e;
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    Click(LedButton());
    ItemStatePair* pairs = nullptr;
    EXPECT_EQ(host->GetItemStates(&pairs), 1);
    EXPECT_TRUE(host->RemoveListener(&heard));
    EXPECT_EQ(host->Close(), 0);
    EXPECT_EQ(remove(&host), 0);
    lwtest::Pump();
    EXPECT_TRUE(FreeLibrary(library));
    lwtest::Pump();
}

TEST(NewsHostUnload, TheProgramsEndFindsNothingOfTheHostLeft)
{
    constexpr char kChild[] = "NewsHostUnloadChild.TheLibraryUnloadsAfterTheHostEnded";
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string filter = std::string("--gtest_filter=") + kChild;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(lwtest::kChildTestVariable) + "=" + kChild);
    std::vector<char*> envp;
    // The pointers are taken once env is complete, since a later push_back could move the strings
    // they point into.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{self, const_cast<char*>(filter.c_str()), nullptr};
    const std::string log = "/tmp/news-host-unload.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 copies 1 after the log is opened on it, so both streams share one file offset.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // A killed child has no normal exit, so WIFEXITED fails below and the log is printed.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // A filter that matches no test can also exit with 0; this line proves that one ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
