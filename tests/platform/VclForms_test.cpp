// Forms and the application: the window state applied at showing and later, and hints split into
// their short and long parts.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

using namespace lwplatform;

namespace {

class VclFormsTest : public ::testing::Test {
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
        // Application is shared by the tests, so a hint left showing or pending is dropped before
        // the window system is reset under it.
        Application->CancelHint();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }
};

TEST_F(VclFormsTest, WindowStateSetBeforeShowModalOpensMaximizedAndLaterChangesTheWindow)
{
    TForm form(nullptr);
    form.SetBounds(50, 50, 300, 200);
    // The form has no visible window yet, so the state must be kept and applied when ShowModal
    // shows it.
    form.SetWindowState(wsMaximized);
    bool zoomedWhenShown = false;
    TTimer check(nullptr);
    check.SetInterval(10);
    // Looks at the window from inside the modal loop, then ends the loop: the modal result 1
    // becomes ShowModal's return value.
    check.OnTimer = [&](TObject*) {
        zoomedWhenShown = form.HandleAllocated() && IsZoomed(form.Handle());
        form.SetModalResult(1);
    };
    // The check runs once the modal loop waits.
    test::SetModalIdleHook([] {
        // The clock is manual, so time passes only here. A step of 20 ms is longer than the
        // timer's 10 ms interval, which makes the check due.
        test::AdvanceClock(20);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), 1);
    test::SetModalIdleHook({});
    EXPECT_TRUE(zoomedWhenShown);

    // The other path: the window is already visible when the state changes. Going back to wsNormal
    // must also bring back the old width of 300.
    TForm later(nullptr);
    later.SetBounds(50, 50, 300, 200);
    later.Show();
    lwtest::Pump();
    EXPECT_FALSE(IsZoomed(later.Handle()));
    later.SetWindowState(wsMaximized);
    lwtest::Pump();
    EXPECT_TRUE(IsZoomed(later.Handle()));
    EXPECT_EQ(later.WindowState(), wsMaximized);
    later.SetWindowState(wsNormal);
    lwtest::Pump();
    EXPECT_FALSE(IsZoomed(later.Handle()));
    RECT r{};
    GetWindowRect(later.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 300);
}

TEST_F(VclFormsTest, HintWindowShowsTheShortPart)
{
    // The hint is split at the first bar only, so "A|B|C" gives "A" and "B|C". Without a bar both
    // parts are the whole text, and a leading bar leaves the short part empty.
    const struct {
        const char* hint;
        const char* shortPart;
        const char* longPart;
    } cases[] = {
        {"Save|Saves the picture", "Save", "Saves the picture"},
        {"Open", "Open", "Open"},
        {"|Only long", "", "Only long"},
        {"A|B|C", "A", "B|C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetShortHint(c.hint), c.shortPart) << c.hint;
        EXPECT_EQ(GetLongHint(c.hint), c.longPart) << c.hint;
    }
    EXPECT_TRUE(Application->HintShortCuts());

    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    auto* control = new TCustomControl(&form);
    control->SetBounds(0, 0, 100, 100);
    control->SetParent(&form);
    control->SetHint("Save|Saves the picture");
    control->SetShowHint(true);
    lwtest::Pump();
    // The form is borderless at (100, 100), so this screen point is (20, 20) inside the control.
    // The move has to be pumped before the clock advances, so that the pause is counted from it.
    InjectMouseMove(120, 120);
    lwtest::Pump();
    // Advancing by exactly the pause makes the hint due without any real waiting.
    test::AdvanceClock(Application->HintPause());
    lwtest::Pump();
    HWND hint = Application->HintWindow();
    ASSERT_NE(hint, nullptr);
    char text[64] = {};
    GetWindowTextA(hint, text, sizeof text);
    EXPECT_STREQ(text, "Save");
}

} // namespace

namespace {

// Reads a pixel in window coordinates after painting whatever is still pending, so callers need
// not pump after an Invalidate. Gives CLR_INVALID when there is no image or the point lies beyond
// its right or bottom edge; x and y must not be negative.
COLORREF ImagePixel(HWND window, int x, int y)
{
    PaintPendingWindows();
    const QImage* image = TopLevelImage(window);
    if (!image || x >= image->width() || y >= image->height())
        return CLR_INVALID;
    const QRgb c = image->pixel(x, y);
    // QRgb and COLORREF store red and blue in opposite order, so the colour is rebuilt from its
    // channels.
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// A borderless form at (100, 100) with an OnPaint drawing, a shape over it and a panel.
std::unique_ptr<TForm> PaintedForm(bool doubleBuffered)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 200, 150);
    form->SetColor(static_cast<TColor>(RGB(240, 230, 200)));
    form->SetDoubleBuffered(doubleBuffered);
    // The handler captures the plain pointer, because the local unique_ptr is moved out on return
    // while the form itself stays where it is.
    TForm* f = form.get();
    form->OnPaint = [f](TObject*) {
        f->Canvas()->Brush()->SetColor(clRed);
        f->Canvas()->FillRect(TRect(10, 10, 60, 60));
        f->Canvas()->Font()->SetColor(clBlue);
        // A clear brush draws the text without a filled background. The solid style is set again
        // afterwards so that the next painting starts with a brush that fills.
        f->Canvas()->Brush()->SetStyle(bsClear);
        f->Canvas()->TextOut(70, 10, "Painted");
        f->Canvas()->Brush()->SetStyle(bsSolid);
    };
    auto* shape = new TShape(f);
    // Covers (40, 40) to (90, 90) and so overlaps the red square, which ends at 60. The point (45,
    // 45) lies in both and shows which was drawn last.
    shape->SetBounds(40, 40, 50, 50);
    shape->Brush()->SetColor(clGreen);
    shape->SetParent(f);
    auto* panel = new TPanel(f);
    panel->SetBounds(100, 80, 80, 50);
    panel->SetCaption("Panel");
    panel->SetParent(f);
    return form;
}

TEST_F(VclFormsTest, OnPaintDrawsBeforeGraphicControlsAndDoubleBufferingKeepsThePixels)
{
    auto plain = PaintedForm(false);
    plain->Show();
    lwtest::Pump();
    EXPECT_EQ(ImagePixel(plain->Handle(), 15, 15), RGB(255, 0, 0));
    EXPECT_EQ(ImagePixel(plain->Handle(), 45, 45), RGB(0, 128, 0)) << "the shape over the form's drawing";
    EXPECT_EQ(ImagePixel(plain->Handle(), 5, 5), RGB(240, 230, 200));
    // A deep copy is needed, as the image belongs to the window that is destroyed on the next
    // line.
    const QImage expected = TopLevelImage(plain->Handle())->copy();
    plain.reset();

    auto buffered = PaintedForm(true);
    buffered->Show();
    lwtest::Pump();
    PaintPendingWindows();
    const QImage* image = TopLevelImage(buffered->Handle());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), expected.size());
    // Differences are counted and checked once, so a mismatch gives one failure with a total
    // instead of one for each pixel.
    int different = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            different += image->pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(different, 0);
    // Invalidated parts are painted again through the buffer.
    TForm* f = buffered.get();
    // A new colour in the same square shows that the buffer is drawn afresh and not just copied
    // out again; (5, 5) shows that the background is filled as well.
    buffered->OnPaint = [f](TObject*) {
        f->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 255, 0)));
        f->Canvas()->FillRect(TRect(10, 10, 60, 60));
    };
    buffered->Invalidate();
    EXPECT_EQ(ImagePixel(buffered->Handle(), 15, 15), RGB(255, 255, 0));
    EXPECT_EQ(ImagePixel(buffered->Handle(), 5, 5), RGB(240, 230, 200));
}

TEST_F(VclFormsTest, BorderWidthTakesABandInTheFormsColourFromTheClientArea)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    // The band is taken from every side: 200 x 150 leaves a client area of 198 x 148, which the
    // panel fills through alClient.
    form.SetBorderWidth(1);
    form.SetColor(clWhite);
    form.SetBounds(100, 100, 200, 150);
    auto* panel = new TPanel(&form);
    panel->SetAlign(alClient);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clBlue);
    panel->SetParent(&form);
    form.Show();
    lwtest::Pump();
    EXPECT_EQ(form.ClientWidth(), 198);
    EXPECT_EQ(form.ClientHeight(), 148);
    EXPECT_EQ(panel->Width(), 198);
    // Window coordinates: two opposite corners and a point on the top edge lie in the white band,
    // while (1, 1) and (198, 148) are the first and last pixels of the blue panel.
    const struct {
        int x, y;
        COLORREF color;
    } pixels[] = {{0, 0, RGB(255, 255, 255)}, {199, 149, RGB(255, 255, 255)}, {100, 0, RGB(255, 255, 255)},
                  {1, 1, RGB(0, 0, 255)},     {198, 148, RGB(0, 0, 255)}};
    for (const auto& p : pixels)
        EXPECT_EQ(ImagePixel(form.Handle(), p.x, p.y), p.color) << p.x << "," << p.y;

    // A client size set before the window exists counts the band.
    TForm sized(nullptr);
    sized.SetBorderStyle(bsNone);
    sized.SetBorderWidth(3);
    // The outer width is the client width plus the band on both sides: 100 + 2 * 3 = 106.
    sized.SetClientWidth(100);
    sized.Show();
    EXPECT_EQ(sized.Width(), 106);
    EXPECT_EQ(sized.ClientWidth(), 100);
}

TEST_F(VclFormsTest, ActiveControlMouseCaptureStoredValuesAndAnInvisibleScrollBar)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* second = new TEdit(&form);
    second->SetTop(40);
    second->SetParent(&form);
    // There is no focus to move before the form is shown, so the choice must be remembered.
    // Without it the second edit would not be the expected one, as the first was created earlier.
    form.SetActiveControl(second);
    form.Show();
    lwtest::Pump();
    EXPECT_TRUE(second->Focused()) << "focused when the form shows";
    // The link works both ways: focusing a control changes ActiveControl, and setting
    // ActiveControl on a visible form moves the focus.
    first->SetFocus();
    EXPECT_EQ(form.ActiveControl(), first);
    form.SetActiveControl(second);
    EXPECT_TRUE(second->Focused());

    form.SetMouseCapture(true);
    EXPECT_EQ(GetCapture(), form.Handle());
    EXPECT_TRUE(form.MouseCapture());
    form.SetMouseCapture(false);
    EXPECT_EQ(GetCapture(), nullptr);

    EXPECT_EQ(form.BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    // These properties must read back what was written. The icons are also compared with the real
    // window style, which keeps its system menu.
    form.SetBorderIcons(0);
    form.SetAlphaBlend(true);
    form.SetAlphaBlendValue(200);
    form.SetAutoScroll(false);
    form.SetAutoSize(true);
    EXPECT_EQ(form.BorderIcons(), 0);
    EXPECT_TRUE(form.AlphaBlend());
    EXPECT_EQ(form.AlphaBlendValue(), 200);
    EXPECT_FALSE(form.AutoScroll());
    EXPECT_TRUE(form.AutoSize());
    EXPECT_NE(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_SYSMENU, 0) << "stored only";

    // Shown directly through the window function, so the bar takes width from the client area.
    // Hiding it through the form's property must clear the style and give that width back, leaving
    // the horizontal bar's own setting alone.
    ShowScrollBar(form.Handle(), SB_VERT, TRUE);
    const int narrow = form.ClientWidth();
    form.VertScrollBar()->SetVisible(false);
    EXPECT_EQ(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_GT(form.ClientWidth(), narrow);
    EXPECT_TRUE(form.HorzScrollBar()->Visible());
}

// A form that gets the activation back gives the keyboard back to the control that had it, however
// it lost the activation (another window, the program losing it); one whose keyboard was on the
// form itself gets it there. A modal form with no control chosen starts in its first field.
TEST_F(VclFormsTest, AFormTakingTheActivationBackGivesTheKeyboardToTheControlThatHadIt)
{
    TForm other(nullptr);
    other.SetBounds(500, 100, 200, 150);
    other.Show();
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* second = new TEdit(&form);
    second->SetTop(40);
    second->SetParent(&form);
    form.Show();
    lwtest::Pump();
    const struct {
        const char* name;
        HWND away; // what takes the activation meanwhile (null: no window of the program)
    } losses[] = {{"another form", other.Handle()}, {"the program", nullptr}};
    // Each way of losing the activation is tried twice: first with the focus on the second edit,
    // then with it on the form's own window.
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        // Set again in each round, because the round before ended with the focus on the form
        // itself.
        second->SetFocus();
        SetActiveWindow(loss.away);
        EXPECT_FALSE(second->Focused());
        SetActiveWindow(form.Handle());
        EXPECT_TRUE(second->Focused()) << "the focus went to " << GetFocus();

        ::SetFocus(form.Handle());
        SetActiveWindow(loss.away);
        SetActiveWindow(form.Handle());
        EXPECT_EQ(GetFocus(), form.Handle());
    }

    TForm modal(nullptr);
    modal.SetBounds(150, 150, 300, 200);
    auto* field = new TEdit(&modal);
    field->SetTop(10);
    field->SetParent(&modal);
    auto* next = new TEdit(&modal);
    next->SetTop(50);
    next->SetParent(&modal);
    bool fieldHadTheKeyboard = false;
    // Runs once the modal loop waits, when the form is already open. It notes where the focus is
    // and then closes the form, so the flag is read after ShowModal returns.
    test::SetModalIdleHook([&] {
        fieldHadTheKeyboard = field->Focused();
        modal.SetModalResult(2);
        return true;
    });
    modal.ShowModal();
    test::SetModalIdleHook(nullptr);
    EXPECT_TRUE(fieldHadTheKeyboard) << "the modal form opened without the keyboard in its first field";
}

TEST_F(VclFormsTest, TopMostsNormalizeAndRestoreNestedAndAnUnpairedRestoreDoesNothing)
{
    TForm onTop(nullptr);
    onTop.SetFormStyle(fsStayOnTop);
    onTop.SetBounds(10, 10, 100, 100);
    onTop.Show();
    TForm plain(nullptr);
    plain.SetBounds(50, 50, 100, 100);
    plain.Show();
    TForm hidden(nullptr);
    hidden.SetFormStyle(fsStayOnTop);
    // Creates the window without showing it, which gives a topmost window that NormalizeTopMosts
    // should pass over.
    hidden.HandleNeeded();
    // Reads the style from the window itself, since FormStyle stays fsStayOnTop while the window
    // is normalized.
    auto topMost = [](TForm& f) { return (GetWindowLongA(f.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

    // Must leave no trace in the nesting count, otherwise the two Normalize and two Restore calls
    // below would no longer match.
    Application->RestoreTopMosts(); // unpaired
    EXPECT_TRUE(topMost(onTop));
    Application->NormalizeTopMosts();
    // The second call only deepens the nesting. The first Restore then changes nothing visible,
    // and the second one puts the window back on top.
    Application->NormalizeTopMosts();
    EXPECT_FALSE(topMost(onTop));
    EXPECT_TRUE(topMost(hidden)) << "only visible windows";
    Application->RestoreTopMosts();
    EXPECT_FALSE(topMost(onTop)) << "still nested";
    Application->RestoreTopMosts();
    EXPECT_TRUE(topMost(onTop));
    EXPECT_FALSE(topMost(plain));
    Application->RestoreTopMosts(); // unpaired again
    EXPECT_TRUE(topMost(onTop));

    // A window gone in between is skipped.
    auto* gone = new TForm(nullptr);
    gone->SetFormStyle(fsStayOnTop);
    gone->Show();
    Application->NormalizeTopMosts();
    // Deleted while normalized, so the Restore below meets a window that no longer exists and must
    // still reach onTop.
    delete gone;
    Application->RestoreTopMosts();
    EXPECT_TRUE(topMost(onTop));
}

TEST_F(VclFormsTest, MinimizeAndRestoreTheVisibleForms)
{
    TForm one(nullptr);
    one.SetBounds(10, 10, 100, 100);
    one.Show();
    TForm two(nullptr);
    two.SetBounds(150, 10, 100, 100);
    two.Show();
    TForm hidden(nullptr);
    // Has a window but is never shown, so Minimize must leave it alone.
    hidden.HandleNeeded();
    // The first form is in front and active, the second behind it.
    SetWindowPos(one.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(one.Handle());
    // Walks up the stacking order from the lower window. GW_HWNDPREV gives the next window above,
    // and null ends the walk at the top.
    const auto above = [](HWND upper, HWND lower) {
        for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
            if (w == upper)
                return true;
        return false;
    };
    // Makes sure of the starting order, without which the same check after Restore would prove
    // nothing.
    ASSERT_TRUE(above(one.Handle(), two.Handle()));
    Application->Minimize();
    EXPECT_TRUE(IsIconic(one.Handle()));
    EXPECT_TRUE(IsIconic(two.Handle()));
    EXPECT_FALSE(IsIconic(hidden.Handle()));
    Application->Restore();
    EXPECT_FALSE(IsIconic(one.Handle()));
    EXPECT_FALSE(IsIconic(two.Handle()));
    RECT r{};
    // The second form must return to its old place, with its left edge at 150.
    GetWindowRect(two.Handle(), &r);
    EXPECT_EQ(r.left, 150);
    // They come back in their order, the one that was active active again.
    EXPECT_TRUE(above(one.Handle(), two.Handle()));
    EXPECT_EQ(GetActiveWindow(), one.Handle());
}

} // namespace
