// Numbers stay in the "C" locale after the Qt application is made, whatever the desktop's locale.
// The check runs in a child process of its own with a German locale in its environment (the Qt
// application is made once per process).
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinSystem.h"
#include "tests/support/ChildTest.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Checks that number formatting keeps a decimal point once the Qt application is made, even when
// the environment asks for German. The parent test probes for the locale, starts its own
// executable again with a rebuilt environment and a filter that names one child test, then judges
// the exit status and the captured output. The child takes on the environment's locale, proves
// that the decimal comma is in force, calls StartScreen and expects the point back. A last test
// covers the system locale identifier and its override.
extern char** environ;

namespace {

const char kGerman[] = "de_DE.UTF-8";
const char kChildTest[] = "LocaleChild.GermanCommaBeforeTheApplicationAndPointAfter";

std::string Format(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

} // namespace

TEST(Locale, NumbersStayInTheCLocaleUnderAGermanDesktop)
{
    // This is a probe for an installed locale. newlocale builds an object without switching this
    // process to it, so the object can be freed at once.
    locale_t german = newlocale(LC_ALL_MASK, kGerman, nullptr);
    LW_REQUIRE_OUTSIDE(german != nullptr, std::string("locale ") + kGerman);
    freelocale(german);

    char self[4096] = {};
    // readlink writes no terminator. The zeroed array and the byte held back keep the path a valid
    // string.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string log = std::string(profile ? profile : "/tmp") + "/locale-child.log";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited values must go before the new ones are added. With two entries of one name the
        // child could find the old one first.
        if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back(std::string("LC_ALL=") + kGerman);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(std::string(lwtest::kChildTestVariable) + "=" + kChildTest);
    // The pointers lead into the strings of env, so env must stay alive and unchanged until
    // posix_spawn has returned.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = std::string("--gtest_filter=") + kChildTest;
    char* argv[] = {self, filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error joins the same open log, so failure messages from either stream end up in
    // output below.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);

    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    // WNOHANG gives 0 while the child still runs, so the loop polls every 20 ms and gives up after
    // 60 seconds.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done != pid) {
        // A killed child is still reaped. Its status then reports a signal, so the WIFEXITED check
        // below fails and prints the log.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // An exit code of 0 is not enough: a filter that matches nothing and a skipped test both give
    // it too.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

LW_CHILD_TEST(LocaleChild, GermanCommaBeforeTheApplicationAndPointAfter)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the child must make the Qt application itself";

    // The desktop's locale takes effect as Qt would take it: a decimal comma. Without this the
    // test below could pass with no reset at all.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    ASSERT_EQ(Format(1.5), "1,50");
    ASSERT_EQ(std::atof("2,5"), 2.5);

    ASSERT_TRUE(lwplatform::StartScreen());
    ASSERT_NE(QCoreApplication::instance(), nullptr);

    // Number formatting and parsing are back in "C"; the rest of the locale stays the desktop's.
    EXPECT_EQ(Format(1.5), "1.50");
    EXPECT_EQ(std::atof("2.5"), 2.5);
    // With a decimal point in force, parsing stops at the comma and keeps the 2.
    EXPECT_EQ(std::atof("2,5"), 2.0);
    double parsed = 0;
    EXPECT_EQ(std::sscanf("3.25", "%lf", &parsed), 1);
    EXPECT_EQ(parsed, 3.25);
    char* rest = nullptr;
    EXPECT_EQ(std::strtod("0.5x", &rest), 0.5);
    EXPECT_STREQ(rest, "x");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    // A null locale name makes setlocale a query that changes nothing.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(ctype, nullptr);
    EXPECT_NE(std::string(ctype).find("de_DE"), std::string::npos);
    lwplatform::StopScreen();
}

namespace {

TEST(SystemLocale, GermanUnlessATestChoosesAnother)
{
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
    lwplatform::SetSystemDefaultLCIDForTesting(0x0411);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);
    // Zero takes the override away, and the German default answers again.
    lwplatform::SetSystemDefaultLCIDForTesting(0);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
}

} // namespace
