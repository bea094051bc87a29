// A tutor task in the built program: the Tasks menu's "Afbeelding roteren" opens its page in the
// panel, the page's "90° rechts roteren" clicked twice turns the picture on the screen, "Toepassen"
// ends the task, and one Ctrl+Z brings the picture back as it was; "Annuleren" instead gives the
// picture back at once and leaves nothing to undo.
#include <gtest/gtest.h>

#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Tasks menu's fourth sub-menu (counting entries, not separators), whose first entry is the
// rotate page.
constexpr int kTasksFormatSubMenu = 4;
// The panel's header and footer height, the footer's apply button and the page's layout: the
// caption line, then the buttons 30 high, 8 apart.
constexpr int kTaskBarHeight = 30;
constexpr int kTaskApplyX = 10 + 40;
constexpr int kTaskCancelX = 100 + 40;
constexpr int kTaskPageGap = 8;
constexpr int kTaskCaptionLine = 18;
constexpr int kTaskButtonHeight = 30;

// The footer's light grey run at the screen's left: its bottom row and its left end.
std::optional<QPoint> TaskFooterCorner(const QImage& screen)
{
    for (int y = screen.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < screen.width() / 2; ++x) {
            run = (screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u ? run + 1 : 0;
            if (run == 200)
                return QPoint(x - 199, y);
        }
    }
    return std::nullopt;
}

// The first row from the top in the column that has the bars' light grey, or -1.
int TaskHeaderTop(const QImage& screen, int x)
{
    for (int y = 0; y < screen.height(); ++y)
        if ((screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u)
            return y;
    return -1;
}

// The rotate page opened through the Tasks menu in a started program, its picture turned by 180
// degrees with the page's "90° rechts roteren" clicked twice; where the footer stands.
struct RotatedTask {
    std::unique_ptr<ProgramHarness> program;
    QPoint footer;
    int left = 0;
};

void OpenRotatePageAndTurnTwice(RotatedTask& task)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    const QImage picture = EndToEndPicture();
    task.program = StartWithPicture();
    ProgramHarness& program = *task.program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, picture).has_value()) << program.Log();

    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, "TasksMI").menu));
        ASSERT_TRUE(menus.Highlight(kTasksFormatSubMenu, -1));
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Choose());
    }
    std::optional<QPoint> footer;
    ASSERT_TRUE(PollUntil([&] { return (footer = TaskFooterCorner(program.X().Grab())).has_value(); },
                          std::chrono::seconds(10)))
        << "no page footer on the screen\n" << program.Log();
    const QImage page = program.SettledScreen();
    SaveScreenshot(page, "tutor_task_rotate_page.png");
    footer = TaskFooterCorner(page);
    ASSERT_TRUE(footer.has_value());
    task.footer = *footer;
    task.left = footer->x();
    const int top = TaskHeaderTop(page, task.left + 100);
    ASSERT_GE(top, 0);
    ASSERT_TRUE(FindOnScreen(page, picture).has_value()) << "the picture is not shown while the page opens";

    // The second button: "90° rechts roteren".
    const int contentTop = top + kTaskBarHeight;
    const int buttonY = contentTop + kTaskPageGap + kTaskCaptionLine + kTaskPageGap + kTaskButtonHeight +
                        kTaskPageGap + kTaskButtonHeight / 2;
    program.X().Click(task.left + kTaskPageGap + 50, buttonY);
    program.SettledScreen();
    program.X().Click(task.left + kTaskPageGap + 50, buttonY);
    ASSERT_TRUE(WaitForPictureOnScreen(program, picture.mirrored(true, true)).has_value())
        << "the picture was not turned by 180 degrees\n" << program.Log();
}

TEST(TutorTaskEndToEnd, TheRotatePageTurnsThePictureAsOneUndoStep)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    const QImage turned = picture.mirrored(true, true);
    RotatedTask task;
    ASSERT_NO_FATAL_FAILURE(OpenRotatePageAndTurnTwice(task));
    ProgramHarness& program = *task.program;

    // "Toepassen": the picture stays turned.
    program.X().Click(task.left + kTaskApplyX, task.footer.y() - kTaskBarHeight / 2);
    const QImage applied = program.SettledScreen();
    EXPECT_TRUE(FindOnScreen(applied, turned).has_value()) << "the turn did not stay after Toepassen";

    // One undo step gives the picture back (inside a task it would take back one turn only).
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(WaitForPictureOnScreen(program, picture).has_value()) << "Ctrl+Z did not give the picture back\n"
                                                                      << program.Log();
    EXPECT_FALSE(FindOnScreen(program.SettledScreen(), turned).has_value());
}

TEST(TutorTaskEndToEnd, CancelGivesThePictureBackAndLeavesNothingToUndo)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    const QImage turned = picture.mirrored(true, true);
    RotatedTask task;
    ASSERT_NO_FATAL_FAILURE(OpenRotatePageAndTurnTwice(task));
    ProgramHarness& program = *task.program;

    // "Annuleren" stands beside "Toepassen".
    program.X().Click(task.left + kTaskCancelX, task.footer.y() - kTaskBarHeight / 2);
    EXPECT_TRUE(WaitForPictureOnScreen(program, picture).has_value()) << "Annuleren did not give the picture back\n"
                                                                      << program.Log();
    // Nothing to undo: Ctrl+Z leaves the picture as it is.
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    const QImage after = program.SettledScreen();
    EXPECT_TRUE(FindOnScreen(after, picture).has_value());
    EXPECT_FALSE(FindOnScreen(after, turned).has_value());
}

} // namespace
