// The image browser's file commands in the built program, driven only by injected input: the
// Delete key on a selected picture, its question answered with Enter, moves the file to the
// desktop's trash (the desktop's own trash listing names it), the Rename button with a typed name and
// Enter renames one, and a double click on a picture opens
// it in a picture window of the main window; the list's context menu copies two pictures to the
// clipboard and pastes them into another folder.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// Three pictures of one colour each (red, green, blue) in C:\\pics, p0.png to p2.png.
const QRgb kBrowserCmdE2EColours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};
// The browser's file list on the screen, for the window placed by BrowserCmdE2EPrepare.
const QRect kBrowserCmdE2EList(60 + 180, 70 + 60, 900 - 190, 640 - 100);

// The pictures in `pics` (a host folder under C:), and the browser's place and folder in the
// settings.
void BrowserCmdE2EPrepare(ProgramHarness& program, const std::string& pics)
{
    std::filesystem::create_directories(pics);
    for (int i = 0; i < 3; ++i) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(kBrowserCmdE2EColours[i]);
        picture.save(QString::fromStdString(pics + "/p" + std::to_string(i) + ".png"));
    }
    const std::string user = BrowserCmdE2EUserFolder(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the profile";
    GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
    settings.WriteInt("ImageBrowser", "FloatXPos", 60);
    settings.WriteInt("ImageBrowser", "FloatYPos", 70);
    settings.WriteInt("ImageBrowser", "FloatDX", 900);
    settings.WriteInt("ImageBrowser", "FloatDY", 640);
    settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
}

// The pixels of the three pictures' colours in the list, for reports.
std::string BrowserCmdE2ECounts(const QImage& screen)
{
    std::string text;
    for (const QRgb c : kBrowserCmdE2EColours)
        text += (text.empty() ? "" : ", ") + std::to_string(BrowserCmdE2ECount(screen, kBrowserCmdE2EList, c));
    return "pixels of red, green and blue in the list: " + text;
}

// Waits until the list shows what `shows` expects.
ScreenWait BrowserCmdE2EWaitForList(ProgramHarness& program, const std::string& what,
                                    const std::function<bool(const QImage&)>& shows)
{
    return program.WaitForScreen(what, shows, 30s, BrowserCmdE2ECounts);
}

// Ctrl+B opens the browser; the screen once the three pictures are listed.
QImage BrowserCmdE2EOpenBrowser(ProgramHarness& program)
{
    EXPECT_TRUE(program.X().Key("ctrl+b"));
    EXPECT_TRUE(program.WaitForWindowCount(2)) << "Ctrl+B opened no window; " << program.Log();
    const ScreenWait listed = BrowserCmdE2EWaitForList(program, "the three pictures listed", [](const QImage& screen) {
        for (const QRgb c : kBrowserCmdE2EColours)
            if (BrowserCmdE2ECount(screen, kBrowserCmdE2EList, c) < 400)
                return false;
        return true;
    });
    [&] { ASSERT_TRUE(listed) << "the pictures are not listed; " << listed.report; }();
    return listed.screen;
}

// Clicks the thumbnail in `box` (holding Ctrl when `add`) and waits until the selection marks
// around it change.
void BrowserCmdE2ESelect(ProgramHarness& program, const QRect& box, const std::string& what, bool add = false)
{
    const QRect around = box.adjusted(-10, -10, 10, 10);
    const QImage before = program.X().Grab(around);
    if (add) {
        ASSERT_TRUE(program.X().HoldKey("ctrl", true));
    }
    program.X().Click(box.center().x(), box.center().y());
    if (add) {
        ASSERT_TRUE(program.X().HoldKey("ctrl", false));
    }
    const ScreenWait selected = program.WaitForScreenChange(what + " selected", before, 20s, around);
    ASSERT_TRUE(selected) << selected.report;
}

// Waits for a window that is none of `before` and for it to be drawn (its top and bottom rows no
// longer what `screenBefore` showed there).
std::optional<XWindowInfo> BrowserCmdE2ENewWindowDrawn(ProgramHarness& program, const std::vector<unsigned long>& before,
                                                       const QImage& screenBefore, const std::string& what)
{
    const WindowWait window = WaitForNewWindow(program, before, QSize(), 20s);
    if (!window) {
        ADD_FAILURE() << what << ": " << window.report;
        return std::nullopt;
    }
    const QRect frame = window.window->frame;
    const QRect rows[] = {QRect(frame.left(), frame.top(), frame.width(), 1),
                          QRect(frame.left(), frame.bottom(), frame.width(), 1)};
    const ScreenWait drawn = program.WaitForScreen(
        what + " drawn",
        [&](const QImage& now) {
            for (const QRect& row : rows)
                if (now.copy(row) == screenBefore.copy(row))
                    return false;
            return true;
        },
        20s);
    if (!drawn) {
        ADD_FAILURE() << drawn.report;
        return std::nullopt;
    }
    return window.window;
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
    const QRgb* colours = kBrowserCmdE2EColours;
    const std::string pics = program.ScratchPath() + "/profile/c/pics";
    BrowserCmdE2EPrepare(program, pics);
    ASSERT_FALSE(HasFatalFailure());
    const QRect list = kBrowserCmdE2EList;
    QImage screen = BrowserCmdE2EOpenBrowser(program);
    ASSERT_FALSE(HasFatalFailure());

    // The red picture selected, Delete, Enter on the question: into the trash.
    QRect red;
    BrowserCmdE2ECount(screen, list, colours[0], &red);
    ASSERT_NO_FATAL_FAILURE(BrowserCmdE2ESelect(program, red, "the red picture"));
    const std::vector<unsigned long> beforeQuestion = ProgramWindowIds(program);
    const QImage screenBeforeQuestion = program.X().Grab();
    ASSERT_TRUE(program.X().Key("Delete"));
    ASSERT_TRUE(BrowserCmdE2ENewWindowDrawn(program, beforeQuestion, screenBeforeQuestion, "the delete question"))
        << "the delete asked nothing; " << program.Log();
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return !std::filesystem::exists(pics + "/p0.png"); }, 20s)) << "p0.png is still there";
    const std::string listing =
        BrowserCmdE2ERun("XDG_DATA_HOME='" + program.ScratchPath() + "/home/.local/share' trash-list 2>&1");
    EXPECT_NE(listing.find(pics + "/p0.png"), std::string::npos) << listing;
    const ScreenWait listWait = BrowserCmdE2EWaitForList(program, "the deleted picture gone from the list", [&](const QImage& now) {
        return BrowserCmdE2ECount(now, list, colours[0]) < 50;
    });
    screen = listWait.screen;
    ASSERT_TRUE(listWait) << "the deleted picture is still listed" << "; " << listWait.report;

    // The blue picture selected, the Rename button, a typed name and Enter rename it.
    QRect blue;
    BrowserCmdE2ECount(screen, list, colours[2], &blue);
    ASSERT_TRUE(blue.isValid());
    ASSERT_NO_FATAL_FAILURE(BrowserCmdE2ESelect(program, blue, "the blue picture"));
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* renamePhases = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases("Rename") : nullptr;
    ASSERT_NE(renamePhases, nullptr);
    const QImage renamePicture = BrowserCmdE2EPhase(renamePhases->GetPhase(0));
    const ScreenWait renameShown = program.WaitForScreen("the Rename button in the browser's tool bar", [&](const QImage& s) {
        return FindButtonPicture(s, renamePicture, QRect(60, 70, 900, 90)).has_value();
    });
    screen = renameShown.screen;
    const std::optional<QPoint> rename =
        FindButtonPicture(screen, renamePicture, QRect(60, 70, 900, 90));
    ASSERT_TRUE(rename) << "the Rename button is not in the browser's tool bar; " << renameShown.report;
    // The name's edit opens below the picture.
    const QRect caption = blue.adjusted(-20, 0, 20, 40);
    const QImage beforeEdit = program.X().Grab(caption);
    program.X().Click(rename->x() + renamePicture.width() / 2, rename->y() + renamePicture.height() / 2);
    const ScreenWait editing = program.WaitForScreenChange("the name's edit below the blue picture", beforeEdit, 20s, caption);
    ASSERT_TRUE(editing) << editing.report;
    ASSERT_TRUE(program.X().Type("renamed.png"));
    ASSERT_TRUE(program.X().Key("Return"));
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(pics + "/renamed.png"); }, 20s))
        << "the picture was not renamed; " << program.Log();
    EXPECT_FALSE(std::filesystem::exists(pics + "/p2.png"));

    // A double click on the green picture opens it at full size in a picture window.
    QRect green;
    const ScreenWait greenShown = program.WaitForScreen("the green picture in the list", [&](const QImage& s) {
        green = QRect();
        BrowserCmdE2ECount(s, list, colours[1], &green);
        return green.isValid();
    });
    screen = greenShown.screen;
    ASSERT_TRUE(green.isValid()) << greenShown.report;
    program.X().DoubleClick(green.center().x(), green.center().y());
    const ScreenWait opened = program.WaitForScreen(
        "a picture window showing the green picture",
        [&](const QImage& now) { return BrowserCmdE2ECount(now, now.rect(), colours[1]) > 20000; }, 30s,
        [&](const QImage& now) {
            return std::to_string(BrowserCmdE2ECount(now, now.rect(), colours[1])) + " green pixels on the screen";
        });
    screen = opened.screen;
    ASSERT_TRUE(opened) << "no picture window shows the green picture; " << opened.report << "\n" << program.Log();
    SaveScreenshot(screen, "browser_commands_program_opened.png");
    EXPECT_TRUE(program.Running()) << program.Log();
}

// The list's context menu copies two selected pictures to the clipboard (its sixth entry with two
// pictures selected: Open, Print, Slideshow, Add to album, Paste, Copy) and pastes them into
// another folder (its second entry with nothing selected: Slideshow, Paste): the files arrive
// there with their descriptions; the sources stay.
TEST(BrowserCommandsEndToEnd, CopyAndPasteThroughTheContextMenu)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    ProgramHarness program(std::vector<std::string>{});
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const QRgb* colours = kBrowserCmdE2EColours;
    const std::string pics = program.ScratchPath() + "/profile/c/pics";
    BrowserCmdE2EPrepare(program, pics);
    ASSERT_FALSE(HasFatalFailure());
    // The second folder is listed after the pictures: End selects it.
    std::filesystem::create_directories(pics + "/a-second");
    {
        std::ofstream descriptions(pics + "/descript.ion", std::ios::binary);
        descriptions << "p0.png the red one\r\np1.png the green one\r\n";
    }
    const QRect list = kBrowserCmdE2EList;
    QImage screen = BrowserCmdE2EOpenBrowser(program);
    ASSERT_FALSE(HasFatalFailure());

    QRect red, green;
    BrowserCmdE2ECount(screen, list, colours[0], &red);
    BrowserCmdE2ECount(screen, list, colours[1], &green);
    ASSERT_TRUE(red.isValid() && green.isValid());
    ASSERT_NO_FATAL_FAILURE(BrowserCmdE2ESelect(program, red, "the red picture"));
    ASSERT_NO_FATAL_FAILURE(BrowserCmdE2ESelect(program, green, "the green picture beside it", true));
    auto contextMenuEntry = [&](QPoint at, int downs) {
        const std::vector<unsigned long> beforeMenu = ProgramWindowIds(program);
        const QImage screenBeforeMenu = program.X().Grab();
        program.X().Click(at.x(), at.y(), 3);
        const std::optional<XWindowInfo> menu =
            BrowserCmdE2ENewWindowDrawn(program, beforeMenu, screenBeforeMenu, "the context menu");
        ASSERT_TRUE(menu) << "no context menu; " << program.Log();
        // The highlight, in the menu's left columns, moves with the keys.
        const QRect highlightColumn(menu->frame.left() + 3, menu->frame.top(), 4, menu->frame.height());
        const QImage unmoved = program.X().Grab(highlightColumn);
        for (int i = 0; i < downs; ++i)
            ASSERT_TRUE(program.X().Key("Down"));
        const ScreenWait moved = program.WaitForScreenChange("the context menu's highlight moved", unmoved, 20s, highlightColumn);
        ASSERT_TRUE(moved) << moved.report;
        ASSERT_TRUE(program.X().Key("Return"));
        const std::string stays = WaitForWindowClosed(program, menu->id, "the context menu", 20s);
        ASSERT_TRUE(stays.empty()) << "the menu stayed open; " << stays;
        ASSERT_TRUE(PollUntil([&] { return program.ProgramWindows().size() == 2; }, 10s)) << "the menu stayed open";
    };
    contextMenuEntry(green.center(), 6);
    ASSERT_FALSE(HasFatalFailure());

    // Into the second folder: End selects it (the list shows the change), Enter enters it (its
    // list shows no picture).
    const QImage beforeEnd = program.X().Grab(list);
    ASSERT_TRUE(program.X().Key("End"));
    const ScreenWait ended = program.WaitForScreenChange("the last entry selected", beforeEnd, 20s, list);
    ASSERT_TRUE(ended) << ended.report;
    ASSERT_TRUE(program.X().Key("Return"));
    const ScreenWait listWait = BrowserCmdE2EWaitForList(program, "the second folder's list without the pictures", [&](const QImage& now) {
        return BrowserCmdE2ECount(now, list, colours[0]) < 50 && BrowserCmdE2ECount(now, list, colours[2]) < 50;
    });
    screen = listWait.screen;
    ASSERT_TRUE(listWait) << "the second folder was not entered; " << program.Log() << "; " << listWait.report;

    contextMenuEntry(QPoint(list.center().x(), list.bottom() - 40), 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(PollUntil(
        [&] {
            return std::filesystem::exists(pics + "/a-second/p0.png") && std::filesystem::exists(pics + "/a-second/p1.png");
        },
        20s))
        << "the pictures were not pasted; " << program.Log();
    EXPECT_FALSE(std::filesystem::exists(pics + "/a-second/p2.png"));
    EXPECT_TRUE(std::filesystem::exists(pics + "/p0.png"));
    EXPECT_EQ(std::filesystem::file_size(pics + "/a-second/p0.png"), std::filesystem::file_size(pics + "/p0.png"));
    std::string copiedDescriptions;
    ASSERT_TRUE(PollUntil(
        [&] {
            std::ifstream in(pics + "/a-second/descript.ion", std::ios::binary);
            copiedDescriptions.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return copiedDescriptions.find("p1.png the green one") != std::string::npos;
        },
        10s))
        << copiedDescriptions;
    EXPECT_NE(copiedDescriptions.find("p0.png the red one"), std::string::npos) << copiedDescriptions;
    // Both are shown in the list of the second folder.
    const ScreenWait pastedWait = BrowserCmdE2EWaitForList(program, "the pasted pictures listed", [&](const QImage& now) {
        return BrowserCmdE2ECount(now, list, colours[0]) > 400 && BrowserCmdE2ECount(now, list, colours[1]) > 400;
    });
    screen = pastedWait.screen;
    ASSERT_TRUE(pastedWait) << "the pasted pictures are not listed" << "; " << pastedWait.report;
    EXPECT_TRUE(program.Running()) << program.Log();
}
