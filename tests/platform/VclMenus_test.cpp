// The class library's menus: the item tree (moves, frees, clears), popup menus built from it at
// each popup after OnPopup, tracked with the popup-list window as owner and driven through the
// menu hook or injected input, the sub-menu's Click before it opens, owner-drawn entries with
// pictures, items freed by their own click, and main-menu shortcuts that click nothing by
// themselves.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/IdleScript.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <deque>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Drives popup menus on a small borderless form and compares what the menu code asks of the window
// system with the item tree. Item() grows the tree, Popup turns it into a request, and a hook
// either answers with a command at once or returns kShowPopupMenu so that the menu is really
// tracked. In the second case Popup blocks until the menu closes, so input is queued beforehand as
// IdleScript steps. Clicks are checked after pumping the message queue. The form owns the menu and
// the items, while window, input and clock state is shared by the whole process and reset around
// each test.
class VclMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        form->Show();
        menu = new TPopupMenu(form.get());
    }
    void TearDown() override
    {
        // The hook goes first because it may refer to locals of the finished test.
        SetPopupMenuHook(nullptr);
        // Frees the menu and the items still owned by the form, while the window system it needs
        // is still in place.
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // The form owns the item whatever its parent is; with no parent given it goes to the root of
    // the popup menu.
    TMenuItem* Item(const char* caption, TMenuItem* parent = nullptr)
    {
        auto* item = new TMenuItem(form.get());
        item->SetCaption(caption);
        (parent ? parent : menu->Items())->Add(item);
        return item;
    }

    // Shows the popup with a hook that records the request and answers `choice`.
    std::vector<PopupMenuEntry> PopupAndChoose(UINT choice)
    {
        std::vector<PopupMenuEntry> entries;
        // Refers to locals of this call, so the hook is removed again before returning.
        SetPopupMenuHook([&](const PopupMenuRequest& request) {
            EXPECT_EQ(request.owner, PopupListWindow());
            entries = request.entries;
            return choice;
        });
        menu->Popup(120, 130);
        SetPopupMenuHook(nullptr);
        // Runs the messages the choice left behind, so a click has happened by the time the caller
        // looks.
        lwtest::Pump();
        return entries;
    }

    std::unique_ptr<TForm> form;
    TPopupMenu* menu = nullptr;
};

// Separators become "--" whatever their text, so that a whole menu can be compared as one list of
// strings.
std::vector<std::string> Texts(const std::vector<PopupMenuEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back((e.type & MFT_SEPARATOR) ? std::string("--") : e.text);
    return out;
}

TEST_F(VclMenusTest, SubItemsMoveBetweenParentsAndFreedItemsLeaveThem)
{
    TMenuItem* a = Item("A");
    TMenuItem* b = Item("B");
    TMenuItem* c = Item("C");
    TMenuItem* sub = Item("Sub", a);
    // Sub sits under A, so the root counts only A, B and C.
    EXPECT_EQ(menu->Items()->Count(), 3);
    EXPECT_EQ(menu->Items()->IndexOf(c), 2);
    EXPECT_EQ(sub->Parent(), a);
    EXPECT_EQ(sub->GetParentMenu(), menu);

    // Moving: to another parent, and within the same one.
    b->Add(sub);
    // Add took the item out of its former parent first: A goes from one sub-item to none.
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->IndexOf(sub), 0);
    // C already belongs to the root, so this reorders A, B, C into C, A, B and the count stays 3.
    menu->Items()->Insert(0, c);
    EXPECT_EQ(menu->Items()->IndexOf(c), 0);
    EXPECT_EQ(menu->Items()->Count(), 3);
    // An item never goes under itself or its own sub-items.
    sub->Add(b);
    b->Add(b);
    // Both calls were refused: B still hangs under the root and Sub has gained nothing, so the
    // tree has no cycle.
    EXPECT_EQ(b->Parent(), menu->Items());
    EXPECT_EQ(sub->Count(), 0);

    // Freed by the program: it leaves its parent (and its owner's list).
    const int components = form->ComponentCount();
    delete a;
    // The pointer no longer leads to an object here and serves only as a value to search for.
    EXPECT_EQ(menu->Items()->IndexOf(a), -1);
    EXPECT_EQ(form->ComponentCount(), components - 1);
    // Remove keeps the item; Delete and Clear free.
    menu->Items()->Remove(c);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(c->GetParentMenu(), nullptr);
    // Read now, because Clear frees Sub together with its parent B and the number is needed
    // afterwards.
    const UINT subCommand = sub->Command();
    EXPECT_EQ(TMenuItem::FindByCommand(subCommand), sub);
    menu->Items()->Clear();
    EXPECT_EQ(menu->Items()->Count(), 0);
    EXPECT_EQ(TMenuItem::FindByCommand(subCommand), nullptr);
    // Three fewer than at the start: A was deleted, and Clear freed B with its sub-item Sub. C was
    // removed before that, so it lives on and the form still owns it.
    EXPECT_EQ(form->ComponentCount(), components - 3);
    // Item() puts D under the root first, and Add then moves it to C, which has no parent of its
    // own.
    c->Add(Item("D"));
    c->Delete(0);
    EXPECT_EQ(c->Count(), 0);
    // A removed item is still the program's to free; otherwise it would live until the form goes.
    delete c;
}

TEST_F(VclMenusTest, EntriesFollowTheItemsAtEachPopupAfterOnPopup)
{
    TMenuItem* open = Item("&Open");
    open->SetShortCut(ShortCut('O', ssCtrl));
    Item("-");
    TMenuItem* remove = Item("Re&move");
    remove->SetShortCut(ShortCut(VK_DELETE, ssShift));
    TMenuItem* hidden = Item("Hidden");
    hidden->SetVisible(false);
    TMenuItem* more = Item("More");
    TMenuItem* deep = Item("Deep && far", more);
    std::vector<std::string> order;
    menu->OnPopup = [&](TObject* sender) {
        EXPECT_EQ(sender, menu);
        order.push_back("OnPopup");
        // The root holds five items only at the first popup, hidden one included. By the second
        // popup it holds seven (one made here, Inserted and Deep added, More deleted), so no
        // second item is made.
        if (menu->Items()->Count() == 5)
            Item("Made by OnPopup");
    };

    std::vector<PopupMenuEntry> entries = PopupAndChoose(0);
    EXPECT_EQ(order, std::vector<std::string>{"OnPopup"});
    // Hidden is left out, which makes More the entry at index 3. A shortcut follows its caption
    // after a tab, and the item made inside OnPopup is already there, as the entries are built
    // after the event.
    EXPECT_EQ(Texts(entries), (std::vector<std::string>{"&Open\tCtrl+O", "--", "Re&move\tShift+Del", "More",
                                                        "Made by OnPopup"}));
    ASSERT_EQ(entries[3].subEntries.size(), 1u);
    // The doubled ampersand is handed over unchanged, since it is the menu's drawing that turns it
    // into one.
    EXPECT_EQ(entries[3].subEntries[0].text, "Deep && far");
    EXPECT_EQ(entries[0].id, open->Command());
    EXPECT_EQ(entries[0].state, 0u);

    // Changes at run time show at the next popup: checked, disabled, shown, inserted, moved,
    // deleted.
    open->SetChecked(true);
    remove->SetEnabled(false);
    hidden->SetVisible(true);
    TMenuItem* inserted = new TMenuItem(form.get());
    inserted->SetCaption("Inserted");
    menu->Items()->Insert(1, inserted);
    // Deep has to leave More before More is deleted, or it would be freed along with its parent.
    menu->Items()->Add(deep);
    menu->Items()->Delete(menu->Items()->IndexOf(more));
    entries = PopupAndChoose(0);
    EXPECT_EQ(Texts(entries), (std::vector<std::string>{"&Open\tCtrl+O", "Inserted", "--", "Re&move\tShift+Del",
                                                        "Hidden", "Made by OnPopup", "Deep && far"}));
    EXPECT_EQ(entries[0].state & MFS_CHECKED, MFS_CHECKED);
    // Index 3 is now the disabled Remove entry, as Inserted has pushed it one place down.
    EXPECT_EQ(entries[3].state & MFS_GRAYED, MFS_GRAYED);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(VclMenusTest, PopupDrivenByInputReturnsAfterTheChoiceAndTheClickRunsOnce)
{
    Item("First");
    TMenuItem* second = Item("Second");
    int clicks = 0;
    second->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, second);
        ++clicks;
    };
    HMENU shown = nullptr;
    SetPopupMenuHook([&](const PopupMenuRequest& request) {
        // The script needs the handle to find where an entry was drawn, and the menu exists only
        // while Popup runs.
        shown = request.menu;
        return kShowPopupMenu;
    });
    lwtest::IdleScript script;
    // Queued before Popup, which does not return until the menu closes; the step runs while the
    // tracking loop is idle.
    script.Then([&] {
        RECT r{};
        // Position 1 is Second, and the click goes to the middle of its rectangle on the screen.
        ASSERT_TRUE(GetMenuItemRect(nullptr, shown, 1, &r));
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        InjectMouseMove(at.x, at.y);
        InjectMouseButton(MouseButton::Left, true, at.x, at.y);
        InjectMouseButton(MouseButton::Left, false, at.x, at.y);
    });
    menu->Popup(120, 130);
    EXPECT_NE(shown, nullptr);
    lwtest::Pump();
    EXPECT_EQ(clicks, 1);
    // Pumping again shows that no second command was left in the queue.
    lwtest::Pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(VclMenusTest, CancelModeToThePopupListWindowClosesWithNoClick)
{
    int clicks = 0;
    Item("Only")->OnClick = [&](TObject*) { ++clicks; };
    SetPopupMenuHook([](const PopupMenuRequest&) { return kShowPopupMenu; });
    lwtest::IdleScript script;
    bool open = false;
    script.Then([&] {
        open = true;
        // The popup-list window owns the tracked menu, so cancelling its mode must end the
        // tracking as if nothing was chosen.
        SendMessageA(PopupListWindow(), WM_CANCELMODE, 0, 0);
    });
    script.Then([] { InjectKeyPress(VK_RETURN); }); // reached only if the popup stayed open
    menu->Popup(50, 50);
    lwtest::Pump();
    // Shows that the step ran with the popup up; without it, zero clicks would prove nothing.
    EXPECT_TRUE(open);
    EXPECT_EQ(clicks, 0);
}

TEST_F(VclMenusTest, SubMenuAboutToOpenCallsItsItemsClickFirst)
{
    TMenuItem* recent = Item("Recent");
    TMenuItem* placeholder = Item("(none)", recent);
    TMenuItem* late = Item("Late", recent);
    // Hidden at first, so that the entries built at popup time hold only the placeholder.
    late->SetVisible(false);
    std::vector<std::string> log;
    recent->OnClick = [&](TObject*) {
        log.push_back("Recent.Click");
        placeholder->SetVisible(false);
        late->SetVisible(true);
    };
    late->OnClick = [&](TObject*) { log.push_back("Late.Click"); };
    HMENU shown = nullptr;
    std::vector<PopupMenuEntry> entries;
    SetPopupMenuHook([&](const PopupMenuRequest& request) {
        shown = request.menu;
        // A copy from before the sub-menu opens; it cannot show what Recent's click changes later.
        entries = request.entries;
        return kShowPopupMenu;
    });
    lwtest::IdleScript script;
    script.Then([] {
        // Down highlights Recent and Right opens its sub-menu, which runs Recent's click before
        // the entries are seen.
        InjectKeyPress(VK_DOWN);
        InjectKeyPress(VK_RIGHT); // opens the sub-menu
    });
    // A step of its own, so that the keys of the first have been handled and the sub-menu is open.
    script.Then([&] {
        EXPECT_EQ(log, std::vector<std::string>{"Recent.Click"});
        HMENU sub = GetSubMenu(shown, 0);
        // The live menu was rebuilt after the click: the placeholder is gone and Late has taken
        // its place.
        ASSERT_EQ(GetMenuItemCount(sub), 1);
        char text[32] = {};
        GetMenuStringA(sub, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "Late");
        InjectKeyPress(VK_RETURN);
    });
    menu->Popup(40, 40);
    lwtest::Pump();
    ASSERT_EQ(entries.size(), 1u);
    // The request still has the old entry, while the log shows Recent's click once and then the
    // chosen item's.
    EXPECT_EQ(Texts(entries[0].subEntries), std::vector<std::string>{"(none)"});
    EXPECT_EQ(log, (std::vector<std::string>{"Recent.Click", "Late.Click"}));
}

TEST_F(VclMenusTest, ItemsFreedByTheirOwnEventsGetNothingMore)
{
    // A chosen item that frees itself, one that frees its whole popup menu, and a sub-menu's item
    // that frees itself as the sub-menu opens.
    TMenuItem* self = Item("Self");
    self->OnClick = [&](TObject* sender) { delete static_cast<TMenuItem*>(sender); };
    // Kept because the item is gone by the time the command is sent a second time.
    const UINT selfCommand = self->Command();
    PopupAndChoose(selfCommand);
    EXPECT_EQ(menu->Items()->Count(), 0);
    SendMessageA(PopupListWindow(), WM_COMMAND, selfCommand, 0); // stale: nothing happens

    TMenuItem* folder = Item("Folder");
    TMenuItem* inside = Item("Inside", folder);
    bool insideClicked = false;
    inside->OnClick = [&](TObject*) { insideClicked = true; };
    folder->OnClick = [&](TObject* sender) { delete static_cast<TMenuItem*>(sender); };
    // Folder's click comes first, as its sub-menu opens, and frees Folder with Inside under it.
    // The chosen command then belongs to no item, so Inside's handler must not run.
    PopupAndChoose(inside->Command());
    EXPECT_FALSE(insideClicked);
    EXPECT_EQ(menu->Items()->Count(), 0);

    Item("Gone")->OnClick = [&](TObject*) {
        delete menu;
        menu = nullptr;
    };
    // The handler sets the member to null, so the popup is started through a copy of the pointer.
    TPopupMenu* popup = menu;
    SetPopupMenuHook([&](const PopupMenuRequest& request) { return request.entries[0].id; });
    popup->Popup(10, 10);
    lwtest::Pump();
    EXPECT_EQ(menu, nullptr);
}

TEST_F(VclMenusTest, ItemsWithPicturesAreOwnerDrawnFromTheImages)
{
    TImageList images(16, 16, form.get());
    TBitmap picture(16, 16);
    picture.Canvas()->Brush()->SetColor(clWhite);
    picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(TRect(4, 4, 12, 12));
    // White is the mask colour, so only the red square from 4 to 12 is drawn. The first picture
    // added gets index 0.
    ASSERT_EQ(images.AddMasked(&picture, clWhite), 0);
    menu->SetImages(&images);
    TMenuItem* drawn = Item("&Red");
    drawn->SetImageIndex(0);
    drawn->SetShortCut(ShortCut('R', ssCtrl));
    Item("Plain");

    SetPopupMenuHook([](const PopupMenuRequest& request) {
        EXPECT_EQ(request.entries[0].type & MFT_OWNERDRAW, MFT_OWNERDRAW);
        // An owner-drawn entry still carries its caption and shortcut text, although the picture
        // makes the program draw it.
        EXPECT_EQ(request.entries[0].text, "&Red\tCtrl+R");
        // Plain has no image index, so it is left to the system's own drawing even though the menu
        // has images.
        EXPECT_EQ(request.entries[1].type & MFT_OWNERDRAW, 0u);
        return kShowPopupMenu;
    });
    lwtest::IdleScript script;
    int red = 0;
    int dark = 0;
    script.Then([&] {
        // Windows are painted on request, so the menu's image is brought up to date before its
        // pixels are counted.
        PaintPendingWindows();
        for (HWND top : TopLevelWindows(true)) {
            char name[16] = {};
            GetClassNameA(top, name, sizeof name);
            // This is the window class the system gives to popup menus; the form and other windows
            // are skipped.
            if (std::string(name) != "#32768")
                continue;
            const QImage* image = TopLevelImage(top);
            ASSERT_NE(image, nullptr);
            // The first entry: the picture's red square, then the dark caption text.
            for (int y = 0; y < 24 && y < image->height(); ++y)
                for (int x = 0; x < image->width(); ++x) {
                    const QRgb p = image->pixel(x, y);
                    red += (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ? 1 : 0;
                    // Columns up to 24 are left out as the picture's place, so what is counted as
                    // dark is caption text.
                    dark += (x > 24 && qGray(p) < 80) ? 1 : 0;
                }
        }
        // Ends the tracking, which lets Popup return and the counts be checked.
        InjectKeyPress(VK_ESCAPE);
    });
    menu->Popup(60, 60);
    // The square is 8 by 8 pixels, so exactly 64 must be red: none lost to the mask and none drawn
    // twice.
    EXPECT_EQ(red, 64);
    // Only a lower bound, since the number of dark pixels depends on the font.
    EXPECT_GT(dark, 10);
}

TEST_F(VclMenusTest, MainMenuShortCutLeftUnhandledClicksNothing)
{
    auto* mainMenu = new TMainMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->SetCaption("&New");
    item->SetShortCut(ShortCut('N', ssCtrl));
    mainMenu->Items()->Add(item);
    int clicks = 0;
    item->OnClick = [&](TObject*) { ++clicks; };
    std::vector<TShortCut> seen;
    // The handled flag is left untouched, so the form does not claim the key and the menu would be
    // free to act on it.
    form->OnShortCut = [&](TWMKey& key, bool&) { seen.push_back(ShortCutFromMessage(key)); };
    // Injected keys go to the focused window, so the form has to be in front and hold the focus.
    SetForegroundWindow(form->Handle());
    SetFocus(form->Handle());
    InjectKey(VK_CONTROL, true);
    InjectKeyPress('N');
    InjectKey(VK_CONTROL, false);
    lwtest::Pump();
    // Searched for rather than compared as a whole, because other keys, such as Ctrl itself, may
    // be reported too. It also proves that the shortcut arrived, which gives the zero clicks below
    // their meaning.
    EXPECT_NE(std::find(seen.begin(), seen.end(), ShortCut('N', ssCtrl)), seen.end());
    EXPECT_EQ(clicks, 0);
}

// Highlighting entries with the keyboard shows each item's long hint as the application's hint,
// with the shortcut while HintShortCuts is on; closing the popup clears it.
TEST_F(VclMenusTest, HighlightedItemsShowTheirLongHintWithTheShortCut)
{
    TMenuItem* open = Item("&Open...");
    // The long hint is the part after the bar. Zoom's hint has no bar, so its whole text is used.
    open->SetHint("Open|Open an existing picture");
    open->SetShortCut(ShortCut('O', ssCtrl));
    Item("-");
    TMenuItem* zoom = Item("Zoom in");
    zoom->SetHint("Enlarge the view");
    zoom->SetShortCut(ShortCut(VK_ADD, 0));
    // Has a shortcut but no hint: it must show an empty hint, not a lone "(F9)".
    Item("Silent")->SetShortCut(ShortCut(VK_F9, 0));
    TMenuItem* recent = Item("Recent");
    recent->SetHint("Recent|Open a recent file");
    Item("a.jpg", recent);
    std::vector<std::string> hints;
    Application->OnHint = [&](TObject* sender) {
        EXPECT_EQ(sender, Application);
        hints.push_back(Application->Hint().str());
    };
    // The application object outlives this test, so its setting is kept here and put back at the
    // end.
    const bool shortCuts = Application->HintShortCuts();
    SetPopupMenuHook([](const PopupMenuRequest&) { return kShowPopupMenu; });
    for (const bool withShortCuts : {true, false}) {
        hints.clear();
        Application->SetHintShortCuts(withShortCuts);
        lwtest::IdleScript script;
        // Four presses reach Open, Zoom in, Silent and Recent, as the separator is passed over.
        // Escape then adds the fifth, empty hint.
        for (int n = 0; n < 4; ++n)
            script.Then([] { InjectKeyPress(VK_DOWN); });
        script.Then([] { InjectKeyPress(VK_ESCAPE); });
        menu->Popup(60, 60);
        lwtest::Pump();
        const std::vector<std::string> expected =
            withShortCuts ? std::vector<std::string>{"Open an existing picture (Ctrl+O)", "Enlarge the view (Num +)", "",
                                                     "Open a recent file", ""}
                          : std::vector<std::string>{"Open an existing picture", "Enlarge the view", "",
                                                     "Open a recent file", ""};
        EXPECT_EQ(hints, expected) << withShortCuts;
        EXPECT_TRUE(Application->Hint().IsEmpty());
    }
    // The handler refers to the local list of hints, so it must not outlast the test.
    Application->OnHint = nullptr;
    Application->SetHintShortCuts(shortCuts);
}

} // namespace
