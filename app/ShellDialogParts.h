// What the shell's small skinned dialogs share: a kit button that ends the dialog with a modal
// result, and placing a control in the form's client area.
#pragma once

#include <memory>

#include "libs/GCL/GString.h"
#include "kit/GcButton.h"

// The modal results of OK and cancel.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

class SkinForm;
class TControl;

class ModalResultButton : public GcButton {
public:
    // A button attached to the form at the client position, with the caption and the result its
    // click gives the form.
    ModalResultButton(SkinForm* form, const GString& caption, int left, int top, int width, int height, int result);

    // Makes the button the form's default: Enter (without Ctrl or Alt) ends the form with the
    // button's result while the button is enabled, as a click does. Kit buttons take no keys of
    // their own, so the form's shortcut handler does it; the form's other shortcuts still come
    // first.
    void MakeDefault();

private:
    void Clicked(GcButton* button);

    SkinForm* m_form;
    int m_result;
};

// Sizes the form so that its client area is width x height (SetSkinClientSize).
void SetClientSize(SkinForm* form, int width, int height);
// Places the control, a child of the form, at client coordinates.
void PlaceInClient(SkinForm* form, TControl* control, int left, int top, int width, int height);
