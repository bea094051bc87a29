// Albums in the built program, made as a user makes them: in the image browser's Albums tab
// "Nieuw album" starts the new album's name, "Trip2" typed without ".vml" still makes an album; in
// the folder view three pictures selected and "Aan actieve album toevoegen" put them into it. After
// the program ends and starts again, a single click on the album in the album tree shows it with
// its three pictures. The album lives in the user's folder beside the settings: nothing in the
// program folder changes or appears. An album file that is a link stays one: its saves write the
// file it points to, whose permissions stay. A picture moved out of its folder (as when its disk is
// away) stays in its album, shown with its mark: choosing another node, Del on another picture and
// renaming the album keep it, and it shows again once it is back; Del asks first, in Dutch, and a
// name the file system refuses for the album is told in Dutch.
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
    // Up the inner line of the left border to its corner: a row's label may run to the right edge.
    const auto pixel = [&](int x, int y) { return screen.rect().contains(x, y) ? screen.pixel(x, y) & 0xFFFFFFu : 0u; };
    const unsigned border = pixel(x0 - 1, bottom);
    int top = bottom;
    while (top > frame.top() && pixel(x0 - 1, top - 1) == border)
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

// The text of the message box in front once it holds `part` (Ctrl+C copies a box as text to the
// desktop's clipboard); what was last copied at the bound.
std::string AlbumsE2EBoxText(ProgramHarness& program, const std::string& part)
{
    std::string text;
    PollUntil(
        [&] {
            if (!program.X().Key("ctrl+c"))
                return false;
            text = BrowserE2EClipboardText(program.DisplayName());
            return text.find(part) != std::string::npos;
        },
        10s);
    return text;
}

// The pixels of the mark of an album entry that cannot be reached (a red cross, "Niet gevonden").
int AlbumsE2EMarkPixels(const QImage& screen, const QRect& list)
{
    return BrowserE2ECountColour(screen, list, qRgb(0xC0, 0, 0), 12);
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
    // The title names the folder as the user's own system does.
    const std::string folderTitle = "Bestandsbeheer -- Map: " + picsHost;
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

TEST(BrowserAlbumsEndToEnd, APictureThatIsAwayStaysInItsAlbumUntilTheUserRemovesIt)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    const std::string awayHost = program.ScratchPath() + "/profile/c/usb";
    std::filesystem::create_directories(picsHost);
    std::filesystem::create_directories(awayHost);
    for (int i = 0; i < 3; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(kAlbumsE2EColours[i]);
        picture.save(QString::fromStdString(picsHost + "/p" + std::to_string(i) + ".png"));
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
    }
    // "Vakantie" holds the three pictures; the blue one is moved away, as when its disk is not there.
    const std::string p0 = "C:\\pics\\p0.png", p1 = "C:\\pics\\p1.png", p2 = "C:\\pics\\p2.png";
    std::filesystem::create_directories(user + "/albums");
    const std::string vakantie = user + "/albums/Vakantie.vml";
    std::ofstream(vakantie, std::ios::binary) << Album::FormatText({p0, p1, p2});
    std::filesystem::rename(picsHost + "/p2.png", awayHost + "/p2.png");
    const std::string folderTitle = "Bestandsbeheer -- Map: " + picsHost;
    std::string seen;

    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, folderTitle, &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; windows " << seen;
    const QRect frame = browser->frame;
    QRect folderTree;
    const ScreenWait folderTreeShown = program.WaitForScreen(
        "the folder tree in the browser",
        [&](const QImage& now) { return (folderTree = AlbumsE2ETreeArea(now, frame)).isValid(); }, 30s);
    ASSERT_TRUE(folderTree.isValid()) << folderTreeShown.report;
    const QPoint albumsTab(folderTree.left() + 55, folderTree.top() - 10);
    program.X().Click(albumsTab.x(), albumsTab.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums", &seen)) << "the Albums tab did not open; " << seen;
    QRect albumTree;
    std::vector<QRect> rows;
    const ScreenWait albumTreeShown = program.WaitForScreen(
        "the album tree with its album",
        [&](const QImage& now) {
            albumTree = AlbumsE2ETreeArea(now, frame);
            if (!albumTree.isValid() || albumTree.height() >= folderTree.height())
                return false;
            rows = BrowserE2ETextRows(now, albumTree.adjusted(2, 2, -2, -2));
            return rows.size() >= 2;
        },
        30s);
    ASSERT_TRUE(albumTreeShown) << "no album in the album tree; " << albumTreeShown.report;
    const QPoint rootRow(rows[0].left() + 20, rows[0].center().y());
    const QPoint albumRow(rows[1].left() + 20, rows[1].center().y());
    const QRect list(folderTree.right() + 10, frame.top() + 60, frame.right() - folderTree.right() - 20,
                     frame.height() - 100);
    const auto boxOf = [&](const QImage& now, int i) { return BrowserE2EColourBox(now, list, kAlbumsE2EColours[i], 12); };
    const auto describe = [&](const QImage& now) {
        return "red " + std::to_string(boxOf(now, 0).width()) + ", green " + std::to_string(boxOf(now, 1).width()) +
               ", blue " + std::to_string(boxOf(now, 2).width()) + " pixels wide, " +
               std::to_string(AlbumsE2EMarkPixels(now, list)) + " pixels of the missing mark";
    };
    // Shown: the pictures found, and the one away with its mark.
    const auto showsAlbum = [&](bool green, bool blueBack) {
        return [&, green, blueBack](const QImage& now) {
            return boxOf(now, 0).width() > 40 && (boxOf(now, 1).width() > 40) == green &&
                   (boxOf(now, 2).width() > 40) == blueBack && (AlbumsE2EMarkPixels(now, list) > 40) == !blueBack;
        };
    };
    const auto chooseAlbum = [&](const std::string& title) {
        program.X().Click(rootRow.x(), rootRow.y());
        ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums", &seen)) << seen;
        program.X().Click(albumRow.x(), albumRow.y());
        ASSERT_TRUE(BrowserE2EWaitForTitle(program, title, &seen)) << seen;
    };

    program.X().Click(albumRow.x(), albumRow.y());
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Vakantie.vml", &seen)) << seen;
    const ScreenWait withMark = program.WaitForScreen("the album with the picture that is away marked",
                                                      showsAlbum(true, false), 30s, describe);
    ASSERT_TRUE(withMark) << withMark.report;
    const std::string all = AlbumsE2EText(vakantie);
    ASSERT_EQ(Album::ParseText(all), (std::vector<std::string>{p0, p1, p2}));

    // Another node and back: the album file is not touched.
    ASSERT_NO_FATAL_FAILURE(chooseAlbum("Albums -- Album: Vakantie.vml"));
    const ScreenWait again = program.WaitForScreen("the album shown again", showsAlbum(true, false), 30s, describe);
    ASSERT_TRUE(again) << again.report;
    EXPECT_EQ(AlbumsE2EText(vakantie), all) << "choosing a node rewrote the album";

    // Del on the green picture asks in Dutch, saying that the picture stays; "Nee" keeps it, "Ja"
    // takes it out of the album, which is written at once.
    const QRect green = boxOf(again.screen, 1);
    const QRect greenAround = green.adjusted(-10, -10, 10, 10);
    const QImage unselected = program.X().Grab(greenAround);
    program.X().Click(green.center().x(), green.center().y());
    const ScreenWait selected = program.WaitForScreenChange("the green picture selected", unselected, 20s, greenAround);
    ASSERT_TRUE(selected) << selected.report;
    for (const char* answer : {"n", "j"}) {
        const std::size_t windows = program.ProgramWindows().size();
        ASSERT_TRUE(program.X().Key("Delete"));
        ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Verwijderen uit album", &seen)) << "no Dutch question; " << seen;
        const std::string question = AlbumsE2EBoxText(program, "uit het album");
        EXPECT_NE(question.find("Weet u zeker dat u 'p1.png' uit het album wilt verwijderen?"), std::string::npos)
            << question;
        EXPECT_NE(question.find("De afbeelding zelf blijft bewaard"), std::string::npos) << question;
        ASSERT_TRUE(program.X().Key(answer));
        ASSERT_TRUE(WaitForWindowsAtMost(program, windows)) << "the question stays";
        if (std::string(answer) == "n") {
            EXPECT_EQ(AlbumsE2EText(vakantie), all) << "\"Nee\" changed the album";
        }
    }
    EXPECT_TRUE(PollUntil([&] { return Album::ParseText(AlbumsE2EText(vakantie)) == std::vector<std::string>{p0, p2}; }, 10s))
        << "the album was not written at once: " << AlbumsE2EText(vakantie);
    const ScreenWait removed =
        program.WaitForScreen("the album without the green picture", showsAlbum(false, false), 20s, describe);
    EXPECT_TRUE(removed) << removed.report;
    EXPECT_TRUE(std::filesystem::exists(picsHost + "/p1.png")) << "the picture itself was deleted";

    // F2 on the album in the tree: renamed to "Zomer", it still holds the picture that is away.
    program.X().Click(albumRow.x(), albumRow.y());
    const QImage treeBefore = program.X().Grab(albumTree);
    ASSERT_TRUE(program.X().Key("F2"));
    const ScreenWait editing = program.WaitForScreenChange("the album's name edited", treeBefore, 20s, albumTree);
    ASSERT_TRUE(editing) << editing.report;
    ASSERT_TRUE(program.X().Type("Zomer"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Zomer.vml", &seen)) << seen;
    const std::string zomer = user + "/albums/Zomer.vml";
    EXPECT_FALSE(std::filesystem::exists(vakantie));
    EXPECT_EQ(Album::ParseText(AlbumsE2EText(zomer)), (std::vector<std::string>{p0, p2}));

    // A name with a slash: the file system refuses it, in a Dutch box with its title.
    const QImage treeNamed = program.X().Grab(albumTree);
    ASSERT_TRUE(program.X().Key("F2"));
    const ScreenWait editingAgain = program.WaitForScreenChange("the album's name edited again", treeNamed, 20s, albumTree);
    ASSERT_TRUE(editingAgain) << editingAgain.report;
    const std::size_t windows = program.ProgramWindows().size();
    ASSERT_TRUE(program.X().Type("Zomer/2026"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Fout bij het hernoemen", &seen)) << "no Dutch box; " << seen;
    const std::string refusal = AlbumsE2EBoxText(program, "geldige bestandsnaam");
    EXPECT_NE(refusal.find("'Zomer/2026.vml' is geen geldige bestandsnaam."), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("not a valid"), std::string::npos) << refusal;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows)) << "the box stays";
    EXPECT_EQ(Album::ParseText(AlbumsE2EText(zomer)), (std::vector<std::string>{p0, p2}));

    // The picture back in its folder: the album shows it again, without the mark.
    std::filesystem::rename(awayHost + "/p2.png", picsHost + "/p2.png");
    ASSERT_NO_FATAL_FAILURE(chooseAlbum("Albums -- Album: Zomer.vml"));
    const ScreenWait back = program.WaitForScreen("the picture back in the album", showsAlbum(false, true), 30s, describe);
    EXPECT_TRUE(back) << back.report;
    SaveScreenshot(back.screen.copy(frame), "browser_album_picture_back.png");
    EXPECT_TRUE(program.Running()) << program.Log();
    program.Stop();
    EXPECT_EQ(Album::ParseText(AlbumsE2EText(zomer)), (std::vector<std::string>{p0, p2}));
}

// An album with a line that is no picture's (a block of zeros a crash left) between its three
// pictures: shown, a Dutch box names the file once, and the album shows the three pictures read
// around the damage. Del then takes one out: the user's file is kept whole under
// "Reis.vml.damaged", and the album file holds the two pictures left.
TEST(BrowserAlbumsEndToEnd, AnAlbumReadOnlyInPartIsToldAndKeptWholeBesideItsNextSave)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(std::filesystem::exists("/usr/bin/xclip"), "/usr/bin/xclip");
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const std::string picsHost = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(picsHost);
    for (int i = 0; i < 3; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(kAlbumsE2EColours[i]);
        picture.save(QString::fromStdString(picsHost + "/p" + std::to_string(i) + ".png"));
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
    }
    const std::string p0 = "C:\\pics\\p0.png", p1 = "C:\\pics\\p1.png", p2 = "C:\\pics\\p2.png";
    std::filesystem::create_directories(user + "/albums");
    const std::string reis = user + "/albums/Reis.vml";
    const std::string damaged = Album::FormatText({p0}) + std::string(40, '\0') + "\r\n" + Album::FormatText({p1, p2});
    std::ofstream(reis, std::ios::binary) << damaged;
    const std::string folderTitle = "Bestandsbeheer -- Map: " + picsHost;
    std::string seen;

    ASSERT_TRUE(program.X().Key("ctrl+b"));
    std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(program, folderTitle, &seen);
    ASSERT_TRUE(browser) << "no browser on the folder; windows " << seen;
    const QRect frame = browser->frame;
    QRect folderTree;
    const ScreenWait folderTreeShown = program.WaitForScreen(
        "the folder tree in the browser",
        [&](const QImage& now) { return (folderTree = AlbumsE2ETreeArea(now, frame)).isValid(); }, 30s);
    ASSERT_TRUE(folderTree.isValid()) << folderTreeShown.report;
    program.X().Click(folderTree.left() + 55, folderTree.top() - 10);
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums", &seen)) << "the Albums tab did not open; " << seen;
    QRect albumTree;
    std::vector<QRect> rows;
    const ScreenWait albumTreeShown = program.WaitForScreen(
        "the album tree with its album",
        [&](const QImage& now) {
            albumTree = AlbumsE2ETreeArea(now, frame);
            if (!albumTree.isValid() || albumTree.height() >= folderTree.height())
                return false;
            rows = BrowserE2ETextRows(now, albumTree.adjusted(2, 2, -2, -2));
            return rows.size() >= 2;
        },
        30s);
    ASSERT_TRUE(albumTreeShown) << "no album in the album tree; " << albumTreeShown.report;
    const QRect list(folderTree.right() + 10, frame.top() + 60, frame.right() - folderTree.right() - 20,
                     frame.height() - 100);
    const auto boxOf = [&](const QImage& now, int i) { return BrowserE2EColourBox(now, list, kAlbumsE2EColours[i], 12); };
    const auto describe = [&](const QImage& now) {
        return "red " + std::to_string(boxOf(now, 0).width()) + ", green " + std::to_string(boxOf(now, 1).width()) +
               ", blue " + std::to_string(boxOf(now, 2).width()) + " pixels wide";
    };

    // Chosen: told once, in Dutch, naming the file; the three pictures show.
    const std::size_t windows = program.ProgramWindows().size();
    program.X().Click(rows[1].left() + 20, rows[1].center().y());
    const std::string told = AlbumsE2EBoxText(program, "kon niet helemaal worden gelezen");
    EXPECT_NE(told.find(reis), std::string::npos) << told;
    EXPECT_NE(told.find(reis + ".damaged"), std::string::npos) << told;
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows)) << "the box stays";
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Albums -- Album: Reis.vml", &seen)) << seen;
    const ScreenWait shown = program.WaitForScreen(
        "the three pictures read around the damage",
        [&](const QImage& now) { return boxOf(now, 0).width() > 40 && boxOf(now, 1).width() > 40 && boxOf(now, 2).width() > 40; },
        30s, describe);
    ASSERT_TRUE(shown) << shown.report;
    EXPECT_EQ(AlbumsE2EText(reis), damaged) << "showing the album wrote it";

    // Del on the green picture, "Ja": the album is written at once, the user's file kept whole.
    const QRect green = boxOf(shown.screen, 1);
    const QRect greenAround = green.adjusted(-10, -10, 10, 10);
    const QImage unselected = program.X().Grab(greenAround);
    program.X().Click(green.center().x(), green.center().y());
    const ScreenWait selected = program.WaitForScreenChange("the green picture selected", unselected, 20s, greenAround);
    ASSERT_TRUE(selected) << selected.report;
    ASSERT_TRUE(program.X().Key("Delete"));
    ASSERT_TRUE(BrowserE2EWaitForTitle(program, "Verwijderen uit album", &seen)) << "no question; " << seen;
    ASSERT_TRUE(program.X().Key("j"));
    ASSERT_TRUE(WaitForWindowsAtMost(program, windows)) << "the question stays";
    EXPECT_TRUE(PollUntil([&] { return Album::ParseText(AlbumsE2EText(reis)) == std::vector<std::string>{p0, p2}; }, 10s))
        << "the album was not written: " << AlbumsE2EText(reis);
    EXPECT_EQ(AlbumsE2EText(reis + ".damaged"), damaged) << "the user's file was not kept whole";
    EXPECT_TRUE(program.Running()) << program.Log();
    program.Stop();
}
