// The main window as the shell's other parts call it. The main window implements it; until then
// the program has none and tests install a fake.
#pragma once

#include "tools/ToolModeSrv.h"

namespace LW {
class Layer;
class Picture;
}

class MainFormBase {
public:
    virtual ~MainFormBase() = default;
    // The picture of the active picture window, or null.
    virtual LW::Picture* GetActivePicture() = 0;
    // Presses the tool's button and shows its panel in the tool-parameter toolbar.
    virtual void OnToolModeChanged(ToolModeID id) = 0;
    // Repaints the brush outline of the active picture window.
    virtual void UpdateBrushOutline() = 0;
    // The running number of new pictures' names.
    virtual int NextUntitledNumber() = 0;
    // Rebuilds the caption of the picture's window.
    virtual void UpdatePictureCaption(LW::Picture* picture) = 0;
    // Binds the effect parameter panel to the layer; null unbinds it.
    virtual void SetEffectPanelLayer(LW::Layer* layer) = 0;
    // Applies a parameter change of the layer's effect that its panel still holds back.
    virtual void FlushEffectParameters(LW::Layer* layer) = 0;
};

// The program's main window, or null.
extern MainFormBase* MainForm;
