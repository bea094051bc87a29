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
        const std::size_t before = program.ProgramWindows().size();
        ChooseMenuEntry(program, m_table, "FileMI", "FileCaptureItem");
        if (::testing::Test::HasFatalFailure())
            return std::nullopt;
        const std::optional<XWindowInfo> dialog = NewestWindowOnceShown(program, before + 1);
        if (!dialog)
            return std::nullopt;
        const QRect f = dialog->frame;
        const int border = (f.width() - kDialogWidthCaptureDefaults) / 2;
        return QPoint(f.left() + border, f.bottom() + 1 - border - kDialogHeightCaptureDefaults);
    }

    void Click(ProgramHarness& program, const QPoint& origin, int x, int y)
    {
        program.X().Click(origin.x() + x, origin.y() + y);
        program.SettledScreen(2s);
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    XCaptureClient* m_outside = nullptr;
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
    program.SettledScreen();

    std::optional<QPoint> dialog = OpenCaptureDialog(program);
    ASSERT_TRUE(dialog) << "File > capture opened no window\n" << program.Log();
    const std::size_t withDialog = program.ProgramWindows().size();

    // F9, the program's full-screen key, as the capture key: refused with a message box; the
    // dialog stays.
    Click(program, *dialog, 80, 170); // the hot-key list drops down, F12 selected
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    program.SettledScreen(2s);
    Click(program, *dialog, 143, 404); // Start
    const std::optional<XWindowInfo> refusal = NewestWindowOnceShown(program, withDialog + 1);
    ASSERT_TRUE(refusal) << "F9 was taken as the capture key without a word\n" << program.Log();
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, withDialog)) << "the message stayed";
    EXPECT_EQ(program.ProgramWindows().size(), withDialog) << "the capture dialog stays open";

    // Back to the default, F12, and Start: the dialog closes although no folder was ever chosen.
    Click(program, *dialog, 80, 170);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(program.X().Key("Up"));
    ASSERT_TRUE(program.X().Key("Return"));
    program.SettledScreen(2s);
    Click(program, *dialog, 143, 404); // Start
    ASSERT_TRUE(WaitForWindowsAtMost(program, withDialog - 1))
        << "Start did not close the dialog (it asks for a folder it does not need)\n" << program.Log();

    // The hot key: the screen, with the other program's window, opens as a new picture.
    RaiseXCaptureClient(m_outside);
    program.SettledScreen(2s);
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
