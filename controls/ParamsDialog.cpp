/*
 * Builds the frame that the parameter dialogs share and turns button clicks into a modal result. A
 * click goes through a functor to OkPressed or CancelPressed and on to the public method that does
 * the work. A derived class supplies WriteParams, which runs on OK.
 */
#include "controls/ParamsDialog.h"

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"

namespace {

constexpr int OkStringIdParamsDialog = 49860;
constexpr int CancelStringIdParamsDialog = 49185;
constexpr int ButtonWidth = 73;
constexpr int ButtonHeight = 25;

} // namespace

void SetSkinClientSize(SkinForm& form, int width, int height)
{
    if (auto* dialog = dynamic_cast<DialogSkinForm*>(&form)) {
        dialog->SetClientAreaSize(width, height);
        return;
    }
    // Other forms take an outer size, so the frame is added to the wanted client size.
    form.SetSize(GSize(width + form.GetFrameWidth(true), height + form.GetFrameHeight(true)));
}

std::unique_ptr<GcButton> MakeFormButton(SkinForm& form, int stringId, int left, int top, int width, int height)
{
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(LoadGStr(stringId));
    button->SetBounds(left, top, width, height);
    button->SetParentWindow(&form);
    return button;
}

// The set is kept by reference and must outlive the dialog.
ParamsDialog::ParamsDialog(TComponent* owner, GParamSet& params, int clientWidth, int clientHeight,
                           const GString& caption, GPoint okAt, GPoint cancelAt)
    : DialogSkinForm(owner), m_params(params)
{
    SetClientAreaSize(clientWidth, clientHeight);
    SetCaption(caption);
    m_ok = MakeFormButton(*this, OkStringIdParamsDialog, okAt.x, okAt.y, ButtonWidth, ButtonHeight);
    m_cancel = MakeFormButton(*this, CancelStringIdParamsDialog, cancelAt.x, cancelAt.y, ButtonWidth, ButtonHeight);
    m_ok->SetOnClick(new GFunctor1_void<ParamsDialog, GcButton*>(this, &ParamsDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<ParamsDialog, GcButton*>(this, &ParamsDialog::CancelPressed));
}

ParamsDialog::~ParamsDialog()
{
    // The buttons go while the form they are parented to still exists; the base destructor runs
    // after this.
    m_ok.reset();
    m_cancel.reset();
}

void ParamsDialog::OkClick()
{
    // The values are written before the result is set, so a caller that sees ResultOk finds them
    // in the set.
    WriteParams();
    SetModalResult(ResultOk);
}

void ParamsDialog::OkPressed(GcButton*)
{
    OkClick();
}

void ParamsDialog::CancelPressed(GcButton*)
{
    CancelClick();
}

void ParamsDialog::CancelClick()
{
    SetModalResult(ResultCancel);
}
