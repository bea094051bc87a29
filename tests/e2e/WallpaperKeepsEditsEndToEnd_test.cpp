// A picture set as the desktop's wallpaper keeps its edits unsaved: the wallpaper is a copy written
// elsewhere, so closing the flipped picture afterwards still asks whether to save it, and the
// picture's own file is untouched. (The desktop here cannot take a wallpaper from the program: a
// box says so, and is closed.) Each of the three placements (centre, tile, stretch), through
// the built program's Picture menu.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// The wallpaper file the program wrote (a BMP named after the program and "Achtergrond", in the
// Windows folder of its drive C:), empty when none.
std::string WallpaperFileOfE2e(const std::string& scratch)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 15 && name.compare(name.size() - 15, 15, "Achtergrond.bmp") == 0)
            return entry.path().string();
    }
    return {};
}

} // namespace

TEST(WallpaperKeepsEditsEndToEnd, AFlippedPictureSetAsWallpaperStillAsksToBeSaved)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty()) << "app/MainFormMenu.cpp not read";
    const MenuPlace picture = FindMenuPlace(table, "PictureMI", "PicWallpaperItem");
    ASSERT_GE(picture.entry, 0);
    const QImage original = EndToEndPicture();
    const char* placements[] = {"PicWallpaperCenter", "PicWallpaperTile", "PicWallpaperStretch"};
    for (int placement = 0; placement < 3; ++placement) {
        SCOPED_TRACE(placements[placement]);
        ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
            ASSERT_TRUE(original.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
            // A desktop whose wallpaper the program cannot set: it writes the file and says so.
            p.AddProgramEnvironment("XDG_CURRENT_DESKTOP=XFCE");
        });
        ASSERT_TRUE(program.Started()) << program.StartError();
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
        ASSERT_TRUE(WaitForPictureOnScreen(program, original)) << "the picture is not shown";

        // Flipped left to right (Ctrl+M): the window shows the mirror image.
        ASSERT_TRUE(program.X().Key("ctrl+m"));
        const QImage flipped = original.mirrored(true, false);
        ASSERT_TRUE(WaitForPictureOnScreen(program, flipped)) << "the flip did not show";

        // Picture > Wallpaper > the placement.
        const std::size_t withoutBox = program.ProgramWindows().size();
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(picture.menu));
        ASSERT_TRUE(menus.Highlight(picture.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(placement, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
        // The box that tells where the picture was written and why the desktop does not show it.
        ASSERT_TRUE(NewestWindowOnceShown(program, withoutBox + 1)) << "the wallpaper that was not set was not told";
        ASSERT_TRUE(program.X().Key("Return"));
        ASSERT_TRUE(WaitForWindowsAtMost(program, withoutBox)) << "the box stayed open";
        std::string wallpaper;
        ASSERT_TRUE(PollUntil([&] { return !(wallpaper = WallpaperFileOfE2e(program.ScratchPath())).empty(); }, 10s))
            << "no wallpaper file was written\n" << program.Log();
        QImage written;
        PollUntil([&] { return written.load(QString::fromStdString(wallpaper)) && written.size() == flipped.size(); }, 10s);
        ASSERT_EQ(written.size(), flipped.size()) << wallpaper;
        EXPECT_TRUE(SamePixels(written.convertToFormat(QImage::Format_RGB32), flipped)) << "the wallpaper is the edited picture";

        // Closing the picture asks whether to save the flip; the picture's own file is as it was.
        const std::size_t before = program.ProgramWindows().size();
        ChooseMenuEntry(program, table, "FileMI", "FileCloseItem");
        const std::optional<XWindowInfo> question = NewestWindowOnceShown(program, before + 1);
        ASSERT_TRUE(question) << "closing the edited picture asked nothing: its edits would be lost\n" << program.Log();
        const QImage file(QString::fromStdString(program.WorkFolder() + "/picture.png"));
        EXPECT_TRUE(SamePixels(file.convertToFormat(QImage::Format_RGB32), original)) << "the picture's file changed";
        // "Annuleren": the picture stays open with its edit.
        ASSERT_TRUE(program.X().Key("Escape"));
        ASSERT_TRUE(WaitForWindowsAtMost(program, before)) << "the question stayed open";
        EXPECT_TRUE(WaitForPictureOnScreen(program, flipped)) << "the edited picture is no longer shown";
        EXPECT_TRUE(program.Running()) << program.Log();
    }
}
