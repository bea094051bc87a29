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

namespace {

// Clicks the thumbnail in `box` and waits until the selection marks around it change.
void FilesE2ESelect(ProgramHarness& program, const QRect& box, const std::string& what)
{
    const QRect around = box.adjusted(-10, -10, 10, 10);
    const QImage before = program.X().Grab(around);
    program.X().Click(box.center().x(), box.center().y());
    const ScreenWait selected = program.WaitForScreenChange(what + " selected", before, 20s, around);
    ASSERT_TRUE(selected) << selected.report;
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
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: " + picsHost, &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; " << seen;
    const QRect frame = browser->frame;
    const QRect list(frame.left() + 180, frame.top() + 60, frame.width() - 190, frame.height() - 100);
    QImage screen;
    const auto box = [&](QRgb colour) { return BrowserE2EColourBox(screen, list, colour, 12); };
    const auto boxes = [&](const QImage& now) {
        screen = now;
        return "boxes of red, green and blue " + std::to_string(box(kFilesE2ERed).width()) + ", " +
               std::to_string(box(kFilesE2EGreen).width()) + ", " + std::to_string(box(kFilesE2EBlue).width()) +
               " pixels wide";
    };
    const ScreenWait listed = program.WaitForScreen(
        "the three pictures in the list",
        [&](const QImage& now) {
            screen = now;
            return box(kFilesE2ERed).width() > 40 && box(kFilesE2EGreen).width() > 40 && box(kFilesE2EBlue).width() > 40;
        },
        30s, boxes);
    ASSERT_TRUE(listed) << "the pictures are not in the list; " << listed.report;
    screen = listed.screen;

    // F2 on the red picture: its name typed and Return rename the file; the thumbnail stays.
    const QRect red = box(kFilesE2ERed);
    ASSERT_NO_FATAL_FAILURE(FilesE2ESelect(program, red, "the red picture"));
    // The name's edit opens below the picture.
    const QRect caption = red.adjusted(-20, 0, 20, 40);
    const QImage beforeEdit = program.X().Grab(caption);
    ASSERT_TRUE(program.X().Key("F2"));
    const ScreenWait editing = program.WaitForScreenChange("the name's edit below the red picture", beforeEdit, 20s, caption);
    ASSERT_TRUE(editing) << editing.report;
    ASSERT_TRUE(program.X().Type("renamed.png"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(picsHost + "/renamed.png"); }, 10s)) << "F2 renamed nothing";
    EXPECT_FALSE(std::filesystem::exists(picsHost + "/a.png"));
    const ScreenWait kept = program.WaitForScreen(
        "the renamed picture's thumbnail",
        [&](const QImage& now) {
            screen = now;
            return box(kFilesE2ERed).width() > 40;
        },
        20s, boxes);
    screen = kept.screen;
    EXPECT_TRUE(kept) << "the renamed picture's thumbnail is gone; " << kept.report;

    // "Verplaatsen naar..." on the green picture: the chooser opens in the folder chosen last, and
    // Return there moves the picture into it.
    const QRect green = box(kFilesE2EGreen);
    ASSERT_NO_FATAL_FAILURE(FilesE2ESelect(program, green, "the green picture"));
    const ScreenWait moveShown = program.WaitForScreen("the Move button in the browser's tool bar", [&](const QImage& s) {
        return FilesE2EButton(s, frame, "Move").has_value();
    });
    screen = moveShown.screen;
    const std::optional<QPoint> move = FilesE2EButton(screen, frame, "Move");
    ASSERT_TRUE(move) << "no Move button in the browser's tool bar; " << moveShown.report;
    const std::vector<unsigned long> beforeChooser = ProgramWindowIds(program);
    const QImage screenBeforeChooser = program.X().Grab();
    program.X().Click(move->x(), move->y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Map zoeken", &seen)) << "no folder chooser; " << seen;
    const WindowWait chooser = WaitForNewWindowDrawn(program, beforeChooser, screenBeforeChooser, QSize(), 20s);
    ASSERT_TRUE(chooser) << chooser.report;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(picsHost + "/dest/b.png"); }, 10s))
        << "the chooser did not start in the folder chosen last";
    // Back in the pictures' folder the moved picture is listed no more.
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: " + picsHost + "/dest", &seen)) << seen;
    const ScreenWait upShown = program.WaitForScreen("the parent folder button", [&](const QImage& s) {
        return FilesE2EButton(s, frame, "ParentFolder").has_value();
    });
    screen = upShown.screen;
    const std::optional<QPoint> up = FilesE2EButton(screen, frame, "ParentFolder");
    ASSERT_TRUE(up) << "no parent folder button; " << upShown.report;
    program.X().Click(up->x(), up->y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Bestandsbeheer -- Map: " + picsHost, &seen)) << seen;
    const ScreenWait movedAway = program.WaitForScreen(
        "the list without the moved picture",
        [&](const QImage& now) {
            screen = now;
            return box(kFilesE2EGreen).width() <= 0 && box(kFilesE2EBlue).width() > 40;
        },
        20s, boxes);
    screen = movedAway.screen;
    EXPECT_TRUE(movedAway) << "the moved picture is still listed; " << movedAway.report;

    // Delete on the blue picture: the question is Dutch; "Nee" (its letter) keeps the file.
    const QRect blue = box(kFilesE2EBlue);
    // The selection may have gone to it with the green picture's move: the click shows nothing
    // then, and Delete follows it in the program's input.
    program.X().Click(blue.center().x(), blue.center().y());
    const std::vector<unsigned long> beforeQuestionIds = ProgramWindowIds(program);
    const std::size_t beforeQuestion = beforeQuestionIds.size();
    const QImage screenBeforeQuestion = program.X().Grab();
    ASSERT_TRUE(program.X().Key("Delete"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Verwijderen bevestigen", &seen)) << "no Dutch delete question; " << seen;
    const WindowWait question = WaitForNewWindowDrawn(program, beforeQuestionIds, screenBeforeQuestion, QSize(), 20s);
    ASSERT_TRUE(question) << question.report;
    ASSERT_TRUE(program.X().Key("n"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, beforeQuestion)) << "the question stays";
    EXPECT_TRUE(std::filesystem::exists(picsHost + "/c.png"));

    // The browser closed with its close box: the main menu opens at the first click.
    const std::size_t windows = program.ProgramWindows().size();
    const QRect captionRow(frame.left(), frame.top() + 4, frame.width(), 10);
    const QImage browserCaption = program.X().Grab(captionRow);
    program.X().Click(frame.right() - 14, frame.top() + 9);
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows - 1)) << "the close box left the browser open";
    // The main window has drawn where the browser's caption stood.
    const ScreenWait uncovered =
        program.WaitForScreenChange("the main window drawn where the browser stood", browserCaption, 20s, captionRow);
    ASSERT_TRUE(uncovered) << uncovered.report;
    MenuDriver menus(program);
    EXPECT_TRUE(menus.Open(0)) << "the first click on the menu bar opened no menu";
    menus.CloseAll();
    EXPECT_TRUE(program.Running()) << program.Log();
}
