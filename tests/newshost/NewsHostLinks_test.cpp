// Links and read marks in the news centre's rows, as the program's listener hears them: a link only
// for an item whose target the desktop may open (or a command), what its click reports, the
// current item read after four ticks of the read timer while shown (and no timer while hidden),
// and item texts that show as they are.
#include "tests/newshost/NewsHostTest.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>

namespace {

using namespace newshosttest;

class NewsHostLinks : public NewsHostFixture {
protected:
    void Open()
    {
        Click(LedButton());
        ASSERT_TRUE(NewsCentre());
        lwplatform::PaintPendingWindows();
    }
    // The popup's presented image (the drop-down around the news centre).
    QImage PopupImage(RECT* where)
    {
        HWND popup = GetParent(NewsCentre());
        RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        lwplatform::PaintPendingWindows();
        GetWindowRect(popup, where);
        return lwplatform::PresentedTopLevelImage(popup);
    }
    // The screen point of the first pixel of the link's colour in the current row, if any.
    bool FindLink(POINT* screen)
    {
        RECT popup{};
        const QImage image = PopupImage(&popup);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 255) {
                    *screen = POINT{popup.left + x + 1, popup.top + y + 1};
                    return true;
                }
            }
        return false;
    }
    // The deepest visible window at a screen point and the point in its client area.
    static HWND WindowAt(HWND top, POINT screen, LPARAM* at)
    {
        HWND window = top;
        for (;;) {
            POINT client = screen;
            ScreenToClient(window, &client);
            HWND child = ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE);
            if (!child || child == window)
                break;
            window = child;
        }
        POINT client = screen;
        ScreenToClient(window, &client);
        *at = MAKELPARAM(client.x, client.y);
        return window;
    }
    static void MoveTo(HWND top, POINT screen)
    {
        LPARAM at = 0;
        HWND window = WindowAt(top, screen, &at);
        SetCursorPos(screen.x, screen.y);
        SendMessageA(window, WM_MOUSEMOVE, 0, at);
    }
    // A click at a screen point, given to the deepest visible window there.
    static void ClickAt(HWND top, POINT screen)
    {
        HWND window = top;
        for (;;) {
            POINT client = screen;
            ScreenToClient(window, &client);
            HWND child = ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE);
            if (!child || child == window)
                break;
            window = child;
        }
        POINT client = screen;
        ScreenToClient(window, &client);
        const LPARAM at = MAKELPARAM(client.x, client.y);
        SendMessageA(window, WM_MOUSEMOVE, 0, at);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(window, WM_LBUTTONUP, 0, at);
        lwtest::Pump();
    }
    std::uint32_t StateOf(int id)
    {
        ItemStatePair* pairs = nullptr;
        const int count = host->GetItemStates(&pairs);
        for (int i = 0; i < count; ++i)
            if (static_cast<int>(pairs[i].id) == id)
                return pairs[i].state;
        return 0xFFFFFFFFu;
    }
};

TEST_F(NewsHostLinks, OnlyItemsWithATargetShowALinkAndAClickReportsIt)
{
    struct Case {
        int linkKind;
        std::string target;
        int action;
        std::string text;
    } cases[] = {
        {1, "https://example.invalid/news?a=1&b=2", kNewsActionOpenAddress, "https://example.invalid/news?a=1&b=2"},
        {1, "HTTP://example.invalid/", kNewsActionOpenAddress, "HTTP://example.invalid/"},
        {1, "mailto:news@example.invalid", kNewsActionOpenAddress, "mailto:news@example.invalid"},
        {2, "CMD_AUTOUPDATE", kNewsActionCommand, "CMD_AUTOUPDATE"},
        // Items whose link would lead nowhere show none.
        {1, "file:///etc/passwd", kNewsActionNone, ""},
        {1, "C:\\windows\\system32\\calc.exe", kNewsActionNone, ""},
        {1, "/usr/bin/xterm", kNewsActionNone, ""},
        {1, "https://example.invalid/a b", kNewsActionNone, ""},
        {0, "https://example.invalid/", kNewsActionNone, ""},
        {0, "0", kNewsActionNone, ""},
        {2, "", kNewsActionNone, ""},
        {1, "https://example.invalid/\"quoted\"<b>", kNewsActionOpenAddress, "https://example.invalid/\"quoted\"<b>"},
        {1, "https://example.invalid/" + std::string(3000, 'x'), kNewsActionOpenAddress,
         "https://example.invalid/" + std::string(NewsItemAction::kTextSize - 1 - 24, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.substr(0, 60));
        heard = Heard{};
        FeedEntry e;
        e.id = 5;
        e.category = 2;
        e.link = c.linkKind;
        e.target = c.target;
        ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
        Open();
        POINT link{};
        if (c.action == kNewsActionNone) {
            EXPECT_FALSE(FindLink(&link)) << "a link that leads nowhere is drawn";
            host->RemoveListener(&heard);
            host->Close();
            remove(&host);
            continue;
        }
        ASSERT_TRUE(FindLink(&link)) << "the link is drawn";
        EXPECT_EQ(StateOf(5) & kNewsItemRead, 0u);
        // Over the link the pointer becomes the library's link cursor.
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        SetCursor(arrow);
        MoveTo(NewsCentre(), link);
        EXPECT_NE(GetCursor(), arrow);
        EXPECT_NE(GetCursor(), nullptr);
        ClickAt(NewsCentre(), link);
        ASSERT_EQ(heard.actions.size(), 1u);
        EXPECT_EQ(heard.actions[0].action, c.action);
        EXPECT_EQ(std::string(heard.actions[0].text), c.text);
        EXPECT_EQ(heard.actions[0].category, 1) << "the service's category 2";
        EXPECT_EQ(StateOf(5) & kNewsItemRead, kNewsItemRead) << "a clicked item is read";
        // Help after the link keeps the link's category and text.
        Click(LedButton());
        Press(1004);
        ASSERT_EQ(heard.actions.size(), 2u);
        EXPECT_EQ(heard.actions[1].action, kNewsActionHelp);
        EXPECT_EQ(heard.actions[1].category, 1);
        EXPECT_EQ(std::string(heard.actions[1].text), c.text);
        host->RemoveListener(&heard);
        host->Close();
        remove(&host);
    }
}

TEST_F(NewsHostLinks, ItemTextsShowAsTheyAreAndABrokenBodyLeavesTheRest)
{
    struct Case {
        const char* name;
        FeedEntry entry;
    };
    FeedEntry bold;
    bold.title = "<b>x</b> & <linebreak/>";
    bold.description = "\"q\" <hyperlink NavigateURL=\"a\"/>";
    FeedEntry broken;
    broken.body = "<textblock>never closed";
    FeedEntry body;
    body.body = "<textblock>body text <hyperlink NavigateURL=\"https://example.invalid/body\" Content=\"more\"/></textblock>";
    for (const FeedEntry& e : {bold, broken, body}) {
        SCOPED_TRACE(e.title + e.body);
        heard = Heard{};
        ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
        EXPECT_EQ(host->QueryView(), 1);
        Open();
        POINT link{};
        ASSERT_TRUE(FindLink(&link)) << "the row is drawn with its link";
        ClickAt(NewsCentre(), link);
        EXPECT_EQ(host->QueryView(), 1) << "the item keeps its row";
        ASSERT_EQ(heard.actions.size(), 1u);
        const std::string expected = e.body == body.body ? "https://example.invalid/body" : e.target;
        EXPECT_EQ(std::string(heard.actions[0].text), expected) << "no link comes from the item's texts";
        host->RemoveListener(&heard);
        host->Close();
        remove(&host);
    }
}

TEST_F(NewsHostLinks, TheCurrentItemIsReadOnTheFourthTickWhileShownAndNoTimerRunsMeanwhileHidden)
{
    lwplatform::test::UseManualClock();
    FeedEntry e;
    e.id = 9;
    ASSERT_EQ(Start(PutFeed(Feed({e}))), 0);
    const auto advance = [](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            lwplatform::test::AdvanceClock(1000);
            lwtest::Pump();
        }
    };
    // Never opened: there is no news centre yet, and the ticks count nothing.
    advance(6);
    EXPECT_FALSE(NewsCentre()) << "the news centre is made when the LED button is first pressed";
    EXPECT_EQ(StateOf(9) & kNewsItemRead, 0u);
    Click(LedButton());
    HWND centre = NewsCentre();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(IsWindowVisible(centre)) << "the press that made the news centre opens it";
    HWND popup = GetParent(centre);
    ShowWindow(popup, SW_HIDE);
    // Hidden: ticks do not count, and the news centre sets no timer at all.
    advance(6);
    EXPECT_EQ(StateOf(9) & kNewsItemRead, 0u);
    EXPECT_TRUE(lwplatform::test::RunningTimers(centre).empty());
    // Shown for two ticks, hidden for a while, shown again: the ticks on show add up, and the
    // fourth marks the item read.
    Click(LedButton());
    ASSERT_TRUE(IsWindowVisible(centre));
    advance(2);
    EXPECT_EQ(StateOf(9) & kNewsItemRead, 0u);
    ShowWindow(popup, SW_HIDE);
    advance(6);
    EXPECT_EQ(StateOf(9) & kNewsItemRead, 0u);
    EXPECT_TRUE(lwplatform::test::RunningTimers(centre).empty()) << "a hidden news centre counts nothing";
    Click(LedButton());
    ASSERT_TRUE(IsWindowVisible(centre));
    advance(1);
    EXPECT_EQ(StateOf(9) & kNewsItemRead, 0u);
    advance(1);
    EXPECT_EQ(StateOf(9) & kNewsItemRead, kNewsItemRead);
    // Read and faded in: the open news centre has nothing left to time.
    EXPECT_TRUE(lwplatform::test::RunningTimers(centre).empty());
    EXPECT_TRUE(lwplatform::test::RunningTimers(popup).empty());
    lwplatform::test::UseRealClock();
}

} // namespace
