// TDescriptionDialog: edits a file's one-line description in a memo. Setting the dialog's caption
// fills the memo (the title is set once, by the constructor); Enter adds no line break.
#pragma once

#include "kit/SkinFormKinds.h"

#include <memory>

class GcButton;
class TMemo;

class TDescriptionDialog : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };

    explicit TDescriptionDialog(TComponent* owner);
    ~TDescriptionDialog() override;
    AnsiString ClassName() const override { return "TDescriptionDialog"; }

    // Puts the text into the memo.
    void SetCaption(const GString& text) override;
    GString GetDescription() const;
    void SelectAll();

    TMemo* GetMemo() const { return m_memo; }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

private:
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);

    TMemo* m_memo = nullptr;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
