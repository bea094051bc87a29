// The print layout's thumbnail list through the built program, driven as a user does: with two
// pictures open, File > "Verschillende afbeeldingen afdrukken" opens the print layout window whose
// list at the left shows both open pictures as thumbnails.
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

const QRgb kFirstThumbsE2e = qRgb(220, 40, 200);
const QRgb kSecondThumbsE2e = qRgb(20, 180, 170);

bool NearThumbsE2e(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
}

int CountInThumbsE2e(const QImage& screen, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < screen.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < screen.width(); ++x)
            n += NearThumbsE2e(screen.pixel(x, y), colour) ? 1 : 0;
    return n;
}

QImage OneColourThumbsE2e(QRgb colour)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(PrintLayoutThumbsEndToEnd, OpenPicturesAreListedAsThumbnails)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    ProgramHarness program({"first.png", "second.png"}, [&](ProgramHarness& p) {
        OneColourThumbsE2e(kFirstThumbsE2e).save(QString::fromStdString(p.WorkFolder() + "/first.png"));
        OneColourThumbsE2e(kSecondThumbsE2e).save(QString::fromStdString(p.WorkFolder() + "/second.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, OneColourThumbsE2e(kSecondThumbsE2e))) << program.Log();
    const std::size_t before = program.ProgramWindows().size();

    ChooseMenuEntry(program, table, "FileMI", "LayoutPrintItem");
    const std::optional<XWindowInfo> window = NewestWindowOnceShown(program, before + 1);
    ASSERT_TRUE(window) << "the command opened no window\n" << program.Log();
    // The window covers the main window (it takes its place), so the picture windows are hidden
    // behind it: the colours seen in the list's column at the left are the thumbnails'.
    const QRect frame = window->frame;
    const QRect list(frame.left(), frame.top() + 60, 150, frame.height() - 200);
    const int both = 64 * 48 * 9 / 10;
    ASSERT_TRUE(PollUntil(
        [&] {
            const QImage screen = program.X().Grab();
            return CountInThumbsE2e(screen, list, kFirstThumbsE2e) >= both &&
                   CountInThumbsE2e(screen, list, kSecondThumbsE2e) >= both;
        },
        20s))
        << "the list shows not both pictures: " << CountInThumbsE2e(program.X().Grab(), list, kFirstThumbsE2e) << " and "
        << CountInThumbsE2e(program.X().Grab(), list, kSecondThumbsE2e) << " pixels\n"
        << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
