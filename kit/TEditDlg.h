// TEditDlg: the small skinned dialog that asks for one line of text (a name): a label, an edit of
// at most 48 characters and the kit's OK and Cancel buttons. Run it with RunModal and read the text
// when the result is 1 (OK).
#pragma once

#include "kit/SkinFormKinds.h"

#include <memory>

class GcButton;
class TLabel;
class XEdit;

class TEditDlg : public DialogSkinForm {
public:
    static constexpr int kMaxLength = 48;

    TEditDlg(TComponent* owner, const GString& labelText, const GString& caption);
    ~TEditDlg() override;
    AnsiString ClassName() const override { return "TEditDlg"; }

    // The edit's text (the form's own text is its caption, SetCaption).
    using DialogSkinForm::SetText;
    void SetText(const GString& text);
    GString GetText() const;

    XEdit* GetEdit() const { return m_edit.get(); }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    void OKClick(GcButton* button);
    void CancelClick(GcButton* button);

private:
    TLabel* m_label = nullptr;
    std::unique_ptr<XEdit> m_edit;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
