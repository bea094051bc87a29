// TSaveObjectsDialog: the warning that objects and the mask are not kept in the chosen format,
// with "Ja" (modal result 6) and "Nee" (7).
#pragma once

#include "kit/SkinFormKinds.h"

#include <memory>

class GcButton;
class TLabel;

class TSaveObjectsDialog : public DialogSkinForm {
public:
    enum : int { ResultYes = 6, ResultNo = 7 };

    explicit TSaveObjectsDialog(TComponent* owner);
    ~TSaveObjectsDialog() override;
    AnsiString ClassName() const override { return "TSaveObjectsDialog"; }

    TLabel* GetLabel() const { return m_label; }
    GcButton* GetYesButton() const { return m_yes.get(); }
    GcButton* GetNoButton() const { return m_no.get(); }

private:
    void YesPressed(GcButton* button);
    void NoPressed(GcButton* button);

    TLabel* m_label = nullptr;
    std::unique_ptr<GcButton> m_yes;
    std::unique_ptr<GcButton> m_no;
};
