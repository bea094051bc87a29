// GcForm: a container that embeds a whole VCL form, filling the component's host. The form is
// owned by the component and deleted with it.
#pragma once

#include "kit/GcContainer.h"

#include <functional>

class TForm;

class GcForm : public GcContainer {
public:
    // Takes ownership of the form; its size becomes the preferred size.
    GcForm(GcContainer* owner, TForm* form);
    ~GcForm() override;

    // For a host made without a form: `make` builds the form the first time the host shows (or is
    // laid out while shown); the host stays empty when it gives null. `made` is called with the
    // form once it stands in the host (its window a child of the host's).
    void MakeFormOnFirstShow(std::function<TForm*()> make, std::function<void(TForm*)> made = {});

    // Shows the form and gives it the component's whole client area.
    void DoLayout() override;
    // Shows the form and sizes it once one pixel short and then to the full size, so the form
    // realigns its own controls even when the component's size did not change.
    void ShowForm();

    // The embedded form closed itself (its caption's close box): the host hides with it, so the
    // layout gives its room back, and `closed` is told (the owner records the pane as hidden).
    void SetOnFormClosed(std::function<void()> closed) { m_closed = std::move(closed); }

    // The form; null once the host's VCL parent destroyed the host (and with it the form).
    TForm* GetForm() const { return GetHost() ? m_form : nullptr; }

protected:
    void VisibleChanged() override;

private:
    void Embed(TForm* form);
    void MakeFormIfShown();

    TForm* m_form = nullptr;
    std::function<TForm*()> m_make;
    std::function<void(TForm*)> m_made;
    std::function<void()> m_closed;
};
