#include "kit/GcForm.h"

#include "platform/vcl/Forms.h"

GcForm::GcForm(GcContainer* owner, TForm* form) : GcContainer(owner, nullptr), m_form(form)
{
    if (!m_form)
        return;
    m_form->SetAlign(alClient);
    SetPreferredSize(GSize(m_form->Width(), m_form->Height()));
    AddWinControl(m_form);
}

GcForm::~GcForm()
{
    // A host destroyed by its own VCL parent has taken the form with it.
    if (m_form && GetHost()) {
        RemoveWinControl(m_form);
        delete m_form;
        m_form = nullptr;
    }
}

void GcForm::DoLayout()
{
    if (!m_form || !GetHost())
        return;
    m_form->Show();
    m_form->SetBounds(0, 0, GetWidth(), GetHeight());
}

void GcForm::ShowForm()
{
    if (!m_form || !GetHost())
        return;
    m_form->Show();
    m_form->SetBounds(0, 0, GetWidth() - 1, GetHeight() - 1);
    m_form->SetBounds(0, 0, GetWidth(), GetHeight());
}
