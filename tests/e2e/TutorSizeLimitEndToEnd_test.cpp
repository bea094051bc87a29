// The tutor's picture-size page in the built program: a scale typed past the edits' 32000 pixels
// brings up a box that says the size was held (a box above the program, closed with Return), and
// the page accepted with the picture's own size leaves no undo step: the one Ctrl+Z after it takes
// back the flip made before the task.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Tasks menu's fourth sub-menu and its picture-size entry.
constexpr int kSizeLimitFormatSubMenu = 4;
constexpr int kSizeLimitPictureSizeEntry = 3;
// The percent row's width edit, from the panel's left and the header's top.
constexpr int kSizeLimitPercentRowY = 127;
constexpr int kSizeLimitWidthPercentX = 98;
// The panel's bars and the footer's apply button.
constexpr int kSizeLimitBarHeight = 30;
constexpr int kSizeLimitApplyX = 10 + 40;

// 320 x 240: 10500 % of its width is 33600 pixels, past the edits' limit. No flip maps it onto itself.
QImage SizeLimitPicture()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, (x * y) & 255));
    return picture;
}

// The footer's light grey run at the screen's left: its bottom row and its left end.
std::optional<QPoint> SizeLimitFooterCorner(const QImage& screen)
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
int SizeLimitHeaderTop(const QImage& screen, int x)
{
    for (int y = 0; y < screen.height(); ++y)
        if ((screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u)
            return y;
    return -1;
}

// How many pixels two pictures of one size differ in.
int SizeLimitChangedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
    return changed;
}

// Clicks the width-percent edit and types over its digits.
void TypeWidthPercent(ProgramHarness& program, const QPoint& edit, const std::string& digits)
{
    const QRect area(edit.x() - 25, edit.y() - 8, 50, 16);
    const QImage before = program.X().Grab(area);
    program.X().Click(edit.x(), edit.y());
    // Given the keyboard, the edit shows its caret where it was clicked.
    const ScreenWait focused = program.WaitForScreenChange("the caret in the width-percent edit", before,
                                                           std::chrono::seconds(10), area);
    ASSERT_TRUE(focused) << focused.report;
    ASSERT_TRUE(program.X().Key("End"));
    ASSERT_TRUE(program.X().Key("shift+Home"));
    ASSERT_TRUE(program.X().Type(digits));
}

} // namespace

TEST(TutorSizeLimitEndToEnd, AScalePastTheLimitIsToldAndAnUnchangedSizeLeavesNoUndoStep)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    const QImage original = SizeLimitPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(original.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, original)) << "the picture is not shown";

    // A flip first (Ctrl+M): the step the later Ctrl+Z must reach.
    ASSERT_TRUE(program.X().Key("ctrl+m"));
    const QImage flipped = original.mirrored(true, false);
    ASSERT_TRUE(WaitForPictureOnScreen(program, flipped)) << "the flip did not show";

    // Tasks > the format tasks > the picture-size page.
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, "TasksMI").menu));
        ASSERT_TRUE(menus.Highlight(kSizeLimitFormatSubMenu, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(kSizeLimitPictureSizeEntry, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    // The page drawn: its footer and its header, the footer where it stays (two reads in a row).
    std::optional<QPoint> footer;
    std::optional<QPoint> lastFooter;
    int top = -1;
    const ScreenWait page = program.WaitForScreen(
        "the picture-size page with its footer and header",
        [&](const QImage& now) {
            footer = SizeLimitFooterCorner(now);
            const bool same = footer && footer == lastFooter;
            lastFooter = footer;
            top = footer ? SizeLimitHeaderTop(now, footer->x() + 100) : -1;
            return same && top >= 0;
        },
        std::chrono::seconds(10),
        [&](const QImage&) { return footer ? "a footer, header top " + std::to_string(top) : std::string("no page footer"); });
    ASSERT_TRUE(page) << page.report << "\n" << program.Log();
    const QPoint widthPercent(footer->x() + kSizeLimitWidthPercentX, top + kSizeLimitPercentRowY);

    // 10500 %: the box says the size was held to the limit.
    const std::size_t before = program.ProgramWindows().size();
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    const QImage screenBefore = program.X().Grab();
    ASSERT_NO_FATAL_FAILURE(TypeWidthPercent(program, widthPercent, "10500"));
    const WindowWait box = WaitForNewWindowDrawn(program, beforeIds, screenBefore);
    ASSERT_TRUE(box) << "a scale past the limit showed no message: " << box.report << "\n" << program.Log();
    SaveScreenshot(program.X().Grab(), "tutor_size_limit_box.png");
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, before)) << "the box stayed open";

    // Back to 100 % and applied: the picture keeps its size, and no step is left for it.
    ASSERT_NO_FATAL_FAILURE(TypeWidthPercent(program, widthPercent, "100"));
    // The page's upper part, which the panel replaces once the task ends (the digits typed just
    // now change too little of it to count).
    const QRect pageArea(footer->x(), top + kSizeLimitBarHeight, 260, kSizeLimitPercentRowY);
    const QImage shownPage = program.X().Grab(pageArea);
    program.X().Click(footer->x() + kSizeLimitApplyX, footer->y() - kSizeLimitBarHeight / 2);
    // The edit's caret blinks inside that area: the page counts as gone once most of it changed.
    ASSERT_TRUE(PollUntil([&] { return SizeLimitChangedPixels(program.X().Grab().copy(pageArea), shownPage) > 2000; },
                          std::chrono::seconds(20)))
        << "the page stayed open after Toepassen\n" << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, flipped)) << "the picture changed although its size did not";

    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(WaitForPictureOnScreen(program, original))
        << "Ctrl+Z did not take back the flip: the task left an undo step that changed nothing\n"
        << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
