// The Help menu's commands that hand over to something outside the program answer the user when
// nothing comes of it: the automatic update, whose updater here updates nothing, says so in a box;
// the online workshops, where the desktop finds no web browser, say that no browser was found. Either
// box closes with Return and the program carries on.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <chrono>
#include <filesystem>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

} // namespace

TEST(HelpCommandsAnswerEndToEnd, UpdateAndWorkshopsThatComeToNothingSaySo)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    // The desktop's opener finds no web browser: the one BROWSER names is not there, and no
    // application is registered for web addresses.
    ProgramHarness program({}, [](ProgramHarness& p) {
        std::filesystem::create_directories(p.ScratchPath() + "/no-applications");
        p.AddProgramEnvironment("BROWSER=" + p.ScratchPath() + "/no-browser");
        p.AddProgramEnvironment("XDG_DATA_DIRS=" + p.ScratchPath() + "/no-applications");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    struct Command {
        const char* entry;
        const char* screenshot;
    };
    const Command commands[] = {
        {"AutoUpdateMI", "help_auto_update_answer.png"},
        {"OnlineWorkshopsMI", "help_workshops_no_browser.png"},
    };
    // The screen before a command: the main window as it was drawn once it showed (and as it is
    // drawn again where a box of an earlier command stood).
    const QImage screenBefore = program.X().Grab();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.entry);
        const std::vector<XWindowInfo> shown = program.ProgramWindows();
        ASSERT_EQ(shown.size(), 1u);
        const std::size_t before = shown.size();
        const QRect mainFrame = shown.front().frame;
        ChooseMenuEntry(program, table, "HelpMI", c.entry);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // A box: a window of the program smaller than the main window, still shown once the screen
        // settles. The desktop's opener tries every browser it knows before it gives up: seconds.
        const auto box = [&] {
            for (const XWindowInfo& w : program.ProgramWindows())
                if (w.frame.width() < mainFrame.width() / 2 && w.frame.height() < mainFrame.height() / 2)
                    return std::optional<XWindowInfo>(w);
            return std::optional<XWindowInfo>();
        };
        ASSERT_TRUE(PollUntil([&] { return box().has_value(); }, std::chrono::seconds(40)))
            << "the command gave no sign at all\n" << program.Log();
        const std::optional<XWindowInfo> shownBox = box();
        ASSERT_TRUE(shownBox) << "the box went again by itself";
        // On the screen, above the main window: where it stands, the screen is no longer as before.
        const QRect at = shownBox->frame;
        // Drawn from its top row to its bottom one before it is kept for review.
        const QRect rows[] = {QRect(at.left(), at.top(), at.width(), 1), QRect(at.left(), at.bottom(), at.width(), 1)};
        const ScreenWait onScreen = program.WaitForScreen(
            "the box on the screen",
            [&](const QImage& now) {
                for (const QRect& row : rows)
                    if (now.copy(row) == screenBefore.copy(row))
                        return false;
                return now.copy(at) != screenBefore.copy(at);
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(onScreen) << "the box is not on the screen: " << at.x() << "," << at.y() << " " << at.width() << "x"
                              << at.height() << "; " << onScreen.report;
        SaveScreenshot(onScreen.screen, c.screenshot);
        ASSERT_TRUE(program.X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsAtMost(program, before)) << "the box stayed open";
        const ScreenWait uncovered = program.WaitForScreen(
            "the main window drawn again where the box stood",
            [&](const QImage& now) { return now == screenBefore.copy(at); }, std::chrono::seconds(10), {}, at);
        ASSERT_TRUE(uncovered) << uncovered.report;
        EXPECT_TRUE(program.Running()) << program.Log();
    }
}
