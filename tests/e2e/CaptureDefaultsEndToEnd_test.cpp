// Screen capture in a fresh profile, through the built program: File > "Schermafbeelding" with the
// settings as they come (the whole screen, the hot key, opened as a new picture) starts without a
// folder, and the hot key then opens the screen as a new picture. The program's own full-screen
// key F9 is refused as the capture key with a message, and the dialog stays open for another.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/XCaptureClient.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

constexpr std::uint32_t kLeftColourCaptureDefaults = 0xFF00FF;  // magenta
constexpr std::uint32_t kRightColourCaptureDefaults = 0x00FFFF; // cyan
// The capture dialog's client size.
constexpr int kDialogWidthCaptureDefaults = 393;
constexpr int kDialogHeightCaptureDefaults = 418;

int CountColourCaptureDefaults(const QImage& screen, const QRect& area, std::uint32_t colour)
{
    int count = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (screen.pixel(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
    return count;
}

// Pixels of a grab in a list's selection blue.
int SelectionBlueCaptureDefaults(const QImage& image)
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
bool PlainFaceCaptureDefaults(const QImage& image)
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

class CaptureDefaultsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
    }
    // The other client goes before the X server does (the harness ends the server).
    void TearDown() override
    {
        CloseXCaptureClient(m_outside);
        m_outside = nullptr;
        m_program.reset();
    }

    // File > capture; the dialog's client origin (its skinned frame as wide left, right and below).
    std::optional<QPoint> OpenCaptureDialog(ProgramHarness& program)
    {
        const std::vector<unsigned long> before = ProgramWindowIds(program);
        const QImage screenBefore = program.X().Grab();
        ChooseMenuEntry(program, m_table, "FileMI", "FileCaptureItem");
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        const WindowWait dialog = WaitForNewWindowDrawn(
            program, before, screenBefore, QSize(kDialogWidthCaptureDefaults, kDialogHeightCaptureDefaults), 20s);
        if (!dialog) {
            ADD_FAILURE() << dialog.report;
            return std::nullopt;
        }
        const QRect f = dialog.window->frame;
        const int border = (f.width() - kDialogWidthCaptureDefaults) / 2;
        const QPoint origin(f.left() + border, f.bottom() + 1 - border - kDialogHeightCaptureDefaults);
        m_dialogClient = QRect(origin, QSize(kDialogWidthCaptureDefaults, kDialogHeightCaptureDefaults));
        m_underDialog = screenBefore.copy(m_dialogClient);
        return origin;
    }

    // Drops the hot-key list down, moves its choice with `key` pressed `times` and takes it with
    // Return: each step waited for on the screen (the list's selection below its box, then the
    // dialog's plain face there again).
    void ChooseHotKey(ProgramHarness& program, const QPoint& origin, const std::string& key, int times)
    {
        const QRect listTop(origin.x() + 48, origin.y() + 178, 70, 14);
        program.X().Click(origin.x() + 80, origin.y() + 170);
        const ScreenWait dropped = program.WaitForScreen(
            "the hot-key list dropped down", [](const QImage& now) { return SelectionBlueCaptureDefaults(now) > 100; },
            20s,
            [](const QImage& now) {
                return std::to_string(SelectionBlueCaptureDefaults(now)) + " pixels in the selection blue";
            },
            listTop);
        ASSERT_TRUE(dropped) << dropped.report;
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(program.X().Key(key));
        ASSERT_TRUE(program.X().Key("Return"));
        const QRect belowBox(origin.x() + 48, origin.y() + 181, 70, 7);
        const ScreenWait closed = program.WaitForScreen(
            "the hot-key list closed on its choice", [](const QImage& now) { return PlainFaceCaptureDefaults(now); }, 20s,
            [](const QImage& now) {
                return PlainFaceCaptureDefaults(now) ? std::string("the plain face") : std::string("the list or other pixels");
            },
            belowBox);
        ASSERT_TRUE(closed) << closed.report;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    XCaptureClient* m_outside = nullptr;
    QRect m_dialogClient; // the capture dialog's client area on the screen
    QImage m_underDialog; // what the screen showed there before it opened
};

} // namespace

TEST_F(CaptureDefaultsEndToEnd, TheDefaultsStartAndTheHotKeyOpensTheScreenAsANewPicture)
{
    // A fresh profile with one picture open, as a new user has (the File menu then lists it as
    // recent, as the menu table counts).
    const QImage picture = EndToEndPicture();
    m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
        ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
    });
    ProgramHarness& program = *m_program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    // Another program's window: magenta on the left, cyan on the right.
    const QRect outside(700, 600, 300, 200);
    m_outside = OpenTwoColourWindow(outside.x(), outside.y(), outside.width(), outside.height(),
                                    kLeftColourCaptureDefaults, kRightColourCaptureDefaults, program.DisplayName().c_str());
    ASSERT_NE(m_outside, nullptr);
    const auto outsideWhole = [&](const QImage& now) {
        return CountColourCaptureDefaults(now, outside, kLeftColourCaptureDefaults) == 150 * 200;
    };
    const auto describeOutside = [&](const QImage& now) {
        return std::to_string(CountColourCaptureDefaults(now, outside, kLeftColourCaptureDefaults)) + " magenta pixels";
    };
    const ScreenWait outsideShown =
        program.WaitForScreen("the other program's window, its magenta half whole", outsideWhole, 20s, describeOutside);
    ASSERT_TRUE(outsideShown) << outsideShown.report;

    std::optional<QPoint> dialog = OpenCaptureDialog(program);
    ASSERT_TRUE(dialog) << "File > capture opened no window\n" << program.Log();
    const std::size_t withDialog = program.ProgramWindows().size();

    // F9, the program's full-screen key, as the capture key: refused with a message box; the
    // dialog stays.
    // The hot-key list drops down with F12 selected.
    ASSERT_NO_FATAL_FAILURE(ChooseHotKey(program, *dialog, "Down", 3));
    const std::vector<unsigned long> dialogIds = ProgramWindowIds(program);
    const QImage beforeStart = program.X().Grab();
    program.X().Click(dialog->x() + 143, dialog->y() + 404); // Start
    const WindowWait refusal = WaitForNewWindowDrawn(program, dialogIds, beforeStart, QSize(), 20s);
    ASSERT_TRUE(refusal) << "F9 was taken as the capture key without a word; " << refusal.report << "\n" << program.Log();
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, withDialog)) << "the message stayed";
    // A dialog that closed after its message would be gone once the program has answered.
    const AnswerWait afterMessage = program.WaitForProgramAnswer("the program after the message");
    ASSERT_TRUE(afterMessage) << afterMessage.report;
    EXPECT_EQ(program.ProgramWindows().size(), withDialog) << "the capture dialog stays open";

    // Back to the default, F12, and Start: the dialog closes although no folder was ever chosen.
    ASSERT_NO_FATAL_FAILURE(ChooseHotKey(program, *dialog, "Up", 3));
    program.X().Click(dialog->x() + 143, dialog->y() + 404); // Start
    ASSERT_TRUE(WaitForWindowsAtMost(program, withDialog - 1))
        << "Start did not close the dialog (it asks for a folder it does not need)\n" << program.Log();
    // The main window, back in front, has drawn again what the dialog covered (above the other
    // program's window, which the main window now hides).
    const QRect uncoveredArea(m_dialogClient.left(), m_dialogClient.top(), m_dialogClient.width(),
                              std::min(m_dialogClient.height(), outside.top() - m_dialogClient.top()));
    const QImage underDialog = m_underDialog.copy(uncoveredArea.translated(-m_dialogClient.topLeft()));
    const ScreenWait uncovered = program.WaitForScreen(
        "the main window drawn where the dialog stood", [&](const QImage& now) { return now == underDialog; }, 20s, {},
        uncoveredArea);
    ASSERT_TRUE(uncovered) << uncovered.report;

    // The hot key: the screen, with the other program's window, opens as a new picture.
    RaiseXCaptureClient(m_outside);
    const ScreenWait raised =
        program.WaitForScreen("the other program's window raised, its magenta half whole", outsideWhole, 20s, describeOutside);
    ASSERT_TRUE(raised) << raised.report;
    // The program takes the hot key from the system in the handler of Start, after the dialog has
    // closed, which nothing on the screen tells: the key is pressed once the program has answered
    // after the dialog went (its handler has returned then).
    const AnswerWait armed = program.WaitForProgramAnswer("the program after the capture dialog closed", 20s);
    ASSERT_TRUE(armed) << armed.report;
    ASSERT_TRUE(program.X().Key("F12"));
    const auto copied = [&](const QImage& screen, std::uint32_t colour) {
        return CountColourCaptureDefaults(screen, screen.rect(), colour) - CountColourCaptureDefaults(screen, outside, colour);
    };
    const bool opened = PollUntil(
        [&] {
            const QImage screen = program.X().Grab();
            return copied(screen, kLeftColourCaptureDefaults) > 2000 && copied(screen, kRightColourCaptureDefaults) > 2000;
        },
        20s);
    EXPECT_TRUE(opened) << "F12 opened no picture with the captured screen\n" << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
