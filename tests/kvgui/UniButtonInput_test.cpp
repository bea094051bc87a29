// The skinned button's input through injected mouse and keys: presses and releases, the press
// veto, toggle and radio buttons, auto-repeat, the hover end, handled keys, posted notifications,
// the drop messages, the dialog codes and captions.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/win32/WinCommonDialog.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

using kvtest::ParentWindow;

// Screen position of the parent window. Injected mouse input uses screen coordinates, so this
// offset is added to every point given relative to the parent.
constexpr int kXUniButtonInput = 100, kYUniButtonInput = 100;

// allowPress is the answer to the press query; the rest records what the button reports. A hover
// end is stored with the sender's value and the clock time, so a test can check both who reported
// it and how late.
class RecorderUniButtonInput : public CKV_UniButtonListener {
public:
    bool OnButtonPressQuery(CKV_Sender*, UINT, POINT) override { return allowPress; }
    void OnButtonPressed(CKV_Sender*, UINT, POINT) override { ++pressed; }
    void OnButtonClicked(CKV_Sender*, UINT, POINT) override { ++clicked; }
    void OnButtonHoverEnded(CKV_Sender* s) override { hoverEnded.push_back({s->value, lwplatform::ClockMilliseconds()}); }
    bool allowPress = true;
    int pressed = 0;
    int clicked = 0;
    std::vector<std::pair<int32_t, std::uint64_t>> hoverEnded;
};

// Drives the buttons mostly through injected input. Injected events wait in the queue, so a test
// calls Pump before it looks at the state or at parent.log, where the parent keeps the messages it
// received.
class UniButtonInput : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(kXUniButtonInput, kYUniButtonInput, 300, 200));
    }
    // A button at (10, 10) of the parent, 80 x 30, set up with the flags.
    void Make(CKV_UniButton& button, int id, DWORD flags, DWORD xflags = 0, DWORD style = WS_VISIBLE,
              RECT rect = RECT{10, 10, 90, 40}, UINT initId = 0)
    {
        // A static window takes the mouse only with SS_NOTIFY.
        ASSERT_TRUE(button.Create("", WS_CHILD | SS_NOTIFY | style, rect, &parent, static_cast<UINT>(id)));
        KVButtonImages images;
        // An initId of 0 means the window's control id is used here as well. Only the hover test
        // gives a different one, to tell the two ids apart.
        images.id = initId ? initId : static_cast<UINT>(id);
        images.caption = "OK";
        images.flags = flags;
        images.extendedFlags = xflags;
        images.standard = face.get();
        button.SetImages(images);
    }
    // Takes parent coordinates: Press(20, 20) is screen point (120, 120) and point (10, 10) of a
    // button at the default place.
    void Press(int x, int y) { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, kXUniButtonInput + x, kYUniButtonInput + y); }
    void Release(int x, int y) { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, kXUniButtonInput + x, kYUniButtonInput + y); }

    ParentWindow parent;
    std::unique_ptr<CKV_DIB> face = kvtest::Solid(80, 30, RGB(0, 90, 200));
};

// The press is reported at once, but leaving the button before the release cancels the click: the
// parent gets neither the released nor the clicked notification.
TEST_F(UniButtonInput, PressMovedOutAndReleasedOutsideNotifiesOnlyThePress)
{
    CKV_UniButton button;
    Make(button, 7, 0);
    Press(20, 20);
    kvtest::Pump();
    EXPECT_TRUE(button.GetState() & CKV_UniButton::kPressedLook);
    EXPECT_EQ(::GetCapture(), button.GetSafeHwnd());
    // The point lies outside the button's rectangle of 10 to 90 by 10 to 40. The move still
    // reaches the button because it holds the capture, and it drops the pressed look.
    lwplatform::InjectMouseMove(kXUniButtonInput + 200, kYUniButtonInput + 150);
    kvtest::Pump();
    EXPECT_FALSE(button.GetState() & CKV_UniButton::kPressedLook);
    Release(200, 150);
    kvtest::Pump();
    // Guards the indexing below. The order is part of the check: the press notice comes first,
    // then the WM_COMMAND with the control id in the low word and the notification code in the
    // high word.
    ASSERT_GE(parent.log.size(), 2u);
    EXPECT_EQ(parent.log[0].message, KVB_MSG_PRESSNOTICE);
    EXPECT_EQ(parent.log[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(parent.log[1].wParam, MAKEWPARAM(7, KVB_NOTIFY_PRESSED));
    EXPECT_EQ(parent.log[1].lParam, reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
    EXPECT_EQ(parent.Count(WM_COMMAND, KVB_NOTIFY_RELEASED), 0);
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 0);
    // Both the look and the record of the captured button must be gone, along with the system
    // capture; otherwise the next mouse event would still be taken as part of this press.
    EXPECT_EQ(button.GetState() & (CKV_UniButton::kPressedLook | CKV_UniButton::kLeftCaptured), 0u);
    EXPECT_EQ(::GetCapture(), nullptr);
}

// The query comes before anything else in a press. After a refusal there is no capture and no
// message to the parent, and the release that follows does not count as a click.
TEST_F(UniButtonInput, RefusedPressQueryLeavesNoTrace)
{
    CKV_UniButton button;
    Make(button, 7, 0);
    RecorderUniButtonInput recorder;
    recorder.allowPress = false;
    button.AddListener(&recorder);
    Press(20, 20);
    Release(20, 20);
    kvtest::Pump();
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(parent.log.empty());
    EXPECT_EQ(recorder.pressed, 0);
    EXPECT_EQ(recorder.clicked, 0);
}

TEST_F(UniButtonInput, ClicksOfPlainToggleAndToggleRadioButtons)
{
    struct Case {
        const char* name;
        DWORD flags;
        bool checkedBefore;
        // Expected check state after the first and the second click. A toggle goes on and off
        // again; with KVB_RADIO added, a second click cannot switch it off.
        std::vector<bool> checkedAfterClicks;
    };
    const Case cases[] = {
        {"plain", 0, false, {false, false}},
        {"toggle", KVB_STATUS, false, {true, false}},
        {"toggle radio, checked", KVB_STATUS | KVB_RADIO, true, {true, true}},
        {"toggle radio, unchecked", KVB_STATUS | KVB_RADIO, false, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent is shared by all cases, so its log is emptied; otherwise the counts of two
        // would add up from case to case.
        parent.log.clear();
        CKV_UniButton button;
        Make(button, 9, c.flags);
        button.SetCheck(c.checkedBefore, false);
        for (bool expected : c.checkedAfterClicks) {
            Press(30, 20);
            Release(30, 20);
            kvtest::Pump();
            EXPECT_EQ(button.GetCheck(), expected);
            // The pressed look must follow the check state once the mouse is up: a toggle that is
            // on keeps it, a plain button loses it.
            EXPECT_EQ((button.GetState() & CKV_UniButton::kPressedLook) != 0, expected);
        }
        EXPECT_EQ(parent.Count(WM_COMMAND, KVB_NOTIFY_RELEASED), 2);
        EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 2);
        // The release notification comes right before the click notification.
        for (size_t i = 0; i + 1 < parent.log.size(); ++i) {
            // The loop stops one entry early, so reading entry i + 1 stays inside the log.
            if (HIWORD(parent.log[i].wParam) == KVB_NOTIFY_RELEASED && parent.log[i].message == WM_COMMAND) {
                EXPECT_EQ(HIWORD(parent.log[i + 1].wParam), BN_CLICKED);
            }
        }
    }
}

TEST_F(UniButtonInput, RadioCheckUnchecksExactlyItsGroup)
{
    // Groups: [a b c] [d e].
    CKV_UniButton a, b, c, d, e;
    // WS_GROUP on a and d starts a group at each. The group ends before the next sibling with that
    // style, so the windows' order decides who belongs together.
    Make(a, 11, 0, 0, WS_VISIBLE | WS_GROUP, RECT{0, 0, 10, 10});
    Make(b, 12, 0, 0, WS_VISIBLE, RECT{10, 0, 20, 10});
    Make(c, 13, 0, 0, WS_VISIBLE, RECT{20, 0, 30, 10});
    Make(d, 14, 0, 0, WS_VISIBLE | WS_GROUP, RECT{30, 0, 40, 10});
    Make(e, 15, 0, 0, WS_VISIBLE, RECT{40, 0, 50, 10});
    // Sibling order a, b, c, d, e (as a dialog's controls stand).
    for (CKV_UniButton* button : {&a, &b, &c, &d, &e})
        ::SetWindowPos(button->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Sending each window to the bottom in turn leaves a first and e last. The expectations below
    // hold only for this order, so it is checked before the groups are used.
    ASSERT_EQ(::GetWindow(a.GetSafeHwnd(), GW_HWNDNEXT), b.GetSafeHwnd());
    // Checked while they are plain buttons, then made radio buttons.
    for (CKV_UniButton* button : {&a, &b, &d, &e})
        button->SetCheck(true, false);
    for (CKV_UniButton* button : {&a, &b, &c, &d, &e})
        button->InitButton(button->GetId(), "", KVB_RADIO, 0);
    // Must clear a and b, which stand before c, and leave d and e alone although both are checked
    // in the next group.
    c.SetCheck(true, true);
    EXPECT_FALSE(a.GetCheck());
    EXPECT_FALSE(b.GetCheck());
    EXPECT_TRUE(c.GetCheck());
    EXPECT_TRUE(d.GetCheck());
    EXPECT_TRUE(e.GetCheck());
    // Checking by message from the first of the group reaches forward only to the next group.
    a.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_TRUE(a.GetCheck());
    EXPECT_FALSE(c.GetCheck());
    EXPECT_TRUE(e.GetCheck());
}

// Holding the button down sends a click per tick, and the interval shrinks as the hold goes on.
// The test records 80 intervals with the time of each tick, then releases and checks that
// repeating stops.
TEST_F(UniButtonInput, AutoRepeatSpeedsUpAndReleaseResetsIt)
{
    CKV_UniButton button;
    Make(button, 21, KVB_PRESS_BUTTON);
    Press(20, 20);
    kvtest::Pump();
    // The first entry is the interval in force before any tick, so 80 entries mean 79 ticks.
    std::vector<int> intervals{button.GetAutoRepeatInterval()};
    std::vector<std::uint64_t> tickTimes;
    const std::uint64_t start = lwplatform::ClockMilliseconds();
    while (intervals.size() < 80) {
        const size_t ticks = static_cast<size_t>(parent.Count(WM_COMMAND, BN_CLICKED));
        // One millisecond at a time, so that each tick is noticed at the very moment it fires and
        // its time is exact.
        kvtest::Advance(1);
        if (static_cast<size_t>(parent.Count(WM_COMMAND, BN_CLICKED)) > ticks) {
            tickTimes.push_back(lwplatform::ClockMilliseconds() - start);
            intervals.push_back(button.GetAutoRepeatInterval());
        }
    }
    // The interval falls by 1 per tick but jumps at certain points: 151 is followed by 110, 101 by
    // 70, 66 by 45 and 26 by 20. The runs hold 10, 10, 5, 20 and 21 values, 66 in all, and the
    // remaining 14 of the 80 stay at 0.
    std::vector<int> expected;
    for (int v = 160; v >= 151; --v)
        expected.push_back(v);
    for (int v = 110; v >= 101; --v)
        expected.push_back(v);
    for (int v = 70; v >= 66; --v)
        expected.push_back(v);
    for (int v = 45; v >= 26; --v)
        expected.push_back(v);
    for (int v = 20; v >= 0; --v)
        expected.push_back(v);
    while (expected.size() < intervals.size())
        expected.push_back(0);
    EXPECT_EQ(intervals, expected);
    // The first ticks come after the intervals themselves; below 10 ms the timer runs at 10 ms.
    ASSERT_GE(tickTimes.size(), 3u);
    EXPECT_EQ(tickTimes[0], 160u);
    // The interval is shortened after each tick, so the second tick comes 159 ms after the first,
    // at 319 ms.
    EXPECT_EQ(tickTimes[1], 160u + 159u);
    EXPECT_EQ(tickTimes.back() - tickTimes[tickTimes.size() - 2], 10u);
    Release(20, 20);
    kvtest::Pump();
    EXPECT_EQ(button.GetAutoRepeatInterval(), 160);
    const int ticks = parent.Count(WM_COMMAND, BN_CLICKED);
    // Longer than the first two intervals together (319 ms), so a timer that survived the release
    // would show up as extra clicks.
    kvtest::Advance(400);
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), ticks);
}

TEST_F(UniButtonInput, HoverEndsWithinFortyMillisecondsOfLeavingWithTheInitId)
{
    CKV_UniButton button;
    // The control id is 31 and the init id 4242. The value reported at the end of the hover must
    // be the second one.
    Make(button, 31, 0, 0, WS_VISIBLE, RECT{10, 10, 90, 40}, 4242);
    auto hilite = kvtest::Solid(80, 30, RGB(250, 200, 0));
    ASSERT_TRUE(button.SetMouseOverImage(hilite.get(), nullptr));
    RecorderUniButtonInput recorder;
    button.AddListener(&recorder);
    lwplatform::InjectMouseMove(kXUniButtonInput + 30, kYUniButtonInput + 20);
    kvtest::Pump();
    EXPECT_TRUE(button.GetState() & CKV_UniButton::kHover);
    // With the cursor resting on the button, time alone must not end the hover.
    kvtest::Advance(100);
    EXPECT_TRUE(recorder.hoverEnded.empty());
    // The cursor leaves without a move message reaching the button.
    ::SetCursorPos(kXUniButtonInput + 250, kYUniButtonInput + 150);
    const std::uint64_t left = lwplatform::ClockMilliseconds();
    // No move is injected after the cursor jumps, so the button has to notice the absence by
    // itself as time passes, within these 40 ms and with exactly one notification.
    kvtest::Advance(40);
    ASSERT_EQ(recorder.hoverEnded.size(), 1u);
    EXPECT_EQ(recorder.hoverEnded[0].first, 4242);
    EXPECT_LE(recorder.hoverEnded[0].second - left, 40u);
    EXPECT_FALSE(button.GetState() & CKV_UniButton::kHover);
}

TEST_F(UniButtonInput, HandledKeysClickThroughTheMessageLoop)
{
    struct Case {
        int key;
        DWORD handled;
        int clicks;
    };
    // KVB_HANDLE_DEFAULT takes Return and Page Up but not Space, which needs KVB_HANDLE_SPACE.
    // With KVB_HANDLE_NONE even Return does nothing, although the button was set up with
    // KVB_HANDLE_KEYPRESSED.
    const Case cases[] = {{VK_RETURN, KVB_HANDLE_DEFAULT, 1}, {VK_SPACE, KVB_HANDLE_DEFAULT, 0},
                          {VK_PRIOR, KVB_HANDLE_DEFAULT, 1},  {VK_SPACE, KVB_HANDLE_SPACE, 1},
                          {VK_RETURN, KVB_HANDLE_NONE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        parent.log.clear();
        CKV_UniButton button;
        Make(button, 41, KVB_HANDLE_KEYPRESSED);
        button.SetHandledKeys(c.handled);
        // Keys go to the window with the focus, so it is set before the key is injected.
        button.SetFocus();
        lwplatform::InjectKeyPress(c.key);
        kvtest::Pump();
        EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), c.clicks);
    }
}

TEST_F(UniButtonInput, PostedNotificationsArriveAfterTheClick)
{
    for (DWORD flags : {DWORD{0}, KVB_POSTMESSAGE_CTRL}) {
        parent.log.clear();
        CKV_UniButton button;
        Make(button, 51, flags);
        button.Click();
        const bool posted = flags != 0;
        // Without the flag the parent has been told before Click returns; with
        // KVB_POSTMESSAGE_CTRL nothing arrives until the queue is pumped. The counts of one after
        // the Pump also rule out sending and posting the same notification.
        EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), posted ? 0 : 1);
        EXPECT_EQ(parent.Count(WM_COMMAND, KVB_NOTIFY_RELEASED), posted ? 0 : 1);
        kvtest::Pump();
        EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
        EXPECT_EQ(parent.Count(WM_COMMAND, KVB_NOTIFY_RELEASED), 1);
    }
}

TEST_F(UniButtonInput, DropMessagesAreForwardedToTheParent)
{
    // RegisterWindowMessage returns the same number for the same name, so registering the names
    // here again yields the messages the button listens for. The spelling must therefore match on
    // both sides.
    const UINT query = ::RegisterWindowMessageA("MyListBox.QueryDrop");
    const UINT drop = ::RegisterWindowMessageA("MyListBox.DoDrop");
    ASSERT_EQ(query, KVRegisteredQueryDropMessage());
    CKV_UniButton button;
    Make(button, 61, 0);
    // The parent gets KVB_MSG_QUERYDROP and the answer travels back through the button. The orphan
    // below returns 0 for the same query because there is nobody to ask.
    EXPECT_EQ(button.SendMessage(query, 0, 1234), 77);
    EXPECT_EQ(button.SendMessage(drop, 0, 99), 1);
    EXPECT_EQ(parent.Count(KVB_MSG_QUERYDROP), 1);
    ASSERT_EQ(parent.Count(KVB_MSG_DROP), 1);
    // The drop was sent with wParam 0, so the 61 is the button's own id, put in when forwarding.
    // The lParam passes through unchanged.
    EXPECT_EQ(parent.log.back().wParam, 61u);
    EXPECT_EQ(parent.log.back().lParam, 99);

    CKV_UniButton orphan;
    ASSERT_TRUE(orphan.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 20, 20, nullptr, 0));
    orphan.InitButton(62, "x", 0, 0);
    EXPECT_EQ(orphan.SendMessage(query, 0, 1234), 0);
    EXPECT_EQ(orphan.SendMessage(drop, 0, 1), 1);
}

TEST_F(UniButtonInput, DialogCodesAndCheckMessages)
{
    struct Case {
        DWORD flags;
        LRESULT code;
    };
    // Without flags the button asks for all keys; radio and shortcut buttons report their own
    // codes instead. When both flags are set the codes are combined: DLGC_BUTTON 0x2000 with
    // DLGC_RADIOBUTTON 0x0040 gives 0x2040.
    const Case cases[] = {{0, DLGC_WANTALLKEYS},
                          {KVB_RADIO, DLGC_RADIOBUTTON},
                          {KVB_HANDLE_SHORTCUTS, DLGC_BUTTON},
                          {KVB_RADIO | KVB_HANDLE_SHORTCUTS, 0x2040}};
    for (const Case& c : cases) {
        CKV_UniButton button;
        Make(button, 71, c.flags);
        EXPECT_EQ(button.SendMessage(WM_GETDLGCODE), c.code) << c.flags;
    }
    for (DWORD xflags : {DWORD{0}, KVB_XFLG_NOTABSTOPREMOVE}) {
        CKV_UniButton button;
        Make(button, 72, 0, xflags, WS_VISIBLE | WS_TABSTOP);
        // The message returns 1 whatever the value, but 5 is not BST_CHECKED and must leave the
        // button unchecked. The return value therefore does not tell whether the check was set.
        EXPECT_EQ(button.SendMessage(BM_SETCHECK, 5), 1);
        EXPECT_FALSE(button.GetCheck());
        EXPECT_EQ(button.SendMessage(BM_SETCHECK, BST_CHECKED), 1);
        EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(button.SendMessage(BM_SETSTATE, 1), 1);
        // A button created with WS_TABSTOP has lost the style by this point unless
        // KVB_XFLG_NOTABSTOPREMOVE was given.
        EXPECT_EQ((button.GetStyle() & WS_TABSTOP) != 0, xflags != 0);
    }
}

// Passes a text of 600 characters in by three ways, InitButton, SetText and WM_SETTEXT, and
// expects the same cut at 255 each time.
TEST_F(UniButtonInput, CaptionsAreCutAt255CharactersEverywhere)
{
    const std::string longText(600, 'w');
    CKV_UniButton button;
    ASSERT_TRUE(button.Create("window text", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 81));
    button.InitButton(81, longText.c_str(), 0, 0);
    EXPECT_EQ(std::strlen(button.GetText()), 255u);
    // A short text in between makes sure that the next 255 comes from the new call and is not left
    // over from the one before.
    button.SetText("short");
    EXPECT_STREQ(button.GetText(), "short");
    EXPECT_TRUE(button.SetText(longText.c_str()));
    EXPECT_EQ(std::strlen(button.GetText()), 255u);
    EXPECT_EQ(button.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("drawn caption")), 1);
    EXPECT_STREQ(button.GetText(), "drawn caption");
    // WM_SETTEXT changes only the caption the button draws. The window's own text keeps what
    // Create was given, and KVB_GETTEXT relies on it below.
    EXPECT_EQ(std::string(button.GetWindowText().GetString()), "window text");
    button.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    EXPECT_EQ(std::strlen(button.GetText()), 255u);
    // An empty caption with KVB_GETTEXT takes the window's text.
    button.InitButton(81, "", KVB_GETTEXT, 0);
    EXPECT_STREQ(button.GetText(), "window text");
}

TEST_F(UniButtonInput, ColourButtonTakesTheChosenColourAsMarkerColour)
{
    DWORD flagsSeen = 0;
    // The hook answers in place of the colour dialog, so no window opens. It refers to flagsSeen,
    // a local, so it must be replaced before the test returns; the previous hook is put back at
    // the end.
    auto previous = lwplatform::SetColorDialogHook([&](const lwplatform::ColorDialogRequest& r) {
        flagsSeen = r.flags;
        return std::optional<COLORREF>(RGB(1, 2, 3));
    });
    CKV_UniButton button;
    Make(button, 91, KVB_COLORBUTTON);
    button.Click();
    EXPECT_EQ(flagsSeen, 0x102u);
    EXPECT_EQ(button.GetColor(64), RGB(1, 2, 3));
    // An empty optional stands for a cancelled dialog. ChooseMarkerColor then returns -1 as a
    // COLORREF, and the marker keeps the colour chosen earlier.
    lwplatform::SetColorDialogHook([](const lwplatform::ColorDialogRequest&) { return std::optional<COLORREF>(); });
    EXPECT_EQ(button.ChooseMarkerColor(), static_cast<COLORREF>(-1));
    EXPECT_EQ(button.GetColor(64), RGB(1, 2, 3));
    lwplatform::SetColorDialogHook(previous);
}

} // namespace
