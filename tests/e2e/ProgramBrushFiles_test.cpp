// The built program and its brush files: started from a fresh build it finds its brush templates
// in its folder and shows its main window with no message; the same folder without
// "Brushes\brshs.dat" shows the error box that the file was not found (its text is checked where the
// start-up runs in the test's own process, tests/app), and once the user closes it the program ends
// without a main window. The box is written to screenshots/ for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

namespace {

using namespace lwtest;

std::string DescribeBrushFiles(const std::vector<XWindowInfo>& windows)
{
    std::ostringstream text;
    for (const XWindowInfo& w : windows)
        text << "\"" << w.name << "\" " << w.frame.x() << "," << w.frame.y() << " " << w.frame.width() << "x"
             << w.frame.height() << "\n";
    return text.str();
}

bool IsMainWindowBrushFiles(const XWindowInfo& w)
{
    return w.frame.width() >= 600 && w.frame.height() >= 400;
}

TEST(ProgramBrushFiles, AFreshBuildStartsWithItsBrushTemplatesAndShowsNoMessage)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ProgramHarness program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(std::filesystem::exists(program.ProgramFolder() + "/Brushes/brshs.dat"));
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // The main window alone: no box stands over it.
    std::vector<XWindowInfo> windows;
    EXPECT_TRUE(PollUntil(
        [&] {
            windows = program.ProgramWindows();
            return windows.size() == 1u && IsMainWindowBrushFiles(windows[0]);
        },
        10s))
        << "the main window alone: " << DescribeBrushFiles(windows);
    ASSERT_EQ(windows.size(), 1u) << DescribeBrushFiles(windows);
    EXPECT_TRUE(IsMainWindowBrushFiles(windows[0])) << DescribeBrushFiles(windows);
    EXPECT_TRUE(program.Running());
}

TEST(ProgramBrushFiles, WithoutTheTemplateFileTheProgramShowsTheMessageAndEnds)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ProgramHarness program({}, [](ProgramHarness& p) {
        std::filesystem::remove(p.ProgramFolder() + "/Brushes/brshs.dat");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_FALSE(std::filesystem::exists(program.ProgramFolder() + "/Brushes/brshs.dat"));

    // The message box: the newest of the program's windows, small, while no main window shows.
    std::vector<XWindowInfo> windows;
    ASSERT_TRUE(PollUntil(
        [&] {
            windows = program.ProgramWindows();
            return !windows.empty() || !program.Running();
        },
        60s))
        << program.Log();
    ASSERT_TRUE(program.Running()) << "the program ended without showing the message\n" << program.Log();
    // The box is the newest window and smaller than a main window.
    EXPECT_TRUE(PollUntil(
        [&] {
            windows = program.ProgramWindows();
            return !windows.empty() && windows.back().frame.width() < 600;
        },
        10s))
        << "no small window came; the program's windows:\n" << DescribeBrushFiles(windows);
    ASSERT_FALSE(windows.empty());
    for (const XWindowInfo& w : windows)
        EXPECT_FALSE(IsMainWindowBrushFiles(w)) << DescribeBrushFiles(windows);
    const XWindowInfo box = windows.back();
    EXPECT_LT(box.frame.width(), 600) << DescribeBrushFiles(windows);
    // An error box: its icon is red.
    const auto redPixels = [](const QImage& shown) {
        int red = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                red += qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
            }
        return red;
    };
    const ScreenWait icon = program.WaitForScreen(
        "the error icon in the newest window", [&](const QImage& s) { return redPixels(s) > 50; }, 10s,
        [&](const QImage& s) { return std::to_string(redPixels(s)) + " red pixels"; }, box.frame);
    const QImage shown = icon.screen;
    const int red = redPixels(shown);
    EXPECT_GT(red, 50) << "no error icon in the newest window; " << icon.report;
    SaveScreenshot(shown, "brush_file_missing.png");
    // With the box drawn, still no main window has come.
    windows = program.ProgramWindows();
    for (const XWindowInfo& w : windows)
        EXPECT_FALSE(IsMainWindowBrushFiles(w)) << DescribeBrushFiles(windows);

    // Closed with Return, the box takes the program with it: exit code 1, and never a main window.
    ASSERT_TRUE(program.X().Key("Return"));
    EXPECT_TRUE(PollUntil([&] { return !program.Running(); }, 30s)) << DescribeBrushFiles(program.ProgramWindows());
    EXPECT_EQ(program.Stop(), 1) << program.Log();
    EXPECT_EQ(program.Log().find("skin"), std::string::npos) << program.Log();
}

} // namespace
