#include "app/GcNFC.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "libs/GCL/GResource.h"
#include "kit/XCustomControl.h"
#include "platform/win32/WinClock.h"
#include "tests/app/NewsPanelTestSupport.h"

namespace {

class GcNFCTest : public NewsHostTest {
protected:
    // The panel gets the address of the fixture's listener, and Init is left to the test so that
    // the state before it can be checked too.
    std::unique_ptr<GcNFC> MakePanel()
    {
        return std::make_unique<GcNFC>(nullptr, "https://news.example.org/feed", "3/14/2026", "/foto/wl/std",
                                       &listener);
    }
    // A panel started on the whole stand-in with no stored states.
    std::unique_ptr<GcNFC> StartedPanel()
    {
        // The library has to be in place before its script is fetched and before Init looks for
        // it.
        PlaceStandIn();
        Script();
        auto panel = MakePanel();
        // An EXPECT, because the fatal ASSERT macros need a function that returns void.
        EXPECT_TRUE(panel->Init(""));
        return panel;
    }
    static NewsItemAction Action(int category, int action, const char* text)
    {
        // Zeroing the record and copying one character less than the field holds keeps the text
        // terminated even when it is cut.
        NewsItemAction record{};
        record.category = category;
        record.action = action;
        std::strncpy(record.text, text, sizeof record.text - 1);
        return record;
    }
    void RecordStarts()
    {
        // The hook takes the place of the real start: it notes the request and answers with a
        // default result.
        lwplatform::SetShellExecuteHook([this](const lwplatform::ShellStart& start) {
            starts.push_back(start);
            return lwplatform::ShellStartResult{};
        });
    }

    // Panels are locals of the test bodies, so this member outlives them and the pointer they hold
    // stays valid.
    CountingNewsListener listener;
    std::vector<lwplatform::ShellStart> starts;
};

using Calls = std::vector<std::string>;

// The order matters: the stored states reach the host before it is created, and the listener is in
// place by then, so nothing reported during Create is lost.
TEST_F(GcNFCTest, InitHandsOverTheStatesThenListensBeforeCreatingTheHost)
{
    PlaceStandIn();
    NewsHostScript& script = Script();
    auto panel = MakePanel();
    EXPECT_EQ(panel->GetWidth(), 86);
    EXPECT_EQ(panel->GetHeight(), 17);
    EXPECT_TRUE(script.calls.empty()) << "the constructor loads nothing";

    // Each piece is an id and a state with a comma between, and semicolons part the pieces:
    // "17,1;18,3" becomes the pairs (17, 1) and (18, 3).
    EXPECT_TRUE(panel->Init("17,1;18,3"));
    EXPECT_EQ(script.calls, (Calls{"InstantiateNFCHost", "SetItemStates", "AddListener", "Create"}));
    ASSERT_EQ(script.givenStates.size(), 1u);
    ASSERT_EQ(script.givenStates[0].size(), 2u);
    EXPECT_EQ(script.givenStates[0][0].id, 17u);
    EXPECT_EQ(script.givenStates[0][0].state, 1u);
    EXPECT_EQ(script.givenStates[0][1].id, 18u);
    EXPECT_EQ(script.givenStates[0][1].state, 3u);
    // The first and the last two texts are the constructor's arguments passed through; the three
    // between come from the panel itself.
    EXPECT_EQ(script.createTexts, (Calls{"https://news.example.org/feed", "Bitmaps\\kvgui.4.0\\",
                                         "NFCHostDlg_DLL.ini", "NewsFeedControlDlg.ini", "3/14/2026",
                                         "/foto/wl/std"}));
    ASSERT_NE(panel->GetHost(), nullptr);
    EXPECT_EQ(script.hostWindow, panel->GetHost()->Handle());
    // The host holds the panel through its listener interface, whose address may differ from the
    // panel's own, so the comparison converts to that base first.
    EXPECT_EQ(script.listener, static_cast<INFCHostListener*>(panel.get()));
}

// A host that reports a picture of its own skin missing or damaged is asked which; a host failing
// otherwise is not, and names none.
TEST_F(GcNFCTest, AHostWithADamagedSkinPictureNamesIt)
{
    // The last case reports a picture although the result is another error: the panel must go by
    // the result and leave the picture unasked.
    const struct {
        int createResult;
        const char* reported;
        const char* named;
    } cases[] = {
        {kNFCHostDamagedPicture, "Z:\\program\\Bitmaps\\kvgui.4.0\\nfc_led.bmp",
         "Z:\\program\\Bitmaps\\kvgui.4.0\\nfc_led.bmp"},
        {kNFCHostDamagedPicture, "", ""},
        {2, "Z:\\ignored.bmp", ""},
    };
    PlaceStandIn();
    NewsHostScript& script = Script();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.createResult);
        // All passes share one script, so calls left by the previous panel would spoil the count
        // below.
        script.calls.clear();
        script.createResult = c.createResult;
        script.failedPicture = c.reported;
        auto panel = MakePanel();
        EXPECT_FALSE(panel->Init(""));
        EXPECT_EQ(std::string(panel->GetFailedPicture().c_str()), c.named);
        EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "GetFailedPicture"),
                  c.createResult == kNFCHostDamagedPicture ? 1 : 0);
        panel.reset();
    }
}

// The listener goes first, so that the host cannot call back into a panel that is being destroyed;
// the host is closed before it is deleted.
TEST_F(GcNFCTest, DeletingThePanelRemovesTheListenerClosesDeletesTheHostAndFreesTheLibrary)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    script.calls.clear();
    panel.reset();
    EXPECT_EQ(script.calls, (Calls{"RemoveListener", "Close", "DeleteNFCHost"}));
    EXPECT_TRUE(script.hostDeleted);
    EXPECT_EQ(script.listener, nullptr);
    // The test holds a load of its own, which keeps the library in memory. Only after giving it up
    // does LibraryLoaded show whether the panel released its load as well.
    FreeLibrary(m_own);
    m_own = nullptr;
    EXPECT_FALSE(LibraryLoaded()) << "the panel's own load was freed";
}

// Each case stops Init one step later than the one before. A refused listener differs from the
// others in that the host already exists and stays with the panel.
TEST_F(GcNFCTest, WhatIsMissingOrRefusedLeavesAnEmptyPanelAndNothingLoaded)
{
    struct Case {
        const char* name;
        const char* variant; // null: no library at all
        int instantiateResult;
        bool addListenerResult;
        bool hasHost;
        Calls calls;
    };
    const Case cases[] = {
        {"no library", nullptr, 0, true, false, {}},
        {"no InstantiateNFCHost", "NoInstantiate", 0, true, false, {}},
        {"InstantiateNFCHost answers 2", "", 2, true, false, {"InstantiateNFCHost"}},
        {"AddListener refused", "", 0, false, true, {"InstantiateNFCHost", "SetItemStates", "AddListener"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the library of the previous pass, so that the case with a null variant really
        // finds none.
        std::filesystem::remove(HostFile("libKVNFCHost.so"));
        NewsHostScript* script = nullptr;
        if (c.variant) {
            PlaceStandIn(c.variant);
            // Fetched anew in each pass, because the library is unloaded at the end of the
            // previous one.
            script = &Script();
            script->instantiateResult = c.instantiateResult;
            script->addListenerResult = c.addListenerResult;
        }
        auto panel = MakePanel();
        EXPECT_FALSE(panel->Init("17,1"));
        EXPECT_EQ(panel->HasHost(), c.hasHost);
        if (!c.hasHost) {
            // The text is well formed, so the false answer comes from there being no host to take
            // it.
            EXPECT_FALSE(panel->SetItemStates("17,1"));
            EXPECT_TRUE(panel->GetItemStates().IsEmpty());
        }
        if (script) {
            // Only the leading calls are compared. The smaller of the two sizes keeps the range
            // within the recorded calls when there are fewer than expected, and the comparison
            // then fails in the normal way.
            Calls firstCalls(script->calls.begin(), script->calls.begin() + std::min(script->calls.size(), c.calls.size()));
            // A refused listener never gets its host created.
            EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "Create"), 0);
            EXPECT_EQ(firstCalls, c.calls);
        }
        // The panel is deleted first, while the test's own load still holds the library; then that
        // load is released and nothing may remain.
        panel.reset();
        if (m_own)
            FreeLibrary(m_own);
        m_own = nullptr;
        EXPECT_FALSE(LibraryLoaded());
    }
}

// Create fails after the listener was added, so the panel keeps its host and owes it the same
// orderly end as a host that started.
TEST_F(GcNFCTest, AHostThatFailsToStartIsReportedAndStillUnloadedInOrder)
{
    PlaceStandIn();
    NewsHostScript& script = Script();
    script.createResult = 5;
    auto panel = MakePanel();
    EXPECT_FALSE(panel->Init(""));
    EXPECT_TRUE(panel->HasHost());
    script.calls.clear();
    panel.reset();
    EXPECT_EQ(script.calls, (Calls{"RemoveListener", "Close", "DeleteNFCHost"}));
}

// A library that lacks the delete function still gets the listener removed and the host closed,
// and the panel's load is still released.
TEST_F(GcNFCTest, WithoutDeleteNFCHostTheHostIsLeftButTheLibraryFreed)
{
    PlaceStandIn("NoDelete");
    NewsHostScript& script = Script();
    auto panel = MakePanel();
    EXPECT_TRUE(panel->Init(""));
    script.calls.clear();
    panel.reset();
    EXPECT_EQ(script.calls, (Calls{"RemoveListener", "Close"}));
    EXPECT_FALSE(script.hostDeleted);
    // The stand-in deletes a host left over when it is unloaded.
    FreeLibrary(m_own);
    m_own = nullptr;
    EXPECT_FALSE(LibraryLoaded());
}

// The result tells whether the whole text was well formed, while the good pieces are passed on
// either way.
TEST_F(GcNFCTest, ItemStateTextsAreReadPastADamagedPiece)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    struct Case {
        const char* text;
        bool result;
        std::vector<std::pair<unsigned, unsigned>> passed; // empty: nothing passed
    };
    // One closing semicolon is allowed, as in "17,1;", but an empty piece between two semicolons
    // or a lone semicolon counts as damage. The id 4294967295 is the largest that 32 unsigned bits
    // hold.
    const Case cases[] = {
        {"", true, {}},
        {"17,1;18,3", true, {{17, 1}, {18, 3}}},
        {"4294967295,0", true, {{4294967295u, 0}}},
        {"17,1;", true, {{17, 1}}},
        {"17,1;18", false, {{17, 1}}},
        {"17,1;;18,3", false, {{17, 1}, {18, 3}}},
        {"17,1;x;18,3", false, {{17, 1}, {18, 3}}},
        {"news", false, {}},
        {";", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script.givenStates.clear();
        EXPECT_EQ(panel->SetItemStates(c.text), c.result);
        if (c.passed.empty()) {
            // With no good piece the host is not called at all, rather than called with an empty
            // list.
            EXPECT_TRUE(script.givenStates.empty());
            continue;
        }
        ASSERT_EQ(script.givenStates.size(), 1u);
        ASSERT_EQ(script.givenStates[0].size(), c.passed.size());
        for (std::size_t i = 0; i < c.passed.size(); ++i) {
            EXPECT_EQ(script.givenStates[0][i].id, c.passed[i].first);
            EXPECT_EQ(script.givenStates[0][i].state, c.passed[i].second);
        }
    }
    // The marks around a damaged piece are written back, though the feed does not hold their items.
    EXPECT_FALSE(panel->SetItemStates("17,1;x;18,3"));
    script.items.clear();
    EXPECT_STREQ(panel->GetItemStates().c_str(), "17,1;18,3");
}

TEST_F(GcNFCTest, TheHostsItemStatesComeBackAsText)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    script.items = {{17, 1}, {18, 3}};
    EXPECT_STREQ(panel->GetItemStates().c_str(), "17,1;18,3");
    // Both numbers are written unsigned: 0x80000002 must come out as 2147483650 and not as a
    // negative number.
    script.items = {{4294967295u, 0x80000002u}};
    EXPECT_STREQ(panel->GetItemStates().c_str(), "4294967295,2147483650");
    script.items.clear();
    EXPECT_STREQ(panel->GetItemStates().c_str(), "");
}

// A fetch that failed (no items) or a feed that leaves items out for a while loses no read or
// deleted mark: the stored marks of items the host does not hold follow the current items, the
// host's state winning for an item it holds; unmarked items and marks beyond the bound are not kept.
TEST_F(GcNFCTest, MarksOfItemsNotInTheFeedNowAreKept)
{
    PlaceStandIn();
    NewsHostScript& script = Script();
    auto panel = MakePanel();
    // Item 7 has state 0, which is no mark, so it turns up in none of the expected texts.
    ASSERT_TRUE(panel->Init("5,1;6,2;7,0;17,3"));
    // In the second case the host's 17,0 and 18,1 come first, then the stored 5,1 and 6,2; the
    // stored 17,3 yields to the host's 17,0. The third case no longer shows 18, so reading the
    // states does not add the host's items to the stored marks.
    const struct {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
        const char* written;
    } cases[] = {
        {"the fetch failed", {}, "5,1;6,2;17,3"},
        {"a feed with one stored item and a new one", {{17, 0}, {18, 1}}, "17,0;18,1;5,1;6,2"},
        {"a feed holding every marked item", {{6, 3}, {5, 0}, {17, 1}}, "6,3;5,0;17,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.items.clear();
        for (const auto& [id, state] : c.items)
            script.items.push_back({id, state});
        EXPECT_STREQ(panel->GetItemStates().c_str(), c.written);
    }

    // Many stored marks: the current items first, then the stored marks up to the bound.
    std::string many;
    // Makes 400 marks with ids 1000 to 1399, more than the panel keeps.
    for (int id = 1000; id < 1400; ++id)
        many += (many.empty() ? "" : ";") + std::to_string(id) + ",1";
    // Setting new states replaces the stored marks: 5, 6 and 17 are gone from the result below.
    ASSERT_TRUE(panel->SetItemStates(GString(many.c_str())));
    script.items = {{1, 2}};
    std::vector<ItemStatePair> written;
    ASSERT_TRUE(ParseNewsItemStates(panel->GetItemStates(), written));
    ASSERT_EQ(written.size(), GcNFC::kMaxKeptItemStates);
    EXPECT_EQ(written.front().id, 1u);
    EXPECT_EQ(written[1].id, 1000u);
    // The host's one item counts towards the bound, which leaves room for one stored mark less.
    // With a bound of 10, nine marks would follow, 1000 to 1008, and 1000 + 10 - 2 gives that last
    // id.
    EXPECT_EQ(written.back().id, 1000u + GcNFC::kMaxKeptItemStates - 2);
}

// Bit 4 makes the panel answer at all. With it, bits 1 and 2 must both be set for the text about
// an update; either one alone, or neither, gives the text that nothing is new.
TEST_F(GcNFCTest, OnlyAUserRequestedUpdateIsAnsweredWithABox)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    script.newItemCounts = {{3, 5}, {2, 2}, {1, 7}};
    const std::string updated = LoadGStr(50395).c_str();
    const std::string nothingNew = LoadGStr(50396).c_str();
    ASSERT_FALSE(updated.empty());
    ASSERT_FALSE(nothingNew.empty());
    struct Case {
        std::int32_t flags;
        const char* message; // null: none
    };
    const Case cases[] = {
        {1 | 2, nullptr}, {0, nullptr}, {1, nullptr}, {4, nothingNew.c_str()},
        {4 | 1, nothingNew.c_str()}, {4 | 2, nothingNew.c_str()}, {4 | 1 | 2, updated.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        m_messages.clear();
        script.newItemCountCategories.clear();
        std::int32_t flags = c.flags;
        ASSERT_NE(script.listener, nullptr);
        script.listener->OnStateChanged(&flags);
        if (!c.message) {
            EXPECT_TRUE(m_messages.empty());
            continue;
        }
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], c.message);
        // Compares pointers, not texts: the table holds the very pointer of the updated string,
        // which must therefore stay unchanged during the loop. The new items are asked for by
        // category in the order 3, 2, 1, and only when the update text is shown.
        const std::vector<int> asked = c.message == updated.c_str() ? std::vector<int>{3, 2, 1} : std::vector<int>{};
        EXPECT_EQ(script.newItemCountCategories, asked);
    }
    // The counters rise by the number of new items the host reports for the category, 5, 2 and 7,
    // and not by one for each update.
    EXPECT_EQ(Counted("NFCSalesReceived"), 5);
    EXPECT_EQ(Counted("NFCUpdateReceivwed"), 2);
    EXPECT_EQ(Counted("NFCWorkshopReceivwed"), 7);
    // A null pointer must simply be tolerated; the test passes by getting past this call.
    panel->OnStateChanged(nullptr);
}

TEST_F(GcNFCTest, ItemActionsCountTheirCategoryAndDoTheirAction)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    RecordStarts();
    struct Case {
        int category;
        int action;
        const char* text;
        const char* counter; // null: none
        const char* opened;  // null: nothing started
        int updates;
        int helps;
        int newsUpdates;
    };
    // Action 1 opens only web and mail addresses, whatever the case of the scheme, and not one
    // with a space in it; action 2 takes its command in exact case. Clicks in categories 1 to 3
    // are counted even when the action then does nothing, as for the unknown actions 0 and 5.
    const Case cases[] = {
        {1, 1, "https://www.example.org/tips", "NFCWorkshopClicks", "https://www.example.org/tips", 0, 0, 0},
        {2, 1, "mailto:support@example.org", "NFCUpdateClicks", "mailto:support@example.org", 0, 0, 0},
        {3, 1, "HTTP://offers.example.org", "NFCSalesClicks", "HTTP://offers.example.org", 0, 0, 0},
        {3, 1, "C:\\windows\\system32\\calc.exe", "NFCSalesClicks", nullptr, 0, 0, 0},
        {1, 1, "http://example.org/a b", "NFCWorkshopClicks", nullptr, 0, 0, 0},
        {1, 1, "file:///etc/passwd", "NFCWorkshopClicks", nullptr, 0, 0, 0},
        {1, 1, "", "NFCWorkshopClicks", nullptr, 0, 0, 0},
        {2, 2, "CMD_AUTOUPDATE", "NFCUpdateClicks", nullptr, 1, 0, 0},
        {2, 2, "cmd_autoupdate", "NFCUpdateClicks", nullptr, 0, 0, 0},
        {2, 2, "https://www.example.org/", "NFCUpdateClicks", nullptr, 0, 0, 0},
        {0, 3, "", "NFCHelp", nullptr, 0, 1, 0},
        {4, 4, "", nullptr, nullptr, 0, 0, 1},
        {1, 5, "https://www.example.org/", "NFCWorkshopClicks", nullptr, 0, 0, 0},
        {1, 0, "https://www.example.org/", "NFCWorkshopClicks", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.action) + " " + c.text);
        starts.clear();
        script.updateRequests.clear();
        // Assigning a new value clears the counts but keeps the object's address, which the panel
        // holds.
        listener = CountingNewsListener();
        // Counters add up over the cases, so each case checks the growth and not the total.
        const int before = c.counter ? Counted(c.counter) : 0;
        NewsItemAction action = Action(c.category, c.action, c.text);
        ASSERT_NE(script.listener, nullptr);
        EXPECT_EQ(script.listener->OnItemAction(&action), 0);
        if (c.counter) {
            EXPECT_EQ(Counted(c.counter), before + 1);
        }
        if (c.opened) {
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].verb, "Open");
            EXPECT_EQ(starts[0].file, c.opened);
            EXPECT_EQ(starts[0].parameters, "");
        } else {
            EXPECT_TRUE(starts.empty());
        }
        EXPECT_EQ(listener.updates, c.updates);
        EXPECT_EQ(listener.helps, c.helps);
        // An expected count of 1 stands for a list with a single TRUE, and 0 for an empty list, so
        // the argument is checked along with the number of requests.
        EXPECT_EQ(script.updateRequests, std::vector<BOOL>(c.newsUpdates, TRUE));
    }
    EXPECT_EQ(panel->OnItemAction(nullptr), 0);
}

TEST_F(GcNFCTest, AnAddressFillingTheWholeTextIsReadOnlyWithinIt)
{
    auto panel = StartedPanel();
    RecordStarts();
    NewsItemAction action{};
    action.category = 1;
    action.action = 1;
    // The address is 24 characters longer than the field, so the copy below fills it to its last
    // byte.
    const std::string address = "https://www.example.org/" + std::string(sizeof action.text, 'a');
    std::memcpy(action.text, address.data(), sizeof action.text); // no terminator
    panel->OnItemAction(&action);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].file, address.substr(0, sizeof action.text));
}

// A link whose address no web browser opens says so and names the address: at once when the
// desktop has no opener, once the opener (watched in the background) ends with an error. An opener
// that hands the address on says nothing.
TEST_F(GcNFCTest, ALinkThatNoWebBrowserOpensSaysSoNamingTheAddress)
{
    auto panel = StartedPanel();
    NewsHostScript& script = Script();
    const std::string address = "https://www.example.org/tips";
    GString expected;
    expected.Format(LoadGStr(51980).c_str(), address.c_str());
    // Makes sure the message text has a place for the address; otherwise the comparison below
    // could succeed without the address being named.
    ASSERT_NE(std::string(expected.c_str()).find(address), std::string::npos);
    struct Case {
        const char* what;
        lwplatform::ShellStartResult start;
        bool told;
    } cases[] = {
        {"no opener", {false, ERROR_NO_ASSOCIATION, 0}, true},
        {"the opener finds no browser", {true, 0, 3}, true},
        {"the opener hands the address on", {true, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        // Hides the fixture's list of the same name; here only the number of starts matters.
        int starts = 0;
        lwplatform::SetShellExecuteHook([&](const lwplatform::ShellStart&) {
            ++starts;
            return c.start;
        });
        NewsItemAction action = Action(1, 1, address.c_str());
        ASSERT_NE(script.listener, nullptr);
        script.listener->OnItemAction(&action);
        EXPECT_EQ(starts, 1);
        // The opener is looked at in the background, a few times a second.
        for (int i = 0; i < 4; ++i) {
            // Four steps of 250 on the test's clock, with the messages handled after each, so that
            // a check due at one step runs before the clock moves on.
            lwplatform::test::AdvanceClock(250);
            PumpMessages();
        }
        if (c.told) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0], expected.c_str());
        } else {
            EXPECT_TRUE(m_messages.empty());
        }
    }
}

// These callbacks are answered by a panel that was never started, so they may not rely on a host.
TEST_F(GcNFCTest, ApplicationInfoTextsAreLeftEmpty)
{
    auto panel = MakePanel();
    ApplicationInfo info;
    // Filling the record with a visible character makes a text the panel leaves untouched show up
    // as not empty.
    std::memset(&info, 'x', sizeof info);
    // Set after the fill, since the panel must hand the size back unchanged.
    info.size = 1044;
    EXPECT_EQ(panel->GetApplicationInfo(&info), &info);
    EXPECT_EQ(info.size, 1044u);
    for (const char* text : {info.text1, info.text2, info.text3, info.text4})
        EXPECT_STREQ(text, "");
    EXPECT_EQ(panel->GetApplicationInfo(nullptr), nullptr);
    EXPECT_EQ(panel->OnLEDButton("News", nullptr), 0);
}

} // namespace
