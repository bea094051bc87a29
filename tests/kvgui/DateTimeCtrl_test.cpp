/*
 * Applies DateTimeTemplate records to date pickers and checks the skinned parts laid over them: a
 * spin button in place of the up-down child and a button over the arrow strip. When such a part is
 * made, ApplyTemplate asks the listener, whose answer decides whether the part's own template is
 * still applied. Record passes the fixture's part templates by pointer, so they have to live
 * through the call. The listeners are declared after the control and therefore destroyed before
 * it, which is why each test removes its listener first.
 */
#include "KVControlTest.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "platform/win32/WinInput.h"

using namespace kvtest;

namespace {

class PartListener : public CKV_DateTimeCtrlListener {
public:
    bool OnDateTimeCustomButton(CKV_Sender*, CKV_UniButton*, const UniButtonTemplate*) override
    {
        ++buttons;
        return answer;
    }
    bool OnDateTimeCustomSpin(CKV_Sender*, CKV_SpinButtonCtrl*, const SpinButtonTemplate*) override
    {
        ++spins;
        return answer;
    }
    int buttons = 0;
    int spins = 0;
    // False lets the control apply the part's template; true means the listener has set the part
    // up itself.
    bool answer = false;
};

class DateTime : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
        spinTemplate.options = KVSP_OPT_INIT;
        // Serves as a marker: the spin button reports this flag only if the template was applied
        // to it.
        spinTemplate.flags = KVSP_FLAG_OWNERDRAWN;
    }
    DateTimeTemplate Record(DWORD style, DWORD flags)
    {
        DateTimeTemplate t;
        t.options = KVDTC_OPTION_CREATE | KVDTC_OPTION_INIT;
        t.rect = {10, 10, 150, 34};
        t.parent = parent.GetSafeHwnd();
        t.id = 50;
        t.style = WS_CHILD | WS_VISIBLE | style;
        t.flags = flags;
        // Both part templates are always supplied; the flags alone choose which part is replaced.
        t.dropdownTemplate = &buttonTemplate;
        t.spinTemplate = &spinTemplate;
        return t;
    }
    ParentWindow parent;
    UniButtonTemplate buttonTemplate;
    SpinButtonTemplate spinTemplate;
};

TEST_F(DateTime, SpinReplacesTheUpDownControlOnlyWhenThereIsOne)
{
    struct Case {
        DWORD style;
        bool answer;
        bool spinMade;
        int asked;
        DWORD spinFlags;
    };
    const Case cases[] = {
        // No up-down child: no spin button, no listener call, still true.
        {0, false, false, 0, 0},
        {DTS_UPDOWN, false, true, 1, KVSP_FLAG_OWNERDRAWN},
        // A listener that set the spin up itself keeps the template from being applied.
        {DTS_UPDOWN, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CKV_DateTimeCtrl date;
        PartListener listener;
        listener.answer = c.answer;
        date.AddListener(&listener);
        const DateTimeTemplate t = Record(c.style, KVDTC_FLAG_CUSTOMSPIN);
        EXPECT_TRUE(date.ApplyTemplate(&t));
        EXPECT_EQ(date.GetSpin().GetSafeHwnd() != nullptr, c.spinMade);
        EXPECT_EQ(listener.spins, c.asked);
        EXPECT_EQ(date.GetSpin().GetFlags(), c.spinFlags);
        date.RemoveListener(&listener);
    }
}

TEST_F(DateTime, DropButtonFollowsTheControlsStateAndOpensTheCalendar)
{
    int opened = 0;
    lwplatform::SetDateCalendarHook([&](const lwplatform::DateCalendarRequest&) {
        ++opened;
        return lwplatform::DateCalendarAnswer{};
    });
    CKV_DateTimeCtrl date;
    PartListener listener;
    date.AddListener(&listener);
    // Created disabled, so the button must start disabled too and follow when the picker is
    // enabled later.
    DateTimeTemplate t = Record(WS_DISABLED, KVDTC_FLAG_CUSTOMDROPDOWN);
    ASSERT_TRUE(date.ApplyTemplate(&t));
    ASSERT_NE(date.GetButton().GetSafeHwnd(), nullptr);
    EXPECT_EQ(listener.buttons, 1);
    EXPECT_EQ(date.GetButton().GetDlgCtrlID(), CKV_DateTimeCtrl::kButtonId);
    EXPECT_FALSE(::IsWindowEnabled(date.GetButton().GetSafeHwnd()));
    // Clipping children keeps the picker's own painting from covering the button.
    EXPECT_TRUE(::GetWindowLongPtrA(date.GetSafeHwnd(), GWL_STYLE) & WS_CLIPCHILDREN);
    // The button covers the arrow strip.
    RECT button{}, area = date.ArrowArea();
    date.GetButton().GetWindowRect(&button);
    // ArrowArea is in client coordinates, so the button's screen rectangle is converted before
    // comparing.
    date.ScreenToClient(&button);
    EXPECT_TRUE(::EqualRect(&button, &area));
    date.EnableWindow(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(date.GetButton().GetSafeHwnd()));
    // A click on the skinned button (as shown) opens the picker's own calendar.
    lwplatform::PaintPendingWindows();
    RECT screen{};
    date.GetButton().GetWindowRect(&screen);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (screen.left + screen.right) / 2,
                                 (screen.top + screen.bottom) / 2);
    // The injected click takes effect only once its messages are pumped.
    Pump();
    EXPECT_EQ(opened, 1);
    // A second application skips creation: the window stays.
    const HWND before = date.GetSafeHwnd();
    t.options = KVDTC_OPTION_CREATE | KVDTC_OPTION_SUBCLASS;
    EXPECT_TRUE(date.ApplyTemplate(&t));
    EXPECT_EQ(date.GetSafeHwnd(), before);
    date.RemoveListener(&listener);
    // The hook refers to the local counter and must not outlive this test.
    lwplatform::SetDateCalendarHook({});
}

TEST_F(DateTime, ListenerAnsweringTrueKeepsTheButtonTemplate)
{
    CKV_DateTimeCtrl date;
    PartListener listener;
    listener.answer = true;
    date.AddListener(&listener);
    buttonTemplate.options = KVB_OPT_INIT;
    const DateTimeTemplate t = Record(0, KVDTC_FLAG_CUSTOMDROPDOWN);
    ASSERT_TRUE(date.ApplyTemplate(&t));
    EXPECT_EQ(listener.buttons, 1);
    // The button is created even though the listener took over its setup.
    ASSERT_NE(date.GetButton().GetSafeHwnd(), nullptr);
    date.RemoveListener(&listener);
    // A failed subclass answers false.
    CKV_DateTimeCtrl missing;
    DateTimeTemplate s = Record(0, 0);
    s.options = KVDTC_OPTION_SUBCLASS;
    // No child of the parent has this id, so there is no window to subclass.
    s.id = 999;
    EXPECT_FALSE(missing.ApplyTemplate(&s));
}

} // namespace
