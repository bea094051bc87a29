/*
 * Runs the built program on a virtual X server of its own, from a scratch copy of its folder, and
 * watches it from outside through its windows and through grabs of the screen. The harness copies
 * the folder, calls the test's preparation, starts the server, connects to it and only then
 * launches the program; a step that fails leaves its reason in m_error and ends the construction.
 * Waiting goes through bounded polls, whose reports carry the program's windows, a saved grab and,
 * once it has ended, its log. MenuDriver builds on the harness: it sends keys and clicks, and
 * reads menus back from pixel colours. Its list of open popups, outermost first, is the state its
 * methods share, so a menu has to be opened through Open before the others can read it or move in
 * it.
 */
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lwtest {

// The condition is tried before the clock is read, so a bound of zero still gives one try, and
// what comes true during the last sleep is still seen. With a bound of 100 ms and an interval of
// 40 ms the tries fall at about 0, 40, 80 and 120 ms. The wait can thus overrun its bound by one
// interval and the time the condition itself takes.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds bound, std::chrono::milliseconds interval)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

namespace {

// The command run in a mount namespace of its own where `folder` is bound onto itself read-only;
// the process keeps its id through the steps (unshare and the shell exec the command).
std::vector<std::string> WithReadOnlyFolderBind(const std::string& folder, const std::vector<std::string>& command)
{
    // The first word after the script becomes the shell's $0, here the folder, and the remaining
    // words are "$@", the command, so paths with spaces need no quoting of their own. The private
    // propagation keeps the mounts out of the rest of the machine. The steps are joined by &&:
    // where a mount fails the command does not run, and the failure comes back as the exit status.
    std::vector<std::string> wrapped = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                                        folder};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

} // namespace

// Between two reads of the whole screen: often enough to see a step soon, seldom enough to leave
// the processor to the program being watched.
constexpr std::chrono::milliseconds kScreenPollInterval{40};

// The folder belongs to the running test, so grabs of different tests do not mix. Errors are
// swallowed: the path comes back even where the folder could not be created, and it is the later
// save that fails.
std::string TestOutputFolder()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("outside-a-test");
    // Parameterised tests have slashes in their names, which would otherwise make nested folders:
    // "Sizes/Menu.Opens/3" becomes "Sizes_Menu.Opens_3".
    std::replace(name.begin(), name.end(), '/', '_');
    std::error_code ec;
    const fs::path folder = fs::current_path(ec) / "test-output" / name;
    fs::create_directories(folder, ec);
    return folder.string();
}

// Gives the path of the saved picture, or a text in brackets where nothing was saved, so that
// callers can put the answer into a report without checking it.
std::string SaveTestGrab(const QImage& screen, const std::string& label)
{
    // A sweep's fresh start reports from a thread of its own while the test goes on beside it.
    static std::mutex countsLock;
    static std::map<std::string, int> counts;
    const std::string folder = TestOutputFolder();
    std::string file;
    for (const char c : label) {
        // The cap keeps a long description, such as that of a window match, from making an
        // overlong file name.
        if (file.size() >= 48)
            break;
        // Letters and digits are kept in lower case, and a run of other characters becomes one
        // dash, with none at the start: "the main window's menu bar" gives
        // "the-main-window-s-menu-bar".
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (plain)
            file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!file.empty() && file.back() != '-')
            file += '-';
    }
    // The label may end in punctuation, or be cut at the cap just after a dash.
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    int number = 0;
    {
        // The lock covers the counter alone. The slow writing of the picture needs none, since the
        // number makes the file name unique within the folder for this process.
        const std::lock_guard<std::mutex> lock(countsLock);
        number = ++counts[folder];
    }
    const std::string path = folder + "/" + std::to_string(number) + "-" + (file.empty() ? "grab" : file) + ".png";
    // The number is already used up here, so a null grab leaves a gap in the numbering of the
    // folder's files.
    if (screen.isNull())
        return "(no grab to save)";
    return screen.save(QString::fromStdString(path), "PNG") ? path : "(could not write " + path + ")";
}

std::string DescribeWindow(const XWindowInfo& window)
{
    std::ostringstream out;
    out << "'" << window.name << "'";
    if (!window.className.empty())
        out << " (" << window.className << ")";
    out << " at " << window.frame.x() << "," << window.frame.y() << " " << window.frame.width() << "x"
        << window.frame.height();
    return out.str();
}

// The conditions are joined by "and", and an empty text sets none. The ids in `except` are
// commonly the windows that stood before an action, which makes the match one for a new window;
// Describe() words it so.
bool WindowMatch::Matches(const XWindowInfo& window) const
{
    if (std::find(except.begin(), except.end(), window.id) != except.end())
        return false;
    if (!title.empty() && window.name != title)
        return false;
    if (!titleContains.empty() && window.name.find(titleContains) == std::string::npos)
        return false;
    if (!className.empty() && window.className != className)
        return false;
    return window.frame.width() >= minimumSize.width() && window.frame.height() >= minimumSize.height();
}

std::string WindowMatch::Describe() const
{
    std::ostringstream out;
    out << (except.empty() ? "a window" : "a new window");
    if (!title.empty())
        out << " titled '" << title << "'";
    if (!titleContains.empty())
        out << " whose title holds '" << titleContains << "'";
    if (!className.empty())
        out << " of class '" << className << "'";
    if (!minimumSize.isEmpty())
        out << " at least " << minimumSize.width() << "x" << minimumSize.height();
    return out.str();
}

// `accept` gets the path, and is asked only once a regular file stands there. It may see a file
// still being written, so it has to answer false until the content is complete. Without an
// `accept` the mere presence of the file is enough.
FileWait WaitForFile(const std::string& file, const std::function<bool(const std::string&)>& accept,
                     std::chrono::milliseconds bound)
{
    FileWait result;
    result.ok = PollUntil([&] { return fs::is_regular_file(file) && (!accept || accept(file)); }, bound);
    if (!result.ok) {
        std::error_code ec;
        std::ostringstream out;
        out << "waited " << bound.count() << " ms for " << file;
        // The report tells a file that did not come from one that came but was not accepted, with
        // its size as a hint of how far the writing got.
        if (!fs::exists(file, ec))
            out << ": it was not there";
        else
            out << ": it was there with " << fs::file_size(file, ec) << " bytes, not yet what was expected";
        result.report = out.str();
    }
    return result;
}

// The answer is found once per process by a real trial and then kept: having the tool is not
// enough, since the system may still refuse the mount to this user.
bool ReadOnlyBindAvailable()
{
    static const bool available = [] {
        if (access("/usr/bin/unshare", X_OK) != 0)
            return false;
        ScratchFolder probe("bind-probe");
        if (probe.Path().empty())
            return false;
        // The marker lies inside the folder that is bound read-only, so it can come into being
        // only if the bind did not hold.
        const std::string marker = probe.Path() + "/written";
        // The same steps as for the program, then a write that must fail.
        const std::vector<std::string> command =
            WithReadOnlyFolderBind(probe.Path(), {"/bin/sh", "-c", "touch \"$0\" 2>/dev/null; exit 0", marker});
        // The log goes beside the probe folder, not into it, so the ScratchFolder does not take it
        // along and it is removed by hand below.
        const pid_t pid = detail::SpawnWithOutput(command, {}, probe.Path() + "/../bind-probe.log");
        const int status = pid > 0 ? detail::WaitFor(pid, std::chrono::seconds(20)) : -1;
        std::error_code ec;
        fs::remove(probe.Path() + "/../bind-probe.log", ec);
        // Both halves are needed. The inner script ends with "exit 0" whatever touch did, so
        // status 0 says that the mounts succeeded and the command was reached; the missing marker
        // says that the write was refused.
        return status == 0 && !fs::exists(marker);
    }();
    return available;
}

// The caller must run the returned command, not its own. With the bind, the folder is read-only to
// that command alone; without it, permissions are taken away here, before anything is started, and
// stay away for the test as well. Calling it again for a further start does no harm.
std::vector<std::string> WithReadOnlyFolder(const std::string& folder, const std::vector<std::string>& command)
{
    if (ReadOnlyBindAvailable())
        return WithReadOnlyFolderBind(folder, command);
    // No mount namespace: no user but root may write where the folders and the copied files have
    // no write permission (hard links to the build's files keep theirs: they are the build's).
    std::error_code ec;
    // lstat looks at a link itself, so a symbolic link is neither a directory nor a regular file
    // here and its target keeps its permissions. The link count matters because permissions belong
    // to the file and not to its name: changing a hard-linked one would change the build's file
    // too.
    const auto take = [&](const fs::path& path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1)))
            fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, ec);
    };
    // `take` writes to the same error code as the walk, but increment sets it anew before the loop
    // looks at it, so one entry that cannot be changed does not end the walk.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        take(it->path());
    take(folder);
    return command;
}

// mkdtemp replaces the six X in the string's own buffer and creates the folder, so parallel tests
// using the same name get different ones. On failure the path stays empty, which is what the users
// of the class check.
ScratchFolder::ScratchFolder(const std::string& name)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    std::string pattern = std::string(profile && *profile ? profile : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

// Deleting a file takes write permission on the folder that holds it, not on the file, so only
// directories are changed. is_directory follows links, hence the second test: without it a link
// would pass on the change to a folder outside. A folder is changed before the walk descends into
// it.
ScratchFolder::~ScratchFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    // A program folder made read-only by permissions (WithReadOnlyFolder) is made writable to go.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    ec.clear();
    fs::remove_all(m_path, ec);
}

// Stops at the first error and answers false, leaving in the target what was copied until then.
// Executables and shared libraries become hard links to the build's files, so they must not be
// written to in place; data files are real copies that a test may change.
bool CopyProgramFolder(const std::string& source, const std::string& target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec)
        return false;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), source, ec);
        // The first part of the relative path decides, so "CMakeFiles/x/y.txt" is left out by its
        // top folder, while a folder of that name deeper down is copied.
        const std::string first = relative.begin()->string();
        // The settings files the program writes next to itself (a program started from the build
        // folder by hand leaves them there) stay out: every start begins with fresh settings.
        const bool settings = relative.has_parent_path() ? false : relative.extension() == ".ini";
        // A skipped folder is also kept from being entered, which spares the walk through its
        // contents.
        if (first == "CMakeFiles" || first == "cmake_install.cmake" || relative.extension() == ".a" || settings) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        // The walk yields a folder before what is in it, so the parent of each copied file already
        // exists in the target.
        const fs::path to = fs::path(target) / relative;
        if (it->is_directory()) {
            fs::create_directories(to, ec);
        } else if (it->is_regular_file()) {
            const auto perms = it->status().permissions();
            const bool image = (perms & fs::perms::owner_exec) != fs::perms::none || relative.extension() == ".so";
            bool linked = false;
            if (image) {
                // Another file system takes no link: a copy serves as well.
                fs::create_hard_link(it->path(), to, ec);
                // The link's error is noted and then wiped: left standing, it would make the check
                // at the end of the round take a successful copy for a failure.
                linked = !ec;
                ec.clear();
            }
            if (!linked)
                fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
        }
        if (ec)
            return false;
    }
    return !ec;
}

// A failed start does not throw: the constructor returns early with m_error set and the later
// members still at their defaults, so tests have to ask before they use the program.
ProgramHarness::ProgramHarness(const std::vector<std::string>& arguments,
                               const std::function<void(ProgramHarness&)>& prepare)
    : m_scratch("program")
{
    if (m_scratch.Path().empty()) {
        m_error = "no scratch folder";
        return;
    }
    const std::string root = m_scratch.Path();
    m_programFolder = root + "/app";
    m_workFolder = root + "/work";
    m_log = root + "/program.log";
    if (!CopyProgramFolder(BuiltProgramFolderHost(), m_programFolder)) {
        m_error = "could not copy " + BuiltProgramFolderHost();
        return;
    }
    std::error_code ec;
    for (const char* folder : {"/work", "/home", "/home/.config", "/home/.local/share", "/home/.cache", "/profile", "/run"})
        fs::create_directories(root + folder, ec);
    // The basic directory specification wants the runtime folder open to its owner alone, so the
    // permissions are replaced and not added to.
    fs::permissions(root + "/run", fs::perms::owner_all, ec);
    // Scanners: SANE's test backend only (SaneConfigFolder()), never the machine's scanners.
    fs::create_directories(SaneConfigFolder(), ec);
    // The temporary stream is closed at the end of the statement, so the line is on disk before
    // the program can read it.
    std::ofstream(SaneConfigFolder() + "/dll.conf") << "test\n";
    // Runs with the folders in place but before the launch takes away write access to the program
    // folder, so it can still change data files and settings there. There is no display yet, so it
    // must not look for windows.
    if (prepare)
        prepare(*this);
    m_server = StartVirtualServer(root + "/xvfb.log", {}, m_screen);
    if (!m_server.Running()) {
        m_error = "no virtual X server: " + detail::ReadAll(root + "/xvfb.log");
        return;
    }
    m_x = std::make_unique<XSession>(m_server.display);
    if (!m_x->Connected()) {
        m_error = "cannot open display " + m_server.display + " with its test extension";
        return;
    }
    // Kept because Launch reads the arguments from the member, which lets Restart use the same
    // ones.
    m_arguments = arguments;
    Launch();
}

// The shell takes the start folder as $0, changes to it and then execs the program, so the program
// runs under the process id that was spawned. ProgramWindows and Stop rely on that id. Although
// const, this can change permissions on disk through WithReadOnlyFolder.
std::vector<std::string> ProgramHarness::CommandFor(const std::vector<std::string>& arguments,
                                                    const std::string& folder) const
{
    // Started as scripts/run.sh starts it: in the caller's folder, names relative to it.
    std::vector<std::string> command = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder,
                                        m_programFolder + "/lumidarwell"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The program folder is read-only to the program, as where it is installed for all users.
    return WithReadOnlyFolder(m_programFolder, command);
}

// Home, XDG and profile folders lie under the scratch folder, so a run neither reads nor changes
// the settings of the user who runs the tests, and what it leaves goes with the harness.
std::vector<std::string> ProgramHarness::ProgramEnvironment() const
{
    const std::string root = m_scratch.Path();
    std::vector<std::string> environment = {"DISPLAY=" + m_server.display, "QT_QPA_PLATFORM=xcb", "HOME=" + root + "/home",
                                            "XDG_CONFIG_HOME=" + root + "/home/.config",
                                            "XDG_DATA_HOME=" + root + "/home/.local/share",
                                            "XDG_CACHE_HOME=" + root + "/home/.cache", "XDG_RUNTIME_DIR=" + root + "/run",
                                            "LW_PROFILE_DIR=" + root + "/profile", "SANE_CONFIG_DIR=" + SaneConfigFolder()};
    environment.insert(environment.end(), m_environment.begin(), m_environment.end());
    return environment;
}

void ProgramHarness::Launch()
{
    // Running() takes a stored exit code to mean that the program has ended, so after a restart
    // the old one would hide the new process.
    m_exitCode.reset();
    m_pid = detail::SpawnWithOutput(CommandFor(m_arguments, m_workFolder), ProgramEnvironment(), m_log);
    if (m_pid <= 0)
        m_error = "could not start " + m_programFolder + "/lumidarwell";
}

// Starts the program a second time beside the first, with the same folders and display, and waits
// for that start to end. m_pid is left alone, so the window waits go on watching the first one. If
// nothing could be spawned, the outcome comes back as it was constructed.
ProgramHarness::OtherStart ProgramHarness::StartAgain(const std::vector<std::string>& arguments,
                                                      std::chrono::seconds bound, const std::string& folder)
{
    OtherStart outcome;
    // Numbered, so that several starts in one test do not share a log with each other or with the
    // first program.
    const std::string log = m_scratch.Path() + "/start-again-" + std::to_string(++m_otherStarts) + ".log";
    const pid_t pid =
        detail::SpawnWithOutput(CommandFor(arguments, folder.empty() ? m_workFolder : folder), ProgramEnvironment(), log);
    if (pid <= 0)
        return outcome;
    // Taken after the spawn, so the time does not include the preparation of the command, such as
    // the walk over the program folder that takes away permissions.
    const auto start = std::chrono::steady_clock::now();
    outcome.exitCode = detail::WaitFor(pid, bound);
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    outcome.output = detail::ReadAll(log);
    return outcome;
}

// The scratch folder and the display are kept, so the new process finds the settings the old one
// wrote. It needs a harness that was started; the old process is ended first, so the two do not
// overlap.
bool ProgramHarness::Restart()
{
    if (!Started() || !m_x)
        return false;
    Stop();
    Launch();
    return Started();
}

ProgramHarness::~ProgramHarness()
{
    // The program goes first, while its display still stands: taking the server away under it
    // would end it through a lost connection and not through the signal. The connection is closed
    // before its server, and the scratch folder goes last, as a member destroyed after this body.
    Stop();
    m_x.reset();
    StopVirtualServer(m_server);
}

// Asks without blocking, and reaps the process when it has ended, which is why it is not const.
// From then on the stored code answers and the system is not asked again. An end by a signal is
// stored as -1.
bool ProgramHarness::Running()
{
    if (m_pid <= 0 || m_exitCode)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    // Reaped here: the pid may name another process from now on, so it is never signalled again.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

std::string ProgramHarness::Log() const
{
    return m_log.empty() ? std::string() : detail::ReadAll(m_log);
}

// Can be called repeatedly: once the program has ended it gives the stored exit code again. It
// gives -1 when nothing was started.
int ProgramHarness::Stop()
{
    if (m_pid <= 0)
        return -1;
    if (Running()) {
        kill(m_pid, SIGTERM);
        m_exitCode = detail::WaitFor(m_pid, std::chrono::seconds(10));
    }
    // There is a value here on both ways: if Running() was false with a valid pid it has stored
    // one, otherwise WaitFor has just given it.
    return *m_exitCode;
}

// Filtering by process id leaves out other clients of the display, including a second start of the
// program. Windows one pixel wide or high are left out, as nothing to be seen. The order is that
// of Windows(), on which WaitForProgramAnswer relies.
std::vector<XWindowInfo> ProgramHarness::ProgramWindows()
{
    std::vector<XWindowInfo> mine;
    if (!m_x)
        return mine;
    for (const XWindowInfo& w : m_x->Windows())
        if (w.pid == m_pid && w.frame.width() > 1 && w.frame.height() > 1)
            mine.push_back(w);
    return mine;
}

std::optional<std::vector<XWindowInfo>> ProgramHarness::WaitForWindowCount(std::size_t count,
                                                                           std::chrono::milliseconds bound)
{
    std::vector<XWindowInfo> windows;
    // The end of the program also ends the poll, so a crash does not cost the whole bound. That is
    // why the count is tested once more after the wait.
    if (!PollUntil([&] { return (windows = ProgramWindows()).size() >= count || !Running(); }, bound) ||
        windows.size() < count)
        return std::nullopt;
    return windows;
}

// Three waits in a row: for a window of at least 600x400, for the menu bar on the screen, and for
// the answer to pings. They share one deadline, so the bound holds for the whole.
bool ProgramHarness::WaitForMainWindow(std::chrono::milliseconds bound)
{
    if (!Started())
        return false;
    const auto end = std::chrono::steady_clock::now() + bound;
    const auto shown = [&] {
        for (const XWindowInfo& w : ProgramWindows())
            if (w.frame.width() >= 600 && w.frame.height() >= 400)
                return true;
        return false;
    };
    // The poll also succeeds when the program ends, so Running() is asked again to tell the two
    // apart.
    if (!PollUntil([&] { return shown() || !Running(); }, bound) || !Running())
        return false;
    // Shown is not yet drawn: the window is ready once its menu bar stands on the screen and the
    // program has done what its start posted.
    // The reports go to the test's output: the callers assert on the answer with the program's log.
    const auto left = [&] {
        // At least 1 ms, so that a step reached late still gets a try: 5200 ms into a bound of
        // 5000 ms this gives 1 and not -200.
        return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          end - std::chrono::steady_clock::now()));
    };
    const ScreenWait bar = WaitForScreen(
        "the main window's menu bar", [&](const QImage& now) { return !MenuBarCaptions(now).empty() || !Running(); },
        left());
    if (!bar || !Running()) {
        std::printf("[ harness  ] %s\n", bar.report.c_str());
        return false;
    }
    const AnswerWait answered = WaitForProgramAnswer("the program after its start", left());
    if (!answered)
        std::printf("[ harness  ] %s\n", answered.report.c_str());
    return answered.ok && Running();
}

// Ready means two answered pings, the second sent after the first was answered. They may come from
// different windows, and an unanswered ping does not reset the count. The program's end stops the
// loop, so a crash is reported without waiting out the bound.
AnswerWait ProgramHarness::WaitForProgramAnswer(const std::string& what, std::chrono::milliseconds bound)
{
    AnswerWait result;
    if (!m_x) {
        result.report = "no display to wait for " + what;
        return result;
    }
    const auto end = std::chrono::steady_clock::now() + bound;
    int answers = 0;
    while (answers < 2 && Running()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        const std::vector<XWindowInfo> windows = ProgramWindows();
        if (windows.empty()) {
            // A short pause while no window stands, cut to the time left: with 8 ms to go it
            // sleeps 8 and not 15.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(15)));
            continue;
        }
        // The lowest of its windows, the main one as a rule; one that goes before it has answered
        // is given up for whichever stands then.
        if (m_x->Ping(windows.front().id, left))
            ++answers;
    }
    result.ok = answers == 2;
    if (result.ok)
        return result;
    std::ostringstream report;
    report << "waited " << bound.count() << " ms for " << what << " to answer (" << answers << " of 2 pings answered)";
    if (!Running())
        report << "; the program had ended: " << Log();
    report << "; the program's windows: " << DescribeWindows();
    report << "; the screen at the bound: " << SaveTestGrab(m_x->Grab(), what);
    result.report = report.str();
    return result;
}

std::string ProgramHarness::DescribeWindows()
{
    const std::vector<XWindowInfo> windows = ProgramWindows();
    if (windows.empty())
        return "none";
    std::string text;
    for (const XWindowInfo& w : windows)
        text += (text.empty() ? "" : "; ") + DescribeWindow(w);
    return text;
}

// `shows` gets a fresh grab at each try and is not asked about a null one. The result keeps the
// last grab, so on success it is the very picture that was accepted. The end of the program does
// not stop this wait; a caller that wants that tests Running() in its condition, as
// WaitForMainWindow does, and must then check it again afterwards.
ScreenWait ProgramHarness::WaitForScreen(const std::string& what, const std::function<bool(const QImage&)>& shows,
                                         std::chrono::milliseconds bound,
                                         const std::function<std::string(const QImage&)>& describe, const QRect& area)
{
    ScreenWait result;
    if (!m_x) {
        result.report = "no display to wait for " + what;
        return result;
    }
    result.ok = PollUntil(
        [&] {
            result.screen = m_x->Grab(area);
            return !result.screen.isNull() && shows(result.screen);
        },
        bound, kScreenPollInterval);
    if (result.ok)
        return result;
    std::ostringstream report;
    report << "waited " << bound.count() << " ms for " << what;
    if (!area.isNull())
        report << " in " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    if (describe)
        report << "; saw " << describe(result.screen);
    if (!Running())
        report << "; the program had ended: " << Log();
    report << "; the program's windows: " << DescribeWindows();
    // With an area set, the whole screen is grabbed anew for the report, so the saved picture is
    // slightly later than the one last judged.
    report << "; the screen at the bound: " << SaveTestGrab(area.isNull() ? result.screen : m_x->Grab(), what);
    result.report = report.str();
    return result;
}

ScreenWait ProgramHarness::WaitForScreenChange(const std::string& what, const QImage& before,
                                               std::chrono::milliseconds bound, const QRect& area)
{
    // Images of different sizes count as different, so `before` has to be a grab of the same area;
    // otherwise the first try already reports a change.
    return WaitForScreen(what, [&](const QImage& now) { return now != before; }, bound,
                         [](const QImage&) { return std::string("no change"); }, area);
}

ScreenWait ProgramHarness::WaitForPicture(const std::string& what, const QImage& picture, QPoint* at,
                                          std::chrono::milliseconds bound, const QRect& area)
{
    std::optional<QPoint> found;
    ScreenWait result = WaitForScreen(
        what, [&](const QImage& screen) { return (found = FindOnScreen(screen, picture, area)).has_value(); }, bound,
        [&](const QImage&) {
            return "no " + std::to_string(picture.width()) + "x" + std::to_string(picture.height()) +
                   " picture matching pixel for pixel";
        });
    // The caller's point is written only on success and keeps its old value otherwise; null is
    // accepted for callers that do not need the place.
    if (found && at)
        *at = *found;
    return result;
}

std::optional<QPoint> ProgramHarness::PictureOnScreen(const QImage& picture, std::chrono::milliseconds bound)
{
    QPoint at;
    // A miss is recorded as a test failure here, with the report, so a caller needs only to stop
    // on an empty answer.
    const ScreenWait shown = WaitForPicture("the picture", picture, &at, bound);
    if (!shown) {
        ADD_FAILURE() << shown.report;
        return std::nullopt;
    }
    return at;
}

::testing::AssertionResult ProgramHarness::PictureGone(const QImage& picture, std::chrono::milliseconds bound)
{
    // One grab without the picture is enough. A grab that failed cannot pass for one, since
    // WaitForScreen does not hand null images to the condition. On failure the last grab is
    // searched again, to tell where the picture still stands.
    const ScreenWait gone = WaitForScreen(
        "the picture to leave the screen", [&](const QImage& now) { return !FindOnScreen(now, picture); }, bound,
        [&](const QImage& now) {
            const std::optional<QPoint> at = FindOnScreen(now, picture);
            return at ? "it at " + std::to_string(at->x()) + "," + std::to_string(at->y()) : std::string("it gone");
        });
    if (gone)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << gone.report;
}

// Among several matches in one look the last in the list is kept. The wait ends early with the
// program, and the report then says so and holds its log.
WindowWait ProgramHarness::WaitForWindow(const WindowMatch& match, std::chrono::milliseconds bound)
{
    WindowWait result;
    PollUntil(
        [&] {
            for (const XWindowInfo& w : ProgramWindows())
                if (match.Matches(w))
                    result.window = w;
            return result.window.has_value() || !Running();
        },
        bound);
    if (result.window)
        return result;
    std::ostringstream report;
    report << "waited " << bound.count() << " ms for " << match.Describe();
    if (!Running())
        report << "; the program had ended: " << Log();
    report << "; the program's windows: " << DescribeWindows();
    report << "; the screen at the bound: " << SaveTestGrab(m_x ? m_x->Grab() : QImage(), match.Describe());
    result.report = report.str();
    return result;
}

// A window counts as gone when ProgramWindows no longer lists it, so also when it has shrunk to
// one pixel or there is no display.
bool ProgramHarness::WaitForWindowGone(unsigned long id, std::chrono::milliseconds bound)
{
    return PollUntil(
        [&] {
            for (const XWindowInfo& w : ProgramWindows())
                if (w.id == id)
                    return false;
            return true;
        },
        bound);
}

// An exact search, row by row, giving the topmost match and among those the leftmost, in
// coordinates of `screen`. The picture is converted to 32 bits but the screen is read as it is, so
// it must already have 32-bit pixels.
std::optional<QPoint> FindOnScreen(const QImage& screen, const QImage& picture, const QRect& area)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    const QRect within = area.isNull() ? screen.rect() : area.intersected(screen.rect());
    if (p.isNull() || screen.isNull())
        return std::nullopt;
    // The top byte of an RGB32 pixel carries no meaning, so it is set on both sides before
    // comparing; differing fill there would otherwise hide a match.
    const QRgb first = p.pixel(0, 0) | 0xFF000000u;
    // The last row tried is the one where the picture still fits: for a screen 100 high and a
    // picture 10 high, y ends at 90, since 90 + 10 - 1 is the bottom row 99.
    for (int y = within.top(); y + p.height() - 1 <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = within.left(); x + p.width() - 1 <= within.right(); ++x) {
            // Comparing the first pixel rules out most places cheaply; the full comparison below
            // stops at its first difference.
            if ((line[x] | 0xFF000000u) != first)
                continue;
            bool match = true;
            for (int py = 0; match && py < p.height(); ++py) {
                const auto* s = reinterpret_cast<const QRgb*>(screen.constScanLine(y + py)) + x;
                const auto* q = reinterpret_cast<const QRgb*>(p.constScanLine(py));
                for (int px = 0; match && px < p.width(); ++px)
                    match = (s[px] | 0xFF000000u) == (q[px] | 0xFF000000u);
            }
            if (match)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

QImage Inverted(const QImage& picture)
{
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    result.invertPixels();
    return result;
}

// The tolerance holds for each colour channel by itself and is inclusive: with 2, red 100 and 102
// are the same and 100 and 103 are not. Alpha is ignored. Two null images do not count as the
// same, so a failed grab cannot pass a test.
bool SamePixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                return false;
        }
    return true;
}

std::vector<QRect> MenuBarCaptions(const QImage& screen)
{
    // The captions are the first band of dark text below the top of the screen, left of the
    // child window buttons on the right.
    const auto dark = [](QRgb p) { return qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70; };
    // Leaves out the right quarter of the screen: at a width of 800, columns 0 to 599 are
    // searched.
    const int right = std::min(screen.width(), screen.width() * 3 / 4);
    int top = -1;
    int bottom = -1;
    // `top` becomes the first row with dark pixels and `bottom` the first one without after it, so
    // `bottom` lies just outside the text. A band that does not end before row 120 leaves `bottom`
    // unset, and no captions are reported.
    for (int y = 20; y < std::min(screen.height(), 120); ++y) {
        int count = 0;
        for (int x = 0; x < right; ++x)
            count += dark(screen.pixel(x, y)) ? 1 : 0;
        if (count > 0 && top < 0)
            top = y;
        if (count == 0 && top >= 0) {
            bottom = y;
            break;
        }
    }
    std::vector<QRect> captions;
    if (top < 0 || bottom < 0)
        return captions;
    int start = -1;
    // Eight blank columns part two captions, and smaller gaps, as between letters, do not. With
    // ink in column 40 and the next in 48 the caption goes on; with the next in 49 it is closed at
    // column 48, where 48 - 40 is more than 7.
    int lastInk = -100;
    for (int x = 0; x <= right; ++x) {
        bool ink = false;
        for (int y = top; x < right && y < bottom && !ink; ++y)
            ink = dark(screen.pixel(x, y));
        if (ink) {
            if (start < 0)
                start = x;
            lastInk = x;
        } else if (start >= 0 && x - lastInk > 7) {
            // This QRect constructor takes the bottom right corner as part of the rectangle, hence
            // the last inked column and the row before `bottom`.
            captions.emplace_back(QPoint(start, top), QPoint(lastInk, bottom - 1));
            start = -1;
        }
    }
    return captions;
}

} // namespace lwtest

namespace lwtest {

namespace {

// How long one step of a menu (a popup opening, the highlight moving) may take: generous, since
// a loaded machine is slow and the wait ends as soon as the step shows.
constexpr std::chrono::milliseconds kMenuStepBound = 10s;

// Asks for a clear lead of blue over red and green, so grey and white fail however bright they
// are: (0, 0, 128) is a highlight, (192, 192, 192) is not.
bool IsMenuHighlight(QRgb p)
{
    return qBlue(p) > 80 && qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 30;
}

// The highlighted entry in the rows `band` of a popup's picture: enabled when its text is white
// (grey when disabled), a sub-menu when the arrow's place at the right differs from the fill.
ShownMenuEntry ShownEntryOfBand(const QImage& image, const QRect& band)
{
    ShownMenuEntry entry;
    entry.band = band;
    entry.enabled = false;
    // The fill is sampled in column 5, the one HighlightBand looks at, left of the columns
    // searched for text. The arrow is then found by its distance from this colour, summed over the
    // channels.
    const QRgb fill = image.pixel(5, band.center().y());
    const auto differs = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(fill)) + std::abs(qGreen(p) - qGreen(fill)) + std::abs(qBlue(p) - qBlue(fill)) > 90;
    };
    // Comes to the width less 14: in a popup 200 wide, text is looked for in columns 17 to 184 and
    // the arrow in 186 to 191.
    const int arrowLeft = image.width() - 3 - 14 + 3;
    for (int y = band.top(); y <= band.bottom() && y < image.height(); ++y) {
        for (int x = 17; x < arrowLeft - 1; ++x) {
            const QRgb p = image.pixel(x, y);
            // A single nearly white pixel is enough, since the smoothed edges of letters are
            // darker than their cores.
            entry.enabled = entry.enabled || (qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230);
        }
        for (int x = arrowLeft; x < arrowLeft + 6 && x < image.width(); ++x)
            entry.subMenu = entry.subMenu || differs(image.pixel(x, y));
    }
    return entry;
}

// To be taken before the click or key that opens something, so that NewProgramWindow can tell the
// new window from those already there.
std::vector<unsigned long> WindowIds(ProgramHarness& program)
{
    std::vector<unsigned long> ids;
    for (const XWindowInfo& w : program.ProgramWindows())
        ids.push_back(w.id);
    return ids;
}

// The newest window of the program that is none of `before` and passes `accept`, once one shows.
template <typename Accept>
std::optional<XWindowInfo> NewProgramWindow(ProgramHarness& program, const std::vector<unsigned long>& before,
                                            const Accept& accept)
{
    std::optional<XWindowInfo> found;
    PollUntil(
        [&] {
            // The loop does not stop at the first hit, so of several new windows the last in the
            // list is taken. Nothing found within the bound gives an empty answer.
            for (const XWindowInfo& w : program.ProgramWindows())
                if (std::find(before.begin(), before.end(), w.id) == before.end() && accept(w))
                    found = w;
            return found.has_value();
        },
        kMenuStepBound);
    return found;
}

} // namespace

namespace {

// A popup is shown once it is drawn: its top and bottom rows are no longer what the screen showed
// there before it opened.
void WaitForPopupDrawn(ProgramHarness& program, const QRect& frame, const QImage& screenBefore)
{
    // Waiting for both edges keeps a half-painted popup from being read. `screenBefore` must be a
    // grab of the whole screen from before the popup was asked for. When the bound runs out the
    // callers go on all the same, since the result of the poll is not used.
    const QRect rows[] = {QRect(frame.left(), frame.top(), frame.width(), 1),
                          QRect(frame.left(), frame.bottom(), frame.width(), 1)};
    PollUntil(
        [&] {
            const QImage now = program.X().Grab();
            for (const QRect& row : rows)
                if (now.copy(row) == screenBefore.copy(row))
                    return false;
            return true;
        },
        kMenuStepBound);
}

} // namespace

std::vector<QRect> MenuDriver::Captions()
{
    // The captions once two grabs in a row show the same ones (a window being drawn may show
    // part of the bar).
    std::vector<QRect> last;
    std::vector<QRect> now;
    PollUntil(
        [&] {
            now = MenuBarCaptions(m_program.X().Grab());
            // Two empty readings would also be equal, so an empty one does not count as settled.
            // `last` starts empty, which makes at least two grabs necessary.
            const bool same = !now.empty() && now == last;
            last = now;
            return same;
        },
        kMenuStepBound);
    return now;
}

// Opens the menu at `index`, counted from 0 at the left, and gives the popup's frame on the
// screen. An index out of range gives nothing, without a click.
std::optional<QRect> MenuDriver::Open(int index)
{
    const std::vector<QRect> captions = Captions();
    if (index < 0 || index >= static_cast<int>(captions.size()))
        return std::nullopt;
    // The ids and the grab are taken after the bar has settled and before the click; taken later,
    // they could already contain the popup.
    const std::vector<unsigned long> before = WindowIds(m_program);
    const QImage screenBefore = m_program.X().Grab();
    const QRect caption = captions[static_cast<std::size_t>(index)];
    m_program.X().Click(caption.center().x(), caption.center().y());
    // The menu's popup hangs from the bar under its caption; any other window that comes now (a
    // control's hint whose pause ended as the mouse left it) is not the menu.
    const auto underCaption = [&](const XWindowInfo& w) {
        // For a caption in rows 25 to 38 and columns 10 to 40, the popup's top has to lie in rows
        // 26 to 62, its left edge at column 48 or before and its right edge at column 10 or after.
        return w.frame.top() > caption.top() && w.frame.top() <= caption.bottom() + 24 &&
               w.frame.left() <= caption.right() + 8 && w.frame.right() >= caption.left();
    };
    const std::optional<XWindowInfo> popup = NewProgramWindow(m_program, before, underCaption);
    // Cleared even when no popup came, so the reading methods find no popup instead of using the
    // frame of an earlier menu.
    m_popups.clear();
    m_popupIds.clear();
    if (!popup)
        return std::nullopt;
    m_popups.push_back(popup->frame);
    m_popupIds.push_back(popup->id);
    // OpenSubMenu knows the menu's further popups by this name.
    m_popupName = popup->name;
    WaitForPopupDrawn(m_program, popup->frame, screenBefore);
    return popup->frame;
}

// Reads the innermost popup once, without waiting, and gives the lit rows in the popup's own
// coordinates over its full width. Nothing lit and two lit bands both give an empty answer, so
// callers poll until the picture has settled.
std::optional<QRect> MenuDriver::HighlightBand()
{
    if (m_popups.empty())
        return std::nullopt;
    const QRect frame = m_popups.back();
    const QImage image = m_program.X().Grab(frame);
    if (image.isNull())
        return std::nullopt;
    std::optional<QRect> band;
    int top = -1;
    // Runs one row past the picture, where `lit` is false, so that a highlight reaching the last
    // row is closed as well.
    for (int y = 0; y <= image.height(); ++y) {
        const bool lit = y < image.height() && IsMenuHighlight(image.pixel(5, y));
        if (lit && top < 0)
            top = y;
        if (!lit && top >= 0) {
            if (band)
                return std::nullopt; // an old highlight not yet repainted
            band = QRect(0, top, image.width(), y - top);
            top = -1;
        }
    }
    return band;
}

std::optional<ShownMenuEntry> MenuDriver::HighlightedEntry()
{
    std::optional<QRect> band;
    if (m_popups.empty() || !PollUntil([&] { return (band = HighlightBand()).has_value(); }, kMenuStepBound))
        return std::nullopt;
    // A new grab, so the entry's text and arrow are read after the highlight has settled.
    return ShownEntryOfBand(m_program.X().Grab(m_popups.back()), *band);
}

// Walks the highlight through the innermost popup with Down and records each stop until it is back
// at the first. Pass `firstSelected` when the first entry is already lit; otherwise one Down is
// sent to light it.
std::vector<ShownMenuEntry> MenuDriver::Entries(bool firstSelected)
{
    std::vector<ShownMenuEntry> entries;
    if (m_popups.empty())
        return entries;
    std::optional<QRect> first;
    std::optional<QRect> last;
    const auto record = [&](const QRect& band) { entries.push_back(ShownEntryOfBand(m_program.X().Grab(m_popups.back()), band)); };
    // The highlight moves with every key and comes back to the first entry after the last.
    const auto waitForMove = [&] {
        std::optional<QRect> band;
        // With no `last` yet, any highlight counts as a move. When the bound runs out, the band is
        // empty or still the old one, and the loop below ends on either.
        PollUntil([&] { return (band = HighlightBand()) && (!last || *band != *last); }, kMenuStepBound);
        return band;
    };
    if (!firstSelected)
        m_program.X().Key("Down");
    first = waitForMove();
    if (!first)
        return entries;
    last = first;
    record(*first);
    // A popup of one entry is its entry and the frame around it: the highlight has nowhere to go.
    if (m_popups.back().height() <= first->height() + 2 * 3 + 2)
        return entries;
    // The limit ends the walk in a menu whose highlight does not come back to the first entry.
    for (int i = 0; i < 200; ++i) {
        m_program.X().Key("Down");
        const std::optional<QRect> band = waitForMove();
        if (!band || *band == *last || *band == *first)
            break;
        last = band;
        record(*band);
    }
    return entries;
}

// Moves from entry `current` to entry `n`, both counted from 0 over the highlight's stops, with -1
// for no highlight yet: from -1 to 3 takes four Down keys. With `n` not beyond `current` no key is
// sent and the answer is true. Each key waits for its move before the next is sent.
bool MenuDriver::Highlight(int n, int current)
{
    m_report.clear();
    // The starting band is read before the first key; without it, the old highlight would pass for
    // the first move.
    std::optional<QRect> last = current >= 0 ? HighlightBand() : std::nullopt;
    for (int i = current; i < n; ++i) {
        m_program.X().Key("Down");
        std::optional<QRect> band;
        if (!PollUntil([&] { return (band = HighlightBand()) && (!last || *band != *last); }, kMenuStepBound)) {
            const auto rows = [](const std::optional<QRect>& r) {
                return r ? std::to_string(r->top()) + ".." + std::to_string(r->bottom()) : std::string("none");
            };
            const std::vector<unsigned long> shown = WindowIds(m_program);
            // Tells in the report whether the popup had closed under the keys or stood there with
            // its highlight unmoved.
            const bool popupShown =
                !m_popupIds.empty() && std::find(shown.begin(), shown.end(), m_popupIds.back()) != shown.end();
            const QRect popup = m_popups.empty() ? QRect() : m_popups.back();
            m_report = "the highlight did not move after Down number " + std::to_string(i - current + 1) + " of " +
                       std::to_string(n - current) + " (rows before: " + rows(last) + ", now: " + rows(HighlightBand()) +
                       "; the popup at " + std::to_string(popup.x()) + "," + std::to_string(popup.y()) + " " +
                       std::to_string(popup.width()) + "x" + std::to_string(popup.height()) +
                       (popupShown ? " is shown" : " is gone") + "); windows: " + m_program.DescribeWindows();
            SaveScreenshot(m_program.X().Grab(), "menu_highlight_failed.png");
            return false;
        }
        last = band;
    }
    return true;
}

// The highlight has to stand on an entry with a sub-menu. On success the new popup becomes the
// innermost one, which HighlightBand and Entries read from then on; on failure the list stays as
// it was.
std::optional<QRect> MenuDriver::OpenSubMenu()
{
    const std::vector<unsigned long> before = WindowIds(m_program);
    const QImage screenBefore = m_program.X().Grab();
    m_program.X().Key("Right");
    // Popups of a menu share their window's name, which a hint (named by its text) does not.
    const std::optional<XWindowInfo> popup =
        NewProgramWindow(m_program, before, [&](const XWindowInfo& w) { return w.name == m_popupName; });
    if (!popup)
        return std::nullopt;
    m_popups.push_back(popup->frame);
    m_popupIds.push_back(popup->id);
    WaitForPopupDrawn(m_program, popup->frame, screenBefore);
    return popup->frame;
}

// Chooses the highlighted entry and waits until all the menu's popups are gone. That says nothing
// yet about the chosen command's effect, which the caller has to wait for itself.
bool MenuDriver::Choose()
{
    m_program.X().Key("Return");
    // A copy, because the members are cleared before the wait that still needs the ids.
    const std::vector<unsigned long> popups = m_popupIds;
    m_popups.clear();
    m_popupIds.clear();
    return PollUntil(
        [&] {
            for (const XWindowInfo& w : m_program.ProgramWindows())
                if (std::find(popups.begin(), popups.end(), w.id) != popups.end())
                    return false;
            return true;
        },
        kMenuStepBound);
}

void MenuDriver::CloseSubMenu()
{
    // With only the menu's first popup open there is no sub-menu to close, and no key is sent.
    if (m_popupIds.size() < 2)
        return;
    const unsigned long popup = m_popupIds.back();
    // The parent becomes the innermost popup again, so the next reading looks at its picture.
    m_popups.pop_back();
    m_popupIds.pop_back();
    m_program.X().Key("Left");
    PollUntil(
        [&] {
            for (const XWindowInfo& w : m_program.ProgramWindows())
                if (w.id == popup)
                    return false;
            return true;
        },
        kMenuStepBound);
}

void MenuDriver::CloseAll()
{
    const std::vector<unsigned long> popups = m_popupIds;
    // One Escape for each recorded level: a menu with two nested sub-menus has three ids and gets
    // three keys.
    for (std::size_t i = 0; i < popups.size(); ++i)
        m_program.X().Key("Escape");
    m_popups.clear();
    m_popupIds.clear();
    // The result is not handed on, so a popup that stays open shows only in the caller's later
    // steps.
    PollUntil(
        [&] {
            for (const XWindowInfo& w : m_program.ProgramWindows())
                if (std::find(popups.begin(), popups.end(), w.id) != popups.end())
                    return false;
            return true;
        },
        kMenuStepBound);
}

} // namespace lwtest
