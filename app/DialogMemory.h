// What the shell's size dialogs remember of their last accepted use until the program ends (none
// of it goes into the settings file).
#pragma once

#include <cstdint>

struct NewPictureMemory {
    int sizeIndex = 5; // "800 x 600"
    int width = 800;
    int height = 600;
    int dpiX = 72;
    int dpiY = 72;
    std::uint32_t paperColor = 0xFFFFFF; // 0x00RRGGBB
};

struct CanvasSizeMemory {
    bool keepRatio = true;
    int anchor = 4; // centre
    std::uint32_t paperColor = 0xFFFFFF;
    int ratioIndex = -1; // none
    bool crop = false;
};

struct ScaleMemory {
    bool keepRatio = true;
    int interpolation = 1; // linear
};

struct RotateMemory {
    bool crop = false;
};

struct DialogMemory {
    NewPictureMemory newPicture;
    CanvasSizeMemory canvasSize;
    ScaleMemory scale;
    RotateMemory rotate;
};

DialogMemory& RememberedDialogValues();
// Back to the values at the program's start.
void ResetRememberedDialogValues();
