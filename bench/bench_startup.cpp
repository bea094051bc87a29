// Start-up as a user meets it: the built program (build/app/lumidarwell) started on a virtual X
// server of the benchmark's own, timed from the start to its main window on the screen (a window
// covering most of the screen) and to a 3000 x 2000 JPEG given on the command line drawn in it;
// beside it ImageMagick's `display` showing the same picture, and a bare Qt window (the floor,
// bench_startup_floor) beside the start without a picture. Each start has a fresh profile
// (settings, user folder) of its own. Once a started program has shown what is waited for and
// then used no processor for a while, it is at rest: the processor time it took, all its threads
// together, is its start's (cpu_ms), and the X server's over the same span is server_cpu_ms; then
// the program is killed. The peers' rows give ours/peer of the times and "cpu ours/peer" of the
// processor times. The benchmark's own environment's GLIBC_TUNABLES reaches every started program
// (and the X server), so both sides run with huge pages or both without.
#include "bench/BenchSupport.h"

#include <dirent.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using StartupClock = std::chrono::steady_clock;

bench::VirtualXServer& StartupServer()
{
    static bench::VirtualXServer server({"-screen", "0", "1280x1024x24", "-noreset"});
    return server;
}

// The benchmark's folder: the picture and one profile folder per start.
const std::string& StartupFolder()
{
    static const std::string folder = [] {
        const std::string path =
            std::filesystem::temp_directory_path().string() + "/bench-startup-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// A 3000 x 2000 JPEG of one pure colour (magenta), found on the screen by that colour.
const std::string& StartupPicture()
{
    static const std::string path = [] {
        const std::string file = StartupFolder() + "/picture.jpg";
        bench::RunTool({"/usr/bin/convert", "-size", "3000x2000", "xc:#FF00FF", "-quality", "95", file});
        return file;
    }();
    return path;
}

// What the screen shows, read through a connection of the benchmark's own.
class StartupScreen {
public:
    explicit StartupScreen(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~StartupScreen() { xcb_disconnect(m_connection); }
    StartupScreen(const StartupScreen&) = delete;
    StartupScreen& operator=(const StartupScreen&) = delete;
    bool Connected() const { return m_screen != nullptr; }

    // Whether a viewable top-level window covers at least 80 % of the screen's width and height.
    bool LargeWindowShown()
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr);
        if (!tree)
            return false;
        bool found = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count && !found; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                geometry->width * 5 >= m_screen->width_in_pixels * 4 &&
                geometry->height * 5 >= m_screen->height_in_pixels * 4)
                found = true;
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }

    // Whether the screen's middle (a 9 x 9 block) shows the picture's magenta.
    bool PictureShown()
    {
        const int x = m_screen->width_in_pixels / 2 - 4;
        const int y = m_screen->height_in_pixels / 2 - 4;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 9, 9, ~0u),
            nullptr);
        if (!image)
            return false;
        const std::uint8_t* bytes = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        bool magenta = length >= 9 * 9 * 4;
        for (int i = 0; magenta && i + 3 < length; i += 4)
            magenta = bytes[i] >= 235 && bytes[i + 1] <= 20 && bytes[i + 2] >= 235; // B, G, R
        std::free(image);
        return magenta;
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
};

// Seconds the process's threads alive now have run, from the scheduler's counts (nanoseconds);
// 0 when the process is gone.
double TaskSecondsOfStartup(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks)
        return 0;
    double seconds = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(folder + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            seconds += static_cast<double>(ns) * 1e-9;
    }
    closedir(tasks);
    return seconds;
}

// Waits until the process has used less than a millisecond of processor time over the last
// 300 ms (its start done, late work included), for at most 15 s.
void WaitUntilAtRest(pid_t pid)
{
    constexpr int kWindow = 6; // polls 50 ms apart
    std::vector<double> seen;
    const auto deadline = StartupClock::now() + std::chrono::seconds(15);
    while (StartupClock::now() < deadline) {
        seen.push_back(TaskSecondsOfStartup(pid));
        if (seen.size() > kWindow && seen.back() - seen[seen.size() - 1 - kWindow] < 0.001)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Kills the process; the processor time it used, all its threads (ended ones too), in seconds.
double EndStarted(pid_t pid)
{
    if (pid <= 0)
        return 0;
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts a program on the benchmark's display with a fresh profile; its process.
pid_t StartOnDisplay(const std::vector<std::string>& args, int round)
{
    const std::string profile = StartupFolder() + "/profile-" + std::to_string(round);
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile + "/run");
    std::filesystem::permissions(profile + "/run", std::filesystem::perms::owner_all);
    std::vector<std::string> env = {"DISPLAY=" + StartupServer().display,
                                    "QT_QPA_PLATFORM=xcb",
                                    "HOME=" + profile,
                                    "XDG_CONFIG_HOME=" + profile + "/.config",
                                    "XDG_DATA_HOME=" + profile + "/.local/share",
                                    "XDG_CACHE_HOME=" + profile + "/.cache",
                                    "XDG_RUNTIME_DIR=" + profile + "/run",
                                    "LW_PROFILE_DIR=" + profile + "/lw",
                                    "PATH=/usr/bin:/bin"};
    // Huge pages (glibc.malloc.hugetlb) for every side alike, as the benchmark runs.
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables && *tunables)
        env.push_back(std::string("GLIBC_TUNABLES=") + tunables);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, StartupFolder().c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls `shown` every 2 ms for at most 30 s; the seconds from `start` to its first true.
template <class Shown>
std::optional<double> SecondsUntil(StartupClock::time_point start, Shown shown)
{
    while (StartupClock::now() - start < std::chrono::seconds(30)) {
        if (shown())
            return std::chrono::duration<double>(StartupClock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

// The built program beside the benchmark, or another build of it named by LW_BENCH_STARTUP_PROGRAM
// (to compare two builds in turns, at the same moment and on the same cores).
std::string ProgramPath()
{
    if (const char* other = std::getenv("LW_BENCH_STARTUP_PROGRAM"); other && *other)
        return other;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "app" / "lumidarwell").string();
}

// The floor program built beside the benchmark.
std::string FloorPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_startup_floor").string();
}

// What one start is timed to.
enum class StartupShows { Window, Picture, WindowThenPicture };

// The medians of a run's starts, reported as its counters.
struct StartupRun {
    std::vector<double> windows;
    std::vector<double> pictures;
    std::vector<double> cpu;
    std::vector<double> serverCpu;
};

// Starts the program once an iteration, times it to what it shows, lets it come to rest and ends
// it. False (with the benchmark's error set) when a start did not show it.
bool TimeStarts(benchmark::State& state, const std::vector<std::string>& args, StartupShows shows, int round,
                StartupRun& run)
{
    StartupScreen screen(StartupServer().display);
    if (!screen.Connected()) {
        state.SkipWithError("no connection to the virtual X server");
        return false;
    }
    for (auto _ : state) {
        const double serverBefore = TaskSecondsOfStartup(StartupServer().pid);
        const auto start = StartupClock::now();
        const pid_t pid = StartOnDisplay(args, round++);
        std::optional<double> window;
        std::optional<double> picture;
        if (shows != StartupShows::Picture)
            window = SecondsUntil(start, [&] { return screen.LargeWindowShown(); });
        if (shows != StartupShows::Window)
            picture = SecondsUntil(start, [&] { return screen.PictureShown(); });
        state.PauseTiming();
        WaitUntilAtRest(pid);
        const double serverCpu = TaskSecondsOfStartup(StartupServer().pid) - serverBefore;
        const double cpu = EndStarted(pid);
        state.ResumeTiming();
        if ((shows != StartupShows::Picture && !window) || (shows != StartupShows::Window && !picture)) {
            state.SkipWithError(shows == StartupShows::Window ? "the window did not show" : "the picture did not show");
            return false;
        }
        if (window)
            run.windows.push_back(*window);
        if (picture)
            run.pictures.push_back(*picture);
        run.cpu.push_back(cpu);
        run.serverCpu.push_back(serverCpu);
    }
    if (!run.windows.empty())
        state.counters["window_ms"] = bench::Median(run.windows) * 1000;
    if (!run.pictures.empty())
        state.counters["picture_ms"] = bench::Median(run.pictures) * 1000;
    state.counters["cpu_ms"] = bench::Median(run.cpu) * 1000;
    state.counters["server_cpu_ms"] = bench::Median(run.serverCpu) * 1000;
    return true;
}

// Our processor times by case, for the peers' "cpu ours/peer".
std::map<std::string, bench::RunSeconds>& OurCpuSeconds()
{
    static std::map<std::string, bench::RunSeconds> seconds;
    return seconds;
}

// A peer's processor time against ours for the same case (medians of the runs so far).
void ReportCpuRatio(benchmark::State& state, const std::string& key, double peerSeconds)
{
    static std::map<std::string, bench::RunSeconds> peers;
    bench::RunSeconds& peer = peers[key];
    peer = peerSeconds;
    const auto it = OurCpuSeconds().find(key);
    if (it != OurCpuSeconds().end() && peerSeconds > 0)
        state.counters["cpu ours/peer"] = it->second / static_cast<double>(peer);
}

bool StartupReady(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/Xvfb") || StartupServer().pid < 0) {
        state.SkipWithError("no virtual X server");
        return false;
    }
    if (access(ProgramPath().c_str(), X_OK) != 0) {
        state.SkipWithError("build/app/lumidarwell not built");
        return false;
    }
    return true;
}

// The cases the peers are held against.
const char* const kWindowCase = "start to main window, no picture";
const char* const kPictureCase = "start to a 3000x2000 JPEG drawn";

// The program with no picture: start to main window.
void BM_StartToMainWindow(benchmark::State& state)
{
    if (!StartupReady(state))
        return;
    StartupRun run;
    if (!TimeStarts(state, {ProgramPath()}, StartupShows::Window, 0, run))
        return;
    bench::OurSeconds()[kWindowCase] = bench::Median(run.windows);
    OurCpuSeconds()[kWindowCase] = bench::Median(run.cpu);
}
BENCHMARK(BM_StartToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The program with the picture: start to the main window, and to the picture drawn in it.
void BM_StartToPicture(benchmark::State& state)
{
    if (!StartupReady(state))
        return;
    StartupRun run;
    if (!TimeStarts(state, {ProgramPath(), StartupPicture()}, StartupShows::WindowThenPicture, 100, run))
        return;
    bench::OurSeconds()[kPictureCase] = bench::Median(run.pictures);
    OurCpuSeconds()[kPictureCase] = bench::Median(run.cpu);
}
BENCHMARK(BM_StartToPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The peer: ImageMagick's `display` showing the same picture, start to the picture drawn.
void BM_PeerDisplayStartToPicture(benchmark::State& state)
{
    if (!bench::HaveTool("/usr/bin/display") || StartupServer().pid < 0) {
        state.SkipWithError("no /usr/bin/display or no virtual X server");
        return;
    }
    StartupRun run;
    // Resized to the screen as the program's window fits it, so the middle of the screen shows
    // the picture.
    if (!TimeStarts(state, {"/usr/bin/display", "-resize", "1200x1000", "-geometry", "+0+0", StartupPicture()},
                    StartupShows::Picture, 200, run))
        return;
    bench::ReportRatio(state, kPictureCase, bench::Median(run.pictures), bench::AllCores());
    ReportCpuRatio(state, kPictureCase, bench::Median(run.cpu));
}
BENCHMARK(BM_PeerDisplayStartToPicture)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor: a bare Qt window covering the screen, start to the window shown.
void BM_PeerBareWindowStartToWindow(benchmark::State& state)
{
    if (StartupServer().pid < 0 || access(FloorPath().c_str(), X_OK) != 0) {
        state.SkipWithError("no bench_startup_floor or no virtual X server");
        return;
    }
    StartupRun run;
    if (!TimeStarts(state, {FloorPath()}, StartupShows::Window, 300, run))
        return;
    bench::ReportRatio(state, kWindowCase, bench::Median(run.windows), bench::AllCores());
    ReportCpuRatio(state, kWindowCase, bench::Median(run.cpu));
}
BENCHMARK(BM_PeerBareWindowStartToWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
