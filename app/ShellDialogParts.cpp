#include "app/ShellDialogParts.h"

#include "libs/GCL/GFunctor.h"
#include "libs/GUI/SkinForm.h"

ModalResultButton::ModalResultButton(SkinForm* form, const GString& caption, int left, int top, int width,
                                     int height, int result)
    : GcButton(nullptr), m_form(form), m_result(result)
{
    SetCaption(caption);
    const GRect insets = form->GetInsets();
    SetBounds(insets.left + left, insets.top + top, width, height);
    form->AttachComponent(this);
    SetOnClick(new GFunctor1_void<ModalResultButton, GcButton*>(this, &ModalResultButton::Clicked));
}

void ModalResultButton::Clicked(GcButton* button)
{
    (void)button;
    m_form->SetModalResult(m_result);
}

void SetClientSize(SkinForm* form, int width, int height)
{
    form->SetSize(GSize(width + form->GetFrameWidth(true), height + form->GetFrameHeight(true)));
}

void PlaceInClient(SkinForm* form, TControl* control, int left, int top, int width, int height)
{
    const GRect insets = form->GetInsets();
    control->SetParent(form);
    control->SetBounds(insets.left + left, insets.top + top, width, height);
}
