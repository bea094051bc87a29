// Controls report when they have done their job (kit/KeyboardHome.h): a choice made in a combo
// box's list, Enter in an edit or a combo box's field, a button clicked. Arrowing through a closed
// list, typing, a list closed without a choice and a click by the program report nothing.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcEdit.h"
#include "kit/KeyboardHome.h"
#include "kit/XCustomControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a form with one combo box, one edit and one button, and records in done each control that
// reports it has finished, in order.
class KeyboardHomeTest : public SkinFormTest {
protected:
    void SetUp() override
    {
        SkinFormTest::SetUp();
        form = Make<ResizeSkinForm>(GRect(100, 100, 500, 300));
        combo = std::make_unique<GcComboBox>(nullptr);
        combo->SetBounds(10, 10, 100, 23);
        combo->SetParentWindow(form.get());
        for (const char* size : {"8", "12", "24", "36"})
            combo->AddItem(size);
        combo->SetItemIndex(0, false);
        edit = std::make_unique<GcEdit>(nullptr);
        edit->SetBounds(10, 50, 80, 23);
        edit->SetParentWindow(form.get());
        button = std::make_unique<GcButton>(nullptr);
        button->SetCaption("OK");
        button->SetBounds(10, 100, 73, 25);
        button->SetParentWindow(form.get());
        PumpMessages();
        // Installed last, after the messages from building the form have been handled, so that
        // only what a test does is recorded.
        previous = SetKeyboardHomeHandler([this](TWinControl* control) { done.push_back(control); });
    }
    void TearDown() override
    {
        // The handler writes to this fixture, so it is replaced before the controls go. The
        // controls are then destroyed before the form that is their parent window.
        SetKeyboardHomeHandler(std::move(previous));
        button.reset();
        edit.reset();
        combo.reset();
        form.reset();
        SkinFormTest::TearDown();
    }
    // The modifier goes down before the key and up after it, as on a real keyboard. The messages
    // are then handled, so a test can check the result at once.
    static void Press(WORD key, WORD modifier = 0)
    {
        if (modifier)
            lwplatform::InjectKey(modifier, true);
        lwplatform::InjectKeyPress(key);
        if (modifier)
            lwplatform::InjectKey(modifier, false);
        PumpMessages();
    }

    std::unique_ptr<ResizeSkinForm> form;
    std::unique_ptr<GcComboBox> combo;
    std::unique_ptr<GcEdit> edit;
    std::unique_ptr<GcButton> button;
    std::vector<TWinControl*> done;
    KeyboardHomeHandler previous;
};

TEST_F(KeyboardHomeTest, ACombosChoiceAndEnterAreDoneArrowsAndACloseWithoutChoiceAreNot)
{
    TWinControl* box = combo->GetHostComboBox();
    box->SetFocus();
    PumpMessages();
    struct Case {
        const char* name;
        std::vector<std::pair<WORD, WORD>> keys; // key, modifier
        bool reported;
        int index;
    };
    // The cases build on each other and must stay in this order. Down moves the index from 0 to 1,
    // Escape leaves it there, and Alt+Down, Down, Enter picks 2, which the last Enter keeps.
    const Case cases[] = {
        {"Down in the closed list only moves", {{VK_DOWN, 0}}, false, 1},
        {"opened and closed with Escape", {{VK_DOWN, VK_MENU}, {VK_ESCAPE, 0}}, false, 1},
        {"a choice in the open list", {{VK_DOWN, VK_MENU}, {VK_DOWN, 0}, {VK_RETURN, 0}}, true, 2},
        {"Enter on the closed list", {{VK_RETURN, 0}}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        done.clear();
        for (const auto& [key, modifier] : c.keys)
            Press(key, modifier);
        // The report names the inner host control that has the focus, not the GcComboBox around
        // it.
        EXPECT_EQ(done, c.reported ? std::vector<TWinControl*>{box} : std::vector<TWinControl*>{});
        EXPECT_EQ(combo->GetItemIndex(), c.index);
        // Each case must end with the list closed, or the next one would start in the wrong state.
        EXPECT_FALSE(SendMessageA(box->Handle(), CB_GETDROPPEDSTATE, 0, 0));
    }
}

TEST_F(KeyboardHomeTest, EnterInAnEditAndAClickOnAButtonAreDone)
{
    TWinControl* field = edit->GetHostEdit();
    field->SetFocus();
    PumpMessages();
    Press('A');
    Press('B');
    EXPECT_TRUE(done.empty()) << "typing is no end";
    Press(VK_RETURN, VK_CONTROL);
    EXPECT_TRUE(done.empty()) << "Ctrl+Enter is no end";
    Press(VK_RETURN);
    EXPECT_EQ(done, std::vector<TWinControl*>{field});
    // Enter is reported but adds nothing to the text.
    EXPECT_EQ(std::string(edit->GetEditText().c_str()), "ab");

    done.clear();
    int clicks = 0;
    struct Counter {
        int& clicks;
        void Clicked(GcButton*) { ++clicks; }
    } counter{clicks};
    button->SetOnClick(new GFunctor1_void<Counter, GcButton*>(&counter, &Counter::Clicked));
    // PushDown runs the click handler as a user's click would, yet reports nothing. The button is
    // then released so that the mouse click below starts from the normal state.
    button->PushDown();
    EXPECT_TRUE(done.empty()) << "a click by the program";
    button->SetDown(false);
    RECT r{};
    // Injected mouse input takes screen coordinates, so the centre is worked out from the host's
    // window rectangle.
    ASSERT_TRUE(GetWindowRect(button->GetHost()->Handle(), &r));
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    MoveToScreen(x, y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, x, y);
    PumpMessages();
    ReleaseAtScreen(x, y);
    // The handler has run for the program's push as well as for the mouse, while done holds only
    // the mouse click.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(done, std::vector<TWinControl*>{button->GetHost()});
}

} // namespace
