// GcCheckBox: a kit component wrapping a VCL check box, optionally bound to an observable
// boolean. The VCL check box raises its click event whenever its state changes, also when the
// program sets it, so every state change (user or program) calls the change callback once and
// pushes the state into the bound observable; the observable reports back only real changes, so
// the two never ping-pong.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GObsBool.h"
#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"

#include <memory>

class TCheckBox;
class TObject;

class GcCheckBox : public GcComponent {
public:
    explicit GcCheckBox(GcContainer* owner);
    ~GcCheckBox() override;

    void SetCaption(const GString& caption) override;
    void SetColor(const GColor& color) override;
    void Resized() override;
    void EnabledChanged() override;

    void SetChecked(bool checked);
    // SetChecked only when the state differs from the current one.
    void SetCheckedIfChanged(bool checked);
    bool IsChecked() const { return m_checked; }

    // Takes ownership; the previous callback is deleted.
    void SetOnChange(GFunctorBase1_void<GcCheckBox*>* callback);

    // Follows the observable from now on (a listener owned by the observable) and takes its
    // current value; null unbinds. The observable is not owned; the listener goes quiet when this
    // check box is destroyed or bound elsewhere, so an observable that outlives the binding never
    // calls into it.
    void BindObservable(GObsBool* observable);
    GObsBool* GetObservable() const { return m_observable; }

    // The VCL check box; null once the host's VCL parent destroyed the host (and with it the box).
    TCheckBox* GetCheckBox() const { return Box(); }

    static constexpr unsigned kBoxColor = 0xE3D1CA;  // RGB(202, 209, 227)

private:
    void OnClick(TObject* sender);
    TCheckBox* Box() const;
    void ApplyEffectiveColor();

    bool m_checked = false;
    TCheckBox* m_checkBox = nullptr;
    GObsBool* m_observable = nullptr;
    std::unique_ptr<GFunctorBase1_void<GcCheckBox*>> m_onChange;
    // Shared with the listener of the current binding: cleared when the binding ends (another
    // observable bound, or this check box destroyed).
    std::shared_ptr<bool> m_binding;
};
