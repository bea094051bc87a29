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
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/BatchSteps.h"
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
    const int pngLine = BatchStepsPngLine();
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
    BatchStepsConverter converter(program);
    ASSERT_NO_FATAL_FAILURE(converter.Open());
    const XWindowInfo dialog = converter.Dialog();
    SaveScreenshot(program.X().Grab(), "batch_dialog_program.png");

    // "Afbeelding toevoegen...": both pictures by their host paths in the open dialog.
    ASSERT_NO_FATAL_FAILURE(
        converter.AddPictures("\"" + program.WorkFolder() + "/first.png\" \"" + program.WorkFolder() + "/second.bmp\""));
    // The tree: its first node, five down is "Verticaal spiegelen"; "-->" adds it.
    ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
    // The type: the PNG line of the drop-down list; the destination, typed into its box; Start:
    // the run window converts both files.
    ASSERT_NO_FATAL_FAILURE(converter.RunInto(out, pngLine));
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
    const std::optional<XWindowInfo> runWindow = BatchStepsFinishedRun(program, converter.WindowsWithConverter());
    ASSERT_TRUE(runWindow) << "the run window replaces the hidden converter";
    const XWindowInfo run = *runWindow;
    EXPECT_NE(run.id, dialog.id) << "the run window replaces the hidden converter";
    SaveScreenshot(program.X().Grab(), "batch_run_program.png");

    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(Rgb(a), Rgb(first.mirrored(false, true))) << "first.png flipped";
    EXPECT_EQ(Rgb(b), Rgb(second.mirrored(false, true))) << "second.bmp flipped";

    // OK closes the run window and with it the converter.
    const QPoint r = BatchStepsClientOrigin(run.frame, kBatchStepsRunWidth, kBatchStepsRunHeight);
    program.X().Click(r.x() + kBatchStepsRunOk.center().x(), r.y() + kBatchStepsRunOk.center().y());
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
    const int pngLine = BatchStepsPngLine();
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

    BatchStepsConverter converter(program);
    ASSERT_NO_FATAL_FAILURE(converter.Open());
    // "Afbeelding toevoegen...": the three pictures.
    ASSERT_NO_FATAL_FAILURE(
        converter.AddPictures("\"" + work + "/one.bmp\" \"" + work + "/two.png\" \"" + work + "/three.jpg\""));
    // "Script laden...": the script dialog starts in the program folder's "Scripts".
    ASSERT_NO_FATAL_FAILURE(converter.LoadScript("tint.vms"));
    // PNG, and the destination; Start.
    std::filesystem::create_directories(work + "/out");
    ASSERT_NO_FATAL_FAILURE(converter.RunInto(work + "/out", pngLine));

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
