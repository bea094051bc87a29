/*
 * Asks whether saving replaces the picture's file or makes a copy, and whether to ask again. The
 * constructor builds the controls, and Run shows them and moves the answers into the settings.
 */
#include "app/SaveAsCopyDialog.h"

#include "app/Config.h"
#include "app/ShellDialogParts.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kStrSave = 50032;
constexpr int kStrQuestion = 50383;
constexpr int kStrChoices = 50384;
constexpr int kStrShowNotAgain = 50385;
constexpr int kStrCancelSaveAsCopyDialog = 49185;

} // namespace

TSaveAsCopyDialog::TSaveAsCopyDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetCaption(GString(LoadRStr(kStrSave).c_str()) + "...");
    SetClientAreaSize(269, 174);

    Label1 = new TLabel(this);
    Label1->SetWordWrap(true);
    PlaceInClient(this, Label1, 8, 8, 257, 33);
    Label1->SetCaption(LoadRStr(kStrQuestion));

    ChoiceBox = new TRadioGroup(this);
    PlaceInClient(this, ChoiceBox, 8, 40, 253, 65);
    ChoiceBox->Items()->SetText(LoadRStr(kStrChoices));
    // Index 1 is the copy choice, as Run reads it; the dialog opens on it whatever the settings
    // hold.
    ChoiceBox->SetItemIndex(1);

    ShowNotAgainCB = new TCheckBox(this);
    PlaceInClient(this, ShowNotAgainCB, 8, 110, 257, 25);
    ShowNotAgainCB->SetCaption(LoadRStr(kStrShowNotAgain));

    auto* ok = new ModalResultButton(this, "OK", 28, 145, 80, 25, kModalOk);
    ok->MakeDefault();
    OkButton = ok;
    CancelButton = new ModalResultButton(this, LoadRStr(kStrCancelSaveAsCopyDialog).c_str(), 150, 145, 80, 25, kModalCancel);
}

TSaveAsCopyDialog::~TSaveAsCopyDialog()
{
    // The buttons are freed here, while the label, radio group and check box belong to the form as
    // their owner.
    delete OkButton;
    delete CancelButton;
}

int TSaveAsCopyDialog::Run()
{
    // Any result but OK counts as cancel and leaves both settings untouched.
    if (RunModal() != kModalOk)
        return kModalCancel;
    Config.savePicturesAsCopy = ChoiceBox->ItemIndex() == 1;
    Config.suppressSaveAsCopyQuestion = ShowNotAgainCB->Checked();
    return kModalOk;
}
