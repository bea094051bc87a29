// GcForm: a container that embeds a whole VCL form, filling the component's host. The form is
// owned by the component and deleted with it.
#pragma once

#include "kit/GcContainer.h"

class TForm;

class GcForm : public GcContainer {
public:
    // Takes ownership of the form; its size becomes the preferred size.
    GcForm(GcContainer* owner, TForm* form);
    ~GcForm() override;

    // Shows the form and gives it the component's whole client area.
    void DoLayout() override;
    // Shows the form and sizes it once one pixel short and then to the full size, so the form
    // realigns its own controls even when the component's size did not change.
    void ShowForm();

    // The form; null once the host's VCL parent destroyed the host (and with it the form).
    TForm* GetForm() const { return GetHost() ? m_form : nullptr; }

private:
    TForm* m_form = nullptr;
};
