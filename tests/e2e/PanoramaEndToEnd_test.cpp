// The panorama through the built program, driven as a user does: with two pictures open,
// File > "Panorama-afbeeldingen maken" opens the panorama dialog listing both as thumbnails; a
// double click on each adds it, the preview shows both side by side, and OK opens the merged picture, as wide as
// the two together, in a new picture window.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <optional>
#include <string>

namespace {

using namespace lwtest;

constexpr int kSideMergeE2e = 64;
const QRgb kLeftMergeE2e = qRgb(230, 30, 40);
const QRgb kRightMergeE2e = qRgb(30, 200, 60);

bool NearMergeE2e(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
}

int CountInMergeE2e(const QImage& screen, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < screen.width(); ++x)
            n += NearMergeE2e(screen.pixel(x, y), colour) ? 1 : 0;
    return n;
}

// The middle of the pixels of the colour inside the area, or none.
std::optional<QPoint> MiddleOfMergeE2e(const QImage& screen, const QRect& area, QRgb colour)
{
    QRect found;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < screen.width(); ++x)
            if (NearMergeE2e(screen.pixel(x, y), colour))
                found |= QRect(x, y, 1, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.center();
}

// A row of the screen holding a run of the left colour followed at once by a run of the right
// colour: the two runs' lengths.
std::optional<std::pair<int, int>> JoinedRunsMergeE2e(const QImage& screen)
{
    for (int y = 0; y < screen.height(); ++y) {
        int x = 0;
        while (x < screen.width()) {
            if (!NearMergeE2e(screen.pixel(x, y), kLeftMergeE2e)) {
                ++x;
                continue;
            }
            int left = 0;
            while (x < screen.width() && NearMergeE2e(screen.pixel(x, y), kLeftMergeE2e))
                ++left, ++x;
            int right = 0;
            while (x < screen.width() && NearMergeE2e(screen.pixel(x, y), kRightMergeE2e))
                ++right, ++x;
            if (right > 0)
                return std::make_pair(left, right);
        }
    }
    return std::nullopt;
}

QImage OneColourMergeE2e(QRgb colour)
{
    QImage picture(kSideMergeE2e, kSideMergeE2e, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(PanoramaEndToEnd, TwoOpenPicturesMergeIntoANewPictureWindow)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    ProgramHarness program({"left.png", "right.png"}, [&](ProgramHarness& p) {
        OneColourMergeE2e(kLeftMergeE2e).save(QString::fromStdString(p.WorkFolder() + "/left.png"));
        OneColourMergeE2e(kRightMergeE2e).save(QString::fromStdString(p.WorkFolder() + "/right.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, OneColourMergeE2e(kRightMergeE2e))) << program.Log();
    const std::size_t before = program.ProgramWindows().size();

    ChooseMenuEntry(program, table, "FileMI", "PicMergeItem");
    const std::optional<XWindowInfo> dialog = NewestWindowOnceShown(program, before + 1);
    ASSERT_TRUE(dialog) << "the panorama command opened no window\n" << program.Log();
    QImage screen = program.SettledScreen();

    // The list of pictures: white, in the lower part of the dialog; found from a point inside it
    // (right of the two thumbnails) by walking up to its top edge, then left along the edge's
    // line to the list's left side.
    const QRect frame = dialog->frame;
    const int probeX = frame.left() + 470, probeY = frame.bottom() - 110;
    const QRgb white = qRgb(255, 255, 255);
    // The dialog's parts are drawn one after the other: the list is waited for.
    PollUntil([&] { return (screen = program.X().Grab()).pixel(probeX, probeY) == white; }, 10s);
    ASSERT_EQ(screen.pixel(probeX, probeY), white) << "no list where the dialog keeps it";
    int top = probeY, left = probeX;
    while (screen.pixel(probeX, top - 1) == white)
        --top;
    const QRgb edge = screen.pixel(probeX, top - 1);
    while (left > frame.left() && screen.pixel(left - 1, top - 1) == edge)
        --left;
    ++left;
    // One thumbnail per open picture, showing its colour; each added by a double click.
    const QRect list(left, top, 489, 105);
    std::optional<QPoint> first, second;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage shown = program.X().Grab();
            first = MiddleOfMergeE2e(shown, list, kLeftMergeE2e);
            second = MiddleOfMergeE2e(shown, list, kRightMergeE2e);
            return first && second;
        },
        10s))
        << "the list shows no thumbnails of the two pictures\n" << program.Log();
    program.X().Click(first->x(), first->y());
    program.SettledScreen();
    program.X().DoubleClick(first->x(), first->y());
    program.SettledScreen();
    program.X().DoubleClick(second->x(), second->y());
    screen = program.SettledScreen();
    // The preview above the list (the list's top is 357 pixels below the client's top, the
    // preview's bottom 181).
    const QRect preview(frame.left(), frame.top(), frame.width(), top - 176 - frame.top());
    EXPECT_GT(CountInMergeE2e(screen, preview, kLeftMergeE2e), 0) << "the preview shows no first picture";
    EXPECT_GT(CountInMergeE2e(screen, preview, kRightMergeE2e), 0) << "the preview shows no second picture";

    // OK at the dialog's bottom right: the list's top is 357 pixels below the client's top, OK's
    // middle 493 below it and 510 right of the client's left edge, which is 18 left of the list.
    // The preview shows the two pictures joined too, so the merged picture is looked for once the
    // dialog has gone, on a settled screen (a loaded machine may settle before the window is drawn).
    program.X().Click(left - 18 + 510, top - 357 + 493);
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() <= before; }, 20s))
        << "the panorama dialog stayed open\n" << program.Log();
    std::optional<std::pair<int, int>> runs;
    ASSERT_TRUE(PollUntil([&] { return (runs = JoinedRunsMergeE2e(program.SettledScreen())).has_value(); }, 20s))
        << "no merged picture on the screen\n" << program.Log();
    EXPECT_EQ(runs->first, kSideMergeE2e);
    EXPECT_EQ(runs->second, kSideMergeE2e);
    EXPECT_TRUE(program.Running()) << program.Log();
}
