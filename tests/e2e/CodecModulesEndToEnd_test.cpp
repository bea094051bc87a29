// The libraries of the rarer formats are modules the program loads with the first file of their
// format: the built program shows its main window without any of them in its memory; File > Open
// of a TIFF (a GIF) file then shows the picture, and the format's module and library are mapped,
// and no other format's.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;

// Four flat blocks: every format keeps their colours exactly.
QImage BlocksCodecModulesE2e()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 60, 190), qRgb(230, 200, 40)};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[(y >= 32 ? 2 : 0) + (x >= 48 ? 1 : 0)]);
    return picture;
}

struct FormatCodecModulesE2e {
    const char* extension;
    std::vector<std::string> libraries; // the format's module and the library it loads
};

const std::vector<FormatCodecModulesE2e>& FormatsCodecModulesE2e()
{
    static const std::vector<FormatCodecModulesE2e> formats = {
        {"tif", {"liblwtiff.so", "libtiff.so"}},
        {"gif", {"liblwgif.so", "libgif.so"}},
        {"wmf", {"liblwwmf.so", "libwmf-"}},
        // (Qt's SVG library is not listed: Qt's own SVG picture plugin brings it as well.)
        {"emf", {"liblwemf.so", "libemf2svg.so"}},
    };
    return formats;
}

// The libraries of the formats other than `except` (all with null) found in the maps.
std::vector<std::string> MappedCodecLibrariesE2e(const std::string& maps, const char* except)
{
    std::vector<std::string> found;
    for (const FormatCodecModulesE2e& format : FormatsCodecModulesE2e()) {
        if (except && std::string(format.extension) == except)
            continue;
        for (const std::string& library : format.libraries)
            if (maps.find("/" + library) != std::string::npos)
                found.push_back(library);
    }
    return found;
}

std::string JoinedCodecModulesE2e(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

TEST(CodecModulesEndToEnd, TheStartMapsNoCodecModuleAndTheFirstFileOfAFormatMapsItsOwn)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const QImage picture = BlocksCodecModulesE2e();

    for (const char* extension : {"tif", "gif"}) {
        SCOPED_TRACE(extension);
        const std::string name = std::string("blocks.") + extension;
        ProgramHarness program({}, [&](ProgramHarness& p) {
            ASSERT_TRUE(picture.save(QString::fromStdString(p.WorkFolder() + "/blocks.png")));
            const std::string command = "cd '" + p.WorkFolder() + "' && /usr/bin/convert blocks.png " + name;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        });
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

        const std::string atStart = ProgramMappedFiles(program.ProgramPid());
        ASSERT_NE(atStart.find("/liblwplatform.so"), std::string::npos) << "no maps read";
        EXPECT_TRUE(MappedCodecLibrariesE2e(atStart, nullptr).empty())
            << "mapped at the start: " << JoinedCodecModulesE2e(MappedCodecLibrariesE2e(atStart, nullptr));

        // File > Open, the file's name typed in the program's form of a host path.
        ChooseMenuEntry(program, table, "FileMI", "FileOpenItem");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(NewestWindowOnceShown(program, 2)) << "no open dialog\n" << program.DescribeWindows();
        std::string path = "Z:" + program.WorkFolder() + "/" + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        ASSERT_TRUE(program.X().Type(path));
        ASSERT_TRUE(program.X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the open dialog stays open\n" << program.DescribeWindows();
        EXPECT_TRUE(WaitForPictureOnScreen(program, picture, 20s)) << name << " is not shown\n" << program.Log();

        const std::string opened = ProgramMappedFiles(program.ProgramPid());
        for (const FormatCodecModulesE2e& format : FormatsCodecModulesE2e()) {
            if (std::string(format.extension) != extension)
                continue;
            for (const std::string& library : format.libraries)
                EXPECT_NE(opened.find("/" + library), std::string::npos) << library << " is not mapped";
        }
        EXPECT_TRUE(MappedCodecLibrariesE2e(opened, extension).empty())
            << "other formats' libraries mapped: " << JoinedCodecModulesE2e(MappedCodecLibrariesE2e(opened, extension));
        EXPECT_TRUE(program.Running()) << program.Log();
    }
}
