#include "app/CaptureStatusDialog.h"

#include "app/Core.h"
#include "app/ShellDialogParts.h"
#include "platform/vcl/Controls.h"

TCaptureStatusDialog::TCaptureStatusDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetBorderIcons(0);
    SetCaption(Core::GetProgramTitle(true, true));
    SetClientAreaSize(322, 64);
    EndButton = new ModalResultButton(this, "Screenshot-Modus beenden", 0, 0, GetClientWidth(), GetClientHeight(), kModalOk);
}

TCaptureStatusDialog::~TCaptureStatusDialog()
{
    delete EndButton;
}
