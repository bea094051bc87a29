// The docked panes through the built program: a pane shown from the Windows menu and hidden
// again, from the menu or with its own close box, gives its room back, so the main window looks
// as it did before (no band left where the pane stood).
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <string>

namespace {

using namespace lwtest;

// The rows where two grabs of the main window's frame differ: empty when equal.
QRect DifferingArea(const QImage& a, const QImage& b)
{
    QRect area;
    if (a.size() != b.size())
        return a.rect();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area = area.united(QRect(x, y, 1, 1));
    return area;
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

} // namespace

TEST(PaneCloseEndToEnd, APaneShownAndHiddenLeavesTheWindowAsItWas)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    // With a picture open, as the effect browser is offered only then.
    ProgramHarness program({"p.png"}, [](ProgramHarness& p) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(30, 140, 60));
        picture.save(QString::fromStdString(p.WorkFolder() + "/p.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // Below the menu bar, whose title stays lit under the pointer after a menu was used.
    const QRect frame(0, 60, 1280, 964);
    // The window at rest: two grabs a moment apart that agree.
    QImage before;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage first = program.X().Grab(frame);
            program.WaitForProgramAnswer("the window at rest");
            before = program.X().Grab(frame);
            return DifferingArea(first, before).isEmpty();
        },
        20s));
    for (const char* entry : {"EffectBrowserTwMI", "PicBrowserTwMI", "ObjectManagerTwMI", "BrushTwMI"}) {
        SCOPED_TRACE(entry);
        ChooseMenuEntry(program, table, "WindowsMI", entry);
        // Shown: the window changes beyond where the menu stood (its pop-up hangs below the title).
        program.WaitForProgramAnswer("the pane shown");
        ASSERT_TRUE(PollUntil(
            [&] {
                const QRect changed = DifferingArea(before, program.X().Grab(frame));
                return !changed.isEmpty() && !QRect(400, 0, 280, 340).contains(changed);
            },
            20s))
            << "the pane did not show";
        ChooseMenuEntry(program, table, "WindowsMI", entry);
        QRect left;
        EXPECT_TRUE(PollUntil([&] { return (left = DifferingArea(before, program.X().Grab(frame))).isEmpty(); }, 20s))
            << "after the pane was hidden the window differs in " << Text(left);
    }

    // The effect browser closed with its own close box, the red box at its caption's right end.
    ChooseMenuEntry(program, table, "WindowsMI", "EffectBrowserTwMI");
    program.WaitForProgramAnswer("the effect browser shown");
    int closeRow = -1;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage screen = program.X().Grab(frame);
            const int x = screen.width() - 15;
            closeRow = -1;
            for (int y = screen.height() - 1; y >= 0 && closeRow < 0; --y) {
                const QRgb p = screen.pixel(x, y);
                if (qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110)
                    closeRow = y;
            }
            return closeRow > screen.height() / 2;
        },
        20s))
        << "no close box at the foot of the window";
    program.X().Click(frame.left() + frame.width() - 15, frame.top() + closeRow - 3);
    QRect left;
    EXPECT_TRUE(PollUntil([&] { return (left = DifferingArea(before, program.X().Grab(frame))).isEmpty(); }, 20s))
        << "after the effect browser's close box the window differs in " << Text(left);
    EXPECT_TRUE(program.Running()) << program.Log();
}
