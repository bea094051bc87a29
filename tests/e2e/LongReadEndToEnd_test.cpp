// A picture whose genuine pixels take the program seconds to read (a large 16-bit PNG), opened
// with File > Open: once the read has lasted half a second the program shows the wait cursor and
// keeps its window on the screen (an area another program's window uncovers meanwhile shows the
// program's own pixels again, and the program answers the display), a click during the read is
// refused rather than served on the windows the read leaves behind, and after the read the picture
// shows, the cursor is the one from before and clicks are served again.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XCaptureClient.h"
#include "tests/support/XCursorProbe.h"

#include <QImage>
#include <QRgba64>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

constexpr std::uint32_t kCoverLeftLongRead = 0xFF00FF;  // the other program's window: magenta
constexpr std::uint32_t kCoverRightLongRead = 0x00FF00; // and green

// The picture: 5600 x 4200 pixels of 16 bits a channel, red at the top turning blue at the bottom,
// with noise in the low bits of every sample, so that its file holds real data for every pixel and
// its read takes the program seconds.
QImage LongReadPicture()
{
    const int width = 5600;
    const int height = 4200;
    QImage image(width, height, QImage::Format_RGBX64);
    std::uint32_t noise = 12345;
    const auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<quint16>(noise >> 24);
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
        const int blue = static_cast<int>(static_cast<std::int64_t>(y) * 65000 / (height - 1));
        for (int x = 0; x < width; ++x)
            row[x] = QRgba64::fromRgba64(static_cast<quint16>(65000 - blue + next()), next(),
                                         static_cast<quint16>(blue + next()), 65535);
    }
    return image;
}

bool SaveLongReadPicture(const std::string& path)
{
    return LongReadPicture().save(QString::fromStdString(path), "png");
}

// A strongly red pixel (the top of the picture, however small it is shown).
bool RedLongRead(QRgb p)
{
    return qRed(p) > 200 && qBlue(p) < 60;
}

int RedPixelsLongRead(const QImage& screen)
{
    int count = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            count += RedLongRead(screen.pixel(x, y));
    return count;
}

class LongReadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb"); }
    // The other client goes before the X server does (the harness ends the server).
    void TearDown() override
    {
        CloseXCaptureClient(m_cover);
        m_cover = nullptr;
        m_program.reset();
    }

    std::unique_ptr<ProgramHarness> m_program;
    XCaptureClient* m_cover = nullptr;
};

} // namespace

TEST_F(LongReadEndToEnd, TheWindowStaysAliveAndRefusesClicksWhileAPictureIsRead)
{
    m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{}, [](ProgramHarness& p) {
        ASSERT_TRUE(SaveLongReadPicture(p.WorkFolder() + "/long.png"));
    });
    ProgramHarness& program = *m_program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::vector<XWindowInfo> windows = program.ProgramWindows();
    ASSERT_EQ(windows.size(), 1u) << program.DescribeWindows();
    const XWindowInfo main = windows.front();
    const QRect frame = main.frame;

    // The pointer rests on the menu bar right of its captions, where no window the read makes
    // comes; the cursor it shows there now is the program's usual one.
    const std::vector<QRect> captions = MenuBarCaptions(program.X().Grab());
    ASSERT_FALSE(captions.empty()) << "no menu bar captions found";
    const QPoint file = captions.front().center();
    const QPoint rest(frame.right() - 60, file.y());
    program.X().MoveTo(rest.x(), rest.y());
    ASSERT_TRUE(program.WaitForProgramAnswer("the pointer moved"));
    const std::optional<DisplayCursor> usual = CursorOfDisplay(program.DisplayName());
    ASSERT_TRUE(usual) << "the display's cursor cannot be read";

    // Another program's window covers part of the main window; what the program showed there.
    const QRect covered(frame.left() + 40, frame.top() + frame.height() / 2 - 60, 200, 120);
    const QImage programPixels = program.X().Grab(covered);
    m_cover = OpenTwoColourWindow(covered.x(), covered.y(), covered.width(), covered.height(), kCoverLeftLongRead,
                                  kCoverRightLongRead, program.DisplayName().c_str());
    ASSERT_NE(m_cover, nullptr);
    const ScreenWait coverShown = program.WaitForScreen(
        "the other program's window", [&](const QImage& now) { return !SamePixels(now, programPixels); }, 10s, {},
        covered);
    ASSERT_TRUE(coverShown) << coverShown.report;
    const QImage coverPixels = coverShown.screen;

    // File > Open, the picture's host path typed and taken: the read begins as the dialog goes.
    ASSERT_TRUE(program.X().Key("ctrl+o"));
    ASSERT_TRUE(program.WaitForWindowCount(2)) << "Ctrl+O opened no dialog; " << program.DescribeWindows();
    ASSERT_TRUE(program.X().Type(program.WorkFolder() + "/long.png"));
    ASSERT_TRUE(program.X().Key("Return"));

    // The dialog leaves the display (the program handles the display again), and over the main
    // window the pointer shows another cursor than before (the wait cursor, which may be animated)
    // for as long as the read lasts.
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the dialog stayed; " << program.DescribeWindows();
    const auto stillReading = [&] {
        const std::optional<DisplayCursor> now = CursorOfDisplay(program.DisplayName());
        return now && *now != *usual;
    };
    ASSERT_TRUE(PollUntil(stillReading, 20s, 5ms)) << "no wait cursor while the picture was read";

    // The other window goes: the program paints its own pixels there again, during the read.
    CloseXCaptureClient(m_cover);
    m_cover = nullptr;
    QImage uncovered;
    const bool repainted = PollUntil(
        [&] {
            uncovered = program.X().Grab(covered);
            return SamePixels(uncovered, programPixels);
        },
        5s, 10ms);
    ASSERT_TRUE(stillReading()) << "the read ended before the check; the picture is too small for this machine";
    EXPECT_TRUE(repainted) << "the uncovered area did not show the program's pixels during the read; it shows "
                           << (SamePixels(uncovered, coverPixels) ? "the other window still" : "other pixels")
                           << " (" << SaveTestGrab(uncovered, "long-read-uncovered") << ")";

    // A click on the File menu's caption during the read: the program takes it from the display
    // (it answers the display's ping, which comes after the click) while it still reads.
    program.X().Click(file.x(), file.y());
    program.X().MoveTo(rest.x(), rest.y());
    EXPECT_TRUE(program.X().Ping(main.id, 5s)) << "the program did not answer the display during the read";
    ASSERT_TRUE(stillReading()) << "the read ended before the check; the picture is too small for this machine";

    // The read ends: the picture shows, the usual cursor is back, and the click was not served.
    const ScreenWait opened = program.WaitForScreen(
        "the picture's red top", [](const QImage& now) { return RedPixelsLongRead(now) > 500; }, 120s,
        [](const QImage& now) { return std::to_string(RedPixelsLongRead(now)) + " red pixels"; }, frame);
    ASSERT_TRUE(opened) << opened.report;
    ASSERT_TRUE(program.WaitForProgramAnswer("the picture opened"));
    EXPECT_TRUE(PollUntil([&] { return CursorOfDisplay(program.DisplayName()) == usual; }, 10s))
        << "the cursor stayed the wait cursor after the read";
    EXPECT_EQ(program.ProgramWindows().size(), 1u)
        << "the click during the read opened a menu after it; " << program.DescribeWindows();

    // Clicks are served again: the same click drops the File menu down.
    program.X().Click(file.x(), file.y());
    EXPECT_TRUE(program.WaitForWindowCount(2)) << "a click after the read opened no menu; " << program.DescribeWindows();
    program.X().Key("Escape");
}
