// Albums in the built program, made as a user makes them: in the image browser's Albums tab
// "Nieuw album" starts the new album's name, "Trip2" typed without ".vml" still makes an album; in
// the folder view three pictures selected and "Aan actieve album toevoegen" put them into it. After
// the program ends and starts again, a single click on the album in the album tree shows it with
// its three pictures. The album lives in the user's folder beside the settings: nothing in the
// program folder changes or appears. An album file that is a link stays one: its saves write the
// file it points to, whose permissions stay.
#include <gtest/gtest.h>

#include "browser/Album.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSystem.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

const QRgb kAlbumsE2EColours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};

QRgb AlbumsE2EWindowColour()
{
    const COLORREF c = GetSysColor(COLOR_WINDOW);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The tree's white client area at the browser's left, below its tabs: found from the white margin
// left of its items, halfway down the window.
QRect AlbumsE2ETreeArea(const QImage& screen, const QRect& frame)
{
    const QRgb white = AlbumsE2EWindowColour() & 0xFFFFFF;
    const auto isWhite = [&](int x, int y) {
        return screen.rect().contains(x, y) && (screen.pixel(x, y) & 0xFFFFFF) == white;
    };
    const int y0 = frame.center().y();
    // The first run of white (a border's single light line is none).
    int x0 = frame.left() + 2;
    const auto run = [&](int x) { return isWhite(x, y0) && isWhite(x + 1, y0) && isWhite(x + 2, y0) && isWhite(x + 3, y0); };
    while (x0 < frame.left() + 40 && !run(x0))
        ++x0;
    if (!run(x0))
        return {};
    // Down the left margin to the bottom, along the bottom row to the right, up the right margin
    // to the top: the lines the items never reach.
    int bottom = y0;
    while (isWhite(x0, bottom + 1))
        ++bottom;
    int right = x0;
    while (isWhite(right + 1, bottom))
        ++right;
    int top = bottom;
    while (isWhite(right, top - 1))
        --top;
    const QRect area(QPoint(x0, top), QPoint(right, bottom));
    return area.width() > 100 && area.height() > 100 ? area : QRect();
}

// The pictures' thumbnails in the list: one box per colour (empty when one is missing).
std::vector<QRect> AlbumsE2EThumbnails(const QImage& screen, const QRect& list)
{
    std::vector<QRect> boxes;
    for (const QRgb c : kAlbumsE2EColours) {
        const QRect box = BrowserE2EColourBox(screen, list, c, 12);
        if (!box.isValid() || box.width() < 20)
            return {};
        boxes.push_back(box);
    }
    return boxes;
}

std::string AlbumsE2EText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(BrowserAlbumsEndToEnd, AnAlbumOfThreePicturesIsFoundAgainAfterARestartAndTheProgramFolderStaysAsItWas)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    // Started with a picture, as the menu table lists the File menu (with its recent file entry).
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // The pictures in "pics" on the user's drive C:, a short way down the folder tree.
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(picsHost);
    for (int i = 0; i < 3; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(kAlbumsE2EColours[i]);
        picture.save(QString::fromStdString(picsHost + "/p" + std::to_string(i) + ".png"));
    }
    const BrowserE2EFolderRecord programFolder = BrowserE2ERecordFolder(program.ProgramFolder());
    const std::string user = BrowserE2EUserFolderOf(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the profile";
    const std::string pics = "C:\\pics";
    {
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", (pics + "\\").c_str());
    }
    const std::string folderTitle = "Bestandsbeheer -- Map: " + pics;
    std::string seen;

    // Ctrl+B: the browser on the pictures' folder.
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, folderTitle, &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; windows " << seen;
    const QRect frame = browser->frame;
    QImage screen;
    QRect folderTree;
    const ScreenWait folderTreeShown = program.WaitForScreen(
        "the folder tree in the browser",
        [&](const QImage& now) { return (folderTree = AlbumsE2ETreeArea(now, frame)).isValid(); }, 30s);
    screen = folderTreeShown.screen;
    ASSERT_TRUE(folderTree.isValid()) << "no folder tree in the browser; " << folderTreeShown.report;
    // The tabs stand above the tree: "Map" first, "Albums" beside it.
    const QPoint albumsTab(folderTree.left() + 55, folderTree.top() - 10);
    const QPoint folderTab(folderTree.left() + 15, folderTree.top() - 10);

    // The Albums tab; "Nieuw album" below the album tree starts the new album's name.
    program.X().Click(albumsTab.x(), albumsTab.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums", &seen)) << "the Albums tab did not open; " << seen;
    QRect albumTree;
    const ScreenWait albumTreeShown = program.WaitForScreen(
        "the album tree above its buttons",
        [&](const QImage& now) {
            albumTree = AlbumsE2ETreeArea(now, frame);
            return albumTree.isValid() && albumTree.height() < folderTree.height();
        },
        30s);
    screen = albumTreeShown.screen;
    ASSERT_TRUE(albumTree.isValid() && albumTree.height() < folderTree.height())
        << "no album tree above its buttons; " << albumTreeShown.report;
    const QImage treeBefore = program.X().Grab(albumTree);
    program.X().Click(albumTree.left() + 78, albumTree.bottom() + 47);
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Nieuw album.vml", &seen))
        << "\"Nieuw album\" made no album; " << seen;
    // The new album's name is edited in the tree.
    const ScreenWait nameEdited = program.WaitForScreenChange("the new album's name in the tree", treeBefore, 20s, albumTree);
    ASSERT_TRUE(nameEdited) << nameEdited.report;
    ASSERT_TRUE(program.X().Type("Trip2"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Trip2.vml", &seen))
        << "the name typed without \".vml\" did not make an album; " << seen;
    const std::string albumFile = user + "/albums/Trip2.vml";
    EXPECT_TRUE(std::filesystem::is_regular_file(albumFile));
    EXPECT_FALSE(std::filesystem::exists(user + "/albums/Trip2"));
    // The album made a link to a file of its owner's elsewhere, readable by the group: the saves
    // write that file, and the link and the file's mode stay.
    const std::string linkedAlbum = program.ScratchPath() + "/shared-albums/Trip2.vml";
    std::filesystem::create_directories(program.ScratchPath() + "/shared-albums");
    std::filesystem::rename(albumFile, linkedAlbum);
    std::filesystem::permissions(linkedAlbum, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read);
    std::filesystem::create_symlink(linkedAlbum, albumFile);

    // Back in the folder: the three pictures selected, their menu's fourth entry "Aan actieve album
    // toevoegen" puts them into the album, which the list then shows.
    program.X().Click(folderTab.x(), folderTab.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, folderTitle, &seen)) << seen;
    const QRect list(folderTree.right() + 10, frame.top() + 60, frame.right() - folderTree.right() - 20, frame.height() - 100);
    std::vector<QRect> thumbs;
    const auto thumbnailCount = [&](const QImage& now) {
        return std::to_string(AlbumsE2EThumbnails(now, list).size()) + " thumbnails in the list";
    };
    const ScreenWait thumbsShown = program.WaitForScreen(
        "the three pictures in the list", [&](const QImage& now) { return (thumbs = AlbumsE2EThumbnails(now, list)).size() == 3; },
        30s, thumbnailCount);
    ASSERT_TRUE(thumbsShown) << "the pictures are not in the list; " << thumbsShown.report;
    const QRect lastAround = thumbs[2].adjusted(-10, -10, 10, 10);
    const QImage lastUnselected = program.X().Grab(lastAround);
    program.X().Click(thumbs[0].center().x(), thumbs[0].center().y());
    ASSERT_TRUE(program.X().HoldKey("ctrl", true));
    program.X().Click(thumbs[1].center().x(), thumbs[1].center().y());
    program.X().Click(thumbs[2].center().x(), thumbs[2].center().y());
    ASSERT_TRUE(program.X().HoldKey("ctrl", false));
    // The last click taken: the third picture's selection marks show.
    const ScreenWait lastSelected = program.WaitForScreenChange("the third picture selected", lastUnselected, 20s, lastAround);
    ASSERT_TRUE(lastSelected) << lastSelected.report;
    const std::vector<unsigned long> beforeMenu = ProgramWindowIds(program);
    const QImage screenBeforeMenu = program.X().Grab();
    program.X().Click(thumbs[2].center().x(), thumbs[2].center().y(), 3);
    const WindowWait menu = WaitForNewWindowDrawn(program, beforeMenu, screenBeforeMenu, QSize(), 20s);
    ASSERT_TRUE(menu) << "no menu on the pictures; " << menu.report;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Trip2.vml", &seen))
        << "\"Aan actieve album toevoegen\" did not show the album; " << seen;
    const ScreenWait albumShown = program.WaitForScreen(
        "the album's three pictures", [&](const QImage& now) { return AlbumsE2EThumbnails(now, list).size() == 3; }, 30s,
        thumbnailCount);
    ASSERT_TRUE(albumShown) << "the album does not show the three pictures; " << albumShown.report;

    // The program ends as a user ends it; the album file names the three pictures.
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        ChooseMenuEntry(program, table, "FileMI", "FileExitItem");
        const bool ended = PollUntil([&] { return !program.Running(); }, 20s);
        if (!ended)
            SaveScreenshot(program.X().Grab(), "browser_album_exit.png");
        ASSERT_TRUE(ended) << "File > Exit did not end the program; the screen is in browser_album_exit.png";
        program.Stop();
    }
    const std::vector<std::string> paths = Album::ParseText(AlbumsE2EText(albumFile));
    EXPECT_EQ(paths, (std::vector<std::string>{pics + "\\p0.png", pics + "\\p1.png", pics + "\\p2.png"}));
    EXPECT_TRUE(std::filesystem::is_symlink(albumFile)) << "the save replaced the link";
    EXPECT_EQ(std::filesystem::status(linkedAlbum).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
    EXPECT_EQ(Album::ParseText(AlbumsE2EText(linkedAlbum)), paths);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.ScratchPath() + "/shared-albums"),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary stayed beside the album";

    // Started again: a single click on the album in the album tree shows it, its pictures in the
    // list and its name in the title.
    ASSERT_TRUE(program.Restart()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, folderTitle, &seen)) << "no browser after the restart; " << seen;
    // Its folder tree drawn below the tabs before the Albums tab is clicked.
    const ScreenWait treeAgain = program.WaitForScreen(
        "the folder tree after the restart", [&](const QImage& now) { return AlbumsE2ETreeArea(now, frame).isValid(); }, 30s);
    ASSERT_TRUE(treeAgain) << treeAgain.report;
    program.X().Click(albumsTab.x(), albumsTab.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums", &seen)) << seen;
    const ScreenWait treeShown = program.WaitForScreen(
        "an album below its folder in the album tree",
        [&](const QImage& s) { return BrowserE2ETextRows(s, albumTree.adjusted(2, 2, -2, -2)).size() >= 2; }, 20s,
        [&](const QImage& s) {
            return std::to_string(BrowserE2ETextRows(s, albumTree.adjusted(2, 2, -2, -2)).size()) + " rows in the tree";
        });
    screen = treeShown.screen;
    const std::vector<QRect> rows = BrowserE2ETextRows(screen, albumTree.adjusted(2, 2, -2, -2));
    ASSERT_GE(rows.size(), 2u) << "the album tree shows no album below its folder; " << treeShown.report;
    program.X().Click(rows[1].left() + 20, rows[1].center().y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Trip2.vml", &seen))
        << "the album chosen again is not shown as an album; " << seen;
    const ScreenWait albumAgain = program.WaitForScreen(
        "the album's three pictures after the restart",
        [&](const QImage& now) { return AlbumsE2EThumbnails(now, list).size() == 3; }, 30s, thumbnailCount);
    ASSERT_TRUE(albumAgain) << "the album's pictures are not listed after the restart; " << albumAgain.report;
    SaveScreenshot(albumAgain.screen.copy(frame), "browser_album_after_restart.png");
    EXPECT_TRUE(program.Running()) << program.Log();

    program.Stop();
    EXPECT_EQ(BrowserE2EFolderChanges(programFolder, BrowserE2ERecordFolder(program.ProgramFolder())), "")
        << "the program folder changed";
}
