// The kit's edit and combo box on injected input: the host edit's place and frame, keys offered
// to the component first, change notification of the combo box (the program's selections never
// pass with notify false), exact-text selection, parking, and the hosts' lifetimes.
#include "kit/GcComboBox.h"
#include "kit/GcEdit.h"

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GcPanel.h"
#include "kit/KitShellServices.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinControls.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class EditComboTest : public KitTest {};

// An edit that swallows one character and counts its text changes.
class FilteringEdit : public GcEdit {
public:
    FilteringEdit(char dropped) : GcEdit(nullptr), m_dropped(dropped) {}
    // Returning true marks the key as handled, which keeps it out of the host edit; false lets it
    // through.
    bool KeyPress(char key) override { return key == m_dropped; }
    void TextChanged() override { ++changes; }
    int changes = 0;

private:
    char m_dropped;
};

struct ComboChanges {
    int count = 0;
    void OnChange(GcComboBox*) { ++count; }
};

TEST_F(EditComboTest, HostEditSitsInsideTheFrame)
{
    // The frame takes 5 pixels on each side, so the host is 10 narrower than the component: 100
    // gives 90. The result stops at 0, so a width of 4 gives 0 and not -6.
    const struct {
        int width;
        int expectedWidth;
    } cases[] = {{100, 90}, {30, 20}, {10, 0}, {4, 0}};
    for (const auto& c : cases) {
        GcEdit edit(nullptr);
        // A new edit has a size of its own before SetBounds is called.
        EXPECT_EQ(edit.GetWidth(), 30);
        EXPECT_EQ(edit.GetHeight(), 23);
        edit.SetBounds(10, 10, c.width, 23);
        XEdit* host = edit.GetHostEdit();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->Left(), 5) << c.width;
        EXPECT_EQ(host->Top(), 5) << c.width;
        EXPECT_EQ(host->Width(), c.expectedWidth) << c.width;
        EXPECT_EQ(host->Height(), 13) << c.width;
        EXPECT_EQ(host->BorderStyle(), bsNoBorder);
        EXPECT_FALSE(host->AutoSelect());
    }
}

TEST_F(EditComboTest, KeysReachTheComponentFirst)
{
    FilteringEdit filtering('x');
    GcEdit plain(nullptr);
    filtering.SetBounds(10, 10, 100, 23);
    plain.SetBounds(10, 40, 100, 23);
    filtering.SetParentWindow(Form());
    plain.SetParentWindow(Form());
    PumpMessages();

    // Injected text goes to whichever window has the focus, so the focus must be on the host edit
    // and not on the component.
    filtering.GetHostEdit()->SetFocus();
    lwplatform::InjectText("axbx");
    PumpMessages();
    EXPECT_EQ(std::string(filtering.GetEditText().c_str()), "ab");
    // Four keys were typed, but each swallowed x leaves the text as it was, so a and b alone count
    // as changes.
    EXPECT_EQ(filtering.changes, 2);

    plain.GetHostEdit()->SetFocus();
    lwplatform::InjectText("axbx");
    PumpMessages();
    EXPECT_EQ(std::string(plain.GetEditText().c_str()), "axbx");
}

TEST_F(EditComboTest, SetCaptionWritesTheEditOnly)
{
    FilteringEdit edit('x');
    edit.SetCaption("hello");
    EXPECT_EQ(std::string(edit.GetEditText().c_str()), "hello");
    // The text is kept in the host edit and the component's own caption stays empty, so code that
    // wants the text must call GetEditText. Text set by the program still reaches TextChanged
    // once.
    EXPECT_TRUE(edit.GetCaption().IsEmpty());
    EXPECT_EQ(edit.changes, 1);
}

TEST_F(EditComboTest, FrameIsDrawnFromTheControlsSkin)
{
    ProgramSkins();
    GcEdit edit(nullptr);
    edit.SetBounds(20, 20, 100, 23);
    edit.SetParentWindow(Form());
    PaintNow();
    // The expected colours come from the skin's bitmaps and not from constants, so the test holds
    // when the artwork changes.
    GButtonPhases* left = ProgramSkins().GetControlsSkin()->GetButtonPhases("NeSoloLeft");
    GButtonPhases* top = ProgramSkins().GetControlsSkin()->GetButtonPhases("NeSoloGrdTop");
    ASSERT_TRUE(left && top);
    const GBitmap* leftPiece = left->GetPhase(0);
    const GBitmap* topPiece = top->GetPhase(0);
    // Bitmap pixels and ComponentPixel order their colour bytes differently, so the bitmap value
    // is converted before the comparison.
    const auto colorRef = [](std::uint32_t pixel) { return GColor(pixel).ToColorRef(); };
    // Pixels are stored row by row, so column 1 of row 10 is at 10 * width + 1. The left piece is
    // drawn at its own size from the top left corner, which makes component and bitmap coordinates
    // agree.
    EXPECT_EQ(ComponentPixel(edit, GPoint(1, 10)), colorRef(leftPiece->GetPixels()[10 * leftPiece->GetWidth() + 1]));
    // The component is sampled at x 50 but the bitmap at column 0 of row 1: the top piece is
    // spread along the whole edge, so its first column stands for the run.
    EXPECT_EQ(ComponentPixel(edit, GPoint(50, 1)), colorRef(topPiece->GetPixels()[1 * topPiece->GetWidth()]));
    // The inside around the host edit is white.
    EXPECT_EQ(ComponentPixel(edit, GPoint(4, 19)), RGB(255, 255, 255));
    // The host edit covers x 5 to 94 and y 5 to 17, so both sampled points lie between it and the
    // frame.
    EXPECT_EQ(ComponentPixel(edit, GPoint(96, 4)), RGB(255, 255, 255));
}

TEST_F(EditComboTest, DestroyingRemovesTheHostsFromTheLayoutParent)
{
    GcPanel panel(nullptr, nullptr);
    panel.SetBounds(0, 0, 200, 100);
    panel.SetParentWindow(Form());
    // Both components are made without an owner, so that the test can delete them one by one while
    // the panel lives on.
    auto* edit = new GcEdit(nullptr);
    auto* combo = new GcComboBox(nullptr);
    edit->SetParent(&panel);
    combo->SetParent(&panel);
    ASSERT_TRUE(panel.AddWinControl(edit->GetHostEdit()));
    ASSERT_TRUE(panel.AddWinControl(combo->GetHostComboBox()));
    // The panel lists host controls that belong to the components. Each destructor has to take its
    // host off the list, or the panel would keep a pointer to a destroyed control; the count
    // therefore falls from 2 to 1 to 0.
    ASSERT_EQ(panel.GetWinControls().size(), 2u);
    delete edit;
    EXPECT_EQ(panel.GetWinControls().size(), 1u);
    delete combo;
    EXPECT_TRUE(panel.GetWinControls().empty());
}

TEST_F(EditComboTest, HostsThatDieWithTheFormAreForgotten)
{
    GcEdit edit(nullptr);
    GcComboBox combo(nullptr);
    edit.SetParentWindow(Form());
    combo.SetParentWindow(Form());
    // A parked host is a child of the parking panel and would outlive the form. Unparking moves it
    // under the component's own window, so it is destroyed along with the form.
    combo.UnparkHost();
    combo.SetItemsText("a\nb");
    DestroyForm();
    EXPECT_EQ(edit.GetHostEdit(), nullptr);
    EXPECT_EQ(combo.GetHostComboBox(), nullptr);
    // The components outlive their hosts here, so these calls must cope with a null host. The
    // items went with the host: the count is 0 although two were set, and index 1 is not
    // remembered.
    edit.SetCaption("x");
    edit.SetBounds(0, 0, 50, 23);
    combo.SetItemIndex(1, true);
    EXPECT_EQ(combo.GetItemCount(), 0);
    EXPECT_EQ(combo.GetItemIndex(), -1);
}

class ComboTest : public KitTest {
protected:
    // A shown combo box of three items, its host unparked, counting notifications.
    void Show(GcComboBox& combo, ComboChanges& changes)
    {
        combo.SetBounds(10, 10, 110, 20);
        combo.SetParentWindow(Form());
        combo.UnparkHost();
        // The line break after Gamma ends the third item and does not start an empty fourth one.
        combo.SetItemsText("Alpha\r\nBeta\r\nGamma\r\n");
        // The handler is attached after the items are filled in, so the tests start from a count
        // of 0.
        combo.SetOnChange(new GFunctor1_void<ComboChanges, GcComboBox*>(&changes, &ComboChanges::OnChange));
        PumpMessages();
    }
};

TEST_F(ComboTest, StartsParkedInTheListStyle)
{
    GcComboBox combo(nullptr);
    XComboBox* host = combo.GetHostComboBox();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Parent(), GetParkingPanel());
    EXPECT_EQ(host->Style(), csDropDownList);
    EXPECT_EQ(host->DropDownCount(), 20);
    EXPECT_EQ(combo.GetItemCount(), 0);
    EXPECT_EQ(combo.GetItemIndex(), -1);

    // The bounds are set while the host is still parked. The right edge of 110 after unparking
    // shows that the host takes over the component's size at that point; later resizes then reach
    // it directly.
    combo.SetBounds(0, 0, 110, 20);
    combo.UnparkHost();
    EXPECT_EQ(host->Parent(), combo.GetHost());
    EXPECT_EQ(host->BoundsRect().right, 110);
    combo.SetSize(90, 24);
    EXPECT_EQ(host->Width(), 90);
    combo.ParkHost();
    EXPECT_EQ(host->Parent(), GetParkingPanel());
}

TEST_F(ComboTest, ProgramSelectionsNotifyOnlyWhenAsked)
{
    GcComboBox combo(nullptr);
    ComboChanges changes;
    Show(combo, changes);
    // A host that reports the program's selections too: notify false must still pass nothing.
    XComboBox* host = combo.GetHostComboBox();
    // The original procedure is kept so that it can run first: the new selection is already in
    // place when the simulated notification arrives. Windows itself sends no CBN_SELCHANGE for
    // CB_SETCURSEL, which is why the test has to produce one.
    const TWndMethod saved = host->WindowProc;
    host->WindowProc = [host, saved](TMessage& message) {
        saved(message);
        if (message.Msg == CB_SETCURSEL)
            host->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    };
    combo.SetItemIndex(2, false);
    EXPECT_EQ(combo.GetItemIndex(), 2);
    EXPECT_EQ(changes.count, 0);
    // The original procedure goes back before the notifying calls, so that the count of 1 below
    // comes from SetItemIndex alone and not from the simulated report.
    host->WindowProc = saved;

    combo.SetItemIndex(1, true);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(changes.count, 1);
    // Selecting the item that is already selected is no change, so even a call that asks for
    // notification adds nothing.
    combo.SetItemIndex(1, true);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(ComboTest, UserChoicesNotify)
{
    GcComboBox combo(nullptr);
    ComboChanges changes;
    Show(combo, changes);
    // Starting silently on item 0 gives the Down key a known place to move from and leaves the
    // count at 0, so the 1 below is the user's step.
    combo.SetItemIndex(0, false);
    combo.GetHostComboBox()->SetFocus();
    lwplatform::InjectKeyPress(VK_DOWN);
    PumpMessages();
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(std::string(combo.GetText().c_str()), "Beta");
    EXPECT_EQ(changes.count, 1);
}

TEST_F(ComboTest, CaptionSelectsTheExactItem)
{
    GcComboBox combo(nullptr);
    ComboChanges changes;
    Show(combo, changes);
    // The rows run in order on one combo box, so index and count carry over from row to row.
    // "Beta" and "Gamma" each move the selection and add one; the other captions leave both
    // numbers as the row before left them.
    const struct {
        const char* caption;
        int index;
        int notifications;
    } cases[] = {{"Beta", 1, 1}, {"beta", 1, 1}, {"Gamma", 2, 2}, {"Delta", 2, 2}, {"", 2, 2}};
    for (const auto& c : cases) {
        combo.SetCaption(c.caption);
        EXPECT_EQ(combo.GetItemIndex(), c.index) << c.caption;
        EXPECT_EQ(changes.count, c.notifications) << c.caption;
    }
}

TEST_F(ComboTest, EditableStyleTakesAnyText)
{
    GcComboBox combo(nullptr);
    ComboChanges changes;
    Show(combo, changes);
    combo.SetEditable(true);
    EXPECT_EQ(combo.GetHostComboBox()->Style(), csDropDown);
    // In the list style a caption that matches no item is ignored. Here it becomes the text of the
    // box, with no item selected and nothing added to the list.
    combo.SetCaption("Delta");
    EXPECT_EQ(std::string(combo.GetText().c_str()), "Delta");
    EXPECT_EQ(combo.GetItemIndex(), -1);
    EXPECT_EQ(combo.GetItemCount(), 3);
}

// Typed text notifies once the user is done with it (Enter, or the focus leaving the box), never
// per key and never without an edit; a choice from the list notifies at once.
TEST_F(ComboTest, EditableStyleNotifiesTypedTextWhenTheUserIsDone)
{
    GcComboBox combo(nullptr);
    ComboChanges changes;
    Show(combo, changes);
    combo.SetEditable(true);
    // A second control gives the focus somewhere to go, since leaving the box is one of the two
    // ways to finish typing.
    GcEdit other(nullptr);
    other.SetBounds(10, 60, 100, 23);
    other.SetParentWindow(Form());
    PumpMessages();

    combo.GetHostComboBox()->SetFocus();
    PumpMessages();
    lwplatform::InjectText("250");
    PumpMessages();
    EXPECT_EQ(std::string(combo.GetText().c_str()), "250");
    EXPECT_EQ(changes.count, 0);
    lwplatform::InjectKeyPress(VK_RETURN);
    PumpMessages();
    EXPECT_EQ(changes.count, 1);
    // Enter again, or leaving the box, without a new edit: nothing more.
    lwplatform::InjectKeyPress(VK_RETURN);
    other.GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_EQ(changes.count, 1);

    // The finished text stays in the box, so the 7 is added to it and gives "2507". The count
    // stays at 1 until the focus moves away.
    combo.GetHostComboBox()->SetFocus();
    lwplatform::InjectText("7");
    PumpMessages();
    EXPECT_EQ(changes.count, 1);
    other.GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_EQ(std::string(combo.GetText().c_str()), "2507");
    EXPECT_EQ(changes.count, 2);

    // A choice from the list, also right after typing, notifies once and at once.
    combo.GetHostComboBox()->SetFocus();
    // The silent selection gives the Down key item 0 to start from. The x then leaves an
    // unfinished edit, which the choice of item 1 has to absorb: one notification for both, 2 to
    // 3.
    combo.SetItemIndex(0, false);
    lwplatform::InjectText("x");
    lwplatform::InjectKeyPress(VK_DOWN);
    PumpMessages();
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(changes.count, 3);
    // The choice also cleared the pending edit; otherwise leaving the box would report the x as a
    // fourth change.
    other.GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_EQ(changes.count, 3);
    // The program's text is no user edit.
    combo.SetCaption("Delta");
    // The focus passes through the box without a key being typed, so leaving it must not report
    // the text the program set.
    combo.GetHostComboBox()->SetFocus();
    other.GetHostEdit()->SetFocus();
    PumpMessages();
    EXPECT_EQ(changes.count, 3);
}

TEST_F(ComboTest, ItemOperations)
{
    GcComboBox combo(nullptr);
    // Both kinds of line break separate items on input. Reading back gives one form, with "\r\n"
    // after every item, the last one included.
    combo.SetItemsText("b\nc\r\na");
    EXPECT_EQ(std::string(combo.GetItemsText().c_str()), "b\r\nc\r\na\r\n");
    combo.AddItem("d");
    // The list is b, c, a, d at this point. Index 0 removes b; 7 and -1 match no item and are
    // ignored.
    combo.DeleteItem(0);
    combo.DeleteItem(7);
    combo.DeleteItem(-1);
    EXPECT_EQ(std::string(combo.GetItemsText().c_str()), "c\r\na\r\nd\r\n");
    // Turning sorting on also reorders the items already there.
    combo.SetSorted(true);
    EXPECT_EQ(std::string(combo.GetItemsText().c_str()), "a\r\nc\r\nd\r\n");
    // Nothing was selected before, so this shows that an index past the end is not stored. It does
    // not show what happens to an existing selection.
    combo.SetItemIndex(5, false);
    EXPECT_EQ(combo.GetItemIndex(), -1);
    combo.ClearItems();
    EXPECT_EQ(combo.GetItemCount(), 0);
}

TEST_F(ComboTest, FollowsTheComponentsEnabledState)
{
    GcComboBox combo(nullptr);
    // The host is still parked here, so the enabled state has to reach it whether or not it is
    // shown.
    combo.SetEnabled(false);
    EXPECT_FALSE(combo.GetHostComboBox()->Enabled());
    combo.SetEnabled(true);
    EXPECT_TRUE(combo.GetHostComboBox()->Enabled());
}

TEST_F(ComboTest, ParkingPanelComesFromTheShellWhenInstalled)
{
    // The panel is declared before the combo boxes because it becomes the parent of a host: it has
    // to outlive the first combo box, whose inner scope ends before the provider is removed.
    TPanel shellPanel(nullptr);
    SetParkingPanelProvider([&shellPanel] { return &shellPanel; });
    {
        GcComboBox combo(nullptr);
        EXPECT_EQ(combo.GetHostComboBox()->Parent(), &shellPanel);
    }
    // The provider is shared program state and refers to a local panel, so it must be cleared
    // before the test ends. A combo box made afterwards gets the default panel again.
    SetParkingPanelProvider(nullptr);
    GcComboBox combo(nullptr);
    EXPECT_NE(combo.GetHostComboBox()->Parent(), &shellPanel);
    EXPECT_EQ(combo.GetHostComboBox()->Parent(), GetParkingPanel());
}

} // namespace
