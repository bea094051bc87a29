// What the title page needs of the text tool's parameter panel: its state record in both
// directions, its font and size lists, and the link through which the panel reports style changes
// the text tool makes.
#pragma once

#include "controls/TutorTextDlgControlsState.h"

class EditTitleDlg;

class TutorTextPanel {
public:
    virtual ~TutorTextPanel() = default;
    virtual TutorTextDlgControlsState GetControlsState() const = 0;
    // Shows the state on the panel and passes it on to the text tool.
    virtual void SetControlsState(const TutorTextDlgControlsState& state) = 0;
    // The font and size lists, one entry a line.
    virtual GString GetFontItems() const = 0;
    virtual GString GetSizeItems() const = 0;
    // The page the panel reports its style changes to (null: none).
    virtual void SetEditTitleDlg(EditTitleDlg* page) = 0;
};
