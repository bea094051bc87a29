// The image browser's file commands in the built program, as a user gives them: F2 renames the
// picture under the pointer's selection and its thumbnail stays; "Verplaatsen naar..." opens the
// folder chooser in the folder chosen last and the moved picture leaves the folder's list; the
// delete question speaks Dutch; after the browser is closed with its close box the main menu
// opens on the first click.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

const QRgb kFilesE2ERed = qRgb(220, 30, 30);
const QRgb kFilesE2EGreen = qRgb(30, 200, 60);
const QRgb kFilesE2EBlue = qRgb(40, 60, 220);

QImage FilesE2EPhase(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The browser tool bar button of the skin's phase name: its centre on the screen.
std::optional<QPoint> FilesE2EButton(const QImage& screen, const QRect& frame, const char* phases)
{
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* found = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases(phases) : nullptr;
    if (!found)
        return std::nullopt;
    const QImage picture = FilesE2EPhase(found->GetPhase(0));
    const std::optional<QPoint> at = FindButtonPicture(screen, picture, QRect(frame.left(), frame.top(), frame.width(), 90));
    if (!at)
        return std::nullopt;
    return *at + QPoint(picture.width() / 2, picture.height() / 2);
}

} // namespace

TEST(BrowserFilesEndToEnd, RenameMoveDeleteAndCloseAsAUserDoes)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(picsHost + "/dest");
    const std::pair<const char*, QRgb> pictures[] = {{"a.png", kFilesE2ERed}, {"b.png", kFilesE2EGreen}, {"c.png", kFilesE2EBlue}};
    for (const auto& [name, colour] : pictures) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colour);
        picture.save(QString::fromStdString(picsHost + "/" + name));
    }
    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty());
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
        // The folder chosen last for a copy or move.
        settings.WriteString("RecentFiles", "ImgBrowserCopyMoveDir", "C:\\pics\\dest\\");
    }
    std::string seen;
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: C:\\pics", &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; " << seen;
    const QRect frame = browser->frame;
    const QRect list(frame.left() + 180, frame.top() + 60, frame.width() - 190, frame.height() - 100);
    QImage screen;
    const auto box = [&](QRgb colour) { return BrowserE2EColourBox(screen, list, colour, 12); };
    ASSERT_TRUE(PollUntil(
        [&] {
            screen = program.SettledScreen(3s);
            return box(kFilesE2ERed).width() > 40 && box(kFilesE2EGreen).width() > 40 && box(kFilesE2EBlue).width() > 40;
        },
        20s))
        << "the pictures are not in the list";

    // F2 on the red picture: its name typed and Return rename the file; the thumbnail stays.
    const QRect red = box(kFilesE2ERed);
    program.X().Click(red.center().x(), red.center().y());
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("F2"));
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Type("renamed.png"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(picsHost + "/renamed.png"); }, 10s)) << "F2 renamed nothing";
    EXPECT_FALSE(std::filesystem::exists(picsHost + "/a.png"));
    EXPECT_TRUE(PollUntil([&] { return (screen = program.SettledScreen(3s), box(kFilesE2ERed).width() > 40); }, 10s))
        << "the renamed picture's thumbnail is gone";

    // "Verplaatsen naar..." on the green picture: the chooser opens in the folder chosen last, and
    // Return there moves the picture into it.
    const QRect green = box(kFilesE2EGreen);
    program.X().Click(green.center().x(), green.center().y());
    program.SettledScreen(2s);
    const ScreenWait moveShown = program.WaitForScreen("the Move button in the browser's tool bar", [&](const QImage& s) {
        return FilesE2EButton(s, frame, "Move").has_value();
    });
    screen = moveShown.screen;
    const std::optional<QPoint> move = FilesE2EButton(screen, frame, "Move");
    ASSERT_TRUE(move) << "no Move button in the browser's tool bar; " << moveShown.report;
    program.X().Click(move->x(), move->y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Map zoeken", &seen)) << "no folder chooser; " << seen;
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(picsHost + "/dest/b.png"); }, 10s))
        << "the chooser did not start in the folder chosen last";
    // Back in the pictures' folder the moved picture is listed no more.
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: C:\\pics\\dest", &seen)) << seen;
    program.SettledScreen();
    const ScreenWait upShown = program.WaitForScreen("the parent folder button", [&](const QImage& s) {
        return FilesE2EButton(s, frame, "ParentFolder").has_value();
    });
    screen = upShown.screen;
    const std::optional<QPoint> up = FilesE2EButton(screen, frame, "ParentFolder");
    ASSERT_TRUE(up) << "no parent folder button; " << upShown.report;
    program.X().Click(up->x(), up->y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: C:\\pics", &seen)) << seen;
    EXPECT_TRUE(PollUntil(
        [&] {
            screen = program.SettledScreen(3s);
            return box(kFilesE2EGreen).width() <= 0 && box(kFilesE2EBlue).width() > 40;
        },
        10s))
        << "the moved picture is still listed";

    // Delete on the blue picture: the question is Dutch; "Nee" (its letter) keeps the file.
    const QRect blue = box(kFilesE2EBlue);
    program.X().Click(blue.center().x(), blue.center().y());
    program.SettledScreen(2s);
    const std::size_t beforeQuestion = program.ProgramWindows().size();
    ASSERT_TRUE(program.X().Key("Delete"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Verwijderen bevestigen", &seen)) << "no Dutch delete question; " << seen;
    program.SettledScreen(2s);
    ASSERT_TRUE(program.X().Key("n"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, beforeQuestion)) << "the question stays";
    EXPECT_TRUE(std::filesystem::exists(picsHost + "/c.png"));

    // The browser closed with its close box: the main menu opens at the first click.
    program.SettledScreen();
    const std::size_t windows = program.ProgramWindows().size();
    program.X().Click(frame.right() - 14, frame.top() + 9);
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows - 1)) << "the close box left the browser open";
    program.SettledScreen();
    MenuDriver menus(program);
    EXPECT_TRUE(menus.Open(0)) << "the first click on the menu bar opened no menu";
    menus.CloseAll();
    EXPECT_TRUE(program.Running()) << program.Log();
}
