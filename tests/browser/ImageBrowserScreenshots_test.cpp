// Screenshots for review of the image browser in the program's skins: a folder in the thumbnail
// view with a selection and the status bar filled, the report view with every column, and an album.
// Each picture must show its window (not one colour).
#include <gtest/gtest.h>

#include <QImage>

#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/IdleScript.h"
#include "tests/browser/ImageBrowserTestSupport.h"
#include "tests/support/Screenshots.h"

namespace {

// The window's presented image, opaque, written under the name; false when it is empty or of one
// colour.
bool ShootImageBrowser(HWND window, const std::string& name)
{
    lwplatform::PaintPendingWindows();
    QImage image = lwplatform::PresentedTopLevelImage(window);
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    return varied && lwtest::SaveScreenshot(image, name);
}

} // namespace

TEST_F(ImageBrowserTest, ScreenshotsOfTheThumbnailAndReportViewsAndAnAlbum)
{
    const std::string album = WriteAlbum("Holiday.vml", {host + "/a.jpg", host + "/m.bmp", host + "/Zee.PNG"});
    MakeShown();
    browser->SetBounds(20, 20, 820, 560);
    const auto thumbnails = [this] {
        int made = 0;
        for (int i = 0; i < browser->FileViewer()->Items()->Count(); ++i)
            if (TFileListView::DescOf(browser->FileViewer()->Items()->Item(i))->GetBitmap())
                ++made;
        return made;
    };
    ShowTestFolder();
    Select({"a.jpg"});
    for (int i = 0; i < 40 && thumbnails() < 4; ++i)
        Tick(10);
    PumpMessages();
    EXPECT_TRUE(ShootImageBrowser(browser->Handle(), "image_browser_thumbnails.png"));

    // The list's context menu with its pictures, as it pops up over the selection.
    {
        lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest&) { return lwplatform::kShowPopupMenu; });
        lwtest::IdleScript script;
        bool shot = false;
        script.Then([] { lwplatform::InjectKeyPress(VK_DOWN); });
        script.Then([&] {
            if (HWND popup = FindWindowA("#32768", nullptr))
                shot = ShootImageBrowser(popup, "image_browser_context_menu.png");
            lwplatform::InjectKeyPress(VK_ESCAPE);
        });
        browser->ThumbMenu->Popup(300, 200);
        PumpMessages();
        EXPECT_TRUE(shot);
        lwplatform::SetPopupMenuHook({});
    }

    browser->SetViewMode(TImageBrowser::ViewDetails);
    ASSERT_EQ(browser->ColumnBits(), 31);
    Select({"Zee.PNG"});
    PumpMessages();
    EXPECT_TRUE(ShootImageBrowser(browser->Handle(), "image_browser_report.png"));

    browser->SetViewMode(TImageBrowser::ViewThumbnails);
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelected(browser->AlbumTree()->Items()->GetFirstNode()->GetFirstChild());
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    browser->UpdateCaption();
    Select({"m.bmp"});
    for (int i = 0; i < 40 && thumbnails() < 3; ++i)
        Tick(10);
    PumpMessages();
    EXPECT_TRUE(ShootImageBrowser(browser->Handle(), "image_browser_album.png"));
}
