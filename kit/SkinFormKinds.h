// The five kinds of skinned form the program's windows derive from. Each only sets the frame flags
// and applies its form skin from the skin service:
// - MainSkinForm: the main window (menu bar, minimize and maximize; the main window applies the
//   main-window skin itself);
// - ResizeSkinForm: sizeable tool windows and dialogs (run modally, they take Enter and Escape as
//   every modal form does, see SkinForm::DialogCommandKey);
// - PictureFrameSkinForm: picture windows inside their frame panel;
// - DialogSkinForm: fixed-size dialogs, placed centred on the main window inside the work area;
// - ScrollSkinForm: the thumbnail browsers (neither movable nor sizeable).
#pragma once

#include "kit/SkinForm.h"

class GcButton;

class MainSkinForm : public SkinForm {
public:
    explicit MainSkinForm(TComponent* owner);
    AnsiString ClassName() const override { return "MainSkinForm"; }
};

class ResizeSkinForm : public SkinForm {
public:
    explicit ResizeSkinForm(TComponent* owner);
    AnsiString ClassName() const override { return "ResizeSkinForm"; }
};

class PictureFrameSkinForm : public ResizeSkinForm {
public:
    // The panel is not owned.
    PictureFrameSkinForm(TComponent* owner, SkinFramePanel* panel);
    AnsiString ClassName() const override { return "PictureFrameSkinForm"; }
};

class DialogSkinForm : public SkinForm {
public:
    explicit DialogSkinForm(TComponent* owner);
    AnsiString ClassName() const override { return "DialogSkinForm"; }

    // Sizes the form so that its client area is width x height, then centres it again: a dialog
    // that builds its controls in code learns its size only after the constructor placed it.
    void SetClientAreaSize(int width, int height);

    // The dialog's keyboard buttons: both take the keyboard by Tab; Enter clicks the default
    // button and Escape the cancel button (without one, Escape ends the dialog with the cancel
    // result, 2). Either may be null; neither is owned, and both must outlive the dialog's
    // keyboard (a dialog that deletes its buttons first calls this with nulls).
    // A dialog that never names them has them all the same, modal or not (see
    // SkinForm::DialogCommandKey): Enter clicks its OK button and Escape its Cancel button, the
    // buttons that carry the program's standard OK and Cancel texts (as the dialog manager knows a
    // dialog's OK and Cancel by their ids); with no Cancel button Escape closes the dialog as its
    // close box does.
    void SetDialogButtons(GcButton* defaultButton, GcButton* cancelButton);

private:
    void CentreOnMainForm();
};

class ScrollSkinForm : public SkinForm {
public:
    explicit ScrollSkinForm(TComponent* owner);
    AnsiString ClassName() const override { return "ScrollSkinForm"; }
};

// The main window dialogs are centred on; the main window registers itself (null when it goes).
void SetMainSkinForm(SkinForm* form);
SkinForm* GetMainSkinForm();
