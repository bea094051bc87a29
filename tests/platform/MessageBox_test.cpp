// Message boxes: the modality of a box (task-modal boxes disable every top-level window while the
// hook answers; a box with an owner disables the owner) and the real box window answered by
// injected keys and clicks.
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinMessageBox.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

const char kTopClass[] = "MessageBoxTestTop";

// Runs in each SetUp, after the window system was reset, so that MakeTop and the child window in
// the modality test find the class. The result of the registration is not checked here.
void RegisterTopClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    // A class background may be a system colour index cast to a brush handle. The 1 is added
    // because index 0 would otherwise look like a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kTopClass;
    RegisterClassA(&wc);
}

// Only x varies; y is 10 and the size 200 x 150. Callers keep at least 210 between their x values,
// so windows at 10, 220 and 430 end at 210, 420 and 630 and do not overlap.
HWND MakeTop(const char* name, int x, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
{
    return CreateWindowExA(0, kTopClass, name, style, x, 10, 200, 150, nullptr, nullptr, nullptr, nullptr);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        RegisterTopClass();
        // Both setters return the handler they replace, which is kept for TearDown. With null in
        // place of both, a box opens its real window unless the test installs a hook of its own.
        m_hook = SetMessageBoxHook(nullptr);
        m_presenter = SetMessageBoxPresenter(nullptr);
    }
    void TearDown() override
    {
        // Some tests leave their idle hook installed. Its lambda refers to locals of the finished
        // test, so it has to go before another box can call it.
        test::SetModalIdleHook(nullptr);
        test::UseRealClock();
        SetMessageBoxHook(m_hook);
        SetMessageBoxPresenter(m_presenter);
        test::ResetWindowSystem();
        test::ResetInputState();
    }

    // Handlers that were installed before the test. SetUp fills both fields and TearDown puts them
    // back.
    MessageBoxHandler m_hook;
    MessageBoxHandler m_presenter;
};

// Finds an open box by its window class and exact caption, or gives null. Tests use this both to
// reach the box and to prove that it is gone.
HWND FindBox(const char* caption)
{
    return FindWindowA("LwMessageBox", caption);
}

// Gives the client area in coordinates of the window's own image, frame included. The shift is the
// distance between the two origins on the screen: a window at (100, 50) whose client area starts
// at (104, 73) gives a rectangle starting at (4, 23).
RECT ClientInWindow(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT frame{};
    GetWindowRect(window, &frame);
    OffsetRect(&client, origin.x - frame.left, origin.y - frame.top);
    return client;
}

// Number of dark pixels (text) in a rectangle of the window's composed image.
int DarkPixels(HWND window, const RECT& r)
{
    // The image only shows what was already drawn, so outstanding paints are carried out before it
    // is fetched.
    PaintPendingWindows();
    // Without an image the result is -1, which a caller can tell from a picture with no dark pixel
    // and which fails a "more than" check.
    const QImage* image = TopLevelImage(window);
    if (!image)
        return -1;
    int dark = 0;
    // The loops stop at the right and bottom edges of the image. The left and top are taken as
    // given, so the rectangle must not start at a negative position.
    for (int y = r.top; y < r.bottom && y < image->height(); ++y)
        for (int x = r.left; x < r.right && x < image->width(); ++x) {
            const QRgb p = image->pixel(x, y);
            // All three channels must be low. Pure blue (0, 0, 255) is therefore not counted,
            // while black text and its darker smoothed edges are.
            if (qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80)
                ++dark;
        }
    return dark;
}

} // namespace

TEST_F(MessageBoxTest, HookedBoxDisablesTheWindowsItsModalityNames)
{
    struct Case {
        const char* what;
        int ownerIndex; // -1: no owner; 3: the child of window 0
        UINT type;
        // Expected state of windows a, b and c, in that order, while the hook runs.
        bool disabledWhileOpen[3];
    };
    // The row with the child window expects window a to be disabled: a child cannot carry the
    // modality itself, so its top-level window does. The last row shows that without an owner and
    // without a modal flag nothing is disabled.
    const Case cases[] = {
        {"task-modal without owner", -1, MB_OK | MB_TASKMODAL, {true, true, true}},
        {"system-modal", -1, MB_OK | MB_SYSTEMMODAL, {true, true, true}},
        {"application-modal with owner", 1, MB_YESNO, {false, true, false}},
        {"owner given as a child window", 3, MB_OK, {true, false, false}},
        {"no owner, not task-modal", -1, MB_OK, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND tops[3] = {MakeTop("a", 10), MakeTop("b", 220), MakeTop("c", 430)};
        HWND child = CreateWindowExA(0, kTopClass, "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, tops[0], nullptr,
                                     nullptr, nullptr);
        // Disabled from the start. It checks that closing a box enables only the windows which
        // that box disabled, not every window it finds.
        HWND disabledBefore = MakeTop("already disabled", 600, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_DISABLED);
        HWND owner = c.ownerIndex < 0 ? nullptr : c.ownerIndex == 3 ? child : tops[c.ownerIndex];

        std::vector<bool> seen;
        int calls = 0;
        // The hook runs inside MessageBoxA, while the windows are disabled, so their state has to
        // be recorded here; after the call they are enabled again.
        SetMessageBoxHook([&](const MessageBoxRequest& r) {
            ++calls;
            // The request carries the owner as the caller passed it. In the child row this is the
            // child, although its top-level window is the one disabled.
            EXPECT_EQ(r.owner, owner);
            for (HWND t : tops)
                seen.push_back(!IsWindowEnabled(t));
            // IDNO is returned even for the MB_OK rows, which have no such button. This shows that
            // the hook's answer reaches the caller unchanged.
            return IDNO;
        });
        EXPECT_EQ(MessageBoxA(owner, "text", "caption", c.type), IDNO);
        EXPECT_EQ(calls, 1);
        // An assertion that ends the test, because the loop below indexes three elements.
        ASSERT_EQ(seen.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[i], c.disabledWhileOpen[i]) << "window " << i << " while open";
            EXPECT_TRUE(IsWindowEnabled(tops[i])) << "window " << i << " after the box";
        }
        EXPECT_FALSE(IsWindowEnabled(disabledBefore)) << "a window disabled before stays disabled";
        // The lambda refers to variables of this pass of the loop, so it is removed before they go
        // out of scope. The child needs no call of its own below, since it is destroyed with its
        // parent.
        SetMessageBoxHook(nullptr);
        for (HWND t : tops)
            DestroyWindow(t);
        DestroyWindow(disabledBefore);
    }
}

TEST_F(MessageBoxTest, NestedTaskModalBoxesRestoreOnlyWhatTheyDisabled)
{
    HWND a = MakeTop("a", 10);
    HWND b = MakeTop("b", 220);
    int depth = 0;
    std::vector<bool> innerSeen;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        // The outer box calls the hook with depth 1, and the inner MessageBoxA re-enters the same
        // hook with depth 2, which answers at once. The inner box finds a and b already disabled,
        // so it has nothing to enable when it ends.
        if (++depth == 1) {
            MessageBoxA(nullptr, "inner", "inner", MB_OK | MB_TASKMODAL);
            // The inner box ended: the outer one still holds the windows disabled.
            innerSeen = {!IsWindowEnabled(a), !IsWindowEnabled(b)};
        }
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "outer", "outer", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_EQ(innerSeen, (std::vector<bool>{true, true}));
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
}

TEST_F(MessageBoxTest, RealBoxIsAWindowWithCaptionTextAndButtons)
{
    HWND main = MakeTop("main", 10);
    bool checked = false;
    // The box runs its own message loop inside MessageBoxA and calls this hook when it is idle.
    // True means that input was supplied and the loop should go on; false means that there is
    // nothing more to feed.
    test::SetModalIdleHook([&] {
        if (checked)
            return false;
        checked = true;
        HWND box = FindBox("Debug message");
        EXPECT_NE(box, nullptr);
        // A plain check and return, because the fatal ASSERT macros return void and cannot be used
        // in a lambda that returns bool.
        if (!box)
            return false;
        EXPECT_TRUE(IsWindowVisible(box));
        EXPECT_TRUE(IsWindowEnabled(box));
        EXPECT_FALSE(IsWindowEnabled(main)) << "task-modal box disables the other windows";
        EXPECT_EQ(GetActiveWindow(), box);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE));
        // WS_CAPTION consists of two bits, so the whole mask is compared. A test for non-zero
        // would accept a window with only a border.
        EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
        // Text drawn in the client area above the buttons, and the button row below it.
        RECT client = ClientInWindow(box);
        RECT upper = client;
        // Only the upper half is searched, which keeps the button labels at the bottom from
        // counting as message text.
        upper.bottom = client.top + (client.bottom - client.top) / 2;
        EXPECT_GT(DarkPixels(box, upper), 20) << "the message text is drawn";
        InjectKeyPress(VK_RETURN);
        return true;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "skin (12)\n\nUnknown skin", "Debug message", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(FindBox("Debug message"), nullptr) << "the box window is gone";
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(MessageBoxTest, RealBoxAnswersKeysAndClicks)
{
    struct Case {
        const char* what;
        UINT type;
        std::vector<std::function<void(HWND)>> steps; // one step per idle turn
        int answer;
    };
    // The factories return closures that run later, from the idle hook, so they capture their
    // argument by value.
    auto key = [](int vk) { return [vk](HWND) { InjectKeyPress(vk); }; };
    auto text = [](const char* t) { return [t](HWND) { InjectText(t); }; };
    // Clicks a button of a row of `count` standard-width buttons (75 wide, 6 apart, centred,
    // 12 pixels above the bottom edge).
    auto clickButton = [](int index, int count) {
        return [index, count](HWND box) {
            RECT client{};
            GetClientRect(box, &client);
            // With two buttons the row is 2 * 75 + 6 = 156 wide. In a client area 300 wide it
            // starts at 72, and the button with index 1 covers 153 to 228, so the click goes to x
            // = 72 + 81 + 37 = 190, its middle.
            const int row = count * 75 + (count - 1) * 6;
            const int x = (client.right - row) / 2 + index * 81 + 37;
            const int y = client.bottom - 12 - 11;
            POINT p{x, y};
            ClientToScreen(box, &p);
            InjectMouseClick(MouseButton::Left, p.x, p.y);
        };
    };
    // A press on a button that is released elsewhere answers nothing.
    auto pressAndSlideOff = [](HWND box) {
        RECT client{};
        GetClientRect(box, &client);
        POINT on{client.right / 2, client.bottom - 12 - 11};
        POINT off{client.right / 2, 5};
        ClientToScreen(box, &on);
        ClientToScreen(box, &off);
        InjectMouseButton(MouseButton::Left, true, on.x, on.y);
        InjectMouseMove(off.x, off.y);
        InjectMouseButton(MouseButton::Left, false, off.x, off.y);
    };
    // Where a row has several steps, the earlier ones must leave the box open. Esc on Yes/No is
    // followed by Enter, which still finds Yes as the default. Two Tabs go from Yes over No to
    // Cancel, and Left from Abort wraps round to Ignore.
    const Case cases[] = {
        {"Enter takes the default button", MB_YESNO | MB_DEFBUTTON2, {key(VK_RETURN)}, IDNO},
        {"Esc cancels", MB_OKCANCEL, {key(VK_ESCAPE)}, IDCANCEL},
        {"Esc on a lone OK answers OK", MB_OK | MB_ICONERROR, {key(VK_ESCAPE)}, IDOK},
        {"Esc does nothing without Cancel", MB_YESNO, {key(VK_ESCAPE), key(VK_RETURN)}, IDYES},
        {"Tab moves to the next button", MB_YESNOCANCEL, {key(VK_TAB), key(VK_TAB), key(VK_RETURN)}, IDCANCEL},
        {"Left wraps to the last button", MB_ABORTRETRYIGNORE, {key(VK_LEFT), key(VK_RETURN)}, IDIGNORE},
        {"a button's letter answers", MB_YESNO | MB_ICONQUESTION, {text("n")}, IDNO},
        {"a click on the second button", MB_RETRYCANCEL | MB_ICONWARNING, {clickButton(1, 2)}, IDCANCEL},
        {"a click on the first button", MB_YESNOCANCEL, {clickButton(0, 3)}, IDYES},
        {"a click on the third button", MB_YESNOCANCEL | MB_ICONINFORMATION, {clickButton(2, 3)}, IDCANCEL},
        {"a press released off the button", MB_OKCANCEL, {pressAndSlideOff, key(VK_ESCAPE)}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t step = 0;
        test::SetModalIdleHook([&] {
            HWND box = FindBox("Question");
            if (!box || step >= c.steps.size())
                return false;
            // One step is run per idle turn, so the box handles each key before the next one
            // arrives. The counter moves on before the step is called.
            c.steps[step++](box);
            return true;
        });
        EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Question", c.type), c.answer);
        // Catches a box that closed too early: if Esc had ended the Yes/No box, only one of its
        // two steps would have run.
        EXPECT_EQ(step, c.steps.size());
        EXPECT_EQ(FindBox("Question"), nullptr);
        // The hook refers to this row's counter, and the input state must not carry over, so both
        // are cleared before the next row.
        test::SetModalIdleHook(nullptr);
        test::ResetInputState();
    }
}

// The buttons speak the program's language: in Dutch "&Ja" answers to its letter and "&Nee" to
// Enter as the default; an unknown language gets English.
TEST_F(MessageBoxTest, ButtonsSpeakTheLanguageTheProgramNamed)
{
    struct Case {
        LANGID language;
        const char* typed;
        int answer;
    };
    const Case cases[] = {
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), "j", IDYES},
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), "n", IDNO},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), "y", IDYES},
        {MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), "y", IDYES},
    };
    // The language is a setting shared by the whole program. The checks up to the restore below
    // are non-fatal, so a failing one does not skip it.
    const LANGID saved = DialogTextLanguage();
    for (const Case& c : cases) {
        SetDialogTextLanguage(c.language);
        bool typed = false;
        test::SetModalIdleHook([&] {
            if (typed || !FindBox("Vraag"))
                return false;
            typed = true;
            // Only the letter is typed and no Enter follows, so the answer has to come from the
            // letter marked in the button's label.
            InjectText(c.typed);
            return true;
        });
        EXPECT_EQ(MessageBoxA(nullptr, "Opslaan?", "Vraag", MB_YESNO), c.answer) << c.typed << " " << c.language;
        test::SetModalIdleHook(nullptr);
        test::ResetInputState();
    }
    SetDialogTextLanguage(saved);
    // Every text has both languages, and the Dutch ones are translated.
    for (int i = 0; i < static_cast<int>(DialogText::Count); ++i) {
        // The cast relies on the enumerators running from 0 without gaps, with Count as the last
        // one.
        const auto t = static_cast<DialogText>(i);
        EXPECT_STRNE(DialogTextIn(t, false), "") << i;
        EXPECT_STRNE(DialogTextIn(t, true), "") << i;
        // Ok is left out of the comparison because its label may read the same in both languages.
        if (t != DialogText::Ok) {
            EXPECT_STRNE(DialogTextIn(t, true), DialogTextIn(t, false)) << i;
        }
    }
}

TEST_F(MessageBoxTest, RealBoxWithOwnerDisablesOwnerAndReturnsActivation)
{
    HWND owner = MakeTop("owner", 10);
    HWND other = MakeTop("other", 300);
    // The other window was created later, so the owner is made active explicitly. The last check
    // then shows that activation returns to it.
    SetActiveWindow(owner);
    bool ownerDisabled = false;
    bool otherEnabled = false;
    test::SetModalIdleHook([&] {
        HWND box = FindBox("Owned");
        if (!box)
            return false;
        // Both flags start as false and are checked after the box closes, so the test also fails
        // if the hook never found the box.
        ownerDisabled = !IsWindowEnabled(owner);
        otherEnabled = IsWindowEnabled(other) != FALSE;
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
        InjectKeyPress(VK_RETURN);
        return true;
    });
    EXPECT_EQ(MessageBoxA(owner, "text", "Owned", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxTest, UnansweredBoxGivesTheDefaultButtonAndLeavesNoWindow)
{
    HWND main = MakeTop("main", 10);
    // The idle hook feeds nothing: on the manual clock nobody can answer, so the loop gives up.
    int turns = 0;
    test::SetModalIdleHook([&] {
        ++turns;
        return false;
    });
    // The third button of Yes/No/Cancel is Cancel, so giving up answers IDCANCEL. A single idle
    // turn that supplies nothing is enough to end the loop.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "Lonely", MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL), IDCANCEL);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(FindBox("Lonely"), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main));
}
