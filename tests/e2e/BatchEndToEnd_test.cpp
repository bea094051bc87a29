// The batch converter in the built program, driven as a user drives it: File > Batchverwerking,
// two pictures added through the open dialog, "Verticaal spiegelen" moved into the action list,
// PNG chosen as the type, a destination typed, Start, and OK in the run window. The converted
// files must stand in the destination with the flipped pixels.
#include <gtest/gtest.h>

#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace lwtest;

// The client sizes of the converter and its run window; their frames are centred around them.
constexpr int kBatchClientWidth = 484;
constexpr int kBatchClientHeight = 500;
constexpr int kRunClientWidth = 377;
constexpr int kRunClientHeight = 288;

// The client area's top left of a skinned dialog on the screen: the frame's side borders are
// equal, the title bar takes the rest of the height above the client.
QPoint ClientOrigin(const QRect& frame, int clientWidth, int clientHeight)
{
    const int side = (frame.width() - clientWidth) / 2;
    const int top = frame.height() - clientHeight - side;
    return frame.topLeft() + QPoint(side, top);
}

// The PNG line of the converter's type list: the writable formats in the load service's order.
int PngLineOfTypeList()
{
    LoaderSrv service;
    LoaderSrv* previous = SetCurrentLoaderSrv(&service);
    const SaveFileDlgFilter filter;
    const int index = filter.IndexOf(ImageFormatPNG);
    SetCurrentLoaderSrv(previous);
    return index;
}

QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(BatchEndToEnd, TwoPicturesFlippedIntoPngThroughTheFileMenu)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    const MenuPlace batch = FindMenuPlace(table, "FileMI", "BatchItem");
    ASSERT_GE(batch.entry, 0) << "File > Batchverwerking not in the menu table";
    const int pngLine = PngLineOfTypeList();
    ASSERT_GE(pngLine, 0);

    const QImage first = EndToEndPicture();
    const QImage second = Inverted(EndToEndPicture()).scaled(31, 17);
    // Started with a picture, as the menu table lists the File menu (with its recent file entry).
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        first.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        first.save(QString::fromStdString(p.WorkFolder() + "/first.png"));
        second.save(QString::fromStdString(p.WorkFolder() + "/second.bmp"), "BMP");
        std::filesystem::create_directories(p.WorkFolder() + "/out");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string out = program.WorkFolder() + "/out";

    // File > Batchverwerking opens the converter.
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(batch.menu));
        ASSERT_TRUE(menus.Highlight(batch.entry, -1));
        ASSERT_TRUE(menus.Choose());
    }
    const auto windows = program.WaitForWindowCount(2);
    ASSERT_TRUE(windows) << "File > Batchverwerking opened no window; " << program.Log();
    program.SettledScreen();
    const XWindowInfo dialog = program.ProgramWindows().back();
    const QPoint c = ClientOrigin(dialog.frame, kBatchClientWidth, kBatchClientHeight);
    SaveScreenshot(program.SettledScreen(), "batch_dialog_program.png");
    auto click = [&](int x, int y) {
        program.X().Click(c.x() + x, c.y() + y);
        program.SettledScreen(2s);
    };

    // "Afbeelding toevoegen...": both pictures by their host paths in the open dialog.
    click(4 + 344 + 62, 0 + 16 + 12);
    ASSERT_TRUE(program.WaitForWindowCount(3)) << "no open dialog; frame " << dialog.frame.x() << ","
                                                << dialog.frame.y() << " " << dialog.frame.width() << "x"
                                                << dialog.frame.height() << " " << dialog.name;
    program.SettledScreen();
    ASSERT_TRUE(program.X().Type("\"" + program.WorkFolder() + "/first.png\" \"" + program.WorkFolder() + "/second.bmp\""));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s)) << "the open dialog stays";
    program.SettledScreen();

    // The tree: its first node, five down is "Verticaal spiegelen"; "-->" adds it.
    click(4 + 8 + 40, 152 + 16 + 8);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    program.SettledScreen(2s);
    click(4 + 216 + 40, 152 + 24 + 12);

    // The type: the PNG line of the drop-down list.
    click(4 + 112 + 100, 364 + 18 + 10);
    for (int i = 0; i < pngLine; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    program.SettledScreen(2s);

    // The destination, typed into its box.
    click(4 + 112 + 100, 364 + 50 + 10);
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Type(lwplatform::FromHostPath(out)));
    program.SettledScreen(2s);

    // Start: the run window converts both files.
    click(8 + 36, 472 + 12);
    const std::string firstOut = out + "/first.png";
    const std::string secondOut = out + "/second.png";
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(firstOut) && std::filesystem::exists(secondOut); }, 30s))
        << "the run wrote no PNG files; " << program.Log();
    // The run window with its log after the run.
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    const QImage screen = program.SettledScreen();
    SaveScreenshot(screen, "batch_run_program.png");
    const XWindowInfo run = program.ProgramWindows().back();
    EXPECT_NE(run.id, dialog.id) << "the run window replaces the hidden converter";

    QImage a(QString::fromStdString(firstOut));
    QImage b(QString::fromStdString(secondOut));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(Rgb(a), Rgb(first.mirrored(false, true))) << "first.png flipped";
    EXPECT_EQ(Rgb(b), Rgb(second.mirrored(false, true))) << "second.bmp flipped";

    // OK closes the run window and with it the converter.
    const QPoint r = ClientOrigin(run.frame, kRunClientWidth, kRunClientHeight);
    program.X().Click(r.x() + 8 + 36, r.y() + 256 + 12);
    EXPECT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 1; }, 10s)) << "the run window stays";
    EXPECT_TRUE(program.Running()) << program.Log();
}
