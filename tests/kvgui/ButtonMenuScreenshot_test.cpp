// Screenshots for review, written into the build folder's "screenshots": skinned buttons in their
// normal, pressed, hover, disabled and checked looks with markers and focus frames, and an open
// skinned popup menu with a headline, separators, check marks and a shortcut column. Key pixels
// are checked.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVMenu.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>

namespace {

using kvtest::Canvas;

// A face with a dark rim and a vertical gradient of the colour.
std::unique_ptr<CKV_DIB> Face(int width, int height, COLORREF top, COLORREF bottom)
{
    auto dib = kvtest::Solid(width, height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Integer steps from a at the top row to b at the bottom: the normal face's red at y =
            // 17 of 36 is 120 + (40 - 120) * 17 / 35 = 82. The std::max keeps a face one pixel
            // high from dividing by zero.
            auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * y / std::max(height - 1, 1)); };
            // Pixels are three bytes in the order blue, green, red. The rim's 40 in each channel
            // is what ButtonLooks later looks for as RGB(40, 40, 40).
            row[x * 3] = rim ? 40 : mix(GetBValue(top), GetBValue(bottom));
            row[x * 3 + 1] = rim ? 40 : mix(GetGValue(top), GetGValue(bottom));
            row[x * 3 + 2] = rim ? 40 : mix(GetRValue(top), GetRValue(bottom));
        }
    }
    return dib;
}

bool Save(const QImage& image, const char* name)
{
    // The path is relative to the working directory, and a folder that already exists is no error.
    std::filesystem::create_directories("screenshots");
    return image.save(QString("screenshots/") + name, "PNG");
}

class MenuOwner : public kvtest::ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A menu's owner window is asked for the size of owner-drawn entries, so this window
        // passes the question on to CKV_Menu. Messages it doesn't take go on to the base class.
        if (message == WM_MEASUREITEM &&
            CKV_Menu::RouteMeasureItem(this, static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)))
            return TRUE;
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
};

using ButtonMenuScreenshot = kvtest::ControlTest;

TEST_F(ButtonMenuScreenshot, ButtonLooks)
{
    kvtest::ParentWindow parent;
    ASSERT_TRUE(parent.Make(40, 40, 600, 100));
    auto normal = Face(100, 36, RGB(120, 170, 230), RGB(40, 80, 160));
    auto pressed = Face(100, 36, RGB(30, 60, 130), RGB(90, 140, 210));
    auto hover = Face(100, 36, RGB(160, 210, 255), RGB(70, 120, 200));
    auto marker = kvtest::Solid(10, 10, RGB(255, 200, 0));
    const char* captions[] = {"Normal", "Pressed", "Hover", "Disabled", "Checked"};
    Canvas canvas(5 * 110 + 10, 56, RGB(230, 225, 215));
    for (int i = 0; i < 5; ++i) {
        CKV_UniButton button;
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 110, 46}, &parent, 10));
        KVButtonImages images;
        images.id = 10;
        // The faces are declared before the loop, so they outlive each button that gets their raw
        // pointers.
        images.standard = normal.get();
        images.pressed = pressed.get();
        images.caption = captions[i];
        images.flags = KVB_STATUS | KVB_3DTEXT;
        button.SetImages(images);
        button.SetMouseOverImage(hover.get(), nullptr);
        button.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 0), RGB(20, 20, 20), static_cast<COLORREF>(-1),
                             static_cast<COLORREF>(-1), false);
        button.SetImage(8, marker.get(), nullptr);
        button.SetMarker(RGB(255, 200, 0), 6, 13, 16, 23, KVB_MST_BORDER);
        KVButtonBorderStyle border;
        border.color = RGB(255, 255, 255);
        border.border = RECT{3, 3, 3, 3};
        button.SetBorderStyle(border);
        button.SetFocus();
        // i matches the captions array. The messages are sent, not posted, so the button has
        // handled them before DrawButton runs; (50, 18) is the middle of the 100 x 36 button.
        switch (i) {
        case 1: button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 18)); break;
        case 2: button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 18)); break;
        case 3: button.EnableWindow(FALSE); break;
        case 4: button.SetCheck(true, true); break;
        default: break;
        }
        const RECT place{10 + i * 110, 10, 110 + i * 110, 46};
        // Each button sits at the same spot in the parent; place alone spreads the looks over the
        // canvas, i = 3 giving x from 340 to 440. The capture is released afterwards because the
        // pressed button gets no button-up message, and the next one should start without it.
        button.DrawButton(&canvas.dc, place);
        ::ReleaseCapture();
    }
    // The rim of the first face, grey in the disabled one, the marker.
    EXPECT_EQ(canvas.Pixel(10 + 50, 10 + 35), RGB(40, 40, 40));
    // Row 20 of the untouched face would be the blue (75, 119, 190), so three equal channels show
    // that the disabled look was painted.
    const COLORREF disabledPixel = canvas.Pixel(10 + 3 * 110 + 90, 10 + 20);
    EXPECT_EQ(GetRValue(disabledPixel), GetGValue(disabledPixel));
    EXPECT_EQ(GetGValue(disabledPixel), GetBValue(disabledPixel));
    EXPECT_EQ(canvas.Pixel(10 + 10, 10 + 17), RGB(255, 200, 0));
    EXPECT_GT(canvas.Count(RECT{10, 10, 110, 46}, RGB(255, 255, 255)), 20); // frame and caption
    // The QImage borrows the canvas memory, four bytes per pixel and 560 * 4 = 2240 per row;
    // copy() gives Save an image with its own pixels.
    QImage image(reinterpret_cast<const uchar*>(canvas.Bits()), 5 * 110 + 10, 56, (5 * 110 + 10) * 4,
                 QImage::Format_RGB32);
    EXPECT_TRUE(Save(image.copy(), "kvgui-button-looks.png"));
}

TEST_F(ButtonMenuScreenshot, OpenSkinnedMenu)
{
    MenuOwner owner;
    ASSERT_TRUE(owner.Make(40, 40, 420, 300));
    HMENU recent = ::CreatePopupMenu();
    ::AppendMenuA(recent, MF_STRING, 201, "holiday.jpg");
    ::AppendMenuA(recent, MF_STRING, 202, "portrait.png");
    CKV_Menu menu(nullptr, KVM_DEFAULT_FLAGS);
    menu.AppendItem(MF_STRING, 0, "Document", 4);
    menu.AppendItem(MF_STRING, 101, "Open...\tCtrl+O", 0);
    menu.AppendItem(MF_STRING | MF_CHECKED, 102, "Autosave\tCtrl+Shift+A", 0);
    menu.AppendItem(MF_SEPARATOR, 0, "", 0);
    // The recent handle is destroyed before the menu is shown, so the entry can't depend on it
    // when the popup opens.
    menu.AddSubMenu(recent, "Recent files", 0);
    menu.AppendItem(MF_SEPARATOR, 0, "", 0);
    menu.AppendItem(MF_STRING | MF_GRAYED | MF_CHECKED, 103, "Print preview", 0);
    ::DestroyMenu(recent);
    MenuTemplate look;
    look.options = 0x7F;
    look.TextColor = RGB(230, 230, 230);
    look.SelTextColor = RGB(255, 255, 255);
    look.BkgColor = RGB(45, 50, 62);
    look.SelBkgColor = RGB(40, 110, 200);
    look.HeadColor = RGB(25, 28, 36);
    look.HeadTextColor = RGB(255, 200, 80);
    look.HeadULColor = RGB(255, 200, 80);
    look.DefaultItemColor = RGB(230, 230, 230);
    look.SelDefaultItemColor = RGB(255, 255, 255);
    look.disabledColor = RGB(120, 120, 130);
    look.ItemMargins = RECT{2, 1, 4, 1};
    std::snprintf(look.font.lfFaceName, sizeof look.font.lfFaceName, "%s", "Arial");
    look.font.lfWeight = 400;
    // Copied only after the face name and weight are set, so that both fonts match.
    look.fontDefault = look.font;
    ASSERT_TRUE(menu.ApplyTemplate(&look));

    QImage picture;
    RECT headline{}, open{};
    // TrackPopupMenu blocks until the popup closes, so these steps run from inside it, one per
    // idle call. Highlighting and taking the picture are separate steps, which lets the loop
    // handle the mouse move in between.
    std::vector<std::function<void()>> steps = {
        [&] {
            ::GetMenuItemRect(nullptr, menu.GetSafeHmenu(), 2, &open);
            lwplatform::InjectMouseMove((open.left + open.right) / 2, (open.top + open.bottom) / 2);
        },
        [&] {
            lwplatform::PaintPendingWindows();
            ::GetMenuItemRect(nullptr, menu.GetSafeHmenu(), 0, &headline);
            // Of the top-level windows other than the owner, the last one listed supplies the
            // picture.
            for (HWND top : lwplatform::TopLevelWindows(true))
                if (top != owner.GetSafeHwnd())
                    picture = lwplatform::PresentedTopLevelImage(top);
            // Closes the popup so that TrackPopupMenu returns and the test can go on.
            lwplatform::InjectKeyPress(VK_ESCAPE);
        },
    };
    size_t next = 0;
    auto previous = lwplatform::test::SetModalIdleHook([&] {
        if (next >= steps.size())
            return false;
        // next is advanced before the step runs, so an idle call nested inside a step would not
        // start the same step again.
        steps[next++]();
        return true;
    });
    menu.TrackPopupMenu(TPM_RETURNCMD, 80, 80, &owner);
    // The hook refers to locals of this test, so the previous one goes back before the ASSERT
    // below can leave the function early.
    lwplatform::test::SetModalIdleHook(previous);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(Save(picture, "kvgui-skinned-menu.png"));
    auto at = [&](const RECT& entry, int dx, int dy) {
        // Entry rectangles are in screen coordinates and the picture starts at the popup's corner,
        // hence the - 80. The mask drops alpha and leaves 0xRRGGBB, the reverse of COLORREF's byte
        // order: RGB(25, 28, 36) reads as 0x191C24.
        return picture.pixel(entry.left - 80 + dx, entry.top - 80 + dy) & 0xFFFFFFu;
    };
    // The popup stands at (80, 80): the headline's background and the highlighted entry's.
    EXPECT_EQ(at(headline, 2, 2), 0x191C24u);
    EXPECT_EQ(at(open, 2, 2), 0x286EC8u);
}

} // namespace
