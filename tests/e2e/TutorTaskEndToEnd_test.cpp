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
#include <QTransform>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace lwtest;

// The Tasks menu's fourth sub-menu (counting entries, not separators), whose first entry is the
// rotate page.
constexpr int kTasksFormatSubMenu = 4;
constexpr int kTasksPictureSizeEntry = 3;
// The picture-size page's percent row: its width and height edits, from the panel's left and the
// header's top.
constexpr int kSizePagePercentRowY = 127;
constexpr int kSizePageWidthPercentX = 98;
constexpr int kSizePageHeightPercentX = 208;
// The panel's header and footer height, the footer's apply button and the page's layout: the
// caption line, then the buttons 30 high, 8 apart.
constexpr int kTaskBarHeight = 30;
constexpr int kTaskApplyX = 10 + 40;
constexpr int kTaskCancelX = 100 + 40;
constexpr int kTaskPageGap = 8;
constexpr int kTaskCaptionLine = 18;
constexpr int kTaskButtonHeight = 30;

// `identify`'s "WxH" of a picture file.
std::string RunIdentify(const std::string& path)
{
    const std::string command = "/usr/bin/identify -format '%wx%h' '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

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

// A program started with the test picture shown, with the task page of the Tasks menu's format
// sub-menu entry open in the panel: where the page's footer (its left end) and header top stand.
struct OpenTaskPage {
    std::unique_ptr<ProgramHarness> program;
    QPoint footer;
    int top = 0;
};

void OpenFormatTaskPage(int entry, const char* screenshot, OpenTaskPage& task)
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
        ASSERT_TRUE(menus.Highlight(kTasksFormatSubMenu, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        if (entry > 0) {
            ASSERT_TRUE(menus.Highlight(entry, 0)) << menus.Report();
        }
        ASSERT_TRUE(menus.Choose());
    }
    // The page drawn: its footer and its header, the footer where it stays (two reads in a row).
    std::optional<QPoint> footer;
    std::optional<QPoint> lastFooter;
    int top = -1;
    const ScreenWait drawn = program.WaitForScreen(
        "the task page with its footer and header",
        [&](const QImage& now) {
            footer = TaskFooterCorner(now);
            const bool same = footer && footer == lastFooter;
            lastFooter = footer;
            top = footer ? TaskHeaderTop(now, footer->x() + 100) : -1;
            return same && top >= 0;
        },
        std::chrono::seconds(10),
        [&](const QImage&) {
            return footer ? "a footer, header top " + std::to_string(top) : std::string("no page footer");
        });
    ASSERT_TRUE(drawn) << drawn.report << "\n" << program.Log();
    const QImage& page = drawn.screen;
    SaveScreenshot(page, screenshot);
    task.footer = *footer;
    task.top = top;
    ASSERT_TRUE(FindOnScreen(page, picture).has_value()) << "the picture is not shown while the page opens";
}

void OpenRotatePageAndTurnTwice(RotatedTask& task)
{
    const QImage picture = EndToEndPicture();
    OpenTaskPage open;
    ASSERT_NO_FATAL_FAILURE(OpenFormatTaskPage(0, "tutor_task_rotate_page.png", open));
    task.program = std::move(open.program);
    ProgramHarness& program = *task.program;
    task.footer = open.footer;
    task.left = open.footer.x();
    const int top = open.top;

    // The second button: "90° rechts roteren".
    const int contentTop = top + kTaskBarHeight;
    const int buttonY = contentTop + kTaskPageGap + kTaskCaptionLine + kTaskPageGap + kTaskButtonHeight +
                        kTaskPageGap + kTaskButtonHeight / 2;
    program.X().Click(task.left + kTaskPageGap + 50, buttonY);
    const ScreenWait quarter = program.WaitForPicture("the picture turned right by 90 degrees",
                                                      picture.transformed(QTransform().rotate(90)));
    ASSERT_TRUE(quarter) << "the first click did not turn the picture: " << quarter.report << "\n" << program.Log();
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
    const ScreenWait applied = program.WaitForPicture("the turned picture after Toepassen", turned);
    EXPECT_TRUE(applied) << "the turn did not stay after Toepassen: " << applied.report;

    // One undo step gives the picture back (inside a task it would take back one turn only).
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(WaitForPictureOnScreen(program, picture).has_value()) << "Ctrl+Z did not give the picture back\n"
                                                                      << program.Log();
    EXPECT_TRUE(program.PictureGone(turned));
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
    // Nothing shows that the key was handled: a menu opened after it shows once the program has
    // read the key, input reaching it in order.
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    MenuDriver menus(program);
    ASSERT_TRUE(menus.Open(0)) << "no menu opened after Ctrl+Z";
    const QImage after = program.X().Grab();
    menus.CloseAll();
    EXPECT_TRUE(FindOnScreen(after, picture).has_value());
    EXPECT_FALSE(FindOnScreen(after, turned).has_value());
}

// The picture-size page (the Tasks menu's fourth sub-menu, its fourth entry) at 50 % with
// "Toepassen" halves the picture: saved through the save dialog, `identify` measures the file at
// half the size. A second run ended with "Annuleren" saves the picture at its own size.
void SetPictureSizeAndEnd(bool apply, const std::string& savedName, std::string& measured)
{
    OpenTaskPage open;
    ASSERT_NO_FATAL_FAILURE(OpenFormatTaskPage(kTasksPictureSizeEntry, "tutor_task_size_page.png", open));
    ProgramHarness& program = *open.program;
    const std::vector<TableMenu> table = ReadMenuTable();
    const int left = open.footer.x();
    const int top = open.top;

    // The percent row's two edits hold "100": each is cleared and given "50".
    for (const int x : {kSizePageWidthPercentX, kSizePageHeightPercentX}) {
        const QRect edit(left + x - 25, top + kSizePagePercentRowY - 8, 50, 16);
        const QImage unfocused = program.X().Grab(edit);
        program.X().Click(left + x, top + kSizePagePercentRowY);
        // Given the keyboard, the edit shows its caret.
        const ScreenWait focused = program.WaitForScreenChange("the caret in the percent edit", unfocused, 10s, edit);
        ASSERT_TRUE(focused) << focused.report;
        // The digits selected and typed over (an emptied edit would show its least value at once).
        ASSERT_TRUE(program.X().Key("End"));
        ASSERT_TRUE(program.X().Key("shift+Home"));
        ASSERT_TRUE(program.X().Type("50"));
    }
    // The page's upper part, which the panel replaces once the task ends (input reaches the
    // program in order: the typed digits before the click).
    const QRect pageArea(left, top + kTaskBarHeight, 260, kSizePagePercentRowY);
    const QImage shownPage = program.X().Grab(pageArea);
    program.X().Click(left + (apply ? kTaskApplyX : kTaskCancelX), open.footer.y() - kTaskBarHeight / 2);
    const ScreenWait ended = program.WaitForScreen(
        "the task page replaced by the panel",
        [&](const QImage& now) {
            int changed = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    changed += now.pixel(x, y) != shownPage.pixel(x, y);
            return changed > 2000;
        },
        20s, {}, pageArea);
    ASSERT_TRUE(ended) << ended.report;
    SaveScreenshot(program.X().Grab(), apply ? "tutor_task_size_applied.png" : "tutor_task_size_cancelled.png");

    const std::vector<unsigned long> beforeSave = ProgramWindowIds(program);
    const QImage screenBeforeSave = program.X().Grab();
    ChooseMenuEntry(program, table, "FileMI", "FileSaveAsItem");
    const WindowWait dialog = WaitForNewWindowDrawn(program, beforeSave, screenBeforeSave);
    ASSERT_TRUE(dialog) << "no save dialog: " << dialog.report;
    ASSERT_TRUE(program.X().Type(savedName));
    ASSERT_TRUE(program.X().Key("Return"));
    const std::string saved = program.WorkFolder() + "/" + savedName;
    ASSERT_TRUE(PollUntil([&] { return access(saved.c_str(), R_OK) == 0 && !QImage(QString::fromStdString(saved)).isNull(); },
                          std::chrono::seconds(10)))
        << "nothing saved as " << saved << "\n" << program.Log();
    measured = RunIdentify(saved);
}

TEST(TutorTaskEndToEnd, ThePictureSizePageAtFiftyPercentHalvesTheSavedPicture)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/identify", X_OK) == 0, "/usr/bin/identify (ImageMagick)");
    const QImage picture = EndToEndPicture();
    std::string applied;
    ASSERT_NO_FATAL_FAILURE(SetPictureSizeAndEnd(true, "half.png", applied));
    EXPECT_EQ(applied, std::to_string(picture.width() / 2) + "x" + std::to_string(picture.height() / 2));
    std::string cancelled;
    ASSERT_NO_FATAL_FAILURE(SetPictureSizeAndEnd(false, "same.png", cancelled));
    EXPECT_EQ(cancelled, std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
}

} // namespace
