// The program started as scripts/run.sh starts it, on an X display without a window manager: a
// picture named relative to the caller's folder shows in the main window, and F9 typed on the
// display switches to full screen (the skinned frame's close button leaves the top of the screen);
// a second start's picture shows in the first instance's window.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

namespace {

// Runs the real program on a virtual X display and judges it by screenshots of the root window.
// The outer test checks the outside tools and the program's path, then has the child test named
// here run on that display and reads its exit code and output. The child writes two one-colour
// pictures, starts the program with each in turn and types F9, polling grabs after each step. The
// steps build on each other: the full-screen check looks for the second picture's colour, so the
// hand-over has to come first.
constexpr const char* kChild = "ProgramOnDisplayChild.ShowsThePictureAndGoesFullScreen";
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// The two colours differ by at least 160 in each channel, far beyond CountColour's tolerance, so
// no pixel counts for both.
const QRgb kColour = qRgb(250, 20, 200);
const QRgb kSecondColour = qRgb(20, 230, 40);

// Found from the test executable's own absolute path, so it still holds after the child's shell
// has changed folder.
std::string ProgramPath()
{
    // readlink adds no terminator, so the string is built from the returned length; a failed call
    // gives an empty path.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/../app/lumidarwell";
}

// A 24-bit picture of one colour.
void WriteBmp(const std::string& path, QRgb colour)
{
    // BMP rows are padded to a multiple of four bytes. Here 96 * 3 = 288 needs no padding, and the
    // file has 54 + 288 * 64 = 18486 bytes.
    const int stride = (kWidth * 3 + 3) & ~3;
    const int size = 54 + stride * kHeight;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Writes the lowest byte first, as BMP wants: put(2, 18486, 4) stores 36 48 00 00 in hex.
    const auto put = [&](int at, int v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 255);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int at = 54 + y * stride + x * 3;
            put(at, qBlue(colour), 1);
            put(at + 1, qGreen(colour), 1);
            put(at + 2, qRed(colour), 1);
        }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts over the whole screen, so the window may stand anywhere; a null image gives 0.
int CountColour(const QImage& screen, QRgb colour = kColour)
{
    int n = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) <= 8 && std::abs(qGreen(p) - qGreen(colour)) <= 8 &&
                         std::abs(qBlue(p) - qBlue(colour)) <= 8
                     ? 1
                     : 0;
        }
    return n;
}

// Whether the close button stands in the strip at the top of the screen.
bool CloseButtonOnTop(const QImage& screen, const GBitmap& button)
{
    const int w = button.GetWidth();
    const int h = button.GetHeight();
    const std::uint32_t* pixels = button.GetPixels();
    // Without this an empty button would match everywhere, since 0 >= 0 holds in the test below.
    if (!pixels || w == 0 || h == 0)
        return false;
    // The whole button has to fit into the top 40 rows, so one lower down is not found.
    for (int y = 0; y + h <= 40 && y + h <= screen.height(); ++y)
        for (int x = 0; x + w <= screen.width(); ++x) {
            int matching = 0;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px) {
                    const QRgb a = screen.pixel(x + px, y + py);
                    const std::uint32_t b = pixels[py * w + px];
                    matching += std::abs(qRed(a) - static_cast<int>((b >> 16) & 255)) <= 24 &&
                                        std::abs(qGreen(a) - static_cast<int>((b >> 8) & 255)) <= 24 &&
                                        std::abs(qBlue(a) - static_cast<int>(b & 255)) <= 24
                                    ? 1
                                    : 0;
                }
            // Nine tenths of the pixels suffice: a 10 by 10 button needs 90.
            if (matching * 10 >= w * h * 9)
                return true;
        }
    return false;
}

TEST(ProgramOnDisplay, ShowsThePictureOfItsArgumentAndTakesKeysWithoutAWindowManager)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/import", X_OK) == 0, "/usr/bin/import (ImageMagick)");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    ASSERT_EQ(access(ProgramPath().c_str(), X_OK), 0) << ProgramPath();
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay(kChild, "program-on-display");
    ASSERT_TRUE(run.started) << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Google Test can also exit with 0 when its filter matches nothing, so the output has to show
    // that one test ran.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

LW_CHILD_TEST(ProgramOnDisplayChild, ShowsThePictureAndGoesFullScreen)
{
    const char* profile = std::getenv("LW_PROFILE_DIR");
    const std::string dir = profile ? profile : "/tmp";
    const std::string shot = dir + "/screen.png";
    WriteBmp(dir + "/x.bmp", kColour);
    WriteBmp(dir + "/y.bmp", kSecondColour);
    const GBitmap* closeButton = ProgramSkins().GetMainFormSkin()->GetClose()->GetPhase(0);
    ASSERT_NE(closeButton, nullptr);

    // As scripts/run.sh: started in the caller's folder with the name relative to it.
    const pid_t program = lwtest::detail::SpawnWithOutput(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" x.bmp", dir, ProgramPath()}, {}, dir + "/program.log");
    // The shell's exec keeps the process id, so waitpid and kill below reach the program itself.
    ASSERT_GT(program, 0);
    // Each grab overwrites the same file and is read only after import has ended; a failure gives
    // a null image, which the polling loops take as not yet.
    const auto grab = [&]() -> QImage {
        const pid_t import = lwtest::detail::SpawnWithOutput({"/usr/bin/import", "-window", "root", shot}, {},
                                                             dir + "/import.log");
        if (import <= 0 || lwtest::detail::WaitFor(import, std::chrono::seconds(20)) != 0)
            return QImage();
        return QImage(QString::fromStdString(shot));
    };
    int status = 0;
    bool shown = false;
    // Stops early once the program has ended, instead of waiting out all 60 rounds.
    for (int i = 0; i < 60 && !shown && waitpid(program, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const QImage screen = grab();
        // Needs 5529 of the picture's 6144 pixels, and the close button too, so that its later
        // absence means something.
        shown = !screen.isNull() && CountColour(screen) >= kWidth * kHeight * 9 / 10 &&
                CloseButtonOnTop(screen, *closeButton);
    }
    EXPECT_TRUE(shown) << lwtest::detail::ReadAll(dir + "/program.log");

    // A second start hands its picture to the first and ends once it is shown there.
    const pid_t second = lwtest::detail::SpawnWithOutput(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" y.bmp", dir, ProgramPath()}, {}, dir + "/second.log");
    EXPECT_EQ(lwtest::detail::WaitFor(second, std::chrono::seconds(40)), 0) << lwtest::detail::ReadAll(dir + "/second.log");
    bool handedOver = false;
    for (int i = 0; i < 20 && !handedOver; ++i) {
        const QImage screen = grab();
        handedOver = !screen.isNull() && CountColour(screen, kSecondColour) >= kWidth * kHeight * 9 / 10;
        if (!handedOver)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(handedOver);

    // With no window named, xdotool types to whichever window holds the keyboard focus.
    const pid_t key = lwtest::detail::SpawnWithOutput({"/usr/bin/xdotool", "key", "F9"}, {}, dir + "/xdotool.log");
    EXPECT_EQ(lwtest::detail::WaitFor(key, std::chrono::seconds(20)), 0) << lwtest::detail::ReadAll(dir + "/xdotool.log");
    bool fullScreen = false;
    for (int i = 0; i < 20 && !fullScreen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QImage screen = grab();
        // A blank screen lacks the button too, so some of the picture has to be visible as well;
        // one pixel is enough, whatever its size on screen.
        fullScreen = !screen.isNull() && !CloseButtonOnTop(screen, *closeButton) &&
                     CountColour(screen, kSecondColour) > 0;
    }
    EXPECT_TRUE(fullScreen);
    kill(program, SIGTERM);
    lwtest::detail::WaitFor(program, std::chrono::seconds(10));
}

} // namespace
