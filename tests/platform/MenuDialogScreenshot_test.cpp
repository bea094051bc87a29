// Screenshots for review, written from the presented images into the test's working folder
// ("screenshots/"): an open popup menu with a sub-menu, a check mark, a disabled entry, a
// separator, shortcut texts and an owner-drawn entry; and a dialog made from a template. Key
// pixels are checked.
#include "DialogTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/win32/WinDialog.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>

namespace {

// Builds three scenes, an open menu with its sub-menu, a dialog and the system icons, saves each
// as a PNG and checks colours at chosen places. TrackPopupMenu does not return while its menu is
// open, so the menu scene is cut into steps that the modal idle hook runs one at a time, and the
// picture is taken in the third. That picture joins several windows, so counting takes screen
// rectangles and subtracts the corner of the covered area. The other two scenes read the image of
// a single window.
enum : UINT { kOpen = 1, kSave = 2, kSubA = 3, kSubB = 4, kClose = 5, kDrawn = 6, kRadio = 7 };

// Gives the owner-drawn entry a fixed size and paints it in a yellow that the pixel check looks
// for. Returning TRUE marks the two owner-draw messages as handled, and other messages go to the
// default procedure.
LRESULT CALLBACK ShotOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->itemWidth = 110;
        mis->itemHeight = 22;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HBRUSH brush = CreateSolidBrush(RGB(250, 220, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        // Without a transparent background the text would lay a box of the background colour over
        // the yellow.
        SetBkMode(dis->hDC, TRANSPARENT);
        RECT text = dis->rcItem;
        text.left += 20;
        DrawTextA(dis->hDC, "Owner-drawn", -1, &text, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The presented images of the given top-level windows (bottom to top) composed into one picture of
// the screen area they cover, with a margin.
QImage ComposeMenuDialogScreenshot(const std::vector<HWND>& windows, QRect* area)
{
    // An empty QRect united with another gives the other one, so the first window sets the bounds
    // and later ones widen them.
    QRect bounds;
    for (HWND w : windows) {
        RECT r{};
        GetWindowRect(w, &r);
        bounds |= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    bounds.adjust(-8, -8, 8, 8);
    QImage picture(bounds.size(), QImage::Format_ARGB32);
    // The backdrop is opaque and differs from the colours counted later, so the margin cannot add
    // to a count.
    picture.fill(0xFF3A6EA5u);
    QPainter p(&picture);
    // Later windows are painted over earlier ones, which is why the caller has to pass them bottom
    // to top.
    for (HWND w : windows) {
        RECT r{};
        GetWindowRect(w, &r);
        // Screen positions become picture positions. A window at x 60 with the bounds starting at
        // 52 is drawn at 8.
        p.drawImage(QPoint(r.left - bounds.left(), r.top - bounds.top()), lwplatform::PresentedTopLevelImage(w));
    }
    p.end();
    *area = bounds;
    return picture;
}

bool SaveMenuDialogScreenshot(const QImage& image, const char* name)
{
    // An existing folder is no error here, so the tests may run in any order and repeatedly.
    std::filesystem::create_directories("screenshots");
    return image.save(QString::fromStdString((std::filesystem::path("screenshots") / name).string()), "PNG");
}

// Counts pixels of a colour within a screen rectangle of the composed picture.
int CountColour(const QImage& picture, const QRect& area, const RECT& screen, QRgb colour)
{
    // The alpha byte is masked off both colours before they are compared. The rectangle must lie
    // within the composed area, because pixel does not accept points outside the image.
    int n = 0;
    for (int y = screen.top; y < screen.bottom; ++y)
        for (int x = screen.left; x < screen.right; ++x)
            n += (picture.pixel(x - area.left(), y - area.top()) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    return n;
}

using ScreenshotTest = WindowSystemTest;

TEST_F(ScreenshotTest, OpenPopupMenuWithASubMenu)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ShotOwnerProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "ShotOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "ShotOwner", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, kSubA, "Sub entry &A");
    AppendMenuA(sub, MF_STRING | MF_GRAYED, kSubB, "Sub entry &B");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOpen, "&Open...\tCtrl+O");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kSave, "&Save\tCtrl+Shift+S");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // The sub-menu now belongs to the menu, so the one DestroyMenu at the end takes both.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
    AppendMenuA(menu, MF_OWNERDRAW, kDrawn, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kClose, "&Close");
    AppendMenuA(menu, MF_STRING, kRadio, "&Radio entry");
    CheckMenuRadioItem(menu, kRadio, kRadio, kRadio, MF_BYCOMMAND);

    // These variables are filled by the steps while the menu is open and read after tracking has
    // returned, when the item rectangles can no longer be asked for.
    QImage picture;
    QRect area;
    RECT saveRect{}, closeRect{}, subRect{}, drawnRect{}, separatorRect{};
    std::vector<std::function<void()>> steps = {
        [&] {
            POINT at{};
            // Position 3 is "More": the separator takes position 2. Hovering over it opens the
            // sub-menu for the next step.
            GetMenuItemRect(nullptr, menu, 3, &subRect);
            at = POINT{(subRect.left + subRect.right) / 2, (subRect.top + subRect.bottom) / 2};
            lwplatform::InjectMouseMove(at.x, at.y);
        },
        [&] {
            // The variable is reused on purpose. From here it holds the sub-menu's first entry,
            // and the highlight check at the end depends on that.
            GetMenuItemRect(nullptr, sub, 0, &subRect);
            lwplatform::InjectMouseMove((subRect.left + subRect.right) / 2, (subRect.top + subRect.bottom) / 2);
        },
        [&] {
            // The highlight moved in the step before, so pending painting must be done before the
            // images are taken.
            lwplatform::PaintPendingWindows();
            GetMenuItemRect(nullptr, menu, 1, &saveRect);
            GetMenuItemRect(nullptr, menu, 2, &separatorRect);
            GetMenuItemRect(nullptr, menu, 4, &drawnRect);
            GetMenuItemRect(nullptr, menu, 5, &closeRect);
            // The owner goes to the bottom. Inserting each popup at the front turns the order of
            // TopLevelWindows round, so that the sub-menu is drawn over its parent.
            std::vector<HWND> windows{owner};
            std::vector<HWND> popups;
            for (HWND top : lwplatform::TopLevelWindows(true))
                if (top != owner)
                    popups.insert(popups.begin(), top);
            windows.insert(windows.end(), popups.begin(), popups.end());
            picture = ComposeMenuDialogScreenshot(windows, &area);
            ASSERT_TRUE(SaveMenuDialogScreenshot(picture, "popup_menu.png"));
            // One Escape closes one level. This one closes the sub-menu, and the next step closes
            // the menu itself.
            lwplatform::InjectKeyPress(VK_ESCAPE);
        },
        [&] { lwplatform::InjectKeyPress(VK_ESCAPE); },
    };
    std::size_t next = 0;
    // The previous hook is kept so that it can be put back once tracking has ended.
    auto previous = lwplatform::test::SetModalIdleHook([&] {
        if (next >= steps.size())
            return false;
        // The index moves on before the step runs, so an idle call made from within a step would
        // not start the same step again.
        steps[next++]();
        return true;
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 120, 110, 0, owner, nullptr);
    lwplatform::test::SetModalIdleHook(previous);
    // The picture stays null if the menu closed before the third step, and the counts below would
    // then mean nothing.
    ASSERT_FALSE(picture.isNull());

    const QRgb text = 0x000000, grey = 0x808080, highlight = 0x0A246A, drawn = 0xFAdc00;
    // The check mark: dark pixels in the check column of "Save".
    RECT check = saveRect;
    // The check column is taken as the entry's first 17 pixels, which keeps the dark label text
    // out of the count.
    check.right = check.left + 17;
    EXPECT_GT(CountColour(picture, area, check, text), 10);
    // The disabled entry's text is grey, the separator a grey line, the owner-drawn entry yellow.
    EXPECT_GT(CountColour(picture, area, closeRect, grey), 10);
    // Grey pixels alone would not prove a disabled look. No pixel in the normal text colour may be
    // left either.
    EXPECT_EQ(CountColour(picture, area, closeRect, text), 0);
    // Grey over more than half the width shows a line, not a few stray pixels.
    EXPECT_GT(CountColour(picture, area, separatorRect, grey), (separatorRect.right - separatorRect.left) / 2);
    EXPECT_GT(CountColour(picture, area, drawnRect, drawn), 100);
    // The highlighted entry of the open sub-menu.
    EXPECT_GT(CountColour(picture, area, subRect, highlight), 200);
    DestroyMenu(menu);
}

TEST_F(ScreenshotTest, DialogFromATemplate)
{
    lwtest::RegisterTestControls();
    using lwtest::Item;
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
    d.x = 40;
    d.y = 40;
    d.cx = 220;
    d.cy = 110;
    d.title = "Picture information";
    // The font sets the size of a dialog unit. The checks at the end reckon with 6 pixels for 4
    // units across and 13 pixels for 8 units down.
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    d.items.push_back(Item("TestLabel", 10, "&Name:", 0, 7, 9, 40, 10));
    d.items.push_back(Item("TestEdit", 11, "Holiday.jpg", WS_TABSTOP, 50, 7, 160, 12));
    d.items.push_back(Item("TestButton", 12, "&Preview", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 28, 90, 12));
    d.items.push_back(Item("TestButton", 13, "&Fit", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 110, 28, 50, 12));
    // This button carries no WS_GROUP, so it shares a group with "Fit". The WS_GROUP on "OK"
    // begins the next group.
    d.items.push_back(Item("TestButton", 14, "&Fill", BS_AUTORADIOBUTTON, 162, 28, 50, 12));
    d.items.push_back(Item("TestButton", IDOK, "OK", WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 104, 88, 50, 14));
    d.items.push_back(Item("TestButton", IDCANCEL, "Cancel", WS_TABSTOP, 160, 88, 50, 14));
    const auto bytes = lwplatform::BuildDialogTemplate(d);
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    // The states are set before painting, so the saved picture shows a ticked box and a chosen
    // radio button.
    CheckDlgButton(dialog, 12, BST_CHECKED);
    CheckRadioButton(dialog, 13, 14, 13);
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(dialog);
    ASSERT_TRUE(SaveMenuDialogScreenshot(shown, "dialog.png"));
    // The caption, the dialog's face and the edit's white field at their dialog-unit places.
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The leftmost controls start at 7 units, about 10 pixels. At x 5 the point meets the bare
    // dialog face.
    POINT face{5, 60};
    ClientToScreen(dialog, &face);
    EXPECT_EQ(shown.pixel(face.x - frame.left, face.y - frame.top) & 0xFFFFFFu, 0xD4D0C8u);
    // The image includes the frame, so this point is counted from the window's outer corner. It
    // lies near the right end, away from the title text.
    EXPECT_EQ(shown.pixel(frame.right - frame.left - 40, 8) & 0xFFFFFFu, 0x0A246Au);
    // The edit starts at 50 * 6 / 4 = 75 and 7 * 13 / 8 = 11 pixels. The added 100 and 10 lead to
    // (175, 21), inside the field and to the right of its short text.
    POINT edit{50 * 6 / 4 + 100, 7 * 13 / 8 + 10};
    ClientToScreen(dialog, &edit);
    EXPECT_EQ(shown.pixel(edit.x - frame.left, edit.y - frame.top) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(ScreenshotTest, SystemIcons)
{
    // The small icons in a row, each also four times as large, and the standard icons below.
    HWND window = CreateWindowExA(0, kLogClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 8 * 72 + 8, 150, nullptr, nullptr,
                                  nullptr, nullptr);
    // Pending painting has to be finished first, or a later background erase would wipe out the
    // icons drawn directly below.
    lwplatform::PaintPendingWindows();
    HDC dc = GetDC(window);
    HIMAGELIST list = lwplatform::SystemSmallIconList();
    for (int i = 0; i < lwplatform::kSmallIconCount; ++i) {
        // Each icon has a cell 72 pixels wide, so icon 1 starts at x 80. The large copy covers
        // rows 30 to 93, which leaves the standard icons at row 106 free.
        ImageList_Draw(list, i, dc, 8 + i * 72, 8, ILD_TRANSPARENT);
        HICON icon = ImageList_GetIcon(list, i, ILD_NORMAL);
        DrawIconEx(dc, 8 + i * 72, 30, icon, 64, 64, 0, nullptr, DI_NORMAL);
        // ImageList_GetIcon makes a new icon that belongs to the caller. The list itself comes
        // from the platform and is not destroyed here.
        DestroyIcon(icon);
    }
    const LPCSTR standard[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    for (int i = 0; i < 5; ++i)
        DrawIcon(dc, 8 + i * 40, 106, LoadIconA(nullptr, standard[i]));
    ReleaseDC(window, dc);
    const QImage shown = lwplatform::PresentedTopLevelImage(window);
    ASSERT_TRUE(SaveMenuDialogScreenshot(shown, "system_icons.png"));
    // The window's white shows around the icons, and every icon leaves something of its own.
    for (int i = 0; i < lwplatform::kSmallIconCount; ++i) {
        // The loop looks at the small icon's 16 by 16 area, 256 pixels, and wants more than 40 of
        // them to differ from white.
        int painted = 0;
        for (int y = 8; y < 24; ++y)
            for (int x = 8 + i * 72; x < 24 + i * 72; ++x)
                painted += (shown.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_GT(painted, 40) << i;
    }
    // The point is at x 102, between the small icon of cell 1, which ends at 96, and the next
    // cell, which starts at 152.
    EXPECT_EQ(shown.pixel(30 + 72, 8) & 0xFFFFFFu, 0xFFFFFFu);
}

} // namespace
