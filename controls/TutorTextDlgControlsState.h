// The text panel's main settings as the title page of the tutor and the text tool's panel
// exchange them: the font and size texts, three style buttons, the colour and four fields of the
// text style.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"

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
