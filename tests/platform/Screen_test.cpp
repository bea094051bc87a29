// The screen back end on the offscreen platform: every visible top-level window gets one frameless
// Qt window that follows it, Qt input comes back as window-system input, the close request goes
// through the window system, and the screen queries keep their headless answers.
#include "platform/win32/WinScreen.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

using namespace lwplatform;

namespace {

// SetUp registers this class with ProcScreen. Windows made with it, top-level or child, write to
// the shared log.
const char kClassScreen[] = "ScreenTestWindow";

// One logged message. The window is kept as well, so that a test can tell whether a key reached a
// dialog's field or some other window.
struct SeenScreen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND window = nullptr;
};

// When set, the window destroys itself as soon as it is activated.
HWND g_destroyOnActivate = nullptr;

// The window procedure is a plain function without access to the test object, so the log is shared
// state. SetUp empties it, and tests empty it again before a step whose messages they check by
// position.
std::vector<SeenScreen>& LogScreen()
{
    static std::vector<SeenScreen> log;
    return log;
}

// Logs only the listed messages, so activation, painting and the like do not disturb the expected
// sequences. Everything logged still goes on to DefWindowProcA, which is what turns WM_CLOSE into
// the destruction of the window.
LRESULT CALLBACK ProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && window == g_destroyOnActivate) {
        // Cleared before the call, so that messages sent during the destruction cannot start it a
        // second time.
        g_destroyOnActivate = nullptr;
        DestroyWindow(window);
        // The window is gone by now, so the message is not passed on to the default procedure.
        return 0;
    }
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_MOUSEWHEEL:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_CLOSE:
        LogScreen().push_back({message, wParam, lParam, window});
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Moves input in two steps: Qt's waiting events first become window-system input, then the message
// queue is emptied into the window procedures. TranslateMessage posts WM_CHAR behind a WM_KEYDOWN,
// and the same loop picks it up. Queued input shows in the log only after this has run.
void PumpScreen()
{
    ProcessScreenEvents();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

QRect QRectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // Built from width and height because a RECT's right and bottom lie just outside the window,
    // while QRect's right() and bottom() are the last pixels inside. A window from 100 to 340
    // becomes 240 wide.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class ScreenTest : public ::testing::Test {
protected:
    // The window system, the input state and the clock are put into a known state before the class
    // is registered and the screen started, so a test does not depend on the one before it.
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ProcScreen;
        // A system colour is given as its index plus one, since index 0 would otherwise look like
        // no brush at all.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kClassScreen;
        RegisterClassA(&wc);
        // A failed assertion here keeps the test body from running without a screen.
        ASSERT_TRUE(StartScreen());
        LogScreen().clear();
    }
    void TearDown() override
    {
        // The answer may be a lambda holding a reference to a local of the test body, which has
        // ended by now. It is dropped first, so that nothing in the steps below can call it.
        test::SetDisplayFocusAnswer(nullptr);
        StopScreen();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // The default style has no WS_VISIBLE, so the window starts hidden and has no Qt window until
    // it is shown. The frame is always 240 by 160 at 100, 80, which some tests use for their
    // points.
    HWND MakeTop(const char* name, DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0, HWND owner = nullptr)
    {
        return CreateWindowExA(exStyle, kClassScreen, name, style, 100, 80, 240, 160, owner, nullptr, nullptr, nullptr);
    }
};

} // namespace

TEST_F(ScreenTest, VisibleTopLevelsGetAFramelessQtWindowThatFollowsThem)
{
    EXPECT_TRUE(IsScreenStarted());
    EXPECT_EQ(CurrentWindowHost() != nullptr, true);
    EXPECT_FALSE(ScreenIsDisplay()) << "the tests run on the offscreen platform";

    HWND w = MakeTop("Main window");
    EXPECT_EQ(ScreenWindowOf(w), nullptr) << "hidden windows are not shown";
    ShowWindow(w, SW_SHOW);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isVisible());
    EXPECT_EQ(q->geometry(), QRectOf(w)) << "the whole window, frame included";
    EXPECT_TRUE(q->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(q->title(), QString("Main window"));

    // SWP_NOZORDER makes the null second argument mean nothing. The Qt window is checked with no
    // event processing in between, so it has to follow within the call itself.
    SetWindowPos(w, nullptr, 150, 90, 300, 200, SWP_NOZORDER);
    EXPECT_EQ(q->geometry(), QRect(150, 90, 300, 200));
    SetWindowTextA(w, "Renamed");
    EXPECT_EQ(q->title(), QString("Renamed"));

    HWND child = CreateWindowExA(0, kClassScreen, "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, w, nullptr, nullptr, nullptr);
    EXPECT_EQ(ScreenWindowOf(child), nullptr) << "children are part of their top-level's image";

    // Hiding takes the Qt window away, so q is not used after this line; showing the window again
    // is checked with a new query.
    ShowWindow(w, SW_HIDE);
    EXPECT_EQ(ScreenWindowOf(w), nullptr);
    ShowWindow(w, SW_SHOW);
    EXPECT_NE(ScreenWindowOf(w), nullptr);
    DestroyWindow(w);
    EXPECT_EQ(ScreenWindowOf(w), nullptr);
}

TEST_F(ScreenTest, WindowKindsGetMatchingQtWindowFlags)
{
    HWND owner = MakeTop("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // One style combination and the Qt window type and stay-on-top hint it must lead to. The owner
    // matters only in the rows marked owned.
    struct Case {
        const char* what;
        DWORD style;
        DWORD exStyle;
        bool owned;
        Qt::WindowType type;
        bool onTop;
    };
    const Case cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, 0, false, Qt::Window, false},
        {"tool window on top", WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, false, Qt::Tool, true},
        {"owned popup without caption (a menu)", WS_POPUP | WS_BORDER, 0, true, Qt::ToolTip, false},
        {"popup dialog with caption", WS_POPUP | WS_CAPTION, 0, true, Qt::Window, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // WS_VISIBLE is added to each style, so the Qt window exists as soon as the creation
        // returns.
        HWND w = MakeTop(c.what, c.style | WS_VISIBLE, c.exStyle, c.owned ? owner : nullptr);
        QWindow* q = ScreenWindowOf(w);
        ASSERT_NE(q, nullptr);
        // type() gives only the kind of window without the hints, which is why staying on top is
        // checked separately.
        EXPECT_EQ(q->type(), c.type);
        EXPECT_EQ((q->flags() & Qt::WindowStaysOnTopHint) != 0, c.onTop);
        DestroyWindow(w);
    }
}

TEST_F(ScreenTest, QtInputArrivesAsWindowSystemInput)
{
    HWND w = MakeTop("input", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // Keys go to the window with the focus, so without these two calls the key messages would not
    // reach the log.
    SetActiveWindow(w);
    SetFocus(w);
    POINT clientOrigin{0, 0};
    ClientToScreen(w, &clientOrigin);
    const QRect frame = QRectOf(w);
    // A point 30, 20 into the client area, in the Qt window's own coordinates.
    const QPointF local(clientOrigin.x - frame.x() + 30, clientOrigin.y - frame.y() + 20);
    // The Qt window covers the whole frame, so its top-left corner is the window's own and adding
    // it gives screen coordinates.
    const QPointF global = local + QPointF(frame.topLeft());

    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::NoModifier));
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(q, &press);
    QGuiApplication::sendEvent(q, &release);
    // An angle of 120 is one notch of the wheel, the same unit that WM_MOUSEWHEEL carries, so it
    // is expected back unchanged.
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(q, &wheel);
    QKeyEvent keyDown(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QGuiApplication::sendEvent(q, &keyDown);
    QGuiApplication::sendEvent(q, &keyUp);
    // Only the press is sent, which is why the expected list has no WM_KEYUP for Return.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QGuiApplication::sendEvent(q, &enter);
    // A character with no key of the US layout is typed as text.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    QGuiApplication::sendEvent(q, &accented);
    // All events are sent before the first pump, so the list below also checks that the queue
    // keeps their order.
    PumpScreen();

    std::vector<UINT> messages;
    for (const SeenScreen& s : LogScreen())
        messages.push_back(s.message);
    // Entries 0 to 2 are the mouse, 3 to 5 the letter A down, typed and up, 6 and 7 Return, and 8
    // the accented letter, which brings a WM_CHAR and no key messages.
    const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CHAR,
                                        WM_KEYUP,       WM_KEYDOWN,   WM_CHAR,       WM_CHAR};
    // An assertion and not an expectation, because the checks below read entries up to 8.
    ASSERT_EQ(messages, expected);
    EXPECT_EQ(GET_X_LPARAM(LogScreen()[0].lParam), 30) << "client coordinates";
    EXPECT_EQ(GET_Y_LPARAM(LogScreen()[0].lParam), 20);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(LogScreen()[2].wParam), 120);
    // The key message carries the virtual key, which is the capital letter whatever the shift
    // state; the typed character is in the WM_CHAR after it.
    EXPECT_EQ(LogScreen()[3].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(LogScreen()[4].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(LogScreen()[6].wParam, static_cast<WPARAM>(VK_RETURN));
    // The two UTF-8 bytes C3 A9 decode to 3 * 64 + 41 = 233, which is 0xE9, and the message
    // carries it as one character.
    EXPECT_EQ(LogScreen()[8].wParam, static_cast<WPARAM>(0xE9));
    // The cursor position follows the display's mouse.
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, clientOrigin.x + 30);
    EXPECT_EQ(cursor.y, clientOrigin.y + 20);
}

TEST_F(ScreenTest, KeypadKeysArriveAsTheirVirtualKeys)
{
    HWND w = MakeTop("keypad", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    SetActiveWindow(w);
    SetFocus(w);
    // What the display reports for a keypad key and what must come of it. The comma row expects a
    // point, because the key is recognised as VK_DECIMAL and the character follows from that key,
    // not from the text Qt sent.
    struct Case {
        int key;
        const char* text;
        int vk;
        int character; // the WM_CHAR it types, 0 for none
    };
    // Num Lock on: digits, point and operators; Num Lock off: the cursor keys the digits carry.
    const Case cases[] = {
        {Qt::Key_0, "0", VK_NUMPAD0, '0'},        {Qt::Key_5, "5", VK_NUMPAD5, '5'},
        {Qt::Key_9, "9", VK_NUMPAD9, '9'},        {Qt::Key_Plus, "+", VK_ADD, '+'},
        {Qt::Key_Minus, "-", VK_SUBTRACT, '-'},   {Qt::Key_Asterisk, "*", VK_MULTIPLY, '*'},
        {Qt::Key_Slash, "/", VK_DIVIDE, '/'},     {Qt::Key_Period, ".", VK_DECIMAL, '.'},
        {Qt::Key_Comma, ",", VK_DECIMAL, '.'},    {Qt::Key_Enter, "\r", VK_RETURN, '\r'},
        {Qt::Key_Home, "", VK_HOME, 0},           {Qt::Key_Up, "", VK_UP, 0},
        {Qt::Key_PageDown, "", VK_NEXT, 0},       {Qt::Key_Clear, "", VK_CLEAR, 0},
        {Qt::Key_Insert, "", VK_INSERT, 0},       {Qt::Key_Delete, "", VK_DELETE, 0},
    };
    for (const Case& c : cases) {
        LogScreen().clear();
        // KeypadModifier is what sets these keys apart: the same Key_Plus without it is the main
        // keyboard's plus, as the end of this test checks.
        QKeyEvent down(QEvent::KeyPress, c.key, Qt::KeypadModifier, c.text);
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::KeypadModifier, c.text);
        QGuiApplication::sendEvent(q, &down);
        QGuiApplication::sendEvent(q, &up);
        PumpScreen();
        std::vector<SeenScreen> keys;
        // Stays 0 when no WM_CHAR arrives, which matches the 0 in the rows of the cursor keys.
        int typed = 0;
        for (const SeenScreen& s : LogScreen()) {
            if (s.message == WM_CHAR)
                typed = static_cast<int>(s.wParam);
            else
                keys.push_back(s);
        }
        // Without the characters, just the key going down and up may remain. The assertion guards
        // the two indexes below.
        ASSERT_EQ(keys.size(), 2u) << "key " << c.key;
        EXPECT_EQ(keys[0].message, static_cast<UINT>(WM_KEYDOWN)) << "key " << c.key;
        EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(c.vk)) << "key " << c.key;
        EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(c.vk)) << "key " << c.key;
        EXPECT_EQ(typed, c.character) << "key " << c.key;
    }
    // The Num Lock key itself, and the main keyboard's plus, which stays a character key.
    LogScreen().clear();
    QKeyEvent numLock(QEvent::KeyPress, Qt::Key_NumLock, Qt::NoModifier, "");
    QGuiApplication::sendEvent(q, &numLock);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, "+");
    QGuiApplication::sendEvent(q, &plus);
    PumpScreen();
    ASSERT_GE(LogScreen().size(), 2u);
    EXPECT_EQ(LogScreen()[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(LogScreen()[0].wParam, static_cast<WPARAM>(VK_NUMLOCK));
    // Characters are compared here too, without a clash: a typed plus is 0x2B, while VK_ADD is
    // 0x6B.
    for (const SeenScreen& s : LogScreen())
        EXPECT_NE(s.wParam, static_cast<WPARAM>(VK_ADD)) << "the main keyboard's plus is no keypad key";
    // Only the press of Num Lock was sent above, so the key is released here and not left down in
    // the input state.
    InjectKey(VK_NUMLOCK, false);
}

TEST_F(ScreenTest, DisplayCloseRequestGoesThroughTheWindowSystem)
{
    HWND w = MakeTop("closing", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // The back end refuses Qt's close and asks the window system instead. The window therefore
    // still exists here; the pump below delivers WM_CLOSE, and its default handling ends both
    // windows.
    EXPECT_FALSE(q->close()) << "the Qt window itself does not close";
    PumpScreen();
    ASSERT_FALSE(LogScreen().empty());
    EXPECT_EQ(LogScreen().back().message, static_cast<UINT>(WM_CLOSE));
    EXPECT_FALSE(IsWindow(w)) << "the default handling of WM_CLOSE destroyed it";
    EXPECT_EQ(ScreenWindowOf(w), nullptr);
}

TEST_F(ScreenTest, ActivationByTheDisplayReachesTheWindowSystem)
{
    HWND a = MakeTop("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = MakeTop("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetActiveWindow(a);
    // sendEvent does not take ownership, so this one event on the stack can be sent again and
    // again.
    QEvent activate(QEvent::WindowActivate);
    QGuiApplication::sendEvent(ScreenWindowOf(b), &activate);
    EXPECT_EQ(GetActiveWindow(), b);

    // A window b owns (a drop-down a click on b opened) stays active when the display reports
    // b's activation late; another window's report still takes the activation.
    HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "drop-down", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, b,
                                 nullptr, nullptr, nullptr);
    // The class is STATIC, so this window's messages do not pass through ProcScreen.
    ASSERT_NE(popup, nullptr);
    SetActiveWindow(popup);
    QGuiApplication::sendEvent(ScreenWindowOf(b), &activate);
    EXPECT_EQ(GetActiveWindow(), popup);
    QGuiApplication::sendEvent(ScreenWindowOf(a), &activate);
    EXPECT_EQ(GetActiveWindow(), a);
    DestroyWindow(popup);
    // The same report that was ignored while the drop-down was active works again once the
    // drop-down is gone.
    QGuiApplication::sendEvent(ScreenWindowOf(b), &activate);
    EXPECT_EQ(GetActiveWindow(), b);

    // A disabled window (held by a modal box) is not activated by the display.
    EnableWindow(a, FALSE);
    QGuiApplication::sendEvent(ScreenWindowOf(a), &activate);
    EXPECT_EQ(GetActiveWindow(), b);
    EnableWindow(a, TRUE);

    // A window whose procedure destroys it on activation, from inside the Qt window's own event.
    g_destroyOnActivate = a;
    // Fetched before the event, since the lookup answers null once the window is destroyed. The
    // pointer stays usable for the late press because the Qt window is not deleted until events
    // are processed.
    QWindow* qa = ScreenWindowOf(a);
    ASSERT_NE(qa, nullptr);
    QGuiApplication::sendEvent(qa, &activate);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(ScreenWindowOf(a), nullptr);
    // Later events for the gone window are dropped (this point would land in b's client area),
    // and the Qt window is deleted in the loop.
    LogScreen().clear();
    // Window b covers 100 to 339 across and 80 to 239 down, so a press at 200, 150 that was passed
    // on by position would show up in the log.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), QPointF(200, 150), Qt::LeftButton,
                      Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::NoModifier));
    QGuiApplication::sendEvent(qa, &press);
    // The Qt window may be deleted here, so qa must not be used from this line on.
    ProcessScreenEvents();
    PumpScreen();
    EXPECT_TRUE(LogScreen().empty());
}

// The display takes the keyboard from the program and gives it back to the window behind a modal
// dialog, by activating that window or by a key typed there: the dialog is active again with the
// focus in its field, and the key reaches the field. While one of the program's windows still has
// the display's keyboard (the toolkit only guessed that none has) nothing is undone, and a report
// the display has overtaken already activates nothing.
TEST_F(ScreenTest, TheDisplaysKeyboardComingBackGivesTheDialogItsActivationAndFocusBack)
{
    HWND main = MakeTop("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND dialog = MakeTop("dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND field = CreateWindowExA(0, kClassScreen, "field", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, dialog, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    // Disabling the window behind is what makes the dialog modal: the display may give that window
    // the keyboard, but it cannot become active itself.
    EnableWindow(main, FALSE);
    ASSERT_EQ(GetActiveWindow(), dialog);
    HWND displayFocus = dialog;
    // The lambda reads the variable at each call, so assigning displayFocus below changes who
    // seems to hold the display's keyboard. TearDown removes it, because the variable ends with
    // this test.
    test::SetDisplayFocusAnswer([&] { return displayFocus; });
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);

    // The capture is set so that the check below shows a wrongly reported deactivation leaves it
    // alone, along with activation and focus.
    SetCapture(field);
    QGuiApplication::sendEvent(ScreenWindowOf(dialog), &deactivate);
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(GetCapture(), field);

    const struct {
        const char* name;
        bool byKey;
    } returns[] = {{"the window behind activated", false}, {"a key typed in the window behind", true}};
    for (const auto& r : returns) {
        SCOPED_TRACE(r.name);
        // Now none of the program's windows has the display's keyboard, so the same deactivation
        // event is taken as real and activation, focus and capture all go.
        displayFocus = nullptr;
        QGuiApplication::sendEvent(ScreenWindowOf(dialog), &deactivate);
        EXPECT_EQ(GetActiveWindow(), nullptr);
        EXPECT_EQ(GetFocus(), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);

        // Reported late: the display gives the keyboard to the dialog by now.
        displayFocus = dialog;
        QGuiApplication::sendEvent(ScreenWindowOf(main), &activate);
        EXPECT_EQ(GetActiveWindow(), nullptr);

        // The display now names the window behind. It is disabled, so the activation has to end up
        // at the dialog, and the focus at the field that had it before.
        displayFocus = main;
        LogScreen().clear();
        if (r.byKey) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
            QGuiApplication::sendEvent(ScreenWindowOf(main), &press);
        } else {
            QGuiApplication::sendEvent(ScreenWindowOf(main), &activate);
        }
        EXPECT_EQ(GetActiveWindow(), dialog);
        EXPECT_EQ(GetFocus(), field);
        // Run in both rounds, so that no message is left over for the next one.
        PumpScreen();
        if (r.byKey) {
            ASSERT_FALSE(LogScreen().empty()) << "the key was lost";
            // The key was sent to the Qt window of main, yet its first message must belong to the
            // field: the focus has to be back before the key is handed on.
            EXPECT_EQ(LogScreen().front().window, field);
            EXPECT_EQ(LogScreen().front().message, static_cast<UINT>(WM_KEYDOWN));
        }
    }
    EnableWindow(main, TRUE);
}

TEST_F(ScreenTest, MovesFromEitherSideStayInStep)
{
    HWND w = MakeTop("moving", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // The display moved the window (a window manager): the window system follows.
    q->setPosition(300, 200);
    // The new position comes to the window system as a Qt event, so it is seen only after events
    // are processed.
    ProcessScreenEvents();
    EXPECT_EQ(QRectOf(w).topLeft(), QPoint(300, 200));
    EXPECT_EQ(q->geometry(), QRectOf(w));

    // A caption drag tracked by the window system (no window manager here): the Qt window follows.
    const QRect before = QRectOf(w);
    // Five pixels below the upper frame is inside the caption, and the middle of its width keeps
    // clear of the buttons at its ends.
    const int y = before.y() + GetSystemMetrics(SM_CYFRAME) + 5;
    const int x = before.x() + before.width() / 2;
    InjectMouseButton(MouseButton::Left, true, x, y);
    // Pumped after every step, so that the press has started the drag before the movement arrives.
    PumpScreen();
    InjectMouseMove(x + 40, y + 25);
    PumpScreen();
    InjectMouseButton(MouseButton::Left, false, x + 40, y + 25);
    PumpScreen();
    // The window moves by as much as the mouse did: from 300, 200 to 340, 225.
    EXPECT_EQ(QRectOf(w).topLeft(), before.topLeft() + QPoint(40, 25));
    EXPECT_EQ(q->geometry(), QRectOf(w));
}

TEST_F(ScreenTest, ScreenQueriesKeepHeadlessAnswersOffscreen)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 768);
    // Starts at -1, so that a call that wrote nothing could not pass for the expected 0, 0.
    POINT cursor{-1, -1};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 0);
    EXPECT_EQ(cursor.y, 0);
}

TEST_F(ScreenTest, CursorShapeReachesTheQtWindows)
{
    HWND w = MakeTop("cursor", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // SetCursor answers the cursor it replaces, which is put back at the end. The Qt window must
    // take each shape at once, without a pump.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(q->cursor().shape(), Qt::WaitCursor);
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_EQ(q->cursor().shape(), Qt::IBeamCursor);
    SetCursor(previous);
}

TEST_F(ScreenTest, StoppingLeavesTheWindowsAndStartingShowsThemAgain)
{
    HWND w = MakeTop("kept", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(ScreenWindowOf(w), nullptr);
    // Stopping removes only the Qt side. Starting again has to find the windows that are already
    // visible and give each a new Qt window, so the earlier pointer is of no use.
    StopScreen();
    EXPECT_FALSE(IsScreenStarted());
    EXPECT_EQ(CurrentWindowHost(), nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(ScreenWindowOf(w), nullptr);
    ASSERT_TRUE(StartScreen());
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->geometry(), QRectOf(w));
}

namespace {

// A drop target that records what reaches it and accepts copies.
struct RecordingTarget final : IDropTarget {
    std::vector<std::string> log;
    std::string text;
    // Starts at 1 for the test's own reference. The object is a local variable, so Release only
    // counts and does not delete it at 0.
    ULONG refs = 1;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // The effect comes in as what the source offers and goes out as what the target takes. Masking
    // it keeps a copy only if one was offered: copy and move, 1 | 2, become 1.
    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override
    {
        log.push_back("enter " + std::to_string(p.x) + "," + std::to_string(p.y) + ((keys & MK_CONTROL) ? " ctrl" : ""));
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        log.push_back("over");
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        log.push_back("leave");
        return S_OK;
    }
    // Asks for the text in global memory. If the data has no such format, text stays empty but the
    // drop is still accepted.
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        log.push_back("drop");
        FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) == S_OK) {
            // The assignment copies up to the terminating null, so it has to happen while the
            // memory is locked and before the medium is released.
            text = static_cast<const char*>(GlobalLock(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
};

} // namespace

TEST_F(ScreenTest, DragsFromTheDisplayReachTheDropTargetUnderTheCursor)
{
    HWND w = MakeTop("Drop here");
    SetWindowPos(w, nullptr, 100, 50, 300, 200, SWP_NOZORDER);
    ShowWindow(w, SW_SHOW);
    // RegisterDragDrop needs OLE initialised on this thread; OleUninitialize at the end balances
    // this call.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(w, &target), S_OK);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);

    QMimeData mime;
    mime.setText("dragged in");
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // Control is held only on entering, so it must appear in the first log entry.
    QDragEnterEvent enter(QPoint(40, 60), offered, &mime, Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::ControlModifier));
    QGuiApplication::sendEvent(q, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Both copy and move are offered, and the target's narrowed effect has to come back to Qt as
    // the copy action.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(50, 60), offered, &mime, Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::NoModifier));
    QGuiApplication::sendEvent(q, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(50, 60), offered, &mime, Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::NoModifier));
    QGuiApplication::sendEvent(q, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    // Points arrive in screen coordinates, placed by the window's own rectangle.
    ASSERT_GE(target.log.size(), 3u);
    // The window stands at 100, 50, so the point 40, 60 becomes 140, 110.
    EXPECT_EQ(target.log.front(), "enter 140,110 ctrl");
    // Only the first and last entries are fixed; how many "over" entries come between them is left
    // open.
    EXPECT_EQ(target.log.back(), "drop");
    EXPECT_EQ(target.text, "dragged in");

    // A drag that leaves reaches the target as a leave.
    target.log.clear();
    QDragEnterEvent again(QPoint(10, 10), offered, &mime, Qt::MouseButtons(Qt::LeftButton), Qt::KeyboardModifiers(Qt::NoModifier));
    QGuiApplication::sendEvent(q, &again);
    QDragLeaveEvent leave;
    QGuiApplication::sendEvent(q, &leave);
    // The point 10, 10 becomes 110, 60. No move was sent, so no "over" may appear between the two.
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter 110,60", "leave"}));
    // The registration refers to the local target, so it is removed before that object goes out of
    // scope.
    RevokeDragDrop(w);
    DestroyWindow(w);
    OleUninitialize();
}
