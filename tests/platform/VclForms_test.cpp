// Forms and the application: the window state applied at showing and later, and hints split into
// their short and long parts.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

using namespace lwplatform;

namespace {

void Pump()
{
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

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
    form.SetWindowState(wsMaximized);
    bool zoomedWhenShown = false;
    TTimer check(nullptr);
    check.SetInterval(10);
    check.OnTimer = [&](TObject*) {
        zoomedWhenShown = form.HandleAllocated() && IsZoomed(form.Handle());
        form.SetModalResult(1);
    };
    // The check runs once the modal loop waits.
    test::SetModalIdleHook([] {
        test::AdvanceClock(20);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), 1);
    test::SetModalIdleHook({});
    EXPECT_TRUE(zoomedWhenShown);

    TForm later(nullptr);
    later.SetBounds(50, 50, 300, 200);
    later.Show();
    Pump();
    EXPECT_FALSE(IsZoomed(later.Handle()));
    later.SetWindowState(wsMaximized);
    Pump();
    EXPECT_TRUE(IsZoomed(later.Handle()));
    EXPECT_EQ(later.WindowState(), wsMaximized);
    later.SetWindowState(wsNormal);
    Pump();
    EXPECT_FALSE(IsZoomed(later.Handle()));
    RECT r{};
    GetWindowRect(later.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 300);
}

TEST_F(VclFormsTest, HintWindowShowsTheShortPart)
{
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
    Pump();
    InjectMouseMove(120, 120);
    Pump();
    test::AdvanceClock(Application->HintPause());
    Pump();
    HWND hint = Application->HintWindow();
    ASSERT_NE(hint, nullptr);
    char text[64] = {};
    GetWindowTextA(hint, text, sizeof text);
    EXPECT_STREQ(text, "Save");
}

} // namespace
