// The class library on the window system: ownership, string lists, forms (window creation, styles,
// client size, showing and hiding), alignment, the memo's lines and painting, and the application's
// message loop.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// The window system, the input state and the clock are shared by the whole process, so each test
// on this fixture starts from a reset of them; state left by one test would otherwise reach the
// next. The tests of ownership and string lists need no window and use plain TEST.
class VclTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
    }
    void TearDown() override
    {
        // The hook goes first: the lambdas that tests install refer to locals of the test body,
        // and those are gone by the time TearDown runs.
        test::SetModalIdleHook(nullptr);
        test::ResetWindowSystem();
        test::UseRealClock();
    }
};

// Counts its own destruction.
class Tracked : public TComponent {
public:
    Tracked(TComponent* owner, std::vector<std::string>& log, const char* name) : TComponent(owner), m_log(log)
    {
        SetName(name);
    }
    // Name() can still be read here because this body runs before the TComponent destructor. An
    // owner therefore logs itself before the components that its base class deletes.
    ~Tracked() override { m_log.push_back(Name().str()); }

private:
    std::vector<std::string>& m_log;
};

RECT WindowRectOf(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Left and top are 0 in client coordinates, so callers read right and bottom as the client width
// and height.
RECT ClientRectOf(HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

// Rows of a window's composed image (window coordinates) that hold dark pixels inside [x0, x1).
std::vector<int> DarkRows(HWND top, int x0, int x1, int y0, int y1)
{
    PaintPendingWindows();
    std::vector<int> rows;
    const QImage* image = TopLevelImage(top);
    // A missing image gives the same empty result as an image without ink, so a caller that
    // expects text has to assert that there are rows.
    if (!image)
        return rows;
    for (int y = std::max(y0, 0); y < y1 && y < image->height(); ++y)
        for (int x = std::max(x0, 0); x < x1 && x < image->width(); ++x) {
            const QRgb p = image->pixel(x, y);
            // The three channels must each be below 100: black or dark grey text counts, while a
            // pure blue pixel (0, 0, 255) does not.
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100) {
                rows.push_back(y);
                // One dark pixel is enough for the row. Leaving the inner loop here puts a row
                // into the result once at most, and in ascending order, so front() is the topmost
                // row with ink.
                break;
            }
        }
    return rows;
}

} // namespace

TEST(VclComponent, OwnerDeletesWhatItOwnsAndForgetsWhatGoesFirst)
{
    std::vector<std::string> log;
    auto* owner = new Tracked(nullptr, log, "owner");
    auto* a = new Tracked(owner, log, "a");
    new Tracked(owner, log, "B");
    auto* c = new Tracked(owner, log, "c");
    new Tracked(a, log, "a1");
    EXPECT_EQ(owner->ComponentCount(), 3);
    // The lookup ignores case: "b" finds the component named "B".
    EXPECT_EQ(owner->FindComponent("b"), owner->Components(1));
    EXPECT_EQ(owner->FindComponent("nope"), nullptr);
    EXPECT_EQ(c->ComponentIndex(), 2);

    delete c; // leaves its owner's list
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(2), nullptr);

    // Moving a component to another owner.
    auto* d = new Tracked(nullptr, log, "d");
    owner->InsertComponent(d);
    EXPECT_EQ(d->Owner(), owner);
    // Inserting d here takes it out of its former owner's list, otherwise both owners would delete
    // it. The owner is back to a and B, and a now holds a1 and d.
    a->InsertComponent(d);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(a->ComponentCount(), 2);

    log.clear();
    delete owner;
    // Every owned component went, each exactly once (components owned by owned ones too).
    std::vector<std::string> sorted = log;
    // Sorted because the order of destruction is not part of the check. Byte order puts the
    // capital "B" before "a".
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"B", "a", "a1", "d", "owner"}));
}

TEST(VclStrings, ListEditingAndText)
{
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.Add("two"), 1);
    list.Insert(0, "zero");
    list.Insert(99, "end"); // clamped to the end
    EXPECT_EQ(list.Text(), "zero\r\none\r\ntwo\r\nend\r\n");
    EXPECT_EQ(list.IndexOf("TWO"), 2);
    EXPECT_EQ(list.IndexOf("three"), -1);
    list.Delete(1);
    list.Delete(7); // ignored
    EXPECT_EQ(list[1], "two");
    EXPECT_EQ(list.Get(-1), "");
    // Five edits took effect: two Add, two Insert and Delete(1). Delete(7) matched no line and so
    // sent no notification.
    EXPECT_EQ(changes, 5);

    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // CR LF, a lone LF and a lone CR each end a line. A break at the end of the text adds no empty
    // line after it: "a\r\nb\r\n" gives two lines, "\n" gives one empty line and "" gives none.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        changes = 0;
        list.SetText(c.text);
        std::vector<std::string> got;
        for (int i = 0; i < list.Count(); ++i)
            got.push_back(list[i].str());
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(changes, 1) << "one change notification for the whole update";
    }
}

TEST_F(VclTest, FontsSizesAndParentFonts)
{
    struct Case {
        int height;
        int size;
    };
    // The pairs fit 96 dots per inch with rounding: 11 * 72 / 96 = 8.25 gives size 8, and 8 * 96 /
    // 72 = 10.67 gives 11 again. A positive size has a negative height.
    const Case cases[] = {{-11, 8}, {-13, 10}, {-16, 12}, {-21, 16}};
    for (const Case& c : cases) {
        TFont font;
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.size) << c.height;
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size;
    }

    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    // Owner and parent are separate links: the constructor argument decides who deletes the memo,
    // while SetParent decides which window it sits in and whose font it follows.
    memo->SetParent(&form);
    form.Font()->SetName("Courier New");
    EXPECT_EQ(memo->Font()->Name(), "Courier New") << "parent font followed";
    EXPECT_TRUE(memo->ParentFont());
    // Changing only the height is enough to cut the link. The name stays at "Courier New", the
    // last one taken from the form.
    memo->Font()->SetHeight(-20);
    EXPECT_FALSE(memo->ParentFont()) << "an own font ends following the parent";
    form.Font()->SetName("Arial");
    EXPECT_EQ(memo->Font()->Name(), "Courier New");
    memo->SetParentFont(true);
    EXPECT_EQ(memo->Font()->Name(), "Arial");
    EXPECT_EQ(memo->Font()->Height(), form.Font()->Height());
    // The window gets the font's GDI handle.
    form.Show();
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(memo->Handle(), WM_GETFONT, 0, 0)), memo->Font()->Handle());
}

TEST_F(VclTest, FontSizesBeyondAnyScreenSaturate)
{
    // Negative sizes (cell heights) stay positive heights and the other way round.
    const std::pair<int, int> cases[] = {{INT32_MAX, -INT32_MAX}, {-1610612736, INT32_MAX}, {INT32_MIN, INT32_MAX},
                                         {-12, 16}, {1610612735, -2147483647}};
    // INT32_MAX * 96 / 72 does not fit in an int, so the height stops at -INT32_MAX. Size
    // -1610612736 gives 2147483648, one too many, and stops at INT32_MAX; 1610612735 gives
    // 2147483646.67, which rounds to the limit itself.
    for (const auto& [size, height] : cases) {
        TFont font;
        font.SetSize(size);
        EXPECT_EQ(font.Height(), height) << size;
    }
}

TEST_F(VclTest, FormMakesItsWindowWhenShownAndHidesIt)
{
    TForm form(nullptr);
    form.SetCaption("Hello");
    form.SetBounds(30, 40, 300, 200);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.HandleAllocated()) << "no window before it is needed";

    int shown = 0;
    int hidden = 0;
    form.OnShow = [&](TObject*) { ++shown; };
    form.OnHide = [&](TObject*) { ++hidden; };
    form.Show();
    ASSERT_TRUE(form.HandleAllocated());
    HWND h = form.Handle();
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(TWinControl::FindControl(h), &form);
    char text[32] = {};
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, "Hello");
    // SetBounds was called while there was no window, so the form had to keep the values and hand
    // them over when Show made one. They describe the outer window, frame included, not the client
    // area.
    const RECT r = WindowRectOf(h);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);

    form.Hide();
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindow(h)) << "hiding keeps the window";
    form.SetCaption("Changed");
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, "Changed");
    EXPECT_EQ(form.Caption(), "Changed");
    form.Show();
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(hidden, 1);

    // Moving the window through the window system updates the form's bounds.
    SetWindowPos(h, nullptr, 50, 60, 320, 210, SWP_NOZORDER);
    EXPECT_EQ(form.Left(), 50);
    EXPECT_EQ(form.Top(), 60);
    EXPECT_EQ(form.Width(), 320);
    EXPECT_EQ(form.Height(), 210);
}

TEST_F(VclTest, BorderAndFormStylesGiveWindowStyles)
{
    struct Case {
        TFormBorderStyle border;
        TFormStyle style;
        // The want masks name bits that must be set, the no masks bits that must be clear. A bit
        // in neither mask is not checked for that row.
        DWORD wantStyle;
        DWORD noStyle;
        DWORD wantEx;
        DWORD noEx;
    };
    const Case cases[] = {
        {bsSizeable, fsNormal, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, WS_POPUP, 0, WS_EX_TOOLWINDOW | WS_EX_TOPMOST},
        {bsSingle, fsNormal, WS_CAPTION, WS_THICKFRAME, 0, WS_EX_TOOLWINDOW},
        {bsDialog, fsNormal, WS_CAPTION | WS_POPUP, WS_THICKFRAME | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME, 0},
        {bsNone, fsNormal, WS_POPUP, WS_CAPTION | WS_THICKFRAME, 0, 0},
        {bsToolWindow, fsStayOnTop, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0},
        {bsSizeToolWin, fsNormal, WS_CAPTION | WS_THICKFRAME, WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW, WS_EX_TOPMOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.border));
        TForm form(nullptr);
        form.SetBorderStyle(c.border);
        form.SetFormStyle(c.style);
        form.SetClientWidth(150);
        form.SetClientHeight(70);
        HWND h = form.Handle();
        ASSERT_NE(h, nullptr);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
        // Compared with the mask and not with zero, because WS_CAPTION consists of more than one
        // bit and a window with only part of them must fail.
        EXPECT_EQ(style & c.wantStyle, c.wantStyle);
        EXPECT_EQ(style & c.noStyle, 0u);
        EXPECT_EQ(ex & c.wantEx, c.wantEx);
        EXPECT_EQ(ex & c.noEx, 0u);
        EXPECT_EQ(style & WS_CHILD, 0u);
        // The client size set before the window existed is the window's client size.
        const RECT client = ClientRectOf(h);
        EXPECT_EQ(client.right, 150);
        EXPECT_EQ(client.bottom, 70);
        EXPECT_EQ(form.ClientWidth(), 150);
    }
}

TEST_F(VclTest, ClientSizeFollowsBorderChangesAndLiveResizes)
{
    TForm form(nullptr);
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    form.SetBorderStyle(bsToolWindow); // after the client size: the client size is kept
    HWND h = form.Handle();
    EXPECT_EQ(ClientRectOf(h).right, 200);
    EXPECT_EQ(ClientRectOf(h).bottom, 100);
    // On a live window the client size changes the window around it.
    form.SetClientHeight(120);
    EXPECT_EQ(ClientRectOf(h).bottom, 120);
    EXPECT_EQ(form.ClientHeight(), 120);
    // Changing the border of a live window makes a new window with the same bounds.
    const RECT before = WindowRectOf(h);
    form.SetBorderStyle(bsDialog);
    HWND h2 = form.Handle();
    EXPECT_FALSE(IsWindow(h) && h != h2);
    const RECT after = WindowRectOf(h2);
    // On a live window a border change keeps the outer rectangle. Before a window exists it keeps
    // the client size, as checked at the top.
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(VclTest, ScreenCentredFormIsPlacedOnFirstShow)
{
    TForm form(nullptr);
    form.SetPosition(poScreenCenter);
    form.SetBounds(0, 0, 400, 300);
    form.Show();
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(form.Left(), (cx - 400) / 2);
    EXPECT_EQ(form.Top(), (cy - 300) / 2);
    // Moved by the user later, it stays where it is when shown again.
    form.SetBounds(10, 10, 400, 300);
    form.Hide();
    form.Show();
    EXPECT_EQ(form.Left(), 10);
}

TEST_F(VclTest, ClientAlignedMemoFillsTheFormAndFollowsResizes)
{
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(120);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetAlign(alClient);
    int resizes = 0;
    memo->OnResize = [&](TObject*) { ++resizes; };
    // Aligned before any window exists.
    EXPECT_EQ(memo->Width(), 300);
    EXPECT_EQ(memo->Height(), 120);
    form.Show();
    HWND mh = memo->Handle();
    ASSERT_NE(mh, nullptr);
    EXPECT_EQ(GetParent(mh), form.Handle());
    EXPECT_TRUE(IsWindowVisible(mh));
    RECT mr = WindowRectOf(mh);
    // A RECT is laid out like two POINTs, so a count of 2 maps both corners. The null source
    // window stands for screen coordinates.
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&mr), 2);
    EXPECT_EQ(mr.left, 0);
    EXPECT_EQ(mr.top, 0);
    EXPECT_EQ(mr.right, 300);
    EXPECT_EQ(mr.bottom, 120);

    // Earlier layouts may have raised the event already, so the count restarts here to cover only
    // the resize below.
    resizes = 0;
    form.SetClientWidth(340);
    EXPECT_EQ(memo->Width(), 340);
    mr = WindowRectOf(mh);
    EXPECT_EQ(mr.right - mr.left, 340);
    EXPECT_GE(resizes, 1);

    // A top-aligned panel-like control takes its strip first; the memo gets the rest.
    auto* top = new TMemo(&form);
    top->SetHeight(30);
    top->SetParent(&form);
    top->SetAlign(alTop);
    EXPECT_EQ(top->Top(), 0);
    EXPECT_EQ(memo->Top(), 30);
    // Of the client height of 120 the top strip takes 30 and leaves 90. The strip comes first
    // although it was added after the memo.
    EXPECT_EQ(memo->Height(), 90);
}

TEST_F(VclTest, DeletingFormOrChildCleansUpWindows)
{
    auto* form = new TForm(nullptr);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    form->Show();
    HWND fh = form->Handle();
    HWND mh = memo->Handle();
    delete memo; // the child goes first: its window too, and the form forgets it
    EXPECT_FALSE(IsWindow(mh));
    EXPECT_EQ(form->ControlCount(), 0);
    // The memo was in two lists, as a child control and as an owned component. It has to leave
    // both, or the form would later delete it again.
    EXPECT_EQ(form->ComponentCount(), 0);
    auto* memo2 = new TMemo(form);
    memo2->SetParent(form);
    HWND mh2 = memo2->Handle();
    delete form;
    EXPECT_FALSE(IsWindow(fh));
    EXPECT_FALSE(IsWindow(mh2));

    // A window destroyed by the window system leaves the control without a handle.
    TForm other(nullptr);
    other.Show();
    HWND oh = other.Handle();
    DestroyWindow(oh);
    EXPECT_FALSE(other.HandleAllocated());
}

TEST_F(VclTest, MemoLinesAreDrawnAndTheLastLineStaysInView)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsToolWindow);
    form.SetClientWidth(300);
    form.SetClientHeight(80);
    form.Font()->SetHeight(-11);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetAlign(alClient);
    memo->SetReadOnly(true);
    EXPECT_EQ(memo->Font()->Height(), -11) << "the memo takes its parent's font";
    memo->Lines()->Add("first line of text");
    memo->Lines()->Add("second line of text");
    form.Show();

    // The rows of text in the memo's client area (the composed image is in window coordinates).
    HWND mh = memo->Handle();
    POINT origin{0, 0};
    // The memo's client origin is taken to screen coordinates and then made relative to the form's
    // outer corner, because that corner, not the client area, is where the composed image starts.
    ClientToScreen(mh, &origin);
    const RECT fr = WindowRectOf(form.Handle());
    const int x0 = origin.x - fr.left;
    const int y0 = origin.y - fr.top;
    const int lh = memo->LineHeight();
    std::vector<int> rows = DarkRows(form.Handle(), x0, x0 + 300, y0, y0 + 80);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), y0 + TMemo::TextMargin);
    // Two separate lines: ink in the first line's band and in the second's.
    auto inBand = [&](int line) {
        for (int y : rows)
            if (y >= y0 + TMemo::TextMargin + line * lh && y < y0 + TMemo::TextMargin + (line + 1) * lh)
                return true;
        return false;
    };
    EXPECT_TRUE(inBand(0));
    EXPECT_TRUE(inBand(1));
    EXPECT_FALSE(inBand(2));

    // Many lines: the view scrolls so the newest one is the last visible line.
    for (int i = 0; i < 20; ++i)
        memo->Lines()->Add(AnsiString("line ") + AnsiString(i));
    const int visible = memo->VisibleLineCount();
    ASSERT_GT(visible, 0);
    EXPECT_EQ(memo->TopLine(), memo->Lines()->Count() - visible);
    // The wheel scrolls back three lines per notch, never above the first line.
    const int bottom = memo->TopLine();
    SendMessageA(mh, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(memo->TopLine(), std::max(bottom - 3, 0));
    // Twenty notches ask for 60 lines, more than the 22 there are, so the top line stops at 0.
    SendMessageA(mh, WM_MOUSEWHEEL, MAKEWPARAM(0, 20 * WHEEL_DELTA), 0);
    EXPECT_EQ(memo->TopLine(), 0);
    EXPECT_EQ(memo->Text().str().substr(0, 20), "first line of text\r\n");

    // Typing into a read-only memo changes nothing.
    SetFocus(mh);
    InjectText("x");
    MSG msg;
    // The queue is emptied before the count is checked; text still waiting there would leave the
    // count unchanged and prove nothing.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(memo->Lines()->Count(), 22);
}

TEST_F(VclTest, ApplicationRunsUntilTheMainFormCloses)
{
    TApplication app(nullptr);
    TForm* main = nullptr;
    TForm* second = nullptr;
    // CreateForm stores the new form in the variable passed to it, and the first form made this
    // way becomes the main form. The application owns the form, so the test does not delete it.
    app.CreateForm(main);
    app.CreateForm(second);
    EXPECT_EQ(app.MainForm(), main);
    EXPECT_EQ(main->Owner(), &app);

    // Closing another form hides it; closing the main form ends the loop.
    second->Show();
    PostMessageA(second->Handle(), WM_CLOSE, 0, 0);
    app.ProcessMessages();
    EXPECT_FALSE(second->Visible());
    EXPECT_TRUE(IsWindow(second->Handle()));
    EXPECT_FALSE(app.Terminated());

    bool closeAsked = false;
    main->OnClose = [&](TObject*, TCloseAction& action) {
        closeAsked = true;
        EXPECT_EQ(action, caFree);
    };
    main->Show();
    // Posted before Run, so that the loop finds the message that ends it; without it the test
    // would wait in Run.
    PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
    app.Run();
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(app.Terminated());

    // OnClose may refuse.
    TForm* keep = nullptr;
    app.CreateForm(keep);
    keep->OnClose = [](TObject*, TCloseAction& action) { action = caNone; };
    keep->Show();
    keep->Close();
    EXPECT_TRUE(keep->Visible());
}

TEST_F(VclTest, ShowModalDisablesOtherFormsUntilAResult)
{
    TForm main(nullptr);
    main.Show();
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    bool mainDisabled = false;
    // The hook runs inside the modal loop, which lets the test act while ShowModal has not yet
    // returned. The result it sets ends the loop and becomes the return value.
    test::SetModalIdleHook([&] {
        mainDisabled = !IsWindowEnabled(main.Handle());
        EXPECT_TRUE(IsWindowVisible(dialog.Handle()));
        dialog.SetModalResult(6);
        return true;
    });
    EXPECT_EQ(dialog.ShowModal(), 6);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_FALSE(dialog.Visible());

    // Closing a modal form gives the cancel result.
    test::SetModalIdleHook([&] {
        PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
        // The hook removes itself so that WM_CLOSE is posted once. No capture is used after this
        // call, since replacing the hook may destroy the running lambda.
        test::SetModalIdleHook(nullptr);
        return true;
    });
    EXPECT_EQ(dialog.ShowModal(), 2);
}

TEST_F(VclTest, AModalFormsOnCloseSeesEachResultAndMayKeepItOpen)
{
    TForm main(nullptr);
    main.Show();
    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    std::vector<int> seen;
    // OnClose hands out this answer and then goes back to caHide, so setting caNone refuses a
    // single close.
    TCloseAction answer = caHide;
    dialog.OnClose = [&](TObject* sender, TCloseAction& action) {
        EXPECT_EQ(sender, &dialog);
        EXPECT_EQ(action, caHide) << "a modal form closes by hiding";
        EXPECT_TRUE(dialog.Visible());
        seen.push_back(dialog.ModalResult());
        action = answer;
        answer = caHide;
    };

    // A button's result and a close of the window both pass through OnClose.
    struct Case {
        const char* name;
        std::function<void()> finish;
        int result;
    };
    const Case cases[] = {
        {"result set", [&] { dialog.SetModalResult(1); }, 1},
        {"window closed", [&] { PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0); }, 2},
        {"Close", [&] { dialog.Close(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        test::SetModalIdleHook([&] {
            c.finish();
            test::SetModalIdleHook(nullptr);
            return true;
        });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(seen, std::vector<int>{c.result});
        EXPECT_FALSE(dialog.Visible());
        EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    }

    // caNone keeps the form open with no result; the next result closes it.
    seen.clear();
    answer = caNone;
    int step = 0;
    test::SetModalIdleHook([&] {
        // On the second pass the refused 7 must have been put back to 0, otherwise the form would
        // still carry a result that OnClose has turned down.
        if (step == 1) {
            EXPECT_EQ(dialog.ModalResult(), 0);
        }
        // The first pass sets 7, the second 6. This hook does not clear itself, because it is
        // needed for both.
        dialog.SetModalResult(step++ == 0 ? 7 : 6);
        return true;
    });
    EXPECT_EQ(dialog.ShowModal(), 6);
    test::SetModalIdleHook(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{7, 6}));
    EXPECT_FALSE(dialog.Visible());
}

TEST_F(VclTest, AModalFormFreedByOnCloseIsDeletedAfterItsLoop)
{
    auto* dialog = new TForm(nullptr);
    // The token is held apart from the form and can be read after the deletion, when the dialog
    // pointer must no longer be used.
    const auto alive = dialog->AliveToken();
    dialog->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    test::SetModalIdleHook([dialog] {
        dialog->SetModalResult(1);
        test::SetModalIdleHook(nullptr);
        return true;
    });
    EXPECT_EQ(dialog->ShowModal(), 1);
    EXPECT_TRUE(*alive) << "the form outlives ShowModal's return";
    MSG message;
    // The deletion waits in the message queue, so that ShowModal can finish its work on the form
    // first. Emptying the queue carries it out.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    EXPECT_FALSE(*alive);
}

TEST_F(VclTest, ApplicationMessageBoxIsOwnedByTheActiveForm)
{
    TApplication app(nullptr);
    TForm* main = nullptr;
    app.CreateForm(main);
    main->Show();
    SetActiveWindow(main->Handle());
    HWND seenOwner = nullptr;
    bool ownerDisabled = false;
    // The hook answers in place of a real box, so nothing waits for a click. The previous handler
    // is put back before the checks, so later tests find it again.
    MessageBoxHandler previous = SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seenOwner = r.owner;
        ownerDisabled = !IsWindowEnabled(main->Handle());
        return IDYES;
    });
    EXPECT_EQ(app.MessageBox("Sure?", "Question", MB_YESNO), IDYES);
    SetMessageBoxHook(previous);
    EXPECT_EQ(seenOwner, main->Handle());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
}
