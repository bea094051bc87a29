// The kit's button on injected mouse input: its states, clicks, toggles and groups; the group's
// lifetime; the template rule for its phases; and its two looks read back from the window.
#include "kit/GcButton.h"

#include "kit/GButtonPhases.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Receives the click callbacks. The functor made in MakeButton keeps a pointer to this object, so
// it has to exist whenever a click can fire.
struct Clicks {
    int count = 0;
    std::vector<GcButton*> from;
    void OnClick(GcButton* button)
    {
        ++count;
        from.push_back(button);
    }
};

// Both points are in the button's own coordinates; with a size of 60 x 24, x = -10 lies left of
// it.
const GPoint kInside(10, 10);
const GPoint kOutside(-10, 10);

class ButtonTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
    }

    // A button of 60 x 24 at (20, 20) of the form, counting its clicks in clicks.
    GcButton* MakeButton(Clicks& clicks, int left = 20)
    {
        // The fixture keeps the button in m_buttons, so the returned pointer stays usable until
        // that list is cleared or the fixture ends.
        auto* button = new GcButton(nullptr);
        button->SetCaption("OK");
        button->SetBounds(left, 20, 60, 24);
        button->SetOnClick(new GFunctor1_void<Clicks, GcButton*>(&clicks, &Clicks::OnClick));
        button->SetParentWindow(Form());
        // Handles what creating the window has queued before a test injects its own input.
        PumpMessages();
        m_buttons.emplace_back(button);
        return button;
    }

    std::vector<std::unique_ptr<GcButton>> m_buttons;
};

// One injected mouse action. In the cases below state 0 is up, 1 hover, 2 pressed with the pointer
// inside, and 3 set down.
struct Step {
    enum Kind { Move, Press, Release } kind;
    GPoint at;
    std::uint8_t state; // after the step
};

// One row of the table: the flags set before the first step, the steps with their states, and the
// total of clicks after the last step.
struct StateCase {
    const char* name;
    bool toggle;
    bool clickOnPress;
    bool startDown;
    std::vector<Step> steps;
    int clicks;
};

TEST_F(ButtonTest, StatesAndClicksOnMouseInput)
{
    using S = Step;
    // Leaving a pressed button shows 0, but the press is remembered: coming back shows 2 again and
    // the release clicks. In the toggle row the first release sets the button down (3) with one
    // click. The second press keeps 3, and its release clicks again and ends in 1, as the pointer
    // is still inside.
    const StateCase cases[] = {
        {"hover and leave", false, false, false, {{S::Move, kInside, 1}, {S::Move, kOutside, 0}}, 0},
        {"click", false, false, false, {{S::Move, kInside, 1}, {S::Press, kInside, 2}, {S::Release, kInside, 1}}, 1},
        {"press, out, release", false, false, false,
         {{S::Press, kInside, 2}, {S::Move, kOutside, 0}, {S::Release, kOutside, 0}}, 0},
        {"press, out, back, release", false, false, false,
         {{S::Press, kInside, 2}, {S::Move, kOutside, 0}, {S::Move, kInside, 2}, {S::Release, kInside, 1}}, 1},
        {"toggle on and off", true, false, false,
         {{S::Press, kInside, 2}, {S::Release, kInside, 3}, {S::Move, GPoint(12, 12), 3}, {S::Press, kInside, 3},
          {S::Release, kInside, 1}},
         2},
        {"toggle released outside", true, false, false, {{S::Press, kInside, 2}, {S::Release, kOutside, 0}}, 0},
        {"click on press", false, true, false, {{S::Press, kInside, 2}, {S::Release, kInside, 1}}, 1},
        {"set down ignores clicks", false, false, true,
         {{S::Move, kInside, 3}, {S::Press, kInside, 3}, {S::Release, kInside, 3}, {S::Move, kOutside, 3}}, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clicks clicks;
        GcButton* button = MakeButton(clicks);
        button->SetToggle(c.toggle);
        button->SetClickOnPress(c.clickOnPress);
        if (c.startDown)
            button->SetDown(true);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Move)
                MoveMouse(*button, step.at);
            else if (step.kind == Step::Press)
                PressLeft(*button, step.at);
            else
                ReleaseLeft(*button, step.at);
            EXPECT_EQ(button->GetState(), step.state) << "after step at " << step.at.x;
            // Checked at the press itself; the total of 1 after the last step then shows that the
            // release adds no second click.
            if (step.kind == Step::Press && c.clickOnPress) {
                EXPECT_EQ(clicks.count, 1) << "the click comes with the press";
            }
            // Keeps the next press from arriving as a double click, so the toggle row tests two
            // separate clicks.
            if (step.kind == Step::Release)
                SeparateClicks();
        }
        EXPECT_EQ(clicks.count, c.clicks);
        // The capture taken by a press must end with the release, also when that happens outside
        // the button.
        EXPECT_FALSE(button->IsMouseCaptured());
        // Moves the pointer off, since the next case puts its button at the same place and must
        // start in state 0.
        MoveMouse(*button, GPoint(-15, -15));
        // Removes this button before the next one takes its place and before the Clicks object it
        // reports to goes out of scope.
        m_buttons.clear();
    }
}

TEST_F(ButtonTest, ADoubleClickIsTwoPresses)
{
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    button->SetToggle(true);
    // There is no SeparateClicks between the two, so the second press comes as a double click. A
    // lost press would leave the toggle down with one click instead of up with two.
    ClickLeft(*button, kInside);
    ClickLeft(*button, kInside);
    EXPECT_EQ(clicks.count, 2);
    EXPECT_EQ(button->GetState(), GcButton::StateHover);
}

TEST_F(ButtonTest, ADisabledButtonTakesNoInput)
{
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    button->SetEnabled(false);
    PumpMessages();
    MoveMouse(*button, kInside);
    ClickLeft(*button, kInside);
    EXPECT_EQ(clicks.count, 0);
    EXPECT_EQ(button->GetState(), GcButton::StateUp);
    EXPECT_FALSE(button->IsMouseCaptured());
    // Called directly, the operations test the flag themselves.
    button->MouseDown(ssLeft, kInside);
    button->MouseMove(0, kInside);
    EXPECT_EQ(button->GetState(), GcButton::StateUp);
    EXPECT_FALSE(button->IsMouseCaptured());
}

TEST_F(ButtonTest, AGroupKeepsOneMemberDown)
{
    Clicks first, second;
    GcButton* a = MakeButton(first, 20);
    GcButton* b = MakeButton(second, 100);
    // Not deleted here: a group goes with its last member, as TheGroupGoesWithItsLastMember shows.
    auto* group = new GcButtonGroup;
    a->SetToggle(true);
    a->SetGroup(group);
    b->SetGroup(group);
    // Joining a group clears the toggle flag, which is what keeps a click from releasing the
    // member that is down.
    EXPECT_FALSE(a->IsToggle());
    // With a down first, the click on b has to do two things: set b down and release a.
    a->SetDown(true);
    ClickLeft(*b, kInside);
    EXPECT_TRUE(b->IsDown());
    EXPECT_EQ(a->GetState(), GcButton::StateUp);
    EXPECT_EQ(second.count, 1);
    SeparateClicks();
    // Clicking the member that is already down neither releases it nor fires its callback, so the
    // count stays at 1.
    ClickLeft(*b, kInside);
    EXPECT_TRUE(b->IsDown());
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(first.count, 0);

    // Code may do what a click may not and leave the group with no member down. The state of b is
    // then up, not hover, although the last click was on it.
    b->SetDown(false);
    EXPECT_EQ(a->GetState(), GcButton::StateUp);
    EXPECT_EQ(b->GetState(), GcButton::StateUp);

    // PushDown fires without a click, whatever the click-on-press flag, and only once.
    b->PushDown();
    EXPECT_TRUE(b->IsDown());
    EXPECT_EQ(second.count, 2);
    b->PushDown();
    EXPECT_EQ(second.count, 2);
    // Pushing a releases b just as a click on a would, and fires a's callback once.
    a->PushDown();
    EXPECT_TRUE(a->IsDown());
    EXPECT_FALSE(b->IsDown());
    EXPECT_EQ(first.count, 1);

    // Null names no member to spare, so the one that is down is released too.
    group->ReleaseOthers(nullptr);
    EXPECT_FALSE(a->IsDown());
    EXPECT_FALSE(b->IsDown());
}

TEST_F(ButtonTest, AToggleSetAfterJoiningWins)
{
    Clicks clicks;
    GcButton* a = MakeButton(clicks);
    auto* group = new GcButtonGroup;
    a->SetGroup(group);
    // The order matters: SetGroup clears the flag, so it has to be set after joining. With it, the
    // second click releases the button even though it is in a group.
    a->SetToggle(true);
    ClickLeft(*a, kInside);
    EXPECT_TRUE(a->IsDown());
    SeparateClicks();
    ClickLeft(*a, kInside);
    EXPECT_EQ(a->GetState(), GcButton::StateHover);
    EXPECT_EQ(clicks.count, 2);
}

// A group that reports its end.
class WatchedGroup : public GcButtonGroup {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the group. A test can read
    // it after the group is gone, when the group itself can no longer be asked.
    explicit WatchedGroup(bool& deleted) : m_deleted(deleted) {}
    ~WatchedGroup() override { m_deleted = true; }

private:
    bool& m_deleted;
};

TEST_F(ButtonTest, TheGroupGoesWithItsLastMember)
{
    bool deleted = false;
    auto* group = new WatchedGroup(deleted);
    auto a = std::make_unique<GcButton>(nullptr);
    auto b = std::make_unique<GcButton>(nullptr);
    a->SetGroup(group);
    b->SetGroup(group);
    // The group survives while b is in it, so it may still be asked for its buttons here, but not
    // after b is gone.
    a.reset();
    EXPECT_FALSE(deleted);
    ASSERT_EQ(group->GetButtons().size(), 1u);
    EXPECT_EQ(group->GetButtons()[0], b.get());
    b.reset();
    EXPECT_TRUE(deleted);
}

TEST_F(ButtonTest, AButtonThatChangesGroupsLeavesTheOldOne)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new WatchedGroup(firstDeleted);
    auto* second = new WatchedGroup(secondDeleted);
    auto a = std::make_unique<GcButton>(nullptr);
    auto b = std::make_unique<GcButton>(nullptr);
    a->SetGroup(first);
    b->SetGroup(first);
    // Joining the same group again changes nothing: the list still has two entries, not three.
    a->SetGroup(first);
    EXPECT_EQ(first->GetButtons().size(), 2u);
    // The move takes a out of the first group's list; that group lives on because b is still in
    // it.
    a->SetGroup(second);
    ASSERT_EQ(first->GetButtons().size(), 1u);
    EXPECT_EQ(first->GetButtons()[0], b.get());
    EXPECT_EQ(a->GetGroup(), second);
    // The old group never sees the moved button again, also after the button is gone.
    a.reset();
    // The second group had a as its only member and so ends with it.
    EXPECT_TRUE(secondDeleted);
    b->SetDown(true);
    // Goes through the first group's list after a was destroyed; a leftover entry for a would be a
    // dangling pointer here.
    first->ReleaseOthers(nullptr);
    EXPECT_FALSE(b->IsDown());
    // Leaving with null: the last member takes the group with it.
    b->SetGroup(nullptr);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(b->GetGroup(), nullptr);
}

TEST_F(ButtonTest, DeletingAGroupDetachesItsMembers)
{
    auto a = std::make_unique<GcButton>(nullptr);
    auto b = std::make_unique<GcButton>(nullptr);
    auto* group = new GcButtonGroup;
    a->SetGroup(group);
    b->SetGroup(group);
    // Set after joining, which would have cleared it, so the check below shows that being detached
    // clears the flag as well.
    b->SetToggle(true);
    // The group dies before its members this time. They must forget it, or their own destructors
    // would reach for a deleted group.
    delete group;
    EXPECT_EQ(a->GetGroup(), nullptr);
    EXPECT_EQ(b->GetGroup(), nullptr);
    EXPECT_FALSE(b->IsToggle());
}

TEST_F(ButtonTest, TheCallbackIsOwnedAndReplaced)
{
    // A callback that counts its living instances: up in the constructor, down in the destructor.
    // The count drops also when the button deletes it through the base type, as the base
    // destructor is virtual.
    struct Counted : GFunctor1_void<Clicks, GcButton*> {
        Counted(Clicks* c, int& alive) : GFunctor1_void<Clicks, GcButton*>(c, &Clicks::OnClick), m_alive(alive)
        {
            ++m_alive;
        }
        ~Counted() override { --m_alive; }
        int& m_alive;
    };
    Clicks clicks;
    int alive = 0;
    {
        GcButton button(nullptr);
        button.SetOnClick(new Counted(&clicks, alive));
        // The second callback replaces the first, which the button deletes, so one of the two is
        // left.
        button.SetOnClick(new Counted(&clicks, alive));
        EXPECT_EQ(alive, 1);
        // Fires the callback that remains, showing that the replacement and not the deleted one is
        // in use.
        button.PushDown();
        EXPECT_EQ(clicks.count, 1);
        button.SetOnClick(nullptr);
        EXPECT_EQ(alive, 0);
        // Set once more so that the button's own destructor has a callback to delete at the end of
        // the block.
        button.SetOnClick(new Counted(&clicks, alive));
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(ButtonTest, PhasesFromATemplateElement)
{
    struct Case {
        const char* attribute; // null: none
        bool skinned;
        int messages;
    };
    // The value is a skin name and a phases name with one dot between them. An unknown skin name
    // brings one message, and a different case already makes it unknown. A missing phases name, a
    // wrong number of parts or no attribute at all stays silent. In each of these the classic look
    // remains.
    const Case cases[] = {
        {"SkinTutor.BrushButton1", true, 0},
        {"SkinTutor.BrushButton4", true, 0},
        {"SkinTutor", false, 0},
        {"SkinTutor.BrushButton1.x", false, 0},
        {"SkinTutor.Missing", false, 0},
        {"skintutor.BrushButton1", false, 1},
        {"Browser.Open", false, 1},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute ? c.attribute : "(none)");
        MessageRecorder messages;
        GcButton button(nullptr);
        button.SetCaption("Weiter");
        button.SetBounds(0, 0, 75, 25);
        TiXmlElement element("Component");
        if (c.attribute)
            element.SetAttribute("phases", c.attribute);
        // Loading reports success in every row, also where no phases were found, so the result
        // does not tell which look the button has.
        EXPECT_TRUE(button.LoadPhasesFromXml(&element));
        EXPECT_EQ(messages.texts.size(), static_cast<std::size_t>(c.messages));
        EXPECT_EQ(button.IsClassicLook(), !c.skinned);
        // With phases the button takes their size of 21 x 27 in place of its 75 x 25. In both
        // looks minimum and maximum are then fixed to the current size, so a layout cannot stretch
        // the button.
        const GSize size = c.skinned ? GSize(21, 27) : GSize(75, 25);
        EXPECT_EQ(button.GetSize(), size);
        EXPECT_EQ(button.GetPreferredSize(), size);
        EXPECT_EQ(button.GetSizeConstraints(), GcSizeConstraints(size, size));
        // The phases do not erase the caption; it can still be read in the skinned look.
        EXPECT_EQ(button.GetButtonCaption(), GString("Weiter"));
    }
}

TEST_F(ButtonTest, SetPhasesWithNullKeepsTheLook)
{
    GcButton button(nullptr);
    button.SetBounds(0, 0, 75, 25);
    // Null is ignored rather than taken as a wish to remove the look: the button stays classic
    // here, and below it keeps the phases it already has.
    button.SetPhases(nullptr);
    EXPECT_TRUE(button.IsClassicLook());
    EXPECT_EQ(button.GetSize(), GSize(75, 25));
    GButtonPhases* brush = ProgramSkins().GetTutorSkin()->GetButtonPhases("BrushButton2");
    button.SetPhases(brush);
    button.SetPhases(nullptr);
    EXPECT_FALSE(button.IsClassicLook());
    EXPECT_EQ(button.GetPhases(), brush);
    EXPECT_EQ(button.GetSize(), GSize(21, 27));
    // A caption brings the classic look back.
    button.SetCaption("Text");
    // The last of the two calls decides: SetPhases brings the skinned look, a later SetCaption the
    // classic one.
    EXPECT_TRUE(button.IsClassicLook());
}

// ---- Looks -----------------------------------------------------------------------------------

TEST_F(ButtonTest, TheClassicLooksBodyGradient)
{
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    button->SetBounds(20, 20, 75, 25);
    // Without text, the sampled points show the bare gradient.
    button->SetCaption("");
    button->Repaint();
    PaintNow();
    // Rows 2 to 22 run from white to (198, 202, 219), on 16-bit channels with truncation.
    EXPECT_EQ(ComponentPixel(*button, GPoint(8, 2)), RGB(255, 255, 255));
    // The values fit 21 steps from row 2, so row 22 is 20/21 of the way and stops just short of
    // the end colour: red is 255 - 57 x 20 / 21 = 200.7, cut to 200. Row 12 is at 10/21: 255 -
    // 27.1 = 227.9, cut to 227.
    EXPECT_EQ(ComponentPixel(*button, GPoint(8, 22)), RGB(200, 204, 220));
    EXPECT_EQ(ComponentPixel(*button, GPoint(70, 12)), RGB(227, 229, 237));
    // Pressed and down run from (168, 172, 189) to (245, 245, 245).
    button->SetDown(true);
    PaintNow();
    EXPECT_EQ(ComponentPixel(*button, GPoint(8, 2)), RGB(168, 172, 189));
    // Disabled: white.
    button->SetDown(false);
    button->SetEnabled(false);
    PaintNow();
    EXPECT_EQ(ComponentPixel(*button, GPoint(8, 22)), RGB(255, 255, 255));

    // Corners and edges come from the controls skin.
    const GSkin* controls = ProgramSkins().GetControlsSkin();
    const GBitmap* corner = controls->GetButtonPhases("BtnBottomRight")->GetPhase(0);
    // Column 3 of row 3 in the corner picture, which lands on the button's last pixel (74, 24).
    // The picture holds red in bits 16 to 23 while RGB puts it in the lowest byte, so the channels
    // are taken apart and put together again.
    const std::uint32_t p = corner->GetPixels()[corner->GetWidth() * 3 + 3];
    EXPECT_EQ(ComponentPixel(*button, GPoint(74, 24)), RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
    const GBitmap* left = controls->GetButtonPhases("BtnGrdLeft")->GetPhase(0);
    // An edge strip's pixel is read as a colour reference (red in the lowest byte).
    EXPECT_EQ(ComponentPixel(*button, GPoint(0, 12)), left->GetPixels()[0] & 0xFFFFFF);
}

// The darkest pixel of the rectangle, as (red + green + blue) / 3.
int Darkest(GcComponent& c, const GRect& r)
{
    // Starts at white, so an empty rectangle gives 255. Right and bottom edges are not included.
    int darkest = 255;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = ComponentPixel(c, GPoint(x, y));
            const int red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
            const int level = (red + green + blue) / 3;
            darkest = std::min(darkest, level);
        }
    }
    return darkest;
}

TEST_F(ButtonTest, TheCaptionIsBlackOrGrey)
{
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    button->SetBounds(20, 20, 75, 25);
    button->SetCaption("Annuleren");
    button->Repaint();
    PaintNow();
    // The rectangle stays 4 pixels away from each side of the 75 x 25 button, so dark frame pixels
    // cannot pass for text.
    EXPECT_LT(Darkest(*button, GRect(4, 4, 71, 21)), 80);
    button->SetEnabled(false);
    PaintNow();
    const int darkest = Darkest(*button, GRect(4, 4, 71, 21));
    // The lower bound rules out black text; the upper one demands that something is still drawn on
    // the white body of a disabled button.
    EXPECT_GE(darkest, 160);
    EXPECT_LT(darkest, 255);
}

// Without the controls skin the frame pieces are missing, but a button that takes clicks still
// shows its face and caption.
TEST_F(ButtonTest, WithoutTheControlsSkinTheFaceAndCaptionAreDrawn)
{
    // Kept so that the last line can put it back; the setting is global and later tests need the
    // skins.
    SkinSrv* skins = GetSkinSrv();
    SetSkinSrv(nullptr);
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    button->SetBounds(20, 20, 75, 25);
    button->SetCaption("Annuleren");
    button->Repaint();
    PaintNow();
    // The same values as in the gradient test, at the same size: the face is computed and needs no
    // skin picture.
    EXPECT_EQ(ComponentPixel(*button, GPoint(8, 2)), RGB(255, 255, 255));
    EXPECT_EQ(ComponentPixel(*button, GPoint(70, 12)), RGB(227, 229, 237));
    EXPECT_LT(Darkest(*button, GRect(4, 4, 71, 21)), 80);
    ClickLeft(*button, GPoint(30, 12));
    EXPECT_EQ(clicks.count, 1);
    SetSkinSrv(skins);
}

TEST_F(ButtonTest, TheSkinnedLookShowsThePhaseOfTheState)
{
    // Five phases of distinct colours: origins 10 columns apart in the position picture.
    const auto skin = MakeSkin("<ButtonPhases><B>(8,6):(0,0)(10,0)(20,0)(30,0)(40,0)</B></ButtonPhases>");
    const GButtonPhases* phases = skin->GetButtonPhases("B");
    Clicks clicks;
    GcButton* button = MakeButton(clicks);
    // The button shrinks from 60 x 24 to the phase size, so the points (3, 3) and (5, 2) used
    // below still lie inside it.
    button->SetPhases(skin->GetButtonPhases("B"));
    EXPECT_EQ(button->GetSize(), GSize(8, 6));
    // Paints, then compares one pixel of the window with the same one of the phase: index 2 x 8 +
    // 5 is row 2, column 5 of an 8 pixel wide picture.
    const auto shows = [&](int phase) {
        PaintNow();
        const std::uint32_t p = phases->GetPhase(phase)->GetPixels()[2 * 8 + 5];
        return ComponentPixel(*button, GPoint(5, 2)) == RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    };
    EXPECT_TRUE(shows(0));
    MoveMouse(*button, GPoint(3, 3));
    EXPECT_TRUE(shows(1));
    PressLeft(*button, GPoint(3, 3));
    EXPECT_TRUE(shows(2));
    ReleaseLeft(*button, GPoint(3, 3));
    button->SetDown(true);
    // The phase is not the state number: a button set down has state 3 but shows phase 4, because
    // phase 3 is the disabled picture.
    EXPECT_TRUE(shows(4));
    button->SetEnabled(false);
    // Disabled wins over down: the button is still set down here, and releasing it afterwards
    // leaves the same phase on show.
    EXPECT_TRUE(shows(3));
    button->SetDown(false);
    EXPECT_TRUE(shows(3));
}

} // namespace
