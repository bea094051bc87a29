// The skinned scroll bar: its parts made from a template in both modes and where they go, the
// translation of the scroll information to the fader, the buttons and page clicks as scroll
// messages or internal moves, dynamic hiding, showing, moving and sizing.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include <set>
#include <vector>

namespace {

// Records the scroll messages that carry the handle of the watched bar and still hands every
// message to the base class. The handle is filled in after the bar exists, so the log starts with
// what happens after creation.
class ScrollParentScrollBar : public kvtest::ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam == reinterpret_cast<LPARAM>(bar))
            scrolls.push_back({message, wParam, lParam});
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
    // Keeps the low word, which is the scroll code, and drops the position in the high word:
    // SB_THUMBPOSITION with position 35 is listed as SB_THUMBPOSITION alone.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const kvtest::Logged& l : scrolls)
            codes.push_back(LOWORD(l.wParam));
        return codes;
    }
    HWND bar = nullptr;
    std::vector<kvtest::Logged> scrolls;
};

// Logs the two notifications separately, so a button press can be told from a change of position.
class Listener : public CKV_ScrollBarListener {
public:
    void OnScrollPositionChanged(CKV_Sender*, SCROLLINFO* info) override { positions.push_back(info->nPos); }
    void OnScrollButton(CKV_Sender*, SCROLLINFO*, bool less) override { buttons.push_back(less); }
    std::vector<int> positions;
    std::vector<bool> buttons;
};

// Gives a window's rectangle in its parent's client coordinates. The parts are siblings of the
// bar, so the results compare directly with the rectangle in the bar's template.
RECT InParent(CWnd* w)
{
    RECT r{};
    w->GetWindowRect(&r);
    w->GetParent()->ScreenToClient(&r);
    return r;
}

class ScrollBar : public kvtest::ControlTest {
protected:
    // Fills the part templates shared by all tests. They refer to the thumb bitmap by raw pointer
    // while the fixture keeps ownership, so it must live as long as the templates are used.
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 500, 400));
        button.options = KVB_OPT_INIT;
        button.standardDib = thumb.get();
        button.placement = RECT{0, 0, 16, 16};
        statik.options = KVS_OPT_INIT;
        fader.options = KVF_OPT_INIT | KVF_OPT_THUMBDIB;
        fader.flags = KVF_GADGETFADER;
        fader.thumbDib = thumb.get();
        fader.thumbPlacement = RECT{0, 0, 16, 16};
    }
    // A bar at (300, 10), 16 x 200 (vertical) or 200 x 16, with parts made anew.
    ScrollBarTemplate Template(bool vertical, DWORD flags, DWORD options = 0x1F0)
    {
        // The fader record is shared, so its direction is set again on each call; otherwise a
        // horizontal bar would leave its flag to the next vertical one.
        fader.flags = KVF_GADGETFADER | (vertical ? 0 : KVF_HORIZONTAL);
        ScrollBarTemplate t;
        t.options = KVSB_OPT_CREATE | KVSB_OPT_INIT | options;
        t.style = WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : 0);
        t.rect = vertical ? RECT{300, 30, 316, 230} : RECT{50, 300, 250, 316};
        t.flags = KVSB_FLAG_USEKVCONTROLS | (vertical ? KVSB_FLAG_VERTICAL : KVSB_FLAG_HORIZONTAL) | flags;
        // The order of the parts is fixed: less button, more button, fader, less static, more
        // static. The template holds the addresses of fixture members, so it must not outlive the
        // fixture.
        KVTemplateData* records[5] = {&button, &button, &fader, &statik, &statik};
        for (int i = 0; i < 5; ++i) {
            t.parts[i].templateData = records[i];
            t.parts[i].style = WS_CHILD | WS_VISIBLE;
            // The buttons get 16 x 16 and the statics 16 x 8. The fader gets 0 x 0, as its size
            // follows from the room between the buttons.
            const DWORD size = i == 2 ? 0 : 16;
            t.parts[i].further[2] = size;
            t.parts[i].further[3] = i >= 3 ? 8 : size;
        }
        return t;
    }
    // The handle and the listener are attached after creation, so neither log contains anything
    // from the setup. A failed assertion here leaves this helper but not the calling test, which
    // then goes on with a bar that was not made.
    void Make(CKV_ScrollBar& bar, bool vertical, DWORD flags, DWORD options = 0x1F0)
    {
        const ScrollBarTemplate t = Template(vertical, flags, options);
        ASSERT_TRUE(bar.ApplyTemplate(&parent, 60, &t));
        parent.bar = bar.GetSafeHwnd();
        bar.AddListener(&listener);
    }
    // Sets range, page and position in one call, so the bar never sees a new range with an old
    // page. The final 0 is nTrackPos, which the mask does not include.
    void Info(CKV_ScrollBar& bar, int nMin, int nMax, UINT nPage, int nPos)
    {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, nMin, nMax, nPage, nPos, 0};
        bar.SetScrollInfo(&info, true);
    }

    // The bars are locals of the test bodies and are destroyed before these members, so the parent
    // and the listener outlive every bar that refers to them.
    ScrollParentScrollBar parent;
    Listener listener;
    std::unique_ptr<CKV_DIB> thumb = kvtest::Solid(16, 16, RGB(90, 90, 90));
    UniButtonTemplate button;
    StaticTemplate statik;
    FaderTemplate fader;
};

TEST_F(ScrollBar, PartsAreMadeAtTheirPlacesWithFreshIds)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    ASSERT_TRUE(bar.GetLessButton() && bar.GetMoreButton() && bar.GetFader());
    ASSERT_TRUE(bar.GetLessStatic() && bar.GetMoreStatic());
    EXPECT_FALSE(bar.CWnd::IsWindowVisible()) << "the system's bar stays hidden";
    const RECT less = InParent(bar.GetLessButton()), more = InParent(bar.GetMoreButton());
    // The track fills what the buttons leave: from 30 + 16 = 46 to 230 - 16 = 214.
    const RECT track = InParent(bar.GetFader());
    EXPECT_EQ(less.left, 300);
    EXPECT_EQ(less.top, 30);
    EXPECT_EQ(more.top, 230 - 16);
    EXPECT_EQ(track.top, 46);
    EXPECT_EQ(track.bottom, 214);
    EXPECT_EQ(track.right - track.left, 16);
    // The statics lie outside the bar's rectangle, one ending at its top edge and one starting at
    // its bottom edge.
    EXPECT_EQ(InParent(bar.GetLessStatic()).top, 30 - 8);
    EXPECT_EQ(InParent(bar.GetMoreStatic()).top, 230);
    // A set drops duplicates, so five entries at the end prove five different ids.
    std::set<int> ids;
    for (CWnd* part : std::initializer_list<CWnd*>{bar.GetLessButton(), bar.GetMoreButton(), bar.GetFader(),
                                                   bar.GetLessStatic(), bar.GetMoreStatic()}) {
        EXPECT_GE(part->GetDlgCtrlID(), 101);
        ids.insert(part->GetDlgCtrlID());
    }
    EXPECT_EQ(ids.size(), 5u);
    // Range and position before any scroll information has been set.
    EXPECT_EQ(bar.GetFader()->GetMax(), 100);
    EXPECT_EQ(bar.GetFader()->GetPos(), 50);
    // The template does not ask for this flag, so the bar itself must add it to the fader.
    EXPECT_TRUE(bar.GetFader()->GetFlags() & KVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK);
    // The parts lie directly above the bar.
    const HWND above = ::GetWindow(bar.GetSafeHwnd(), GW_HWNDPREV);
    EXPECT_TRUE(above == bar.GetMoreStatic()->GetSafeHwnd() || above == bar.GetFader()->GetSafeHwnd()
                || above == bar.GetLessButton()->GetSafeHwnd());
}

TEST_F(ScrollBar, HorizontalPartsAndSubclassedItems)
{
    // Dialog items 201 to 203 become the buttons and the fader.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(::CreateWindowExA(0, i < 2 ? "Button" : "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 16, 16,
                                      parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(201 + i)),
                                      nullptr, nullptr));
    // Just the buttons and the fader are requested, which is why the less static is expected to be
    // null below.
    ScrollBarTemplate t = Template(false, 0, KVSB_OPT_BUTTONLESS | KVSB_OPT_BUTTONMORE | KVSB_OPT_FADERSCROLL);
    // A dialog item id in reserved makes the bar take over that existing window instead of
    // creating a new one.
    for (int i = 0; i < 3; ++i)
        t.parts[i].reserved = static_cast<DWORD>(201 + i);
    CKV_ScrollBar bar;
    ASSERT_TRUE(bar.ApplyTemplate(&parent, 61, &t));
    ASSERT_TRUE(bar.GetFader());
    EXPECT_EQ(bar.GetLessButton()->GetDlgCtrlID(), 201);
    EXPECT_EQ(bar.GetFader()->GetDlgCtrlID(), 203);
    // The items were created at 0,0, so these positions show that the bar moves the windows it
    // takes over. The track runs from 50 + 16 = 66 to 250 - 16 = 234.
    EXPECT_EQ(InParent(bar.GetLessButton()).left, 50);
    EXPECT_EQ(InParent(bar.GetMoreButton()).left, 250 - 16);
    const RECT track = InParent(bar.GetFader());
    EXPECT_EQ(track.left, 66);
    EXPECT_EQ(track.right, 234);
    EXPECT_EQ(bar.GetLessStatic(), nullptr);
}

TEST_F(ScrollBar, ScrollInformationReachesTheFader)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    CKV_Fader* f = bar.GetFader();
    // The largest reachable position is 99 - 10 + 1 = 90, which becomes the fader's maximum, with
    // the default in the middle at 45. A vertical fader counts upwards from the bottom, so
    // position 20 is mirrored to 90 - 20 = 70. The thumb takes 10 of 100 units, or 10 percent.
    Info(bar, 0, 99, 10, 20);
    EXPECT_EQ(f->GetMin(), 0);
    EXPECT_EQ(f->GetMax(), 90);
    EXPECT_EQ(f->GetDefault(), 45);
    EXPECT_EQ(f->GetPos(), 70);
    EXPECT_FLOAT_EQ(f->GetThumbSizePercent(), 10.0f);
    EXPECT_EQ(f->GetPageStep(), 10);
    SCROLLINFO read{};
    bar.GetScrollInfo(&read, SIF_POS);
    // The track position is filled in although SIF_POS alone was requested: the fader's 70 is
    // mirrored back to 90 - 70 = 20.
    EXPECT_EQ(read.nTrackPos, 20);
    EXPECT_TRUE(parent.scrolls.empty()) << "set without notification";

    // With page 0 the maximum is 49 + 1 = 50 and position 5 is mirrored to 45. Thumb size and page
    // step must not become zero; both read the same as with the page of 10.
    Info(bar, 0, 49, 0, 5);
    EXPECT_EQ(f->GetMax(), 50) << "no page: nMax + 1";
    EXPECT_FLOAT_EQ(f->GetThumbSizePercent(), 10.0f);
    EXPECT_EQ(f->GetPageStep(), 10);
    EXPECT_EQ(f->GetPos(), 45);
}

TEST_F(ScrollBar, DynamicHideFollowsThePage)
{
    CKV_ScrollBar bar;
    Make(bar, true, KVSB_FLAG_DYNAMICHIDE);
    // A page of 200 exceeds the 100 units of the range, so there is nothing to scroll: the fader's
    // range collapses to 0 and its thumb fills the track.
    Info(bar, 0, 99, 200, 0);
    EXPECT_EQ(bar.GetFader()->GetMax(), 0);
    EXPECT_FLOAT_EQ(bar.GetFader()->GetThumbSizePercent(), 100.0f);
    EXPECT_FALSE(bar.GetLessButton()->CWnd::IsWindowVisible());
    EXPECT_FALSE(bar.GetMoreButton()->CWnd::IsWindowVisible());
    EXPECT_FALSE(bar.GetFader()->CWnd::IsWindowVisible());
    EXPECT_TRUE(bar.GetLessStatic()->CWnd::IsWindowVisible()) << "the statics keep their state";
    // A page of 50 leaves something to scroll, so the hidden parts must come back without a
    // separate show call.
    Info(bar, 0, 99, 50, 0);
    EXPECT_TRUE(bar.GetLessButton()->CWnd::IsWindowVisible());
    EXPECT_TRUE(bar.GetMoreButton()->CWnd::IsWindowVisible());
    EXPECT_TRUE(bar.GetFader()->CWnd::IsWindowVisible());
}

TEST_F(ScrollBar, SetScrollPosNotifiesTheNewPositionOnce)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    Info(bar, 0, 99, 10, 20);
    // The return value is the position before the call. The parent gets the new one in the high
    // word of wParam, and the system's control is kept in step.
    EXPECT_EQ(bar.SetScrollPos(35), 20);
    ASSERT_EQ(parent.scrolls.size(), 1u);
    EXPECT_EQ(parent.scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(parent.scrolls[0].wParam, MAKEWPARAM(SB_THUMBPOSITION, 35));
    EXPECT_EQ(::GetScrollPos(bar.GetSafeHwnd(), SB_CTL), 35);
    EXPECT_EQ(listener.positions, (std::vector<int>{35}));
    // Setting the current position again changes nothing, so the parent gets no second message.
    EXPECT_EQ(bar.SetScrollPos(35), 35);
    EXPECT_EQ(parent.scrolls.size(), 1u);
}

TEST_F(ScrollBar, ButtonsMoveTheFaderOrSendLineMessages)
{
    // One button click with its starting position, the scroll codes the parent should get and the
    // fader position afterwards.
    struct Case {
        const char* name;
        bool vertical;
        DWORD flags;
        int position;  // of the scroll information
        bool less;
        std::vector<int> codes;
        int faderAfter;
    };
    // For vertical bars the fader starts at 90 - position, so 20 gives 70; less raises it to 71
    // and more lowers it to 69. With KVSB_FLAG_NOINTERNALUPDATE the fader stays put and the owner
    // is asked to scroll by a line message. Horizontal positions are not mirrored; there less
    // still sends its message at 0, while more sends none at 90. KVSB_FLAG_NO_MESSAGES moves the
    // fader without telling the parent.
    const Case cases[] = {
        {"internal update, vertical less", true, 0, 20, true, {SB_THUMBPOSITION}, 71},
        {"internal update, vertical more", true, 0, 20, false, {SB_THUMBPOSITION}, 69},
        {"messages, vertical less", true, KVSB_FLAG_NOINTERNALUPDATE, 20, true, {SB_LINEUP}, 70},
        {"messages, vertical less at the top", true, KVSB_FLAG_NOINTERNALUPDATE, 0, true, {}, 90},
        {"messages, horizontal less at the left end", false, KVSB_FLAG_NOINTERNALUPDATE, 0, true, {SB_LINELEFT}, 0},
        {"messages, horizontal more at the right end", false, KVSB_FLAG_NOINTERNALUPDATE, 90, false, {}, 90},
        {"no messages", true, KVSB_FLAG_NO_MESSAGES, 20, true, {}, 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parent and listener are shared by all cases, so both logs are emptied before each one.
        parent.scrolls.clear();
        listener = Listener{};
        CKV_ScrollBar bar;
        Make(bar, c.vertical, c.flags);
        Info(bar, 0, 99, 10, c.position);
        (c.less ? bar.GetLessButton() : bar.GetMoreButton())->Click();
        // Lets queued messages arrive before the logs are compared.
        kvtest::Pump();
        EXPECT_EQ(parent.Codes(), c.codes);
        EXPECT_EQ(bar.GetFader()->GetPos(), c.faderAfter);
        // The listener hears of the click in every mode, even where the parent gets no message.
        EXPECT_EQ(listener.buttons, (std::vector<bool>{c.less}));
        // Removes the window so that the next case can use the same id and place.
        bar.DestroyWindow();
    }
}

TEST_F(ScrollBar, PageClicksBecomePageMessagesInMessagesMode)
{
    CKV_ScrollBar bar;
    Make(bar, false, KVSB_FLAG_NOINTERNALUPDATE);
    Info(bar, 0, 99, 10, 0);
    CKV_Fader* f = bar.GetFader();
    const RECT track = InParent(f);
    // At the left end the thumb covers the start of the track: the request itself is asked.
    EXPECT_FALSE(bar.OnFaderPageRequest(nullptr, -10));
    EXPECT_EQ(parent.Codes(), (std::vector<int>{SB_PAGELEFT}));
    // Clicks the last pixel of the track, x = 167 in the fader's own coordinates, where the thumb
    // at position 0 does not reach. SendMessage returns after handling, so no pumping is needed.
    f->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(track.right - track.left - 1, 8));
    EXPECT_EQ(parent.Codes(), (std::vector<int>{SB_PAGELEFT, SB_PAGERIGHT}));
    Info(bar, 0, 99, 10, 90);
    EXPECT_TRUE(bar.OnFaderPageRequest(nullptr, 10)) << "at the right end the fader is left to itself";
    EXPECT_EQ(parent.Codes().size(), 2u);
    Info(bar, 0, 99, 10, 0);
    EXPECT_EQ(f->GetPos(), 0) << "the owner moves the bar";
}

TEST_F(ScrollBar, ShowingKeepsTheSystemBarHidden)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    // The return value tells the earlier state: 1 while the bar was shown, and SW_HIDE once it was
    // hidden.
    EXPECT_EQ(bar.ShowScrollBar(SW_HIDE), 1);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(bar.GetFader()->CWnd::IsWindowVisible());
    EXPECT_EQ(bar.ShowScrollBar(SW_SHOW), SW_HIDE);
    EXPECT_TRUE(bar.IsWindowVisible());
    // The qualified call asks about the real window. The bar's own IsWindowVisible answers for the
    // skinned bar as a whole, so the two differ here.
    EXPECT_FALSE(bar.CWnd::IsWindowVisible());

    CKV_ScrollBar plain;
    // Without part options and KVSB_FLAG_USEKVCONTROLS the class works as a plain system bar: no
    // fader exists, and position and visibility come from the window itself.
    ScrollBarTemplate t = Template(true, 0, 0);
    t.flags = KVSB_FLAG_VERTICAL;
    ASSERT_TRUE(plain.ApplyTemplate(&parent, 62, &t));
    EXPECT_EQ(plain.GetFader(), nullptr);
    plain.ShowScrollBar(SW_HIDE);
    EXPECT_FALSE(plain.IsWindowVisible());
    plain.ShowScrollBar(SW_SHOW);
    EXPECT_TRUE(plain.IsWindowVisible());
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 20, 0};
    plain.SetScrollInfo(&info, true);
    EXPECT_EQ(plain.SetScrollPos(30), 20);
    EXPECT_EQ(::GetScrollPos(plain.GetSafeHwnd(), SB_CTL), 30);
}

TEST_F(ScrollBar, MovingAndSizingCarryTheParts)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    // SWP_NOSIZE makes the zero sizes irrelevant. The parts are separate windows and have to
    // follow: the track starts at 40 + 16 = 56.
    bar.SetWindowPos(nullptr, 320, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(InParent(bar.GetLessButton()).left, 320);
    EXPECT_EQ(InParent(bar.GetLessButton()).top, 40);
    EXPECT_EQ(InParent(bar.GetFader()).top, 56);
    bar.SetWindowPos(nullptr, 0, 0, 16, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(InParent(bar.GetMoreButton()).top, 40 + 100 - 16);
    EXPECT_EQ(InParent(bar.GetFader()).bottom - InParent(bar.GetFader()).top, 100 - 32);
    // Two buttons need 32 pixels but the bar has 20, so the track length is held at 0 instead of
    // becoming -12.
    bar.SetWindowPos(nullptr, 0, 0, 16, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(InParent(bar.GetFader()).bottom - InParent(bar.GetFader()).top, 0) << "no room left";
}

} // namespace

namespace {

TEST_F(ScrollBar, ExtremePositionsAreMirroredWithoutOverflow)
{
    CKV_ScrollBar bar;
    Make(bar, true, 0);
    Info(bar, 0, 99, 10, 20);
    // Mirroring would give 90 - INT32_MIN, which does not fit into an int, so the result has to be
    // limited to the fader's maximum of 90.
    bar.SetScrollPos(INT32_MIN);
    EXPECT_EQ(bar.GetFader()->GetPos(), 90) << "the mirrored position is clamped to the top";
    // With page 0 the maximum would be nMax + 1, one more than an int can hold, and the span from
    // INT32_MIN to INT32_MAX is too wide for an int as well.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, INT32_MIN, INT32_MAX, 0, INT32_MAX, 0};
    bar.SetScrollInfo(&info, true);
    SCROLLINFO read{};
    bar.GetScrollInfo(&read, SIF_ALL);
    // The whole int range with the position at its end: the mirrored fader position comes back
    // as the position itself.
    EXPECT_EQ(read.nPos, INT32_MAX);
    EXPECT_EQ(read.nTrackPos, INT32_MAX);
    // A step of this size added to a position can pass the int range. After a click in each
    // direction the fader must still not exceed its maximum.
    bar.SetLineSteps(POINT{INT32_MAX, INT32_MAX});
    bar.GetLessButton()->Click();
    bar.GetMoreButton()->Click();
    kvtest::Pump();
    EXPECT_LE(bar.GetFader()->GetPos(), bar.GetFader()->GetMax());
}

} // namespace
