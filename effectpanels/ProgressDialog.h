// TProgressDialog: one progress bar while a long operation runs (the panorama merge). No close
// button: the operation ends it.
#pragma once

#include "document/OperationServices.h"
#include "kit/SkinFormKinds.h"

class TProgressBar;

class TProgressDialog : public DialogSkinForm, public LW::ProgressDialog {
public:
    explicit TProgressDialog(TComponent* owner);
    ~TProgressDialog() override;
    AnsiString ClassName() const override { return "TProgressDialog"; }

    // ---- LW::ProgressDialog ----
    void SetCaption(const GString& caption) override;
    void SetMaximum(int maximum) override;
    void Show() override;
    void Advance(int steps) override;

    TProgressBar* ProgressBar = nullptr;
};

// The progress dialog of the program's long operations, owned by the caller.
LW::ProgressDialog* MakeProgressDialog();
