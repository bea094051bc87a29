// The program at rest: once started (with nothing, a picture or the browser open) and left alone,
// its main thread sleeps until something happens. Wakes are counted as the kernel counts them (the main thread's
// voluntary context switches), so a busy machine does not add to them: a thread that is not woken
// does not switch, however long it waits for a core.
#include <gtest/gtest.h>

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

// The voluntary context switches of the program's main thread so far (nullopt once it has gone).
std::optional<long> MainThreadWakesOfIdle(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            std::istringstream value(line.substr(line.find(':') + 1));
            long n = -1;
            value >> n;
            if (n >= 0)
                return n;
        }
    }
    return std::nullopt;
}

// The wakes of the main thread during `window` (nullopt when the program ended meanwhile).
std::optional<long> WakesDuringOfIdle(pid_t pid, std::chrono::milliseconds window)
{
    const std::optional<long> before = MainThreadWakesOfIdle(pid);
    std::this_thread::sleep_for(window); // the counting window itself, not a wait for a state
    const std::optional<long> after = MainThreadWakesOfIdle(pid);
    if (!before || !after)
        return std::nullopt;
    return *after - *before;
}

// The states a user leaves the program in: each one started and brought there by `bring`.
struct IdleCaseOfIdle {
    const char* what;
    const char* property;
    bool withPicture;
    bool browser;
};

// Colours of the pictures the browser lists in its state (a thumbnail each).
const QRgb kIdleBrowserColours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};

// Opens the browser on a folder of three pictures and waits until their thumbnails show (the
// browser's work for the folder is done).
void OpenBrowserOnPicturesOfIdle(ProgramHarness& program)
{
    const std::string pictures = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(pictures);
    int n = 0;
    for (QRgb colour : kIdleBrowserColours) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(pictures + "/" + std::to_string(n++) + ".png")));
    }
    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "no settings folder";
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
    }
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser;
    ASSERT_TRUE(PollUntil(
        [&] {
            for (const XWindowInfo& w : program.ProgramWindows())
                if (w.name.rfind("Bestandsbeheer", 0) == 0)
                    browser = w;
            return browser.has_value();
        },
        20s))
        << "no browser; the program's windows: " << program.DescribeWindows();
    const QRect list = browser->frame.adjusted(180, 60, -10, -40);
    const ScreenWait listed = program.WaitForScreen(
        "the three thumbnails in the browser",
        [&](const QImage& now) {
            for (QRgb colour : kIdleBrowserColours)
                if (BrowserE2EColourBox(now, list, colour, 12).width() < 40)
                    return false;
            return true;
        },
        30s);
    ASSERT_TRUE(listed) << listed.report;
}

// Started, brought to its state, then left alone: the program's main thread is not woken once in
// a minute, whether it shows nothing, a picture or the browser on a folder of pictures. The three
// programs rest side by side (each on its own display) and are counted over the same minute.
TEST(IdleEndToEnd, TheIdleProgramIsNotWokenInAMinute)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const IdleCaseOfIdle cases[] = {
        {"without a picture", "idle_wakes_empty", false, false},
        {"with a picture open", "idle_wakes_picture", true, false},
        {"with the browser open", "idle_wakes_browser", false, true},
    };
    const QImage picture = EndToEndPicture();
    std::vector<std::unique_ptr<ProgramHarness>> programs;
    for (const IdleCaseOfIdle& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments;
        if (c.withPicture)
            arguments.push_back("picture.png");
        programs.push_back(std::make_unique<ProgramHarness>(arguments, [&](ProgramHarness& p) {
            ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        }));
        ProgramHarness& program = *programs.back();
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        if (c.withPicture) {
            ASSERT_TRUE(WaitForPictureOnScreen(program, picture, 20s)) << "the picture is not on the screen";
        }
        if (c.browser) {
            ASSERT_NO_FATAL_FAILURE(OpenBrowserOnPicturesOfIdle(program));
        }
    }
    // Start-up work (the news panel, the effect samples, thumbnails, the first paints) ends on its
    // own: wait, with a bound, for three quiet seconds of each before counting.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::optional<long> last;
        const bool settled = PollUntil(
            [&] {
                last = WakesDuringOfIdle(programs[i]->ProgramPid(), 3s);
                return !last || *last == 0;
            },
            60s);
        ASSERT_TRUE(last.has_value()) << "the program ended: " << programs[i]->Log();
        ASSERT_TRUE(settled) << "the program never came to rest; last three seconds: " << *last << " wakes";
    }

    std::vector<std::optional<long>> before;
    for (const auto& program : programs)
        before.push_back(MainThreadWakesOfIdle(program->ProgramPid()));
    std::this_thread::sleep_for(60s); // the counting window itself, not a wait for a state
    for (std::size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::optional<long> after = MainThreadWakesOfIdle(programs[i]->ProgramPid());
        ASSERT_TRUE(before[i] && after) << "the program ended: " << programs[i]->Log();
        const long wakes = *after - *before[i];
        RecordProperty(cases[i].property, static_cast<int>(wakes));
        std::printf("idle %s: %ld main-thread wakes in 60 s\n", cases[i].what, wakes);
        EXPECT_EQ(wakes, 0) << "main-thread wakes in a minute at rest";
        EXPECT_TRUE(programs[i]->Running()) << programs[i]->Log();
    }
}

// Resting does not cost the animations: once a selection is made its outline runs again (the
// area around the picture keeps changing), though the window rested without one.
TEST(IdleEndToEnd, TheSelectionOutlineRunsOnceThereIsASelection)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::optional<QPoint> at = WaitForPictureOnScreen(program, picture, 20s);
    ASSERT_TRUE(at) << "the picture is not on the screen";
    // The picture with a margin that holds its outline.
    const QRect area(at->x() - 4, at->y() - 4, picture.width() + 8, picture.height() + 8);
    const QImage still = program.X().Grab(area);
    ChooseMenuEntry(program, ReadMenuTable(), "SelectionMI", "SelectAllMI");
    if (HasFatalFailure())
        return;
    // The outline moves: successive looks at the area differ more than once.
    int changes = 0;
    QImage last = program.X().Grab(area);
    const bool moving = PollUntil(
        [&] {
            const QImage now = program.X().Grab(area);
            if (now != last)
                ++changes;
            last = now;
            return changes >= 3;
        },
        20s);
    EXPECT_TRUE(moving) << "the selection's outline changed " << changes << " times";
    EXPECT_NE(last, still) << "no outline around the selected picture";
}

} // namespace
