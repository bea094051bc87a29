/*
 * Builds a modal prompt for one line of text and turns its buttons into modal results. The
 * constructor creates the controls; the caller then passes text in with SetText, runs the dialog
 * and reads GetText back. The destructor first cuts the form's links to the buttons and the edit,
 * then frees them.
 */
#include "kit/TEditDlg.h"

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "kit/GcEdit.h"
#include "platform/vcl/StdCtrls.h"

namespace {

std::unique_ptr<GcButton> MakeButton(TEditDlg* dialog, int textId, int left, int width,
                                     void (TEditDlg::*handler)(GcButton*))
{
    // No owner is passed, so the returned unique_ptr alone decides when the button is deleted.
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(LoadGStr(textId));
    button->SetBounds(left, 56, width, 25);
    button->SetOnClick(new GFunctor1_void<TEditDlg, GcButton*>(dialog, handler));
    button->SetParentWindow(dialog);
    return button;
}

} // namespace

TEditDlg::TEditDlg(TComponent* owner, const GString& labelText, const GString& caption) : DialogSkinForm(owner)
{
    // The client area is 205 by 85 inside the skinned frame.
    SetClientAreaSize(205, 85);
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    SetScaled(false);
    // The form owns the label through the constructor argument and frees it, which is why the
    // destructor leaves it out.
    m_label = new TLabel(this);
    m_label->SetParent(this);
    m_label->SetBounds(8, 8, 57, 13);
    m_label->SetCaption(labelText.c_str());
    m_edit = std::make_unique<XEdit>(nullptr);
    m_edit->SetParent(this);
    m_edit->SetBounds(8, 28, 191, 21);
    m_edit->SetMaxLength(kMaxLength);
    SetActiveControl(m_edit.get());
    m_ok = MakeButton(this, 49860, 22, 75, &TEditDlg::OKClick);
    m_cancel = MakeButton(this, 49185, 117, 73, &TEditDlg::CancelClick);
    // Enter in the name field is OK, Escape Cancel.
    SetDialogButtons(m_ok.get(), m_cancel.get());
    SetCaption(caption);
}

TEditDlg::~TEditDlg()
{
    // The form was given raw pointers to both buttons; clearing them first keeps it from reaching
    // a deleted one.
    SetDialogButtons(nullptr, nullptr);
    m_ok.reset();
    m_cancel.reset();
    if (m_edit)
        m_edit->SetParent(nullptr);
    m_edit.reset();
}

void TEditDlg::SetText(const GString& text)
{
    m_edit->SetText(text.c_str());
}

GString TEditDlg::GetText() const
{
    return GString(m_edit->Text().c_str());
}

void TEditDlg::OKClick(GcButton*)
{
    SetModalResult(1);
}

void TEditDlg::CancelClick(GcButton*)
{
    SetModalResult(2);
}
