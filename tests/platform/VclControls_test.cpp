// Controls of the class library: parenting and the ownership rule, alignment (an embedded form
// included), size constraints, mouse events with their shift byte, OnClick and OnDblClick, the
// WindowProc hook, OnResize, hints and cursors.
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

class VclControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
    }
    void TearDown() override
    {
        Application->CancelHint();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // A borderless form at (100, 100), 300 x 200, shown.
    static void ShowAt100(TForm& form)
    {
        form.SetBorderStyle(bsNone);
        form.SetBounds(100, 100, 300, 200);
        form.Show();
    }

    // A custom control of the form at the given client bounds.
    static TCustomControl* AddControl(TForm& form, int left, int top, int width, int height)
    {
        auto* control = new TCustomControl(&form);
        control->SetBounds(left, top, width, height);
        control->SetParent(&form);
        return control;
    }
};

int PumpVclControls()
{
    MSG msg;
    int n = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && n < 10000) {
        ++n;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return n;
}

// A custom control that counts its destruction.
class Counted : public TCustomControl {
public:
    Counted(TComponent* owner, int& deaths) : TCustomControl(owner), m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }

private:
    int& m_deaths;
};

// A custom control whose window class has no cursor (the owner sets the cursor itself).
class NoClassCursor : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    AnsiString ClassName() const override { return "NoClassCursor"; }

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Cursor = nullptr;
    }
};

RECT RectInParent(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(VclControlsTest, ParentDestroysItsChildrenAndAChildLeavesItsParent)
{
    int deaths = 0;
    auto* form = new TForm(nullptr);
    ShowAt100(*form);
    // Children without owner, one owned by the form as well: each dies exactly once.
    auto* a = new Counted(nullptr, deaths);
    auto* b = new Counted(form, deaths);
    auto* c = new Counted(nullptr, deaths);
    a->SetParent(form);
    b->SetParent(form);
    c->SetParent(a); // a grandchild
    EXPECT_EQ(form->ControlCount(), 2);
    EXPECT_EQ(a->Parent(), form);
    ASSERT_TRUE(c->HandleAllocated());
    EXPECT_EQ(GetParent(c->Handle()), a->Handle());
    EXPECT_EQ(GetParent(a->Handle()), form->Handle());

    // A child deleted first leaves its parent's list.
    HWND bh = b->Handle();
    delete b;
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(IsWindow(bh));
    EXPECT_EQ(form->ControlCount(), 1);
    EXPECT_EQ(form->ComponentCount(), 0);

    // Taking a child out of its parent keeps it alive, without window.
    auto* d = new Counted(nullptr, deaths);
    d->SetParent(form);
    HWND dh = d->Handle();
    d->SetParent(nullptr);
    EXPECT_EQ(form->ControlCount(), 1);
    EXPECT_FALSE(IsWindow(dh));
    EXPECT_FALSE(d->HandleAllocated());

    // The parent's deletion takes the children and grandchildren with it.
    HWND ch = c->Handle();
    delete form;
    EXPECT_EQ(deaths, 3);
    EXPECT_FALSE(IsWindow(ch));
    delete d;
    EXPECT_EQ(deaths, 4);
}

TEST_F(VclControlsTest, ClientAlignFollowsTheParentAndAnEmbeddedFormFillsItsHost)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* top = new TCustomControl(&form);
    top->SetHeight(30);
    top->SetParent(&form);
    top->SetAlign(alTop);
    auto* host = new TCustomControl(&form);
    host->SetParent(&form);
    host->SetAlign(alClient);
    EXPECT_EQ(host->BoundsRect().top, 30);
    EXPECT_EQ(host->Width(), 300);
    EXPECT_EQ(host->Height(), 170);

    // A form put into another control: a child window filling the host, following its size.
    auto* embedded = new TForm(nullptr);
    embedded->SetBorderStyle(bsNone);
    embedded->SetParent(host);
    embedded->SetAlign(alClient);
    embedded->Show();
    ASSERT_TRUE(embedded->HandleAllocated());
    HWND eh = embedded->Handle();
    EXPECT_EQ(GetParent(eh), host->Handle());
    EXPECT_TRUE(GetWindowLongA(eh, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(eh));
    RECT r = RectInParent(eh);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 170);

    form.SetBounds(100, 100, 400, 250);
    r = RectInParent(eh);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_EQ(embedded->Width(), 400);
    // The embedded form dies with its host.
}

TEST_F(VclControlsTest, ConstraintsClampSetBoundsAndAlignment)
{
    struct Case {
        const char* name;
        int minW, minH, maxW, maxH;
        int w, h;
        int expectW, expectH;
    };
    const Case cases[] = {
        {"no limits", 0, 0, 0, 0, 70000, 3, 70000, 3},
        {"below the minimum", 50, 40, 0, 0, 10, 5, 50, 40},
        {"above the maximum", 0, 0, 120, 60, 500, 400, 120, 60},
        {"inside", 20, 20, 200, 200, 80, 90, 80, 90},
        {"min equals max", 64, 32, 64, 32, 1, 1000, 64, 32},
        {"negative size", 0, 0, 0, 0, -5, -5, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool withWindow : {false, true}) {
            TForm form(nullptr);
            if (withWindow)
                ShowAt100(form);
            auto* control = new TCustomControl(&form);
            control->SetParent(&form);
            control->Constraints()->SetMinWidth(c.minW);
            control->Constraints()->SetMinHeight(c.minH);
            control->Constraints()->SetMaxWidth(c.maxW);
            control->Constraints()->SetMaxHeight(c.maxH);
            control->SetBounds(3, 4, c.w, c.h);
            EXPECT_EQ(control->Width(), c.expectW) << c.name << " window " << withWindow;
            EXPECT_EQ(control->Height(), c.expectH) << c.name << " window " << withWindow;
            EXPECT_EQ(control->Left(), 3) << c.name;
            if (withWindow) {
                RECT r = RectInParent(control->Handle());
                EXPECT_EQ(r.right - r.left, c.expectW) << c.name;
                EXPECT_EQ(r.bottom - r.top, c.expectH) << c.name;
            }
        }
    }

    // A new limit applies to the current size at once, and alignment obeys the limits.
    TForm form(nullptr);
    ShowAt100(form);
    auto* control = new TCustomControl(&form);
    control->SetParent(&form);
    control->SetBounds(0, 0, 100, 100);
    control->Constraints()->SetMaxWidth(60);
    EXPECT_EQ(control->Width(), 60);
    // A maximum below the minimum is raised to it.
    control->Constraints()->SetMinHeight(150);
    control->Constraints()->SetMaxHeight(120);
    EXPECT_EQ(control->Constraints()->MaxHeight(), 150);
    EXPECT_EQ(control->Height(), 150);
    control->SetAlign(alClient);
    EXPECT_EQ(control->Width(), 60);
    EXPECT_EQ(control->Height(), 150);
}

// Everything a control's mouse events report, as text.
struct MouseLog {
    std::vector<std::string> events;
    void Attach(TControl* c)
    {
        c->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            events.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                             std::to_string(y));
        };
        c->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            events.push_back("up " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                             std::to_string(y));
        };
        c->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
            events.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        c->OnClick = [this](TObject*) { events.push_back("click"); };
        c->OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
    }
};

TEST_F(VclControlsTest, MouseEventsCarryButtonShiftAndDoubleClick)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* control = AddControl(form, 10, 20, 100, 50); // on the screen (110, 120) to (210, 170)
    PumpVclControls();
    MouseLog log;
    log.Attach(control);

    // Move, then a left click: press, release inside, click before the release's event.
    InjectMouseMove(115, 125);
    InjectMouseButton(MouseButton::Left, true, 115, 125);
    PumpVclControls();
    EXPECT_EQ(GetCapture(), control->Handle()); // csCaptureMouse
    InjectMouseButton(MouseButton::Left, false, 116, 126);
    PumpVclControls();
    EXPECT_EQ(log.events, (std::vector<std::string>{"move 0 5,5", "down 0 8 5,5", "click", "up 0 0 6,6"}));
    EXPECT_EQ(GetCapture(), nullptr);

    // The second press of a double click: OnDblClick, then the press with ssDouble (0x40).
    log.events.clear();
    test::AdvanceClock(100);
    InjectMouseClick(MouseButton::Left, 116, 126);
    PumpVclControls();
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_EQ(log.events[0], "dblclick");
    EXPECT_EQ(log.events[1], "down 0 72 6,6"); // ssLeft | ssDouble
    EXPECT_EQ(log.events[2], "click");

    // Shift and Ctrl held, right button: no click, no double click.
    test::AdvanceClock(2000);
    log.events.clear();
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_CONTROL, true);
    PumpVclControls();
    InjectMouseClick(MouseButton::Right, 150, 130);
    InjectKey(VK_CONTROL, false);
    InjectKey(VK_SHIFT, false);
    PumpVclControls();
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 1 21 40,10", "up 1 5 40,10"}));

    // Pressed inside, released outside: the capture brings the release, no click.
    test::AdvanceClock(2000);
    log.events.clear();
    InjectMouseButton(MouseButton::Left, true, 120, 130);
    PumpVclControls();
    InjectMouseButton(MouseButton::Left, false, 250, 190);
    PumpVclControls();
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "up 0 0 140,70");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "click"), 0);

    // Without csCaptureMouse and csDoubleClicks: no capture, and a quick second press is plain.
    control->SetControlStyle(control->ControlStyle() & ~(csCaptureMouse | csDoubleClicks));
    test::AdvanceClock(2000);
    log.events.clear();
    InjectMouseButton(MouseButton::Left, true, 120, 130);
    PumpVclControls();
    EXPECT_EQ(GetCapture(), nullptr);
    InjectMouseButton(MouseButton::Left, false, 120, 130);
    test::AdvanceClock(50);
    InjectMouseClick(MouseButton::Left, 120, 130);
    PumpVclControls();
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 0 8 10,10", "click", "up 0 0 10,10", "down 0 8 10,10", "click",
                                                    "up 0 0 10,10"}));
}

// A click handler may delete its own control (a "close" link does): nothing of the control is
// touched afterwards and no later event of that press reaches it.
TEST_F(VclControlsTest, AClickHandlerMayDeleteItsOwnControl)
{
    TForm form(nullptr);
    ShowAt100(form);
    int deaths = 0;
    auto* control = new Counted(&form, deaths);
    control->SetBounds(10, 20, 100, 50);
    control->SetParent(&form);
    // A hook in front of the control's own handling, as the kit installs one.
    const TWndMethod saved = control->WindowProc;
    int hooked = 0;
    control->WindowProc = [saved, &hooked](TMessage& m) {
        ++hooked;
        saved(m);
    };
    std::vector<std::string> events;
    control->OnClick = [&events](TObject* sender) {
        events.push_back("click");
        delete sender;
    };
    control->OnMouseUp = [&events](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    PumpVclControls();

    InjectMouseClick(MouseButton::Left, 120, 130);
    PumpVclControls();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(events, std::vector<std::string>{"click"});
    EXPECT_GT(hooked, 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST_F(VclControlsTest, WindowProcHookSeesEveryMessageAndChainsToTheSavedOne)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* control = AddControl(form, 0, 0, 100, 100);
    PumpVclControls();
    MouseLog log;
    log.Attach(control);

    // The hook eats WM_ERASEBKGND and passes everything else on.
    std::vector<UINT> seen;
    TWndMethod saved = control->WindowProc;
    control->WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_ERASEBKGND) {
            m.Result = 1;
            return;
        }
        saved(m);
    };
    InjectMouseClick(MouseButton::Left, 150, 150);
    PumpVclControls();
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_LBUTTONDOWN), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_LBUTTONUP), seen.end());
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "click"), 1); // chained to the events

    // Perform goes through the hook too.
    seen.clear();
    EXPECT_EQ(control->Perform(WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_ERASEBKGND}));

    // A hook that swallows the press stops the events.
    control->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_LBUTTONDOWN)
            return;
        saved(m);
    };
    log.events.clear();
    test::AdvanceClock(2000);
    InjectMouseButton(MouseButton::Left, true, 150, 150);
    PumpVclControls();
    EXPECT_TRUE(log.events.empty());
    InjectMouseButton(MouseButton::Left, false, 150, 150);
    PumpVclControls();

    // The control's destruction no longer calls the (soon dangling) hook.
    int calls = 0;
    control->WindowProc = [&](TMessage& m) {
        ++calls;
        saved(m);
    };
    calls = 0;
    delete control;
    EXPECT_EQ(calls, 0);
}

TEST_F(VclControlsTest, OnResizeFiresForSizeChangesOnly)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* control = new TCustomControl(&form);
    int resizes = 0;
    control->OnResize = [&](TObject* sender) {
        EXPECT_EQ(sender, control);
        ++resizes;
    };
    control->SetBounds(0, 0, 50, 50);
    EXPECT_EQ(resizes, 1); // before the window
    control->SetParent(&form);
    resizes = 0;
    control->SetBounds(10, 10, 50, 50);
    EXPECT_EQ(resizes, 0);
    control->SetBounds(10, 10, 60, 50);
    EXPECT_EQ(resizes, 1);
    control->SetAlign(alClient);
    EXPECT_EQ(resizes, 2);
    form.SetBounds(100, 100, 320, 200);
    EXPECT_EQ(resizes, 3);
}

TEST_F(VclControlsTest, HintShowsAfterThePauseAndGoesWhenTheMouseMovesOn)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* withHint = AddControl(form, 0, 0, 100, 100);
    withHint->SetHint("Pick a colour");
    withHint->SetShowHint(true);
    auto* quiet = AddControl(form, 150, 0, 100, 100);
    quiet->SetHint("never shown");
    PumpVclControls();

    InjectMouseMove(120, 120);
    PumpVclControls();
    test::AdvanceClock(Application->HintPause() - 1);
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);
    test::AdvanceClock(1);
    PumpVclControls();
    HWND hint = Application->HintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(IsWindowVisible(hint));
    EXPECT_EQ(Application->CurrentHint(), "Pick a colour");
    char text[64] = {};
    GetWindowTextA(hint, text, sizeof text);
    EXPECT_STREQ(text, "Pick a colour");

    // Onto a control without ShowHint: the hint goes and none comes.
    InjectMouseMove(260, 120);
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(hint));
    test::AdvanceClock(2000);
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);

    // Back on the hint control, a press cancels the wait.
    InjectMouseMove(120, 120);
    InjectMouseClick(MouseButton::Left, 120, 120);
    PumpVclControls();
    test::AdvanceClock(1000);
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);

    // Shown hints hide themselves after the hide pause.
    InjectMouseMove(130, 130);
    PumpVclControls();
    test::AdvanceClock(Application->HintPause());
    PumpVclControls();
    ASSERT_NE(Application->HintWindow(), nullptr);
    test::AdvanceClock(Application->HintHidePause());
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);

    // A control deleted while its hint waits leaves nothing behind.
    InjectMouseMove(260, 120);
    InjectMouseMove(120, 120);
    PumpVclControls();
    delete withHint;
    test::AdvanceClock(2000);
    PumpVclControls();
    EXPECT_EQ(Application->HintWindow(), nullptr);
}

// The long part of a control's hint is the application's Hint (which the main window's status bar
// shows) while the mouse is over the control, at once; the short part is the tooltip. A hint
// without a bar is both; a control without a shown hint empties Hint again.
TEST_F(VclControlsTest, TheLongHintOfTheControlUnderTheMouseIsTheApplicationsHint)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* twoParts = AddControl(form, 0, 0, 60, 100);
    twoParts->SetHint("Nieuw|Nieuwe afbeelding aanmaken");
    twoParts->SetShowHint(true);
    auto* onePart = AddControl(form, 80, 0, 60, 100);
    onePart->SetHint("Openen");
    onePart->SetShowHint(true);
    auto* quiet = AddControl(form, 160, 0, 60, 100);
    quiet->SetHint("niet getoond");
    PumpVclControls();
    std::vector<std::string> heard;
    Application->OnHint = [&](TObject*) { heard.push_back(Application->Hint().c_str()); };

    const struct {
        int x;
        const char* hint; // Application->Hint() with the mouse there
    } moves[] = {
        {120, "Nieuwe afbeelding aanmaken"},
        {130, "Nieuwe afbeelding aanmaken"},
        {200, "Openen"},
        {280, ""},
        {120, "Nieuwe afbeelding aanmaken"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.x);
        InjectMouseMove(m.x, 150);
        PumpVclControls();
        EXPECT_EQ(std::string(Application->Hint().c_str()), m.hint);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"Nieuwe afbeelding aanmaken", "Openen", "", "Nieuwe afbeelding aanmaken"}))
        << "one OnHint a change";
    // The tooltip still shows the short part.
    test::AdvanceClock(Application->HintPause());
    PumpVclControls();
    EXPECT_EQ(Application->CurrentHint(), "Nieuw");
    Application->OnHint = nullptr;
    InjectMouseMove(280, 150);
    PumpVclControls();
}

TEST_F(VclControlsTest, CursorFollowsTheControlOnEveryMove)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* waiting = AddControl(form, 0, 0, 100, 100);
    waiting->SetCursor(crHourGlass);
    AddControl(form, 100, 0, 100, 100); // a plain control: its class cursor
    auto* own = new NoClassCursor(&form);
    own->SetBounds(200, 0, 100, 100);
    own->SetParent(&form);
    PumpVclControls();

    // The cursor is set when the move is taken from the queue.
    InjectMouseMove(150, 150);
    PumpVclControls();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    InjectMouseMove(250, 150); // crDefault: the class cursor, the arrow
    PumpVclControls();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    // A class without cursor leaves whatever cursor was set.
    ::SetCursor(LoadCursorA(nullptr, IDC_CROSS));
    InjectMouseMove(350, 150);
    PumpVclControls();
    InjectMouseMove(351, 151);
    PumpVclControls();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));

    // Changing the cursor of the control under the mouse applies it at once.
    own->SetCursor(crHandPoint);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    struct Case {
        TCursor cursor;
        LPCSTR id;
    };
    const Case cases[] = {{crArrow, IDC_ARROW}, {crIBeam, IDC_IBEAM}, {crSizeWE, IDC_SIZEWE}, {crSizeAll, IDC_SIZEALL},
                          {crCross, IDC_CROSS}, {crNo, IDC_NO},       {crAppStart, IDC_APPSTARTING}};
    for (const Case& c : cases)
        EXPECT_EQ(CursorHandle(c.cursor), LoadCursorA(nullptr, c.id)) << c.cursor;
    EXPECT_EQ(CursorHandle(crDefault), nullptr);
    EXPECT_EQ(CursorHandle(crNone), nullptr);
}

TEST_F(VclControlsTest, LeaveRequestedAfterAReleasedCaptureOutsideComesAtOnce)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* control = AddControl(form, 0, 0, 100, 100);
    PumpVclControls();
    int leaves = 0;
    TWndMethod saved = control->WindowProc;
    control->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_MOUSELEAVE)
            ++leaves;
        saved(m);
    };
    auto requestLeave = [&] {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = control->Handle();
        EXPECT_TRUE(_TrackMouseEvent(&track));
    };
    // Inside: the leave waits for the mouse to go.
    InjectMouseMove(150, 150);
    PumpVclControls();
    requestLeave();
    PumpVclControls();
    EXPECT_EQ(leaves, 0);
    InjectMouseMove(250, 150);
    PumpVclControls();
    EXPECT_EQ(leaves, 1);

    // Pressed inside (captured), dragged out and released: asked right after the release, the leave
    // comes at once, as the cursor is no longer over the control.
    InjectMouseMove(150, 150);
    InjectMouseButton(MouseButton::Left, true, 150, 150);
    PumpVclControls();
    ASSERT_EQ(GetCapture(), control->Handle());
    InjectMouseMove(260, 150);
    InjectMouseButton(MouseButton::Left, false, 260, 150);
    PumpVclControls();
    EXPECT_EQ(GetCapture(), nullptr);
    leaves = 0;
    requestLeave();
    PumpVclControls();
    EXPECT_EQ(leaves, 1);

    // Input waiting in the queue shows in GetInputState until it is read.
    EXPECT_FALSE(GetInputState());
    test::AdvanceClock(2000); // a plain press, not the second of a double click
    InjectMouseButton(MouseButton::Left, true, 150, 150);
    EXPECT_TRUE(GetInputState());
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, control->Handle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
    EXPECT_TRUE(GetInputState());
    PumpVclControls();
    EXPECT_FALSE(GetInputState());
    InjectMouseButton(MouseButton::Left, false, 150, 150);
    PumpVclControls();
}

TEST_F(VclControlsTest, ApplicationMessageBoxRestoreAndBringToFront)
{
    TApplication app(nullptr);
    TForm* main = nullptr;
    app.CreateForm(main);
    TForm* other = nullptr;
    app.CreateForm(other);
    main->SetBounds(10, 10, 200, 150);
    other->SetBounds(50, 50, 200, 150);
    main->Show();
    other->Show();
    PumpVclControls();

    // The box goes through MessageBoxA: the hook answers it with the flags given.
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDNO;
    });
    EXPECT_EQ(app.MessageBox("Save the changes?", "Lumidarwell", MB_YESNO | MB_ICONQUESTION), IDNO);
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save the changes?");
    EXPECT_EQ(boxes[0].caption, "Lumidarwell");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));

    // Restore shows a minimised main form again; a form that is not minimised stays as it is.
    ShowWindow(main->Handle(), SW_MINIMIZE);
    PumpVclControls();
    ASSERT_TRUE(IsIconic(main->Handle()));
    app.Restore();
    PumpVclControls();
    EXPECT_FALSE(IsIconic(main->Handle()));
    app.Restore();
    EXPECT_FALSE(IsIconic(main->Handle()));

    // BringToFront raises the active form above the others.
    SetActiveWindow(main->Handle());
    SetWindowPos(other->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    app.BringToFront();
    EXPECT_EQ(TopLevelWindows(true).front(), main->Handle());
}

TEST_F(VclControlsTest, ClientToScreenAndVisibilityOfChildren)
{
    TForm form(nullptr);
    ShowAt100(form);
    auto* outer = AddControl(form, 10, 20, 200, 100);
    auto* inner = new TCustomControl(&form);
    inner->SetBounds(5, 6, 50, 50);
    inner->SetParent(outer);
    EXPECT_EQ(inner->ClientToScreen(TPoint(1, 2)), TPoint(116, 128));
    EXPECT_EQ(inner->ScreenToClient(TPoint(116, 128)), TPoint(1, 2));

    inner->Hide();
    EXPECT_FALSE(IsWindowVisible(inner->Handle()));
    inner->Show();
    EXPECT_TRUE(IsWindowVisible(inner->Handle()));
    outer->Hide();
    EXPECT_FALSE(inner->Showing());
    EXPECT_FALSE(IsWindowVisible(inner->Handle()));
    outer->Show();
    outer->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(outer->Handle()));
}

} // namespace
