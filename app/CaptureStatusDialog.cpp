/*
 * Shows a single button that fills the client area and closes the dialog with kModalOk.
 */
#include "app/CaptureStatusDialog.h"

#include "app/Core.h"
#include "app/ShellDialogParts.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Controls.h"

namespace {

// "Schermafbeeldingsmodus beëindigen".
constexpr int kStrEndCaptureMode = 52600;

} // namespace

TCaptureStatusDialog::TCaptureStatusDialog(TComponent* owner) : DialogSkinForm(owner)
{
    // Without border icons the title bar offers no close box.
    SetBorderIcons(0);
    SetCaption(Core::GetProgramTitle(true, true));
    SetClientAreaSize(322, 64);
    // Takes its size from the client area, which must be set first.
    EndButton = new ModalResultButton(this, LoadGStr(kStrEndCaptureMode), 0, 0, GetClientWidth(), GetClientHeight(),
                                      kModalOk);
}

TCaptureStatusDialog::~TCaptureStatusDialog()
{
    delete EndButton;
}
