// Screen capture through the built program, driven as a user does: File > "Schermafbeelding" opens
// the capture options; the whole screen after a delay of 2 seconds opens as a new picture that
// holds another program's window; then Ctrl+F9 as the hot key saves the screen into a folder.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/XCaptureClient.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lwtest;

constexpr std::uint32_t kLeftColourCaptureE2e = 0xFF00FF;  // magenta
constexpr std::uint32_t kRightColourCaptureE2e = 0x00FFFF; // cyan
// The capture dialog's client size.
constexpr int kDialogWidthCaptureE2e = 393;
constexpr int kDialogHeightCaptureE2e = 418;

// The pixels of the colour in the area, and the mean x of those pixels.
int CountCaptureE2e(const QImage& screen, const QRect& area, std::uint32_t colour, double* meanX = nullptr)
{
    int count = 0;
    double sumX = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFFu) == colour) {
                ++count;
                sumX += x;
            }
    if (meanX)
        *meanX = count ? sumX / count : 0;
    return count;
}

std::string RunCaptureE2e(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class ScreenCaptureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        LW_REQUIRE_OUTSIDE(access("/usr/bin/identify", X_OK) == 0, "ImageMagick's identify");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }
    void TearDown() override
    {
        CloseXCaptureClient(m_outside);
        m_outside = nullptr;
    }

    // Opens the capture dialog from the menu; the point of its client area's top left corner (the
    // skinned frame is as wide on the left, right and bottom, the caption above).
    std::optional<QPoint> OpenCaptureDialog(ProgramHarness& program)
    {
        const std::size_t before = program.ProgramWindows().size();
        ChooseMenuEntry(program, m_table, "FileMI", "FileCaptureItem");
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        const std::optional<XWindowInfo> dialog = NewestWindowOnceShown(program, before + 1);
        if (!dialog)
            return std::nullopt;
        const QRect f = dialog->frame;
        const int border = (f.width() - kDialogWidthCaptureE2e) / 2;
        return QPoint(f.left() + border, f.bottom() + 1 - border - kDialogHeightCaptureE2e);
    }

    void Click(ProgramHarness& program, const QPoint& origin, int x, int y)
    {
        program.X().Click(origin.x() + x, origin.y() + y);
        program.SettledScreen(2s);
    }

    std::vector<TableMenu> m_table;
    XCaptureClient* m_outside = nullptr;
};

} // namespace

TEST_F(ScreenCaptureEndToEnd, DelayedCaptureOpensThePictureAndTheHotKeySavesIntoTheFolder)
{
    // A picture on the command line, as a user has one open (and the File menu lists it as recent).
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string folder = program.WorkFolder() + "/captures";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    // Another program's window, on top of everything: magenta on the left, cyan on the right.
    // Placed so that the zoomed copy in the picture window lies mostly beside it.
    const QRect outside(60, 100, 300, 200);
    m_outside = OpenTwoColourWindow(outside.x(), outside.y(), outside.width(), outside.height(), kLeftColourCaptureE2e,
                                    kRightColourCaptureE2e, program.DisplayName().c_str());
    ASSERT_NE(m_outside, nullptr);
    const ScreenWait outsideShown = program.WaitForScreen(
        "the other program's window, its magenta half whole",
        [](const QImage& now) { return CountCaptureE2e(now, now.rect(), kLeftColourCaptureE2e) == 150 * 200; }, 10s,
        [](const QImage& now) {
            return std::to_string(CountCaptureE2e(now, now.rect(), kLeftColourCaptureE2e)) + " magenta pixels";
        });
    ASSERT_TRUE(outsideShown) << outsideShown.report;

    // The whole screen, after 2 seconds, opened as a new picture. The folder for the later saved
    // capture is typed while "save" is chosen, then "open" is chosen.
    std::optional<QPoint> dialog = OpenCaptureDialog(program);
    ASSERT_TRUE(dialog) << "File > capture opened no window\n" << program.Log();
    Click(program, *dialog, 29, 36);   // whole screen
    Click(program, *dialog, 29, 308);  // save as file: the folder box is enabled
    Click(program, *dialog, 200, 362); // the folder box
    ASSERT_TRUE(program.X().Type(folder));
    Click(program, *dialog, 29, 284);  // open as a new picture
    Click(program, *dialog, 29, 224);  // timer
    Click(program, *dialog, 120, 224); // the seconds: stepped down from 10 to 2 with the arrow key
    for (int i = 0; i < 8; ++i)
        program.X().Key("Down");
    program.SettledScreen(2s);
    Click(program, *dialog, 143, 404); // Start
    // The other program's window is brought to the front again, as its user would.
    RaiseXCaptureClient(m_outside);
    // After the delay the screen (with the outside window) opens in a picture window: the window's
    // colours show twice, magenta left of cyan in the copy as well.
    const auto copied = [&](const QImage& screen, std::uint32_t colour) {
        return CountCaptureE2e(screen, screen.rect(), colour) - CountCaptureE2e(screen, outside, colour);
    };
    const ScreenWait opened = program.WaitForScreen(
        "a picture window with the captured screen",
        [&](const QImage& screen) {
            return copied(screen, kLeftColourCaptureE2e) > 2000 && copied(screen, kRightColourCaptureE2e) > 2000;
        },
        30s,
        [&](const QImage& screen) {
            return std::to_string(copied(screen, kLeftColourCaptureE2e)) + " magenta and " +
                   std::to_string(copied(screen, kRightColourCaptureE2e)) + " cyan pixels outside the other window";
        });
    ASSERT_TRUE(opened) << "no picture window with the captured screen; " << opened.report << "\n" << program.Log();
    CloseXCaptureClient(m_outside);
    m_outside = nullptr;
    // The copy in the picture window once the other window has gone: both colours, magenta left.
    ASSERT_TRUE(PollUntil(
        [&] {
            for (const XWindowInfo& w : program.X().Windows())
                if (w.frame == outside)
                    return false;
            return true;
        },
        10s))
        << "the other program's window stays";
    double left = 0, right = 0;
    int leftCount = 0, rightCount = 0;
    const ScreenWait captured = program.WaitForScreen(
        "the captured colours in the picture window, magenta left of cyan",
        [&](const QImage& now) {
            leftCount = CountCaptureE2e(now, now.rect(), kLeftColourCaptureE2e, &left);
            rightCount = CountCaptureE2e(now, now.rect(), kRightColourCaptureE2e, &right);
            return leftCount > 2000 && rightCount > 2000 && left < right;
        },
        10s,
        [&](const QImage&) {
            return std::to_string(leftCount) + " magenta pixels around x " + std::to_string(left) + ", " +
                   std::to_string(rightCount) + " cyan around x " + std::to_string(right);
        });
    EXPECT_TRUE(captured) << captured.report;

    // Ctrl+F9 as the hot key, saving into the folder typed before (first in the folder list).
    dialog = OpenCaptureDialog(program);
    ASSERT_TRUE(dialog) << "File > capture opened no window the second time";
    Click(program, *dialog, 29, 308); // save as file
    Click(program, *dialog, 29, 144); // hot key
    Click(program, *dialog, 80, 170); // the hot-key list drops down
    for (int i = 0; i < 27; ++i)      // from F12 (0) to Ctrl + F9 (27)
        program.X().Key("Down");
    program.X().Key("Return");
    program.SettledScreen(2s);
    Click(program, *dialog, 143, 404); // Start
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the dialog did not close";
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("ctrl+F9"));
    // The first capture of the folder is number 1.
    const std::string saved = folder + "/Schermafbeelding001.jpg";
    const bool written =
        PollUntil([&] { return std::filesystem::exists(saved) && std::filesystem::file_size(saved) > 0; }, 20s);
    ASSERT_TRUE(written) << "Ctrl+F9 saved nothing\n" << program.Log();
    // The file may still be written: identify reads it once it is whole.
    std::string identified;
    PollUntil(
        [&] {
            identified = RunCaptureE2e("/usr/bin/identify -format '%m %w %h' '" + saved + "' 2>/dev/null");
            return identified == "JPEG 1280 1024";
        },
        10s);
    EXPECT_EQ(identified, "JPEG 1280 1024");
}
