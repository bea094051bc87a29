// The drop-down popup and its container: placement on each side of the anchor, the fade on the
// injected clock, the show flags, the command map and its listeners' answers, and closing when the
// popup loses the activation.
#include "KVDesignerTest.h"

#include "kvgui/Dialogs/KVDropDown.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/win32/WinClock.h"

namespace {

using kvtest::ParentWindow;

class DropDownRecorder : public CKV_DropDownContainerListener {
public:
    bool OnDropDownCommand(CKV_Sender*, int32_t value) override
    {
        commands.push_back(value);
        return answer;
    }
    void OnDropDownShown(CKV_Sender*, UINT, POINT) override { ++shown; }
    std::vector<int32_t> commands;
    bool answer = true;
    int shown = 0;
};

class DropDown : public kvtest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(owner.Make(0, 0, 800, 600));
        // The anchor at (100, 200, 140, 220) on the screen.
        ASSERT_TRUE(anchor.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{100, 200, 140, 220}, &owner, 1007));
        KVButtonImages images;
        images.id = 1007;
        images.standard = face.get();
        anchor.SetImages(images);
        content = new kvdlgtest::SkinnedTestDialog();
        ASSERT_TRUE(content->Make(0, 0, 300, 150, WS_POPUP));
    }
    void TearDown() override
    {
        container.reset();
        delete content; // only when no popup took it
        ControlTest::TearDown();
    }
    // A container with the popup holding the content dialog.
    void MakeContainer(bool withContent = true)
    {
        container = std::make_unique<CKV_DropDownContainer>();
        ASSERT_TRUE(container->Init(&owner, 0, true));
        ASSERT_TRUE(container->SetAnchor(&anchor));
        if (withContent) {
            ASSERT_TRUE(container->SetContentDialog(content));
            content = nullptr; // the popup owns it now
        }
    }
    BYTE Alpha() const { return container->GetDropDownDialog()->GetAlpha(); }
    void Tick(int milliseconds)
    {
        lwplatform::test::AdvanceClock(static_cast<std::uint32_t>(milliseconds));
        kvtest::Pump();
    }

    ParentWindow owner;
    CKV_UniButton anchor;
    std::unique_ptr<CKV_DIB> face = kvtest::Solid(40, 20, RGB(0, 90, 200));
    kvdlgtest::SkinnedTestDialog* content = nullptr;
    std::unique_ptr<CKV_DropDownContainer> container;
};

TEST_F(DropDown, PlacementOnEachSideWithoutClamping)
{
    MakeContainer();
    struct Case {
        int side;
        POINT at;
    } cases[] = {{8, {-160, 224}}, {4, {100, 224}}, {2, {100, 46}}, {0, {-204, 200}}, {1, {144, 200}}, {5, {100, 224}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        container->SetPlacement(c.side, 4);
        RECT r{};
        ASSERT_TRUE(container->GetDropDownRect(&r));
        EXPECT_EQ(r.left, c.at.x);
        EXPECT_EQ(r.top, c.at.y);
        EXPECT_EQ(r.right - r.left, 300);
        EXPECT_EQ(r.bottom - r.top, 150);
    }
    container->SetPlacement(8, 4);
    container->ShowDropDown(true);
    RECT shown{};
    container->GetDropDownDialog()->GetWindowRect(&shown);
    EXPECT_EQ(shown.left, -160) << "partly off the screen";
    EXPECT_TRUE(container->GetDropDownDialog()->IsWindowVisible());
}

TEST_F(DropDown, WithoutContentNothingShows)
{
    MakeContainer(false);
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(container->GetDropDownRect(&r));
    EXPECT_EQ(r.left, 1);
    container->ShowDropDown(true);
    EXPECT_FALSE(container->GetDropDownDialog()->IsWindowVisible());
    EXPECT_FALSE(container->SetContentDialog(nullptr));
}

TEST_F(DropDown, FadeTimeline)
{
    struct Case {
        const char* name;
        std::vector<int> ticks;
        std::vector<int> alphas;
    } cases[] = {
        {"40 ms ticks", {40, 40, 40, 40, 40, 40}, {51, 102, 153, 204, 255, 255}},
        {"a first tick after 50 ms", {50}, {63}},
        {"then 40 ms ticks", {50, 40, 40, 40, 40}, {63, 114, 165, 216, 255}},
    };
    MakeContainer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container->ShowDropDown(false);
        container->ShowDropDown(true);
        EXPECT_EQ(Alpha(), 0);
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            Tick(c.ticks[i]);
            EXPECT_EQ(Alpha(), c.alphas[i]) << i;
        }
    }
    // Faded in (above 250), the next tick changes nothing and ends the timer: the shown popup
    // has nothing left to time. Shown again, it fades in again.
    HWND popup = container->GetDropDownDialog()->GetSafeHwnd();
    container->GetDropDownDialog()->SetAlpha(252);
    Tick(40);
    EXPECT_EQ(Alpha(), 252);
    EXPECT_TRUE(lwplatform::test::RunningTimers(popup).empty());
    Tick(40);
    EXPECT_EQ(Alpha(), 252);
    container->ShowDropDown(false);
    container->ShowDropDown(true);
    EXPECT_EQ(lwplatform::test::RunningTimers(popup), std::vector<UINT_PTR>{KVDD_FADE_TIMER});
    Tick(40);
    EXPECT_EQ(Alpha(), 51);
}

TEST_F(DropDown, ShowFlags)
{
    MakeContainer();
    CKV_DropDownDialog* popup = container->GetDropDownDialog();
    EXPECT_EQ(popup->GetFlags(), KVDD_FADE_IN) << "a new popup fades in";
    container->SetDialogFlags(KVDD_SHOW_OPAQUE);
    container->ShowDropDown(true);
    EXPECT_EQ(Alpha(), 255) << "opaque at once";
    container->ShowDropDown(false);
    popup->SetLayeredAttributes(77, RGB(255, 0, 255));
    container->SetDialogFlags(0);
    container->ShowDropDown(true);
    Tick(40);
    EXPECT_EQ(Alpha(), 77) << "flags 0 leave the attributes";

    // Flags set before the popup exists reach the container only.
    CKV_DropDownContainer later;
    ASSERT_TRUE(later.Init(&owner, 0, false));
    later.SetDialogFlags(KVDD_OPEN_ON_PRESS | KVDD_FADE_IN);
    auto* second = new kvdlgtest::SkinnedTestDialog();
    ASSERT_TRUE(second->Make(0, 0, 50, 50, WS_POPUP));
    ASSERT_TRUE(later.SetContentDialog(second));
    EXPECT_EQ(later.GetDropDownDialog()->GetFlags(), KVDD_FADE_IN);
    EXPECT_EQ(later.GetDialogFlags(), KVDD_OPEN_ON_PRESS | KVDD_FADE_IN);
}

TEST_F(DropDown, CommandsTellTheListenersAndAFalseAnswerKeepsThePopupOpen)
{
    MakeContainer();
    DropDownRecorder yes, no;
    no.answer = false;
    container->AddListenerWithMask(&yes, 0);
    container->AddListenerWithMask(&no, 0);
    const CKV_DropDownContainer::CommandEntry help{2, 0};
    container->MapControl(&help, 1004);
    CKV_BeautyDialog* dialog = container->GetContentDialog();
    container->ShowDropDown(true);
    CKV_DropDownDialog* popup = container->GetDropDownDialog();
    ASSERT_TRUE(popup->IsWindowVisible());

    // Another notification code, an unmapped control: nobody is told.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1004, 5), 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1005, 0), 0);
    EXPECT_TRUE(yes.commands.empty());
    // One listener says no: both are asked, the popup stays.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1004, 0), 0);
    EXPECT_EQ(yes.commands, std::vector<int32_t>{2});
    EXPECT_EQ(no.commands, std::vector<int32_t>{2});
    kvtest::Pump();
    EXPECT_TRUE(popup->IsWindowVisible());
    // Both say yes: the owner becomes active and the popup closes.
    no.answer = true;
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(1004, 0), 0);
    kvtest::Pump();
    EXPECT_FALSE(popup->IsWindowVisible());
    container->RemoveListener(&yes);
    container->RemoveListener(&no);
}

TEST_F(DropDown, LosingTheActivationHidesThePopupAndUnchecksTheAnchor)
{
    MakeContainer();
    DropDownRecorder recorder;
    container->AddListenerWithMask(&recorder, 0);
    container->SetDialogFlags(KVDD_OPEN_ON_PRESS | KVDD_FADE_IN);
    // Opened by a press of the anchor.
    CKV_Sender sender(&anchor, 1007);
    anchor.FirePressed(&sender, 0, POINT{1, 1});
    CKV_DropDownDialog* popup = container->GetDropDownDialog();
    ASSERT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(recorder.shown, 1);
    anchor.SetCheck(true, false);
    ::SetActiveWindow(owner.GetSafeHwnd());
    kvtest::Pump();
    EXPECT_FALSE(popup->IsWindowVisible());
    EXPECT_FALSE(anchor.GetCheck());
    // Opened by the pointer over the anchor (with the hover flag), closed the same way.
    container->SetDialogFlags(KVDD_OPEN_ON_HOVER | KVDD_FADE_IN);
    anchor.FireMouseMove(&sender, POINT{2, 2});
    ASSERT_TRUE(popup->IsWindowVisible());
    ::SetActiveWindow(owner.GetSafeHwnd());
    kvtest::Pump();
    EXPECT_FALSE(popup->IsWindowVisible());
    container->RemoveListener(&recorder);
}

} // namespace
