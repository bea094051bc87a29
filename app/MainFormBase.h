// The main window as the shell's other parts call it. The main window implements it; until then
// the program has none and tests install a fake.
#pragma once

#include "platform/vcl/Types.h"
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
    // Shows or hides the picture's layer directly (no undo record); the main window also
    // repaints the picture's window.
    virtual void SetLayerVisible(LW::Picture* picture, int index, bool visible);
    // Opens the active picture window's context menu at the screen point; nothing without one.
    virtual void ShowActiveContextMenu(const TPoint& screenPoint) { (void)screenPoint; }
    // Repaints the part of the active picture window that shows the layer.
    virtual void InvalidateActiveLayer(int index) { (void)index; }
};

// The program's main window, or null.
extern MainFormBase* MainForm;
