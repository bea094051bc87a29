// A picture's road through the main window by keys alone: Ctrl+O and the open dialog, the picture
// shown pixel for pixel, Ctrl+U with the PNG entry chosen and a name typed in the save dialog, the
// written file checked with ImageMagick.
#include "tests/app/MainFormTestSupport.h"

#include <QImage>
#include <cstdio>
#include <functional>

#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinFormTestSupport.h"
#include "tests/support/OutsideTools.h"

namespace {

// Drives modal dialogs from inside their own loops: a test queues its steps with Steps, then calls
// Shortcut, which comes back once the dialog the key opened has closed. Queuing after Shortcut
// would be too late, as nothing would answer the dialog.
class MainFormEndToEndTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.loaderSrv = [] { return new LoaderSrv(); }; }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it goes before the fixture does.
        lwplatform::test::SetModalIdleHook({});
        MainFormTest::TearDown();
    }

    // The steps run one per idle turn of the modal loops, whichever dialog is open.
    void Steps(std::vector<std::function<void(HWND active)>> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
        // Returning false tells the loop that no step was left to run on this turn.
        lwplatform::test::SetModalIdleHook([this] {
            if (m_next >= m_steps.size())
                return false;
            // The index moves on before the step's body runs, so a step that enters another modal
            // loop is not started a second time from there. The active window is looked up on each
            // turn, so a step gets the dialog open at that moment.
            m_steps[m_next++](GetActiveWindow());
            return true;
        });
    }
    bool AllStepsRan() const { return m_next == m_steps.size(); }

    static void Shortcut(TMainForm& f, char key)
    {
        ::SetFocus(f.Handle());
        lwplatform::InjectKey(VK_CONTROL, true);
        lwplatform::InjectKeyPress(key);
        lwplatform::InjectKey(VK_CONTROL, false);
        PumpMessages();
    }

    // Gives the command's standard output only, and an empty string when the pipe cannot be
    // opened. The exit status is dropped, so callers judge by the text or by the file written.
    static std::string Run(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        return out;
    }

private:
    std::vector<std::function<void(HWND)>> m_steps;
    std::size_t m_next = 0;
};

TEST_F(MainFormEndToEndTest, OpenShowSaveInAnotherFormatByKeys)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert (ImageMagick)");
    const std::string bmp = HostFile("quarters.bmp");
    // Four blocks of 32x24, red and green above blue and yellow, make a 64x48 picture. TrueColor
    // keeps ImageMagick from writing a palette for so few colours.
    Run("/usr/bin/convert -size 32x24 xc:'#ff0000' xc:'#00ff00' +append \\( -size 32x24 xc:'#0000ff' "
        "xc:'#ffff00' +append \\) -append -type TrueColor BMP3:" + bmp);
    ASSERT_TRUE(std::filesystem::exists(bmp));
    UseFileDialogTemplates();
    WorkAreaHost screenArea(RECT{0, 0, 1280, 1024});
    LW::InstallPictureViewFactory(true);
    TMainForm& f = BuildShown();
    const std::string windowsPath = std::string(m_folder.c_str()) + "quarters.bmp";

    Steps({
        [&](HWND) { lwplatform::InjectText(windowsPath.c_str()); },
        [](HWND) { lwplatform::InjectKeyPress(VK_RETURN); },
    });
    Shortcut(f, 'O');
    ASSERT_TRUE(AllStepsRan());
    TPicFrame* frame = f.FindFrameOfFile(windowsPath.c_str());
    ASSERT_NE(frame, nullptr);
    // The pixel comparison below needs one screen pixel for each picture pixel.
    ASSERT_DOUBLE_EQ(frame->GetZoom(), 1.0);

    // The window's client area on the main window's image equals the file.
    PaintNow();
    lwplatform::PaintPendingWindows();
    const QImage screen = lwplatform::PresentedTopLevelImage(f.Handle());
    ASSERT_EQ(screen.size(), QSize(1280, 800)) << lwplatform::TopLevelImage(f.Handle())->width();
    ASSERT_FALSE(screen.isNull());
    std::filesystem::create_directories("screenshots");
    screen.save("screenshots/main_window_opened_picture.png", "PNG");
    const GPoint origin = frame->ClientToScreen(frame->PictureToClient(GPoint(0, 0)));
    RECT mainWindow{};
    GetWindowRect(f.Handle(), &mainWindow);
    // The image starts at the window's top left corner, so screen coordinates are reduced by that
    // corner.
    const int ox = origin.x - mainWindow.left;
    const int oy = origin.y - mainWindow.top;
    const QImage file(QString::fromStdString(bmp));
    ASSERT_EQ(file.width(), 64);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            differing += (screen.pixel(ox + x, oy + y) & 0xFFFFFF) != (file.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << ox << "," << oy;

    // Ctrl+U: the PNG entry chosen with the arrow keys, a name typed without extension.
    const SaveFileDlgFilter filter;
    // The number of Down presses from the BMP entry, where the list is expected to stand for a BMP
    // file, to the PNG entry. With BMP at 2 and PNG at 5 it would be 3.
    const int steps = filter.IndexOf(ImageFormatPNG) - filter.IndexOf(ImageFormatBMP);
    ASSERT_GT(steps, 0);
    // cmb1 is the common dialog's file type list, edt1 its file name field.
    std::vector<std::function<void(HWND)>> save = {
        [](HWND dialog) { ::SetFocus(GetDlgItem(dialog, cmb1)); },
    };
    for (int i = 0; i < steps; ++i)
        save.push_back([](HWND) { lwplatform::InjectKeyPress(VK_DOWN); });
    save.push_back([](HWND dialog) {
        ::SetFocus(GetDlgItem(dialog, edt1));
        // Empties the field first, so that the typed text is the whole name.
        SetDlgItemTextA(dialog, edt1, "");
        lwplatform::InjectText("kopie");
    });
    save.push_back([](HWND) { lwplatform::InjectKeyPress(VK_RETURN); });
    // Does nothing but keep the hook reporting work for one more idle turn after Return.
    save.push_back([](HWND) {});
    Steps(save);
    Shortcut(f, 'U');
    // The extension was never typed, so it has to come from the chosen entry.
    const std::string png = HostFile("kopie.png");
    ASSERT_TRUE(std::filesystem::exists(png)) << Run("ls " + m_host);
    EXPECT_EQ(Run("/usr/bin/identify -format '%m %w %h' " + png), "PNG 64 48");
    // compare writes its count of differing pixels to standard error, hence the redirection; null:
    // discards the difference picture.
    EXPECT_EQ(Run("/usr/bin/compare -metric AE " + bmp + " " + png + " null: 2>&1"), "0");
    const std::string pngWindows = std::string(m_folder.c_str()) + "kopie.png";
    EXPECT_NE(std::string(frame->GetCaption().c_str()).find("kopie.png"), std::string::npos);
    // File1 is the newest recent file, so the saved copy must have moved ahead of the opened one.
    EXPECT_NE(ReadSettingsFile().find("File1=" + pngWindows), std::string::npos) << ReadSettingsFile();
    delete frame;
    LW::InstallPictureViewFactory(false);
}

} // namespace
