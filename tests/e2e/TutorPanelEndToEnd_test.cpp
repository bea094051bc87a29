// The tutor panel in the built program: "Opgaven" > "Opgavenassistent" docks the panel at the
// window's left with its four closed sections (found by the tutor skin's header picture) and
// "Sluiten"; a click on the second header opens that section and shows its links; "Sluiten" closes
// the panel.
#include <gtest/gtest.h>

#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The snap header's width and height, and where the snippet sits in it.
constexpr int kTutorHeaderHeight = 27;
constexpr int kTutorSnippetAt = 2;
// The part of a snippet right of the caption's text, looked for on the screen.
const QRect kTutorSnippetTail(244, 0, 35, 23);

// A snippet's tail out of the tutor skin's picture as the program has it compiled in.
QImage TutorSnippetTail(int row)
{
    lwres::RegisterProgramResources();
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, "JPG_TUTOR", RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const auto* data = loaded ? static_cast<const uchar*>(LockResource(loaded)) : nullptr;
    QImage skin;
    if (data)
        skin.loadFromData(data, static_cast<int>(SizeofResource(program, found)), "JPG");
    return skin.isNull() ? QImage() : skin.copy(kTutorSnippetTail.translated(0, row * 23)).convertToFormat(QImage::Format_RGB32);
}

// The pixels of `area` that differ between two screens.
int TutorChangedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

// The lowest screen row of the footer's light grey in a column, or -1.
int TutorFooterBottom(const QImage& screen, int x)
{
    for (int y = screen.height() - 1; y >= 0; --y)
        if ((screen.pixel(x, y) & 0xFFFFFFu) == 0xF5F5F5u)
            return y;
    return -1;
}

TEST(TutorPanelEndToEnd, TheTasksMenuDocksThePanelWhoseSectionsOpenAndWhichCloses)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    const QImage closed = TutorSnippetTail(0);
    const QImage open = TutorSnippetTail(2);
    ASSERT_FALSE(closed.isNull());
    ASSERT_FALSE(open.isNull());
    // The Tasks menu's entries are enabled while a picture is open.
    const std::unique_ptr<ProgramHarness> started = StartWithPicture();
    ProgramHarness& program = *started;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // The picture drawn first: the main window shows what it shows before the panel opens.
    const std::optional<QPoint> picture = WaitForPictureOnScreen(program, EndToEndPicture());
    ASSERT_TRUE(picture.has_value()) << "the picture of the command line is not on the screen";
    EXPECT_FALSE(FindOnScreen(program.X().Grab(), closed).has_value()) << "a tutor header before the panel opened";

    ChooseMenuEntry(program, table, "TasksMI", "OpenTutorMI");
    const std::optional<QPoint> first = WaitForPictureOnScreen(program, closed);
    ASSERT_TRUE(first.has_value()) << "no tutor section header on the screen\n" << program.Log();
    const QPoint header = *first - QPoint(kTutorSnippetTail.left() + kTutorSnippetAt, kTutorSnippetAt);
    // Four closed sections, one under the other.
    const ScreenWait sections = program.WaitForScreen("four closed tutor sections", [&](const QImage& screen) {
        for (int i = 1; i < 4; ++i)
            if (!FindOnScreen(screen, closed, QRect(*first + QPoint(0, i * kTutorHeaderHeight), closed.size())))
                return false;
        return true;
    });
    EXPECT_TRUE(sections) << sections.report;
    const QImage categories = sections.screen;
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(FindOnScreen(categories, closed, QRect(*first + QPoint(0, i * kTutorHeaderHeight), closed.size()))
                        .has_value())
            << "section " << i + 1;

    // The second header opens its section: its snippet shows open and its links appear below it.
    program.X().Click(header.x() + 140, header.y() + kTutorHeaderHeight + 12);
    const QPoint secondTail = *first + QPoint(0, kTutorHeaderHeight);
    ASSERT_TRUE(WaitForPictureOnScreen(program, open).has_value()) << program.Log();
    const QRect links(header.x(), header.y() + 2 * kTutorHeaderHeight, 270, 120);
    const ScreenWait openedWait = program.WaitForScreen(
        "the second section open with its links below it",
        [&](const QImage& screen) {
            return FindOnScreen(screen, open, QRect(secondTail, open.size())).has_value() &&
                   TutorChangedPixels(categories, screen, links) > 200;
        });
    EXPECT_TRUE(openedWait) << openedWait.report;
    const QImage opened = openedWait.screen;
    EXPECT_TRUE(FindOnScreen(opened, open, QRect(secondTail, open.size())).has_value());
    EXPECT_GT(TutorChangedPixels(categories, opened, links), 200) << "no links under the opened section";
    SaveScreenshot(opened, "tutor_panel_categories.png");

    // "Sluiten" in the footer at the panel's foot.
    const int footerBottom = TutorFooterBottom(opened, header.x() + 100);
    ASSERT_GT(footerBottom, header.y());
    program.X().Click(header.x() + 190 + 40, footerBottom - 14);
    EXPECT_TRUE(PollUntil([&] { return !FindOnScreen(program.X().Grab(), closed).has_value() &&
                                       !FindOnScreen(program.X().Grab(), open).has_value(); },
                          std::chrono::seconds(10)))
        << "the panel stayed after Sluiten\n" << program.Log();
}

} // namespace
