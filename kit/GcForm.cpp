#include "kit/GcForm.h"

#include "platform/vcl/Forms.h"

GcForm::GcForm(GcContainer* owner, TForm* form) : GcContainer(owner, nullptr)
{
    Embed(form);
}

void GcForm::Embed(TForm* form)
{
    m_form = form;
    if (!m_form)
        return;
    m_form->SetAlign(alClient);
    // A form that closes itself hides; its host must not stay behind as an empty band.
    m_form->OnClose = [this, previous = m_form->OnClose](TObject* sender, TCloseAction& action) {
        if (previous)
            previous(sender, action);
        if (action != caHide || !IsVisible())
            return;
        SetVisible(false);
        if (m_closed)
            m_closed();
    };
    // Into the host before the size: a host already laid out lays out again at once and shows the
    // form, which must be the host's child by then.
    AddWinControl(m_form);
    SetPreferredSize(GSize(m_form->Width(), m_form->Height()));
}

void GcForm::MakeFormOnFirstShow(std::function<TForm*()> make, std::function<void(TForm*)> made)
{
    if (m_form)
        return;
    m_make = std::move(make);
    m_made = std::move(made);
    MakeFormIfShown();
}

void GcForm::MakeFormIfShown()
{
    if (m_form || !m_make || !IsVisible() || !GetHost())
        return;
    // Made once: a maker that gave null is not asked again.
    const std::function<TForm*()> make = std::move(m_make);
    const std::function<void(TForm*)> made = std::move(m_made);
    m_make = nullptr;
    m_made = nullptr;
    Embed(make());
    if (m_form && made)
        made(m_form);
}

void GcForm::VisibleChanged()
{
    GcContainer::VisibleChanged();
    MakeFormIfShown();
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
    MakeFormIfShown();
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
