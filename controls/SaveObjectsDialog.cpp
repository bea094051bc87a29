/*
 * Builds a small question box from a wrapped label and two buttons and turns a press on either
 * button into the form's modal result, by which the answer reaches the caller.
 */
#include "controls/SaveObjectsDialog.h"

#include "controls/ParamsDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "platform/vcl/StdCtrls.h"

TSaveObjectsDialog::TSaveObjectsDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetClientAreaSize(266, 86);
    SetCaption(LoadGStr(49190));
    // The form, as owner, frees the label; the buttons are held by the unique_ptr members and go
    // in the destructor.
    m_label = new TLabel(this);
    m_label->SetParent(this);
    m_label->SetWordWrap(true);
    m_label->SetBounds(8, 8, 245, 26);
    m_label->SetCaption(LoadRStr(49854) + " " + LoadRStr(50318));
    m_yes = MakeFormButton(*this, 49615, 58, 56, 65, 25);
    m_no = MakeFormButton(*this, 49789, 144, 56, 65, 25);
    m_yes->SetOnClick(new GFunctor1_void<TSaveObjectsDialog, GcButton*>(this, &TSaveObjectsDialog::YesPressed));
    m_no->SetOnClick(new GFunctor1_void<TSaveObjectsDialog, GcButton*>(this, &TSaveObjectsDialog::NoPressed));
}

TSaveObjectsDialog::~TSaveObjectsDialog()
{
    m_yes.reset();
    m_no.reset();
}

void TSaveObjectsDialog::YesPressed(GcButton*)
{
    SetModalResult(ResultYes);
}

void TSaveObjectsDialog::NoPressed(GcButton*)
{
    SetModalResult(ResultNo);
}
