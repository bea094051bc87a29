// What the user does in the news centre, as the program's listener hears it: help, update and
// delete (with and without the listener's veto), paging and its caption, and a host ended from
// inside each kind of notification.
#include "tests/newshost/NewsHostTest.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"

namespace {

using namespace newshosttest;

class NewsHostActions : public NewsHostFixture {
protected:
    // Three items, latest first: 3 (category 1 of the service), 2, 1.
    void StartWithThree()
    {
        std::vector<FeedEntry> entries;
        for (int i = 1; i <= 3; ++i) {
            FeedEntry e;
            e.id = i;
            e.category = i;
            e.title = "Item " + std::to_string(i);
            e.start = "2004-03-0" + std::to_string(i) + "T12:00:00Z";
            entries.push_back(e);
        }
        ASSERT_EQ(Start(PutFeed(Feed(entries))), 0);
        ASSERT_EQ(heard.states.size(), 1u) << "a file feed answers during Create";
        Click(LedButton());
        ASSERT_TRUE(NewsCentre());
    }
};

TEST_F(NewsHostActions, PagingMovesTheCaptionAndTheButtons)
{
    StartWithThree();
    HWND centre = NewsCentre();
    EXPECT_EQ(Caption(), "Berichten: 1/3");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(centre, 1010))) << "previous";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(centre, 1011))) << "next";
    Press(1011);
    EXPECT_EQ(Caption(), "Berichten: 2/3");
    Press(1011);
    EXPECT_EQ(Caption(), "Berichten: 3/3");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(centre, 1011)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(centre, 1010)));
    Press(1010);
    EXPECT_EQ(Caption(), "Berichten: 2/3");
}

TEST_F(NewsHostActions, HelpUpdateAndDelete)
{
    StartWithThree();
    // Update: action 4; an update asked from inside the notification still reports its state,
    // which carries the update button's bit; the next state does not.
    heard.onAction = [&](NewsItemAction* action) {
        if (action->action == kNewsActionUpdate) {
            EXPECT_TRUE(host->UpdateNews(TRUE));
        }
    };
    Press(1003);
    ASSERT_EQ(heard.actions.size(), 1u);
    EXPECT_EQ(heard.actions[0].action, kNewsActionUpdate);
    ASSERT_EQ(heard.states.size(), 2u);
    EXPECT_EQ(heard.states[1] & kNewsUserRequest, kNewsUserRequest);
    heard.onAction = nullptr;
    EXPECT_TRUE(host->UpdateNews(FALSE));
    ASSERT_EQ(heard.states.size(), 3u);
    EXPECT_EQ(heard.states[2] & kNewsUserRequest, 0);

    Click(LedButton());
    Press(1004);
    ASSERT_EQ(heard.actions.size(), 2u);
    EXPECT_EQ(heard.actions[1].action, kNewsActionHelp);

    // Delete vetoed: the items stay.
    Click(LedButton());
    heard.onAction = [](NewsItemAction* action) { action->deleteAllowed = 0; };
    Press(1009);
    ASSERT_EQ(heard.actions.size(), 3u);
    EXPECT_EQ(heard.actions[2].action, kNewsActionDelete);
    EXPECT_EQ(host->QueryView(), 3);
    // Delete allowed: the current item goes, the next one becomes current, its state is stored.
    heard.onAction = nullptr;
    Press(1009);
    ASSERT_EQ(heard.actions.size(), 4u);
    EXPECT_EQ(host->QueryView(), 2);
    EXPECT_EQ(Caption(), "Berichten: 1/2");
    ItemStatePair* pairs = nullptr;
    const int count = host->GetItemStates(&pairs);
    ASSERT_EQ(count, 3) << "a deleted item keeps its state pair";
    for (int i = 0; i < count; ++i)
        EXPECT_EQ((pairs[i].state & kNewsItemDeleted) != 0, pairs[i].id == 3) << pairs[i].id;
    // Deleting the rest: the placeholder row, "0/0", the delete button disabled.
    Press(1009);
    Press(1009);
    EXPECT_EQ(host->QueryView(), 0);
    EXPECT_EQ(Caption(), "Berichten: 0/0");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(NewsCentre(), 1009)));
    EXPECT_EQ(LedText(), "") << "no news: no caption";
}

TEST_F(NewsHostActions, LedCaptionPerCategoryUntilTheNewsCentreWasOpened)
{
    struct Case {
        int serviceCategory;
        const char* button;
        const char* caption;
    } cases[] = {
        {1, "", "Aanbod"}, {3, "", "Support"}, {2, "", "Tips"}, {2, "Workshop today", "Workshop today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        FeedEntry e;
        e.category = c.serviceCategory;
        e.button = c.button;
        ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
        EXPECT_EQ(LedText(), c.caption);
        Click(LedButton());
        EXPECT_EQ(LedText(), "Nieuws") << "once opened the LED shows the plain name";
        EXPECT_TRUE(host->UpdateNews(TRUE));
        EXPECT_EQ(LedText(), "Nieuws");
        host->RemoveListener(&heard);
        host->Close();
        remove(&host);
    }
}

TEST_F(NewsHostActions, BeforeTheNewsCentreIsMadeTheLedShowsItsFirstItem)
{
    // The news centre is made on the LED button's first press; until then the LED shows the
    // item the centre would open on: the latest (item 3, service category 3), not the first in
    // the feed, and the centre then opens on that item.
    std::vector<FeedEntry> entries;
    for (int i = 1; i <= 3; ++i) {
        FeedEntry e;
        e.id = i;
        e.category = i;
        e.start = "2004-03-0" + std::to_string(i) + "T12:00:00Z";
        entries.push_back(e);
    }
    ASSERT_EQ(Start(PutFeed(Feed(entries))), 0);
    EXPECT_FALSE(NewsCentre());
    EXPECT_EQ(LedText(), "Support");
    EXPECT_EQ(host->QueryView(), 3);
    Click(LedButton());
    ASSERT_TRUE(NewsCentre());
    EXPECT_EQ(Caption(), "Berichten: 1/3");
    EXPECT_EQ(host->QueryView(), 3);
    // The centre's current item is the one the LED showed: deleting it leaves items 2 and 1.
    Press(1009);
    ItemStatePair* pairs = nullptr;
    const int count = host->GetItemStates(&pairs);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ((pairs[i].state & kNewsItemDeleted) != 0, pairs[i].id == 3) << pairs[i].id;
}

TEST_F(NewsHostActions, AnUpdateInsideTheNotificationLeavesNoStaleItem)
{
    // The listener updates while it is told of a delete or a link: the feed answers at once and the
    // items of the event are rebuilt under it; the host marks and removes only what it still holds.
    StartWithThree();
    heard.onAction = [&](NewsItemAction*) { EXPECT_TRUE(host->UpdateNews(TRUE)); };
    Press(1009);
    ASSERT_EQ(heard.actions.size(), 1u);
    EXPECT_EQ(heard.states.size(), 2u) << "the update reported inside the notification";
    EXPECT_EQ(host->QueryView(), 2);
    ItemStatePair* pairs = nullptr;
    const int count = host->GetItemStates(&pairs);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ((pairs[i].state & kNewsItemDeleted) != 0, pairs[i].id == 3) << pairs[i].id;
    Click(LedButton());
    Press(1003);
    EXPECT_EQ(heard.actions.size(), 2u);
    EXPECT_EQ(host->QueryView(), 2);
}

TEST_F(NewsHostActions, AnUpdateWithANewItemSaysSo)
{
    FeedEntry one;
    one.id = 1;
    ASSERT_EQ(Start(PutFeed(Feed({one}))), 0);
    FeedEntry two;
    two.id = 2;
    PutFeed(Feed({one, two}));
    heard.onAction = [&](NewsItemAction* action) {
        if (action->action == kNewsActionUpdate) {
            EXPECT_TRUE(host->UpdateNews(TRUE));
        }
    };
    Click(LedButton());
    Press(1003);
    ASSERT_EQ(heard.states.size(), 2u);
    EXPECT_EQ(heard.states[1], kNewsUpdateSucceeded | kNewsNewItems | kNewsUserRequest);
    Click(LedButton());
    Press(1003);
    ASSERT_EQ(heard.states.size(), 3u);
    EXPECT_EQ(heard.states[2], kNewsUpdateSucceeded | kNewsUserRequest);
}

TEST_F(NewsHostActions, StoredStatesComeBackAfterEveryUpdate)
{
    StartWithThree();
    Press(1009); // deletes item 3
    ASSERT_EQ(host->QueryView(), 2);
    // The next result rebuilds the items; the stored deleted mark is applied again.
    EXPECT_TRUE(host->UpdateNews(TRUE));
    EXPECT_EQ(host->QueryView(), 2);
}

TEST_F(NewsHostActions, TheProgramMayEndTheHostInsideEveryNotification)
{
    // The program closes its news panel while the host is calling it.
    auto end = [&] {
        EXPECT_EQ(host->Close(), 0);
        EXPECT_EQ(host->Close(), 3) << "closed at once for the program";
        EXPECT_EQ(remove(&host), 0);
        EXPECT_EQ(host, nullptr);
    };
    enum Kind { kState, kAction, kLed };
    for (Kind kind : {kState, kAction, kLed}) {
        SCOPED_TRACE(kind);
        heard = Heard{};
        StartWithThree();
        switch (kind) {
        case kState:
            heard.onState = [&](std::int32_t) { end(); };
            EXPECT_TRUE(host->UpdateNews(TRUE));
            break;
        case kAction:
            heard.onAction = [&](NewsItemAction*) { end(); };
            Press(1009);
            break;
        case kLed: {
            heard.onLed = [&] { end(); };
            // The LED button's tip asks for its text.
            HWND led = host->GetLEDWindow();
            NMTTDISPINFOA info{};
            info.hdr.hwndFrom = nullptr;
            info.hdr.idFrom = reinterpret_cast<UINT_PTR>(GetDlgItem(led, 1007));
            info.hdr.code = TTN_NEEDTEXTA;
            info.uFlags = TTF_IDISHWND;
            SendMessageA(led, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
            EXPECT_EQ(heard.ledTexts.size(), 1u);
            break;
        }
        }
        lwtest::Pump();
        EXPECT_EQ(host, nullptr);
        heard.onState = nullptr;
        heard.onAction = nullptr;
        heard.onLed = nullptr;
    }
}

} // namespace

namespace {

using namespace newshosttest;

class NewsHostTips : public NewsHostFixture {};

TEST_F(NewsHostTips, TheLedsTipAsksForTheShownTitle)
{
    lwplatform::test::UseManualClock();
    FeedEntry e;
    e.title = "Nieuwe penselen";
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    RECT led{};
    GetWindowRect(LedButton(), &led);
    // The pointer rests on the LED button past the hover time.
    lwplatform::InjectMouseMove((led.left + led.right) / 2, (led.top + led.bottom) / 2);
    lwtest::Pump();
    for (int i = 0; i < 20 && heard.ledTexts.empty(); ++i) {
        lwplatform::test::AdvanceClock(100);
        lwtest::Pump();
    }
    ASSERT_EQ(heard.ledTexts.size(), 1u) << "the tip asked once";
    EXPECT_EQ(heard.ledTexts[0], "Nieuwe penselen");
    EXPECT_EQ(heard.lengths[0], 15);

    // A tool named by a rectangle, or another control than the LED button (1008), asks nobody.
    HWND dialog = host->GetLEDWindow();
    HWND other = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(1008)), nullptr, nullptr);
    ASSERT_TRUE(other);
    struct Case {
        UINT flags;
        HWND tool;
    } cases[] = {{0, LedButton()}, {TTF_IDISHWND, other}};
    for (const Case& c : cases) {
        NMTTDISPINFOA info{};
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(c.tool);
        info.hdr.code = TTN_NEEDTEXTA;
        info.uFlags = c.flags;
        SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    }
    EXPECT_EQ(heard.ledTexts.size(), 1u);
    lwplatform::test::UseRealClock();
}

} // namespace
