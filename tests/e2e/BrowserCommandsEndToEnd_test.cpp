// The image browser's file commands in the built program, driven only by injected input: the
// Delete key on a selected picture, its question answered with Enter, moves the file to the
// desktop's trash (the desktop's own trash listing names it), the Rename button with a typed name and
// Enter renames one, and a double click on a picture opens
// it in a picture window of the main window.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

std::string BrowserCmdE2EUserFolder(const std::string& scratch)
{
    std::error_code ec;
    const std::filesystem::path users = std::filesystem::path(scratch) / "profile" / "c" / "users";
    for (const auto& entry : std::filesystem::directory_iterator(users, ec)) {
        const std::filesystem::path folder = entry.path() / "AppData" / "Roaming" / "lumidarwell";
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return {};
}

// The pixels of the area of exactly the colour, and their bounding box.
int BrowserCmdE2ECount(const QImage& screen, const QRect& area, QRgb colour, QRect* box = nullptr)
{
    int count = 0;
    QRect found;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++count;
                found = found.united(QRect(x, y, 1, 1));
            }
    if (box)
        *box = found;
    return count;
}

QImage BrowserCmdE2EPhase(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

std::string BrowserCmdE2ERun(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

TEST(BrowserCommandsEndToEnd, DeleteToTheTrashRenameAndADoubleClickThatOpens)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::system("command -v trash-list >/dev/null 2>&1") == 0, "trash-list (trash-cli)");
    ProgramHarness program(std::vector<std::string>{});
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};
    const std::string pics = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(pics);
    for (int i = 0; i < 3; ++i) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(colours[i]);
        picture.save(QString::fromStdString(pics + "/p" + std::to_string(i) + ".png"));
    }
    const std::string user = BrowserCmdE2EUserFolder(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the profile";
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
    }

    ASSERT_TRUE(program.X().Key("ctrl+b"));
    ASSERT_TRUE(program.WaitForWindowCount(2)) << "Ctrl+B opened no window; " << program.Log();
    const QRect list(60 + 180, 70 + 60, 900 - 190, 640 - 100);
    QImage screen;
    ASSERT_TRUE(PollUntil(
        [&] {
            screen = program.SettledScreen(3s);
            for (const QRgb c : colours)
                if (BrowserCmdE2ECount(screen, list, c) < 400)
                    return false;
            return true;
        },
        20s))
        << "the pictures are not listed";

    // The red picture selected, Delete, Enter on the question: into the trash.
    QRect red;
    BrowserCmdE2ECount(screen, list, colours[0], &red);
    program.X().Click(red.center().x(), red.center().y());
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("Delete"));
    ASSERT_TRUE(program.WaitForWindowCount(3)) << "the delete asked nothing; " << program.Log();
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return !std::filesystem::exists(pics + "/p0.png"); }, 20s)) << "p0.png is still there";
    const std::string listing =
        BrowserCmdE2ERun("XDG_DATA_HOME='" + program.ScratchPath() + "/home/.local/share' trash-list 2>&1");
    EXPECT_NE(listing.find(pics + "/p0.png"), std::string::npos) << listing;
    ASSERT_TRUE(PollUntil(
        [&] {
            screen = program.SettledScreen(3s);
            return BrowserCmdE2ECount(screen, list, colours[0]) < 50;
        },
        20s))
        << "the deleted picture is still listed";

    // The blue picture selected, the Rename button, a typed name and Enter rename it.
    QRect blue;
    BrowserCmdE2ECount(screen, list, colours[2], &blue);
    ASSERT_TRUE(blue.isValid());
    program.X().Click(blue.center().x(), blue.center().y());
    screen = program.SettledScreen(2s);
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* renamePhases = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases("Rename") : nullptr;
    ASSERT_NE(renamePhases, nullptr);
    const QImage renamePicture = BrowserCmdE2EPhase(renamePhases->GetPhase(0));
    const std::optional<QPoint> rename =
        FindButtonPicture(screen, renamePicture, QRect(60, 70, 900, 90));
    ASSERT_TRUE(rename) << "the Rename button is not in the browser's tool bar";
    program.X().Click(rename->x() + renamePicture.width() / 2, rename->y() + renamePicture.height() / 2);
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Type("renamed.png"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(pics + "/renamed.png"); }, 20s))
        << "the picture was not renamed; " << program.Log();
    EXPECT_FALSE(std::filesystem::exists(pics + "/p2.png"));
    screen = program.SettledScreen(3s);

    // A double click on the green picture opens it at full size in a picture window.
    QRect green;
    BrowserCmdE2ECount(screen, list, colours[1], &green);
    ASSERT_TRUE(green.isValid());
    program.X().DoubleClick(green.center().x(), green.center().y());
    ASSERT_TRUE(PollUntil(
        [&] {
            screen = program.SettledScreen(3s);
            return BrowserCmdE2ECount(screen, screen.rect(), colours[1]) > 20000;
        },
        20s))
        << "no picture window shows the green picture; " << program.Log();
    SaveScreenshot(screen, "browser_commands_program_opened.png");
    EXPECT_TRUE(program.Running()) << program.Log();
}
