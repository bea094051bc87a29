// The skinned form's menu bar: buttons made from a main menu, their popups and the slide from one
// open popup to the next, the menu's shortcuts (from an edit only those it does not answer
// itself), and the main window's child buttons.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/NcButton.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The main window's kind with the main-window skin and child notifications recorded.
class TestMainForm : public MainSkinForm {
public:
    // A main form has no skin until ApplySkin, so it is applied here, before a test builds the
    // menu bar.
    explicit TestMainForm(TComponent* owner) : MainSkinForm(owner) { ApplySkin(ProgramSkins().GetMainFormSkin()); }
    // The three overrides only record the call and do not pass it on to the base class, so a click
    // on a child button has no further effect in these tests.
    void ChildMinimize() override { calls.push_back("minimize"); }
    void ChildRestore() override { calls.push_back("restore"); }
    void ChildClose() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

// Holds the menu and the click log. Both belong to the fixture and so outlive the form, which is a
// local of each test, and the item handlers that write to the log.
class SkinFormMenuTest : public SkinFormTest {
protected:
    TMenuItem* Add(TMenuItem* parent, const char* caption, TShortCut shortCut = scNone)
    {
        auto* item = new TMenuItem(nullptr);
        item->SetCaption(caption);
        item->SetShortCut(shortCut);
        // Keeps the caption as a bare pointer, so it must outlive the item; the string literals
        // passed here do. The log gets the caption as written, with its ampersand.
        item->OnClick = [this, caption](TObject*) { clicked.push_back(caption); };
        parent->Add(item);
        return item;
    }

    // Datei (Neu Ctrl+N), an invisible Versteckt (Geheim Ctrl+G), Bearbeiten (Kopieren Ctrl+C,
    // a disabled Einfügen Ctrl+V).
    void FillMenu()
    {
        TMenuItem* root = m_menu.Items();
        TMenuItem* file = Add(root, "&Datei");
        Add(file, "&Neu", ShortCut('N', ssCtrl));
        TMenuItem* hidden = Add(root, "Versteckt");
        hidden->SetVisible(false);
        Add(hidden, "Geheim", ShortCut('G', ssCtrl));
        TMenuItem* edit = Add(root, "&Bearbeiten");
        Add(edit, "&Kopieren", ShortCut('C', ssCtrl));
        Add(edit, "Einfügen", ShortCut('V', ssCtrl))->SetEnabled(false);
    }

    // To be called once per test: FillMenu appends to the fixture's menu, so a second call would
    // double its items.
    std::unique_ptr<TestMainForm> MainWithMenu()
    {
        FillMenu();
        auto form = Make<TestMainForm>(GRect(40, 30, 640, 480));
        EXPECT_TRUE(form->BuildMenuBar(&m_menu));
        PumpMessages();
        return form;
    }

    // Holds Ctrl down around the key press and lets it go again, so the next key starts without
    // it. Messages are pumped before returning, so callers can read the click log at once.
    static void CtrlKey(int key)
    {
        lwplatform::InjectKey(VK_CONTROL, true);
        lwplatform::InjectKeyPress(key);
        lwplatform::InjectKey(VK_CONTROL, false);
        PumpMessages();
    }

    TMainMenu m_menu{nullptr};
    std::vector<std::string> clicked;
};

TEST_F(SkinFormMenuTest, MenuBarButtonsFromTheVisibleTopLevelItems)
{
    auto form = MainWithMenu();
    const GFormSkin* skin = ProgramSkins().GetMainFormSkin();
    // Three top-level items, of which the invisible one gets no button. Button 1 is therefore
    // Bearbeiten, although that is item 2 in the menu.
    ASSERT_EQ(form->GetMenuBarButtonCount(), 2);
    NcTextButton* file = form->GetMenuBarButton(0);
    NcTextButton* edit = form->GetMenuBarButton(1);
    EXPECT_EQ(file->GetText(), GString("Datei"));
    EXPECT_EQ(edit->GetText(), GString("Bearbeiten"));
    const int y = skin->GetBorderTop() + skin->GetTitleBarHeight() + 3;
    EXPECT_EQ(GPoint(file->GetX(), file->GetY()), GPoint(skin->GetBorderLeft(), y));
    // The buttons stand side by side without a gap, the first starting at the left border.
    EXPECT_EQ(GPoint(edit->GetX(), edit->GetY()), GPoint(skin->GetBorderLeft() + file->GetWidth(), y));
    // The sub-items moved into the popups; the invisible item keeps its own.
    EXPECT_EQ(form->GetMenuBarItem(0)->Count(), 1);
    EXPECT_EQ(form->GetMenuBarItem(1)->Count(), 2);
    EXPECT_EQ(m_menu.Items()->Items(0)->Count(), 0);
    EXPECT_EQ(m_menu.Items()->Items(1)->Count(), 1);
    EXPECT_THROW(form->GetMenuBarItem(2), std::out_of_range);
    EXPECT_THROW(form->GetMenuBarItem(-1), std::out_of_range);
    // The menu bar takes its height in the frame and hit-tests as the menu.
    EXPECT_EQ(form->GetInsets().top, skin->GetBorderTop() + skin->GetTitleBarHeight() + skin->GetMenuBarHeight());
    EXPECT_EQ(HitAt(*form, 300, y + 2), HTMENU);
}

TEST_F(SkinFormMenuTest, ClickOpensThePopupBelowItsButton)
{
    auto form = MainWithMenu();
    const GFormSkin* skin = ProgramSkins().GetMainFormSkin();
    std::vector<lwplatform::PopupMenuRequest> requests;
    // Stands in for the user: the request is recorded and the first entry's id returned as the
    // choice, or 0 when there are no entries.
    const auto previous = lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& r) {
        requests.push_back(r);
        return r.entries.empty() ? 0u : r.entries[0].id;
    });
    NcTextButton* edit = form->GetMenuBarButton(1);
    PressAt(*form, edit->GetX() + 3, edit->GetY() + 3);
    ReleaseAt(*form, edit->GetX() + 3, edit->GetY() + 3);
    // Put back before the first ASSERT, which could leave the test early while the hook still
    // refers to the local vector.
    lwplatform::SetPopupMenuHook(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].point.x, 40 + skin->GetBorderLeft() + edit->GetX());
    // The form stands at (40, 30) and the point is in screen coordinates. Buttons start 3 pixels
    // below the title bar, so 5 plus the button's height is 2 pixels below its lower edge.
    EXPECT_EQ(requests[0].point.y, 30 + skin->GetBorderTop() + skin->GetTitleBarHeight() + edit->GetHeight() + 5);
    ASSERT_EQ(requests[0].entries.size(), 2u);
    EXPECT_EQ(requests[0].entries[0].text, "&Kopieren\tCtrl+C");
    PumpMessages();
    // The top-level item is clicked before its popup opens; the chosen entry after it closed.
    EXPECT_EQ(clicked, std::vector<std::string>({"&Bearbeiten", "&Kopieren"}));
}

TEST_F(SkinFormMenuTest, SlidingOntoTheNextButtonSwitchesPopupsWithin50Milliseconds)
{
    auto form = MainWithMenu();
    NcTextButton* file = form->GetMenuBarButton(0);
    NcTextButton* edit = form->GetMenuBarButton(1);
    // Worked out beforehand because the pointer is moved from inside the idle hook, while the
    // first popup is open.
    const POINT onEdit = ScreenOf(*form, edit->GetX() + 5, edit->GetY() + 5);
    struct Opened {
        std::size_t entries;
        DWORD time;
    };
    std::vector<Opened> opened;
    const auto previousMenu = lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& r) {
        opened.push_back(Opened{r.entries.size(), GetTickCount()});
        // The first popup shows for real; the second is cancelled.
        return opened.size() == 1 ? lwplatform::kShowPopupMenu : 0u;
    });
    int idle = 0;
    // Plays the user while the popup is open. The first call moves the pointer onto the second
    // button; calls 2 to 9 advance the clock by 10 ms each, 80 ms in all, so a switch later than
    // 50 ms would still happen and be measured. The tenth call ends it, so the test cannot hang.
    const auto previousIdle = lwplatform::test::SetModalIdleHook([&] {
        ++idle;
        if (idle == 1) {
            lwplatform::InjectMouseMove(onEdit.x, onEdit.y);
            return true;
        }
        if (idle < 10) {
            lwplatform::test::AdvanceClock(10);
            return true;
        }
        return false;
    });
    // Both popups open and close within this press and release, which is why the hooks can be put
    // back right after them.
    PressAt(*form, file->GetX() + 3, file->GetY() + 3);
    ReleaseAt(*form, file->GetX() + 3, file->GetY() + 3);
    lwplatform::test::SetModalIdleHook(previousIdle);
    lwplatform::SetPopupMenuHook(previousMenu);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].entries, 1u);
    EXPECT_EQ(opened[1].entries, 2u);
    EXPECT_LE(opened[1].time - opened[0].time, 50u);
    // Only the top-level items are logged, as neither popup ended with a chosen entry.
    EXPECT_EQ(clicked, std::vector<std::string>({"&Datei", "&Bearbeiten"}));
}

TEST_F(SkinFormMenuTest, ShortcutsClickEnabledItemsAndFromAnEditOnlyThoseItLeaves)
{
    auto form = MainWithMenu();
    form->SetActive(false);
    form->SetActive(true);
    ::SetFocus(form->Handle());

    struct Case {
        int key;
        std::vector<std::string> clicked;
    };
    const Case onForm[] = {
        {'N', {"&Neu"}},
        {'C', {"&Kopieren"}},
        {'G', {"Geheim"}}, // the invisible top-level item's entries keep their shortcuts
        {'V', {}},         // disabled
        {'Q', {}},         // no such shortcut
    };
    for (const Case& c : onForm) {
        // Emptied for each key, so an empty expectation means that this key clicked nothing.
        clicked.clear();
        CtrlKey(c.key);
        EXPECT_EQ(clicked, c.clicked) << char(c.key);
    }

    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 20);
    edit->SetFocus();
    PumpMessages();
    // Without the focus in the edit, the cases below would only repeat those on the form.
    ASSERT_EQ(GetFocus(), edit->Handle());
    // In an edit, the keys it answers itself stay with it; the menu's other shortcuts still work.
    const Case inEdit[] = {
        {'C', {}},
        {'N', {"&Neu"}},
    };
    for (const Case& c : inEdit) {
        clicked.clear();
        CtrlKey(c.key);
        EXPECT_EQ(clicked, c.clicked) << char(c.key);
    }

    ::SetFocus(form->Handle());
    // Ctrl+N worked above both on the form and in the edit, so an empty log now comes from this
    // switch.
    form->SetShortCutsEnabled(false);
    clicked.clear();
    CtrlKey('N');
    EXPECT_TRUE(clicked.empty());
}

TEST_F(SkinFormMenuTest, ChildButtonsShowWhileAPictureIsMaximized)
{
    auto form = MainWithMenu();
    NcButton* minimize = form->GetChildMinimizeButton();
    NcButton* restore = form->GetChildRestoreButton();
    NcButton* close = form->GetChildCloseButton();
    ASSERT_TRUE(minimize && restore && close);
    const int w = form->GetWidth();
    // The buttons are placed from the right edge in steps of 17 pixels. At a width of 600 they
    // start at 573, 556 and 539.
    EXPECT_EQ(close->GetX(), w - 27);
    EXPECT_EQ(restore->GetX(), w - 44);
    EXPECT_EQ(minimize->GetX(), w - 61);
    struct Case {
        bool maximized, enabled, shown;
    };
    // Close and restore need both flags; minimize stays hidden in every combination. The last case
    // repeats the first, which shows that the buttons come back and leaves them up for the clicks
    // below.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        form->SetChildMaximized(c.maximized);
        form->SetChildButtonsEnabled(c.enabled);
        EXPECT_EQ(restore->IsShown(), c.shown);
        EXPECT_EQ(close->IsShown(), c.shown);
        EXPECT_FALSE(minimize->IsShown());
    }
    // They follow the width.
    form->SetSize(GSize(500, 400));
    EXPECT_EQ(close->GetX(), 500 - 27);
    PressAt(*form, close->GetX() + 2, close->GetY() + 2);
    ReleaseAt(*form, close->GetX() + 2, close->GetY() + 2);
    // Close and restore are only 17 pixels apart, so the two presses are separated to count as
    // single clicks.
    SeparateClicks();
    PressAt(*form, restore->GetX() + 2, restore->GetY() + 2);
    ReleaseAt(*form, restore->GetX() + 2, restore->GetY() + 2);
    EXPECT_EQ(form->calls, std::vector<std::string>({"close", "restore"}));
    // The child's close button is not the form's own: pressing it reports ChildClose and leaves
    // the window open.
    EXPECT_TRUE(form->IsVisible());
}

} // namespace
