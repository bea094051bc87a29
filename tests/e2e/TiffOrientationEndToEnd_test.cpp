// A TIFF picture stored on its side (Orientation 6: its first row is the picture's right edge,
// as a camera held upright writes it) opens upright: File > Open of the built program shows the
// stored rows as columns, the picture turned a quarter clockwise, not mirrored.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lwtest;

// Four flat blocks of unequal sizes: any turn or mirror shows another picture.
QImage StoredTiffOrientationE2e()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 60, 190), qRgb(230, 200, 40)};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[(y >= 20 ? 2 : 0) + (x >= 30 ? 1 : 0)]);
    return picture;
}

} // namespace

TEST(TiffOrientationEndToEnd, APictureStoredOnItsSideOpensUpright)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const QImage stored = StoredTiffOrientationE2e();
    // Orientation 6: turned a quarter clockwise for showing.
    const QImage upright = stored.transformed(QTransform().rotate(90));
    ASSERT_EQ(upright.width(), 64);

    ProgramHarness program({}, [&](ProgramHarness& p) {
        ASSERT_TRUE(stored.save(QString::fromStdString(p.WorkFolder() + "/stored.png")));
        // The stored pixels as they are, with the tag that says how they stand.
        const std::string command = "cd '" + p.WorkFolder() + "' && /usr/bin/convert stored.png -orient RightTop side.tif";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    ChooseMenuEntry(program, table, "FileMI", "FileOpenItem");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(NewestWindowOnceShown(program, 2)) << "no open dialog\n" << program.DescribeWindows();
    std::string path = "Z:" + program.WorkFolder() + "/side.tif";
    std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_TRUE(program.X().Type(path));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the open dialog stays open\n" << program.DescribeWindows();
    EXPECT_TRUE(WaitForPictureOnScreen(program, upright, 20s)) << "side.tif is not shown upright\n" << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
