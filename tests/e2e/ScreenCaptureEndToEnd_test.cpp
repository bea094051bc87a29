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
#include <cstdlib>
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

// Pixels of a grab darker than the dialog's text.
int DarkCaptureE2e(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return count;
}

// Pixels of a grab in a list's selection blue.
int SelectionBlueCaptureE2e(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qBlue(p) > 80 && qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 30 ? 1 : 0;
        }
    return count;
}

// Whether a grab is all one colour, and not the white of a list.
bool PlainFaceCaptureE2e(const QImage& image)
{
    const QRgb face = image.pixel(0, 0) & 0xFFFFFFu;
    if (face == 0xFFFFFFu)
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != face)
                return false;
    return true;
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
        const std::vector<unsigned long> before = ProgramWindowIds(program);
        const QImage screenBefore = program.X().Grab();
        ChooseMenuEntry(program, m_table, "FileMI", "FileCaptureItem");
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        const WindowWait dialog =
            WaitForNewWindow(program, before, QSize(kDialogWidthCaptureE2e, kDialogHeightCaptureE2e), 20s);
        if (!dialog) {
            ADD_FAILURE() << dialog.report;
            return std::nullopt;
        }
        m_dialogId = dialog.window->id;
        const QRect f = dialog.window->frame;
        const int border = (f.width() - kDialogWidthCaptureE2e) / 2;
        const QPoint origin(f.left() + border, f.bottom() + 1 - border - kDialogHeightCaptureE2e);
        // Drawn: its client area no longer shows what stood there before.
        const QRect client(origin, QSize(kDialogWidthCaptureE2e, kDialogHeightCaptureE2e));
        m_dialogClient = client;
        m_underDialog = screenBefore.copy(client);
        const ScreenWait drawn =
            program.WaitForScreenChange("the capture dialog drawn", screenBefore.copy(client), 20s, client);
        if (!drawn) {
            ADD_FAILURE() << drawn.report;
            return std::nullopt;
        }
        return origin;
    }

    // Clicks the option button whose dot stands at (x, y) of the client area and waits until the
    // dot shows it chosen.
    void ChooseOption(ProgramHarness& program, const QPoint& origin, int x, int y, const std::string& what)
    {
        const QPoint dot = origin + QPoint(x, y);
        program.X().Click(dot.x(), dot.y());
        const ScreenWait chosen = program.WaitForScreen(
            what + " chosen", [](const QImage& around) { return DarkCaptureE2e(around) >= 7; }, 20s,
            [](const QImage& around) { return std::to_string(DarkCaptureE2e(around)) + " of 9 dark pixels in its dot"; },
            QRect(dot.x() - 1, dot.y() - 1, 3, 3));
        ASSERT_TRUE(chosen) << chosen.report;
    }

    std::vector<TableMenu> m_table;
    XCaptureClient* m_outside = nullptr;
    unsigned long m_dialogId = 0; // the capture dialog opened last
    QRect m_dialogClient;         // its client area on the screen
    QImage m_underDialog;         // what the screen showed there before it opened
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
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 36, "whole screen"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 308, "save as file")); // the folder box is enabled
    // The folder box: the typed folder shows in it (more or less ink than before than a caret has).
    const QRect folderText(dialog->x() + 118, dialog->y() + 354, 165, 14);
    const int folderInk = DarkCaptureE2e(program.X().Grab(folderText));
    program.X().Click(dialog->x() + 200, dialog->y() + 362);
    ASSERT_TRUE(program.X().Type(folder));
    const ScreenWait typed = program.WaitForScreen(
        "the typed folder in the folder box",
        [&](const QImage& now) { return std::abs(DarkCaptureE2e(now) - folderInk) > 20; }, 20s,
        [&](const QImage& now) {
            return std::to_string(DarkCaptureE2e(now)) + " dark pixels, " + std::to_string(folderInk) + " before";
        },
        folderText);
    ASSERT_TRUE(typed) << typed.report;
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 284, "open as a new picture"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 224, "timer"));
    // The seconds: stepped down from 10 to 2 with the arrow key; the keys have reached the field
    // once its first digit is no longer the 1 of 10.
    const QRect firstDigit(dialog->x() + 107, dialog->y() + 217, 7, 12);
    const QImage ten = program.X().Grab(firstDigit);
    program.X().Click(dialog->x() + 120, dialog->y() + 224);
    for (int i = 0; i < 8; ++i)
        program.X().Key("Down");
    const ScreenWait stepped = program.WaitForScreenChange("the seconds stepped down from 10", ten, 20s, firstDigit);
    ASSERT_TRUE(stepped) << stepped.report;
    program.X().Click(dialog->x() + 143, dialog->y() + 404); // Start
    const std::string dialogStays = WaitForWindowClosed(program, m_dialogId, "the capture dialog");
    ASSERT_TRUE(dialogStays.empty()) << dialogStays;
    // The main window, back in front, has drawn again what the dialog covered.
    const ScreenWait uncovered = program.WaitForScreen(
        "the main window drawn where the dialog stood", [&](const QImage& now) { return now == m_underDialog; }, 20s, {},
        m_dialogClient);
    ASSERT_TRUE(uncovered) << uncovered.report;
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
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 308, "save as file"));
    ASSERT_NO_FATAL_FAILURE(ChooseOption(program, *dialog, 29, 144, "hot key"));
    // The hot-key list drops down below its box with its chosen key in the selection blue.
    const QRect listTop(dialog->x() + 48, dialog->y() + 178, 70, 14);
    const auto describeBlue = [](const QImage& now) {
        return std::to_string(SelectionBlueCaptureE2e(now)) + " pixels in the selection blue";
    };
    program.X().Click(dialog->x() + 80, dialog->y() + 170);
    const ScreenWait dropped = program.WaitForScreen(
        "the hot-key list dropped down", [](const QImage& now) { return SelectionBlueCaptureE2e(now) > 100; }, 20s,
        describeBlue, listTop);
    ASSERT_TRUE(dropped) << dropped.report;
    for (int i = 0; i < 27; ++i) // from F12 (0) to Ctrl + F9 (27)
        program.X().Key("Down");
    program.X().Key("Return");
    // Closed: below the box only the dialog's plain face again, no white of the list.
    const QRect belowBox(dialog->x() + 48, dialog->y() + 181, 70, 7);
    const ScreenWait closed = program.WaitForScreen(
        "the hot-key list closed on its choice", [](const QImage& now) { return PlainFaceCaptureE2e(now); }, 20s,
        [](const QImage& now) {
            return PlainFaceCaptureE2e(now) ? std::string("the plain face") : std::string("the list or other pixels");
        },
        belowBox);
    ASSERT_TRUE(closed) << closed.report;
    program.X().Click(dialog->x() + 143, dialog->y() + 404); // Start
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the dialog did not close; " << program.DescribeWindows();
    // The program takes the hot key from the system in the handler of Start, after the dialog has
    // closed, which nothing on the screen tells: the key is pressed once the program has answered
    // after the dialog went (its handler has returned then).
    const AnswerWait armed = program.WaitForProgramAnswer("the program after the capture dialog closed", 20s);
    ASSERT_TRUE(armed) << armed.report;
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
