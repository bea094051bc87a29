// A screenshot for review, written into the test's working folder ("screenshots/"): a form with a
// page control of picture tabs, a string grid with a selected row, a tree view on the system's
// small icons, and an open popup menu with pictures, a check mark, a separator and a sub-menu.
// Key pixels are checked.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/support/FormScreenshot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

using namespace lwplatform;

namespace {

using lwtest::Put;

// Shows a form with tabs, a grid and a tree, opens a popup menu over it and saves both as one
// picture. The controls and the menu's items are filled in first, then the form is shown and
// painted. Popup blocks while the menu is open, so the picture is put together in a modal idle
// hook, which then closes the menu with Escape. The same image list serves the tabs and the menu,
// and its red and green squares are the key pixels checked at the end.
TEST(VclPagesGridTreeScreenshot, FormWithPagesGridTreeAndAnOpenPopupMenu)
{
    test::ResetWindowSystem();
    test::ResetInputState();
    test::UseManualClock();
    {
        // The inner block frees the form and its controls before the window, input and clock state
        // is reset.
        TForm form(nullptr);
        form.SetCaption("Pages, grid, tree and menu");
        form.SetBounds(60, 60, 560, 330);

        TImageList images(16, 16, &form);
        const TColor colours[] = {clRed, static_cast<TColor>(RGB(0, 160, 0)), clBlue};
        for (TColor colour : colours) {
            TBitmap picture(16, 16);
            picture.Canvas()->Brush()->SetColor(clWhite);
            picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
            picture.Canvas()->Brush()->SetColor(colour);
            picture.Canvas()->FillRect(TRect(2, 2, 14, 14));
            // White is masked out, which leaves a 12 by 12 square with a clear edge. The indices
            // follow the order of the colours: 0 red, 1 green, 2 blue.
            images.AddMasked(&picture, clWhite);
        }

        auto* pages = Put<TPageControl>(&form, 8, 8, 260, 130);
        pages->SetImages(&images);
        const char* captions[] = {"General", "Colours", "Pictures"};
        for (int i = 0; i < 3; ++i) {
            auto* sheet = new TTabSheet(&form);
            sheet->SetCaption(captions[i]);
            sheet->SetImageIndex(i);
            sheet->SetPageControl(pages);
        }
        // Page 1 is Colours, whose image index is also 1, so the active tab carries the green
        // square looked for at the end.
        pages->SetActivePageIndex(1);

        auto* grid = Put<TStringGrid>(&form, 8, 146, 260, 140);
        grid->SetScrollBars(ssVertical);
        grid->SetColCount(3);
        grid->SetRowCount(12);
        grid->SetDefaultRowHeight(20);
        grid->SetColWidths(0, 60);
        // With row selection on, the SetRow call further down marks the whole row and not a single
        // cell.
        grid->SetOptions(goVertLine | goHorzLine | goRowSelect | goFixedHorzLine | goFixedVertLine);
        grid->SetCells(0, 0, "Tag");
        grid->SetCells(1, 0, "Value");
        // Starts at 1 because row 0 holds the headings; row 3, for example, reads "3" and "Value
        // 21".
        for (int r = 1; r < 12; ++r) {
            grid->SetCells(0, r, std::to_string(r).c_str());
            grid->SetCells(1, r, ("Value " + std::to_string(r * 7)).c_str());
        }
        grid->SetRow(2);

        TImageList system(&form);
        // Set before the handle is given: the list belongs to the system, and a sharing image list
        // does not free it when it goes.
        system.SetShareImages(true);
        system.SetHandle(SystemSmallIconList());
        auto* tree = Put<TTreeView>(&form, 280, 8, 260, 278);
        tree->SetImages(&system);
        // The tree does not have the focus, and without this its selected node would not stand out
        // in the picture.
        tree->SetHideSelection(false);
        TTreeNode* computer = tree->Items()->Add(nullptr, "Computer");
        computer->SetImageIndex(static_cast<int>(SmallIcon::Computer));
        computer->SetSelectedIndex(static_cast<int>(SmallIcon::Computer));
        TTreeNode* drive = tree->Items()->AddChild(computer, "Drive (C:)");
        drive->SetImageIndex(static_cast<int>(SmallIcon::Drive));
        drive->SetSelectedIndex(static_cast<int>(SmallIcon::Drive));
        for (const char* name : {"Pictures", "Holidays", "Work"}) {
            TTreeNode* folder = tree->Items()->AddChild(drive, name);
            folder->SetImageIndex(static_cast<int>(SmallIcon::Folder));
            // The selected image differs from the normal one, so the node selected below,
            // Pictures, shows an open folder.
            folder->SetSelectedIndex(static_cast<int>(SmallIcon::OpenFolder));
        }
        // Expands the sub-levels too, so that the folders under the drive are in view. It comes
        // after they are added, as a node without children has nothing to expand.
        computer->Expand(true);
        drive->GetFirstChild()->SetSelected(true);

        auto* popup = new TPopupMenu(&form);
        popup->SetImages(&images);
        // Returns the new item so that a caller can check it, disable it or use it as a parent. An
        // image of -1 means no picture and scNone no shortcut.
        auto add = [&](TMenuItem* parent, const char* caption, int image, TShortCut shortCut) {
            auto* item = new TMenuItem(&form);
            item->SetCaption(caption);
            item->SetImageIndex(image);
            item->SetShortCut(shortCut);
            parent->Add(item);
            return item;
        };
        add(popup->Items(), "&Red", 0, ShortCut('R', ssCtrl));
        add(popup->Items(), "&Green", 1, scNone)->SetChecked(true);
        add(popup->Items(), "-", -1, scNone);
        add(popup->Items(), "&Plain entry", -1, ShortCut(VK_DELETE, ssShift));
        TMenuItem* more = add(popup->Items(), "&More", -1, scNone);
        add(more, "Sub &A", -1, scNone);
        add(popup->Items(), "Disabled &blue", 2, scNone)->SetEnabled(false);

        form.Show();
        lwtest::Pump();
        PaintPendingWindows();
        // Has the menu really shown and tracked, since an answer from the hook itself would leave
        // nothing to photograph.
        SetPopupMenuHook([](const PopupMenuRequest&) { return kShowPopupMenu; });
        QImage shot;
        QRgb redMiddle = 0;
        // Called while the menu's tracking loop has nothing to do, which is the time when the menu
        // is on the screen and can be copied.
        auto previous = test::SetModalIdleHook([&] {
            // Does its work once: after the first call the image is set, and false reports that
            // there is nothing more to do.
            if (!shot.isNull())
                return false;
            PaintPendingWindows();
            RECT frame{};
            GetWindowRect(form.Handle(), &frame);
            // Holds the form's window alone. An open menu is a top-level window of its own, so it
            // has to be painted in below.
            shot = PresentedTopLevelImage(form.Handle());
            QPainter painter(&shot);
            for (HWND top : TopLevelWindows(true)) {
                char name[16] = {};
                GetClassNameA(top, name, sizeof name);
                // The window class the system gives to popup menus.
                if (std::string(name) != "#32768")
                    continue;
                RECT r{};
                GetWindowRect(top, &r);
                const QImage menu = PresentedTopLevelImage(top);
                // Both rectangles are in screen coordinates, so their difference is the menu's
                // place within the form's image.
                painter.drawImage(r.left - frame.left, r.top - frame.top, menu);
                // The red picture of the first entry: 4 + 8 pixels in, across the entry's middle.
                redMiddle = menu.pixel(1 + 4 + 8, 1 + 12);
            }
            painter.end();
            // Closes the menu, without which Popup would not return.
            InjectKeyPress(VK_ESCAPE);
            return true;
        });
        // Popup takes a point on the screen, so the form's client point is converted.
        const TPoint at = form.ClientToScreen(TPoint(200, 60));
        popup->Popup(at.x, at.y);
        // The hook refers to locals of this block, so the former one is put back as soon as Popup
        // is over.
        test::SetModalIdleHook(previous);
        SetPopupMenuHook(nullptr);

        // Fails if the idle hook never ran, in which case no menu was ever tracked.
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(lwtest::SaveScreenshot(shot, "vcl_pages_grid_tree_menu.png"));
        EXPECT_EQ(redMiddle, qRgb(255, 0, 0));
        // The active tab's picture is the green one.
        const TRect tab = pages->TabRect(pages->ActivePage());
        const TPoint tabPoint = pages->ClientToScreen(TPoint(tab.left + 8, (tab.top + tab.bottom) / 2));
        RECT frame{};
        GetWindowRect(form.Handle(), &frame);
        bool green = false;
        // Looks along the tab's middle line from 8 pixels inside its left edge. One exact match
        // within 24 pixels is enough, so the picture's precise offset in the tab need not be
        // known.
        for (int dx = 0; dx < 24 && !green; ++dx)
            green = shot.pixel(tabPoint.x - frame.left + dx, tabPoint.y - frame.top) == qRgb(0, 160, 0);
        EXPECT_TRUE(green);
    }
    test::ResetWindowSystem();
    test::ResetInputState();
    test::UseRealClock();
}

} // namespace
