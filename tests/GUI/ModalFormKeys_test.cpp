// The keyboard of every form run modally, whatever its kind: Enter clicks its OK button, Escape its
// Cancel button or, without one, closes it with the cancel result; a modeless tool window keeps
// Escape for itself. A modal form opens with the keyboard in its first field, and when a dialog it
// opened closes, the keyboard is back on the control that opened it, with Enter still its
// default's.
#include "tests/GUI/SkinFormTestSupport.h"

#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GResource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kOkText = 49860;
constexpr int kCancelText = 49185;

// A form of the kind with a number field and buttons that record their clicks and end the form
// with their result.
struct ModalKeysForm {
    ModalKeysForm(std::unique_ptr<SkinForm> made, std::vector<std::string>& clicks) : form(std::move(made)), log(clicks)
    {
        form->SetBoundsRect(GRect(100, 100, 460, 340));
        edit = std::make_unique<GcNumEdit>(nullptr);
        edit->SetRange(0, 1000);
        edit->SetBounds(10, 10, 60, 23);
        edit->SetParentWindow(form.get());
    }
    ~ModalKeysForm()
    {
        buttons.clear();
        edit.reset();
        form.reset();
    }
    GcButton* AddButton(const GString& caption, int left, std::function<void()> onClick)
    {
        auto button = std::make_unique<GcButton>(nullptr);
        button->SetCaption(caption);
        button->SetBounds(left, 150, 73, 25);
        button->SetTabStop(true);
        button->SetParentWindow(form.get());
        actions.push_back(std::move(onClick));
        button->SetOnClick(new GFunctor1_void<ModalKeysForm, GcButton*>(this, &ModalKeysForm::Clicked));
        buttons.push_back(std::move(button));
        return buttons.back().get();
    }
    void Clicked(GcButton* button)
    {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].get() == button) {
                log.push_back(button->GetButtonCaption().c_str());
                if (actions[i])
                    actions[i]();
            }
    }
    HWND EditWindow() const { return edit->GetHostEdit()->Handle(); }

    std::unique_ptr<SkinForm> form;
    std::vector<std::string>& log;
    std::unique_ptr<GcNumEdit> edit;
    std::vector<std::unique_ptr<GcButton>> buttons;
    std::vector<std::function<void()>> actions;
};

class ModalFormKeysTest : public SkinFormTest {
protected:
    std::vector<std::string> clicks;
};

std::unique_ptr<SkinForm> MakeKind(const std::string& kind)
{
    if (kind == "ResizeSkinForm")
        return std::make_unique<ResizeSkinForm>(nullptr);
    if (kind == "DialogSkinForm")
        return std::make_unique<DialogSkinForm>(nullptr);
    return std::make_unique<SkinForm>(nullptr);
}

} // namespace

TEST_F(ModalFormKeysTest, EveryModalFormTakesEnterAndEscapeWhateverItsKind)
{
    const struct {
        const char* key;
        WORD vk;
        bool withCancel;
        std::vector<std::string> clicked;
        int result;
    } cases[] = {
        {"Enter", VK_RETURN, true, {"OK"}, 1},
        {"Escape", VK_ESCAPE, true, {"Annuleren"}, 2},
        {"Escape without a Cancel button", VK_ESCAPE, false, {}, 2},
    };
    for (const char* kind : {"ResizeSkinForm", "DialogSkinForm", "SkinForm"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.key);
            clicks.clear();
            ModalKeysForm f(MakeKind(kind), clicks);
            SkinForm* form = f.form.get();
            f.AddButton(LoadGStr(kOkText), 200, [form] { form->SetModalResult(1); });
            if (c.withCancel)
                f.AddButton(LoadGStr(kCancelText), 280, [form] { form->SetModalResult(2); });
            // Typed before the form shows: the keys wait for it in the input queue.
            lwplatform::InjectText("42");
            lwplatform::InjectKeyPress(c.vk);
            const int result = form->RunModal();
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(clicks, c.clicked);
            EXPECT_EQ(f.edit->GetValue(), 42) << "the first keys missed the form's first field";
        }
    }
}

TEST_F(ModalFormKeysTest, AModelessToolWindowKeepsEnterAndEscape)
{
    ModalKeysForm f(MakeKind("ResizeSkinForm"), clicks);
    SkinForm* form = f.form.get();
    f.AddButton(LoadGStr(kOkText), 200, [form] { form->SetModalResult(1); });
    f.AddButton(LoadGStr(kCancelText), 280, [form] { form->SetModalResult(2); });
    form->Show();
    PumpMessages();
    f.edit->GetHostEdit()->SetFocus();
    PumpMessages();
    lwplatform::InjectKeyPress(VK_RETURN);
    lwplatform::InjectKeyPress(VK_ESCAPE);
    PumpMessages();
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(ModalFormKeysTest, AfterADialogItOpenedTheKeyboardIsBackOnTheOpenerAndEnterIsTheDefaults)
{
    ModalKeysForm outer(MakeKind("ResizeSkinForm"), clicks);
    SkinForm* outerForm = outer.form.get();
    std::vector<std::string> innerClicks;
    HWND focusAfterInner = nullptr;
    GcButton* options = nullptr;
    options = outer.AddButton("Opties", 120, [&] {
        ModalKeysForm inner(MakeKind("DialogSkinForm"), innerClicks);
        SkinForm* innerForm = inner.form.get();
        inner.AddButton(LoadGStr(kCancelText), 280, [innerForm] { innerForm->SetModalResult(2); });
        lwplatform::InjectKeyPress(VK_ESCAPE);
        inner.form->RunModal();
        PumpMessages();
        focusAfterInner = GetFocus();
        // Back on the button: Tab goes on from it round to the field, where Enter is the default
        // button's.
        lwplatform::InjectKeyPress(VK_TAB);
        lwplatform::InjectKeyPress(VK_TAB);
        lwplatform::InjectKeyPress(VK_RETURN);
    });
    outer.AddButton(LoadGStr(kOkText), 200, [outerForm] { outerForm->SetModalResult(1); });
    // The field first, then Tab to the options button, whose Space opens the inner dialog.
    lwplatform::InjectKeyPress(VK_TAB);
    lwplatform::InjectKeyPress(VK_SPACE);
    const int result = outerForm->RunModal();
    EXPECT_EQ(innerClicks, (std::vector<std::string>{"Annuleren"}));
    EXPECT_EQ(focusAfterInner, options->GetHost()->Handle());
    EXPECT_EQ(clicks, (std::vector<std::string>{"Opties", "OK"}));
    EXPECT_EQ(result, 1);
}
