// The keyboard of a kit dialog: its buttons take the keyboard by Tab, Enter clicks the default
// button and Escape the cancel button, a button with the keyboard clicks on Space or Enter, and a
// dialog without a cancel button ends with the cancel result on Escape. A dialog that names no
// buttons has its OK and Cancel buttons (by their standard texts) on Enter and Escape.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DialogKeysTest : public SkinFormTest {
protected:
    void SetUp() override
    {
        SkinFormTest::SetUp();
        form = Make<DialogSkinForm>(GRect(100, 100, 400, 300));
        edit = std::make_unique<GcNumEdit>(nullptr);
        edit->SetRange(0, 1000);
        edit->SetBounds(10, 10, 60, 23);
        edit->SetParentWindow(form.get());
        ok = MakeButton("OK", 10);
        cancel = MakeButton("Cancel", 100);
        PumpMessages();
    }
    void TearDown() override
    {
        if (form)
            form->SetDialogButtons(nullptr, nullptr);
        ok.reset();
        cancel.reset();
        edit.reset();
        form.reset();
        SkinFormTest::TearDown();
    }

    std::unique_ptr<GcButton> MakeButton(const std::string& name, int left)
    {
        auto button = std::make_unique<GcButton>(nullptr);
        button->SetCaption(name.c_str());
        button->SetBounds(left, 150, 73, 25);
        button->SetParentWindow(form.get());
        button->SetOnClick(new GFunctor1_void<DialogKeysTest, GcButton*>(this, &DialogKeysTest::Clicked));
        return button;
    }
    void Clicked(GcButton* button) { clicks.push_back(button == ok.get() ? "OK" : button == cancel.get() ? "Cancel" : "?"); }

    static void Press(WORD key, WORD modifier = 0)
    {
        if (modifier)
            lwplatform::InjectKey(modifier, true);
        lwplatform::InjectKeyPress(key);
        if (modifier)
            lwplatform::InjectKey(modifier, false);
        PumpMessages();
    }
    HWND EditWindow() const { return edit->GetHostEdit()->Handle(); }
    static HWND HostOf(GcButton& button) { return button.GetHost()->Handle(); }

    std::unique_ptr<DialogSkinForm> form;
    std::unique_ptr<GcNumEdit> edit;
    std::unique_ptr<GcButton> ok;
    std::unique_ptr<GcButton> cancel;
    std::vector<std::string> clicks;
};

TEST_F(DialogKeysTest, EnterAndEscapeClickTheDialogsButtonsAndTabVisitsThem)
{
    form->SetDialogButtons(ok.get(), cancel.get());
    edit->GetHostEdit()->SetFocus();
    PumpMessages();
    ASSERT_EQ(GetFocus(), EditWindow());

    struct Case {
        const char* name;
        WORD key;
        WORD modifier;
        std::vector<std::string> expected;
    };
    const Case inEdit[] = {
        {"Enter", VK_RETURN, 0, {"OK"}},
        {"Escape", VK_ESCAPE, 0, {"Cancel"}},
        {"Ctrl+Enter", VK_RETURN, VK_CONTROL, {}},
        {"Space is the edit's", VK_SPACE, 0, {}},
    };
    for (const Case& c : inEdit) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        Press(c.key, c.modifier);
        EXPECT_EQ(clicks, c.expected);
        EXPECT_EQ(GetFocus(), EditWindow());
    }

    // Tab: the edit, OK, Cancel and round again; Shift+Tab back.
    std::vector<HWND> seen;
    for (int i = 0; i < 3; ++i) {
        Press(VK_TAB);
        seen.push_back(GetFocus());
    }
    EXPECT_EQ(seen, (std::vector<HWND>{HostOf(*ok), HostOf(*cancel), EditWindow()}));
    Press(VK_TAB, VK_SHIFT);
    ASSERT_EQ(GetFocus(), HostOf(*cancel));

    // A button with the keyboard clicks itself on Enter and Space; Escape still cancels.
    const Case onCancel[] = {
        {"Enter", VK_RETURN, 0, {"Cancel"}},
        {"Space", VK_SPACE, 0, {"Cancel"}},
        {"Escape", VK_ESCAPE, 0, {"Cancel"}},
    };
    for (const Case& c : onCancel) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        Press(c.key, c.modifier);
        EXPECT_EQ(clicks, c.expected);
    }
    Press(VK_TAB, VK_SHIFT);
    ASSERT_EQ(GetFocus(), HostOf(*ok));
    clicks.clear();
    Press(VK_SPACE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"OK"}));

    // A disabled default button does nothing on Enter.
    edit->GetHostEdit()->SetFocus();
    PumpMessages();
    ok->SetEnabled(false);
    clicks.clear();
    Press(VK_RETURN);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(DialogKeysTest, WithoutACancelButtonEscapeEndsWithTheCancelResult)
{
    form->SetDialogButtons(ok.get(), nullptr);
    edit->GetHostEdit()->SetFocus();
    PumpMessages();
    form->SetModalResult(0);
    Press(VK_ESCAPE);
    EXPECT_EQ(form->ModalResult(), 2);
    EXPECT_TRUE(clicks.empty());

    // Without any buttons the keys stay with the control and the dialog goes on.
    form->SetDialogButtons(nullptr, nullptr);
    form->SetModalResult(0);
    Press(VK_ESCAPE);
    Press(VK_RETURN);
    EXPECT_EQ(form->ModalResult(), 0);
    EXPECT_TRUE(clicks.empty());
    // Buttons that are no dialog's keep out of the tab order.
    EXPECT_FALSE(GcButton(nullptr).IsTabStop());
}

TEST_F(DialogKeysTest, ADialogThatNamesNoButtonsHasItsOkAndCancelButtonsOnEnterAndEscape)
{
    ok->SetCaption(LoadGStr(49860));
    cancel->SetCaption(LoadGStr(49185));
    edit->GetHostEdit()->SetFocus();
    PumpMessages();
    const struct {
        const char* name;
        WORD key;
        std::vector<std::string> expected;
    } cases[] = {{"Enter", VK_RETURN, {"OK"}}, {"Escape", VK_ESCAPE, {"Cancel"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        Press(c.key);
        EXPECT_EQ(clicks, c.expected);
    }
    // A disabled OK button takes no Enter.
    ok->SetEnabled(false);
    clicks.clear();
    Press(VK_RETURN);
    EXPECT_TRUE(clicks.empty());

    // With no Cancel button Escape closes the dialog as its close box does.
    cancel->SetCaption("Stop");
    clicks.clear();
    Press(VK_ESCAPE);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
}

} // namespace
