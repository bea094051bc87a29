/*
 * Builds a small modal form with a memo and two kit buttons, and turns a button press into the
 * modal result that ends the dialog. The caller fills the memo through SetCaption, runs the form,
 * and reads the text back with GetDescription.
 */
#include "controls/DescriptionDialog.h"

#include "controls/ParamsDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "platform/vcl/StdCtrls.h"

TDescriptionDialog::TDescriptionDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetClientAreaSize(285, 172);
    // Qualified, because this class's own SetCaption fills the memo and would leave the title
    // unset.
    DialogSkinForm::SetCaption(LoadGStr(49287));
    m_memo = new TMemo(this);
    m_memo->SetParent(this);
    m_memo->SetBounds(4, 4, 277, 133);
    m_memo->SetScrollBars(ssVertical);
    m_memo->SetWantReturns(false);
    m_ok = MakeFormButton(*this, 49860, 66, 144, 75, 25);
    m_cancel = MakeFormButton(*this, 49185, 146, 144, 73, 25);
    m_ok->SetOnClick(new GFunctor1_void<TDescriptionDialog, GcButton*>(this, &TDescriptionDialog::OkPressed));
    m_cancel->SetOnClick(
        new GFunctor1_void<TDescriptionDialog, GcButton*>(this, &TDescriptionDialog::CancelPressed));
}

TDescriptionDialog::~TDescriptionDialog()
{
    // Only the buttons are released here; the memo was created with this form as its owner, which
    // frees it.
    m_ok.reset();
    m_cancel.reset();
}

void TDescriptionDialog::SetCaption(const GString& text)
{
    if (m_memo)
        m_memo->SetText(text.c_str());
}

GString TDescriptionDialog::GetDescription() const
{
    return GString(m_memo->Text().c_str());
}

void TDescriptionDialog::SelectAll()
{
    m_memo->SelectAll();
}

void TDescriptionDialog::OkPressed(GcButton*)
{
    SetModalResult(ResultOk);
}

void TDescriptionDialog::CancelPressed(GcButton*)
{
    SetModalResult(ResultCancel);
}
