// A screenshot for review, written into the test's working folder ("screenshots/"): a form with a
// tool bar, a multi-select list box, a static text, a paint box, a scrolled scroll box, a splitter,
// a report-view list view and a status bar with an owner-drawn panel. Key pixels are checked.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

using namespace lwplatform;

namespace {

// Fills one form with many kinds of controls before it has been shown, then shows it, saves its
// picture and checks a few pixels and positions. This function empties the message queue, stopping
// after 10000 messages so that windows which keep posting cannot hang the test. The template below
// places the controls that need fixed bounds, while the others take their place by alignment.
// Showing, pumping and painting must come in that order before the image is taken, since pixels
// and aligned positions are read only afterwards.
void PumpVclMoreControlsScreenshot()
{
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The parent is also the owner, so the control is freed with it and callers never delete it. T has
// to be named at the call, as it cannot be deduced.
template <class T>
T* PutVclMoreControlsScreenshot(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
}

TEST(VclMoreControlsScreenshot, ListsScrollBoxSplitterAndPanels)
{
    test::ResetWindowSystem();
    test::UseManualClock();
    {
        // Lives in an inner block so that the form and its windows are gone before the window
        // system is reset below.
        TForm form(nullptr);
        form.SetCaption("More controls");
        form.SetBounds(40, 40, 720, 460);

        auto* bar = new TToolBar(&form);
        bar->SetParent(&form);
        auto* left = new TPanel(&form);
        left->SetAlign(alLeft);
        left->SetWidth(230);
        left->SetParent(&form);
        auto* splitter = new TSplitter(&form);
        splitter->SetParent(&form);
        // Controls aligned to the same side are ordered by their left edge: 240 lies beyond the
        // panel's width of 230, which puts the splitter to the right of the panel.
        splitter->SetLeft(240);
        auto* status = new TStatusBar(&form);
        status->SetParent(&form);
        const int widths[] = {120, 90, 200};
        for (int width : widths)
            status->Panels()->Add()->SetWidth(width);
        status->Panels()->Items(0)->SetText("3 pictures");
        // Makes the bar call OnDrawPanel for this panel instead of drawing a text.
        status->Panels()->Items(1)->SetStyle(psOwnerDraw);
        status->Panels()->Items(2)->SetText("beach.jpg");
        status->OnDrawPanel = [status](TStatusBar*, TStatusPanel*, const TRect& rect) {
            status->Canvas()->Brush()->SetColor(TColor(0x00FF00));
            // Leaves two pixels free on each side, so the panel's edge stays visible; the check
            // below reads the middle.
            status->Canvas()->FillRect(TRect(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2));
        };
        auto* view = new TListView(&form);
        view->SetAlign(alClient);
        view->SetParent(&form);
        view->SetViewStyle(vsReport);
        view->SetRowSelect(true);
        // Keeps the selected row marked although the list does not have the focus.
        view->SetHideSelection(false);
        const char* columns[] = {"Name", "Size", "Taken"};
        for (const char* name : columns) {
            TListColumn* column = view->Columns()->Add();
            column->SetCaption(name);
            column->SetWidth(110);
        }
        const char* rows[][3] = {{"beach.jpg", "120 KB", "3 May"}, {"dunes.png", "2 MB", "4 May"}, {"tide.gif", "9 KB", "5 May"}};
        for (const auto& row : rows) {
            TListItem* item = view->Items()->Add();
            item->SetCaption(row[0]);
            item->SubItems()->Add(row[1]);
            item->SubItems()->Add(row[2]);
        }
        // Selects the second row, dunes.png, as items count from 0.
        view->Items()->Item(1)->SetSelected(true);

        auto* list = PutVclMoreControlsScreenshot<TListBox>(left, 8, 8, 210, 90);
        // Has to be on before the selections below, since a single-select list could not hold both
        // Blur and Posterize.
        list->SetMultiSelect(true);
        for (const char* name : {"Sharpen", "Blur", "Emboss", "Posterize", "Solarize"})
            list->Items()->Add(name);
        list->SetSelected(1, true);
        list->SetSelected(3, true);
        auto* text = PutVclMoreControlsScreenshot<TStaticText>(left, 8, 104, 210, 20);
        // Without this the text would shrink to its caption and lose the width of 210 given above.
        text->SetAutoSize(false);
        text->SetBorderStyle(sbsSunken);
        text->SetCaption("Converting 2 of 5");
        auto* paint = PutVclMoreControlsScreenshot<TPaintBox>(left, 8, 130, 210, 60);
        paint->OnPaint = [paint](TObject*) {
            // TColor keeps blue in the high byte and red in the low one, so this is a dark blue
            // and the next colour, 0x00FFFF, is yellow.
            paint->Canvas()->Brush()->SetColor(TColor(0x800000));
            paint->Canvas()->FillRect(TRect(0, 0, paint->Width(), paint->Height()));
            paint->Canvas()->Brush()->SetColor(TColor(0x00FFFF));
            paint->Canvas()->Rectangle(80, 10, 130, 50);
        };
        auto* box = PutVclMoreControlsScreenshot<TScrollBox>(left, 8, 196, 210, 130);
        // Automatic scrolling would work out the range from the children; here the range is set by
        // hand.
        box->SetAutoScroll(false);
        box->VertScrollBar()->SetRange(400);
        box->VertScrollBar()->SetSize(10);
        for (int i = 0; i < 8; ++i) {
            // The last of the eight panels starts at 8 + 7 * 45 = 323 and ends at 359, inside the
            // range of 400.
            auto* button = PutVclMoreControlsScreenshot<TPanel>(box, 8, 8 + i * 45, 150, 36);
            button->SetCaption(("Tip " + std::to_string(i + 1)).c_str());
        }
        // Set after the panels are placed, so that it shifts them: the first moves from 8 to -52.
        box->VertScrollBar()->SetPosition(60);

        form.Show();
        PumpVclMoreControlsScreenshot();
        PaintPendingWindows();
        const QImage shot = PresentedTopLevelImage(form.Handle());
        ASSERT_FALSE(shot.isNull());
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(shot.save("screenshots/vcl_more_controls.png", "PNG"));

        RECT window{};
        GetWindowRect(form.Handle(), &window);
        // Goes from the control's client area to the screen and then to the image, whose origin is
        // the window's corner. The mask drops the alpha byte, leaving 0xRRGGBB to compare.
        auto pixel = [&](TControl* control, int x, int y) {
            const TPoint p = control->ClientToScreen(TPoint(x, y));
            return shot.pixel(p.x - window.left, p.y - window.top) & 0xFFFFFFu;
        };
        // The point lies outside the yellow rectangle, which starts at 80, 10. The fill 0x800000
        // reads as 0x000080 here because the image has red in the high byte.
        EXPECT_EQ(pixel(paint, 5, 5), 0x000080u) << "the paint box";
        RECT owner{};
        // Asks the native status bar where panel 1 is, so the check does not depend on how it lays
        // out its borders.
        SendMessageA(status->Handle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&owner));
        EXPECT_EQ(pixel(status, (owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2), 0x00FF00u)
            << "the owner-drawn panel";
        // Asked of the native control, to prove that rows and columns added before the form was
        // shown reached its window.
        EXPECT_EQ(SendMessageA(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
        HWND header = reinterpret_cast<HWND>(SendMessageA(view->Handle(), LVM_GETHEADER, 0, 0));
        EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 3);
        EXPECT_EQ(view->Columns()->Items(2)->Width(), 110) << "columns made before the view's window";
        EXPECT_EQ(box->Controls(0)->Top(), 8 - 60) << "the scroll box is scrolled";
        // The panel's 230 pixels and the splitter's 5 come first.
        EXPECT_EQ(view->Left(), 235) << "after the splitter";
        EXPECT_EQ(left->Top(), bar->Height()) << "below the tool bar";
    }
    test::ResetWindowSystem();
    test::UseRealClock();
}

} // namespace
