// TVignetteDialog: asks for one whole number of pixels (vignette, grow and shrink of the
// selection). The caller sets the group's caption and the limit; the value stays in the range.
#pragma once

#include <memory>

#include "effects/ValueDialog.h"
#include "kit/SkinFormKinds.h"

class GcButton;
class GcNumEdit;
class TGroupBox;
class TLabel;

class TVignetteDialog : public DialogSkinForm, public ValueDialog {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };

    explicit TVignetteDialog(TComponent* owner);
    ~TVignetteDialog() override;
    AnsiString ClassName() const override { return "TVignetteDialog"; }

    // ---- ValueDialog ----
    // Clamped to the current range.
    void SetValue(int value) override;
    // The range's upper limit; the value is not clamped again.
    void SetMaxValue(int value) override;
    void SetGroupCaption(const GString& caption) override;
    void SetLabel(const GString& text) override;
    // The edit's value truncated to a whole number.
    int GetValue() const override;
    int Run() override { return ShowModal(); }

    GcNumEdit* GetEdit() const { return m_edit.get(); }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }
    TGroupBox* GetGroupBox() const { return m_group; }
    TLabel* GetLabel() const { return m_label; }

private:
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    TGroupBox* m_group = nullptr;
    TLabel* m_label = nullptr;
    std::unique_ptr<GcNumEdit> m_edit;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
