// A packed bitmap (a ".dib" file: a bitmap header and its pixels with no file header before them,
// as the clipboard holds a picture) opens with File > Open of the built program and shows its
// pixels, rows bottom first as stored.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// Four flat blocks of unequal sizes: a picture upside down or mirrored shows another.
QImage BlocksPackedBitmapE2e()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 60, 190), qRgb(230, 200, 40)};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[(y >= 20 ? 2 : 0) + (x >= 30 ? 1 : 0)]);
    return picture;
}

// The picture as a 24-bit packed bitmap: a 40-byte header, then the rows bottom first.
std::vector<char> PackedBitmapOf(const QImage& picture)
{
    std::vector<char> bytes;
    const auto put = [&](std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(40, 4);
    put(static_cast<std::uint32_t>(picture.width()), 4);
    put(static_cast<std::uint32_t>(picture.height()), 4);
    put(1, 2);  // planes
    put(24, 2); // bits
    for (int i = 0; i < 6; ++i)
        put(0, 4); // compression, image size, resolutions, colours used and important
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            put(static_cast<std::uint32_t>(qBlue(c) | qGreen(c) << 8 | qRed(c) << 16), 3);
        }
        for (int pad = picture.width() * 3; pad % 4 != 0; ++pad)
            bytes.push_back(0);
    }
    return bytes;
}

} // namespace

TEST(PackedBitmapEndToEnd, ADibFileWithoutFileHeaderOpens)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const QImage picture = BlocksPackedBitmapE2e();

    ProgramHarness program({}, [&](ProgramHarness& p) {
        const std::vector<char> bytes = PackedBitmapOf(picture);
        std::ofstream out(p.WorkFolder() + "/clip.dib", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();

    ChooseMenuEntry(program, table, "FileMI", "FileOpenItem");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(NewestWindowOnceShown(program, 2)) << "no open dialog\n" << program.DescribeWindows();
    std::string path = "Z:" + program.WorkFolder() + "/clip.dib";
    std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_TRUE(program.X().Type(path));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << "the open dialog stays open (or a message came)\n"
                                                  << program.DescribeWindows();
    EXPECT_TRUE(WaitForPictureOnScreen(program, picture, 20s)) << "clip.dib is not shown\n" << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
