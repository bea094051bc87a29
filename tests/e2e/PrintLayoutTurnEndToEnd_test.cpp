// Turning the page of the print layout keeps the pictures placed on it: File > "Verschillende
// afbeeldingen afdrukken" with a picture open, the picture dragged from the list onto the page, then
// "Setup..." and landscape in the print dialog: the picture is still on the (turned) page, as it is
// after turning it back.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

const QRgb kColourLayoutTurn = qRgb(230, 120, 20);

bool NearLayoutTurn(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 10 && std::abs(qGreen(a) - qGreen(b)) <= 10 && std::abs(qBlue(a) - qBlue(b)) <= 10;
}

// The pixels near the picture's colour in an area, and their bounding box.
int CountLayoutTurn(const QImage& screen, const QRect& area, QRect* box = nullptr)
{
    int n = 0;
    QRect found;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (NearLayoutTurn(screen.pixel(x, y), kColourLayoutTurn)) {
                ++n;
                found |= QRect(x, y, 1, 1);
            }
    if (box)
        *box = found;
    return n;
}

// The toolbar of the print layout window: the first row below the window's top whose middle part
// is one run of the panel's light face colour; its top-left corner in screen coordinates.
std::optional<QPoint> ToolbarLayoutTurn(const QImage& screen, const QRect& frame)
{
    for (int y = frame.top() + 1; y < frame.top() + 80 && y < screen.height(); ++y) {
        const QRgb face = screen.pixel(frame.left() + 300, y);
        bool run = true;
        for (int x = frame.left() + 250; x < frame.left() + 400 && run; ++x)
            run = screen.pixel(x, y) == face;
        if (!run || qGray(face) < 150 || qBlue(face) > qRed(face))
            continue;
        for (int x = frame.left(); x < frame.left() + 40; ++x)
            if (screen.pixel(x, y) == face)
                return QPoint(x, y);
    }
    return std::nullopt;
}

} // namespace

TEST(PrintLayoutTurnEndToEnd, TurningThePageKeepsThePlacedPicture)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(kColourLayoutTurn);
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(WaitForPictureOnScreen(program, picture)) << program.Log();
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    const std::size_t before = beforeIds.size();

    ChooseMenuEntry(program, table, "FileMI", "LayoutPrintItem");
    const WindowWait window = WaitForNewWindow(program, beforeIds, QSize(), 20s);
    ASSERT_TRUE(window) << "the command opened no window; " << window.report << "\n" << program.Log();
    const QRect frame = window.window->frame;
    const QRect list(frame.left(), frame.top() + 60, 150, frame.height() - 200);
    const QRect page(frame.left() + 170, frame.top() + 60, frame.width() - 180, frame.height() - 200);

    // The thumbnail in the list, dragged onto the middle of the page.
    QRect thumb;
    // Listed where it stays: the same box for a quarter of a second.
    QRect lastThumb;
    std::chrono::steady_clock::time_point thumbSince;
    const ScreenWait listed = program.WaitForScreen(
        "the open picture listed in its place",
        [&](const QImage& now) {
            const bool shown = CountLayoutTurn(now, list, &thumb) > 64 * 48 / 2;
            const auto at = std::chrono::steady_clock::now();
            if (!shown || thumb != lastThumb)
                thumbSince = at;
            lastThumb = shown ? thumb : QRect();
            return shown && at - thumbSince >= 250ms;
        },
        20s);
    ASSERT_TRUE(listed) << "the open picture is not listed; " << listed.report << "\n" << program.Log();
    // The list takes a drag once the window has finished what its opening began, which nothing on
    // the screen tells apart from the listed picture: the drag starts once the program has answered
    // after the listing.
    const AnswerWait ready = program.WaitForProgramAnswer("the print layout window after its listing", 20s);
    ASSERT_TRUE(ready) << ready.report;
    program.X().Drag(thumb.center().x(), thumb.center().y(), page.center().x(), page.center().y(), 20);
    ASSERT_TRUE(PollUntil([&] { return CountLayoutTurn(program.X().Grab(), page) > 30; }, 20s))
        << "the dragged picture is not on the page\n" << program.Log();
    std::optional<QPoint> toolbar;
    const ScreenWait toolbarShown = program.WaitForScreen(
        "the print layout window's tool bar",
        [&](const QImage& now) { return (toolbar = ToolbarLayoutTurn(now, frame)).has_value(); }, 20s);
    ASSERT_TRUE(toolbar) << "no tool bar in the print layout window; " << toolbarShown.report;

    // "Setup...": the print dialog; the orientation's group is the fourth stop of the Tab key
    // (printer, paper, quality, orientation); Down chooses the other orientation; Return is OK.
    for (const char* turn : {"landscape", "portrait again"}) {
        SCOPED_TRACE(turn);
        // The page as drawn now: the same for a quarter of a second with the picture on it.
        QImage lastPage;
        std::chrono::steady_clock::time_point pageSince;
        const ScreenWait pageDrawn = program.WaitForScreen(
            "the page drawn with the picture on it",
            [&](const QImage& now) {
                const auto at = std::chrono::steady_clock::now();
                const QImage shownPage = now.copy(page);
                if (shownPage != lastPage)
                    pageSince = at;
                lastPage = shownPage;
                return CountLayoutTurn(now, page) > 30 && at - pageSince >= 250ms;
            },
            20s);
        ASSERT_TRUE(pageDrawn) << pageDrawn.report;
        const QImage shownBefore = pageDrawn.screen;
        const std::vector<unsigned long> withLayout = ProgramWindowIds(program);
        program.X().Click(toolbar->x() + 180, toolbar->y() + 14);
        const WindowWait dialog = WaitForNewWindowDrawn(program, withLayout, shownBefore, QSize(), 20s);
        ASSERT_TRUE(dialog) << "Setup... showed no print dialog; " << dialog.report;
        const QImage dialogBefore = program.X().Grab(dialog.window->frame);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(program.X().Key("Tab"));
        ASSERT_TRUE(program.X().Key(std::string(turn) == "landscape" ? "Down" : "Up"));
        // The keys reached the dialog: it shows the focus moved and the other orientation.
        const ScreenWait keyed =
            program.WaitForScreenChange("the print dialog after the keys", dialogBefore, 20s, dialog.window->frame);
        ASSERT_TRUE(keyed) << keyed.report;
        ASSERT_TRUE(program.X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsAtMost(program, before + 1)) << "the print dialog stayed open";
        // The page turned (the preview changed) and the picture is still on it.
        QImage shown;
        ASSERT_TRUE(PollUntil(
            [&] {
                shown = program.X().Grab();
                return shown.copy(page) != shownBefore.copy(page);
            },
            20s))
            << "the page did not turn";
        // The turned page drawn whole: the picture on it.
        const ScreenWait kept = program.WaitForScreen(
            "the turned page with the picture on it",
            [&](const QImage& now) { return now.copy(page) != shownBefore.copy(page) && CountLayoutTurn(now, page) > 30; },
            20s,
            [&](const QImage& now) { return std::to_string(CountLayoutTurn(now, page)) + " pixels of the picture on the page"; });
        EXPECT_TRUE(kept) << "the picture was taken off the page; " << kept.report;
    }
    EXPECT_TRUE(program.Running()) << program.Log();
}
