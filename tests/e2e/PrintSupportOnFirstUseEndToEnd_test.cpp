// The system's printers come through a module of their own that the program loads when a print
// dialog first needs them: the built program shows its main window without it (nor Qt's widgets,
// which it brings along) in its memory; the print layout's "Setup..." dialog then works and the
// module is loaded.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <optional>
#include <string>

namespace {

using namespace lwtest;

bool MapsPrintSupportE2e(const std::string& maps, const char* library)
{
    return maps.find(std::string("/") + library) != std::string::npos;
}

// The print layout window's tool bar: the first row below the window's top whose middle part is one
// run of the panel's light face colour; its left end in screen coordinates.
std::optional<QPoint> ToolbarPrintSupportE2e(const QImage& screen, const QRect& frame)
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

TEST(PrintSupportOnFirstUseEndToEnd, TheStartLoadsNoPrintSupportAndThePrintDialogLoadsItWhenFirstShown)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    const std::string atStart = ProgramMappedFiles(program.ProgramPid());
    ASSERT_FALSE(atStart.empty());
    // The window system's own library is there; the print support and Qt's widgets are not.
    EXPECT_TRUE(MapsPrintSupportE2e(atStart, "liblwplatform.so"));
    EXPECT_FALSE(MapsPrintSupportE2e(atStart, "liblwprintsupport.so"));
    EXPECT_FALSE(MapsPrintSupportE2e(atStart, "libQt6PrintSupport.so"));
    EXPECT_FALSE(MapsPrintSupportE2e(atStart, "libQt6Widgets.so"));

    // Ctrl+P: the print layout window; "Setup...": the print dialog with the printer list.
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(program);
    const std::size_t before = beforeIds.size();
    ASSERT_TRUE(program.X().Key("ctrl+p"));
    const WindowWait layout = WaitForNewWindow(program, beforeIds, QSize(), 20s);
    ASSERT_TRUE(layout) << "Ctrl+P opened no window; " << layout.report << "\n" << program.Log();
    std::optional<QPoint> client;
    const ScreenWait toolbar = program.WaitForScreen(
        "the print layout window's tool bar",
        [&](const QImage& screen) {
            return (client = ToolbarPrintSupportE2e(screen, layout.window->frame)).has_value();
        },
        20s);
    ASSERT_TRUE(toolbar) << toolbar.report;
    const std::vector<unsigned long> withLayout = ProgramWindowIds(program);
    program.X().Click(client->x() + 180, client->y() + 14);
    const WindowWait dialog = WaitForNewWindow(program, withLayout, QSize(), 20s);
    ASSERT_TRUE(dialog) << "Setup... showed no print dialog; " << dialog.report << "\n" << program.Log();

    const std::string withDialog = ProgramMappedFiles(program.ProgramPid());
    EXPECT_TRUE(MapsPrintSupportE2e(withDialog, "liblwprintsupport.so"));
    EXPECT_TRUE(MapsPrintSupportE2e(withDialog, "libQt6PrintSupport.so"));

    // The dialog closes as ever (Return chooses the PDF printer).
    ASSERT_TRUE(program.X().Key("Return"));
    const std::string stays = WaitForWindowClosed(program, dialog.window->id, "the print dialog", 20s);
    EXPECT_TRUE(stays.empty()) << stays;
    EXPECT_TRUE(WaitForWindowsAtMost(program, before + 1));
    EXPECT_TRUE(program.Running()) << program.Log();
}
