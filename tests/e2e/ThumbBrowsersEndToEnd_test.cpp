// The two thumbnail strips in the built program, driven as a user drives them: with two pictures
// open, "Venster" > "Filmstripweergave" shows the picture browser with both pictures' thumbnails,
// a click on the first one makes its picture the active one (its thumbnail takes the highlight),
// and "Venster" > "Effect browser" shows the samples, a click on one of which applies its effect
// to the active picture.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <cstdlib>
#include <optional>

namespace {

using namespace lwtest;

const QRgb kThumbsRed = qRgb(200, 30, 40);
const QRgb kThumbsPurple = qRgb(150, 40, 200);
// The picture browser's highlight behind the selected thumbnail.
const QRgb kThumbsHighlight = qRgb(67, 119, 251);

QImage ThumbsSolidPicture(QRgb colour)
{
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The bounding box of the pixels of a colour within an area (empty when none).
QRect ThumbsColourBox(const QImage& screen, QRgb colour, const QRect& area)
{
    QRect box;
    const QRect a = area.intersected(screen.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

int ThumbsColourCount(const QImage& screen, QRgb colour, const QRect& area)
{
    int count = 0;
    const QRect a = area.intersected(screen.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            count += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// The top left corner of the effect samples' first row: the first row of the screen holding a run
// of 200 sky-blue pixels (the first two samples' skies side by side).
std::optional<QPoint> ThumbsSampleRow(const QImage& screen)
{
    for (int y = screen.height() / 3; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const bool sky = std::abs(qRed(p) - 70) < 25 && std::abs(qGreen(p) - 130) < 25 && std::abs(qBlue(p) - 230) < 25;
            run = sky ? run + 1 : 0;
            if (run >= 200)
                return QPoint(x - run + 1, y);
        }
    }
    return std::nullopt;
}

TEST(ThumbBrowsersEndToEnd, PictureStripActivatesAndEffectSamplesApply)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    ProgramHarness program({"red.png", "purple.png"}, [&](ProgramHarness& p) {
        ThumbsSolidPicture(kThumbsRed).save(QString::fromStdString(p.WorkFolder() + "/red.png"));
        ThumbsSolidPicture(kThumbsPurple).save(QString::fromStdString(p.WorkFolder() + "/purple.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const ScreenWait opened = program.WaitForScreen(
        "the red and the purple picture open",
        [](const QImage& now) {
            return ThumbsColourCount(now, kThumbsRed, now.rect()) > 1000 && ThumbsColourCount(now, kThumbsPurple, now.rect()) > 1000;
        },
        10s,
        [](const QImage& now) {
            return std::to_string(ThumbsColourCount(now, kThumbsRed, now.rect())) + " red and " +
                   std::to_string(ThumbsColourCount(now, kThumbsPurple, now.rect())) + " purple pixels";
        });
    ASSERT_TRUE(opened) << opened.report;
    QImage screen = opened.screen;

    // The picture browser: shown by the command (when the start showed it, the command hides it
    // first and the second choice shows it again).
    auto highlight = [&] { return ThumbsColourBox(program.X().Grab(), kThumbsHighlight, QRect(0, 0, 4000, 4000)); };
    if (!highlight().isEmpty()) {
        ChooseMenuEntry(program, table, "WindowsMI", "PicBrowserTwMI");
        ASSERT_TRUE(PollUntil([&] { return highlight().isEmpty(); }, 10s)) << "the command did not hide the strip";
    }
    ChooseMenuEntry(program, table, "WindowsMI", "PicBrowserTwMI");
    // The strip: from a little above the highlight to the bottom of its items.
    QRect lit, strip, redThumb, purpleThumb;
    const ScreenWait browser = program.WaitForScreen(
        "the picture browser's strip with a highlight and both thumbnails",
        [&](const QImage& now) {
            lit = ThumbsColourBox(now, kThumbsHighlight, now.rect());
            strip = QRect(0, lit.top() - 10, now.width(), 100);
            redThumb = ThumbsColourBox(now, kThumbsRed, strip);
            purpleThumb = ThumbsColourBox(now, kThumbsPurple, strip);
            return !lit.isEmpty() && redThumb.width() > 40 && purpleThumb.width() > 40;
        },
        10s,
        [&](const QImage&) {
            return "a highlight " + std::to_string(lit.width()) + " wide, thumbnails of the red picture " +
                   std::to_string(redThumb.width()) + " and of the purple one " + std::to_string(purpleThumb.width()) +
                   " wide";
        });
    ASSERT_TRUE(browser) << browser.report;
    screen = browser.screen;
    EXPECT_TRUE(lit.contains(purpleThumb)) << "the picture opened last is the active one";
    EXPECT_LT(redThumb.left(), purpleThumb.left()) << "the thumbnails follow the opening order";

    // A click on the first thumbnail brings its picture to the front: the highlight moves to it.
    program.X().Click(redThumb.center().x(), redThumb.center().y());
    EXPECT_TRUE(PollUntil([&] { return highlight().contains(redThumb); }, 10s)) << "the red picture did not become active";
    EXPECT_FALSE(highlight().contains(purpleThumb));

    // The effect browser: the samples show; the third (a warm tint) changes the active picture.
    const QRect above(0, 0, screen.width(), strip.top());
    // The red picture in front, whole: the same count of red in two reads in a row.
    int redBefore = -1;
    const ScreenWait redInFront = program.WaitForScreen(
        "the red picture in front",
        [&](const QImage& now) {
            const int count = ThumbsColourCount(now, kThumbsRed, above);
            const bool same = count == redBefore;
            redBefore = count;
            return same && count > 1000;
        },
        10s);
    ASSERT_TRUE(redInFront) << redInFront.report;
    ChooseMenuEntry(program, table, "WindowsMI", "EffectBrowserTwMI");
    // The samples where they stay: the same row in two reads in a row (the panel docks first).
    std::optional<QPoint> row;
    std::optional<QPoint> lastRow;
    const ScreenWait samples = program.WaitForScreen(
        "the effect samples in their place",
        [&](const QImage& now) {
            row = ThumbsSampleRow(now);
            const bool same = row && row == lastRow;
            lastRow = row;
            return same;
        },
        10s);
    ASSERT_TRUE(samples) << "no effect samples on the screen: " << samples.report;
    program.X().Click(row->x() + 2 * 134 + 67, row->y() + 60);
    EXPECT_TRUE(PollUntil(
        [&] {
            const QImage now = program.X().Grab();
            return ThumbsColourCount(now, kThumbsRed, QRect(0, 0, now.width(), row->y() - 120)) < redBefore / 4;
        },
        20s))
        << "the sample's effect did not change the red picture";
    EXPECT_GT(ThumbsColourCount(program.X().Grab(), kThumbsPurple, above), 1000) << "the other picture stays";
    EXPECT_TRUE(program.Running()) << program.Log();
}

} // namespace
