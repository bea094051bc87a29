// The question whether saving a picture replaces its file or creates a copy.
#pragma once

#include "kit/SkinFormKinds.h"

class GcButton;
class TCheckBox;
class TLabel;
class TRadioGroup;

class TSaveAsCopyDialog : public DialogSkinForm {
public:
    explicit TSaveAsCopyDialog(TComponent* owner);
    ~TSaveAsCopyDialog() override;
    AnsiString ClassName() const override { return "TSaveAsCopyDialog"; }

    // Runs the dialog modally; on OK stores the choice and the suppression into the settings.
    // OK (1) or cancel (2).
    int Run();

    TLabel* Label1 = nullptr;
    TRadioGroup* ChoiceBox = nullptr;
    TCheckBox* ShowNotAgainCB = nullptr;
    GcButton* OkButton = nullptr;
    GcButton* CancelButton = nullptr;
};
