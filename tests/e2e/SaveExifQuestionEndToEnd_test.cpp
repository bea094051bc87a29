// The built program saving a photograph as a BMP file, which keeps none of its EXIF data: Save As
// asks first, and writes the file once the question is answered yes. A picture without EXIF data
// is written at once.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/VirtualDisplay.h"

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

TEST(SaveExifQuestionEndToEnd, SavingAPhotoAsBmpAsksBeforeItsExifDataIsLost)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/exiftool", X_OK) == 0, "/usr/bin/exiftool");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const QImage picture = EndToEndPicture();
    struct Case {
        const char* opened;
        bool exif;
    };
    for (const Case& c : {Case{"photo.jpg", true}, Case{"plain.jpg", false}}) {
        SCOPED_TRACE(c.opened);
        ProgramHarness program({c.opened}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
            std::string command = "cd '" + p.WorkFolder() + "' && /usr/bin/convert picture.png -strip " + c.opened;
            if (c.exif)
                command += std::string(" && /usr/bin/exiftool -q -overwrite_original -Make=Tester -Artist=Someone ") + c.opened;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        });
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        std::vector<unsigned long> shown;
        for (const XWindowInfo& w : program.ProgramWindows())
            shown.push_back(w.id);

        // File > Save As, the name typed with the BMP extension (which chooses the type).
        ChooseMenuEntry(program, table, "FileMI", "FileSaveAsItem");
        const std::optional<XWindowInfo> dialog = NewestWindowOnceShown(program, 2);
        ASSERT_TRUE(dialog) << "no save dialog";
        shown.push_back(dialog->id);
        ASSERT_TRUE(program.X().Type("saved.bmp"));
        ASSERT_TRUE(program.X().Key("Return"));
        const std::string saved = program.WorkFolder() + "/saved.bmp";
        const auto written = [&] {
            return WaitForFile(saved, [&](const std::string& path) { return QImage(QString::fromStdString(path)).size() == picture.size(); },
                               20s);
        };

        if (!c.exif) {
            const FileWait file = written();
            ASSERT_TRUE(file) << file.report;
            EXPECT_EQ(program.ProgramWindows().size(), 1u) << "a question for a picture without EXIF data: "
                                                           << program.DescribeWindows();
            continue;
        }
        // The question, a window of its own once the save dialog is gone; nothing written yet.
        WindowMatch question;
        question.except = shown;
        const WindowWait asked = program.WaitForWindow(question, 20s);
        ASSERT_TRUE(asked) << "no question before the EXIF data is lost: " << asked.report;
        EXPECT_NE(access(saved.c_str(), F_OK), 0) << "written before the question was answered";
        // Yes, the default button: the file is written.
        ASSERT_TRUE(program.X().Key("Return"));
        const FileWait file = written();
        EXPECT_TRUE(file) << file.report;
        EXPECT_TRUE(program.WaitForWindowGone(asked.window->id)) << program.DescribeWindows();
    }
}

} // namespace
