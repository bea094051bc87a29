// On a real display (a virtual X server started by the test): the file list in thumbnail view in
// a window, clicked and typed into with xdotool as a user's mouse and keyboard would, shows the
// selection and the thumbnails in a grab of the X screen. The checks run in a child process on
// the display.
#include "tests/browser/FileListViewTestSupport.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/Screenshots.h"
#include "tests/support/VirtualDisplay.h"

#include "platform/vcl/Graphics.h"
#include "platform/win32/WinScreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <unistd.h>

namespace {

using lwtest::PumpDisplay;
using lwtest::WaitExposed;

// Runs xdotool with the arguments on this process's display; its exit code.
int XdoTool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"/usr/bin/xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = lwtest::detail::SpawnWithOutput(all, {}, "/tmp/lw-filelist-xdotool.log");
    return lwtest::detail::WaitFor(pid, std::chrono::seconds(20));
}

class FileListDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No desktop session bus on the private X server: a click that activates the window would
        // have the toolkit start one for its input and accessibility services, whose bus thread
        // keeps buffers that the process never gets back.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::UseRealClock();
        ASSERT_TRUE(lwplatform::StartScreen());
        ASSERT_TRUE(lwplatform::ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
        SetCurrentLoaderSrv(&service);
        char name[] = "/tmp/lw-filelist-display-XXXXXX";
        host = mkdtemp(name);
        folder = lwplatform::FromHostPath(host);
        for (const char* file : {"a.jpg", "b.jpg", "c.png"}) {
            LW::Picture picture(GSize(64, 48));
            std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
            for (int i = 0; i < 64 * 48; ++i)
                bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i % 64 * 4) << 16 | 0x4080u;
            ASSERT_EQ(service.Save(GFileName((folder + "\\" + file).c_str()), picture,
                                   file[2] == 'p' ? ImageFormatPNG : ImageFormatJPEG, nullptr),
                      0);
        }
        std::ofstream(host + "/notes.txt") << "notes";
    }
    void TearDown() override
    {
        view.reset();
        form.reset();
        SetCurrentLoaderSrv(nullptr);
        std::filesystem::remove_all(host);
        lwplatform::test::ResetWindowSystem();
        lwplatform::StopScreen();
    }
    // Pumps until the condition holds or 20 seconds pass.
    template <class Condition>
    bool PumpUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (condition())
                return true;
            PumpDisplay(std::chrono::milliseconds(20));
        }
        return condition();
    }
    LoaderSrv service;
    std::string host, folder;
    std::unique_ptr<TForm> form;
    std::unique_ptr<TFileListView> view;
};

LW_CHILD_TEST_F(FileListDisplayChild, ClicksAndKeysShowTheSelectionWithTheThumbnails)
{
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 520, 320);
    form->SetCaption("File list");
    view = std::make_unique<TFileListView>(nullptr);
    view->SetParent(form.get());
    view->SetAlign(alClient);
    view->SetMultiSelect(true);
    view->SetViewStyle(vsIcon);
    view->SetThumbnailView(true);
    view->EndInit();
    view->DescFactory = MakeTestFileDesc;
    view->SetSortCat(scrName);
    form->Show();
    ASSERT_NE(WaitExposed(form->Handle()), nullptr);
    view->SetPath(folder);
    ASSERT_EQ(view->Items()->Count(), 4);
    ASSERT_TRUE(PumpUntil([&] { return !view->ThumbnailTimerObject()->Enabled(); })) << "the thumbnail pass ends";

    // A click on the second item's label, then Shift+Right: two items selected.
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageA(view->Handle(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    POINT at{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    ClientToScreen(view->Handle(), &at);
    ASSERT_EQ(XdoTool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return view->Items()->Item(1)->Selected() && view->SelCount() == 1; }))
        << "the click selected the item";
    ASSERT_EQ(XdoTool({"key", "shift+Right"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return view->SelCount() == 2; })) << "Shift+Right extended the selection";
    EXPECT_TRUE(view->Items()->Item(2)->Selected());

    // The X screen shows what the window presents: the selection and the thumbnails.
    QWindow* q = lwplatform::ScreenWindowOf(form->Handle());
    ASSERT_NE(q, nullptr);
    QImage grabbed;
    const bool shown = PumpUntil([&] {
        lwplatform::PaintPendingWindows();
        grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return lwtest::MatchingShare(grabbed, lwplatform::PresentedTopLevelImage(form->Handle())) > 0.95;
    });
    EXPECT_TRUE(shown);
    POINT origin{0, 0};
    ClientToScreen(view->Handle(), &origin);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const auto pixel = [&](int x, int y) {
        const QRgb rgb = grabbed.pixel(origin.x - window.left + x, origin.y - window.top + y);
        return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    };
    EXPECT_EQ(pixel((label.left + label.right) / 2, label.top + 1), ColorToRGB(clHighlight))
        << "the selected label in the highlight";
    RECT icon{};
    icon.left = LVIR_ICON;
    SendMessageA(view->Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
    EXPECT_NE(pixel(cx, cy), ColorToRGB(clBtnFace)) << "the first item's thumbnail in its cell";
    lwtest::SaveScreenshot(grabbed, "file_list_on_display.png");
}

} // namespace

TEST(FileListDisplay, ClickedAndTypedIntoOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "/usr/bin/xdotool");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("FileListDisplayChild.*", "file-list-display");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}
