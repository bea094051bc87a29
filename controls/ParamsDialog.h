// ParamsDialog: the base of the small skinned dialogs that edit one codec's named parameters. It
// holds the set it edits (not owned) and the kit's OK and Cancel buttons (73 x 25); OK writes the
// controls into the set and ends the modal run with 1, Cancel ends it with 2 and writes nothing.
#pragma once

#include "kit/SkinFormKinds.h"

#include <memory>

class GParamSet;
class GcButton;

class ParamsDialog : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };

    ~ParamsDialog() override;
    AnsiString ClassName() const override { return "ParamsDialog"; }

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }
    GParamSet& GetParams() const { return m_params; }

    // What OK and Cancel do; tests call them as the buttons' clicks do.
    void OkClick();
    void CancelClick();

protected:
    // Client size, caption text and the places of OK and Cancel in client pixels.
    ParamsDialog(TComponent* owner, GParamSet& params, int clientWidth, int clientHeight, const GString& caption,
                 GPoint okAt, GPoint cancelAt);
    // Writes the controls' values into the set.
    virtual void WriteParams() = 0;

private:
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    GParamSet& m_params;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};

// Shared by the dialogs: the client size of a skinned form, set through its frame; a dialog form
// is centred again for its new size (DialogSkinForm::SetClientAreaSize).
void SetSkinClientSize(SkinForm& form, int width, int height);
// A kit button with the string-table caption at the given bounds in the form's client area.
std::unique_ptr<GcButton> MakeFormButton(SkinForm& form, int stringId, int left, int top, int width, int height);
