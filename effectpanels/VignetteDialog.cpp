/*
 * Builds a small fixed-layout modal dialog around one number field; its OK and Cancel handlers
 * only set the modal result. The caller sets the limit and then the starting value, runs the
 * dialog and reads the number back. Neither button touches the field, so after Cancel it still
 * holds what was typed, and the result of the run has to be checked first.
 */
#include "effectpanels/VignetteDialog.h"

#include "controls/ParamsDialog.h"
#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kVignetteOkText = 49860;
constexpr int kVignetteCancelText = 49185;

} // namespace

TVignetteDialog::TVignetteDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetName("VignetteDialog");
    SetClientAreaSize(166, 112);
    DialogSkinForm::SetCaption("Vignet");
    m_group = new TGroupBox(this);
    m_group->SetParent(this);
    m_group->SetBounds(4, 0, 157, 73);
    m_label = new TLabel(this);
    m_label->SetParent(m_group);
    m_label->SetAlignment(taRightJustify);
    m_label->SetCaption("pixels");
    m_label->SetBounds(8, 28, 40, 15);
    m_edit = std::make_unique<GcNumEdit>(nullptr);
    // Callers that need more than 63 raise the limit before setting the value: 100 set against
    // this range would end as 63.
    m_edit->SetRange(0, 63);
    m_edit->SetValue(0);
    m_edit->SetBounds(80, 24, 35, 23);
    m_edit->SetParentWindow(m_group);
    m_ok = MakeFormButton(*this, kVignetteOkText, 7, 80, 73, 25);
    m_cancel = MakeFormButton(*this, kVignetteCancelText, 87, 80, 73, 25);
    m_ok->SetOnClick(new GFunctor1_void<TVignetteDialog, GcButton*>(this, &TVignetteDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TVignetteDialog, GcButton*>(this, &TVignetteDialog::CancelPressed));
}

TVignetteDialog::~TVignetteDialog()
{
    // The buttons and the field are released while the form and the group box they sit on still
    // exist.
    m_ok.reset();
    m_cancel.reset();
    m_edit.reset();
}

void TVignetteDialog::SetValue(int value)
{
    m_edit->SetValue(value);
}

void TVignetteDialog::SetMaxValue(int value)
{
    // Only the upper end moves; the lower end is read back, so the 0 from the constructor stays.
    m_edit->SetRange(m_edit->GetMin(), value);
}

void TVignetteDialog::SetGroupCaption(const GString& caption)
{
    m_group->SetCaption(caption.c_str());
}

void TVignetteDialog::SetLabel(const GString& text)
{
    m_label->SetCaption(text.c_str());
}

int TVignetteDialog::GetValue() const
{
    return m_edit->GetIntValue();
}

void TVignetteDialog::OkPressed(GcButton*)
{
    SetModalResult(ResultOk);
}

void TVignetteDialog::CancelPressed(GcButton*)
{
    SetModalResult(ResultCancel);
}
