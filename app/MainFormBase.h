// The main window as the shell's other parts call it. The main window implements it; until then
// the program has none and tests install a fake.
#pragma once

#include <cstddef>

#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/Types.h"
#include "tools/ToolModeSrv.h"

class TPicFrame;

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
    // The active picture window, or null.
    virtual TPicFrame* ActiveToolFrame() const { return nullptr; }
    // Lays out the tool-parameter toolbar again.
    virtual void RelayoutToolParams() {}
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

    // What the picture windows tell the main window and the commands their menus run. The main
    // window answers them; by default nothing happens and closing is allowed.
    virtual void OnFrameActivated(TPicFrame* /*frame*/) {}
    virtual void OnFrameDeactivated(TPicFrame* /*frame*/) {}
    // false refuses the closing (the user cancelled saving).
    virtual bool OnFrameClosing(TPicFrame* /*frame*/) { return true; }
    // Data dropped on a picture window: its format, bytes and size, and the picture point.
    virtual void DropOnFrame(TPicFrame* /*frame*/, GClipboardFormat /*format*/, const void* /*data*/,
                             std::size_t /*size*/, const GPoint& /*picturePoint*/) {}
    // The status bar's text.
    virtual void ShowStatusText(const GString& /*text*/) {}
    virtual void CutItemClick() {}
    virtual void EditCopy1Execute() {}
    virtual void EditPaste1Execute() {}
    virtual void PastePicItemClick() {}
    virtual void PastePicObjItemClick() {}
    virtual void DelObjItemClick() {}
    virtual void MergeObjItemClick() {}
    virtual void MergeAllObjItemClick() {}
    virtual void ViewAllItemClick() {}
    virtual void Zoom100ButtonClick() {}
    virtual void ZoomInItemClick() {}
    virtual void ZoomOutItemClick() {}
};

// The program's main window, or null.
extern MainFormBase* MainForm;
