// Screenshots for review of the thumbnail dialogs in the program's skins: the image selector on
// its folder page and its search page, the renaming dialog with its preview, the effect browser
// with the program's samples and the picture browser with three pictures, one highlighted. Each
// picture must show its window (not one colour).
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "browser/BatchRenaming.h"
#include "browser/FileListView.h"
#include "browser/ImageSelector.h"
#include "browser/ThumbBrowser.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GCanvas.h"
#include "kit/TDirTree.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/Screenshots.h"

namespace {

bool ShootBrowserWindow(HWND window, const std::string& name)
{
    // Messages are handled before painting, since handling them may change what the window has to
    // show.
    PumpMessages();
    lwplatform::PaintPendingWindows();
    QImage image = lwplatform::PresentedTopLevelImage(window);
    if (image.isNull())
        return false;
    // Without transparency in the format, two pixels differ only when their colours do.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    // Compares a grid of every third pixel with the top left one and stops at the first
    // difference.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    // An image of one colour is reported as a failure and is not saved.
    return varied && lwtest::SaveScreenshot(image, name);
}

// Draws pictures by stretching their pixels, as the renderer shows them.
class ShotThumbHost : public ThumbBrowserHost, public PicBrowserHost {
public:
    void ApplyBrowserEffect(int) override {}
    void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect&, int x, int y, int width,
                         int height) override
    {
        // Only the background layer is drawn, which is enough because the pictures made here have
        // nothing else added to them.
        PixMapARGB32* pixels = picture->GetBackground()->GetPixMap();
        const GSize size(picture->GetWidth(), picture->GetHeight());
        // The whole picture is stretched into the given rectangle. The clip rectangle is not used,
        // and the proportions are those the caller chose.
        canvas.StretchBits(GRect(x, y, x + width, y + height), GRect(0, 0, size.cx, size.cy), pixels->GetBits(), size);
    }
    // The samples the build draws beside the test executables.
    GFileName GetProgramFolder() override
    {
        // The closing backslash marks the whole path as a folder, so its last part is not taken
        // for a file name.
        return GFileName((lwplatform::FromHostPath(lwplatform::ProgramFolderHost()) + "\\").c_str());
    }
    void ActivatePicture(LW::Picture*) override {}
    int DropOnPicture(LW::Picture*, GClipboardFormat, const void*, std::size_t) override { return 0; }
};

// Makes an opaque picture with red rising from left to right and green from top to bottom, at a
// fixed blue of 0x80. The number shifts both ramps, so that pictures made with different numbers
// can be told apart.
std::unique_ptr<LW::Picture> ShotPicture(int width, int height, int hue, const char* name)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mask makes the sums wrap round at 256. For number 1 in a 300 x 200 picture, the
            // pixel (150, 100) gets red 80 + 127 = 207 and green 127 + 40 = 167, stored as
            // 0xFFCFA780.
            const int r = (hue * 80 + x * 255 / width) & 255, g = (y * 255 / height + hue * 40) & 255;
            bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | 0x80u;
        }
    // This only gives the picture a name; no file is read or written.
    picture->SetFileName(GFileName(name));
    return picture;
}

// Gives each test the program's skin, a loader and a temporary folder with five JPEG pictures, and
// takes them away again afterwards.
class BrowserScreenshotTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        SetCurrentLoaderSrv(&service);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a string constant.
        char name[] = "/tmp/lw-browser-shots-XXXXXX";
        host = mkdtemp(name);
        folder = lwplatform::FromHostPath(host);
        // Any message box is answered with OK at once, so that none can hold up a test.
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        for (int i = 0; i < 5; ++i) {
            auto p = ShotPicture(80, 60, i, "x");
            const std::string file = folder + "\\holiday-0" + std::to_string(i + 1) + ".jpg";
            // Save returns 0 on success. A failure here is fatal, so the test body does not run
            // with an incomplete folder.
            ASSERT_EQ(service.Save(GFileName(file.c_str()), *p, ImageFormatJPEG, nullptr), 0);
        }
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook({});
        // The loader is a member of this fixture, so the global pointer to it is cleared before
        // the fixture is destroyed.
        SetCurrentLoaderSrv(nullptr);
        SetSkinSrv(nullptr);
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    // Lets the thumbnail timers make every thumbnail.
    static void MakeThumbnails()
    {
        // Forty steps of 10 ms give the timers 400 ms of test time. The messages are pumped after
        // each step, so that a timer that has come due is handled before the clock moves on.
        for (int i = 0; i < 40; ++i) {
            lwplatform::test::AdvanceClock(10);
            PumpMessages();
        }
    }

    LoaderSrv service;
    // The temporary folder as the host system names it, used to delete it; the next member holds
    // the same folder in the program's form of path.
    std::string host;
    std::string folder;
    ShotThumbHost thumbs;
};

TEST_F(BrowserScreenshotTest, TheSelectorOnBothPages)
{
    const std::string ini = folder + "\\settings.ini";
    // The selector gets a function that opens the settings anew at each call. It refers to the
    // path above, which is declared first and so outlives the dialog.
    TImageSelector s(nullptr, folder, [&] { return std::make_unique<GIniFile>(GFileName(ini.c_str())); });
    s.Show();
    PumpMessages();
    s.AddAll();
    // One picture is selected so that the image also shows the highlight.
    s.DirView->Items()->Item(1)->SetSelected(true);
    MakeThumbnails();
    EXPECT_TRUE(ShootBrowserWindow(s.Handle(), "image_selector_folder.png"));

    s.ShowSearchPage();
    s.NameBox->SetText("holiday");
    s.FolderList->SetText(folder.c_str());
    s.SubfolderBox->SetChecked(true);
    s.StartSearch();
    // The results need thumbnails of their own, so the clock is run again before the second
    // picture is taken.
    MakeThumbnails();
    EXPECT_TRUE(ShootBrowserWindow(s.Handle(), "image_selector_search.png"));
}

TEST_F(BrowserScreenshotTest, TheRenamingDialogWithItsPreview)
{
    TFileListView view(nullptr);
    view.SetParent(Form(400, 300));
    view.SetBounds(0, 0, 400, 300);
    view.SetSortCat(scrName);
    view.EndInit();
    // Set before the path, so that it is in place when the folder's files are listed.
    view.DescFactory = [](HDC dc, LPCITEMIDLIST f, LPITEMIDLIST item) -> FileDescBase* { return new FileDesc(dc, f, item); };
    view.SetPath(folder);
    PumpMessages();
    TBatchrenaming d(nullptr);
    // The dialog works on items that come from the view, which is declared first and therefore
    // outlives it.
    for (int i = 0; i < view.Items()->Count(); ++i)
        d.Items().push_back(view.Items()->Item(i));
    d.Show();
    d.TemplateEdit->SetText("Vakantie ###");
    d.StartEdit->SetText("12");
    // Called after both fields are set, so the preview is worked out from the new template and
    // start number.
    d.UpdatePreview();
    EXPECT_TRUE(ShootBrowserWindow(d.Handle(), "batch_renaming.png"));
}

TEST_F(BrowserScreenshotTest, TheEffectBrowserAndThePictureBrowser)
{
    FXBrowser fx(nullptr, thumbs);
    fx.SetStripClientSize(700, FXBrowser::kItemHeight);
    fx.Show();
    // A full count shows that the samples were found in the program folder; an almost empty strip
    // could still pass the colour check.
    EXPECT_EQ(fx.ItemCount(), FXBrowser::kSampleCount) << "the samples the build drew";
    EXPECT_TRUE(ShootBrowserWindow(fx.Handle(), "effect_browser.png"));

    std::vector<std::unique_ptr<LW::Picture>> pictures;
    // A wide, a tall and a square picture show how each shape fits its thumbnail, and the second
    // has a long name to show how that is displayed.
    pictures.push_back(ShotPicture(300, 200, 1, "Z:\\pictures\\beach.jpg"));
    pictures.push_back(ShotPicture(120, 160, 2, "Z:\\pictures\\portrait of grandmother in the garden.png"));
    pictures.push_back(ShotPicture(200, 200, 3, "Z:\\pictures\\square.bmp"));
    // The same object is passed twice because it implements both host interfaces.
    TPicBrowser b(nullptr, thumbs, thumbs);
    b.SetStripClientSize(420, 100);
    // The browser gets plain pointers while the vector keeps ownership. The vector is declared
    // first, so the pictures outlive the browser.
    for (auto& p : pictures)
        b.AddPicture(p.get());
    b.SelectPicture(pictures[1].get());
    b.Show();
    EXPECT_TRUE(ShootBrowserWindow(b.Handle(), "picture_browser.png"));
}

} // namespace
