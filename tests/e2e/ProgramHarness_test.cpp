// The harness itself: the program runs from a scratch copy of its folder, so what it writes (its
// settings file) never reaches the build's program folder, and everything the harness started ends
// with it, however the test ends.
#include <gtest/gtest.h>

#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;
namespace fs = std::filesystem;

// Every file of a folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> FolderSnapshot(const std::string& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files[it->path().string()] = {it->file_size(), it->last_write_time()};
    return files;
}

bool ProcessGone(pid_t pid)
{
    return pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH);
}

void WriteHarnessFixture(const fs::path& path, const std::string& text, bool executable = false)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (executable)
        fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

// A program folder as a build and an earlier start leave it: the copy links what is never written,
// copies what may be, and leaves out the build's own files and the settings of the earlier start.
TEST(ProgramHarness, CopiesTheProgramFolderWithoutItsSettings)
{
    ScratchFolder scratch("copy");
    ASSERT_FALSE(scratch.Path().empty());
    const fs::path from = fs::path(scratch.Path()) / "app";
    WriteHarnessFixture(from / "lumidarwell", "program", true);
    WriteHarnessFixture(from / "libStandIn.so", "library");
    WriteHarnessFixture(from / "Install.cfg", "[Web]");
    WriteHarnessFixture(from / "lumidarwell.ini", "[RecentFiles]\nFile1=Z:\\old.bmp");
    WriteHarnessFixture(from / "skins" / "skin.ini", "[Skin]");
    WriteHarnessFixture(from / "CMakeFiles" / "x.o", "object");
    WriteHarnessFixture(from / "libapp.a", "archive");
    const fs::path to = fs::path(scratch.Path()) / "copy";
    ASSERT_TRUE(CopyProgramFolder(from.string(), to.string()));

    EXPECT_TRUE(fs::equivalent(from / "lumidarwell", to / "lumidarwell")) << "the executable is linked";
    EXPECT_TRUE(fs::equivalent(from / "libStandIn.so", to / "libStandIn.so")) << "a library is linked";
    ASSERT_TRUE(fs::exists(to / "Install.cfg"));
    EXPECT_FALSE(fs::equivalent(from / "Install.cfg", to / "Install.cfg")) << "a data file is copied";
    EXPECT_TRUE(fs::exists(to / "skins" / "skin.ini")) << "data of the subfolders is kept, .ini or not";
    EXPECT_FALSE(fs::exists(to / "lumidarwell.ini")) << "the earlier start's settings";
    EXPECT_FALSE(fs::exists(to / "CMakeFiles"));
    EXPECT_FALSE(fs::exists(to / "libapp.a"));
    // What the program writes into its copy stays there.
    std::ofstream(to / "Install.cfg", std::ios::app) << "changed";
    std::ifstream original(from / "Install.cfg");
    std::string text;
    std::getline(original, text);
    EXPECT_EQ(text, "[Web]");
}

TEST(ProgramHarness, TheProgramWritesItsSettingsIntoItsScratchProfileOnly)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const auto before = FolderSnapshot(BuiltProgramFolderHost());
    ASSERT_FALSE(before.empty()) << BuiltProgramFolderHost();
    std::string scratch;
    {
        // With a picture, so that the File menu shows its recent file entry as the table has it.
        const std::unique_ptr<ProgramHarness> started = StartWithPicture();
        ProgramHarness& program = *started;
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        scratch = program.ScratchPath();
        // The settings go to the per-user folder of the program's profile (on its drive C:), never
        // beside the program.
        const std::string beside = program.ProgramFolder() + "/lumidarwell.ini";
        const auto settingsInProfile = [&] {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(scratch + "/profile", ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->path().filename() == "lumidarwell.ini")
                    return true;
            return false;
        };
        // File > Exit: the program ends the way a user ends it, writing its settings.
        const std::vector<TableMenu> table = ReadMenuTable();
        const MenuPlace exit = FindMenuPlace(table, "FileMI", "FileExitItem");
        ASSERT_GE(exit.entry, 0);
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(exit.menu));
        ASSERT_TRUE(menus.Highlight(exit.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
        EXPECT_TRUE(PollUntil([&] { return !program.Running(); }, 20s)) << "File > Exit did not end the program";
        EXPECT_EQ(program.Stop(), 0) << "the program's exit code, kept from when it ended";
        EXPECT_TRUE(settingsInProfile()) << "no settings written in the program's profile";
        EXPECT_FALSE(fs::exists(beside)) << "settings written beside the program";
    }
    EXPECT_EQ(FolderSnapshot(BuiltProgramFolderHost()), before) << "the build's program folder changed";
    EXPECT_FALSE(fs::exists(scratch)) << "the scratch folder stays";
}

// The program runs from a folder it cannot write, as where it is installed for all users; for root
// too (a read-only binding in the program's own view of the files). The test itself still puts
// files there before a start, and the scratch copy goes with the harness.
TEST(ProgramHarness, TheProgramsFolderIsReadOnlyToTheProgram)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    std::string scratch;
    {
        ProgramHarness program({}, [](ProgramHarness& p) {
            std::ofstream(p.ProgramFolder() + "/put-by-the-test.txt") << "prepared";
        });
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        scratch = program.ScratchPath();
        EXPECT_TRUE(fs::exists(program.ProgramFolder() + "/put-by-the-test.txt"));
        // A write made as the program makes one: in its view of the files, as its user.
        const std::string target = program.ProgramFolder() + "/written-by-the-program.txt";
        std::string write = "touch '" + target + "' 2>/dev/null";
        if (ReadOnlyBindAvailable())
            write = "nsenter -t " + std::to_string(program.ProgramPid()) + " -m " + write;
        else if (geteuid() == 0)
            GTEST_SKIP() << "no mount namespace for a read-only binding here, and root writes past permissions";
        EXPECT_NE(std::system(write.c_str()), 0) << write;
        EXPECT_FALSE(fs::exists(target)) << "the program could write into its folder";
        EXPECT_TRUE(program.Running()) << program.Log();
    }
    EXPECT_FALSE(fs::exists(scratch)) << "the scratch folder stays";
}

TEST(ProgramHarness, EndsTheProgramAndItsDisplayWhenTheTestStopsEarly)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    pid_t programPid = -1;
    pid_t serverPid = -1;
    {
        ProgramHarness program;
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        programPid = program.ProgramPid();
        serverPid = program.ServerPid();
        ASSERT_GT(programPid, 0);
        ASSERT_GT(serverPid, 0);
        // A failed assertion leaves the scope here with both running.
    }
    EXPECT_TRUE(ProcessGone(programPid));
    EXPECT_TRUE(ProcessGone(serverPid));
}

// The program's answer is its own: a program held still answers nothing however long it is asked
// (the wait ends at its bound with a report of the pings and the windows), and once it goes on it
// answers the pings it was sent meanwhile.
TEST(ProgramHarness, WaitsForTheProgramsAnswerAndReportsOneThatDoesNotCome)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ProgramHarness program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const AnswerWait running = program.WaitForProgramAnswer("the program at rest");
    ASSERT_TRUE(running) << running.report;

    ASSERT_EQ(kill(program.ProgramPid(), SIGSTOP), 0);
    const AnswerWait held = program.WaitForProgramAnswer("the program held", std::chrono::milliseconds(1500));
    // The program goes on whatever the wait said, before an assertion can end the test.
    ASSERT_EQ(kill(program.ProgramPid(), SIGCONT), 0);
    EXPECT_FALSE(held) << "a program held still answered";
    EXPECT_NE(held.report.find("0 of 2 pings answered"), std::string::npos) << held.report;
    EXPECT_NE(held.report.find("the program held"), std::string::npos) << held.report;

    const AnswerWait again = program.WaitForProgramAnswer("the program going on");
    EXPECT_TRUE(again) << again.report;
    EXPECT_TRUE(program.Running()) << program.Log();
}

// Started without a picture, the program has no recent file and its File menu does not show the
// recent files entry the menu table lists: a File entry below it is still the one chosen (the
// preferences, not the exit after them).
TEST(ProgramHarness, ChoosesAFileMenuEntryBelowTheRecentFilesThatDoNotShow)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    ProgramHarness program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::vector<unsigned long> before = ProgramWindowIds(program);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(program, table, "FileMI", "PrefsItem"));
    WindowMatch match;
    match.title = "Instellingen";
    match.except = before;
    const WindowWait prefs = program.WaitForWindow(match);
    ASSERT_TRUE(prefs) << "File > preferences opened no preferences; " << prefs.report;
    EXPECT_TRUE(program.Running()) << program.Log();
}

// Two virtual X servers of the test, ended with it however it ends. They keep going as they are
// when their last client leaves (a server that starts afresh then refuses connections meanwhile).
struct TwoServersXSessionThreads {
    VirtualServer servers[2];
    explicit TwoServersXSessionThreads(const std::string& folder)
    {
        for (int i = 0; i < 2; ++i)
            servers[i] = StartVirtualServer(folder + "/xvfb" + std::to_string(i) + ".log", {"-noreset"});
    }
    ~TwoServersXSessionThreads()
    {
        for (VirtualServer& server : servers)
            StopVirtualServer(server);
    }
};

// The sweeps open the next program's display on one thread while another thread closes the one
// just used. Xlib's extension library keeps one list of connections for every display, freed
// with the last connection in it and made again with the next one: the opening and the closing of
// sessions on different threads must take turns there, or one thread writes into the list another
// has just freed and the test process's heap is corrupted (it ends in an abort of the allocator,
// often as a thread ends). Each round here opens one session while the only other one closes.
TEST(XSessionThreads, OpenAndCloseOnThreadsOfTheirOwnAsTheSweepsDo)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ScratchFolder folder("xsession-threads");
    ASSERT_FALSE(folder.Path().empty());
    TwoServersXSessionThreads x(folder.Path());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(x.servers[i].Running()) << detail::ReadAll(folder.Path() + "/xvfb" + std::to_string(i) + ".log");
    std::unique_ptr<XSession> current = std::make_unique<XSession>(x.servers[0].display);
    ASSERT_TRUE(current->Connected());
    constexpr int kRounds = 1000;
    for (int round = 1; round <= kRounds; ++round) {
        const std::string display = x.servers[round % 2].display;
        std::future<std::unique_ptr<XSession>> next = std::async(std::launch::async, [display] {
            auto session = std::make_unique<XSession>(display);
            session->Windows();
            return session;
        });
        std::future<void> done = std::async(std::launch::async, [used = std::move(current), round]() mutable {
            used->MoveTo(round % 100, 1);
            used.reset();
        });
        current = next.get();
        done.get();
        ASSERT_TRUE(current->Connected()) << "round " << round << " on " << display;
        ASSERT_EQ(current->ScreenSize(), QSize(1280, 1024)) << "round " << round << " on " << display;
    }
}

// Tests start together (CTest starts several at once, with neighbouring process numbers); each gets
// a server of its own, whichever of them asks first.
TEST(ProgramHarness, VirtualServersStartedAtOnceAllComeUpOnDisplaysOfTheirOwn)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const fs::path folder = fs::temp_directory_path() / ("lw-servers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    constexpr int kServers = 8;
    std::vector<std::future<VirtualServer>> starts;
    for (int i = 0; i < kServers; ++i)
        starts.push_back(std::async(std::launch::async, [&folder, i] {
            return StartVirtualServer((folder / ("xvfb-" + std::to_string(i) + ".log")).string());
        }));
    std::vector<VirtualServer> servers;
    for (auto& start : starts)
        servers.push_back(start.get());
    std::set<int> numbers;
    for (int i = 0; i < kServers; ++i) {
        EXPECT_TRUE(servers[i].Running())
            << "server " << i << ": " << detail::ReadAll((folder / ("xvfb-" + std::to_string(i) + ".log")).string());
        if (servers[i].Running()) {
            EXPECT_EQ(servers[i].display, ":" + std::to_string(servers[i].number));
            EXPECT_TRUE(fs::exists("/tmp/.X11-unix/X" + std::to_string(servers[i].number))) << servers[i].display;
            numbers.insert(servers[i].number);
        }
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kServers));
    for (VirtualServer& server : servers)
        StopVirtualServer(server);
    fs::remove_all(folder);
}

} // namespace
