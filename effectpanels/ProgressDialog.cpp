/*
 * Shows a bar that a long operation drives itself: it sets the maximum, shows the dialog and then
 * advances step by step.
 */
#include "effectpanels/ProgressDialog.h"

#include "kit/NcButton.h"
#include "platform/vcl/ComCtrls.h"

TProgressDialog::TProgressDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetName("ProgressDialog");
    // The operation ends the dialog: no close button on its frame.
    m_closeButtonShown = false;
    if (NcGcButton* close = GetCloseButton())
        close->SetShown(false);
    SetClientAreaSize(322, 64);
    ProgressBar = new TProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(16, 19, 281, 22);
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetSmooth(true);
}

TProgressDialog::~TProgressDialog() = default;

void TProgressDialog::SetCaption(const GString& caption)
{
    DialogSkinForm::SetCaption(caption);
}

void TProgressDialog::SetMaximum(int maximum)
{
    // Each call also restarts the bar at 0. With a maximum of 40, ten calls of Advance(1) fill a
    // quarter.
    ProgressBar->SetMax(maximum);
    ProgressBar->SetPosition(0);
}

void TProgressDialog::Show()
{
    DialogSkinForm::Show();
    // Paints at once, since a busy operation may not return to the message loop.
    Update();
}

void TProgressDialog::Advance(int steps)
{
    ProgressBar->SetPosition(ProgressBar->Position() + steps);
    ProgressBar->Update();
}

LW::ProgressDialog* MakeProgressDialog()
{
    // Without an owner no other component frees the dialog: the caller must delete it.
    return new TProgressDialog(nullptr);
}
