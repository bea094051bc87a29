// What the title page needs of the text tool's parameter panel: its state record in both
// directions, its font and size lists, and the link through which the panel reports style changes
// the text tool makes.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"

class EditTitleDlg;

// The text panel's main settings, copied by value. Directions are in whole degrees.
struct TutorTextDlgControlsState {
    GString font;
    GString size;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint32_t color = 0;  // 0x00RRGGBB
    bool shadow = false;
    int shadowDirection = 0;
    bool relief = false;
    int reliefDirection = 0;
};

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
