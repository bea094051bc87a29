// The skinned dialog base: flags, system buttons and their clicks, keys, messages offered to the
// designer's listeners, the reflected wheel, tool-tip texts, caption height, background painting
// and erasing, the back buffer, window shapes, frame removal, hit testing and the maximised size.
#include "KVDesignerTest.h"

#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinSystem.h"

#include <cstring>

namespace {

using kvdlgtest::DesignerEventRecorder;
using kvdlgtest::DesignerTest;
using kvdlgtest::SkinnedTestDialog;
using kvtest::Canvas;
using kvtest::Solid;

// A skinned dialog that logs the system commands it receives and whether they came posted.
class SystemCommandDialog : public SkinnedTestDialog {
public:
    // Logs the command before anything handles it, so the vector keeps the order of arrival, and
    // an entry appears whether the message was sent or posted. Telling the two apart is left to
    // the test, which looks at the vector before and after pumping.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOMMAND) {
            // Windows uses the low four bits of this wParam itself, so they are masked off before
            // comparing: 0xF012, for example, is logged as 0xF010.
            commands.push_back(static_cast<UINT>(wParam & 0xFFF0));
            // Close ends here after being logged. The other commands go on to the base, so a
            // maximise or restore really changes the window and its buttons.
            if ((wParam & 0xFFF0) == SC_CLOSE)
                return 0; // the test dialog stays open
        }
        return SkinnedTestDialog::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// A child window that logs the private wheel message.
class WheelChild : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both parameters are kept raw, since the test checks the wheel delta in the first and a
        // zero in the second.
        if (message == KVWM_MOUSEWHEEL_REFLECT)
            wheel.push_back({wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> wheel;
};

// Gives screen coordinates, which is what the injected mouse input needs. A null window gives an
// all-zero rectangle.
RECT WindowRectOf(CWnd* window)
{
    RECT r{};
    if (window)
        window->GetWindowRect(&r);
    return r;
}

// The point counts from the window's top left corner, frame included, not from the client area. A
// window without a region answers false for every point, so a false answer means something only
// once a region is known to exist.
bool InWindowRegion(HWND window, int x, int y)
{
    // GetWindowRgn copies into a region that must already exist, hence the empty one made first.
    // The copy belongs to this function and is deleted before returning.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const bool has = ::GetWindowRgn(window, region) != ERROR;
    const bool inside = has && ::PtInRegion(region, x, y);
    ::DeleteObject(region);
    return inside;
}

// GetWindowRgn returns ERROR only when it finds no region. A region that is set but empty gives
// NULLREGION and so still counts as having one.
bool HasWindowRegion(HWND window)
{
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    const bool has = ::GetWindowRgn(window, region) != ERROR;
    ::DeleteObject(region);
    return has;
}

// Maximize and restore belong together here: with the maximize flag alone neither button is made,
// as SystemButtonFlagsEdgeCases shows.
constexpr UINT kAllButtons = KVBDLG_FLG_CLOSE_BUTTON | KVBDLG_FLG_MAXIMIZE_BUTTON | KVBDLG_FLG_RESTORE_BUTTON |
                             KVBDLG_FLG_MINIMIZE_BUTTON;

// Checks the layout from right to left: close sits at the offset, maximize and restore share the
// slot beside it, and minimize follows. It then drives a full maximise and restore by mouse, and
// last compares a posted close with the moment before pumping.
TEST_F(DesignerTest, SystemButtonsArePlacedByTheOffsetAndSwapOnMaximize)
{
    SystemCommandDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 40, 300, 200, WS_POPUP | WS_VISIBLE | WS_THICKFRAME));
    // A colour of -1 stands for no background colour: after setting it the dialog has no brush to
    // offer, as BackgroundPaintingByTheEraseFlags checks.
    ASSERT_TRUE(dialog.InitAppearance(kAllButtons, static_cast<COLORREF>(-1), nullptr, nullptr));
    CWnd* close = nullptr;
    CWnd* maximize = nullptr;
    CWnd* restore = nullptr;
    CWnd* minimize = nullptr;
    int closeId = 0;
    // The button is looked up by its flag bit. The id output is optional, and the later calls pass
    // null for it.
    ASSERT_TRUE(dialog.GetSystemButton(0x80, &close, &closeId));
    ASSERT_TRUE(dialog.GetSystemButton(0x100, &maximize, nullptr));
    ASSERT_TRUE(dialog.GetSystemButton(0x200, &restore, nullptr));
    ASSERT_TRUE(dialog.GetSystemButton(0x400, &minimize, nullptr));
    // A bit that names no system button fails. The next line still needs the close pointer found
    // earlier, so a failed lookup must not clear it.
    EXPECT_FALSE(dialog.GetSystemButton(0x800, &close, nullptr));
    ASSERT_TRUE(close && maximize && restore && minimize);
    EXPECT_EQ(closeId, 101);
    const POINT offset{3, 4};
    dialog.SetSystemButtonOffset(&offset);
    dialog.PositionSystemButtons();
    RECT client{};
    dialog.GetClientRect(&client);
    const RECT c = dialog.ChildRect(close->GetSafeHwnd());
    // With an offset of 3 and a width of 10, close spans client.right - 13 to client.right - 3, so
    // maximize and restore must both end at client.right - 13.
    EXPECT_EQ(c.right, client.right - 3);
    EXPECT_EQ(c.top, 4);
    EXPECT_EQ(c.right - c.left, 10);
    const RECT m = dialog.ChildRect(maximize->GetSafeHwnd());
    const RECT r = dialog.ChildRect(restore->GetSafeHwnd());
    const RECT n = dialog.ChildRect(minimize->GetSafeHwnd());
    EXPECT_EQ(m.right, c.left);
    EXPECT_EQ(r.right, c.left);
    EXPECT_EQ(m.top, c.top);
    EXPECT_EQ(n.right, r.left);

    // A real click on maximize: the window is maximised, the restore button shows instead.
    restore->ShowWindow(SW_HIDE);
    // Restore was hidden first because it lies in the same slot as maximize; otherwise the click
    // at the centre could land on the wrong button.
    const RECT mScreen = WindowRectOf(maximize);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (mScreen.left + mScreen.right) / 2,
                                 (mScreen.top + mScreen.bottom) / 2);
    kvtest::Pump();
    ASSERT_EQ(dialog.commands, std::vector<UINT>{SC_MAXIMIZE});
    EXPECT_TRUE(::IsZoomed(dialog.GetSafeHwnd()));
    EXPECT_FALSE(maximize->IsWindowVisible());
    EXPECT_TRUE(restore->IsWindowVisible());
    // The buttons follow the new size.
    dialog.GetClientRect(&client);
    EXPECT_EQ(dialog.ChildRect(close->GetSafeHwnd()).right, client.right - 3);
    // The rectangle is read only now because maximising widened the client area and moved the
    // buttons with its right edge.
    const RECT rScreen = WindowRectOf(restore);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (rScreen.left + rScreen.right) / 2,
                                 (rScreen.top + rScreen.bottom) / 2);
    kvtest::Pump();
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE}));
    EXPECT_FALSE(::IsZoomed(dialog.GetSafeHwnd()));
    EXPECT_TRUE(maximize->IsWindowVisible());
    EXPECT_FALSE(restore->IsWindowVisible());

    // Close is posted, not sent: nothing arrives before the queue is pumped.
    dialog.commands.clear();
    // The click is faked by calling the listener method directly with a hand-made sender, so no
    // mouse message is in the queue and the only thing left to pump is the command itself.
    CKV_Sender sender(static_cast<CKV_UniButton*>(close), closeId);
    dialog.OnButtonClicked(&sender, 0, POINT{});
    // A sent command would have been logged before OnButtonClicked returned. Posting lets the
    // click handler finish before the dialog deals with the close.
    EXPECT_TRUE(dialog.commands.empty());
    kvtest::Pump();
    EXPECT_EQ(dialog.commands, std::vector<UINT>{SC_CLOSE});
}

TEST_F(DesignerTest, SystemButtonFlagsEdgeCases)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    // Maximize without restore makes neither; the flag still answers with a null button.
    dialog.InitAppearance(KVBDLG_FLG_MAXIMIZE_BUTTON | KVBDLG_FLG_MINIMIZE_BUTTON, static_cast<COLORREF>(-1), nullptr,
                          nullptr);
    // The pointer starts as a non-null marker that is never dereferenced, so finding null
    // afterwards proves that the method wrote it.
    CWnd* button = reinterpret_cast<CWnd*>(1);
    EXPECT_TRUE(dialog.GetSystemButton(0x100, &button, nullptr));
    EXPECT_EQ(button, nullptr);
    // Here the flag itself is absent, so the answer is false. Callers must tell this from the true
    // answer with a null button above.
    EXPECT_FALSE(dialog.GetSystemButton(0x200, &button, nullptr));
    // Without a close button the others stay where they were made.
    CWnd* minimize = nullptr;
    ASSERT_TRUE(dialog.GetSystemButton(0x400, &minimize, nullptr));
    ASSERT_NE(minimize, nullptr);
    const RECT before = dialog.ChildRect(minimize->GetSafeHwnd());
    // The button was made 50 pixels in from a width of 300, at x 250. It is placed relative to
    // close, so without close PositionSystemButtons has nothing to line it up with.
    EXPECT_EQ(before.left, 300 - 50);
    dialog.PositionSystemButtons();
    const RECT after = dialog.ChildRect(minimize->GetSafeHwnd());
    EXPECT_TRUE(::EqualRect(&before, &after));
    // ModifyFlags changes the flags only.
    dialog.InitAppearance(KVBDLG_FLG_CLOSE_BUTTON, static_cast<COLORREF>(-1), nullptr, nullptr);
    CWnd* close = nullptr;
    ASSERT_TRUE(dialog.GetSystemButton(0x80, &close, nullptr));
    HWND closeWindow = close->GetSafeHwnd();
    // Passing true clears the given bits. Of 0x80 and 0x100 only 0x80 was set, so 0x80 comes back,
    // and clearing it a second time gives 0.
    EXPECT_EQ(dialog.ModifyFlags(0x80 | 0x100, true), 0x80u);
    EXPECT_EQ(dialog.ModifyFlags(0x80, true), 0u);
    EXPECT_FALSE(dialog.GetSystemButton(0x80, &close, nullptr));
    // GetSystemButton goes by the flag, so it now fails although the button window still exists.
    EXPECT_TRUE(::IsWindow(closeWindow));
    EXPECT_EQ(dialog.ModifyFlags(0x20, false), 0u);
    // Only 0x20 is left, which also shows that the second InitAppearance replaced the earlier
    // maximize and minimize flags instead of adding to them.
    EXPECT_EQ(dialog.GetFlags(), 0x20u);
}

// Any button can close its dialog if its extended flags say so, not just the system button. Two
// buttons that differ in flag and place go through the same listener method to show that the flag
// decides.
TEST_F(DesignerTest, AButtonWithTheCloseFlagClosesItsDialogThroughAPostedCommand)
{
    SystemCommandDialog dialog;
    ASSERT_TRUE(dialog.Make());
    UniButtonTemplate t;
    t.options = KVB_OPT_CREATE | KVB_OPT_INIT;
    t.style = WS_CHILD | WS_VISIBLE;
    t.rect = RECT{20, 20, 80, 50};
    t.extendedFlags = KVB_XFLG_CLOSEBUTTON;
    CKV_UniButton button;
    ASSERT_TRUE(button.ApplyTemplate(&dialog, 300, &t));
    CKV_UniButton plain;
    // The template is reused for the second button with only the flag and the rectangle changed,
    // so any difference in behaviour comes from the flag.
    t.extendedFlags = 0;
    t.rect = RECT{100, 20, 160, 50};
    ASSERT_TRUE(plain.ApplyTemplate(&dialog, 301, &t));
    // The plain button is connected to the dialog explicitly, so its click does arrive there and
    // is ignored for lack of the flag, not because nobody listens.
    plain.AddListener(static_cast<CKV_UniButtonListener*>(&dialog));
    CKV_Sender sender(&button, 300);
    dialog.OnButtonClicked(&sender, 0, POINT{});
    EXPECT_TRUE(dialog.commands.empty());
    kvtest::Pump();
    EXPECT_EQ(dialog.commands, std::vector<UINT>{SC_CLOSE});
    // Real clicks: the close-flag button closes, the plain one does nothing.
    dialog.commands.clear();
    // The plain button is clicked first. Had it closed the dialog too, the log would hold two
    // entries instead of one.
    for (CKV_UniButton* b : {&plain, &button}) {
        const RECT r = WindowRectOf(b);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.left + 5, r.top + 5);
        kvtest::Pump();
    }
    EXPECT_EQ(dialog.commands, std::vector<UINT>{SC_CLOSE});
}

// Two stages can consume a key: first the space handler, if the flag for handling keys is set,
// then the ordinary dialog keys, unless the flag against swallowing is set. The table separates
// them by watching both the return value and the handler calls.
TEST_F(DesignerTest, KeysReachHandleKeyAndTheDialogKeysAsFlagged)
{
    struct Case {
        const char* name;
        UINT flags;
        WPARAM key;
        // What the test dialog returns from its space handler. In rows where spaceCalls is 0 the
        // handler is never asked, so this value has no effect.
        int answer;
        BOOL consumed;
        std::size_t spaceCalls;
    };
    const Case cases[] = {
        {"space handled", KVBDLG_FLG_HANDLE_KEYS, VK_SPACE, 1, TRUE, 1},
        {"space answered 0 goes on to the dialog keys", KVBDLG_FLG_HANDLE_KEYS | KVBDLG_FLG_DONOTSWALLOWKEYS, VK_SPACE,
         0, FALSE, 1},
        {"other key", KVBDLG_FLG_HANDLE_KEYS | KVBDLG_FLG_DONOTSWALLOWKEYS, 'A', 1, FALSE, 0},
        {"without the flag", KVBDLG_FLG_DONOTSWALLOWKEYS, VK_SPACE, 1, FALSE, 0},
        {"dialog keys swallow tab", 0, VK_TAB, 1, TRUE, 0},
        {"tab not swallowed", KVBDLG_FLG_DONOTSWALLOWKEYS, VK_TAB, 1, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        dialog.ModifyFlags(c.flags, false);
        dialog.spaceAnswer = c.answer;
        HWND led = ::GetDlgItem(dialog.GetSafeHwnd(), kvdlgtest::kLedId);
        ::SetFocus(led);
        // The message is built by hand and given straight to PreTranslateMessage, so no message
        // loop is involved. TRUE means the key was used up and must not be dispatched to the
        // control.
        MSG msg{led, WM_KEYDOWN, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(dialog.PreTranslateMessage(&msg), c.consumed);
        // This has to be an assertion that stops the test, because the next lines read the first
        // entry. The id passed on is that of the control the key was meant for, not the dialog's.
        ASSERT_EQ(dialog.spaceIds.size(), c.spaceCalls);
        if (c.spaceCalls) {
            EXPECT_EQ(dialog.spaceIds[0], kvdlgtest::kLedId);
        }
    }
}

// With the flag set, listeners are asked in the order they were added until one answers true, and
// that one's result becomes the result of the message. Without the flag they are not asked at all.
TEST_F(DesignerTest, MessagesAreOfferedToListenersWhileTheBitIsSet)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    DesignerEventRecorder first;
    DesignerEventRecorder second;
    for (DesignerEventRecorder* r : {&first, &second}) {
        r->watchedMessage = WM_USER + 5;
        r->messageAnswer = true;
        r->messageResult = 77;
        dialog.AddListener(r);
    }
    EXPECT_EQ(dialog.SendMessage(WM_USER + 5, 1, 2), 0);
    EXPECT_EQ(first.Count("17"), 0);
    dialog.ModifyFlags(KVBDLG_FLG_OFFER_MESSAGES, false);
    EXPECT_EQ(dialog.SendMessage(WM_USER + 5, 1, 2), 77);
    EXPECT_EQ(first.Count("17"), 1);
    EXPECT_EQ(second.Count("17"), 0); // the first true ends the offer
    first.messageAnswer = false;
    second.messageResult = 78;
    // Now the first recorder declines, so the offer goes on to the second and its 78 comes back
    // instead of 77.
    EXPECT_EQ(dialog.SendMessage(WM_USER + 5, 1, 2), 78);
    EXPECT_EQ(second.Count("17"), 1);
    second.messageAnswer = false;
    EXPECT_EQ(dialog.SendMessage(WM_USER + 5, 1, 2), 0); // default processing
    // The recorders are declared after the dialog and so are destroyed before it. They must be
    // taken off first, or the dialog would keep pointers to dead objects while it is torn down.
    dialog.RemoveListener(&first);
    dialog.RemoveListener(&second);
}

TEST_F(DesignerTest, TheWheelIsReflectedToTheWindowUnderTheCursor)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 40, 300, 200));
    WheelChild child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, dialog.GetSafeHwnd(), 400));
    // Wheel messages carry screen coordinates. With the dialog at (50, 40) the point (170, 160) is
    // (120, 120) inside it, within the child's span of 100 to 150.
    const LPARAM at = MAKELPARAM(50 + 120, 40 + 120);
    // The delta is a signed 16-bit value in the high word: -120 becomes 0xFF88 and then
    // 0xFF880000. The cast to WORD keeps the sign bits from spilling further up.
    const WPARAM down = static_cast<WPARAM>(static_cast<WORD>(-120)) << 16;
    dialog.SendMessage(WM_MOUSEWHEEL, down, at);
    EXPECT_TRUE(child.wheel.empty());
    dialog.ModifyFlags(KVBDLG_FLG_MOUSE_REFLECT, false);
    EXPECT_EQ(dialog.SendMessage(WM_MOUSEWHEEL, down, at), TRUE);
    ASSERT_EQ(child.wheel.size(), 1u);
    // The child receives the delta already taken out of the high word and sign-extended. WPARAM is
    // unsigned, so it must be read as a signed type or -120 would appear as a huge number.
    EXPECT_EQ(static_cast<INT_PTR>(child.wheel[0].first), -120);
    EXPECT_EQ(child.wheel[0].second, 0);
    // A turn of 240 arrives as 240 in a single message, neither split into steps nor scaled.
    dialog.SendMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(240) << 16, at);
    ASSERT_EQ(child.wheel.size(), 2u);
    EXPECT_EQ(static_cast<INT_PTR>(child.wheel[1].first), 240);
}

TEST_F(DesignerTest, ToolTipTextsAndTextChangesGoToTheListeners)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    DesignerEventRecorder first;
    DesignerEventRecorder second;
    // This recorder sets the dialog text from inside its own text event, which would recurse
    // without end if each change raised another event.
    first.setTextAgain = true;
    dialog.AddListener(&first);
    dialog.AddListener(&second);
    second.tipAnswer = true;
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_NEEDTEXTA;
    info.hdr.idFrom = 0;
    info.uFlags = TTF_IDISHWND;
    // One true answer is enough for TRUE, whichever listener gives it. Unlike offered messages,
    // the asking does not stop early.
    EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    EXPECT_EQ(first.Count("19"), 1); // every listener is asked
    EXPECT_EQ(second.Count("19"), 1);
    // Without TTF_IDISHWND the idFrom field holds a control id instead of a window handle. Such a
    // request is not passed to the listeners, so the counts stay at 1.
    info.uFlags = 0;
    EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), FALSE);
    EXPECT_EQ(first.Count("19"), 1);
    // A listener that sets the text again raises no second event.
    dialog.SetWindowText("new title");
    EXPECT_EQ(first.Count("15"), 1);
    EXPECT_EQ(second.Count("15"), 1);
    // The text set by the listener during the event is the one that stays, even though its change
    // was not announced.
    EXPECT_EQ(dialog.GetWindowText(), CString("again"));
    dialog.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(first.Count("16:1"), 1);
    dialog.RemoveListener(&first);
    dialog.RemoveListener(&second);
}

TEST_F(DesignerTest, ToolTipsAskTheListenersAfterTheHoverTime)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 40, 300, 200));
    DesignerEventRecorder recorder;
    recorder.tipAnswer = true;
    dialog.AddListener(&recorder);
    DialogTemplate t;
    t.options = KVBDLG_OPT_ENABLE_TOOLTIPS;
    ASSERT_EQ(dialog.ApplyTemplate(&t), 1);
    // A control made afterwards (as the dialog INI's are) becomes a tool too.
    CWnd later;
    // SS_NOTIFY matters here: a static control without it is transparent to the mouse, so the
    // pointer would count as being over the dialog instead.
    ASSERT_TRUE(later.CreateEx(0, "Static", "later", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 150, 100, 60, 30, dialog.GetSafeHwnd(), 555));
    const RECT led = WindowRectOf(CWnd::FromHandle(::GetDlgItem(dialog.GetSafeHwnd(), kvdlgtest::kLedId)));
    // While the pointer moves on over the item, nothing is asked.
    for (int i = 0; i < 10; ++i) {
        // Each pass shifts the pointer by one pixel, so it never rests long enough: ten waits of
        // 40 add up to 400 in motion. The single wait of 1500 at rest then brings exactly one
        // question.
        lwplatform::InjectMouseMove(led.left + 1 + i, led.top + 2);
        kvtest::Advance(40);
    }
    EXPECT_EQ(recorder.Count("19"), 0);
    kvtest::Advance(1500);
    EXPECT_EQ(recorder.Count("19:1007"), 1);
    const RECT laterRect = WindowRectOf(&later);
    // Moving to another control starts a new wait, and the question now carries that control's id.
    lwplatform::InjectMouseMove(laterRect.left + 5, laterRect.top + 5);
    kvtest::Advance(1500);
    EXPECT_EQ(recorder.Count("19:555"), 1);
    dialog.RemoveListener(&recorder);
}

TEST_F(DesignerTest, TheBitmapFontCaptionFollowsActivation)
{
    // A font of six glyphs (codes 65 to 70), all dark.
    PutBmp("cap.bmp", 47, 10, 0, 0, 0);
    // The glyph widths 8, 9, 8, 8, 7 and 7 add up to 47, the width of the bitmap. Keep the two in
    // step when changing either.
    Put("cap.bmp.description.txt", "caption font\n10\n0x10\n010\n10\n"
                                   "c. 65 : 8\nc. 66 : 9\nc. 67 : 8\nc. 68 : 8\nc. 69 : 7\nc. 70 : 7\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(0, 0, 300, 200));
    dialog.SetWindowText("ABC");
    CaptionTemplate caption;
    // The path is given without an extension; the bitmap and its description are both found from
    // this common stem.
    std::snprintf(caption.path, sizeof caption.path, "%s", (folder + "cap").c_str());
    caption.flags = KVBDLG_CFM_USEDIALOGTEXT;
    caption.fontcolor = RGB(255, 0, 0);
    caption.inactivecolor = RGB(0, 0, 255);
    caption.background = RGB(255, 255, 255);
    caption.height = 10;
    caption.position[0] = 5;
    caption.position[1] = 5;
    ASSERT_TRUE(dialog.SetCaptionFont(&caption));
    // The counted area is 100 by 30 pixels, ample for a caption that starts at (5, 5), is 10 high
    // and has glyph widths of 8 + 9 + 8 = 25 for "ABC".
    auto count = [](const Canvas& canvas, COLORREF colour) { return canvas.Count(RECT{0, 0, 100, 30}, colour); };
    for (const UINT state : {WA_INACTIVE, WA_ACTIVE, WA_CLICKACTIVE}) {
        SCOPED_TRACE(state);
        dialog.SendMessage(WM_ACTIVATE, state, 0);
        // A fresh canvas for each state keeps the colour of the previous drawing from being
        // counted again.
        Canvas canvas(300, 200);
        dialog.DrawCaption(&canvas.dc);
        const bool active = state != WA_INACTIVE;
        EXPECT_EQ(count(canvas, RGB(255, 0, 0)) > 0, active);
        EXPECT_EQ(count(canvas, RGB(0, 0, 255)) > 0, !active);
    }
    // The caption text from a control: its text becomes the dialog's; a missing control fails.
    caption.flags = 0;
    // With the flag for the dialog text cleared, the id names the control that supplies the
    // caption.
    caption.ID = 999;
    EXPECT_FALSE(dialog.SetCaptionFont(&caption));
    caption.ID = kvdlgtest::kLabelId;
    EXPECT_TRUE(dialog.SetCaptionFont(&caption));
    EXPECT_EQ(dialog.GetWindowText(), CString("Label"));
    // A font that cannot be loaded leaves the dialog without a caption font.
    std::snprintf(caption.path, sizeof caption.path, "%s", (folder + "missing").c_str());
    EXPECT_FALSE(dialog.SetCaptionFont(&caption));
    // The call before had loaded a font successfully, so null here shows that a failed load also
    // drops the old font.
    EXPECT_EQ(dialog.GetCaptionFont(), nullptr);
    EXPECT_FALSE(dialog.SetCaptionFont(nullptr));
}

// A height outside the range is refused, not clamped: 500 in a client area 300 high leaves 19
// instead of giving 300. The full client height of 300 is still accepted.
TEST_F(DesignerTest, CaptionHeightStaysInsideTheClientArea)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(0, 0, 300, 300));
    EXPECT_EQ(dialog.GetCaptionHeight(), 19);
    dialog.SetCaptionHeight(500);
    EXPECT_EQ(dialog.GetCaptionHeight(), 19);
    dialog.SetCaptionHeight(-1);
    EXPECT_EQ(dialog.GetCaptionHeight(), 19);
    dialog.SetCaptionHeight(300);
    EXPECT_EQ(dialog.GetCaptionHeight(), 300);
    DialogTemplate t;
    // Only the option is set, so the height of 10 checked below comes from the template's default.
    t.options = KVBDLG_OPT_CAPTIONBARHEIGHT;
    EXPECT_EQ(dialog.ApplyTemplate(&t), 1);
    EXPECT_EQ(dialog.GetCaptionHeight(), 10);
    EXPECT_EQ(dialog.ApplyTemplate(nullptr), 0);
}

// Three ways to shape a window can be set at once, and a fixed priority picks one: the bitmap,
// then rounded corners, then the points. The second half covers how points follow the window size
// and which inputs are refused.
TEST_F(DesignerTest, WindowShapesAndTheirPriority)
{
    // A region bitmap whose left columns are magenta or near it, the rest grey.
    auto shape = Solid(300, 200, RGB(128, 128, 128));
    for (int y = 0; y < 200; ++y) {
        BYTE* row = shape->RowPointer(y);
        for (int x = 0; x < 7; ++x) {
            // Magenta, then one step within the tolerance of 20 per channel and one beyond it.
            const COLORREF c = x < 5 ? RGB(255, 0, 255) : (x == 5 ? RGB(235, 20, 235) : RGB(234, 21, 234));
            // Pixels are stored as blue, green, red. Column 5 differs from magenta by exactly 20
            // in each channel and is cut away; column 6 differs by 21 and stays part of the
            // window.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    BitmapPlacement placement = DefaultBitmapPlacement();
    placement.source = RECT{0, 0, 300, 200};
    // In a 300-pixel-wide window the second point lies at (290, 5). The top edge therefore slopes
    // and passes x 150 at about y 2.6, which leaves (150, 0) outside and (195, 5) inside.
    const std::vector<PointAnchorRecord> points = {{0, 0, 0, 0}, {-10, 5, 10, 0}, {-1, -1, 0, 0}, {0, -1, 0, 0}};
    struct Case {
        const char* name;
        bool bitmap;
        SIZE corners;
        bool withPoints;
        POINT inside[2];
        POINT outside[2];
    };
    // Corners of 40 by 40 have a radius of 20, so (1, 1) lies about 27 from the arc's centre at
    // (20, 20) and is cut off, while (1, 100) on the straight side remains. With a corner height
    // of 0 there is no rounding and the points take over.
    const Case cases[] = {
        {"bitmap wins over corners", true, {40, 40}, true, {{6, 100}, {150, 1}}, {{5, 100}, {4, 1}}},
        {"rounded corners", false, {40, 40}, true, {{150, 100}, {1, 100}}, {{1, 1}, {298, 198}}},
        {"one corner size: the points apply", false, {40, 0}, true, {{150, 100}, {195, 5}}, {{150, 0}, {299, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make(0, 0, 300, 200));
        if (c.withPoints) {
            EXPECT_TRUE(dialog.SetRegionPoints(&points));
        }
        if (c.bitmap) {
            ASSERT_TRUE(dialog.SetRegionBitmap(shape.get(), &placement));
        }
        // Corners are set last in every case, even where the bitmap must win, so the priority
        // cannot come from the order of the calls. A size with one zero is accepted here and
        // merely not used.
        EXPECT_TRUE(dialog.SetRegionCorners(&c.corners));
        dialog.UpdateWindowRegion();
        ASSERT_TRUE(HasWindowRegion(dialog.GetSafeHwnd()));
        for (const POINT& p : c.inside)
            EXPECT_TRUE(InWindowRegion(dialog.GetSafeHwnd(), p.x, p.y)) << p.x << "," << p.y;
        for (const POINT& p : c.outside)
            EXPECT_FALSE(InWindowRegion(dialog.GetSafeHwnd(), p.x, p.y)) << p.x << "," << p.y;
    }
    // The point (-10, 5, 10, 0) in a 200-pixel-wide window lies at x 190: the polygon's edge from
    // (0, 0) to it runs through (95, 2.5).
    SkinnedTestDialog narrow;
    ASSERT_TRUE(narrow.Make(0, 0, 200, 100));
    const std::vector<PointAnchorRecord> triangle = {{0, 0, 0, 0}, {-10, 5, 10, 0}, {0, 50, 0, 0}};
    ASSERT_TRUE(narrow.SetRegionPoints(&triangle));
    narrow.UpdateWindowRegion();
    // Close to its tip at (190, 5) the triangle is very thin: at x 188 it covers only about y 4.9
    // to 5.5, so the test point has to sit at y 5.
    EXPECT_TRUE(InWindowRegion(narrow.GetSafeHwnd(), 188, 5));
    EXPECT_FALSE(InWindowRegion(narrow.GetSafeHwnd(), 191, 5));
    // A null list, an empty list and a null bitmap are all refused, so a caller must check the
    // answer before relying on the shape.
    EXPECT_FALSE(narrow.SetRegionPoints(nullptr));
    const std::vector<PointAnchorRecord> none;
    EXPECT_FALSE(narrow.SetRegionPoints(&none));
    EXPECT_FALSE(narrow.SetRegionBitmap(nullptr, &placement));
    // A size change rebuilds the region from the points for the new size.
    ASSERT_TRUE(narrow.SetRegionPoints(&triangle));
    ::SetWindowPos(narrow.GetSafeHwnd(), nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    // At a width of 300 the tip moves to x 290. The point (285, 5) would be outside a region still
    // built for 200, which ended at 190.
    EXPECT_TRUE(InWindowRegion(narrow.GetSafeHwnd(), 285, 5));
}

TEST_F(DesignerTest, FrameRemovalClientRegionHitTestingAndMaximisedSize)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME));
    RECT clientBefore{};
    dialog.GetClientRect(&clientBefore);
    dialog.InitAppearance(KVBDLG_FLG_NO_DLGFRAME, static_cast<COLORREF>(-1), nullptr, nullptr);
    // WS_CAPTION and WS_THICKFRAME, with which the window was made, both fall within this mask, so
    // the check shows that they are really gone.
    EXPECT_EQ(dialog.GetStyle() & 0xCC0080u, 0u);
    EXPECT_TRUE(dialog.IsSizable()); // read from the saved style
    RECT window{};
    dialog.GetWindowRect(&window);
    // The window shrinks to the old client size. With no frame left the whole window is client
    // area, so the controls keep their room and places.
    EXPECT_EQ(window.right - window.left, clientBefore.right);
    EXPECT_EQ(window.bottom - window.top, clientBefore.bottom);

    // Hit testing over the visible rectangle r with edges of 3 and a caption band of 19.
    const RECT r = window;
    struct Case {
        int x;
        int y;
        LRESULT hit;
    };
    // Edges are tested before the caption, so 1 pixel below the top is HTTOP although it also lies
    // in the band. The band ends before 19: offset 18 is caption, 19 is client. Right and bottom
    // are exclusive, so minus 1 is the last pixel.
    const Case cases[] = {
        {r.left + 1, r.top + 1, HTTOPLEFT},          {r.right - 1, r.top + 1, HTTOPRIGHT},
        {r.left + 1, r.bottom - 1, HTBOTTOMLEFT},    {r.right - 1, r.bottom - 1, HTBOTTOMRIGHT},
        {r.left + 1, r.top + 50, HTLEFT},            {r.left + 50, r.top + 1, HTTOP},
        {r.right - 2, r.top + 50, HTRIGHT},          {r.left + 50, r.bottom - 2, HTBOTTOM},
        {r.left + 50, r.top + 10, HTCAPTION},        {r.left + 50, r.top + 18, HTCAPTION},
        {r.left + 50, r.top + 19, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x - r.left << "," << c.y - r.top;
    dialog.ModifyFlags(KVBDLG_FLG_NO_DRAGNDROP, false);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 50, r.top + 10)), HTCLIENT);
    // Clearing the flags does not bring the removed styles back. The window still has no caption
    // for default processing to report, so the point stays client area.
    dialog.ModifyFlags(KVBDLG_FLG_NO_DRAGNDROP | KVBDLG_FLG_NO_DLGFRAME, true);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 50, r.top + 10)), HTCLIENT);

    // A dialog with a frame shown only by its client area.
    SkinnedTestDialog framed;
    ASSERT_TRUE(framed.Make(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME));
    framed.InitAppearance(KVBDLG_FLG_NO_NONCLIENT, static_cast<COLORREF>(-1), nullptr, nullptr);
    const RECT margins = framed.GetNonClientMargins();
    EXPECT_GT(margins.top, margins.bottom); // the caption
    RECT visible{};
    framed.GetVisibleWindowRect(&visible);
    RECT client{};
    framed.GetClientRect(&client);
    // The CWnd version converts both corners of the rectangle, which makes it comparable with the
    // visible rectangle in screen coordinates.
    framed.ClientToScreen(&client);
    EXPECT_TRUE(::EqualRect(&visible, &client));
    // Region points count from the window's corner, so the client area begins at the left and top
    // margins. One pixel further left is frame and is cut away.
    EXPECT_TRUE(InWindowRegion(framed.GetSafeHwnd(), margins.left, margins.top));
    EXPECT_FALSE(InWindowRegion(framed.GetSafeHwnd(), margins.left - 1, margins.top));
    // Positions describe the visible part.
    framed.SetVisibleWindowPos(nullptr, 10, 20, 150, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    framed.GetVisibleWindowRect(&visible);
    // A position of (10, 20) and a size of 150 by 100 give right 160 and bottom 120 for the
    // visible part; the real window is larger by the hidden margins.
    const RECT expectedVisible{10, 20, 160, 120};
    EXPECT_TRUE(::EqualRect(&visible, &expectedVisible));
    // The maximised size grows by the edges.
    MINMAXINFO info{};
    info.ptMaxPosition = POINT{0, 0};
    info.ptMaxSize = POINT{800, 600};
    info.ptMinTrackSize = POINT{10, 10};
    info.ptMaxTrackSize = POINT{900, 700};
    framed.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // An edge of 3 on each side moves the position to -3 and adds 6 to each size: 800 becomes 806,
    // and the tracking limits go from 10 to 16 and from 700 to 706. The edges thus end up just
    // outside the area.
    EXPECT_EQ(info.ptMaxPosition.x, -3);
    EXPECT_EQ(info.ptMaxPosition.y, -3);
    EXPECT_EQ(info.ptMaxSize.x, 806);
    EXPECT_EQ(info.ptMaxSize.y, 606);
    EXPECT_EQ(info.ptMinTrackSize.x, 16);
    EXPECT_EQ(info.ptMaxTrackSize.y, 706);
}

TEST_F(DesignerTest, ADragOfTheCaptionBandMovesTheDialog)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(100, 100, 300, 200));
    dialog.InitAppearance(KVBDLG_FLG_NO_NONCLIENT, static_cast<COLORREF>(-1), nullptr, nullptr);
    RECT before{};
    dialog.GetWindowRect(&before);
    // The press at (150, 110) is (50, 10) inside the dialog: below the 3-pixel edge and above the
    // end of the 19-pixel caption band, so it starts a move and not a resize.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 150, 110);
    kvtest::Pump();
    lwplatform::InjectMouseMove(170, 140);
    kvtest::Pump();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 170, 140);
    kvtest::Pump();
    RECT after{};
    dialog.GetWindowRect(&after);
    // The dialog moves by exactly the pointer's path, 170 - 150 = 20 across and 140 - 110 = 30
    // down, without jumping when the drag starts.
    EXPECT_EQ(after.left - before.left, 20);
    EXPECT_EQ(after.top - before.top, 30);
}

TEST_F(DesignerTest, BackgroundPaintingByTheEraseFlags)
{
    // The canvas starts in this unusual colour, so a pixel the dialog left alone cannot be
    // mistaken for one it painted.
    const COLORREF kFill = RGB(1, 2, 3);
    const COLORREF kColour = RGB(200, 10, 10);
    auto picture = Solid(40, 30, RGB(0, 200, 0));
    struct Case {
        const char* name;
        UINT flags;
        bool bitmap;
        COLORREF atCorner; // pixel (0, 0)
        COLORREF farAway;  // pixel (100, 100)
    };
    // The picture is 40 by 30, so (0, 0) shows whether it was drawn and (100, 100) what lies
    // beyond it. The solid colour needs the custom background flag as well; generic drawing
    // carries the picture over the whole dialog.
    const Case cases[] = {
        {"solid fill with custom background", KVBDLG_FLG_CUSTOMBKGND | KVBDLG_FLG_SOLIDERASEBKGND, false, kColour, kColour},
        {"solid erase without custom background fills nothing", KVBDLG_FLG_SOLIDERASEBKGND, false, kFill, kFill},
        {"bitmap at the top left", KVBDLG_FLG_SOLIDERASEBKGND, true, RGB(0, 200, 0), kFill},
        {"bitmap over a solid fill", KVBDLG_FLG_CUSTOMBKGND | KVBDLG_FLG_SOLIDERASEBKGND, true, RGB(0, 200, 0), kColour},
        {"generic drawing covers the dialog", KVBDLG_FLG_SOLIDERASEBKGND | KVBDLG_FLG_GENERICDRAWING, true,
         RGB(0, 200, 0), RGB(0, 200, 0)},
        {"through a temporary layer",
         KVBDLG_FLG_CUSTOMBKGND | KVBDLG_FLG_SOLIDERASEBKGND | KVBDLG_FLG_BACKBUFFERERASEBKGND, false, kColour, kColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make(0, 0, 300, 200));
        dialog.InitAppearance(c.flags, kColour, c.bitmap ? picture.get() : nullptr, nullptr);
        const RECT whole{0, 0, 40, 30};
        if (c.bitmap) {
            ASSERT_TRUE(dialog.SetBackgroundBitmap(picture.get(), &whole));
        }
        Canvas canvas(300, 200, kFill);
        // The dialog is given the canvas to erase instead of the screen. It answers 1 even where
        // nothing was filled, so Windows will not erase in its place.
        EXPECT_EQ(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc.GetSafeHdc()), 0), 1);
        EXPECT_EQ(canvas.Pixel(0, 0), c.atCorner);
        EXPECT_EQ(canvas.Pixel(100, 100), c.farAway);
    }
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(0, 0, 300, 200));
    // The colour query reflected to the dialog answers its brush only with a custom background.
    dialog.SetBackgroundColor(kColour);
    EXPECT_EQ(dialog.SendMessage(OCM_CTLCOLORSTATIC, 0, 0), 0);
    dialog.ModifyFlags(KVBDLG_FLG_CUSTOMBKGND, false);
    EXPECT_NE(dialog.SendMessage(OCM_CTLCOLORSTATIC, 0, 0), 0);
    // The setter returns the previous colour. After -1 there is no brush, although the custom
    // background flag is still set.
    EXPECT_EQ(dialog.SetBackgroundColor(static_cast<COLORREF>(-1)), kColour);
    EXPECT_EQ(dialog.SendMessage(OCM_CTLCOLORSTATIC, 0, 0), 0);
    // This source rectangle reaches to (60, 40) and so past the 40 by 30 picture. It is refused,
    // not trimmed to fit.
    const RECT outside{30, 20, 60, 40};
    EXPECT_FALSE(dialog.SetBackgroundBitmap(picture.get(), &outside));
    EXPECT_FALSE(dialog.SetBackgroundBitmap(nullptr, &outside));
    EXPECT_FALSE(dialog.PaintBackground(nullptr, &outside));
}

// Follows one picture through the back buffer: the background is drawn in, controls are composed
// on top, and erasing copies the result out. The second dialog keeps only its background in a
// cache.
TEST_F(DesignerTest, BackBufferCompositionAndBackgroundCache)
{
    auto picture = Solid(300, 200, RGB(0, 0, 180));
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(0, 0, 300, 200));
    dialog.InitAppearance(KVBDLG_FLG_USE_CONTROL_BLITTING, static_cast<COLORREF>(-1), nullptr, nullptr);
    // WS_CLIPCHILDREN keeps the dialog's own painting out of the areas its child windows cover.
    EXPECT_TRUE(dialog.GetStyle() & WS_CLIPCHILDREN);
    EXPECT_TRUE(dialog.UsesControlBlitting());
    const RECT whole{0, 0, 300, 200};
    ASSERT_TRUE(dialog.SetBackgroundBitmap(picture.get(), &whole));
    ASSERT_NE(dialog.GetBackBuffer()->GetHDC(), nullptr);
    // The device context is fetched anew on each call because a resize replaces the back buffer; a
    // handle kept from before would no longer be the current one.
    auto pixel = [&](int x, int y) { return ::GetPixel(dialog.GetBackBuffer()->GetHDC(), x, y); };
    EXPECT_EQ(pixel(100, 100), RGB(0, 0, 180));

    auto face = Solid(60, 30, RGB(250, 220, 0));
    CKV_UniButton button;
    // The button covers (100, 100) but not (50, 50), so the second point shows that composing it
    // leaves the rest of the background alone.
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{90, 90, 150, 120}, &dialog, 300));
    KVButtonImages images;
    images.id = 300;
    images.standard = face.get();
    button.SetImages(images);
    kvtest::Pump();
    EXPECT_EQ(pixel(100, 100), RGB(250, 220, 0)); // the button composed itself into the back buffer
    EXPECT_EQ(pixel(50, 50), RGB(0, 0, 180));
    button.ShowWindow(SW_HIDE); // a hidden button has the background repainted where it was
    EXPECT_EQ(pixel(100, 100), RGB(0, 0, 180));
    button.ShowWindow(SW_SHOW);
    // BlitControl works at once, so the pixel can be checked without pumping for a paint message
    // first.
    dialog.BlitControl(&button);
    EXPECT_EQ(pixel(100, 100), RGB(250, 220, 0));
    // This puts the background back even though the button is still visible; the button returns to
    // the buffer only when it is composed again.
    dialog.RepaintBackgroundFor(&button);
    EXPECT_EQ(pixel(100, 100), RGB(0, 0, 180));
    // Erasing copies the back buffer.
    Canvas canvas(300, 200);
    EXPECT_EQ(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc.GetSafeHdc()), 0), 1);
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(0, 0, 180));
    // A size change makes the back buffer anew for the new size.
    ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER);
    // GetPixel gives CLR_INVALID outside the bitmap. The point (310, 210) lies beyond the old 300
    // by 200 buffer, so a valid colour proves that a larger one was made.
    EXPECT_NE(pixel(310, 210), CLR_INVALID);
    EXPECT_EQ(pixel(10, 10), RGB(0, 0, 180));

    // The background cache: painted once per size and copied on erase.
    SkinnedTestDialog cached;
    ASSERT_TRUE(cached.Make(0, 0, 300, 200));
    cached.InitAppearance(KVBDLG_FLG_CACHE_BACKGROUND | KVBDLG_FLG_SOLIDERASEBKGND, static_cast<COLORREF>(-1), nullptr,
                          nullptr);
    ASSERT_TRUE(cached.SetBackgroundBitmap(picture.get(), &whole));
    // Setting the bitmap does not build the cache; the first size change does. Code that uses the
    // cache must therefore expect null until then.
    EXPECT_EQ(cached.GetBackgroundCache(), nullptr);
    ::SetWindowPos(cached.GetSafeHwnd(), nullptr, 0, 0, 310, 210, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_NE(cached.GetBackgroundCache(), nullptr);
    EXPECT_EQ(::GetPixel(cached.GetBackgroundCache()->GetHDC(), 20, 20), RGB(0, 0, 180));
    Canvas copy(310, 210);
    cached.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(copy.dc.GetSafeHdc()), 0);
    EXPECT_EQ(copy.Pixel(20, 20), RGB(0, 0, 180));
}

// The same dialog is made under two locales, and the font face tells which template was used,
// since only the registered resource names MS Sans Serif.
TEST_F(DesignerTest, CreateUsesTheLocaleTemplateOrFallsBackToTheResource)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    HINSTANCE module = lwplatform::CreateResourceModule("KVNFCHost.dll");
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | DS_SETFONT;
    d.cx = 100;
    d.cy = 50;
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    lwplatform::DialogItemDescription item;
    item.className = "Button";
    item.id = kvdlgtest::kLedId;
    item.style = WS_CHILD | WS_VISIBLE;
    item.cx = 30;
    item.cy = 10;
    d.items = {item};
    const std::vector<BYTE> bytes = lwplatform::BuildDialogTemplate(d);
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(101), 0, bytes.data(), bytes.size()));
    // This handle is shared by the whole process and must point at the module before the dialog is
    // created. It is reset at the end before the module is destroyed, so that it never refers to a
    // dead module.
    AfxSetResourceHandle(module);
    struct Case {
        LCID locale;
        const char* face;
    };
    // Locale 0x0411 has a template of its own that uses Tahoma; 0x0407 has none and falls back to
    // the registered resource.
    const Case cases[] = {{0x0411, "Tahoma"}, {0x0407, "MS Sans Serif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // The locale is set before the dialog is constructed, so it applies whether the template
        // is chosen in the constructor or in Create.
        lwplatform::SetSystemDefaultLCIDForTesting(c.locale);
        CKV_BeautyDialog dialog(101, nullptr, 0x1);
        ASSERT_TRUE(dialog.Create(101, nullptr));
        EXPECT_NE(::GetDlgItem(dialog.GetSafeHwnd(), kvdlgtest::kLedId), nullptr);
        HFONT font = reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT, 0, 0));
        LOGFONT logFont{};
        ASSERT_NE(font, nullptr);
        ::GetObjectA(font, sizeof logFont, &logFont);
        EXPECT_STREQ(logFont.lfFaceName, c.face);
        dialog.DestroyWindow();
    }
    // Takes the locale override back so that tests run later do not inherit it.
    lwplatform::SetSystemDefaultLCIDForTesting(0);
    AfxSetResourceHandle(nullptr);
    lwplatform::DestroyResourceModule(module);
}

TEST_F(DesignerTest, ReportFailureShowsAndEndsAsTheModeSays)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    // With these arguments the failure is reported without ending the dialog, which is why the
    // window must still exist afterwards.
    EXPECT_EQ(dialog.ReportFailure(5, 3, "a", "b"), 1);
    EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
    EXPECT_EQ(dialog.OnSpaceKey(3), 1); // the test dialog's own answer
    // Naming the base class in the call bypasses the override. The base answers 0, the value that
    // lets the space key go on to the ordinary dialog keys.
    EXPECT_EQ(static_cast<CKV_BeautyDialog&>(dialog).CKV_BeautyDialog::OnSpaceKey(3), 0);
}

} // namespace
