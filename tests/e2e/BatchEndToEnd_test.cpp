// The batch converter in the built program, driven as a user drives it: File > Batchverwerking,
// pictures added through the open dialog, the actions taken from the tree or from a script in the
// program folder's "Scripts", PNG chosen as the type, a destination typed, Start, and OK in the
// run window. The converted files must stand in the destination with the pixels of the actions.
#include <gtest/gtest.h>

#include "browser/BatchAction.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/EndToEndSteps.h"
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

// The tint effect, as the program's Effects menu offers it.
constexpr EffectId kBatchE2ETint = 51;

// The picture's background as 0xAARRGGBB rows.
std::vector<std::uint32_t> BatchE2EPixels(const LW::Picture& p)
{
    const PixMapARGB32* map = p.GetLayer(0)->GetPixMap();
    return std::vector<std::uint32_t>(map->GetBits(), map->GetBits() + static_cast<std::size_t>(p.GetWidth()) * p.GetHeight());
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
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage screenBefore = program.X().Grab();
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(batch.menu));
        ASSERT_TRUE(menus.Highlight(batch.entry, -1));
        ASSERT_TRUE(menus.Choose());
    }
    const WindowWait converter = WaitForNewWindowDrawn(program, mainOnly, screenBefore, QSize(), 30s);
    ASSERT_TRUE(converter) << "File > Batchverwerking opened no window; " << converter.report << "\n" << program.Log();
    const XWindowInfo dialog = *converter.window;
    const QPoint c = ClientOrigin(dialog.frame, kBatchClientWidth, kBatchClientHeight);
    SaveScreenshot(program.X().Grab(), "batch_dialog_program.png");
    auto click = [&](int x, int y) {
        program.X().Click(c.x() + x, c.y() + y);
        program.SettledScreen(2s);
    };

    // "Afbeelding toevoegen...": both pictures by their host paths in the open dialog.
    std::vector<unsigned long> withConverter = mainOnly;
    withConverter.push_back(dialog.id);
    const QImage beforeOpen = program.X().Grab();
    program.X().Click(c.x() + 4 + 344 + 62, c.y() + 0 + 16 + 12);
    const WindowWait open = WaitForNewWindowDrawn(program, withConverter, beforeOpen, QSize(), 30s);
    ASSERT_TRUE(open) << "no open dialog; frame " << dialog.frame.x() << "," << dialog.frame.y() << " "
                      << dialog.frame.width() << "x" << dialog.frame.height() << " " << dialog.name << "; " << open.report;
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
    // Each output once it is whole: it reads as a picture.
    QImage a, b;
    const FileWait firstWritten = WaitForFile(
        firstOut, [&](const std::string& f) { return !(a = QImage(QString::fromStdString(f))).isNull(); }, 30s);
    ASSERT_TRUE(firstWritten) << "the run wrote no PNG files; " << firstWritten.report << "\n" << program.Log();
    const FileWait secondWritten = WaitForFile(
        secondOut, [&](const std::string& f) { return !(b = QImage(QString::fromStdString(f))).isNull(); }, 30s);
    ASSERT_TRUE(secondWritten) << "the run wrote no PNG files; " << secondWritten.report << "\n" << program.Log();
    // The run window with its log after the run, in place of the converter.
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    WindowMatch runMatch;
    runMatch.except = withConverter;
    const WindowWait runWait = program.WaitForWindow(runMatch, 20s);
    ASSERT_TRUE(runWait) << "the run window replaces the hidden converter; " << runWait.report;
    const XWindowInfo run = *runWait.window;
    EXPECT_NE(run.id, dialog.id) << "the run window replaces the hidden converter";
    SaveScreenshot(program.X().Grab(), "batch_run_program.png");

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

// A script in the program folder's "Scripts" with "Verticaal spiegelen" and the tint effect: loaded
// with "Script laden...", run over a BMP, a PNG and a JPEG into PNG. Each output holds the pixels
// the same actions give in this process; the tint runs only when the program installs its effect
// factory.
TEST(BatchEndToEnd, AScriptWithAFlipAndAnEffectConvertsThreeFormats)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    const MenuPlace batch = FindMenuPlace(table, "FileMI", "BatchItem");
    ASSERT_GE(batch.entry, 0);
    const int pngLine = PngLineOfTypeList();
    ASSERT_GE(pngLine, 0);

    // The script, made from the effect's own record as the converter makes it.
    EffectSrv effects("C:\\");
    LW::EffectFactory* previousFactory = LW::SetEffectFactory(&effects);
    BatchActionList actions = {BatchAction::Flip(kBatchFlipVertical)};
    {
        std::unique_ptr<LW::Effect> tint(effects.CreateEffect(kBatchE2ETint, -1));
        ASSERT_TRUE(tint && tint->GetParamRecord());
        actions.push_back(*BatchAction::FromEffectRecord(*tint->GetParamRecord()));
    }
    const std::vector<std::uint8_t> script = ScriptBytes(actions);

    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        picture.save(QString::fromStdString(p.WorkFolder() + "/one.bmp"), "BMP");
        Inverted(picture).save(QString::fromStdString(p.WorkFolder() + "/two.png"));
        picture.scaled(40, 30).save(QString::fromStdString(p.WorkFolder() + "/three.jpg"), "JPEG", 90);
        std::filesystem::create_directories(p.ProgramFolder() + "/Scripts");
        std::ofstream out(p.ProgramFolder() + "/Scripts/tint.vms", std::ios::binary);
        out.write(reinterpret_cast<const char*>(script.data()), static_cast<std::streamsize>(script.size()));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string work = program.WorkFolder();

    const std::vector<unsigned long> mainOnly = ProgramWindowIds(program);
    const QImage screenBefore = program.X().Grab();
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(batch.menu));
        ASSERT_TRUE(menus.Highlight(batch.entry, -1));
        ASSERT_TRUE(menus.Choose());
    }
    const WindowWait converter = WaitForNewWindowDrawn(program, mainOnly, screenBefore, QSize(), 30s);
    ASSERT_TRUE(converter) << "File > Batchverwerking opened no window; " << converter.report;
    const XWindowInfo dialog = *converter.window;
    std::vector<unsigned long> withConverter = mainOnly;
    withConverter.push_back(dialog.id);
    const QPoint c = ClientOrigin(dialog.frame, kBatchClientWidth, kBatchClientHeight);
    auto click = [&](int x, int y) {
        program.X().Click(c.x() + x, c.y() + y);
        program.SettledScreen(2s);
    };
    // Clicks the button at (x, y) of the converter and answers the open dialog it opens.
    auto answerOpenDialog = [&](int x, int y, const std::string& names) {
        const QImage beforeOpen = program.X().Grab();
        program.X().Click(c.x() + x, c.y() + y);
        const WindowWait open = WaitForNewWindowDrawn(program, withConverter, beforeOpen, QSize(), 30s);
        ASSERT_TRUE(open) << "no open dialog; " << open.report;
        ASSERT_TRUE(program.X().Type(names));
        ASSERT_TRUE(program.X().Key("Return"));
        const bool gone = PollUntil([&] { return program.ProgramWindows().size() == 2; }, 30s);
        ASSERT_TRUE(gone) << "the open dialog stays after " << names << "; " << program.DescribeWindows() << "; "
                          << SaveTestGrab(program.X().Grab(), "open-dialog-stays");
        program.SettledScreen();
    };

    // "Afbeelding toevoegen...": the three pictures.
    answerOpenDialog(4 + 344 + 62, 0 + 16 + 12, "\"" + work + "/one.bmp\" \"" + work + "/two.png\" \"" + work + "/three.jpg\"");
    // "Script laden...": the script dialog starts in the program folder's "Scripts".
    answerOpenDialog(4 + 240 + 54, 152 + 176 + 12, "tint.vms");
    // PNG, and the destination.
    click(4 + 112 + 100, 364 + 18 + 10);
    for (int i = 0; i < pngLine; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    program.SettledScreen(2s);
    std::filesystem::create_directories(work + "/out");
    click(4 + 112 + 100, 364 + 50 + 10);
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Type(lwplatform::FromHostPath(work + "/out")));
    program.SettledScreen(2s);
    click(8 + 36, 472 + 12);

    const std::vector<std::string> names = {"one", "two", "three"};
    // Each output once it is whole: it reads as a picture.
    for (const std::string& n : names) {
        const FileWait written = WaitForFile(
            work + "/out/" + n + ".png", [](const std::string& f) { return !QImage(QString::fromStdString(f)).isNull(); },
            30s);
        ASSERT_TRUE(written) << "the run wrote no PNG files; " << written.report << "\n" << program.Log();
    }
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    SaveScreenshot(program.X().Grab(), "batch_run_script_program.png");

    // The same actions here, on the same inputs read by the same loader.
    LoaderSrv loader;
    LoaderSrv* previousLoader = SetCurrentLoaderSrv(&loader);
    const std::vector<std::string> inputs = {"one.bmp", "two.png", "three.jpg"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<LW::Picture> expected;
        std::unique_ptr<LW::Picture> got;
        ASSERT_EQ(loader.Load(GFileName(lwplatform::FromHostPath(work + "/" + inputs[i]).c_str()), expected, 0, false, false, nullptr), LoaderSrv::Loaded);
        ASSERT_EQ(loader.Load(GFileName(lwplatform::FromHostPath(work + "/out/" + names[i] + ".png").c_str()), got, 0, false, false, nullptr), LoaderSrv::Loaded);
        const std::vector<std::uint32_t> flippedOnly = [&] {
            std::unique_ptr<LW::Picture> copy(expected->Clone());
            EXPECT_EQ(BatchActionFlipVertical(*copy, actions[0]), BatchApplyResult::Applied);
            return BatchE2EPixels(*copy);
        }();
        EXPECT_EQ(BatchActionFlipVertical(*expected, actions[0]), BatchApplyResult::Applied);
        EXPECT_EQ(BatchActionEffect(*expected, actions[1], {}), BatchApplyResult::Applied);
        ASSERT_EQ(got->GetSize(), expected->GetSize()) << names[i];
        EXPECT_EQ(BatchE2EPixels(*got), BatchE2EPixels(*expected)) << names[i] << ": flipped and tinted";
        EXPECT_NE(BatchE2EPixels(*got), flippedOnly) << names[i] << ": the tint did not run";
    }
    SetCurrentLoaderSrv(previousLoader);
    LW::SetEffectFactory(previousFactory);
    EXPECT_TRUE(program.Running()) << program.Log();
}
