// The built program's tool-parameter bar: a band of the bar's colour across the main window under
// the top toolbars with the current tool's controls on it, which the Window menu's switch hides
// and shows again as it was.
#include <gtest/gtest.h>

#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <memory>
#include <vector>

namespace {

using namespace lwtest;

// The rows of the screen that are mostly (at least half their width) the bar's colour.
std::vector<int> ToolParamsBarRows(const QImage& screen)
{
    const QRgb barColour = qRgb(230, 233, 240);
    std::vector<int> rows;
    for (int y = 0; y < screen.height(); ++y) {
        int n = 0;
        for (int x = 0; x < screen.width(); ++x)
            n += (screen.pixel(x, y) & 0xFFFFFF) == (barColour & 0xFFFFFF);
        if (n * 2 >= screen.width())
            rows.push_back(y);
    }
    return rows;
}

// The pixels of the bar's rows (`rows`, as ToolParamsBarRows finds them) in another colour than
// the bar's: its controls, their captions and frames.
int ToolParamsBarControlPixels(const QImage& screen, const std::vector<int>& rows)
{
    const QRgb barColour = qRgb(230, 233, 240);
    int n = 0;
    for (const int y : rows)
        for (int x = 0; x < screen.width(); ++x)
            n += (screen.pixel(x, y) & 0xFFFFFF) != (barColour & 0xFFFFFF);
    return n;
}

TEST(ToolParamsBarEndToEnd, WindowMenuSwitchHidesAndShowsTheBarUnderTheTopBars)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    // One band of 33 rows, below the menu bar and the main toolbars, with the current tool's
    // controls drawn on it (pixels other than the bar's colour in its rows).
    std::vector<int> rows;
    const ScreenWait drawn = program.WaitForScreen(
        "the tool-parameter bar, 33 rows with the tool's controls",
        [&](const QImage& now) {
            rows = ToolParamsBarRows(now);
            return rows.size() == 33u && ToolParamsBarControlPixels(now, rows) > 200;
        },
        10s,
        [&](const QImage& now) {
            return std::to_string(rows.size()) + " rows of the bar's colour, " +
                   std::to_string(rows.empty() ? 0 : ToolParamsBarControlPixels(now, rows)) + " pixels of controls";
        });
    ASSERT_TRUE(drawn) << drawn.report;
    const QImage shown = drawn.screen;
    EXPECT_EQ(rows.back() - rows.front(), 32) << "one band";
    EXPECT_GT(rows.front(), 40) << "under the menu bar and the top toolbars";
    EXPECT_LT(rows.front(), shown.height() / 3);
    const QRect band(0, rows.front(), shown.width(), 33);

    auto choose = [&] {
        const MenuPlace place = FindMenuPlace(table, "WindowsMI", "ToolParamsMI");
        ASSERT_GE(place.entry, 0);
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    };
    choose();
    ASSERT_TRUE(PollUntil([&] { return ToolParamsBarRows(program.X().Grab()).empty(); }, 10s))
        << "the switch hides the bar";
    choose();
    // Below the menu bar (whose title the pointer still highlights) the window is as before: the
    // bar in its place with the same controls, the windows under it where they were.
    const QRect below(0, rows.front(), shown.width(), shown.height() - rows.front());
    const ScreenWait again = program.WaitForScreen(
        "the bar shown again in its place with its controls, the window below as before",
        [&](const QImage& now) { return SamePixels(now.copy(below), shown.copy(below)); }, 10s,
        [&](const QImage& now) {
            return std::string(SamePixels(now.copy(band), shown.copy(band)) ? "the same bar" : "another bar") +
                   ", " + std::to_string(ToolParamsBarRows(now).size()) + " rows of the bar's colour";
        });
    EXPECT_TRUE(again) << again.report;
}

} // namespace
