// On a real display (a virtual X server started by the test), as a host program meets the library:
// KVNFCHost loaded by path through the platform loader shows a skinned dialog from a test skin
// with a knob, a peak meter, a point field and a colour table. xdotool drags the knob and clicks
// the colour table, and the grabs of the X screen (ImageMagick's import) show the needle and the
// cross-hair moved. With designer mode switched on by the host, the colour table is dragged to a
// new place and the dialog INI written back holds it; a second start of the test program shows
// the colour table there.
#include "newshost/SkinnedDialogInterface.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/Screenshots.h"
#include "tests/support/VirtualDisplay.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The parent test at the end writes a skin folder, names it in this environment variable and runs
// the two child tests one after the other, each in its own process on a virtual display. The
// fixture loads the library and opens the dialog from that folder. The tests drive it from outside
// with real pointer input and compare grabs of the whole screen. The folder is the one thing the
// two runs share: the first writes the dialog INI that the second reads, so their order matters.
constexpr const char* kSkinnedDisplayFolderVariable = "LW_KV_SKINNED_DIALOG_FOLDER";
// The dialog's screen corner and where the colour table goes in designer mode.
constexpr int kSkinnedDisplayX = 100, kSkinnedDisplayY = 80;
// Must equal the position of [TABLE] in the d.ini written below. Both child tests add the move to
// it: 120,20,220,100 becomes 160,80,260,160.
constexpr RECT kSkinnedDisplayTableAt{120, 20, 220, 100};
constexpr int kSkinnedDisplayMoveX = 40, kSkinnedDisplayMoveY = 60;

std::string SkinnedDisplayFolder()
{
    const char* folder = std::getenv(kSkinnedDisplayFolderVariable);
    // A std::string may not be built from a null pointer, so an unset variable gives an empty one,
    // which SetUp refuses.
    return folder ? folder : "";
}

// A 24-bit BMP whose pixels come from the function (x, y) -> COLORREF.
void SkinnedDisplayBmp(const std::string& path, int width, int height, const std::function<COLORREF(int, int)>& pixel)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while a width of 100 needs 300 and stays there.
    const int rowBytes = (width * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. The zero fill also
    // serves the row padding and the header fields not set below, such as compression, where 0
    // means plain pixels.
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(rowBytes * height), 0);
    // Writes byte by byte, lowest first, so the file comes out the same whatever the machine's
    // byte order.
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    le32(2, static_cast<std::uint32_t>(file.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom-up, which is why the pixel loop turns y
    // round: in the 80-row table picture, y = 0 lands in stored row 79.
    le32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            std::uint8_t* p = &file[54 + static_cast<std::size_t>((height - 1 - y) * rowBytes + x * 3)];
            // The file keeps blue first, the reverse of RGB's argument order.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void WriteSkinnedDisplaySkin(const std::string& folder)
{
    SkinnedDisplayBmp(folder + "/std.bmp", 8, 8, [](int, int) { return RGB(120, 120, 120); });
    SkinnedDisplayBmp(folder + "/knob.bmp", 64, 64, [](int x, int y) {
        const int dx = x - 32, dy = y - 32;
        // A green disc of radius 30 around (32, 32) on light grey; the press of the knob drag, 10
        // pixels right of the centre, falls inside it.
        return dx * dx + dy * dy < 30 * 30 ? RGB(40, 160, 40) : RGB(200, 200, 200);
    });
    // Red grows with x and green with y while blue stays 128, so a single pixel tells where in the
    // picture it lies. SecondStart relies on the dark upper left corner.
    SkinnedDisplayBmp(folder + "/table.bmp", 100, 80,
                      [](int x, int y) { return RGB(x * 255 / 100, y * 255 / 80, 128); });
    SkinnedDisplayBmp(folder + "/meter.bmp", 120, 20, [](int, int) { return RGB(0, 0, 90); });
    SkinnedDisplayBmp(folder + "/lit.bmp", 120, 20, [](int, int) { return RGB(0, 220, 0); });
    // The section names here are what the template entries in d.ini refer to, and the dibN keys
    // are what the control sections refer to; a name changed in one place must change in the
    // other.
    std::ofstream(folder + "/t.ini", std::ios::binary)
        << "[General]\ndibStandard=std.bmp\ndibPressed=std.bmp\ndibHilite=std.bmp\ndibDisabled=std.bmp\n"
           "dib7=knob.bmp\ndib8=table.bmp\ndib9=meter.bmp\ndib10=lit.bmp\n"
           "[knob]\ncontrolClass=CKV_Knob\nbackgroundKnobDib=dib7\noptions=KVK_OPT_INIT|KVK_OPT_KNOBCOLOR\n"
           "placement=0,0,64,64\ncolorPen=255,0,0\ncolorDefault=0,0,255\n"
           "[table]\ncontrolClass=CKV_FarbTafelCtrl\nbackgroundFarbTafelDib=dib8\noptions=KVFTC_OPTION_INIT\n"
           "placement=0,0,100,80\nflags=KVFTC_FLAG_BITMAPSIZE\n"
           "[meter]\ncontrolClass=CKV_PeakMeterCtrl\nbackgroundPeakmeterDib=dib9\nledPeakmeterDib=dib10\n"
           "options=KVPM_OPT_INIT\nflags=KVP_HORIZONTAL\nplacement=0,0,120,20\n"
           "[field]\ncontrolClass=CKV_PointField\n"
           "[dlg]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT\n"
           "flags=KVBDLG_FLG_CUSTOMBKGND|KVBDLG_FLG_SOLIDERASEBKGND\nbackgroundColor=235,235,240\n";
    std::ofstream(folder + "/d.ini", std::ios::binary)
        << "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\ntext=Dials\ntemplate=dlg\nposition=0,0,320,240\n"
           "[KNOB]\ncreate=create\ntype=CKV_Knob\ntemplate=knob\nposition=20,20,84,84\n"
           "style=WS_CHILD|WS_VISIBLE|SS_NOTIFY\n"
           "[TABLE]\ncreate=create\ntype=CKV_FarbTafelCtrl\ntemplate=table\nposition=120,20,220,100\n"
           "style=WS_CHILD|WS_VISIBLE|SS_NOTIFY\n"
           "[METER]\ncreate=create\ntype=CKV_PeakMeterCtrl\ntemplate=meter\nposition=20,120,140,140\n"
           "style=WS_CHILD|WS_VISIBLE\n"
           "[FIELD]\ncreate=create\ntype=CKV_PointField\ntemplate=field\nposition=20,160,140,220\n"
           "style=WS_CHILD|WS_VISIBLE|SS_NOTIFY\n";
}

bool SkinnedDisplayRun(const std::vector<std::string>& command, const std::string& log)
{
    const pid_t pid = lwtest::detail::SpawnWithOutput(command, {}, log);
    // False when the tool did not start as well as when it ended with a code other than 0.
    return pid > 0 && lwtest::detail::WaitFor(pid, std::chrono::seconds(20)) == 0;
}

bool SkinnedDisplayXdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return SkinnedDisplayRun(command, "/tmp/kv-skinned-dialog-xdotool.log");
}

bool SkinnedDisplayPumpUntil(const std::function<bool()>& condition)
{
    return lwtest::PumpDisplayUntil(condition);
}

// A press at one screen point, moves in steps and the release at another; each step once the
// window system has taken the one before.
bool SkinnedDisplayDrag(POINT from, POINT to)
{
    // Waits until the press itself has been taken at the starting point; moves sent earlier could
    // arrive before the button is down and would not drag.
    if (!SkinnedDisplayXdotool({"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"}) ||
        !SkinnedDisplayPumpUntil([&] { return lwtest::PointerInputTaken(from, true); }))
        return false;
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the fourth step land exactly on the target. For a move
        // of -30 the steps are -7, -15, -22 and -30.
        const POINT at{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4};
        if (!SkinnedDisplayXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y)}) ||
            !SkinnedDisplayPumpUntil([&] { return lwtest::PointerInputTaken(at, true); }))
            return false;
    }
    return SkinnedDisplayXdotool({"mouseup", "1"}) &&
           SkinnedDisplayPumpUntil([&] { return lwtest::PointerInputTaken(to, false); });
}

// The X screen as ImageMagick's import grabs it.
QImage SkinnedDisplayGrab(const std::string& name)
{
    const std::string path = "/tmp/" + name + ".png";
    // Without this, a picture left by an earlier run could be read as the new grab if the tool
    // wrote nothing.
    std::filesystem::remove(path);
    if (!SkinnedDisplayRun({"/usr/bin/import", "-window", "root", path}, "/tmp/kv-skinned-dialog-import.log"))
        return QImage();
    // One format for each grab, with a fixed alpha, so that comparing pixels compares colours
    // alone.
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// The grabs cover the root window, so these screen coordinates serve directly as pixel positions
// in them.
RECT SkinnedDisplayScreenRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Counts the pixels of the rectangle that differ, its right and bottom edges excluded. A point
// outside either image counts as equal, so two null images give 0; callers that expect equality
// must check the images first.
int SkinnedDisplayDifferences(const QImage& a, const QImage& b, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += a.valid(x, y) && b.valid(x, y) && a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

QImage SkinnedDisplayPart(const QImage& image, const RECT& r)
{
    // QImage::copy fills whatever lies beyond the image with zero pixels, so a rectangle that
    // passes the screen's edge still gives a picture of the full size.
    return image.copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Each child test starts with the dialog open and exposed. A failed assertion ends SetUp and skips
// the test body, but TearDown still runs, so the members start as null and remove is tested before
// use. The dialog is deleted before the screen stops.
class SkinnedDialogDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::StartScreen());
        // A started screen is not enough: xdotool and import work on the X server, so the windows
        // must really be there.
        ASSERT_TRUE(lwplatform::ScreenIsDisplay());
        // As a host does: the library by its name in the program folder, through the loader.
        library = LoadLibraryA("KVNFCHost.dll");
        ASSERT_TRUE(library);
        create = reinterpret_cast<CreateSkinnedDialogProc>(GetProcAddress(library, kCreateSkinnedDialogExport));
        remove = reinterpret_cast<DeleteSkinnedDialogProc>(GetProcAddress(library, kDeleteSkinnedDialogExport));
        ASSERT_TRUE(create && remove);
        const std::string host = SkinnedDisplayFolder();
        ASSERT_FALSE(host.empty());
        folder = lwplatform::FromHostPath(host) + "\\";
        ASSERT_EQ(create(nullptr, kSkinnedDisplayX, kSkinnedDisplayY, folder.c_str(), "d.ini", &dialog), 0);
        ASSERT_NE(dialog, nullptr);
        // A grab or a click before the window is exposed could miss it.
        ASSERT_NE(lwtest::WaitExposed(dialog->GetWindow()), nullptr);
    }
    void TearDown() override
    {
        if (remove)
            remove(&dialog);
        lwplatform::StopScreen();
    }
    // The control's rectangle in the dialog's client coordinates.
    RECT Place(const char* name)
    {
        RECT r = SkinnedDisplayScreenRect(dialog->GetControlWindow(name));
        // A null source window means screen coordinates, and the RECT is passed as its two corner
        // points.
        MapWindowPoints(nullptr, dialog->GetWindow(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMODULE library = nullptr;
    CreateSkinnedDialogProc create = nullptr;
    DeleteSkinnedDialogProc remove = nullptr;
    IKVSkinnedDialog* dialog = nullptr;
    std::string folder;
};

LW_CHILD_TEST_F(SkinnedDialogDisplayChild, FirstStart)
{
    for (const char* name : {"KNOB", "TABLE", "METER", "FIELD"})
        ASSERT_NE(dialog->GetControlWindow(name), nullptr) << name;
    const RECT table = Place("TABLE");
    EXPECT_TRUE(EqualRect(&table, &kSkinnedDisplayTableAt));
    const RECT knob = SkinnedDisplayScreenRect(dialog->GetControlWindow("KNOB"));
    // Taken before any input and used again for the designer drag; it stays right because the knob
    // drag and the click do not move the table.
    const RECT tableOnScreen = SkinnedDisplayScreenRect(dialog->GetControlWindow("TABLE"));
    const QImage before = SkinnedDisplayGrab("kv-skinned-dialog-before");
    ASSERT_FALSE(before.isNull());

    // The knob dragged upward: its needle turns.
    const POINT knobCentre{(knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2};
    ASSERT_TRUE(SkinnedDisplayDrag(POINT{knobCentre.x + 10, knobCentre.y}, POINT{knobCentre.x + 10, knobCentre.y - 30}));
    // The colour table clicked near its lower right: the cross-hair goes there.
    const POINT click{tableOnScreen.right - 20, tableOnScreen.bottom - 15};
    ASSERT_TRUE(SkinnedDisplayXdotool({"mousemove", std::to_string(click.x), std::to_string(click.y), "click", "1"}));
    // Waits for the release and also for the windows' latest drawing to reach the display, so that
    // the grab holds the result and not the state before it.
    ASSERT_TRUE(SkinnedDisplayPumpUntil(
        [&] { return lwtest::PointerInputTaken(click, false) && lwtest::WindowsShownAsPresented(); }));
    const QImage after = SkinnedDisplayGrab("kv-skinned-dialog-after");
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(SkinnedDisplayDifferences(before, after, knob), 20) << "the needle moved";
    // The cross-hair left its start (the corner of values 0, 0) for the clicked point.
    const RECT cross{click.x - 4, click.y - 4, click.x + 5, click.y + 5};
    // The square is 9 by 9 with the click in its middle, as the right and bottom edges are
    // excluded.
    EXPECT_GE(SkinnedDisplayDifferences(before, after, cross), 7) << "the cross-hair at the click";
    const RECT start{tableOnScreen.left, tableOnScreen.top, tableOnScreen.left + 5, tableOnScreen.top + 5};
    // The two squares must account for each changed pixel of the table, so a stray trace elsewhere
    // fails. They cannot overlap: in the 100 by 80 table the click is at (80, 65), its square
    // spans columns 76 to 84, and the start square spans 0 to 4.
    EXPECT_EQ(SkinnedDisplayDifferences(before, after, tableOnScreen),
              SkinnedDisplayDifferences(before, after, cross) + SkinnedDisplayDifferences(before, after, start));
    lwtest::SaveScreenshot(SkinnedDisplayPart(after, SkinnedDisplayScreenRect(dialog->GetWindow())),
                           "kvgui-display-dials.png");

    // Designer mode, switched on by the host: the colour table dragged by its middle.
    EXPECT_FALSE(dialog->SetDesignerMode(true));
    ASSERT_TRUE(SkinnedDisplayPumpUntil([] { return lwtest::WindowsShownAsPresented(); }));
    const POINT grip{(tableOnScreen.left + tableOnScreen.right) / 2, (tableOnScreen.top + tableOnScreen.bottom) / 2};
    ASSERT_TRUE(SkinnedDisplayDrag(grip, POINT{grip.x + kSkinnedDisplayMoveX, grip.y + kSkinnedDisplayMoveY}));
    RECT moved = kSkinnedDisplayTableAt;
    OffsetRect(&moved, kSkinnedDisplayMoveX, kSkinnedDisplayMoveY);
    // The table may reach its place some messages after the release was taken, so its position is
    // polled instead of read once.
    EXPECT_TRUE(SkinnedDisplayPumpUntil([&] {
        const RECT now = Place("TABLE");
        return EqualRect(&now, &moved) != FALSE;
    })) << Place("TABLE").left << "," << Place("TABLE").top;
    ASSERT_TRUE(SkinnedDisplayPumpUntil([] { return lwtest::WindowsShownAsPresented(); }));
    const QImage designing = SkinnedDisplayGrab("kv-skinned-dialog-designer");
    RECT shown = SkinnedDisplayScreenRect(dialog->GetWindow());
    shown.right += 220; // the property window beside it
    lwtest::SaveScreenshot(SkinnedDisplayPart(designing, shown), "kvgui-display-designer-mode.png");

    // Written back: the table's section holds the new place.
    ASSERT_TRUE(dialog->WriteDialogIni());
    // Read from the disk through the host path and not asked of the dialog, so that the written
    // file itself is checked.
    std::ifstream in(SkinnedDisplayFolder() + "/d.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string ini = text.str();
    const std::size_t section = ini.find("[TABLE]");
    ASSERT_NE(section, std::string::npos) << ini;
    // The expected text has a space after each comma, "160, 80, 260, 160", unlike the positions in
    // the d.ini made for the test, so it matches what the library wrote.
    const std::string place = std::to_string(moved.left) + ", " + std::to_string(moved.top) + ", " +
                              std::to_string(moved.right) + ", " + std::to_string(moved.bottom);
    const std::size_t at = ini.find(place, section);
    EXPECT_NE(at, std::string::npos) << ini;
    // The next bracket after the table's header must come after the place found. If the table is
    // the last section, find gives npos, which is greater than any position, and the check still
    // holds.
    EXPECT_EQ(ini.find('[', section + 1) > at, true) << "in the table's own section";
    dialog->SetDesignerMode(false);
}

// Depends on FirstStart having run in the same folder; on a fresh skin the table would stand at
// its first place and the comparison would fail.
LW_CHILD_TEST_F(SkinnedDialogDisplayChild, SecondStart)
{
    RECT moved = kSkinnedDisplayTableAt;
    OffsetRect(&moved, kSkinnedDisplayMoveX, kSkinnedDisplayMoveY);
    const RECT table = Place("TABLE");
    EXPECT_TRUE(EqualRect(&table, &moved)) << table.left << "," << table.top;
    const QImage shown = SkinnedDisplayGrab("kv-skinned-dialog-again");
    ASSERT_FALSE(shown.isNull());
    // The colour table's picture is on the screen at its new place.
    const RECT onScreen = SkinnedDisplayScreenRect(dialog->GetControlWindow("TABLE"));
    // Two pixels in from the corner, the table's gradient gives red 2 * 255 / 100 = 5, green 2 *
    // 255 / 80 = 6 and blue 128, dark enough to tell it from the dialog's light background.
    const QRgb corner = shown.pixel(onScreen.left + 2, onScreen.top + 2);
    EXPECT_LT(qRed(corner), 20);
    EXPECT_LT(qGreen(corner), 20);
    EXPECT_NEAR(qBlue(corner), 128, 3);
    lwtest::SaveScreenshot(SkinnedDisplayPart(shown, SkinnedDisplayScreenRect(dialog->GetWindow())),
                           "kvgui-display-dials-again.png");
}

TEST(SkinnedDialogDisplay, DialsAndDesignerModeThroughTheLibraryOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/import", X_OK) == 0, "/usr/bin/import (ImageMagick)");
    const char* profile = std::getenv("LW_PROFILE_DIR");
    // The process id keeps test programs running side by side out of each other's folder.
    const std::string skin = std::string(profile ? profile : "/tmp") + "/kv-skinned-dialog-skin-" +
                             std::to_string(getpid());
    std::filesystem::remove_all(skin);
    std::filesystem::create_directories(skin);
    WriteSkinnedDisplaySkin(skin);
    setenv(kSkinnedDisplayFolderVariable, skin.c_str(), 1);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedBus = bus ? bus : "";
    // An address that names no usable bus keeps the child runs off the user's desktop session.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const lwtest::DisplayRun first = lwtest::RunOnVirtualDisplay("SkinnedDialogDisplayChild.FirstStart", "kv-skinned-1");
    const lwtest::DisplayRun second =
        lwtest::RunOnVirtualDisplay("SkinnedDialogDisplayChild.SecondStart", "kv-skinned-2");
    // The environment is put back before the first assertion on the runs, because a failed ASSERT
    // returns at once and would leave the changed values to later tests. A variable that was not
    // set is removed, not set to empty.
    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv(kSkinnedDisplayFolderVariable);
    // Both runs are judged after both have ended; the passed line is wanted besides exit code 0,
    // which a filter matching no test can also give.
    for (const lwtest::DisplayRun* run : {&first, &second}) {
        ASSERT_TRUE(run->started) << "Xvfb did not start: " << run->serverLog;
        EXPECT_EQ(run->exitCode, 0) << run->output;
        EXPECT_NE(run->output.find("[  PASSED  ] 1 test"), std::string::npos) << run->output;
    }
    // The first write kept the loaded file as a backup beside the new one.
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(skin))
        backups += entry.path().filename().string().rfind("d.ini", 0) == 0 && entry.path().filename() != "d.ini";
    EXPECT_EQ(backups, 1);
    std::filesystem::remove_all(skin);
}

} // namespace
