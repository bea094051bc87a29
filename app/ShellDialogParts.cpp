/*
 * Gives small skinned dialogs a button that ends them with a fixed modal result, and thin helpers
 * for sizing the form and placing controls. A click and the Enter shortcut both end in the form's
 * SetModalResult with the same m_result.
 */
#include "app/ShellDialogParts.h"

#include "controls/ParamsDialog.h"
#include "libs/GCL/GFunctor.h"
#include "kit/SkinForm.h"
#include "platform/win32/WinUser.h"

ModalResultButton::ModalResultButton(SkinForm* form, const GString& caption, int left, int top, int width,
                                     int height, int result)
    : GcButton(nullptr), m_form(form), m_result(result)
{
    SetCaption(caption);
    SetBounds(left, top, width, height);
    form->AttachComponent(this);
    SetOnClick(new GFunctor1_void<ModalResultButton, GcButton*>(this, &ModalResultButton::Clicked));
}

void ModalResultButton::Clicked(GcButton* button)
{
    (void)button;
    m_form->SetModalResult(m_result);
}

void ModalResultButton::MakeDefault()
{
    SetShortCutKey(VK_RETURN);
    // The earlier handler is kept by value and runs first; Enter counts only when it left the
    // message unhandled.
    const TShortCutEvent previous = m_form->OnShortCut;
    m_form->OnShortCut = [this, previous](TWMKey& message, bool& handled) {
        if (previous) {
            previous(message, handled);
            if (handled)
                return;
        }
        // GetKeyState returns a negative value while a key is down, so both tests pass only with
        // Ctrl and Alt up.
        const bool plain = GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
        if (message.CharCode == VK_RETURN && plain && IsEnabled() && IsVisible()) {
            handled = true;
            m_form->SetModalResult(m_result);
        }
    };
}

void SetClientSize(SkinForm* form, int width, int height)
{
    SetSkinClientSize(*form, width, height);
}

void PlaceInClient(SkinForm* form, TControl* control, int left, int top, int width, int height)
{
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
}
