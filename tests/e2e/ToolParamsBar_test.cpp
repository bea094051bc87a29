// The built program's tool-parameter bar: a band of the bar's colour across the main window under
// the top toolbars, which the Window menu's switch hides and shows again.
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

    const QImage shown = program.SettledScreen();
    const std::vector<int> rows = ToolParamsBarRows(shown);
    // One band of 33 rows, below the menu bar and the main toolbars.
    ASSERT_EQ(rows.size(), 33u) << "the bar's band of rows";
    EXPECT_EQ(rows.back() - rows.front(), 32) << "one band";
    EXPECT_GT(rows.front(), 40) << "under the menu bar and the top toolbars";
    EXPECT_LT(rows.front(), shown.height() / 3);

    auto choose = [&] {
        const MenuPlace place = FindMenuPlace(table, "WindowsMI", "ToolParamsMI");
        ASSERT_GE(place.entry, 0);
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1));
        ASSERT_TRUE(menus.Choose());
    };
    choose();
    ASSERT_TRUE(PollUntil([&] { return ToolParamsBarRows(program.X().Grab()).empty(); }, 10s))
        << "the switch hides the bar";
    choose();
    ASSERT_TRUE(PollUntil([&] { return ToolParamsBarRows(program.X().Grab()) == rows; }, 10s))
        << "the switch shows the bar again in its place";
    // Below the menu bar (whose title the pointer still highlights) the window is as before.
    const QRect below(0, rows.front(), shown.width(), shown.height() - rows.front());
    EXPECT_TRUE(SamePixels(program.SettledScreen().copy(below), shown.copy(below)));
}

} // namespace
