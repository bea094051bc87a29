// The batch converter's scripts and its run log in the built program. A script saved with "Script
// opslaan..." lands in the user's folder beside the settings (the program folder neither changes
// nor gains a file), and after a restart "Script laden..." opens in that folder and the script
// runs. A JPEG file cut short is converted with a warning that the run log shows, and the log's
// summary counts it apart. A run into a folder the program may not write names the system's reason
// for each file, in Dutch.
#include <gtest/gtest.h>

#include "platform/win32/WinPath.h"
#include "tests/e2e/BatchSteps.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

QImage ScriptsE2ERgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The run window's log once the run is over, copied as a user copies it: a click into it, Ctrl+A,
// Ctrl+C. Empty (with a failure) when it does not come.
std::string ScriptsE2ERunLog(ProgramHarness& program, const std::vector<unsigned long>& withConverter)
{
    const std::optional<XWindowInfo> runWindow = BatchStepsFinishedRun(program, withConverter);
    if (!runWindow) {
        ADD_FAILURE() << "no finished run window";
        return {};
    }
    const QPoint r = BatchStepsClientOrigin(runWindow->frame, kBatchStepsRunWidth, kBatchStepsRunHeight);
    program.X().Click(r.x() + kBatchStepsRunLog.left() + 180, r.y() + kBatchStepsRunLog.top() + 80);
    program.X().Key("ctrl+a");
    program.X().Key("ctrl+c");
    std::string log;
    const bool copied = PollUntil(
        [&] {
            log = BrowserE2EClipboardText(program.DisplayName());
            return log.find("Conversie voltooid!") != std::string::npos;
        },
        10s);
    EXPECT_TRUE(copied) << "no run log on the clipboard: \"" << log << "\"";
    return copied ? log : std::string();
}

} // namespace

TEST(BatchScriptsEndToEnd, ASavedScriptLivesInTheUsersFolderAndRunsAfterARestart)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const int pngLine = BatchStepsPngLine();
    ASSERT_GE(pngLine, 0);
    const QImage picture = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        picture.save(QString::fromStdString(p.WorkFolder() + "/one.png"));
        std::filesystem::create_directories(p.WorkFolder() + "/out");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const BrowserE2EFolderRecord programFolder = BrowserE2ERecordFolder(program.ProgramFolder());
    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty());

    // A flip, saved as "myscript" (the dialog adds ".vms").
    {
        BatchStepsConverter converter(program);
        ASSERT_NO_FATAL_FAILURE(converter.Open());
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        ASSERT_NO_FATAL_FAILURE(converter.SaveScript("myscript"));
        ASSERT_TRUE(PollUntil([&] { return std::filesystem::is_regular_file(user + "/Scripts/myscript.vms"); }, 10s))
            << "the script is not in the user's folder";
        ASSERT_NO_FATAL_FAILURE(converter.Cancel());
    }
    EXPECT_EQ(BrowserE2EFolderChanges(programFolder, BrowserE2ERecordFolder(program.ProgramFolder())), "")
        << "saving the script changed the program folder";

    // Started again: "Script laden..." shows the user's scripts, the name alone loads it, and the run
    // flips the picture.
    ASSERT_TRUE(program.Restart()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    {
        BatchStepsConverter converter(program);
        ASSERT_NO_FATAL_FAILURE(converter.Open());
        ASSERT_NO_FATAL_FAILURE(converter.AddPictures("\"" + program.WorkFolder() + "/one.png\""));
        ASSERT_NO_FATAL_FAILURE(converter.LoadScript("myscript.vms"));
        ASSERT_NO_FATAL_FAILURE(converter.RunInto(program.WorkFolder() + "/out", pngLine));
    }
    const std::string output = program.WorkFolder() + "/out/one.png";
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(output); }, 30s)) << "the run wrote nothing; " << program.Log();
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    QImage converted;
    ASSERT_TRUE(PollUntil([&] { return !(converted = QImage(QString::fromStdString(output))).isNull(); }, 10s));
    EXPECT_EQ(ScriptsE2ERgb(converted), ScriptsE2ERgb(picture.mirrored(false, true))) << "the script's flip did not run";
    EXPECT_TRUE(program.Running()) << program.Log();
    program.Stop();
    EXPECT_EQ(BrowserE2EFolderChanges(programFolder, BrowserE2ERecordFolder(program.ProgramFolder())), "")
        << "the program folder changed";
}

TEST(BatchScriptsEndToEnd, AJpegCutShortIsConvertedWithAWarningAndTheSummaryCountsIt)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const int pngLine = BatchStepsPngLine();
    ASSERT_GE(pngLine, 0);
    const QImage picture = EndToEndPicture().scaled(160, 120);
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        picture.save(QString::fromStdString(p.WorkFolder() + "/whole.jpg"), "JPEG", 90);
        picture.save(QString::fromStdString(p.WorkFolder() + "/cut.jpg"), "JPEG", 90);
        const std::filesystem::path cut = p.WorkFolder() + "/cut.jpg";
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        std::filesystem::create_directories(p.WorkFolder() + "/out");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    std::vector<unsigned long> withConverter;
    {
        BatchStepsConverter converter(program);
        ASSERT_NO_FATAL_FAILURE(converter.Open());
        ASSERT_NO_FATAL_FAILURE(
            converter.AddPictures("\"" + program.WorkFolder() + "/whole.jpg\" \"" + program.WorkFolder() + "/cut.jpg\""));
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        ASSERT_NO_FATAL_FAILURE(converter.RunInto(program.WorkFolder() + "/out", pngLine));
        withConverter = converter.WindowsWithConverter();
    }
    ASSERT_TRUE(PollUntil(
        [&] {
            return std::filesystem::exists(program.WorkFolder() + "/out/whole.png") &&
                   std::filesystem::exists(program.WorkFolder() + "/out/cut.png");
        },
        30s))
        << "the run did not convert both files; " << program.Log();
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    // The run window's log once the run is over.
    const std::string log = ScriptsE2ERunLog(program, withConverter);
    ASSERT_FALSE(log.empty());
    // The files named as the user's own system names them.
    EXPECT_NE(log.find("Waarschuwing: het bestand '" + program.WorkFolder() + "/cut.jpg" +
                       "' is beschadigd of onvolledig"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Waarschuwing: het bestand '" + program.WorkFolder() + "/whole.jpg"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1 Afbeelding succesvol geconverteerd."), std::string::npos) << log;
    EXPECT_NE(log.find("1 Afbeelding met waarschuwing geconverteerd."), std::string::npos) << log;
    EXPECT_TRUE(program.Running()) << program.Log();
}

TEST(BatchScriptsEndToEnd, ARunIntoAFolderThatCannotBeWrittenSaysWhyForEachFile)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    // The program folder is the folder the program may not write: bound read-only for it (root
    // included) where the machine allows, else without write permissions (not enough for root).
    if (!ReadOnlyBindAvailable() && geteuid() == 0)
        GTEST_SKIP() << "no read-only folder for a program run as root on this machine";
    const int pngLine = BatchStepsPngLine();
    ASSERT_GE(pngLine, 0);
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/first.bmp"), "BMP");
        Inverted(EndToEndPicture()).save(QString::fromStdString(p.WorkFolder() + "/second.bmp"), "BMP");
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string readOnly = program.ProgramFolder() + "/Scripts";
    ASSERT_TRUE(std::filesystem::is_directory(readOnly));
    const BrowserE2EFolderRecord programFolder = BrowserE2ERecordFolder(program.ProgramFolder());
    std::vector<unsigned long> withConverter;
    {
        BatchStepsConverter converter(program);
        ASSERT_NO_FATAL_FAILURE(converter.Open());
        ASSERT_NO_FATAL_FAILURE(converter.AddPictures("\"" + program.WorkFolder() + "/first.bmp\" \"" +
                                                      program.WorkFolder() + "/second.bmp\""));
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        ASSERT_NO_FATAL_FAILURE(converter.RunInto(readOnly, pngLine));
        withConverter = converter.WindowsWithConverter();
    }
    const std::string log = ScriptsE2ERunLog(program, withConverter);
    ASSERT_FALSE(log.empty());
    // The reason: a folder without rights, or (the program folder mounted read-only) the medium.
    for (const char* name : {"first.png", "second.png"})
        EXPECT_TRUE(log.find("Fout tijdens schrijven '" + readOnly + "/" + name +
                             "': u hebt geen recht om in deze map of dit bestand te schrijven") != std::string::npos ||
                    log.find("Fout tijdens schrijven '" + readOnly + "/" + name +
                             "': de map staat op een medium waarop alleen gelezen kan worden") != std::string::npos)
            << name << " without its reason:\n" << log;
    EXPECT_NE(log.find("2 Afbeeldingen niet geconverteerd."), std::string::npos) << log;
    EXPECT_TRUE(program.Running()) << program.Log();
    program.Stop();
    EXPECT_EQ(BrowserE2EFolderChanges(programFolder, BrowserE2ERecordFolder(program.ProgramFolder())), "")
        << "the program folder changed";
}
