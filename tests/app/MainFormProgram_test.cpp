// The program on a real X display: build/app/lumidarwell shows its main window with the skinned
// frame. The screen is read back with ImageMagick and searched for the frame's close button as the
// main skin draws it.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

namespace {

// The full name of the child test at the end of this file. The outer test passes it on so that
// this one test runs on the virtual display.
constexpr const char* kChild = "MainProgramChild.ShowsTheSkinnedMainWindow";

// Finds the program relative to the running test binary, so the working directory does not matter:
// the binary's folder is kept and ../app/lumidarwell is put behind it. An unreadable link gives an
// empty string, which the access check in the outer test then reports.
std::string ProgramPath()
{
    char self[4096] = {};
    // readlink writes no terminator, so its result is used as the length below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/')) + "/../app/lumidarwell";
}

// Whether the picture appears in the strip at the top of the screen, pixel by pixel within a small
// tolerance per channel.
bool FoundInTopStrip(const QImage& screen, const GBitmap& picture, int stripHeight)
{
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    const std::uint32_t* pixels = picture.GetPixels();
    // With no pixels to compare, zero matches would satisfy the threshold and every screen would
    // count as a hit.
    if (!pixels || w == 0 || h == 0)
        return false;
    // The skin's pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Alpha is
    // left out of the comparison.
    const auto close = [](QRgb a, std::uint32_t b) {
        return std::abs(qRed(a) - static_cast<int>((b >> 16) & 255)) <= 24 &&
               std::abs(qGreen(a) - static_cast<int>((b >> 8) & 255)) <= 24 &&
               std::abs(qBlue(a) - static_cast<int>(b & 255)) <= 24;
    };
    // Tries each place where the picture lies wholly inside both the strip and the screen. With a
    // strip of 40 and a picture 16 high, y runs from 0 to 24.
    for (int y = 0; y + h <= stripHeight && y + h <= screen.height(); ++y)
        for (int x = 0; x + w <= screen.width(); ++x) {
            int matching = 0;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    matching += close(screen.pixel(x + px, y + py), pixels[py * w + px]) ? 1 : 0;
            // Nine tenths of the pixels are enough: for 20 x 20 that is 360 of 400. The comparison
            // stays in whole numbers.
            if (matching * 10 >= w * h * 9)
                return true;
        }
    return false;
}

TEST(MainProgram, ShowsItsSkinnedMainWindowOnAnXDisplay)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/import", X_OK) == 0, "/usr/bin/import (ImageMagick)");
    ASSERT_EQ(access(ProgramPath().c_str(), X_OK), 0) << ProgramPath();
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay(kChild, "main-program");
    ASSERT_TRUE(run.started) << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // An exit code of 0 can also come from a run whose filter matched no test, so the output must
    // show that one test ran and passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

LW_CHILD_TEST(MainProgramChild, ShowsTheSkinnedMainWindow)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string dir = profile ? profile : "/tmp";
    const std::string log = dir + "/program.log";
    const std::string shot = dir + "/screen.png";
    const GBitmap* closeButton = ProgramSkins().GetMainFormSkin()->GetClose()->GetPhase(0);
    ASSERT_NE(closeButton, nullptr);

    const pid_t program = lwtest::detail::SpawnWithOutput({ProgramPath()}, {}, log);
    ASSERT_GT(program, 0);
    bool found = false;
    int status = 0;
    // Up to 60 tries with a pause of half a second before each. The loop also ends early when
    // waitpid reports that the program has exited.
    for (int i = 0; i < 60 && !found && waitpid(program, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const pid_t grab = lwtest::detail::SpawnWithOutput({"/usr/bin/import", "-window", "root", shot}, {},
                                                           dir + "/import.log");
        // A failed or slow grab uses up one try and is repeated; the display may not be ready yet.
        if (grab <= 0 || lwtest::detail::WaitFor(grab, std::chrono::seconds(20)) != 0)
            continue;
        QImage screen(QString::fromStdString(shot));
        found = !screen.isNull() && FoundInTopStrip(screen, *closeButton, 40);
    }
    // Zero means the program still runs. If the loop already collected its exit, waitpid now fails
    // with -1, which counts as not running too.
    const bool running = waitpid(program, &status, WNOHANG) == 0;
    kill(program, SIGTERM);
    // Waiting for the program to end comes before the log is read for the failure texts.
    lwtest::detail::WaitFor(program, std::chrono::seconds(10));
    EXPECT_TRUE(running) << lwtest::detail::ReadAll(log);
    EXPECT_TRUE(found) << "no skinned frame on the screen; program output: " << lwtest::detail::ReadAll(log);
}

} // namespace
