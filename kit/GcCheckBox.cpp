#include "kit/GcCheckBox.h"

#include "kit/XCustomControl.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The listener an observable owns. It calls the check box only while the binding it was made for
// is current: the observable cannot drop a listener, and it may outlive the check box or be
// replaced by another observable.
class BoundListener : public GFunctor1_void<GcCheckBox, bool> {
public:
    BoundListener(GcCheckBox* box, std::shared_ptr<bool> live)
        : GFunctor1_void<GcCheckBox, bool>(box, &GcCheckBox::SetCheckedIfChanged), m_live(std::move(live))
    {
    }
    void operator()(bool value) override
    {
        if (*m_live)
            GFunctor1_void<GcCheckBox, bool>::operator()(value);
    }

private:
    std::shared_ptr<bool> m_live;
};

} // namespace

GcCheckBox::GcCheckBox(GcContainer* owner) : GcComponent(owner), m_checkBox(new TCheckBox(nullptr))
{
    m_checkBox->SetColor(static_cast<TColor>(kBoxColor));
    m_checkBox->SetCaption("");
    m_checkBox->OnClick = [this](TObject* sender) { OnClick(sender); };
    m_checkBox->SetParent(GetHost());
}

GcCheckBox::~GcCheckBox()
{
    if (m_binding)
        *m_binding = false;
    // A host destroyed by its own VCL parent has taken the check box with it.
    if (GetHost()) {
        m_checkBox->OnClick = nullptr;
        delete m_checkBox;
    }
    m_checkBox = nullptr;
}

TCheckBox* GcCheckBox::Box() const
{
    // The check box lives in the host: once the host's VCL parent destroyed it, both are gone.
    return GetHost() ? m_checkBox : nullptr;
}

void GcCheckBox::ApplyEffectiveColor()
{
    if (TCheckBox* box = Box())
        box->SetColor(static_cast<TColor>(GetEffectiveColor().ToColorRef()));
}

void GcCheckBox::SetCaption(const GString& caption)
{
    ApplyEffectiveColor();
    if (TCheckBox* box = Box())
        box->SetCaption(caption.c_str());
    GcComponent::SetCaption(caption);
}

void GcCheckBox::SetColor(const GColor& color)
{
    GcComponent::SetColor(color);
    if (TCheckBox* box = Box())
        box->SetColor(static_cast<TColor>(color.ToColorRef()));
}

void GcCheckBox::Resized()
{
    ApplyEffectiveColor();
    if (TCheckBox* box = Box())
        box->SetBounds(0, 0, GetWidth(), GetHeight());
}

void GcCheckBox::EnabledChanged()
{
    if (TCheckBox* box = Box())
        box->SetEnabled(IsEnabled());
}

void GcCheckBox::SetChecked(bool checked)
{
    m_checked = checked;
    // The VCL check box raises its click event when this changes its state (OnClick below).
    if (TCheckBox* box = Box())
        box->SetChecked(checked);
}

void GcCheckBox::SetCheckedIfChanged(bool checked)
{
    if (checked != m_checked)
        SetChecked(checked);
}

void GcCheckBox::SetOnChange(GFunctorBase1_void<GcCheckBox*>* callback)
{
    m_onChange.reset(callback);
}

void GcCheckBox::BindObservable(GObsBool* observable)
{
    if (m_binding)
        *m_binding = false;
    m_binding.reset();
    m_observable = observable;
    if (!observable)
        return;
    m_binding = std::make_shared<bool>(true);
    observable->AddListener(new BoundListener(this, m_binding));
    SetChecked(observable->Get());
}

void GcCheckBox::OnClick(TObject*)
{
    if (TCheckBox* box = Box())
        m_checked = box->Checked();
    if (m_onChange)
        (*m_onChange)(this);
    // The observable calls its listeners only on a real change, so our own listener finds the
    // state already set.
    if (m_observable)
        *m_observable = m_checked;
}
