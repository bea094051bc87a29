// Whether Paste has something to paste is told by the clipboard's types alone: the built program
// shows its main window without Qt's picture plugins (nor the SVG library one of them brings) in
// its memory, and they stay out when another program (xclip) places a picture and the Edit menu's
// Paste entries, set from the clipboard as the menu opens, show enabled. Paste as a new picture
// (Ctrl+Shift+V) then shows that picture.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/VirtualDisplay.h"

#include <QImage>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace lwtest;

// Qt's picture plugins and the libraries they bring, as found in the program's maps; empty when
// none.
std::string PicturePluginsClipboardAtStartE2e(pid_t pid, bool* read)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string maps = text.str();
    *read = maps.find("/liblwplatform.so") != std::string::npos;
    std::string found;
    for (const char* part : {"/imageformats/", "/libQt6Svg.so"})
        if (maps.find(part) != std::string::npos)
            found += std::string(found.empty() ? "" : ", ") + part;
    return found;
}

// Four flat blocks (exact in PNG and on the screen).
QImage BlocksClipboardAtStartE2e()
{
    QImage picture(120, 80, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 160, 60), qRgb(30, 60, 190), qRgb(230, 200, 40)};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[(y >= 40 ? 2 : 0) + (x >= 60 ? 1 : 0)]);
    return picture;
}

} // namespace

TEST(ClipboardAtStartEndToEnd, PasteIsTestedWithoutPicturePluginsAndAPlacedPicturePastes)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    ProgramHarness program;
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    bool read = false;
    EXPECT_EQ(PicturePluginsClipboardAtStartE2e(program.ProgramPid(), &read), "") << "mapped at the start";
    ASSERT_TRUE(read) << "no maps read";

    const QImage picture = BlocksClipboardAtStartE2e();
    const std::string file = program.ScratchPath() + "/placed.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    const pid_t xclip = detail::SpawnWithOutput({"/usr/bin/xclip", "-selection", "clipboard", "-t", "image/png", "-i", file},
                                                {"DISPLAY=" + program.DisplayName()}, program.ScratchPath() + "/xclip.out");
    ASSERT_GT(xclip, 0);
    ASSERT_EQ(detail::WaitFor(xclip, std::chrono::seconds(20)), 0) << detail::ReadAll(program.ScratchPath() + "/xclip.out");

    // Edit > Paste: its entries, set from the clipboard as the menu opens, are enabled.
    const MenuPlace place = FindMenuPlace(table, "EditMI", "PasteMenu");
    ASSERT_GE(place.entry, 0) << "Edit / Paste not in the menu table";
    {
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        const std::vector<ShownMenuEntry> entries = menus.Entries(true);
        ASSERT_GE(entries.size(), 2u);
        EXPECT_TRUE(entries[1].enabled) << "Paste as a new picture is not enabled";
        menus.CloseAll();
    }
    ASSERT_TRUE(WaitForWindowsAtMost(program, 1)) << program.DescribeWindows();
    EXPECT_EQ(PicturePluginsClipboardAtStartE2e(program.ProgramPid(), &read), "") << "mapped by the Edit menu's checks";

    ASSERT_TRUE(program.X().Key("ctrl+shift+v"));
    EXPECT_TRUE(WaitForPictureOnScreen(program, picture, std::chrono::seconds(20)))
        << "the placed picture is not pasted\n" << program.DescribeWindows() << program.Log();
    EXPECT_TRUE(program.Running()) << program.Log();
}
