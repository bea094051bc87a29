// Radio menu items that exclude their group among their siblings and show a bullet, the search of
// a sub-item by its caption, and a control's context menu popped up by a right click and by
// Shift+F10.
#include "VclFormTestSupport.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinMenu.h"

using namespace lwplatform;

namespace {

// Builds popup menus on the form that the base fixture supplies and checks them through the
// popup-menu hook, which receives each request in place of a user. Item() adds captions, radio
// flags and groups to a menu's root item; the tests then read item state directly, or call Popup
// and look at the entries and the point handed to the hook. The context-menu test reaches the same
// hook from injected mouse and key input. Hooks capture test locals by reference, so they must be
// gone before the next test.
class VclMenuRadioTest : public VclFormTest {
protected:
    void TearDown() override
    {
        // The hook goes before the base class tears down, since the locals it refers to ended with
        // the test body.
        SetPopupMenuHook(nullptr);
        VclFormTest::TearDown();
    }
    TMenuItem* Item(TMenu* menu, const char* caption, bool radio = false, BYTE group = 0)
    {
        auto* item = new TMenuItem(form.get());
        item->SetCaption(caption);
        item->SetRadioItem(radio);
        item->SetGroupIndex(group);
        menu->Items()->Add(item);
        return item;
    }
};

TEST_F(VclMenuRadioTest, RadioItemsOfOneGroupExcludeEachOtherAndShowABullet)
{
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* small = Item(menu, "&Small", true, 1);
    TMenuItem* large = Item(menu, "&Large", true, 1);
    TMenuItem* byName = Item(menu, "By &name", true, 2);
    TMenuItem* plain = Item(menu, "&Refresh");
    small->SetChecked(true);
    byName->SetChecked(true);
    plain->SetChecked(true);
    // Large is checked last: it shares group 1 with Small, so Small loses its mark, while By name
    // (group 2) and the non-radio Refresh keep theirs.
    large->SetChecked(true);
    EXPECT_FALSE(small->Checked());
    EXPECT_TRUE(large->Checked());
    EXPECT_TRUE(byName->Checked()) << "another group is left alone";
    EXPECT_TRUE(plain->Checked()) << "a plain item is left alone";

    std::vector<PopupMenuEntry> entries;
    SetPopupMenuHook([&](const PopupMenuRequest& request) {
        entries = request.entries;
        // Answering 0 means nothing was chosen, so no item's click follows.
        return 0u;
    });
    menu->Popup(150, 150);
    ASSERT_EQ(entries.size(), 4u);
    // Entries keep the order of the items: 0 is Small, 1 Large, 2 By name, 3 Refresh.
    EXPECT_TRUE(entries[1].type & MFT_RADIOCHECK);
    EXPECT_TRUE(entries[1].state & MFS_CHECKED);
    EXPECT_FALSE(entries[0].state & MFS_CHECKED);
    EXPECT_FALSE(entries[3].type & MFT_RADIOCHECK);
}

TEST_F(VclMenuRadioTest, FindComparesCaptionsWithoutMarkersAndCase)
{
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* filters = Item(menu, "&Filters");
    // A doubled ampersand stands for one literal "&", so this item is found as "black & white".
    TMenuItem* both = Item(menu, "Black && White");
    EXPECT_EQ(menu->Items()->Find("filters"), filters);
    EXPECT_EQ(menu->Items()->Find("FILTERS"), filters);
    EXPECT_EQ(menu->Items()->Find("&Filters"), nullptr) << "the caption asked for is taken as it is";
    EXPECT_EQ(menu->Items()->Find("black & white"), both);
    EXPECT_EQ(menu->Items()->Find("Filter"), nullptr);
    EXPECT_EQ(menu->Items()->Find(""), nullptr);
}

TEST_F(VclMenuRadioTest, RightClickAndShiftF10PopTheControlsMenuAfterOnPopup)
{
    auto* list = Add<TListBox>(20, 30, 150, 100);
    auto* menu = new TPopupMenu(form.get());
    Item(menu, "&Open");
    list->SetPopupMenu(menu);
    menu->OnPopup = [&](TObject*) {
        log.push_back("popup from " + std::string(menu->PopupComponent() == list ? "list" : "other"));
    };
    std::vector<POINT> points;
    SetPopupMenuHook([&](const PopupMenuRequest& request) {
        log.push_back("track");
        points.push_back(request.point);
        return 0u;
    });
    PumpVcl();
    ClickAt(60, 70, MouseButton::Right);
    // The order matters: OnPopup may still change the items, and PopupComponent must already name
    // the list when it runs.
    ASSERT_EQ(log, (std::vector<std::string>{"popup from list", "track"}));
    // The click at 60, 70 in the form is 160, 170 on the screen, the form's client area starting
    // at 100, 100.
    EXPECT_EQ(points[0].x, 160);
    EXPECT_EQ(points[0].y, 170);

    list->SetFocus();
    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_F10);
    InjectKey(VK_SHIFT, false);
    PumpVcl();
    ASSERT_EQ(points.size(), 2u);
    const TPoint corner = list->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(points[1].x, corner.x);
    EXPECT_EQ(points[1].y, corner.y) << "at the control's top-left";
    // The list stands at 100 + 20 = 120; up to two pixels of border are allowed for.
    EXPECT_LE(corner.x, 122);

    // A control without a menu passes the request to its parent, which has none either.
    list->SetPopupMenu(nullptr);
    ClickAt(60, 70, MouseButton::Right);
    EXPECT_EQ(points.size(), 2u);
}

} // namespace
