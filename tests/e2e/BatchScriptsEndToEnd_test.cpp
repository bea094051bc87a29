// The batch converter's scripts and its run log in the built program. A script saved with "Script
// opslaan..." lands in the user's folder beside the settings (the program folder neither changes
// nor gains a file), and after a restart "Script laden..." opens in that folder and the script
// runs. A JPEG file cut short is converted with a warning that the run log shows, and the log's
// summary counts it apart.
#include <gtest/gtest.h>

#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace {

using namespace lwtest;

// The client sizes of the converter and its run window; their frames are centred around them.
constexpr int kScriptsE2EBatchWidth = 484;
constexpr int kScriptsE2EBatchHeight = 500;
constexpr int kScriptsE2ERunWidth = 377;
constexpr int kScriptsE2ERunHeight = 288;

QPoint ScriptsE2EClientOrigin(const QRect& frame, int clientWidth, int clientHeight)
{
    const int side = (frame.width() - clientWidth) / 2;
    const int top = frame.height() - clientHeight - side;
    return frame.topLeft() + QPoint(side, top);
}

int ScriptsE2EPngLine()
{
    LoaderSrv service;
    LoaderSrv* previous = SetCurrentLoaderSrv(&service);
    const SaveFileDlgFilter filter;
    const int index = filter.IndexOf(ImageFormatPNG);
    SetCurrentLoaderSrv(previous);
    return index;
}

QImage ScriptsE2ERgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The converter opened through File > Batchverwerking, with a click at its client coordinates.
class ScriptsE2EConverter {
public:
    explicit ScriptsE2EConverter(ProgramHarness& program) : m_program(program) {}

    void Open()
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        ChooseMenuEntry(m_program, table, "FileMI", "BatchItem");
        ASSERT_TRUE(m_program.WaitForWindowCount(2, 30s)) << "File > Batchverwerking opened no window";
        m_program.SettledScreen();
        m_dialog = m_program.ProgramWindows().back();
        m_origin = ScriptsE2EClientOrigin(m_dialog.frame, kScriptsE2EBatchWidth, kScriptsE2EBatchHeight);
    }
    // The converter's frame is read again before each click: on a loaded machine the window may
    // still have been placed or sized after the first read.
    void Click(int x, int y)
    {
        for (const XWindowInfo& window : m_program.ProgramWindows())
            if (window.id == m_dialog.id)
                m_dialog = window;
        m_origin = ScriptsE2EClientOrigin(m_dialog.frame, kScriptsE2EBatchWidth, kScriptsE2EBatchHeight);
        m_program.X().Click(m_origin.x() + x, m_origin.y() + y);
        m_program.SettledScreen(2s);
    }
    // Types into the file dialog the click opened and ends it.
    void AnswerFileDialog(const std::string& text)
    {
        ASSERT_TRUE(m_program.WaitForWindowCount(3, 30s)) << "no file dialog";
        m_program.SettledScreen();
        ASSERT_TRUE(m_program.X().Type(text));
        ASSERT_TRUE(m_program.X().Key("Return"));
        const bool gone = PollUntil([&] { return m_program.ProgramWindows().size() == 2; }, 30s);
        if (!gone)
            SaveScreenshot(m_program.X().Grab(), "batch_scripts_file_dialog.png");
        ASSERT_TRUE(gone) << "the file dialog stays (batch_scripts_file_dialog.png) after " << text;
        m_program.SettledScreen();
    }
    void AddPictures(const std::string& names)
    {
        Click(4 + 344 + 62, 0 + 16 + 12);
        AnswerFileDialog(names);
    }
    // The tree's first group, five down: "Verticaal spiegelen", added with "-->".
    void AddFlip()
    {
        Click(4 + 8 + 40, 152 + 16 + 8);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(m_program.X().Key("Down"));
        m_program.SettledScreen(2s);
        // The task list inside its border, as it was before "-->".
        const QRect list(m_origin.x() + 4 + 304 + 3, m_origin.y() + 152 + 24 + 3, 165 - 6, 105 - 6);
        const QImage before = m_program.X().Grab().copy(list);
        Click(4 + 216 + 40, 152 + 24 + 12);
        const ScreenWait added = m_program.WaitForScreen(
            "the flip in the task list", [&](const QImage& now) { return now.copy(list) != before; }, 10s);
        ASSERT_TRUE(added) << added.report;
    }
    void LoadScript(const std::string& name)
    {
        Click(4 + 240 + 54, 152 + 176 + 12);
        AnswerFileDialog(name);
    }
    void SaveScript(const std::string& name)
    {
        Click(4 + 356 + 54, 152 + 176 + 12);
        AnswerFileDialog(name);
    }
    // PNG as the type, the destination typed, Start.
    void RunInto(const std::string& hostFolder, int pngLine)
    {
        Click(4 + 112 + 100, 364 + 18 + 10);
        for (int i = 0; i < pngLine; ++i)
            ASSERT_TRUE(m_program.X().Key("Down"));
        ASSERT_TRUE(m_program.X().Key("Return"));
        m_program.SettledScreen(2s);
        Click(4 + 112 + 100, 364 + 50 + 10);
        ASSERT_TRUE(m_program.X().Key("ctrl+a"));
        ASSERT_TRUE(m_program.X().Type(lwplatform::FromHostPath(hostFolder)));
        m_program.SettledScreen(2s);
        Click(8 + 36, 472 + 12);
    }
    void Cancel()
    {
        Click(96 + 36, 472 + 12);
        ASSERT_TRUE(PollUntil([&] { return m_program.ProgramWindows().size() == 1; }, 10s)) << "the converter stays";
    }

private:
    ProgramHarness& m_program;
    XWindowInfo m_dialog;
    QPoint m_origin;
};

} // namespace

TEST(BatchScriptsEndToEnd, ASavedScriptLivesInTheUsersFolderAndRunsAfterARestart)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const int pngLine = ScriptsE2EPngLine();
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
        ScriptsE2EConverter converter(program);
        converter.Open();
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        converter.SaveScript("myscript");
        ASSERT_TRUE(PollUntil([&] { return std::filesystem::is_regular_file(user + "/Scripts/myscript.vms"); }, 10s))
            << "the script is not in the user's folder";
        converter.Cancel();
    }
    EXPECT_EQ(BrowserE2EFolderChanges(programFolder, BrowserE2ERecordFolder(program.ProgramFolder())), "")
        << "saving the script changed the program folder";

    // Started again: "Script laden..." shows the user's scripts, the name alone loads it, and the run
    // flips the picture.
    ASSERT_TRUE(program.Restart()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    {
        ScriptsE2EConverter converter(program);
        converter.Open();
        converter.AddPictures("\"" + program.WorkFolder() + "/one.png\"");
        converter.LoadScript("myscript.vms");
        converter.RunInto(program.WorkFolder() + "/out", pngLine);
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
    const int pngLine = ScriptsE2EPngLine();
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
    {
        ScriptsE2EConverter converter(program);
        converter.Open();
        converter.AddPictures("\"" + program.WorkFolder() + "/whole.jpg\" \"" + program.WorkFolder() + "/cut.jpg\"");
        ASSERT_NO_FATAL_FAILURE(converter.AddFlip());
        converter.RunInto(program.WorkFolder() + "/out", pngLine);
    }
    ASSERT_TRUE(PollUntil(
        [&] {
            return std::filesystem::exists(program.WorkFolder() + "/out/whole.png") &&
                   std::filesystem::exists(program.WorkFolder() + "/out/cut.png");
        },
        30s))
        << "the run did not convert both files; " << program.Log();
    ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s));
    program.SettledScreen();
    // The run window's log, copied as a user copies it: a click into it, Ctrl+A, Ctrl+C.
    const XWindowInfo run = program.ProgramWindows().back();
    const QPoint r = ScriptsE2EClientOrigin(run.frame, kScriptsE2ERunWidth, kScriptsE2ERunHeight);
    program.X().Click(r.x() + 8 + 180, r.y() + 8 + 80);
    ASSERT_TRUE(program.X().Key("ctrl+a"));
    ASSERT_TRUE(program.X().Key("ctrl+c"));
    std::string log;
    ASSERT_TRUE(PollUntil(
        [&] {
            log = BrowserE2EClipboardText(program.DisplayName());
            return log.find("Conversie voltooid!") != std::string::npos;
        },
        10s))
        << "no run log on the clipboard: \"" << log << "\"";
    EXPECT_NE(log.find("Waarschuwing: het bestand '" + lwplatform::FromHostPath(program.WorkFolder() + "/cut.jpg") +
                       "' is beschadigd of onvolledig"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Waarschuwing: het bestand '" + lwplatform::FromHostPath(program.WorkFolder() + "/whole.jpg")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("1 Afbeelding succesvol geconverteerd."), std::string::npos) << log;
    EXPECT_NE(log.find("1 Afbeelding met waarschuwing geconverteerd."), std::string::npos) << log;
    EXPECT_TRUE(program.Running()) << program.Log();
}
