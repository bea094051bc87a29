// The program at rest: once started (with or without a picture) and left alone, its main thread
// sleeps until something happens. Wakes are counted as the kernel counts them (the main thread's
// voluntary context switches), so a busy machine does not add to them: a thread that is not woken
// does not switch, however long it waits for a core.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <chrono>
#include <cstdio>
#include <fstream>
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

struct IdleCaseOfIdle {
    const char* what;
    bool withPicture;
};

TEST(IdleEndToEnd, TheIdleProgramWakesOnlyAFewTimesASecond)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const IdleCaseOfIdle cases[] = {
        {"without a picture", false},
        {"with a picture open", true},
    };
    for (const IdleCaseOfIdle& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = EndToEndPicture();
        std::vector<std::string> arguments;
        if (c.withPicture)
            arguments.push_back("picture.png");
        ProgramHarness program(arguments, [&](ProgramHarness& p) {
            ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        });
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        if (c.withPicture) {
            ASSERT_TRUE(PollUntil([&] { return FindOnScreen(program.X().Grab(), picture).has_value(); }, 20s))
                << "the picture is not on the screen";
        }
        // Start-up work (thumbnails, settings, the first paints) ends on its own: wait, with a
        // bound, for a quiet second before counting.
        std::optional<long> second;
        const bool settled = PollUntil(
            [&] {
                second = WakesDuringOfIdle(program.ProgramPid(), 1s);
                return !second || *second <= 6;
            },
            40s);
        ASSERT_TRUE(settled) << "the program never came to rest; last second: " << second.value_or(-1) << " wakes";
        ASSERT_TRUE(second.has_value()) << "the program ended: " << program.Log();

        const std::optional<long> wakes = WakesDuringOfIdle(program.ProgramPid(), 10s);
        ASSERT_TRUE(wakes.has_value()) << "the program ended: " << program.Log();
        // A 10 ms display pump alone would be ~1000 here; a few timers a second stay far below.
        EXPECT_LT(*wakes, 60) << "main-thread wakes in 10 idle seconds";
        RecordProperty(std::string("idle_wakes_") + (c.withPicture ? "picture" : "empty"), static_cast<int>(*wakes));
        std::printf("idle %s: %ld main-thread wakes in 10 s\n", c.what, *wakes);
        EXPECT_TRUE(program.Running()) << program.Log();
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
