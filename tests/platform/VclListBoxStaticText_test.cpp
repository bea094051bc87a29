// The class library's list box and static text on their standard classes, driven through injected
// input: the selection of a list of several items, whose events are the user's only, and a static
// text that keeps its size and repaints at once.
#include "VclFormTestSupport.h"

#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinControls.h"

using namespace lwplatform;

namespace {

using VclListBoxTest = VclFormTest;

// Turns the window's rectangle for the item, given in the list's client coordinates, into a point
// in the form's coordinates: the list's position plus 2 pixels on each axis plus the middle of the
// rectangle. For a list at (10, 10) and a rectangle (0, 0)-(100, 20) that is (62, 22).
POINT ItemCentre(TListBox* list, int index)
{
    RECT r{};
    SendMessageA(list->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return POINT{list->Left() + 2 + (r.left + r.right) / 2, list->Top() + 2 + (r.top + r.bottom) / 2};
}

TEST_F(VclListBoxTest, CtrlAndShiftClicksSelectAndOnlyTheUserClicks)
{
    auto* list = Add<TListBox>(10, 10, 150, 150);
    for (const char* item : {"one", "two", "three", "four", "five"})
        list->Items()->Add(item);
    list->SetMultiSelect(true);
    int clicks = 0;
    list->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, list);
        ++clicks;
    };
    PumpVcl();

    POINT p = ItemCentre(list, 1);
    ClickAt(p.x, p.y);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->SelCount(), 1);

    // Ctrl goes up again before the next step, or the Shift click below would arrive as
    // Ctrl+Shift.
    InjectKey(VK_CONTROL, true);
    p = ItemCentre(list, 3);
    ClickAt(p.x, p.y);
    InjectKey(VK_CONTROL, false);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(list->Selected(1));
    EXPECT_FALSE(list->Selected(2));
    EXPECT_TRUE(list->Selected(3));
    // With items 1 and 3 selected, ItemIndex names the item clicked last, not the first selected
    // one.
    EXPECT_EQ(list->ItemIndex(), 3);

    InjectKey(VK_SHIFT, true);
    p = ItemCentre(list, 4);
    ClickAt(p.x, p.y);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(clicks, 3);
    // Shift extends from the anchor (the Ctrl-clicked item) and drops the rest.
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(list->Selected(3));
    EXPECT_TRUE(list->Selected(4));

    // Adds item 2 to the selected 3 and 4; moving ItemIndex to 0 afterwards must not drop it. The
    // pump comes before the count is checked, so a notice still in the queue would be caught.
    list->SetSelected(2, true);
    list->SetItemIndex(0);
    PumpVcl();
    EXPECT_EQ(clicks, 3) << "the program's changes fire nothing";
    EXPECT_TRUE(list->Selected(2));
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(VclListBoxTest, StateBeforeTheWindowSortingAndDoubleClick)
{
    // Without a parent the list has no window yet, so sorting, items and index have to be held by
    // the object and handed over when SetParent lets the window be created.
    auto* list = new TListBox(form.get());
    list->SetSorted(true);
    for (const char* item : {"pear", "Apple", "fig"})
        list->Items()->Add(item);
    // Counts in sorted order (Apple, fig, pear), so this is "pear".
    list->SetItemIndex(2);
    EXPECT_FALSE(list->HandleAllocated());
    EXPECT_EQ(list->Items()->Get(0), "Apple");
    list->SetBounds(10, 10, 150, 150);
    list->SetParent(form.get());
    PumpVcl();
    ASSERT_TRUE(list->HandleAllocated());
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0), 3);
    char text[16] = {};
    SendMessageA(list->Handle(), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "fig");
    EXPECT_TRUE(list->Selected(2));
    // An index past the last item answers false.
    EXPECT_FALSE(list->Selected(7));

    int doubles = 0;
    list->OnDblClick = [&](TObject*) { ++doubles; };
    const POINT p = ItemCentre(list, 0);
    // Both clicks are injected without moving the clock, so they pair up as a double click. These
    // are screen coordinates, hence the form's offset of 100.
    InjectMouseClick(MouseButton::Left, 100 + p.x, 100 + p.y);
    InjectMouseClick(MouseButton::Left, 100 + p.x, 100 + p.y);
    PumpVcl();
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(VclListBoxTest, StaticTextKeepsItsSizeAndUpdatePaintsAtOnce)
{
    auto* fixed = Add<TStaticText>(10, 200, 300, 40);
    // Must come before the caption, which would otherwise resize the control to its text.
    fixed->SetAutoSize(false);
    fixed->SetColor(clWhite);
    fixed->SetCaption("Converting picture 1 of 200 with a long caption");
    PumpVcl();
    EXPECT_EQ(fixed->Width(), 300);
    EXPECT_EQ(fixed->Height(), 40);

    auto* sized = Add<TStaticText>(10, 250, 300, 40);
    sized->SetCaption("Ready");
    EXPECT_LT(sized->Width(), 100);
    EXPECT_LT(sized->Height(), 30);
    EXPECT_GT(sized->Width(), 10);

    // Without pumping, Update alone brings the new caption onto the composed image.
    const auto inkIn = [&](int left, int right) {
        // Counts dark pixels (red below 100) in the rows of the fixed text, from left up to but
        // not including right. A missing image counts as 0, so the check for new ink has to stand
        // beside the check for none.
        const QImage* image = TopLevelImage(form->Handle());
        int ink = 0;
        for (int y = 200; y < 240 && image; ++y)
            for (int x = left; x < right; ++x)
                ink += qRed(image->pixel(x, y)) < 100 ? 1 : 0;
        return ink;
    };
    PaintPendingWindows();
    fixed->SetCaption("Done");
    fixed->Update();
    EXPECT_GT(inkIn(10, 50), 10);
    EXPECT_EQ(inkIn(80, 300), 0) << "the old, longer caption is gone";
}

} // namespace
