// The question whether an effect still being edited on a layer is to be applied.
#pragma once

#include "libs/GCL/GString.h"
#include "kit/SkinFormKinds.h"

class GcButton;
class TCheckBox;
class TImage;
class TLabel;

constexpr int kNotFixedYes = 6;
constexpr int kNotFixedNo = 7;
constexpr int kNotFixedCancel = 2;

class TNotFixedDialog : public DialogSkinForm {
public:
    // drawn: the effect was painted on; showCheckBox: the keep-paint-layer choice is offered.
    TNotFixedDialog(TComponent* owner, const GString& effectName, bool drawn, bool showCheckBox);
    ~TNotFixedDialog() override;
    AnsiString ClassName() const override { return "TNotFixedDialog"; }

    // Runs the dialog modally and stores the check box into the settings, whatever the answer:
    // kNotFixedYes, kNotFixedNo or kNotFixedCancel (a close without a button counts as cancel).
    int Run();

    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TCheckBox* CheckBox = nullptr;
    GcButton* YesButton = nullptr;
    GcButton* NoButton = nullptr;
    GcButton* CancelButton = nullptr;
};

// Runs the dialog over the main window: kNotFixedYes, kNotFixedNo or kNotFixedCancel.
int RunNotFixedDialog(const GString& effectName, bool drawn, bool showCheckBox);
